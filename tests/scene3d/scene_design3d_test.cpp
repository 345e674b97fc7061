// A 3D scene being designed, without a display: the first click makes a root, clicks select and Ctrl
// adds further objects, a drag on the selection moves it in a plane, the gizmo's handles resize and turn
// it, Alt turns the view and Shift pans it, keys reach the focused object and Delete frees the selection,
// the design menu inserts, hides, orders, loads from a file and pastes (and says when it cannot), and
// what the designer hook is told. A handle drag whose selection goes ends cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/dialogs.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "scene3d/animation3d.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/design_handle_probe.h"
#include "tests/recording_designer.h"
#include "tests/scene3d/recording_canvas3d.h"
#include "tests/scope_guards.h"
#include "tests/ways_out.h"

namespace {

using TDesigner3D = TRecordingDesigner<TolDesigner, TolObject>;

// A form at (100, 100) with a 200 x 100 scene being designed. Its view is the design rig's: the camera
// 20 away, tilted by 20 degrees, looking at the origin, which the window's centre shows.
class SceneDesign3D : public ::testing::Test {
 protected:
  // The scene draws on the recording canvas, whose projections are the back end's: what a click hits
  // is what the window would show there.
  static void SetUpTestSuite() {
    StartModule(Objects3DModule);
    StartModule(Animation3DModule);
    DefaultCanvasClass3D = CanvasClassOf3D<TRecordingCanvas3D>();
  }
  static void TearDownTestSuite() {
    DefaultCanvasClass3D = nullptr;
    StopModules();
  }
  void SetUp() override {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    Designer = new TDesigner3D();
    Designer3D = Designer;
    MakeForm();
  }
  void MakeForm() {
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
    DialogScript().Clear();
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
  // Where the camera ray through the window point (X, Y) meets the plane through Point with Normal.
  TolVector OnPlane(int X, int Y, const TolVector& Point, const TolVector& Normal) {
    TolVector Pos, Dir, Out{};
    Scene->GetCanvas()->Pick(false, static_cast<float>(X), static_cast<float>(Y), Pos, Dir);
    EXPECT_TRUE(RayCastPlaneIntersect3D(Pos, Dir, Point, Normal, Out));
    return Out;
  }
  // The design menu, opened with a right click at (X, Y) (which selects what is there too).
  TMenuItem* Menu(int X, int Y) {
    Scene->WMMouseDown(mbRight, {ssRight}, X, Y);
    Scene->WMMouseUp(mbRight, {}, X, Y);
    return Scene->DesignMenu() ? Scene->DesignMenu()->Items() : nullptr;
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
  const TWeak<TComponent> Cube = C;
  Scene->WMKeyDown(VK_DELETE, {});
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(Cube.Get(), nullptr);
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

// Each turn handle, dragged, turns the selection about its own axis until the handle points where the
// pointer meets the handle's plane. The view is turned by 45 degrees so that no plane is seen edge on.
TEST_F(SceneDesign3D, TheTurnHandlesTurnTheSelectionTowardsThePointer) {
  TolCube* C = MakeTree();
  Scene->DesignCameraZ()->RotateAngle()->SetZ(45);
  Paint();
  const struct {
    TolDesignHandle Handle;
    TolVector Out;  // from the centre to the handle, in the cube's own coordinates
    int Axis;       // 0 X, 1 Y, 2 Z
  } Cases[] = {{olHandleTurnX, {0, 0, 1, 0}, 0}, {olHandleTurnY, {1, 0, 0, 0}, 1}, {olHandleTurnZ, {0, -1, 0, 0}, 2}};
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Handle);
    C->RotateAngle()->SetPoint(MakePoint3D(0, 0, 0));
    Click(100, 50);
    ASSERT_EQ(Scene->Selected(), C);
    Paint();
    // The cube is 2 wide: the handle stands 1 + the offset from its centre.
    const float R = 1 + DesignHandleOffset3D;
    TPoint At;
    ASSERT_TRUE(FindDesignHandle(Scene, C, VectorScale3D(T.Out, R), At));
    Scene->WMMouseMove({}, At.X, At.Y);
    Scene->WMMouseDown(mbLeft, {ssLeft}, At.X, At.Y);
    ASSERT_TRUE(Scene->DesignHandleDragged(T.Handle));
    Designer->Log.clear();
    Scene->WMMouseMove({ssLeft}, At.X + 12, At.Y + 8);
    Scene->WMMouseUp(mbLeft, {}, At.X + 12, At.Y + 8);
    EXPECT_EQ(Designer->Log, std::vector<std::string>{"modified"});
    Paint();
    const TolVector Axis =
        T.Axis == 0 ? C->GetAbsoluteRight() : T.Axis == 1 ? C->GetAbsoluteUp() : C->GetAbsoluteDirection();
    const TolVector Centre = C->GetAbsolutePosition();
    const TolVector Pointer = VectorSubtract3D(OnPlane(At.X + 12, At.Y + 8, Centre, Axis), Centre);
    const TolVector Handle = C->LocalToAbsoluteVector(T.Out);
    EXPECT_GT(VectorAngleCosine3D(Pointer, Handle), 0.999f);
    EXPECT_NE(C->RotateAngle()->GetPoint(), MakePoint3D(0, 0, 0));
  }
}

// Shift and the mouse, pressed on empty space (which selects the root), pan the view: the point of the
// design camera's plane under the pointer stays under it; with Ctrl, the horizontal plane's.
TEST_F(SceneDesign3D, ShiftAndTheMousePanTheViewWithThePointer) {
  MakeTree();
  for (bool Ctrl : {false, true}) {
    SCOPED_TRACE(Ctrl);
    Click(5, 5);
    ASSERT_EQ(Scene->Selected(), Root);
    TolDummy* Pan = Scene->DesignCameraZ();
    const TolVector Normal = Ctrl ? Pan->GetAbsoluteUp() : Pan->GetAbsoluteDirection();
    const TolVector Grabbed = OnPlane(10, 10, Pan->GetAbsolutePosition(), Normal);
    const TolVector Before = Pan->Position()->GetVector();
    TShiftState Shift{ssShift};
    if (Ctrl) Shift.Include(ssCtrl);
    Drag(10, 10, 40, 25, Shift);
    Paint();
    EXPECT_NE(Pan->Position()->GetVector(), Before);
    const TolVector Now = OnPlane(40, 25, Pan->GetAbsolutePosition(), Normal);
    EXPECT_NEAR(Now.X, Grabbed.X, 1e-3f);
    EXPECT_NEAR(Now.Y, Grabbed.Y, 1e-3f);
    EXPECT_NEAR(Now.Z, Grabbed.Z, 1e-3f);
    EXPECT_EQ(Scene->Selected(), Root) << "panning selects nothing";
  }
}

// "Hide in Design-time" hides the selection from the designer (a click there reaches what is behind)
// and selects its parent; "Order" brings to front and sends to back.
TEST_F(SceneDesign3D, HideAndOrderActOnTheSelection) {
  TolCube* A = MakeTree();
  TolCube* B = Create<TolCube>(Form);
  B->SetName("Cube2");
  B->SetParent(Root);
  Click(100, 50);
  ASSERT_EQ(Scene->Selected(), A);
  TMenuItem* Items = Menu(100, 50);
  ASSERT_NE(MenuEntry(Items, "Hide in Design-time"), nullptr);
  EXPECT_FALSE(MenuEntry(Items, "Hide in Design-time")->Checked());
  MenuEntry(MenuEntry(Items, "Order"), "Bring to front")->Click();
  EXPECT_EQ(Root->GetChild(Root->GetChildrenCount() - 1), A);
  MenuEntry(MenuEntry(Items, "Order"), "Send to back")->Click();
  EXPECT_EQ(Root->GetChild(0), A);
  MenuEntry(Items, "Hide in Design-time")->Click();
  EXPECT_TRUE(A->DesignHide());
  EXPECT_TRUE(MenuEntry(Items, "Hide in Design-time")->Checked());
  EXPECT_EQ(Scene->Selected(), Root);
  Paint();
  EXPECT_EQ(Scene->ObjectByPoint(100, 50), B) << "a hidden object is not hit in the designer";
  // The root itself is never hidden.
  MenuEntry(Items, "Hide in Design-time")->Click();
  EXPECT_FALSE(Root->DesignHide());
}

// "Load From File..." puts the object of a chosen file under the selection, named by the designer; a
// cancelled dialog does nothing. Paste says what went wrong: text with no 3D object in it, and a
// failure while inserting.
TEST_F(SceneDesign3D, LoadFromFileAndWhatPasteSaysWhenItCannot) {
  MakeTree();
  Click(5, 5);
  TMenuItem* Items = Menu(5, 5);
  auto* Model = Create<TolSphere>(nullptr);
  Model->SetWidth(3);
  TMemoryStream Text;
  SaveObjectToText3D(Model, Text);
  Free(Model);
  const std::string File =
      (std::filesystem::temp_directory_path() / ("design3d_" + std::to_string(::getpid()) + ".plenvo")).string();
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Text.Memory()), Text.Size());
  const int Before = Root->GetChildrenCount();
  DialogScript().Cancel();
  MenuEntry(Items, "Load From File...")->Click();
  EXPECT_EQ(Root->GetChildrenCount(), Before);
  DialogScript().File(File);
  MenuEntry(Items, "Load From File...")->Click();
  ASSERT_EQ(Root->GetChildrenCount(), Before + 1);
  auto* Loaded = As<TolSphere>(Root->GetChild(Before));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->Name(), "Sphere1");
  EXPECT_FLOAT_EQ(Loaded->Width(), 3);
  std::filesystem::remove(File);

  TMenuItem* Paste = MenuEntry(MenuEntry(Items, "Edit"), "Paste from clipboard");
  for (const char* Clip : {"no component text", "object A: TpxRectangle\nend\n"}) {
    Clipboard().SetAsText(Clip);
    DialogScript().Button(mrOk);
    Paste->Click();
  }
  Clipboard().SetAsText(std::string(reinterpret_cast<const char*>(Text.Memory()), Text.Size()));
  Designer->OnModified = [] { throw EInvalidOperation("refused"); };
  DialogScript().Button(mrOk);
  Paste->Click();
  Designer->OnModified = nullptr;
  EXPECT_EQ(DialogScript().Messages, (std::vector<std::string>{"No object in clipboard", "No object in clipboard",
                                                               "Error paste object from clipboard"}));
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

// Every way out of the scene (tests/ways_out.h) takes the design selection along, for a subtree at any
// depth: the scene selects nothing of what left, names none of it in the further selection and ends the
// handle drag that ran on it. The Delete key, the menu's "Delete object" and "Cube" entries (of the menu
// opened while it was selected) and the rest of the handle drag act on nothing of it. Before each row, the
// root holds Holder, which holds A, selected, with the menu open and its size handle pressed, and B, in the
// further selection. The other scene is designed on a form of its own.
TEST_F(SceneDesign3D, EveryWayOutOfTheSceneTakesTheSelectionAlong) {
  for (const TWayOut<TolObject>& R : WaysOut<TolObject>()) {
    SCOPED_TRACE(R.Route);
    if (!Form) MakeForm();
    TolCube* A = MakeTree();
    auto* Holder = Create<TolDummy>(Form);
    Holder->SetName("Holder");
    Holder->SetParent(Root);
    A->SetParent(Holder);
    auto* B = Create<TolCube>(Form);
    B->SetName("Cube2");
    B->SetParent(Holder);
    B->Position()->SetX(5);
    TForm* OtherForm = nullptr;
    auto* Other = DesignedScene<TolScene>(OtherForm, TRect{400, 100, 600, 200});
    auto* Elsewhere = Create<TolDummy>(OtherForm);
    Other->AddObject(Elsewhere);
    OtherForm->Show();
    Paint();
    Click(100, 50);
    TMenuItem* Menu = this->Menu(100, 50);
    ASSERT_NE(Menu, nullptr);
    int XB = -1;
    for (int X = 0; X < 200 && XB < 0; ++X)
      if (Scene->ObjectByPoint(static_cast<float>(X), 50) == B) XB = X;
    ASSERT_GE(XB, 0);
    Click(XB + 1, 50, {ssCtrl});
    Paint();
    TPoint At;
    ASSERT_TRUE(FindDesignHandle(Scene, A, TolVector{1, -1, 1, 1}, At));
    Scene->WMMouseMove({}, At.X, At.Y);
    Scene->WMMouseDown(mbLeft, {ssLeft}, At.X, At.Y);
    ASSERT_EQ(Scene->Selected(), A);
    ASSERT_TRUE(Scene->DesignHandleDragged(olHandleSizeWD));
    const TWeak<TolObject> Links[] = {Holder, A, B};
    Designer->Log.clear();

    R.Do(Holder, A, Elsewhere);
    DestroyDeferred();
    EXPECT_EQ(Scene->Selected(), nullptr);
    EXPECT_FALSE(Scene->DesignHandleDragged(olHandleSizeWD));
    Scene->WMMouseMove({ssLeft}, At.X + 15, At.Y);
    Scene->WMMouseUp(mbLeft, {}, At.X + 15, At.Y);
    EXPECT_FLOAT_EQ(A->Width(), 2);
    Scene->WMKeyDown(VK_DELETE, {});
    Scene->WMKeyUp(VK_DELETE, {});
    MenuEntry(Menu, "Delete object")->Click();
    MenuEntry(MenuEntry(MenuEntry(Menu, "Add object"), "Shapes"), "Cube")->Click();
    DestroyDeferred();
    bool Whole = true;
    for (const TWeak<TolObject>& L : Links) Whole = Whole && L;
    EXPECT_TRUE(Whole);
    if (Whole) {
      EXPECT_EQ(A->GetChildrenCount(), 0);
      EXPECT_EQ(Holder->GetChildrenCount(), A->Parent() == Holder ? 2 : 1);
      // Ctrl+click on what is left names none of what left as the further selection.
      Designer->Log.clear();
      Click(5, 5);
      Click(XB + 1, 50, {ssCtrl});
      for (const std::string& E : Designer->Log)
        EXPECT_TRUE(E.find("Cube1") == std::string::npos && E.find("Cube2") == std::string::npos) << E;
    }
    Free(OtherForm);
    FreeAndNil(Form);
    Settle();
  }
}

// The designer told of a paste or an insertion may free the designed form, the scene and the menu with
// it: the step ends there and reads nothing freed.
TEST_F(SceneDesign3D, ADesignerThatFreesTheFormWhenToldOfAChangeEndsTheStep) {
  for (const char* Entry : {"Paste from clipboard", "Cube"}) {
    SCOPED_TRACE(Entry);
    MakeTree();
    Click(5, 5);
    TMenuItem* Menu = this->Menu(5, 5);
    ASSERT_NE(Menu, nullptr);
    MenuEntry(MenuEntry(Menu, "Edit"), "Copy to clipboard")->Click();
    TMenuItem* Item = std::string(Entry) == "Cube" ? MenuEntry(MenuEntry(MenuEntry(Menu, "Add object"), "Shapes"), "Cube")
                                                   : MenuEntry(MenuEntry(Menu, "Edit"), Entry);
    ASSERT_NE(Item, nullptr);
    const TWeak<TForm> FormLink = Form;
    Designer->OnModified = [this] { Free(Form); };
    Item->Click();
    Designer->OnModified = nullptr;
    EXPECT_EQ(FormLink.Get(), nullptr);
    // The next round builds its own.
    Form = nullptr;
    Scene = DesignedScene<TolScene>(Form, TRect{100, 100, 300, 200});
    Form->Show();
    Settle();
  }
}

// The designer frees the whole form when told of the selection a press makes: the press ends there,
// and the designer hears of nothing more.
TEST_F(SceneDesign3D, ADesignerThatFreesTheFormWhenToldOfASelectionEndsThePress) {
  for (const bool OnAHandle : {false, true}) {
    SCOPED_TRACE(OnAHandle ? "on a handle of the selection" : "on an object not selected");
    if (!Form) MakeForm();
    TolCube* C = MakeTree();
    TPoint At{100, 50};  // on the cube
    if (OnAHandle) {
      Click(At.X, At.Y);
      Paint();
      ASSERT_TRUE(FindDesignHandle(Scene, C, TolVector{1, -1, 1, 1}, At));
    }
    Designer->PressFreeingFormOnSelect(Scene, Form, At.X, At.Y);
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(Designer->Log, std::vector<std::string>{"select Cube1 []"});
  }
}

// A designer that refuses a new scene fails its creation once the scene has made its design rig: the
// scene goes whole with its rig (the sanitizers find nothing read after its free and nothing left), the
// form keeps what it held, and the next scene is made and freed as before.
TEST_F(SceneDesign3D, ADesignerThatRefusesANewSceneFailsItsCreationAndLeavesNothing) {
  struct TRefusingDesigner : TDesigner3D {
    int AddScene(TolScene*) override { throw EOutOfResources("No room for another scene"); }
  };
  const TOwned<TRefusingDesigner> Refusing(new TRefusingDesigner());
  const int Components = Form->ComponentCount();
  {
    const TScopedGlobal Refuse(Designer3D, Refusing.get());
    EXPECT_THROW(Create<TolScene>(Form), EOutOfResources);
  }
  EXPECT_EQ(Form->ComponentCount(), Components);
  TolScene* Next = Create<TolScene>(Form);
  EXPECT_EQ(Form->ComponentCount(), Components + 1);
  Free(Next);
  Paint();
  EXPECT_EQ(Form->ComponentCount(), Components);
}

}  // namespace
