// The image filter: formats by name and extension, parameters, round trips, rotation, thumbnails and
// damaged input; and the bitmap's own load and save through it.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/tree_streaming.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/image_shapes.h"
#include "engine2d/registry.h"
#include "host/basic_strings.h"
#include "host/file_writer.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "platform/gdiplus/codec.h"
#include "tests/scope_guards.h"

namespace fs = std::filesystem;

namespace {

using TBitmapPtr = TOwned<TpxBitmap>;
TBitmapPtr MakeBitmap(int32_t W, int32_t H) { return TBitmapPtr(Create<TpxBitmap>(W, H)); }

std::vector<uint32_t> Pixels(const TpxBitmap* B) { return {B->Bits(), B->Bits() + size_t(B->Width()) * B->Height()}; }
uint32_t Px(const TpxBitmap* B, int X, int Y) { return B->Bits()[size_t(Y) * B->Width() + X]; }

// Distinct, premultiplied pixels; opaque, or with every alpha from 0 up.
TBitmapPtr Noise(int W, int H, bool Alpha) {
  TBitmapPtr B = MakeBitmap(W, H);
  uint32_t Seed = 99;
  for (int I = 0; I < W * H; ++I) {
    Seed = Seed * 1664525 + 1013904223;
    const uint32_t A = Alpha ? (I * 7) & 0xFF : 0xFF;
    B->Bits()[I] = GpPremultiply((A << 24) | (Seed >> 8 & 0xFFFFFF));
  }
  return B;
}

// Four colours in blocks: fits any palette, and compresses in JPEG with little loss.
TBitmapPtr Blocks(int W, int H) {
  TBitmapPtr B = MakeBitmap(W, H);
  const uint32_t C[4] = {0xFFC03020, 0xFF20A040, 0xFF3050D0, 0xFFF0F0F0};
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B->Bits()[size_t(Y) * W + X] = C[(X * 2 / W) + 2 * (Y * 2 / H)];
  return B;
}

double MeanDiff(const TpxBitmap* A, const TpxBitmap* B) {
  double Sum = 0;
  for (int I = 0; I < A->Width() * A->Height(); ++I)
    for (int S = 0; S < 32; S += 8) Sum += std::abs(int(A->Bits()[I] >> S & 0xFF) - int(B->Bits()[I] >> S & 0xFF));
  return Sum / (4.0 * A->Width() * A->Height());
}

std::vector<uint8_t> Bytes(TMemoryStream& S) { return {S.Memory(), S.Memory() + S.Size()}; }

std::vector<uint8_t> FileBytes(const fs::path& P) { return ReadFileBytes(P.string()); }

bool StartsWith(const std::vector<uint8_t>& Data, std::initializer_list<uint8_t> Sig) {
  return Data.size() >= Sig.size() && std::equal(Sig.begin(), Sig.end(), Data.begin());
}
const std::initializer_list<uint8_t> PngSig{0x89, 'P', 'N', 'G'}, JpegSig{0xFF, 0xD8, 0xFF}, BmpSig{'B', 'M'},
    TiffSig{'I', 'I', 42, 0}, GifSig{'G', 'I', 'F', '8'};

class GdiPlusFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("pictavo_filter_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    SetFileWriteFault(nullptr);
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  std::string File(const std::string& Name) const { return (Dir / Name).string(); }
  // A PNG file of the bitmap, written with the filter.
  std::string Saved(const TpxBitmap* B, const std::string& Name) {
    Filter.SaveToFile(File(Name), const_cast<TpxBitmap*>(B), "");
    return File(Name);
  }

  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>()};
  const TScopedGlobal<const TClassInfo*> FilterClass{DefaultFilterClass, &TpxFilterGdiPlus::StaticClass()};
  TpxFilterGdiPlus Filter;
  fs::path Dir;
};

// A stream over bytes that tells the size it is given, or cannot tell it (-1), and counts its reads.
class TToldStream : public TReadOnlyMemoryStream {
 public:
  TToldStream(const std::vector<uint8_t>& Data, int64_t Told)
      : TReadOnlyMemoryStream(Data.data(), int64_t(Data.size())), FTold(Told) {}
  int64_t Size() override {
    if (FTold < 0) throw EStreamError("cannot tell");
    return FTold;
  }
  int64_t Read(void* Buffer, int64_t Count) override {
    ++Reads;
    return TReadOnlyMemoryStream::Read(Buffer, Count);
  }
  int Reads = 0;

 private:
  int64_t FTold;
};

// The bytes from the position to the end, however much the stream tells of them. A stream that tells its
// size truly is read in one go and one more read finds its end; the chunks are 64 KiB.
TEST(GdiPlusFilterReadAll, ReadsToTheEndWhateverTheStreamTells) {
  struct Case {
    const char* What;
    size_t Size;
    int64_t Start, Told;  // Told: -1 cannot tell, else the size it claims
    int Reads;
  };
  constexpr int64_t K64 = 1 << 16;
  const Case Cases[] = {
      {"empty", 0, 0, 0, 1},                    // nothing told: one chunk read finds the end
      {"one byte", 1, 0, 1, 2},                 // the byte, then the end
      {"a small image", 1000, 0, 1000, 2},
      {"from a position", 1000, 400, 1000, 2},  // 600 told from there
      {"at the end", 1000, 1000, 1000, 1},
      {"a chunk exactly", size_t(K64), 0, K64, 2},
      {"past a chunk", size_t(3 * K64 + 5), 0, 3 * K64 + 5, 2},
      {"cannot tell", size_t(3 * K64 + 5), 0, -1, 5},  // chunks 1-3, the 5 bytes, the end
      {"tells less", 5000, 0, 1000, 4},                 // 1000, a byte more, the other 3999, the end
      {"tells more", 1000, 0, 5000, 1},                 // 1000 of the 5000 asked: the end is reached
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint8_t> Data(C.Size);
    for (size_t I = 0; I < Data.size(); ++I) Data[I] = uint8_t(I * 31 + 7);
    TToldStream S(Data, C.Told);
    S.SetPosition(C.Start);
    EXPECT_EQ(TpxFilterGdiPlus::ReadAll(S), std::vector<uint8_t>(Data.begin() + C.Start, Data.end()));
    EXPECT_EQ(S.Reads, C.Reads);
  }
}

// ---------------------------------------------------------------------------------------------
// Round trips and formats

TEST_F(GdiPlusFilter, RoundTripsEveryWritableFormatThroughStreamsAndFiles) {
  struct Case {
    const char* Format;
    const char* Ext;
    std::initializer_list<uint8_t> Sig;
    bool Alpha;
    double MaxMeanDiff;
  };
  const Case Cases[] = {
      {"png", ".png", PngSig, true, 0},   {"bmp", ".bmp", BmpSig, true, 0},    {"tiff", ".tif", TiffSig, true, 0},
      {"gif", ".gif", GifSig, false, 0},  {"jpeg", ".jpg", JpegSig, false, 4}, {"jpg", ".jpeg", JpegSig, false, 4},
      {"tif", ".tiff", TiffSig, true, 0},
  };
  for (const Case& C : Cases) {
    TBitmapPtr Src = std::string(C.Format) == "gif" || C.MaxMeanDiff > 0 ? Blocks(40, 24) : Noise(40, 24, C.Alpha);
    TMemoryStream S;
    Filter.SaveToStream(S, Src.get(), C.Format, "quality=95");
    EXPECT_TRUE(StartsWith(Bytes(S), C.Sig)) << C.Format;
    S.SetPosition(0);
    TBitmapPtr Back = MakeBitmap(1, 1);
    ASSERT_TRUE(Filter.LoadFromStream(S, Back.get())) << C.Format;
    ASSERT_EQ(Back->Width(), 40);
    ASSERT_EQ(Back->Height(), 24);
    EXPECT_LE(MeanDiff(Back.get(), Src.get()), C.MaxMeanDiff) << C.Format;

    const std::string Name = File(std::string("round") + C.Ext);
    Filter.SaveToFile(Name, Src.get(), "quality=95");
    EXPECT_TRUE(StartsWith(FileBytes(Name), C.Sig)) << C.Ext;
    TBitmapPtr FromFile = MakeBitmap(3, 3);
    ASSERT_TRUE(Filter.LoadFromFile(Name, FromFile.get(), 0)) << C.Ext;
    EXPECT_LE(MeanDiff(FromFile.get(), Src.get()), C.MaxMeanDiff) << C.Ext;
  }
}

TEST_F(GdiPlusFilter, FormatNamesAndExtensionsIgnoreCase) {
  TBitmapPtr B = Blocks(8, 8);
  struct StreamCase {
    const char* Format;
    std::initializer_list<uint8_t> Sig;
  } StreamCases[] = {{"JPG", JpegSig}, {"Png", PngSig}, {"TIFF", TiffSig}, {"webp", PngSig}, {"", PngSig}};
  for (const StreamCase& C : StreamCases) {
    TMemoryStream S;
    Filter.SaveToStream(S, B.get(), C.Format, "");
    EXPECT_TRUE(StartsWith(Bytes(S), C.Sig)) << C.Format;
  }
  Filter.SaveToFile(File("upper.PNG"), B.get(), "");
  EXPECT_TRUE(StartsWith(FileBytes(File("upper.PNG")), PngSig));
  Filter.SaveToFile(File("mixed.JpEg"), B.get(), "");
  EXPECT_TRUE(StartsWith(FileBytes(File("mixed.JpEg")), JpegSig));

  // No encoder for the type: an error, and no file.
  for (const char* Name : {"icon.ico", "noext", "text.txt"}) {
    EXPECT_THROW(Filter.SaveToFile(File(Name), B.get(), ""), EGpImageError) << Name;
    EXPECT_FALSE(fs::exists(File(Name))) << Name;
  }
  EXPECT_EQ(Filter.GetFileTypes(), "*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.ico");
}

TEST_F(GdiPlusFilter, QualityIsTheOneParameterAndMustBeAnInteger) {
  TBitmapPtr B = Noise(64, 64, false);
  auto Jpeg = [&](const std::string& Params) {
    TMemoryStream S;
    Filter.SaveToStream(S, B.get(), "jpeg", Params);
    return Bytes(S);
  };
  EXPECT_LT(Jpeg("quality=10").size(), Jpeg("quality=95").size());
  EXPECT_EQ(Jpeg("quality=80 speed=3"), Jpeg("quality=80"));
  EXPECT_EQ(Jpeg("QUALITY=80"), Jpeg("quality=80"));
  EXPECT_EQ(Jpeg("other=1"), Jpeg(""));
  EXPECT_EQ(Jpeg("quality=250"), Jpeg("quality=100"));

  TMemoryStream S;
  EXPECT_THROW(Filter.SaveToStream(S, B.get(), "jpeg", "quality=high"), EConvertError);
  EXPECT_EQ(S.Size(), 0);
  EXPECT_THROW(Filter.SaveToFile(File("q.jpg"), B.get(), "quality="), EConvertError);
  EXPECT_FALSE(fs::exists(File("q.jpg")));
}

TEST_F(GdiPlusFilter, PngHoldsStraightAlphaAndPassesPngcheck) {
  TBitmapPtr B = MakeBitmap(2, 1);
  B->Bits()[0] = 0x80800000;  // red at half alpha, premultiplied
  B->Bits()[1] = 0xFF00FF00;
  const std::string Name = Saved(B.get(), "straight.png");
  const std::string Command = "pngcheck -q '" + Name + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(Command.c_str()), 0);

  const std::vector<uint8_t> Data = FileBytes(Name);
  png_image Img;
  std::memset(&Img, 0, sizeof Img);
  Img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&Img, Data.data(), Data.size()));
  Img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> Rgba(PNG_IMAGE_SIZE(Img));
  ASSERT_TRUE(png_image_finish_read(&Img, nullptr, Rgba.data(), 0, nullptr));
  EXPECT_EQ(Rgba, (std::vector<uint8_t>{255, 0, 0, 128, 0, 255, 0, 255}));

  TBitmapPtr Back = MakeBitmap(1, 1);
  ASSERT_TRUE(Filter.LoadFromFile(Name, Back.get(), 0));
  EXPECT_EQ(Pixels(Back.get()), Pixels(B.get()));
}

// ---------------------------------------------------------------------------------------------
// Loading files

TEST_F(GdiPlusFilter, QuarterTurnsRotateExactlyAndNegativeOnesToo) {
  // Marked corners: the top-left pixel red, the top-right green.
  TBitmapPtr Src = MakeBitmap(40, 20);
  Src->Clear(0xFF808080);
  Src->Bits()[0] = 0xFFFF0000;
  Src->Bits()[39] = 0xFF00FF00;
  const std::string Name = Saved(Src.get(), "turn.png");
  struct Case {
    float Angle;
    int W, H;
    int RedX, RedY, GreenX, GreenY;
  } Cases[] = {
      {0, 40, 20, 0, 0, 39, 0},     {90, 20, 40, 19, 0, 19, 39}, {180, 40, 20, 39, 19, 0, 19},
      {270, 20, 40, 0, 39, 0, 0},   {-90, 20, 40, 0, 39, 0, 0},  {-270, 20, 40, 19, 0, 19, 39},
      {450, 20, 40, 19, 0, 19, 39}, {-360, 40, 20, 0, 0, 39, 0}, {NAN, 40, 20, 0, 0, 39, 0},
  };
  for (const Case& C : Cases) {
    TBitmapPtr B = MakeBitmap(1, 1);
    ASSERT_TRUE(Filter.LoadFromFile(Name, B.get(), C.Angle)) << C.Angle;
    ASSERT_EQ(B->Width(), C.W) << C.Angle;
    ASSERT_EQ(B->Height(), C.H) << C.Angle;
    EXPECT_EQ(Px(B.get(), C.RedX, C.RedY), 0xFFFF0000u) << C.Angle;
    EXPECT_EQ(Px(B.get(), C.GreenX, C.GreenY), 0xFF00FF00u) << C.Angle;
  }
}

TEST_F(GdiPlusFilter, OtherAnglesFillTheTurnedBoundsAndReplaceEveryPixel) {
  TBitmapPtr Src = MakeBitmap(40, 20);
  Src->Clear(0xFF2040C0);
  const std::string Name = Saved(Src.get(), "tilt.png");
  TBitmapPtr B = MakeBitmap(42, 42);
  B->Clear(0xFFFF0000);  // already the right size: nothing of this may remain
  ASSERT_TRUE(Filter.LoadFromFile(Name, B.get(), 45));
  ASSERT_EQ(B->Width(), 42);
  ASSERT_EQ(B->Height(), 42);
  EXPECT_EQ(Px(B.get(), 0, 0), 0u);
  EXPECT_EQ(Px(B.get(), 41, 41), 0u);
  EXPECT_EQ(Px(B.get(), 21, 21), 0xFF2040C0u);

  // The same for a plain load: a transparent image over opaque pixels of the same size.
  TBitmapPtr Clear = MakeBitmap(40, 20);
  const std::string Empty = Saved(Clear.get(), "empty.png");
  B->SetSize(40, 20);
  B->Clear(0xFFFF0000);
  ASSERT_TRUE(Filter.LoadFromFile(Empty, B.get(), 0));
  EXPECT_EQ(Pixels(B.get()), std::vector<uint32_t>(40 * 20, 0u));
}

TEST_F(GdiPlusFilter, ThumbnailsFitWithoutEnlarging) {
  const std::string Name = Saved(Blocks(100, 50).get(), "thumb.png");
  struct Case {
    float MaxW, MaxH;
    int W, H;
  } Cases[] = {{400, 400, 100, 50}, {50, 50, 50, 25}, {100, 10, 20, 10}, {0, 0, 100, 50}};
  for (bool Embedded : {false, true})
    for (const Case& C : Cases) {
      TBitmapPtr B = MakeBitmap(1, 1);
      ASSERT_TRUE(Filter.LoadThumbnailFromFile(Name, Embedded, B.get(), C.MaxW, C.MaxH));
      EXPECT_EQ(B->Width(), C.W) << C.MaxW << "x" << C.MaxH << " " << Embedded;
      EXPECT_EQ(B->Height(), C.H) << C.MaxW << "x" << C.MaxH << " " << Embedded;
      EXPECT_EQ(Px(B.get(), B->Width() / 4, B->Height() / 4), 0xFFC03020u);
    }
  EXPECT_EQ(Filter.GetImageSize(Name), (TpxPoint{100, 50}));
}

// ---------------------------------------------------------------------------------------------
// Damaged and missing input

TEST_F(GdiPlusFilter, DamagedDataLoadsNothingAndLeavesTheBitmap) {
  TMemoryStream Png;
  Filter.SaveToStream(Png, Noise(30, 30, true).get(), "png", "");
  std::vector<uint8_t> Good = Bytes(Png);
  std::vector<uint8_t> Huge = Good;
  Huge[16] = 0x7F;  // width 2^30 and more in the header
  struct Case {
    const char* Name;
    std::vector<uint8_t> Data;
  } Cases[] = {
      {"empty", {}},
      {"garbage", std::vector<uint8_t>(100, 0x5A)},
      {"signature only", std::vector<uint8_t>(Good.begin(), Good.begin() + 8)},
      {"truncated", std::vector<uint8_t>(Good.begin(), Good.begin() + Good.size() / 2)},
      {"huge header", Huge},
      {"bmp header only", {'B', 'M', 0, 0, 0, 0}},
  };
  for (const Case& C : Cases) {
    TBitmapPtr B = MakeBitmap(3, 2);
    B->Clear(0xFF112233);
    int Changes = 0;
    B->OnChange = [&](TObject*) { ++Changes; };
    TReadOnlyMemoryStream S(C.Data.data(), int64_t(C.Data.size()));
    EXPECT_FALSE(Filter.LoadFromStream(S, B.get())) << C.Name;
    S.SetPosition(0);
    B->LoadFromStream(S);
    EXPECT_EQ(Changes, 0) << C.Name;
    EXPECT_EQ(B->Width(), 3) << C.Name;
    EXPECT_EQ(Pixels(B.get()), std::vector<uint32_t>(6, 0xFF112233u)) << C.Name;

    const std::string Name = File("damaged.png");
    TFileStream(Name, fmCreate).WriteBuffer(C.Data.data(), int64_t(C.Data.size()));
    EXPECT_FALSE(Filter.LoadFromFile(Name, B.get(), 30)) << C.Name;
    EXPECT_FALSE(Filter.LoadThumbnailFromFile(Name, false, B.get(), 10, 10)) << C.Name;
    EXPECT_EQ(Filter.GetImageSize(Name), (TpxPoint{0, 0})) << C.Name;
  }
  TBitmapPtr B = MakeBitmap(1, 1);
  EXPECT_THROW(Filter.LoadFromFile(File("missing.png"), B.get(), 0), EFOpenError);
  EXPECT_THROW(Filter.GetImageSize(File("missing.png")), EFOpenError);
  EXPECT_THROW(B->LoadFromFile(File("missing.png")), EFOpenError);
}

// A PNG file's bytes that announce W x H pixels and hold the data of one.
std::vector<uint8_t> PngAnnouncing(TpxFilterGdiPlus& Filter, uint32_t W, uint32_t H) {
  TMemoryStream S;
  Filter.SaveToStream(S, MakeBitmap(1, 1).get(), "png", "");
  std::vector<uint8_t> Png = Bytes(S);
  // IHDR data starts at 16: width, height (big-endian), then its CRC over type and data at 29.
  for (int I = 0; I < 4; ++I) Png[16 + I] = uint8_t(W >> (24 - 8 * I)), Png[20 + I] = uint8_t(H >> (24 - 8 * I));
  uint32_t Crc = 0xFFFFFFFFu;
  for (size_t I = 12; I < 29; ++I) {
    Crc ^= Png[I];
    for (int K = 0; K < 8; ++K) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1)));
  }
  Crc = ~Crc;
  for (int I = 0; I < 4; ++I) Png[29 + I] = uint8_t(Crc >> (24 - 8 * I));
  return Png;
}

TEST_F(GdiPlusFilter, AnImageTooLargeToUseIsRefusedByNameAndSizeAndLeavesTheBitmap) {
  const std::vector<uint8_t> Png = PngAnnouncing(Filter, 16384, 16384);
  const std::string Name = File("jeep.png");
  WriteFileAtomically(Name, Png);
  const std::string Why = "the image is 16384 x 16384 pixels, too large to use (at most 67108864 pixels and 16384 a side)";
  TBitmapPtr B = MakeBitmap(3, 2);
  B->Clear(0xFF112233);
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  TReadOnlyMemoryStream S(Png.data(), int64_t(Png.size()));
  struct TCase {
    const char* What;
    std::function<void()> Load;
    std::string Message;
  } Cases[] = {
      {"file", [&] { Filter.LoadFromFile(Name, B.get(), 0); }, "Cannot load " + Name + ": " + Why},
      {"turned", [&] { Filter.LoadFromFile(Name, B.get(), 45); }, "Cannot load " + Name + ": " + Why},
      {"thumbnail", [&] { Filter.LoadThumbnailFromFile(Name, true, B.get(), 64, 64); }, "Cannot load " + Name + ": " + Why},
      {"bitmap", [&] { B->LoadFromFile(Name); }, "Cannot load " + Name + ": " + Why},
      {"stream", [&] { B->LoadFromStream(S); }, "Cannot load the image: " + Why},
  };
  for (const TCase& C : Cases) {
    try {
      C.Load();
      ADD_FAILURE() << C.What << " was not refused";
    } catch (const EOutOfResources& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.What;
    }
    EXPECT_EQ(B->Width(), 3) << C.What;
    EXPECT_EQ(Pixels(B.get()), std::vector<uint32_t>(6, 0xFF112233u)) << C.What;
  }
  EXPECT_EQ(Changes, 0);
  // Its size can still be asked for.
  EXPECT_EQ(Filter.GetImageSize(Name), (TpxPoint{16384, 16384}));
}

// A save that fails half-way (here, the disk full) keeps the old file whole: the bitmap's save and the
// wide strings' both go through the one file writer.
TEST_F(GdiPlusFilter, ASaveThatFailsHalfWayKeepsTheOldFile) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string&)> Save;
  } Cases[] = {
      {"picture.png", [](const std::string& F) { Blocks(8, 8)->SaveToFile(F); }},
      {"lines.txt",
       [](const std::string& F) {
         TOwned<TpxWideStringList> L(Create<TpxWideStringList>());
         L->Add(u"new");
         L->SaveToFile(F);
       }},
  };
  for (const TCase& C : Cases) WriteFileAtomically(File(C.Name), std::vector<uint8_t>{'o', 'l', 'd'});
  SetFileWriteFault([](TFileWriteStep Step) { return Step == TFileWriteStep::Write ? ENOSPC : 0; });
  for (const TCase& C : Cases) {
    const std::string Name = File(C.Name);
    try {
      C.Save(Name);
      ADD_FAILURE() << C.Name << " was written";
    } catch (const EWriteError& E) {
      EXPECT_EQ(E.Message(), "Cannot write " + Name + ": No space left on device");
    }
    EXPECT_EQ(FileBytes(Name), (std::vector<uint8_t>{'o', 'l', 'd'})) << C.Name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

// ---------------------------------------------------------------------------------------------
// Through the bitmap

TEST_F(GdiPlusFilter, BitmapsStreamAsPngWithTransparencyAndJpegWithout) {
  TBitmapPtr Opaque = Blocks(16, 16);
  TMemoryStream J;
  Opaque->SaveToStream(J);
  EXPECT_TRUE(StartsWith(Bytes(J), JpegSig));

  TBitmapPtr Clear = Noise(16, 16, true);
  TMemoryStream P;
  Clear->SaveToStream(P);
  EXPECT_TRUE(StartsWith(Bytes(P), PngSig));
  P.SetPosition(0);
  TBitmapPtr Back = MakeBitmap(1, 1);
  int Changes = 0;
  Back->OnChange = [&](TObject*) { ++Changes; };
  Back->LoadFromStream(P);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Pixels(Back.get()), Pixels(Clear.get()));

  // Saving by name through the bitmap, and a new canvas over the loaded pixels.
  Clear->SaveToFile(File("via.tiff"));
  TBitmapPtr Loaded = MakeBitmap(1, 1);
  Loaded->LoadFromFile(File("via.tiff"));
  EXPECT_EQ(Pixels(Loaded.get()), Pixels(Clear.get()));
  EXPECT_THROW(Clear->SaveToFile(File("via.ico")), EGpImageError);
}

// A picture written again gives the bytes its encoder gives for the pixels it holds then, whatever was
// written before it: the same pixels again, another format or quality, a pixel changed and changed back,
// the same pixels in another shape, a second bitmap alike, one too large to be kept, and the first
// picture again after more pictures were written than are kept.
TEST_F(GdiPlusFilter, APictureWrittenAgainGivesWhatItsPixelsEncodeToNow) {
  TBitmapPtr A = Noise(8, 6, true), Twin = Noise(8, 6, true), Large = Noise(300, 200, true);
  const std::vector<uint32_t> First = Pixels(A.get());
  std::vector<TBitmapPtr> Others;
  for (int I = 1; I <= 9; ++I) Others.push_back(Noise(I, 3, true));
  auto SetPixels = [&](int32_t W, int32_t H, const std::vector<uint32_t>& P) {
    A->SetSize(W, H);
    std::copy(P.begin(), P.end(), A->Bits());
  };
  struct Step {
    const char* What;
    std::function<void()> Change;
    TpxBitmap* Saved;
    const char* Format;
    const char* Params;
    TGpImageFormat Expected;
    int Quality;
  };
  const Step Steps[] = {
      {"first", [] {}, A.get(), "png", "", TGpImageFormat::Png, -1},
      {"again", [] {}, A.get(), "png", "", TGpImageFormat::Png, -1},
      {"as JPEG", [] {}, A.get(), "jpeg", "quality=90", TGpImageFormat::Jpeg, 90},
      {"at another quality", [] {}, A.get(), "jpeg", "quality=30", TGpImageFormat::Jpeg, 30},
      {"a pixel changed", [&] { A->Bits()[47] = 0x80402010; }, A.get(), "png", "", TGpImageFormat::Png, -1},
      {"changed back", [&] { A->Bits()[47] = First[47]; }, A.get(), "png", "", TGpImageFormat::Png, -1},
      {"turned to 6 x 8", [&] { SetPixels(6, 8, First); }, A.get(), "png", "", TGpImageFormat::Png, -1},
      {"back to 8 x 6", [&] { SetPixels(8, 6, First); }, A.get(), "png", "", TGpImageFormat::Png, -1},
      {"a twin", [] {}, Twin.get(), "png", "", TGpImageFormat::Png, -1},
      {"too large to keep", [] {}, Large.get(), "png", "", TGpImageFormat::Png, -1},
      {"too large, changed", [&] { Large->Bits()[0] = 0; }, Large.get(), "png", "", TGpImageFormat::Png, -1},
      {"after nine others", [&] {
         for (TBitmapPtr& O : Others) {
           TMemoryStream S;
           Filter.SaveToStream(S, O.get(), "png", "");
         }
       }, A.get(), "png", "", TGpImageFormat::Png, -1},
  };
  for (const Step& S : Steps) {
    S.Change();
    TMemoryStream Out;
    Filter.SaveToStream(Out, S.Saved, S.Format, S.Params);
    const TGpBitmap View = TGpBitmap::Wrap(S.Saved->Bits(), S.Saved->Width(), S.Saved->Height());
    EXPECT_EQ(Bytes(Out), GpSaveImage(View, S.Expected, S.Quality)) << S.What;
  }
}

// A filter that cannot tell a round trip's pixels without encoding.
class TEncodingFilter : public TpxFilterGdiPlus {
  DECLARE_CLASS(TEncodingFilter, TpxFilterGdiPlus)
 public:
  bool PngRoundTrip(const TpxBitmap&, uint32_t*) override { return false; }
};

// A copy made in the process (a style template's clone) holds the pixels that the stored form reads back
// as, whether or not the filter can tell them without encoding: pixels with every alpha, colour channels
// above their alpha (which the straight form clamps), an opaque picture (stored as JPEG, with its loss),
// one transparent pixel among opaque ones, and a single clear pixel.
TEST_F(GdiPlusFilter, ACopyInTheProcessHoldsThePixelsTheStoredFormReadsBackAs) {
  auto Premultiplied = [](int W, int H, bool AboveAlpha) {
    TBitmapPtr B = MakeBitmap(W, H);
    uint32_t Seed = 7;
    for (int I = 0; I < W * H; ++I) {
      Seed = Seed * 1664525 + 1013904223;
      const uint32_t A = uint32_t(I) & 0xFF, Most = AboveAlpha ? 255 : A;
      auto Channel = [&](int Shift) { return ((Seed >> Shift) & 0xFF) % (Most + 1); };
      B->Bits()[I] = A << 24 | Channel(0) << 16 | Channel(8) << 8 | Channel(16);
    }
    return B;
  };
  struct Case {
    const char* What;
    std::function<TBitmapPtr()> Make;
  };
  const Case Cases[] = {
      {"every alpha", [&] { return Premultiplied(32, 16, false); }},
      {"channels above alpha", [&] { return Premultiplied(32, 16, true); }},
      {"opaque", [] { return Noise(24, 12, false); }},
      {"one transparent pixel", [] {
         TBitmapPtr B = Blocks(16, 16);
         B->Bits()[37] = 0x80402010;
         return B;
       }},
      {"one clear pixel", [] {
         TBitmapPtr B = MakeBitmap(1, 1);
         B->Bits()[0] = 0;
         return B;
       }},
  };
  for (const TClassInfo* Class : {&TpxFilterGdiPlus::StaticClass(), &TEncodingFilter::StaticClass()}) {
    const TScopedGlobal<const TClassInfo*> UseFilter{DefaultFilterClass, Class};
    for (const Case& C : Cases) {
      const std::string What = Class->Name + ", " + C.What;
      TOwned<TpxImage> Source(Create<TpxImage>(nullptr));
      Source->Bitmap()->Assign(C.Make().get());
      TMemoryStream Stored;
      SaveObjectToBinary(Source.get(), Stored);
      Stored.SetPosition(0);
      TOwned<TpxImage> Read(Create<TpxImage>(nullptr));
      ReadTreeProperties(Read.get(), Stored);
      TOwned<TpxImage> Copy(As<TpxImage>(CloneObject(Source.get(), nullptr)));
      ASSERT_NE(Copy.get(), nullptr) << What;
      EXPECT_EQ(Copy->Bitmap()->Width(), Read->Bitmap()->Width()) << What;
      EXPECT_EQ(Copy->Bitmap()->Height(), Read->Bitmap()->Height()) << What;
      EXPECT_EQ(Pixels(Copy->Bitmap()), Pixels(Read->Bitmap())) << What;
    }
  }
}

}  // namespace
