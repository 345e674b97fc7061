// PNG through libpng. libpng reports errors by longjmp: every setjmp sits in a small function that calls
// only libpng between it and its return, so no C++ object is ever jumped over.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/gdiplus/codec_internal.h"

namespace {

struct TReader {
  TGpImageSource* Source;
  size_t Pos;
  bool Short;  // the data stopped before the picture did
};

struct TWriter {
  std::vector<uint8_t>* Out;
};

[[noreturn]] void OnError(png_structp Png, png_const_charp Message) {
  // The compressed data ran out before the rows did: the picture is cut short inside the file.
  if (auto* R = static_cast<TReader*>(png_get_error_ptr(Png)); R && std::strcmp(Message, "Not enough image data") == 0)
    R->Short = true;
  png_longjmp(Png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp Png, png_bytep Out, size_t N) {
  auto* R = static_cast<TReader*>(png_get_io_ptr(Png));
  const std::span<const uint8_t> Have = R->Source->Upto(uint64_t(R->Pos) + N);
  if (Have.size() < R->Pos + N) {
    R->Short = true;
    png_error(Png, "truncated");
  }
  std::memcpy(Out, Have.data() + R->Pos, N);
  R->Pos += N;
}

void WriteData(png_structp Png, png_bytep In, size_t N) {
  auto* W = static_cast<TWriter*>(png_get_io_ptr(Png));
  bool Failed = false;
  try {
    W->Out->insert(W->Out->end(), In, In + N);
  } catch (...) {
    Failed = true;
  }
  if (Failed) png_error(Png, "out of memory");
}

void FlushData(png_structp) {}

// Reads the header and, for a size a bitmap may have, sets the transforms to 8-bit BGRA; false on any
// error. Whole: libpng puts the passes of an interlaced picture together, into rows of the whole picture;
// otherwise each pass comes as rows of its own pixels.
bool ReadHeader(png_structp Png, png_infop Info, bool Whole, png_uint_32* W, png_uint_32* H, size_t* RowBytes,
                bool* Interlaced) {
  if (setjmp(png_jmpbuf(Png))) return false;
  // Any size the format allows comes through, to be refused here by name rather than as damage.
  png_set_user_limits(Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(Png, Info);
  *W = png_get_image_width(Png, Info);
  *H = png_get_image_height(Png, Info);
  if (!ImageSizeWithinLimits(*W, *H)) return true;
  int Depth = png_get_bit_depth(Png, Info), Type = png_get_color_type(Png, Info);
  if (Depth == 16) png_set_scale_16(Png);
  if (Type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (Type == PNG_COLOR_TYPE_GRAY && Depth < 8) png_set_expand_gray_1_2_4_to_8(Png);
  if (png_get_valid(Png, Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(Png);
  if (Type == PNG_COLOR_TYPE_GRAY || Type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
  png_set_bgr(Png);
  png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  *Interlaced = png_get_interlace_type(Png, Info) == PNG_INTERLACE_ADAM7;
  if (Whole) png_set_interlace_handling(Png);
  png_read_update_info(Png, Info);
  *W = png_get_image_width(Png, Info);
  *H = png_get_image_height(Png, Info);
  *RowBytes = png_get_rowbytes(Png, Info);
  return true;
}

bool ReadRows(png_structp Png, png_bytepp Rows) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_image(Png, Rows);
  return true;
}

bool ReadRow(png_structp Png, png_bytep Row) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_row(Png, Row, nullptr);
  return true;
}

// What the chunks of a PNG tell before its pixels are read: where it ends and how many bytes of
// compressed pixel data it holds. The walk reads the file only as far as the picture's last chunk.
struct TChunks {
  uint64_t IdatBytes = 0;
  bool Complete = false;  // up to IEND
  bool Damaged = false;
};

TChunks WalkChunks(TGpImageSource& Source) {
  TChunks C;
  for (uint64_t At = 8;;) {
    const std::span<const uint8_t> Head = Source.Upto(At + 8);
    if (Head.size() < At + 8) return C;
    const uint32_t Length = gpc::BE32(Head, size_t(At));
    if (Length > PNG_UINT_31_MAX) return C.Damaged = true, C;
    const bool Idat = std::memcmp(Head.data() + At + 4, "IDAT", 4) == 0;
    const bool Iend = std::memcmp(Head.data() + At + 4, "IEND", 4) == 0;
    if (Idat) C.IdatBytes += std::min<uint64_t>(Length, Source.Upto(At + 8 + Length).size() - (At + 8));
    At += 12 + uint64_t(Length);
    if (Iend) {
      C.Complete = Source.Upto(At).size() == At;
      return C;
    }
  }
}

// The fewest bytes the rows of a W x H picture take uncompressed, whatever its interlacing.
uint64_t RawBytes(uint64_t W, uint64_t H, int Depth, int Type) {
  const int Channels = Type == PNG_COLOR_TYPE_RGB         ? 3
                       : Type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : Type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                           : 1;
  return H * ((W * uint64_t(Channels) * uint64_t(Depth) + 7) / 8);
}

// Deflate gives at most 1,032 bytes for one (a run of 258 in under two bits): rows beyond that for the
// compressed data a file holds cannot all be there.
constexpr uint64_t MaxInflation = 1032;

bool WriteAll(png_structp Png, png_infop Info, png_uint_32 W, png_uint_32 H, bool Alpha, png_bytepp Rows) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_IHDR(Png, Info, W, H, 8, Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  png_write_image(Png, Rows);
  png_write_end(Png, Info);
  return true;
}

}  // namespace

namespace gpc {

std::optional<std::pair<int64_t, int64_t>> PngHeaderSize(TBytes In) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (In.size() < 33 || std::memcmp(In.data(), Signature, 8) != 0 || BE32(In, 8) != 13 ||
      std::memcmp(In.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  // A size is believed only from a header whose check sum holds: a damaged one is no claim.
  uint32_t Crc = 0xFFFFFFFFu;
  for (size_t I = 12; I < 29; ++I) {
    Crc ^= In[I];
    for (int K = 0; K < 8; ++K) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1)));
  }
  if (~Crc != BE32(In, 29)) return std::nullopt;
  return std::pair<int64_t, int64_t>(BE32(In, 16), BE32(In, 20));
}

std::optional<TGpBitmap> DecodePng(TDecode& D) {
  const std::span<const uint8_t> Head = D.Source.Upto(33);
  const std::optional<std::pair<int64_t, int64_t>> Size = PngHeaderSize(Head);
  if (!Size) return D.Fail(Head.size() < 33 ? TGpImageFault::EndsEarly : TGpImageFault::Damaged);
  const int Depth = Head[24], Type = Head[25];
  if (!D.Accept(Size->first, Size->second)) return std::nullopt;
  // Weighed against the bytes there are before any pixel work.
  const TChunks Chunks = WalkChunks(D.Source);
  if (Chunks.Damaged) return D.Fail(TGpImageFault::Damaged);
  if (RawBytes(uint64_t(Size->first), uint64_t(Size->second), Depth, Type) > MaxInflation * Chunks.IdatBytes + 1024)
    return D.Fail(TGpImageFault::EndsEarly);

  TReader Reader{&D.Source, 0, false};
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Reader, OnError, OnWarning);
  if (!Png) return std::nullopt;
  png_infop Info = png_create_info_struct(Png);
  std::optional<TGpBitmap> Result;
  png_set_read_fn(Png, &Reader, ReadData);
  png_uint_32 W = 0, H = 0;
  size_t RowBytes = 0;
  bool Interlaced = false;
  const bool Whole = D.Halvings == 0;
  const bool Header = Info && ReadHeader(Png, Info, Whole, &W, &H, &RowBytes, &Interlaced);
  if (Header && int64_t(W) == Size->first && int64_t(H) == Size->second && RowBytes == size_t(W) * 4) {
    ++D.Report.ImagesDecoded;
    TPixelSink Sink(int32_t(W), int32_t(H), D.Halvings, D.Report);
    bool Ok = true;
    if (Whole) {
      std::vector<png_bytep> Rows(H);
      for (png_uint_32 Y = 0; Y < H; ++Y) Rows[Y] = reinterpret_cast<png_bytep>(Sink.DirectRow(int32_t(Y)));
      Ok = ReadRows(Png, Rows.data());
    } else {
      // Row by row (pass by pass when interlaced) into the sums of the halving.
      std::vector<uint32_t> Row(W);
      for (int Pass = 0; Ok && Pass < (Interlaced ? 7 : 1); ++Pass) {
        const png_uint_32 Cols = Interlaced ? PNG_PASS_COLS(W, Pass) : W;
        const png_uint_32 Count = Cols == 0 ? 0 : Interlaced ? PNG_PASS_ROWS(H, Pass) : H;
        const int32_t X0 = Interlaced ? PNG_PASS_START_COL(Pass) : 0, Step = Interlaced ? 1 << PNG_PASS_COL_SHIFT(Pass) : 1;
        for (png_uint_32 R = 0; Ok && R < Count; ++R) {
          Ok = ReadRow(Png, reinterpret_cast<png_bytep>(Row.data()));
          for (png_uint_32 X = 0; Ok && X < Cols; ++X) Row[X] = GpPremultiply(Row[X]);
          const png_uint_32 Y = Interlaced ? PNG_PASS_START_ROW(Pass) + (R << PNG_PASS_ROW_SHIFT(Pass)) : R;
          if (Ok) Sink.Put(int32_t(Y), X0, Step, Row.data(), int32_t(Cols));
        }
      }
    }
    if (Ok) {
      Result = Sink.Take();
      if (Whole) PremultiplyRows(*Result);
    }
  }
  png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  if (!Result) D.Fail(Reader.Short ? TGpImageFault::EndsEarly : TGpImageFault::Damaged);
  return Result;
}

std::vector<uint8_t> EncodePng(const TGpBitmap& B) {
  bool Alpha = B.HasTransparency();
  size_t Channels = Alpha ? 4 : 3, Stride = size_t(B.Width()) * Channels;
  // Straight alpha: PNG stores unpremultiplied colours.
  std::vector<uint8_t> Pixels(Stride * B.Height());
  std::vector<png_bytep> Rows(B.Height());
  for (int32_t Y = 0; Y < B.Height(); ++Y) {
    uint8_t* Out = Pixels.data() + Y * Stride;
    Rows[Y] = Out;
    const uint32_t* Row = B.ScanLine(Y);
    for (int32_t X = 0; X < B.Width(); ++X, Out += Channels) {
      uint32_t C = GpUnpremultiply(Row[X]);
      Out[0] = GpBlue(C);
      Out[1] = GpGreen(C);
      Out[2] = GpRed(C);
      if (Alpha) Out[3] = GpAlpha(C);
    }
  }
  std::vector<uint8_t> Result;
  Result.reserve(Pixels.size() / 2 + 1024);
  TWriter Writer{&Result};
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  bool Ok = false;
  if (Info) {
    png_set_write_fn(Png, &Writer, WriteData, FlushData);
    png_set_bgr(Png);
    Ok = WriteAll(Png, Info, B.Width(), B.Height(), Alpha, Rows.data());
  }
  png_destroy_write_struct(&Png, Info ? &Info : nullptr);
  if (!Ok) throw EGpImageError("PNG encoding failed");
  return Result;
}

}  // namespace gpc
