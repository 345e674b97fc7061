// The device render states as data: one row per state with its trace name, the values the device
// takes and its value after a reset. The checks, the trace names and the defaults all read this
// table; a state missing here is rejected as an invalid call.
#pragma once

#include <array>
#include <cstdint>

#include "platform/d3d9/d3d9.h"

struct TD3DRenderStateInfo {
  TD3DRenderState State;
  const char* Name;
  uint32_t Min, Max;  // the values taken; Min > Max takes none
  uint32_t Default;   // ZEnable's follows the automatic depth buffer instead
};

namespace d3d9_tables {
using R = TD3DRenderState;
constexpr uint32_t Any = 0xFFFFFFFFu;
// Fog and user clip planes are not drawn: only "off" is taken.
inline constexpr TD3DRenderStateInfo RenderStates[] = {
    {R::ZEnable, "ZEnable", 0, 1, 0},
    {R::FillMode, "FillMode", 1, 3, uint32_t(TD3DFill::Solid)},
    {R::ShadeMode, "ShadeMode", 1, 2, uint32_t(TD3DShade::Gouraud)},
    {R::ZWriteEnable, "ZWriteEnable", 0, 1, 1},
    {R::AlphaTestEnable, "AlphaTestEnable", 0, 1, 0},
    {R::SrcBlend, "SrcBlend", 1, 11, uint32_t(TD3DBlend::One)},
    {R::DestBlend, "DestBlend", 1, 11, uint32_t(TD3DBlend::Zero)},
    {R::CullMode, "CullMode", 1, 3, uint32_t(TD3DCull::CCW)},
    {R::ZFunc, "ZFunc", 1, 8, uint32_t(TD3DCmp::LessEqual)},
    {R::AlphaRef, "AlphaRef", 0, 255, 0},
    {R::AlphaFunc, "AlphaFunc", 1, 8, uint32_t(TD3DCmp::Always)},
    {R::AlphaBlendEnable, "AlphaBlendEnable", 0, 1, 0},
    {R::FogEnable, "FogEnable", 0, 0, 0},
    {R::SpecularEnable, "SpecularEnable", 0, 1, 0},
    {R::StencilEnable, "StencilEnable", 0, 1, 0},
    {R::StencilFail, "StencilFail", 1, 8, uint32_t(TD3DStencilOp::Keep)},
    {R::StencilZFail, "StencilZFail", 1, 8, uint32_t(TD3DStencilOp::Keep)},
    {R::StencilPass, "StencilPass", 1, 8, uint32_t(TD3DStencilOp::Keep)},
    {R::StencilFunc, "StencilFunc", 1, 8, uint32_t(TD3DCmp::Always)},
    {R::StencilRef, "StencilRef", 0, Any, 0},
    {R::StencilMask, "StencilMask", 0, Any, Any},
    {R::StencilWriteMask, "StencilWriteMask", 0, Any, Any},
    {R::Clipping, "Clipping", 0, 1, 1},
    {R::Lighting, "Lighting", 0, 1, 1},
    {R::Ambient, "Ambient", 0, Any, 0},
    {R::ColorVertex, "ColorVertex", 0, 1, 1},
    {R::NormalizeNormals, "NormalizeNormals", 0, 1, 0},
    {R::DiffuseMaterialSource, "DiffuseMaterialSource", 0, 2, uint32_t(TD3DMaterialSource::Color1)},
    {R::SpecularMaterialSource, "SpecularMaterialSource", 0, 2, uint32_t(TD3DMaterialSource::Color2)},
    {R::AmbientMaterialSource, "AmbientMaterialSource", 0, 2, 0},
    {R::EmissiveMaterialSource, "EmissiveMaterialSource", 0, 2, 0},
    {R::ClipPlaneEnable, "ClipPlaneEnable", 0, 0, 0},
    {R::ColorWriteEnable, "ColorWriteEnable", 0, Any, D3DColorWrite::All},
    {R::SeparateAlphaBlendEnable, "SeparateAlphaBlendEnable", 0, 1, 0},
    {R::SrcBlendAlpha, "SrcBlendAlpha", 1, 11, uint32_t(TD3DBlend::One)},
    {R::DestBlendAlpha, "DestBlendAlpha", 1, 11, uint32_t(TD3DBlend::Zero)},
};
}  // namespace d3d9_tables

// One slot per render state id up to the highest one in the table.
inline constexpr uint32_t D3DRenderStateSlots = [] {
  uint32_t N = 0;
  for (const TD3DRenderStateInfo& I : d3d9_tables::RenderStates) N = uint32_t(I.State) + 1 > N ? uint32_t(I.State) + 1 : N;
  return N;
}();

// The table's row of a state; nil for an id the table does not hold.
inline const TD3DRenderStateInfo* D3DRenderStateInfo(TD3DRenderState S) {
  // Indexed once: the checks and traces ask on every state change.
  static constexpr auto Rows = [] {
    std::array<int16_t, D3DRenderStateSlots> R{};
    R.fill(-1);
    for (size_t I = 0; I < std::size(d3d9_tables::RenderStates); ++I)
      R[uint32_t(d3d9_tables::RenderStates[I].State)] = int16_t(I);
    return R;
  }();
  const uint32_t Id = uint32_t(S);
  if (Id >= Rows.size() || Rows[Id] < 0) return nullptr;
  return &d3d9_tables::RenderStates[size_t(Rows[Id])];
}
