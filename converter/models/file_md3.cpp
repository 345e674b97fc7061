#include "converter/models/file_md3.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "converter/models/model_errors.h"

// Records are copied from the file as they lie; the layouts match on little-endian hosts.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TMD3Header) == 108 && sizeof(TMD3Bone) == 56 && sizeof(TMD3Tag) == 112);
static_assert(sizeof(TMD3MeshHeader) == 108 && sizeof(TMD3Skin) == 68 && sizeof(TMD3Face) == 12);
static_assert(sizeof(TMD3TexCoord) == 8 && sizeof(TMD3Triangle) == 8);

namespace {

constexpr int64_t HeaderSize = sizeof(TMD3Header);
constexpr int64_t MeshHeaderSize = sizeof(TMD3MeshHeader);

std::string Str(int64_t V) { return std::to_string(V); }

std::string SurfaceText(size_t Index) { return "surface " + Str(int64_t(Index)) + " "; }

// Raises the reader's errors. A file shorter than its header says it is ends early, whatever check
// found it; any other broken check is damage.
struct TMD3Checks {
  int64_t FileSize = 0;
  int64_t Declared = 0;  // the header's end offset, once the header is read

  [[noreturn]] void Fail(const std::string& Detail) const {
    const TModelFault F = Declared > FileSize ? TModelFault::EndsEarly(FileSize, Declared) : TModelFault::Damaged(Detail);
    throw EModelFault<EMD3Error>("Invalid MD3 file: " + Detail, F);
  }
  void CheckCount(const std::string& What, int32_t Count) const {
    if (Count < 0) Fail(What + " count is negative (" + Str(Count) + ")");
  }
  // Raises unless Count records of Size bytes starting at Offset lie inside a surface of Extent
  // bytes. An empty array may point anywhere: nothing is read there.
  void CheckInside(size_t Surface, const char* What, int64_t Offset, int64_t Count, int64_t Size,
                   int64_t Extent) const {
    if (Count == 0) return;
    if (Offset < 0 || Offset > Extent || Count > (Extent - Offset) / Size)
      Fail(SurfaceText(Surface) + What + " at offset " + Str(Offset) + " lie outside its " + Str(Extent) + " bytes");
  }
};

// Count records at At. An empty array is not sought: it may point anywhere, even before the file.
template <class T>
void ReadRecords(TStream& Stream, int64_t At, std::vector<T>& Items, int64_t Count) {
  static_assert(std::is_trivially_copyable_v<T>);
  Items.assign(size_t(Count), T{});
  if (Count == 0) return;
  Stream.SetPosition(At);
  Stream.ReadBuffer(Items.data(), Count * int64_t(sizeof(T)));
}

struct TNormalTable {
  // sin and cos of 2 pi x b / 255, the angle rounded to a single first.
  std::array<double, 256> Sin, Cos;
  TNormalTable() {
    for (int B = 0; B < 256; ++B) {
      const float Angle = static_cast<float>(2 * std::numbers::pi * B / 255);
      Sin[B] = std::sin(double(Angle));
      Cos[B] = std::cos(double(Angle));
    }
  }
};

}  // namespace

void TFileMD3::Clear() {
  Header = TMD3Header{};
  Bones.clear();
  Tags.clear();
  Meshes.clear();
}

namespace {

// The header, checked: its signature, version and counts, and counts no larger than the file holds.
TMD3Header ReadHeader(TStream& Stream, TMD3Checks& Check) {
  TMD3Header H{};
  if (Check.FileSize < HeaderSize) {
    // A file without the signature is no MD3 file at all; one with it is cut short.
    char Ident[4] = {};
    if (Check.FileSize >= 4) Stream.ReadBuffer(Ident, 4);
    const bool Signed = Check.FileSize >= 4 && std::memcmp(Ident, MD3Ident, sizeof MD3Ident) == 0;
    throw EModelFault<EMD3Error>("Invalid MD3 file: the header needs " + Str(HeaderSize) + " bytes, the file has " +
                                     Str(Check.FileSize),
                                 Signed ? TModelFault::EndsEarly(Check.FileSize, HeaderSize)
                                        : TModelFault::NotModel("an MD3 file"));
  }
  Stream.ReadBuffer(&H, HeaderSize);
  if (std::memcmp(H.Ident, MD3Ident, sizeof MD3Ident) != 0)
    throw EModelFault<EMD3Error>("Invalid MD3 file: the identifier is not \"IDP3\"", TModelFault::NotModel("an MD3 file"));
  if (H.Version != MD3Version)
    Check.Fail("version " + Str(H.Version) + " is not supported (" + Str(MD3Version) + " expected)");
  Check.Declared = H.EndOffset;
  Check.CheckCount("frame", H.FrameCount);
  Check.CheckCount("tag", H.TagCount);
  Check.CheckCount("surface", H.MeshCount);
  Check.CheckCount("skin", H.SkinCount);

  // Every check divides the bytes that are left, so that no product of counts can overflow.
  int64_t Left = Check.FileSize - HeaderSize;
  if (H.FrameCount > Left / int64_t(sizeof(TMD3Bone)))
    Check.Fail("frame count " + Str(H.FrameCount) + " is more than the file holds");
  Left -= H.FrameCount * int64_t(sizeof(TMD3Bone));
  const int64_t TagsPerFrame = H.FrameCount * int64_t(sizeof(TMD3Tag));
  if (TagsPerFrame > 0 && H.TagCount > Left / TagsPerFrame)
    Check.Fail("tag count " + Str(H.TagCount) + " is more than the file holds");
  Left -= H.TagCount * TagsPerFrame;
  if (H.MeshCount > Left / MeshHeaderSize)
    Check.Fail("surface count " + Str(H.MeshCount) + " is more than the file holds");
  return H;
}

// Surface K, which starts at S of a file that ends at End: its header and counts checked, every array
// checked to lie inside it, frame 0 read, every face checked to use its vertices. Returns its extent.
int64_t ReadSurface(TStream& Stream, const TMD3Checks& Check, size_t K, int64_t S, int64_t End, TMD3MeshData& M) {
  if (MeshHeaderSize > End - S) Check.Fail(SurfaceText(K) + "starts past the end of the file");
  Stream.SetPosition(S);
  TMD3MeshHeader MH{};
  Stream.ReadBuffer(&MH, MeshHeaderSize);
  static_cast<TMD3MeshHeader&>(M) = MH;

  if (M.FrameCount < 1)
    Check.Fail(SurfaceText(K) + "has " + Str(M.FrameCount) + " frames, at least 1 is needed");
  if (M.VertexCount < 0 || M.VertexCount > MaxMD3Vertices)
    Check.Fail(SurfaceText(K) + "has " + Str(M.VertexCount) + " vertices, 0 to " + Str(MaxMD3Vertices) +
               " are allowed");
  Check.CheckCount(SurfaceText(K) + "skin", M.SkinCount);
  Check.CheckCount(SurfaceText(K) + "face", M.FaceCount);
  // Surfaces may not overlap: that keeps the work linear in the file size.
  if (M.EndOffset < MeshHeaderSize)
    Check.Fail(SurfaceText(K) + "ends at offset " + Str(M.EndOffset) + ", inside its own header");
  if (M.EndOffset > End - S)
    Check.Fail(SurfaceText(K) + "ends at offset " + Str(M.EndOffset) + ", past the end of the file");
  const int64_t Extent = M.EndOffset;
  // Every frame's vertices must lie inside the surface, though only frame 0's are read.
  const int64_t VertexTotal = int64_t(M.VertexCount) * M.FrameCount;
  Check.CheckInside(K, "skins", MeshHeaderSize, M.SkinCount, sizeof(TMD3Skin), Extent);
  Check.CheckInside(K, "faces", M.FaceOffset, M.FaceCount, sizeof(TMD3Face), Extent);
  Check.CheckInside(K, "texture coordinates", M.TexCoordOffset, M.VertexCount, sizeof(TMD3TexCoord), Extent);
  Check.CheckInside(K, "vertices", M.VertexOffset, VertexTotal, sizeof(TMD3Triangle), Extent);

  ReadRecords(Stream, S + MeshHeaderSize, M.Skins, M.SkinCount);
  ReadRecords(Stream, S + M.FaceOffset, M.Faces, M.FaceCount);
  ReadRecords(Stream, S + M.TexCoordOffset, M.TexCoords, M.VertexCount);
  ReadRecords(Stream, S + M.VertexOffset, M.Vertices, M.VertexCount);

  for (size_t T = 0; T < M.Faces.size(); ++T) {
    for (int32_t I : {M.Faces[T].A, M.Faces[T].B, M.Faces[T].C}) {
      if (I < 0 || I >= M.VertexCount)
        Check.Fail(SurfaceText(K) + "face " + Str(int64_t(T)) + " uses vertex " + Str(I) + ", the surface has " +
                   Str(M.VertexCount) + " vertices");
    }
  }
  return Extent;
}

}  // namespace

void TFileMD3::LoadFromStream(TStream& Stream) {
  Clear();
  const int64_t Start = Stream.Position();
  const int64_t End = std::max(Stream.Size(), Start);
  TMD3Checks Check;
  Check.FileSize = End - Start;
  const TMD3Header H = ReadHeader(Stream, Check);

  // Frame 0's bounds and tags; the later frames' are passed over.
  const int64_t TagsPerFrame = H.FrameCount * int64_t(sizeof(TMD3Tag));
  const int64_t FramesAt = Start + HeaderSize, TagsAt = FramesAt + H.FrameCount * int64_t(sizeof(TMD3Bone));
  std::vector<TMD3Bone> NewBones;
  std::vector<TMD3Tag> NewTags;
  std::vector<TMD3MeshData> NewMeshes(size_t(H.MeshCount));
  if (H.FrameCount > 0) {
    ReadRecords(Stream, FramesAt, NewBones, 1);
    ReadRecords(Stream, TagsAt, NewTags, H.TagCount);
  }

  int64_t S = TagsAt + H.TagCount * TagsPerFrame;
  for (size_t K = 0; K < NewMeshes.size(); ++K) S += ReadSurface(Stream, Check, K, S, End, NewMeshes[K]);

  Header = H;
  Bones = std::move(NewBones);
  Tags = std::move(NewTags);
  Meshes = std::move(NewMeshes);
}

TolVector DecodeMD3Normal(uint8_t B0, uint8_t B1) {
  static const TNormalTable Table;
  return TolVector{static_cast<float>(Table.Cos[B1] * Table.Sin[B0]),
                   static_cast<float>(Table.Sin[B1] * Table.Sin[B0]), static_cast<float>(Table.Cos[B0]), 0};
}
