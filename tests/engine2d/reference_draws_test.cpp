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
  static constexpr int Cap = 20 * (DrawLimits.Inside + DrawLimits.Pool);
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
    RegisterClasses<TpxRectangle, TpxBlurEffect, TpxBevelEffect, TpxShadowEffect, TpxReflectionEffect,
                    TpxGlowEffect>();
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
    TDrawLimits Limits;
    int Fills;
  } Cases[] = {
      // The root and O1 with its six rectangles paint directly; every draw of an object fills it and its six.
      // The walk draws O2 six times, through O1's rectangles: the first takes the whole pool.
      {"nine objects, each of six rectangles filled with a visual brush of the next",
       reference_scenes::BrushFan(9, 6), DrawLimits, 1 + 7 + 7 * DrawsWithin(DrawLimits, 6, 6, 8)},
      // Only the root paints directly: the others show the images of their two effects, each made once a
      // paint, which fills the object once and draws the two images of the level inside it.
      {"fourteen levels of rectangles, each with two effects that replace its painting",
       reference_scenes::EffectLevels(14), DrawLimits, 1 + 2 * 13},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TOwned<TpxBitmap> Target(Create<TpxBitmap>(200, 200));
    Scene.Canvas = Target->GetCanvas();
    Scene.Canvas->DrawBudget().SetLimits(C.Limits);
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
      if (Lifted) Scene.Canvas->DrawBudget().SetLimits({1 << 20, 1 << 30, 1 << 30});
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

// Instancing through visual brushes, a street of 30 houses of 12 windows, 390 draws inside the brush
// that shows it: it paints whole, as the budget lifted paints it, and a paint of a part of it draws there
// what the whole paint draws.
TEST_F(ReferenceDraws2D, AStreetOfBrushesOfBrushesPaintsWholeWholeOrInPart) {
  constexpr int Houses = 30;
  TOwned<TComponent> Root(reference_scenes::ReadScene(reference_scenes::BrushStreet(Houses)));
  auto* V = As<TpxVisualObject>(Root.get());
  ASSERT_NE(V, nullptr);
  const int W = Trunc(V->Width()), H = Trunc(V->Height());
  Scene.AddObject(V);
  auto Paint = [&](TDrawLimits Limits, const TpxRect* Part) {
    TOwned<TpxBitmap> Target(Create<TpxBitmap>(W, H));
    Scene.Canvas = Target->GetCanvas();
    Scene.Canvas->DrawBudget().SetLimits(Limits);
    if (Part)
      Scene.PaintPart(V, *Part);
    else
      Scene.PaintRoot(V);
    EXPECT_EQ(Scene.Canvas->DrawBudget().Refused(), 0);
    return std::vector<uint32_t>(Target->Bits(), Target->Bits() + size_t(W) * size_t(H));
  };
  const std::vector<uint32_t> Whole = Paint(DrawLimits, nullptr);
  EXPECT_TRUE(Whole == Paint({1 << 20, 1 << 30, 1 << 30}, nullptr)) << "the picture with the budget lifted";
  auto WindowOf = [&](int House, int Row, int Column) {
    namespace rs = reference_scenes;
    return Whole[size_t(rs::BrushStreetWindowY(Row)) * size_t(W) + size_t(rs::BrushStreetWindowX(House, Column))];
  };
  int Showing = 0;
  for (int I = 0; I < Houses; ++I)
    for (int Row = 0; Row < 3; ++Row)
      for (int Column = 0; Column < 4; ++Column) Showing += WindowOf(I, Row, Column) == WindowOf(0, 0, 0);
  EXPECT_EQ(Showing, Houses * 12) << "windows that show";
  // The last five houses, where a cut in the walk's order would fall.
  const TpxRect Last{float(W - 5 * 36), 0, float(W), float(H)};
  const std::vector<uint32_t> Part = Paint(DrawLimits, &Last);
  EXPECT_TRUE(PicturePart(Part, W, W - 5 * 36, 0, 5 * 36, H) == PicturePart(Whole, W, W - 5 * 36, 0, 5 * 36, H))
      << "the part painted alone";
  Scene.RemoveObject(V);
}

// reference_scenes::BrushFan(3, 6) on a root of 260 x 260: O1 at (140, 0) with a reflection, made before
// O1 paints, and first, at the root's left, Before, a rectangle of 120 x 120 filled with a visual brush of
// O2. Before's draw needs 6 inside it (O3 six times); making the reflection draws O1, whose six rectangles
// draw O2 (6 draws), whose six draw O3 (36): 42; then the walk draws O2 through each of O1's six, 6 inside.
std::string ReflectedFan() {
  std::string T = reference_scenes::BrushFan(3, 6);
  auto Replace = [&T](const std::string& What, const std::string& With) {
    T.replace(T.find(What), What.size(), With);
  };
  Replace("object Shown: TpxRectangle\n  Width = 120\n  Height = 120\n",
          "object Shown: TpxRectangle\n  Width = 260\n  Height = 260\n"
          "  object Before: TpxRectangle\n    Width = 120\n    Height = 120\n"
          "    Fill.Style = pnBrushVisual\n    Fill.Visual.VisualObject = O2\n  end\n");
  Replace("  object O1: TpxRectangle\n    Width = 120\n    Height = 120\n",
          "  object O1: TpxRectangle\n    Position.Point = '(140,0)'\n    Width = 120\n    Height = 120\n"
          "    object Reflection: TpxReflectionEffect\n    end\n");
  return T;
}

// ReflectedFan() shown on the scene, whose canvas is a bitmap of 260 x 260 painting within Limits.
struct TReflectedFanShown {
  TFakeScene& Scene;
  TOwned<TComponent> Root{reference_scenes::ReadScene(ReflectedFan())};
  TpxVisualObject* V = As<TpxVisualObject>(Root.get());
  TOwned<TpxBitmap> Target{Create<TpxBitmap>(260, 260)};
  TReflectedFanShown(TFakeScene& S, TDrawLimits Limits) : Scene(S) {
    Scene.Canvas = Target->GetCanvas();
    Scene.Canvas->DrawBudget().SetLimits(Limits);
    Scene.AddObject(V);
  }
  ~TReflectedFanShown() { Scene.RemoveObject(V); }
  TReflectedFanShown(const TReflectedFanShown&) = delete;
  TReflectedFanShown& operator=(const TReflectedFanShown&) = delete;
  const TDrawBudget& Budget() const { return Scene.Canvas->DrawBudget(); }
  bool ReflectionStale() const { return As<TpxVisualObject>(Root->FindComponent("O1"))->EffectImageStale(); }
  std::vector<uint32_t> Picture() const { return {Target->Bits(), Target->Bits() + size_t{260} * 260}; }
};

// An effect's image kept from an earlier paint counts as the draws its making made: the paints after the
// first spend the pool alike and draw the same, where the references after it would otherwise take what
// the image no longer draws. In small limits: 4 draws inside a reference of the walk and a pool of 40.
TEST_F(ReferenceDraws2D, AKeptEffectImageSpendsThePoolAsItsMakingDid) {
  TReflectedFanShown Fan(Scene, {16, 4, 40});
  std::vector<uint32_t> First;
  for (int Paint = 1; Paint <= 3; ++Paint) {
    SCOPED_TRACE(Paint);
    Fan.Target->Clear(0);
    Scene.PaintRoot(Fan.V);
    // Before takes 2 of the pool, the reflection's making the other 38, whole; O1's six draw 4 of 6 each.
    EXPECT_EQ(Fan.Budget().Draws(), (1 + 6) + (1 + 42) + 6 * (1 + 4));
    EXPECT_EQ(Fan.Budget().Pooled(), 40);
    EXPECT_EQ(Fan.Budget().Refused(), 6 * 2);
    if (Paint == 1) First = Fan.Picture();
    EXPECT_TRUE(Fan.Picture() == First) << "the picture of the first paint";
  }
  EXPECT_FALSE(Fan.ReflectionStale()) << "the image is kept";
}

// An image whose making found the pool empty is made anew at the next paint, so that what a paint shows
// depends on it alone: a paint of O1's part, which leaves Before out, shows there what it shows as the
// first paint of the scene, also after a whole paint. With a pool of 30: the reflection's making takes 28
// of the pool after a whole paint's Before, 30 in a paint of the part.
TEST_F(ReferenceDraws2D, AnEffectImageThePoolCutIsMadeAnewAtTheNextPaint) {
  std::vector<uint32_t> Pictures[2];
  for (const bool WholeFirst : {false, true}) {
    SCOPED_TRACE(WholeFirst);
    TReflectedFanShown Fan(Scene, {16, 4, 30});
    if (WholeFirst) {
      Scene.PaintRoot(Fan.V);
      EXPECT_TRUE(Fan.ReflectionStale());
      Fan.Target->Clear(0);
    }
    Scene.PaintPart(Fan.V, TpxRect{140, 0, 260, 260});
    EXPECT_EQ(Fan.Budget().Pooled(), 30);
    Pictures[WholeFirst] = PicturePart(Fan.Picture(), 260, 140, 0, 120, 260);
  }
  EXPECT_TRUE(Pictures[0] == Pictures[1]) << "the part painted first";
}

// An effect's image costs with its pixels: the blur of I, made inside the image of its holder's shadow,
// counts 1 + W x H / PixelsADraw against the allowance of the shadow's draw (the pool is empty here), so
// that a larger I of the same draws is refused where a smaller one is drawn.
TEST_F(ReferenceDraws2D, AnEffectImageCostsWithItsPixels) {
  for (const int Side : {30, 120, 300}) {
    SCOPED_TRACE(Side);
    const std::string N = std::to_string(Side);
    const std::string Outer = std::to_string(Side + 20);
    TOwned<TComponent> Root(reference_scenes::ReadScene(
        "object Root: TpxRectangle\n  Width = " + Outer + "\n  Height = " + Outer + "\n"
        "  object O: TpxRectangle\n    Width = " + Outer + "\n    Height = " + Outer +
        "\n    object Shadow: TpxShadowEffect\n    end\n"
        "    object I: TpxRectangle\n      Position.Point = '(10,10)'\n      Width = " + N + "\n      Height = " + N +
        "\n      Fill.Color = '#FF2060C0'\n      object Blur: TpxBlurEffect\n      end\n    end\n  end\nend\n"));
    auto* V = As<TpxVisualObject>(Root.get());
    auto* I = As<TpxVisualObject>(Root->FindComponent("I"));
    TOwned<TpxBitmap> Target(Create<TpxBitmap>(Side + 20, Side + 20));
    Scene.Canvas = Target->GetCanvas();
    Scene.AddObject(V);
    Scene.PaintRoot(V);
    const TpxBitmap* Image = I->EffectImage(As<TpxEffect>(Root->FindComponent("Blur")));
    ASSERT_NE(Image, nullptr);
    const int Cost = 1 + static_cast<int>(long{Image->Width()} * Image->Height() / PixelsADraw);
    EXPECT_EQ(Scene.Canvas->DrawBudget().Counted(), Cost) << Image->Width() << " x " << Image->Height();
    for (const int Allowance : {Cost, Cost - 1}) {
      Scene.Canvas->DrawBudget().SetLimits({DrawLimits.Depth, Allowance, 0});
      Scene.PaintRoot(V);
      EXPECT_EQ(Scene.Canvas->DrawBudget().Refused(), Allowance < Cost ? 1 : 0) << "an allowance of " << Allowance;
    }
    Scene.RemoveObject(V);
  }
}

// A draw inside another leaves the outer one as it found it, and an effect's image is made again only where
// something it shows changed. P, in H on a grey root, holds its effect; a glow it lights under the pointer;
// a preview Q filled with a visual brush of X, a red rectangle beside it in P, or of P itself; and X. B,
// below H, shows H through a brush of H's size. Every paint after the first shows what the first did: a
// whole one, one of H's or B's part alone, and those that the pointer asks for as it comes over P and goes.
TEST_F(ReferenceDraws2D, EffectsHoldingBrushesPaintAlikeAtEveryPaint) {
  constexpr int W = 520, H = 300;
  const TpxRect Parts[] = {{250, 0, 520, 250}, {0, 140, 260, 260}};
  for (const char* Effect : {"TpxReflectionEffect", "TpxShadowEffect", "TpxGlowEffect", "TpxBlurEffect"})
    for (const char* Brushed : {"X", "P"}) {
      SCOPED_TRACE(std::string(Effect) + ", a brush of " + Brushed);
      const std::string Text =
          "object Root: TpxRectangle\n  Width = 520\n  Height = 300\n  Fill.Color = '#FF808080'\n"
          "  object H: TpxRectangle\n    Position.Point = '(270,20)'\n    Width = 240\n    Height = 100\n"
          "    Fill.Style = pnBrushNone\n    Stroke.Style = pnBrushNone\n"
          "    object P: TpxRectangle\n      Width = 240\n      Height = 100\n      Fill.Style = pnBrushNone\n"
          "      object Effect: " + std::string(Effect) + "\n      end\n"
          "      object Lit: TpxGlowEffect\n        Enabled = False\n        Trigger = 'IsMouseOver=true'\n      end\n"
          "      object Q: TpxRectangle\n        Position.Point = '(10,10)'\n        Width = 48\n        Height = 30\n"
          "        Fill.Style = pnBrushVisual\n        Fill.Visual.VisualObject = " + Brushed + "\n      end\n"
          "      object X: TpxRectangle\n        Position.Point = '(120,30)'\n        Width = 80\n        Height = 50\n"
          "        Fill.Color = '#FFFF0000'\n      end\n    end\n  end\n"
          "  object B: TpxRectangle\n    Position.Point = '(10,150)'\n    Width = 240\n    Height = 100\n"
          "    Fill.Style = pnBrushVisual\n    Fill.Visual.VisualObject = H\n  end\nend\n";
      TOwned<TComponent> Root(reference_scenes::ReadScene(Text));
      auto* V = As<TpxVisualObject>(Root.get());
      auto* P = As<TpxVisualObject>(Root->FindComponent("P"));
      TOwned<TpxBitmap> Target(Create<TpxBitmap>(W, H));
      auto Picture = [&] { return std::vector<uint32_t>(Target->Bits(), Target->Bits() + size_t{W} * H); };
      Scene.Canvas = Target->GetCanvas();
      Scene.AddObject(V);
      Scene.PaintRoot(V);
      const std::vector<uint32_t> First = Picture();
      Target->Clear(0);
      Scene.PaintRoot(V);
      EXPECT_TRUE(Picture() == First) << "a whole paint";
      for (const TpxRect& Part : Parts) {
        Target->Clear(0);
        Scene.PaintPart(V, Part);
        const int X = Trunc(Part.Left), Y = Trunc(Part.Top), PW = Trunc(RectWidth(Part)), PH = Trunc(RectHeight(Part));
        EXPECT_TRUE(PicturePart(Picture(), W, X, Y, PW, PH) == PicturePart(First, W, X, Y, PW, PH))
            << "the part at " << X << ", " << Y << " alone";
      }
      Scene.PaintPart(V, TpxRect{0, 0, W, H});
      // The pointer comes and goes: each paints what it asks for, which the glow's area covers.
      for (const bool Over : {true, false}) {
        Scene.UpdateRects.clear();
        if (Over)
          P->MouseEnter();
        else
          P->MouseLeave();
        ASSERT_FALSE(Scene.UpdateRects.empty());
        TpxRect Asked = Scene.UpdateRects[0];
        for (const TpxRect& R : Scene.UpdateRects) Asked = RectUnion(Asked, R);
        Scene.PaintPart(V, Asked);
      }
      EXPECT_TRUE(Picture() == First) << "after the pointer came and went";
      Scene.RemoveObject(V);
    }
}

// An effect's image kept from one paint serves at the absolute scale it was made at: a shadow of X inside
// W, which B shows at twice its size first, draws in W what it draws where nothing shows W at another scale.
TEST_F(ReferenceDraws2D, AKeptEffectImageServesAtTheScaleItWasMadeAt) {
  const std::string W =
      "  object W: TpxRectangle\n    Position.Point = '(10,10)'\n    Width = 60\n    Height = 60\n"
      "    Fill.Style = pnBrushNone\n    Stroke.Style = pnBrushNone\n"
      "    object X: TpxRectangle\n      Position.Point = '(10,10)'\n      Width = 30\n      Height = 30\n"
      "      Fill.Color = '#FF2060C0'\n      object S: TpxShadowEffect\n        Distance = 5\n      end\n    end\n"
      "  end\n";
  const std::string B =
      "  object B: TpxRectangle\n    Position.Point = '(80,10)'\n    Width = 120\n    Height = 120\n"
      "    Stroke.Style = pnBrushNone\n    Fill.Style = pnBrushVisual\n    Fill.Visual.VisualObject = W\n  end\n";
  std::vector<uint32_t> Pictures[2];
  for (const bool Shown : {false, true}) {
    SCOPED_TRACE(Shown ? "W shown through B first" : "W alone");
    TOwned<TComponent> Root(reference_scenes::ReadScene(
        "object Root: TpxRectangle\n  Width = 210\n  Height = 140\n  Fill.Color = '#FFFFFFFF'\n" + (Shown ? B : "") +
        W + "end\n"));
    auto* V = As<TpxVisualObject>(Root.get());
    TOwned<TpxBitmap> Target(Create<TpxBitmap>(210, 140));
    Scene.Canvas = Target->GetCanvas();
    Scene.AddObject(V);
    for (int Paint = 0; Paint < 2; ++Paint) Scene.PaintRoot(V);
    Pictures[Shown] = PicturePart(std::vector<uint32_t>(Target->Bits(), Target->Bits() + size_t{210} * 140), 210, 0, 0, 80, 80);
    Scene.RemoveObject(V);
  }
  EXPECT_TRUE(Pictures[0] == Pictures[1]);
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
