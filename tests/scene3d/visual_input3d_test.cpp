// Input of 3D objects: hit tests by pick rays, the mouse and click sequence, focus, drag and drop,
// state triggers, and movement by velocity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_scene3d.h"
#include "scene3d_test_util.h"
#include "scene3d/animation3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"

namespace {

// A cube that logs what reaches it.
class TInputProbe3D : public TolCube {
  DECLARE_CLASS(TInputProbe3D, TolCube)
 public:
  using TolCube::TolCube;
  std::vector<std::string>* Log = nullptr;
  TpxPoint MenuPoint{-1, -1};
  void ContextMenu(const TpxPoint& P) override {
    MenuPoint = P;
    Note("ContextMenu");
  }
  void Note(const std::string& S) {
    if (Log) Log->push_back(S);
  }
};

// A camera at (0, -10, 0) looks along +Y through the centre of a 200 x 100 canvas.
class VisualInput3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene.Canvas = Canvas.get();
    Camera = Create<TolCamera>(nullptr);
    Canvas->SetCamera(Camera);
    Root = Scene.Add(Create<TolDummy>(nullptr));
  }
  void TearDown() override {
    Scene.Canvas = nullptr;
    Canvas->SetCamera(nullptr);
    Free(Camera);
    FreeAnimationTimer3D();
  }

  TInputProbe3D* Cube(TolObject* Parent, float Y, float Size = 1) {
    auto* C = Create<TInputProbe3D>(nullptr);
    C->SetParent(Parent);
    C->Position()->SetY(Y);
    C->SetWidth(Size);
    C->SetHeight(Size);
    C->SetDepth(Size);
    C->Log = &Log;
    return C;
  }
  // The object the centre pixel's ray hits first.
  TolVisualObject* AtCentre() {
    float Distance = 65535;
    return Root->ObjectByPoint(olProjectionCamera, Distance, 100, 50);
  }
  // Binds every mouse event of O to the log.
  void LogEvents(TolVisualObject* O) {
    O->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
      Log.push_back("OnMouseDown");
    };
    O->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
      Log.push_back("OnMouseUp");
    };
    O->OnClick = [this](TObject*) { Log.push_back("OnClick"); };
    O->OnDblClick = [this](TObject*) { Log.push_back("OnDblClick"); };
  }
  void Press(TolVisualObject* O, TShiftState Shift = {}, TMouseButton B = mbLeft) {
    O->MouseDown(B, Shift, 0, 0, TolVector{}, TolVector{});
  }
  void Release(TolVisualObject* O, TMouseButton B = mbLeft) { O->MouseUp(B, {}, 0, 0, TolVector{}, TolVector{}); }

  TFakeScene3D Scene;
  TOwned<TRecordingCanvas3D> Canvas = RecordingCanvas();
  TolCamera* Camera = nullptr;
  TolDummy* Root = nullptr;
  std::vector<std::string> Log;
};

TEST_F(VisualInput3DTest, TheNearestHitWinsAndAHitChildHidesItsParent) {
  TolVisualObject* Far = Cube(Root, 2);
  TolVisualObject* Near = Cube(Root, -2);
  TolVisualObject* Twin = Cube(Root, -2);  // same place, later in the list
  EXPECT_EQ(AtCentre(), Twin);
  Free(Twin);
  EXPECT_EQ(AtCentre(), Near);
  Near->SetVisible(false);
  EXPECT_EQ(AtCentre(), Far);

  // The big parent's front face is nearer than the child inside it, yet the child is the answer.
  TolVisualObject* Big = Cube(Root, -6, 3);
  TolVisualObject* Inner = Cube(Big, 0, 1);
  EXPECT_EQ(AtCentre(), Inner);
  Inner->SetHitTest(false);
  EXPECT_EQ(AtCentre(), Big);
  // The distance found is that of Big's front face, from the camera: 10 - 6 - 1.5.
  float Distance = 65535;
  Root->ObjectByPoint(olProjectionCamera, Distance, 100, 50);
  EXPECT_NEAR(Distance, 2.5f, 1e-3f);
  // A pixel beside everything hits nothing; another projection kind finds nothing.
  Distance = 65535;
  EXPECT_EQ(Root->ObjectByPoint(olProjectionCamera, Distance, 2, 2), nullptr);
  Distance = 65535;
  EXPECT_EQ(Root->ObjectByPoint(olProjectionScreen, Distance, 100, 50), nullptr);
}

TEST_F(VisualInput3DTest, DesignTimeSkipsLockedAndSeesHiddenObjects) {
  TolVisualObject* Hidden = Cube(Root, -2);
  Hidden->SetVisible(false);
  TolVisualObject* Locked = Cube(Root, -4);
  Locked->SetLocked(true);
  TolVisualObject* Child = Cube(Hidden, 0, 0.5f);
  Child->SetHitTest(false);

  Scene.Designing = true;
  EXPECT_EQ(AtCentre(), Child);  // hit-testable at design time although HitTest is off
  // A parent hidden at design time hides its children from the walk; the designed dummy behind is hit.
  Hidden->SetDesignHide(true);
  EXPECT_EQ(AtCentre(), Root);

  Scene.Designing = false;
  Hidden->SetDesignHide(false);
  EXPECT_EQ(AtCentre(), Locked);  // at run time the invisible one and its subtree are out
  Root->SetVisible(false);
  EXPECT_EQ(AtCentre(), nullptr);
}

TEST_F(VisualInput3DTest, ADropTargetMustAcceptAndARefusingNearerObjectStillLowersTheDistance) {
  TInputProbe3D* Far = Cube(Root, 2);
  TInputProbe3D* Near = Cube(Root, -2);
  Far->OnDragOver = [](TObject*, const TolDragObject&, const TolPoint&, bool& Accept) { Accept = true; };
  TolDragObject Data;
  auto Find = [&] {
    float Distance = 65535;
    return Root->ObjectByDragPoint(MakePoint3D(100, 50, 0), olProjectionCamera, Distance, Data);
  };
  // Near is tried first (later in the list): it refuses, and Far is farther than the distance left.
  EXPECT_EQ(Find(), nullptr);
  // Tried first, Far accepts; Near then lowers the distance without taking its place.
  Far->BringToFront();
  EXPECT_EQ(Find(), Far);
  Near->OnDragOver = [](TObject*, const TolDragObject&, const TolPoint&, bool& Accept) { Accept = true; };
  EXPECT_EQ(Find(), Near);
}

TEST_F(VisualInput3DTest, ClickSequences) {
  TInputProbe3D* O = Cube(Root, 0);
  LogEvents(O);
  O->MouseEnter();
  struct {
    const char* Name;
    std::vector<std::function<void()>> Steps;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"press and release over the object", {[&] { Press(O); }, [&] { Release(O); }},
       {"OnMouseDown", "OnClick", "OnMouseUp"}},
      {"a double click clicks once and then double-clicks",
       {[&] { Press(O); }, [&] { Release(O); }, [&] { Press(O, TShiftState{ssDouble}); }, [&] { Release(O); }},
       {"OnMouseDown", "OnClick", "OnMouseUp", "OnMouseDown", "OnDblClick", "OnMouseUp"}},
      {"the click after a double click counts again", {[&] { Press(O); }, [&] { Release(O); }},
       {"OnMouseDown", "OnClick", "OnMouseUp"}},
      {"a release away keeps the press for a later release over the object",
       {[&] { Press(O); }, [&] { O->MouseLeave(); }, [&] { Release(O); }, [&] { O->MouseEnter(); },
        [&] { Release(O); }},
       {"OnMouseDown", "OnMouseUp", "OnClick", "OnMouseUp"}},
      {"the right button opens the context menu only",
       {[&] { Press(O, {}, mbRight); }, [&] { Release(O, mbRight); }},
       {"OnMouseDown", "ContextMenu", "OnMouseUp"}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Log.clear();
    for (auto& Step : C.Steps) Step();
    EXPECT_EQ(Log, C.Expected);
    EXPECT_FALSE(O->Pressed());
    EXPECT_FALSE(O->DoubleClicked());
  }
}

TEST_F(VisualInput3DTest, CaptureFocusAndTheContextMenuPoint) {
  TInputProbe3D* O = Cube(Root, 0);
  O->SetAutoCapture(true);
  O->SetCanFocused(true);
  O->MouseEnter();
  Press(O);
  EXPECT_EQ(Scene.CapturedObject, O);
  EXPECT_EQ(Scene.FocusedObject, O);
  EXPECT_TRUE(O->IsFocused());
  Release(O);
  EXPECT_EQ(Scene.CapturedObject, nullptr);

  // The right button neither captures nor presses; the menu point is the window point on the screen.
  Scene.CaptureCalls = 0;
  O->Position()->SetPoint(MakePoint3D(10, 20, 0));
  O->MouseDown(mbRight, {}, 1.4f, 2.6f, TolVector{}, TolVector{});
  EXPECT_EQ(Scene.CaptureCalls, 0);
  EXPECT_FALSE(O->Pressed());
  EXPECT_EQ(O->MenuPoint.X, 1011);
  EXPECT_EQ(O->MenuPoint.Y, 2023);

  // Focus moves away through the scene; an automatic drag starts instead of anything else.
  TInputProbe3D* Other = Cube(Root, 3);
  Other->SetCanFocused(true);
  Other->SetFocus();
  EXPECT_FALSE(O->IsFocused());
  EXPECT_EQ(Scene.FocusedObject, Other);
  O->SetDragMode(olDragAutomatic);
  Log.clear();
  LogEvents(O);
  Press(O);
  EXPECT_EQ(Scene.DragStarted, O);
  EXPECT_TRUE(Log.empty());
  EXPECT_FALSE(O->IsFocused());
}

TEST_F(VisualInput3DTest, StateChangesStartTheirTriggers) {
  TInputProbe3D* O = Cube(Root, 0);
  // Zero-duration trigger animations apply their end value at once: one axis per state.
  struct {
    const char* Trigger;
    const char* Property;
  } Triggers[] = {{"IsMouseOver=true", "Position.X"}, {"IsFocused=true", "Position.Y"}, {"IsDragOver=true", "Position.Z"}};
  for (const auto& T : Triggers) {
    auto* A = Create<TolFloatAnimation>(nullptr);
    A->SetParent(O);
    A->SetTrigger(T.Trigger);
    A->SetPropertyName(T.Property);
    A->SetDuration(0);
    A->SetStopValue(5);
  }
  O->MouseEnter();
  O->EnterFocus();
  O->DragEnter(TolDragObject{}, TolPoint{});
  EXPECT_TRUE(O->IsMouseOver() && O->IsFocused() && O->IsDragOver());
  EXPECT_EQ(O->Position()->GetPoint(), MakePoint3D(5, 5, 5));
  const int Before = Scene.RepaintRequests;
  O->DragDrop(TolDragObject{}, TolPoint{});
  EXPECT_FALSE(O->IsDragOver());
  EXPECT_GT(Scene.RepaintRequests, Before);
}

TEST_F(VisualInput3DTest, TheWheelCarriesTheScenesMousePoint) {
  TInputProbe3D* O = Cube(Root, 0);
  Scene.Mouse = MakePoint3D(12, 34, 0);
  TolPoint Seen{};
  O->OnMouseWheel = [&](TObject*, TShiftState, int32_t Delta, const TolPoint& P, bool& Handled) {
    Seen = P;
    Handled = Delta > 0;
  };
  bool Handled = false;
  O->MouseWheel({}, 120, Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Seen, MakePoint3D(12, 34, 0));
}

TEST_F(VisualInput3DTest, AnObjectMayFreeItselfInItsOwnHandlers) {
  using TStep = std::function<void(TInputProbe3D*)>;
  struct {
    const char* Name;
    TStep Setup, Act;
  } Cases[] = {
      {"OnClick (a close button)", [](TInputProbe3D* O) { O->OnClick = [O](TObject*) { Free(O); }; },
       [this](TInputProbe3D* O) {
         Press(O);
         Release(O);
       }},
      {"OnDblClick", [](TInputProbe3D* O) { O->OnDblClick = [O](TObject*) { Free(O); }; },
       [this](TInputProbe3D* O) { Press(O, TShiftState{ssDouble}); }},
      {"OnMouseDown",
       [](TInputProbe3D* O) {
         O->OnMouseDown = [O](TObject*, TMouseButton, TShiftState, float, float, const TolVector&,
                              const TolVector&) { Free(O); };
       },
       [this](TInputProbe3D* O) { Press(O); }},
      {"OnTick", [](TInputProbe3D* O) { O->OnTick = [O](TObject*, float, float) { Free(O); }; },
       [](TInputProbe3D* O) { O->ProcessTick(0, 1); }},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TInputProbe3D* O = Cube(Root, 0);
    O->SetAutoCapture(true);
    O->Velocity()->SetX(1);
    O->MouseEnter();
    C.Setup(O);
    const TWeak<TInputProbe3D> Link = O;
    C.Act(O);
    EXPECT_EQ(Link.Get(), nullptr);
  }
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

TEST_F(VisualInput3DTest, VelocityMovesAlongTheObjectsAxesScaledPerSecond) {
  TolVisualObject* O = Cube(Root, 0);
  O->Velocity()->SetX(1);
  O->ProcessTick(0, 0.5f);
  EXPECT_EQ(O->Position()->GetPoint(), MakePoint3D(0.5f, 0, 0));
  // The velocity is turned into scene units by the object's matrix: twice as wide, twice as fast.
  O->Scale()->SetX(2);
  O->ProcessTick(0.5f, 0.25f);
  EXPECT_EQ(O->Position()->GetPoint(), MakePoint3D(1, 0, 0));
  // A scene that is invisible at run time moves nothing.
  Scene.Invisible = true;
  O->ProcessTick(1, 1);
  EXPECT_EQ(O->Position()->X(), 1);
}

}  // namespace
