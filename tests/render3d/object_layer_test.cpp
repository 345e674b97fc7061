// Object layers in a headless 3D scene window: a 2D tree on a screen layer receives the window's mouse,
// wheel and keys in buffer pixels, shows in the window's frame, follows the layout by LayerAlign, and
// lets go of the mouse and the keyboard when the layer goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/resources.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "render3d/object_layer.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "tests/engine2d/probe_object.h"
#include "tests/ways_out.h"

namespace {

class TFocusProbe : public TProbe {
  DECLARE_CLASS(TFocusProbe, TProbe)
 public:
  explicit TFocusProbe(TComponent* AOwner) : TProbe(AOwner) { SetCanFocused(true); }
  void EnterFocus() override {
    Log.push_back("enterfocus");
    TProbe::EnterFocus();
  }
  std::vector<std::string>* Outside = nullptr;
  void KillFocus() override {
    Log.push_back("killfocus");
    if (Outside) Outside->push_back("killfocus");
    TProbe::KillFocus();
  }
};

// A layer standing in the scene (camera projection) that tells which buffer pixel a window point shows.
class TStandingLayer : public TolObjectLayer {
  DECLARE_CLASS(TStandingLayer, TolObjectLayer)
 public:
  using TolObjectLayer::TolObjectLayer;
  TpxPoint BufferAt(float X, float Y) {
    TpxPoint P{-1, -1};
    WindowPointToBuffer(X, Y, P.X, P.Y);
    return P;
  }
};

// A press on it resizes the layer.
class TGripProbe : public TProbe, public IpnSizeGrip {
  DECLARE_CLASS(TGripProbe, TProbe)
 public:
  using TProbe::TProbe;
};

// A form at (100, 100) with a 400 x 300 scene. Layer: a GUI object layer docked left, 200 pixels wide,
// whose root is a grey rectangle holding a red probe at (20, 30) of 60 x 40 buffer pixels.
class ObjectLayer3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(PnLayer3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Scene = Create<TolScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Scene->SetUsingDesignCamera(false);
    Scene->SetFillColor("#FF000000");
    Camera = Create<TolCamera>(Form);
    Scene->AddObject(Camera);
    Scene->SetCamera(Camera);
    Camera->Position()->SetPoint(MakePoint3D(0, -10, 0));
    World = Create<TolDummy>(Form);
    Scene->AddObject(World);
    Layer = Create<TolGUIObjectLayer>(Form);
    Layer->SetParent(World);
    Layer->SetWidth(200);
    Layer->SetLayerAlign(olLayerLeft);
    Back = Create<TpxRectangle>(Form);
    Back->Fill()->SetColor("#FF808080");
    Layer->AddObject(Back);
    Probe = Create<TFocusProbe>(Form);
    Probe->SetBounds(20, 30, 60, 40);
    Probe->Fill()->SetColor("#FFFF0000");
    Probe->AutoCapture();
    Back->AddObject(Probe);
    Form->Show();
    Settle();
  }
  void TearDown() override {
    Free(Form);
    Settle();
  }
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }
  void Paint() {
    Scene->Invalidate();
    Settle();
  }
  THeadlessWindow* Win() const { return Widgets->WindowOf(Scene); }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolCamera* Camera = nullptr;
  TolDummy* World = nullptr;
  TolGUIObjectLayer* Layer = nullptr;
  TpxRectangle* Back = nullptr;
  TFocusProbe* Probe = nullptr;
};

// A size from a stream too large for any buffer gives the largest count, not an undefined one.
TEST(ObjectLayerDefaults, BufferSizesOfHugeLayersSaturate) {
  StartModule(PnLayer3DModule);
  auto* B = Create<TolBufferLayer>(nullptr);
  B->SetWidth(1e30f);
  B->SetDepth(-1e30f);
  EXPECT_EQ(B->BufferWidth(), INT32_MAX);
  EXPECT_EQ(B->BufferHeight(), INT32_MIN);
  Free(B);
}

TEST(ObjectLayerDefaults, SizesAndBuffersFollowTheProjection) {
  StartModule(PnLayer3DModule);
  auto* B = Create<TolBufferLayer>(nullptr);
  EXPECT_EQ(B->Width(), 4);
  EXPECT_EQ(B->Height(), 1);
  EXPECT_EQ(B->Depth(), 3);
  EXPECT_EQ(B->BufferWidth(), 240);  // 60 pixels a unit
  EXPECT_EQ(B->BufferHeight(), 180);
  B->SetResolution(100);
  EXPECT_EQ(B->BufferWidth(), 400);
  EXPECT_EQ(B->BufferHeight(), 300);
  EXPECT_EQ(B->GetModulationColor(), "#FFFFFFFF");
  Free(B);

  auto* O = Create<TolObjectLayer>(nullptr);
  EXPECT_EQ(O->BufferWidth(), 480);  // 8 x 8 units
  EXPECT_EQ(O->BufferHeight(), 480);
  EXPECT_TRUE(O->CanFocused());
  EXPECT_EQ(O->Fill()->Style(), pnBrushNone);
  Free(O);

  auto* G = Create<TolGUIObjectLayer>(nullptr);
  EXPECT_EQ(G->Projection(), olProjectionScreen);
  EXPECT_EQ(G->BufferWidth(), 256);
  EXPECT_EQ(G->BufferHeight(), 256);
  EXPECT_FALSE(G->ZWrite());
  G->SetResolution(10);  // no effect in screen projection
  EXPECT_EQ(G->BufferWidth(), 256);
  // The first root covers the buffer and follows its size.
  auto* R = Create<TpxRectangle>(nullptr);
  G->AddObject(R);
  EXPECT_EQ(R->Width(), 256);
  G->SetWidth(300);
  G->BeforePaint();
  EXPECT_EQ(R->Width(), 300);
  Free(G);  // frees the root it hosts
}

TEST(ObjectLayerDefaults, ABufferLayerIsANamedBitmapOfItsScene) {
  StartModule(PnLayer3DModule);
  auto* S = Create<TolScene>(nullptr);
  auto* B = Create<TolBufferLayer>(nullptr);
  S->AddObject(B);
  B->SetName("Screen");
  EXPECT_EQ(FindNamedBitmap("screen"), B->GetBuffer());
  EXPECT_EQ(FindBitmapOwner("Screen"), S);
  B->SetName("Monitor");
  EXPECT_EQ(FindNamedBitmap("Screen"), nullptr);
  EXPECT_EQ(FindNamedBitmap("Monitor"), B->GetBuffer());
  Free(S);
  EXPECT_EQ(FindNamedBitmap("Monitor"), nullptr);
}

TEST_F(ObjectLayer3D, TheLayerIsLaidOutAndShowsItsTreeInTheWindow) {
  EXPECT_EQ(Layer->Width(), 200);
  EXPECT_EQ(Layer->Height(), 300);
  EXPECT_EQ(Layer->Position()->X(), 100);
  EXPECT_EQ(Layer->Position()->Y(), 150);
  Paint();
  EXPECT_EQ(Win()->Pixel(50, 50), 0xFFFF0000u);   // the probe
  EXPECT_EQ(Win()->Pixel(150, 200), 0xFF808080u);  // the root
  EXPECT_EQ(Win()->Pixel(300, 200), 0xFF000000u);  // the scene beyond the layer
}

// Freed while the layer uses it, a style is let go without a call into what is left of it.
TEST_F(ObjectLayer3D, AStyleFreedWhileInUseIsLetGo) {
  auto* Style = Create<TpxResources>(nullptr);
  Layer->SetStyle(Style);
  Free(Style);
  EXPECT_EQ(Layer->Style(), nullptr);
  Paint();
}

TEST_F(ObjectLayer3D, TheMouseReachesTheObjectUnderItInItsOwnCoordinates) {
  Scene->WMMouseMove({}, 50, 50);
  Scene->WMMouseDown(mbLeft, {}, 50, 50);
  Scene->WMMouseUp(mbLeft, {}, 50, 50);
  EXPECT_EQ(Probe->Log,
            (std::vector<std::string>{"enter", "move 30,20", "down 30,20", "enterfocus", "up 30,20", "click"}));
  EXPECT_EQ(Layer->Hovered(), Probe);
  // Empty area of the layer, then empty 3D space: the probe is left once.
  Probe->Log.clear();
  Scene->WMMouseMove({}, 150, 200);
  Scene->WMMouseMove({}, 300, 200);
  EXPECT_EQ(Probe->Log, (std::vector<std::string>{"leave"}));
}

TEST_F(ObjectLayer3D, LeavingTheLayerStraightFromAControlLeavesTheControl) {
  Scene->WMMouseMove({}, 50, 50);
  Probe->Log.clear();
  Scene->WMMouseMove({}, 300, 50);
  EXPECT_EQ(Probe->Log, (std::vector<std::string>{"leave"}));
  EXPECT_FALSE(Probe->IsMouseOver());
}

TEST_F(ObjectLayer3D, AControlThatHoldsTheCaptureFollowsTheMouseBeyondTheLayer) {
  Scene->WMMouseMove({}, 50, 50);
  Scene->WMMouseDown(mbLeft, {}, 50, 50);
  EXPECT_EQ(Scene->Captured(), Layer);
  Probe->Log.clear();
  Scene->WMMouseMove({}, 260, 60);
  Scene->WMMouseUp(mbLeft, {}, 260, 60);
  EXPECT_EQ(Probe->Log, (std::vector<std::string>{"move 240,30", "up 240,30"}));
  EXPECT_EQ(Scene->Captured(), nullptr);
}

TEST_F(ObjectLayer3D, KeysGoToTheFocusedObjectAndTabMovesTheFocus) {
  auto* Second = Create<TFocusProbe>(Form);
  Second->SetBounds(20, 100, 60, 40);
  Back->AddObject(Second);
  Scene->WMMouseDown(mbLeft, {}, 50, 50);
  Scene->WMMouseUp(mbLeft, {}, 50, 50);
  EXPECT_EQ(Scene->Focused(), Layer);
  EXPECT_EQ(Layer->GetFocused(), Probe);
  Probe->Log.clear();
  Scene->WMKeyDown('A', {});
  EXPECT_TRUE(Probe->Saw("keydown 65 0"));
  // The window's Tab moves the 3D focus; a layer given Tab moves its 2D focus.
  auto Tab = [this] {
    uint16_t Key = VK_TAB;
    char16_t Ch = 0;
    Layer->KeyDown(Key, Ch, {});
    EXPECT_EQ(Key, 0);
  };
  Tab();
  EXPECT_EQ(Layer->GetFocused(), Second);
  EXPECT_TRUE(Probe->Saw("killfocus"));
  Tab();
  EXPECT_EQ(Layer->GetFocused(), Probe);  // round to the first again
}

TEST_F(ObjectLayer3D, TheWheelClimbsFromTheObjectUnderTheMouseUntilOneUsesIt) {
  Scene->WMMouseMove({}, 50, 50);
  Scene->WMMouseWheel({}, 120, 50, 50);
  EXPECT_TRUE(Probe->Saw("wheel 120"));
}

TEST_F(ObjectLayer3D, AWheelHandlerThatFreesItsObjectEndsTheClimb) {
  auto* Inner = Create<TpxVisualObject>(Form);
  Inner->SetBounds(0, 0, 60, 40);
  Probe->AddObject(Inner);
  Probe->HandlesWheel = true;
  Inner->OnMouseWheel = [Inner](TObject*, TShiftState, int32_t, const TpxPoint&, bool&) { Free(Inner); };
  Scene->WMMouseMove({}, 50, 50);
  Scene->WMMouseWheel({}, 120, 50, 50);
  EXPECT_FALSE(Probe->Saw("wheel 120"));
  EXPECT_EQ(Probe->GetChildrenCount(), 0);
}

TEST_F(ObjectLayer3D, AFreedLayerLetsGoOfTheMouseAndTheKeyboard) {
  std::vector<std::string> Seen;
  Probe->Outside = &Seen;
  Scene->WMMouseMove({}, 50, 50);
  Scene->WMMouseDown(mbLeft, {}, 50, 50);
  ASSERT_EQ(Scene->Captured(), Layer);
  ASSERT_EQ(Layer->GetCaptured(), Probe);
  ASSERT_EQ(Layer->GetFocused(), Probe);
  Free(Layer);
  EXPECT_EQ(Seen, (std::vector<std::string>{"killfocus"}));  // before the control went
  EXPECT_EQ(Scene->Captured(), nullptr);
  EXPECT_EQ(Scene->Focused(), nullptr);
  EXPECT_FALSE(Win()->Captured);
  // The release that follows goes nowhere.
  Scene->WMMouseUp(mbLeft, {}, 50, 50);
}

// Moved to another layer by any route, alone or with the root above it, an object takes the old layer's
// capture, hover and focus along: the layer gives the window's mouse back, a key typed into the window
// reaches nobody, and the object hears that the pointer left it and that it lost the focus.
TEST_F(ObjectLayer3D, AnObjectMovedToAnotherLayerTakesTheLayersPointerAndFocusAlong) {
  const struct {
    const char* Route;
    std::function<void(TFocusProbe* P, TolGUIObjectLayer* To, TpxObject* ToRoot)> Do;
  } Rows[] = {
      {"SetParent to an object of the other layer", [](auto* P, auto*, auto* R) { P->SetParent(R); }},
      {"AddObject of an object of the other layer", [](auto* P, auto*, auto* R) { R->AddObject(P); }},
      {"the other layer's AddObject", [](auto* P, auto* L, auto*) { L->AddObject(P); }},
      {"streaming into an object of the other layer", [](auto* P, auto*, auto* R) { P->SetParentComponent(R); }},
      {"streaming into the other layer", [](auto* P, auto* L, auto*) { P->SetParentComponent(L); }},
      {"the root above it to the other layer", [](auto* P, auto* L, auto*) { L->AddObject(P->Parent()); }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Route);
    auto* To = Create<TolGUIObjectLayer>(Form);
    To->SetParent(World);
    To->SetLayerAlign(olLayerRight);
    auto* ToRoot = Create<TpxRectangle>(Form);
    To->AddObject(ToRoot);
    auto* P = Create<TFocusProbe>(Form);
    P->SetBounds(20, 30, 60, 40);
    P->AutoCapture();
    auto* Above = Create<TpxRectangle>(Form);
    Layer->AddObject(Above);
    Above->AddObject(P);
    Scene->WMMouseMove({}, 50, 50);
    Scene->WMMouseDown(mbLeft, {}, 50, 50);
    ASSERT_EQ(Layer->Hovered(), P);
    ASSERT_EQ(Layer->GetCaptured(), P);
    ASSERT_EQ(Layer->GetFocused(), P);
    ASSERT_EQ(Scene->Captured(), Layer);
    P->Log.clear();
    R.Do(P, To, ToRoot);
    EXPECT_EQ(Layer->Hovered(), nullptr);
    EXPECT_EQ(Layer->GetCaptured(), nullptr);
    EXPECT_EQ(Layer->GetFocused(), nullptr);
    EXPECT_EQ(Scene->Captured(), nullptr);
    EXPECT_EQ(P->Log, (std::vector<std::string>{"killfocus", "leave"}));
    Scene->WMKeyDown('A', {});
    Scene->WMMouseUp(mbLeft, {}, 50, 50);
    EXPECT_EQ(P->Log, (std::vector<std::string>{"killfocus", "leave"}));
    Free(Above);
    Free(To);
  }
}

// Every way out (tests/ways_out.h), for a 2D subtree at any depth out of its layer, and for the layer
// itself, at any depth, out of its 3D scene: nothing of what left hears the old window's input, the
// window's mouse is given back, and no link names what left. A 2D object that left its layer hears that
// the pointer left it and that it lost the focus; a layer that left its scene is told the same by the
// scene, and lets go of its own capture and hover (the layer keeps which of its objects has the focus,
// as it does when the 3D focus moves on). In another host, where it goes or is put, a click focuses it
// and keys reach it; the form is freed cleanly after it. Before each row, the layer's root holds Holder,
// which holds the probe P, hovered, pressed (so that it holds the capture) and focused, and the layer
// stands under a dummy of the scene's root. The other layer, docked right in the same scene, and the
// other scene, over the same form, hold roots of their own.
TEST_F(ObjectLayer3D, EveryWayOutOfTheLayerTakesItsLinksAlong) {
  for (const auto& R : NestedWaysOut<TpxObject, TolObject>()) {
    SCOPED_TRACE(R.Route);
    auto* Holder = Create<TpxRectangle>(Form);
    Holder->SetBounds(0, 0, 200, 300);
    Back->AddObject(Holder);
    Holder->AddObject(Probe);
    auto* LayerHolder = Create<TolDummy>(Form);
    LayerHolder->SetParent(World);
    Layer->SetParent(LayerHolder);
    auto* To = Create<TolGUIObjectLayer>(Form);
    To->SetParent(World);
    To->SetWidth(200);
    To->SetLayerAlign(olLayerRight);
    auto* ToRoot = Create<TpxRectangle>(Form);
    To->AddObject(ToRoot);
    auto* Other = Create<TolScene>(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, 0, 400, 300);
    Other->SetUsingDesignCamera(false);
    auto* OtherWorld = Create<TolDummy>(Form);
    Other->AddObject(OtherWorld);
    Settle();
    Scene->WMMouseMove({}, 50, 50);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 50, 50);
    TFocusProbe* P = Probe;
    ASSERT_EQ(Layer->Hovered(), P);
    ASSERT_EQ(Layer->GetCaptured(), P);
    ASSERT_EQ(Layer->GetFocused(), P);
    ASSERT_EQ(Scene->Captured(), Layer);
    ASSERT_EQ(Scene->Focused(), Layer);
    ASSERT_EQ(Scene->Hovered(), Layer);
    ASSERT_TRUE(Scene->MouseCapture());
    P->Log.clear();
    R.Do(P, Layer, {Holder, ToRoot, LayerHolder, OtherWorld});
    DestroyDeferred();
    EXPECT_EQ(Scene->Captured(), nullptr);
    EXPECT_FALSE(Scene->MouseCapture());
    EXPECT_EQ(Layer->GetCaptured(), nullptr);
    EXPECT_EQ(Layer->Hovered(), nullptr);
    EXPECT_FALSE(P->IsMouseOver());
    if (R.HostLeaves) {
      EXPECT_EQ(Scene->Focused(), nullptr);
      EXPECT_EQ(Scene->Hovered(), nullptr);
      EXPECT_FALSE(Layer->IsFocused());
      EXPECT_FALSE(Layer->IsMouseOver());
      EXPECT_NE(Layer->Scene(), static_cast<IolScene*>(Scene));
      EXPECT_EQ(Layer->GetFocused(), P);
      EXPECT_EQ(P->Log, (std::vector<std::string>{"leave"}));
    } else {
      EXPECT_EQ(Layer->GetFocused(), nullptr);
      EXPECT_FALSE(P->IsFocused());
      EXPECT_EQ(P->Log, (std::vector<std::string>{"killfocus", "leave"}));
    }
    // The old window's input, where P stood.
    P->Log.clear();
    Scene->WMKeyDown('K', {});
    Scene->WMChar(U'k');
    Scene->WMKeyUp('K', {});
    Scene->WMMouseMove({}, 50, 50);
    Scene->WMMouseWheel({}, 120, 50, 50);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 50, 50);
    Scene->WMMouseUp(mbLeft, {}, 50, 50);
    Scene->WMMouseLeave();
    EXPECT_TRUE(P->Log.empty());
    // Put where nothing holds it yet: P under the other layer's root, the layer into the other scene.
    TolScene* Now = Scene;
    int X = 250;
    if (R.HostLeaves) {
      if (!R.IntoOtherHost) OtherWorld->AddObject(TopOf<TolObject>(Layer));
      ASSERT_EQ(Layer->Scene(), static_cast<IolScene*>(Other));
      Now = Other;
      X = 50;
    } else if (!R.IntoOtherHost) {
      ToRoot->AddObject(TopOf<TpxObject>(P));
    }
    Settle();
    Now->WMMouseMove({}, X, 50);
    Now->WMMouseDown(mbLeft, {ssLeft}, X, 50);
    Now->WMMouseUp(mbLeft, {}, X, 50);
    EXPECT_TRUE(P->IsFocused());
    P->Log.clear();
    Now->WMKeyDown('K', {});
    EXPECT_EQ(P->Log, (std::vector<std::string>{"keydown 75 0"}));
    // The next row starts afresh.
    FreeAndNil(Form);
    Settle();
    SetUp();
  }
}

TEST_F(ObjectLayer3D, FreeingTheCapturedControlGivesTheCaptureBack) {
  Scene->WMMouseMove({}, 50, 50);
  Scene->WMMouseDown(mbLeft, {}, 50, 50);
  ASSERT_EQ(Scene->Captured(), Layer);
  Free(Probe);
  EXPECT_EQ(Layer->GetCaptured(), nullptr);
  EXPECT_EQ(Layer->GetFocused(), nullptr);
  EXPECT_EQ(Layer->Hovered(), nullptr);
  EXPECT_EQ(Scene->Captured(), nullptr);
}

// A free GUI layer of 100 x 80 at (300, 200) (its top left corner at (250, 160)): with AllowDrag a
// press on empty area moves it with the mouse, without it nothing moves; a press on a size grip over
// its buffer resizes it with that corner fixed.
TEST_F(ObjectLayer3D, AGUILayerMovesWithAllowDragAndResizesFromASizeGrip) {
  auto Free2 = [this](bool Drag) {
    auto* L = Create<TolGUIObjectLayer>(Form);
    L->SetParent(World);
    L->SetWidth(100);
    L->SetHeight(80);
    L->Position()->SetPoint(MakePoint3D(300, 200, 0));
    L->SetAllowDrag(Drag);
    return L;
  };
  for (bool Drag : {false, true}) {
    SCOPED_TRACE(Drag);
    TolGUIObjectLayer* L = Free2(Drag);
    Scene->WMMouseMove({}, 300, 200);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 300, 200);
    Scene->WMMouseMove({ssLeft}, 320, 190);
    Scene->WMMouseMove({ssLeft}, 330, 185);
    Scene->WMMouseUp(mbLeft, {}, 330, 185);
    EXPECT_EQ(L->Position()->X(), Drag ? 330 : 300);
    EXPECT_EQ(L->Position()->Y(), Drag ? 185 : 200);
    EXPECT_FALSE(L->WindowDragging());
    Free(L);
  }
  TolGUIObjectLayer* L = Free2(false);
  L->AddObject(Create<TGripProbe>(Form));
  Scene->WMMouseMove({}, 340, 230);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 340, 230);
  ASSERT_TRUE(L->WindowResizing());
  Scene->WMMouseMove({ssLeft}, 350, 240);
  Scene->WMMouseMove({ssLeft}, 360, 235);
  Scene->WMMouseUp(mbLeft, {}, 360, 235);
  EXPECT_EQ(L->Width(), 120);
  EXPECT_EQ(L->Height(), 85);
  EXPECT_EQ(L->Position()->X(), 250 + 60);
  EXPECT_EQ(L->Position()->Y(), 160 + 42.5f);
  EXPECT_EQ(L->BufferWidth(), 120);
  EXPECT_FALSE(L->WindowResizing());
}

// The grip of the free 100 x 80 layer above, pressed at (340, 230) and moved by the pointer's way from
// there, move by move: the layer keeps its top left corner at (250, 160) and takes the way on its
// size, but never less than a pixel each way (a layer without area would take no more mouse input).
// Back from beyond, its corner comes back under the pointer; a captured layer hears the pointer only
// within ten times its size, so the way back starts near its corner.
struct TLayerGripCase {
  const char* Name;
  std::vector<std::pair<float, float>> Ways;
  float Width, Height;
};

void PrintTo(const TLayerGripCase& C, std::ostream* Os) { *Os << C.Name; }

class ObjectLayerGrip3D : public ObjectLayer3D, public ::testing::WithParamInterface<TLayerGripCase> {};

TEST_P(ObjectLayerGrip3D, AScreenLayersSizeGripKeepsAPixelEachWay) {
  auto* L = Create<TolGUIObjectLayer>(Form);
  L->SetParent(World);
  L->SetWidth(100);
  L->SetHeight(80);
  L->Position()->SetPoint(MakePoint3D(300, 200, 0));
  L->AddObject(Create<TGripProbe>(Form));
  Scene->WMMouseMove({}, 340, 230);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 340, 230);
  ASSERT_TRUE(L->WindowResizing());
  int X = 340, Y = 230;
  for (auto [DX, DY] : GetParam().Ways) Scene->WMMouseMove({ssLeft}, X = 340 + int(DX), Y = 230 + int(DY));
  Scene->WMMouseUp(mbLeft, {}, X, Y);
  EXPECT_EQ(L->Width(), GetParam().Width);
  EXPECT_EQ(L->Height(), GetParam().Height);
  EXPECT_EQ(L->Position()->X(), 250 + GetParam().Width / 2);
  EXPECT_EQ(L->Position()->Y(), 160 + GetParam().Height / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ObjectLayerGrip3D,
    ::testing::Values(TLayerGripCase{"RightAndDown", {{10, 10}, {20, 5}}, 120, 85},
                      TLayerGripCase{"ToAPixel", {{-99, -79}}, 1, 1},
                      TLayerGripCase{"ToNoSize", {{-100, -80}}, 1, 1},
                      TLayerGripCase{"PastTheLeftAndTopEdges", {{-300, -300}}, 1, 1},
                      TLayerGripCase{"PastAndBack", {{-300, -300}, {-88, -68}, {-50, -20}}, 50, 60}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The hint of the 2D object under the pointer, kept up over that object's window area; none over an
// object without a hint to show.
TEST_F(ObjectLayer3D, HintsComeFromThe2DObjectUnderThePointer) {
  Probe->SetHint(u"red");
  Probe->SetShowHint(true);
  Back->SetShowHint(false);
  TolHintInfo H;
  H.CursorPos = TPoint{50, 50};
  ASSERT_TRUE(Layer->GetHintInfo(H));
  EXPECT_EQ(H.HintStr, u"red");
  EXPECT_EQ(H.CursorRect, (TRect{20, 30, 80, 70}));
  TolHintInfo None;
  None.CursorPos = TPoint{150, 200};
  EXPECT_FALSE(Layer->GetHintInfo(None));
  EXPECT_TRUE(None.HintStr.empty());
}

// A drag over the layer reaches the 2D object under it (buffer pixels); the drop leaves it and drops
// there, with the drag's files.
TEST_F(ObjectLayer3D, DragsAndDropsReachTheHosted2DObject) {
  std::vector<std::u16string> Dropped;
  TpxPoint At{};
  Probe->OnDragDrop = [&](TObject*, const TpxDragObject& D, const TpxPoint& P) {
    Dropped = D.Files;
    At = P;
  };
  TolDragObject D;
  D.Files = {u"/tmp/a.png"};
  const TolPoint Over = Layer->AbsoluteToLocal(MakePoint3D(50, 50, 0));
  bool Accept = false;
  Layer->DragOver(D, Over, Accept);
  EXPECT_TRUE(Accept);
  EXPECT_TRUE(Probe->IsDragOver());
  Layer->DragDrop(D, Over);
  EXPECT_EQ(Probe->Log, (std::vector<std::string>{"dragenter", "drop"}));
  EXPECT_FALSE(Probe->IsDragOver());
  EXPECT_EQ(Dropped, D.Files);
  EXPECT_NEAR(At.X, 50, 0.01f);
  EXPECT_NEAR(At.Y, 50, 0.01f);
  // Over the layer's empty root nothing accepts.
  Accept = false;
  Layer->DragOver(D, Layer->AbsoluteToLocal(MakePoint3D(150, 200, 0)), Accept);
  EXPECT_FALSE(Accept);
}

// Changes between BeginUpdate and EndUpdate are dropped, not deferred; EndUpdate paints what was
// pending before, and the window shows it.
TEST_F(ObjectLayer3D, BeginUpdateDropsTheChangesUntilEndUpdate) {
  Paint();
  Probe->Fill()->SetColor("#FF0000FF");
  ASSERT_GT(Layer->GetUpdateRectsCount(), 0);
  const int Pending = Layer->GetUpdateRectsCount();
  Layer->BeginUpdate();
  Back->Fill()->SetColor("#FF00FF00");
  EXPECT_EQ(Layer->GetUpdateRectsCount(), Pending);
  Layer->EndUpdate();
  EXPECT_EQ(Layer->GetUpdateRectsCount(), 0);
  Paint();
  EXPECT_EQ(Win()->Pixel(50, 50), 0xFF0000FFu);
  EXPECT_EQ(Win()->Pixel(150, 200), 0xFF808080u);
}

// Once a stream is read the layer repaints all of its buffer when the loop runs, unless a paint of all
// of it came first (as the window's first paint does): that paint was the repaint, and none follows.
// A paint of a part does not stand for it.
TEST_F(ObjectLayer3D, ALoadedLayerRepaintsWholeOnceUnlessAWholePaintCameFirst) {
  struct TCase {
    const char* Name;
    TpxRect PaintedFirst;  // empty: no paint before the loop runs
    bool Repaints;
  };
  const TCase Cases[] = {
      {"none", {}, true},
      {"part", {20, 30, 80, 70}, true},
      {"whole", {0, 0, 200, 300}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Paint();
    const int Timers = Loop->TimerCount();
    Layer->Loaded();
    ASSERT_EQ(Loop->TimerCount(), Timers + 1);
    if (!RectIsEmpty(C.PaintedFirst)) {
      Layer->AddUpdateRect(C.PaintedFirst);
      Layer->PaintBuffer();
    }
    Settle();
    const int Paints = Win()->PaintCount;
    Loop->Advance(1);
    Settle();
    EXPECT_EQ(Loop->TimerCount(), Timers);
    EXPECT_EQ(Win()->PaintCount > Paints, C.Repaints);
    if (C.Repaints) {
      EXPECT_EQ(Win()->LastPaintRects, (std::vector<TRect>{TRect{0, 0, 201, 300}}));
    }
    EXPECT_EQ(Layer->GetUpdateRectsCount(), 0);
  }
}

// A 2D change asks the window for the pixels it shows on: the changed rectangle in whole buffer pixels,
// within the buffer, and one more on each side where filtering the buffer reaches; the layer lies at
// window (0, 0). What the window then shows is what a whole frame shows.
TEST_F(ObjectLayer3D, A2DChangeRedrawsOnlyTheWindowPixelsItShowsOn) {
  struct TCase {
    TpxRect Changed;
    TRect Painted;
  };
  const TCase Cases[] = {
      // whole pixels {20, 30, 80, 71}, one more each side
      {{20.5f, 30, 79.5f, 70}, {19, 29, 81, 72}},
      // within the buffer {0, 0, 6, 6}; the window has no pixel at -1
      {{-50, -50, 5, 5}, {0, 0, 7, 7}},
      // within the buffer {150, 250, 200, 300}; the window has no row 300
      {{150, 250, 3e38f, 3e38f}, {149, 249, 201, 300}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Painted.Left);
    Paint();
    Layer->AddUpdateRect(C.Changed);
    Settle();
    EXPECT_EQ(Win()->LastPaintRects, std::vector<TRect>{C.Painted});
  }

  Paint();
  Probe->Fill()->SetColor("#FF0000FF");
  Settle();
  ASSERT_EQ(Win()->LastPaintRects.size(), 1u);
  const TRect R = Win()->LastPaintRects[0];
  EXPECT_TRUE(R.Left <= 20 && R.Top <= 30 && R.Right >= 80 && R.Bottom >= 70 && R.Right <= 200 && R.Bottom < 300)
      << R.Left << " " << R.Top << " " << R.Right << " " << R.Bottom;
  std::vector<uint32_t> Partial;
  for (int Y = 0; Y < 300; Y += 3)
    for (int X = 0; X < 400; X += 3) Partial.push_back(Win()->Pixel(X, Y));
  EXPECT_EQ(Win()->Pixel(50, 50), 0xFF0000FFu);
  Paint();
  std::vector<uint32_t> Whole;
  for (int Y = 0; Y < 300; Y += 3)
    for (int X = 0; X < 400; X += 3) Whole.push_back(Win()->Pixel(X, Y));
  EXPECT_EQ(Partial, Whole);
}

// A layer standing in the scene, 4 x 3 units turned 30 degrees about X, is moved and resized in its own
// plane: the point the pointer took stays under the pointer, and a resize keeps the corner of the
// buffer's first pixel where it was.
TEST_F(ObjectLayer3D, ALayerStandingInTheSceneMovesAndResizesInItsOwnPlane) {
  Layer->SetVisible(false);
  auto* L = Create<TStandingLayer>(Form);
  L->SetParent(World);
  L->SetWidth(4);
  L->SetDepth(3);
  L->RotateAngle()->SetX(30);
  L->SetAllowDrag(true);
  Paint();
  const TpxPoint Grabbed = L->BufferAt(200, 150);
  ASSERT_NEAR(Grabbed.X, 120, 1);  // the middle of its 240 x 180 buffer
  const TolVector Normal = L->GetAbsoluteUp();
  const TolPoint Before = L->Position()->GetPoint();
  Scene->WMMouseMove({}, 200, 150);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 200, 150);
  ASSERT_TRUE(L->WindowDragging());
  Scene->WMMouseMove({ssLeft}, 230, 170);
  Scene->WMMouseMove({ssLeft}, 240, 165);
  Scene->WMMouseUp(mbLeft, {}, 240, 165);
  const TpxPoint Now = L->BufferAt(240, 165);
  EXPECT_NEAR(Now.X, Grabbed.X, 0.5f);
  EXPECT_NEAR(Now.Y, Grabbed.Y, 0.5f);
  const TolPoint After = L->Position()->GetPoint();
  EXPECT_NEAR((After.X - Before.X) * Normal.X + (After.Y - Before.Y) * Normal.Y + (After.Z - Before.Z) * Normal.Z, 0,
              1e-4f);

  // A size grip over the whole buffer: the pointer keeps its distance from the far corner.
  auto* Grip = Create<TGripProbe>(Form);
  L->AddObject(Grip);
  Paint();
  auto Corner = [L] { return L->LocalToAbsolute(MakePoint3D(-L->Width() / 2, 0, L->Depth() / 2)); };
  const TolPoint Fixed = Corner();
  const TpxPoint Press = L->BufferAt(250, 175);
  const float FromRight = float(L->BufferWidth()) - Press.X, FromBottom = float(L->BufferHeight()) - Press.Y;
  Scene->WMMouseMove({}, 250, 175);
  Scene->WMMouseDown(mbLeft, {ssLeft}, 250, 175);
  ASSERT_TRUE(L->WindowResizing());
  Scene->WMMouseMove({ssLeft}, 270, 185);
  Scene->WMMouseUp(mbLeft, {}, 270, 185);
  EXPECT_GT(L->Width(), 4.2f);
  EXPECT_GT(L->Depth(), 3.1f);
  EXPECT_EQ(L->Height(), 1);
  const TolPoint Moved = Corner();
  EXPECT_NEAR(Moved.X, Fixed.X, 1e-4f);
  EXPECT_NEAR(Moved.Y, Fixed.Y, 1e-4f);
  EXPECT_NEAR(Moved.Z, Fixed.Z, 1e-4f);
  const TpxPoint End = L->BufferAt(270, 185);
  EXPECT_NEAR(float(L->BufferWidth()) - End.X, FromRight, 1.5f);
  EXPECT_NEAR(float(L->BufferHeight()) - End.Y, FromBottom, 1.5f);
}

// Each case docks one more layer; the expected rectangles follow the docking order of the passes
// (the most-kinds first, then top, bottom, left, right, then client) in a 400 x 300 window.
TEST_F(ObjectLayer3D, LayerAlignPlacesTheLayersAndFollowsTheWindowSize) {
  struct TCase {
    TolLayerAlign Align;
    float W, H;  // own size
  };
  const TCase Cases[] = {{olLayerTop, 10, 40}, {olLayerBottom, 10, 30}, {olLayerRight, 50, 10}, {olLayerClient, 1, 1}};
  std::vector<TolGUIObjectLayer*> L{Layer};  // docked left, 200 wide
  for (const TCase& C : Cases) {
    auto* N = Create<TolGUIObjectLayer>(Form);
    N->SetParent(World);
    N->SetWidth(C.W);
    N->SetHeight(C.H);
    N->SetLayerAlign(C.Align);
    L.push_back(N);
  }
  auto Rect = [](TolGUIObjectLayer* X) {
    return std::vector<float>{X->Position()->X() - X->Width() / 2, X->Position()->Y() - X->Height() / 2,
                              X->Width(), X->Height()};
  };
  // Top takes the whole width first, bottom the rest's width; left and right share the middle band.
  EXPECT_EQ(Rect(L[1]), (std::vector<float>{0, 0, 400, 40}));
  EXPECT_EQ(Rect(L[2]), (std::vector<float>{0, 270, 400, 30}));
  EXPECT_EQ(Rect(L[0]), (std::vector<float>{0, 40, 200, 230}));
  EXPECT_EQ(Rect(L[3]), (std::vector<float>{350, 40, 50, 230}));
  EXPECT_EQ(Rect(L[4]), (std::vector<float>{200, 40, 150, 230}));
  Form->SetBounds(100, 100, 600, 400);
  Settle();
  EXPECT_EQ(Rect(L[2]), (std::vector<float>{0, 370, 600, 30}));
  EXPECT_EQ(Rect(L[3]), (std::vector<float>{550, 40, 50, 330}));
  EXPECT_EQ(Rect(L[4]), (std::vector<float>{200, 40, 350, 330}));
  // The buffer follows the layer's new size.
  Paint();
  EXPECT_EQ(L[4]->GetBuffer()->Width(), 350);
  EXPECT_EQ(L[4]->GetBuffer()->Height(), 330);
}

// A rectangle that counts its paints.
class TPaintCounter : public TpxRectangle {
  DECLARE_CLASS(TPaintCounter, TpxRectangle)
 public:
  using TpxRectangle::TpxRectangle;
  int Paints = 0;
  void Paint() override {
    ++Paints;
    TpxRectangle::Paint();
  }
};

// Screen layers made ready before their window exists (as the program does while GTK starts): the
// window's first paint shows them as they are, unless the window comes up at another size, which makes
// them ready again at that size. A 400 x 300 scene; a layer docked left, 200 wide, all grey.
TEST(ObjectLayerBeforeItsWindow, TheFirstPaintShowsWhatWasMadeReadyUnlessTheSizeChanged) {
  StartModule(PnLayer3DModule);
  auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
  auto* Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
  ASSERT_TRUE(Loop && Widgets);
  auto Settle = [Loop] {
    while (Loop->ProcessMessages()) {
    }
  };
  struct TCase {
    const char* Name;
    int32_t ShownHeight;  // the form's height once shown
    int Repaints;         // of the layer's tree, after the one made ahead
  };
  const TCase Cases[] = {{"the same size", 300, 0}, {"taller", 400, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    auto* Scene = Create<TolScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Scene->SetUsingDesignCamera(false);
    Scene->SetFillColor("#FF000000");
    auto* World = Create<TolDummy>(Form);
    Scene->AddObject(World);
    auto* Layer = Create<TolGUIObjectLayer>(Form);
    Layer->SetParent(World);
    Layer->SetWidth(200);
    Layer->SetLayerAlign(olLayerLeft);
    auto* Back = Create<TPaintCounter>(Form);
    Back->Fill()->SetColor("#FF808080");
    Layer->AddObject(Back);

    Scene->PrepareScreenLayers();
    EXPECT_EQ(Layer->Height(), 300);
    EXPECT_EQ(Back->Paints, 1);
    EXPECT_EQ(Layer->GetUpdateRectsCount(), 0);

    Form->SetBounds(100, 100, 400, C.ShownHeight);
    Form->Show();
    Settle();
    EXPECT_EQ(Back->Paints, 1 + C.Repaints);
    THeadlessWindow* Win = Widgets->WindowOf(Scene);
    ASSERT_NE(Win, nullptr);
    EXPECT_EQ(Win->Pixel(100, C.ShownHeight - 10), 0xFF808080u);  // near the layer's lower edge
    Free(Form);
    Settle();
  }
  StopModules();
}

// The layer above shows the same picture, and takes a press the same way, whether it stands inside the
// dummy or straight in the scene as a root; 100 high, docked left (200 wide over the window's 300) or
// centred ((400 - 200) / 2 = 100, (300 - 100) / 2 = 100).
struct TLayerPlacementCase {
  const char* Name;
  bool AsRoot;
  TolLayerAlign Align;
  TRect Shown;  // the layer's window pixels
};

void PrintTo(const TLayerPlacementCase& C, std::ostream* Os) { *Os << C.Name; }

class ObjectLayerPlacement3D : public ObjectLayer3D, public ::testing::WithParamInterface<TLayerPlacementCase> {};

TEST_P(ObjectLayerPlacement3D, TheLayerShowsAndTakesPressesWhereverItStands) {
  const TLayerPlacementCase& C = GetParam();
  if (C.AsRoot) Scene->AddObject(Layer);
  Layer->SetLayerAlign(C.Align);
  Layer->SetHeight(100);
  Back->Stroke()->SetStyle(pnBrushNone);
  Probe->Stroke()->SetStyle(pnBrushNone);
  Paint();
  // The grey root over the layer, the red probe at (20, 30) of it, 60 x 40; black beyond the layer. The
  // probe's lower edge takes a trace of the grey (0xFFFF0101): a channel may be 2 off.
  auto Near = [](uint32_t A, uint32_t B) {
    for (int Shift = 0; Shift < 32; Shift += 8)
      if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 2) return false;
    return true;
  };
  int Wrong = 0;
  for (int32_t Y = 0; Y < 300; ++Y)
    for (int32_t X = 0; X < 400; ++X) {
      const int32_t LX = X - C.Shown.Left, LY = Y - C.Shown.Top;
      const bool OnLayer = X >= C.Shown.Left && X < C.Shown.Right && Y >= C.Shown.Top && Y < C.Shown.Bottom;
      const bool OnProbe = LX >= 20 && LX < 80 && LY >= 30 && LY < 70;
      Wrong += !Near(Win()->Pixel(X, Y), !OnLayer ? 0xFF000000u : OnProbe ? 0xFFFF0000u : 0xFF808080u);
    }
  EXPECT_EQ(Wrong, 0);
  const int32_t X = C.Shown.Left + 50, Y = C.Shown.Top + 50;
  Scene->WMMouseMove({}, X, Y);
  Scene->WMMouseDown(mbLeft, {ssLeft}, X, Y);
  Scene->WMMouseUp(mbLeft, {}, X, Y);
  EXPECT_TRUE(Probe->Saw("down 30,20")) << ::testing::PrintToString(Probe->Log);
  EXPECT_TRUE(Probe->Saw("click"));
}

INSTANTIATE_TEST_SUITE_P(
    Placements, ObjectLayerPlacement3D,
    ::testing::Values(TLayerPlacementCase{"InADummyDockedLeft", false, olLayerLeft, TRect{0, 0, 200, 300}},
                      TLayerPlacementCase{"ARootDockedLeft", true, olLayerLeft, TRect{0, 0, 200, 300}},
                      TLayerPlacementCase{"InADummyCentred", false, olLayerCenter, TRect{100, 100, 300, 200}},
                      TLayerPlacementCase{"ARootCentred", true, olLayerCenter, TRect{100, 100, 300, 200}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A root is drawn as it would be as a child, whatever the root before it left set: a cube after the dummy
// that holds the GUI layer shows the same picture as the cube as that dummy's last child.
TEST_F(ObjectLayer3D, ARootAfterTheLayersDummyIsDrawnAsItWouldBeInsideIt) {
  constexpr uint32_t Red = 0xFFE02020u;
  auto* Cube = Create<TolCube>(Form);
  Cube->Position()->SetX(2);
  Cube->SetWidth(2);
  Cube->SetHeight(2);
  Cube->SetDepth(2);
  Cube->Material()->SetDiffuseColor(Red);
  Cube->Material()->SetLighting(false);
  auto Picture = [this] {
    Paint();
    std::vector<uint32_t> P;
    for (int32_t Y = 0; Y < 300; ++Y)
      for (int32_t X = 0; X < 400; ++X) P.push_back(Win()->Pixel(X, Y));
    return P;
  };
  Cube->SetParent(World);
  const std::vector<uint32_t> Inside = Picture();
  // Right of the layer, the cube 2 units across seen from 10 away covers thousands of pixels.
  EXPECT_GT(std::count(Inside.begin(), Inside.end(), Red), 5000);
  Cube->SetParent(nullptr);
  Scene->AddObject(Cube);
  const std::vector<uint32_t> AsRoot = Picture();
  int Differ = 0;
  for (size_t I = 0; I < Inside.size(); ++I) Differ += AsRoot[I] != Inside[I];
  EXPECT_EQ(Differ, 0);
}

}  // namespace
