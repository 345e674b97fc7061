/*
 * Tests the canvas through a recording subclass that logs back-end calls into Log, counts font
 * changes in FontChanges, and keeps the last path and target rectangle it was given. Each test
 * builds a canvas with MakeCanvas and drives one area: construction defaults, failed buffer
 * allocation, flushing and clearing rectangles, copying bits, dash styles, saving and restoring
 * state, clipping, polygon paths and text measuring. It then checks both the canvas's own state
 * and the calls that reached the back end. FindPixels scans the buffer so that rectangle cases can
 * be compared as pixel counts and bounding boxes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "recording_canvas.h"
#include "host/scoped.h"

namespace {

using TCanvasPtr = TOwned<TRecordingCanvas>;

// Wraps the new canvas in TOwned so it is freed when the test ends. The static_cast relies on the
// TRecordingCanvas class creating instances of that class.
TCanvasPtr MakeCanvas(int32_t W, int32_t H) {
  TpxCanvas* C = CanvasClassOf<TRecordingCanvas>()->CreateFromWindow(W, H);
  return TCanvasPtr(static_cast<TRecordingCanvas*>(C));
}

// Pixels of the buffer that hold Value, and their bounding box (inclusive).
struct TPixelSpan {
  int Count = 0;
  // The box starts inverted so that the first match sets all four bounds. When Count stays 0 the
  // bounds mean nothing, and the callers skip them.
  int X1 = INT32_MAX, Y1 = INT32_MAX, X2 = -1, Y2 = -1;
};
// Indexes the buffer as Y * Width + X, so it assumes rows are stored back to back with a stride
// equal to Width.
TPixelSpan FindPixels(const TpxCanvas& C, uint32_t Value) {
  TPixelSpan S;
  for (int Y = 0; Y < C.Height(); ++Y)
    for (int X = 0; X < C.Width(); ++X)
      if (C.BufferBits()[Y * C.Width() + X] == Value) {
        ++S.Count;
        S.X1 = std::min(S.X1, X);
        S.Y1 = std::min(S.Y1, Y);
        S.X2 = std::max(S.X2, X);
        S.Y2 = std::max(S.Y2, Y);
      }
  return S;
}

TEST(TpxCanvas, WindowCanvasStartsWithDefaultsAndAClearedBufferFromTheSubclassResize) {
  // The log keeps the requested 0x-5 while Width and Height report 1, so sizes below 1 are raised
  // to 1 and a one-pixel buffer is still allocated.
  auto C = MakeCanvas(0, -5);
  // The subclass's ResizeBuffer ran once the object was complete.
  ASSERT_EQ(C->Log, std::vector<std::string>{"ResizeBuffer 0x-5"});
  EXPECT_EQ(C->Width(), 1);
  EXPECT_EQ(C->Height(), 1);
  ASSERT_NE(C->BufferBits(), nullptr);
  EXPECT_EQ(C->BufferBits()[0], 0u);
  EXPECT_EQ(C->Fill()->Style(), pnBrushSolid);
  EXPECT_EQ(C->Fill()->GetSolidColor(), 0xFFFFFFFFu);
  EXPECT_EQ(C->Stroke()->Style(), pnBrushSolid);
  EXPECT_EQ(C->Stroke()->GetSolidColor(), 0xFF000000u);
  EXPECT_EQ(C->StrokeThickness(), 0);
  EXPECT_EQ(C->StrokeCap(), pnCapFlat);
  EXPECT_EQ(C->StrokeJoin(), pnJoinMiter);
  EXPECT_EQ(C->StrokeDash(), pnDashSolid);
  EXPECT_TRUE(C->DashPattern().empty());
  EXPECT_EQ(C->Font()->Family(), "Tahoma");
  EXPECT_FALSE(C->IsClipped());

  // One font setting change gives exactly one change notification.
  C->Font()->SetSize(20);
  EXPECT_EQ(C->FontChanges, 1);

  // After a resize, all 300 * 200 = 60000 pixels read 0, so the new buffer is cleared.
  C->ResizeBuffer(300, 200);
  EXPECT_EQ(C->Width(), 300);
  EXPECT_EQ(C->Height(), 200);
  EXPECT_EQ(FindPixels(*C, 0).Count, 300 * 200);
}

TEST(TpxCanvas, BufferThatCannotBeHadRaisesAndLeavesNoBuffer) {
  auto C = MakeCanvas(10, 10);
  try {
    // One past GpMaxSurfaceSide must make the resize throw, and the old buffer is gone afterwards
    // rather than kept.
    C->ResizeBuffer(GpMaxSurfaceSide + 1, 10);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Can't allocate the DIB handle");
  }
  EXPECT_EQ(C->BufferBits(), nullptr);
  // Buffer operations are then no-ops.
  TRecordingTarget Target;
  // With no buffer, flushing, clearing and copying do nothing: the target records no copies and
  // Dest keeps 7.
  C->FlushBuffer(0, 0, &Target);
  C->FlushBufferRect(0, 0, &Target, TpxRect{0, 0, 5, 5});
  C->ClearRect(TpxRect{0, 0, 5, 5}, 1);
  uint32_t Dest = 7;
  C->CopyToBits(&Dest);
  EXPECT_TRUE(Target.Copies.empty());
  EXPECT_EQ(Dest, 7u);

  // A failing construction frees the half-made canvas (the sanitizer run checks).
  EXPECT_THROW(CanvasClassOf<TRecordingCanvas>()->CreateFromWindow(1 << 14, 1 << 14), Exception);
}

TEST(TpxCanvas, FlushBufferCopiesWholePixelsOfTheRectangleClippedToTheBuffer) {
  auto C = MakeCanvas(300, 200);
  // Each pixel holds its own index, so a copy's FirstPixel shows exactly where in the buffer it
  // started.
  for (int I = 0; I < 300 * 200; ++I) C->BufferBits()[I] = static_cast<uint32_t>(I);

  TRecordingTarget Whole;
  C->FlushBuffer(4, 6, &Whole);
  ASSERT_EQ(Whole.Copies.size(), 1u);
  EXPECT_EQ(Whole.Copies[0].X, 4);
  EXPECT_EQ(Whole.Copies[0].Y, 6);
  EXPECT_EQ(Whole.Copies[0].W, 300);
  EXPECT_EQ(Whole.Copies[0].H, 200);
  EXPECT_EQ(Whole.Copies[0].Stride, 300);

  struct TCase {
    TpxRect R;
    bool Copied;
    int X, Y, W, H;
  };
  // The target origin is (100, 100). The covered pixels run from Trunc(Left) to Trunc(Right)
  // inclusive and are then clipped to the buffer. For example, {-5, -3, 2, 1} clamps to columns
  // 0..2 and rows 0..1, giving W 3, H 2 at (100, 100). A left edge at 300 lies past the last
  // column, 299, so nothing is copied.
  const TCase Cases[] = {
      {{10.7f, 5.2f, 20.1f, 9.9f}, true, 110, 105, 11, 5},  // pixels 10..20 x 5..9
      {{-5, -3, 2, 1}, true, 100, 100, 3, 2},               // starts outside: cut at 0
      {{295, 195, 400, 300}, true, 395, 295, 5, 5},         // ends outside: cut at the size
      {{300, 0, 310, 10}, false, 0, 0, 0, 0},               // right of the buffer
      {{-20, -20, -10, -10}, false, 0, 0, 0, 0},            // left of and above it
      {{-1e30f, -1e30f, 1e30f, 1e30f}, true, 100, 100, 300, 200},
  };
  for (const TCase& T : Cases) {
    TRecordingTarget Target;
    C->FlushBufferRect(100, 100, &Target, T.R);
    ASSERT_EQ(Target.Copies.size(), T.Copied ? 1u : 0u) << RectToString(T.R);
    if (!T.Copied) continue;
    const auto& Cp = Target.Copies[0];
    EXPECT_EQ(Cp.X, T.X) << RectToString(T.R);
    EXPECT_EQ(Cp.Y, T.Y) << RectToString(T.R);
    EXPECT_EQ(Cp.W, T.W) << RectToString(T.R);
    EXPECT_EQ(Cp.H, T.H) << RectToString(T.R);
    EXPECT_EQ(Cp.Stride, 300);
    // The first pixel copied is the buffer's pixel at the copy's place.
    EXPECT_EQ(Cp.FirstPixel, static_cast<uint32_t>((T.Y - 100) * 300 + (T.X - 100)));
  }
}

TEST(TpxCanvas, ClearRectSetsTheColourUnchangedOnWholePixelsInsideTheBuffer) {
  struct TCase {
    TpxRect R;
    int Count;
    int X1, Y1, X2, Y2;
  };
  // Cleared pixels run from Trunc(Left) to Trunc(Right) - 1, clipped to 100x100. A rectangle
  // thinner than a pixel still clears the pixel it starts in. {90, 95, 200, 200} clears columns
  // 90..99 by rows 95..99, which is 10 * 5 = 50 pixels.
  const TCase Cases[] = {
      {{-5, -5, 3, 3}, 9, 0, 0, 2, 2},              // up to Trunc(3) - 1
      {{10.2f, 10.2f, 10.8f, 10.8f}, 1, 10, 10, 10, 10},  // thinner than a pixel: the pixel it starts in
      {{90, 95, 200, 200}, 50, 90, 95, 99, 99},
      {{100, 0, 120, 10}, 0, 0, 0, 0, 0},           // right of the buffer
      {{0, 100, 10, 120}, 0, 0, 0, 0, 0},           // below it
      {{-30, 0, -10, 10}, 0, 0, 0, 0, 0},           // left of it: nothing, not column 0
      {{0, -30, 10, -10}, 0, 0, 0, 0, 0},           // above it
      {{-1e30f, -1e30f, 1e30f, 1e30f}, 10000, 0, 0, 99, 99},
  };
  for (const TCase& T : Cases) {
    // Each case gets a fresh canvas, so only pixels cleared by that case are counted.
    auto C = MakeCanvas(100, 100);
    C->ClearRect(T.R, 0x80FF0000u);  // not premultiplied on the way
    const TPixelSpan S = FindPixels(*C, 0x80FF0000u);
    EXPECT_EQ(S.Count, T.Count) << RectToString(T.R);
    if (T.Count == 0) continue;
    EXPECT_EQ(S.X1, T.X1) << RectToString(T.R);
    EXPECT_EQ(S.Y1, T.Y1) << RectToString(T.R);
    EXPECT_EQ(S.X2, T.X2) << RectToString(T.R);
    EXPECT_EQ(S.Y2, T.Y2) << RectToString(T.R);
  }
}

TEST(TpxCanvas, CopyToBitsCopiesAnOwnBufferOnly) {
  auto C = MakeCanvas(3, 2);
  // Values 0xFF000000 to 0xFF000005 make each pixel distinct, so the comparison also checks the
  // order of the copy.
  for (int I = 0; I < 6; ++I) C->BufferBits()[I] = 0xFF000000u + I;
  std::vector<uint32_t> Dest(6, 0);
  C->CopyToBits(Dest.data());
  EXPECT_EQ(Dest, std::vector<uint32_t>(C->BufferBits(), C->BufferBits() + 6));

  // A bitmap's canvas draws into the bitmap's pixels; it has no buffer of its own to copy.
  TpxBitmap* B = Create<TpxBitmap>(3, 2);
  auto* BC = CanvasClassOf<TRecordingCanvas>()->CreateFromBitmap(B);
  // The bitmap canvas's buffer pointer is the bitmap's own pixel array, and OwnsBuffer reports
  // false.
  EXPECT_EQ(BC->BufferBits(), B->Bits());
  EXPECT_FALSE(BC->OwnsBuffer());
  std::vector<uint32_t> Untouched(6, 5);
  // Because the buffer is not owned, CopyToBits leaves the destination's 5s untouched.
  BC->CopyToBits(Untouched.data());
  EXPECT_EQ(Untouched, std::vector<uint32_t>(6, 5));
  Free(BC);
  Free(B);
}

TEST(TpxCanvas, SetStrokeDashSetsThePatternOfTheStyleAndCustomKeepsIt) {
  struct TCase {
    TpxStrokeDash Dash;
    std::vector<float> Pattern;
  };
  // Each preset style sets a fixed pattern of alternating dash and gap lengths, for example dash
  // 3, gap 1 for pnDashDash.
  const TCase Cases[] = {{pnDashDash, {3, 1}},
                         {pnDashDot, {1, 1}},
                         {pnDashDashDot, {3, 1, 1, 1}},
                         {pnDashDashDotDot, {3, 1, 1, 1, 1, 1}}};
  for (const TCase& T : Cases) {
    auto C = MakeCanvas(1, 1);
    // The offset is set before the style so the test can show that choosing a preset style resets
    // it to 0.
    C->SetDashOffset(2);
    C->SetStrokeDash(T.Dash);
    EXPECT_EQ(C->DashPattern(), T.Pattern) << T.Dash;
    EXPECT_EQ(C->DashOffset(), 0) << T.Dash;
    C->SetStrokeDash(pnDashSolid);
    EXPECT_TRUE(C->DashPattern().empty());
  }

  auto C = MakeCanvas(1, 1);
  C->SetStrokeDash(pnDashDash);
  C->SetDashOffset(1.5f);
  // Setting the current style again changes nothing, so the 1.5 offset survives. pnDashCustom then
  // keeps the pattern and offset already in place instead of replacing them.
  C->SetStrokeDash(pnDashDash);  // unchanged: nothing
  EXPECT_EQ(C->DashPattern(), (std::vector<float>{3, 1}));
  EXPECT_EQ(C->DashOffset(), 1.5f);
  C->SetStrokeDash(pnDashCustom);
  EXPECT_EQ(C->DashPattern(), (std::vector<float>{3, 1}));
  EXPECT_EQ(C->DashOffset(), 1.5f);
}

TEST(TpxCanvas, RestoreCanvasBringsBackEverySavedSetting) {
  auto C = MakeCanvas(100, 100);
  // Every setting here differs from its default, so the restore below can tell a restored value
  // from a default.
  C->Fill()->SetSolidColor(0xFF112233);
  C->Stroke()->SetStyle(pnBrushGradient);
  C->SetStrokeThickness(2);
  C->SetStrokeCap(pnCapRound);
  C->SetStrokeJoin(pnJoinBevel);
  C->SetStrokeDash(pnDashDot);
  C->SetDashOffset(0.5f);
  C->Font()->SetFamily("Serif");
  C->IntersectClipRect(TpxRect{0, 0, 50, 50});
  const TpxMatrix Saved{2, 0, 0, 0, 2, 0, 5, 6, 1};
  C->SetMatrix(Saved);
  C->Log.clear();

  // The first save gets index 0 and makes exactly one back-end save call.
  const int32_t State = C->SaveCanvas();
  EXPECT_EQ(State, 0);
  EXPECT_EQ(C->Log, std::vector<std::string>{"Save 100"});

  C->Fill()->SetSolidColor(0xFF000000);
  C->Stroke()->SetStyle(pnBrushNone);
  C->SetStrokeThickness(7);
  C->SetStrokeCap(pnCapFlat);
  C->SetStrokeJoin(pnJoinRound);
  C->SetStrokeDash(pnDashSolid);
  C->Font()->SetFamily("Mono");
  C->ResetClipRect();
  C->SetMatrix(IdentityMatrix);
  const int FontChangesBefore = C->FontChanges;
  C->Log.clear();

  // Restoring calls the back end's restore and then SetMatrix, puts back every setting (font
  // included, counted as one font change), and marks entry 0 free by setting its Handle to -1.
  C->RestoreCanvas(State);
  EXPECT_EQ(C->Log, (std::vector<std::string>{"Restore 100", "SetMatrix"}));
  EXPECT_EQ(C->Matrix(), Saved);
  EXPECT_EQ(C->Fill()->GetSolidColor(), 0xFF112233u);
  EXPECT_EQ(C->Stroke()->Style(), pnBrushGradient);
  EXPECT_EQ(C->StrokeThickness(), 2);
  EXPECT_EQ(C->StrokeCap(), pnCapRound);
  EXPECT_EQ(C->StrokeJoin(), pnJoinBevel);
  EXPECT_EQ(C->StrokeDash(), pnDashDot);
  EXPECT_EQ(C->DashPattern(), (std::vector<float>{1, 1}));
  EXPECT_EQ(C->DashOffset(), 0.5f);
  EXPECT_EQ(C->Font()->Family(), "Serif");
  EXPECT_EQ(C->FontChanges, FontChangesBefore + 1);
  EXPECT_TRUE(C->IsClipped());
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({TpxRect{0, 0, 50, 50}}));
  EXPECT_EQ(C->SavedStates()[0].Handle, -1);
}

TEST(TpxCanvas, RestoringASolidStateOverADashedOneClearsThePattern) {
  auto C = MakeCanvas(10, 10);
  const int32_t State = C->SaveCanvas();
  // The saved state has the default solid dash, so restoring it must clear the pattern, not just
  // the style.
  C->SetStrokeDash(pnDashDash);
  C->RestoreCanvas(State);
  EXPECT_EQ(C->StrokeDash(), pnDashSolid);
  EXPECT_TRUE(C->DashPattern().empty());
}

TEST(TpxCanvas, SavedStatesReuseTheLowestFreeEntryAndIgnoreBadIndexes) {
  auto C = MakeCanvas(10, 10);
  EXPECT_EQ(C->SaveCanvas(), 0);
  EXPECT_EQ(C->SaveCanvas(), 1);
  EXPECT_EQ(C->SaveCanvas(), 2);
  // Freeing 2 and 0 leaves 1 in use. The next two saves take the lowest free entries, 0 and then
  // 2, so the table stays at three entries.
  C->RestoreCanvas(2);
  C->RestoreCanvas(0);
  EXPECT_EQ(C->SaveCanvas(), 0);
  EXPECT_EQ(C->SaveCanvas(), 2);
  EXPECT_EQ(C->SavedStates().size(), 3u);

  C->RestoreCanvas(1);
  C->Log.clear();
  // Negative, out-of-range and already-freed indexes are all ignored without any back-end call.
  for (int32_t Bad : {-1, 1, 3, 1000}) C->RestoreCanvas(Bad);  // 1 is restored already
  EXPECT_TRUE(C->Log.empty());

  // Without a drawing context nothing is saved, and a pending state stays pending.
  C->HasBackend = false;
  EXPECT_EQ(C->SaveCanvas(), -1);
  C->SetStrokeThickness(9);
  C->RestoreCanvas(0);
  EXPECT_EQ(C->StrokeThickness(), 9);
  EXPECT_NE(C->SavedStates()[0].Handle, -1);
  // States still saved when the canvas is freed are freed with it (the sanitizer run checks).
}

TEST(TpxCanvas, ClipRectsFollowSetIntersectExcludeAndReset) {
  auto C = MakeCanvas(100, 100);
  // {5, 5, 5, 20} has zero width. The back end still gets all three rectangles, but the kept list
  // drops the empty one.
  const TpxRect Rects[] = {{0, 0, 10, 10}, {5, 5, 5, 20}, {20, 20, 40, 40}};
  C->SetClipRects(Rects);
  EXPECT_EQ(C->Log.back(), "SetClipRects 3");  // the back end gets them all
  EXPECT_TRUE(C->IsClipped());
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({TpxRect{0, 0, 10, 10}, TpxRect{20, 20, 40, 40}}));

  // Each kept rectangle is intersected on its own: {0,0,10,10} becomes {5,5,10,10} and
  // {20,20,40,40} becomes {20,20,30,30}.
  C->IntersectClipRect(TpxRect{5, 5, 30, 30});
  EXPECT_EQ(C->Log.back(), "IntersectClipRect");
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({TpxRect{5, 5, 10, 10}, TpxRect{20, 20, 30, 30}}));

  // The excluded band covers x 20..100, y 0..25. It misses the first rectangle and trims the top
  // of the second to {20,25,30,30}.
  C->ExcludeClipRect(TpxRect{20, 0, 100, 25});
  EXPECT_EQ(C->Log.back(), "ExcludeClipRect");
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({TpxRect{5, 5, 10, 10}, TpxRect{20, 25, 30, 30}}));

  C->ResetClipRect();
  EXPECT_EQ(C->Log.back(), "ResetClipRect");
  EXPECT_FALSE(C->IsClipped());
  EXPECT_TRUE(C->ClipRects().empty());

  // Excluding from no clip cuts the hole out of the whole surface.
  C->ExcludeClipRect(TpxRect{10, 10, 20, 20});
  float Area = 0;
  for (const TpxRect& R : C->ClipRects()) {
    Area += RectWidth(R) * RectHeight(R);
    EXPECT_FALSE(R.Right > 10 && R.Left < 20 && R.Bottom > 10 && R.Top < 20) << RectToString(R);
  }
  EXPECT_EQ(Area, 100 * 100 - 10 * 10);

  // Intersecting from no clip gives the rectangle itself.
  C->ResetClipRect();
  C->IntersectClipRect(TpxRect{1, 2, 3, 4});
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({TpxRect{1, 2, 3, 4}}));
}

TEST(TpxCanvas, ClipRectsAreKeptInPixelsThroughTheMatrix) {
  auto C = MakeCanvas(100, 100);
  // The matrix maps (x, y) to (2x + 10, -y + 50). The corners (0,0) and (5,10) become (10,50) and
  // (20,40), which are stored normalized as {10, 40, 20, 50}.
  C->SetMatrix(TpxMatrix{2, 0, 0, 0, -1, 0, 10, 50, 1});  // scale (2, -1), then move (10, 50)
  C->IntersectClipRect(TpxRect{0, 0, 5, 10});
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({TpxRect{10, 40, 20, 50}}));

  // Under rotation the kept clip covers the real one: an intersection takes the bounding box, an
  // exclusion removes nothing.
  C->ResetClipRect();
  // A 90 degree rotation turns the 10-wide, 20-tall rectangle into a 20-wide, 10-tall box in
  // pixels, checked with a tolerance for rounding in the rotation.
  C->SetMatrix(RotationMatrix(DegToRad(90)));
  C->IntersectClipRect(TpxRect{0, 0, 10, 20});
  ASSERT_EQ(C->ClipRects().size(), 1u);
  const TpxRect R = C->ClipRects()[0];
  EXPECT_NEAR(RectWidth(R), 20, 1e-4);
  EXPECT_NEAR(RectHeight(R), 10, 1e-4);
  C->ExcludeClipRect(TpxRect{0, 0, 10, 20});
  EXPECT_EQ(C->ClipRects(), std::vector<TpxRect>({R}));
}

TEST(TpxCanvas, PolygonsBecomePathsOnTheirOwnBounds) {
  // FigureBreakMarker separates figures in a point list and never appears as a real point.
  const TpxPoint M = FigureBreakMarker;
  struct TCase {
    const char* Name;
    std::vector<TpxPoint> Points;
    bool Fill;
    std::vector<int32_t> Kinds;
  };
  // Filling adds a close to the last figure. A break marker closes the figure before it even when
  // stroking, while a stroked last figure stays open.
  const TCase Cases[] = {
      // The last point stays in a filled figure; the close joins it back to the start.
      {"filled triangle", {{0, 0}, {10, 0}, {10, 5}}, true, {ppMoveTo, ppLineTo, ppLineTo, ppClose}},
      {"stroked triangle", {{0, 0}, {10, 0}, {10, 5}}, false, {ppMoveTo, ppLineTo, ppLineTo}},
      // A figure as flattening delivers it: start repeated, then the break marker.
      {"closed figure", {{0, 0}, {10, 0}, {10, 5}, {0, 0}, M}, true,
       {ppMoveTo, ppLineTo, ppLineTo, ppLineTo, ppClose}},
      {"two figures", {{0, 0}, {10, 0}, {10, 5}, M, {20, 20}, {30, 20}, {30, 30}}, false,
       {ppMoveTo, ppLineTo, ppLineTo, ppClose, ppMoveTo, ppLineTo, ppLineTo}},
  };
  for (const TCase& T : Cases) {
    auto C = MakeCanvas(10, 10);
    C->Log.clear();
    if (T.Fill)
      C->FillPolygon(T.Points, 0.5f);
    else
      C->DrawPolygon(T.Points, 0.5f);
    // Exactly one path call reaches the back end, with the 0.5 argument logged to three decimals.
    ASSERT_EQ(C->Log, std::vector<std::string>{std::string(T.Fill ? "FillPath" : "DrawPath") + " 0.500"}) << T.Name;
    std::vector<int32_t> Kinds;
    for (const TpxPathPoint& P : C->LastPath) Kinds.push_back(P.Kind);
    EXPECT_EQ(Kinds, T.Kinds) << T.Name;
    // Points go in unchanged and the target rectangle is their own bounds, so nothing is rescaled.
    EXPECT_EQ(C->LastPath[1].Point, (TpxPoint{10, 0})) << T.Name;
    std::vector<TpxPoint> Real;
    for (const TpxPoint& P : T.Points)
      if (!(P == M)) Real.push_back(P);
    // The expected bounds leave out break markers, so only real points set the target rectangle.
    EXPECT_EQ(C->LastRect, PolygonBounds(Real)) << T.Name;
  }
}

TEST(TpxCanvas, TextWidthAndHeightMeasureOneUnwrappedLine) {
  auto C = MakeCanvas(10, 10);
  // TextSize sets the extent the recording canvas reports for text, and TextWidth and TextHeight
  // each return one part of it.
  C->TextSize = {42, 13};
  EXPECT_EQ(C->TextWidth(u"abc"), 42);
  EXPECT_EQ(C->TextHeight(u"abc"), 13);
  // An empty string measures 0 wide even though the reported text size is 42 wide.
  EXPECT_EQ(C->TextWidth(u""), 0);
}

}  // namespace
