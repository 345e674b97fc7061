/*
 * Holds a triangle mesh as vertex records (position, normal, texture coordinates) with 16-bit
 * triangle indices, alongside the TolMaterial and TolFont settings objects. The mesh can be edited
 * through four text properties that are not stored; a file keeps it as one binary Mesh property
 * instead, made of raw records. The text setters parse with TTokenWalk and resize the arrays to
 * what they read. A vertex-field setter keeps the other fields, so Points, Normals and
 * TexCoordinates fill the same records. Changes are announced through OnChange from the mesh's
 * text setters and Assign, and from every TolMaterial and TolFont setter and Assign.
 */
#include "scene3d/mesh_data.h"

#include <bit>
#include <limits>

#include "host/streaming.h"
#include "scene3d/bitmap3d.h"

// Records go to the stream byte for byte, so a file is readable only with this byte order; the
// assert stops a big-endian build from compiling.
static_assert(std::endian::native == std::endian::little, "mesh records are streamed as they lie in memory");

namespace {

// The fields of a vertex in their order: position, normal, texture coordinates.
constexpr float TolTexVertexNormal::*VertexFields[8] = {
    &TolTexVertexNormal::X,  &TolTexVertexNormal::Y,  &TolTexVertexNormal::Z, &TolTexVertexNormal::NX,
    &TolTexVertexNormal::NY, &TolTexVertexNormal::NZ, &TolTexVertexNormal::U, &TolTexVertexNormal::V};

// Walks the tokens of a text view with GetTokenAt3D. That routine leaves Pos on the last character
// both before and after reading a token that ends the text, so whether it has been read is kept
// here: otherwise a last one-character token would be lost, and the last token of an incomplete
// vertex read again for its missing fields.
class TTokenWalk {
 public:
  // Only a reference to Text is kept, so the string must outlive the walk.
  TTokenWalk(const std::string& Text, std::string_view Separators) : FText(Text), FSeparators(Separators) {}

  // An empty text yields nothing: FPos starts at 1, which is neither below nor equal to Len 0, so
  // FText[Len - 1] is never read.
  bool More() const {
    const int Len = static_cast<int>(FText.size());
    if (FDone) return false;
    // FPos == Len means only the last character remains, and it is a token unless it is a
    // separator.
    return FPos < Len || (FPos == Len && FSeparators.find(FText[Len - 1]) == std::string_view::npos);
  }
  bool Done() const { return FDone; }
  std::string Next() {
    const int Start = FPos;
    std::string Token = GetTokenAt3D(FPos, FText, FSeparators, "");
    // Start + size - 1 is the position of the token's last character; for "1 2" the token "2"
    // starts at 3 and ends at 3 == Len, so the walk is done.
    if (!Token.empty() && Start + static_cast<int>(Token.size()) - 1 == static_cast<int>(FText.size())) FDone = true;
    return Token;
  }

 private:
  const std::string& FText;
  std::string_view FSeparators;
  // Positions count from 1, as GetTokenAt3D does.
  int FPos = 1;
  bool FDone = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TolMeshData

void TolMeshData::Publish(TPublisher<TolMeshData>& c) {
  c.String("Normals", &TolMeshData::GetNormals, &TolMeshData::SetNormals).Stored(false);
  c.String("Points", &TolMeshData::GetPoints, &TolMeshData::SetPoints).Stored(false);
  c.String("TexCoordinates", &TolMeshData::GetTexCoordinates, &TolMeshData::SetTexCoordinates).Stored(false);
  c.String("TriangleIndices", &TolMeshData::GetTriangleIndices, &TolMeshData::SetTriangleIndices).Stored(false);
}

// Sources of any other class go to the inherited Assign.
void TolMeshData::Assign(TPersistent* Source) {
  if (auto* M = As<TolMeshData>(Source)) {
    Vertices = M->Vertices;
    Indices = M->Indices;
    OnChange(this);
    return;
  }
  inherited::Assign(Source);
}

// Each normal becomes the sum of the plane normals of the triangles that use the vertex; nothing
// here normalises it.
void TolMeshData::CalcNormals() {
  const size_t VertexCount = Vertices.size();
  // Only vertices referenced by an index are reset, so unreferenced ones keep their normals.
  for (uint16_t I : Indices)
    if (I < VertexCount) {
      TolTexVertexNormal& V = Vertices[I];
      V.NX = 0;
      V.NY = 0;
      V.NZ = 0;
    }
  auto Pos = [this](uint16_t I) {
    const TolTexVertexNormal& V = Vertices[I];
    return TolVector{V.X, V.Y, V.Z, 1};
  };
  // T + 2 < size drops a trailing group of one or two indices, and a triangle with any index out
  // of range is skipped whole.
  for (size_t T = 0; T + 2 < Indices.size(); T += 3) {
    const uint16_t I0 = Indices[T], I1 = Indices[T + 1], I2 = Indices[T + 2];
    if (I0 >= VertexCount || I1 >= VertexCount || I2 >= VertexCount) continue;
    TolVector N;
    // The corner order passed decides which way the normal points.
    CalcPlaneNormal3D(Pos(I2), Pos(I1), Pos(I0), N);
    for (uint16_t I : {I0, I1, I2}) {
      TolTexVertexNormal& V = Vertices[I];
      V.NX += N.X;
      V.NY += N.Y;
      V.NZ += N.Z;
    }
  }
}

// Writes Count fields from VertexFields[First] on for every vertex, with one space between fields
// and two after each vertex, as in "x y z  x y z  ".
std::string TolMeshData::VertexText(int First, int Count) const {
  std::string S;
  for (const TolTexVertexNormal& V : Vertices) {
    for (int K = 0; K < Count; ++K) {
      if (K > 0) S += ' ';
      S += FloatToString3D(V.*VertexFields[First + K]);
    }
    S += "  ";
  }
  return S;
}

std::string TolMeshData::GetPoints() const { return VertexText(0, 3); }
std::string TolMeshData::GetNormals() const { return VertexText(3, 3); }
std::string TolMeshData::GetTexCoordinates() const { return VertexText(6, 2); }

std::string TolMeshData::GetTriangleIndices() const {
  std::string S;
  for (size_t I = 0; I < Indices.size(); ++I) {
    S += std::to_string(Indices[I]) + ' ';
    // Every index is followed by a space and every third by one more: 0 1 2 3 4 5 becomes "0 1 2
    // 3 4 5  ".
    if (I % 3 == 2) S += ' ';
  }
  return S;
}

// Tokens split on spaces and commas; each vertex takes the next Count tokens, and the vertex count
// becomes the number of groups read.
void TolMeshData::SetVertexText(const std::string& Value, int First, int Count) {
  TTokenWalk Walk(Value, " ,");
  size_t N = 0;
  while (Walk.More()) {
    ++N;
    // Vertices grow one at a time: added records start empty, and existing ones keep the fields
    // this call does not set.
    if (Vertices.size() < N) Vertices.resize(N);
    TolTexVertexNormal& V = Vertices[N - 1];
    try {
      // Done stops a vertex short when the text ends inside it, so no token is read twice: "1 2"
      // as Points sets X = 1 and Y = 2 and keeps Z. A token that fails to convert is already
      // consumed, so the next token starts the next vertex.
      for (int K = 0; K < Count && !Walk.Done(); ++K) V.*VertexFields[First + K] = StringToFloat(Walk.Next());
    } catch (const EConvertError&) {
      // The vertex keeps the fields not read yet.
    }
  }
  // Records beyond the last group are dropped; an empty text removes every vertex, whichever field
  // was being set.
  if (N < Vertices.size()) Vertices.resize(N);
  OnChange(this);
}

void TolMeshData::SetPoints(const std::string& Value) { SetVertexText(Value, 0, 3); }
void TolMeshData::SetNormals(const std::string& Value) { SetVertexText(Value, 3, 3); }
void TolMeshData::SetTexCoordinates(const std::string& Value) { SetVertexText(Value, 6, 2); }

// Indices split on spaces only; a token that is not an integer in 0..65535 leaves its slot as it
// was, or 0 if the slot was just added.
void TolMeshData::SetTriangleIndices(const std::string& Value) {
  TTokenWalk Walk(Value, " ");
  size_t N = 0;
  while (Walk.More()) {
    ++N;
    if (Indices.size() < N) Indices.resize(N);
    int32_t I;
    // A number beyond 16 bits would otherwise wrap round to an unrelated vertex.
    if (TryStrToInt(Walk.Next(), I) && I >= 0 && I <= 0xFFFF) Indices[N - 1] = static_cast<uint16_t>(I);
  }
  // The index count becomes the token count: "0 1 2 2 1 3" gives six.
  if (N < Indices.size()) Indices.resize(N);
  OnChange(this);
}

void TolMeshData::DefineProperties(TFiler* Filer) {
  // The text properties are not stored, so this binary property is what a file keeps; it is
  // written only when there is at least one vertex.
  Filer->DefineBinaryProperty(
      "Mesh", [this](TStream& S) { ReadMesh(S); }, [this](TStream& S) { WriteMesh(S); }, !Vertices.empty());
}

// Layout: an int32 vertex count, the raw vertex records, an int32 index count, then the raw 16-bit
// indices.
void TolMeshData::ReadMesh(TStream& Stream) {
  auto Count = [&Stream](int64_t ItemSize) {
    const int32_t N = Stream.ReadValue<int32_t>();
    // Each count is checked against the bytes left before anything is allocated: a negative count,
    // or 100 vertices with fewer than 100 records' worth of bytes left, throws.
    if (N < 0 || static_cast<int64_t>(N) * ItemSize > Stream.Size() - Stream.Position())
      throw EReadError("Stream read error");
    return static_cast<size_t>(N);
  };
  std::vector<TolTexVertexNormal> V(Count(sizeof(TolTexVertexNormal)));
  Stream.ReadBuffer(V.data(), static_cast<int64_t>(V.size() * sizeof(TolTexVertexNormal)));
  std::vector<uint16_t> I(Count(sizeof(uint16_t)));
  Stream.ReadBuffer(I.data(), static_cast<int64_t>(I.size() * sizeof(uint16_t)));
  // Both arrays are replaced only at the end, so a throw from Count leaves the mesh as it was.
  Vertices = std::move(V);
  Indices = std::move(I);
}

void TolMeshData::WriteMesh(TStream& Stream) const {
  constexpr size_t Max = static_cast<size_t>(std::numeric_limits<int32_t>::max());
  // Counts are written as int32, so a larger array throws instead of writing a truncated count.
  if (Vertices.size() > Max || Indices.size() > Max) throw EWriteError("Stream write error");
  Stream.WriteValue<int32_t>(static_cast<int32_t>(Vertices.size()));
  Stream.WriteBuffer(Vertices.data(), static_cast<int64_t>(Vertices.size() * sizeof(TolTexVertexNormal)));
  Stream.WriteValue<int32_t>(static_cast<int32_t>(Indices.size()));
  Stream.WriteBuffer(Indices.data(), static_cast<int64_t>(Indices.size() * sizeof(uint16_t)));
}

// ---------------------------------------------------------------------------------------------
// TolMaterial

void TolMaterial::Publish(TPublisher<TolMaterial>& c) {
  c.String("Diffuse", &TolMaterial::GetDiffuse, &TolMaterial::SetDiffuse);
  c.String("Ambient", &TolMaterial::GetAmbient, &TolMaterial::SetAmbient);
  c.Bool("Lighting", &TolMaterial::Lighting, &TolMaterial::SetLighting).Default(true);
  c.String("Bitmap", &TolMaterial::Bitmap, &TolMaterial::SetBitmap);
  c.Enum("BitmapMode", &TolMaterial::BitmapMode, &TolMaterial::SetBitmapMode).NoDefault();
  c.Float("BitmapTileX", &TolMaterial::BitmapTileX, &TolMaterial::SetBitmapTileX);
  c.Float("BitmapTileY", &TolMaterial::BitmapTileY, &TolMaterial::SetBitmapTileY);
  c.Object("BitmapRect", &TolMaterial::BitmapRect, &TolMaterial::SetBitmapRect);
  c.Enum("FillMode", &TolMaterial::FillMode, &TolMaterial::SetFillMode).NoDefault();
  c.Enum("ShadeMode", &TolMaterial::ShadeMode, &TolMaterial::SetShadeMode).Default(olGouraud);
}

// The bitmap rectangle is created and owned from the start, so Assign can copy into it.
TolMaterial::TolMaterial() : FBitmapRect(Create<TolBitmapRect>()) {}

void TolMaterial::SetDiffuseColor(TolColor Value) {
  if (Value == FDiffuse) return;
  FDiffuse = Value;
  OnChange(this);
}

void TolMaterial::SetAmbientColor(TolColor Value) {
  if (Value == FAmbient) return;
  FAmbient = Value;
  OnChange(this);
}

void TolMaterial::SetBitmap(const std::string& Value) {
  if (Value == FBitmap) return;
  FBitmap = Value;
  OnChange(this);
}

void TolMaterial::SetBitmapMode(TolTexMode Value) {
  if (Value == FBitmapMode) return;
  FBitmapMode = Value;
  OnChange(this);
}

void TolMaterial::SetLighting(bool Value) {
  if (Value == FLighting) return;
  FLighting = Value;
  OnChange(this);
}

void TolMaterial::SetShadeMode(TolShadeMode Value) {
  if (Value == FShadeMode) return;
  FShadeMode = Value;
  OnChange(this);
}

void TolMaterial::SetFillMode(TolFillMode Value) {
  if (Value == FFillMode) return;
  FFillMode = Value;
  OnChange(this);
}

// Clamps to 0.01..10: 20 becomes 10, and 0 becomes 0.01.
float TolMaterial::ClampTile(float Value) {
  if (Value < 0.01f) return 0.01f;
  if (Value > 10) return 10;
  return Value;
}

// The compare is with the value as given, before clamping.
void TolMaterial::SetBitmapTileX(float Value) {
  // Setting 20 twice reports two changes, because the stored 10 never equals 20.
  if (Value == FBitmapTileX) return;
  FBitmapTileX = ClampTile(Value);
  OnChange(this);
}

void TolMaterial::SetBitmapTileY(float Value) {
  if (Value == FBitmapTileY) return;
  FBitmapTileY = ClampTile(Value);
  OnChange(this);
}

// Copies every published setting and announces one change after all fields are set.
void TolMaterial::Assign(TPersistent* Source) {
  if (auto* M = As<TolMaterial>(Source)) {
    FDiffuse = M->FDiffuse;
    FAmbient = M->FAmbient;
    FBitmap = M->FBitmap;
    FBitmapTileX = M->FBitmapTileX;
    FBitmapTileY = M->FBitmapTileY;
    // The owned rectangle takes Source's values through its own Assign; Source's object is not
    // shared.
    FBitmapRect->Assign(M->FBitmapRect.get());
    FLighting = M->FLighting;
    FBitmapMode = M->FBitmapMode;
    FShadeMode = M->FShadeMode;
    FFillMode = M->FFillMode;
    OnChange(this);
    return;
  }
  inherited::Assign(Source);
}

TolBitmap* TolMaterial::FindBitmap() const {
  // An attached Texture wins over the Bitmap name, which is looked up only when Texture is null.
  if (Texture) return Texture;
  return FindNamedBitmap(FBitmap);
}

// ---------------------------------------------------------------------------------------------
// TolFont

void TolFont::Publish(TPublisher<TolFont>& c) {
  c.String("Family", &TolFont::Family, &TolFont::SetFamily).Default("Tahoma");
  c.Float("Size", &TolFont::Size, &TolFont::SetSize).Default(12.0f);
  c.Enum("Style", &TolFont::Style, &TolFont::SetStyle).NoDefault();
}

void TolFont::SetSize(float Value) {
  if (Value == FSize) return;
  FSize = Value;
  OnChange(this);
}

void TolFont::SetFamily(const std::string& Value) {
  if (Value == FFamily) return;
  FFamily = Value;
  OnChange(this);
}

void TolFont::SetStyle(TolFontStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  OnChange(this);
}

// One OnChange follows all three fields; TolText3D's font repaints through it.
void TolFont::Assign(TPersistent* Source) {
  if (auto* F = As<TolFont>(Source)) {
    FFamily = F->FFamily;
    FSize = F->FSize;
    FStyle = F->FStyle;
    OnChange(this);
    return;
  }
  inherited::Assign(Source);
}
