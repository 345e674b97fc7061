// Scenes being designed, in real windows with real pointer input (xdotool): a click selects an object
// and the window shows its frame and grips (or the 3D gizmo), a drag moves it with snapping, each grip
// resizes it, Ctrl+click adds further objects, and the design menu, opened with the right button and
// walked with the pointer, inserts an object. The designer hook records what the scenes tell it.
#include <cmath>
#include <string>
#include <vector>

#include "controls2d/layouts.h"
#include "engine2d/designer.h"
#include "engine2d/shapes.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "render3d/object_layer.h"
#include "render3d/render3d_module.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/design_handle_probe.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"
#include "tests/recording_designer.h"
#include "tests/scope_guards.h"

namespace {

using TDesigner2D = TRecordingDesigner<TpxDesigner, TpxObject>;
using TDesigner3D = TRecordingDesigner<TolDesigner, TolObject>;

// Pointer moves and clicks at points of a window's client area, whose top-left shows at Origin.
struct TPointer {
  GtkWidget* Window;
  TPoint Origin;
  TAim At(int X, int Y) const { return TAim{Window, TPoint{Origin.X + X, Origin.Y + Y}}; }
  ::testing::AssertionResult MoveTo(int X, int Y) const { return PointerTo(At(X, Y)); }
  // Presses at (X, Y), moves to (X2, Y2) in steps, and releases there.
  ::testing::AssertionResult Drag(int X, int Y, int X2, int Y2, const std::string& Keys = {}) const {
    std::vector<TAim> Path;
    for (int I = 0; I <= 4; ++I) Path.push_back(At(X + (X2 - X) * I / 4, Y + (Y2 - Y) * I / 4));
    return DragThrough(Path, Keys);
  }
  ::testing::AssertionResult Click(int X, int Y, int Button = 1, const std::string& Keys = {}) const {
    ::testing::AssertionResult Done = MoveTo(X, Y);
    if (Done && !Keys.empty() && !XDoTool("keydown " + Keys)) Done = ::testing::AssertionFailure() << "xdotool keydown";
    if (Done) Done = ClickAt(At(X, Y), Button);
    if (!Keys.empty() && !XDoTool("keyup " + Keys) && Done) Done = ::testing::AssertionFailure() << "xdotool keyup";
    return Done;
  }
};

bool Near(uint32_t A, uint32_t B, int Tolerance) {
  for (int S : {0, 8, 16})
    if (std::abs(Channel(A, S) - Channel(B, S)) > Tolerance) return false;
  return true;
}

int Count(const std::vector<std::string>& Log, const std::string& E) {
  return static_cast<int>(std::count(Log.begin(), Log.end(), E));
}

// A designed 2D scene: a layout root with two rectangles and a box that can take them.
struct TDesignForm2D {
  TDesigner2D* Designer = new TDesigner2D();
  TSceneForm F;
  TpxRectangle* A;
  TpxRectangle* B;
  TpxRectangle* Box;
  explicit TDesignForm2D(const std::string& Caption)
      : F((SetDesigner(Designer), Caption), TRect{60, 60, 60 + 420, 60 + 300}, true) {
    A = F.Add<TpxRectangle>(40, 40, 100, 60, "#FFE04040");
    A->SetName("A");
    B = F.Add<TpxRectangle>(60, 180, 80, 60, "#FF40C040");
    B->SetName("B");
    Box = F.Add<TpxRectangle>(240, 40, 150, 200, "#FFD0D0D0");
    Box->SetName("Box");
  }
  ~TDesignForm2D() {
    Free(F.Form);
    F.Form = nullptr;
    SetDesigner(nullptr);
    Free(Designer);
  }
};

TEST(DesignWindow, A2DSelectionShowsItsFrameAndGripsAndTheMouseMovesAndResizesIt) {
  REQUIRE_DISPLAY();
  TDesignForm2D D("design 2d");
  D.F.ShowAndWait();
  const TPointer P{WindowOf(D.F.Form), D.F.Scene->ClientToScreen(TPoint{0, 0})};
  ASSERT_TRUE(P.Click(90, 70));
  ASSERT_TRUE(PumpUntil([&] { return D.F.Scene->GetSelected() == D.A; }));
  EXPECT_EQ(D.Designer->Log[0], "select A []");
  WaitDrawn();
  std::vector<uint32_t> Shot = Screenshot(P.Origin, 420, 300, "design2d_selected");
  // The dashed frame runs along the object's edge in the frame colour; the corner grips are white
  // circles outlined in it, and the rotation grip stands 10 above the top centre.
  int FramePixels = 0;
  for (int X = 44; X < 136; ++X) FramePixels += Shot[40 * 420 + X] == 0xFF1072C5u;
  EXPECT_GT(FramePixels, 20);
  EXPECT_EQ(Shot[100 * 420 + 140], 0xFFFFFFFFu) << "the bottom-right grip";
  EXPECT_EQ(Shot[30 * 420 + 90], 0xFFFFFFFFu) << "the rotation grip";

  // Hovering over a grip shows it red.
  ASSERT_TRUE(P.MoveTo(140, 100));
  WaitDrawn();
  EXPECT_EQ(Screenshot(P.Origin, 420, 300)[100 * 420 + 140], 0xFFFF0000u);

  // A drag moves A down by 79: its bottom edge comes to 1 above B's top (y 180) and snaps onto it.
  D.Designer->Log.clear();
  ASSERT_TRUE(P.Drag(90, 70, 90, 149));
  EXPECT_FLOAT_EQ(D.A->Position()->X(), 40);
  EXPECT_FLOAT_EQ(D.A->Position()->Y(), 120) << "the bottom edge (y 179) snapped onto B's top (180)";
  EXPECT_EQ(Count(D.Designer->Log, "modified"), 1);

  // Each grip resizes: dragged by (+6, +8) from where it is, it moves the sides it stands on.
  D.A->SetBounds(40, 40, 100, 60);
  D.F.Scene->DesignEditor().SnapToLines = false;
  const struct {
    int GX, GY;
    TpxRect Bounds;
  } Grips[] = {
      {40, 40, {46, 48, 140, 100}}, {140, 40, {40, 48, 146, 100}}, {40, 100, {46, 40, 140, 108}},
      {140, 100, {40, 40, 146, 108}}, {90, 40, {40, 48, 140, 100}}, {90, 100, {40, 40, 140, 108}},
      {40, 70, {46, 40, 140, 100}}, {140, 70, {40, 40, 146, 100}},
  };
  for (const auto& G : Grips) {
    D.A->SetBounds(40, 40, 100, 60);
    PumpFor(30);
    ASSERT_TRUE(P.Drag(G.GX, G.GY, G.GX + 6, G.GY + 8));
    const TpxRect R{D.A->Position()->X(), D.A->Position()->Y(), D.A->Position()->X() + D.A->Width(),
                    D.A->Position()->Y() + D.A->Height()};
    EXPECT_EQ(R, G.Bounds) << "grip at " << G.GX << "," << G.GY;
    EXPECT_EQ(D.F.Scene->GetSelected(), D.A);
  }

  // Ctrl+click adds B as a further object; the designer hears of both.
  D.Designer->Log.clear();
  ASSERT_TRUE(P.Click(80, 200, 1, "ctrl"));
  ASSERT_TRUE(PumpUntil([&] { return !D.Designer->Log.empty(); }));
  EXPECT_EQ(D.Designer->Log.back(), "select A [B]");
  EXPECT_EQ(D.F.Scene->GetSelected(), D.A);

  // An Alt-drag over the box shows its caption and places A into it.
  D.F.Scene->DesignEditor().SnapToLines = true;
  ASSERT_TRUE(PressAt(P.At(90, 70)));
  for (int I = 1; I <= 4; ++I) ASSERT_TRUE(P.MoveTo(90 + I * 50, 70 + I * 10));
  WaitDrawn();
  Shot = Screenshot(P.Origin, 420, 300, "design2d_place_target");
  EXPECT_EQ(D.F.Scene->GetDesignPlaceObject(), D.Box);
  EXPECT_EQ(Shot[22 * 420 + 241], 0xFF5B91DEu) << "the caption box above the target";
  ASSERT_TRUE(XDoTool("keydown alt"));
  ASSERT_TRUE(P.MoveTo(291, 111));
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(XDoTool("keyup alt"));
  ASSERT_TRUE(PumpUntil([&] { return D.A->Parent() == D.Box; }));
}

TEST(DesignWindow, TheRightButtonOpensTheDesignMenuWhichInsertsAnObjectWhereItOpened) {
  REQUIRE_DISPLAY();
  TDesignForm2D D("design 2d menu");
  D.F.ShowAndWait();
  const TPointer P{WindowOf(D.F.Form), D.F.Scene->ClientToScreen(TPoint{0, 0})};
  ASSERT_TRUE(P.Click(300, 100));
  ASSERT_TRUE(PumpUntil([&] { return D.F.Scene->GetSelected() == D.Box; }));
  D.Designer->Log.clear();
  ASSERT_TRUE(P.Click(280, 120, 3));
  ASSERT_TRUE(ChooseFromMenu({"Add object", "Shapes", "Ellipse"}));
  ASSERT_TRUE(PumpUntil([&] { return D.Box->GetChildrenCount() == 1; }));
  auto* E = As<TpxEllipse>(D.Box->GetChild(0));
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->Name(), "Ellipse1");
  EXPECT_EQ(D.F.Scene->GetSelected(), E);
  // Placed where the menu opened: (280, 120) in the scene is (40, 80) in the box.
  EXPECT_FLOAT_EQ(E->Position()->X(), 40);
  EXPECT_FLOAT_EQ(E->Position()->Y(), 80);
  EXPECT_EQ(D.Designer->Log, (std::vector<std::string>{"select Box []", "name TpxEllipse", "select Ellipse1 []",
                                                       "modified"}));
  WaitDrawn();
  Screenshot(P.Origin, 420, 300, "design2d_inserted");
}

// A designed 3D scene: a root dummy with a light, an orange cube and a blue one beside it.
struct TDesignForm3D {
  TDesigner3D* Designer = new TDesigner3D();
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolDummy* Root = nullptr;
  TolCube* A = nullptr;
  TolCube* B = nullptr;
  explicit TDesignForm3D(const std::string& Caption) {
    StartModule(Render3DModule);
    Designer3D = Designer;
    Scene = DesignedScene<TolScene>(Form, TRect{60, 60, 540, 380});
    Form->SetCaption(Caption);
    Root = Create<TolDummy>(Form);
    Root->SetName("Root1");
    Scene->AddObject(Root);
    auto* Light = Create<TolLight>(Form);
    Light->SetParent(Root);
    Light->RotateAngle()->SetX(-60);
    A = Cube("Cube1", -2, 0xFFD06030);
    B = Cube("Cube2", 2.5f, 0xFF3060D0);
  }
  TolCube* Cube(const std::string& Name, float X, TolColor Colour) {
    auto* C = Create<TolCube>(Form);
    C->SetName(Name);
    C->SetParent(Root);
    C->SetWidth(2);
    C->SetHeight(2);
    C->SetDepth(2);
    C->Position()->SetX(X);
    C->Material()->SetDiffuseColor(Colour);
    return C;
  }
  ~TDesignForm3D() {
    Free(Form);
    Designer3D = nullptr;
    Free(Designer);
  }
  // Where the scene shows O along the window's middle row, as a press finds it.
  int Column(TolVisualObject* O, int Y) const {
    int First = -1, Last = -1;
    for (int X = 0; X < Scene->Width(); ++X)
      if (Scene->ObjectByPoint(static_cast<float>(X), static_cast<float>(Y)) == O) {
        if (First < 0) First = X;
        Last = X;
      }
    return First < 0 ? -1 : (First + Last) / 2;
  }
  void Frame() {
    Scene->Invalidate();
    WaitDrawn();
  }
};

TEST(DesignWindow, A3DSelectionShowsItsGizmoAndTheMouseMovesResizesAndInserts) {
  REQUIRE_DISPLAY();
  TDesignForm3D D("design 3d");
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  ShowFormAndWait(D.Form, 100);
  const TPointer P{WindowOf(D.Form), D.Scene->ClientToScreen(TPoint{0, 0})};
  const int XA = D.Column(D.A, 160);
  ASSERT_GE(XA, 0);
  ASSERT_TRUE(P.Click(XA, 160));
  ASSERT_TRUE(PumpUntil([&] { return D.Scene->Selected() == D.A; }));
  EXPECT_EQ(D.Designer->Log[0], "select Cube1 []");
  D.Frame();
  std::vector<uint32_t> Shot = Screenshot(P.Origin, 480, 320, "design3d_gizmo");
  // The gizmo's edges and handles are drawn in their own colours, unlit.
  int Edge = 0, Turn = 0;
  for (uint32_t C : Shot) {
    Edge += C == 0xFF5B91DEu;
    Turn += C == 0xFF5BDE91u;
  }
  EXPECT_GT(Edge, 50);
  EXPECT_GT(Turn, 20);

  // A second press on the selection drags it in the XoY plane: one report at the release.
  D.Designer->Log.clear();
  ASSERT_TRUE(P.Drag(XA, 160, XA - 40, 150));
  EXPECT_LT(D.A->Position()->X(), -2.5f);
  EXPECT_NEAR(D.A->Position()->Z(), 0, 1e-4);
  EXPECT_EQ(D.Designer->Log, std::vector<std::string>{"modified"});

  // The width and depth handle, dragged to the right, widens the cube.
  D.Frame();
  TPoint H;
  ASSERT_TRUE(FindDesignHandle(D.Scene, D.A, TolVector{1, -1, 1, 1}, H));
  ASSERT_TRUE(P.Drag(H.X, H.Y, H.X + 30, H.Y));
  EXPECT_GT(D.A->Width(), 2.3f);
  EXPECT_FLOAT_EQ(D.A->Height(), 2);

  // Ctrl+click on B keeps A selected and reports B as a further object.
  D.Frame();
  const int XB = D.Column(D.B, 160);
  ASSERT_GE(XB, 0);
  D.Designer->Log.clear();
  ASSERT_TRUE(P.Click(XB, 160, 1, "ctrl"));
  ASSERT_TRUE(PumpUntil([&] { return !D.Designer->Log.empty(); }));
  EXPECT_EQ(D.Designer->Log.back(), "select Cube1 [Cube2]");

  // The design menu, opened on the selection, adds a cube under it.
  D.Frame();
  const int XA2 = D.Column(D.A, 160);
  ASSERT_GE(XA2, 0);
  D.Designer->Log.clear();
  ASSERT_TRUE(P.Click(XA2, 160, 3));
  ASSERT_TRUE(ChooseFromMenu({"Add object", "Shapes", "Cube"}));
  ASSERT_TRUE(PumpUntil([&] { return D.A->GetChildrenCount() == 1; }));
  EXPECT_EQ(D.A->GetChild(0)->Name(), "Cube3");
  EXPECT_EQ(D.Designer->Log, (std::vector<std::string>{"name TolCube", "select Cube3 []", "modified"}));
  D.Frame();
  Screenshot(P.Origin, 480, 320, "design3d_inserted");
}

TEST(DesignWindow, AnObjectLayerEditsIts2DTreeWithTheMouseInsideTheDesigned3DScene) {
  REQUIRE_DISPLAY();
  StartModule(PnLayer3DModule);
  // The 2D designer is put down after the form has gone, however the test ends.
  const TOwned<TDesigner2D> D2(new TDesigner2D());
  SetDesigner(D2.get());
  const TAtScopeEnd No2DDesigner([] { SetDesigner(nullptr); });
  TDesignForm3D D("design layer");
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  // A GUI layer docked left: its buffer pixels are the window's.
  auto* Layer = Create<TolGUIObjectLayer>(D.Form);
  Layer->SetName("Layer1");
  Layer->SetParent(D.Root);
  Layer->SetWidth(200);
  Layer->SetLayerAlign(olLayerLeft);
  auto* A = Create<TpxRectangle>(D.Form);
  A->SetName("A");
  A->SetBounds(20, 40, 100, 50);
  A->Fill()->SetColor("#FFE04040");
  auto* B = Create<TpxRectangle>(D.Form);
  B->SetName("B");
  B->SetBounds(60, 200, 80, 40);
  B->Fill()->SetColor("#FF40C040");
  ShowFormAndWait(D.Form, 100);
  const TPointer P{WindowOf(D.Form), D.Scene->ClientToScreen(TPoint{0, 0})};
  // A first click selects the layer; one on its empty buffer makes the layout root that fills it.
  ASSERT_TRUE(P.Click(100, 150));
  ASSERT_TRUE(PumpUntil([&] { return D.Scene->Selected() == Layer; }));
  ASSERT_TRUE(P.Click(100, 150));
  ASSERT_TRUE(PumpUntil([&] { return Layer->GetRoot() != nullptr; }));
  TpxObject* Root = Layer->GetRoot();
  EXPECT_EQ(Root->ClassName(), "TpxLayout");
  EXPECT_EQ(Root->Name(), "Root2") << "Root1 is the 3D root of the same form";
  Root->AddObject(A);
  Root->AddObject(B);
  D.Frame();

  // A click selects A in the layer; the layer shows its frame and grips.
  D2->Log.clear();
  ASSERT_TRUE(P.Click(70, 65));
  ASSERT_TRUE(PumpUntil([&] { return Layer->GetSelected() == A; }));
  EXPECT_EQ(D2->Log, (std::vector<std::string>{"select A []", "modified"}));
  D.Frame();
  std::vector<uint32_t> Shot = Screenshot(P.Origin, 480, 320, "design_layer_selected");
  // The buffer reaches the window through a texture: its colours may be off by a step.
  int FramePixels = 0;
  for (int X = 24; X < 116; ++X) FramePixels += Near(Shot[40 * 480 + X], 0xFF1072C5u, 2);
  EXPECT_GT(FramePixels, 20);

  // A drag moves A down by 109: its bottom edge comes to 1 above B's top and snaps onto it.
  D2->Log.clear();
  ASSERT_TRUE(P.Drag(70, 65, 70, 174));
  EXPECT_NEAR(A->Position()->Y(), 150, 1e-3);
  EXPECT_EQ(Count(D2->Log, "modified"), 1);
  EXPECT_EQ(D.Scene->Selected(), Layer);

  // The bottom-right grip resizes; the design menu inserts an ellipse into A where it opened.
  Layer->DesignEditor().SnapToLines = false;
  ASSERT_TRUE(P.Drag(120, 200, 130, 210));
  EXPECT_NEAR(A->Width(), 110, 1e-3);
  EXPECT_NEAR(A->Height(), 60, 1e-3);
  D2->Log.clear();
  ASSERT_TRUE(P.Click(40, 170, 3));
  ASSERT_TRUE(ChooseFromMenu({"Add object", "Shapes", "Ellipse"}));
  ASSERT_TRUE(PumpUntil([&] { return A->GetChildrenCount() == 1; }));
  EXPECT_EQ(A->GetChild(0)->Name(), "Ellipse1");
  EXPECT_NEAR(A->GetChild(0)->AsVisualObject()->Position()->X(), 20, 1e-3);
  EXPECT_NEAR(A->GetChild(0)->AsVisualObject()->Position()->Y(), 20, 1e-3);
  D.Frame();
  Screenshot(P.Origin, 480, 320, "design_layer_inserted");
}

}  // namespace
