#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/effect.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
#include "recording_canvas.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// Logs the destination and opacity of each bitmap drawn, and the size of the bitmap.
class TPaintCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TPaintCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  void DrawBitmap(TpxBitmap* B, const TpxRect&, const TpxRect& Dst, float Opacity, bool) override {
    Log.push_back("DrawBitmap " + std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + " at " +
                  RectToString(Dst) + " " + FloatToString(Opacity));
  }
};

// Writes what it is asked to do into the log of the canvas it paints on.
class TProbe : public TpxVisualObject {
  DECLARE_CLASS(TProbe, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  std::function<void()> OnPaintCall;  // runs inside Paint
  void BeforePaint() override { Note(".before"); }
  void Paint() override {
    Note(".paint " + FloatToString(GetAbsoluteOpacity()));
    if (OnPaintCall) OnPaintCall();
  }
  void AfterPaint() override { Note(".after"); }
  void SetDragOver(bool Value) { FIsDragOver = Value; }

 private:
  void Note(const std::string& What) { static_cast<TRecordingCanvas*>(GetCanvas())->Log.push_back(Name() + What); }
};

// Grows the area by Grow on every side and records what it processed.
class TTestEffect : public TpxEffect {
  DECLARE_CLASS(TTestEffect, TpxEffect)
 public:
  TTestEffect(TComponent* AOwner, float AGrow, bool ADisablePaint = false, bool AAfterPaint = false)
      : TpxEffect(AOwner), Grow(AGrow) {
    FDisablePaint = ADisablePaint;
    FAfterPaint = AAfterPaint;
  }
  float Grow;
  std::vector<std::string> Processed;
  TpxRect GetRect(const TpxRect& R) override {
    TpxRect X = R;
    RectInflate(X, Grow, Grow);
    return X;
  }
  TpxPoint GetOffset() override { return TpxPoint{Grow, Grow}; }
  void ProcessEffect(TpxCanvas*, TpxBitmap* B, float Scale) override {
    Processed.push_back(std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + " @" + FloatToString(Scale));
  }
  void ApplyTrigger(TpxObject*, const std::string&) override {}
  void SetEnabled(bool Value) { FEnabled = Value; }
  void SetTrigger(const std::string& Value) { FTrigger = Value; }
};

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene.Canvas = Canvas.get();
    Root->SetBounds(0, 0, 200, 200);
    Scene.AddObject(Root.get());
  }

  TProbe* Add(const char* Name, TpxRect R, TpxObject* Parent = nullptr) {
    auto* P = Create<TProbe>(nullptr);
    P->SetName(Name);
    P->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    P->SetParent(Parent ? Parent : Root.get());
    return P;
  }
  // Host (0, 0, 100, 100) on the root, holding P (10, 20, 50, 40), which holds Kid (0, 0, 10, 10).
  void AddHolding(TProbe*& Host, TProbe*& P, TProbe*& Kid) {
    Host = Add("Host", {0, 0, 100, 100});
    P = Add("P", {10, 20, 50, 40}, Host);
    Kid = Add("Kid", {0, 0, 10, 10}, P);
  }
  template <class... A>
  TTestEffect* AddEffect(TpxObject* Parent, A... Args) {
    auto* E = new TTestEffect(nullptr, Args...);
    E->AfterConstruction();
    E->SetParent(Parent);
    return E;
  }

  // Paints the root's children over the whole scene and gives the log without matrix changes.
  std::vector<std::string> Paint(TRecordingCanvas* On = nullptr) {
    TRecordingCanvas* C = On ? On : Canvas.get();
    Scene.UpdateRects = {TpxRect{0, 0, 300, 300}};
    Canvas->Log.clear();
    Root->PaintChildren();
    return Calls(C);
  }
  static std::vector<std::string> Calls(TRecordingCanvas* C) {
    std::vector<std::string> R;
    for (const std::string& S : C->Log)
      if (S != "SetMatrix") R.push_back(S);
    return R;
  }

  // Freed in the reverse order: the root, the canvas, then the default class is put back.
  TFakeScene Scene;
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TPaintCanvas>()};
  const TOwned<TPaintCanvas> Canvas{Create<TPaintCanvas>(300, 300)};
  const TOwned<TpxVisualObject> Root{Create<TpxVisualObject>(nullptr)};
};

using TLog = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Order, opacity and the enabled state.

TEST_F(PaintTest, ChildrenPaintInListOrderWithOpacityAndDisabledDimming) {
  TProbe* A = Add("A", {10, 10, 50, 50});
  A->SetOpacity(0.5f);
  TProbe* A1 = Add("A1", {0, 0, 10, 10}, A);
  A1->SetOpacity(0.5f);
  A->OnPaint = [this](TObject* Sender, TpxCanvas*, const TpxRect& R) {
    Canvas->Log.push_back(static_cast<TpxVisualObject*>(Sender)->Name() + ".OnPaint " + RectToString(R));
  };
  TProbe* B = Add("B", {60, 60, 100, 100});
  TProbe* B1 = Add("B1", {0, 0, 20, 20}, B);
  Add("B2", {0, 0, 10, 10}, B1);
  B->SetEnabled(false);  // a direct child of the root is never dimmed; below it each level is
  EXPECT_EQ(Paint(), (TLog{"A.before", "A.paint 0.500", "A1.before", "A1.paint 0.250", "A1.after",
                           "A.OnPaint (0,0,40,40)", "A.after", "B.before", "B.paint 1", "B1.before", "B1.paint 0.800",
                           "B2.before", "B2.paint 0.640", "B2.after", "B1.after", "B.after"}));
  // Enabling again and moving a subtree both give new values.
  B->SetEnabled(true);
  A1->SetParent(B1);
  EXPECT_EQ(Paint(), (TLog{"A.before", "A.paint 0.500", "A.OnPaint (0,0,40,40)", "A.after", "B.before", "B.paint 1",
                           "B1.before", "B1.paint 1", "B2.before", "B2.paint 1", "B2.after", "A1.before",
                           "A1.paint 0.500", "A1.after", "B1.after", "B.after"}));
}

TEST_F(PaintTest, OpacityIsClampedToZeroToOne) {
  TProbe* A = Add("A", {0, 0, 10, 10});
  const std::pair<float, float> Cases[] = {{1.5f, 1}, {-1, 0}, {NAN, 0}, {0.25f, 0.25f}};
  for (auto [In, Out] : Cases) {
    A->SetOpacity(In);
    EXPECT_EQ(A->Opacity(), Out) << In;
  }
}

// ---------------------------------------------------------------------------------------------
// Which children are painted.

struct TCullCase {
  const char* Name;
  bool Design;
  std::function<void(TProbe*)> Setup;
  bool Painted;
};

TEST_F(PaintTest, ChildrenOutsideTheUpdateRectsHiddenOrFlatAreSkipped) {
  const TCullCase Cases[] = {
      {"Plain", false, [](TProbe*) {}, true},
      {"FarAway", false,
       [](TProbe* P) {
         P->Position()->SetPoint({1000, 1000});
       },
       false},
      {"FarAwayInDesign", true,
       [](TProbe* P) {
         P->Position()->SetPoint({1000, 1000});
       },
       true},
      {"Hidden", false, [](TProbe* P) { P->SetVisible(false); }, false},
      {"HiddenInDesign", true, [](TProbe* P) { P->SetVisible(false); }, true},
      {"HiddenLockedInDesign", true,
       [](TProbe* P) {
         P->SetVisible(false);
         P->SetLocked(true);
       },
       false},
      {"DesignHideAtRunTime", false, [](TProbe* P) { P->SetDesignHide(true); }, true},
      {"DesignHideInDesign", true, [](TProbe* P) { P->SetDesignHide(true); }, false},
      {"AlmostFlat", false, [](TProbe* P) { P->Scale()->SetX(0.005f); }, false},
      {"MirroredIsPainted", false, [](TProbe* P) { P->Scale()->SetX(-1); }, true},
  };
  for (const TCullCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TProbe* P = Add("P", {10, 10, 40, 40});
    Case.Setup(P);
    Scene.DesignTime = Case.Design;
    TLog L = Paint();
    EXPECT_EQ(std::find(L.begin(), L.end(), "P.before") != L.end(), Case.Painted);
    Scene.DesignTime = false;
    Free(P);
  }
}

TEST_F(PaintTest, ClippingParentsCutTheirChildren) {
  TProbe* P = Add("P", {10, 10, 60, 60});
  P->SetClipChildren(true);
  Add("In", {30, 30, 70, 70}, P);   // crosses the edge: clipped
  Add("Out", {80, 80, 90, 90}, P);  // wholly outside: skipped
  Add("Free", {40, 40, 60, 60}, P)->SetCanClipped(false);
  EXPECT_EQ(Paint(), (TLog{"P.before", "P.paint 1", "Save 100", "IntersectClipRect", "In.before", "In.paint 1",
                           "In.after", "Restore 100", "Free.before", "Free.paint 1", "Free.after", "P.after"}));
}

TEST_F(PaintTest, AClipParentChildIsExcludedFromItsParentsOwnPainting) {
  TProbe* P = Add("P", {10, 10, 60, 60});
  TProbe* K = Add("K", {5, 5, 15, 15}, P);
  K->SetClipParent(true);
  EXPECT_EQ(Paint(), (TLog{"P.before", "Save 100", "ExcludeClipRect", "P.paint 1", "Restore 100", "K.before",
                           "K.paint 1", "K.after", "P.after"}));
}

TEST_F(PaintTest, DragOverDrawsAHighlightFrame) {
  TProbe* P = Add("P", {10, 10, 60, 60});
  P->SetDragOver(true);
  EXPECT_EQ(Paint(), (TLog{"P.before", "P.paint 1", "P.after", "DrawRect"}));
  EXPECT_EQ(Canvas->StrokeThickness(), 3);
  EXPECT_EQ(Canvas->Stroke()->GetSolidColor(), 0xB2005ACCu);
  P->SetDragDisableHighlight(true);
  EXPECT_EQ(Paint(), (TLog{"P.before", "P.paint 1", "P.after"}));
}

// ---------------------------------------------------------------------------------------------
// Effects.

TEST_F(PaintTest, EffectPresenceCountsEnabledOrTriggeredEffects) {
  TProbe* P = Add("P", {0, 0, 10, 10});
  EXPECT_FALSE(P->HasEffect());
  Add("Kid", {0, 0, 5, 5}, P);
  EXPECT_FALSE(P->HasEffect());
  TTestEffect* E = AddEffect(P, 1.0f, true, false);
  EXPECT_TRUE(P->HasEffect());
  EXPECT_TRUE(P->HasDisablePaintEffect());
  EXPECT_FALSE(P->HasAfterPaintEffect());
  // Switched off without telling the parent, the effect leaves the answer cached; a child that comes, of
  // any kind, asks again, and so does the effect coming back on.
  E->SetEnabled(false);
  auto* Plain = Create<TpxObject>(nullptr);
  Plain->SetParent(P);
  EXPECT_FALSE(P->HasEffect());
  Free(Plain);
  E->SetEnabled(true);
  E->SetParent(nullptr);
  E->SetParent(P);
  EXPECT_TRUE(P->HasEffect());
  E->SetEnabled(false);  // a trigger may switch it on later
  E->SetTrigger("IsMouseOver=true");
  E->SetParent(nullptr);
  E->SetParent(P);
  EXPECT_TRUE(P->HasEffect());
  EXPECT_FALSE(P->HasDisablePaintEffect());
  E->SetTrigger("");
  E->SetParent(nullptr);
  E->SetParent(P);
  EXPECT_FALSE(P->HasEffect());
  E->SetEnabled(true);
  P->SetDisableEffects(true);
  E->SetParent(nullptr);
  E->SetParent(P);
  EXPECT_FALSE(P->HasEffect());
  EXPECT_FALSE(P->HasDisablePaintEffect());
  // A "none" found while effects were disabled is no walk's: with them on again, a plain child that comes
  // asks again and finds the effect; a walk's "none" stays through children that are no effect, and an
  // effect that comes is found.
  P->SetDisableEffects(false);
  auto* Plain2 = Create<TpxObject>(nullptr);
  Plain2->SetParent(P);
  EXPECT_TRUE(P->HasEffect());
  Free(E);
  Free(Plain2);
  EXPECT_FALSE(P->HasEffect());
  for (int I = 0; I < 3; ++I) Create<TpxObject>(nullptr)->SetParent(P);
  EXPECT_FALSE(P->HasEffect());
  AddEffect(P, 1.0f, false, false);
  EXPECT_TRUE(P->HasEffect());
}

TEST_F(PaintTest, EffectImagesAreRenderedOnceAndDrawnFromTheCache) {
  TProbe* P = Add("P", {10, 10, 50, 30});
  TProbe* Kid = Add("Kid", {0, 0, 10, 10}, P);
  (void)Kid;
  TTestEffect* E = AddEffect(P, 5.0f);
  EXPECT_EQ(P->GetUpdateRect(), (TpxRect{5, 5, 55, 35}));
  EXPECT_EQ(Paint(), (TLog{"P.before", "Save 100", "DrawBitmap 50x30 at (-5,-5,45,25) 1", "Restore 100", "P.paint 1",
                           "Kid.before", "Kid.paint 1", "Kid.after", "P.after"}));
  EXPECT_EQ(E->Processed, (TLog{"50x30 @1"}));
  // The image holds the object and its children, drawn at the effect's offset.
  auto* ImageCanvas = static_cast<TRecordingCanvas*>(P->EffectImage(E)->Canvas());
  TLog Inside = Calls(ImageCanvas);
  EXPECT_NE(std::find(Inside.begin(), Inside.end(), "P.paint 1"), Inside.end());
  EXPECT_NE(std::find(Inside.begin(), Inside.end(), "Kid.paint 1"), Inside.end());
  EXPECT_EQ(P->Position()->GetPoint(), (TpxPoint{10, 10}));

  EXPECT_EQ(Paint(), (TLog{"P.before", "Save 101", "DrawBitmap 50x30 at (-5,-5,45,25) 1", "Restore 101", "P.paint 1",
                           "Kid.before", "Kid.paint 1", "Kid.after", "P.after"}));
  EXPECT_EQ(E->Processed.size(), 1u);  // from the cache
  P->Position()->SetX(12);             // a new absolute matrix renders again
  Paint();
  EXPECT_EQ(E->Processed.size(), 2u);
}

TEST_F(PaintTest, EachEffectKeepsItsOwnImageAtScreenResolution) {
  TpxVisualObject* Zoom = Add("Zoom", {0, 0, 200, 200});
  Zoom->Scale()->SetPoint({2, 2});
  TProbe* P = Add("P", {10, 10, 50, 30}, Zoom);
  TTestEffect* Small = AddEffect(P, 5.0f);
  TTestEffect* Large = AddEffect(P, 10.0f);
  auto Drawn = [](const TLog& L) {
    TLog R;
    for (const std::string& S : L)
      if (S.rfind("DrawBitmap", 0) == 0) R.push_back(S);
    return R;
  };
  const TLog Expected{"DrawBitmap 100x60 at (-5,-5,45,25) 1", "DrawBitmap 120x80 at (-10,-10,50,30) 1"};
  EXPECT_EQ(Drawn(Paint()), Expected);
  EXPECT_EQ(Small->Processed, (TLog{"100x60 @2"}));
  EXPECT_EQ(Large->Processed, (TLog{"120x80 @2"}));
  EXPECT_EQ(Drawn(Paint()), Expected);  // cached: each effect still shows its own result
  EXPECT_EQ(Small->Processed.size(), 1u);
  EXPECT_NE(P->EffectImage(Small), P->EffectImage(Large));

  Large->SetEnabled(false);
  EXPECT_EQ(Drawn(Paint()), (TLog{Expected[0]}));
  Free(Small);  // its image goes with it
  EXPECT_EQ(P->EffectImage(Small), nullptr);
}

TEST_F(PaintTest, ReplacingAndOverlayEffects) {
  TProbe* Blurred = Add("Blurred", {10, 10, 50, 50});
  Add("Inner", {0, 0, 10, 10}, Blurred);
  TTestEffect* Blur = AddEffect(Blurred, 2.0f, true, false);
  TProbe* Glowing = Add("Glowing", {100, 100, 150, 150});
  AddEffect(Glowing, 0.0f, false, true);
  EXPECT_EQ(Paint(), (TLog{"Blurred.before", "Save 100", "DrawBitmap 44x44 at (-2,-2,42,42) 1", "Restore 100",
                           "Blurred.after", "Glowing.before", "Glowing.paint 1", "Glowing.after", "Save 101",
                           "DrawBitmap 50x50 at (0,0,50,50) 1", "Restore 101"}));
  Paint();
  EXPECT_EQ(Blur->Processed.size(), 2u);  // replacing effects render once in every paint

  // An overlay is drawn even when its object lies outside every update rectangle.
  Scene.UpdateRects = {TpxRect{0, 0, 5, 5}};
  Canvas->Log.clear();
  Root->PaintChildren();
  EXPECT_EQ(Calls(Canvas.get()), (TLog{"Save 104", "DrawBitmap 50x50 at (0,0,50,50) 1", "Restore 104"}));
}

// Nested effects: Outer holds Inner, which holds Kid, each of the two with two effects. Each image is made
// once however many images hold it, and again where its object or one inside it changed: effects drawn
// around their object keep their images from paint to paint, effects that replace the painting make
// theirs once in every paint.
TEST_F(PaintTest, NestedEffectImagesAreMadeOnceAndAgainWhereSomethingInsideChanged) {
  for (const bool Replacing : {false, true}) {
    SCOPED_TRACE(Replacing ? "effects that replace the painting" : "effects drawn around their object");
    TProbe* Outer = Add("Outer", {10, 10, 110, 110});
    TProbe* Inner = Add("Inner", {10, 10, 60, 60}, Outer);
    TProbe* Kid = Add("Kid", {5, 5, 15, 15}, Inner);
    TTestEffect* Effects[] = {AddEffect(Outer, 2.0f, Replacing), AddEffect(Outer, 3.0f, Replacing),
                              AddEffect(Inner, 2.0f, Replacing), AddEffect(Inner, 3.0f, Replacing)};
    // How many times each was made since the last call.
    auto Made = [&, Before = std::vector<size_t>(4)]() mutable {
      std::vector<size_t> R;
      for (int I = 0; I < 4; ++I) {
        const size_t Now = Effects[I]->Processed.size();
        R.push_back(Now - std::exchange(Before[size_t(I)], Now));
      }
      return R;
    };
    using TMade = std::vector<size_t>;
    const TMade Once{1, 1, 1, 1}, None{0, 0, 0, 0};
    Paint();
    EXPECT_EQ(Made(), Once) << "the first paint";
    Paint();
    EXPECT_EQ(Made(), Replacing ? Once : None) << "a paint with nothing changed";
    Kid->Position()->SetX(6);
    Paint();
    EXPECT_EQ(Made(), Once) << "one inside both moved";
    Outer->SetOpacity(0.5f);
    Paint();
    EXPECT_EQ(Made(), Replacing ? Once : (TMade{1, 1, 0, 0})) << "the outer one changed";
    Free(Outer);
  }
}

// ---------------------------------------------------------------------------------------------
// Painting into another canvas.

TEST_F(PaintTest, PaintToRestoresPlaceStateAndSuspendedUpdates) {
  TProbe* Host = Add("Host", {0, 0, 100, 100});
  TProbe* P = Add("P", {10, 20, 50, 40}, Host);
  P->SetRotateAngle(30);
  TpxBitmap* Image = Create<TpxBitmap>(80, 40);
  auto* Target = static_cast<TRecordingCanvas*>(Image->GetCanvas());
  const TpxMatrix Before = P->GetAbsoluteMatrix();
  TpxMatrix Fitted;
  P->OnPaintCall = [&] { Fitted = Target->Matrix(); };

  Scene.DisableUpdate = true;  // stays suspended afterwards
  P->PaintTo(Target, {0, 0, 80, 40}, nullptr);
  EXPECT_TRUE(Scene.DisableUpdate);
  Scene.DisableUpdate = false;
  EXPECT_EQ(Calls(Target), (TLog{"Save 100", "P.before", "P.paint 1", "P.after", "Restore 100"}));
  EXPECT_EQ(Fitted, (TpxMatrix{2, 0, 0, 0, 2, 0, 0, 0, 1}));  // 40 x 20 into 80 x 40, not turned

  P->OnPaintCall = [] { throw std::runtime_error("broken"); };
  Target->Log.clear();
  EXPECT_THROW(P->PaintTo(Target, {5, 5, 45, 25}, nullptr), std::runtime_error);
  EXPECT_FALSE(Scene.DisableUpdate);
  ASSERT_EQ(Target->SavedStates().size(), 1u);
  EXPECT_EQ(Target->SavedStates()[0].Handle, -1);  // restored
  EXPECT_EQ(P->Parent(), Host);
  EXPECT_EQ(P->Position()->GetPoint(), (TpxPoint{10, 20}));
  EXPECT_EQ(P->Scale()->GetPoint(), (TpxPoint{1, 1}));
  EXPECT_EQ(P->RotateAngle(), 30);
  EXPECT_FALSE(P->InPaintTo());
  EXPECT_EQ(P->GetCanvas(), Canvas.get());
  EXPECT_EQ(P->GetAbsoluteMatrix(), Before);
  Free(Image);
}

// A paint into another canvas inside one under way (an effect's image holding a visual brush of something in
// its object, or of what holds its object) leaves the objects of the outer paint as it found them: painting
// into its canvas, in the paint, whatever the inner one painted.
TEST_F(PaintTest, APaintToInsideAnotherLeavesTheOuterOneAsItFoundIt) {
  const struct {
    const char* Inner;
    bool OfTheHolder;  // the inner paint paints Host, which holds P, the outer one; else Sib, a child of P
  } Rows[] = {{"a child of the object painted", false}, {"what holds the object painted", true}};
  TpxBitmap* Outer = Create<TpxBitmap>(50, 50);
  TpxBitmap* Inner = Create<TpxBitmap>(50, 50);
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Inner);
    TProbe *Host, *P, *Kid;
    AddHolding(Host, P, Kid);
    TProbe* Sib = Add("Sib", {20, 5, 30, 15}, P);
    // Painted into by each object, after the inner paint.
    std::vector<std::pair<TProbe*, TpxCanvas*>> Seen;
    bool Once = false;
    Kid->OnPaintCall = [&] {
      if (std::exchange(Once, true)) return;
      (R.OfTheHolder ? static_cast<TpxVisualObject*>(Host) : Sib)->PaintTo(Inner->GetCanvas(), {0, 0, 50, 50}, nullptr);
      for (TProbe* O : {Host, P, Kid, Sib}) Seen.emplace_back(O, O->InPaintTo() ? O->GetCanvas() : nullptr);
    };
    P->PaintTo(Outer->GetCanvas(), {0, 0, 50, 50}, nullptr);
    TpxCanvas* const Into = Outer->GetCanvas();
    using TSeen = std::vector<std::pair<TProbe*, TpxCanvas*>>;
    EXPECT_EQ(Seen, (TSeen{{Host, nullptr}, {P, Into}, {Kid, Into}, {Sib, Into}}));
    for (TProbe* O : {Host, P, Kid, Sib}) {
      EXPECT_FALSE(O->InPaintTo()) << O->Name();
      EXPECT_EQ(O->GetCanvas(), Canvas.get()) << O->Name();
    }
    Free(Host);
  }
  Free(Outer);
  Free(Inner);
}

// A handler run while PaintTo lends the object another parent (nil, as for an effect image, or an object
// it is not a child of) may try to move it, or to move its real parent into its subtree: the move is
// refused, and every list stays whole, so the teardown finds each object once. After the paint the
// object moves as before.
TEST_F(PaintTest, AMoveWhilePaintToLendsAParentIsRefused) {
  using TMove = std::function<void(TProbe* Host, TProbe* P, TProbe* Kid, TProbe* Other)>;
  const struct {
    const char* Move;
    bool LentOther;  // lent Other, else nil
    TMove Do;
  } Rows[] = {
      {"SetParent to another object", false, [](TProbe*, TProbe* P, TProbe*, TProbe* O) { P->SetParent(O); }},
      {"AddObject of another object", false, [](TProbe*, TProbe* P, TProbe*, TProbe* O) { O->AddObject(P); }},
      {"streaming into another object", false,
       [](TProbe*, TProbe* P, TProbe*, TProbe* O) { P->SetParentComponent(O); }},
      {"SetParent to the real parent", true, [](TProbe* H, TProbe* P, TProbe*, TProbe*) { P->SetParent(H); }},
      {"SetParent(nil)", true, [](TProbe*, TProbe* P, TProbe*, TProbe*) { P->SetParent(nullptr); }},
      {"the real parent under the object's child", false,
       [](TProbe* H, TProbe*, TProbe* K, TProbe*) { H->SetParent(K); }},
  };
  const TOwned<TpxBitmap> Image(Create<TpxBitmap>(40, 20));
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Move);
    TProbe *Host, *P, *Kid;
    AddHolding(Host, P, Kid);
    TProbe* Other = Add("Other", {0, 0, 10, 10});
    // Each child named with its parent and place checked: "Host(P) Other() P(Kid) Kid()".
    const auto Shape = [&] {
      std::string S;
      for (TProbe* O : {Host, Other, P, Kid}) {
        S += O->Name() + "(";
        for (TpxObject* C : O->Children()) S += C->Name() + (C->Parent() == O && O->GetChild(C->Place()) == C ? "" : "!");
        S += ") ";
      }
      return S;
    };
    const std::string Before = "Host(P) Other() P(Kid) Kid() ";
    ASSERT_EQ(Shape(), Before);
    P->OnPaintCall = [&] { R.Do(Host, P, Kid, Other); };
    P->PaintTo(Image->GetCanvas(), {0, 0, 40, 20}, R.LentOther ? Other : nullptr);
    P->OnPaintCall = nullptr;
    EXPECT_EQ(Shape(), Before);
    EXPECT_EQ(Root->GetChildrenCount(), 2);
    EXPECT_EQ(P->Parent(), Host);
    P->SetParent(Other);
    EXPECT_EQ(Shape(), "Host() Other(P) P(Kid) Kid() ");
    Free(Host);
    Free(Other);
  }
}

// ---------------------------------------------------------------------------------------------
// Repaint requests and the update rectangle.

TEST_F(PaintTest, RepaintRequestsFollowVisibilityAndDesignHide) {
  TProbe* P = Add("P", {10, 10, 30, 30});
  Paint();  // every cache fresh
  Scene.UpdateRects.clear();
  P->SetOpacity(0.5f);
  EXPECT_EQ(Scene.UpdateRects, (std::vector<TpxRect>{{10, 10, 30, 30}}));

  P->SetVisible(false);  // the old area once
  Scene.UpdateRects.clear();
  P->SetOpacity(0.25f);
  EXPECT_TRUE(Scene.UpdateRects.empty());
  Scene.DesignTime = true;
  P->SetOpacity(0.5f);
  EXPECT_EQ(Scene.UpdateRects.size(), 1u);
  P->SetDesignHide(true);
  Scene.UpdateRects.clear();
  P->SetOpacity(0.75f);
  EXPECT_TRUE(Scene.UpdateRects.empty());
  Scene.DesignTime = false;

  // Growing repaints the new area; the design-time selection needs room for its grips.
  P->SetVisible(true);
  Scene.UpdateRects.clear();
  P->SetWidth(50);
  EXPECT_EQ(Scene.UpdateRects.back(), (TpxRect{10, 10, 60, 30}));
  Scene.Selected = P;
  P->RecalcUpdateRect();
  EXPECT_EQ(P->GetUpdateRect(), (TpxRect{6, -7, 64, 34}));
  Scene.Selected = nullptr;
}

TEST_F(PaintTest, UpdateRectCoversChildrenUnlessClippedAndFollowsMoves) {
  TProbe* P = Add("P", {10, 10, 30, 30});
  TProbe* Kid = Add("Kid", {15, 15, 40, 40}, P);
  EXPECT_EQ(P->GetUpdateRect(), (TpxRect{10, 10, 50, 50}));
  P->SetClipChildren(true);
  EXPECT_EQ(P->GetUpdateRect(), (TpxRect{10, 10, 30, 30}));
  EXPECT_EQ(Kid->GetUpdateRect(), (TpxRect{25, 25, 30, 30}));
  P->Position()->SetX(0);
  EXPECT_EQ(Kid->GetUpdateRect(), (TpxRect{15, 25, 20, 30}));
  // Rects computed while updates are suspended are not kept.
  Scene.DisableUpdate = true;
  P->Position()->SetX(100);
  EXPECT_EQ(Kid->GetUpdateRect(), (TpxRect{115, 25, 140, 50}));
  Scene.DisableUpdate = false;
  EXPECT_EQ(Kid->GetUpdateRect(), (TpxRect{115, 25, 120, 30}));
}

// ---------------------------------------------------------------------------------------------
// Hit test.

TEST_F(PaintTest, PointInObjectExcludesTheEdges) {
  TProbe* P = Add("P", {10, 10, 30, 30});
  const std::pair<TpxPoint, bool> Cases[] = {{{10, 20}, false}, {{30, 20}, false},    {{20, 10}, false},
                                             {{20, 30}, false}, {{10.01f, 20}, true}, {{29.99f, 29.99f}, true}};
  for (auto [Pt, In] : Cases) EXPECT_EQ(P->PointInObject(Pt.X, Pt.Y), In) << PointToString(Pt);
}

TEST_F(PaintTest, ObjectByPointFindsTheTopmostHittableObject) {
  TProbe* Below = Add("Below", {10, 10, 50, 50});
  TProbe* Above = Add("Above", {30, 30, 70, 70});
  EXPECT_EQ(Root->ObjectByPoint(40, 40), Above);
  Above->SetHitTest(false);
  EXPECT_EQ(Root->ObjectByPoint(40, 40), Below);
  EXPECT_EQ(Root->ObjectByPoint(60, 60), Root.get());
  Root->SetHitTest(false);

  Scene.DesignTime = true;  // HitTest does not count, Locked does
  EXPECT_EQ(Root->ObjectByPoint(40, 40), Above);
  Above->SetLocked(true);
  EXPECT_EQ(Root->ObjectByPoint(40, 40), Below);
  Above->SetVisible(false);
  Above->SetLocked(false);
  EXPECT_EQ(Root->ObjectByPoint(40, 40), Above);  // hidden objects are found in the designer
  Scene.DesignTime = false;
  EXPECT_EQ(Root->ObjectByPoint(40, 40), Below);

  // A clipping parent hides what its children have outside it.
  Below->SetClipChildren(true);
  Add("Poking", {30, 30, 80, 80}, Below);
  EXPECT_EQ(Root->ObjectByPoint(45, 45)->Name(), "Poking");
  EXPECT_EQ(Root->ObjectByPoint(75, 75), nullptr);
}

}  // namespace
