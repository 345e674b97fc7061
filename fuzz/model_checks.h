// Model conversion on arbitrary bytes, shared by the 3DS and MD3 model targets: a load ends in the
// format's error (or a cut stream's) with the holder and bitmap list as they were, or in meshes whose
// indices stay inside them, whose vertices lie in the unit box, whose normals, sizes and places are
// finite, and whose component text reloads to the same meshes.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "host/sysutils.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"

namespace fuzz {

using TModelLoader = void (*)(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source,
                              TStream* Output, TolDummy* Holder);

inline bool Finite(float V) { return std::isfinite(V); }

inline void CheckMesh(const TolMesh& Mesh) {
  const TolMeshData& D = *Mesh.Data();
  Require(D.Indices.size() % 3 == 0);
  for (uint16_t I : D.Indices) Require(I < D.Vertices.size());
  for (const TolTexVertexNormal& V : D.Vertices) {
    Require(std::fabs(V.X) <= 0.5f && std::fabs(V.Y) <= 0.5f && std::fabs(V.Z) <= 0.5f);
    Require(Finite(V.NX) && Finite(V.NY) && Finite(V.NZ));
  }
  // A flat mesh's stand-in thickness may make its box larger than the model: only finite is certain.
  for (float S : {Mesh.Width(), Mesh.Height(), Mesh.Depth()}) Require(Finite(S) && S > 0);
  const TolPoint P = Mesh.Position()->GetPoint();
  for (float C : {P.X, P.Y, P.Z}) Require(Finite(C));
}

// The text of a loaded model reads back into meshes with the same data and sizes within the text's
// precision, and is stable (see CheckTextStable).
inline void CheckReload(TolDummy* Holder) {
  TMemoryStream Text;
  SaveObjectToText3D(Holder, Text);
  Text.SetPosition(0);
  TOwned<TolObject> Again(LoadObjectFromText3D(nullptr, Text));
  Require(Again != nullptr && Again->GetChildrenCount() == Holder->GetChildrenCount());
  for (int I = 0; I < Holder->GetChildrenCount(); ++I) {
    const auto* A = static_cast<const TolMesh*>(Holder->GetChild(I));
    const auto* B = dynamic_cast<const TolMesh*>(Again->GetChild(I));
    Require(B != nullptr && B->Data()->Indices == A->Data()->Indices);
    const auto& VA = A->Data()->Vertices;
    const auto& VB = B->Data()->Vertices;
    Require(VA.size() == VB.size() &&
            (VA.empty() || std::memcmp(VA.data(), VB.data(), VA.size() * sizeof(VA[0])) == 0));
    const float SA[3] = {A->Width(), A->Height(), A->Depth()};
    const float SB[3] = {B->Width(), B->Height(), B->Depth()};
    for (int K = 0; K < 3; ++K) Require(std::fabs(SA[K] - SB[K]) <= 1e-5f * SA[K]);
  }
  CheckTextStable<TolObject>(Holder, SaveObjectToText3D, [](TStream& S) { return LoadObjectFromText3D(nullptr, S); });
}

inline void CheckModelLoad(TModelLoader Load, const uint8_t* Data, size_t Size) {
  static const bool Started = [] {
    StartModule(Objects3DModule);
    return true;
  }();
  (void)Started;
  TOwned<TolDummy> Holder(Create<TolDummy>(nullptr));
  TOwned<TolBitmapList> Bitmaps(Create<TolBitmapList>(nullptr));
  TReadOnlyMemoryStream Source(Data, static_cast<int64_t>(Size));
  // The model before: a load that fails must leave it.
  TolObject* Before = Create<TolDummy>(Holder.get());
  Before->SetParent(Holder.get());
  Bitmaps->Bitmaps()->Add();
  try {
    // No folder: textures are never found, so no file is read.
    Load("/nonexistent/model", Bitmaps.get(), Source, nullptr, Holder.get());
  } catch (const Exception&) {
    Require(Holder->GetChildrenCount() == 1 && Holder->GetChild(0) == Before && Bitmaps->Bitmaps()->Count() == 1 &&
            Holder->Visible());
    return;
  }
  Require(Holder->Visible());
  for (int I = 0; I < Holder->GetChildrenCount(); ++I) {
    const auto* Mesh = dynamic_cast<const TolMesh*>(Holder->GetChild(I));
    Require(Mesh != nullptr);
    CheckMesh(*Mesh);
  }
  CheckReload(Holder.get());
}

}  // namespace fuzz
