// The Direct3D canvas's states as data: one descriptor per canvas state with the device settings it
// stands for, which the canvas records once into a state block and replays on every SetState. The
// projection states also take the canvas's own projection matrix, so they name which one. Beside
// them, the render states every frame starts from.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/d3d9/render_states.h"
#include "scene3d/canvas3d.h"

// One device setting: a render state, or a state of texture stage 0 or of sampler 0.
struct TD3DSetting {
  enum TKind : uint8_t { Render, Stage, Sampler } Kind;
  uint32_t Type;  // the TD3DRenderState, TD3DTextureStageState or TD3DSamplerState
  uint32_t Value;
};

// Which projection a state sets (with world and view reset), besides its settings.
enum class TCanvasProjection : uint8_t { None, Screen, Camera };

struct TCanvasStateInfo {
  static constexpr size_t MaxSettings = 6;
  TolCanvasState State;
  TCanvasProjection Projection = TCanvasProjection::None;
  std::array<TD3DSetting, MaxSettings> Settings{};
  size_t Count = 0;
};

namespace canvas_states {

using R = TD3DRenderState;
using TS = TD3DTextureStageState;
using SS = TD3DSamplerState;
using P = TCanvasProjection;

template <class V>
constexpr TD3DSetting RS(R State, V Value) {
  return {TD3DSetting::Render, uint32_t(State), uint32_t(Value)};
}
template <class V>
constexpr TD3DSetting Stage(TS State, V Value) {
  return {TD3DSetting::Stage, uint32_t(State), uint32_t(Value)};
}
template <class V>
constexpr TD3DSetting Sampler(SS State, V Value) {
  return {TD3DSetting::Sampler, uint32_t(State), uint32_t(Value)};
}

constexpr TCanvasStateInfo Row(TolCanvasState State, std::initializer_list<TD3DSetting> Settings,
                               P Projection = P::None) {
  TCanvasStateInfo I{State, Projection};
  for (const TD3DSetting& S : Settings) I.Settings[I.Count++] = S;
  return I;
}

// Colour and alpha alike: Op over Arg1 and the vertex colour.
constexpr TCanvasStateInfo TextureRow(TolCanvasState State, TD3DTextureOp Op, TD3DTextureArg Arg1) {
  return Row(State, {Stage(TS::ColorOp, Op), Stage(TS::ColorArg1, Arg1), Stage(TS::ColorArg2, TD3DTextureArg::Diffuse),
                     Stage(TS::AlphaOp, Op), Stage(TS::AlphaArg1, Arg1), Stage(TS::AlphaArg2, TD3DTextureArg::Diffuse)});
}

// Mip levels blend linearly; MinMag filters within a level.
constexpr TCanvasStateInfo FilterRow(TolCanvasState State, TD3DTextureFilter MinMag) {
  return Row(State, {Sampler(SS::MipFilter, TD3DTextureFilter::Linear), Sampler(SS::MinFilter, MinMag),
                     Sampler(SS::MagFilter, MinMag)});
}

// In the order of TolCanvasState.
inline constexpr TCanvasStateInfo CanvasStates[] = {
    Row(olStateScreenProjection, {}, P::Screen),
    Row(olStateCameraProjection, {}, P::Camera),
    Row(olStateLightingOn, {RS(R::Lighting, 1u)}),
    Row(olStateLightingOff, {RS(R::Lighting, 0u)}),
    Row(olStateZTestOn, {RS(R::ZEnable, TD3DZBuffer::True), RS(R::ZFunc, TD3DCmp::LessEqual)}),
    Row(olStateZTestOff, {RS(R::ZEnable, TD3DZBuffer::False)}),
    Row(olStateZWriteOn, {RS(R::ZWriteEnable, 1u)}),
    Row(olStateZWriteOff, {RS(R::ZWriteEnable, 0u)}),
    Row(olStateCullCCW, {RS(R::CullMode, TD3DCull::CCW)}),
    Row(olStateCullCW, {RS(R::CullMode, TD3DCull::CW)}),
    Row(olStateCullNone, {RS(R::CullMode, TD3DCull::None)}),
    Row(olStateBlendAdditive, {RS(R::SrcBlend, TD3DBlend::SrcAlpha), RS(R::DestBlend, TD3DBlend::One)}),
    Row(olStateBlendAlpha, {RS(R::SrcBlend, TD3DBlend::SrcAlpha), RS(R::DestBlend, TD3DBlend::InvSrcAlpha)}),
    FilterRow(olStateTexNearest, TD3DTextureFilter::Point),
    FilterRow(olStateTexLinear, TD3DTextureFilter::Linear),
    // Untextured: the vertex colour alone.
    TextureRow(olStateTexDisable, TD3DTextureOp::SelectArg2, TD3DTextureArg::Diffuse),
    TextureRow(olStateTexReplace, TD3DTextureOp::SelectArg1, TD3DTextureArg::Texture),
    TextureRow(olStateTexModulate, TD3DTextureOp::Modulate, TD3DTextureArg::Texture),
    Row(olStateWireframe, {RS(R::FillMode, TD3DFill::Wireframe)}),
    Row(olStateSolid, {RS(R::FillMode, TD3DFill::Solid)}),
    Row(olStateFlat, {RS(R::ShadeMode, TD3DShade::Flat)}),
    Row(olStateGouraud, {RS(R::ShadeMode, TD3DShade::Gouraud)}),
};

// Which frames a frame setting is made in.
enum class TFrameCase : uint8_t { Always, Transparent, Lit, Unlit };

struct TFrameSetting {
  TFrameCase When;
  R State;
  uint32_t Value;
};

template <class V>
constexpr TFrameSetting Frame(R State, V Value, TFrameCase When = TFrameCase::Always) {
  return {When, State, uint32_t(Value)};
}

// What every frame starts from, in the order it is set; the canvas states then change parts of it.
// A pixel of alpha 0 is not drawn at all, so it leaves the depth buffer alone. A transparent target
// blends its alpha apart from its colour, as src + dest * (1 - src), so that its alpha stays the
// coverage of what was drawn. A lit frame also sets the scene's ambient colour and lights, which are
// the scene's, not data.
inline constexpr TFrameSetting FrameSettings[] = {
    Frame(R::StencilEnable, 0u),
    Frame(R::AlphaBlendEnable, 1u),
    Frame(R::AlphaTestEnable, 1u),
    Frame(R::AlphaFunc, TD3DCmp::GreaterEqual),
    Frame(R::AlphaRef, 1u),
    Frame(R::SpecularEnable, 0u),
    Frame(R::ColorVertex, 1u),
    Frame(R::DiffuseMaterialSource, TD3DMaterialSource::Material),
    Frame(R::AmbientMaterialSource, TD3DMaterialSource::Material),
    Frame(R::SpecularMaterialSource, TD3DMaterialSource::Material),
    Frame(R::SrcBlend, TD3DBlend::SrcAlpha),
    Frame(R::DestBlend, TD3DBlend::InvSrcAlpha),
    Frame(R::SeparateAlphaBlendEnable, 1u, TFrameCase::Transparent),
    Frame(R::SrcBlendAlpha, TD3DBlend::One, TFrameCase::Transparent),
    Frame(R::DestBlendAlpha, TD3DBlend::InvSrcAlpha, TFrameCase::Transparent),
    Frame(R::Clipping, 1u),
    Frame(R::ClipPlaneEnable, 0u),
    Frame(R::FogEnable, 0u),
    Frame(R::ShadeMode, TD3DShade::Flat),
    Frame(R::FillMode, TD3DFill::Solid),
    Frame(R::CullMode, TD3DCull::CCW),
    Frame(R::NormalizeNormals, 1u),
    Frame(R::Lighting, 1u, TFrameCase::Lit),
    Frame(R::Lighting, 0u, TFrameCase::Unlit),
};

// Whether the device takes render state State with Value.
constexpr bool RenderValueTaken(uint32_t State, uint32_t Value) {
  bool Taken = false;
  for (const TD3DRenderStateInfo& D : d3d9_tables::RenderStates)
    if (uint32_t(D.State) == State) Taken = D.Min <= Value && Value <= D.Max;
  return Taken;
}

// Every state has its row, at its own index, and every render state it or a frame sets is one the
// device takes with that value.
constexpr bool CanvasStatesAreWhole() {
  if (std::size(CanvasStates) != size_t(CanvasStateCount3D)) return false;
  for (size_t I = 0; I < std::size(CanvasStates); ++I) {
    if (size_t(CanvasStates[I].State) != I) return false;
    for (size_t J = 0; J < CanvasStates[I].Count; ++J) {
      const TD3DSetting& S = CanvasStates[I].Settings[J];
      if (S.Kind == TD3DSetting::Render && !RenderValueTaken(S.Type, S.Value)) return false;
    }
  }
  for (const TFrameSetting& F : FrameSettings)
    if (!RenderValueTaken(uint32_t(F.State), F.Value)) return false;
  return true;
}
static_assert(CanvasStatesAreWhole());

}  // namespace canvas_states

using canvas_states::CanvasStates;
using canvas_states::FrameSettings;
using canvas_states::TFrameCase;
