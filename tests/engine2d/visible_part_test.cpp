// Objects larger than any surface the drawing layer makes: a bitmap or canvas may be wider than any
// picture a file may hold, and an object wider than a surface paints, through its cache or effect images,
// the part of it that the canvas shows, pixel for pixel as a small object with the same edges in view.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/effects.h"
#include "engine2d/shapes.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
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

// The scene: a root as large as the window, and one object in it, moved so that a given part shows.
constexpr int ViewW = 300, ViewH = 70;
constexpr float ObjTop = 10, ObjH = 30;

struct TView {
  TFakeScene Scene;
  TOwned<TpxBitmap> Target{Create<TpxBitmap>(ViewW, ViewH)};
  TOwned<TpxVisualObject> Root{Create<TpxVisualObject>(nullptr)};
  TView() {
    Scene.Canvas = Target->GetCanvas();
    Root->SetBounds(0, 0, ViewW, ViewH);
    Scene.AddObject(Root.get());
  }
  // The window's pixels with Obj, Width wide, at X.
  std::vector<uint32_t> Paint(TpxVisualObject* Obj, float X, float Width) {
    Obj->SetBounds(X, ObjTop, Width, ObjH);
    Target->Clear(0);
    Scene.UpdateRects = {TpxRect{0, 0, ViewW, ViewH}};
    TpxCanvas* C = Scene.Canvas;
    if (!C->BeginScene()) return {};
    Root->PaintChildren();
    C->EndScene();
    return std::vector<uint32_t>(Target->Bits(), Target->Bits() + ViewW * ViewH);
  }
};

// A red rectangle with a blue stroke, as a shape of its own or with an effect.
TpxShape* Outlined(TpxShape* S) {
  S->Fill()->SetSolidColor(0xFFFF0000);
  S->Stroke()->SetSolidColor(0xFF0000FF);
  S->SetStrokeThickness(2);
  return S;
}
template <class TEffect>
TpxVisualObject* WithEffect(const std::function<void(TEffect*)>& Set = nullptr) {
  TpxShape* S = Outlined(Create<TpxRectangle>(nullptr));
  auto* E = Create<TEffect>(nullptr);
  if (Set) Set(E);
  E->SetParent(S);
  return S;
}

TEST(VisiblePart, AnObjectWiderThanAnySurfacePaintsItsVisiblePartAsTheWholeWould) {
  GpStartup();
  TScopedGlobal Canvas(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  // 40,000 wide: no cache or effect image of the whole can be had. The reference, 1,000 wide, caches
  // its whole; its far edge lies more than the view and any effect's reach (30 or less) away.
  constexpr float Wide = 40000, Small = 1000;
  static_assert(Wide > GpMaxSurfaceSide);
  struct TKind {
    const char* Name;
    std::function<TpxVisualObject*()> Make;
  } Kinds[] = {
      {"blurred rectangle", [] { return Outlined(Create<TpxBlurRectangle>(nullptr)); }},
      // Straight right, so that the shadow lies on whole pixels.
      {"shadow", [] { return WithEffect<TpxShadowEffect>([](auto* E) { E->SetDirection(0); E->SetDistance(6); }); }},
      {"blur", [] { return WithEffect<TpxBlurEffect>([](auto* E) { E->SetSoftness(1); }); }},
      {"glow", [] { return WithEffect<TpxGlowEffect>(); }},
      {"inner glow", [] { return WithEffect<TpxInnerGlowEffect>(); }},
      {"bevel", [] { return WithEffect<TpxBevelEffect>(); }},
      {"reflection", [] { return WithEffect<TpxReflectionEffect>(); }},
  };
  // Where each object sits for a part of it to show: its left edge 20 in, its middle, its right edge
  // 20 before the window's.
  struct TPart {
    const char* Name;
    std::function<float(float Width)> X;
  } Parts[] = {
      {"left edge", [](float) { return 20.0f; }},
      {"middle", [](float W) { return -(W - ViewW) / 2; }},
      {"right edge", [](float W) { return ViewW - 20 - W; }},
  };
  // A fresh object for each paint, so that each makes its images anew.
  for (const TKind& K : Kinds)
    for (const TPart& P : Parts) {
      TView V;
      auto PaintNew = [&](float Width) {
        TOwned<TpxVisualObject> Obj(K.Make());
        Obj->SetParent(V.Root.get());
        return V.Paint(Obj.get(), P.X(Width), Width);
      };
      const std::vector<uint32_t> Expected = PaintNew(Small);
      const std::vector<uint32_t> Shown = PaintNew(Wide);
      ASSERT_EQ(Shown.size(), Expected.size());
      int Painted = 0, Differ = 0;
      for (size_t I = 0; I < Expected.size(); ++I) {
        Painted += Expected[I] != 0;
        Differ += Shown[I] != Expected[I];
      }
      EXPECT_GT(Painted, ViewW * int(ObjH) / 2) << K.Name << ", " << P.Name;
      EXPECT_EQ(Differ, 0) << K.Name << ", " << P.Name;
    }
}

}  // namespace
