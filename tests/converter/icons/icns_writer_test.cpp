/*
 * Checks the ICNS writer in three layers: PackIcnsBytes's run-length packing against exact bytes
 * and a local Unpack, then whole files from SaveIcns parsed with Elements and Boxes, then outside
 * tools where they are installed. The IcnsTest fixture makes bitmaps of 16, 32, 48, 128 and 256
 * pixels in SetUp, and Save writes them all to icon.icns and reads the file back. The parsed files
 * are checked for element order and lengths, colour planes and masks, and the JP2 boxes inside
 * ic08. Failure paths cover an encoder that refuses, a missing bitmap and a missing folder.
 * TearDown puts back IcnsJ2KEncoder, which one test replaces.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <sstream>

#include "converter/icons/icns_writer.h"
#include "host/streams.h"
#include "tests/converter/icons/icon_test_util.h"

using namespace icontest;

namespace {

using TBytes = std::vector<uint8_t>;

// Reverses the run-length packing; Ok is false when the data is not well formed.
TBytes Unpack(const uint8_t* P, size_t N, size_t Expected, bool& Ok) {
  // A control byte C below 128 is followed by C + 1 literal bytes; from 128 up, the next byte
  // repeats C - 125 times, so {135, 5} gives ten 5s and 255 gives a run of 130.
  TBytes Out;
  size_t I = 0;
  Ok = true;
  while (I < N && Out.size() < Expected) {
    const uint8_t C = P[I++];
    if (C < 128) {
      // A literal longer than the data ends the loop, and the size check below then sets Ok to
      // false.
      if (I + C + 1 > N) break;
      Out.insert(Out.end(), P + I, P + I + C + 1);
      I += C + 1;
    } else {
      if (I >= N) break;
      Out.insert(Out.end(), size_t(C) - 125, P[I++]);
    }
  }
  Ok = Out.size() == Expected;
  return Out;
}

TBytes Pack(const TBytes& In) {
  // Twice the input size leaves room for the output; PackIcnsBytes sets Length, and the buffer is
  // cut down to it.
  TBytes Out(2 * In.size());
  int32_t Length = -1;
  PackIcnsBytes(In.data(), int32_t(In.size()), Out.data(), Length);
  Out.resize(size_t(Length));
  return Out;
}

TBytes Repeat(size_t N, uint8_t B) { return TBytes(N, B); }

struct TPackCase {
  const char* Name;
  TBytes In, Out;
};

TEST(PackIcnsBytes, PacksRunsAndLiteralStretches) {
  // In the expected bytes a literal stretch stops one byte short, and its last byte becomes a
  // one-byte literal; 300 zeros become runs of 130, 130 and 165 - 125 = 40.
  const TPackCase Cases[] = {
      {"run inside literals", {1, 2, 3, 3, 3, 3, 4}, {0, 1, 0, 2, 129, 3, 0, 4}},
      {"literal to the end", {1, 2, 3, 4, 5}, {3, 1, 2, 3, 4, 0, 5}},
      {"ten equal", Repeat(10, 5), {135, 5}},
      {"shortest run", {9, 9, 9}, {128, 9}},
      {"pair", {9, 9}, {0, 9, 0, 9}},
      {"single", {7}, {0, 7}},
      {"300 zeros", Repeat(300, 0), {255, 0, 255, 0, 165, 0}},
      {"131 equal", Repeat(131, 4), {255, 4, 0, 4}},
      {"transparent 16 x 16 plane", Repeat(256, 0), {255, 0, 251, 0}},
      {"ten different", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10}},
  };
  for (const TPackCase& C : Cases) EXPECT_EQ(Pack(C.In), C.Out) << C.Name;
}

TEST(PackIcnsBytes, LongLiteralStretchesSplitAt128) {
  TBytes In(300);
  // Stepping by 7 mod 251 makes neighbours differ, so the 300 bytes have no runs and split into
  // literals of 128, 128 and 44.
  for (size_t I = 0; I < In.size(); ++I) In[I] = uint8_t(I * 7 % 251);
  const TBytes Out = Pack(In);
  ASSERT_GE(Out.size(), 129u + 129u);
  EXPECT_EQ(Out[0], 127);
  // The second control byte sits at 1 + 128 = 129.
  EXPECT_EQ(Out[129], 127);
  bool Ok = false;
  EXPECT_EQ(Unpack(Out.data(), Out.size(), In.size(), Ok), In);
}

TEST(PackIcnsBytes, UnpacksToTheInputAndStaysWithinItsBound) {
  std::mt19937 Rng(12345);
  for (int Trial = 0; Trial < 200; ++Trial) {
    // Planes of 128 x 128 at most, mixing noise with runs of every length.
    TBytes In;
    // Up to 16384 bytes, one 128 x 128 plane.
    const size_t N = 1 + Rng() % 16384;
    while (In.size() < N) {
      const size_t Len = 1 + Rng() % (Rng() % 2 ? 4 : 200);
      const uint8_t B = uint8_t(Rng() % 3);
      // Three bytes in four take B, from 0 to 2, and the rest are random; stretches are 1 to 4
      // bytes or up to 200.
      for (size_t I = 0; I < Len && In.size() < N; ++I) In.push_back(Rng() % 4 ? B : uint8_t(Rng()));
    }
    const TBytes Out = Pack(In);
    // The bound allows one control byte for every 128 input bytes, plus one.
    ASSERT_LE(Out.size(), In.size() + In.size() / 128 + 1) << Trial;
    bool Ok = false;
    ASSERT_EQ(Unpack(Out.data(), Out.size(), In.size(), Ok), In) << Trial;
  }
}

// ---------------------------------------------------------------------------------------------
// The file.

struct TElement {
  std::string Type;
  size_t Offset;  // of the data, after the 8-byte header
  uint32_t Length;
};

std::vector<TElement> Elements(const TBytes& F) {
  std::vector<TElement> E;
  // Past the 8-byte file header, each element holds a 4-character type and then a big-endian
  // length that counts its own 8-byte header; a length below 8 ends the walk, since P would
  // otherwise stop moving.
  for (size_t P = 8; P + 8 <= F.size();) {
    const uint32_t Length = BE32(F, P + 4);
    if (Length < 8) break;
    E.push_back({Text4(F, P), P + 8, Length});
    P += Length;
  }
  return E;
}

struct TSize {
  int32_t N;
  const char* Color;
  const char* Mask;
};
// Colour and mask element types for each plane size, in the order they appear in the file.
constexpr TSize PlaneSizes[] = {
    {16, "is32", "s8mk"}, {32, "il32", "l8mk"}, {48, "ih32", "h8mk"}, {128, "it32", "t8mk"}};

class IcnsTest : public TIconFileTest {
 protected:
  void SetUp() override {
    TIconFileTest::SetUp();
    File = Path("icon.icns");
    for (int32_t N : {16, 32, 48, 128, 256}) Bitmaps[N] = MakeTestBitmap(N, N, uint32_t(N));
  }
  void TearDown() override {
    // Puts back the real JPEG 2000 encoder after a test that swaps it.
    IcnsJ2KEncoder = &EncodeJ2K;
    TIconFileTest::TearDown();
  }
  TBytes Save() {
    SaveIcns(Bitmaps[16].get(), Bitmaps[32].get(), Bitmaps[48].get(), Bitmaps[128].get(), Bitmaps[256].get(), File);
    return ReadAll(File);
  }
  // The JP2 file inside the ic08 element.
  TBytes Jp2Of(const TBytes& F) {
    // Returns the ic08 data without its header, or an empty vector if there is no ic08 element.
    for (const TElement& E : Elements(F))
      if (E.Type == "ic08") return TBytes(F.begin() + long(E.Offset), F.begin() + long(E.Offset + E.Length - 8));
    return {};
  }

  std::map<int32_t, TBitmapPtr> Bitmaps;
  std::string File;
};

TEST_F(IcnsTest, NineElementsInOrderWithTheirLengths) {
  const TBytes F = Save();
  ASSERT_GE(F.size(), 8u);
  EXPECT_EQ(Text4(F, 0), "icns");
  // The header's length field counts the whole file, and the eight element lengths plus 8 add up
  // to it too.
  EXPECT_EQ(BE32(F, 4), F.size());
  const std::vector<TElement> E = Elements(F);
  std::vector<std::string> Types;
  size_t Sum = 8;
  for (const TElement& X : E) {
    Types.push_back(X.Type);
    Sum += X.Length;
  }
  EXPECT_EQ(Types, (std::vector<std::string>{"is32", "s8mk", "il32", "l8mk", "ih32", "h8mk", "it32", "t8mk", "ic08"}));
  EXPECT_EQ(Sum, F.size());
  ASSERT_EQ(E.size(), 9u);
  // Mask elements (odd indexes) are not packed: one byte per pixel, so the 16 mask is 8 + 256 =
  // 264 bytes.
  for (size_t I = 0; I < 4; ++I) EXPECT_EQ(E[2 * I + 1].Length, 8u + uint32_t(PlaneSizes[I].N * PlaneSizes[I].N));
  EXPECT_EQ(BE32(F, E[6].Offset), 0u) << "it32 starts with four zero bytes";
  const TBytes Jp2 = Jp2Of(F);
  EXPECT_EQ(E[8].Length, 8 + Jp2.size());
  // The JP2 data starts with its 12-byte signature box.
  EXPECT_EQ(TBytes(Jp2.begin(), Jp2.begin() + 12), (TBytes{0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 135, 10}));
}

TEST_F(IcnsTest, PlanesHoldStraightColoursAndTheMaskTheAlpha) {
  const TBytes F = Save();
  const std::vector<TElement> E = Elements(F);
  ASSERT_EQ(E.size(), 9u);
  for (size_t I = 0; I < 4; ++I) {
    const TSize S = PlaneSizes[I];
    SCOPED_TRACE(S.Color);
    const size_t Pixels = size_t(S.N) * S.N;
    // it32 data starts with four zero bytes before the packed planes.
    const size_t Skip = S.N == 128 ? 4 : 0;
    const uint8_t* Data = &F[E[2 * I].Offset + Skip];
    const size_t Size = E[2 * I].Length - 8 - Skip;
    bool Ok = false;
    // The packed colour data unpacks to three whole planes: all the reds, then the greens, then
    // the blues.
    const TBytes Planes = Unpack(Data, Size, 3 * Pixels, Ok);
    ASSERT_TRUE(Ok);
    const uint8_t* Mask = &F[E[2 * I + 1].Offset];
    // Straight red at half opacity in the top-left pixel.
    EXPECT_EQ(Planes[0], 255);
    EXPECT_EQ(Planes[Pixels], 0);
    EXPECT_EQ(Planes[2 * Pixels], 0);
    EXPECT_EQ(Mask[0], 128);
    std::vector<uint32_t> Pixels32(Pixels);
    // Rebuilding each pixel with the mask as alpha and premultiplying must give the bitmap's
    // pixels back, so the planes hold straight colour.
    for (size_t P = 0; P < Pixels; ++P)
      Pixels32[P] = GpPremultiply(uint32_t(Mask[P]) << 24 | uint32_t(Planes[P]) << 16 |
                                  uint32_t(Planes[Pixels + P]) << 8 | Planes[2 * Pixels + P]);
    EXPECT_EQ(Pixels32, PixelsOf(*Bitmaps[S.N]));
  }
}

TEST(IcnsElement, TransparentSixteenPacksToFourBytesAPlane) {
  TBitmapPtr B(Create<TpxBitmap>(16, 16));
  const TBytes E = MakeIcnsElement16(B.get());
  // Each zero plane packs to runs of 130 and 126 (255, 0, 251, 0), so is32 is 8 + 12 = 20 bytes,
  // and s8mk is 8 + 256 = 264, which is 0x108.
  TBytes Expected = {'i', 's', '3', '2', 0, 0, 0, 20, 255, 0, 251, 0, 255, 0, 251, 0, 255, 0, 251, 0,
                     's', '8', 'm', 'k', 0, 0, 1, 8};
  Expected.resize(Expected.size() + 256, 0);
  EXPECT_EQ(E, Expected);
}

TEST(IcnsElement, LargestImageBecomesAnIc08Element) {
  TBitmapPtr B = MakeTestBitmap(256, 256);
  const TBytes E = MakeIcnsElement256(B.get());
  ASSERT_GT(E.size(), 20u);
  EXPECT_EQ(Text4(E, 0), "ic08");
  EXPECT_EQ(BE32(E, 4), E.size());
}

// The boxes of a box list: type, then the content's offset and length.
struct TBox {
  std::string Type;
  size_t Offset, Length;
};
// Unlike ICNS elements, a JP2 box gives its length first and then its type; a box shorter than 8
// bytes or running past To ends the list.
std::vector<TBox> Boxes(const TBytes& D, size_t From, size_t To) {
  std::vector<TBox> R;
  while (From + 8 <= To) {
    const size_t Length = BE32(D, From);
    if (Length < 8 || From + Length > To) break;
    R.push_back({Text4(D, From + 4), From + 8, Length - 8});
    From += Length;
  }
  return R;
}

TEST_F(IcnsTest, Jp2CarriesSrgbAndMarksTheFourthComponentAsOpacity) {
  const TBytes J = Jp2Of(Save());
  const std::vector<TBox> Top = Boxes(J, 0, J.size());
  ASSERT_EQ(Top.size(), 4u);
  EXPECT_EQ(Top[0].Type, "jP  ");
  EXPECT_EQ(Top[1].Type, "ftyp");
  // The ftyp content is brand 'jp2 ', minor version 0, then 'jp2 ' as the one compatible brand.
  EXPECT_EQ(TBytes(J.begin() + long(Top[1].Offset), J.begin() + long(Top[1].Offset + Top[1].Length)),
            (TBytes{'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}));
  EXPECT_EQ(Top[2].Type, "jp2h");
  EXPECT_EQ(Top[3].Type, "jp2c");
  EXPECT_EQ(Top[3].Offset + Top[3].Length, J.size());

  // jp2h must hold exactly ihdr, colr and cdef, in that order.
  const std::vector<TBox> Header = Boxes(J, Top[2].Offset, Top[2].Offset + Top[2].Length);
  ASSERT_EQ(Header.size(), 3u);
  EXPECT_EQ(Header[0].Type, "ihdr");
  const size_t I = Header[0].Offset;
  EXPECT_EQ(BE32(J, I), 256u);      // height
  EXPECT_EQ(BE32(J, I + 4), 256u);  // width
  EXPECT_EQ(BE16(J, I + 8), 4u);    // components
  EXPECT_EQ(TBytes(J.begin() + long(I + 10), J.begin() + long(I + 14)), (TBytes{7, 7, 0, 0}));
  EXPECT_EQ(Header[1].Type, "colr");
  const size_t C = Header[1].Offset;
  // Method 1 (an enumerated colourspace), with value 16, which the test name ties to sRGB.
  EXPECT_EQ(TBytes(J.begin() + long(C), J.begin() + long(C + 7)), (TBytes{1, 0, 0, 0, 0, 0, 16}));
  EXPECT_EQ(Header[2].Type, "cdef");
  const size_t D = Header[2].Offset;
  // A 2-byte count, then 6 bytes for each of the four channels: channel number, type and
  // association.
  ASSERT_EQ(Header[2].Length, 2u + 4 * 6);
  EXPECT_EQ(BE16(J, D), 4u);
  // Channels 0 to 2 are colour, tied to colours 1 to 3, and channel 3 has type 1 and association
  // 0, the opacity of the whole image.
  const std::array<std::array<uint32_t, 3>, 4> Channels = {{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}};
  for (size_t K = 0; K < 4; ++K)
    EXPECT_EQ((std::array<uint32_t, 3>{BE16(J, D + 2 + 6 * K), BE16(J, D + 4 + 6 * K), BE16(J, D + 6 + 6 * K)}),
              Channels[K])
        << K;
}

TEST(EncodeJ2K, ImageTheCodecRefusesWritesNothing) {
  // Six resolution levels need at least 32 pixels a side.
  TBitmapPtr B = MakeTestBitmap(16, 16);
  // A refusal leaves the stream empty.
  TMemoryStream S;
  EXPECT_FALSE(EncodeJ2K(B.get(), S));
  EXPECT_EQ(S.Size(), 0);
}

TEST_F(IcnsTest, EncoderFailureRaisesAndLeavesTheOldFile) {
  // A file already on disk must survive a failed save untouched, and no other file may be left
  // beside it.
  WriteAll(File, reinterpret_cast<const uint8_t*>("old"), 3);
  IcnsJ2KEncoder = [](TpxBitmap*, TStream&) { return false; };
  EXPECT_THROW(Save(), EIcnsError);
  EXPECT_EQ(ReadAll(File), (TBytes{'o', 'l', 'd'}));
  EXPECT_EQ(Listing(), std::vector<std::string>{"icon.icns"});
}

TEST_F(IcnsTest, MissingBitmapOrFolderRaisesAndWritesNothing) {
  // A null 48 bitmap raises EInvalidOperation, a path in a missing folder raises EFCreateError,
  // and neither leaves a file.
  EXPECT_THROW(SaveIcns(Bitmaps[16].get(), Bitmaps[32].get(), nullptr, Bitmaps[128].get(), Bitmaps[256].get(), File),
               EInvalidOperation);
  EXPECT_THROW(SaveIcns(Bitmaps[16].get(), Bitmaps[32].get(), Bitmaps[48].get(), Bitmaps[128].get(),
                        Bitmaps[256].get(), Path("no-such-folder/icon.icns")),
               EFCreateError);
  EXPECT_TRUE(Listing().empty());
}

// ---------------------------------------------------------------------------------------------
// Outside readers.

TEST_F(IcnsTest, Icns2pngListsAndExtractsEveryImage) {
  // Skips the test when icns2png is not installed.
  SKIP_WITHOUT("icns2png");
  Save();
  std::string Out;
  ASSERT_EQ(RunTool({"icns2png", "-l", File}, &Out), 0) << Out;
  for (const char* Type : {"is32", "s8mk", "il32", "l8mk", "ih32", "h8mk", "it32", "t8mk", "ic08"})
    EXPECT_NE(Out.find(std::string("'") + Type + "'"), std::string::npos) << Type << "\n" << Out;
  EXPECT_NE(Out.find("9 elements total"), std::string::npos) << Out;
  const std::string OutDir = Path("extracted");
  std::filesystem::create_directory(OutDir);
  ASSERT_EQ(RunTool({"icns2png", "-x", "-o", OutDir, File}, &Out), 0) << Out;
  std::vector<int32_t> Sizes;
  // Every extracted PNG must be square, match a bitmap size and equal its pixels; Sizes is sorted
  // because directory order is not fixed.
  for (const auto& Entry : std::filesystem::directory_iterator(OutDir)) {
    int32_t W = 0, H = 0;
    const std::vector<uint32_t> Pixels = DecodePng(Entry.path().string(), W, H);
    SCOPED_TRACE(Entry.path().filename().string());
    ASSERT_EQ(W, H);
    ASSERT_TRUE(Bitmaps.count(W));
    EXPECT_EQ(Pixels, PixelsOf(*Bitmaps[W]));
    EXPECT_EQ(GpUnpremultiply(Pixels.at(0)), HalfRedStraight);
    Sizes.push_back(W);
  }
  std::sort(Sizes.begin(), Sizes.end());
  EXPECT_EQ(Sizes, (std::vector<int32_t>{16, 32, 48, 128, 256}));
}

// The ic08 image must come back pixel for pixel, so the encoding is lossless.
TEST_F(IcnsTest, OpjDecompressRestoresTheLargestImageExactly) {
  SKIP_WITHOUT("opj_decompress");
  const TBytes J = Jp2Of(Save());
  WriteAll(Path("256.jp2"), J.data(), J.size());
  std::string Out;
  ASSERT_EQ(RunTool({"opj_decompress", "-i", Path("256.jp2"), "-o", Path("256.png")}, &Out), 0) << Out;
  int32_t W = 0, H = 0;
  const std::vector<uint32_t> Pixels = DecodePng(Path("256.png"), W, H);
  EXPECT_EQ(W, 256);
  EXPECT_EQ(Pixels, PixelsOf(*Bitmaps[256]));
  ASSERT_FALSE(Pixels.empty());
  EXPECT_EQ(GpUnpremultiply(Pixels[0]), HalfRedStraight);
}

}  // namespace
