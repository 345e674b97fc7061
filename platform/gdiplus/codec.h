// Image codecs. Reading: BMP, JPEG, PNG, TIFF, GIF (first frame) and ICO (its largest image), the format
// told by the data. Writing: BMP, JPEG, PNG, TIFF and GIF. Image data is outside input: whatever it holds,
// decoding fails cleanly instead of crashing, and a size beyond the bitmap limits (image_limits.h) is
// refused from the header, before any pixel is decoded.
//
// The work and memory of a decode are bounded by the bytes of the file: a file is read only as far as
// its picture reaches (and never past MaxImageFileBytes); a multi-image file decodes only the one image
// it uses; a size, and a JPEG's scans, that its bytes cannot hold are refused before any pixel work.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdiplus/bitmap.h"

enum class TGpImageFormat { Unknown, Bmp, Jpeg, Png, Tiff, Gif, Ico };

// The format the data's signature announces.
TGpImageFormat GpDetectImageFormat(std::span<const uint8_t> Bytes);

// Raised when an image's header announces a size beyond the bitmap limits. The message reads on after
// "Cannot load NAME: ".
class EGpImageTooLarge : public EGpImageError {
 public:
  EGpImageTooLarge(int64_t AWidth, int64_t AHeight);
  int64_t Width() const { return FWidth; }
  int64_t Height() const { return FHeight; }

 private:
  int64_t FWidth, FHeight;
};

// Why a picture was not decoded.
enum class TGpImageFault {
  None,
  NotImage,      // in no format the layer reads
  Damaged,       // its data breaks the format's rules, or asks for work its size does not warrant
  EndsEarly,     // the data stops before the picture does, or holds too few bytes for the size it claims
  TooLarge,      // its size passes the bitmap limits
  FileTooLarge,  // the picture reaches past MaxImageFileBytes of its file
  OverBudget,    // decoded, it would take more than TGpDecodeOptions::MaxBytes
  NoLibrary,     // its format's library cannot be loaded (TGpDecodeReport::Library names it)
};

// The bytes of a picture, read as a decoder asks for them: never past where the picture ends, so that
// whatever follows it in its file is not read, and never past the limit.
class TGpImageSource {
 public:
  // Reads up to Count bytes into Buffer where the last read stopped; 0 at the end of the data.
  using TRead = std::function<size_t(uint8_t* Buffer, size_t Count)>;
  TGpImageSource(TRead Read, uint64_t Limit = MaxImageFileBytes);
  // Data that is all in memory already (and stays there while the source is used).
  explicit TGpImageSource(std::span<const uint8_t> Whole);

  // The first End bytes, or all there are when the data (or the limit) ends first.
  std::span<const uint8_t> Upto(uint64_t End);
  std::span<const uint8_t> All() { return Upto(UINT64_MAX); }
  // True once a request went past the limit with data beyond it.
  bool PassedLimit() const { return FPassedLimit; }
  // The bytes read so far.
  uint64_t BytesRead() const { return FHave.size(); }

 private:
  TRead FRead;
  uint64_t FLimit;
  std::vector<uint8_t> FOwn;
  std::span<const uint8_t> FHave;
  bool FEnded = false, FPassedLimit = false;
};

struct TGpDecodeOptions {
  // Halves the picture (each pixel the average of the 2 x 2 it stands for, premultiplied) as it is
  // decoded, until neither side passes MaxSide; the full size when 0. The full picture is never held
  // for a PNG or a JPEG (which reduces by up to 8 in its inverse transform, close to the average).
  int32_t MaxSide = 0;
  // The most bytes the decoded (halved) picture may take; a larger one is refused from its header. 0: any.
  int64_t MaxBytes = 0;
};

// What a decode did.
struct TGpDecodeReport {
  TGpImageFault Fault = TGpImageFault::None;
  // The size the header claims (before any halving), once read.
  int64_t Width = 0, Height = 0;
  // Images whose pixel data a decoder went through, wholly or in part.
  int32_t ImagesDecoded = 0;
  // The largest pixel buffer held at once, in bytes: the bitmap, or the sums of a halving.
  int64_t LargestBuffer = 0;
  // With NoLibrary: the library's file name.
  const char* Library = nullptr;
};

// The halvings that bring Width x Height within MaxSide (0 when MaxSide is 0), and the size they give:
// each side halved with its odd pixel kept.
int GpHalvings(int64_t Width, int64_t Height, int32_t MaxSide);
int64_t GpHalved(int64_t Side, int Halvings);

// Decodes the picture Source holds; nothing, with the fault in Report, when it cannot or may not.
std::optional<TGpBitmap> GpDecodeImage(TGpImageSource& Source, const TGpDecodeOptions& Options,
                                       TGpDecodeReport& Report);

// Raised for a picture that was not decoded, with its fault; the message reads on after "NAME ".
class EGpImageFault : public EGpImageError {
 public:
  explicit EGpImageFault(const TGpDecodeReport& Report);
  TGpImageFault Fault() const { return FReport.Fault; }
  const TGpDecodeReport& Report() const { return FReport; }

 private:
  TGpDecodeReport FReport;
};

// Decodes an image into an owned bitmap of premultiplied pixels; nothing when the data is not an image
// of a supported format or is corrupt or truncated. Raises EGpImageTooLarge, having decoded nothing, when
// its header announces a size beyond the bitmap limits (for an icon: when every image it holds does).
std::optional<TGpBitmap> GpLoadImage(std::span<const uint8_t> Bytes);

// Encodes the bitmap. Quality (0 .. 100, -1 for the default 75) applies to JPEG. PNG keeps straight
// (unpremultiplied) alpha; JPEG has no alpha (the colours are those over black); GIF reduces the colours
// to a palette of at most 256 and keeps alpha as transparent (below 128) or opaque. Raises EGpImageError
// when the format has no encoder (Unknown, Ico) or encoding fails.
std::vector<uint8_t> GpSaveImage(const TGpBitmap& Bitmap, TGpImageFormat Format, int Quality = -1);
