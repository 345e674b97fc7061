// The work and memory of decoding, bounded by the bytes of the file: checked by what the decoders
// report they did (images decoded, the largest pixel buffer held, the bytes read), never by time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/gp_test_util.h"
#include "tests/platform/image_fixtures.h"

using namespace gptest;
using imgfix::Bytes;

namespace {

// Decodes Data as it would be read from a file (in the pieces a file gives), counting the bytes read.
struct TDecoded {
  std::optional<TGpBitmap> Image;
  TGpDecodeReport Report;
  uint64_t BytesRead = 0;
};
TDecoded DecodeFile(const Bytes& Data, TGpDecodeOptions Options = {}, uint64_t Limit = MaxImageFileBytes) {
  size_t At = 0;
  TGpImageSource Source(
      [&](uint8_t* Buffer, size_t Count) {
        const size_t N = std::min(Count, Data.size() - At);
        std::memcpy(Buffer, Data.data() + At, N);
        At += N;
        return N;
      },
      Limit);
  TDecoded R;
  R.Image = GpDecodeImage(Source, Options, R.Report);
  R.BytesRead = Source.BytesRead();
  return R;
}

// The PNG with the size in its header changed (and the header's CRC made right).
Bytes WithPngSize(Bytes Png, uint32_t W, uint32_t H) {
  for (int I = 0; I < 4; ++I) Png[16 + I] = uint8_t(W >> (24 - 8 * I)), Png[20 + I] = uint8_t(H >> (24 - 8 * I));
  const uint32_t Crc = imgfix::Crc32(Png.data() + 12, 17);
  for (int I = 0; I < 4; ++I) Png[29 + I] = uint8_t(Crc >> (24 - 8 * I));
  return Png;
}

// Noise that compresses badly, so that a file cut short is short of real data.
uint32_t NoiseShade(uint32_t X, uint32_t Y) { return (X * 2654435761u ^ Y * 40503u) >> 13 & 0xFF; }

// A picture whose 2 x 2 averages are not trivial: smooth colours with a half-transparent band.
TGpBitmap Gradient(int W, int H) {
  TGpBitmap B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      B.SetPixel(X, Y, GpPremultiply(GpArgb(Y % 50 < 10 ? 128 : 255, uint8_t(X * 255 / W), uint8_t(Y * 255 / H), 90)));
  return B;
}

// The average of each Block x Block of premultiplied pixels (fewer at the right and bottom edges).
TGpBitmap BoxReduced(const TGpBitmap& B, int Block) {
  TGpBitmap Out((B.Width() + Block - 1) / Block, (B.Height() + Block - 1) / Block);
  for (int Y = 0; Y < Out.Height(); ++Y)
    for (int X = 0; X < Out.Width(); ++X) {
      uint32_t Sum[4] = {}, N = 0;
      for (int J = Y * Block; J < std::min(B.Height(), (Y + 1) * Block); ++J)
        for (int I = X * Block; I < std::min(B.Width(), (X + 1) * Block); ++I, ++N)
          for (int C = 0; C < 4; ++C) Sum[C] += (B.Pixel(I, J) >> (8 * C)) & 0xFF;
      uint32_t P = 0;
      for (int C = 0; C < 4; ++C) P |= (Sum[C] + N / 2) / N << (8 * C);
      Out.SetPixel(X, Y, P);
    }
  return Out;
}

TEST(GpDecodeBounds, AnIconDecodesOnlyTheOneImageItUses) {
  // 4,000 entries, all pointing at one PNG of which the last tenth is missing: decoding it fails once.
  const Bytes Png = imgfix::GrayPng(128, 128, 8, false, NoiseShade);
  const Bytes Cut = imgfix::CutShort(Png, Png.size() * 9 / 10);
  TDecoded R = DecodeFile(imgfix::IconOfEntries(4000, Cut));
  EXPECT_FALSE(R.Image);
  EXPECT_EQ(R.Report.Fault, TGpImageFault::EndsEarly);
  EXPECT_EQ(R.Report.ImagesDecoded, 1);

  // Entries whose headers are broken or too large give way on their header alone, to one that decodes.
  Bytes Icon = imgfix::IconOfEntries(3, Png);
  Bytes Garbage(64, 0x5A), Huge = WithPngSize(Png, 20000, 20000);
  const uint32_t GarbageAt = uint32_t(Icon.size()), HugeAt = GarbageAt + 64;
  Icon.insert(Icon.end(), Garbage.begin(), Garbage.end());
  Icon.insert(Icon.end(), Huge.begin(), Huge.end());
  for (int I = 0; I < 4; ++I) Icon[6 + 12 + I] = uint8_t(GarbageAt >> (8 * I)), Icon[6 + 16 + 12 + I] = uint8_t(HugeAt >> (8 * I));
  R = DecodeFile(Icon);
  ASSERT_TRUE(R.Image);
  EXPECT_EQ(R.Image->Width(), 128);
  EXPECT_EQ(R.Report.ImagesDecoded, 1);
}

// Deflate gives at most 1,032 bytes for one: a PNG whose header claims more rows than its compressed
// data could give is cut short, whatever its size, and is refused before a pixel buffer is made.
TEST(GpDecodeBounds, APngClaimingMoreThanItsBytesHoldIsRefusedBeforeAnyWork) {
  const Bytes Black = imgfix::BlackPng(4096, 1024);  // 512 KB of rows in about 600 bytes
  struct TCase {
    const char* Name;
    Bytes Data;
    TGpImageFault Fault;
  } Cases[] = {
      {"sixteen times its rows", WithPngSize(Black, 16384, 4096), TGpImageFault::EndsEarly},
      {"the rows it has", Black, TGpImageFault::None},
      {"beyond the limits", WithPngSize(Black, 16384, 16384), TGpImageFault::TooLarge},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDecoded R = DecodeFile(C.Data);
    EXPECT_EQ(R.Report.Fault, C.Fault);
    EXPECT_EQ(bool(R.Image), C.Fault == TGpImageFault::None);
    if (C.Fault == TGpImageFault::None) continue;
    EXPECT_EQ(R.Report.ImagesDecoded, 0);
    EXPECT_EQ(R.Report.LargestBuffer, 0);
  }
}

// Halving as it decodes gives the average of each block of premultiplied pixels of the whole picture;
// a PNG (interlaced too) and a JPEG are never held whole, the other formats are halved once decoded.
TEST(GpDecodeBounds, PicturesAreHalvedAsTheyAreDecoded) {
  const TGpBitmap Source = Gradient(300, 200);
  const Bytes Interlaced = [&] {
    // The same pixels, written interlaced: the passes arrive one after the other.
    std::vector<uint8_t> Rows(300 * 200 * 4);
    for (int Y = 0; Y < 200; ++Y)
      for (int X = 0; X < 300; ++X) {
        const uint32_t P = GpUnpremultiply(Source.Pixel(X, Y));
        uint8_t* Q = &Rows[(Y * 300 + X) * 4];
        Q[0] = GpRed(P), Q[1] = GpGreen(P), Q[2] = GpBlue(P), Q[3] = GpAlpha(P);
      }
    Bytes Out;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    png_set_write_fn(Png, &Out, imgfix::PngToVector, nullptr);
    png_set_IHDR(Png, Info, 300, 200, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    const int Passes = png_set_interlace_handling(Png);
    for (int Pass = 0; Pass < Passes; ++Pass)
      for (int Y = 0; Y < 200; ++Y) png_write_row(Png, &Rows[Y * 300 * 4]);
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    return Out;
  }();
  struct TCase {
    const char* Name;
    Bytes Data;
    bool HeldWhole;
  } Cases[] = {
      {"png", GpSaveImage(Source, TGpImageFormat::Png), false},
      {"interlaced png", Interlaced, false},
      {"jpeg", GpSaveImage(Source, TGpImageFormat::Jpeg, 95), false},
      {"bmp", GpSaveImage(Source, TGpImageFormat::Bmp), true},
      {"tiff", GpSaveImage(Source, TGpImageFormat::Tiff), true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // 300 x 200 within 64 a side: halved three times, to 38 x 25.
    const TDecoded R = DecodeFile(C.Data, TGpDecodeOptions{64, 0});
    ASSERT_TRUE(R.Image);
    ASSERT_EQ(R.Image->Width(), 38);
    ASSERT_EQ(R.Image->Height(), 25);
    const std::optional<TGpBitmap> Whole = GpLoadImage(C.Data);
    ASSERT_TRUE(Whole);
    const TGpBitmap Expected = BoxReduced(*Whole, 8);
    if (C.Name != std::string("jpeg"))
      EXPECT_TRUE(ImageMatches(*R.Image, [&](int X, int Y) { return Expected.Pixel(X, Y); }, 0));
    else
      EXPECT_LT(MeanAbsDiff(*R.Image, Expected), 2.0);  // the library's reduced transform, against the average
    EXPECT_EQ(R.Report.LargestBuffer >= int64_t(300 * 200 * 4), C.HeldWhole) << R.Report.LargestBuffer;
  }
  // Without a side to keep to, the picture comes whole, as GpLoadImage gives it.
  const TDecoded Whole = DecodeFile(Cases[0].Data);
  ASSERT_TRUE(Whole.Image);
  const std::optional<TGpBitmap> Loaded = GpLoadImage(Cases[0].Data);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(std::memcmp(Whole.Image->Bits(), Loaded->Bits(), Loaded->ByteSize()), 0);
}

// The sizes of the sides a halving gives: each halved with its odd pixel kept, until within the side.
TEST(GpDecodeBounds, HalvingsBringBothSidesWithinTheSide) {
  struct TCase {
    int64_t W, H;
    int32_t MaxSide;
    int Halvings;
    int64_t OutW, OutH;
  } Cases[] = {
      {8192, 8192, 1024, 3, 1024, 1024},  {8193, 10, 1024, 4, 513, 1},  {1024, 1024, 1024, 0, 1024, 1024},
      {16384, 4096, 1024, 4, 1024, 256},  {300, 200, 64, 3, 38, 25},   {5, 5, 0, 0, 5, 5},
  };
  for (const TCase& C : Cases) {
    const int S = GpHalvings(C.W, C.H, C.MaxSide);
    EXPECT_EQ(S, C.Halvings) << C.W << " x " << C.H;
    EXPECT_EQ(GpHalved(C.W, S), C.OutW);
    EXPECT_EQ(GpHalved(C.H, S), C.OutH);
  }
}

// A block's sums hold every pixel of the largest picture. 16384 x 4096 white, one bit a pixel, within 4
// a side is halved 12 times into blocks of 4096 x 4096 = 2^24 pixels, whose sums of 255 (2^32 - 2^24)
// just fit 32 bits; within 2, 13 times into blocks of 8192 x 4096 = 2^25 pixels, whose sums (2^33 - 2^25)
// do not. Each block stays white.
TEST(GpDecodeBounds, TheSumsOfTheLargestBlocksKeepTheirColour) {
  const Bytes White = imgfix::GrayPng(16384, 4096, 1, false, [](uint32_t, uint32_t) { return 1; });
  struct TCase {
    int32_t MaxSide;
    int32_t Width;
  } Cases[] = {{4, 4}, {2, 2}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.MaxSide);
    const TDecoded R = DecodeFile(White, TGpDecodeOptions{C.MaxSide, 0});
    ASSERT_TRUE(R.Image);
    ASSERT_EQ(R.Image->Width(), C.Width);
    ASSERT_EQ(R.Image->Height(), 1);
    EXPECT_TRUE(ImageMatches(*R.Image, [](int, int) { return 0xFFFFFFFFu; }, 0));
  }
}

// A progression in which scans repeat work, or far more scans than the bytes of the file pay for, is
// refused from its markers, before any coefficient is decoded.
TEST(GpDecodeBounds, AJpegWhoseScansItsBytesDoNotWarrantIsRefusedUnread) {
  const Bytes Standard = imgfix::ProgressiveFlatJpeg(512, 512, 10);
  // The refinement scan at the end, repeated 500 times: each repeats the work of the one before.
  Bytes Repeated = Standard;
  size_t LastScan = 0;
  for (size_t I = 2; I + 1 < Standard.size(); ++I)
    if (Standard[I] == 0xFF && Standard[I + 1] == 0xDA) LastScan = I;
  ASSERT_GT(LastScan, 0u);
  const Bytes Scan(Standard.begin() + long(LastScan), Standard.end() - 2);
  for (int I = 0; I < 500; ++I) Repeated.insert(Repeated.end() - 2, Scan.begin(), Scan.end());

  struct TCase {
    const char* Name;
    Bytes Data;
    TGpImageFault Fault;
  } Cases[] = {
      {"ten scans", Standard, TGpImageFault::None},
      {"a scan repeated", Repeated, TGpImageFault::Damaged},
      {"995 scans of a flat picture", imgfix::ProgressiveFlatJpeg(512, 512, 995), TGpImageFault::Damaged},
      {"no more than its bytes", imgfix::CutShort(imgfix::ProgressiveFlatJpeg(2048, 2048, 3), 300),
       TGpImageFault::EndsEarly},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDecoded R = DecodeFile(C.Data);
    EXPECT_EQ(R.Report.Fault, C.Fault);
    EXPECT_EQ(R.Report.ImagesDecoded, C.Fault == TGpImageFault::None ? 1 : 0);
  }
}

// Whatever follows a picture in its file is not read; a picture reaching past the limit is refused.
TEST(GpDecodeBounds, AFileIsReadOnlyAsFarAsItsPictureReaches) {
  const TGpBitmap Source = Gradient(64, 48);
  const Bytes Trailing(8 << 20, 0);
  for (TGpImageFormat F : {TGpImageFormat::Png, TGpImageFormat::Jpeg, TGpImageFormat::Gif, TGpImageFormat::Bmp}) {
    SCOPED_TRACE(int(F));
    Bytes Data = GpSaveImage(Source, F);
    const size_t Size = Data.size();
    Data.insert(Data.end(), Trailing.begin(), Trailing.end());
    const TDecoded R = DecodeFile(Data);
    ASSERT_TRUE(R.Image);
    EXPECT_EQ(R.Image->Width(), 64);
    // Files are read ahead in steps of 64 KB, and at most as much again as has been read.
    EXPECT_LE(R.BytesRead, std::max(Size + 65536, 2 * Size) + 4096);
  }
  const Bytes Png = GpSaveImage(Source, TGpImageFormat::Png);
  TDecoded R = DecodeFile(Png, {}, Png.size() / 2);
  EXPECT_EQ(R.Report.Fault, TGpImageFault::FileTooLarge);
  EXPECT_LE(R.BytesRead, Png.size() / 2);
  R = DecodeFile(Png, {}, Png.size());
  EXPECT_TRUE(R.Image);
}

// A budget for the decoded picture refuses it from its header; halved, it may fit.
TEST(GpDecodeBounds, APictureOverItsBudgetIsRefusedFromItsHeader) {
  const Bytes Png = GpSaveImage(Gradient(256, 256), TGpImageFormat::Png);
  TDecoded R = DecodeFile(Png, TGpDecodeOptions{0, 256 * 256 * 4 - 1});
  EXPECT_EQ(R.Report.Fault, TGpImageFault::OverBudget);
  EXPECT_EQ(R.Report.ImagesDecoded, 0);
  R = DecodeFile(Png, TGpDecodeOptions{128, 128 * 128 * 4});
  ASSERT_TRUE(R.Image);
  EXPECT_EQ(R.Image->Width(), 128);
}

// Real pictures (Debian's assimp-testmodels: camera JPEGs with their EXIF data, a PNG) pass the weighing
// and decode whole and halved alike.
TEST(GpDecodeBounds, PackagePicturesDecodeWholeAndHalved) {
  const std::filesystem::path Dir = "/usr/share/assimp/models/3DS";
  int Found = 0;
  for (const char* Name : {"CWALL02.jpg", "IMAGE1.jpg", "IMAGE2.jpg", "test.png"}) {
    std::ifstream In(Dir / Name, std::ios::binary);
    if (!In) continue;
    ++Found;
    SCOPED_TRACE(Name);
    const Bytes Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const TDecoded Whole = DecodeFile(Data), Halved = DecodeFile(Data, TGpDecodeOptions{128, 0});
    ASSERT_TRUE(Whole.Image);
    ASSERT_TRUE(Halved.Image);
    const int S = GpHalvings(Whole.Image->Width(), Whole.Image->Height(), 128);
    EXPECT_EQ(Halved.Image->Width(), GpHalved(Whole.Image->Width(), S));
    EXPECT_EQ(Halved.Image->Height(), GpHalved(Whole.Image->Height(), S));
  }
  if (Found == 0) GTEST_SKIP() << "assimp-testmodels is not installed";
}

}  // namespace
