/*
 * Builds an icns file in memory and writes it in one step. SaveIcns asks each MakeIcnsElement
 * function for its bytes, and each function first gets a TIconImage of its size. The four smaller
 * sizes split straight colours into R, G and B planes, which PackIcnsBytes packs one after
 * another, then add an unpacked 8-bit alpha mask. The 256-pixel size goes through the
 * IcnsJ2KEncoder pointer: OpenJPEG is bound once, and its output is collected in a TJ2KSink before
 * being copied out. Every length is big-endian and counts its own 8-byte header.
 */
#include "converter/icons/icns_writer.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "converter/icons/ico_writer.h"
#include "engine2d/bitmap.h"
#include "engine2d/conversions.h"
#include "host/dynamic_library.h"
#include "host/file_writer.h"
#include "host/streams.h"

// MakeIcnsElement256 reads this on every call, so assigning another encoder takes effect for the
// next 256-pixel element.
TIcnsJ2KEncoder IcnsJ2KEncoder = &EncodeJ2K;

// ---------------------------------------------------------------------------------------------
// Run-length packing.

int32_t IcnsRunLength(const uint8_t* Source, int32_t Count) {
  // Count must be at least 1, because Source[0] is counted without a check.
  int32_t R = 1;
  while (R < Count && Source[R] == Source[0]) ++R;
  return R;
}

int32_t IcnsLiteralLength(const uint8_t* Source, int32_t Count) {
  if (Count == 1) return 1;
  int32_t Equal = 0;
  // Equal counts the equal neighbouring pairs that end at K + 1. When it reaches 3, Source[K - 2]
  // .. Source[K + 1] is a run of four, and returning K - 3 keeps the byte just before that run out
  // of the literal. A run starting at Source[1] gives 0. A run starting at Source[0] cannot reach
  // this point, because the caller packs runs of three or more first.
  for (int32_t K = 0; K + 1 < Count; ++K) {
    Equal = Source[K] == Source[K + 1] ? Equal + 1 : 0;
    if (Equal == 3) return K - 3;
  }
  return Count - 1;
}

// Example: A B C C C C D packs as 0 A, 0 B, 129 C, 0 D, 8 bytes in all. A's literal stops one byte
// before the run. B's literal length is 0, so R = 1 stands in. The run of four gives 125 + 4, and
// the lone D becomes a literal of 1.
void PackIcnsBytes(const uint8_t* Source, int32_t Count, uint8_t* Dest, int32_t& OutLength) {
  // Longest run and literal of one record; a literal longer than 128 is decided within 132 bytes.
  constexpr int32_t MaxRun = 130, MaxLiteral = 128, LiteralWindow = MaxLiteral + 4;
  OutLength = 0;
  while (Count > 0) {
    const int32_t R = IcnsRunLength(Source, std::min(Count, MaxRun));
    if (R > 2) {
      Dest[OutLength++] = uint8_t(125 + R);
      Dest[OutLength++] = Source[0];
      Source += R;
      Count -= R;
      continue;
    }
    const int32_t L = std::min(IcnsLiteralLength(Source, std::min(Count, LiteralWindow)), MaxLiteral);
    // L is 0 only when a run of four starts at Source[1], and then R is 1. One byte still goes
    // out, so the loop always advances.
    const int32_t M = L >= 1 ? L : R;
    Dest[OutLength++] = uint8_t(M - 1);
    std::memcpy(Dest + OutLength, Source, size_t(M));
    OutLength += M;
    Source += M;
    Count -= M;
  }
}

// Example: 264 is written as 00 00 01 08.
void WriteBigEndian32(std::vector<uint8_t>& Dest, uint32_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Dest.push_back(uint8_t(Value >> Shift));
}

// ---------------------------------------------------------------------------------------------
// Elements.

namespace {

// Copies exactly four characters and no terminator.
void WriteType(std::vector<uint8_t>& Dest, const char* Type) {
  for (int I = 0; I < 4; ++I) Dest.push_back(uint8_t(Type[I]));
}

std::vector<uint8_t> MakePlanesElement(TpxBitmap* Bitmap, int32_t N, const char* ColorType, const char* MaskType,
                                       bool ZeroPrefix) {
  const TIconImage Image(Bitmap, N);
  const int32_t Pixels = N * N;
  std::vector<uint32_t> Straight(static_cast<size_t>(Pixels));
  for (int32_t I = 0; I < Pixels; ++I) Straight[I] = StraightColor(Image.Bits()[I]);

  std::vector<uint8_t> Plane(static_cast<size_t>(Pixels));
  // Each plane packs into at most twice its bytes, so the three planes fit in 6 x Pixels.
  std::vector<uint8_t> Packed(static_cast<size_t>(3 * 2 * Pixels));
  int32_t PackedLength = 0;
  for (const int Shift : {16, 8, 0}) {  // R, G, B
    for (int32_t I = 0; I < Pixels; ++I) Plane[I] = uint8_t(Straight[I] >> Shift);
    int32_t Length = 0;
    PackIcnsBytes(Plane.data(), Pixels, Packed.data() + PackedLength, Length);
    PackedLength += Length;
  }

  // Only the 128-pixel colour element carries four zero bytes before its planes, and its length
  // counts them.
  const uint32_t Prefix = ZeroPrefix ? 4 : 0;
  std::vector<uint8_t> Out;
  Out.reserve(8 + Prefix + size_t(PackedLength) + 8 + size_t(Pixels));
  WriteType(Out, ColorType);
  // Example: for a 16-pixel image whose planes pack to 600 bytes, the colour length is 608 and the
  // mask length is 8 + 256.
  WriteBigEndian32(Out, 8 + Prefix + uint32_t(PackedLength));
  if (ZeroPrefix) WriteBigEndian32(Out, 0);
  Out.insert(Out.end(), Packed.begin(), Packed.begin() + PackedLength);
  WriteType(Out, MaskType);
  WriteBigEndian32(Out, 8 + uint32_t(Pixels));
  // The top byte is the opacity, which premultiplying leaves unchanged.
  for (int32_t I = 0; I < Pixels; ++I) Out.push_back(uint8_t(Image.Bits()[I] >> 24));
  return Out;
}

}  // namespace

std::vector<uint8_t> MakeIcnsElement16(TpxBitmap* Bitmap) {
  return MakePlanesElement(Bitmap, 16, "is32", "s8mk", false);
}
std::vector<uint8_t> MakeIcnsElement32(TpxBitmap* Bitmap) {
  return MakePlanesElement(Bitmap, 32, "il32", "l8mk", false);
}
std::vector<uint8_t> MakeIcnsElement48(TpxBitmap* Bitmap) {
  return MakePlanesElement(Bitmap, 48, "ih32", "h8mk", false);
}
std::vector<uint8_t> MakeIcnsElement128(TpxBitmap* Bitmap) {
  return MakePlanesElement(Bitmap, 128, "it32", "t8mk", true);
}

std::vector<uint8_t> MakeIcnsElement256(TpxBitmap* Bitmap) {
  const TIconImage Image(Bitmap, 256);
  TMemoryStream Jp2;
  // A false from the encoder becomes EIcnsError. EncodeJ2K's own EIcnsError, raised when OpenJPEG
  // cannot be loaded, passes through unchanged.
  if (!IcnsJ2KEncoder(Image.Bitmap(), Jp2)) throw EIcnsError("The 256-pixel image could not be encoded as JPEG 2000");
  std::vector<uint8_t> Out;
  Out.reserve(8 + size_t(Jp2.Size()));
  WriteType(Out, "ic08");
  WriteBigEndian32(Out, 8 + uint32_t(Jp2.Size()));
  Out.insert(Out.end(), Jp2.Memory(), Jp2.Memory() + Jp2.Size());
  return Out;
}

// ---------------------------------------------------------------------------------------------
// JPEG 2000.

namespace {

// OpenJPEG is bound on first use, not linked (host/dynamic_library.h): the program's start does not
// load it.
constexpr const char* J2KLibrary = "libopenjp2.so.7";
// The same list feeds PICTAVO_ENTRY_POINT here and PICTAVO_BIND_ALL in J2KBound, so both see the
// same functions.
#define OPENJPEG_CALLS(X) \
  X(opj_create_compress) X(opj_destroy_codec) X(opj_encode) X(opj_end_compress) X(opj_image_create) \
  X(opj_image_destroy) X(opj_set_default_encoder_parameters) X(opj_setup_encoder) X(opj_start_compress) \
  X(opj_stream_create) X(opj_stream_destroy) X(opj_stream_set_seek_function) X(opj_stream_set_skip_function) \
  X(opj_stream_set_user_data) X(opj_stream_set_write_function)
OPENJPEG_CALLS(PICTAVO_ENTRY_POINT)

bool J2KBound() {
  // As a function-local static, this binds on the first call only. Later calls return the stored
  // result, a failure included, without trying again.
  static const bool Bound = BindLibrary(J2KLibrary, PICTAVO_BIND_ALL(OPENJPEG_CALLS));
  return Bound;
}

// The codec's output stream: a growing block that the codec may seek back into.
struct TJ2KSink {
  std::vector<uint8_t> Data;
  size_t Pos = 0;
};

OPJ_SIZE_T SinkWrite(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto* S = static_cast<TJ2KSink*>(User);
  // Growing by resize zero-fills any gap left by a forward skip. A write after seeking back
  // overwrites in place and never shrinks Data.
  if (S->Pos + Count > S->Data.size()) S->Data.resize(S->Pos + Count);
  std::memcpy(S->Data.data() + S->Pos, Buffer, Count);
  S->Pos += Count;
  return Count;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T Count, void* User) {
  auto* S = static_cast<TJ2KSink*>(User);
  // Skipping back past the start returns -1 and leaves Pos unchanged. Skipping forward past the
  // end is allowed.
  if (Count < 0 && OPJ_SIZE_T(-Count) > S->Pos) return -1;
  S->Pos = size_t(OPJ_OFF_T(S->Pos) + Count);
  return Count;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T Position, void* User) {
  if (Position < 0) return OPJ_FALSE;
  static_cast<TJ2KSink*>(User)->Pos = size_t(Position);
  return OPJ_TRUE;
}

struct TImageFree {
  void operator()(opj_image_t* P) const { opj_image_destroy(P); }
};
struct TCodecFree {
  void operator()(opj_codec_t* P) const { opj_destroy_codec(P); }
};
struct TStreamFree {
  void operator()(opj_stream_t* P) const { opj_stream_destroy(P); }
};

bool Encode(TpxBitmap* Bitmap, TStream& Stream) {
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  opj_image_cmptparm_t Params[4] = {};
  for (opj_image_cmptparm_t& P : Params) {
    P.dx = P.dy = 1;
    P.w = uint32_t(W);
    P.h = uint32_t(H);
    P.prec = 8;
    P.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, TImageFree> Image(opj_image_create(4, Params, OPJ_CLRSPC_SRGB));
  if (!Image) return false;
  Image->x0 = Image->y0 = 0;
  Image->x1 = uint32_t(W);
  Image->y1 = uint32_t(H);
  // Makes the codec write the channel definition box: R, G, B, then the opacity of the whole image.
  Image->comps[3].alpha = 1;

  std::unique_ptr<opj_codec_t, TCodecFree> Codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!Codec) return false;
  opj_cparameters_t Parameters;
  opj_set_default_encoder_parameters(&Parameters);
  // Six resolutions mean five halvings, so a 256-pixel image goes down to 8 x 8.
  Parameters.numresolution = 6;
  Parameters.tcp_numlayers = 1;
  Parameters.tcp_rates[0] = 0;  // no rate limit: lossless with the default reversible wavelet
  Parameters.cp_disto_alloc = 1;
  if (!opj_setup_encoder(Codec.get(), &Parameters, Image.get())) return false;

  OPJ_INT32* const R = Image->comps[0].data;
  OPJ_INT32* const G = Image->comps[1].data;
  OPJ_INT32* const B = Image->comps[2].data;
  OPJ_INT32* const A = Image->comps[3].data;
  const uint32_t* Bits = Bitmap->Bits();
  const size_t Count = size_t(W) * size_t(H);
  for (size_t I = 0; I < Count; ++I) {
    const uint32_t C = StraightColor(Bits[I]);
    R[I] = OPJ_INT32((C >> 16) & 0xFF);
    G[I] = OPJ_INT32((C >> 8) & 0xFF);
    B[I] = OPJ_INT32(C & 0xFF);
    A[I] = OPJ_INT32(C >> 24);
  }

  // Sink is declared before Out, so it outlives the stream that points at it. The unique_ptrs free
  // the stream, then the codec, then the image.
  TJ2KSink Sink;
  std::unique_ptr<opj_stream_t, TStreamFree> Out(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!Out) return false;
  opj_stream_set_user_data(Out.get(), &Sink, nullptr);
  opj_stream_set_write_function(Out.get(), SinkWrite);
  opj_stream_set_skip_function(Out.get(), SinkSkip);
  opj_stream_set_seek_function(Out.get(), SinkSeek);
  // The && chain stops at the first failing step. Output reaches Stream only after all three steps
  // succeed, so a failure writes nothing there.
  const bool Ok = opj_start_compress(Codec.get(), Image.get(), Out.get()) && opj_encode(Codec.get(), Out.get()) &&
                  opj_end_compress(Codec.get(), Out.get());
  if (!Ok) return false;
  Stream.WriteBuffer(Sink.Data.data(), int64_t(Sink.Data.size()));
  return true;
}

}  // namespace

bool EncodeJ2K(TpxBitmap* Bitmap, TStream& Stream) {
  if (!J2KBound())
    throw EIcnsError(std::string("The 256-pixel image cannot be encoded as JPEG 2000: ") + J2KLibrary +
                     " cannot be loaded");
  return Encode(Bitmap, Stream);
}

// ---------------------------------------------------------------------------------------------
// The icon file.

void SaveIcns(TpxBitmap* Bitmap16, TpxBitmap* Bitmap32, TpxBitmap* Bitmap48, TpxBitmap* Bitmap128,
              TpxBitmap* Bitmap256, const std::string& FileName) {
  if (!Bitmap16 || !Bitmap32 || !Bitmap48 || !Bitmap128 || !Bitmap256)
    throw EInvalidOperation("An icns file needs all five bitmaps");
  // All elements, including the JPEG 2000 one that may raise, are built before the file is
  // touched.
  const std::vector<uint8_t> Elements[5] = {MakeIcnsElement16(Bitmap16), MakeIcnsElement32(Bitmap32),
                                            MakeIcnsElement48(Bitmap48), MakeIcnsElement128(Bitmap128),
                                            MakeIcnsElement256(Bitmap256)};
  // The total counts the file's own 8-byte header plus every element, each of which already
  // includes its own header.
  size_t Total = 8;
  for (const auto& E : Elements) Total += E.size();
  std::vector<uint8_t> File;
  File.reserve(Total);
  WriteType(File, "icns");
  WriteBigEndian32(File, uint32_t(Total));
  for (const auto& E : Elements) File.insert(File.end(), E.begin(), E.end());
  WriteFileAtomically(FileName, File);
}
