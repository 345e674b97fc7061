#include "converter/model_import.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/objects3d.h"
#include "scene3d/shapes3d.h"

double TModelExtent::Largest() const { return std::max({Size[0], Size[1], Size[2]}); }

void TModelBox::Add(double X, double Y, double Z) {
  const double P[3] = {X, Y, Z};
  for (int A = 0; A < 3; ++A) {
    if (Empty || P[A] < Min[A]) Min[A] = P[A];
    if (Empty || P[A] > Max[A]) Max[A] = P[A];
  }
  Empty = false;
}

TModelExtent TModelBox::Measure() const {
  TModelExtent E;
  for (int A = 0; A < 3; ++A) {
    // Exact in double for any two singles, so only a truly flat axis needs the stand-in.
    const double Size = Max[A] - Min[A];
    E.Min[A] = Min[A];
    E.Size[A] = Size > 0 ? Size : 0.01;
  }
  return E;
}

void TModelImporter::Import(TStream& Source) {
  // Declared first: the scene draws again only once the holder is visible again.
  TolSceneUpdateGuard Suspended(FHolder);
  FHolder->DeleteChildren();
  FHolder->SetVisible(false);
  if (FBitmapList) FBitmapList->Bitmaps()->Clear();
  try {
    Read(Source);
    if (!FModel.Empty) {
      FModelExtent = FModel.Measure();
      FScale = 1 / FModelExtent.Largest();
    }
    Build();
  } catch (...) {
    // A half-built model would be mistaken for the file's content.
    FHolder->DeleteChildren();
    if (FBitmapList) FBitmapList->Bitmaps()->Clear();
    FHolder->SetVisible(true);
    throw;
  }
  FHolder->SetVisible(true);
}

float TModelImporter::Single(double Value) const {
  if (!(std::fabs(Value) <= double(FLT_MAX)))
    Reject("The model cannot be scaled to unit size: its meshes' sizes or places are out of range");
  return float(Value);
}

float TModelImporter::ModelSize(int Axis) const { return Single(FModelExtent.Size[Axis] * FScale); }

TolMesh* TModelImporter::AddMesh(TModelMesh& Mesh, const std::string& Name) {
  TModelBox Box;
  for (const TolTexVertexNormal& V : Mesh.Vertices) Box.Add(V.X, V.Y, V.Z);
  TModelExtent E = Box.Measure();
  // An axis too thin for any single at model scale is flat: a size of 0 would not survive the
  // component text, which leaves a zero size out and so reloads the default.
  for (int A = 0; A < 3; ++A)
    if (float(E.Size[A] * FScale) == 0) E.Size[A] = 0.01;
  float Size[3], Place[3];
  for (int A = 0; A < 3; ++A) {
    Size[A] = Single(E.Size[A] * FScale);
    Place[A] = Single((E.Centre(A) - FModelExtent.Centre(A)) * FScale);
  }
  // Within -0.5 .. 0.5 by construction: no check needed.
  for (TolTexVertexNormal& V : Mesh.Vertices) {
    V.X = float(E.Unit(0, V.X));
    V.Y = float(E.Unit(1, V.Y));
    V.Z = float(E.Unit(2, V.Z));
  }
  auto* Result = Create<TolMesh>(FHolder->Owner());
  Result->SetParent(FHolder);
  Result->Data()->Vertices = std::move(Mesh.Vertices);
  Result->Data()->Indices = std::move(Mesh.Indices);
  // Aligned first: the holder's first layout may rescale its scaled children, and the geometry set
  // afterwards must stay as computed.
  Result->SetAlign(olScale);
  Result->SetWidth(Size[0]);
  Result->SetHeight(Size[1]);
  Result->SetDepth(Size[2]);
  Result->Position()->SetX(Place[0]);
  Result->Position()->SetY(Place[1]);
  Result->Position()->SetZ(Place[2]);
  Result->DisplayName = Name;
  Result->SetLocked(true);
  Result->SetHitTest(false);
  return Result;
}
