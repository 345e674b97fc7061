// Models from outside through conversion into the icon render, on the recording Direct3D runtime: the
// model loads from a folder of small textures (tests/data/fuzz_textures: each codec, a cut file) under
// the holder of the window's camera rig (tests/converter/icons/icon_rig.h), and one frame renders into an
// offscreen bitmap. Every draw the canvas makes must be one the device takes (its indices inside the
// bound buffers), every vertex it hands over finite, and every triangle of every mesh drawn.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "converter/icons/icon_render.h"
#include "fuzz/fuzz_checks.h"
#include "host/modules.h"
#include "host/streams.h"
#include "host/sysutils.h"
#include "platform/d3d9/fake.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"
#include "tests/converter/icons/icon_rig.h"

namespace fuzz {

using TModelLoader = void (*)(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source,
                              TStream* Output, TolDummy* Holder);

// The 3D module on the recording runtime, before any object is made.
struct TFakeDevice {
  TFakeDevice() {
    StartModule(Render3DModule);
    ReleaseDirect3D();
    CreateDirect3D(Fake.EntryPoints());
  }
  TD3DFake Fake;
};

// The window's rig (tests/converter/icons/icon_rig.h) on it, with the model's bitmaps and a small frame: what
// is checked is what reaches the device, not the pixels.
struct TRenderRig : TFakeDevice, TIconRig {
  TolBitmapList* Bitmaps = Create<TolBitmapList>(Root);
  TolBitmap* Target = Create<TolBitmap>(32, 32);
};

// Every float of every vertex a draw read, field by field as its vertex format lays them out.
inline void RequireFiniteVertices(const TD3DFakeDraw& D) {
  for (uint32_t V = 0; V < D.NumVertices; ++V) {
    const uint8_t* P = D.VertexData.data() + size_t(V) * D.Stride;
    auto Floats = [&](int Count) {
      for (int I = 0; I < Count; ++I, P += 4) {
        float F;
        std::memcpy(&F, P, 4);
        Require(std::isfinite(F));
      }
    };
    if (D.FVF & D3DFvf::XYZ) Floats(3);
    if (D.FVF & D3DFvf::Normal) Floats(3);
    if (D.FVF & D3DFvf::Diffuse) P += 4;
    if (D.FVF & D3DFvf::Tex1) Floats(2);
  }
}

// Every draw since the record was last emptied was taken by the device (a draw it refuses is traced
// but not recorded), with its indices inside the vertices it names and every vertex finite. Returns
// the number of triangles drawn.
inline size_t CheckDraws(const TD3DFake& Fake) {
  Require(Fake.CallsOf("DrawIndexedPrimitive(").size() == Fake->Draws.size());
  size_t Triangles = 0;
  for (const TD3DFakeDraw& D : Fake->Draws) {
    for (uint16_t I : D.Indices) Require(I >= D.MinVertexIndex && I - D.MinVertexIndex < D.NumVertices);
    RequireFiniteVertices(D);
    if (D.Type == TD3DPrimitiveType::TriangleList) Triangles += D.PrimitiveCount;
  }
  return Triangles;
}

inline void CheckModelRender(TModelLoader Load, const uint8_t* Data, size_t Size) {
  static TRenderRig& Rig = *new TRenderRig;
  Rig.Fake->Calls.clear();
  Rig.Fake->Draws.clear();
  TReadOnlyMemoryStream Source(Data, static_cast<int64_t>(Size));
  try {
    Load(std::string(PICTAVO_FUZZ_TEXTURES) + "/model", Rig.Bitmaps, Source, nullptr, Rig.Holder);
  } catch (const Exception&) {
    return;
  }
  size_t Triangles = 0;
  for (int I = 0; I < Rig.Holder->GetChildrenCount(); ++I)
    if (const auto* Mesh = dynamic_cast<const TolMesh*>(Rig.Holder->GetChild(I)))
      Triangles += Mesh->Data()->Indices.size() / 3;

  Require(RenderModelFrame(Rig.Target, Rig.Holder, Rig.Camera, Rig.Light));
  Require(CheckDraws(Rig.Fake) == Triangles);
}

}  // namespace fuzz
