// A 2D scene being designed, without a display: selecting, moving with grid and line snapping, resizing
// by each grip, turning, Ctrl+click selection, Alt-drag re-parenting, the Delete key, the design menu
// and insertion, and what the designer hook is told. A drag whose selection or scene goes mid-way ends
// cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/tab_control.h"
#include "engine2d/control.h"
#include "engine2d/designer.h"
#include "engine2d/registry.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "tests/recording_designer.h"
#include "tests/ways_out.h"

namespace {

using TDesigner2D = TRecordingDesigner<TpxDesigner, TpxObject>;

std::vector<std::string> Captions(TMenuItem* Parent) {
  std::vector<std::string> R;
  for (int I = 0; I < Parent->Count(); ++I) R.push_back(Parent->Items(I)->Caption());
  return R;
}

class SceneDesign : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModule(Controls2DModule);
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    Designer = new TDesigner2D();
    SetDesigner(Designer);
    MakeForm();
  }
  // The client area starts at (100, 100) of the screen.
  void MakeForm() {
    Scene = DesignedScene<TpxScene>(Form, TRect{100, 100, 400, 300});
    Root = Create<TpxLayout>(Form);
    Root->SetName("Root1");
    Scene->AddObject(Root);
    Form->Show();
    Settle();
  }
  void TearDown() override {
    Free(Form);
    Settle();
    SetDesigner(nullptr);
    Free(Designer);
    Widgets->Popups.clear();
  }
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }
  TpxRectangle* Rect(const std::string& Name, float X, float Y, float W, float H, TpxObject* Parent = nullptr) {
    auto* R = Create<TpxRectangle>(Form);
    R->SetName(Name);
    R->SetBounds(X, Y, W, H);
    (Parent ? Parent : Root)->AddObject(R);
    return R;
  }
  void Press(int X, int Y, TShiftState Shift = {}, TMouseButton B = mbLeft) {
    Scene->WMMouseMove(Shift, X, Y);
    Shift.Include(B == mbLeft ? ssLeft : ssRight);
    Scene->WMMouseDown(B, Shift, X, Y);
  }
  void DragTo(int X, int Y, TShiftState Shift = {}) {
    Shift.Include(ssLeft);
    Scene->WMMouseMove(Shift, X, Y);
  }
  void Release(int X, int Y) { Scene->WMMouseUp(mbLeft, {}, X, Y); }
  void Drag(int X, int Y, int X2, int Y2, TShiftState Shift = {}) {
    Press(X, Y, Shift);
    DragTo(X2, Y2, Shift);
    Release(X2, Y2);
  }
  TpxDesignEditor& Editor() { return Scene->DesignEditor(); }
  TMenuItem* OpenMenu(int X, int Y) {
    Widgets->SetCursorPos(TPoint{100 + X, 100 + Y});
    Press(X, Y, {}, mbRight);
    Scene->WMMouseUp(mbRight, {}, X, Y);
    EXPECT_FALSE(Widgets->Popups.empty());
    return Scene->DesignPopup() ? Scene->DesignPopup()->Items() : nullptr;
  }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TDesigner2D* Designer = nullptr;
  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxLayout* Root = nullptr;
};

TEST_F(SceneDesign, TheSceneRegistersWithTheDesignerAndTheHookKeepsEachSceneOnce) {
  EXPECT_TRUE(Scene->GetDesignTime());
  EXPECT_EQ(Designer->Scenes().Count(), 1);
  EXPECT_EQ(Designer->AddScene(Scene), 0) << "a scene listed already keeps its index";
  EXPECT_EQ(Designer->Scenes().Count(), 1);
  Designer->RemoveScene(Scene);
  EXPECT_FALSE(Designer->Scenes().Allocated()) << "the list goes with its last scene";
  Designer->RemoveScene(Scene);
  Designer->AddScene(Scene);
}

TEST_F(SceneDesign, APressSelectsAndTellsTheDesignerAndADragMovesTheObject) {
  TpxRectangle* A = Rect("A", 20, 20, 40, 30);
  Press(30, 30);
  EXPECT_EQ(Scene->GetSelected(), A);
  EXPECT_EQ(Designer->Log, std::vector<std::string>{"select A []"});
  DragTo(50, 45);
  Release(50, 45);
  EXPECT_FLOAT_EQ(A->Position()->X(), 40);
  EXPECT_FLOAT_EQ(A->Position()->Y(), 35);
  EXPECT_TRUE(Designer->Saw("modified"));
  EXPECT_FALSE(Editor().Dragging());
  // Empty area of the root selects the root; the Delete key frees the selection.
  Designer->Log.clear();
  Press(200, 150);
  Release(200, 150);
  EXPECT_EQ(Scene->GetSelected(), Root);
  Press(50, 45);
  Release(50, 45);
  ASSERT_EQ(Scene->GetSelected(), A);
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(Scene->GetSelected(), nullptr);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

// Delete that frees the selection is the design's alone: the focused object never sees its release,
// or one key press could free two things. With nothing selected the key goes on to the focused one.
TEST_F(SceneDesign, DeleteGoesToTheDesignOnlyWhenItFreesTheSelection) {
  TpxRectangle* A = Rect("A", 20, 20, 40, 30);
  Root->SetCanFocused(true);
  Root->SetFocus();
  ASSERT_EQ(Scene->GetFocused(), Root);
  std::vector<std::string> Keys;
  Root->OnKeyDown = [&](uint16_t& K, char16_t&, TShiftState) { Keys.push_back("down " + std::to_string(K)); };
  Root->OnKeyUp = [&](uint16_t& K, char16_t&, TShiftState) { Keys.push_back("up " + std::to_string(K)); };
  Press(30, 30);
  Release(30, 30);
  ASSERT_EQ(Scene->GetSelected(), A);
  const TWeak<TComponent> Freed = A;
  Scene->WMKeyDown(VK_DELETE, {});
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(Freed.Get(), nullptr);
  EXPECT_EQ(Keys, (std::vector<std::string>{"down 46"}));
  Keys.clear();
  ASSERT_EQ(Scene->GetSelected(), nullptr);
  Scene->WMKeyDown(VK_DELETE, {});
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(Keys, (std::vector<std::string>{"down 46", "up 46"}));
  EXPECT_EQ(Root->GetChildrenCount(), 0);
}

TEST_F(SceneDesign, ObjectsTheDesignerHasSelectedShowAGreenDashedMark) {
  TpxRectangle* B = Rect("B", 50, 50, 60, 40);
  B->Fill()->SetColor("#FFE04040");
  // The mark runs 1 inside the object's edges, half over row 51 of the scene: it greens the red.
  auto Row = [&] {
    Scene->Invalidate();
    Settle();
    std::vector<uint32_t> R;
    for (int X = 52; X < 108; ++X) R.push_back(Widgets->WindowOf(Scene)->Pixel(X, 51));
    return R;
  };
  const std::vector<uint32_t> Plain = Row();
  Designer->Selected = {B};
  const std::vector<uint32_t> Marked = Row();
  int Green = 0;
  for (size_t I = 0; I < Plain.size(); ++I) Green += ((Marked[I] >> 8) & 0xFF) > ((Plain[I] >> 8) & 0xFF) + 30;
  EXPECT_GT(Green, 10);
  EXPECT_LT(Green, static_cast<int>(Plain.size())) << "dashed";
  // The scene's own selection shows its frame and grips instead: between the grips (x 60 to 72) the
  // row has no mark.
  Scene->SetSelected(B);
  const std::vector<uint32_t> Own = Row();
  for (size_t I = 8; I < 20; ++I) EXPECT_EQ(Own[I], Plain[I]) << I;
}

TEST_F(SceneDesign, GridSnappingTruncatesTowardZero) {
  Editor().SnapToGrid = true;
  Editor().GridSize = 8;
  // value -> snapped: 8 x Trunc(value / 8).
  const struct {
    float V, Snapped;
  } Cases[] = {{15.9f, 8}, {16, 16}, {-3, 0}, {-9, -8}, {7.99f, 0}};
  for (const auto& C : Cases) EXPECT_FLOAT_EQ(Scene->SnapToGrid(C.V), C.Snapped) << C.V;
  Editor().GridSize = 0;
  EXPECT_FLOAT_EQ(Scene->SnapToGrid(15.9f), 15.9f) << "a zero step leaves the value";
}

TEST_F(SceneDesign, AMovedObjectSnapsToASiblingWithinTwoAndAGuideLineJoinsThem) {
  TpxRectangle* C = Rect("C", 100, 100, 50, 50);
  TpxRectangle* S = Rect("S", 10, 20, 30, 20);
  // S starts at Start and the mouse moves it by Dx: its left edge comes to Start + Dx, which is within
  // Start + Dx - 100 of C's left edge; only a difference under 2 snaps.
  const struct {
    float Start;
    int Dx;
    float X;
  } Cases[] = {{10.5f, 91, 100}, {8.5f, 90, 100}, {10, 92, 102}, {10, 88, 98}};
  for (const auto& K : Cases) {
    S->Position()->SetPoint(TpxPoint{K.Start, 20});
    Press(20, 30);
    DragTo(20 + K.Dx, 30);
    EXPECT_FLOAT_EQ(S->Position()->X(), K.X) << K.Start << " + " << K.Dx;
    const bool Snapped = K.X == 100;
    const auto& Snaps = Editor().SnapObjects;
    EXPECT_EQ(std::vector<TpxVisualObject*>(Snaps.begin(), Snaps.end()),
              Snapped ? std::vector<TpxVisualObject*>{C} : std::vector<TpxVisualObject*>{});
    Release(20 + K.Dx, 30);
    EXPECT_TRUE(Editor().SnapObjects.empty());
  }
}

TEST_F(SceneDesign, EachGripResizesItsSidesAndOnlyCornersAndMovesAreReported) {
  Editor().SnapToLines = false;
  // The object is (20, 20) - (60, 50); each grip is dragged by (+5, +7) from its place.
  const struct {
    const char* Grip;
    int GX, GY;
    TpxRect Bounds;  // left, top, right, bottom after the drag
    bool Reported;
  } Cases[] = {
      {"top-left", 20, 20, {25, 27, 60, 50}, true},     {"top-right", 60, 20, {20, 27, 65, 50}, true},
      {"bottom-left", 20, 50, {25, 20, 60, 57}, true},  {"bottom-right", 60, 50, {20, 20, 65, 57}, true},
      {"top", 40, 20, {20, 27, 60, 50}, false},         {"bottom", 40, 50, {20, 20, 60, 57}, false},
      {"left", 20, 35, {25, 20, 60, 50}, false},        {"right", 60, 35, {20, 20, 65, 50}, false},
  };
  for (const auto& K : Cases) {
    TpxRectangle* R = Rect(std::string("R") + std::to_string(&K - Cases), 20, 20, 40, 30);
    Scene->SetSelected(R);
    Designer->Log.clear();
    Drag(K.GX, K.GY, K.GX + 5, K.GY + 7);
    const TpxRect B{R->Position()->X(), R->Position()->Y(), R->Position()->X() + R->Width(),
                    R->Position()->Y() + R->Height()};
    EXPECT_EQ(B, K.Bounds) << K.Grip;
    EXPECT_EQ(Designer->Saw("modified"), K.Reported) << K.Grip;
    Free(R);
  }
}

TEST_F(SceneDesign, ANarrowObjectHidesItsEdgeGripsButTheyStillResize) {
  Editor().SnapToLines = false;
  TpxRectangle* R = Rect("R", 20, 20, 10, 30);
  Rect("Under", 0, 0, 100, 100);  // lies on top of R: a grip still wins over it
  Scene->SetSelected(R);
  Drag(25, 20, 25, 10);
  EXPECT_FLOAT_EQ(R->Position()->Y(), 10);
  EXPECT_FLOAT_EQ(R->Height(), 40);
}

TEST_F(SceneDesign, TheRotationGripTurnsTheObject) {
  TpxRectangle* R = Rect("R", 50, 50, 40, 40);
  Scene->SetSelected(R);
  // The grip is 10 above the top centre (70, 40); the centre is (70, 70). Dragging to the level of the
  // centre on the right turns the object by 90 degrees clockwise.
  Press(70, 40);
  EXPECT_TRUE(Editor().DragModes[pnGripRotate]);
  DragTo(100, 70);
  Release(100, 70);
  EXPECT_NEAR(R->RotateAngle(), 90, 0.01);
  EXPECT_FALSE(Designer->Saw("modified")) << "a turn ends without a report";
}

TEST_F(SceneDesign, CtrlClickBuildsTheFurtherSelection) {
  TpxRectangle* A = Rect("A", 10, 10, 20, 20);
  Rect("B", 50, 10, 20, 20);
  Press(15, 15);
  Release(15, 15);
  Designer->Log.clear();
  Press(55, 15, {ssCtrl});
  Release(55, 15);
  EXPECT_EQ(Scene->GetSelected(), A);
  // Ctrl+click on B again: its entry is replaced by the primary selection.
  Press(55, 15, {ssCtrl});
  Release(55, 15);
  EXPECT_EQ(Designer->Log, (std::vector<std::string>{"select A [B]", "select A [A]"}));
}

TEST_F(SceneDesign, AltDragPlacesTheSelectionIntoTheObjectUnderTheMouse) {
  Editor().SnapToLines = false;
  TpxRectangle* Box = Rect("Box", 100, 50, 100, 100);
  TpxRectangle* S = Rect("S", 10, 10, 20, 20);
  Scene->SetSelected(S);
  Press(15, 15);
  DragTo(120, 70);
  EXPECT_EQ(Scene->GetDesignPlaceObject(), Box) << "without Alt the target is only framed";
  EXPECT_EQ(S->Parent(), Root);
  DragTo(121, 71, {ssAlt});
  EXPECT_EQ(S->Parent(), Box);
  // The same place on the screen: (116, 66) in the scene is (16, 16) in the box.
  EXPECT_FLOAT_EQ(S->Position()->X(), 16);
  EXPECT_FLOAT_EQ(S->Position()->Y(), 16);
  Release(121, 71);
  EXPECT_EQ(Scene->GetDesignPlaceObject(), nullptr);
}

TEST_F(SceneDesign, FreeingTheSelectionOrTheSceneDuringADragEndsItCleanly) {
  TpxRectangle* R = Rect("R", 20, 20, 40, 30);
  Scene->SetSelected(R);
  Press(60, 50);  // bottom-right grip
  EXPECT_TRUE(Editor().DragModes[pnGripBottomRight]);
  Free(R);
  EXPECT_FALSE(Editor().Dragging());
  EXPECT_EQ(Scene->GetSelected(), nullptr);
  DragTo(80, 80);
  Release(80, 80);
  EXPECT_FALSE(Designer->Saw("modified"));

  // The designer frees the whole form when told of the change.
  TpxRectangle* M = Rect("M", 20, 20, 40, 30);
  Scene->SetSelected(M);
  Designer->OnModified = [this] {
    Designer->OnModified = nullptr;
    FreeAndNil(Form);
  };
  Drag(30, 30, 40, 40);
  EXPECT_EQ(Form, nullptr);
}

// The designer frees the whole form when told of the selection a press makes: the press ends there,
// and the designer hears of nothing more.
TEST_F(SceneDesign, ADesignerThatFreesTheFormWhenToldOfASelectionEndsThePress) {
  struct TCase {
    const char* Press;
    int X, Y;
  } Cases[] = {{"on an object not selected", 30, 30}, {"on a grip of the selection", 60, 50}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Press);
    if (!Form) MakeForm();
    TpxRectangle* R = Rect("R", 20, 20, 40, 30);
    if (C.X == 60) Scene->SetSelected(R);  // (60, 50) is its bottom-right grip
    Designer->PressFreeingFormOnSelect(Scene, Form, C.X, C.Y);
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(Designer->Log, std::vector<std::string>{"select R []"});
  }
}

TEST_F(SceneDesign, TheMenuListsEveryClassOnceUnderItsFirstCategory) {
  // The menu is built before the press selects: "Hide in Design-time" needs an earlier selection.
  EXPECT_EQ(Captions(OpenMenu(200, 150)), (std::vector<std::string>{"Add object", "Delete object", "Load From File...",
                                                                     "Order", "Edit", "Grid"}));
  TMenuItem* Menu = OpenMenu(200, 150);
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(Captions(Menu), (std::vector<std::string>{"Add object", "Delete object", "Load From File...",
                                                       "Hide in Design-time", "Order", "Edit", "Grid"}));
  TMenuItem* Add = MenuEntry(Menu, "Add object");
  ASSERT_NE(MenuEntry(Add, "Windows"), nullptr);
  EXPECT_NE(MenuEntry(MenuEntry(Add, "Controls"), "Button"), nullptr);
  // TpxControl is registered under "Layout" only; TpxListBoxItem under "Items".
  EXPECT_NE(MenuEntry(MenuEntry(Add, "Layout"), "Control"), nullptr);
  int Found = 0;
  for (int I = 0; I < Add->Count(); ++I) Found += MenuEntry(Add->Items(I), "Button") != nullptr;
  EXPECT_EQ(Found, 1);
  // The grid entries reflect and set the snapping; each repaints.
  TMenuItem* Grid = MenuEntry(Menu, "Grid");
  EXPECT_TRUE(MenuEntry(Grid, "Snap to lines")->Checked());
  MenuEntry(Grid, "Snap to grid")->Click();
  EXPECT_TRUE(Scene->DesignSnapToGrid());
  EXPECT_FALSE(Scene->DesignSnapToLines());
  MenuEntry(Grid, "Snap to lines")->Click();
  EXPECT_FALSE(Scene->DesignSnapToGrid());
  EXPECT_TRUE(Scene->DesignSnapToLines());
  MenuEntry(Grid, "Snap disabled")->Click();
  EXPECT_FALSE(Scene->DesignSnapToGrid() || Scene->DesignSnapToLines());
  MenuEntry(Grid, "Show snap grid")->Click();
  EXPECT_TRUE(Scene->DesignSnapGridShow());
}

TEST_F(SceneDesign, InsertedObjectsAreNamedUniquelyTitledAndPlacedWhereTheMenuOpened) {
  Press(200, 150);
  Release(200, 150);
  TMenuItem* Menu = OpenMenu(40, 30);
  Designer->Log.clear();
  MenuEntry(MenuEntry(MenuEntry(Menu, "Add object"), "Controls"), "Button")->Click();
  auto* B = As<TpxButton>(Scene->GetSelected());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Parent(), Root);
  EXPECT_EQ(B->Name(), "Button1");
  EXPECT_EQ(B->GetText(), u"Button");
  EXPECT_FLOAT_EQ(B->Position()->X(), 40);
  EXPECT_FLOAT_EQ(B->Position()->Y(), 30);
  EXPECT_EQ(Designer->Log, (std::vector<std::string>{"name TpxButton", "select Button1 []", "modified"}));
  // The place is used once; a second button gets the next free name. A designer that proposes a
  // name in use still leaves every name unique in the form.
  Scene->SetSelected(Root);
  Scene->InsertObject("TpxButton");
  EXPECT_EQ(Scene->GetSelected()->Name(), "Button2");
  EXPECT_FLOAT_EQ(Scene->GetSelected()->Position()->X(), 0);
  Designer->FixedName = "Button1";
  Scene->SetSelected(Root);
  Scene->InsertObject("TpxButton");
  EXPECT_EQ(Scene->GetSelected()->Name(), "Button11");
  // Unknown and non-2D classes insert nothing.
  const int Count = Root->GetChildrenCount();
  Scene->InsertObject("TNoSuchClass");
  Scene->InsertObject("TForm");
  EXPECT_EQ(Root->GetChildrenCount(), Count);
}

TEST_F(SceneDesign, AnItemClassEntryAddsAnItemThatKeepsItsOwnPlace) {
  auto* L = Create<TpxListBox>(Form);
  L->SetName("List");
  L->SetBounds(10, 10, 120, 100);
  Root->AddObject(L);
  Scene->SetSelected(L);
  TMenuItem* Menu = OpenMenu(60, 60);
  Scene->SetSelected(L);
  ASSERT_EQ(Menu->Items(0)->Caption(), "Add ListBoxItem");
  Menu->Items(0)->Click();
  TpxVisualObject* Item = Scene->GetSelected();
  ASSERT_TRUE(Item && Item->Is<TpxListBoxItem>());
  EXPECT_NE(Item->Position()->X(), 50) << "an item is not moved to the menu's place";
}

// A tab added in the designer brings a page of its own, named by the designer as every inserted object.
TEST_F(SceneDesign, ATabAddedInTheDesignerGetsANamedPage) {
  auto* T = Create<TpxTabControl>(Form);
  T->SetName("Tabs");
  T->SetBounds(10, 10, 200, 120);
  Root->AddObject(T);
  for (const char* Expected : {"Layout1", "Layout2"}) {
    Scene->SetSelected(T);
    Scene->InsertObject("TpxTabItem");
    auto* Tab = As<TpxTabItem>(Scene->GetSelected());
    ASSERT_NE(Tab, nullptr);
    ASSERT_NE(Tab->Layout(), nullptr);
    EXPECT_EQ(Tab->Layout()->Name(), Expected);
    EXPECT_EQ(Tab->Layout()->Owner(), Form);
  }
  EXPECT_TRUE(Designer->Saw("name TpxLayout"));
}

TEST_F(SceneDesign, DeleteHideOrderCopyAndPasteActOnTheSelection) {
  TpxRectangle* A = Rect("A", 10, 10, 20, 20);
  TpxRectangle* B = Rect("B", 50, 10, 20, 20);
  TMenuItem* Menu = OpenMenu(200, 150);
  TpxDesignEditor& E = Editor();
  // The root is never deleted or hidden from the menu.
  E.DeleteSelected();
  E.ToggleHide();
  EXPECT_EQ(Scene->GetSelected(), Root);
  EXPECT_FALSE(Root->DesignHide());
  Scene->SetSelected(A);
  E.BringToFront();
  EXPECT_EQ(Root->GetChild(1), A);
  E.SendToBack();
  EXPECT_EQ(Root->GetChild(0), A);
  E.ToggleHide();
  EXPECT_TRUE(A->DesignHide());
  EXPECT_EQ(Scene->GetSelected(), Root) << "a hidden selection hands over to its parent";
  // Copy, then paste with nothing selected: the copy goes under the root with a new name.
  Scene->SetSelected(B);
  E.Copy();
  E.Selected = nullptr;
  E.Paste();
  ASSERT_EQ(Root->GetChildrenCount(), 3);
  TpxObject* Copy = Root->GetChild(2);
  EXPECT_TRUE(Copy->Is<TpxRectangle>());
  EXPECT_EQ(Copy->Name(), "Rectangle1");
  Scene->SetSelected(B);
  E.DeleteSelected();
  EXPECT_EQ(Scene->GetSelected(), Root);
  EXPECT_EQ(Root->GetChildrenCount(), 2);
  (void)Menu;
}

// Every way out of the scene (tests/ways_out.h) takes the design selection along, for a subtree at any
// depth: the scene selects nothing of what left, names none of it in the further selection, ends the grip
// drag that ran on it, and its repaint draws no selection frame. The Delete key, the menu's "Delete object"
// and "Add object" entries (of the menu opened while it was selected) and the rest of the grip drag act on
// nothing of it. Before each row, the root holds Holder, which holds A, selected, with its menu open and
// its bottom-right grip pressed, and B, in the further selection. The other scene is designed on a form of
// its own.
TEST_F(SceneDesign, EveryWayOutOfTheSceneTakesTheSelectionAlong) {
  // The window's pixels in the selection frame's colour.
  const auto FramePixels = [this] {
    Scene->Invalidate();
    Settle();
    int N = 0;
    for (int Y = 0; Y < Scene->Height(); ++Y)
      for (int X = 0; X < Scene->Width(); ++X) N += Widgets->WindowOf(Scene)->Pixel(X, Y) == 0xFF1072C5u;
    return N;
  };
  // The menu entry captioned Caption anywhere under Parent.
  const std::function<TMenuItem*(TMenuItem*, const std::string&)> Find = [&Find](TMenuItem* Parent,
                                                                                   const std::string& Caption) {
    for (int I = 0; I < Parent->Count(); ++I) {
      TMenuItem* E = Parent->Items(I);
      if (E->Caption() == Caption) return E;
      if (TMenuItem* Below = Find(E, Caption)) return Below;
    }
    return static_cast<TMenuItem*>(nullptr);
  };
  for (const TWayOut<TpxObject>& R : WaysOut<TpxObject>()) {
    SCOPED_TRACE(R.Route);
    if (!Form) MakeForm();
    Editor().SnapToLines = false;
    TpxRectangle* Holder = Rect("Holder", 10, 10, 200, 150);
    TpxRectangle* A = Rect("A", 20, 20, 40, 30, Holder);
    TpxRectangle* B = Rect("B", 100, 20, 40, 30, Holder);
    TForm* OtherForm = nullptr;
    auto* Other = DesignedScene<TpxScene>(OtherForm, TRect{500, 100, 800, 300});
    auto* Elsewhere = Create<TpxLayout>(OtherForm);
    Other->AddObject(Elsewhere);
    OtherForm->Show();
    Settle();
    Press(40, 40);
    Release(40, 40);
    TMenuItem* Menu = OpenMenu(40, 40);
    ASSERT_NE(Menu, nullptr);
    Press(120, 40, {ssCtrl});
    Release(120, 40);
    Press(70, 60);  // A's bottom-right grip, at (30, 30) - (70, 60) in the scene
    ASSERT_EQ(Scene->GetSelected(), A);
    ASSERT_EQ(Editor().MultiSelection.size(), 1u);
    ASSERT_TRUE(Editor().DragModes[pnGripBottomRight]);
    ASSERT_GT(FramePixels(), 0);
    const TWeak<TpxObject> Links[] = {Holder, A, B};
    Designer->Log.clear();

    R.Do(Holder, A, Elsewhere);
    DestroyDeferred();
    EXPECT_EQ(Scene->GetSelected(), nullptr);
    for (TpxVisualObject* F : Editor().MultiSelection) EXPECT_EQ(F->Scene(), static_cast<IpnScene*>(Scene));
    EXPECT_FALSE(Editor().Dragging());
    EXPECT_EQ(FramePixels(), 0);
    DragTo(80, 70);
    Release(80, 70);
    EXPECT_EQ(A->Width(), 40);
    EXPECT_EQ(A->Height(), 30);
    Scene->WMKeyDown(VK_DELETE, {});
    Scene->WMKeyUp(VK_DELETE, {});
    MenuEntry(Menu, "Delete object")->Click();
    Find(Menu, "Rectangle")->Click();
    DestroyDeferred();
    bool Whole = true;
    for (const TWeak<TpxObject>& L : Links) Whole = Whole && L;
    EXPECT_TRUE(Whole);
    if (Whole) {
      EXPECT_EQ(A->GetChildrenCount(), 0);
      EXPECT_EQ(Holder->GetChildrenCount(), A->Parent() == Holder ? 2 : 1);
    }
    Free(OtherForm);
    FreeAndNil(Form);
    Settle();
  }
}

TEST_F(SceneDesign, APressIntoAnEmptySceneMakesANamedRoot) {
  Free(Root);
  ASSERT_EQ(Scene->GetRoot(), nullptr);
  Press(50, 50);
  Release(50, 50);
  TpxObject* R = Scene->GetRoot();
  ASSERT_NE(R, nullptr);
  EXPECT_TRUE(R->Is<TpxBackground>());
  EXPECT_EQ(R->Name(), "Root1");
  EXPECT_EQ(Scene->DesignHitTest(TPoint{1, 1}), true);
}

}  // namespace
