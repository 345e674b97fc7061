// References that draw other objects in 2D (visual brushes, effects) draw within the budget of the paint
// that asks: scenes whose every draw holds several more paint a bounded number of objects, and the same
// number at every paint.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/draw_budget.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/effects.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/scoped.h"
#include "host/weak.h"
#include "platform/gdiplus/text.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/picture_regions.h"
#include "tests/reference_draw_counts.h"
#include "tests/reference_scenes.h"
#include "tests/scope_guards.h"

namespace {

// The drawing layer's canvas, counting the rectangles filled through every canvas of its class (the
// paint's and the effects' images), and stopping a paint that fills more than any of these scenes may.
class TFillCountingCanvas : public TpxCanvasGdiPlus {
  DECLARE_CLASS(TFillCountingCanvas, TpxCanvasGdiPlus)
 public:
  using TpxCanvasGdiPlus::TpxCanvasGdiPlus;
  static inline int Fills = 0;
  static constexpr int Cap = 100 * DrawLimits.Inside;
  void FillRect(const TpxRect& R, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                TpxCornerType CornerType) override {
    if (++Fills > Cap) throw std::length_error("more fills than any paint of the scene needs");
    TpxCanvasGdiPlus::FillRect(R, XRadius, YRadius, Corners, Opacity, CornerType);
  }
};

class ReferenceDraws2D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GpStartup();
    RegisterClasses<TpxRectangle, TpxBlurEffect, TpxBevelEffect, TpxShadowEffect>();
  }
  // The fills of one paint of the scene Text, as the scene window paints it.
  int PaintFills(TpxVisualObject* Root) {
    TFillCountingCanvas::Fills = 0;
    Scene.PaintRoot(Root);
    return TFillCountingCanvas::Fills;
  }

  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TFillCountingCanvas>()};
  const TScopedGlobal<const TClassInfo*> FilterClass{DefaultFilterClass, &TpxFilterGdiPlus::StaticClass()};
  TFakeScene Scene;
};

TEST_F(ReferenceDraws2D, BrushesAndEffectsThatDrawOneAnotherPaintWithinTheBudget) {
  struct TCase {
    const char* What;
    std::string Text;
    int Fills;
  } Cases[] = {
      // The root and O1 with its six rectangles paint directly; every draw of an object fills it and its six.
      // The walk draws O2 six times, through O1's rectangles.
      {"nine objects, each of six rectangles filled with a visual brush of the next",
       reference_scenes::BrushFan(9, 6), 1 + 7 + 7 * DrawsWithin(DrawLimits, 6, 6, 8)},
      // Only the root paints directly: the others show the images of their two effects, each a draw that
      // fills the object once. The walk draws the first level below the root twice.
      {"fourteen levels of rectangles, each with two effects that replace its painting",
       reference_scenes::EffectLevels(14), 1 + DrawsWithin(DrawLimits, 2, 2, 13)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TOwned<TpxBitmap> Target(Create<TpxBitmap>(200, 200));
    Scene.Canvas = Target->GetCanvas();
    TOwned<TComponent> Root(reference_scenes::ReadScene(C.Text));
    auto* V = As<TpxVisualObject>(Root.get());
    ASSERT_NE(V, nullptr);
    Scene.AddObject(V);
    EXPECT_EQ(PaintFills(V), C.Fills);
    EXPECT_EQ(PaintFills(V), C.Fills) << "every paint has a budget of its own";
    Scene.RemoveObject(V);
  }
}

// Effects side by side are each drawn by the walk: every one shows at the first paint, in the picture the
// budget lifted gives.
TEST_F(ReferenceDraws2D, EffectsSideBySideAllShowAtTheFirstPaint) {
  constexpr uint32_t Grey = 0xFFC0C0C0;
  struct TCase {
    const char* What;
    std::string Text;
    int Count, Columns;
    // Where a 20 x 20 cell shows its effect: right of and below its rectangle (4, 4, 14, 14), where the
    // shadow falls; the middle, where the bevel's image replaces the rectangle's painting.
    TPoint Probe;
  } Cases[] = {
      {"1,000 rectangles with shadows", reference_scenes::EffectGrid(1000, 50, "TpxShadowEffect"), 1000, 50, {15, 12}},
      {"300 rectangles with bevels", reference_scenes::EffectGrid(300, 20, "TpxBevelEffect"), 300, 20, {9, 9}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<uint32_t> Pictures[2];
    for (const bool Lifted : {false, true}) {
      TOwned<TComponent> Root(reference_scenes::ReadScene(C.Text));
      auto* V = As<TpxVisualObject>(Root.get());
      ASSERT_NE(V, nullptr);
      TOwned<TpxBitmap> Target(Create<TpxBitmap>(static_cast<int32_t>(V->Width()), static_cast<int32_t>(V->Height())));
      Scene.Canvas = Target->GetCanvas();
      if (Lifted) Scene.Canvas->DrawBudget().SetLimits({1 << 20, 1 << 30});
      Scene.AddObject(V);
      Scene.PaintRoot(V);
      const uint32_t* P = Target->Bits();
      Pictures[Lifted].assign(P, P + size_t(Target->Width()) * size_t(Target->Height()));
      if (!Lifted) {
        EXPECT_EQ(Scene.Canvas->DrawBudget().Refused(), 0);
        int Showing = 0;
        for (int I = 0; I < C.Count; ++I)
          Showing += ColourDiffers(
              P[(20 * (I / C.Columns) + C.Probe.Y) * Target->Width() + 20 * (I % C.Columns) + C.Probe.X], Grey, 16);
        EXPECT_EQ(Showing, C.Count) << "cells that show their effect";
      }
      Scene.RemoveObject(V);
    }
    EXPECT_TRUE(Pictures[0] == Pictures[1]) << "the picture with the budget lifted";
  }
}

// A paint handler inside a drawing that a reference makes may free what the reference draws, the root, or
// the bitmap the paint draws into: the paint ends, and once the frees took effect the next paint draws
// within a budget of its own.
TEST_F(ReferenceDraws2D, AHandlerThatFreesWhatAReferenceDrawsLeavesThePaintWhole) {
  const std::string Brush =
      "object Root: TpxRectangle\n  Width = 100\n  Height = 100\n"
      "  object Holder: TpxRectangle\n    Width = 50\n    Height = 50\n"
      "    Fill.Style = pnBrushVisual\n    Fill.Visual.VisualObject = Drawn\n  end\n"
      "  object Library: TpxRectangle\n    Visible = False\n"
      "    object Drawn: TpxRectangle\n      Width = 50\n      Height = 50\n"
      "      object Inner: TpxRectangle\n        Width = 20\n        Height = 20\n      end\n    end\n  end\nend\n";
  const std::string Effect =
      "object Root: TpxRectangle\n  Width = 100\n  Height = 100\n"
      "  object Drawn: TpxRectangle\n    Width = 50\n    Height = 50\n"
      "    object Blur: TpxBlurEffect\n    end\n"
      "    object Inner: TpxRectangle\n      Width = 20\n      Height = 20\n    end\n  end\nend\n";
  for (const std::string* Text : {&Brush, &Effect})
    for (const char* Freed : {"Drawn", "Root", "the bitmap"}) {
      SCOPED_TRACE(std::string(Text == &Brush ? "brush, " : "effect, ") + Freed);
      TOwned<TpxBitmap> Target(Create<TpxBitmap>(100, 100));
      Scene.Canvas = Target->GetCanvas();
      TComponent* Root = reference_scenes::ReadScene(*Text);
      auto* V = As<TpxVisualObject>(Root);
      Scene.AddObject(V);
      const std::string Name = Freed;
      const TWeak<TObject> Goes = Name == "the bitmap" ? static_cast<TObject*>(Target.get())
                                  : Name == "Root"     ? static_cast<TObject*>(Root)
                                                       : Root->FindComponent(Name);
      As<TpxVisualObject>(Root->FindComponent("Inner"))->OnPaint = [&, Name](TObject*, TpxCanvas*, const TpxRect&) {
        if (Name == "the bitmap") Target.reset();
        else Free(Name == "Root" ? Root : Root->FindComponent(Name));
      };
      EXPECT_NO_THROW(Scene.PaintRoot(V));
      EXPECT_FALSE(Goes) << "the handler ran inside the reference's drawing";
      DestroyDeferred();
      TOwned<TpxBitmap> Next(Create<TpxBitmap>(100, 100));
      Scene.Canvas = Next->GetCanvas();
      if (Name != "Root") {
        EXPECT_GT(PaintFills(V), 0);
        EXPECT_EQ(Scene.Canvas->DrawBudget().Refused(), 0);
        Scene.RemoveObject(V);
        Free(Root);
      }
      Scene.Roots.clear();
    }
}

}  // namespace
