// The canvas on the drawing layer: fills, strokes, gradients, clipping, paths, bitmaps, brushes and text,
// checked on the pixels they produce.
#include "engine2d/canvas_gdiplus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/value_types.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "tests/scope_guards.h"

namespace {

// The drawing layer's fonts live for the whole test program, as they do in the program.
class TFontEnvironment : public ::testing::Environment {
 public:
  // SetUp calls GpStartup before every test, while shutdown runs only once, after the last test of
  // the program.
  void TearDown() override { GpShutdown(); }
};
// gtest takes ownership of the environment it is given; the variable exists only so that the
// registration runs during static initialisation.
[[maybe_unused]] ::testing::Environment* const FontEnv = ::testing::AddGlobalTestEnvironment(new TFontEnvironment);

template <class T>
using TPtr = TOwned<T>;
using TBitmapPtr = TPtr<TpxBitmap>;

// Creates a W x H bitmap held by TBitmapPtr.
TBitmapPtr MakeBitmap(int32_t W, int32_t H) { return TBitmapPtr(Create<TpxBitmap>(W, H)); }

// A pixel keeps alpha in its top byte, then red, green and blue; 0 is fully transparent.
constexpr uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF, Black = 0xFF000000, White = 0xFFFFFFFF;

// Extracts the 8-bit channel at bit offset Shift: 24 for alpha, 16 red, 8 green, 0 blue.
int Ch(uint32_t P, int Shift) { return int((P >> Shift) & 0xFF); }
// Gives the largest absolute difference over the four channels; for 0x7F7F0000 against 0x80800000
// that is 1.
int Diff(uint32_t P, uint32_t Q) {
  int D = 0;
  for (int S = 0; S < 32; S += 8) D = std::max(D, std::abs(Ch(P, S) - Ch(Q, S)));
  return D;
}
// Rows lie Width pixels apart with no padding between them, as this index assumes.
uint32_t Px(const TpxBitmap* B, int X, int Y) { return B->Bits()[size_t(Y) * B->Width() + X]; }

::testing::AssertionResult Near(uint32_t Actual, uint32_t Expected, int Tolerance = 2) {
  // The default tolerance of 2 per channel absorbs rounding in blends and antialiasing.
  if (Diff(Actual, Expected) <= Tolerance) return ::testing::AssertionSuccess();
  char Buf[80];
  std::snprintf(Buf, sizeof Buf, "pixel %08X, expected %08X", Actual, Expected);
  return ::testing::AssertionFailure() << Buf;
}

// Every pixel against a function of its position.
::testing::AssertionResult Matches(const TpxBitmap* B, const std::function<uint32_t(int, int)>& Want, int Tolerance) {
  // Counts every mismatch but reports at most the first four in the failure message.
  int Misses = 0;
  std::string Report;
  for (int Y = 0; Y < B->Height(); ++Y)
    for (int X = 0; X < B->Width(); ++X)
      if (Diff(Px(B, X, Y), Want(X, Y)) > Tolerance && ++Misses <= 4) {
        char Buf[80];
        std::snprintf(Buf, sizeof Buf, " (%d,%d)=%08X want %08X;", X, Y, Px(B, X, Y), Want(X, Y));
        Report += Buf;
      }
  if (!Misses) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Misses << " pixels differ:" << Report;
}

struct TProbe {
  int X, Y;
  uint32_t Want;
};

class GdiPlusCanvas : public ::testing::Test {
 protected:
  void SetUp() override { GpStartup(); }
  static TpxCanvasGdiPlus* CanvasOf(TpxBitmap* B) { return static_cast<TpxCanvasGdiPlus*>(B->GetCanvas()); }

  // Sets the default canvas class for each test, so a bitmap's GetCanvas gives a TpxCanvasGdiPlus,
  // as the first test asserts.
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>()};
  const TScopedGlobal<const TClassInfo*> FilterClass{DefaultFilterClass, &TpxFilterGdiPlus::StaticClass()};
};

// ---------------------------------------------------------------------------------------------
// Set-up

TEST_F(GdiPlusCanvas, BitmapsDrawThroughTheDefaultClassIntoTheirOwnPixels) {
  TBitmapPtr B = MakeBitmap(8, 8);
  TpxCanvas* C = B->GetCanvas();
  ASSERT_TRUE(C->Is<TpxCanvasGdiPlus>());
  ASSERT_NE(CanvasOf(B.get())->Graphics(), nullptr);
  // A bitmap needs no update right after its canvas is made.
  EXPECT_FALSE(B->NeedUpdate());
  C->Fill()->SetSolidColor(Red);
  // With radii 0 and opacity 1 this is a plain fill, and the corner arguments have no effect.
  C->FillRect(TpxRect{0, 0, 8, 8}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_EQ(Px(B.get(), 7, 7), Red);
  // A new size releases canvas and handle; the next canvas draws into the new pixels.
  B->SetSize(4, 4);
  EXPECT_EQ(B->Handle(), nullptr);
  // The new canvas starts with the default fill, which paints white.
  B->GetCanvas()->FillRect(TpxRect{0, 0, 4, 4}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_EQ(Px(B.get(), 3, 3), White);
}

TEST_F(GdiPlusCanvas, ModuleStartUpSetsAndShutDownClearsTheDefaultClasses) {
  // Both globals are cleared first, so the checks below show that StartModule sets them rather
  // than the fixture.
  DefaultCanvasClass = nullptr;
  DefaultFilterClass = nullptr;
  StartModule(Engine2DModule);
  EXPECT_EQ(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  EXPECT_EQ(DefaultFilterClass, &TpxFilterGdiPlus::StaticClass());
  EXPECT_EQ(GetClass("TpxCanvasGdiPlus"), &TpxCanvasGdiPlus::StaticClass());
  EXPECT_EQ(GetClass("TpxFilterGdiPlus"), &TpxFilterGdiPlus::StaticClass());
  // StopModules clears both globals again and removes the registered class names.
  StopModules();
  EXPECT_EQ(DefaultCanvasClass, nullptr);
  EXPECT_EQ(DefaultFilterClass, nullptr);
  EXPECT_EQ(GetClass("TpxCanvasGdiPlus"), nullptr);
}

TEST_F(GdiPlusCanvas, WindowCanvasDrawsIntoItsBufferAcrossResizes) {
  TPtr<TpxCanvasGdiPlus> C(Create<TpxCanvasGdiPlus>(30, 20));
  ASSERT_NE(C->BufferBits(), nullptr);
  C->Fill()->SetSolidColor(Red);
  C->FillRect(TpxRect{0, 0, 30, 20}, 0, 0, AllCorners, 1, pnCornerRound);
  // Index 20 * 30 - 1 is the last pixel, the bottom-right corner of the 30 x 20 buffer.
  EXPECT_EQ(C->BufferBits()[20 * 30 - 1], Red);

  C->ResizeBuffer(50, 40);
  ASSERT_NE(C->Graphics(), nullptr);
  C->FillRect(TpxRect{40, 30, 50, 40}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_EQ(C->BufferBits()[40 * 50 - 1], Red);
  // The resized buffer starts transparent; only the new bottom-right block is painted.
  EXPECT_EQ(C->BufferBits()[0], 0u);

  // Sizes below 1 are raised to 1 x 1 instead of failing.
  C->ResizeBuffer(0, -5);
  EXPECT_EQ(C->Width(), 1);
  EXPECT_EQ(C->Height(), 1);
  ASSERT_NE(C->Graphics(), nullptr);

  // Too large for the layer: the buffer error, then a canvas that draws nothing.
  try {
    // One more than GpMaxSurfaceSide on a side is more than the layer accepts.
    C->ResizeBuffer(GpMaxSurfaceSide + 1, 10);
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Can't allocate the DIB handle");
  }
  // After the failure the canvas holds neither buffer nor graphics: FillRect then does nothing and
  // SaveCanvas returns -1.
  EXPECT_EQ(C->BufferBits(), nullptr);
  EXPECT_EQ(C->Graphics(), nullptr);
  C->FillRect(TpxRect{0, 0, 10, 10}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_EQ(C->SaveCanvas(), -1);
}

// A scene that leaves the drawing layer failing for good (a gradient laid out far from the rectangle it
// fills, past the coordinates cairo takes) is followed by one that draws: the canvas starts the layer again
// and says so on stderr, once. A bitmap brush far from its origin, which did the same, now draws its scene.
TEST_F(GdiPlusCanvas, AWindowCanvasThatFailedDrawsAgainAtTheNextSceneAndSaysSoOnce) {
  struct TCase {
    const char* Name;
    float At;  // where the rectangle lies, 100 pixels a side at a scale of 0.035
    std::function<void(TpxCanvas*, float Side)> Fill;
  } Cases[] = {
      {"gradient two units long at the origin, filling at 1e9", 1e9f,
       [](TpxCanvas* C, float Side) {
         C->Fill()->SetStyle(pnBrushGradient);
         // Positions are fractions of the rectangle's side: -1e9 / Side times Side puts the start
         // 1e9 units before the rectangle, at the origin, and the stop two units after it.
         C->Fill()->Gradient()->StartPosition()->SetX(-1e9f / Side);
         C->Fill()->Gradient()->StopPosition()->SetX((2 - 1e9f) / Side);
       }},
      {"bitmap at 1e6", 1e6f,
       [](TpxCanvas* C, float) {
         C->Fill()->SetStyle(pnBrushBitmap);
         C->Fill()->Bitmap()->Bitmap()->SetSize(2, 2);
         C->Fill()->Bitmap()->Bitmap()->Clear(Red);
       }},
  };
  TPtr<TpxCanvasGdiPlus> C(Create<TpxCanvasGdiPlus>(100, 100));
  int Said = 0;
  for (int Round = 0; Round < 2; ++Round)
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      ::testing::internal::CaptureStderr();
      ASSERT_TRUE(C->BeginScene());
      // A scale of 0.035 with a shift of -At * 0.035 maps x = At to the window's left edge; for At
      // = 1e6 the shift is -35000 and 1e6 * 0.035 - 35000 = 0. Side = 100 / 0.035 units then spans
      // the 100 pixels.
      TpxMatrix Far = IdentityMatrix;
      Far.m00 = Far.m11 = 0.035f;
      Far.m20 = -Case.At * 0.035f;
      C->SetMatrix(Far);
      const float Side = 100 / 0.035f;
      Case.Fill(C.get(), Side);
      C->FillRect(TpxRect{Case.At, 0, Case.At + Side, Side}, 0, 0, AllCorners, 1, pnCornerRound);
      C->EndScene();
      // ClearRect between the scenes wipes whatever the first scene left, so the count below sees
      // only the second scene's square.
      C->ClearRect(TpxRect{0, 0, 100, 100}, 0);
      ASSERT_TRUE(C->BeginScene());
      C->SetMatrix(IdentityMatrix);
      C->Fill()->SetStyle(pnBrushSolid);
      C->Fill()->SetSolidColor(Blue);
      C->FillRect(TpxRect{10, 10, 60, 60}, 0, 0, AllCorners, 1, pnCornerRound);
      C->EndScene();
      const std::string Told = ::testing::internal::GetCapturedStderr();
      // Each line on stderr counts as one message; over both rounds and both cases together only
      // one may appear.
      Said += int(std::count(Told.begin(), Told.end(), '\n'));
      size_t Painted = 0;
      for (int32_t I = 0; I < 100 * 100; ++I) Painted += C->BufferBits()[I] == Blue;
      // The square from 10 to 60 on both axes is 50 x 50 pixels, and the count reaches 2500 only
      // if the second scene drew it in full.
      EXPECT_EQ(Painted, 50u * 50u);
    }
  EXPECT_EQ(Said, 1);
}

// ---------------------------------------------------------------------------------------------
// Fills and strokes

TEST_F(GdiPlusCanvas, FillRectShapesItsCorners) {
  struct Case {
    const char* Name;
    float Radius;
    TpxCorners Corners;
    TpxCornerType Type;
    float Opacity;
    std::vector<TProbe> Probes;
  };
  const uint32_t HalfRed = 0x7F7F0000;  // alpha 255 x 0.5 truncated, premultiplied
  const Case Cases[] = {
      {"plain", 0, AllCorners, pnCornerRound, 1, {{5, 5, Red}, {34, 34, Red}, {4, 20, 0}, {35, 35, 0}}},
      {"half opacity", 0, AllCorners, pnCornerRound, 0.5f, {{20, 20, HalfRed}, {5, 5, HalfRed}}},
      {"no corners is plain", 10, TpxCorners{}, pnCornerRound, 1, {{5, 5, Red}, {34, 5, Red}}},
      // Radii of 20 on a 30 x 30 rectangle are cut to 15: a circle.
      {"round, radius cut", 20, AllCorners, pnCornerRound, 1, {{6, 6, 0}, {20, 7, Red}, {7, 20, Red}, {33, 33, 0}}},
      {"round", 10, AllCorners, pnCornerRound, 1, {{5, 5, 0}, {10, 10, Red}, {20, 20, Red}}},
      {"bevel", 10, AllCorners, pnCornerBevel, 1, {{6, 6, 0}, {12, 12, Red}, {33, 6, 0}}},
      {"inner round", 10, AllCorners, pnCornerInnerRound, 1, {{5, 5, 0}, {10, 10, 0}, {13, 13, Red}}},
      {"inner line", 10, AllCorners, pnCornerInnerLine, 1, {{5, 5, 0}, {9, 9, 0}, {13, 13, Red}}},
      {"top left only", 10, TpxCorners{pnCornerTopLeft}, pnCornerRound, 1, {{5, 5, 0}, {34, 5, Red}, {34, 34, Red}}},
  };
  // The rectangle from 5 to 35 leaves a margin of 5 pixels, so probes at 4 and 35 lie just outside
  // it, and corner probes near 5 or 6 tell the shaped corners apart.
  for (const Case& C : Cases) {
    TBitmapPtr B = MakeBitmap(40, 40);
    TpxCanvas* Cv = B->GetCanvas();
    Cv->Fill()->SetSolidColor(Red);
    Cv->FillRect(TpxRect{5, 5, 35, 35}, C.Radius, C.Radius, C.Corners, C.Opacity, C.Type);
    for (const TProbe& P : C.Probes)
      EXPECT_TRUE(Near(Px(B.get(), P.X, P.Y), P.Want)) << C.Name << " at " << P.X << "," << P.Y;
  }
}

TEST_F(GdiPlusCanvas, StrokesFollowThicknessDashesAndCaps) {
  TBitmapPtr B = MakeBitmap(40, 40);
  TpxCanvas* C = B->GetCanvas();
  C->SetStrokeThickness(2);
  // A stroke 2 wide centred on the edge at 10 covers 9 to 11, so pixels 9 and 10 are inked and the
  // inside at 20 stays empty.
  C->DrawRect(TpxRect{10, 10, 30, 30}, 0, 0, AllCorners, 1, pnCornerRound);
  // Centred on the edge: pixels 9 and 10 are covered, 8 and 11 are not.
  for (TProbe P :
       std::vector<TProbe>{{9, 20, Black}, {10, 20, Black}, {8, 20, 0}, {11, 20, 0}, {20, 20, 0}, {20, 30, Black}})
    EXPECT_TRUE(Near(Px(B.get(), P.X, P.Y), P.Want)) << P.X << "," << P.Y;

  // Dash 3-1 in pen widths: 6 pixels on, 2 off.
  C->SetStrokeDash(pnDashDash);
  // With a pen width of 2 the first dash covers x from 0 to 6, so probes 1 and 5 are inked, 6 and
  // 7 fall in the gap and 8 starts the next dash.
  C->DrawLine(TpxPoint{0, 3}, TpxPoint{40, 3}, 1);
  for (TProbe P : std::vector<TProbe>{{1, 3, Black}, {5, 3, Black}, {6, 3, 0}, {7, 3, 0}, {8, 3, Black}})
    EXPECT_TRUE(Near(Px(B.get(), P.X, P.Y), P.Want)) << P.X << "," << P.Y;

  // Round caps reach a pen's half-width past the end; flat ones stop there.
  C->SetStrokeDash(pnDashSolid);
  C->SetStrokeThickness(6);
  // A flat cap stops at x = 5, leaving x = 3 blank; the round-capped line below ends at 35, and
  // its half-width of 3 reaches 38, covering 36.
  C->DrawLine(TpxPoint{5, 37}, TpxPoint{15, 37}, 1);
  EXPECT_TRUE(Near(Px(B.get(), 3, 37), 0));
  C->SetStrokeCap(pnCapRound);
  C->DrawLine(TpxPoint{25, 37}, TpxPoint{35, 37}, 1);
  EXPECT_TRUE(Near(Px(B.get(), 36, 37), Black));

  // No stroke brush: nothing.
  TBitmapPtr E = MakeBitmap(10, 10);
  // With the stroke brush style set to none, nothing at all is drawn, checked with zero tolerance.
  E->GetCanvas()->Stroke()->SetStyle(pnBrushNone);
  E->GetCanvas()->DrawEllipse(TpxRect{0, 0, 10, 10}, 1);
  EXPECT_TRUE(Matches(
      E.get(), [](int, int) { return 0u; }, 0));
}

// Straight red-to-blue at fraction F, premultiplied (opaque).
uint32_t RedToBlue(float F) {
  // Clamping makes offsets before the first stop pure red and those after the last pure blue;
  // lround rounds each channel, so F = 0.5 gives 128 red and 128 blue.
  F = std::clamp(F, 0.0f, 1.0f);
  return 0xFF000000 | (uint32_t(std::lround(255 * (1 - F))) << 16) | uint32_t(std::lround(255 * F));
}

// Replaces every stop, so the brush's default points play no part in a test.
void SetGradient(TpxBrush* Brush, std::vector<std::pair<float, uint32_t>> Stops, TpxGradientStyle Style) {
  Brush->SetStyle(pnBrushGradient);
  TpxGradient* G = Brush->Gradient();
  G->SetStyle(Style);
  G->Points()->Clear();
  for (auto [Offset, Color] : Stops) {
    auto* P = static_cast<TpxGradientPoint*>(G->Points()->Add());
    P->SetOffset(Offset);
    P->SetIntColor(Color);
  }
}

TEST_F(GdiPlusCanvas, LinearGradientAddsEndStopsAndSpansTheBrushRectangle) {
  // Stops at 0.2 and 0.8: the ends repeat their colours, the middle blends.
  TBitmapPtr B = MakeBitmap(4, 100);
  SetGradient(B->GetCanvas()->Fill(), {{0.2f, Red}, {0.8f, Blue}}, pnLinearGradient);
  B->GetCanvas()->FillRect(TpxRect{0, 0, 4, 100}, 0, 0, AllCorners, 1, pnCornerRound);
  // The pixel centre Y + 0.5 over 100 rows gives the offset, and stops at 0.2 and 0.8 map it to
  // (offset - 0.2) / 0.6; row 49 gives 0.492, almost midway.
  EXPECT_TRUE(Matches(
      B.get(), [](int, int Y) { return RedToBlue(((Y + 0.5f) / 100 - 0.2f) / 0.6f); }, 4));

  // A rectangle away from the origin: the gradient runs over the rectangle itself.
  TBitmapPtr O = MakeBitmap(4, 100);
  SetGradient(O->GetCanvas()->Fill(), {{0, Red}, {1, Blue}}, pnLinearGradient);
  // Over the rectangle from 50 to 100, row 75 sits at fraction (75.5 - 50) / 50 = 0.51, and rows
  // above 50 stay transparent.
  O->GetCanvas()->FillRect(TpxRect{0, 50, 4, 100}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_TRUE(Matches(
      O.get(), [](int, int Y) { return Y < 50 ? 0u : RedToBlue((Y + 0.5f - 50) / 50); }, 4));

  // The same gradient on a stroke.
  TBitmapPtr S = MakeBitmap(10, 100);
  TpxCanvas* C = S->GetCanvas();
  SetGradient(C->Stroke(), {{0, Red}, {1, Blue}}, pnLinearGradient);
  C->SetStrokeThickness(4);
  C->DrawLine(TpxPoint{5, 0}, TpxPoint{5, 100}, 1);
  // On the stroke the gradient spans the line's own length from 0 to 100, so row Y gets fraction
  // (Y + 0.5) / 100.
  for (int Y : {10, 50, 90}) EXPECT_TRUE(Near(Px(S.get(), 5, Y), RedToBlue((Y + 0.5f) / 100), 4)) << Y;
}

TEST_F(GdiPlusCanvas, RadialGradientRunsFromTheOutlineToTheCentre) {
  TBitmapPtr B = MakeBitmap(41, 41);
  SetGradient(B->GetCanvas()->Fill(), {{0, Blue}, {1, Red}}, pnRadialGradient);
  B->GetCanvas()->FillEllipse(TpxRect{0, 0, 41, 41}, 1);
  // Offset 0 lies on the outline and 1 at the centre, so the centre is red, the pixel next to the
  // top edge nearly blue, and row 10, halfway out, near the middle colour; tolerances widen toward
  // the edge.
  EXPECT_TRUE(Near(Px(B.get(), 20, 20), Red, 8));
  EXPECT_TRUE(Near(Px(B.get(), 20, 1), Blue, 40));
  EXPECT_TRUE(Near(Px(B.get(), 20, 10), RedToBlue(0.5f), 20));
}

TEST_F(GdiPlusCanvas, ClippingLimitsFillsAndIsUndoneByResetAndRestore) {
  struct Case {
    const char* Name;
    std::function<void(TpxCanvas*)> Clip;
    std::function<bool(int, int)> Inside;
  };
  // Half-open bounds: left and top are inside, right and bottom are not.
  const auto In = [](int X, int Y, int L, int T, int R, int B) { return X >= L && X < R && Y >= T && Y < B; };
  const Case Cases[] = {
      {"intersect",
       [](TpxCanvas* C) {
         C->IntersectClipRect(TpxRect{5, 5, 15, 15});
       },
       [&](int X, int Y) { return In(X, Y, 5, 5, 15, 15); }},
      {"exclude",
       [](TpxCanvas* C) {
         C->ExcludeClipRect(TpxRect{5, 5, 15, 15});
       },
       [&](int X, int Y) { return !In(X, Y, 5, 5, 15, 15); }},
      {"rectangles",
       [](TpxCanvas* C) {
         const TpxRect R[] = {{0, 0, 5, 5}, {15, 15, 20, 20}};
         // Several rectangles clip to their union.
         C->SetClipRects(R);
       },
       [&](int X, int Y) { return In(X, Y, 0, 0, 5, 5) || In(X, Y, 15, 15, 20, 20); }},
      {"no rectangles", [](TpxCanvas* C) { C->SetClipRects({}); }, [](int, int) { return false; }},
      {"in transformed coordinates",
       [](TpxCanvas* C) {
         TpxMatrix M = IdentityMatrix;
         // The clip is taken in the coordinates current when it is set: shifted by 10, the
         // rectangle from 0 to 5 covers pixels 10 to 15, and it stays there after the matrix goes
         // back to the identity.
         M.m20 = 10;
         C->SetMatrix(M);
         C->IntersectClipRect(TpxRect{0, 0, 5, 20});
         C->SetMatrix(IdentityMatrix);
       },
       [&](int X, int Y) { return In(X, Y, 10, 0, 15, 20); }},
      {"reset",
       [](TpxCanvas* C) {
         C->IntersectClipRect(TpxRect{5, 5, 15, 15});
         C->ResetClipRect();
       },
       [](int, int) { return true; }},
      {"restored",
       [](TpxCanvas* C) {
         // Restoring the state saved before the clip removes it, as ResetClipRect does in the case
         // above.
         const int32_t S = C->SaveCanvas();
         C->IntersectClipRect(TpxRect{5, 5, 15, 15});
         C->RestoreCanvas(S);
       },
       [](int, int) { return true; }},
  };
  for (const Case& K : Cases) {
    TBitmapPtr B = MakeBitmap(20, 20);
    TpxCanvas* C = B->GetCanvas();
    C->Fill()->SetSolidColor(Red);
    K.Clip(C);
    C->FillRect(TpxRect{0, 0, 20, 20}, 0, 0, AllCorners, 1, pnCornerRound);
    // Every clip edge lies on whole pixels, so an exact match is expected.
    EXPECT_TRUE(Matches(
        B.get(), [&](int X, int Y) { return K.Inside(X, Y) ? Red : 0u; }, 0))
        << K.Name;
  }
}

TEST_F(GdiPlusCanvas, MatrixAndSavedStatesReachTheDrawing) {
  TBitmapPtr B = MakeBitmap(40, 40);
  TpxCanvas* C = B->GetCanvas();
  TpxMatrix M = IdentityMatrix;
  // Scales by 2 and then moves by 10 on both axes.
  M.m00 = M.m11 = 2;
  M.m20 = 10;
  M.m21 = 10;
  const int32_t S = C->SaveCanvas();
  C->SetMatrix(M);
  C->Fill()->SetSolidColor(Red);
  TpxMatrix Shift = IdentityMatrix;
  Shift.m20 = 2;
  C->MultiplyMatrix(Shift);  // applied before the canvas matrix: two units, four pixels
  // The rectangle 0 to 2 moves two units to 2 to 4, and the canvas matrix takes it to pixels 14 to
  // 18 across and 10 to 14 down.
  C->FillRect(TpxRect{0, 0, 2, 2}, 0, 0, AllCorners, 1, pnCornerRound);
  // MultiplyMatrix leaves unchanged what Matrix() returns.
  EXPECT_EQ(C->Matrix(), M);
  // Restoring brings back the identity and also the fill saved with it, so the second fill lands
  // on 0 to 2 in the default white instead of red.
  C->RestoreCanvas(S);
  C->FillRect(TpxRect{0, 0, 2, 2}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_TRUE(Matches(
      B.get(),
      [](int X, int Y) {
        if (X >= 14 && X < 18 && Y >= 10 && Y < 14) return Red;
        if (X < 2 && Y < 2) return White;
        return 0u;
      },
      0));
}

// ---------------------------------------------------------------------------------------------
// Paths and polygons

TPtr<TpxPathData> MakePath(const std::string& Text) {
  TPtr<TpxPathData> P(Create<TpxPathData>());
  P->SetData(Text);
  return P;
}

TEST_F(GdiPlusCanvas, PathsAreMappedFromTheirBoundsIntoTheRectangle) {
  auto Triangle = MakePath("M 0,0 L 10,0 L 0,10 Z");
  TBitmapPtr B = MakeBitmap(40, 40);
  TpxCanvas* C = B->GetCanvas();
  C->Fill()->SetSolidColor(Red);
  // The triangle's bounds, 0 to 10, map onto 10 to 30, so its slanted side runs from (30, 10) to
  // (10, 30) and (28, 28) lies beyond it.
  C->FillPath(Triangle.get(), TpxRect{10, 10, 30, 30}, 1);
  for (TProbe P : std::vector<TProbe>{{11, 11, Red}, {25, 12, Red}, {12, 25, Red}, {28, 28, 0}, {5, 5, 0}})
    EXPECT_TRUE(Near(Px(B.get(), P.X, P.Y), P.Want)) << P.X << "," << P.Y;

  EXPECT_TRUE(C->PtInPath(TpxPoint{12, 12}, TpxRect{10, 10, 30, 30}, Triangle.get()));
  EXPECT_FALSE(C->PtInPath(TpxPoint{28, 28}, TpxRect{10, 10, 30, 30}, Triangle.get()));
  EXPECT_FALSE(C->PtInPath(TpxPoint{5, 5}, TpxRect{10, 10, 30, 30}, Triangle.get()));

  // Curves: a circle of four quarter arcs fills its centre but not its bounding box's corners.
  TBitmapPtr E = MakeBitmap(20, 20);
  TPtr<TpxPathData> Circle(Create<TpxPathData>());
  // The ellipse in a unit square is stretched to 20 x 20 by FillPath; the corner pixel (0, 0) lies
  // outside the circle.
  Circle->AddEllipse(TpxRect{0, 0, 1, 1});
  E->GetCanvas()->FillPath(Circle.get(), TpxRect{0, 0, 20, 20}, 1);
  EXPECT_EQ(Px(E.get(), 10, 10), White);
  EXPECT_EQ(Px(E.get(), 0, 0), 0u);
}

TEST_F(GdiPlusCanvas, DegenerateAndMalformedPathsDrawNothing) {
  struct Case {
    const char* Name;
    std::vector<TpxPathPoint> Records;
    bool Blank;  // degenerate: nothing at all is drawn
  };
  // Lines with zero height or zero width must draw nothing; the cut-short curve and the unknown
  // kinds must still draw something despite their bad records.
  const Case Cases[] = {
      {"horizontal line", {{ppMoveTo, {0, 5}}, {ppLineTo, {10, 5}}}, true},
      {"vertical line", {{ppMoveTo, {5, 0}}, {ppLineTo, {5, 10}}}, true},
      {"curve cut short", {{ppMoveTo, {0, 0}}, {ppLineTo, {10, 10}}, {ppCurveTo, {0, 10}}}, false},
      {"unknown kinds", {{ppMoveTo, {0, 0}}, {7, {10, 0}}, {-1, {10, 10}}, {ppLineTo, {0, 10}}}, false},
  };
  for (const Case& K : Cases) {
    TMemoryStream S;
    // ReadPath takes a count followed by that many raw TpxPathPoint records, so malformed records
    // can be fed in directly.
    S.WriteValue<int32_t>(int32_t(K.Records.size()));
    S.WriteBuffer(K.Records.data(), int64_t(K.Records.size() * sizeof(TpxPathPoint)));
    S.SetPosition(0);
    TPtr<TpxPathData> P(Create<TpxPathData>());
    P->ReadPath(S);
    TBitmapPtr B = MakeBitmap(20, 20);
    TpxCanvas* C = B->GetCanvas();
    C->FillPath(P.get(), TpxRect{0, 0, 20, 20}, 1);
    C->DrawPath(P.get(), TpxRect{0, 0, 20, 20}, 1);
    // PtInPath runs as well, so that all three calls meet each bad record; its answer is not
    // checked.
    C->PtInPath(TpxPoint{5, 5}, TpxRect{0, 0, 20, 20}, P.get());
    // A single nonzero pixel among the 400 counts as drawn.
    const bool Drawn = std::find_if(B->Bits(), B->Bits() + 400, [](uint32_t P) { return P != 0; }) != B->Bits() + 400;
    EXPECT_EQ(Drawn, !K.Blank) << K.Name;
  }
  // A polygon on one horizontal line: nothing either.
  TBitmapPtr B = MakeBitmap(20, 20);
  const TpxPoint Flat[] = {{0, 5}, {10, 5}, {20, 5}};
  B->GetCanvas()->FillPolygon(Flat, 1);
  EXPECT_TRUE(Matches(
      B.get(), [](int, int) { return 0u; }, 0));
}

TEST_F(GdiPlusCanvas, PolygonsWithABreakFillTwoFigures) {
  TBitmapPtr B = MakeBitmap(30, 10);
  // FigureBreakMarker closes a figure, so the two squares are filled separately and the gap
  // between x = 10 and x = 20 stays empty.
  const TpxPoint Points[] = {{0, 0},  {10, 0}, {10, 10}, {0, 10},  {0, 0},  FigureBreakMarker,
                             {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}, FigureBreakMarker};
  B->GetCanvas()->FillPolygon(Points, 1);
  EXPECT_TRUE(Matches(
      B.get(), [](int X, int) { return X < 10 || X >= 20 ? White : 0u; }, 0));
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

TBitmapPtr Checkerboard(int Size, int Cell) {
  // Cells of Cell pixels alternate black and white on both axes, starting with black at (0, 0).
  TBitmapPtr B = MakeBitmap(Size, Size);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) B->Bits()[size_t(Y) * Size + X] = ((X / Cell + Y / Cell) % 2) ? White : Black;
  return B;
}

TEST_F(GdiPlusCanvas, DrawBitmapAtItsOwnSizeCopiesExactly) {
  TBitmapPtr Src = MakeBitmap(16, 16);
  // A fixed seed gives a linear congruential sequence that is the same on every run.
  uint32_t Seed = 12345;
  for (int I = 0; I < 16 * 16; ++I) {
    Seed = Seed * 1103515245 + 12345;
    const uint32_t A = (Seed >> 24) & 0xFF;
    // Valid premultiplied values: no colour above its alpha.
    Src->Bits()[I] = (A << 24) | (((Seed >> 4) & 0xFF) * A / 255 << 16) | (((Seed >> 12) & 0xFF) * A / 255 << 8) |
                     ((Seed & 0xFF) * A / 255);
  }
  // At equal sizes both quality settings must copy every pixel unchanged, with zero tolerance.
  for (bool HighSpeed : {false, true}) {
    TBitmapPtr Dst = MakeBitmap(24, 24);
    Dst->GetCanvas()->DrawBitmap(Src.get(), TpxRect{0, 0, 16, 16}, TpxRect{3, 4, 19, 20}, 1, HighSpeed);
    EXPECT_TRUE(Matches(
        Dst.get(),
        [&](int X, int Y) { return X >= 3 && X < 19 && Y >= 4 && Y < 20 ? Px(Src.get(), X - 3, Y - 4) : 0u; }, 0))
        << HighSpeed;
  }
}

TEST_F(GdiPlusCanvas, DrawBitmapOpacityScalesAlpha) {
  TBitmapPtr Src = MakeBitmap(8, 8);
  Src->Clear(Red);
  struct Case {
    float Opacity;
    uint32_t Want;
  } Cases[] = {{1, Red}, {0.5f, 0x80800000}, {0, 0}, {-1, 0}, {NAN, 0}};
  for (const Case& K : Cases) {
    TBitmapPtr Dst = MakeBitmap(8, 8);
    Dst->GetCanvas()->DrawBitmap(Src.get(), TpxRect{0, 0, 8, 8}, TpxRect{0, 0, 8, 8}, K.Opacity, false);
    EXPECT_TRUE(Matches(
        Dst.get(), [&](int, int) { return K.Want; }, 1))
        << K.Opacity;
  }
}

TEST_F(GdiPlusCanvas, SmoothReductionAveragesTheWholeSourceWithoutAliasing) {
  // One-pixel cells average to grey; the reduction goes 1024 to 256 and then 256 to 16, so any
  // pixel-picking would show up as black or white.
  TBitmapPtr Big = Checkerboard(1024, 1);
  TBitmapPtr Mid = MakeBitmap(256, 256);
  TBitmapPtr Small = MakeBitmap(16, 16);
  Mid->GetCanvas()->DrawBitmap(Big.get(), TpxRect{0, 0, 1024, 1024}, TpxRect{0, 0, 256, 256}, 1, false);
  Small->GetCanvas()->DrawBitmap(Mid.get(), TpxRect{0, 0, 256, 256}, TpxRect{0, 0, 16, 16}, 1, false);
  const uint32_t Grey = 0xFF808080;
  EXPECT_TRUE(Matches(
      Mid.get(), [&](int, int) { return Grey; }, 2));
  EXPECT_TRUE(Matches(
      Small.get(), [&](int, int) { return Grey; }, 2));

  // Nor at a factor that is not whole, on cells two pixels wide.
  TBitmapPtr Odd = Checkerboard(1000, 2);
  TBitmapPtr Reduced = MakeBitmap(16, 16);
  Reduced->GetCanvas()->DrawBitmap(Odd.get(), TpxRect{0, 0, 1000, 1000}, TpxRect{0, 0, 16, 16}, 1, false);
  EXPECT_TRUE(Matches(
      Reduced.get(), [&](int, int) { return Grey; }, 4));

  // High speed picks pixels: only black and white remain.
  TBitmapPtr Fast = MakeBitmap(16, 16);
  // High speed picks single source pixels, so each result is exactly black or white.
  Fast->GetCanvas()->DrawBitmap(Big.get(), TpxRect{0, 0, 1024, 1024}, TpxRect{0, 0, 16, 16}, 1, true);
  for (int I = 0; I < 16 * 16; ++I) EXPECT_TRUE(Fast->Bits()[I] == Black || Fast->Bits()[I] == White) << I;
}

TEST_F(GdiPlusCanvas, DrawThumbnailScalesByTheWidthAndLeavesTheTransform) {
  TBitmapPtr Src = MakeBitmap(10, 5);
  Src->Clear(Red);
  TBitmapPtr Dst = MakeBitmap(40, 40);
  TpxCanvas* C = Dst->GetCanvas();
  // The 10 x 5 source scaled to a width of 20 becomes 20 x 10; the height argument of 999 leaves
  // that unchanged.
  C->DrawThumbnail(Src.get(), 20, 999);
  C->Fill()->SetSolidColor(Blue);
  // The blue square lands at its own coordinates, which shows DrawThumbnail left no transform
  // behind.
  C->FillRect(TpxRect{30, 30, 32, 32}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_TRUE(Matches(
      Dst.get(),
      [](int X, int Y) {
        if (X < 20 && Y < 10) return Red;
        if (X >= 30 && X < 32 && Y >= 30 && Y < 32) return Blue;
        return 0u;
      },
      1));
}

TEST_F(GdiPlusCanvas, BitmapBrushTilesAndStretches) {
  TBitmapPtr B = MakeBitmap(8, 8);
  TpxBrush* Fill = B->GetCanvas()->Fill();
  Fill->SetStyle(pnBrushBitmap);
  TpxBitmap* Tile = Fill->Bitmap()->Bitmap();
  Tile->SetSize(2, 2);
  const uint32_t Pattern[4] = {Red, 0xFF00FF00, Blue, White};
  std::copy(Pattern, Pattern + 4, Tile->Bits());
  // The tile repeats every 2 pixels: red at (0, 0), green at (1, 0), blue at (0, 1) and white at
  // (1, 1).
  B->GetCanvas()->FillRect(TpxRect{0, 0, 8, 8}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_TRUE(Matches(
      B.get(), [&](int X, int Y) { return Pattern[(Y % 2) * 2 + X % 2]; }, 0));

  // Stretched over the brush rectangle: each texel covers a 20 x 20 block (blended near the block edges).
  TBitmapPtr S = MakeBitmap(40, 40);
  // The fill's style is bitmap, so Assign copies the tile with it.
  S->GetCanvas()->Fill()->Assign(Fill);
  S->GetCanvas()->Fill()->Bitmap()->SetWrapMode(pnWrapTileStretch);
  S->GetCanvas()->FillRect(TpxRect{0, 0, 40, 40}, 0, 0, AllCorners, 1, pnCornerRound);
  // The probes sit at the block centres, 10 and 30, where blending from the neighbouring texels is
  // least.
  for (TProbe P : std::vector<TProbe>{{10, 10, Red}, {30, 10, 0xFF00FF00}, {10, 30, Blue}, {30, 30, White}})
    EXPECT_TRUE(Near(Px(S.get(), P.X, P.Y), P.Want, 16)) << P.X << "," << P.Y;
}

// The brush as a fill of the rectangle paints it, each pixel's alpha and colour scaled by the mask's alpha
// there: a mask of three pixels, repeated, one pixel to the right of the origin, so that pixel X of the
// target takes mask pixel (X - 1) mod 3 and row Y mask row Y mod 2. The stroke's bitmap is laid out as the
// fill's is; a visual brush paints nothing.
TEST_F(GdiPlusCanvas, FillMaskedPaintsTheBrushThroughTheRepeatedMask) {
  const uint32_t Pattern[4] = {Red, 0xFF00FF00, Blue, White};
  const uint32_t MaskPixels[6] = {0xFFFFFFFF, 0x80808080, 0, 0x40404040, 0xFFFFFFFF, 0xC0C0C0C0};
  TBitmapPtr Mask = MakeBitmap(3, 2);
  std::copy(std::begin(MaskPixels), std::end(MaskPixels), Mask->Bits());
  TpxMatrix Place = IdentityMatrix;
  Place.m20 = 1;
  // Scales every channel by the mask's alpha over 255, rounded: red 0xFF under mask alpha 0x80
  // gives 0x80.
  auto Scaled = [](uint32_t P, uint32_t A) {
    uint32_t R = 0;
    for (int S = 0; S < 32; S += 8) R |= uint32_t(std::lround(Ch(P, S) * (A >> 24) / 255.0)) << S;
    return R;
  };
  // (X + 2) % 3 equals (X - 1) mod 3 and stays non-negative at X = 0.
  auto MaskAt = [&](int X, int Y) { return MaskPixels[(Y % 2) * 3 + (X + 2) % 3]; };
  struct TCase {
    const char* Name;
    bool Stroke;
    std::function<void(TpxBrush*)> Set;
    float Opacity;
    std::function<uint32_t(int, int)> Brush;  // the brush's pixel where the mask is opaque
  } Cases[] = {
      // A solid red at half opacity: alpha 255 x 0.5, truncated.
      {"solid fill at half opacity", false, [](TpxBrush* B) { B->SetSolidColor(Red); }, 0.5f,
       [](int, int) { return 0x7F7F0000u; }},
      {"bitmap stroke", true,
       [&](TpxBrush* B) {
         B->SetStyle(pnBrushBitmap);
         B->Bitmap()->Bitmap()->SetSize(2, 2);
         std::copy(std::begin(Pattern), std::end(Pattern), B->Bitmap()->Bitmap()->Bits());
       },
       1, [&](int X, int Y) { return Pattern[(Y % 2) * 2 + X % 2]; }},
      {"visual fill", false, [](TpxBrush* B) { B->SetStyle(pnBrushVisual); }, 1, [](int, int) { return 0u; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmapPtr B = MakeBitmap(9, 4);
    TpxCanvas* On = B->GetCanvas();
    C.Set(C.Stroke ? On->Stroke() : On->Fill());
    // Rows 0 to 2 are filled; row 3 lies outside the rectangle and must stay empty.
    On->FillMasked(TpxRect{0, 0, 9, 3}, TpxRect{0, 0, 9, 3}, C.Stroke, Mask.get(), Place, C.Opacity);
    EXPECT_TRUE(Matches(
        B.get(), [&](int X, int Y) { return Y < 3 ? Scaled(C.Brush(X, Y), MaskAt(X, Y)) : 0u; }, 2));
  }
}

// ---------------------------------------------------------------------------------------------
// Visual brushes

// Fills its area with its own colour, or with a visual brush when one is set.
class TSwatch : public TpxVisualObject {
  DECLARE_CLASS(TSwatch, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  // Colour painted when no visual object is shown.
  uint32_t Color = Red;
  TpxVisualObject* Shows = nullptr;
  // Counts Paint calls so that tests can see how often an object was drawn.
  int Paints = 0;
  void Paint() override {
    ++Paints;
    TpxCanvas* C = GetCanvas();
    if (Shows) {
      C->Fill()->SetStyle(pnBrushVisual);
      C->Fill()->Visual()->SetVisualObject(Shows);
    } else {
      C->Fill()->SetStyle(pnBrushSolid);
      C->Fill()->SetSolidColor(Color);
    }
    // Opacity comes from GetAbsoluteOpacity, so the swatch's opacity is passed into the fill.
    C->FillRect(GetLocalRect(), 0, 0, AllCorners, GetAbsoluteOpacity(), pnCornerRound);
  }
};

TEST_F(GdiPlusCanvas, VisualBrushPaintsItsObjectIntoTheArea) {
  TFakeScene Scene;
  auto* Shown = Create<TSwatch>(nullptr);
  Shown->SetBounds(0, 0, 10, 10);
  Scene.AddObject(Shown);
  TBitmapPtr B = MakeBitmap(20, 20);
  TpxCanvas* C = B->GetCanvas();
  C->Fill()->SetStyle(pnBrushVisual);
  C->Fill()->Visual()->SetVisualObject(Shown);
  C->FillRect(TpxRect{5, 5, 15, 15}, 0, 0, AllCorners, 1, pnCornerRound);
  EXPECT_TRUE(Matches(
      B.get(), [](int X, int Y) { return X >= 5 && X < 15 && Y >= 5 && Y < 15 ? Red : 0u; }, 1));
  // The canvas keeps its own state, and the object its opacity; the scene is not asked to repaint.
  EXPECT_EQ(C->Fill()->Style(), pnBrushVisual);
  EXPECT_EQ(Shown->Opacity(), 1);
  EXPECT_TRUE(Scene.UpdateRects.empty());
  // Free releases Shown, which no TPtr holds.
  Free(Shown);
}

// The object is drawn fitted into the area the shape fills, in the shape's place: moved, scaled, turned, or
// inside a moved parent. The object shows red on its left half and blue on its right, so that each area
// shows the object turned with its shape.
TEST_F(GdiPlusCanvas, VisualBrushPaintsItsObjectInsideTheShapeWhereverItStands) {
  TFakeScene Scene;
  // Makes a swatch with the given bounds and colour, placed under Parent when one is given.
  auto Swatch = [](TpxVisualObject* Parent, float X, float Y, float W, float H, uint32_t Color) {
    auto* S = Create<TSwatch>(nullptr);
    S->SetBounds(X, Y, W, H);
    S->Color = Color;
    if (Parent) S->SetParent(Parent);
    return S;
  };
  TSwatch* Shown = Swatch(nullptr, 0, 0, 20, 10, Red);
  Scene.AddObject(Shown);
  Swatch(Shown, 10, 0, 10, 10, Blue);
  TSwatch* Root = Swatch(nullptr, 0, 0, 200, 160, White);
  Scene.AddObject(Root);
  auto* Moved = Create<TpxVisualObject>(nullptr);
  Moved->SetBounds(20, 100, 60, 40);
  Moved->SetParent(Root);
  struct TCase {
    float X, Y, Scale, Angle;
    bool InMoved;
  } Cases[] = {
      {0, 0, 1, 0, false},      // at the origin
      {40, 20, 1, 0, false},    // moved
      {90, 10, 2, 0, false},    // scaled: (90, 10) to (130, 30)
      {140, 60, 1, 90, false},  // turned about its middle: (145, 55) to (155, 75), blue below
      {100, 110, 1.5f, 180, false},  // turned half round and scaled about its middle: blue on the left
      {10, 10, 1, 0, true},     // at (30, 110) through its parent
  };
  std::vector<TSwatch*> Shapes;
  for (const TCase& C : Cases) {
    TSwatch* S = Swatch(C.InMoved ? Moved : static_cast<TpxVisualObject*>(Root), C.X, C.Y, 20, 10, Red);
    S->Scale()->SetPoint(TpxPoint{C.Scale, C.Scale});
    S->SetRotateAngle(C.Angle);
    S->Shows = Shown;
    Shapes.push_back(S);
  }
  TBitmapPtr B = MakeBitmap(200, 160);
  Scene.Canvas = B->GetCanvas();
  // Paints the root and every child, shapes included, into B.
  Scene.PaintRoot(Root);
  // Each pixel whose middle lies a unit or more inside a shape shows that shape's half of the object; one
  // a unit or more outside every shape shows the root. Those near an edge are left out (0).
  std::vector<uint32_t> Want(200 * 160, White);
  std::vector<int> Reds(Shapes.size()), Blues(Shapes.size());
  for (int Y = 0; Y < 160; ++Y)
    for (int X = 0; X < 200; ++X)
      for (size_t I = 0; I < Shapes.size(); ++I) {
        // AbsoluteToLocal takes each pixel centre into the shape's 20 x 10 local box, so the
        // expected picture follows scale and rotation with no separate maths.
        const TpxPoint L = Shapes[I]->AbsoluteToLocal(TpxPoint{X + 0.5f, Y + 0.5f});
        uint32_t& W = Want[size_t(Y) * 200 + size_t(X)];
        // A pixel counts as inside only if it is a unit or more from every edge and from the seam
        // at x = 10; the next branch marks the one-unit band around each shape as unchecked (0).
        if (std::min({L.X, 20 - L.X, L.Y, 10 - L.Y, std::abs(L.X - 10)}) >= 1) {
          W = L.X < 10 ? Red : Blue;
          ++(L.X < 10 ? Reds : Blues)[I];
        } else if (std::min({L.X + 1, 21 - L.X, L.Y + 1, 11 - L.Y}) > 0) {
          W = 0;
        }
      }
  EXPECT_TRUE(Matches(
      B.get(),
      [&](int X, int Y) {
        const uint32_t W = Want[size_t(Y) * 200 + size_t(X)];
        // Unchecked pixels are compared with themselves, so they always pass.
        return W ? W : Px(B.get(), X, Y);
      },
      2));
  for (size_t I = 0; I < Shapes.size(); ++I) {
    // At least 64 checked pixels on each half make sure both halves of every shape were really
    // tested rather than all left out as edges.
    EXPECT_GE(Reds[I], 64) << "shape " << I;
    EXPECT_GE(Blues[I], 64) << "shape " << I;
  }
  Free(Root);
  Free(Shown);
}

TEST_F(GdiPlusCanvas, VisualBrushShowingAnAncestorStops) {
  TFakeScene Scene;
  auto* Root = Create<TSwatch>(nullptr);
  Root->SetBounds(0, 0, 20, 20);
  Root->Color = Blue;
  Scene.AddObject(Root);
  auto* Child = Create<TSwatch>(nullptr);
  Child->SetBounds(5, 5, 10, 10);
  Child->SetParent(Root);
  Child->Shows = Root;
  TBitmapPtr B = MakeBitmap(20, 20);
  Root->PaintTo(B->GetCanvas(), TpxRect{0, 0, 20, 20}, nullptr);
  // The child shows the root once; inside that picture the child's own brush finds the root in paint.
  EXPECT_EQ(Child->Paints, 2);
  EXPECT_EQ(Root->Paints, 2);
  // Pixel (1, 1) lies outside the child, so it shows the root's own blue.
  EXPECT_TRUE(Near(Px(B.get(), 1, 1), Blue));
  Free(Root);
}

// ---------------------------------------------------------------------------------------------
// Text

// A reference of the drawing layer's own tests: the canvas must draw its text exactly so.
TEST_F(GdiPlusCanvas, FillTextDrawsLikeTheLayerAtThePixelSize) {
  TBitmapPtr B = MakeBitmap(64, 24);
  TpxCanvas* C = B->GetCanvas();
  C->Font()->SetFamily("Tahoma");
  C->Font()->SetSize(16);
  C->Fill()->SetSolidColor(Black);
  C->FillText(TpxRect{2, 2, 62, 22}, TpxRect{}, u"Ag", false, 1, pnTextAlignNear, pnTextAlignNear);
  const auto File = std::filesystem::path(PICTAVO_SOURCE_DIR) / "tests/data/gdiplus/text_tahoma_ag.png";
  TBitmapPtr Ref = MakeBitmap(1, 1);
  TpxFilterGdiPlus Filter;
  // LoadFromFile reads the reference PNG into Ref and resizes it from 1 x 1 to the picture's size.
  ASSERT_TRUE(Filter.LoadFromFile(File.string(), Ref.get(), 0));
  ASSERT_EQ(Ref->Width(), 64);
  double Sum = 0;
  int Worst = 0;
  for (int I = 0; I < 64 * 24; ++I) {
    Worst = std::max(Worst, Diff(B->Bits()[I], Ref->Bits()[I]));
    Sum += Diff(B->Bits()[I], Ref->Bits()[I]);
  }
  // An average difference of at most 1 and no pixel more than 48 off leave room for small
  // antialiasing differences.
  EXPECT_LE(Sum / (64 * 24), 1.0);
  EXPECT_LE(Worst, 48);

  // Half opacity halves the ink; no fill brush or no text draws nothing.
  TBitmapPtr H = MakeBitmap(64, 24);
  TpxCanvas* HC = H->GetCanvas();
  HC->Font()->Assign(C->Font());
  HC->Fill()->SetSolidColor(Black);
  HC->FillText(TpxRect{2, 2, 62, 22}, TpxRect{}, u"Ag", false, 0.5f, pnTextAlignNear, pnTextAlignNear);
  int MaxAlpha = 0;
  for (int I = 0; I < 64 * 24; ++I) MaxAlpha = std::max(MaxAlpha, Ch(H->Bits()[I], 24));
  // Black text at opacity 0.5 peaks at 255 x 0.5, truncated to 127, give or take one.
  EXPECT_NEAR(MaxAlpha, 127, 1);
  TBitmapPtr N = MakeBitmap(64, 24);
  // Empty text and then a brush of style none must each leave the bitmap empty.
  N->GetCanvas()->FillText(TpxRect{2, 2, 62, 22}, TpxRect{}, u"", false, 1, pnTextAlignNear, pnTextAlignNear);
  N->GetCanvas()->Fill()->SetStyle(pnBrushNone);
  N->GetCanvas()->FillText(TpxRect{2, 2, 62, 22}, TpxRect{}, u"Ag", false, 1, pnTextAlignNear, pnTextAlignNear);
  EXPECT_TRUE(Matches(
      N.get(), [](int, int) { return 0u; }, 0));
}

TEST_F(GdiPlusCanvas, MeasureTextGivesTheFontsAdvancesAndLines) {
  TBitmapPtr B = MakeBitmap(4, 4);
  TpxCanvas* C = B->GetCanvas();
  C->Font()->SetFamily("Arial");
  C->Font()->SetSize(20);
  // Liberation Sans (Arial's metrics): advances of "Hello" and the line spacing, in design units.
  const double HelloAt20 = (1479 + 1139 + 455 + 455 + 1139) * 20.0 / 2048;
  const double LineAt20 = (1854 + 434 + 67) * 20.0 / 2048;
  EXPECT_NEAR(C->TextWidth(u"Hello"), HelloAt20, 0.5);
  EXPECT_NEAR(C->TextHeight(u"Hello"), LineAt20, 0.5);
  EXPECT_EQ(C->TextWidth(u""), 0);
  EXPECT_NEAR(C->TextWidth(u"Hello  "), HelloAt20 + 2 * 569 * 20.0 / 2048, 0.5);  // trailing spaces count
  // "AV" is a kerned pair; with plain advances its width is that of its letters.
  const float Kerned = C->TextWidth(u"AV");
  C->SetPlainTextAdvances(true);
  EXPECT_FLOAT_EQ(C->TextWidth(u"AV"), C->TextWidth(u"A") + C->TextWidth(u"V"));
  // Kerning makes "AV" more than a pixel narrower than the sum of its plain advances.
  EXPECT_LT(Kerned, C->TextWidth(u"AV") - 1);
  C->SetPlainTextAdvances(false);

  TpxRect Empty{7, 3, 50, 40};
  // Empty text collapses the width to zero at the left edge, keeping Left at 7.
  C->MeasureText(Empty, Empty, u"", false, pnTextAlignNear, pnTextAlignNear);
  EXPECT_EQ(Empty.Left, 7);
  EXPECT_EQ(Empty.Right, 7);

  TpxRect Wrapped{0, 0, 80, 1000};
  C->MeasureText(Wrapped, Wrapped, u"one two three four five six", true, pnTextAlignNear, pnTextAlignNear);
  EXPECT_LE(RectWidth(Wrapped), 80);
  // The height is a whole number of lines, and wrapping at a width of 80 takes at least three of
  // them.
  EXPECT_NEAR(RectHeight(Wrapped) / LineAt20, std::round(RectHeight(Wrapped) / LineAt20), 0.01);
  EXPECT_GE(std::lround(RectHeight(Wrapped) / LineAt20), 3);

  // Centred in a 200-wide box: the measured rectangle sits in its middle.
  TpxRect Centred{0, 0, 200, 100};
  C->MeasureText(Centred, Centred, u"Hello", true, pnTextAlignCenter, pnTextAlignCenter);
  EXPECT_NEAR((Centred.Left + Centred.Right) / 2, 100, 0.5);
  EXPECT_NEAR((Centred.Top + Centred.Bottom) / 2, 50, 0.5);
}

TEST_F(GdiPlusCanvas, FontFamilyFollowsTheFontAndFallsBack) {
  TBitmapPtr B = MakeBitmap(4, 4);
  auto* C = static_cast<TpxCanvasGdiPlus*>(B->GetCanvas());
  EXPECT_EQ(C->FontFamily().Name(), TGpFontFamily("Arial").Name());  // until the font first changes
  TPtr<TpxFont> Tahoma(Create<TpxFont>());
  C->Font()->Assign(Tahoma.get());
  EXPECT_EQ(C->FontFamily().Name(), "Tahoma");
  // An unknown family falls back to the generic sans-serif family.
  C->Font()->SetFamily("No Such Family 4711");
  EXPECT_EQ(C->FontFamily().Name(), TGpFontFamily::GenericSansSerif().Name());
}

TEST_F(GdiPlusCanvas, MissingStylesFallBackWhenDrawnAndFailAsOutlines) {
  // The test relies on Tahoma having no italic face where it runs.
  ASSERT_FALSE(TGpFontFamily("Tahoma").IsStyleAvailable(GpFontStyle::Italic));
  auto Draw = [](TpxFontStyle Style) {
    TBitmapPtr B = MakeBitmap(64, 24);
    TpxCanvas* C = B->GetCanvas();
    C->Font()->SetFamily("Tahoma");
    C->Font()->SetSize(16);
    C->Font()->SetStyle(Style);
    C->Fill()->SetSolidColor(Black);
    C->FillText(TpxRect{2, 2, 62, 22}, TpxRect{}, u"Ag", false, 1, pnTextAlignNear, pnTextAlignNear);
    return std::vector<uint32_t>(B->Bits(), B->Bits() + size_t{64} * 24);
  };
  // Drawing falls back to the regular face when italic is missing, giving identical pixels, while
  // bold gives different ones.
  EXPECT_EQ(Draw(pnFontItalic), Draw(pnFontRegular));
  EXPECT_NE(Draw(pnFontBold), Draw(pnFontRegular));

  TBitmapPtr B = MakeBitmap(4, 4);
  TpxCanvas* C = B->GetCanvas();
  C->Font()->SetFamily("Tahoma");
  C->Font()->SetStyle(pnFontItalic);
  auto Path = MakePath("M 1,1 L 2,2");
  // Outlining in the missing style fails and leaves the path's data as it was, as GetData writes
  // it back with its trailing space.
  EXPECT_FALSE(C->TextToPath(Path.get(), TpxRect{0, 0, 100, 40}, u"Ag", false, pnTextAlignNear, pnTextAlignNear));
  EXPECT_EQ(Path->GetData(), "M 1,1 L 2,2 ");
  // Empty text produces no outline either.
  EXPECT_FALSE(C->TextToPath(Path.get(), TpxRect{0, 0, 100, 40}, u"", false, pnTextAlignNear, pnTextAlignNear));
}

TEST_F(GdiPlusCanvas, TextToPathOutlinesTheGlyphsAtTheDrawnSize) {
  const TpxRect Box{4, 4, 96, 46};
  TBitmapPtr B = MakeBitmap(100, 50);
  TpxCanvas* C = B->GetCanvas();
  C->Font()->SetFamily("Arial");
  C->Font()->SetSize(30);
  C->Fill()->SetSolidColor(Black);
  C->FillText(Box, Box, u"Ho", false, 1, pnTextAlignNear, pnTextAlignNear);
  TpxRect Ink{1000, 1000, -1000, -1000};
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 100; ++X)
      if (Ch(Px(B.get(), X, Y), 24) > 128) Ink = RectUnion(Ink, TpxRect{float(X), float(Y), X + 1.0f, Y + 1.0f});

  auto Path = MakePath("");
  ASSERT_TRUE(C->TextToPath(Path.get(), Box, u"Ho", false, pnTextAlignNear, pnTextAlignNear));
  int Moves = 0, Curves = 0, Closes = 0;
  for (const TpxPathPoint& P : Path->PathData()) {
    Moves += P.Kind == ppMoveTo;
    Curves += P.Kind == ppCurveTo;
    Closes += P.Kind == ppClose;
  }
  EXPECT_EQ(Moves, 3);  // H, and the two contours of o
  EXPECT_EQ(Closes, 3);
  // Curve records come in threes, so their count is a multiple of 3 and above zero.
  EXPECT_EQ(Curves % 3, 0);
  EXPECT_GT(Curves, 0);
  const TpxRect Outline = Path->GetBounds();
  // The outline's bounds must match the drawn ink within a pixel, which ties the path to the size
  // and place FillText used.
  EXPECT_NEAR(Outline.Left, Ink.Left, 1.0);
  EXPECT_NEAR(Outline.Top, Ink.Top, 1.0);
  EXPECT_NEAR(Outline.Right, Ink.Right, 1.0);
  EXPECT_NEAR(Outline.Bottom, Ink.Bottom, 1.0);
}

TEST_F(GdiPlusCanvas, LowQualityTextHasNoPartialPixels) {
  TBitmapPtr B = MakeBitmap(64, 24);
  TpxCanvas* C = B->GetCanvas();
  C->SetTextRendering(pnLowQuality);
  C->Fill()->SetSolidColor(Black);
  C->FillText(TpxRect{2, 2, 62, 22}, TpxRect{}, u"Ag", false, 1, pnTextAlignNear, pnTextAlignNear);
  int Ink = 0;
  for (int I = 0; I < 64 * 24; ++I) {
    const int A = Ch(B->Bits()[I], 24);
    // Every alpha must be 0 or 255, with no partial coverage.
    EXPECT_TRUE(A == 0 || A == 255) << I;
    Ink += A == 255;
  }
  // More than 20 fully inked pixels show that text was drawn, so a blank bitmap cannot pass.
  EXPECT_GT(Ink, 20);
}

}  // namespace
