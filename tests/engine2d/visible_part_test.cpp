// Surfaces and pictures: a bitmap or canvas may be wider than any picture a file may hold.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/canvas_gdiplus.h"
#include "host/scoped.h"
#include "platform/gdiplus/text.h"
#include "tests/scope_guards.h"

namespace {

// Surfaces are bounded by what the drawing layer takes, not by the limit of decoded pictures: a dock bar
// of 1,000 items of 32 (and its 200 of margin) is 32,200 wide.
TEST(VisiblePart, ABitmapAndACanvasMayBeWiderThanAnyPicture) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  static_assert(32 * 1000 + 200 > MaxImageSide && 32 * 1000 + 200 <= GpMaxSurfaceSide);
  TOwned<TpxBitmap> B(Create<TpxBitmap>(32 * 1000 + 200, 70));
  TpxCanvas* C = B->GetCanvas();
  ASSERT_NE(C, nullptr);
  // Drawn through the drawing layer, to its last pixel.
  ASSERT_TRUE(C->BeginScene());
  C->Fill()->SetStyle(pnBrushSolid);
  C->Fill()->SetSolidColor(0xFF00FF00);
  C->FillRect(TpxRect{32100, 0, 32200, 70}, 0, 0, AllCorners, 1, pnCornerRound);
  C->EndScene();
  EXPECT_EQ(B->Bits()[69 * 32200 + 32199], 0xFF00FF00u);
  EXPECT_EQ(B->Bits()[69 * 32200 + 32099], 0u);
  EXPECT_THROW(B->SetSize(GpMaxSurfaceSide + 1, 1), EOutOfResources);
}

}  // namespace
