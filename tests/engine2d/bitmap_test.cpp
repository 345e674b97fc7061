/*
 * Checks TpxBitmap: size limits, borrowed pixel buffers, premultiplied storage, assignment,
 * loading and saving through a filter class, its canvas and pixel operations. Each test installs
 * TRecordingFilter and TRecordingCanvas as the default classes through scoped globals, so every
 * load and save goes through the recording filter. The filter logs each call in its static Calls
 * list, which SetUp clears. Pixels are 32-bit ARGB words in row-major order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "recording_canvas.h"
#include "tests/capture_filer.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// An image filter of the tests' own. It writes and reads a small format: "IMG", width, height, then
// the pixels; and it remembers what each call was asked for.
class TRecordingFilter : public TpxFilter {
  DECLARE_CLASS(TRecordingFilter, TpxFilter)
 public:
  // One logged call: A, B and C hold numeric arguments (the rotate angle, or the maximum width and
  // height), and Flag holds the embedded-thumbnail choice.
  struct TCall {
    std::string What, Name, Format, Params;
    float A = 0, B = 0, C = 0;
    bool Flag = false;
  };
  // These are static because the bitmap creates its own filter instance. Tests read them
  // afterward, and SetUp resets them.
  static inline std::vector<TCall> Calls;
  // When false, both file loads return false without resizing the bitmap.
  static inline bool Succeed = true;

  bool LoadFromFile(const std::string& FileName, TpxBitmap* Bitmap, float RotateAngle) override {
    Calls.push_back({"LoadFromFile", FileName, "", "", RotateAngle});
    if (Succeed) Bitmap->SetSize(4, 2);
    return Succeed;
  }
  bool LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TpxBitmap* Bitmap, float MaxWidth,
                             float MaxHeight) override {
    Calls.push_back({"LoadThumbnailFromFile", FileName, "", "", MaxWidth, MaxHeight, 0, UseEmbedded});
    if (Succeed) Bitmap->SetSize(2, 2);
    return Succeed;
  }
  void SaveToFile(const std::string& FileName, TpxBitmap*, const std::string& Params) override {
    Calls.push_back({"SaveToFile", FileName, "", Params});
  }
  bool LoadFromStream(TStream& Stream, TpxBitmap* Bitmap) override {
    Calls.push_back({"LoadFromStream", "", "", ""});
    char Magic[3];
    int32_t W = 0, H = 0;
    // A wrong tag or a size that is not positive returns false before the bitmap is touched.
    if (Stream.Read(Magic, 3) != 3 || std::memcmp(Magic, "IMG", 3) != 0) return false;
    if (Stream.Read(&W, 4) != 4 || Stream.Read(&H, 4) != 4 || W <= 0 || H <= 0) return false;
    Bitmap->SetSize(W, H);  // a size beyond the bounds raises here
    // The byte count is computed in 64 bits so that W * H * 4 cannot overflow an int.
    Stream.ReadBuffer(Bitmap->Bits(), int64_t(W) * H * 4);
    return true;
  }
  // Writes the same layout LoadFromStream reads, so saved data round-trips.
  void SaveToStream(TStream& Stream, TpxBitmap* Bitmap, const std::string& Format, const std::string& Params) override {
    Calls.push_back({"SaveToStream", "", Format, Params});
    const int32_t W = Bitmap->Width(), H = Bitmap->Height();
    Stream.WriteBuffer("IMG", 3);
    Stream.WriteValue(W);
    Stream.WriteValue(H);
    Stream.WriteBuffer(Bitmap->Bits(), int64_t(W) * H * 4);
  }
};

class TpxBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TRecordingFilter::Calls.clear();
    TRecordingFilter::Succeed = true;
  }

  // The previous defaults return when the fixture is destroyed, so a test that nulls them (as
  // below) affects no other test.
  const TScopedGlobal<const TClassInfo*> FilterClass{DefaultFilterClass, &TRecordingFilter::StaticClass()};
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TRecordingCanvas>()};
};

using TBitmapPtr = TOwned<TpxBitmap>;
TBitmapPtr MakeBitmap(int32_t W, int32_t H) { return TBitmapPtr(Create<TpxBitmap>(W, H)); }

std::vector<uint32_t> Pixels(const TpxBitmap& B) { return {B.Bits(), B.Bits() + B.Width() * B.Height()}; }

// Counts handle releases; clearing the handle lets the test check that a resize drops it.
int GReleased = 0;
void CountRelease(TpxBitmap* B) {
  ++GReleased;
  B->SetHandle(nullptr);
}

// Both 0 and -3 become 1, and a new bitmap is flagged as needing an update. Setting the same size
// again raises no events and keeps the pixels.
TEST_F(TpxBitmapTest, SizesBelowOneBecomeOneAndAnUnchangedSizeKeepsThePixels) {
  auto B = MakeBitmap(0, -3);
  EXPECT_EQ(B->Width(), 1);
  EXPECT_EQ(B->Height(), 1);
  EXPECT_EQ(B->Bits()[0], 0u);
  EXPECT_TRUE(B->NeedUpdate());

  B->SetSize(3, 2);
  B->Bits()[5] = 0xFF123456;
  std::vector<std::string> Events;
  B->OnBeforeResize = [&](TObject*) { Events.push_back("before"); };
  B->OnResize = [&](TObject*) { Events.push_back("resize"); };
  B->SetSize(3, 2);
  EXPECT_EQ(B->Bits()[5], 0xFF123456u);
  EXPECT_TRUE(Events.empty());

  // A new size: the handle is released, the canvas freed and the pixels cleared.
  TpxCanvas* C = B->GetCanvas();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(B->GetCanvas(), C);
  // Any non-null pointer serves as the handle here.
  B->SetHandle(&Events);
  B->OnDestroyHandle = &CountRelease;
  GReleased = 0;
  B->SetSize(2, 3);
  // A real resize fires before-resize and then resize, releases the handle once, drops the canvas
  // and zeroes the 2x3 pixels.
  EXPECT_EQ(Events, (std::vector<std::string>{"before", "resize"}));
  EXPECT_EQ(GReleased, 1);
  EXPECT_EQ(B->Handle(), nullptr);
  EXPECT_EQ(B->Canvas(), nullptr);
  EXPECT_EQ(Pixels(*B), std::vector<uint32_t>(6, 0));
}

// Each rejected size raises EOutOfResources and leaves the 2x2 bitmap and its pixel as they were;
// a square with sides of 1 << 14 is rejected as well.
TEST_F(TpxBitmapTest, SizesBeyondTheBoundsRaiseAndLeaveTheBitmapAsItWas) {
  auto B = MakeBitmap(2, 2);
  B->Bits()[0] = 0xFFFFFFFF;
  const std::pair<int32_t, int32_t> Sizes[] = {
      {GpMaxSurfaceSide + 1, 1}, {1, GpMaxSurfaceSide + 1}, {1 << 14, 1 << 14}, {INT32_MAX, INT32_MAX}};
  for (auto [W, H] : Sizes) {
    EXPECT_THROW(B->SetSize(W, H), EOutOfResources) << W << "x" << H;
    EXPECT_EQ(B->Width(), 2);
    EXPECT_EQ(B->Bits()[0], 0xFFFFFFFFu);
  }
  EXPECT_THROW(Create<TpxBitmap>(INT32_MAX, 2), EOutOfResources);
  B->SetSize(GpMaxSurfaceSide, 1);  // the largest side is allowed
  EXPECT_EQ(B->Width(), GpMaxSurfaceSide);
}

// A bitmap over another object's pixels reads and writes them, canvas included, and never frees them: a
// new size gives it pixels of its own and leaves the others as they were (the sanitizer sees a wrong free).
TEST_F(TpxBitmapTest, ABitmapOverOtherPixelsUsesThemUntilItsSizeChanges) {
  // The pointer constructor borrows the buffer: row 2 of width 4 starts at offset 8, and the
  // canvas fill of (1, 1, 2, 2) writes Kept[5], at row 1, column 1.
  std::vector<uint32_t> Kept(4 * 3, 0xFF010203u);
  {
    TOwned<TpxBitmap> B(Create<TpxBitmap>(4, 3, Kept.data()));
    EXPECT_EQ(B->Bits(), Kept.data());
    EXPECT_EQ(B->GetScanLine(2), Kept.data() + 8);
    EXPECT_EQ(B->Bits()[11], 0xFF010203u) << "the pixels are not cleared";
    B->GetCanvas()->ClearRect(TpxRect{1, 1, 2, 2}, 0xFF0000FF);
    EXPECT_EQ(Kept[5], 0xFF0000FFu);
    // A new size gives the bitmap its own zeroed pixels; Kept keeps the values written earlier.
    B->SetSize(2, 2);
    EXPECT_NE(B->Bits(), Kept.data());
    EXPECT_EQ(Pixels(*B), std::vector<uint32_t>(4, 0));
  }
  {
    TOwned<TpxBitmap> B(Create<TpxBitmap>(4, 3, Kept.data()));
  }
  EXPECT_EQ(Kept[0], 0xFF010203u);
  EXPECT_EQ(Kept[5], 0xFF0000FFu);
  // A null buffer or a zero side raises EInvalidOperation, and an oversized width raises
  // EOutOfResources.
  EXPECT_THROW(Create<TpxBitmap>(4, 3, nullptr), EInvalidOperation);
  EXPECT_THROW(Create<TpxBitmap>(0, 3, Kept.data()), EInvalidOperation);
  EXPECT_THROW(Create<TpxBitmap>(INT32_MAX, 2, Kept.data()), EOutOfResources);
}

TEST_F(TpxBitmapTest, ClearStoresThePremultipliedColour) {
  struct TCase {
    TpxColor Color, Pixel;
  };
  // At alpha 0x80, 255 * 128 / 255 = 128 (0x80), 128 * 128 / 255 = 64.25 becomes 0x40, and 64 *
  // 128 / 255 = 32.1 becomes 0x20. Clear also sets NeedUpdate.
  const TCase Cases[] = {
      {0x00FF8040, 0},                    // transparent: all zero
      {0xFFFF8040, 0xFFFF8040},           // opaque: unchanged
      {0x80FF8040, 0x80804020},           // 255, 128, 64 times 128/255, truncated
      {0x01FFFFFF, 0x01010101},
  };
  for (const TCase& T : Cases) {
    auto B = MakeBitmap(2, 2);
    B->SetNeedUpdate(false);
    B->Clear(T.Color);
    EXPECT_EQ(Pixels(*B), std::vector<uint32_t>(4, T.Pixel)) << std::hex << T.Color;
    EXPECT_TRUE(B->NeedUpdate());
  }
}

// Assign copies size and pixels, fires OnChange once and sets NeedUpdate; an object that is not a
// bitmap raises EConvertError.
TEST_F(TpxBitmapTest, AssignCopiesSizeAndPixelsAndReportsTheChange) {
  auto Src = MakeBitmap(3, 1);
  Src->Bits()[2] = 0xFF00FF00;
  auto B = MakeBitmap(1, 1);
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  B->Assign(Src.get());
  EXPECT_EQ(B->Width(), 3);
  EXPECT_EQ(Pixels(*B), Pixels(*Src));
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(B->NeedUpdate());

  TpxFilter* NotABitmap = static_cast<TpxFilter*>(TRecordingFilter::StaticClass().Create(nullptr));
  EXPECT_THROW(B->Assign(NotABitmap), EConvertError);
  Free(NotABitmap);
}

// JPEG at "quality=100" is chosen only when every alpha is 255; alpha 254 at the last pixel
// already selects PNG with no parameters.
TEST_F(TpxBitmapTest, StreamsAsPngWhenAnyPixelIsNotOpaqueElseAsJpegAtFullQuality) {
  struct TCase {
    const char* Name;
    uint32_t Pixel;  // written at the last position; all others opaque
    const char* Format;
    const char* Params;
  };
  const TCase Cases[] = {
      {"all opaque", 0xFF000000, "jpeg", "quality=100"},
      {"alpha 254", 0xFEFEFEFE, "png", ""},
      {"transparent", 0x00000000, "png", ""},
  };
  for (const TCase& T : Cases) {
    auto B = MakeBitmap(3, 3);
    B->Clear(0xFF336699);
    B->Bits()[8] = T.Pixel;
    TRecordingFilter::Calls.clear();
    TMemoryStream S;
    B->SaveToStream(S);
    ASSERT_EQ(TRecordingFilter::Calls.size(), 1u) << T.Name;
    EXPECT_EQ(TRecordingFilter::Calls[0].Format, T.Format) << T.Name;
    EXPECT_EQ(TRecordingFilter::Calls[0].Params, T.Params) << T.Name;
  }
}

// The "PNG" property always has data. Reading it back through the filter recreates size and pixels
// and fires OnChange once; the stream constructor reads the same data.
TEST_F(TpxBitmapTest, ThePngPropertyIsAlwaysStoredAndReadsBackThroughTheFilter) {
  auto B = MakeBitmap(2, 1);
  B->Bits()[0] = 0x80402010;
  TCaptureFiler Filer;
  B->DefineProperties(&Filer);
  EXPECT_EQ(Filer.Name, "PNG");
  EXPECT_TRUE(Filer.HasData);
  TMemoryStream S;
  Filer.Write(S);

  auto Read = MakeBitmap(1, 1);
  int Changes = 0;
  Read->OnChange = [&](TObject*) { ++Changes; };
  TCaptureFiler ReadFiler;
  Read->DefineProperties(&ReadFiler);
  S.SetPosition(0);
  ReadFiler.Read(S);
  EXPECT_EQ(Read->Width(), 2);
  EXPECT_EQ(Pixels(*Read), Pixels(*B));
  EXPECT_EQ(Changes, 1);

  // A bitmap read straight from a stream.
  S.SetPosition(0);
  TBitmapPtr FromStream(Create<TpxBitmap>(S));
  EXPECT_EQ(Pixels(*FromStream), Pixels(*B));
}

// A wrong tag leaves the pixels and fires no OnChange. An oversized claimed size lets
// EOutOfResources escape, and the bitmap keeps its size and pixels.
TEST_F(TpxBitmapTest, DataTheFilterCannotUseLeavesTheBitmapUnchanged) {
  auto B = MakeBitmap(2, 2);
  B->Clear(0xFFFFFFFF);
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };

  TMemoryStream Garbage;
  Garbage.WriteBuffer("XYZ", 3);
  Garbage.SetPosition(0);
  B->LoadFromStream(Garbage);
  EXPECT_EQ(Pixels(*B), std::vector<uint32_t>(4, 0xFFFFFFFF));
  EXPECT_EQ(Changes, 0);

  // An image that claims a size beyond the bounds.
  TMemoryStream Huge;
  Huge.WriteBuffer("IMG", 3);
  Huge.WriteValue<int32_t>(100000);
  Huge.WriteValue<int32_t>(100000);
  Huge.SetPosition(0);
  EXPECT_THROW(B->LoadFromStream(Huge), EOutOfResources);
  EXPECT_EQ(B->Width(), 2);
  EXPECT_EQ(Pixels(*B), std::vector<uint32_t>(4, 0xFFFFFFFF));
  EXPECT_EQ(Changes, 0);
}

// The rotate angle, thumbnail bounds, embedded flag and save parameters reach the filter
// unchanged. Only the two successful loads fire OnChange, not the save. With Succeed false,
// neither load fires.
TEST_F(TpxBitmapTest, FileOperationsPassTheirArgumentsAndReportOnlySuccess) {
  auto B = MakeBitmap(1, 1);
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  B->LoadFromFile("a.png", 90);
  B->LoadThumbnailFromFile("b.png", 64, 32, false);
  B->SaveToFile("c.jpg", "quality=80");
  EXPECT_EQ(Changes, 2);
  ASSERT_EQ(TRecordingFilter::Calls.size(), 3u);
  const auto& L = TRecordingFilter::Calls[0];
  EXPECT_EQ(L.What + " " + L.Name, "LoadFromFile a.png");
  EXPECT_EQ(L.A, 90);
  const auto& T = TRecordingFilter::Calls[1];
  EXPECT_EQ(T.What + " " + T.Name, "LoadThumbnailFromFile b.png");
  EXPECT_EQ(T.A, 64);
  EXPECT_EQ(T.B, 32);
  EXPECT_FALSE(T.Flag);
  const auto& S = TRecordingFilter::Calls[2];
  EXPECT_EQ(S.What + " " + S.Name + " " + S.Params, "SaveToFile c.jpg quality=80");

  TRecordingFilter::Succeed = false;
  B->LoadFromFile("a.png", 0);
  B->LoadThumbnailFromFile("b.png", 1, 1, true);
  EXPECT_EQ(Changes, 2);
}

// With no default classes, stream and file operations and GetCanvas raise EInvalidOperation; a
// default class that is not a filter raises an Exception too.
TEST_F(TpxBitmapTest, WithoutDefaultClassesFiltersAndCanvasesRaise) {
  DefaultFilterClass = nullptr;
  DefaultCanvasClass = nullptr;
  auto B = MakeBitmap(1, 1);
  TMemoryStream S;
  EXPECT_THROW(B->SaveToStream(S), EInvalidOperation);
  EXPECT_THROW(B->LoadFromStream(S), EInvalidOperation);
  EXPECT_THROW(B->LoadFromFile("x.png", 0), EInvalidOperation);
  EXPECT_THROW(B->SaveToFile("x.png"), EInvalidOperation);
  EXPECT_THROW(B->GetCanvas(), EInvalidOperation);
  // A class that is not a filter.
  DefaultFilterClass = &TpxBitmap::StaticClass();
  EXPECT_THROW(B->SaveToStream(S), Exception);
}

// The canvas is bound to this bitmap, has its size, draws into its Bits, and logs only the
// identity SetMatrix after creation.
TEST_F(TpxBitmapTest, CanvasDrawsIntoThePixelsWithTheIdentityMatrix) {
  auto B = MakeBitmap(4, 3);
  auto* C = static_cast<TRecordingCanvas*>(B->GetCanvas());
  EXPECT_EQ(C->Bitmap(), B.get());
  EXPECT_EQ(C->Width(), 4);
  EXPECT_EQ(C->Height(), 3);
  EXPECT_EQ(C->BufferBits(), B->Bits());
  EXPECT_EQ(C->Log, std::vector<std::string>{"SetMatrix"});
  EXPECT_EQ(C->Matrix(), IdentityMatrix);
  C->ClearRect(TpxRect{1, 1, 2, 2}, 0xFF0000FF);
  EXPECT_EQ(B->Bits()[5], 0xFF0000FFu);
}

// Rows run from 0 to Height - 1; row 2 of width 5 starts at offset 10, and rows outside the bitmap
// give nullptr.
TEST_F(TpxBitmapTest, GetScanLineGivesRowsInsideTheBitmapOnly) {
  auto B = MakeBitmap(5, 3);
  EXPECT_EQ(B->GetScanLine(0), B->Bits());
  EXPECT_EQ(B->GetScanLine(2), B->Bits() + 10);
  EXPECT_EQ(B->GetScanLine(3), nullptr);
  EXPECT_EQ(B->GetScanLine(-1), nullptr);
}

// With three rows, rows 0 and 2 swap and the middle row stays; OnChange fires once.
TEST_F(TpxBitmapTest, FlipVerticalSwapsRowsAroundTheMiddle) {
  auto B = MakeBitmap(2, 3);
  for (int I = 0; I < 6; ++I) B->Bits()[I] = 0xFF000000u + I;
  int Changes = 0;
  B->OnChange = [&](TObject*) { ++Changes; };
  B->FlipVertical();
  EXPECT_EQ(Pixels(*B), (std::vector<uint32_t>{0xFF000004, 0xFF000005, 0xFF000002, 0xFF000003, 0xFF000000,
                                               0xFF000001}));
  EXPECT_EQ(Changes, 1);
}

// Alpha becomes 255 - alpha with the colour unpremultiplied first. For 0x80404040, 0x40
// unpremultiplies to about 127, and at the new alpha 127 it becomes 127 * 127 / 255 = 63 (0x3F).
// Opaque black turns transparent and transparent turns opaque black.
TEST_F(TpxBitmapTest, InvertAlphaWorksOnUnpremultipliedColours) {
  auto B = MakeBitmap(3, 1);
  B->Bits()[0] = 0xFF000000;  // opaque black
  B->Bits()[1] = 0;           // transparent
  B->Bits()[2] = 0x80404040;  // grey 127 at alpha 128
  B->InvertAlpha();
  EXPECT_EQ(Pixels(*B), (std::vector<uint32_t>{0, 0xFF000000, 0x7F3F3F3F}));
  B->InvertAlpha();
  EXPECT_EQ(B->Bits()[0], 0xFF000000u);
  EXPECT_EQ(B->Bits()[1], 0u);
}

// The new colour is premultiplied by each pixel's alpha: red at alpha 0x80 becomes 0x80800000, and
// transparent pixels stay 0.
TEST_F(TpxBitmapTest, FillKeepAlphaRecoloursAndKeepsEachPixelsAlpha) {
  auto B = MakeBitmap(4, 1);
  B->Bits()[0] = 0;
  B->Bits()[1] = 0xFF123456;
  B->Bits()[2] = 0x80404040;
  B->Bits()[3] = 0x80000000;
  B->SetNeedUpdate(false);
  B->FillKeepAlpha(0xFFFF0000);
  EXPECT_EQ(Pixels(*B), (std::vector<uint32_t>{0, 0xFFFF0000, 0x80800000, 0x80800000}));
  EXPECT_TRUE(B->NeedUpdate());
  // The colour's own alpha multiplies: 128 x 128 / 255 = 64.
  B->FillKeepAlpha(0x80FF0000);
  EXPECT_EQ(B->Bits()[2], 0x40400000u);
}

// The mask uses the bitmap's width; entry (x, y) fades pixel (x + 3, y + 0) by 255 minus the mask
// value, so 128 turns 0xFF into 0x7F. Entries that land outside the bitmap are skipped.
TEST_F(TpxBitmapTest, ApplyMaskFadesByTheShiftedMaskAndLeavesPixelsWithoutMask) {
  auto B = MakeBitmap(5, 2);
  B->Clear(0xFFFFFFFF);
  std::vector<uint8_t> Mask(10, 0);
  Mask[0] = 255;  // (0, 0): clears pixel (3, 0)
  Mask[1] = 128;  // (1, 0): halves pixel (4, 0)
  Mask[4] = 255;  // (4, 0): pixel (7, 0) does not exist
  B->ApplyMask(Mask, 3, 0);
  const std::vector<uint32_t> Expected{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x7F7F7F7F,
                                       0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(Pixels(*B), Expected);
  // A short mask is read only as far as it goes.
  B->ApplyMask(std::vector<uint8_t>(3, 255), 0, 0);
  EXPECT_EQ(B->Bits()[2], 0u);
  EXPECT_EQ(B->Bits()[5], 0xFFFFFFFFu);
  // Shifts at the ends of the integer range do not overflow.
  B->ApplyMask(Mask, INT32_MIN, INT32_MAX);
  EXPECT_EQ(B->Bits()[5], 0xFFFFFFFFu);

  // AlphaMask lists each pixel's alpha in row-major order.
  EXPECT_EQ(B->AlphaMask(), (std::vector<uint8_t>{0, 0, 0, 0, 0x7F, 255, 255, 255, 255, 255}));
}

}  // namespace
