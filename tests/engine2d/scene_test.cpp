// The scene window without a display: update rectangles, the deferred paint, painting into the window,
// the transparent form, streaming, and the routing of mouse, wheel, keys, Tab and drags to the objects.
// Windows are the headless widget set's, whose surfaces keep what the paints copied.
#include "engine2d/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine2d/animation.h"
#include "engine2d/animations.h"
#include "engine2d/control.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/resources.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "platform/gdiplus/text.h"
#include "tests/engine2d/probe_object.h"
#include "tests/ways_out.h"

namespace {

class TGrip : public TProbe, public IpnSizeGrip {
  DECLARE_CLASS(TGrip, TProbe)
 public:
  using TProbe::TProbe;
};

// A control that paints every rectangle it is asked for in one colour, as a window control does that
// relies on the window system to keep its paint inside its own bounds.
class TFlatControl : public TCustomControl {
  DECLARE_CLASS(TFlatControl, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  uint32_t Color = 0;

 protected:
  void Paint(IPaintTarget& Target, std::span<const TRect> Rects) override {
    for (const TRect& R : Rects) {
      const std::vector<uint32_t> Row(static_cast<size_t>(std::max(R.Width(), 0)), Color);
      for (int32_t Y = R.Top; Y < R.Bottom; ++Y) Target.CopyPixels(R.Left, Y, Row.data(), R.Width(), R.Width(), 1);
    }
  }
};

class SceneWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModule(Engine2DModule);
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
  }
  void TearDown() override { Free(Form); }

  // A form at (100, 100) whose client area the scene fills, shown and painted once.
  void MakeForm(bool Transparent = false, TAlign Align = alClient) {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 200, 150);
    Scene = Create<TpxScene>(Form);
    Scene->SetTransparency(Transparent);
    Scene->SetParent(Form);
    Scene->SetAlign(Align);
    Root = Create<TpxVisualObject>(Form);
    Scene->AddObject(Root);
    Form->Show();
    Settle();
  }
  // Runs what is queued, and what that queues, until nothing is left.
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }
  template <class T>
  T* Add(float X, float Y, float W, float H, TpxObject* Parent = nullptr) {
    T* O = Create<T>(Form);
    O->SetBounds(X, Y, W, H);
    (Parent ? Parent : Root)->AddObject(O);
    return O;
  }
  THeadlessWindow* Win(TWinControl* C) const { return Widgets->WindowOf(C); }
  // P hovered (the mouse at (20, 20) over it), holding the capture and focused.
  void Engage(TProbe* P) {
    P->SetCanFocused(true);
    Scene->WMMouseMove({}, 20, 20);
    ASSERT_EQ(Scene->Hovered(), P);
    Scene->SetCaptured(P);
    Scene->SetFocused(P);
  }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxVisualObject* Root = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Update rectangles and drawing

TEST_F(SceneWindow, RequestsAreWidenedToPixelsAndDroppedOutsideTheClientArea) {
  TpxScene* S = Create<TpxScene>(nullptr);  // 100 x 100; a flush handler lets it queue without a window
  S->OnFlush = [](TObject*) {};
  struct {
    TpxRect In;
    bool Kept;
    TpxRect Queued;  // Left and Top truncated, Right and Bottom truncated plus one
  } Cases[] = {
      {{0.5f, 0.5f, 10.2f, 10.7f}, true, {0, 0, 11, 11}},
      {{100, 20, 130, 30}, true, {100, 20, 131, 31}},  // touches the right edge: still scheduled
      {{101, 20, 130, 30}, false, {}},
      {{-9.5f, -9.5f, -1.5f, -1.5f}, true, {-9, -9, 0, 0}},  // truncation toward zero meets the corner
      {{20, -30, 30, -2}, false, {}},
  };
  for (const auto& C : Cases) {
    const int Before = S->GetUpdateRectsCount();
    S->AddUpdateRect(C.In);
    ASSERT_EQ(S->GetUpdateRectsCount() - Before, C.Kept ? 1 : 0) << C.In.Left << "," << C.In.Top;
    if (C.Kept) {
      EXPECT_EQ(S->GetUpdateRect(S->GetUpdateRectsCount() - 1), C.Queued);
    }
  }
  Free(S);
}

// Freed while the scene uses it, a style is let go without a call into what is left of it.
TEST_F(SceneWindow, AStyleFreedWhileInUseIsLetGo) {
  MakeForm();
  auto* Style = Create<TpxResources>(nullptr);
  Scene->SetStyle(Style);
  Free(Style);
  EXPECT_EQ(Scene->Style(), nullptr);
  Scene->Invalidate();
  Settle();
}

TEST_F(SceneWindow, TwentyRectanglesStaySeparateAndTwentyOneMerge) {
  for (int N : {20, 21}) {
    TpxScene* S = Create<TpxScene>(nullptr);
    std::vector<TpxRect> Flushed;
    S->OnFlush = [&](TObject*) {
      for (int I = 0; I < S->GetUpdateRectsCount(); ++I) Flushed.push_back(S->GetUpdateRect(I));
    };
    for (int I = 0; I < N; ++I) S->AddUpdateRect(TpxRect{float(I * 4), float(I), float(I * 4 + 1), float(I + 1)});
    Loop->ProcessMessages();
    if (N == 20) {
      EXPECT_EQ(Flushed.size(), 20u);
    } else {
      ASSERT_EQ(Flushed.size(), 1u);
      EXPECT_EQ(Flushed[0], (TpxRect{0, 0, 82, 22}));  // the union of (4i, i, 4i + 2, i + 2)
    }
    EXPECT_EQ(S->GetUpdateRectsCount(), 0) << "a draw empties the pending list";
    Free(S);
  }
}

TEST_F(SceneWindow, PaintCopiesTheSceneIntoTheWindow) {
  MakeForm();
  auto* R = Add<TpxRectangle>(20, 10, 50, 40);
  R->Fill()->SetColor("#FFE04040");
  R->Stroke()->SetStyle(pnBrushNone);
  Loop->ProcessMessages();
  THeadlessWindow* W = Win(Scene);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->Pixel(40, 30), 0xFFE04040u);
  // The unpainted background of a scene with no fill is its fill colour, black, with alpha 0.
  EXPECT_EQ(W->Pixel(150, 100), 0u);
  // A change repaints only what it touches.
  R->SetOpacity(0.5f);
  Loop->ProcessMessages();
  ASSERT_EQ(W->LastPaintRects.size(), 1u);
  EXPECT_LE(W->LastPaintRects[0].Width(), 52);
}

TEST_F(SceneWindow, SolidFillWithoutAlphaClearsToItsColour) {
  MakeForm();
  Scene->Fill()->SetStyle(pnBrushSolid);
  Scene->Fill()->SetColor("#00FF0000");
  Loop->ProcessMessages();
  EXPECT_EQ(Scene->GetCanvas()->BufferBits()[5], 0x00FF0000u);
  Scene->Fill()->SetColor("#FF00FF00");
  Loop->ProcessMessages();
  EXPECT_EQ(Win(Scene)->Pixel(5, 5), 0xFF00FF00u);
}

TEST_F(SceneWindow, UpdatesCanBeHeldAndReleased) {
  MakeForm();
  THeadlessWindow* W = Win(Scene);
  Scene->BeginUpdate();
  Add<TpxRectangle>(10, 10, 20, 20);
  EXPECT_TRUE(W->Invalid.empty());
  Scene->EndUpdateNoDraw();
  EXPECT_TRUE(W->Invalid.empty()) << "the old picture stays until the next request";
  Scene->BeginUpdate();
  Scene->EndUpdate();
  ASSERT_EQ(W->Invalid.size(), 1u);
  EXPECT_EQ(W->Invalid[0], (TRect{0, 0, 200, 150}));
}

TEST_F(SceneWindow, TransparentSceneOnAFormPaintsEachBatchOnceIntoTheLayeredForm) {
  MakeForm(true);
  THeadlessWindow* F = Win(Form);
  ASSERT_TRUE(F->Layered);
  auto* R = Add<TpxRectangle>(20, 10, 50, 40);
  R->Fill()->SetColor("#80FF0000");
  R->Stroke()->SetStyle(pnBrushNone);
  Loop->ProcessMessages();
  const int Before = F->PaintCount;
  for (int I = 0; I < 50; ++I) Scene->AddUpdateRect(TpxRect{float(I), 0, float(I + 2), 10});
  EXPECT_EQ(Loop->PostedCount(), 1) << "one deferred paint message is queued";
  Loop->ProcessMessages();
  EXPECT_EQ(F->PaintCount - Before, 1);
  // Where nothing paints the form is fully transparent; the shape keeps its own alpha (premultiplied).
  EXPECT_EQ(F->Pixel(150, 100), 0u);
  EXPECT_EQ(F->Pixel(40, 30) >> 24, 0x80u);
  EXPECT_EQ(F->Bounds, (TRect{100, 100, 300, 250})) << "the form keeps its place and takes the scene's size";
}

// A transparent scene inside a panel shows the panel and the siblings below it, each only inside its
// own bounds, and none of the siblings above it.
TEST_F(SceneWindow, ATransparentSceneInAPanelShowsWhatLiesBelowItInItsPlace) {
  Form = TCustomForm::CreateNew<TForm>(nullptr);
  Form->SetBounds(100, 100, 240, 180);
  auto Flat = [&](TWinControl* Parent, TRect B, uint32_t Color) {
    auto* C = Create<TFlatControl>(Form);
    C->Color = Color;
    C->SetBounds(B.Left, B.Top, B.Width(), B.Height());
    C->SetParent(Parent);
    return C;
  };
  TFlatControl* Panel = Flat(Form, TRect{10, 10, 210, 160}, 0xFF808080);
  Flat(Panel, TRect{10, 10, 50, 50}, 0xFFFF0000);  // below the scene, over its top left corner
  Scene = Create<TpxScene>(Form);
  Scene->SetTransparency(true);
  Scene->SetBounds(20, 20, 100, 80);
  Scene->SetParent(Panel);
  Flat(Panel, TRect{60, 30, 100, 70}, 0xFF0000FF);  // above the scene
  Form->Show();
  Settle();
  Scene->AddUpdateRect(TpxRect{0, 0, 100, 80});
  Settle();
  // Scene points: panel point minus (20, 20).
  const uint32_t* Bits = Scene->GetCanvas()->BufferBits();
  auto At = [&](int X, int Y) { return Bits[Y * 100 + X]; };
  struct {
    int X, Y;
    uint32_t Color;
  } Cases[] = {
      {5, 5, 0xFFFF0000},    // (25, 25): the sibling below
      {29, 29, 0xFFFF0000},  // (49, 49): its last pixel
      {30, 5, 0xFF808080},   // (50, 25): just right of it, the panel
      {5, 30, 0xFF808080},   // (25, 50): just below it
      {50, 30, 0xFF808080},  // (70, 50): under the sibling above, which the scene does not show
      {99, 79, 0xFF808080},
  };
  for (const auto& C : Cases) EXPECT_EQ(At(C.X, C.Y), C.Color) << C.X << "," << C.Y;
}

TEST_F(SceneWindow, StreamingWritesStoredRootsAndTheDesignOptions) {
  Form = TCustomForm::CreateNew<TForm>(nullptr);
  Scene = Create<TpxScene>(Form);
  Scene->SetName("Scene1");
  Scene->SetParent(Form);
  auto* Kept = Create<TpxRectangle>(Form);
  Kept->SetName("Kept");
  auto* Hidden = Create<TpxRectangle>(Form);
  Hidden->SetName("Hidden");
  Hidden->SetStored(false);
  Scene->AddObject(Kept);
  Scene->AddObject(Hidden);
  Scene->SetDesignSnapGridSize(0);
  EXPECT_FLOAT_EQ(Scene->DesignSnapGridSize(), 0.01f);
  TMemoryStream Bin, Text;
  {
    TWriter W(Bin);
    W.WriteDescendent(Form);
  }
  Bin.SetPosition(0);
  ObjectBinaryToText(Bin, Text);
  const std::string S(reinterpret_cast<const char*>(Text.Memory()), static_cast<size_t>(Text.Size()));
  EXPECT_NE(S.find("object Kept: TpxRectangle"), std::string::npos) << S;
  EXPECT_EQ(S.find("Hidden"), std::string::npos) << S;
  EXPECT_NE(S.find("DesignSnapToLines = True"), std::string::npos) << S;
  EXPECT_NE(S.find("DesignSnapGridSize = 0.01"), std::string::npos) << S;
}

TEST_F(SceneWindow, TheLastSceneFreesTheAnimationTimer) {
  for (int Round = 0; Round < 2; ++Round) {
    MakeForm();
    auto* A = Create<TpxFloatAnimation>(Form);
    A->SetPropertyName("Opacity");
    A->SetStopValue(0.5f);
    A->SetDuration(10);
    Root->AddObject(A);
    A->Start();
    ASSERT_NE(AniThread(), nullptr) << "round " << Round;
    FreeAndNil(Form);
    EXPECT_EQ(AniThread(), nullptr) << "round " << Round;
  }
}

// A text whose size an animation moves stands in at its frames (sizes no earlier paint showed), and nothing
// paints it again while the frames come; once the animation ends, the scene paints it again after the
// settle delay, as it looks with the font budget lifted. Without that paint it would stand in until
// something else repainted it.
TEST_F(SceneWindow, TextThatStoodInIsPaintedAgainOnceItRests) {
  MakeForm();
  auto* T = Add<TpxText>(10, 10, 180, 60);
  T->SetText(u"Pictavo 12.5%");
  T->Font()->SetSize(12);
  T->Fill()->SetColor("#FF000000");
  Settle();
  auto* A = Create<TpxFloatAnimation>(Form);
  A->SetPropertyName("Font.Size");
  A->SetStopValue(17.37f);
  A->SetDuration(0.5f);
  T->AddObject(A);
  const uint64_t Before = GpTextStandIns();
  A->Start();
  for (int Frame = 0; Frame < 30 && A->Running(); ++Frame) Loop->Advance(25);
  ASSERT_FALSE(A->Running());
  EXPECT_GT(GpTextStandIns(), Before + 10);
  THeadlessWindow* W = Win(Scene);
  const std::vector<uint32_t> AtTheEnd = W->Pixels;
  const uint64_t AtEnd = GpTextStandIns();
  Loop->Advance(TpxTreeHost::SettleDelayMs - 1);
  EXPECT_EQ(W->Pixels, AtTheEnd) << "painted again before the delay";
  Loop->Advance(1);
  EXPECT_EQ(GpTextStandIns(), AtEnd);
  const std::vector<uint32_t> Rested = W->Pixels;
  EXPECT_NE(Rested, AtTheEnd);
  {
    const size_t Budget = GpSetFontMapBudget(GpFontBudgetLifted);
    Scene->Invalidate();
    Settle();
    GpSetFontMapBudget(Budget);
  }
  EXPECT_EQ(W->Pixels, Rested);
  EXPECT_EQ(Loop->TimerCount(), 0) << "a timer stays";
}

TEST_F(SceneWindow, RemovedObjectsLeaveNoReferenceBehind) {
  MakeForm();
  auto* P = Add<TProbe>(10, 10, 40, 40);
  Engage(P);
  Scene->SelectObject(P);
  Free(P);
  EXPECT_EQ(Scene->GetCaptured(), nullptr);
  EXPECT_EQ(Scene->GetFocused(), nullptr);
  EXPECT_EQ(Scene->GetSelected(), nullptr);
  EXPECT_EQ(Scene->Hovered(), nullptr);
  EXPECT_FALSE(Scene->MouseCapture());
}

// Moved into another scene, an object takes the old scene's capture, hover and focus along: the old
// scene keeps no link into the subtree that left, gives the mouse back, and the object hears that it was
// left and lost the focus. Within the scene, a move keeps all three.
TEST_F(SceneWindow, AnObjectMovedToAnotherSceneLeavesNoLinkBehind) {
  MakeForm();
  auto* Holder = Add<TpxRectangle>(0, 0, 100, 100);
  auto* P = Add<TProbe>(10, 10, 40, 40, Holder);
  auto* Elsewhere = Add<TpxRectangle>(100, 0, 50, 50);
  Engage(P);
  Holder->SetParent(Elsewhere);
  EXPECT_EQ(Scene->Hovered(), P);
  EXPECT_EQ(Scene->GetCaptured(), P);
  EXPECT_EQ(Scene->GetFocused(), P);
  Holder->SetParent(Root);

  TpxScene* Other = Create<TpxScene>(Form);
  P->Log.clear();
  Other->AddObject(Holder);
  EXPECT_EQ(Scene->GetCaptured(), nullptr);
  EXPECT_EQ(Scene->GetFocused(), nullptr);
  EXPECT_EQ(Scene->Hovered(), nullptr);
  EXPECT_FALSE(Scene->MouseCapture());
  EXPECT_EQ(P->Log, (std::vector<std::string>{"leave"}));
  EXPECT_FALSE(P->IsFocused());
  EXPECT_FALSE(P->IsMouseOver());
  Scene->WMKeyDown('K', {});
  EXPECT_EQ(P->Log, (std::vector<std::string>{"leave"}));
}

// Every way out of the scene (tests/ways_out.h), for a subtree at any depth: the scene lets go of the
// capture, the hover and the focus inside it and gives the window's mouse back; the object hears that the
// pointer left it (it was told it lost the focus too: it reads neither hovered nor focused). Nothing
// typed, moved, pressed or turned in the old window reaches it any more. In the other scene, where it
// goes or is put, a click focuses it and keys reach it. Before each row, the root holds Holder, which
// holds P; P is hovered, holds the capture and is focused. The other scene, on the same form, has a root
// of its own.
TEST_F(SceneWindow, EveryWayOutOfTheSceneTakesItsLinksAlong) {
  for (const TWayOut<TpxObject>& R : WaysOut<TpxObject>()) {
    SCOPED_TRACE(R.Route);
    MakeForm();
    auto* Holder = Add<TpxRectangle>(0, 0, 100, 100);
    auto* P = Add<TProbe>(10, 10, 40, 40, Holder);
    auto* Other = Create<TpxScene>(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, 0, 200, 150);
    auto* Elsewhere = Create<TpxVisualObject>(Form);
    Other->AddObject(Elsewhere);
    Settle();
    Engage(P);
    ASSERT_TRUE(Scene->MouseCapture());
    P->Log.clear();
    R.Do(Holder, P, Elsewhere);
    DestroyDeferred();
    EXPECT_EQ(Scene->GetCaptured(), nullptr);
    EXPECT_EQ(Scene->GetFocused(), nullptr);
    EXPECT_EQ(Scene->Hovered(), nullptr);
    EXPECT_FALSE(Scene->MouseCapture());
    EXPECT_FALSE(P->IsFocused());
    EXPECT_FALSE(P->IsMouseOver());
    EXPECT_EQ(P->Log, (std::vector<std::string>{"leave"}));
    // The old window's input, where P stood.
    P->Log.clear();
    Scene->WMKeyDown('K', {});
    Scene->WMChar(U'k');
    Scene->WMKeyUp('K', {});
    Scene->WMMouseMove({}, 20, 20);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 20, 20);
    Scene->WMMouseWheel({}, 120, 20, 20);
    Scene->WMMouseUp(mbLeft, {}, 20, 20);
    EXPECT_TRUE(P->Log.empty());
    // Put where nothing holds it yet, it goes under the other scene's root, where it stood in this one.
    if (!R.IntoOtherHost) Elsewhere->AddObject(TopOf<TpxObject>(P));
    ASSERT_EQ(P->Scene(), static_cast<IpnScene*>(Other));
    Other->WMMouseMove({}, 20, 20);
    Other->WMMouseDown(mbLeft, {ssLeft}, 20, 20);
    Other->WMMouseUp(mbLeft, {}, 20, 20);
    EXPECT_EQ(Other->GetFocused(), P);
    EXPECT_TRUE(P->IsFocused());
    P->Log.clear();
    Other->WMKeyDown('K', {});
    EXPECT_EQ(P->Log, (std::vector<std::string>{"keydown 75 0"}));
    FreeAndNil(Form);
  }
}

// The handlers that letting go runs may free anything: P's leave frees P, its parent, the root, the
// scene or the whole form. Every way out ends cleanly without reading what went, and a move whose node
// went on the way is not made.
TEST_F(SceneWindow, AHandlerThatLettingGoRunsMayFreeAnything) {
  const char* const Freed[] = {"P", "Holder", "the root", "the scene", "the form"};
  for (const TWayOut<TpxObject>& R : WaysOut<TpxObject>())
    for (size_t I = 0; I < std::size(Freed); ++I) {
      SCOPED_TRACE(std::string(R.Route) + ", the leave freeing " + Freed[I]);
      MakeForm();
      auto* Holder = Add<TpxRectangle>(0, 0, 100, 100);
      auto* P = Add<TProbe>(10, 10, 40, 40, Holder);
      auto* Other = Create<TpxScene>(Form);
      auto* Elsewhere = Create<TpxVisualObject>(Form);
      Other->AddObject(Elsewhere);
      Engage(P);
      TComponent* const Victims[] = {P, Holder, Root, Scene, Form};
      TComponent* Victim = Victims[I];
      const TWeak<TComponent> Gone = Victim;
      P->OnMouseLeave = [this, Victim](TObject*) {
        if (Victim == Form)
          FreeAndNil(Form);
        else
          Free(Victim);
      };
      R.Do(Holder, P, Elsewhere);
      DestroyDeferred();
      EXPECT_EQ(Gone.Get(), nullptr);
      if (!Form) continue;
      // A move whose node went (freed, or with the root or the scene above it) is not made; one whose
      // node stayed is.
      EXPECT_EQ(Elsewhere->GetChildrenCount(), R.IntoOtherHost && Victim == P ? 1 : 0);
      FreeAndNil(Form);
    }
}

// ---------------------------------------------------------------------------------------------
// Input routing

TEST_F(SceneWindow, ASizeGripResizesTheFormInsteadOfTakingThePress) {
  MakeForm();
  auto* G = Add<TGrip>(180, 130, 20, 20);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 190, 140);
  EXPECT_TRUE(Scene->ResizingWindow());
  EXPECT_TRUE(G->Log.empty());
  Scene->WMMouseMove({ssLeft}, 220, 160);
  EXPECT_EQ(Form->Width(), 230);
  EXPECT_EQ(Form->Height(), 170);
  EXPECT_EQ(Scene->Cursor(), crSizeNWSE);
  Scene->WMMouseUp(mbLeft, {}, 220, 160);
  EXPECT_FALSE(Scene->ResizingWindow());
  Scene->WMMouseMove({}, 100, 100);
  EXPECT_EQ(Form->Width(), 230);
}

TEST_F(SceneWindow, APressOnEmptyAreaDragsTheFormOnlyWithAllowDrag) {
  for (bool Allow : {false, true}) {
    MakeForm(false, alNone);
    Scene->SetBounds(10, 20, 150, 100);  // not at the form's client origin
    Scene->SetAllowDrag(Allow);
    Root->SetHitTest(false);  // the press lands on empty scene area
    Widgets->SetCursorPos(Scene->ClientToScreen(TPoint{30, 30}));
    Scene->WMMouseDown(mbLeft, {ssLeft}, 30, 30);
    Scene->WMMouseMove({ssLeft}, 55, 45);
    Scene->WMMouseUp(mbLeft, {}, 55, 45);
    EXPECT_EQ(Form->Left(), Allow ? 125 : 100);
    EXPECT_EQ(Form->Top(), Allow ? 115 : 100);
    FreeAndNil(Form);
  }
}

TEST_F(SceneWindow, TheCapturedObjectTakesEveryMoveAndOthersSeeNothing) {
  MakeForm();
  auto* A = Add<TProbe>(10, 10, 40, 40);
  auto* B = Add<TProbe>(100, 10, 40, 40);
  A->AutoCapture();
  B->SetCursor(crHandPoint);
  Scene->WMMouseMove({}, 20, 20);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 20, 20);
  ASSERT_EQ(Scene->GetCaptured(), A);
  Scene->WMMouseMove({ssLeft}, 110, 20);
  EXPECT_TRUE(B->Log.empty());
  EXPECT_EQ(A->Log.back(), "move 100,10");
  EXPECT_EQ(Scene->Cursor(), crDefault);
  Scene->WMMouseUp(mbLeft, {}, 110, 20);
  EXPECT_EQ(A->Log.back(), "up 100,10");
  EXPECT_EQ(Scene->GetCaptured(), nullptr);
  Scene->WMMouseMove({}, 110, 20);
  EXPECT_EQ(B->Log, (std::vector<std::string>{"enter", "move 10,10"}));
  EXPECT_EQ(Scene->Cursor(), crHandPoint);
}

// A move carries the movement since the previous one, in the receiver's own units: the hovered object
// is drawn twice as large, so 10 pixels are 5 of its units.
TEST_F(SceneWindow, AMoveCarriesTheMovementSinceThePreviousOneInTheObjectsUnits) {
  MakeForm();
  auto* P = Add<TProbe>(10, 10, 50, 40);
  P->Scale()->SetPoint(TpxPoint{2, 2});
  P->AutoCapture();
  struct {
    const char* Step;
    int X, Y;
    TpxPoint Movement;
  } Steps[] = {
      {"first move", 30, 30, {5, 5}},  // from (20, 20), the move before
      {"hovering", 40, 26, {5, -2}},
      {"captured", 150, 126, {55, 50}},
  };
  Scene->WMMouseMove({}, 20, 20);
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Step);
    if (std::string(S.Step) == "captured") {
      Scene->WMMouseDown(mbLeft, {ssLeft}, 40, 26);
      ASSERT_EQ(Scene->GetCaptured(), P);
    }
    Scene->WMMouseMove({}, S.X, S.Y);
    EXPECT_EQ(P->LastMovement.X, S.Movement.X);
    EXPECT_EQ(P->LastMovement.Y, S.Movement.Y);
  }
  Scene->WMMouseUp(mbLeft, {}, 150, 126);
}

// The hovered object, or the one the pointer enters, freed on the way (by other input between moves, by
// the old object's leave, by the new one's enter or move): nothing is called on a freed object (the
// sanitizers watch), and the hover goes on from what is left. A rebuilt list freeing the row under the
// pointer is the first case.
TEST_F(SceneWindow, AnObjectFreedInTheHoverPathIsNeverCalledAgain) {
  struct {
    const char* Name;
    void (*Arm)(TProbe* A, TProbe* B);
    bool BHovered;  // after the move from A onto B
  } Cases[] = {
      {"A freed between moves", [](TProbe* A, TProbe*) { Free(A); }, true},
      {"A's leave frees A", [](TProbe* A, TProbe*) { A->OnMouseLeave = [A](TObject*) { Free(A); }; }, true},
      {"A's leave frees B",
       [](TProbe* A, TProbe* B) { A->OnMouseLeave = [B = TWeak<TProbe>(B)](TObject*) { Free(B); }; }, false},
      {"B's enter frees B", [](TProbe*, TProbe* B) { B->OnMouseEnter = [B](TObject*) { Free(B); }; }, false},
      {"B's move frees B",
       [](TProbe*, TProbe* B) { B->OnMouseMove = [B](TObject*, TShiftState, float, float, float, float) { Free(B); }; },
       false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    MakeForm();
    auto* A = Add<TProbe>(10, 10, 40, 40);
    auto* B = Add<TProbe>(60, 10, 40, 40);
    const TWeak<TProbe> BLink = B;
    Scene->WMMouseMove({}, 20, 20);
    ASSERT_EQ(Scene->Hovered(), A);
    C.Arm(A, B);
    Scene->WMMouseMove({}, 70, 20);
    EXPECT_EQ(Scene->Hovered(), C.BHovered ? B : nullptr);
    EXPECT_EQ(BLink != nullptr, C.BHovered);
    // On over what is left, and back.
    Scene->WMMouseMove({}, 20, 20);
    Scene->WMMouseMove({}, 70, 20);
    Scene->WMMouseLeave();
    EXPECT_EQ(Scene->Hovered(), nullptr);
    FreeAndNil(Form);
  }
}

// The pointer leaving the window ends the hover; coming back starts it again.
TEST_F(SceneWindow, LeavingTheWindowEndsTheHover) {
  MakeForm();
  auto* P = Add<TProbe>(10, 10, 40, 40);
  Scene->WMMouseMove({}, 20, 20);
  ASSERT_TRUE(P->IsMouseOver());
  Scene->WMMouseLeave();
  EXPECT_FALSE(P->IsMouseOver());
  EXPECT_EQ(Scene->Hovered(), nullptr);
  Scene->WMMouseMove({}, 20, 20);
  EXPECT_EQ(P->Log, (std::vector<std::string>{"enter", "move 10,10", "leave", "enter", "move 10,10"}));
}

TEST_F(SceneWindow, AWheelTurnClimbsToTheFirstVisualParentThatTakesIt) {
  MakeForm();
  auto* Outer = Add<TProbe>(10, 10, 150, 100);
  auto* Inner = Add<TProbe>(10, 10, 50, 50, Outer);
  Outer->HandlesWheel = true;
  Scene->WMMouseMove({}, 30, 30);
  Scene->WMMouseWheel({}, -120, 30, 30);
  EXPECT_EQ(Inner->Log.back(), "wheel -120");
  EXPECT_EQ(Outer->Log.back(), "wheel -120");
}

TEST_F(SceneWindow, AWheelHandlerThatFreesItsObjectEndsTheClimb) {
  MakeForm();
  auto* Outer = Add<TProbe>(10, 10, 150, 100);
  auto* Inner = Add<TpxVisualObject>(10, 10, 50, 50, Outer);
  Outer->HandlesWheel = true;
  Inner->OnMouseWheel = [Inner](TObject*, TShiftState, int32_t, const TpxPoint&, bool&) { Free(Inner); };
  Scene->WMMouseMove({}, 30, 30);
  Scene->WMMouseWheel({}, -120, 30, 30);
  EXPECT_FALSE(Outer->Saw("wheel -120"));
  EXPECT_EQ(Outer->GetChildrenCount(), 0);
}

TEST_F(SceneWindow, TabWalksTheFocusableObjectsInPreOrderAndWraps) {
  MakeForm();
  auto* A = Add<TProbe>(0, 0, 10, 10);
  auto* Plain = Add<TProbe>(20, 0, 10, 10);
  auto* B = Add<TProbe>(0, 0, 5, 5, Plain);
  A->SetCanFocused(true);
  B->SetCanFocused(true);
  Plain->SetCanFocused(false);
  struct {
    TShiftState Shift;
    TpxVisualObject* Expected;
  } Steps[] = {{{}, A}, {{}, B}, {{}, A}, {{ssShift}, B}};  // wraps; Shift+Tab also moves forward
  for (const auto& S : Steps) {
    Scene->WMKeyDown(VK_TAB, S.Shift);
    EXPECT_EQ(Scene->GetFocused(), S.Expected);
  }
}

TEST_F(SceneWindow, KeysAndTypedCharactersReachTheFocusedObject) {
  MakeForm();
  auto* P = Add<TProbe>(0, 0, 10, 10);
  P->SetCanFocused(true);
  P->SetFocus();
  // Ctrl+V: the key, then its control character as "v" with the Ctrl state of the press.
  Scene->WMKeyDown('V', {ssCtrl});
  Scene->WMChar(22);
  Scene->WMKeyUp('V', {ssCtrl});
  EXPECT_EQ(P->Log, (std::vector<std::string>{"keydown 86 0 ctrl", "keydown 0 118 ctrl", "keyup 0 118 ctrl",
                                              "keyup 86 0 ctrl"}));
  P->Log.clear();
  Scene->WMKeyDown('C', {ssMeta});
  EXPECT_EQ(P->Log, (std::vector<std::string>{"keydown 0 99 ctrl", "keyup 0 99 ctrl"}));
  // A character beyond the basic plane arrives as both its UTF-16 units, high first.
  P->Log.clear();
  Scene->WMChar(0x1F600);
  EXPECT_EQ(P->Log, (std::vector<std::string>{"keydown 0 55357", "keyup 0 55357", "keydown 0 56832",
                                              "keyup 0 56832"}));
  // A key the object used up (set to 0) types no character: the window is told so.
  P->OnKeyDown = [](uint16_t& Key, char16_t&, TShiftState) { Key = 0; };
  EXPECT_TRUE(Scene->WMKeyDown(13, {}));
  P->OnKeyDown = nullptr;
  EXPECT_FALSE(Scene->WMKeyDown(13, {}));
}

TEST_F(SceneWindow, ARightPressAndTheMenuKeyShowTheObjectsPopupMenu) {
  MakeForm();
  auto* P = Add<TProbe>(20, 10, 40, 30);
  P->SetCanFocused(true);
  auto* Menu = Create<TPopupMenu>(Form);
  P->SetPopupMenu(Menu);
  int Clicks = 0;
  P->OnClick = [&](TObject*) { ++Clicks; };
  // The form's client area starts at (100, 100) of the screen.
  Scene->WMMouseMove({}, 30, 20);
  Scene->WMMouseDown(mbRight, {ssRight}, 30, 20);
  Scene->WMMouseUp(mbRight, {}, 30, 20);
  ASSERT_EQ(Widgets->Popups.size(), 1u);
  EXPECT_EQ(Widgets->Popups[0].Pos, (TPoint{130, 120}));
  EXPECT_EQ(Menu->PopupComponent(), P);
  EXPECT_EQ(Clicks, 0);
  // The context-menu key opens it at the object's centre, and is not a key press of the object.
  P->Log.clear();
  Scene->WMKeyDown(VK_APPS, {});
  ASSERT_EQ(Widgets->Popups.size(), 2u);
  EXPECT_EQ(Widgets->Popups[1].Pos, (TPoint{140, 125}));
  Widgets->Popups.clear();
  Free(Menu);
  EXPECT_EQ(P->PopupMenu(), nullptr);
}

TEST_F(SceneWindow, TheHintIsThatOfTheObjectUnderThePoint) {
  MakeForm();
  auto* P = Add<TProbe>(10.4f, 10, 40, 30.6f);
  P->SetHint(u"Größe");
  std::string Text;
  TRect Area;
  EXPECT_FALSE(Scene->HintAt(TPoint{20, 20}, Text, Area)) << "ShowHint is off";
  P->SetShowHint(true);
  ASSERT_TRUE(Scene->HintAt(TPoint{20, 20}, Text, Area));
  EXPECT_EQ(Text, "Größe");
  EXPECT_EQ(Area, (TRect{10, 10, 50, 41}));  // the object's edges, each to the nearest pixel
  EXPECT_FALSE(Scene->HintAt(TPoint{150, 120}, Text, Area));
  EXPECT_TRUE(Text.empty());
}

TEST_F(SceneWindow, DragsBetweenControlsFindDropTargetsButNeverTheDraggedObject) {
  MakeForm();
  auto* Source = Add<TProbe>(10, 10, 40, 40);
  auto* Target = Add<TProbe>(100, 10, 40, 40);
  Source->SetDragMode(pnDragAutomatic);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 20, 20);
  ASSERT_EQ(Scene->AutoDragObject(), Source);
  Scene->WMMouseMove({ssLeft}, 25, 25);  // over itself: refused
  EXPECT_EQ(CurrentDropTarget(), nullptr);
  Scene->WMMouseMove({ssLeft}, 110, 20);
  EXPECT_EQ(CurrentDropTarget(), Target);
  Scene->WMMouseUp(mbLeft, {}, 110, 20);
  EXPECT_EQ(Target->Log, (std::vector<std::string>{"dragenter", "drop"}));
  EXPECT_EQ(Scene->AutoDragObject(), nullptr);
  EXPECT_EQ(CurrentDropTarget(), nullptr);

  // A scene without roots refuses every drag.
  TpxScene* Empty = Create<TpxScene>(Form);
  bool Accept = true;
  Empty->DragOver(Scene, 5, 5, dsDragMove, Accept);
  EXPECT_FALSE(Accept);
}

// A carrier goes once its drag has ended, however it ends: a scene holds one at most, so that drags
// repeated without end leave nothing behind. Each way out is taken 500 times in a row.
TEST_F(SceneWindow, EveryWayADragEndsLetsItsCarrierGo) {
  struct TWayOut {
    const char* Name;
    TPoint Over;  // where the drag moves first
    std::function<void(TpxScene*, TProbe* Source)> End;
    bool Dropped;  // whether the target takes the drop
  };
  const TWayOut Ways[] = {
      {"a drop on the target", {110, 20}, [](TpxScene* S, TProbe*) { S->WMMouseUp(mbLeft, {}, 110, 20); }, true},
      {"a release over the source, refused", {25, 25}, [](TpxScene* S, TProbe*) { S->WMMouseUp(mbLeft, {}, 25, 25); },
       false},
      {"a cancel", {110, 20}, [](TpxScene*, TProbe*) { CancelDrag(); }, false},
      {"the next drag",
       {110, 20},
       [](TpxScene* S, TProbe* Source) {
         S->BeginAutoDrag(Source);
         ASSERT_EQ(S->AutoDragObject(), Source) << "the new drag carries its object";
         ASSERT_EQ(S->ControlCount(), 1);
         S->WMMouseMove({ssLeft}, 110, 20);  // a target takes a drop from the second move over it on
         S->WMMouseUp(mbLeft, {}, 110, 20);
       },
       true},
  };
  for (const TWayOut& W : Ways) {
    SCOPED_TRACE(W.Name);
    MakeForm();
    auto* Source = Add<TProbe>(10, 10, 40, 40);
    auto* Target = Add<TProbe>(100, 10, 40, 40);
    Source->SetDragMode(pnDragAutomatic);
    for (int I = 0; I < 500; ++I) {
      SCOPED_TRACE("drag " + std::to_string(I));
      Target->Log.clear();
      Scene->WMMouseDown(mbLeft, {ssLeft}, 20, 20);
      ASSERT_EQ(Scene->AutoDragObject(), Source);
      ASSERT_EQ(Scene->ControlCount(), 1);
      Scene->WMMouseMove({ssLeft}, W.Over.X, W.Over.Y);
      W.End(Scene, Source);
      ASSERT_EQ(Target->Saw("drop"), W.Dropped);
      ASSERT_EQ(Scene->ControlCount(), 0);
    }
    EXPECT_EQ(Scene->ComponentCount(), 0);
    EXPECT_EQ(Scene->AutoDragObject(), nullptr);
    EXPECT_EQ(CurrentDropTarget(), nullptr);
    FreeAndNil(Form);
  }
}

// A drag over the scene lets go of what leaves the scene: the drop target shows the drag no more and
// takes no drop, and a dragged object that left is carried no more.
TEST_F(SceneWindow, ADragLetsGoOfATargetOrADraggedObjectThatLeavesTheScene) {
  for (const bool TargetLeaves : {true, false}) {
    SCOPED_TRACE(TargetLeaves ? "the target leaves" : "the dragged object leaves");
    MakeForm();
    auto* Source = Add<TProbe>(10, 10, 40, 40);
    auto* Target = Add<TProbe>(100, 10, 40, 40);
    Source->SetDragMode(pnDragAutomatic);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 20, 20);
    Scene->WMMouseMove({ssLeft}, 110, 20);
    ASSERT_EQ(CurrentDropTarget(), Target);
    ASSERT_TRUE(Target->IsDragOver());
    Root->RemoveObject(TargetLeaves ? Target : Source);
    if (TargetLeaves) {
      EXPECT_EQ(CurrentDropTarget(), nullptr);
      EXPECT_FALSE(Target->IsDragOver());
    } else {
      EXPECT_EQ(Scene->AutoDragObject(), nullptr);
    }
    Scene->WMMouseUp(mbLeft, {}, 110, 20);
    EXPECT_EQ(Target->Saw("drop"), !TargetLeaves);
    FreeAndNil(Form);
  }
}

// Tab passes over what cannot be seen or used, and reaches the one focusable child of a root.
TEST_F(SceneWindow, TabSkipsHiddenAndDisabledObjectsAndReachesALoneChild) {
  MakeForm();
  auto* Only = Add<TProbe>(0, 0, 10, 10);
  Only->SetCanFocused(true);
  Scene->WMKeyDown(VK_TAB, {});
  EXPECT_EQ(Scene->GetFocused(), Only) << "a root and one child";

  auto* Hidden = Add<TProbe>(20, 0, 10, 10);
  auto* Disabled = Add<TProbe>(40, 0, 10, 10);
  auto* Box = Add<TProbe>(60, 0, 30, 30);
  auto* InHiddenBox = Add<TProbe>(0, 0, 5, 5, Box);
  auto* Last = Add<TProbe>(100, 0, 10, 10);
  for (TProbe* P : {Hidden, Disabled, InHiddenBox, Last}) P->SetCanFocused(true);
  Hidden->SetVisible(false);
  Disabled->SetEnabled(false);
  Box->SetVisible(false);
  Scene->WMKeyDown(VK_TAB, {});
  EXPECT_EQ(Scene->GetFocused(), Last);
  Scene->WMKeyDown(VK_TAB, {});
  EXPECT_EQ(Scene->GetFocused(), Only) << "wraps past them too";
}

}  // namespace
