// An object layer being designed in a headless 3D scene window: the scene selects the layer, then hands
// it the presses, with which the layer edits its 2D tree as a 2D scene being designed does: a first
// press makes a root that fills the buffer, a press selects, a drag moves with line snapping, a grip
// resizes, the design menu inserts where it opened; both designer hooks hear what they should. The
// three snap choices are stored with the layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine2d/designer.h"
#include "engine2d/registry.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "render3d/object_layer.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "tests/recording_designer.h"
#include "tests/ways_out.h"

namespace {

using TDesigner2D = TRecordingDesigner<TpxDesigner, TpxObject>;
using TDesigner3D = TRecordingDesigner<TolDesigner, TolObject>;

// A designed form at (100, 100) with a 400 x 300 scene; a GUI object layer docked left, 200 wide, so
// that its buffer pixels are the window's.
class ObjectLayerDesign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(PnLayer3DModule);
    // The 2D controls' module lists the shapes; this program has only the engine's.
    RegisterClassesInCategory<TpxEllipse>("Shapes");
  }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    SetDesigner(Designer2D);
    Designer3D = Designer3;
    Scene = DesignedScene<TolScene>(Form, TRect{100, 100, 500, 400});
    World = Create<TolDummy>(Form);
    World->SetName("World");
    Scene->AddObject(World);
    Layer = Create<TolGUIObjectLayer>(Form);
    Layer->SetName("Layer");
    Layer->SetParent(World);
    Layer->SetWidth(200);
    Layer->SetLayerAlign(olLayerLeft);
    Form->Show();
    Settle();
  }
  void TearDown() override {
    Free(Form);
    Settle();
    SetDesigner(nullptr);
    Designer3D = nullptr;
    Free(Designer2D);
    Free(Designer3);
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
  // A root rectangle over the buffer with two children; the layer selected in the 3D scene.
  void MakeTree() {
    Back = Create<TpxRectangle>(Form);
    Back->SetName("Back");
    Layer->AddObject(Back);
    A = Rect("A", 20, 20, 60, 40);
    B = Rect("B", 100, 150, 50, 30);
    Paint();
    Press(150, 250);
    Release(150, 250);
    ASSERT_EQ(Scene->Selected(), Layer);
    Designer2D->Log.clear();
    Designer3->Log.clear();
  }
  TpxRectangle* Rect(const std::string& Name, float X, float Y, float W, float H) {
    auto* R = Create<TpxRectangle>(Form);
    R->SetName(Name);
    R->SetBounds(X, Y, W, H);
    Back->AddObject(R);
    return R;
  }
  void Press(int X, int Y, TMouseButton Button = mbLeft) {
    Scene->WMMouseMove({}, X, Y);
    Scene->WMMouseDown(Button, {Button == mbLeft ? ssLeft : ssRight}, X, Y);
  }
  void DragTo(int X, int Y) { Scene->WMMouseMove({ssLeft}, X, Y); }
  void Release(int X, int Y) { Scene->WMMouseUp(mbLeft, {}, X, Y); }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TDesigner2D* Designer2D = new TDesigner2D();
  TDesigner3D* Designer3 = new TDesigner3D();
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolDummy* World = nullptr;
  TolGUIObjectLayer* Layer = nullptr;
  TpxRectangle* Back = nullptr;
  TpxRectangle* A = nullptr;
  TpxRectangle* B = nullptr;
};

TEST_F(ObjectLayerDesign, TheFirstPressOnAnEmptySelectedLayerMakesARootThatFillsTheBuffer) {
  Paint();
  Press(50, 50);
  Release(50, 50);
  ASSERT_EQ(Scene->Selected(), Layer);
  EXPECT_EQ(Designer3->Log, std::vector<std::string>{"select Layer []"});
  EXPECT_EQ(Layer->GetRoot(), nullptr) << "the first press only selects the layer";
  Press(50, 50);
  Release(50, 50);
  auto* R = Layer->GetRoot() ? Layer->GetRoot()->AsVisualObject() : nullptr;
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Name(), "Root1");
  EXPECT_FLOAT_EQ(R->Width(), 200);
  EXPECT_FLOAT_EQ(R->Height(), 300);
}

TEST_F(ObjectLayerDesign, APressSelectsADragMovesWithSnappingAndAGripResizes) {
  MakeTree();
  Press(40, 30);
  EXPECT_EQ(Layer->GetSelected(), A);
  EXPECT_EQ(Designer2D->Log, std::vector<std::string>{"select A []"});
  // Down by 129 and right by 79: A's left edge (99) comes 1 from B's (100) and snaps onto it.
  DragTo(119, 159);
  Release(119, 159);
  // Buffer points come from pick rays: a little off whole pixels.
  EXPECT_FLOAT_EQ(A->Position()->X(), 100);
  EXPECT_NEAR(A->Position()->Y(), 149, 1e-3);
  EXPECT_TRUE(Designer2D->Saw("modified"));
  EXPECT_TRUE(Layer->DesignEditor().SnapObjects.empty());
  // The bottom-right grip, dragged by (+10, +5).
  Designer2D->Log.clear();
  Layer->DesignEditor().SnapToLines = false;
  Press(160, 189);
  ASSERT_TRUE(Layer->DesignEditor().DragModes[pnGripBottomRight]);
  DragTo(170, 194);
  Release(170, 194);
  EXPECT_NEAR(A->Width(), 70, 1e-3);
  EXPECT_NEAR(A->Height(), 45, 1e-3);
  EXPECT_EQ(Designer2D->Log, (std::vector<std::string>{"select A []", "modified"}));
  EXPECT_EQ(Scene->Selected(), Layer) << "the 3D selection stays on the layer";
}

TEST_F(ObjectLayerDesign, DeleteFreesTheSelected2DObjectBeforeTheLayer) {
  MakeTree();
  Press(40, 30);
  Release(40, 30);
  ASSERT_EQ(Layer->GetSelected(), A);
  // The key that frees A is used up: the focused B sees no release of it.
  B->SetCanFocused(true);
  B->SetFocus();
  ASSERT_EQ(Layer->GetFocused(), B);
  std::vector<uint16_t> Released;
  B->OnKeyUp = [&](uint16_t& K, char16_t&, TShiftState) { Released.push_back(K); };
  const TWeak<TComponent> ObjectA = A, TheLayer = Layer;
  Scene->WMKeyDown(VK_DELETE, {});
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(ObjectA.Get(), nullptr);
  EXPECT_TRUE(Released.empty());
  ASSERT_NE(TheLayer.Get(), nullptr);
  EXPECT_EQ(Back->GetChildrenCount(), 1);
  EXPECT_EQ(Scene->Selected(), Layer);
  // With no 2D selection left, Delete frees the layer and its tree.
  Scene->WMKeyUp(VK_DELETE, {});
  EXPECT_EQ(TheLayer.Get(), nullptr);
}

// Every way out (tests/ways_out.h) takes the design selection along: the layer's, for a 2D subtree at any
// depth out of the layer, and the scene's, for the layer itself, at any depth, out of the scene. The host
// left selects nothing of what left, names none of it in the further selection and ends the drag that ran
// on it. Its Delete key, its menu's "Delete object" and insertion entries (of the menu opened while it
// was selected) and the rest of the drag act on nothing of it. Before each row, the layer's root holds
// Holder, which holds A, selected in the layer with the layer's menu open and its bottom-right grip
// pressed, and B, in the further selection; the scene's menu was opened on the selected layer, which
// stands under a dummy of the scene's root. The other layer, docked right, has a root of its own; the
// other scene is designed on a form of its own.
TEST_F(ObjectLayerDesign, EveryWayOutTakesTheSelectionAlong) {
  for (const auto& R : NestedWaysOut<TpxObject, TolObject>()) {
    SCOPED_TRACE(R.Route);
    if (!Form) SetUp();
    auto* LayerHolder = Create<TolDummy>(Form);
    LayerHolder->SetParent(World);
    Layer->SetParent(LayerHolder);
    TForm* OtherForm = nullptr;
    auto* Other = DesignedScene<TolScene>(OtherForm, TRect{600, 100, 800, 300});
    auto* OtherWorld = Create<TolDummy>(OtherForm);
    Other->AddObject(OtherWorld);
    OtherForm->Show();
    MakeTree();
    auto* Holder = Create<TpxRectangle>(Form);
    Holder->SetName("Holder");
    Holder->SetBounds(0, 0, 200, 300);
    Back->AddObject(Holder);
    A->SetParent(Holder);
    B->SetParent(Holder);
    auto* To = Create<TolGUIObjectLayer>(Form);
    To->SetParent(World);
    To->SetWidth(200);
    To->SetLayerAlign(olLayerRight);
    auto* ToRoot = Create<TpxRectangle>(Form);
    To->AddObject(ToRoot);
    Paint();
    // The scene's menu on the selected layer (Shift keeps the press from the layer), then the layer's.
    Scene->WMMouseDown(mbRight, {ssRight, ssShift}, 150, 250);
    Scene->WMMouseUp(mbRight, {}, 150, 250);
    ASSERT_EQ(Scene->Selected(), Layer);
    ASSERT_NE(Scene->DesignMenu(), nullptr);
    TMenuItem* Menu3D = Scene->DesignMenu()->Items();
    Press(40, 30);
    Release(40, 30);
    Press(40, 30, mbRight);
    Scene->WMMouseUp(mbRight, {}, 40, 30);
    ASSERT_NE(Layer->DesignPopup(), nullptr);
    TMenuItem* Menu2D = Layer->DesignPopup()->Items();
    Scene->WMMouseMove({}, 120, 160);
    Scene->WMMouseDown(mbLeft, {ssLeft, ssCtrl}, 120, 160);
    Release(120, 160);
    Press(80, 60);  // A's bottom-right grip
    TpxDesignEditor& E = Layer->DesignEditor();
    ASSERT_EQ(Layer->GetSelected(), A);
    ASSERT_EQ(E.MultiSelection.size(), 1u);
    ASSERT_TRUE(E.DragModes[pnGripBottomRight]);
    const TWeak<TComponent> Links[] = {Layer, A, B};
    Designer2D->Log.clear();
    Designer3->Log.clear();

    R.Do(A, Layer, {Holder, ToRoot, LayerHolder, OtherWorld});
    DestroyDeferred();
    if (R.HostLeaves) {
      EXPECT_EQ(Scene->Selected(), nullptr);
    } else {
      EXPECT_EQ(Layer->GetSelected(), nullptr);
      for (TpxVisualObject* F : E.MultiSelection) EXPECT_EQ(F->Scene(), static_cast<IpnScene*>(Layer));
      EXPECT_FALSE(E.Dragging());
    }
    DragTo(100, 80);
    Release(100, 80);
    EXPECT_FLOAT_EQ(A->Width(), 60);
    EXPECT_FLOAT_EQ(A->Height(), 40);
    EXPECT_FALSE(Designer2D->Saw("modified"));
    EXPECT_FALSE(Designer3->Saw("modified"));
    // The Delete key and the menu of the host that was left: the scene's for the layer (which still
    // selects its own objects), the layer's for the 2D objects (the scene still selects the layer).
    if (R.HostLeaves) {
      Scene->WMKeyDown(VK_DELETE, {});
      Scene->WMKeyUp(VK_DELETE, {});
      MenuEntry(Menu3D, "Delete object")->Click();
      MenuEntry(MenuEntry(MenuEntry(Menu3D, "Add object"), "Shapes"), "Cube")->Click();
    } else {
      uint16_t Key = VK_DELETE;
      char16_t Ch = 0;
      Layer->KeyUp(Key, Ch, {});
      MenuEntry(Menu2D, "Delete object")->Click();
      MenuEntry(MenuEntry(MenuEntry(Menu2D, "Add object"), "Shapes"), "Ellipse")->Click();
    }
    DestroyDeferred();
    bool Whole = true;
    for (const TWeak<TComponent>& L : Links) Whole = Whole && L;
    EXPECT_TRUE(Whole);
    if (Whole) {
      EXPECT_EQ(A->GetChildrenCount(), 0);
      EXPECT_EQ(Layer->GetChildrenCount(), 0);
    }
    Free(OtherForm);
    FreeAndNil(Form);
    Settle();
  }
}

TEST_F(ObjectLayerDesign, TheDesignMenuInsertsWhereItOpened) {
  MakeTree();
  Press(30, 30);
  Release(30, 30);
  ASSERT_EQ(Layer->GetSelected(), A);
  Widgets->SetCursorPos(TPoint{150, 150});
  Press(50, 50, mbRight);
  Scene->WMMouseUp(mbRight, {}, 50, 50);
  ASSERT_NE(Layer->DesignPopup(), nullptr);
  TMenuItem* Menu = Layer->DesignPopup()->Items();
  TMenuItem* Ellipse = MenuEntry(MenuEntry(MenuEntry(Menu, "Add object"), "Shapes"), "Ellipse");
  ASSERT_NE(Ellipse, nullptr);
  Designer2D->Log.clear();
  Ellipse->Click();
  ASSERT_EQ(A->GetChildrenCount(), 1);
  TpxVisualObject* E = Layer->GetSelected();
  EXPECT_EQ(E, A->GetChild(0));
  EXPECT_EQ(E->Name(), "Ellipse1");
  // The right press at (50, 50) of the buffer is (30, 30) in A.
  EXPECT_NEAR(E->Position()->X(), 30, 1e-3);
  EXPECT_NEAR(E->Position()->Y(), 30, 1e-3);
  EXPECT_EQ(Designer2D->Log, (std::vector<std::string>{"name TpxEllipse", "select Ellipse1 []", "modified"}));
}

TEST_F(ObjectLayerDesign, TheSnapChoicesAreStoredAndTheGridShowsOnlyInTheDesigner) {
  TpxDesignEditor& E = Layer->DesignEditor();
  EXPECT_TRUE(E.SnapToLines);
  EXPECT_FALSE(E.SnapToGrid);
  E.ShowSnapGrid = true;
  TMemoryStream Bin, Text;
  {
    TWriter W(Bin);
    W.WriteDescendent(Layer);
  }
  Bin.SetPosition(0);
  ObjectBinaryToText(Bin, Text);
  const std::string S(reinterpret_cast<const char*>(Text.Memory()), static_cast<size_t>(Text.Size()));
  for (const char* P : {"DesignSnapGridShow = True", "DesignSnapToGrid = False", "DesignSnapToLines = True"})
    EXPECT_NE(S.find(P), std::string::npos) << P;
  // Read outside a designer, the grid is off.
  auto* Plain = Create<TolGUIObjectLayer>(nullptr);
  Bin.SetPosition(0);
  {
    TReader R(Bin);
    R.ReadRootComponent(Plain);
  }
  EXPECT_FALSE(Plain->DesignSnapGridShow());
  EXPECT_TRUE(Plain->DesignSnapToLines());
  Free(Plain);
}

}  // namespace
