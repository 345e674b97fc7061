// A 3D scene being designed, without a display: the first click makes a root, clicks select and Ctrl
// adds further objects, a drag on the selection moves it in a plane, the gizmo's handles resize it,
// Alt turns the view, the design menu inserts a cube, the Delete key frees the selection, and what the
// designer hook is told. A handle drag whose selection goes ends cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "render3d/render3d_module.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/design_handle_probe.h"
#include "tests/recording_designer.h"

namespace {

using TDesigner3D = TRecordingDesigner<TolDesigner, TolObject>;

// A form at (100, 100) with a 200 x 100 scene being designed. Its view is the design rig's: the camera
// 20 away, tilted by 20 degrees, looking at the origin, which the window's centre shows.
class SceneDesign3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    Designer = new TDesigner3D();
    Designer3D = Designer;
    Scene = DesignedScene<TolScene>(Form, TRect{100, 100, 300, 200});
    Form->Show();
    Settle();
  }
  void TearDown() override {
    Free(Form);
    Settle();
    Designer3D = nullptr;
    Free(Designer);
    Widgets->Popups.clear();
  }
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }
  void Paint() {
    Scene->Invalidate();
    Settle();
  }
  // A root dummy with a cube of size 2 at the origin.
  TolCube* MakeTree() {
    Root = Create<TolDummy>(Form);
    Root->SetName("Root1");
    Scene->AddObject(Root);
    TolCube* C = Create<TolCube>(Form);
    C->SetName("Cube1");
    C->SetWidth(2);
    C->SetHeight(2);
    C->SetDepth(2);
    C->SetParent(Root);
    Paint();
    return C;
  }
  void Click(int X, int Y, TShiftState Shift = {}) {
    Scene->WMMouseMove(Shift, X, Y);
    Shift.Include(ssLeft);
    Scene->WMMouseDown(mbLeft, Shift, X, Y);
    Scene->WMMouseUp(mbLeft, {}, X, Y);
  }
  void Drag(int X, int Y, int X2, int Y2, TShiftState Shift = {}) {
    Scene->WMMouseMove(Shift, X, Y);
    Shift.Include(ssLeft);
    Scene->WMMouseDown(mbLeft, Shift, X, Y);
    Scene->WMMouseMove(Shift, X2, Y2);
    Scene->WMMouseUp(mbLeft, {}, X2, Y2);
  }
  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TDesigner3D* Designer = nullptr;
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolDummy* Root = nullptr;
};

TEST_F(SceneDesign3D, TheFirstClickIntoAnEmptySceneMakesANamedRootAndNothingElse) {
  EXPECT_TRUE(Scene->DesignTime());
  EXPECT_EQ(Designer->Scenes().Count(), 1);
  ASSERT_EQ(Scene->GetRoot(), nullptr);
  Click(100, 50);
  TolVisualObject* R = Scene->GetRoot();
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->ClassName(), "TolVisualObject");
  EXPECT_EQ(R->Name(), "Root1");
  EXPECT_EQ(Scene->Selected(), nullptr);
  EXPECT_EQ(Designer->Log, std::vector<std::string>{"name Root"});
}

TEST_F(SceneDesign3D, AClickSelectsAndADragOnTheSelectionMovesItInAPlane) {
  TolCube* C = MakeTree();
  Click(100, 50);
  ASSERT_EQ(Scene->Selected(), C);
  EXPECT_EQ(Designer->Log, std::vector<std::string>{"select Cube1 []"});
  // XoY: Z stays; with Ctrl, XoZ: Y stays. Each drag ends with one report.
  Drag(100, 50, 120, 40);
  EXPECT_GT(C->Position()->X(), 0.5f);
  EXPECT_NEAR(C->Position()->Z(), 0, 1e-4);
  const float Y = C->Position()->Y();
  Paint();
  Drag(120, 40, 110, 30, {ssCtrl});
  EXPECT_NEAR(C->Position()->Y(), Y, 1e-4);
  EXPECT_GT(C->Position()->Z(), 0.1f);
  EXPECT_EQ(std::count(Designer->Log.begin(), Designer->Log.end(), "modified"), 2);
  // A click on empty space selects the root; the Delete key frees even the root.
  Click(5, 5);
  EXPECT_EQ(Scene->Selected(), Root);
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(Scene->Selected(), nullptr);
  EXPECT_EQ(Scene->GetRoot(), nullptr);
  Root = nullptr;
}

TEST_F(SceneDesign3D, KeysReachTheFocusedObjectAsAtRunTimeAndDeleteGoesToTheDesignOnly) {
  TolCube* C = MakeTree();
  Root->SetCanFocused(true);
  Root->SetFocus();
  std::vector<std::string> Keys;
  Root->OnKeyDown = [&](uint16_t& K, char16_t&, TShiftState) { Keys.push_back("down " + std::to_string(K)); };
  Root->OnKeyUp = [&](uint16_t& K, char16_t&, TShiftState) { Keys.push_back("up " + std::to_string(K)); };
  Scene->WMKeyDown('A', {});
  Scene->WMKeyUp('A', {});
  EXPECT_EQ(Keys, (std::vector<std::string>{"down 65", "up 65"}));
  // Delete frees the selected cube; the design took the key, so the focused root sees no release of it.
  Click(100, 50);
  ASSERT_EQ(Scene->Selected(), C);
  Keys.clear();
  TComponentWatch Cube(C);
  Scene->WMKeyDown(VK_DELETE, {});
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(Cube.Target, nullptr);
  EXPECT_EQ(Keys, (std::vector<std::string>{"down 46"}));
}

TEST_F(SceneDesign3D, CtrlClickKeepsTheSelectionAndReportsTheFurtherObjects) {
  TolCube* A = MakeTree();
  A->Position()->SetX(-3);
  TolCube* B = Create<TolCube>(Form);
  B->SetName("Cube2");
  B->SetParent(Root);
  B->SetWidth(2);
  B->SetHeight(2);
  B->SetDepth(2);
  B->Position()->SetX(3);
  Paint();
  // Find where each cube shows: the first point whose press hits it.
  auto Where = [&](TolVisualObject* O) {
    for (int X = 0; X < 200; ++X)
      if (Scene->ObjectByPoint(static_cast<float>(X), 50) == O) return X;
    return -1;
  };
  const int XA = Where(A), XB = Where(B);
  ASSERT_GE(XA, 0);
  ASSERT_GT(XB, XA);
  Click(XA + 2, 50);
  Designer->Log.clear();
  Click(XB + 2, 50, {ssCtrl});
  Click(XB + 2, 50, {ssCtrl});
  EXPECT_EQ(Scene->Selected(), A);
  EXPECT_EQ(Designer->Log, (std::vector<std::string>{"select Cube1 [Cube2]", "select Cube1 [Cube1]"}));
}

TEST_F(SceneDesign3D, AltAndTheMouseTurnTheView) {
  MakeTree();
  const float Z = Scene->DesignCameraZ()->RotateAngle()->Z(), X = Scene->DesignCameraX()->RotateAngle()->X();
  Drag(100, 50, 110, 50, {ssAlt});
  EXPECT_NEAR(Scene->DesignCameraZ()->RotateAngle()->Z(), Z + 3, 1e-4);
  Drag(100, 50, 100, 60, {ssAlt});
  EXPECT_NEAR(Scene->DesignCameraX()->RotateAngle()->X(), X + 3, 1e-4);
}

TEST_F(SceneDesign3D, TheSizeHandleResizesAndFreeingTheSelectionEndsItsDrag) {
  TolCube* C = MakeTree();
  Click(100, 50);
  Paint();  // the gizmo of this frame sets the handle size the press tests with
  TPoint At;
  const TolVector WD{1, -1, 1, 1};  // (W/2, -H/2, D/2) of a cube of size 2
  ASSERT_TRUE(FindDesignHandle(Scene, C, WD, At));
  Scene->WMMouseMove({}, At.X, At.Y);
  Scene->WMMouseDown(mbLeft, {ssLeft}, At.X, At.Y);
  ASSERT_TRUE(Scene->DesignHandleDragged(olHandleSizeWD));
  Scene->WMMouseMove({ssLeft}, At.X + 15, At.Y);
  Scene->WMMouseUp(mbLeft, {}, At.X + 15, At.Y);
  EXPECT_GT(C->Width(), 2.2f);
  EXPECT_FLOAT_EQ(C->Height(), 2);
  EXPECT_TRUE(Designer->Saw("modified"));

  Paint();
  ASSERT_TRUE(FindDesignHandle(Scene, C, TolVector{C->Width() / 2, -1, 1, 1}, At));
  Scene->WMMouseDown(mbLeft, {ssLeft}, At.X, At.Y);
  ASSERT_TRUE(Scene->DesignHandleDragged(olHandleSizeWD));
  Designer->Log.clear();
  Free(C);
  EXPECT_FALSE(Scene->DesignHandleDragged(olHandleSizeWD));
  Scene->WMMouseMove({ssLeft}, At.X + 15, At.Y);
  Scene->WMMouseUp(mbLeft, {}, At.X + 15, At.Y);
  EXPECT_FALSE(Designer->Saw("modified"));
}

TEST_F(SceneDesign3D, TheMenuAddsACubeUnderTheSelectionNamedByTheDesigner) {
  MakeTree();
  Click(5, 5);
  ASSERT_EQ(Scene->Selected(), Root);
  Widgets->SetCursorPos(TPoint{150, 130});
  Scene->WMMouseDown(mbRight, {ssRight}, 50, 30);
  Scene->WMMouseUp(mbRight, {}, 50, 30);
  ASSERT_NE(Scene->DesignMenu(), nullptr);
  TMenuItem* Menu = Scene->DesignMenu()->Items();
  std::vector<std::string> Captions;
  for (int I = 0; I < Menu->Count(); ++I) Captions.push_back(Menu->Items(I)->Caption());
  EXPECT_EQ(Captions, (std::vector<std::string>{"Add object", "Hide in Design-time", "Order", "Delete object", "Edit",
                                                "Load From File...", "Show grid"}));
  EXPECT_EQ(Scene->DesignPlacePoint(), (TPoint{150, 130}));
  // "Delete object" leaves the root alone.
  MenuEntry(Menu, "Delete object")->Click();
  EXPECT_EQ(Scene->GetRoot(), Root);
  TMenuItem* Cube = MenuEntry(MenuEntry(MenuEntry(Menu, "Add object"), "Shapes"), "Cube");
  ASSERT_NE(Cube, nullptr);
  Designer->Log.clear();
  Cube->Click();
  auto* New = As<TolCube>(Scene->Selected());
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New->Parent(), Root);
  EXPECT_EQ(New->Name(), "Cube2");
  EXPECT_EQ(Designer->Log, (std::vector<std::string>{"name TolCube", "select Cube2 []", "modified"}));
  EXPECT_EQ(Scene->DesignPlacePoint(), (TPoint{-1, -1}));
  // Copy and paste put a copy under the selection, with a name of its own.
  MenuEntry(MenuEntry(Menu, "Edit"), "Copy to clipboard")->Click();
  Scene->WMMouseDown(mbLeft, {ssLeft}, 5, 5);
  Scene->WMMouseUp(mbLeft, {}, 5, 5);
  MenuEntry(MenuEntry(Menu, "Edit"), "Paste from clipboard")->Click();
  ASSERT_EQ(Root->GetChildrenCount(), 3);
  EXPECT_EQ(Root->GetChild(2)->Name(), "Cube3");
  // "Show grid" toggles the grid.
  MenuEntry(Menu, "Show grid")->Click();
  EXPECT_FLOAT_EQ(Scene->DesignGrid()->Opacity(), 0);
}

}  // namespace
