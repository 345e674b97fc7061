// Text on the Direct3D canvas: glyph atlases (what they hold, when they are built), the quads a text
// becomes on the recording runtime, and the pixels it draws on the OpenGL back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine2d/engine2d_module.h"
#include "platform/d3d9/fake.h"
#include "platform/gdiplus/codec.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/text.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "tests/render3d/animated_font_size.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

// A bitmap canvas on the recording runtime; the text layer is started by the 2D module.
class CanvasTextFakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Engine2DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    CreateDirect3D(Fake.EntryPoints());
    Bitmap = Create<TolBitmap>(64, 32);
    Canvas = Create<TolDirectXCanvas>(Bitmap);
    ASSERT_NE(Canvas->Device(), nullptr);
  }
  void TearDown() override {
    Free(Canvas);
    Free(Bitmap);
    ReleaseDirect3D();
  }
  // The atlas used last.
  const TolInternalFont& Newest() const { return Canvas->FontCache().begin()->second; }
  void Frame(TolCanvasState Projection) {
    Canvas->ResetScene();
    ASSERT_TRUE(Canvas->BeginScene());
    Canvas->SetState(Projection);
    Fake->Draws.clear();
  }
  // The canvas's font at Size in a new frame: a frame of an animation (the frame before measured
  // another size) or not (the frame before measured nothing).
  void AtSize(float Size, bool Animation) {
    Frame(olStateScreenProjection);
    if (Animation) {
      Canvas->Font()->SetSize(Size + 1);
      Canvas->MeasureText(u"a");
    }
    Frame(olStateScreenProjection);
    Canvas->Font()->SetSize(Size);
  }

  TD3DFake Fake;
  TolBitmap* Bitmap = nullptr;
  TolDirectXCanvas* Canvas = nullptr;
};

TEST_F(CanvasTextFakeTest, AnAtlasIsBuiltPerFontAndRebuiltOnlyForMissingGlyphs) {
  EXPECT_EQ(Canvas->MeasureText(u""), TolPoint{});
  EXPECT_TRUE(Canvas->FontCache().Empty());  // an empty text builds nothing

  const TolPoint Size = Canvas->MeasureText(u"Hello");
  ASSERT_EQ(Canvas->FontCache().Size(), 1u);
  const TolInternalFont& F = Newest();
  EXPECT_EQ(F.Glyphs.size(), 96u);  // codes 32 to 127, all at once
  EXPECT_TRUE(std::all_of(F.Glyphs.begin(), F.Glyphs.end(), [](const TCharCoord& G) { return G.InUse; }));
  EXPECT_GT(Size.X, 0);
  EXPECT_GT(Size.Y, 0);
  const uint64_t First = F.Serial;
  Canvas->MeasureText(u"~ world {}");
  EXPECT_EQ(Newest().Serial, First);

  // A character beyond 127 rebuilds once and widens the glyph table up to it.
  Canvas->MeasureText(u"caf\u00e9");
  const uint64_t Second = Newest().Serial;
  EXPECT_NE(Second, First);
  EXPECT_EQ(Newest().Glyphs.size(), size_t(0xE9 - 31));
  Canvas->MeasureText(u"caf\u00e9");
  EXPECT_EQ(Newest().Serial, Second);

  // The family's letter case does not matter; size and style do.
  Canvas->Font()->SetFamily("TAHOMA");
  Canvas->MeasureText(u"a");
  EXPECT_EQ(Canvas->FontCache().Size(), 1u);
  Canvas->Font()->SetSize(13);
  Canvas->MeasureText(u"a");
  Canvas->Font()->SetStyle(olFontBold);
  Canvas->MeasureText(u"a");
  EXPECT_EQ(Canvas->FontCache().Size(), 3u);

  // A new font gets the text's own characters with its first atlas.
  Canvas->Font()->SetSize(20);
  Canvas->MeasureText(u"\u00e9");
  EXPECT_EQ(Canvas->FontCache().Size(), 4u);
  EXPECT_TRUE(Newest().Glyphs[0xE9 - 32].InUse);
}

// Fonts are kept by what their atlas is drawn from: the family as it resolves, the size rounded to
// whole pixels (halves to even), the style.
TEST_F(CanvasTextFakeTest, FontsThatDrawTheSameGlyphsShareAnAtlas) {
  const struct {
    const char* Family;
    float Size;
    TolFontStyle Style;
    bool Shares;  // the atlas of Tahoma 12 regular
  } Cases[] = {
      {"Tahoma", 12.3f, olFontRegular, true},   // rounds to 12
      {"tAHOMA", 11.5f, olFontRegular, true},   // 11.5 to 12, ties to even; the letter case never counts
      {"Tahoma", 12.5f, olFontRegular, true},   // 12.5 to 12
      {"Tahoma", 12.51f, olFontRegular, false},  // 13
      {"Tahoma", 13.5f, olFontRegular, false},  // 14
      {"Tahoma", 12, olFontBold, false},
  };
  const TolInternalFont* Twelve = Canvas->GetFont(u"a", Canvas->Font());
  ASSERT_NE(Twelve, nullptr);
  const uint64_t Atlas = Twelve->Serial;
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Family) + " " + std::to_string(C.Size));
    Canvas->Font()->SetFamily(C.Family);
    Canvas->Font()->SetSize(C.Size);
    Canvas->Font()->SetStyle(C.Style);
    const TolInternalFont* F = Canvas->GetFont(u"a", Canvas->Font());
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Serial == Atlas, C.Shares);
  }
  EXPECT_EQ(Canvas->FontCache().Size(), 4u);  // 12, 13, 14 and 12 bold
}

// The budget holds over what texts did not draw from in this frame or the one before: while those weigh
// more than it, they go, the least recently used first, each with its texture (also the texture the
// device drew with last); what the last two frames drew from stays whatever it weighs. An atlas is told
// from the one it replaced by its build, which no other atlas shares (a new one may take the memory of
// one that went).
TEST_F(CanvasTextFakeTest, TheBudgetLetsGoOnlyWhatTheLastTwoFramesDidNotDrawFrom) {
  auto* Device = dynamic_cast<TD3DDeviceBase*>(Canvas->Device());
  ASSERT_NE(Device, nullptr);
  const auto Draw = [&](float Size) {
    Canvas->Font()->SetSize(Size);
    Canvas->FillText(u"ab", 0, 0, 1);
    return Newest().Serial;
  };
  const auto Kept = [&] {
    std::set<int32_t> Ems;
    for (const auto& [Font, F] : Canvas->FontCache()) Ems.insert(Font.Em);
    return Ems;
  };
  // Atlases of 11 to 14 pixels weigh alike: room for two of them.
  Frame(olStateScreenProjection);
  const uint64_t Eleven = Draw(11);
  const size_t Bytes = TolAtlasBytes{}(Newest());
  Canvas->SetFontCacheBudget(2 * Bytes);
  for (float Size : {12.0f, 13.0f, 14.0f}) {
    Draw(Size);
    ASSERT_EQ(TolAtlasBytes{}(Newest()), Bytes) << Size;
  }
  EXPECT_EQ(Draw(11), Eleven);  // a frame never builds again what it drew from
  EXPECT_EQ(Kept(), (std::set<int32_t>{11, 12, 13, 14}));
  Frame(olStateScreenProjection);
  Draw(14);
  EXPECT_EQ(Kept(), (std::set<int32_t>{11, 12, 13, 14}));  // the frame before drew from them
  Frame(olStateScreenProjection);
  Draw(14);
  EXPECT_EQ(Kept(), (std::set<int32_t>{11, 13, 14}));  // 12 was used longest ago; 11 and 13 fit the budget
  EXPECT_EQ(Canvas->FontCache().Weight(), 3 * Bytes);
  EXPECT_EQ(Device->LiveTextures(), 3);
  Frame(olStateScreenProjection);
  EXPECT_EQ(Draw(11), Eleven);

  // Room for none: each atlas goes in the second frame that does not draw from it, the texture the
  // device drew with last among them.
  Canvas->SetFontCacheBudget(1);
  EXPECT_EQ(Kept(), (std::set<int32_t>{11, 14}));
  for (const float Size : {20.0f, 21.0f, 20.0f}) {
    Frame(olStateScreenProjection);
    Draw(Size);
    ASSERT_EQ(Fake->Draws.size(), 1u);
    EXPECT_EQ(Fake->Draws[0].Texture, Device->Texture());
  }
  EXPECT_EQ(Kept(), (std::set<int32_t>{20, 21}));
  Frame(olStateScreenProjection);
  Frame(olStateScreenProjection);
  EXPECT_TRUE(Canvas->FontCache().Empty());
  EXPECT_EQ(Device->LiveTextures(), 0);
  EXPECT_EQ(Device->Texture(), nullptr);
}

// A new atlas that, once idle, would push an idle one over the budget is drawn into the bitmap and
// texture of the least recently used idle atlas of its size, which goes: no texture is made, and what
// the texture holds is the new atlas alone, as a canvas that made it afresh draws it.
TEST_F(CanvasTextFakeTest, AnAtlasThatWouldPushOneOutTakesOverTheBitmapOfAnIdleOneOfItsSize) {
  const auto Draw = [&](float Size) {
    Canvas->Font()->SetSize(Size);
    Canvas->FillText(u"ab", 0, 0, 1);
    return &Newest();
  };
  Frame(olStateScreenProjection);
  Canvas->SetFontCacheBudget(TolAtlasBytes{}(*Draw(11)));
  Frame(olStateScreenProjection);
  Frame(olStateScreenProjection);
  ASSERT_EQ(Canvas->FontCache().Size(), 1u);  // idle, within the budget
  const TolBitmap* Eleven = Newest().Atlas.get();
  const uint64_t Built = Newest().Serial;
  const TolInternalFont* Twelve = Draw(12);
  EXPECT_EQ(Twelve->Atlas.get(), Eleven);
  EXPECT_NE(Twelve->Serial, Built);
  EXPECT_EQ(Canvas->FontCache().Size(), 1u);
  EXPECT_EQ(Fake.CallsOf("CreateTexture").size(), 1u);
  const std::vector<uint32_t> Uploaded = TD3DFakeDevice::TexturePixels(Fake->Draws.back().Texture);

  TolBitmap* Other = Create<TolBitmap>(64, 32);
  auto* Fresh = Create<TolDirectXCanvas>(Other);
  Fresh->Font()->SetSize(12);
  const TolInternalFont* Own = Fresh->GetFont(u"ab", Fresh->Font());
  ASSERT_NE(Own, nullptr);
  const TolBitmap& A = *Own->Atlas;
  EXPECT_EQ(Uploaded, std::vector<uint32_t>(A.Pixels(), A.Pixels() + size_t(A.Width()) * size_t(A.Height())));
  Free(Fresh);
  Free(Other);
}

// A text whose Font.Size a looping animation drives, in a real-time scene at 60 frames a second where a
// real clock places them (animated_font_size.h): over 300 frames it passes a size not seen before on
// most of them. The atlases kept weigh at most the budget beside what the last two frames drew from, and
// every atlas let go freed its texture. Past 36 pixels its sizes draw from the
// atlases shared by the sizes near them: with the canvas's budget, once the first loop (120 frames) has
// passed every size, nothing is built again.
TEST_F(CanvasTextFakeTest, AnAnimatedFontSizeKeepsItsAtlasesWithinTheBudget) {
  const struct {
    float From, To;
    size_t Budget;
    bool Keeps;  // builds nothing after the first loop
  } Cases[] = {
      {20, 140, TolDirectXCanvas::FontCacheBudget, true},
      {10, 30, 2 << 20, false},  // a few of the atlases of 10 to 30 at a time
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.From) + " to " + std::to_string(C.To));
    Free(Canvas);
    Canvas = Create<TolDirectXCanvas>(Bitmap);
    auto* Device = dynamic_cast<TD3DDeviceBase*>(Canvas->Device());
    ASSERT_NE(Device, nullptr);
    Canvas->SetFontCacheBudget(C.Budget);
    THeadlessEventLoop Loop;
    TEventLoopScope LoopScope(&Loop);
    TFakeScene3D Scene(Canvas);
    Scene.RealTimeMode = true;
    auto* Text = Scene.Add(Create<TolText>(nullptr));
    Text->SetText(u"Pictavo");
    AnimateFontSize(Text, nullptr, C.From, C.To);
    std::set<float> Sizes;
    uint64_t FirstLoopBuilt = 0;
    TRealClockFrames Frames(Loop);
    double Time = double(Loop.Now()) / 1000;
    std::map<int, size_t> Drawn;  // what each frame drew from weighs
    for (int Frame = 1; Frame <= 300; ++Frame) {
      Frames.Next();
      const double Now = double(Loop.Now()) / 1000;
      const float Delta = float(Now - Time);
      Time = Now;
      Text->ProcessTick(float(Time), Delta);
      Scene.Render();
      const float Size = Text->Font()->Size();
      Sizes.insert(Size);
      uint64_t Built = 0;
      for (const auto& [Font, F] : Canvas->FontCache()) {
        Built = std::max(Built, F.Serial);
        if (F.LastFrame == Canvas->FontCache().begin()->second.LastFrame) Drawn[Frame] += TolAtlasBytes{}(F);
      }
      if (Frame == 120) FirstLoopBuilt = Built;
      if (C.Keeps && Frame > 120) {
        ASSERT_EQ(Built, FirstLoopBuilt) << "frame " << Frame << " of size " << Size;
      }
      ASSERT_LE(Canvas->FontCache().Weight(), C.Budget + Drawn[Frame] + Drawn[Frame - 1]) << "frame " << Frame;
      ASSERT_EQ(Device->LiveTextures(), int(Canvas->FontCache().Size())) << "frame " << Frame;
    }
    EXPECT_GT(Sizes.size(), 200u);  // on most frames a size not seen before
  }
}

// A still scene draws from the same atlases at every frame whatever they weigh against the budget
// (here room for none): texts at whole sizes and off the quarters from their own, built in the first
// frame and never again, also beside a text whose size an animation moves, drawn first in every frame.
// The animated text draws from the atlases shared by the sizes near its own from its second frame on
// (a size that moves alone, as at the first frame, draws from its own); the frame in which it stops asks
// for the frame after it, which draws from its own atlas and asks for none.
TEST_F(CanvasTextFakeTest, AStillSceneOverTheBudgetKeepsItsAtlasesAndAnAnimationEndsInTheStillLook) {
  Canvas->SetFontCacheBudget(1);
  const auto Draw = [&](float Size) {
    Canvas->Font()->SetSize(Size);
    Canvas->FillText(u"ab", 0, 0, 1);
    float Scale = 0;
    const TolInternalFont* F = Canvas->GetFont(u"ab", Canvas->Font(), &Scale);
    return std::make_pair(Scale == 1 ? Canvas->FontCache().begin()->first.Em : 0, F ? F->Serial : 0);
  };
  const float Still[] = {37, 50.3f, 70.6f, 79, 100.3f};
  std::map<float, uint64_t> Atlas;
  const float Animated[] = {44.1f, 47.3f, 62.9f, 60.3f, 60.3f, 60.3f};
  for (size_t K = 0; K < std::size(Animated); ++K) {
    SCOPED_TRACE("frame " + std::to_string(K));
    Frame(olStateScreenProjection);
    const int32_t Em = Draw(Animated[K]).first;
    for (const float Size : Still) {
      const auto [OwnEm, Serial] = Draw(Size);
      EXPECT_EQ(OwnEm, int32_t(std::nearbyint(Size))) << Size;
      if (K == 0) Atlas[Size] = Serial;
      EXPECT_EQ(Serial, Atlas[Size]) << Size << ": built again";
    }
    const bool Moving = K > 0 && Animated[K] != Animated[K - 1];
    EXPECT_EQ(Em, K == 0 || !Moving ? int32_t(std::nearbyint(Animated[K])) : 0);
    EXPECT_EQ(Canvas->WantsStillFrame(), Moving);
  }
}

// An animation's sizes past 36 pixels (a size not asked for in the frame before, while sizes moved in
// the frame before too) draw from an atlas shared by the sizes near them, of the next of 51, 72, 102,
// 144, 204 ... pixels, scaled down to the size; a size whose shared atlas cannot be built draws from its
// own, and so do smaller sizes.
TEST_F(CanvasTextFakeTest, AnAnimationsSizesPast36PixelsShareAtlases) {
  const struct {
    float Size;
    int32_t Em;  // of the atlas drawn from
    bool Shared;
  } Cases[] = {
      {30.3f, 30, false},   {36, 36, false},     {36.3f, 51, true},  {36.5f, 51, true},  // a whole quarter too
      {50.9f, 51, true},    {51, 51, false},     {51.1f, 72, true},  {100.3f, 102, true},
      {101.9f, 102, true},  {102, 102, false},   {102.25f, 144, true},
      {144.2f, 144, false},  // 204 pixels do not fit an atlas
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Size);
    AtSize(C.Size, true);
    float Scale = 0;
    const TolInternalFont* F = Canvas->GetFont(u"a", Canvas->Font(), &Scale);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(Canvas->FontCache().begin()->first.Em, C.Em);
    EXPECT_EQ(Scale, C.Shared ? C.Size / float(C.Em) : 1);
  }
  // What a shared atlas measures is its own measure scaled: near what the nearest own size measures.
  for (const float Size : {44.7f, 100.3f}) {
    AtSize(std::nearbyint(Size), false);
    const TolPoint Own = Canvas->MeasureText(u"Hello, world");
    AtSize(Size, true);
    const TolPoint Shared = Canvas->MeasureText(u"Hello, world");
    EXPECT_NE(Canvas->FontCache().begin()->first.Em, int32_t(std::nearbyint(Size)));
    EXPECT_NEAR(Shared.X, Own.X * Size / std::nearbyint(Size), 0.02f * Own.X) << Size;
    EXPECT_NEAR(Shared.Y, Own.Y * Size / std::nearbyint(Size), 0.04f * Own.Y) << Size;
  }
}

// A character beyond the basic plane comes as a surrogate pair: one glyph, kept by its code, that
// leaves the table of the basic plane as it was. A lone surrogate shows as U+FFFD.
TEST_F(CanvasTextFakeTest, ASurrogatePairIsOneGlyph) {
  Frame(olStateScreenProjection);
  Canvas->FillText(u"a\U0001F600b", 0, 0, 1);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  EXPECT_EQ(Fake->Draws[0].NumVertices, 12u);  // three quads
  const TolInternalFont& F = Newest();
  EXPECT_EQ(F.Glyphs.size(), 96u);
  ASSERT_EQ(F.Supplementary.size(), 1u);
  EXPECT_TRUE(F.Supplementary.at(0x1F600).InUse);
  const TCharCoord& G = F.Supplementary.at(0x1F600);
  EXPECT_GT(G.U1, G.U0);
  EXPECT_EQ(Canvas->MeasureText(u"\U0001F600").X,
            float(G.A) + (G.U1 - G.U0) * float(F.Atlas->Width()) + float(G.C));

  Fake->Draws.clear();
  Canvas->FillText(std::u16string(u"a") + char16_t(0xD83D) + u"b", 0, 0, 1);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  EXPECT_EQ(Fake->Draws[0].NumVertices, 12u);
  EXPECT_TRUE(Newest().Glyphs[0xFFFD - 32].InUse);
}

TEST_F(CanvasTextFakeTest, FontsThatCannotBeHeldDrawAndMeasureNothing) {
  for (float Size : {0.0f, -0.2f, 400.0f, 1e9f}) {
    SCOPED_TRACE(Size);
    Canvas->Font()->SetSize(Size);
    EXPECT_EQ(Canvas->MeasureText(u"Hello"), TolPoint{});
    EXPECT_EQ(Canvas->GetFont(u"Hello", Canvas->Font()), nullptr);
  }
  EXPECT_TRUE(Canvas->FontCache().Empty());
}

TEST_F(CanvasTextFakeTest, ATextIsOneDrawOfQuadsOnOneLine) {
  Frame(olStateScreenProjection);
  Canvas->Material()->SetDiffuseColor(0xFF00FF00);
  Canvas->FillText(u"Hi\nyou", 5, 7, 0.5f);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  const TD3DFakeDraw& D = Fake->Draws[0];
  EXPECT_EQ(D.NumVertices, 20u);  // five characters above 32; the line feed is left out
  EXPECT_EQ(D.PrimitiveCount, 10u);
  EXPECT_EQ(std::vector<uint16_t>(D.Indices.begin(), D.Indices.begin() + 6), (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
  EXPECT_NE(D.Texture, nullptr);
  const std::vector<TD3DFakeVertex> V = D.Vertices();
  float LastLeft = -1;
  for (size_t Q = 0; Q < 5; ++Q) {
    EXPECT_EQ(V[4 * Q].Y, 7.5f);  // one line
    EXPECT_GT(V[4 * Q].X, LastLeft);
    LastLeft = V[4 * Q].X;
    EXPECT_EQ(V[4 * Q].Color, ApplyOpacity(0xFF00FF00, 0.5f));
  }
  // The line ends where MeasureText says it does: the last quad's right edge lies one pixel of margin
  // and the glyph's C width before it.
  const TCharCoord& U = Newest().Glyphs[u'u' - 32];
  EXPECT_FLOAT_EQ(V[19 - 2].X - 0.5f + float(U.C), 5 + Canvas->MeasureText(u"Hi\nyou").X);
}

TEST_F(CanvasTextFakeTest, ScreenTextStartsOnAWholePixelAfterTheWorldTranslation) {
  Frame(olStateScreenProjection);
  TolMatrix M = IdentityMatrix3D;
  M.m30 = 10.3f;
  Canvas->SetMatrix(M);
  Canvas->FillText(u"W", 5, 0, 1);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  const int32_t A = Newest().Glyphs[u'W' - 32].A;
  // Origin 4.7, which the translation puts on pixel 15; the quad's edge half a pixel further.
  EXPECT_NEAR(Fake->Draws[0].Vertices()[0].X, 4.7f + float(A) + 0.5f, 1e-5f);
}

TEST_F(CanvasTextFakeTest, CameraTextLiesInThePlaneYZeroAtFiftyPixelsAUnit) {
  Frame(olStateCameraProjection);
  Canvas->FillText(u"I", 0, 0, 1);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  const std::vector<TD3DFakeVertex> V = Fake->Draws[0].Vertices();
  const TCharCoord& G = Newest().Glyphs[u'I' - 32];
  const TolBitmap* Atlas = Newest().Atlas.get();
  const float H = (G.V1 - G.V0) * float(Atlas->Height());
  for (const TD3DFakeVertex& P : V) EXPECT_EQ(P.Y, 0);
  EXPECT_FLOAT_EQ(V[0].Z, 0.02f * H);  // the glyph's top is up
  EXPECT_FLOAT_EQ(V[3].Z, 0);
  EXPECT_FLOAT_EQ(V[0].X, 0.02f * float(G.A));
}

TEST_F(CanvasTextFakeTest, SpacesDrawNothingAndATextureFailureStillMovesTheRings) {
  Frame(olStateScreenProjection);
  Canvas->FillText(u"   ", 0, 0, 1);
  EXPECT_TRUE(Fake->Draws.empty());
  EXPECT_EQ(Canvas->VertexWritePos(), 0);
  EXPECT_EQ(Canvas->IndexWritePos(), 0);

  Fake->Cues.Failing = {"CreateTexture"};
  Canvas->FillText(u"ab", 0, 0, 1);
  EXPECT_TRUE(Fake->Draws.empty());
  EXPECT_EQ(Canvas->VertexWritePos(), 8 * 36);
  EXPECT_EQ(Canvas->IndexWritePos(), 12 * 2);
}

TEST_F(CanvasTextFakeTest, WithoutADeviceNothingIsBuilt) {
  Free(Canvas);
  Fake->Cues.Failing = {"CreateDevice"};
  Canvas = Create<TolDirectXCanvas>(Bitmap);
  ASSERT_EQ(Canvas->Device(), nullptr);
  Canvas->FillText(u"Hello", 0, 0, 1);
  EXPECT_EQ(Canvas->MeasureText(u"Hello"), TolPoint{});
  EXPECT_TRUE(Canvas->FontCache().Empty());
}

// The same on the OpenGL back end, with the 2D text layer as the measure.
class CanvasTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
    Bitmap = Create<TolBitmap>(W, H);
    Canvas = dynamic_cast<TolDirectXCanvas*>(Bitmap->GetCanvas());
    ASSERT_NE(Canvas->Device(), nullptr);
  }
  void TearDown() override { Free(Bitmap); }

  static constexpr int W = 320, H = 48;
  TolBitmap* Bitmap = nullptr;
  TolDirectXCanvas* Canvas = nullptr;
};

// Keeps a picture for a person to look at, when PICTAVO_TEST_PICTURES names a folder.
void SavePicture(const TGpBitmap& B, const char* Name) {
  const char* Dir = std::getenv("PICTAVO_TEST_PICTURES");
  if (!Dir) return;
  const std::vector<uint8_t> Png = GpSaveImage(B, TGpImageFormat::Png);
  if (FILE* F = std::fopen((std::string(Dir) + "/" + Name).c_str(), "wb")) {
    std::fwrite(Png.data(), 1, Png.size(), F);
    std::fclose(F);
  }
}

// The 2D layer's box of Text in the font the atlas is made from.
TGpRectF Measure2D(const std::u16string& Text, const char* Family, float Size) {
  TGpBitmap Scratch(1, 1);
  TGpGraphics G(Scratch);
  G.SetTextRenderingHint(TGpTextRenderingHint::ClearTypeGridFit);
  const TGpFont Font(TGpFontFamily(Family), Size, GpFontStyle::Regular, TGpUnit::Pixel);
  return G.MeasureString(Text, Font, TGpRectF{0, 0, 0, 0},
                         TGpStringFormat(GpStringFormatFlags::NoWrap | GpStringFormatFlags::MeasureTrailingSpaces));
}

TEST_F(CanvasTextTest, GlyphMetricsAreThoseOfThe2DTextLayer) {
  for (float Size : {12.0f, 17.0f, 32.0f}) {
    Canvas->Font()->SetSize(Size);
    for (char16_t Ch = 32; Ch < 127; ++Ch) {
      const std::u16string S(1, Ch);
      const TolPoint P = Canvas->MeasureText(S);
      const TGpRectF R = Measure2D(S, "Tahoma", Size);
      ASSERT_NEAR(P.X, R.Width, 1e-3f) << "size " << Size << " character " << char(Ch);
      ASSERT_NEAR(P.Y, R.Height, 1.0f) << "size " << Size;
    }
    // A line is the sum of its characters; kerning, which single glyphs cannot have, is the difference.
    const std::u16string Line = u"Pictavo renders icons";
    EXPECT_NEAR(Canvas->MeasureText(Line).X, Measure2D(Line, "Tahoma", Size).Width, 0.05 * Size);
  }
}

TEST_F(CanvasTextTest, AtlasGlyphsAreWhiteCoverageWithAClearMargin) {
  Canvas->Font()->SetSize(24);
  Canvas->Font()->SetStyle(olFontItalic);
  const TolInternalFont* Found = Canvas->GetFont(u"x", Canvas->Font());
  ASSERT_NE(Found, nullptr);
  const TolInternalFont& F = *Found;
  const TolBitmap* A = F.Atlas.get();
  const int AW = A->Width(), AH = A->Height();
  int Inked = 0;
  for (int I = 0; I < AW * AH; ++I) {
    const uint32_t P = A->Pixels()[I];
    ASSERT_EQ(P & 0x00FFFFFF, 0x00FFFFFFu);
    Inked += (P >> 24) != 0;
  }
  EXPECT_GT(Inked, 500);
  for (size_t K = 0; K < F.Glyphs.size(); ++K) {
    const TCharCoord& G = F.Glyphs[K];
    // Every cell lies inside the atlas, even for italics whose ink overhangs the advance.
    ASSERT_LE(G.U1, 1.0f);
    ASSERT_LE(G.V1, 1.0f);
    const int X0 = int(std::lround(G.U0 * AW)), X1 = int(std::lround(G.U1 * AW)) - 1;
    const int Y0 = int(std::lround(G.V0 * AH)), Y1 = int(std::lround(G.V1 * AH));
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X : {X0, X1}) ASSERT_EQ(A->Pixels()[Y * AW + X] >> 24, 0u) << "glyph " << K + 32 << " at " << X << "," << Y;
  }
}

// Begins a frame of C for white text on black in screen pixels, filtered linearly.
void BeginTextFrame(TolDirectXCanvas* C) {
  C->ResetScene();
  EXPECT_TRUE(C->BeginScene());
  C->Clear(0xFF000000);
  C->SetState(olStateScreenProjection);
  C->SetState(olStateZTestOff);
  C->SetState(olStateTexLinear);
  C->Material()->SetLighting(false);
  C->Material()->SetDiffuseColor(0xFFFFFFFF);
}

// Seven fonts drawn in a frame, then in the fourth frame again, on a canvas that keeps none (the two
// frames between, which draw no text, let them go, and the fourth builds them all again) and on one that
// keeps them all: the same picture.
TEST_F(CanvasTextTest, AtlasesLetGoAndBuiltAgainDrawTheSamePicture) {
  constexpr int PW = 400, PH = 260;
  const struct {
    const char* Family;
    float Size;
    TolFontStyle Style;
  } Fonts[] = {{"Tahoma", 12, olFontRegular},       {"Tahoma", 17.4f, olFontBold},
               {"Tahoma", 22, olFontItalic},        {"DejaVu Serif", 15, olFontRegular},
               {"Liberation Mono", 19, olFontBoldItalic}, {"Tahoma", 30, olFontRegular},
               {"Tahoma", 44.25f, olFontRegular},   {"Tahoma", 50.3f, olFontRegular}};
  const auto Picture = [&](size_t Budget) {
    TolBitmap* B = Create<TolBitmap>(PW, PH);
    auto* C = dynamic_cast<TolDirectXCanvas*>(B->GetCanvas());
    C->SetFontCacheBudget(Budget);
    for (int Frame = 0; Frame < 4; ++Frame) {
      BeginTextFrame(C);
      if (Frame > 0) {
        EXPECT_EQ(C->FontCache().Empty(), Budget == 1 && Frame >= 2) << "frame " << Frame;
      }
      float Y = 4;
      for (const auto& F : Fonts) {
        C->Font()->SetFamily(F.Family);
        C->Font()->SetSize(F.Size);
        C->Font()->SetStyle(F.Style);
        if (Frame == 0 || Frame == 3) C->FillText(u"Glyph atlas", 6, Y, 1);
        Y += F.Size + 4;
      }
      C->EndScene();
    }
    std::vector<uint32_t> Pixels(B->Pixels(), B->Pixels() + size_t(PW) * PH);
    SavePicture(TGpBitmap::Wrap(B->Pixels(), PW, PH), Budget == 1 ? "atlases_bounded.png" : "atlases_all.png");
    Free(B);
    return Pixels;
  };
  const std::vector<uint32_t> Bounded = Picture(1), All = Picture(TolDirectXCanvas::FontCacheBudget);
  EXPECT_GT(std::count_if(All.begin(), All.end(), [](uint32_t P) { return (P & 0xFFFFFF) != 0; }), 3000);
  EXPECT_EQ(std::mismatch(Bounded.begin(), Bounded.end(), All.begin()).first - Bounded.begin(), PW * PH);
}

// A still text at a size past 36 pixels off the quarters draws, while the budget has room, pixel for
// pixel as the whole size it rounds to: from an atlas of that size, unscaled. So it does in a canvas that
// keeps atlases of other sizes.
TEST_F(CanvasTextTest, AStillSizeOffTheQuartersDrawsAsTheWholeSizeItRoundsTo) {
  constexpr int PW = 480, PH = 160;
  const auto Picture = [&](float Size, bool Others) {
    TolBitmap* B = Create<TolBitmap>(PW, PH);
    auto* C = dynamic_cast<TolDirectXCanvas*>(B->GetCanvas());
    for (int Frame = 0; Frame < 2; ++Frame) {
      BeginTextFrame(C);
      if (Others)
        for (const float Other : {23.5f, 61.7f, 120.2f}) {
          C->Font()->SetSize(Other);
          C->MeasureText(u"Own");
        }
      C->Font()->SetSize(Size);
      C->FillText(u"Own size", 10, 10, 1);
      C->EndScene();
    }
    std::vector<uint32_t> Pixels(B->Pixels(), B->Pixels() + size_t(PW) * PH);
    Free(B);
    return Pixels;
  };
  for (const float Size : {44.7f, 50.3f, 100.3f}) {
    SCOPED_TRACE(Size);
    const std::vector<uint32_t> Whole = Picture(std::nearbyint(Size), false);
    EXPECT_GT(std::count_if(Whole.begin(), Whole.end(), [](uint32_t P) { return (P & 0xFF) != 0; }), 500);
    for (const bool Others : {false, true})
      EXPECT_EQ(std::mismatch(Whole.begin(), Whole.end(), Picture(Size, Others).begin()).first - Whole.begin(), PW * PH)
          << (Others ? "beside other atlases" : "alone");
  }
}

// A size drawn from a shared atlas (an animation's: the frame before drew another size) covers what the
// nearest size drawn from its own covers, in the same place.
TEST_F(CanvasTextTest, ASharedAtlasDrawsLikeTheNearestOwnSize) {
  constexpr int PW = 480, PH = 160;
  const auto Ink = [&](float Size, int& Left, int& Right) {
    TolBitmap* B = Create<TolBitmap>(PW, PH);
    auto* C = dynamic_cast<TolDirectXCanvas*>(B->GetCanvas());
    const bool Animation = Size != std::nearbyint(Size);
    if (Animation) {
      BeginTextFrame(C);
      C->Font()->SetSize(Size + 1);
      C->FillText(u"Shared", 10, 10, 1);
      C->EndScene();
    }
    BeginTextFrame(C);
    C->Font()->SetSize(Size);
    C->FillText(u"Shared", 10, 10, 1);
    C->EndScene();
    SavePicture(TGpBitmap::Wrap(B->Pixels(), PW, PH), Size == std::nearbyint(Size) ? "atlas_own.png" : "atlas_shared.png");
    long Sum = 0;
    Left = PW, Right = 0;
    for (int Y = 0; Y < PH; ++Y)
      for (int X = 0; X < PW; ++X)
        if (const int V = int(B->Pixels()[Y * PW + X] & 0xFF)) {
          Sum += V;
          Left = std::min(Left, X);
          Right = std::max(Right, X);
        }
    Free(B);
    return Sum;
  };
  for (const float Size : {44.7f, 100.3f}) {
    SCOPED_TRACE(Size);
    int OwnLeft, OwnRight, SharedLeft, SharedRight;
    const long Own = Ink(std::nearbyint(Size), OwnLeft, OwnRight), Shared = Ink(Size, SharedLeft, SharedRight);
    EXPECT_GT(Own, 255 * 300);
    EXPECT_NEAR(double(Shared) / double(Own), 1, 0.08);
    EXPECT_NEAR(SharedLeft, OwnLeft, 2);
    EXPECT_NEAR(SharedRight, OwnRight, 0.02 * (OwnRight - OwnLeft));
  }
}

TEST_F(CanvasTextTest, ALineOfTextLooksLikeThe2DLayersText) {
  Canvas->ResetScene();
  ASSERT_TRUE(Canvas->BeginScene());
  Canvas->Clear(0xFF000000);
  Canvas->SetState(olStateScreenProjection);
  Canvas->SetState(olStateZTestOff);
  Canvas->Material()->SetLighting(false);
  Canvas->Material()->SetDiffuseColor(0xFFFFFFFF);
  Canvas->Font()->SetSize(20);
  const std::u16string Text = u"Hello, glyph atlas!";
  Canvas->FillText(Text, 8, 10, 1);
  Canvas->EndScene();

  // The same text through the 2D layer, white on black. A quad's corner lies half a pixel past the
  // origin, where the target's pixel centres are: the 3D text stands one pixel right of and below the
  // origin the 2D text starts at.
  TGpBitmap Ref(W, H);
  Ref.Clear(0xFF000000);
  {
    TGpGraphics G(Ref);
    G.SetTextRenderingHint(TGpTextRenderingHint::ClearTypeGridFit);
    const TGpFont Font(TGpFontFamily("Tahoma"), 20, GpFontStyle::Regular, TGpUnit::Pixel);
    G.DrawString(Text, Font, TGpRectF{9, 11, 0, 0}, TGpStringFormat(GpStringFormatFlags::NoWrap), TGpSolidBrush(0xFFFFFFFF));
  }
  SavePicture(TGpBitmap::Wrap(Bitmap->Pixels(), W, H), "text3d.png");
  SavePicture(Ref, "text2d.png");
  long Diff = 0, Ink = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const int A = int(Bitmap->Pixels()[Y * W + X] & 0xFF), B = int(Ref.Pixel(X, Y) & 0xFF);
      Diff += std::abs(A - B);
      Ink += B;
    }
  EXPECT_GT(Ink, 255 * 100);
  // The same coverage at the same places (this line has no kerning pair).
  EXPECT_LT(double(Diff) / double(Ink), 0.02);
}

}  // namespace
