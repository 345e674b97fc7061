#include "engine2d/filter_gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_writer.h"
#include "host/streaming.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

TGpImageFormat FormatOfName(const std::string& Format) {
  const std::string F = LowerCase(Format);
  if (F == "jpeg" || F == "jpg") return TGpImageFormat::Jpeg;
  if (F == "bmp") return TGpImageFormat::Bmp;
  if (F == "tif" || F == "tiff") return TGpImageFormat::Tiff;
  if (F == "gif") return TGpImageFormat::Gif;
  return TGpImageFormat::Png;
}

TGpImageFormat FormatOfFile(const std::string& FileName) {
  const std::string Ext = LowerCase(std::filesystem::path(FileName).extension().string());
  if (Ext == ".jpg" || Ext == ".jpeg") return TGpImageFormat::Jpeg;
  if (Ext == ".bmp") return TGpImageFormat::Bmp;
  if (Ext == ".png") return TGpImageFormat::Png;
  if (Ext == ".tif" || Ext == ".tiff") return TGpImageFormat::Tiff;
  if (Ext == ".gif") return TGpImageFormat::Gif;
  return TGpImageFormat::Unknown;
}

// The "quality" of space-separated name=value pairs (the last one counts), clamped to 0..100; -1 when
// there is none. A value that is not an integer raises EConvertError.
int QualityOf(const std::string& Params) {
  int Quality = -1;
  std::string Rest = Params;
  while (!Rest.empty()) {
    const std::string Token = GetToken(Rest, " ");
    const size_t Eq = Token.find('=');
    const std::string Name = Token.substr(0, Eq);
    if (!SameText(Name, "quality")) continue;
    const std::string Value = Eq == std::string::npos ? std::string() : Token.substr(Eq + 1);
    Quality = std::clamp(StrToInt(Value), 0, 100);
  }
  return Quality;
}

// Pictures encoded lately, each with what its bytes are a function of: the pixels, the size, the format and
// the quality. A picture encoded again unchanged (a style template's image, once for each control that
// clones the template) takes those bytes again: comparing its pixels costs a small part of an encode.
// Only small pictures are kept, and only the newest few.
struct TEncodedPicture {
  TGpImageFormat Format;
  int Quality;
  int32_t Width, Height;
  std::vector<uint32_t> Pixels;
  std::vector<uint8_t> Bytes;
};
struct TRecentEncodes {
  static constexpr size_t MaxPixels = size_t{128} * 128;
  static constexpr size_t MaxPictures = 8;
  std::mutex Lock;
  std::vector<TEncodedPicture> Newest;  // newest first
};
TRecentEncodes& RecentEncodes() {
  static TRecentEncodes R;
  return R;
}

std::vector<uint8_t> Encode(TpxBitmap* Bitmap, TGpImageFormat Format, const std::string& Params) {
  const int Quality = QualityOf(Params);
  if (!Bitmap) throw EGpImageError("No bitmap to save");
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (!GpSurfaceSizeAllowed(W, H))
    throw EGpImageError("Cannot save an image of " + IntToStr(W) + " x " + IntToStr(H) + " pixels");
  const TGpBitmap View = TGpBitmap::Wrap(Bitmap->Bits(), W, H);
  const size_t Count = size_t(W) * size_t(H);
  if (!Bitmap->Bits() || Count > TRecentEncodes::MaxPixels) return GpSaveImage(View, Format, Quality);
  const std::span<const uint32_t> Pixels(Bitmap->Bits(), Count);

  TRecentEncodes& R = RecentEncodes();
  {
    std::lock_guard Hold(R.Lock);
    auto Same = [&](const TEncodedPicture& E) {
      return E.Format == Format && E.Quality == Quality && E.Width == W && E.Height == H &&
             std::equal(Pixels.begin(), Pixels.end(), E.Pixels.begin());
    };
    if (auto It = std::find_if(R.Newest.begin(), R.Newest.end(), Same); It != R.Newest.end()) {
      std::rotate(R.Newest.begin(), It, It + 1);
      return R.Newest.front().Bytes;
    }
  }
  std::vector<uint8_t> Bytes = GpSaveImage(View, Format, Quality);
  std::lock_guard Hold(R.Lock);
  R.Newest.insert(R.Newest.begin(),
                  TEncodedPicture{Format, Quality, W, H, std::vector<uint32_t>(Pixels.begin(), Pixels.end()), Bytes});
  if (R.Newest.size() > TRecentEncodes::MaxPictures) R.Newest.pop_back();
  return Bytes;
}

// The image the source holds, nothing when it holds none. One too large for a bitmap is refused as a
// bitmap of its size would be, with EOutOfResources, before anything is decoded.
std::optional<TGpBitmap> Decode(TGpImageSource& Source, const std::string& FileName) {
  TGpDecodeReport Report;
  std::optional<TGpBitmap> Image = GpDecodeImage(Source, TGpDecodeOptions{}, Report);
  if (Report.Fault == TGpImageFault::TooLarge)
    throw EOutOfResources("Cannot load " + (FileName.empty() ? std::string("the image") : DisplayFileName(FileName)) +
                          ": " + EGpImageTooLarge(Report.Width, Report.Height).Message());
  return Image;
}

// A picture file opened for reading without waiting: nothing is read from one that is not a regular
// file, which may never give data (a FIFO) or never end (a device).
class TImageFile {
 public:
  explicit TImageFile(const std::string& FileName) : FFd(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (FFd < 0) Refuse(FileName, SystemErrorText(errno));
    struct stat St {};
    if (::fstat(FFd, &St) != 0) Refuse(FileName, SystemErrorText(errno));
    if (S_ISDIR(St.st_mode)) Refuse(FileName, "It is a folder.");
    if (!S_ISREG(St.st_mode)) Refuse(FileName, "It is not a regular file.");
  }
  ~TImageFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  TGpImageSource Source() {
    return TGpImageSource([this](uint8_t* Buffer, size_t Count) -> size_t {
      for (;;) {
        const ssize_t N = ::read(FFd, Buffer, Count);
        if (N >= 0) return size_t(N);
        if (errno != EINTR) return 0;
      }
    });
  }

 private:
  [[noreturn]] void Refuse(const std::string& FileName, const std::string& Reason) {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    throw EFOpenError(FileName, Reason);
  }
  int FFd;
};

std::optional<TGpBitmap> DecodeFile(const std::string& FileName) {
  TImageFile File(FileName);
  TGpImageSource Source = File.Source();
  return Decode(Source, FileName);
}

// Replaces every pixel of Bitmap by Image's.
void CopyInto(const TGpBitmap& Image, TpxBitmap* Bitmap) {
  Bitmap->SetSize(Image.Width(), Image.Height());
  std::memcpy(Bitmap->Bits(), Image.Bits(), Image.ByteSize());
  Bitmap->SetNeedUpdate(true);
}

// Draws Image into all of Bitmap (cleared first) through Transform.
void DrawInto(const TGpBitmap& Image, TpxBitmap* Bitmap, const TGpMatrix& Transform, const TGpRectF& Dest) {
  Bitmap->Clear(0);
  TGpBitmap Target = TGpBitmap::Wrap(Bitmap->Bits(), Bitmap->Width(), Bitmap->Height());
  TGpGraphics G(Target);
  G.SetTransform(Transform);
  G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
  G.DrawImage(Image, Dest);
}

}  // namespace

std::vector<uint8_t> TpxFilterGdiPlus::ReadAll(TStream& Stream) {
  std::vector<uint8_t> Bytes;
  int64_t Expected = 0;
  try {
    Expected = Stream.Size() - Stream.Position();
  } catch (const Exception&) {
    Expected = 0;  // a stream that cannot tell is read in chunks all the same
  }
  // What the stream tells is read in one go and a byte more proves its end, so that a small image costs
  // its size rather than chunks of zeroed storage; a stream that cannot tell, or holds more than it told,
  // is read on in chunks.
  if (Expected > 0) {
    Bytes.resize(static_cast<size_t>(std::min<int64_t>(Expected, int64_t(1) << 30)));
    const int64_t Got = Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    const bool Whole = Got == static_cast<int64_t>(Bytes.size());
    Bytes.resize(static_cast<size_t>(std::max<int64_t>(Got, 0)));
    uint8_t Next = 0;
    if (!Whole || Stream.Read(&Next, 1) <= 0) return Bytes;
    Bytes.push_back(Next);
  }
  constexpr int64_t Chunk = 1 << 16;
  for (;;) {
    const size_t Have = Bytes.size();
    Bytes.resize(Have + Chunk);
    const int64_t Got = Stream.Read(Bytes.data() + Have, Chunk);
    Bytes.resize(Have + static_cast<size_t>(std::max<int64_t>(Got, 0)));
    if (Got <= 0) break;
  }
  return Bytes;
}

std::string TpxFilterGdiPlus::GetFileTypes() { return "*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.ico"; }

TpxPoint TpxFilterGdiPlus::GetImageSize(const std::string& FileName) {
  TImageFile File(FileName);
  TGpImageSource Source = File.Source();
  TGpDecodeReport Report;
  const std::optional<TGpBitmap> Image = GpDecodeImage(Source, TGpDecodeOptions{}, Report);
  if (Report.Fault == TGpImageFault::TooLarge) return TpxPoint{float(Report.Width), float(Report.Height)};
  if (!Image) return TpxPoint{0, 0};
  return TpxPoint{float(Image->Width()), float(Image->Height())};
}

bool TpxFilterGdiPlus::LoadFromFile(const std::string& FileName, TpxBitmap* Bitmap, float RotateAngle) {
  const std::optional<TGpBitmap> Image = DecodeFile(FileName);
  if (!Image || !Bitmap) return false;
  const float Angle = std::isfinite(RotateAngle) ? RotateAngle : 0;
  const int32_t Whole = Trunc(Angle);
  if (Angle == float(Whole) && Whole % 90 == 0) {
    // A quarter turn against the clock is three with it.
    const int32_t R = ((Whole % 360) + 360) % 360;
    if (R == 0) {
      CopyInto(*Image, Bitmap);
    } else {
      const TGpRotateFlip Turn = R == 90    ? TGpRotateFlip::Rotate90
                                 : R == 180 ? TGpRotateFlip::Rotate180
                                            : TGpRotateFlip::Rotate270;
      CopyInto(Image->Rotated(Turn), Bitmap);
    }
    return true;
  }
  const float W = float(Image->Width()), H = float(Image->Height());
  TpxMatrix M = IdentityMatrix;
  M.m20 = -W / 2;
  M.m21 = -H / 2;
  M = MatrixMultiply(M, RotationMatrix(DegToRad(Angle)));
  const TpxPoint Corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
  TpxPoint Turned[4];
  for (int I = 0; I < 4; ++I) {
    const TpxVector V = VectorTransform(PointToVector(Corners[I]), M);
    Turned[I] = TpxPoint{V.X, V.Y};
  }
  const TpxRect Bb = PolygonBounds(Turned);
  TpxMatrix Centre = IdentityMatrix;
  Centre.m20 = RectWidth(Bb) / 2;
  Centre.m21 = RectHeight(Bb) / 2;
  M = MatrixMultiply(M, Centre);
  Bitmap->SetSize(Trunc(RectWidth(Bb)), Trunc(RectHeight(Bb)));
  DrawInto(*Image, Bitmap, TGpMatrix(M.m00, M.m01, M.m10, M.m11, M.m20, M.m21), TGpRectF{0, 0, W, H});
  return true;
}

bool TpxFilterGdiPlus::LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TpxBitmap* Bitmap,
                                             float MaxWidth, float MaxHeight) {
  const std::optional<TGpBitmap> Image = DecodeFile(FileName);
  if (!Image || !Bitmap) return false;
  const float W = float(Image->Width()), H = float(Image->Height());
  TpxRect R{0, 0, W, H};
  float Ratio = RectFit(R, TpxRect{0, 0, MaxWidth, MaxHeight});
  if (Ratio == 0) Ratio = 0.001f;
  if (!(Ratio >= 1)) Ratio = 1;  // never enlarged; not-a-number as well
  if (UseEmbedded) {
    const int32_t TW = std::max(Trunc(W / Ratio), 1), TH = std::max(Trunc(H / Ratio), 1);
    CopyInto(Image->Thumbnail(TW, TH), Bitmap);
    return true;
  }
  Bitmap->SetSize(Trunc(RectWidth(R)), Trunc(RectHeight(R)));
  DrawInto(*Image, Bitmap, TGpMatrix(), TGpRectF{0, 0, W / Ratio, H / Ratio});
  return true;
}

void TpxFilterGdiPlus::LoadTextureFromFile(const std::string& FileName, TpxBitmap* Bitmap, int32_t MaxSide,
                                           int64_t MaxBytes) {
  TImageFile File(FileName);
  TGpImageSource Source = File.Source();
  TGpDecodeReport Report;
  const std::optional<TGpBitmap> Image = GpDecodeImage(Source, TGpDecodeOptions{MaxSide, MaxBytes}, Report);
  if (!Image) throw EGpImageFault(Report);
  if (Bitmap) CopyInto(*Image, Bitmap);
}

void TpxFilterGdiPlus::SaveToFile(const std::string& FileName, TpxBitmap* Bitmap, const std::string& Params) {
  const TGpImageFormat Format = FormatOfFile(FileName);
  if (Format == TGpImageFormat::Unknown)
    throw EGpImageError("Cannot save an image as \"" +
                        DisplayFileName(std::filesystem::path(FileName).extension().string()) +
                        "\": no encoder for that type");
  WriteFileAtomically(FileName, Encode(Bitmap, Format, Params));
}

bool TpxFilterGdiPlus::LoadFromStream(TStream& Stream, TpxBitmap* Bitmap) {
  const std::vector<uint8_t> Bytes = ReadAll(Stream);
  TGpImageSource Source(Bytes);
  const std::optional<TGpBitmap> Image = Decode(Source, "");
  if (!Image || !Bitmap) return false;
  CopyInto(*Image, Bitmap);
  return true;
}

void TpxFilterGdiPlus::SaveToStream(TStream& Stream, TpxBitmap* Bitmap, const std::string& Format,
                                    const std::string& Params) {
  const std::vector<uint8_t> Data = Encode(Bitmap, FormatOfName(Format), Params);
  Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

bool TpxFilterGdiPlus::PngRoundTrip(const TpxBitmap& Bitmap, uint32_t* Pixels) {
  const uint32_t* From = Bitmap.Bits();
  const size_t Count = size_t(Bitmap.Width()) * size_t(Bitmap.Height());
  for (size_t I = 0; I < Count; ++I) Pixels[I] = GpPremultiply(GpUnpremultiply(From[I]));
  return true;
}
