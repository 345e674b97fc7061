// Image codecs: round trips, the formats' variants, alpha handling, outside checkers, and damaged input.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/platform/gp_test_util.h"

using namespace gptest;

namespace {

// Fills a W x H bitmap from a linear congruential sequence modulo 2^32, one step per pixel in row
// order, so the same arguments always give the same pixels. Each value is read as 0xAARRGGBB and
// premultiplied; without Alpha its top byte is forced to 0xFF, so every pixel is opaque.
TGpBitmap Noise(int W, int H, bool Alpha, uint32_t Seed = 99) {
  TGpBitmap B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      Seed = Seed * 1664525 + 1013904223;
      B.SetPixel(X, Y, GpPremultiply(Alpha ? Seed : Seed | 0xFF000000u));
    }
  return B;
}

// Smooth colours (for the lossy formats) with a transparent border when asked.
TGpBitmap Picture(int W, int H, bool Transparent) {
  TGpBitmap B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      // The clear border is three pixels deep along the left and top edges only and is 0,
      // transparent black. Red rises with X and green with Y: at W = 64, X = 32 gives red 32 * 255
      // / 64 = 127.
      bool Clear = Transparent && (X < 3 || Y < 3);
      B.SetPixel(X, Y, Clear ? 0u : GpArgb(255, uint8_t(X * 255 / W), uint8_t(Y * 255 / H), 128));
    }
  return B;
}

// Few colours, alpha 0 or 255: a GIF holds it exactly.
TGpBitmap Poster(int W, int H) {
  // The index (X / 3 + Y / 5) % 5 changes every 3 columns and every 5 rows, so the picture holds
  // at most these five values. For example, (7, 11) gives (2 + 2) % 5 = 4, the transparent 0.
  const uint32_t Colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0};
  TGpBitmap B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Colors[(X / 3 + Y / 5) % 5]);
  return B;
}

// Bitwise CRC-32, the check PNG stores after each chunk. It starts from all ones, shifts each bit
// out against the reflected polynomial and inverts the result at the end. 0u - (C & 1) is all ones
// only when the low bit is set, so the polynomial is XORed in only then.
uint32_t Crc32(const uint8_t* P, size_t N) {
  uint32_t C = 0xFFFFFFFFu;
  for (size_t I = 0; I < N; ++I) {
    C ^= P[I];
    for (int K = 0; K < 8; ++K) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
  }
  return ~C;
}

// Reads four bytes at At as a little-endian value; At + 3 must lie inside V.
uint32_t U32At(const std::vector<uint8_t>& V, size_t At) {
  return uint32_t(V[At]) | uint32_t(V[At + 1]) << 8 | uint32_t(V[At + 2]) << 16 | uint32_t(V[At + 3]) << 24;
}

// Writes the low Bytes bytes of X at At, least significant first, into space V already has; it
// never grows V.
void PutLE(std::vector<uint8_t>& V, size_t At, uint32_t X, int Bytes) {
  for (int I = 0; I < Bytes; ++I) V[At + I] = uint8_t(X >> (8 * I));
}

// The shape of a DIB for MakeDib to build. Value is asked for every pixel; Masks and Palette are
// written in that order after the 40-byte header, and a Compression of 3 makes the reader take its
// colours from the masks.
struct TBmpLayout {
  int32_t Width, Height;  // negative height: rows from the top
  uint16_t Bpp;
  uint32_t Compression = 0;
  std::vector<uint32_t> Palette;  // 0x00RRGGBB
  std::vector<uint32_t> Masks;    // after a 40-byte header
  std::function<uint32_t(int, int)> Value;  // the raw value stored for a pixel (index, or packed bits)
};

// Builds an optional 14-byte file header, the 40-byte info header, masks, palette, then rows
// padded to whole 32-bit words. Without FileHeader, as an icon entry holds it, the stored height
// is doubled to count the AND mask rows that follow the colour rows.
std::vector<uint8_t> MakeDib(const TBmpLayout& S, bool FileHeader) {
  int H = std::abs(S.Height);
  // Rows are padded to whole 32-bit words. Five pixels at 4 bits are 20 bits, so (20 + 31) / 32 *
  // 4 = 4 bytes; three pixels at 24 bits are 72 bits, so 12 bytes.
  size_t Stride = (size_t(S.Width) * S.Bpp + 31) / 32 * 4;
  size_t Head = (FileHeader ? 14 : 0) + 40 + S.Masks.size() * 4 + S.Palette.size() * 4;
  std::vector<uint8_t> V(Head + Stride * H, 0);
  size_t I = FileHeader ? 14 : 0;
  if (FileHeader) {
    V[0] = 'B', V[1] = 'M';
    // Offset 2 holds the whole file size and offset 10 the start of the rows. That start is Head,
    // because the rows follow the palette directly.
    PutLE(V, 2, uint32_t(V.size()), 4);
    PutLE(V, 10, uint32_t(Head), 4);
  }
  PutLE(V, I, 40, 4);
  PutLE(V, I + 4, uint32_t(S.Width), 4);
  PutLE(V, I + 8, uint32_t(FileHeader ? S.Height : S.Height * 2), 4);
  PutLE(V, I + 12, 1, 2);
  PutLE(V, I + 14, S.Bpp, 2);
  PutLE(V, I + 16, S.Compression, 4);
  // Offset 32 counts the palette's colours; the fields at 20 to 31 are left zero.
  PutLE(V, I + 32, uint32_t(S.Palette.size()), 4);
  size_t At = I + 40;
  for (uint32_t M : S.Masks) PutLE(V, At, M, 4), At += 4;
  for (uint32_t C : S.Palette) PutLE(V, At, C, 4), At += 4;
  for (int Row = 0; Row < H; ++Row) {
    // A positive height stores the bottom row first, so storage row 0 holds Y = H - 1; a negative
    // height stores rows from the top.
    int Y = S.Height < 0 ? Row : H - 1 - Row;
    uint8_t* P = V.data() + At + Stride * Row;
    for (int X = 0; X < S.Width; ++X) {
      uint32_t Val = S.Value(X, Y);
      if (S.Bpp < 8) {
        size_t Bit = size_t(X) * S.Bpp;
        // Sub-byte values are packed from the most significant bit down. At 4 bits, X = 3 gives
        // Bit = 12: byte 1, shift 8 - 4 - 4 = 0, the low nibble. Val must fit in Bpp bits, since
        // bits past them would land on the neighbouring pixel.
        P[Bit / 8] |= uint8_t(Val << (8 - S.Bpp - Bit % 8));
      } else {
        // Wider pixels go little-endian, Bpp / 8 bytes each: at 24 bits, 0x00FF8040 becomes the
        // bytes 40 80 FF, that is blue, green, red.
        for (int K = 0; K < S.Bpp / 8; ++K) P[X * (S.Bpp / 8) + K] = uint8_t(Val >> (8 * K));
      }
    }
  }
  return V;
}

// Builds a 6-byte header (type 1 and the entry count), one 16-byte directory entry per image, then
// the images in order. Each entry takes its width and height bytes from the pair, declares 32 bits
// a pixel, and stores its data size and offset.
std::vector<uint8_t> MakeIco(const std::vector<std::pair<std::array<uint8_t, 2>, std::vector<uint8_t>>>& Entries) {
  std::vector<uint8_t> V(6 + 16 * Entries.size(), 0);
  PutLE(V, 2, 1, 2);
  PutLE(V, 4, uint32_t(Entries.size()), 2);
  for (size_t I = 0; I < Entries.size(); ++I) {
    size_t E = 6 + 16 * I;
    V[E] = Entries[I].first[0];
    V[E + 1] = Entries[I].first[1];
    PutLE(V, E + 6, 32, 2);
    PutLE(V, E + 8, uint32_t(Entries[I].second.size()), 4);
    // The offset is read before the insert, so it points where this entry's bytes are about to
    // land.
    PutLE(V, E + 12, uint32_t(V.size()), 4);
    V.insert(V.end(), Entries[I].second.begin(), Entries[I].second.end());
  }
  return V;
}

}  // namespace

// Each case is saved at quality 95. It must be detected as the same format and load at the same
// size. Lossless cases must match pixel for pixel; the many-colour GIF and the JPEG need only a
// mean difference under their tolerance.
TEST(GpCodec, RoundTripsEveryWritableFormat) {
  struct Case {
    const char* Name;
    TGpImageFormat Format;
    std::function<TGpBitmap()> Make;
    double MeanTolerance;  // 0: exact
  } Cases[] = {
      {"png with alpha", TGpImageFormat::Png, [] { return Noise(33, 17, true); }, 0},
      {"png opaque", TGpImageFormat::Png, [] { return Noise(33, 17, false); }, 0},
      {"bmp with alpha", TGpImageFormat::Bmp, [] { return Noise(33, 17, true); }, 0},
      {"bmp opaque", TGpImageFormat::Bmp, [] { return Noise(33, 17, false); }, 0},
      {"tiff with alpha", TGpImageFormat::Tiff, [] { return Noise(33, 17, true); }, 0},
      {"tiff opaque", TGpImageFormat::Tiff, [] { return Noise(33, 17, false); }, 0},
      {"gif with few colours", TGpImageFormat::Gif, [] { return Poster(33, 17); }, 0},
      {"gif with many colours", TGpImageFormat::Gif, [] { return Picture(64, 64, true); }, 2.5},
      {"jpeg", TGpImageFormat::Jpeg, [] { return Picture(64, 48, false); }, 2.0},
  };
  for (const Case& C : Cases) {
    TGpBitmap Src = C.Make();
    std::vector<uint8_t> Data = GpSaveImage(Src, C.Format, 95);
    EXPECT_EQ(GpDetectImageFormat(Data), C.Format) << C.Name;
    std::optional<TGpBitmap> Back = GpLoadImage(Data);
    ASSERT_TRUE(Back) << C.Name;
    ASSERT_EQ(Back->Width(), Src.Width()) << C.Name;
    ASSERT_EQ(Back->Height(), Src.Height()) << C.Name;
    if (C.MeanTolerance == 0) {
      EXPECT_TRUE(ImageMatches(*Back, [&](int X, int Y) { return Src.Pixel(X, Y); }, 0)) << C.Name;
    } else {
      EXPECT_LT(MeanAbsDiff(*Back, Src), C.MeanTolerance) << C.Name;
    }
  }
}

// Pixel (1, 1) lies in Picture's three-pixel clear border and must stay exactly 0, while inner
// pixels stay opaque. JPEG sizes must rise strictly with quality: 20, then the default, then 100.
TEST(GpCodec, GifKeepsOneBitTransparencyAndJpegQualityMatters) {
  std::optional<TGpBitmap> Gif = GpLoadImage(GpSaveImage(Picture(40, 40, true), TGpImageFormat::Gif));
  ASSERT_TRUE(Gif);
  EXPECT_EQ(Gif->Pixel(1, 1), 0u);
  EXPECT_EQ(PA(Gif->Pixel(20, 20)), 255);

  TGpBitmap Src = Picture(64, 64, false);
  size_t Low = GpSaveImage(Src, TGpImageFormat::Jpeg, 20).size(), Default = GpSaveImage(Src, TGpImageFormat::Jpeg).size(),
         High = GpSaveImage(Src, TGpImageFormat::Jpeg, 100).size();
  EXPECT_LT(Low, Default);
  EXPECT_LT(Default, High);
}

// The bitmap holds premultiplied pixels but the file must hold straight alpha. libpng's simplified
// reader must give 128, 64, 32 at alpha 128, and loading must give back the premultiplied
// 0x80402010 exactly.
TEST(GpCodec, PngStoresStraightAlphaAndPassesPngcheck) {
  TGpBitmap Src(2, 1);
  Src.SetPixel(0, 0, 0x80402010);  // premultiplied: straight (128, 64, 32) at alpha 128
  Src.SetPixel(1, 0, 0xFF0000FF);
  std::vector<uint8_t> Data = GpSaveImage(Src, TGpImageFormat::Png);

  png_image Img;
  std::memset(&Img, 0, sizeof Img);
  Img.version = PNG_IMAGE_VERSION;
  // The simplified API needs a zeroed png_image with its version set. Raw holds two RGBA pixels,
  // and a row stride of 0 lets libpng take the packed one.
  ASSERT_TRUE(png_image_begin_read_from_memory(&Img, Data.data(), Data.size()));
  Img.format = PNG_FORMAT_RGBA;
  uint8_t Raw[8];
  ASSERT_TRUE(png_image_finish_read(&Img, nullptr, Raw, 0, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(Raw, Raw + 4), (std::vector<uint8_t>{128, 64, 32, 128}));
  EXPECT_EQ(GpLoadImage(Data)->Pixel(0, 0), 0x80402010u);

  // The process id in the name keeps concurrent runs from sharing one file.
  std::filesystem::path File = std::filesystem::temp_directory_path() / ("gp_pngcheck_" + std::to_string(::getpid()) + ".png");
  WriteFile(File, GpSaveImage(Noise(50, 40, true), TGpImageFormat::Png));
  // std::system returns the shell's status, which is 0 only when pngcheck ran and accepted the
  // file, so an absent pngcheck fails too.
  int Status = std::system(("pngcheck -q " + File.string() + " >/dev/null").c_str());
  std::filesystem::remove(File);
  EXPECT_EQ(Status, 0);
}

// A grey-alpha PNG from libpng must load premultiplied. Grey 200 at alpha 128 becomes 200 * 128 /
// 255 = 100 (0x64) per channel, within 1; opaque grey 10 stays 0x0A; alpha 0 gives 0 whatever the
// grey.
TEST(GpCodec, ReadsPngVariantsPremultiplied) {
  // Grey with alpha, as another writer stores it.
  uint8_t GreyAlpha[] = {200, 128, 10, 255, 0, 0};
  png_image Img;
  std::memset(&Img, 0, sizeof Img);
  Img.version = PNG_IMAGE_VERSION;
  Img.width = 3;
  Img.height = 1;
  Img.format = PNG_FORMAT_GA;
  png_alloc_size_t Size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(Img, Size, 0, GreyAlpha, 0, nullptr));
  std::vector<uint8_t> Data(Size);
  ASSERT_TRUE(png_image_write_to_memory(&Img, Data.data(), &Size, 0, GreyAlpha, 0, nullptr));
  Data.resize(Size);
  std::optional<TGpBitmap> B = GpLoadImage(Data);
  ASSERT_TRUE(B);
  EXPECT_TRUE(PixelNear(B->Pixel(0, 0), 0x80646464, 1));
  EXPECT_EQ(B->Pixel(1, 0), 0xFF0A0A0Au);
  EXPECT_EQ(B->Pixel(2, 0), 0u);
}

// Writes a 2 x 1 RGBA TIFF whose extra sample is marked unassociated (straight) alpha. The first
// pixel must load as the premultiplied form of alpha 128 with 200, 100, 50, within 1; the opaque
// second pixel keeps its colour.
TEST(GpCodec, ReadsTiffWithUnassociatedAlphaPremultiplied) {
  std::filesystem::path File = std::filesystem::temp_directory_path() / ("gp_tiff_" + std::to_string(::getpid()) + ".tif");
  TIFF* T = TIFFOpen(File.c_str(), "w");
  ASSERT_TRUE(T);
  uint16_t Extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(T, TIFFTAG_IMAGEWIDTH, 2u);
  TIFFSetField(T, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(T, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(T, TIFFTAG_EXTRASAMPLES, 1, &Extra);
  uint8_t Row[] = {200, 100, 50, 128, 10, 20, 30, 255};
  ASSERT_EQ(TIFFWriteScanline(T, Row, 0, 0), 1);
  TIFFClose(T);
  std::optional<TGpBitmap> B = GpLoadImage(ReadFile(File));
  std::filesystem::remove(File);
  ASSERT_TRUE(B);
  EXPECT_TRUE(PixelNear(B->Pixel(0, 0), GpPremultiply(0x80C86432), 1));
  EXPECT_EQ(B->Pixel(1, 0), 0xFF0A141Eu);
}

// Adobe-style CMYK (stored inverted: 255 is no ink), as print workflows write it.
TEST(GpCodec, ReadsCmykJpeg) {
  // Compresses a 16 x 8 four-component JPEG at quality 100 into memory. Every row is the same: the
  // left half has 255 in all channels and the right half has 0 in the second.
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  // libjpeg allocates Buffer itself and sets Size when compression finishes; the bytes are copied
  // before Buffer is freed.
  jpeg_mem_dest(&C, &Buffer, &Size);
  C.image_width = 16;
  C.image_height = 8;
  C.input_components = 4;
  C.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 100, TRUE);
  jpeg_start_compress(&C, TRUE);
  std::vector<uint8_t> Row(16 * 4);
  for (int X = 0; X < 16; ++X) {
    uint8_t Ink[4] = {255, uint8_t(X < 8 ? 255 : 0), 255, 255};  // white, then full magenta
    std::memcpy(&Row[X * 4], Ink, 4);
  }
  // next_scanline rises by one with each write, so the single row is written eight times.
  while (C.next_scanline < C.image_height) {
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::vector<uint8_t> Data(Buffer, Buffer + Size);
  std::free(Buffer);
  std::optional<TGpBitmap> B = GpLoadImage(Data);
  ASSERT_TRUE(B);
  // Each pixel is checked well inside its half, away from the seam at X = 8, and allowed 8 per
  // channel for the lossy round trip.
  EXPECT_TRUE(PixelNear(B->Pixel(2, 4), 0xFFFFFFFF, 8));
  EXPECT_TRUE(PixelNear(B->Pixel(13, 4), 0xFFFF00FF, 8));
}

// Each layout is built with a file header and compared pixel by pixel. Palette indices become
// opaque palette colours, and 5-6-5 comes through masks under compression 3. Uncompressed 16-bit
// data reads as 5-5-5, where 0x7C00 is full red; 32 bits without masks ignore the top byte, so
// 0x11223344 loads as 0xFF223344.
TEST(GpCodec, ReadsBmpVariants) {
  // Indices 0 to 3 into Four; for example, (1, 1) gives (7 + 13) % 4 = 0.
  auto Grey = [](int X, int Y) { return uint32_t((X * 7 + Y * 13) % 4); };
  std::vector<uint32_t> Four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  struct Case {
    const char* Name;
    TBmpLayout Layout;
    std::function<uint32_t(int, int)> Expected;
  } Cases[] = {
      {"1 bit", {3, 2, 1, 0, {0x000000, 0xFFFFFF}, {}, [](int X, int Y) { return uint32_t((X + Y) % 2); }},
       [](int X, int Y) { return (X + Y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }},
      {"4 bit", {5, 3, 4, 0, Four, {}, Grey}, [&](int X, int Y) { return 0xFF000000u | Four[Grey(X, Y)]; }},
      {"8 bit from the top", {5, -3, 8, 0, Four, {}, Grey}, [&](int X, int Y) { return 0xFF000000u | Four[Grey(X, Y)]; }},
      {"16 bit 5-6-5", {4, 2, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, [](int X, int) { return X == 0 ? 0xF800u : X == 1 ? 0x07E0u : 0xFFFFu; }},
       [](int X, int) { return X == 0 ? 0xFFFF0000u : X == 1 ? 0xFF00FF00u : 0xFFFFFFFFu; }},
      {"16 bit 5-5-5", {2, 1, 16, 0, {}, {}, [](int, int) { return 0x7C00u; }}, [](int, int) { return 0xFFFF0000u; }},
      {"24 bit", {3, 2, 24, 0, {}, {}, [](int X, int) { return X == 1 ? 0x00FF8040u : 0x00102030u; }},
       [](int X, int) { return X == 1 ? 0xFFFF8040u : 0xFF102030u; }},
      {"32 bit without alpha mask is opaque", {2, 2, 32, 0, {}, {}, [](int, int) { return 0x11223344u; }},
       [](int, int) { return 0xFF223344u; }},
  };
  for (const Case& C : Cases) {
    std::optional<TGpBitmap> B = GpLoadImage(MakeDib(C.Layout, true));
    ASSERT_TRUE(B) << C.Name;
    ASSERT_EQ(B->Width(), C.Layout.Width) << C.Name;
    ASSERT_EQ(B->Height(), std::abs(C.Layout.Height)) << C.Name;
    EXPECT_TRUE(ImageMatches(*B, C.Expected, 0)) << C.Name;
  }
}

// An icon loads as its largest entry that decodes: here the 32 x 32 PNG rather than the 16 x 16
// DIB, which carries no AND mask.
TEST(GpCodec, IconsGiveTheirLargestReadableImage) {
  TGpBitmap Small(16, 16), Big(32, 32);
  Small.Clear(0xFFFF0000);
  Big.Clear(0xFF0000FF);
  TBmpLayout Dib32{16, 16, 32, 0, {}, {}, [](int, int) { return 0xFFFF0000u; }};
  std::vector<uint8_t> Png = GpSaveImage(Big, TGpImageFormat::Png);
  std::optional<TGpBitmap> B = GpLoadImage(MakeIco({{{16, 16}, MakeDib(Dib32, false)}, {{32, 32}, Png}}));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 32);
  EXPECT_EQ(B->Pixel(5, 5), 0xFF0000FFu);

  // A larger entry that cannot be read gives way to the next.
  std::vector<uint8_t> Garbage(200, 0x5A);
  // The 48 x 48 entry holds no image, so the 16 x 16 one is taken instead of the load failing.
  B = GpLoadImage(MakeIco({{{48, 48}, Garbage}, {{16, 16}, MakeDib(Dib32, false)}}));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 16);
  EXPECT_EQ(B->Pixel(3, 3), 0xFFFF0000u);

  // 8-bit colour part with an AND mask: set mask bits are transparent.
  TBmpLayout Dib8{4, 4, 8, 0, {0x00FF00}, {}, [](int, int) { return 0u; }};
  // Every pixel is index 0 of a palette holding only green.
  std::vector<uint8_t> Dib = MakeDib(Dib8, false);
  // The AND mask holds one bit a pixel, in rows padded to 4 bytes: four rows of 4 bytes make 16.
  std::vector<uint8_t> Mask(4 * 4, 0);
  Mask[3 * 4] = 0x80;  // mask rows run from the bottom: the last is the top row, pixel (0, 0)
  Dib.insert(Dib.end(), Mask.begin(), Mask.end());
  B = GpLoadImage(MakeIco({{{4, 4}, Dib}}));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Pixel(0, 0), 0u);
  EXPECT_EQ(B->Pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(B->Pixel(0, 3), 0xFF00FF00u);

  std::vector<uint8_t> Broken = MakeIco({{{4, 4}, Dib}});
  // The first entry's data offset sits at 6 + 12. Pointed past the end, it must make the load
  // fail.
  PutLE(Broken, 6 + 12, 100000, 4);  // data offset beyond the file
  EXPECT_FALSE(GpLoadImage(Broken));
}

// Empty or unrecognised bytes load as nothing. ICO and Unknown have no encoder, so saving either
// throws.
TEST(GpCodec, UnknownFormatsAndEncodersAreRefused) {
  EXPECT_FALSE(GpLoadImage(std::vector<uint8_t>{}));
  EXPECT_FALSE(GpLoadImage(std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  TGpBitmap B(2, 2);
  EXPECT_THROW(GpSaveImage(B, TGpImageFormat::Ico), EGpImageError);
  EXPECT_THROW(GpSaveImage(B, TGpImageFormat::Unknown), EGpImageError);
}

// Each side is bounded by MaxImageSide and the product by MaxImagePixels. 8192 x 8192 is exactly
// 2^26 pixels and passes, 8193 x 8192 is over, and zero or negative sides are refused.
TEST(GpCodec, BitmapLimitsBoundTheSidesAndThePixelCount) {
  struct TCase {
    int64_t W, H;
    bool Within;
  } Cases[] = {
      {MaxImageSide, MaxImagePixels / MaxImageSide, true},       // 16384 x 4096: every pixel allowed
      {MaxImageSide, MaxImagePixels / MaxImageSide + 1, false},  // one row more
      {8192, 8192, true},  {8193, 8192, false}, {MaxImageSide + 1, 1, false}, {1, MaxImageSide, true},
      {0, 5, false},       {5, -1, false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ImageSizeWithinLimits(C.W, C.H), C.Within) << C.W << " x " << C.H;
}

// The data below announces sizes for which it holds no pixels: each is refused from its header, with the
// size it announces, before any pixel is decoded.
TEST(GpCodec, OversizedImagesAreRefusedFromTheHeaderWithTheirSize) {
  auto PngOf = [](uint32_t W, uint32_t H) {
    // A real 1 x 1 PNG whose IHDR is rewritten, so that only the announced size is wrong.
    std::vector<uint8_t> Png = GpSaveImage(TGpBitmap(1, 1), TGpImageFormat::Png);
    // IHDR data starts at 16: width, height (big-endian); its CRC covers type and data.
    for (int I = 0; I < 4; ++I) Png[16 + I] = uint8_t(W >> (24 - 8 * I)), Png[20 + I] = uint8_t(H >> (24 - 8 * I));
    // The CRC covers the 4 type bytes at 12 and the 13 data bytes, 17 in all. It is stored
    // big-endian at 29, so the header passes its check.
    const uint32_t Crc = Crc32(Png.data() + 12, 17);
    for (int I = 0; I < 4; ++I) Png[29 + I] = uint8_t(Crc >> (24 - 8 * I));
    return Png;
  };
  auto BmpOf = [](uint32_t W, uint32_t H) {
    // Offsets 18 and 22 are the info header's width and height (14 + 4 and 14 + 8); the rows stay
    // sized for 2 x 2.
    std::vector<uint8_t> Bmp = MakeDib({2, 2, 24, 0, {}, {}, [](int, int) { return 0u; }}, true);
    PutLE(Bmp, 18, W, 4);
    PutLE(Bmp, 22, H, 4);
    return Bmp;
  };
  std::vector<uint8_t> Gif = GpSaveImage(Poster(4, 4), TGpImageFormat::Gif);
  Gif[6] = 0xFF, Gif[7] = 0xFF;  // logical screen 65535 wide
  std::vector<uint8_t> Jpeg = GpSaveImage(Picture(8, 8, false), TGpImageFormat::Jpeg);
  // Finds the first baseline frame marker FF C0. Its 2-byte length and 1-byte precision come
  // first, so the height sits big-endian at I + 5 and I + 6: 0xEA60 = 60000.
  for (size_t I = 2; I + 8 < Jpeg.size(); ++I)
    if (Jpeg[I] == 0xFF && Jpeg[I + 1] == 0xC0) {
      Jpeg[I + 5] = 0xEA, Jpeg[I + 6] = 0x60;  // 60000 rows (big-endian)
      break;
    }
  std::vector<uint8_t> Tiff = GpSaveImage(Picture(8, 8, false), TGpImageFormat::Tiff);
  // The first directory's ImageWidth entry (tag 256): a SHORT or a LONG value in place.
  const uint32_t Ifd = U32At(Tiff, 4);
  for (uint32_t E = Ifd + 2; E < Ifd + 2 + 12 * uint32_t(Tiff[Ifd] | Tiff[Ifd + 1] << 8); E += 12)
    if (Tiff[E] == 0 && Tiff[E + 1] == 1) PutLE(Tiff, E + 8, 20000, Tiff[E + 2] == 3 ? 2 : 4);
  const TBmpLayout Dib16{16, 16, 32, 0, {}, {}, [](int, int) { return 0xFFFF0000u; }};

  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    int64_t W, H;
  } Cases[] = {
      {"png", PngOf(16384, 16384), 16384, 16384},
      {"png one row", PngOf(20000, 1), 20000, 1},
      {"bmp", BmpOf(100000, 2), 100000, 2},
      {"bmp tall", BmpOf(2, 0x7FFFFFFF), 2, 0x7FFFFFFF},
      {"gif", Gif, 65535, 4},
      {"jpeg", Jpeg, 8, 60000},
      {"tiff", Tiff, 20000, 8},
      {"ico", MakeIco({{{0, 0}, PngOf(16384, 16384)}}), 16384, 16384},
  };
  // Each case must throw EGpImageTooLarge carrying the header's size. A load that returns instead
  // is recorded as a failure. The icon reports its inner PNG's size, not the directory's 0 x 0.
  for (const TCase& C : Cases) {
    try {
      GpLoadImage(C.Data);
      ADD_FAILURE() << C.Name << " was not refused";
    } catch (const EGpImageTooLarge& E) {
      EXPECT_EQ(E.Width(), C.W) << C.Name;
      EXPECT_EQ(E.Height(), C.H) << C.Name;
    }
  }
  try {
    GpLoadImage(PngOf(16384, 16384));
  } catch (const EGpImageTooLarge& E) {
    // 67108864 is 16384 * 4096, the pixel limit that the earlier cases step across.
    EXPECT_EQ(E.Message(), "the image is 16384 x 16384 pixels, too large to use (at most 67108864 pixels and 16384 a side)");
  }
  // An icon's image too large to use gives way to one that is not.
  std::optional<TGpBitmap> B = GpLoadImage(MakeIco({{{0, 0}, PngOf(16384, 16384)}, {{16, 16}, MakeDib(Dib16, false)}}));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 16);
}

// A format whose library cannot be loaded (the TIFF and GIF ones are bound on first use) is refused by a
// message that names the library.
TEST(GpCodec, MissingLibraryIsNamed) {
  // The message comes from the report alone; nothing is decoded.
  TGpDecodeReport R;
  R.Fault = TGpImageFault::NoLibrary;
  R.Library = "libtiff.so.6";
  EXPECT_EQ(EGpImageFault(R).Message(), "cannot be read: its format needs libtiff.so.6, which cannot be loaded");
}

// Image files are outside input: truncated or damaged data is refused or decodes to something sane.
TEST(GpCodec, DamagedDataNeverCrashes) {
  TGpBitmap Src = Noise(40, 30, true);
  for (TGpImageFormat F : {TGpImageFormat::Png, TGpImageFormat::Jpeg, TGpImageFormat::Bmp, TGpImageFormat::Tiff,
                           TGpImageFormat::Gif}) {
    std::vector<uint8_t> Good = GpSaveImage(Src, F);
    // Cuts of 1, 8 and 20 bytes, a quarter and a half must all load as nothing. A cut of one byte
    // may load or not, so only its not crashing is checked.
    for (size_t Len : {size_t(1), size_t(8), size_t(20), Good.size() / 4, Good.size() / 2})
      EXPECT_FALSE(GpLoadImage(std::span(Good.data(), Len))) << int(F) << " cut to " << Len;
    GpLoadImage(std::span(Good.data(), Good.size() - 1));
    uint32_t Seed = 7;
    // Each of 60 rounds flips 1 to 4 bytes, at positions and by values from a fixed-seed sequence,
    // so every run damages the same bytes. XOR with 1 to 255 always changes the byte. A load may
    // succeed within the limits, return nothing, or throw EGpImageTooLarge with a size beyond
    // them.
    for (int Round = 0; Round < 60; ++Round) {
      std::vector<uint8_t> Bad = Good;
      for (int K = 0; K < 1 + Round % 4; ++K) {
        Seed = Seed * 1103515245 + 12345;
        Bad[(Seed >> 8) % Bad.size()] ^= uint8_t(1 + (Seed >> 24) % 255);
      }
      try {
        std::optional<TGpBitmap> B = GpLoadImage(Bad);
        if (B) {
          EXPECT_TRUE(ImageSizeWithinLimits(B->Width(), B->Height()));
        }
      } catch (const EGpImageTooLarge& E) {
        EXPECT_FALSE(ImageSizeWithinLimits(E.Width(), E.Height()));  // a damaged size, refused from the header
      }
    }
  }
  // A 7 x 5 BMP at each depth, with a two-colour palette at 8 bits or fewer, must load whole and
  // be refused when one byte short.
  for (int Bpp : {1, 8, 24, 32}) {
    std::vector<uint8_t> Bmp = MakeDib({7, 5, uint16_t(Bpp), 0, Bpp <= 8 ? std::vector<uint32_t>{1, 2} : std::vector<uint32_t>{}, {},
                                        [](int X, int) { return uint32_t(X); }},
                                       true);
    EXPECT_TRUE(GpLoadImage(Bmp)) << Bpp;
    EXPECT_FALSE(GpLoadImage(std::span(Bmp.data(), Bmp.size() - 1))) << Bpp;
  }
}
