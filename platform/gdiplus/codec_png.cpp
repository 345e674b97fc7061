// PNG through libpng. libpng reports errors by longjmp: every setjmp sits in a small function that calls
// only libpng between it and its return, so no C++ object is ever jumped over.
#include <png.h>

#include <cstring>

#include "platform/gdiplus/codec_internal.h"

namespace {

struct TReader {
  const uint8_t* Data;
  size_t Size, Pos;
};

struct TWriter {
  std::vector<uint8_t>* Out;
};

[[noreturn]] void OnError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp Png, png_bytep Out, size_t N) {
  auto* R = static_cast<TReader*>(png_get_io_ptr(Png));
  if (N > R->Size - R->Pos) png_error(Png, "truncated");
  std::memcpy(Out, R->Data + R->Pos, N);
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
// error.
bool ReadHeader(png_structp Png, png_infop Info, png_uint_32* W, png_uint_32* H, size_t* RowBytes) {
  if (setjmp(png_jmpbuf(Png))) return false;
  // Any size the format allows comes through, to be refused here by name rather than as damage.
  png_set_user_limits(Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(Png, Info);
  *W = png_get_image_width(Png, Info);
  *H = png_get_image_height(Png, Info);
  if (!BitmapSizeWithinLimits(*W, *H)) return true;
  int Depth = png_get_bit_depth(Png, Info), Type = png_get_color_type(Png, Info);
  if (Depth == 16) png_set_scale_16(Png);
  if (Type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
  if (Type == PNG_COLOR_TYPE_GRAY && Depth < 8) png_set_expand_gray_1_2_4_to_8(Png);
  if (png_get_valid(Png, Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(Png);
  if (Type == PNG_COLOR_TYPE_GRAY || Type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
  png_set_bgr(Png);
  png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(Png);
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

std::optional<TGpBitmap> DecodePng(TBytes In) {
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!Png) return std::nullopt;
  png_infop Info = png_create_info_struct(Png);
  std::optional<TGpBitmap> Result;
  TReader Reader{In.data(), In.size(), 0};
  png_set_read_fn(Png, &Reader, ReadData);
  png_uint_32 W = 0, H = 0;
  size_t RowBytes = 0;
  const bool Header = Info && ReadHeader(Png, Info, &W, &H, &RowBytes);
  const bool TooLarge = Header && TooLargeForBitmap(W, H);
  if (Header && BitmapSizeWithinLimits(W, H) && RowBytes == size_t(W) * 4) {
    TGpBitmap B{int32_t(W), int32_t(H)};
    std::vector<png_bytep> Rows(H);
    for (png_uint_32 Y = 0; Y < H; ++Y) Rows[Y] = reinterpret_cast<png_bytep>(B.ScanLine(int32_t(Y)));
    if (ReadRows(Png, Rows.data())) {
      PremultiplyRows(B);
      Result = std::move(B);
    }
  }
  png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  if (TooLarge) throw EGpImageTooLarge(W, H);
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
