/*
 * Decodes picture bytes into bitmaps and encodes bitmaps back into bytes, choosing the codec from
 * the data's signature. GpDecodeImage reads the first 8 bytes through a TGpImageSource, hands a
 * TDecode (source, options, report and halving count) to the matching decoder, and turns any
 * exception or empty result into a fault in the report. TDecode::Accept checks a header's claimed
 * size against the limits and the byte budget and fixes the halving count. TPixelSink then either
 * stores pixels directly or adds them into per-block channel sums, which Take averages into the
 * reduced bitmap; Halve applies the same reduction to a bitmap decoded whole. TGpImageSource reads
 * its data lazily, in growing steps, up to a limit.
 */
#include "platform/gdiplus/codec.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/gdiplus/codec_internal.h"

namespace gpc {

void PremultiplyRows(TGpBitmap& B) {
  for (int32_t Y = 0; Y < B.Height(); ++Y) {
    uint32_t* Row = B.ScanLine(Y);
    for (int32_t X = 0; X < B.Width(); ++X) Row[X] = GpPremultiply(Row[X]);
  }
}

// Only a size with both sides at least 1 counts as too large; a zero or negative side also fails
// the limits, and Accept reports it as Damaged instead.
bool TooLargeForBitmap(int64_t Width, int64_t Height) {
  return Width >= 1 && Height >= 1 && !ImageSizeWithinLimits(Width, Height);
}

// Keeps the first fault recorded, so a decoder's specific cause survives the generic Damaged set
// at the end of GpDecodeImage. Returning nullopt lets a decoder write `return D.Fail(...)`.
std::nullopt_t TDecode::Fail(TGpImageFault Fault) {
  if (Report.Fault == TGpImageFault::None) Report.Fault = Fault;
  return std::nullopt;
}

// The name is stored only while no fault is recorded, so it stays paired with the NoLibrary fault
// that Fail then sets.
std::nullopt_t TDecode::FailForLibrary(const char* Library) {
  if (Report.Fault == TGpImageFault::None) Report.Library = Library;
  return Fail(TGpImageFault::NoLibrary);
}

// Records the claimed size first, so the report carries it even when the size is refused. Example:
// 5000 x 3000 with MaxSide 1024 needs 3 halvings (5000, 2500, 1250, 625), giving 625 x 375 and
// 937,500 bytes, refused when MaxBytes is positive and smaller.
bool TDecode::Accept(int64_t Width, int64_t Height) {
  Report.Width = Width;
  Report.Height = Height;
  if (TooLargeForBitmap(Width, Height)) return Fail(TGpImageFault::TooLarge), false;
  if (!ImageSizeWithinLimits(Width, Height)) return Fail(TGpImageFault::Damaged), false;
  Halvings = GpHalvings(Width, Height, Options.MaxSide);
  const int64_t Bytes = GpHalved(Width, Halvings) * GpHalved(Height, Halvings) * 4;
  if (Options.MaxBytes > 0 && Bytes > Options.MaxBytes) return Fail(TGpImageFault::OverBudget), false;
  return true;
}

// Without halving, pixels go straight into a full bitmap. Otherwise each output pixel gets four
// channel sums, and LargestBuffer counts the output picture plus the sums: 5 times the picture's
// bytes with 4-byte sums, 9 times with 8-byte ones.
TPixelSink::TPixelSink(int32_t Width, int32_t Height, int Halvings, TGpDecodeReport& Report)
    : FWidth(Width),
      FHeight(Height),
      FHalvings(Halvings),
      FOutWidth(int32_t(GpHalved(Width, Halvings))),
      FOutHeight(int32_t(GpHalved(Height, Halvings))),
      FReport(Report) {
  int64_t Bytes = int64_t(FOutWidth) * FOutHeight * 4;
  if (Halvings == 0) {
    FFull.emplace(Width, Height);
  } else {
    // A block of 2^24 pixels sums to less than 2^32 a channel, its mean's rounding included.
    const size_t Count = size_t(FOutWidth) * FOutHeight * 4;
    // Halvings 12 gives blocks of 4096 x 4096 and still uses 32-bit sums; from 13 halvings on, the
    // sums are 64-bit.
    if (2 * Halvings <= 24)
      FSums.emplace<std::vector<uint32_t>>(Count, 0);
    else
      FSums.emplace<std::vector<uint64_t>>(Count, 0);
    // The sums and the picture they give.
    Bytes *= 1 + std::visit([](const auto& Sums) { return int64_t(sizeof Sums[0]); }, FSums);
  }
  FReport.LargestBuffer = std::max(FReport.LargestBuffer, Bytes);
}

// Places Count pixels in row Y from column X0, one every Step columns, clipped to the row. With
// FWidth 10, X0 3 and Step 4, Count becomes (10 - 3 + 3) / 4 = 2, filling columns 3 and 7. A row
// out of range, a negative X0 or a Step below 1 is dropped without a fault.
void TPixelSink::Put(int32_t Y, int32_t X0, int32_t Step, const uint32_t* Pixels, int32_t Count) {
  if (Y < 0 || Y >= FHeight || X0 < 0 || Step < 1) return;
  Count = std::min<int32_t>(Count, (FWidth - X0 + Step - 1) / Step);
  if (FFull) {
    uint32_t* Row = FFull->ScanLine(Y);
    for (int32_t I = 0; I < Count; ++I) Row[X0 + I * Step] = Pixels[I];
    return;
  }
  std::visit(
      [&](auto& All) {
        // Source row Y adds into output row Y >> FHalvings, and column X into block X >>
        // FHalvings; each block's four sums hold the pixel's bytes from the lowest up.
        auto* Sums = All.data() + size_t(Y >> FHalvings) * FOutWidth * 4;
        for (int32_t I = 0; I < Count; ++I) {
          const uint32_t P = Pixels[I];
          auto* S = Sums + size_t((X0 + I * Step) >> FHalvings) * 4;
          S[0] += P & 0xFF, S[1] += (P >> 8) & 0xFF, S[2] += (P >> 16) & 0xFF, S[3] += P >> 24;
        }
      },
      FSums);
}

// Rows past the sink's height are ignored; Put clips the columns.
void TPixelSink::PutAll(const TGpBitmap& Whole) {
  for (int32_t Y = 0; Y < Whole.Height() && Y < FHeight; ++Y) Put(Y, 0, 1, Whole.ScanLine(Y), Whole.Width());
}

// Divides each block's sums by the pixels it actually received, rounding to nearest. With FWidth 5
// and one halving, FOutWidth is 3 and the last block spans min(2, 5 - 4) = 1 column; sums of 3
// over N = 2 give (3 + 1) / 2 = 2.
TGpBitmap TPixelSink::Take() {
  if (FFull) return std::move(*FFull);
  TGpBitmap Out(FOutWidth, FOutHeight);
  const int32_t Block = int32_t(1) << FHalvings;
  std::visit(
      [&](const auto& All) {
        using TSum = std::decay_t<decltype(All[0])>;
        for (int32_t Y = 0; Y < FOutHeight; ++Y) {
          // A block at the right or bottom edge holds only the pixels left there.
          const TSum Rows = TSum(std::min(Block, FHeight - Y * Block));
          const TSum* S = All.data() + size_t(Y) * FOutWidth * 4;
          uint32_t* Row = Out.ScanLine(Y);
          for (int32_t X = 0; X < FOutWidth; ++X, S += 4) {
            const TSum N = Rows * TSum(std::min(Block, FWidth - X * Block));
            auto Mean = [N](TSum Sum) { return uint32_t((Sum + N / 2) / N); };
            Row[X] = Mean(S[0]) | (Mean(S[1]) << 8) | (Mean(S[2]) << 16) | (Mean(S[3]) << 24);
          }
        }
      },
      FSums);
  FSums = {};
  return Out;
}

// The whole bitmap counts as a held buffer even when no halving follows. It is released before
// Take builds the output, so the whole bitmap and the output picture are never held at once.
std::optional<TGpBitmap> Halve(TDecode& D, std::optional<TGpBitmap> Whole) {
  if (Whole) D.Report.LargestBuffer = std::max<int64_t>(D.Report.LargestBuffer, int64_t(Whole->ByteSize()));
  if (!Whole || D.Halvings == 0) return Whole;
  TPixelSink Sink(Whole->Width(), Whole->Height(), D.Halvings, D.Report);
  Sink.PutAll(*Whole);
  Whole.reset();
  return Sink.Take();
}

}  // namespace gpc

// MaxSide below 1 means no reduction. The cap of 62 keeps the shift in GpHalved inside int64.
int GpHalvings(int64_t Width, int64_t Height, int32_t MaxSide) {
  int Halvings = 0;
  if (MaxSide < 1) return 0;
  while (Halvings < 62 && (GpHalved(Width, Halvings) > MaxSide || GpHalved(Height, Halvings) > MaxSide)) ++Halvings;
  return Halvings;
}

// Division by 2 to the power Halvings, rounded up: a side of 5 halved once gives (5 + 1) >> 1 = 3,
// keeping the odd pixel.
int64_t GpHalved(int64_t Side, int Halvings) { return (Side + (int64_t(1) << Halvings) - 1) >> Halvings; }

TGpImageSource::TGpImageSource(TRead Read, uint64_t Limit) : FRead(std::move(Read)), FLimit(Limit) {}

// FEnded is already true, so Upto never calls FRead on in-memory data.
TGpImageSource::TGpImageSource(std::span<const uint8_t> Whole) : FLimit(UINT64_MAX), FHave(Whole), FEnded(true) {}

// A request past the limit first reads up to the limit, then probes one more byte to learn whether
// the data goes on, and ends reading there. Each step reads at least 64 KiB and at most as much as
// is already held, so a far request doubles the buffer: 64 KiB, then 128 KiB, and so on.
std::span<const uint8_t> TGpImageSource::Upto(uint64_t End) {
  if (End > FLimit) {
    // Whether anything lies beyond the limit tells a picture cut by it from one that ends there.
    Upto(FLimit);
    uint8_t Probe = 0;
    if (!FEnded && FHave.size() == FLimit) FPassedLimit = FPassedLimit || FRead(&Probe, 1) == 1;
    FEnded = true;
    End = FLimit;
  }
  // Read ahead by at least a chunk and at most what is there already, so that a request far ahead (all
  // of it, up to the limit) reads as much as the data holds, in steps, and no more.
  constexpr uint64_t Chunk = uint64_t(1) << 16;
  while (!FEnded && FHave.size() < End) {
    const size_t Have = FOwn.size();
    const uint64_t Step = std::max<uint64_t>(Chunk, std::min<uint64_t>(End - Have, std::max<uint64_t>(Chunk, Have)));
    const size_t Want = size_t(std::min<uint64_t>(Step, FLimit - Have));
    FOwn.resize(Have + Want);
    size_t Got = 0;
    // Reads repeat until the step is filled; a read of 0 marks the end of the data, and the buffer
    // is cut back to the bytes that came.
    while (Got < Want) {
      const size_t N = FRead(FOwn.data() + Have + Got, Want - Got);
      if (N == 0) {
        FEnded = true;
        break;
      }
      Got += N;
    }
    FOwn.resize(Have + Got);
    // Resizing may move FOwn's storage, so the view is re-pointed after every step.
    FHave = FOwn;
  }
  return FHave.first(size_t(std::min<uint64_t>(End, FHave.size())));
}

namespace {

// Each message reads on after the picture's name.
std::string FaultText(const TGpDecodeReport& R) {
  switch (R.Fault) {
    case TGpImageFault::NotImage: return "is not a picture in a format that can be read (BMP, JPEG, PNG, TIFF, GIF, ICO)";
    case TGpImageFault::Damaged: return "cannot be read: its data is damaged";
    case TGpImageFault::EndsEarly: return "ends early: the picture is not all there";
    case TGpImageFault::TooLarge:
      return "is too large: " + EGpImageTooLarge(R.Width, R.Height).Message();
    case TGpImageFault::FileTooLarge:
      // MaxImageFileBytes >> 20 expresses the limit in MiB.
      return "is too large: a picture file is read up to " + IntToStr(MaxImageFileBytes >> 20) + " MB";
    case TGpImageFault::OverBudget: return "would take more memory than is left for it";
    case TGpImageFault::NoLibrary:
      return std::string("cannot be read: its format needs ") + (R.Library ? R.Library : "a library") +
             ", which cannot be loaded";
    case TGpImageFault::None: break;
  }
  return "was read";
}

}  // namespace

EGpImageFault::EGpImageFault(const TGpDecodeReport& Report) : EGpImageError(FaultText(Report)), FReport(Report) {}

EGpImageTooLarge::EGpImageTooLarge(int64_t AWidth, int64_t AHeight)
    : EGpImageError("the image is " + IntToStr(AWidth) + " x " + IntToStr(AHeight) +
                    " pixels, too large to use (at most " + IntToStr(MaxImagePixels) + " pixels and " +
                    IntToStr(MaxImageSide) + " a side)"),
      FWidth(AWidth),
      FHeight(AHeight) {}

// A TIFF is accepted with 42 (classic) or 43 (BigTIFF) in either byte order. An ICO also needs
// gpc::U16(B, 4) to be above 0.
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

// Only the first 8 bytes are read to choose a decoder. EGpError and bad_alloc from any decoder end
// as an empty result with the fault recorded so far.
std::optional<TGpBitmap> GpDecodeImage(TGpImageSource& Source, const TGpDecodeOptions& Options,
                                       TGpDecodeReport& Report) {
  Report = TGpDecodeReport{};
  gpc::TDecode D{Source, Options, Report};
  std::optional<TGpBitmap> Result;
  try {
    switch (GpDetectImageFormat(Source.Upto(8))) {
      case TGpImageFormat::Png: Result = gpc::DecodePng(D); break;
      case TGpImageFormat::Jpeg: Result = gpc::DecodeJpeg(D); break;
      case TGpImageFormat::Gif: Result = gpc::DecodeGif(D); break;
      case TGpImageFormat::Bmp: Result = gpc::DecodeBmp(D); break;
      case TGpImageFormat::Tiff: Result = gpc::DecodeTiff(D); break;
      case TGpImageFormat::Ico: Result = gpc::DecodeIco(D); break;
      case TGpImageFormat::Unknown: D.Fail(TGpImageFault::NotImage); break;
    }
  } catch (const EGpError&) {
    Result.reset();
  } catch (const std::bad_alloc&) {
    Result.reset();
  }
  if (Result) {
    // A fault recorded along the way is cleared once a picture came out.
    Report.Fault = TGpImageFault::None;
    return Result;
  }
  // A picture that stops at the limit of what is read is refused for its file's size.
  if (Source.PassedLimit() && Report.Fault != TGpImageFault::TooLarge && Report.Fault != TGpImageFault::OverBudget)
    Report.Fault = TGpImageFault::FileTooLarge;
  // This sets Damaged only when no other fault was recorded.
  D.Fail(TGpImageFault::Damaged);
  return std::nullopt;
}

// Uses default options, so there is no halving and no byte budget. Only TooLarge becomes an
// exception; every other fault gives an empty result.
std::optional<TGpBitmap> GpLoadImage(std::span<const uint8_t> Bytes) {
  TGpImageSource Source(Bytes);
  TGpDecodeReport Report;
  std::optional<TGpBitmap> Result = GpDecodeImage(Source, TGpDecodeOptions{}, Report);
  if (Report.Fault == TGpImageFault::TooLarge) throw EGpImageTooLarge(Report.Width, Report.Height);
  return Result;
}

std::vector<uint8_t> GpSaveImage(const TGpBitmap& Bitmap, TGpImageFormat Format, int Quality) {
  if (!Bitmap.Bits()) throw EGpImageError("Cannot save an empty bitmap");
  switch (Format) {
    case TGpImageFormat::Png: return gpc::EncodePng(Bitmap);
    // A negative Quality selects 75, and values above 100 are clamped to 100.
    case TGpImageFormat::Jpeg: return gpc::EncodeJpeg(Bitmap, Quality < 0 ? 75 : std::min(Quality, 100));
    case TGpImageFormat::Bmp: return gpc::EncodeBmp(Bitmap);
    case TGpImageFormat::Tiff: return gpc::EncodeTiff(Bitmap);
    case TGpImageFormat::Gif: return gpc::EncodeGif(Bitmap);
    default: throw EGpImageError("No encoder for this image format");
  }
}
