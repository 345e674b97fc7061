/*
 * Tests SaveIco, which writes up to six square bitmaps into one icon file and leaves out any
 * passed as null. Entries parses the directory: a count at byte 4, then 16-byte entries from byte
 * 6. Bitmap images are checked byte by byte: a 40-byte header with doubled height, straight pixel
 * rows bottom-up, and an all-zero mask. DibPixels turns those rows back into premultiplied
 * top-down pixels so they compare directly with the source bitmaps. The 256 image is a PNG,
 * checked by decoding it and by outside tools. Further tests cover replacing files, permissions,
 * and leaving files untouched when writing fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <map>

#include "converter/icons/ico_writer.h"
#include "tests/converter/icons/icon_test_util.h"

using namespace icontest;

namespace {

// Entry and data order of the file, and the data size of each bitmap image (header, pixels, mask).
constexpr std::array<int32_t, 6> Order = {32, 48, 64, 128, 256, 16};
// Each size is 40 header bytes, N*N*4 pixel bytes and N mask rows of 32-bit words, e.g. 16: 40 +
// 1024 + 16*4 = 1128.
const std::map<int32_t, uint32_t> DibSize = {{16, 1128}, {32, 4264}, {48, 9640}, {64, 16936}, {128, 67624}};
// The standard eight-byte PNG signature that opens the 256 image's data.
const uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Byte and word fields are widened to uint32_t so each compares directly with unsigned literals.
struct TEntry {
  uint32_t Width, Height, Colors, Reserved, Planes, BitCount, Size, Offset;
};

std::vector<TEntry> Entries(const std::vector<uint8_t>& F) {
  std::vector<TEntry> E;
  // F.at throws on a file shorter than its count claims, so a truncated directory fails the test
  // instead of reading past the end.
  for (uint32_t I = 0; I < LE16(F, 4); ++I) {
    const size_t P = 6 + 16 * I;
    E.push_back({F.at(P), F.at(P + 1), F.at(P + 2), F.at(P + 3), LE16(F, P + 4), LE16(F, P + 6), LE32(F, P + 8),
                 LE32(F, P + 12)});
  }
  return E;
}

class IcoTest : public TIconFileTest {
 protected:
  void SetUp() override {
    TIconFileTest::SetUp();
    File = Path("icon.ico");
    // Seeding with N makes each size's pixels differ, so data written into the wrong slot is
    // caught.
    for (int32_t N : Order) Bitmaps[N] = MakeTestBitmap(N, N, uint32_t(N));
  }
  // Saves the six bitmaps, with Missing left out (0 for none), and returns the file.
  std::vector<uint8_t> Save(int32_t Missing = 0) {
    // Missing of 0 matches no size, so all six are passed.
    auto B = [&](int32_t N) { return N == Missing ? nullptr : Bitmaps[N].get(); };
    // Arguments go in ascending size, while the file must list them in Order.
    SaveIco(B(16), B(32), B(48), B(64), B(128), B(256), File);
    return ReadAll(File);
  }
  // The premultiplied pixels of the bitmap image at Offset, rows from the top.
  static std::vector<uint32_t> DibPixels(const std::vector<uint8_t>& F, uint32_t Offset, int32_t N) {
    std::vector<uint32_t> Pixels(size_t(N) * N);
    for (int32_t Row = 0; Row < N; ++Row)
      for (int32_t X = 0; X < N; ++X)
        Pixels[size_t(N - 1 - Row) * N + X] = GpPremultiply(LE32(F, Offset + 40 + (size_t(Row) * N + X) * 4));
    return Pixels;
  }

  std::map<int32_t, TBitmapPtr> Bitmaps;
  std::string File;
};

TEST_F(IcoTest, SixImagesInFileOrderWithTheirSizesAndOffsets) {
  const std::vector<uint8_t> F = Save();
  EXPECT_EQ(LE16(F, 0), 0u);
  EXPECT_EQ(LE16(F, 2), 1u);
  ASSERT_EQ(LE16(F, 4), 6u);
  const std::vector<TEntry> E = Entries(F);
  // The first data starts after the 6-byte header and six 16-byte entries: 6 + 96.
  uint32_t Offset = 102;
  for (size_t I = 0; I < Order.size(); ++I) {
    SCOPED_TRACE(Order[I]);
    const int32_t N = Order[I];
    // A size of 256 does not fit the one-byte field and is stored as 0.
    EXPECT_EQ(E[I].Width, N == 256 ? 0u : uint32_t(N));
    EXPECT_EQ(E[I].Height, E[I].Width);
    EXPECT_EQ(E[I].Colors, 0u);
    EXPECT_EQ(E[I].Reserved, 0u);
    EXPECT_EQ(E[I].Planes, 1u);
    EXPECT_EQ(E[I].BitCount, 32u);
    EXPECT_EQ(E[I].Offset, Offset);
    if (N == 256) {
      ASSERT_GT(E[I].Size, 8u);
      EXPECT_EQ(std::memcmp(&F.at(Offset), PngSignature, 8), 0);
    } else {
      EXPECT_EQ(E[I].Size, DibSize.at(N));
    }
    Offset += E[I].Size;
  }
  EXPECT_EQ(F.size(), Offset);
  // 98566 is 102 plus the 32, 48, 64 and 128 image sizes; the 16 image, written last, adds its
  // 1128.
  EXPECT_EQ(F.size(), 98566u + E[4].Size + 1128u);
}

TEST_F(IcoTest, BitmapImagesHaveADoubleHeightHeaderAndAZeroMask) {
  const std::vector<uint8_t> F = Save();
  for (const TEntry& E : Entries(F)) {
    if (E.Width == 0) continue;
    const int32_t N = int32_t(E.Width);
    SCOPED_TRACE(N);
    const uint32_t H = E.Offset;
    EXPECT_EQ(LE32(F, H), 40u);
    EXPECT_EQ(LE32(F, H + 4), uint32_t(N));
    // The height counts pixel rows plus mask rows, hence twice N.
    EXPECT_EQ(LE32(F, H + 8), uint32_t(2 * N));
    EXPECT_EQ(LE16(F, H + 12), 1u);
    EXPECT_EQ(LE16(F, H + 14), 32u);
    EXPECT_EQ(LE32(F, H + 16), 0u);
    // The image-size field covers pixels and mask, everything after the header.
    EXPECT_EQ(LE32(F, H + 20), E.Size - 40);
    // The last 16 header bytes (resolution and colour counts) must all be zero.
    for (uint32_t P = H + 24; P < H + 40; ++P) EXPECT_EQ(F[P], 0) << P - H;
    const size_t MaskStart = H + 40 + size_t(N) * N * 4;
    // The mask pads each row to whole 32-bit words: 48 pixels take 2 words, so 48*2*4 = 384 bytes.
    EXPECT_EQ(E.Size - (MaskStart - H), uint32_t(N) * ((N + 31) / 32) * 4);
    for (size_t P = MaskStart; P < H + E.Size; ++P) ASSERT_EQ(F[P], 0) << "mask byte " << P - MaskStart;
  }
}

TEST_F(IcoTest, PixelRowsRunBottomUpInStraightColour) {
  const std::vector<uint8_t> F = Save();
  const std::vector<TEntry> E = Entries(F);
  // The top-left pixel of the 16 image is the first pixel of its last row: B, G, R, A straight.
  const size_t LastRow = E[5].Offset + 40 + 15 * 16 * 4;
  // HalfRedStraight in byte order blue, green, red, alpha: 0, 0, 255, 128.
  EXPECT_EQ(std::vector<uint8_t>(&F[LastRow], &F[LastRow] + 4), (std::vector<uint8_t>{0, 0, 255, 128}));
  for (const TEntry& Entry : E) {
    if (Entry.Width == 0) continue;
    const int32_t N = int32_t(Entry.Width);
    EXPECT_EQ(DibPixels(F, Entry.Offset, N), PixelsOf(*Bitmaps[N])) << N;
  }
}

TEST_F(IcoTest, LargestImageIsThePngOfTheFilter) {
  const std::vector<uint8_t> F = Save();
  // Index 4 in Order is the 256 image.
  const TEntry E = Entries(F)[4];
  WriteAll(Path("256.png"), &F[E.Offset], E.Size);
  int32_t W = 0, H = 0;
  EXPECT_EQ(DecodePng(Path("256.png"), W, H), PixelsOf(*Bitmaps[256]));
}

TEST_F(IcoTest, NilBitmapLeavesOutItsEntryAndData) {
  for (int32_t Missing : Order) {
    SCOPED_TRACE(Missing);
    const std::vector<uint8_t> F = Save(Missing);
    ASSERT_EQ(LE16(F, 4), 5u);
    const std::vector<TEntry> E = Entries(F);
    // Five entries shift the first data to 6 + 80.
    uint32_t Offset = 6 + 5 * 16;
    size_t I = 0;
    for (int32_t N : Order) {
      if (N == Missing) continue;
      EXPECT_EQ(E[I].Width, N == 256 ? 0u : uint32_t(N));
      EXPECT_EQ(E[I].Offset, Offset);
      if (N != 256) {
        EXPECT_EQ(DibPixels(F, Offset, N), PixelsOf(*Bitmaps[N]));
      }
      Offset += E[I++].Size;
    }
    EXPECT_EQ(F.size(), Offset);
  }
}

TEST_F(IcoTest, BitmapOfAnotherSizeIsScaledIntoItsSlot) {
  // Left half opaque red, right half half-transparent blue: a reduction by two keeps the halves.
  auto TwoHalves = [](int32_t N) {
    TBitmapPtr B(Create<TpxBitmap>(N, N));
    for (int32_t Y = 0; Y < N; ++Y)
      for (int32_t X = 0; X < N; ++X) B->Bits()[size_t(Y) * N + X] = X < N / 2 ? 0xFFFF0000u : 0x80000080u;
    return B;
  };
  Bitmaps[32] = TwoHalves(64);
  Bitmaps[256] = TwoHalves(512);
  const std::vector<uint8_t> F = Save();
  const std::vector<TEntry> E = Entries(F);
  const std::vector<uint32_t> Expected32 = PixelsOf(*TwoHalves(32));
  EXPECT_EQ(DibPixels(F, E[0].Offset, 32), Expected32);
  WriteAll(Path("256.png"), &F[E[4].Offset], E[4].Size);
  int32_t W = 0, H = 0;
  EXPECT_EQ(DecodePng(Path("256.png"), W, H), PixelsOf(*TwoHalves(256)));
}

TEST_F(IcoTest, ReplacesAnExistingFileAndKeepsItsPermissions) {
  WriteAll(File, reinterpret_cast<const uint8_t*>("old"), 3);
  // Mode 0640 differs from what a new file gets, so keeping it shows the old file's mode carried
  // over.
  ASSERT_EQ(::chmod(File.c_str(), 0640), 0);
  const std::vector<uint8_t> F = Save();
  EXPECT_EQ(LE16(F, 4), 6u);
  struct stat St;
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  // A single name shows that no other file is left in the folder after the save.
  EXPECT_EQ(Listing(), std::vector<std::string>{"icon.ico"});
}

TEST_F(IcoTest, NewFileGetsTheUsualPermissions) {
  // With umask 022 a new file gets 0666 minus 022, that is 0644; the old mask is restored before
  // checking.
  const mode_t Mask = ::umask(022);
  Save();
  ::umask(Mask);
  struct stat St;
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0644u);
}

TEST_F(IcoTest, FileThatCannotBeCreatedRaisesAndLeavesNothing) {
  const std::string Missing = Path("no-such-folder/icon.ico");
  try {
    SaveIco(Bitmaps[16].get(), nullptr, nullptr, nullptr, nullptr, nullptr, Missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& E) {
    // The message ends in the system's error text for the missing folder.
    EXPECT_EQ(E.Message(), "Cannot write " + Missing + ": No such file or directory");
  }
  // A folder in the way of the file.
  std::filesystem::create_directory(Path("taken.ico"));
  EXPECT_THROW(SaveIco(Bitmaps[16].get(), nullptr, nullptr, nullptr, nullptr, nullptr, Path("taken.ico")),
               EFCreateError);
  // The directory in the way must survive the failed write.
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.ico")));
  EXPECT_EQ(Listing(), std::vector<std::string>{"taken.ico"});
}

TEST_F(IcoTest, FailureWhileMakingTheIconLeavesTheOldFile) {
  WriteAll(File, reinterpret_cast<const uint8_t*>("old"), 3);
  // This filter throws EWriteError when encoding, so the icon fails after the old file already
  // exists.
  DefaultFilterClass = &TFailingFilter::StaticClass();
  EXPECT_THROW(Save(), EWriteError);
  EXPECT_EQ(ReadAll(File), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Listing(), std::vector<std::string>{"icon.ico"});
}

// ---------------------------------------------------------------------------------------------
// Outside readers.

TEST_F(IcoTest, IcotoolListsAndExtractsAllSixImages) {
  SKIP_WITHOUT("icotool");
  Save();
  std::string Out;
  ASSERT_EQ(RunTool({"icotool", "-l", File}, &Out), 0) << Out;
  for (int32_t N : Order) {
    // icotool must list every size at 32 bits per pixel.
    const std::string Size = "--width=" + std::to_string(N) + " --height=" + std::to_string(N) + " --bit-depth=32";
    EXPECT_NE(Out.find(Size), std::string::npos) << Size << "\n" << Out;
  }
  const std::string OutDir = Path("extracted");
  std::filesystem::create_directory(OutDir);
  ASSERT_EQ(RunTool({"icotool", "-x", "-o", OutDir, File}, &Out), 0) << Out;
  int Found = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(OutDir)) {
    int32_t W = 0, H = 0;
    const std::vector<uint32_t> Pixels = DecodePng(Entry.path().string(), W, H);
    SCOPED_TRACE(Entry.path().filename().string());
    ASSERT_EQ(W, H);
    ASSERT_TRUE(Bitmaps.count(W));
    EXPECT_EQ(Pixels, PixelsOf(*Bitmaps[W]));
    // Each extracted PNG keeps the half-red top-left pixel of its source.
    EXPECT_EQ(GpUnpremultiply(Pixels.at(0)), HalfRedStraight);
    ++Found;
  }
  // Exactly six files are extracted, one per image.
  EXPECT_EQ(Found, 6);
}

TEST_F(IcoTest, PngcheckAcceptsTheEmbeddedPng) {
  SKIP_WITHOUT("pngcheck");
  const std::vector<uint8_t> F = Save();
  // Entry 4 holds the PNG data, which is written out on its own for pngcheck.
  const TEntry E = Entries(F)[4];
  WriteAll(Path("256.png"), &F[E.Offset], E.Size);
  std::string Out;
  EXPECT_EQ(RunTool({"pngcheck", Path("256.png")}, &Out), 0) << Out;
}

}  // namespace
