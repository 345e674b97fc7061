/*
 * Tests TolBitmap's zero-clamped sizes, pixel mapping, the canvas it makes on demand, OnChange
 * notices, the PNG property, and the registry that finds bitmaps by name. The TolBitmapTest
 * fixture installs TQuietCanvas3D as the default canvas class, so GetCanvas works without a
 * device. TQuietCanvas3D's Alive counter lets TearDown check that every canvas a bitmap made was
 * freed with it. TTestFilter3D's Saves log records the format and parameters of each image save,
 * so the tests can check which encoding a bitmap chose. NamedBitmapTest checks after each test
 * that no registry entry outlives its holder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine2d/bitmap.h"
#include "host/streaming.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"
#include "scene3d/mesh_data.h"
#include "test_filter3d.h"
#include "tests/capture_filer.h"

namespace {

// A canvas that draws nothing; it counts the canvases alive.
class TQuietCanvas3D : public TolCanvas {
  DECLARE_CLASS(TQuietCanvas3D, TolCanvas)
 public:
  // Shared by all instances. SetUp resets it, and TearDown and the resize tests expect it to be
  // zero once every bitmap has dropped its canvas.
  static inline int Alive = 0;
  explicit TQuietCanvas3D(TolBitmap* ABitmap) : TolCanvas(ABitmap) { ++Alive; }
  // The window constructor also counts, so Alive tracks canvases made by either path.
  TQuietCanvas3D(TolWindowHandle H, int32_t W, int32_t Ht, bool T, TolQuality Q) : TolCanvas(H, W, Ht, T, Q) {
    ++Alive;
  }
  ~TQuietCanvas3D() override { --Alive; }
  // Every drawing hook does nothing and both projections are identity. These tests check only how
  // bitmaps and canvases keep track of each other.
  void ApplyState(TolCanvasState) override {}
  void SetProjection(TolCanvasState) override {}
  TolMatrix GetProjectionMatrix() override { return IdentityMatrix3D; }
  TolMatrix GetScreenProjectionMatrix() override { return IdentityMatrix3D; }
  void Clear(TolColor) override {}
  void CopyBits(int32_t, int32_t, uint32_t*) override {}
  void DrawLine(const TolVector&, const TolVector&, float) override {}
  void PrimitiveHook(const TolVector&, const TolVector&, float) override {}
  void DrawCube(const TolVector&, const TolVector&, float) override {}
  void FillCube(const TolVector&, const TolVector&, float) override {}
  void FillMesh(const TolVector&, const TolVector&, TolMeshData*, float) override {}
  void FillTriangles(std::span<const TolColorTexVertexNormal>, std::span<const uint16_t>, float) override {}
  void FillPolygon(const TolVector&, const TolVector&, const TpxRect&, std::span<const TpxPoint>, float) override {}
  void FillText(const std::u16string&, float, float, float) override {}
  TolPoint MeasureText(const std::u16string&) override { return TolPoint{}; }
};

// Fixture for TolBitmap. Each test starts with Alive at zero and must free every bitmap, so its
// canvases are gone by TearDown.
class TolBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a default class, GetCanvas throws EInvalidOperation, as the end of the resize test
    // shows.
    DefaultCanvasClass3D = CanvasClassOf3D<TQuietCanvas3D>();
    TQuietCanvas3D::Alive = 0;
  }
  void TearDown() override {
    // Cleared so the global does not keep pointing at this file's canvas class after the test.
    DefaultCanvasClass3D = nullptr;
    EXPECT_EQ(TQuietCanvas3D::Alive, 0);
  }

  // The lambda captures Changes by reference, so the bitmap must be freed before the caller's
  // counter goes out of scope. Every test here frees it first.
  static TolBitmap* Counted(int32_t W, int32_t H, int& Changes) {
    auto* B = Create<TolBitmap>(W, H);
    B->OnChange = [&Changes](TObject*) { ++Changes; };
    return B;
  }

  TTestFilterScope Filter;
};

// Negative sides clamp to zero: -5x10 becomes 0x10 and 3x-1 becomes 3x0. Any zero side leaves no
// pixels, so Map returns false and sets a null pointer. Only 3x2 maps, and all six of its pixels
// start at zero. Every new bitmap starts out needing an update.
TEST_F(TolBitmapTest, SizesBelowZeroBecomeZeroAndNoAreaMeansNoPixels) {
  struct {
    int32_t W, H, WantW, WantH;
    bool HasPixels;
  } Cases[] = {{-5, 10, 0, 10, false}, {0, 0, 0, 0, false}, {3, -1, 3, 0, false}, {3, 2, 3, 2, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.W << " x " << C.H);
    auto* B = Create<TolBitmap>(C.W, C.H);
    EXPECT_EQ(B->Width(), C.WantW);
    EXPECT_EQ(B->Height(), C.WantH);
    EXPECT_TRUE(B->NeedUpdate());
    // A non-null start value, so the check below proves that Map itself nulls the pointer when
    // there are no pixels.
    uint32_t* P = reinterpret_cast<uint32_t*>(1);
    EXPECT_EQ(B->Map(P, false), C.HasPixels);
    EXPECT_EQ(P != nullptr, C.HasPixels);
    // The HasPixels guard keeps the loop from reading through the null pointer.
    for (int I = 0; C.HasPixels && I < C.W * C.H; ++I) EXPECT_EQ(P[I], 0u);
    Free(B);
  }
  // A size whose pixel buffer cannot be allocated must surface as EOutOfResources, not as a crash.
  EXPECT_THROW(Create<TolBitmap>(100000, 100000), EOutOfResources);
}

// SetSize to the current size changes nothing: the canvas, the pixels and the cleared update flag
// all stay. A new size reallocates zeroed pixels, frees the canvas so Alive drops to zero, and
// marks the bitmap for update.
TEST_F(TolBitmapTest, ResizingClearsPixelsAndDropsTheCanvasButTheSameSizeKeepsBoth) {
  auto* B = Create<TolBitmap>(2, 2);
  // Index 3 is the last pixel of the 2x2 bitmap.
  B->Pixels()[3] = 0xFF112233;
  TolCanvas* C = B->GetCanvas();
  ASSERT_NE(C, nullptr);
  // The second GetCanvas returns the canvas the first one made instead of making another.
  EXPECT_EQ(B->GetCanvas(), C);
  EXPECT_EQ(C->Bitmap(), B);
  // Cleared so the same-size check below can show that SetSize leaves the flag alone.
  B->SetNeedUpdate(false);

  B->SetSize(2, 2);
  EXPECT_EQ(B->Canvas(), C);
  EXPECT_EQ(B->Pixels()[3], 0xFF112233u);
  EXPECT_FALSE(B->NeedUpdate());

  B->SetSize(3, 1);
  EXPECT_EQ(B->Canvas(), nullptr);
  EXPECT_EQ(TQuietCanvas3D::Alive, 0);
  EXPECT_TRUE(B->NeedUpdate());
  for (int I = 0; I < 3; ++I) EXPECT_EQ(B->Pixels()[I], 0u);

  // A failed resize leaves the bitmap whole.
  EXPECT_THROW(B->SetSize(100000, 100000), EOutOfResources);
  EXPECT_EQ(B->Width(), 3);
  EXPECT_EQ(B->Height(), 1);
  EXPECT_NE(B->Pixels(), nullptr);

  // Makes a fresh canvas, so Free must release it too, which TearDown's Alive check confirms.
  B->GetCanvas();
  Free(B);  // and the canvas with it

  // With no class to create from, GetCanvas throws rather than returning null.
  DefaultCanvasClass3D = nullptr;
  auto* NoClass = Create<TolBitmap>(1, 1);
  EXPECT_THROW(NoClass->GetCanvas(), EInvalidOperation);
  Free(NoClass);
}

// A read-only mapping fires no OnChange and leaves NeedUpdate alone. A write mapping sets Modified
// until Unmap, which fires OnChange once, sets NeedUpdate and clears Modified.
TEST_F(TolBitmapTest, OnlyAWriteMappingReportsAChange) {
  int Changes = 0;
  TolBitmap* B = Counted(2, 1, Changes);
  uint32_t* P = nullptr;
  B->SetNeedUpdate(false);
  ASSERT_TRUE(B->Map(P, false));
  B->Unmap();
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(B->NeedUpdate());

  ASSERT_TRUE(B->Map(P, true));
  EXPECT_TRUE(B->Modified());
  P[1] = 0xFF00FF00;
  B->Unmap();
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(B->NeedUpdate());
  EXPECT_FALSE(B->Modified());
  // A second Unmap with nothing mapped fires nothing more.
  B->Unmap();
  EXPECT_EQ(Changes, 1);
  Free(B);
}

// Assign takes size and pixels from a TolBitmap or from an engine2d TpxBitmap. It frees the
// canvas, sets NeedUpdate and fires one OnChange per call. An empty source leaves no pixels, and
// any other class throws EConvertError.
TEST_F(TolBitmapTest, AssignCopiesSizeAndPixelsFromEitherLibrarysBitmap) {
  auto* Src3D = Create<TolBitmap>(2, 1);
  Src3D->Pixels()[0] = 0x80402010;
  Src3D->Pixels()[1] = 0xFFFFFFFF;
  // The 2D bitmap exposes its pixels through Bits(). Its 1x2 shape makes the size change after the
  // 2x1 source visible.
  auto* Src2D = Create<TpxBitmap>(1, 2);
  Src2D->Bits()[0] = 0x7F7F0000;
  Src2D->Bits()[1] = 0x01010101;

  int Changes = 0;
  TolBitmap* B = Counted(5, 5, Changes);
  // A canvas is made only to show that Assign drops it.
  B->GetCanvas();
  B->SetNeedUpdate(false);
  B->Assign(Src3D);
  EXPECT_EQ(B->Width(), 2);
  EXPECT_EQ(B->Height(), 1);
  EXPECT_EQ(B->Pixels()[0], 0x80402010u);
  EXPECT_EQ(B->Pixels()[1], 0xFFFFFFFFu);
  EXPECT_TRUE(B->NeedUpdate());
  EXPECT_EQ(B->Canvas(), nullptr);
  EXPECT_EQ(Changes, 1);

  B->Assign(Src2D);
  EXPECT_EQ(B->Width(), 1);
  EXPECT_EQ(B->Height(), 2);
  EXPECT_EQ(B->Pixels()[0], 0x7F7F0000u);
  EXPECT_EQ(B->Pixels()[1], 0x01010101u);
  EXPECT_EQ(Changes, 2);

  auto* Empty = Create<TolBitmap>();
  B->Assign(Empty);
  EXPECT_EQ(B->Pixels(), nullptr);
  EXPECT_EQ(Changes, 3);

  // A material is not a bitmap, so Assign must refuse it.
  auto* Other = Create<TolMaterial>();
  EXPECT_THROW(B->Assign(Other), EConvertError);
  Free(Other);
  Free(Empty);
  Free(B);
  Free(Src2D);
  Free(Src3D);
}

// The PNG property holds data only when there are pixels. If every pixel has alpha 0xFF, the save
// is jpg with quality=100, whatever the colour, as opaque black shows. A single lower alpha
// anywhere, down to the last pixel, switches the save to png with no parameters. Reading the bytes
// back through a fresh bitmap's property restores size and pixels and fires one change.
TEST_F(TolBitmapTest, ThePngPropertyIsPngWithAnyTransparencyElseFullQualityJpeg) {
  struct {
    const char* What;
    int32_t W, H;
    uint32_t Pixel, LastPixel;
    bool Written;
    const char* Format;
    const char* Params;
  } Cases[] = {
      {"empty", 0, 0, 0, 0, false, "", ""},
      {"no height", 4, 0, 0, 0, false, "", ""},
      {"opaque 1x1", 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, true, "jpg", "quality=100"},
      {"alpha 254", 1, 1, 0xFEFFFFFF, 0xFEFFFFFF, true, "png", ""},
      {"opaque black", 3, 2, 0xFF000000, 0xFF000000, true, "jpg", "quality=100"},
      {"last pixel clear", 3, 2, 0xFF123456, 0x00000000, true, "png", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TTestFilter3D::Saves.clear();
    auto* B = Create<TolBitmap>(C.W, C.H);
    // Zero-area bitmaps have no pixels, so the fill is skipped. Otherwise the last pixel gets
    // LastPixel, to check that the alpha scan reaches the very end.
    if (B->Pixels()) {
      for (int I = 0; I < C.W * C.H; ++I) B->Pixels()[I] = C.Pixel;
      B->Pixels()[C.W * C.H - 1] = C.LastPixel;
    }
    // Records the one property that DefineProperties declares: its name, whether it has data, and
    // the means to write and read it.
    TCaptureFiler F;
    B->DefineProperties(&F);
    EXPECT_EQ(F.Name, "PNG");
    EXPECT_EQ(F.HasData, C.Written);
    if (C.Written) {
      TMemoryStream S;
      F.Write(S);
      // One write must lead to exactly one save through the filter.
      ASSERT_EQ(TTestFilter3D::Saves.size(), 1u);
      EXPECT_EQ(TTestFilter3D::Saves[0].Format, C.Format);
      EXPECT_EQ(TTestFilter3D::Saves[0].Params, C.Params);

      // Read back into another bitmap through the same property.
      int Changes = 0;
      // Starts empty, so the size checked below can come only from the stream.
      TolBitmap* Back = Counted(0, 0, Changes);
      TCaptureFiler R;
      Back->DefineProperties(&R);
      S.SetPosition(0);
      R.Read(S);
      EXPECT_EQ(Changes, 1);
      ASSERT_EQ(Back->Width(), C.W);
      ASSERT_EQ(Back->Height(), C.H);
      // Compared with the source bitmap's pixels one by one, not with constants.
      for (int I = 0; I < C.W * C.H; ++I) EXPECT_EQ(Back->Pixels()[I], B->Pixels()[I]);
      Free(Back);
    }
    Free(B);
  }
}

// Every unreadable input leaves the 2x3 bitmap empty, fires one OnChange and throws nothing. The
// inputs are bytes that are no image, no bytes at all, too few pixel bytes, huge declared sizes,
// and a missing filter class.
TEST_F(TolBitmapTest, PngDataThatCannotBeDecodedGivesAnEmptyBitmap) {
  // Builds a four-byte tag, the raw bytes of W and H in host order, then PixelBytes filler bytes.
  auto Image = [](int32_t W, int32_t H, size_t PixelBytes) {
    std::string S = "IMGP";
    S.append(reinterpret_cast<const char*>(&W), 4);
    S.append(reinterpret_cast<const char*>(&H), 4);
    S.append(PixelBytes, '\x7F');
    return S;
  };
  struct {
    const char* What;
    std::string Data;
    bool FilterSet;
  } Cases[] = {
      {"not an image", "\x89PNG garbage", true},
      {"empty", "", true},
      {"truncated pixels", Image(2, 2, 5), true},
      {"absurd size", Image(1 << 30, 1 << 30, 0), true},
      {"no filter class", Image(1, 1, 4), false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Set or cleared for each case. The last case shows that a missing filter empties the bitmap
    // here, while LoadFromFile throws instead.
    DefaultFilterClass3D = C.FilterSet ? &TTestFilter3D::StaticClass() : nullptr;
    int Changes = 0;
    TolBitmap* B = Counted(2, 3, Changes);
    TCaptureFiler F;
    B->DefineProperties(&F);
    // For the empty case the stream has length zero.
    TReadOnlyMemoryStream S(C.Data.data(), static_cast<int64_t>(C.Data.size()));
    EXPECT_NO_THROW(F.Read(S));
    EXPECT_EQ(B->Width(), 0);
    EXPECT_EQ(B->Height(), 0);
    EXPECT_EQ(B->Pixels(), nullptr);
    EXPECT_EQ(Changes, 1);
    Free(B);
  }
}

// OnChange fires only when a load succeeds; the width of 4 comes from the test filter. A failed
// filter load or an unreadable stream fires nothing and leaves the bitmap as it was. A stream cut
// short raises EReadError, and a missing filter class makes LoadFromFile throw EInvalidOperation.
TEST_F(TolBitmapTest, LoadingFiresOnChangeOnlyOnSuccessAndPassesFilterErrorsOn) {
  int Changes = 0;
  TolBitmap* B = Counted(0, 0, Changes);
  B->LoadFromFile("any.png", 90);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(B->Width(), 4);

  TTestFilter3D::LoadSucceeds = false;
  B->LoadFromFile("any.png");
  EXPECT_EQ(Changes, 1);

  std::string Bad = "nothing";
  TReadOnlyMemoryStream S1(Bad.data(), static_cast<int64_t>(Bad.size()));
  B->LoadFromStream(S1);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(B->Width(), 4);  // what the filter left

  // The explicit length 12 keeps the zero bytes in the header. The three trailing bytes are too
  // few for the header's size, so unlike the garbage above this one throws.
  std::string Truncated = std::string("IMGP\x02\0\0\0\x02\0\0\0", 12) + "abc";
  TReadOnlyMemoryStream S2(Truncated.data(), static_cast<int64_t>(Truncated.size()));
  EXPECT_THROW(B->LoadFromStream(S2), EReadError);
  EXPECT_EQ(Changes, 1);

  DefaultFilterClass3D = nullptr;
  EXPECT_THROW(B->LoadFromFile("any.png"), EInvalidOperation);
  Free(B);
}

// A canvas links itself into each bitmap it textures and caches each of them, so freeing either
// side first must unlink the other. The loop runs both orders, and Alive at zero shows that the
// target's own canvas died either way.
TEST_F(TolBitmapTest, BitmapsAndTheCanvasesThatTextureThemMayBeFreedInEitherOrder) {
  for (bool BitmapFirst : {true, false}) {
    SCOPED_TRACE(BitmapFirst ? "bitmap first" : "canvas first");
    auto* Target = Create<TolBitmap>(4, 4);
    TolCanvas* C = Target->GetCanvas();
    auto* Texture = Create<TolBitmap>(2, 2);
    auto* Empty = Create<TolBitmap>();
    int Token = 0;
    // The target is also textured by its own canvas, so it sits in that canvas's cache and list.
    for (TolBitmap* T : {Texture, Target}) {
      C->UpdateBitmap(T);
      C->AddCachedBitmap(T, &Token);
    }
    C->UpdateBitmap(Empty);  // nothing to texture: not linked
    EXPECT_FALSE(Empty->NeedUpdate());
    EXPECT_EQ(Empty->Canvases()->Count(), 0);
    EXPECT_EQ(Texture->Canvases()->Count(), 1);
    EXPECT_EQ(Texture->Canvases()->IndexOf(C), 0);

    // Freeing the textures removes their cache entries. Only the target is left, and freeing it
    // also frees the canvas that caches it.
    if (BitmapFirst) {
      Free(Texture);
      Free(Empty);
      ASSERT_EQ(C->CachedBitmaps().size(), 1u);
      EXPECT_EQ(C->CachedBitmaps()[0].Bitmap, Target);
      Free(Target);  // its own canvas, which also textures it
    } else {
      Target->SetSize(1, 1);  // drops the canvas
      // Freeing the canvas unlinked it from every bitmap it had textured, the target included.
      EXPECT_EQ(Texture->Canvases()->Count(), 0);
      EXPECT_EQ(Empty->Canvases()->Count(), 0);
      EXPECT_EQ(Target->Canvases()->Count(), 0);
      Free(Target);
      Free(Empty);
      Free(Texture);
    }
    EXPECT_EQ(TQuietCanvas3D::Alive, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Named bitmaps

class NamedBitmapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every holder of a test has gone, so no entry may remain.
    EXPECT_EQ(NamedBitmapList ? NamedBitmapList->Count() : 0, 0);
  }
};

// Lookup through a material is case-insensitive. The key is whichever of Name or ResourceName was
// set last, and clearing ResourceName falls back to the current Name, as the trace from Alpha
// through Gamma shows.
TEST_F(NamedBitmapTest, ObjectsAreFoundByNameThenByResourceNameThenByALaterName) {
  auto* Owner = Create<TComponent>(nullptr);
  auto* A = Create<TolBitmapObject>(Owner);
  auto* Material = Create<TolMaterial>();
  // Sets the material's bitmap name and returns what FindBitmap resolves it to.
  auto Found = [&](const char* Name) {
    Material->SetBitmap(Name);
    return Material->FindBitmap();
  };
  EXPECT_EQ(Found(""), nullptr);  // its entry's name is still empty

  A->SetName("Alpha");
  EXPECT_EQ(Found("ALPHA"), A->Bitmap());
  A->SetName("Beta");
  EXPECT_EQ(Found("Alpha"), nullptr);
  EXPECT_EQ(Found("beta"), A->Bitmap());
  A->SetResourceName("Res");
  EXPECT_EQ(Found("Beta"), nullptr);
  EXPECT_EQ(Found("res"), A->Bitmap());
  A->SetName("Gamma");
  EXPECT_EQ(Found("Res"), nullptr);
  EXPECT_EQ(Found("Gamma"), A->Bitmap());
  A->SetResourceName("Res2");
  A->SetResourceName("");
  EXPECT_EQ(Found("Res2"), nullptr);
  EXPECT_EQ(Found("Gamma"), A->Bitmap());

  // A bitmap set directly wins over the name.
  auto* Own = Create<TolBitmap>(1, 1);
  // A Texture set directly takes precedence over any name lookup.
  Material->Texture = Own;
  EXPECT_EQ(Found("Gamma"), Own);
  Material->Texture = nullptr;

  // A renamed entry keeps its place: the earlier holder wins a shared name.
  auto* B = Create<TolBitmapObject>(Owner);
  B->SetResourceName("Tex");
  // A's entry was made when A was created, before B's. So although B took Tex first, A's entry
  // comes first.
  A->SetResourceName("Tex");
  EXPECT_EQ(Found("Tex"), A->Bitmap());
  EXPECT_EQ(FindBitmapOwner("Tex"), nullptr);  // not in a scene

  Free(A);
  // Freeing A removes its entry, so the lookup falls through to B.
  EXPECT_EQ(Found("Tex"), B->Bitmap());
  Free(B);
  EXPECT_EQ(Found("Tex"), nullptr);
  Free(Own);
  Free(Material);
  Free(Owner);
}

// The items of a TolBitmapList register under their names, case-insensitively, and FindBitmapOwner
// reports the list. Deleting an item removes its entry, and freeing the list removes the rest, so
// a material naming one of them then resolves to null.
TEST_F(NamedBitmapTest, BitmapListItemsAreListedUntilTheListGoes) {
  auto* List = Create<TolBitmapList>(nullptr);
  auto* Wood = static_cast<TolBitmapStream*>(List->Bitmaps()->Add());
  auto* Stone = static_cast<TolBitmapStream*>(List->Bitmaps()->Add());
  Wood->SetName("Wood");
  Stone->SetName("Stone");
  EXPECT_EQ(Wood->DisplayName(), "(Bitmap)");
  EXPECT_EQ(FindNamedBitmap("wood"), Wood->Bitmap());
  EXPECT_EQ(FindNamedBitmap("Stone"), Stone->Bitmap());
  EXPECT_EQ(FindBitmapOwner("stone"), List);
  EXPECT_EQ(FindBitmapOwner("Marble"), nullptr);
  EXPECT_EQ(FindBitmapOwner(""), nullptr);

  auto* Pixels = Create<TolBitmap>(1, 1);
  Pixels->Pixels()[0] = 0xFF0000FF;
  // The check below shows that the item keeps these pixels after SetBitmap(nullptr) and after the
  // source bitmap is freed.
  Stone->SetBitmap(Pixels);
  Stone->SetBitmap(nullptr);
  EXPECT_EQ(Stone->Bitmap()->Pixels()[0], 0xFF0000FFu);
  Free(Pixels);

  List->Bitmaps()->Delete(0);
  EXPECT_EQ(FindNamedBitmap("Wood"), nullptr);
  // Only Stone's entry is left.
  ASSERT_NE(NamedBitmapList, nullptr);
  EXPECT_EQ(NamedBitmapList->Count(), 1);

  auto* Material = Create<TolMaterial>();
  Material->SetBitmap("Stone");
  EXPECT_EQ(Material->FindBitmap(), Stone->Bitmap());
  Free(List);
  EXPECT_EQ(Material->FindBitmap(), nullptr);
  Free(Material);
}

// A component stream round trip keeps each item's name and pixels. An item that never had pixels
// reads back with none, and the items read back register their names again.
TEST_F(NamedBitmapTest, ABitmapListStreamsItsItemsWithNamesAndPixels) {
  TTestFilterScope Filter;
  auto* List = Create<TolBitmapList>(nullptr);
  auto* Item = static_cast<TolBitmapStream*>(List->Bitmaps()->Add());
  Item->SetName("Clear");
  Item->Bitmap()->SetSize(2, 1);
  Item->Bitmap()->Pixels()[0] = 0x80102030;
  // This item is never sized, so it has no pixels.
  static_cast<TolBitmapStream*>(List->Bitmaps()->Add())->SetName("Nothing");

  TMemoryStream Binary;
  {
    TWriter W(Binary);
    W.WriteRootComponent(List);
    W.FlushBuffer();
  }
  Free(List);
  // Freeing the list removed its entries, so the names found after reading must come from the new
  // items.
  EXPECT_EQ(FindNamedBitmap("Clear"), nullptr);

  Binary.SetPosition(0);
  auto* Back = Create<TolBitmapList>(nullptr);
  {
    TReader R(Binary);
    R.ReadRootComponent(Back);
  }
  ASSERT_EQ(Back->Bitmaps()->Count(), 2);
  auto* First = static_cast<TolBitmapStream*>(Back->Bitmaps()->Items(0));
  EXPECT_EQ(First->Name(), "Clear");
  EXPECT_EQ(FindNamedBitmap("clear"), First->Bitmap());
  ASSERT_EQ(First->Bitmap()->Width(), 2);
  EXPECT_EQ(First->Bitmap()->Pixels()[0], 0x80102030u);
  // The second pixel was never written and reads back as zero.
  EXPECT_EQ(First->Bitmap()->Pixels()[1], 0u);
  auto* Second = static_cast<TolBitmapStream*>(Back->Bitmaps()->Items(1));
  EXPECT_EQ(Second->Name(), "Nothing");
  EXPECT_EQ(Second->Bitmap()->Pixels(), nullptr);
  EXPECT_EQ(FindBitmapOwner("Nothing"), Back);
  Free(Back);
}

}  // namespace
