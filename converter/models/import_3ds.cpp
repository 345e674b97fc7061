#include "converter/models/import_3ds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "converter/models/file_3ds.h"
#include "converter/models/model_errors.h"
#include "converter/models/model_import.h"
#include "converter/models/winding.h"
#include "host/scoped.h"
#include "platform/gdiplus/codec.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/objects3d.h"
#include "scene3d/shapes3d.h"

namespace {

// Indices are 16-bit.
constexpr size_t MaxPartVertices = 65536;
constexpr int SmoothingBits = 32;


bool Qualifies(const TMesh3DS& M) { return !M.Hidden && M.VertexCount() > 2; }

[[noreturn]] void RaiseBadMesh(const TMesh3DS& M, const std::string& What) {
  throw EModelFault<E3DSError>("Mesh \"" + M.Name + "\" " + What, TModelFault::Damaged("mesh \"" + M.Name + "\" " + What));
}

bool Finite(const TPoint3DS& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

// The entries whose index Keep marks (or lies past it), in their order.
template <class T>
void KeepMarked(std::vector<T>& Items, const std::vector<bool>& Keep) {
  size_t Kept = 0;
  for (size_t I = 0; I < Items.size(); ++I)
    if (I >= Keep.size() || Keep[I]) Items[Kept++] = Items[I];
  Items.resize(Kept);
}

// Everything that the conversion reads from a mesh must be usable before any object is made. A vertex
// that is no finite number harms nothing while no face uses it: it is dropped, so that it takes no part
// in the mesh's extents, and the faces and texture coordinates follow the vertices that stay.
void Validate(TMesh3DS& M) {
  const size_t N = M.VertexCount();
  for (const TFace3DS& F : M.Faces)
    if (F.A >= N || F.B >= N || F.C >= N) RaiseBadMesh(M, "has a face whose vertex index is out of range");
  if (std::all_of(M.Vertices.begin(), M.Vertices.end(), Finite)) return;
  std::vector<bool> Keep(N);
  for (size_t I = 0; I < N; ++I) Keep[I] = Finite(M.Vertices[I]);
  for (const TFace3DS& F : M.Faces)
    if (!Keep[F.A] || !Keep[F.B] || !Keep[F.C]) RaiseBadMesh(M, "has a vertex that is not a finite number");
  std::vector<uint16_t> NewIndex(N);
  for (size_t I = 0, Kept = 0; I < N; ++I)
    if (Keep[I]) NewIndex[I] = uint16_t(Kept++);
  for (TFace3DS& F : M.Faces) F.A = NewIndex[F.A], F.B = NewIndex[F.B], F.C = NewIndex[F.C];
  KeepMarked(M.Vertices, Keep);
  KeepMarked(M.TexCoords, Keep);
  KeepMarked(M.VertexFlags, Keep);
}

// The group that gives the mesh its material: the first that colours one of its faces, since a group
// without faces (some files start each object with an empty, unnamed one) colours nothing.
const TObjMat3DS* MaterialGroupOf(const TMesh3DS& M) {
  for (const TObjMat3DS& G : M.MaterialGroups)
    if (std::any_of(G.Faces.begin(), G.Faces.end(), [&M](uint16_t F) { return F < M.FaceCount(); })) return &G;
  return nullptr;
}

int LowestBit(uint32_t G) { return std::countr_zero(G); }

// The cross product of the edges from A, times Scale; in double, so that no edge overflows.
TolVector FaceNormal(const TolTexVertexNormal& A, const TolTexVertexNormal& B, const TolTexVertexNormal& C,
                     double Scale) {
  const double U[3] = {double(B.X) - A.X, double(B.Y) - A.Y, double(B.Z) - A.Z};
  const double V[3] = {double(C.X) - A.X, double(C.Y) - A.Y, double(C.Z) - A.Z};
  return MakeVector3D(float((U[1] * V[2] - U[2] * V[1]) * Scale), float((U[2] * V[0] - U[0] * V[2]) * Scale),
                      float((U[0] * V[1] - U[1] * V[0]) * Scale), 0);
}

// Whether the mesh's faces disagree on the side they face, and which face against their surface.
TWinding WindingOf(const TMesh3DS& M) {
  std::vector<std::array<float, 3>> Positions(M.Vertices.size());
  for (size_t I = 0; I < Positions.size(); ++I) Positions[I] = {M.Vertices[I].X, M.Vertices[I].Y, M.Vertices[I].Z};
  std::vector<std::array<uint32_t, 3>> Triangles(M.Faces.size());
  for (size_t T = 0; T < Triangles.size(); ++T) Triangles[T] = {M.Faces[T].A, M.Faces[T].B, M.Faces[T].C};
  return FindWinding(Positions, Triangles);
}

// Builds the flat or smoothed vertex array and the triangle list (winding A, C, B) of one mesh.
// Corners share a vertex only when their faces' smoothing masks have the same lowest bit. A face
// that faces against its surface (Winding) takes its surface's normal, so that it is lit as the side
// that shows and smoothing adds it up with its neighbours'.
void BuildGeometry(const TMesh3DS& M, const TWinding& Winding, double NormalScale,
                   std::vector<TolTexVertexNormal>& Verts, std::vector<uint32_t>& Tris) {
  const size_t N = M.VertexCount();
  Verts.assign(N, TolTexVertexNormal{});
  for (size_t I = 0; I < N; ++I) {
    Verts[I].X = M.Vertices[I].X;
    Verts[I].Y = M.Vertices[I].Y;
    Verts[I].Z = M.Vertices[I].Z;
    if (I < M.TexCoordCount()) {
      Verts[I].U = M.TexCoords[I].U;
      Verts[I].V = 1 - M.TexCoords[I].V;
    }
  }
  const bool Smooth = !M.SmoothingGroups.empty();
  std::vector<bool> Assigned(N, false);
  // Only original vertices are ever looked up, so copies need no row.
  std::vector<std::array<int32_t, SmoothingBits>> Copies(Smooth ? N : 0);

  auto AppendCopy = [&](uint32_t V, const TolVector& Normal) {
    TolTexVertexNormal W = Verts[V];
    W.NX = Normal.X;
    W.NY = Normal.Y;
    W.NZ = Normal.Z;
    Verts.push_back(W);
    return uint32_t(Verts.size() - 1);
  };

  Tris.clear();
  Tris.reserve(M.FaceCount() * 3);
  for (size_t T = 0; T < M.FaceCount(); ++T) {
    const TFace3DS& F = M.Faces[T];
    const bool Against = !Winding.Consistent && Winding.Reversed[T];
    const TolVector Normal = FaceNormal(Verts[F.A], Verts[F.B], Verts[F.C], Against ? -NormalScale : NormalScale);
    const uint32_t G = Smooth && T < M.SmoothingGroups.size() ? M.SmoothingGroups[T] : 0;
    uint32_t Corner[3] = {F.A, F.B, F.C};
    for (uint32_t& V : Corner) {
      if (!Assigned[V]) {
        Assigned[V] = true;
        Verts[V].NX = Normal.X;
        Verts[V].NY = Normal.Y;
        Verts[V].NZ = Normal.Z;
        if (Smooth) {
          Copies[V].fill(-1);
          if (G != 0) Copies[V][LowestBit(G)] = int32_t(V);
        }
      } else if (G != 0) {
        int32_t& C = Copies[V][LowestBit(G)];
        if (C >= 0) {
          TolTexVertexNormal& Shared = Verts[size_t(C)];
          Shared.NX += Normal.X;
          Shared.NY += Normal.Y;
          Shared.NZ += Normal.Z;
          V = uint32_t(C);
        } else {
          const uint32_t W = AppendCopy(V, Normal);
          C = int32_t(W);
          V = W;
        }
      } else {
        V = AppendCopy(V, Normal);
      }
    }
    Tris.push_back(Corner[0]);
    Tris.push_back(Corner[2]);
    Tris.push_back(Corner[1]);
  }
}

// One part holding everything when the indices fit; otherwise consecutive runs of triangles, each
// with the vertices it uses, so no triangle is lost or wrapped.
std::vector<TModelMesh> SplitParts(std::vector<TolTexVertexNormal>& Verts, const std::vector<uint32_t>& Tris) {
  std::vector<TModelMesh> Parts;
  if (Verts.size() <= MaxPartVertices) {
    TModelMesh& P = Parts.emplace_back();
    P.Vertices = std::move(Verts);
    P.Indices.assign(Tris.begin(), Tris.end());
    return Parts;
  }
  std::vector<int32_t> Local(Verts.size(), -1);
  std::vector<uint32_t> Used;  // the global vertices of the current part, to reset Local
  for (size_t T = 0; T + 2 < Tris.size(); T += 3) {
    size_t New = 0;
    for (size_t K = 0; K < 3; ++K)
      if (Local[Tris[T + K]] < 0 && (K == 0 || Tris[T + K] != Tris[T]) && (K < 2 || Tris[T + 2] != Tris[T + 1]))
        ++New;
    if (Parts.empty() || Parts.back().Vertices.size() + New > MaxPartVertices) {
      for (uint32_t G : Used) Local[G] = -1;
      Used.clear();
      Parts.emplace_back();
    }
    TModelMesh& P = Parts.back();
    for (size_t K = 0; K < 3; ++K) {
      const uint32_t G = Tris[T + K];
      if (Local[G] < 0) {
        Local[G] = int32_t(P.Vertices.size());
        P.Vertices.push_back(Verts[G]);
        Used.push_back(G);
      }
      P.Indices.push_back(uint16_t(Local[G]));
    }
  }
  return Parts;
}

// ASCII, as the file's 8.3 names are.
bool SameTextAscii(std::string_view A, std::string_view B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
    return Lower(X) == Lower(Y);
  });
}

// A map name's base name: the only part that counts.
std::string TextureBaseName(const std::string& MapName) {
  const size_t Slash = MapName.find_last_of("/\\");
  return Slash == std::string::npos ? MapName : MapName.substr(Slash + 1);
}

// The file a material's map name stands for: only its base name counts, only inside Folder, so a
// stored path never leads elsewhere. A regular file when there is one, else whatever else has the name
// (a folder, a FIFO), so that the user learns what is there. Empty when there is nothing.
std::filesystem::path FindTexture(const std::filesystem::path& Folder, const std::string& MapName) {
  namespace fs = std::filesystem;
  const std::string Base = TextureBaseName(MapName);
  if (Base.empty() || Base == "." || Base == "..") return {};
  std::error_code Ec;
  const fs::path Exact = Folder / Base;
  if (fs::is_regular_file(Exact, Ec)) return Exact;
  // The smallest matching name, so the choice does not depend on the directory's order.
  fs::path Found, Other = fs::exists(Exact, Ec) ? Exact : fs::path();
  for (fs::directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Ec), End; !Ec && It != End;
       It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (!SameTextAscii(Name, Base)) continue;
    std::error_code FileEc;
    fs::path& Match = It->is_regular_file(FileEc) ? Found : Other;
    if (Match.empty() || Name < Match.filename().string()) Match = It->path();
  }
  return Found.empty() ? Other : Found;
}

// A texture's fault in the words that follow its name.
std::string TextureWords(const TModelFault& Fault) {
  return Fault.Kind == TModelFault::mfMissing ? "is missing" : Fault.Detail;
}

// Why a texture was left out, after its name; nothing when it can be loaded from Path.
std::string TextureFileProblem(const std::filesystem::path& Path) {
  if (Path.empty()) return "is missing";
  if (std::optional<TModelFault> Fault = FileFault(Path.string())) return TextureWords(*Fault);
  // An empty file is no picture of any format; the user learns what is wrong with it.
  std::error_code Ec;
  if (std::filesystem::file_size(Path, Ec) == 0 && !Ec) return "is empty";
  return {};
}

// 536870912 -> "512 MB", 16384 -> "16 KB", 100 -> "100 bytes".
std::string SizeText(int64_t Bytes) {
  if (Bytes >= (int64_t(1) << 20)) return ThousandsText(Bytes >> 20) + " MB";
  if (Bytes >= 1024) return ThousandsText(Bytes >> 10) + " KB";
  return ThousandsText(Bytes) + " bytes";
}

uint8_t ColorByte(float C) {
  if (!(C > 0)) return 0;  // NaN too
  if (C >= 1) return 255;
  return uint8_t(C * 255);
}

class T3DSImporter : public TModelImporter {
 public:
  T3DSImporter(const std::string& FileName, TolBitmapList* BitmapList, TStream* Output, TolDummy* Holder,
               const TTextureLimits& Limits)
      : TModelImporter(Holder, BitmapList), FOutput(Output), FLimits(Limits) {
    const size_t Slash = FileName.find_last_of('/');
    FFolder = Slash == std::string::npos ? std::string(".") : FileName.substr(0, Slash + 1);
  }

 protected:
  void Read(TStream& Source) override {
    // The chunks are read on demand and out of order: from memory, then, whatever the source is. The
    // copy goes once everything the build uses has been extracted.
    std::optional<TMemoryStream> Copy;
    TStream* Stream = &Source;
    if (!dynamic_cast<TMemoryStream*>(&Source) && !dynamic_cast<TReadOnlyMemoryStream*>(&Source)) {
      Copy.emplace();
      Source.SetPosition(0);
      Copy->SetSize(Source.Size());
      Source.ReadBuffer(Copy->Memory(), Copy->Size());
      Stream = &*Copy;
    }
    // A file that does not begin with the main chunk (or a project's) is something else.
    uint8_t Head[2] = {};
    Stream->SetPosition(0);
    const uint16_t Id = Stream->Read(Head, 2) == 2 ? uint16_t(Head[0] | Head[1] << 8) : 0;
    if (Id != Chunk3DS::Main && Id != Chunk3DS::Project)
      throw EModelFault<E3DSError>(error3ds_wrong_database, TModelFault::NotModel("a 3DS file"));
    FFile.LoadFromStream(*Stream);
    TObjectList& Objects = FFile.ObjectList();
    const int Count = Objects.GetMeshCount();
    for (int I = 0; I < Count; ++I) {
      TMesh3DS* M = Objects.GetMesh(I);
      if (!M || !Qualifies(*M)) continue;
      Validate(*M);
      // What it dropped may leave too few vertices.
      if (!Qualifies(*M)) continue;
      // Extracting the material here lets a broken one reject the file before any mesh is made.
      if (const TObjMat3DS* Group = MaterialGroupOf(*M)) FFile.MaterialList().FindMaterial(Group->Name);
      FMeshes.push_back(M);
      for (const TPoint3DS& P : M->Vertices) Join(P.X, P.Y, P.Z);
    }
    FFile.DetachStream();
  }

  void Build() override {
    // Before any mesh exists, so that resizing the holder does not rescale the meshes.
    NormalizeHolder();
    // Face normals are twice the face's area in file units; far from unit size that leaves the
    // single range, so such a model's normals are taken at model scale.
    const double Extent = ModelEmpty() ? 1 : 1 / Scale();
    const double NormalScale = Extent >= 0x1p-40 && Extent <= 0x1p40 ? 1 : Scale() * Scale();
    std::vector<TolTexVertexNormal> Verts;
    std::vector<uint32_t> Tris;
    for (TMesh3DS* M : FMeshes) {
      // Faces that disagree on their side would lose some of them to culling.
      const TWinding Winding = WindingOf(*M);
      BuildGeometry(*M, Winding, NormalScale, Verts, Tris);
      for (TModelMesh& P : SplitParts(Verts, Tris)) {
        TPreparedMesh& Part = AddMesh(P, M->Name);
        Part.TwoSide = !Winding.Consistent;
        ApplyMaterial(*M, Part);
      }
      // Its file data is spent: large models keep only what they are made of.
      *M = TMesh3DS{};
    }
  }

  void Committed() override {
    if (FOutput) SaveObjectToText3D(FHolder, *FOutput);
  }

  [[noreturn]] void Reject(const std::string& Message, const std::string& What) const override {
    throw EModelFault<E3DSError>(Message, TModelFault::Damaged(What));
  }

 private:
  void ApplyMaterial(const TMesh3DS& Source, TPreparedMesh& Mesh) {
    const TObjMat3DS* Group = MaterialGroupOf(Source);
    if (!Group) return;
    const TMaterial3DS* Mat = FFile.MaterialList().FindMaterial(Group->Name);
    if (!Mat) return;
    const TColor3DS& D = Mat->DiffuseColor;
    Mesh.HasDiffuse = true;
    Mesh.Diffuse = MakeColor(ColorByte(D.R), ColorByte(D.G), ColorByte(D.B), 255);
    const std::string& MapName = Mat->TextureMap.Map.Name;
    if (!MapName.empty() && LoadTexture(MapName)) Mesh.Bitmap = MapName;
  }

  // Once per map name and conversion: every mesh that uses the texture finds the same bitmap. A
  // texture that cannot be had is left out with its reason, and the mesh drawn without it.
  bool LoadTexture(const std::string& MapName) {
    if (!FBitmapList) return false;
    auto Known = FTextures.find(MapName);
    if (Known != FTextures.end()) return Known->second;
    const std::filesystem::path Path = FindTexture(FFolder, MapName);
    const std::string Name = Path.empty() ? TextureBaseName(MapName) : Path.filename().string();
    std::string Problem = TextureFileProblem(Path);
    if (Problem.empty()) Problem = ReadTexture(Path, MapName);
    if (!Problem.empty()) LeaveOutTexture(Name, Problem);
    FTextures.emplace(MapName, Problem.empty());
    return Problem.empty();
  }

  // Loads the texture at Path as MapName within what is left of the budget; why not, when it is not.
  std::string ReadTexture(const std::filesystem::path& Path, const std::string& MapName) {
    const std::string OverBudget =
        "was left out: the model's textures would take more than " + SizeText(FLimits.Budget);
    if (FTextureBytes + 4 > FLimits.Budget) return OverBudget;
    TOwned<TolBitmap> Bitmap(Create<TolBitmap>());
    try {
      Bitmap->LoadTextureFromFile(Path.string(), FLimits.MaxSide, FLimits.Budget - FTextureBytes);
    } catch (const EGpImageFault& E) {
      return E.Fault() == TGpImageFault::OverBudget ? OverBudget : E.Message();
    } catch (const EFOpenError& E) {
      return TextureWords(OpenFault(Path.string(), E));
    } catch (const std::bad_alloc&) {
      return "cannot be read: there is not enough memory for it";
    } catch (const EOutOfResources&) {
      return "cannot be read: there is not enough memory for it";
    } catch (const std::exception& E) {
      return std::string("cannot be read: ") + E.what();
    }
    if (Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return "cannot be read: it holds no picture";
    FTextureBytes += int64_t(Bitmap->Width()) * Bitmap->Height() * 4;
    AddTexture(MapName, Bitmap.release());
    return {};
  }

  // The holder's largest side becomes 1; on ties depth wins over height and height over width.
  void NormalizeHolder() {
    const float W = FHolder->Width(), H = FHolder->Height(), D = FHolder->Depth();
    const TolVector V = VectorNormalize3D(MakeVector3D(W, H, D, 0));
    float Divisor = W;
    if (V.Y >= V.X && V.Y >= V.Z) Divisor = H;
    if (V.Z >= V.X && V.Z >= V.Y) Divisor = D;
    if (!(Divisor > 0)) return;
    const float F = 1 / Divisor;
    SetHolderSize(W * F, H * F, D * F);
  }

  TFile3DS FFile;
  TStream* FOutput;
  TTextureLimits FLimits;
  std::vector<TMesh3DS*> FMeshes;
  std::filesystem::path FFolder;
  std::map<std::string, bool> FTextures;
  int64_t FTextureBytes = 0;  // of the textures loaded, decoded
};

}  // namespace

void Load3DSModel(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                  TolDummy* Holder, const TTextureLimits& Limits) {
  New3DSImporter(FileName, BitmapList, Output, Holder, Limits)->Import(Source);
}

void Load3DSModel(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                  TolDummy* Holder) {
  Load3DSModel(FileName, BitmapList, Source, Output, Holder, TTextureLimits{});
}

std::unique_ptr<TModelImporter> New3DSImporter(const std::string& FileName, TolBitmapList* BitmapList,
                                               TStream* Output, TolDummy* Holder, const TTextureLimits& Limits) {
  return std::make_unique<T3DSImporter>(FileName, BitmapList, Output, Holder, Limits);
}
