#include "platform/gdiplus/codec.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/gdiplus/codec_internal.h"

namespace gpc {

void PremultiplyRows(TGpBitmap& B) {
  for (int32_t Y = 0; Y < B.Height(); ++Y) {
    uint32_t* Row = B.ScanLine(Y);
    for (int32_t X = 0; X < B.Width(); ++X) Row[X] = GpPremultiply(Row[X]);
  }
}

bool TooLargeForBitmap(int64_t Width, int64_t Height) {
  return Width >= 1 && Height >= 1 && !BitmapSizeWithinLimits(Width, Height);
}

}  // namespace gpc

EGpImageTooLarge::EGpImageTooLarge(int64_t AWidth, int64_t AHeight)
    : EGpImageError("the image is " + IntToStr(AWidth) + " x " + IntToStr(AHeight) +
                    " pixels, too large to use (at most " + IntToStr(MaxBitmapPixels) + " pixels and " +
                    IntToStr(MaxBitmapSide) + " a side)"),
      FWidth(AWidth),
      FHeight(AHeight) {}

TGpImageFormat GpDetectImageFormat(std::span<const uint8_t> B) {
  auto Starts = [B](std::initializer_list<uint8_t> Sig) {
    return B.size() >= Sig.size() && std::memcmp(B.data(), Sig.begin(), Sig.size()) == 0;
  };
  if (Starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return TGpImageFormat::Png;
  if (Starts({0xFF, 0xD8, 0xFF})) return TGpImageFormat::Jpeg;
  if (Starts({'G', 'I', 'F', '8', '7', 'a'}) || Starts({'G', 'I', 'F', '8', '9', 'a'})) return TGpImageFormat::Gif;
  if (Starts({'B', 'M'})) return TGpImageFormat::Bmp;
  if (Starts({'I', 'I', 42, 0}) || Starts({'M', 'M', 0, 42}) || Starts({'I', 'I', 43, 0}) || Starts({'M', 'M', 0, 43}))
    return TGpImageFormat::Tiff;
  if ((Starts({0, 0, 1, 0}) || Starts({0, 0, 2, 0})) && gpc::U16(B, 4) > 0) return TGpImageFormat::Ico;
  return TGpImageFormat::Unknown;
}

std::optional<TGpBitmap> GpLoadImage(std::span<const uint8_t> Bytes) {
  try {
    switch (GpDetectImageFormat(Bytes)) {
      case TGpImageFormat::Png: return gpc::DecodePng(Bytes);
      case TGpImageFormat::Jpeg: return gpc::DecodeJpeg(Bytes);
      case TGpImageFormat::Gif: return gpc::DecodeGif(Bytes);
      case TGpImageFormat::Bmp: return gpc::DecodeBmp(Bytes);
      case TGpImageFormat::Tiff: return gpc::DecodeTiff(Bytes);
      case TGpImageFormat::Ico: return gpc::DecodeIco(Bytes);
      case TGpImageFormat::Unknown: break;
    }
  } catch (const EGpImageTooLarge&) {
    throw;
  } catch (const EGpError&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

std::vector<uint8_t> GpSaveImage(const TGpBitmap& Bitmap, TGpImageFormat Format, int Quality) {
  if (!Bitmap.Bits()) throw EGpImageError("Cannot save an empty bitmap");
  switch (Format) {
    case TGpImageFormat::Png: return gpc::EncodePng(Bitmap);
    case TGpImageFormat::Jpeg: return gpc::EncodeJpeg(Bitmap, Quality < 0 ? 75 : std::min(Quality, 100));
    case TGpImageFormat::Bmp: return gpc::EncodeBmp(Bitmap);
    case TGpImageFormat::Tiff: return gpc::EncodeTiff(Bitmap);
    case TGpImageFormat::Gif: return gpc::EncodeGif(Bitmap);
    default: throw EGpImageError("No encoder for this image format");
  }
}
