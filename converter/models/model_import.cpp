#include "converter/models/model_import.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "host/scoped.h"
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

TModelImporter::~TModelImporter() {
  for (auto& T : FTextures) Free(T.second);
}

void TModelImporter::Prepare(TStream& Source) {
  Read(Source);
  if (!FModel.Empty) {
    FModelExtent = FModel.Measure();
    FScale = 1 / FModelExtent.Largest();
  }
  Build();
  FPrepared = true;
}

void TModelImporter::Commit() {
  if (!FPrepared) return;
  FPrepared = false;
  // Declared first: the scene draws again only once the holder is visible again.
  TolSceneUpdateGuard Suspended(FHolder);
  FHolder->DeleteChildren();
  FHolder->SetVisible(false);
  if (FBitmapList) FBitmapList->Bitmaps()->Clear();
  // The holder's size first: resizing it afterwards would rescale its scaled children.
  if (FHolderSized) {
    FHolder->SetWidth(FHolderSize[0]);
    FHolder->SetHeight(FHolderSize[1]);
    FHolder->SetDepth(FHolderSize[2]);
  }
  if (FBitmapList)
    for (auto& [Name, Bitmap] : FTextures) {
      auto* Item = static_cast<TolBitmapStream*>(FBitmapList->Bitmaps()->Add());
      Item->SetName(Name);
      Item->SetBitmap(Bitmap);
    }
  // The holder lays its meshes out once, when they are all in.
  FHolder->DisableAlign();
  try {
    AddPreparedMeshes();
  } catch (...) {
    FHolder->EnableAlign();
    throw;
  }
  FHolder->EnableAlign();
  FMeshes.clear();
  Committed();
  FHolder->SetVisible(true);
}

void TModelImporter::AddPreparedMeshes() {
  for (TPreparedMesh& P : FMeshes) {
    auto* Result = Create<TolMesh>(FHolder->Owner());
    Result->SetParent(FHolder);
    Result->Data()->Vertices = std::move(P.Data.Vertices);
    Result->Data()->Indices = std::move(P.Data.Indices);
    // Scaled with the holder from now on. The holder's one layout, at the end, finds it at the size
    // its meshes were made for and so keeps the geometry set here.
    Result->SetAlign(olScale);
    Result->SetWidth(P.Size[0]);
    Result->SetHeight(P.Size[1]);
    Result->SetDepth(P.Size[2]);
    Result->Position()->SetX(P.Place[0]);
    Result->Position()->SetY(P.Place[1]);
    Result->Position()->SetZ(P.Place[2]);
    Result->DisplayName = P.Name;
    if (P.HasDiffuse) Result->Material()->SetDiffuseColor(P.Diffuse);
    if (!P.Bitmap.empty()) Result->Material()->SetBitmap(P.Bitmap);
    if (P.TwoSide) Result->SetTwoSide(true);
    Result->SetLocked(true);
    Result->SetHitTest(false);
  }
}

namespace {

// A prepared mesh holds singles within -0.5 .. 0.5 of its own box, which the renderer scales by the
// mesh's sizes (at most 1, the model's largest side, on each axis the mesh spans) and places. Rounded
// to them, a coordinate moves by at most 2^-26 (half the spacing of the singles from 0.25 to 0.5) and a
// corner by sqrt(3) times that, so corners that lay on one line in the file lie within
// 2 x 1.74 x 2^-26 < 2^-24 of one after. A face whose corners lie within 2^-23 of one line has no area
// that those singles tell from none; drawn, it is at most 2^-23 of the model wide, an eight-thousandth of
// a pixel in a frame of 1,024.
constexpr double LeastFaceHeight = 0x1p-23;

bool HasArea(const TolTexVertexNormal& A, const TolTexVertexNormal& B, const TolTexVertexNormal& C) {
  const double U[3] = {double(B.X) - A.X, double(B.Y) - A.Y, double(B.Z) - A.Z};
  const double V[3] = {double(C.X) - A.X, double(C.Y) - A.Y, double(C.Z) - A.Z};
  const double W[3] = {double(C.X) - B.X, double(C.Y) - B.Y, double(C.Z) - B.Z};
  const double N[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2], U[0] * V[1] - U[1] * V[0]};
  auto Square = [](const double (&D)[3]) { return D[0] * D[0] + D[1] * D[1] + D[2] * D[2]; };
  // Twice the area over the longest side is the height over it; compared squared.
  return Square(N) > LeastFaceHeight * LeastFaceHeight * std::max({Square(U), Square(V), Square(W)});
}

}  // namespace

bool TModelImporter::HasMeshToDraw() const {
  // The readers keep every index within its mesh. The first face with area ends the search.
  return std::any_of(FMeshes.begin(), FMeshes.end(), [](const TPreparedMesh& M) {
    const std::vector<TolTexVertexNormal>& V = M.Data.Vertices;
    const std::vector<uint16_t>& I = M.Data.Indices;
    for (size_t T = 0; T + 2 < I.size(); T += 3)
      if (HasArea(V[I[T]], V[I[T + 1]], V[I[T + 2]])) return true;
    return false;
  });
}

bool TModelImporter::FitsTheView() const {
  if (FModel.Empty) return true;
  double Sides[3];
  for (int A = 0; A < 3; ++A) Sides[A] = FModel.Max[A] - FModel.Min[A];
  std::sort(Sides, Sides + 3, std::greater<>());
  // Fitted to the view, the model is scaled by 1 / its largest side, in double, so that any extent of
  // singles fits. Its second side must then stay a normal single: below that, a size is no number the
  // renderer keeps (it may take it as 0), and the model draws as a line that covers no pixel. A model
  // flat in two axes draws nothing either way, and is not what this refuses.
  return Sides[1] == 0 || Sides[1] / Sides[0] >= double(FLT_MIN);
}

void TModelImporter::SetHolderSize(float Width, float Height, float Depth) {
  FHolderSized = true;
  FHolderSize[0] = Width;
  FHolderSize[1] = Height;
  FHolderSize[2] = Depth;
}

void TModelImporter::AddTexture(const std::string& Name, TolBitmap* Bitmap) { FTextures.emplace_back(Name, Bitmap); }

void TModelImporter::LeaveOutTexture(const std::string& Name, const std::string& Reason) {
  for (const TLeftOutTexture& T : FLeftOut)
    if (T.Name == Name && T.Reason == Reason) return;
  FLeftOut.push_back({Name, Reason});
}

float TModelImporter::Single(double Value) const {
  if (!(std::fabs(Value) <= double(FLT_MAX)))
    Reject("The model cannot be scaled to unit size: its meshes' sizes or places are out of range",
           "its meshes' sizes or places are out of the range of single precision");
  return float(Value);
}

float TModelImporter::ModelSize(int Axis) const { return Single(FModelExtent.Size[Axis] * FScale); }

TPreparedMesh& TModelImporter::AddMesh(TModelMesh& Mesh, const std::string& Name) {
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
  TPreparedMesh& P = FMeshes.emplace_back();
  std::copy(Size, Size + 3, P.Size);
  std::copy(Place, Place + 3, P.Place);
  // Within -0.5 .. 0.5 by construction: no check needed. A texture coordinate the file gives as NaN or
  // infinite is 0, so that what reaches the renderer is finite; the shape stays as it is.
  for (TolTexVertexNormal& V : Mesh.Vertices) {
    V.X = float(E.Unit(0, V.X));
    V.Y = float(E.Unit(1, V.Y));
    V.Z = float(E.Unit(2, V.Z));
    if (!std::isfinite(V.U)) V.U = 0;
    if (!std::isfinite(V.V)) V.V = 0;
  }
  P.Data = std::move(Mesh);
  P.Name = Name;
  return P;
}
