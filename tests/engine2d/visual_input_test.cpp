/*
 * Drives one logged child object of a scene root through mouse, key, wheel, focus, capture and
 * drag input, then compares what it did against an expected log. The fixture registers a scene
 * host and builds a 200 x 200 root holding a 50 x 30 object at (10, 20). Its handlers and its
 * ContextMenu override append words to a shared log, and Joined turns that log into one line.
 * Tests read the fake scene's fields (capture, focus, repaint rects, drag and designer reports) to
 * see what the object asked of its scene. The fixture also sets those fields to stand for mouse
 * position, screen origin and design time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine2d/animation.h"
#include "engine2d/effect.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
#include "host/headless/headless_loop.h"

namespace {

// Writes what happens to it into a shared log.
class TInputObject : public TpxVisualObject {
  DECLARE_CLASS(TInputObject, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  // Add points this at the fixture's log; ContextMenu writes into it, so it must be set before any
  // right press or menu key.
  std::vector<std::string>* Log = nullptr;
  void SetAutoCapture(bool Value) { FAutoCapture = Value; }
  void ContextMenu(const TpxPoint& P) override {
    // Coordinates are cut to whole numbers, so a point of 116.6 is logged as 116.
    Log->push_back("menu " + std::to_string(static_cast<int>(P.X)) + "," + std::to_string(static_cast<int>(P.Y)));
  }
};

class VisualInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is created before any object and destroyed in TearDown only after Root, and with it
    // every child, is freed.
    SceneHostCreated();
    Root = Create<TpxVisualObject>(nullptr);
    Root->SetBounds(0, 0, 200, 200);
    Scene.AddObject(Root);
    // Obj sits at (10, 20), so a local point plus (10, 20) gives its scene point.
    Obj = Add(Root);
  }
  void TearDown() override {
    Free(Root);
    SceneHostDestroyed();
  }

  // A 50 x 30 object at (10, 20) whose events are logged.
  TInputObject* Add(TpxObject* Parent) {
    auto* O = Create<TInputObject>(nullptr);
    O->Log = &Log;
    O->SetBounds(10, 20, 50, 30);
    O->SetParent(Parent);
    // The four handlers log only the event's name; the arguments are checked in other tests.
    O->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, float, float) { Log.push_back("down"); };
    O->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, float, float) { Log.push_back("up"); };
    O->OnClick = [this](TObject*) { Log.push_back("click"); };
    O->OnDblClick = [this](TObject*) { Log.push_back("dbl"); };
    return O;
  }
  std::string Joined() const {
    std::string S;
    // Words are joined by single spaces; an empty log gives "".
    for (const auto& E : Log) S += (S.empty() ? "" : " ") + E;
    return S;
  }

  THeadlessEventLoop Loop;
  // Built from Loop and declared after it, so it ends before the loop it refers to.
  TEventLoopScope Scope{&Loop};
  TFakeScene Scene;
  TpxVisualObject* Root = nullptr;
  TInputObject* Obj = nullptr;
  std::vector<std::string> Log;
};

// ---------------------------------------------------------------------------------------------
// Click detection.

struct TMouseStep {
  // True sends MouseDown, false MouseUp.
  bool Press;
  TMouseButton Button;
  TShiftState Shift;
  float X, Y;
};

TEST_F(VisualInputTest, PressAndReleaseSequencesGiveClicksAndDoubleClicks) {
  // The second press of a double click carries ssDouble.
  const TShiftState Dbl{ssDouble, ssLeft};
  struct TCase {
    const char* Name;
    std::vector<TMouseStep> Steps;
    const char* Expected;
  } Cases[] = {
      {"left inside", {{true, mbLeft, {ssLeft}, 5, 5}, {false, mbLeft, {}, 6, 6}}, "down up click"},
      {"release on the far edge", {{true, mbLeft, {}, 5, 5}, {false, mbLeft, {}, 50, 30}}, "down up click"},
      {"release outside", {{true, mbLeft, {}, 5, 5}, {false, mbLeft, {}, 51, 5}}, "down up"},
      {"outside keeps the click armed",
       {{true, mbLeft, {}, 5, 5}, {false, mbLeft, {}, -1, 5}, {false, mbLeft, {}, 5, 5}},
       "down up up click"},
      {"double click",
       {{true, mbLeft, {}, 5, 5}, {false, mbLeft, {}, 5, 5}, {true, mbLeft, Dbl, 5, 5}, {false, mbLeft, {}, 5, 5}},
       "down up click down dbl up"},
      {"middle", {{true, mbMiddle, {}, 5, 5}, {false, mbMiddle, {}, 5, 5}}, "down up"},
      {"right", {{true, mbRight, {}, 5, 5}, {false, mbRight, {}, 5, 5}}, "down menu 15,25 up"},
  };
  // Each case starts from a new object, so nothing armed by an earlier case carries over.
  for (const auto& C : Cases) {
    Log.clear();
    Free(Obj);
    Obj = Add(Root);
    // Expected logs: a release at (50, 30) is still on the object, but (51, 5) is not and gives no
    // click. A release outside leaves the click armed for a later release inside. A double press
    // logs dbl after down and no click at its release. Middle and right presses give no click, and
    // a right press shows the menu at local (5, 5) plus (10, 20).
    for (const auto& S : C.Steps)
      if (S.Press)
        Obj->MouseDown(S.Button, S.Shift, S.X, S.Y);
      else
        Obj->MouseUp(S.Button, S.Shift, S.X, S.Y);
    EXPECT_EQ(Joined(), C.Expected) << C.Name;
  }
}

TEST_F(VisualInputTest, RightPressShowsTheMenuAtTheTruncatedScreenPoint) {
  Obj->Position()->SetPoint(TpxPoint{10.7f, 20.2f});
  Scene.ScreenOrigin = TPoint{100, 200};
  // (10.7 + 5.9, 20.2 + 3.9) plus the origin (100, 200) is (116.6, 224.1), truncated to 116,224.
  Obj->MouseDown(mbRight, {ssRight}, 5.9f, 3.9f);  // scene point (16.6, 24.1)
  EXPECT_EQ(Joined(), "down menu 116,224");

  // Placing a menu needs the host.
  Log.clear();
  Scene.RemoveObject(Root);
  // Without a scene, the press is still reported but no menu is shown.
  Obj->SetScene(nullptr);
  Obj->MouseDown(mbRight, {ssRight}, 5, 5);
  EXPECT_EQ(Joined(), "down");
  // Restored so that TearDown finds the tree as SetUp built it.
  Scene.AddObject(Root);
}

TEST_F(VisualInputTest, ClickHandlersMayFreeTheObject) {
  Obj->OnClick = [this](TObject*) {
    // The click comes from inside MouseUp, which must return without touching the freed object.
    Free(Obj);
    Obj = nullptr;
  };
  Obj->MouseDown(mbLeft, {}, 5, 5);
  Obj->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(Obj, nullptr);

  Obj = Add(Root);
  Obj->OnDblClick = [this](TObject*) {
    Free(Obj);
    Obj = nullptr;
  };
  // A double press raises OnDblClick from MouseDown itself, with no release needed.
  Obj->MouseDown(mbLeft, {ssDouble}, 5, 5);
  EXPECT_EQ(Obj, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Capture, focus, automatic drag and design-time double clicks.

TEST_F(VisualInputTest, AutoCaptureHoldsTheMouseFromPressToRelease) {
  struct TCase {
    bool AutoCapture;
    TMouseButton Button;
    bool Captures;
  } Cases[] = {{true, mbLeft, true}, {true, mbMiddle, true}, {true, mbRight, false}, {false, mbLeft, false}};
  for (const auto& C : Cases) {
    Obj->SetAutoCapture(C.AutoCapture);
    Obj->MouseDown(C.Button, {}, 5, 5);
    EXPECT_EQ(Scene.Captured, C.Captures ? Obj : nullptr) << C.Button << " " << C.AutoCapture;
    Obj->MouseUp(C.Button, {}, 5, 5);
    // Each release hands back the capture its own press took.
    EXPECT_EQ(Scene.Captured, nullptr);
  }
  // A release never takes the capture from another object.
  Scene.Captured = Root;
  // The release belongs to Obj, but the capture is Root's, so it stays.
  Obj->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(Scene.Captured, Root);
  Scene.Captured = nullptr;
}

TEST_F(VisualInputTest, PressFocusesFocusableObjectsBeforeTheirEvent) {
  auto* Other = Add(Root);
  Other->SetCanFocused(true);
  Other->SetFocus();
  ASSERT_TRUE(Other->IsFocused());

  bool FocusedAtDown = false;
  Obj->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, float, float) { FocusedAtDown = Obj->IsFocused(); };
  Obj->MouseDown(mbLeft, {}, 5, 5);
  // An object that cannot take focus leaves the focus where it was when pressed.
  EXPECT_FALSE(FocusedAtDown);
  EXPECT_EQ(Scene.Focused, Other);

  Obj->SetCanFocused(true);
  Obj->MouseDown(mbLeft, {}, 5, 5);
  // Once focusable, it takes the focus before its own OnMouseDown runs, and the other object loses
  // it.
  EXPECT_TRUE(FocusedAtDown);
  EXPECT_EQ(Scene.Focused, Obj);
  EXPECT_FALSE(Other->IsFocused());
}

TEST_F(VisualInputTest, FocusStateOnlyForFocusableObjects) {
  Obj->EnterFocus();
  // Neither EnterFocus nor SetFocus does anything to an object that cannot take focus.
  EXPECT_FALSE(Obj->IsFocused());
  Obj->SetFocus();
  EXPECT_EQ(Scene.Focused, nullptr);

  Obj->SetCanFocused(true);
  Scene.UpdateRects.clear();
  Obj->EnterFocus();
  EXPECT_TRUE(Obj->IsFocused());
  // Gaining focus asks the scene for a repaint.
  EXPECT_FALSE(Scene.UpdateRects.empty());
  Obj->KillFocus();
  EXPECT_FALSE(Obj->IsFocused());
}

TEST_F(VisualInputTest, AutomaticDragModeOnlyStartsADrag) {
  Obj->SetDragMode(pnDragAutomatic);
  Obj->SetCanFocused(true);
  Obj->SetAutoCapture(true);
  Obj->MouseDown(mbLeft, {}, 5, 5);
  // The press is handed to the scene as a drag start and does nothing else: no down event, no
  // focus and no capture, though the object allows both.
  EXPECT_EQ(Scene.AutoDragged, std::vector<TpxObject*>{Obj});
  EXPECT_EQ(Joined(), "");
  EXPECT_EQ(Scene.Focused, nullptr);
  EXPECT_EQ(Scene.Captured, nullptr);
  Obj->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(Joined(), "up");  // nothing was armed
}

// The designer hears of a double press only while the scene says design time.
TEST_F(VisualInputTest, DoublePressReachesTheDesignerOnlyAtDesignTime) {
  Obj->MouseDown(mbLeft, {ssDouble}, 5, 5);
  EXPECT_TRUE(Scene.DesignDblClicked.empty());
  Scene.DesignTime = true;
  Obj->MouseDown(mbLeft, {ssDouble}, 5, 5);
  EXPECT_EQ(Scene.DesignDblClicked, std::vector<TpxObject*>{Obj});
  Scene.DesignTime = false;
}

// ---------------------------------------------------------------------------------------------
// Keyboard, wheel and move.

TEST_F(VisualInputTest, ContextMenuKeyShowsTheMenuAtTheCentreInsteadOfTheEvent) {
  int KeyDowns = 0;
  Obj->OnKeyDown = [&](uint16_t&, char16_t&, TShiftState) { ++KeyDowns; };
  // Centre (25.5, 15) plus position (10, 20) plus origin (100, 200) is (135.5, 235), logged as
  // 135,235.
  Obj->SetWidth(51);  // centre (25.5, 15) -> scene (35.5, 35), truncated
  Scene.ScreenOrigin = TPoint{100, 200};
  uint16_t Key = 93;
  char16_t Char = 0;
  Obj->KeyDown(Key, Char, {});
  EXPECT_EQ(Joined(), "menu 135,235");
  // The menu replaces the key event, so OnKeyDown never runs.
  EXPECT_EQ(KeyDowns, 0);
}

TEST_F(VisualInputTest, KeyEventsPassChangesBackToTheCaller) {
  std::vector<std::string> Seen;
  // Key and Char are passed by reference, so what the handler writes reaches the caller's
  // variables.
  Obj->OnKeyDown = [&](uint16_t& Key, char16_t& Char, TShiftState Shift) {
    Seen.push_back(std::to_string(Key) + "/" + std::to_string(Char) + (Shift.Contains(ssCtrl) ? "/ctrl" : ""));
    Key = 0;
    Char = 0;
  };
  Obj->OnKeyUp = [&](uint16_t& Key, char16_t&, TShiftState) { Seen.push_back("up " + std::to_string(Key)); };
  uint16_t Key = 67;
  char16_t Char = 3;  // Ctrl+C
  Obj->KeyDown(Key, Char, {ssCtrl});
  // The handler's zeroes come back to the caller.
  EXPECT_EQ(Key, 0);
  EXPECT_EQ(Char, 0);
  // Only Key is reset; Char stays at the 0 the handler wrote.
  Key = 67;
  Obj->KeyUp(Key, Char, {ssCtrl});
  EXPECT_EQ(Seen, (std::vector<std::string>{"67/3/ctrl", "up 67"}));
}

TEST_F(VisualInputTest, WheelCarriesTheScenesMousePositionAndHandledFlag) {
  bool Handled = false;
  // Without a handler, Handled is left as the caller passed it.
  Obj->MouseWheel({}, 120, Handled);  // no handler: nothing
  EXPECT_FALSE(Handled);

  TpxPoint Seen{-1, -1};
  int32_t Delta = 0;
  Obj->OnMouseWheel = [&](TObject*, TShiftState, int32_t D, const TpxPoint& P, bool& H) {
    Delta = D;
    Seen = P;
    H = true;
  };
  Scene.MousePos = TpxPoint{12.5f, 7};
  Obj->MouseWheel({}, -240, Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Delta, -240);
  // The handler gets the scene's mouse position, not a point passed to MouseWheel.
  EXPECT_EQ(Seen, (TpxPoint{12.5f, 7}));

  Obj->SetParent(nullptr);
  Obj->SetScene(nullptr);
  Obj->MouseWheel({}, 120, Handled);
  // With no scene, the point passed is (0, 0).
  EXPECT_EQ(Seen, (TpxPoint{0, 0}));
  // Put back under Root so that TearDown frees it.
  Obj->SetParent(Root);
}

TEST_F(VisualInputTest, MoveFiresWithItsArguments) {
  std::vector<float> Seen;
  Obj->OnMouseMove = [&](TObject* Sender, TShiftState Shift, float X, float Y, float Mx, float My) {
    EXPECT_EQ(Sender, Obj);
    EXPECT_TRUE(Shift.Contains(ssLeft));
    Seen = {X, Y, Mx, My};
  };
  // All four numbers reach the handler as given.
  Obj->MouseMove({ssLeft}, 1.5f, 2, -3, 4);
  EXPECT_EQ(Seen, (std::vector<float>{1.5f, 2, -3, 4}));
}

// ---------------------------------------------------------------------------------------------
// States and their triggers.

TEST_F(VisualInputTest, StateChangesStartTriggerAnimationsAndApplyTriggerEffects) {
  // For each state the object carries an animation triggered by its true value and one by its
  // false value. It also carries a disabled effect triggered by the true value. The test checks
  // that entering the state runs the first animation and enables the effect, and that leaving it
  // swaps both. Drag-over is ended once by DragLeave and once by DragDrop.
  const TpxDragObject Data;
  struct TCase {
    const char* Property;
    void (*On)(TpxVisualObject*, const TpxDragObject&);
    void (*Off)(TpxVisualObject*, const TpxDragObject&);
    bool (*State)(const TpxVisualObject*);
  } Cases[] = {
      {"IsMouseOver", [](TpxVisualObject* O, const TpxDragObject&) { O->MouseEnter(); },
       [](TpxVisualObject* O, const TpxDragObject&) { O->MouseLeave(); },
       [](const TpxVisualObject* O) { return O->IsMouseOver(); }},
      {"IsFocused", [](TpxVisualObject* O, const TpxDragObject&) { O->EnterFocus(); },
       [](TpxVisualObject* O, const TpxDragObject&) { O->KillFocus(); },
       [](const TpxVisualObject* O) { return O->IsFocused(); }},
      {"IsDragOver", [](TpxVisualObject* O, const TpxDragObject& D) { O->DragEnter(D, {1, 1}); },
       [](TpxVisualObject* O, const TpxDragObject&) { O->DragLeave(); },
       [](const TpxVisualObject* O) { return O->IsDragOver(); }},
      {"IsDragOver", [](TpxVisualObject* O, const TpxDragObject& D) { O->DragEnter(D, {1, 1}); },
       [](TpxVisualObject* O, const TpxDragObject& D) { O->DragDrop(D, {1, 1}); },
       [](const TpxVisualObject* O) { return O->IsDragOver(); }},
  };
  for (const auto& C : Cases) {
    Free(Obj);
    Obj = Add(Root);
    // Without this, EnterFocus would not set IsFocused.
    Obj->SetCanFocused(true);
    auto MakeAnimation = [&](const std::string& Trigger) {
      auto* A = Create<TpxAnimation>(nullptr);
      A->SetTrigger(Trigger);
      A->SetLoop(true);
      A->SetParent(Obj);
      return A;
    };
    TpxAnimation* OnTrue = MakeAnimation(std::string(C.Property) + "=true");
    TpxAnimation* OnFalse = MakeAnimation(std::string(C.Property) + "=false");
    auto* Effect = Create<TpxEffect>(nullptr);
    Effect->SetTrigger(std::string(C.Property) + "=true");
    Effect->SetParent(Obj);
    // Starting disabled shows that the true trigger is what enables it.
    Effect->SetEnabled(false);

    C.On(Obj, Data);
    EXPECT_TRUE(C.State(Obj)) << C.Property;
    EXPECT_TRUE(OnTrue->Running()) << C.Property;
    EXPECT_FALSE(OnFalse->Running()) << C.Property;
    EXPECT_TRUE(Effect->Enabled()) << C.Property;

    C.Off(Obj, Data);
    EXPECT_FALSE(C.State(Obj)) << C.Property;
    EXPECT_FALSE(OnTrue->Running()) << C.Property;
    EXPECT_TRUE(OnFalse->Running()) << C.Property;
    EXPECT_FALSE(Effect->Enabled()) << C.Property;
  }
}

TEST_F(VisualInputTest, HoverFiresItsEventsWithoutRepainting) {
  // Each handler checks that IsMouseOver has already changed when it runs.
  Obj->OnMouseEnter = [this](TObject* S) { Log.push_back(S == Obj && Obj->IsMouseOver() ? "enter" : "?"); };
  Obj->OnMouseLeave = [this](TObject* S) { Log.push_back(S == Obj && !Obj->IsMouseOver() ? "leave" : "?"); };
  Scene.UpdateRects.clear();
  Obj->MouseEnter();
  Obj->MouseLeave();
  EXPECT_EQ(Joined(), "enter leave");
  // Hovering alone asks for no repaint.
  EXPECT_TRUE(Scene.UpdateRects.empty());
}

// ---------------------------------------------------------------------------------------------
// Drag and drop.

TEST_F(VisualInputTest, DragEventsCarryDataAndPoint) {
  TpxDragObject Data;
  Data.Source = Root;
  Data.Files = {u"a.png"};
  std::vector<std::string> Seen;
  auto Check = [&](const TpxDragObject& D, const TpxPoint& P) {
    return D.Source == Root && D.Files.size() == 1 && P == TpxPoint{3, 4};
  };
  Obj->OnDragEnter = [&](TObject*, const TpxDragObject& D, const TpxPoint& P) {
    // IsDragOver is already set when OnDragEnter runs.
    Seen.push_back(Check(D, P) && Obj->IsDragOver() ? "enter" : "?");
  };
  Obj->OnDragOver = [&](TObject*, const TpxDragObject& D, const TpxPoint& P, bool& Accept) {
    Seen.push_back(Check(D, P) ? "over" : "?");
    // Accept comes in as true and is flipped whenever files are carried, so false afterwards shows
    // the handler's change reaches the caller.
    if (!D.Files.empty()) Accept = !Accept;
  };
  Obj->OnDragDrop = [&](TObject*, const TpxDragObject& D, const TpxPoint& P) {
    // A drop clears IsDragOver before OnDragDrop runs.
    Seen.push_back(Check(D, P) && !Obj->IsDragOver() ? "drop" : "?");
  };
  Obj->OnDragLeave = [&](TObject*) { Seen.push_back("leave"); };

  Scene.UpdateRects.clear();
  Obj->DragEnter(Data, {3, 4});
  EXPECT_FALSE(Scene.UpdateRects.empty());  // the highlight frame appears
  bool Accept = true;
  Obj->DragOver(Data, {3, 4}, Accept);
  EXPECT_FALSE(Accept);
  Obj->DragDrop(Data, {3, 4});
  Obj->DragLeave();
  EXPECT_EQ(Seen, (std::vector<std::string>{"enter", "over", "drop", "leave"}));

  Obj->OnDragOver.Clear();
  Accept = true;
  // With no OnDragOver handler, Accept is left as the caller passed it.
  Obj->DragOver(Data, {3, 4}, Accept);
  EXPECT_TRUE(Accept);
}

TEST_F(VisualInputTest, FindDropTargetReturnsTheTopmostAcceptingObject) {
  // Obj covers (10, 20)-(60, 50) in the scene; Child covers (20, 30)-(40, 40).
  TInputObject* Child = Add(Obj);
  Child->SetBounds(10, 10, 20, 10);
  std::vector<TpxVisualObject*> Accepting;
  for (TpxVisualObject* O : {static_cast<TpxVisualObject*>(Obj), static_cast<TpxVisualObject*>(Child)})
    O->OnDragOver = [&Accepting, O](TObject*, const TpxDragObject&, const TpxPoint&, bool& Accept) {
      Accept = std::find(Accepting.begin(), Accepting.end(), O) != Accepting.end();
    };
  const TpxDragObject Data;
  struct TCase {
    std::vector<TpxVisualObject*> Accepting;
    bool ChildHitTest;
    TpxPoint P;
    TpxVisualObject* Expected;
  } Cases[] = {
      {{Obj, Child}, true, {25, 35}, Child},
      {{Obj}, true, {25, 35}, Obj},  // the child refuses: its parent takes it
      {{Obj, Child}, false, {25, 35}, Obj},
      {{Child}, true, {15, 25}, nullptr},  // outside the child, and the parent refuses
      {{}, true, {25, 35}, nullptr},
  };
  for (const auto& C : Cases) {
    Accepting = C.Accepting;
    Child->SetHitTest(C.ChildHitTest);
    // The point is a scene point; the search starts at Root, and only an accepting object under
    // the point counts.
    EXPECT_EQ(Root->FindDropTarget(C.P, Data), C.Expected) << C.P.X << "," << C.P.Y;
  }
}

// ---------------------------------------------------------------------------------------------
// Publishing.

TEST(VisualInputPublishing, EventsArePublishedByName) {
  const TClassInfo& Info = TpxVisualObject::StaticClass();
  for (const char* Name : {"OnDragEnter", "OnDragLeave", "OnDragOver", "OnDragDrop", "OnKeyDown", "OnKeyUp",
                           "OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseWheel",
                           "OnMouseEnter", "OnMouseLeave", "OnPaint"}) {
    // Every event must be published as an event property under its own name.
    const TPropInfo* P = Info.FindProp(Name);
    ASSERT_NE(P, nullptr) << Name;
    EXPECT_EQ(P->Kind, pkEvent) << Name;
  }
  // The state flags must be published as boolean properties.
  for (const char* Name : {"IsMouseOver", "IsFocused", "IsDragOver", "IsVisible"}) {
    const TPropInfo* P = Info.FindProp(Name);
    ASSERT_NE(P, nullptr) << Name;
    EXPECT_EQ(P->Kind, pkBool) << Name;
  }
}

}  // namespace
