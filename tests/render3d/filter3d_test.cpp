/*
 * Tests the 3D image filter: the file types it lists, that it is the default 3D filter, and that
 * it loads the PNG a 2D bitmap saves to the same pixels. Each test builds its image in memory or
 * in a temporary directory, goes through the filter or a 3D bitmap, and checks the pixels, size or
 * change count. Unreadable data and an oversized image must both leave the target bitmap as it
 * was.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine2d/bitmap.h"
#include "host/streams.h"
#include "render3d/filter3d.h"
#include "render3d/render3d_module.h"

namespace {

class Filter3DTest : public ::testing::Test {
 protected:
  // The render module is started once for the whole suite and stopped after its last test.
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }

  // A 256 x 128 2D bitmap with distinct, partly transparent pixels, saved as PNG.
  static std::vector<uint8_t> MakePng(std::vector<uint32_t>& Pixels) {
    TpxBitmap* B = Create<TpxBitmap>(256, 128);
    for (int Y = 0; Y < 128; ++Y)
      for (int X = 0; X < 256; ++X) {
        // Alpha is (X + Y) mod 256 with the low bit set, so it is odd and at least 1: X = 0, Y = 0
        // gives 1, and X = 200, Y = 100 gives 45.
        uint32_t A = static_cast<uint32_t>((X + Y) & 0xFF) | 1;
        uint32_t C = A;  // premultiplied: a channel never exceeds its alpha
        // Red equals alpha, green is half of it and blue a third, so A = 9 packs to 0x09090403.
        B->Bits()[Y * 256 + X] = (A << 24) | (C << 16) | ((C / 2) << 8) | (C / 3);
      }
    Pixels.assign(B->Bits(), B->Bits() + 256 * 128);
    TMemoryStream S;
    B->SaveToStream(S);  // not opaque: PNG
    Free(B);
    return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size());
  }
};

TEST_F(Filter3DTest, FileTypesAndDefaultClass) {
  EXPECT_EQ(TolFilterGdiPlus().GetFileTypes(), "*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif");
  EXPECT_EQ(DefaultFilterClass3D, &TolFilterGdiPlus::StaticClass());
}

TEST_F(Filter3DTest, LoadingGivesTheSamePixelsAsThe2DBitmapAndOneChange) {
  std::vector<uint32_t> Expected;
  std::vector<uint8_t> Png = MakePng(Expected);
  TolBitmap* B = Create<TolBitmap>(1, 1);
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  TReadOnlyMemoryStream S(Png.data(), static_cast<int64_t>(Png.size()));
  TolFilterGdiPlus F;
  ASSERT_TRUE(F.LoadFromStream(S, B));
  EXPECT_EQ(B->Width(), 256);
  EXPECT_EQ(B->Height(), 128);
  EXPECT_EQ(std::vector<uint32_t>(B->Pixels(), B->Pixels() + 256 * 128), Expected);
  // A single load leaves the bitmap flagged for update and fires OnChange exactly once, not once
  // per step.
  EXPECT_TRUE(B->NeedUpdate());
  EXPECT_EQ(Changes, 1);

  // Through a file, and back out through the filter.
  char Dir[] = "/tmp/pictavo_filter3d_XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in Dir itself and returns null when it fails.
  ASSERT_NE(mkdtemp(Dir), nullptr);
  std::string Name = std::string(Dir) + "/x.png";
  F.SaveToFile(Name, B, "");
  TolBitmap* C = Create<TolBitmap>();
  ASSERT_TRUE(F.LoadFromFile(Name, C, 0));
  EXPECT_EQ(std::vector<uint32_t>(C->Pixels(), C->Pixels() + 256 * 128), Expected);
  TolPoint Size = F.GetImageSize(Name);
  EXPECT_EQ(Size.X, 256);
  EXPECT_EQ(Size.Y, 128);
  unlink(Name.c_str());
  rmdir(Dir);
  Free(C);
  Free(B);
}

TEST_F(Filter3DTest, DataThat2DFilterCannotReadLeavesTheBitmapAndReportsFailure) {
  TolBitmap* B = Create<TolBitmap>(4, 4);
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  const char Junk[] = "not an image at all";
  // sizeof counts the terminating null, so the stream holds 20 bytes.
  TReadOnlyMemoryStream S(Junk, sizeof Junk);
  EXPECT_FALSE(TolFilterGdiPlus().LoadFromStream(S, B));
  EXPECT_EQ(B->Width(), 4);
  EXPECT_EQ(Changes, 0);
  Free(B);
}

// A texture too large for a bitmap is refused from its header, naming it and its size: a 54-byte BMP
// that announces 20000 x 20000 pixels.
TEST_F(Filter3DTest, AnImageTooLargeForABitmapIsRefusedByNameAndLeavesTheBitmap) {
  std::vector<uint8_t> Bmp(54, 0);
  auto Put = [&](size_t At, uint32_t V) {
    for (int I = 0; I < 4; ++I) Bmp[At + I] = uint8_t(V >> (8 * I));
  };
  Bmp[0] = 'B', Bmp[1] = 'M';
  // Little-endian header fields: the file size and pixel offset are both 54, the info header is 40
  // bytes, and width and height are 20000 each. That is 400000000 pixels, above both limits in the
  // message.
  Put(2, 54), Put(10, 54), Put(14, 40), Put(18, 20000), Put(22, 20000);
  Bmp[26] = 1, Bmp[28] = 24;  // one plane, 24 bits
  char Dir[] = "/tmp/pictavo_filter3d_XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  const std::string Name = std::string(Dir) + "/huge.bmp";
  TMemoryStream M;
  M.WriteBuffer(Bmp.data(), int64_t(Bmp.size()));
  M.SaveToFile(Name);
  TolBitmap* B = Create<TolBitmap>(4, 4);
  try {
    // The file holds only the header, so the refusal has to come from the announced size.
    B->LoadFromFile(Name, 0);
    ADD_FAILURE() << "not refused";
  } catch (const EOutOfResources& E) {
    EXPECT_EQ(E.Message(), "Cannot load " + Name +
                               ": the image is 20000 x 20000 pixels, too large to use (at most 67108864 pixels and "
                               "16384 a side)");
  }
  EXPECT_EQ(B->Width(), 4);
  EXPECT_EQ(B->Height(), 4);
  unlink(Name.c_str());
  rmdir(Dir);
  Free(B);
}

TEST_F(Filter3DTest, TheBitmapStreamsItsPixelsThroughTheFilter) {
  std::vector<uint32_t> Expected;
  std::vector<uint8_t> Png = MakePng(Expected);
  TolBitmap* B = Create<TolBitmap>();
  TReadOnlyMemoryStream In(Png.data(), static_cast<int64_t>(Png.size()));
  B->LoadFromStream(In);
  TMemoryStream Out;
  B->SaveToStream(Out);
  // Rewound so the new bitmap reads the saved data from its start.
  Out.SetPosition(0);
  TolBitmap* C = Create<TolBitmap>(Out);
  EXPECT_EQ(std::vector<uint32_t>(C->Pixels(), C->Pixels() + 256 * 128), Expected);
  Free(C);
  Free(B);
}

}  // namespace
