// The names, descriptions and defaults of the device's settings: the trace names of render, stage
// and sampler states and transforms, the text of a recorded setting, and the state a device starts
// from or returns to after a reset (render states from their table).
#include "platform/d3d9/device_base.h"

#include <variant>

#include "platform/d3d9/device_internal.h"

using namespace d3d9_detail;

// Looks the name up in the render-state table; a state not in it traces as "RenderState?".
const char* D3DName(TD3DRenderState S) {
  const TD3DRenderStateInfo* I = D3DRenderStateInfo(S);
  return I ? I->Name : "RenderState?";
}

// An unlisted value traces as "Transform?" rather than as a number.
const char* D3DName(TD3DTransform T) {
  switch (T) {
    case TD3DTransform::View:
      return "View";
    case TD3DTransform::Projection:
      return "Projection";
    case TD3DTransform::Texture0:
      return "Texture0";
    case TD3DTransform::World:
      return "World";
  }
  return "Transform?";
}

namespace {
// Trace names for stage, sampler and light-type values; each falls back to a name ending in "?"
// for a value outside its switch.
const char* StageName(TD3DTextureStageState S) {
  using T = TD3DTextureStageState;
  switch (S) {
    case T::ColorOp:
      return "ColorOp";
    case T::ColorArg1:
      return "ColorArg1";
    case T::ColorArg2:
      return "ColorArg2";
    case T::AlphaOp:
      return "AlphaOp";
    case T::AlphaArg1:
      return "AlphaArg1";
    case T::AlphaArg2:
      return "AlphaArg2";
    case T::TextureTransformFlags:
      return "TextureTransformFlags";
  }
  return "StageState?";
}
const char* SamplerName(TD3DSamplerState S) {
  switch (S) {
    case TD3DSamplerState::MagFilter:
      return "MagFilter";
    case TD3DSamplerState::MinFilter:
      return "MinFilter";
    case TD3DSamplerState::MipFilter:
      return "MipFilter";
  }
  return "SamplerState?";
}
const char* LightTypeName(TD3DLightType T) {
  switch (T) {
    case TD3DLightType::Point:
      return "Point";
    case TD3DLightType::Spot:
      return "Spot";
    case TD3DLightType::Directional:
      return "Directional";
  }
  return "Light?";
}
}  // namespace

// Rebuilds the trace text of the call that made a setting, through TraceCall, so it reads like the
// live trace. Stage and sampler settings carry no stage number, so 0 is written for it. Transforms
// print their name through D3DName and their matrix as four rows. Lights and materials label each
// field, e.g. "diffuse (1 1 1 0)".
std::string D3DDescribe(const TD3DSetting& S) {
  struct TDescribe {
    std::string operator()(const TD3DRenderStateSetting& X) const {
      return TraceCall("SetRenderState", X.State, X.Value);
    }
    std::string operator()(const TD3DTransformSetting& X) const { return TraceCall("SetTransform", X.Type, X.Matrix); }
    std::string operator()(const TD3DStageSetting& X) const {
      return TraceCall("SetTextureStageState", 0u, StageName(X.Type), X.Value);
    }
    std::string operator()(const TD3DSamplerSetting& X) const {
      return TraceCall("SetSamplerState", 0u, SamplerName(X.Type), X.Value);
    }
    std::string operator()(const TD3DLightSetting& X) const {
      const TD3DLight& L = X.Light;
      return TraceCall(
          "SetLight", X.Index, LightTypeName(L.Type), "diffuse " + Fmt(L.Diffuse), "specular " + Fmt(L.Specular),
          "ambient " + Fmt(L.Ambient), "position " + Fmt(L.Position), "direction " + Fmt(L.Direction),
          "range " + Fmt(L.Range), "falloff " + Fmt(L.Falloff),
          "attenuation (" + Fmt(L.Attenuation0) + " " + Fmt(L.Attenuation1) + " " + Fmt(L.Attenuation2) + ")",
          "theta " + Fmt(L.Theta), "phi " + Fmt(L.Phi));
    }
    std::string operator()(const TD3DLightEnableSetting& X) const {
      return TraceCall("LightEnable", X.Index, X.Enable);
    }
    std::string operator()(const TD3DMaterialSetting& X) const {
      const TD3DMaterial& M = X.Material;
      return TraceCall("SetMaterial", "diffuse " + Fmt(M.Diffuse), "ambient " + Fmt(M.Ambient),
                       "specular " + Fmt(M.Specular), "emissive " + Fmt(M.Emissive), "power " + Fmt(M.Power));
    }
  };
  return std::visit(TDescribe{}, S);
}

// Byte size of a vertex: 12 for XYZ, plus 12 for Normal, 4 for Diffuse and 8 for Tex1, so
// XYZ|Diffuse is 16 and all four together are 36. Any other bit, or a format without XYZ, gives 0.
uint32_t D3DVertexSize(uint32_t FVF) {
  constexpr uint32_t Known = D3DFvf::XYZ | D3DFvf::Normal | D3DFvf::Diffuse | D3DFvf::Tex1;
  if ((FVF & ~Known) || !(FVF & D3DFvf::XYZ)) return 0;
  return 12 + (FVF & D3DFvf::Normal ? 12 : 0) + (FVF & D3DFvf::Diffuse ? 4 : 0) + (FVF & D3DFvf::Tex1 ? 8 : 0);
}

// World is both its own case and the fallback for a value outside the switch, so every input
// yields a reference to a stored matrix.
const TD3DMatrix& TD3DDeviceState::Transform(TD3DTransform T) const {
  switch (T) {
    case TD3DTransform::View:
      return View;
    case TD3DTransform::Projection:
      return Projection;
    case TD3DTransform::Texture0:
      return Texture0;
    case TD3DTransform::World:
      break;
  }
  return World;
}

// Every render state is zeroed first, so one absent from the table starts at 0; then each table
// default is written. ZEnable is set after the loop, so the AutoDepthStencil choice overrides
// whatever the table holds. Stage states not named below, the mip filter and all lights start at 0
// or empty, with no light set or enabled.
void TD3DDeviceState::SetDefaults(bool AutoDepthStencil) {
  RenderStates.fill(0);
  for (const TD3DRenderStateInfo& I : d3d9_tables::RenderStates) RenderStates[uint32_t(I.State)] = I.Default;
  RenderStates[uint32_t(TD3DRenderState::ZEnable)] = uint32_t(AutoDepthStencil ? TD3DZBuffer::True : TD3DZBuffer::False);
  World = View = Projection = Texture0 = TD3DMatrix{};
  Stage.fill(0);
  // Default stage: colour is the texture modulated by the current colour, and alpha is selected
  // from the texture alone.
  Stage[uint32_t(TD3DTextureStageState::ColorOp)] = uint32_t(TD3DTextureOp::Modulate);
  Stage[uint32_t(TD3DTextureStageState::ColorArg1)] = uint32_t(TD3DTextureArg::Texture);
  Stage[uint32_t(TD3DTextureStageState::ColorArg2)] = uint32_t(TD3DTextureArg::Current);
  Stage[uint32_t(TD3DTextureStageState::AlphaOp)] = uint32_t(TD3DTextureOp::SelectArg1);
  Stage[uint32_t(TD3DTextureStageState::AlphaArg1)] = uint32_t(TD3DTextureArg::Texture);
  Stage[uint32_t(TD3DTextureStageState::AlphaArg2)] = uint32_t(TD3DTextureArg::Current);
  Sampler.fill(0);
  Sampler[uint32_t(TD3DSamplerState::MagFilter)] = uint32_t(TD3DTextureFilter::Point);
  Sampler[uint32_t(TD3DSamplerState::MinFilter)] = uint32_t(TD3DTextureFilter::Point);
  Lights.fill(TD3DLight{});
  LightSet.fill(false);
  LightEnabled.fill(false);
  Material = TD3DMaterial{};
}

// A white directional light pointing along +Z; every other field keeps TD3DLight's default.
TD3DLight D3DDefaultLight() {
  TD3DLight L;
  L.Type = TD3DLightType::Directional;
  L.Diffuse = {1, 1, 1, 0};
  L.Direction = {0, 0, 1};
  return L;
}

// Two defaults are written back into P before the checks: an Unknown back-buffer format becomes
// A8R8G8B8 and a count of 0 becomes 1, so those inputs pass. Apart from that, only windowed,
// single-buffer, discard-swap setups pass.
TD3DResult D3DCheckPresentParameters(TD3DPresentParameters& P, bool SamplesSupported, uint32_t MaxSize) {
  if (!P.Windowed) return Invalid;  // there is no display mode to take over
  // Both sides must lie in 1..MaxSize; with MaxSize 4096, a width of 0 or of 4097 is rejected.
  if (P.BackBufferWidth < 1 || P.BackBufferHeight < 1 || P.BackBufferWidth > MaxSize || P.BackBufferHeight > MaxSize)
    return Invalid;
  if (P.BackBufferFormat == TD3DFormat::Unknown) P.BackBufferFormat = TD3DFormat::A8R8G8B8;
  if (P.BackBufferFormat != TD3DFormat::A8R8G8B8) return Invalid;
  if (P.BackBufferCount == 0) P.BackBufferCount = 1;
  if (P.BackBufferCount != 1) return Invalid;
  // Multisampling needs quality 0 and a known sample count, and 2 or 4 samples also need
  // SamplesSupported.
  if (!ValidSamples(P.MultiSampleType) || P.MultiSampleQuality != 0) return Invalid;
  if (P.MultiSampleType != TD3DMultisample::None && !SamplesSupported) return Invalid;
  if (P.SwapEffect != TD3DSwapEffect::Discard) return Invalid;
  if (P.EnableAutoDepthStencil && P.AutoDepthStencilFormat != TD3DFormat::D24S8) return Invalid;
  if (P.Flags != 0 || P.FullScreenRefreshRateInHz != 0) return Invalid;
  // Only intervals 0, 1 and Immediate are accepted.
  if (P.PresentationInterval != 0 && P.PresentationInterval != 1 &&
      P.PresentationInterval != D3DPresentInterval::Immediate)
    return Invalid;
  return Ok;
}
