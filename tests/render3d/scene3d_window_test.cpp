// The 3D scene window without a display: its defaults and stream, the frames it shows (or its fill
// colour), repaint requests, real-time mode, the screen-layer layout, and the routing of mouse, wheel,
// keys, hints and drags to its objects. Windows are the headless widget set's, whose surfaces keep
// what the paints copied; the canvas is the Direct3D canvas on the OpenGL back end, or on the
// recording runtime where a device must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/application.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "host/utf.h"
#include "platform/d3d9/fake.h"
#include "render3d/canvas_directx.h"
#include "render3d/layers.h"
#include "render3d/render3d_module.h"
#include "scene3d/animation3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/component_text.h"
#include "tests/scene3d/recording_canvas3d.h"
#include "tests/scope_guards.h"
#include "tests/ways_out.h"

namespace {

// A cube that logs what reaches it.
class TCubeProbe : public TolCube {
  DECLARE_CLASS(TCubeProbe, TolCube)
 public:
  explicit TCubeProbe(TComponent* AOwner) : TolCube(AOwner) {}
  std::vector<std::string>* Log = nullptr;
  std::string Id;
  bool HandlesWheel = false;
  bool AcceptsDrops = false;
  TolDragObject Dropped;
  int Renders = 0;
  void Note(const std::string& S) {
    if (Log) Log->push_back(Id + " " + S);
  }
  void MouseDown(TMouseButton B, TShiftState S, float X, float Y, const TolVector& P, const TolVector& D) override {
    Note("down");
    TolCube::MouseDown(B, S, X, Y, P, D);
  }
  void MouseMove(TShiftState S, float X, float Y, float DX, float DY, const TolVector& P, const TolVector& D) override {
    Note("move");
    TolCube::MouseMove(S, X, Y, DX, DY, P, D);
  }
  void MouseUp(TMouseButton B, TShiftState S, float X, float Y, const TolVector& P, const TolVector& D) override {
    Note("up");
    TolCube::MouseUp(B, S, X, Y, P, D);
  }
  void MouseEnter() override {
    Note("enter");
    TolCube::MouseEnter();
  }
  std::function<void()> OnLeave;
  void MouseLeave() override {
    Note("leave");
    TolCube::MouseLeave();
    if (OnLeave) OnLeave();
  }
  void MouseWheel(TShiftState, int32_t Delta, bool& Handled) override {
    Note("wheel " + std::to_string(Delta));
    Handled = HandlesWheel;
  }
  void KeyDown(uint16_t& Key, char16_t& Ch, TShiftState S) override {
    Note("keydown " + std::to_string(Key) + " " + std::to_string(int(Ch)) + (S.Contains(ssCtrl) ? " ctrl" : ""));
  }
  void KeyUp(uint16_t& Key, char16_t& Ch, TShiftState S) override {
    Note("keyup " + std::to_string(Key) + " " + std::to_string(int(Ch)) + (S.Contains(ssCtrl) ? " ctrl" : ""));
  }
  void DragEnter(const TolDragObject& D, const TolPoint& P) override {
    Note("dragenter");
    TolCube::DragEnter(D, P);
  }
  void DragOver(const TolDragObject& D, const TolPoint& P, bool& Accept) override {
    Accept = AcceptsDrops;
    TolCube::DragOver(D, P, Accept);
  }
  void DragLeave() override {
    Note("dragleave");
    TolCube::DragLeave();
  }
  void DragDrop(const TolDragObject& D, const TolPoint& P) override {
    Note("drop");
    Dropped = D;
    TolCube::DragDrop(D, P);
  }
  void Render() override {
    ++Renders;
    TolCube::Render();
  }
  void SetCanFocus() { SetCanFocused(true); }
};

// A canvas that keeps the clip each frame was drawn with (none: the whole window).
class TClipCanvas : public TRecordingCanvas3D {
  DECLARE_CLASS(TClipCanvas, TRecordingCanvas3D)
 public:
  using TRecordingCanvas3D::TRecordingCanvas3D;
  static inline std::vector<std::vector<TRect>> Clips;
  bool BeginScene() override {
    Clips.push_back(FrameClip());
    return TRecordingCanvas3D::BeginScene();
  }
};

// A layer placed by the scene's layout.
class TLayerProbe : public TolDummy, public IolScreenLayer {
  DECLARE_CLASS(TLayerProbe, TolDummy)
 public:
  explicit TLayerProbe(TComponent* AOwner) : TolDummy(AOwner) {}
  TolLayerAlign Align = olLayerNone;
  TolLayerAlign LayerAlign() const override { return Align; }
  // What reached it while its scene awaited the device: "prepare" or "draw", with the window's count
  // of paints begun then.
  std::vector<std::string> Calls;
  std::function<int()> Paints;
  void PrepareOnWindow() override { Calls.push_back("prepare " + std::to_string(Paints())); }
  void DrawOnWindow(IPaintTarget&) override { Calls.push_back("draw " + std::to_string(Paints())); }
};

// A form at (100, 100) with a 200 x 100 scene over its whole client area. The scene looks through a
// camera of its own at (0, -10, 0) along +Y; a root dummy carries the objects.
class SceneWindow3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
  }
  void TearDown() override {
    Free(Form);
    Settle();
  }

  void MakeForm(bool Show = true, bool Transparent = false) {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 200, 100);
    Scene = Create<TolScene>(Form);
    Scene->SetTransparency(Transparent);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Scene->SetUsingDesignCamera(false);
    Scene->SetFillColor("#FF203040");
    Camera = Create<TolCamera>(Form);
    Scene->AddObject(Camera);
    Scene->SetCamera(Camera);
    Root = Create<TolDummy>(Form);
    Scene->AddObject(Root);
    if (Show) {
      Form->Show();
      Settle();
    }
  }
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }
  TCubeProbe* Cube(const std::string& Id, float X, float Y, float Z, float Size = 1, TolObject* Parent = nullptr) {
    auto* C = Create<TCubeProbe>(Form);
    C->Id = Id;
    C->Log = &Log;
    C->SetParent(Parent ? Parent : Root);
    C->Position()->SetPoint(MakePoint3D(X, Y, Z));
    C->SetWidth(Size);
    C->SetHeight(Size);
    C->SetDepth(Size);
    return C;
  }
  THeadlessWindow* Win() const { return Widgets->WindowOf(Scene); }
  void Paint() {
    Scene->Invalidate();
    Settle();
  }
  bool Saw(const std::string& Entry) const { return std::find(Log.begin(), Log.end(), Entry) != Log.end(); }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolCamera* Camera = nullptr;
  TolDummy* Root = nullptr;
  std::vector<std::string> Log;
};

// ---------------------------------------------------------------------------------------------
// Defaults, the tree, the stream

TEST_F(SceneWindow3D, ANewSceneHasItsDefaultsAndADesignRigThatIsNeverStored) {
  TolScene* S = Create<TolScene>(nullptr);
  EXPECT_EQ(S->GetFillColor(), "#FF303030");
  EXPECT_EQ(S->GetAmbientColor(), "#FF202020");
  EXPECT_TRUE(S->Lighting());
  EXPECT_TRUE(S->UsingDesignCamera());
  EXPECT_EQ(S->Quality(), olLowQuality);
  EXPECT_EQ(S->Width(), 100);
  // The rig: two roots (the turning dummy and the grid) and two objects below the first.
  ASSERT_EQ(S->GetRootCount(), 2);
  EXPECT_EQ(S->DesignCamera()->Parent(), S->DesignCameraX());
  EXPECT_EQ(S->DesignCameraX()->Parent(), S->DesignCameraZ());
  EXPECT_EQ(S->DesignCameraX()->RotateAngle()->X(), 20);
  EXPECT_EQ(S->DesignCamera()->Position()->GetPoint(), MakePoint3D(0, -20, 0));
  EXPECT_FALSE(S->DesignGrid()->Visible());
  EXPECT_EQ(S->GetRoot(), nullptr);  // the rig is locked

  auto* A = Create<TolCube>(nullptr);
  auto* B = Create<TolCube>(nullptr);
  S->AddObject(A);
  S->AddObject(B);
  EXPECT_EQ(S->GetRoot(), B);
  B->SetLocked(true);
  EXPECT_EQ(S->GetRoot(), A);  // a trailing locked root is passed over

  const std::string T = ComponentText(S);
  for (const char* Has : {"FillColor = '#FF303030'", "DesignCameraPos = -20", "DesignCameraZAngle = 0",
                          "DesignCameraXAngle = 20", "DesignSnapGridShow = True", "DesignSnapToGrid = False",
                          "DesignSnapToLines = True", "object TolCube"})
    EXPECT_NE(T.find(Has), std::string::npos) << Has << " in\n" << T;
  for (const char* HasNot : {"TolDummy", "TolGrid", "TolCamera"}) EXPECT_EQ(T.find(HasNot), std::string::npos) << HasNot;
  Free(S);
}

TEST_F(SceneWindow3D, ReadingASceneMakesItsObjectsRootsAgain) {
  MakeForm(false);
  Create<TolCube>(Form)->SetParent(Root);
  Root->SetParent(nullptr);
  Scene->AddObject(Root);
  TMemoryStream Binary;
  {
    TWriter W(Binary);
    W.WriteRootComponent(Scene);
    W.FlushBuffer();
  }
  Binary.SetPosition(0);
  TolScene* Copy = Create<TolScene>(nullptr);
  {
    TReader R(Binary, 4096);
    R.OnSetName = [](TReader&, TComponent*, std::string& Name) { Name.clear(); };
    R.ReadRootComponent(Copy);
  }
  ASSERT_NE(Copy->GetRoot(), nullptr);
  EXPECT_EQ(Copy->GetRoot()->ClassName(), "TolDummy");
  EXPECT_EQ(Copy->GetRoot()->GetChildrenCount(), 1);
  EXPECT_EQ(Copy->GetRoot()->Scene(), Copy);
  Free(Copy);
}

// ---------------------------------------------------------------------------------------------
// Frames

TEST_F(SceneWindow3D, ThePaintShowsTheFrameTheCanvasReadBack) {
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  MakeForm();
  TCubeProbe* C = Cube("a", 0, 0, 0, 3);
  C->Material()->SetDiffuseColor(0xFFE02020);
  C->Material()->SetLighting(false);
  Paint();
  ASSERT_NE(Scene->GetCanvas(), nullptr);
  const uint32_t Corner = Win()->Pixel(2, 2), Middle = Win()->Pixel(100, 50);
  EXPECT_EQ(Corner, 0xFF203040u);  // the fill colour around the cube
  EXPECT_EQ(Middle, 0xFFE02020u);
  EXPECT_GT(C->Renders, 0);
}

TEST_F(SceneWindow3D, WithoutAFrameTheWindowShowsItsFillColourAndRecoversWithTheDevice) {
  // The recording runtime: its devices can be lost on cue; it clears targets and reads them back.
  TD3DFake Fake;
  ReleaseDirect3D();
  CreateDirect3D(Fake.EntryPoints());
  // The form's canvas holds a device of the fake: the form goes before the fake does, and the real
  // runtime comes back, however the test ends.
  const TAtScopeEnd RealRuntime([this] {
    Free(Form);
    Form = nullptr;
    ReleaseDirect3D();
    CreateDirect3D(D3DEntryPoints());
  });
  MakeForm();
  Scene->SetFillColor("#FF804020");
  Paint();
  EXPECT_EQ(Win()->Pixel(10, 10), 0xFF804020u);
  const size_t ReadBacks = Fake.CallsOf("GetRenderTargetData").size();
  EXPECT_GT(ReadBacks, 0u);

  // Lost while the window is resized: no frame, the fill colour, no crash.
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceLost;
  Form->SetBounds(100, 100, 240, 120);
  Settle();
  Scene->SetFillColor("#FF102030");
  Paint();
  EXPECT_EQ(Win()->Pixel(230, 110), 0xFF102030u);
  EXPECT_EQ(Fake.CallsOf("GetRenderTargetData").size(), ReadBacks);
  // Back: the next paint resets the device and shows a frame again.
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceNotReset;
  Scene->SetFillColor("#FF406080");
  Paint();
  EXPECT_GT(Fake.CallsOf("GetRenderTargetData").size(), ReadBacks);
  EXPECT_EQ(Win()->Pixel(230, 110), 0xFF406080u);
  const uint32_t* Bits = nullptr;
  int32_t Stride = 0;
  ASSERT_TRUE(Scene->GetCanvas()->LockFrame(Bits, Stride));
  Scene->GetCanvas()->UnlockFrame();
  EXPECT_EQ(Scene->GetCanvas()->Width(), 240);
}

TEST_F(SceneWindow3D, WithoutACanvasClassTheSceneShowsItsFillColourAndIgnoresInput) {
  const TScopedGlobal NoCanvas(DefaultCanvasClass3D, nullptr);
  MakeForm();
  TCubeProbe* C = Cube("a", 0, 0, 0, 3);
  Paint();
  EXPECT_EQ(Scene->GetCanvas(), nullptr);
  EXPECT_EQ(Win()->Pixel(100, 50), 0xFF203040u);
  Scene->WMMouseDown(mbLeft, {}, 100, 50);
  Scene->WMMouseUp(mbLeft, {}, 100, 50);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(C->Renders, 0);
}

// While the device opens, the window shows the fill colour with the screen layers drawn as the device
// draws them (an opaque layer's pixels as they are, a half-transparent one's colour weighted by its
// alpha over what lies beneath) and nothing of the camera's view; OnPainted waits for the first whole
// frame, which comes as soon as the scene is told the device is there, with the layers where they were.
// Nothing wakes the loop meanwhile to look for the device.
TEST_F(SceneWindow3D, WhileTheDeviceOpensTheWindowShowsItsScreenLayersThenTheWholeFrame) {
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  MakeForm(false);
  Scene->AwaitDevice();
  int Painted = 0;
  Scene->OnPainted = [&Painted](TObject*) { ++Painted; };
  TCubeProbe* C = Cube("a", 0, 0, 0, 2);
  C->Material()->SetDiffuseColor(0xFFE02020);
  C->Material()->SetLighting(false);
  auto* DepthOff = Create<TolDummy>(Form);
  DepthOff->SetParent(Root);
  DepthOff->OnPaint = [](TObject*, TolCanvas* Canvas) { Canvas->SetState(olStateZTestOff); };
  // Left a half-transparent white layer, right an opaque green one, each 40 x 100 (the client's height).
  struct TCase {
    TolLayerAlign Align;
    uint32_t Pixel;
    int32_t X;       // a window column the layer covers
    uint32_t Shown;  // over the fill #FF203040
  } Cases[] = {
      // Each channel 0x80 * 0x80 / 255 = 0x40, plus the fill's channel times 0x7F / 255 (red 0x20 gives
      // 0x10, green 0x30 0x18, blue 0x40 0x20).
      {olLayerLeft, 0x80808080u, 20, 0xFF505860u},
      {olLayerRight, 0xFF10A010u, 170, 0xFF10A010u},
  };
  for (const TCase& K : Cases) {
    auto* Layer = Create<TolBufferLayer>(Form);
    Layer->SetProjection(olProjectionScreen);
    Layer->SetParent(Root);
    Layer->SetWidth(40);
    Layer->SetHeight(100);
    Layer->SetLayerAlign(K.Align);
    Layer->BeforePaint();
    uint32_t* P = nullptr;
    TolBitmap* B = Layer->GetBuffer();
    ASSERT_TRUE(B->Map(P, true));
    std::fill(P, P + B->Width() * B->Height(), K.Pixel);
    B->Unmap();
  }
  Form->Show();
  Settle();
  const uint64_t Fires = Loop->TimerFires();
  Loop->Advance(1000);
  EXPECT_EQ(Loop->TimerFires(), Fires);
  EXPECT_EQ(Scene->GetCanvas(), nullptr);
  EXPECT_EQ(Win()->Pixel(100, 50), 0xFF203040u);  // the fill colour where the cube will be
  EXPECT_EQ(C->Renders, 0);
  EXPECT_EQ(Painted, 0);
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.X);
    EXPECT_EQ(Win()->Pixel(K.X, 50), K.Shown);
  }

  Scene->DeviceOpened();
  Settle();
  ASSERT_NE(Scene->GetCanvas(), nullptr);
  EXPECT_EQ(Win()->Pixel(100, 50), 0xFFE02020u);
  EXPECT_EQ(Painted, 1);
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.X);
    // The colour; the window is opaque, so the alpha the device leaves shows nothing.
    const uint32_t Frame = Win()->Pixel(K.X, 50);
    for (int Shift = 0; Shift < 24; Shift += 8)
      EXPECT_NEAR(int((Frame >> Shift) & 0xFF), int((K.Shown >> Shift) & 0xFF), 1) << Shift;
  }
  Free(Form);
  Form = nullptr;
}

// The layers make ready what they show once, as soon as the window is shown (with a display, the first
// paint comes when the window is mapped, after that; here paints are queued as the window is made, and
// come first); once the device is there, no more.
TEST_F(SceneWindow3D, WhileTheDeviceOpensTheScreenLayersAreMadeReadyBeforeTheFirstPaint) {
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  MakeForm(false);
  Scene->AwaitDevice();
  auto* Layer = Create<TLayerProbe>(Form);
  Layer->SetParent(Root);
  Layer->SetProjection(olProjectionScreen);
  Layer->Align = olLayerLeft;
  Layer->Paints = [this] { return Win() ? Win()->PaintCount : -1; };
  Form->Show();
  Settle();
  EXPECT_EQ(Layer->Calls, (std::vector<std::string>{"draw 1", "prepare 1"}));
  Scene->DeviceOpened();
  Settle();
  ASSERT_NE(Scene->GetCanvas(), nullptr);
  Paint();
  EXPECT_EQ(Layer->Calls.size(), 2u);
  Free(Form);
  Form = nullptr;
}

TEST_F(SceneWindow3D, RepaintRequestsMergeIntoOneFrame) {
  MakeForm();
  TCubeProbe* C = Cube("a", 0, 0, 0);
  Settle();
  C->Renders = 0;
  for (int I = 0; I < 10; ++I) C->Repaint();
  Settle();
  EXPECT_EQ(C->Renders, 1);
  // Disabled updates draw nothing; enabling draws nothing by itself.
  Scene->DisableUpdate();
  C->Repaint();
  Paint();
  EXPECT_EQ(C->Renders, 1);
  Scene->EnableUpdate();
  Settle();
  EXPECT_EQ(C->Renders, 1);
  Free(Form);

  // A transparent scene on a form draws its frames through its own message, merged the same way.
  MakeForm(true, true);
  C = Cube("b", 0, 0, 0);
  Settle();
  C->Renders = 0;
  const int Layered = Widgets->WindowOf(Form)->PaintCount;
  for (int I = 0; I < 10; ++I) C->Repaint();
  Settle();
  EXPECT_EQ(C->Renders, 1);
  EXPECT_EQ(Widgets->WindowOf(Form)->PaintCount, Layered + 1);
}

// Freeing a shown subtree asks for one paint, whatever its size, as does freeing a root; taking out an
// object the scene does not hold among its roots asks for none.
TEST_F(SceneWindow3D, AFreedSubtreeAsksForOnePaintAndAnObjectTheSceneDoesNotHoldForNone) {
  MakeForm();
  auto Group = [this](TolObject* Parent) {
    auto* G = Create<TolDummy>(Form);
    if (Parent)
      G->SetParent(Parent);
    else
      Scene->AddObject(G);
    for (int I = 0; I < 20; ++I) Cube("c", float(I), 0, 0, 1, G);
    Settle();
    return G;
  };
  const int Roots = Scene->GetRootCount();
  TolDummy* Inner = Group(Root);
  ASSERT_TRUE(Win()->Invalid.empty());
  Scene->RemoveObject(Create<TolCube>(Form));  // nobody's
  Scene->RemoveObject(Inner->GetChild(0));     // in the tree, not a root
  EXPECT_TRUE(Win()->Invalid.empty());
  EXPECT_EQ(Inner->GetChildrenCount(), 20);
  Free(Inner);
  EXPECT_EQ(Win()->Invalid.size(), 1u);
  Settle();
  TolDummy* Outer = Group(nullptr);
  ASSERT_TRUE(Win()->Invalid.empty());
  Free(Outer);
  EXPECT_EQ(Win()->Invalid.size(), 1u);
  Settle();
  EXPECT_EQ(Scene->GetRootCount(), Roots);
}

// However many parts the window asks for, the frame is drawn in at most four rectangles, which cover
// every part asked for.
TEST_F(SceneWindow3D, AFrameIsDrawnInFewRectanglesThatCoverEveryPartAskedFor) {
  const TScopedGlobal ClipCanvas(DefaultCanvasClass3D, CanvasClassOf3D<TClipCanvas>());
  MakeForm();
  auto Grid = [](int32_t Size, int32_t Step) {
    std::vector<TRect> R;
    for (int32_t Y = 0; Y + Size <= 100; Y += Step)
      for (int32_t X = 0; X + Size <= 200; X += Step) R.push_back(TRect{X, Y, X + Size, Y + Size});
    return R;
  };
  auto Scattered = [] {
    std::vector<TRect> R;
    uint32_t Seed = 7;
    auto Next = [&Seed](int32_t Below) {
      Seed = Seed * 1103515245u + 12345u;
      return int32_t(Seed >> 16) % Below;
    };
    for (int I = 0; I < 300; ++I) {
      const int32_t X = Next(190), Y = Next(90);
      R.push_back(TRect{X, Y, X + 1 + Next(10), Y + 1 + Next(10)});
    }
    return R;
  };
  const struct {
    const char* Asked;
    std::vector<TRect> Parts;
    size_t Most;  // rectangles the frame may be drawn in
  } Cases[] = {
      // Two far apart: merged they would waste most of the window.
      {"two corners", {TRect{0, 0, 10, 10}, TRect{190, 90, 200, 100}}, 2},
      {"one part asked for a thousand times", std::vector<TRect>(1000, TRect{20, 30, 60, 50}), 1},
      {"a grid of 5 x 5 squares every 20 pixels", Grid(5, 20), 4},
      {"300 scattered", Scattered(), 4},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Asked);
    TClipCanvas::Clips.clear();
    for (const TRect& R : C.Parts) Scene->InvalidateRect(R);
    Settle();
    ASSERT_EQ(TClipCanvas::Clips.size(), 1u);
    const std::vector<TRect> Clip = TClipCanvas::Clips[0];
    EXPECT_LE(Clip.size(), C.Most);
    auto Drawn = [&Clip](int32_t X, int32_t Y) {
      return Clip.empty() || std::any_of(Clip.begin(), Clip.end(), [X, Y](const TRect& R) {
               return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
             });
    };
    int Missed = 0;
    for (const TRect& R : C.Parts)
      for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        for (int32_t X = R.Left; X < R.Right; ++X) Missed += !Drawn(X, Y);
    EXPECT_EQ(Missed, 0);
  }
}

// A change of an object drawn through the camera redraws the window less what an opaque screen layer,
// drawn after everything beneath it, covered in the last frame; the window then shows what a whole
// frame shows. The layer's own change asks for its part only.
TEST_F(SceneWindow3D, AChangeInTheViewRedrawsOnlyWhatOpaqueLayersLeave) {
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  MakeForm();
  TCubeProbe* C = Cube("a", 0, 0, 0, 2);
  C->Material()->SetDiffuseColor(0xFFE02020);
  C->Material()->SetLighting(false);
  auto* DepthOff = Create<TolDummy>(Form);
  DepthOff->SetParent(Root);
  DepthOff->OnPaint = [](TObject*, TolCanvas* Canvas) { Canvas->SetState(olStateZTestOff); };
  auto* Layer = Create<TolBufferLayer>(Form);
  Layer->SetProjection(olProjectionScreen);
  Layer->SetParent(Root);
  Layer->SetWidth(60);
  Layer->SetLayerAlign(olLayerRight);
  Paint();
  auto Fill = [Layer](uint32_t Color) {
    uint32_t* P = nullptr;
    TolBitmap* B = Layer->GetBuffer();
    ASSERT_TRUE(B->Map(P, true));
    std::fill(P, P + B->Width() * B->Height(), Color);
    B->Unmap();
  };
  auto Pixels = [this] {
    std::vector<uint32_t> All;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 200; ++X) All.push_back(Win()->Pixel(X, Y));
    return All;
  };
  Fill(0x80102030);  // not opaque: no cover
  Paint();
  EXPECT_TRUE(Scene->Covers().empty());
  Fill(0xFF10A010);
  Paint();
  ASSERT_EQ(Scene->Covers(), (std::vector<TRect>{TRect{140, 0, 200, 100}}));

  for (float X : {1.5f, 3.0f, 0.5f}) {
    SCOPED_TRACE(X);
    C->Position()->SetX(X);
    Settle();
    EXPECT_EQ(Win()->LastPaintRects, (std::vector<TRect>{TRect{0, 0, 140, 100}}));
    const std::vector<uint32_t> Partial = Pixels();
    Paint();
    EXPECT_EQ(Pixels(), Partial);
  }
  EXPECT_EQ(Win()->Pixel(170, 50), 0xFF10A010u);
  EXPECT_EQ(Win()->Pixel(100, 50), 0xFFE02020u);

  // Hidden, the layer no longer covers: the next change redraws the whole window.
  Layer->SetVisible(false);
  Settle();
  EXPECT_TRUE(Scene->Covers().empty());
  EXPECT_EQ(Win()->Pixel(170, 50), 0xFF203040u);
}

// ---------------------------------------------------------------------------------------------
// Real time

TEST_F(SceneWindow3D, RealTimeRendersFromTheIdleEventAndCountsFrames) {
  MakeForm();
  TCubeProbe* C = Cube("a", 0, 0, 0);
  int Ticks = 0;
  C->OnTick = [&](TObject*, float, float) { ++Ticks; };
  Settle();
  Scene->SetRealTime(true);
  ASSERT_TRUE(static_cast<bool>(Application->OnIdle));
  C->Renders = 0;
  // Twelve frames 0.11 seconds apart: the first starts the clock, the eleventh passes one second
  // (ten steps, 1.1 s) and counts its eleven frames.
  for (int I = 0; I < 12; ++I) {
    Loop->Advance(110);
    bool Done = true;
    Application->OnIdle(Application, Done);
    EXPECT_FALSE(Done);
  }
  EXPECT_EQ(Ticks, 12);
  EXPECT_EQ(C->Renders, 12);
  EXPECT_NEAR(Scene->DeltaTime(), 0.11f, 1e-4f);
  EXPECT_NEAR(Scene->Fps(), 11 / 1.1f, 0.01f);
  // The paints that follow only show those frames.
  Settle();
  EXPECT_EQ(C->Renders, 12);

  // Switched off, the handler stays but does nothing; a freed scene takes it away.
  Scene->SetRealTime(false);
  bool Done = false;
  Application->OnIdle(Application, Done);
  EXPECT_TRUE(Done);
  Free(Form);
  Form = nullptr;
  EXPECT_FALSE(static_cast<bool>(Application->OnIdle));

  // A scene being designed leaves the idle event alone.
  TolScene* Designed = Create<TolScene>(nullptr);
  Designed->SetDesigning(true);
  TolScene* Check = Create<TolScene>(Designed);
  Check->SetRealTime(true);
  EXPECT_TRUE(Check->RealTime());
  EXPECT_FALSE(static_cast<bool>(Application->OnIdle));
  Free(Designed);
}

// Five days after the clock's origin a millisecond count no longer fits a single's 24 bits: each frame
// still steps by exactly what the clock moved.
TEST_F(SceneWindow3D, RealTimeFramesStepByTheClockAfterDaysOfUptime) {
  constexpr uint64_t FiveDays = 5ull * 24 * 3600 * 1000;
  THeadlessEventLoop Late(FiveDays);
  TEventLoopScope LateScope(&Late);
  TolScene* S = Create<TolScene>(nullptr);
  S->RealTimeFrame();
  const struct {
    uint64_t StepMs;
    float Delta;
  } Steps[] = {{16, 0.016f}, {1, 0.001f}, {17, 0.017f}, {33, 0.033f}, {7, 0.007f}};
  for (const auto& Step : Steps) {
    Late.Advance(Step.StepMs);
    S->RealTimeFrame();
    EXPECT_FLOAT_EQ(S->DeltaTime(), Step.Delta) << Step.StepMs << " ms";
  }
  EXPECT_NEAR(S->Time(), 0.074, 1e-9);
  Free(S);
}

// An animation started while the scene runs in real time is carried by its frames; once real time
// is off the timer carries it on, one step per tick, and it finishes as on the timer.
TEST_F(SceneWindow3D, AnAnimationStartedInRealTimeGoesOnFromTheTimerAfterIt) {
  MakeForm();
  const auto Frame = [&](uint64_t Ms) {
    Loop->Advance(Ms);
    bool Done = true;
    Application->OnIdle(Application, Done);
  };
  Scene->SetRealTime(true);
  Frame(0);  // starts the scene's clock
  auto* A = Create<TolFloatAnimation>(Form);
  A->SetParent(Root);
  A->SetPropertyName("Position.Y");
  A->SetDuration(1);
  A->SetStopValue(1);
  int Finished = 0;
  A->OnFinish = [&](TObject*) { ++Finished; };
  A->Start();
  Frame(100);
  EXPECT_NEAR(Root->Position()->Y(), 0.1f, 1e-4f);
  Scene->SetRealTime(false);
  ASSERT_NE(AnimationTimer3D(), nullptr);
  EXPECT_EQ(AnimationTimer3D()->Animations(), std::vector<TAnimationCore*>{A});
  // 400 ms on the timer; the idle cycle no longer steps it.
  Frame(400);
  EXPECT_NEAR(Root->Position()->Y(), 0.5f, 0.02f);
  EXPECT_TRUE(A->Running());
  Loop->Advance(600);
  EXPECT_EQ(Root->Position()->Y(), 1);
  EXPECT_FALSE(A->Running());
  EXPECT_EQ(Finished, 1);
}

// A text whose size an animation moves draws from atlases shared by the sizes near its own while the
// animation runs; the frame in which it stops asks for a frame a little later, which shows the still look
// (the picture of a text at that size never moved), and then for none.
TEST_F(SceneWindow3D, ATextShowsItsStillLookOnceItsSizeAnimationEnds) {
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  const auto Text = [&](float Size) {
    MakeForm();
    auto* T = Create<TolText>(Form);
    T->SetParent(Root);
    T->Position()->SetPoint(MakePoint3D(0, -7, 0));
    T->SetText(u"Abc");
    T->Font()->SetSize(Size);
    T->Material()->SetDiffuseColor(0xFFFFFFFF);
    Paint();
    return T;
  };
  Text(50.3f);
  const std::vector<uint32_t> Still = Win()->Pixels;
  EXPECT_GT(std::count(Still.begin(), Still.end(), 0xFF203040u), 0);
  EXPECT_GT(std::count_if(Still.begin(), Still.end(), [](uint32_t P) { return P != 0xFF203040u; }), 200);
  Free(Form);
  Settle();

  TolText* T = Text(40);
  auto* A = Create<TolFloatAnimation>(Form);
  A->SetParent(T);
  A->SetPropertyName("Font.Size");
  A->SetStartValue(40);
  A->SetStopValue(50.3f);
  A->SetDuration(0.2f);
  A->Start();
  while (A->Running()) {
    Loop->Advance(16);
    Settle();
  }
  ASSERT_EQ(T->Font()->Size(), 50.3f);
  const int Painted = Win()->PaintCount;
  EXPECT_NE(Win()->Pixels, Still);  // the last frame of the animation, from a shared atlas
  Loop->Advance(99);
  Settle();
  EXPECT_EQ(Win()->PaintCount, Painted);
  Loop->Advance(1);
  Settle();
  EXPECT_EQ(Win()->PaintCount, Painted + 1);
  EXPECT_EQ(Win()->Pixels, Still);
  Loop->Advance(1000);
  Settle();
  EXPECT_EQ(Win()->PaintCount, Painted + 1);
}

// ---------------------------------------------------------------------------------------------
// Screen layers

TEST_F(SceneWindow3D, ScreenLayersArePlacedAlongTheEdgesInTheirOrder) {
  struct TCase {
    const char* Name;
    int W, H;
    struct TLayer {
      TolLayerAlign Align;
      float W, H, X, Y;      // before
      float EX, EY, EW, EH;  // after
    };
    std::vector<TLayer> Layers;
  } Cases[] = {
      // The one whose top edge is higher (centre 20, top 5) goes first; the other follows below it.
      {"two top layers", 300, 200,
       {{olLayerTop, 10, 40, 0, 100, 150, 50, 300, 40}, {olLayerTop, 10, 30, 0, 20, 150, 15, 300, 30}}},
      {"centre", 800, 600, {{olLayerCenter, 200, 100, 0, 0, 400, 300, 200, 100}}},
      {"left, then client in what is left", 300, 200,
       {{olLayerLeft, 50, 10, 0, 0, 25, 100, 50, 200}, {olLayerClient, 1, 1, 0, 0, 175, 100, 250, 200}}},
      {"most bottom before bottom", 100, 100,
       {{olLayerBottom, 10, 20, 0, 0, 50, 80, 100, 20}, {olLayerMostBottom, 10, 10, 0, 0, 50, 95, 100, 10}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TolScene* S = Create<TolScene>(nullptr);
    S->SetBounds(0, 0, C.W, C.H);
    auto* Top = Create<TolDummy>(nullptr);
    S->AddObject(Top);
    std::vector<TLayerProbe*> Made;
    for (const auto& L : C.Layers) {
      auto* P = Create<TLayerProbe>(nullptr);
      P->SetParent(Top);
      P->SetProjection(olProjectionScreen);
      P->Align = L.Align;
      P->SetWidth(L.W);
      P->SetHeight(L.H);
      P->Position()->SetPoint(MakePoint3D(L.X, L.Y, 0));
      Made.push_back(P);
    }
    S->Realign();
    for (size_t I = 0; I < Made.size(); ++I) {
      const auto& L = C.Layers[I];
      EXPECT_EQ(Made[I]->Position()->X(), L.EX) << I;
      EXPECT_EQ(Made[I]->Position()->Y(), L.EY) << I;
      EXPECT_EQ(Made[I]->Width(), L.EW) << I;
      EXPECT_EQ(Made[I]->Height(), L.EH) << I;
    }
    Free(S);
  }
}

// ---------------------------------------------------------------------------------------------
// Input

TEST_F(SceneWindow3D, APressGoesToTheNearestObjectAndEmptySpaceToTheRoot) {
  MakeForm();
  Root->SetHitTest(true);
  TCubeProbe* Far = Cube("far", 0, 2, 0);
  TCubeProbe* Near = Cube("near", 0, -2, 0);
  std::vector<std::string> Down;
  Root->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
    Down.push_back("root");
  };
  Scene->WMMouseDown(mbLeft, {}, 100, 50);
  Scene->WMMouseUp(mbLeft, {}, 100, 50);
  EXPECT_TRUE(Saw("near down") && Saw("near up"));
  EXPECT_FALSE(Saw("far down"));
  Scene->WMMouseDown(mbLeft, {}, 5, 5);
  EXPECT_EQ(Down, std::vector<std::string>{"root"});
  (void)Far;

  // A screen layer in front takes the press although the mesh is nearer the camera.
  auto* Layer = Create<TCubeProbe>(Form);
  Layer->Id = "layer";
  Layer->Log = &Log;
  Layer->SetProjection(olProjectionScreen);
  Layer->SetWidth(40);
  Layer->SetHeight(40);
  Layer->SetDepth(1);
  Layer->SetParent(Root);
  Layer->Position()->SetPoint(MakePoint3D(100, 50, 0));
  Log.clear();
  Scene->WMMouseDown(mbLeft, {}, 100, 50);
  EXPECT_TRUE(Saw("layer down"));
  EXPECT_FALSE(Saw("near down"));

  // A later root is asked first.
  TolDummy* Second = Create<TolDummy>(Form);
  Scene->AddObject(Second);
  Cube("later", 0, 5, 0, 1, Second);
  Free(Layer);
  Log.clear();
  Scene->WMMouseDown(mbLeft, {}, 100, 50);
  EXPECT_TRUE(Saw("later down"));
  EXPECT_FALSE(Saw("near down"));
  (void)Near;
}

TEST_F(SceneWindow3D, WithAllowDragAPressOnEmptySpaceMovesTheFormAndAGripResizesIt) {
  MakeForm();
  Scene->SetAllowDrag(true);
  Scene->WMMouseDown(mbLeft, {}, 10, 10);
  EXPECT_TRUE(Scene->Moving());
  Scene->WMMouseMove({}, 25, 17);
  EXPECT_EQ(Form->Left(), 115);
  EXPECT_EQ(Form->Top(), 107);
  Scene->WMMouseUp(mbLeft, {}, 25, 17);
  EXPECT_FALSE(Scene->Moving());

  // A size grip's press resizes the form by the pointer's steps.
  Scene->WMMouseDown(mbLeft, {}, 190, 90);
  Scene->WMMouseUp(mbLeft, {}, 190, 90);
  EXPECT_TRUE(Scene->StartFormResize());
  Scene->WMMouseMove({}, 200, 95);
  Scene->WMMouseMove({}, 230, 105);
  EXPECT_EQ(Form->Width(), 240);
  EXPECT_EQ(Form->Height(), 115);
  Scene->WMMouseUp(mbLeft, {}, 230, 105);
  EXPECT_FALSE(Scene->Resizing());
}

TEST_F(SceneWindow3D, HoverCaptureAndTheRelease) {
  MakeForm();
  TCubeProbe* A = Cube("a", -3, 0, 0, 2);
  TCubeProbe* B = Cube("b", 3, 0, 0, 2);
  A->SetAutoCapture(true);
  const int AX = 100 - 37, BX = 100 + 37;  // the cubes' centres on the window
  Scene->WMMouseMove({}, AX, 50);
  EXPECT_TRUE(A->IsMouseOver());
  EXPECT_EQ(Scene->Hovered(), A);
  Scene->WMMouseDown(mbLeft, {}, AX, 50);
  EXPECT_EQ(Scene->Captured(), A);
  // While A holds the mouse, B sees nothing and A gets the moves and the release.
  Log.clear();
  Scene->WMMouseMove({}, BX, 50);
  Scene->WMMouseUp(mbLeft, {}, BX, 50);
  EXPECT_EQ(Log, (std::vector<std::string>{"a move", "a up"}));
  EXPECT_EQ(Scene->Captured(), nullptr);
  EXPECT_FALSE(B->IsMouseOver());
  Scene->WMMouseMove({}, BX, 50);
  EXPECT_TRUE(Saw("a leave") && Saw("b enter"));
  // Out of the window: nothing stays hovered.
  Scene->WMMouseLeave();
  EXPECT_TRUE(Saw("b leave"));
  EXPECT_EQ(Scene->Hovered(), nullptr);
  Scene->WMMouseMove({}, BX, 50);
  // An object freed while hovered and captured leaves nothing behind.
  B->SetAutoCapture(true);
  Scene->WMMouseDown(mbLeft, {}, BX, 50);
  Free(B);
  EXPECT_EQ(Scene->Hovered(), nullptr);
  EXPECT_EQ(Scene->Captured(), nullptr);
  Scene->WMMouseMove({}, 5, 5);
  Scene->WMMouseUp(mbLeft, {}, 5, 5);
}

// Every way out of the scene (tests/ways_out.h), for a subtree at any depth: the scene lets go of the
// capture, the hover and the focus inside it and gives the window's mouse back; the object hears that the
// pointer left it (and that it lost the focus: it reads neither hovered nor focused) and names the scene no
// longer. Nothing typed, moved, pressed or turned in the old window reaches it. In another scene, where it
// goes or is put, a click focuses it and keys reach it; the form is freed cleanly after it. Before each
// row, the root holds Holder, which holds the cube P in the middle of the view; P is hovered, holds the
// capture and is focused. The other scene, on the same form, looks through a camera like this one's.
TEST_F(SceneWindow3D, EveryWayOutOfTheSceneTakesItsLinksAlong) {
  for (const TWayOut<TolObject>& R : WaysOut<TolObject>()) {
    SCOPED_TRACE(R.Route);
    MakeForm();
    auto* Holder = Create<TolDummy>(Form);
    Holder->SetParent(Root);
    TCubeProbe* P = Cube("p", 0, 0, 0, 3, Holder);
    auto* Other = Create<TolScene>(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, 0, 200, 100);
    Other->SetUsingDesignCamera(false);
    auto* OtherCamera = Create<TolCamera>(Form);
    Other->AddObject(OtherCamera);
    Other->SetCamera(OtherCamera);
    auto* Elsewhere = Create<TolDummy>(Form);
    Other->AddObject(Elsewhere);
    Settle();
    P->SetCanFocus();
    P->SetAutoCapture(true);
    Scene->WMMouseMove({}, 100, 50);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 100, 50);
    ASSERT_EQ(Scene->Hovered(), P);
    ASSERT_EQ(Scene->Captured(), P);
    ASSERT_EQ(Scene->Focused(), P);
    ASSERT_TRUE(Scene->MouseCapture());
    Log.clear();
    R.Do(Holder, P, Elsewhere);
    DestroyDeferred();
    EXPECT_EQ(Scene->Captured(), nullptr);
    EXPECT_EQ(Scene->Focused(), nullptr);
    EXPECT_EQ(Scene->Hovered(), nullptr);
    EXPECT_FALSE(Scene->MouseCapture());
    EXPECT_FALSE(P->IsFocused());
    EXPECT_FALSE(P->IsMouseOver());
    EXPECT_NE(P->Scene(), static_cast<IolScene*>(Scene));
    EXPECT_EQ(Log, (std::vector<std::string>{"p leave"}));
    // The old window's input, where P stood.
    Log.clear();
    Scene->WMKeyDown('K', {});
    Scene->WMChar(U'k');
    Scene->WMKeyUp('K', {});
    Scene->WMMouseMove({}, 100, 50);
    Scene->WMMouseWheel({}, 120, 100, 50);
    Scene->WMMouseDown(mbLeft, {ssLeft}, 100, 50);
    Scene->WMMouseUp(mbLeft, {}, 100, 50);
    Scene->WMMouseLeave();
    EXPECT_TRUE(Log.empty());
    // Put where nothing holds it yet, it goes under the other scene's root, where it stood in this one.
    if (!R.IntoOtherHost) Elsewhere->AddObject(TopOf<TolObject>(P));
    ASSERT_EQ(P->Scene(), static_cast<IolScene*>(Other));
    Other->WMMouseMove({}, 100, 50);
    Other->WMMouseDown(mbLeft, {ssLeft}, 100, 50);
    Other->WMMouseUp(mbLeft, {}, 100, 50);
    EXPECT_EQ(Other->Focused(), P);
    EXPECT_TRUE(P->IsFocused());
    Log.clear();
    Other->WMKeyDown('K', {});
    EXPECT_EQ(Log, (std::vector<std::string>{"p keydown 75 0"}));
    FreeAndNil(Form);
    Settle();
  }
}

// The handlers that letting go runs may free anything: P's leave frees P, its parent, the root, the
// scene or the whole form. Every way out ends cleanly without reading what went, and a move whose node
// went on the way is not made.
TEST_F(SceneWindow3D, AHandlerThatLettingGoRunsMayFreeAnything) {
  const char* const Freed[] = {"P", "Holder", "the root", "the scene", "the form"};
  for (const TWayOut<TolObject>& R : WaysOut<TolObject>())
    for (size_t I = 0; I < std::size(Freed); ++I) {
      SCOPED_TRACE(std::string(R.Route) + ", the leave freeing " + Freed[I]);
      MakeForm();
      auto* Holder = Create<TolDummy>(Form);
      Holder->SetParent(Root);
      TCubeProbe* P = Cube("p", 0, 0, 0, 3, Holder);
      auto* Other = Create<TolScene>(Form);
      auto* Elsewhere = Create<TolDummy>(Form);
      Other->AddObject(Elsewhere);
      P->SetAutoCapture(true);
      Scene->WMMouseMove({}, 100, 50);
      Scene->WMMouseDown(mbLeft, {ssLeft}, 100, 50);
      ASSERT_EQ(Scene->Hovered(), P);
      TComponent* const Victims[] = {P, Holder, Root, Scene, Form};
      TComponent* Victim = Victims[I];
      const TWeak<TComponent> Gone = Victim;
      P->OnLeave = [this, Victim] {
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
      Settle();
    }
}

TEST_F(SceneWindow3D, ARightPressShowsTheObjectsMenuWhereThePointerIs) {
  MakeForm();
  TCubeProbe* C = Cube("a", 0, 0, 0, 3);
  auto* Menu = Create<TPopupMenu>(Form);
  C->SetPopupMenu(Menu);
  Widgets->Popups.clear();
  Scene->WMMouseDown(mbRight, {}, 103, 47);
  ASSERT_EQ(Widgets->Popups.size(), 1u);
  EXPECT_EQ(Widgets->Popups[0].Pos, Scene->ClientToScreen(TPoint{103, 47}));
  EXPECT_EQ(Menu->PopupComponent(), C);
  EXPECT_EQ(Scene->Captured(), nullptr);
  Free(Menu);
  EXPECT_EQ(C->PopupMenu(), nullptr);
  Scene->WMMouseDown(mbRight, {}, 103, 47);
  EXPECT_EQ(Widgets->Popups.size(), 1u);
}

TEST_F(SceneWindow3D, AnObjectFreedInItsOwnClickIsSafe) {
  MakeForm();
  TCubeProbe* Close = Cube("close", 0, 0, 0, 3);
  Close->OnClick = [Close](TObject*) { Free(Close); };
  Scene->WMMouseMove({}, 100, 50);
  Scene->WMMouseDown(mbLeft, {}, 100, 50);
  Scene->WMMouseUp(mbLeft, {}, 100, 50);
  EXPECT_EQ(Root->GetChildrenCount(), 0);
  Scene->WMMouseMove({}, 101, 50);
  Paint();
}

TEST_F(SceneWindow3D, TheWheelBubblesUpToTheObjectThatUsesIt) {
  MakeForm();
  TCubeProbe* Outer = Cube("outer", 0, 0, 0, 3);
  TCubeProbe* Inner = Cube("inner", 0, 0, 0, 1, Outer);
  Outer->HandlesWheel = true;
  Scene->WMMouseMove({}, 100, 50);
  Scene->WMMouseWheel({}, 120, 100, 50);
  EXPECT_EQ(Log, (std::vector<std::string>{"inner enter", "inner move", "inner wheel 120", "outer wheel 120"}));
  (void)Inner;
  // The design camera moves with every turn.
  EXPECT_EQ(Scene->DesignCamera()->Position()->Y(), -19);
}

TEST_F(SceneWindow3D, KeysGoToTheFocusedObjectAndTabMovesTheFocus) {
  MakeForm();
  TCubeProbe* A = Cube("a", -3, 0, 0);
  TCubeProbe* B = Cube("b", 0, 0, 0);
  TCubeProbe* C = Cube("c", 3, 0, 0);
  for (TCubeProbe* O : {A, B, C}) O->SetCanFocus();
  B->SetFocus();
  Scene->WMKeyDown(VK_TAB, {});
  EXPECT_EQ(Scene->Focused(), C);
  Scene->WMKeyDown(VK_TAB, {ssShift});
  EXPECT_EQ(Scene->Focused(), A);  // wraps; Shift+Tab moves forward as well

  // Typing "a": the key itself, then the character as a key with code 0.
  Log.clear();
  Scene->WMKeyDown('A', {});
  Scene->WMChar(U'a');
  Scene->WMKeyUp('A', {});
  EXPECT_EQ(Log, (std::vector<std::string>{"a keydown 65 0", "a keydown 0 97", "a keyup 0 97", "a keyup 65 0"}));
  // A character beyond the basic plane arrives as its two UTF-16 units.
  Log.clear();
  Scene->WMChar(U'\U0001F600');
  EXPECT_EQ(Log, (std::vector<std::string>{"a keydown 0 55357", "a keyup 0 55357", "a keydown 0 56832",
                                           "a keyup 0 56832"}));
  // Meta with C, V, X or Z arrives as that letter with Ctrl.
  Log.clear();
  Scene->WMKeyDown('V', {ssMeta});
  EXPECT_EQ(Log, (std::vector<std::string>{"a keydown 0 118 ctrl", "a keyup 0 118 ctrl"}));

  // Freeing the focused object leaves no focus; keys go nowhere.
  Free(A);
  EXPECT_EQ(Scene->Focused(), nullptr);
  Log.clear();
  Scene->WMKeyDown('A', {});
  EXPECT_TRUE(Log.empty());

  // With the root and one focusable child only, Tab focuses nothing.
  Free(B);
  Free(C);
  TCubeProbe* Only = Cube("only", 0, 0, 0);
  Only->SetCanFocus();
  Scene->WMKeyDown(VK_TAB, {});
  EXPECT_EQ(Scene->Focused(), nullptr);
}

TEST_F(SceneWindow3D, HintsComeFromTheObjectUnderTheMouse) {
  MakeForm();
  TCubeProbe* A = Cube("a", 0, 0, 0, 3);
  A->SetHint(u"A cube");
  std::string Text;
  TRect Area;
  EXPECT_FALSE(Scene->HintAt(TPoint{100, 50}, Text, Area));  // ShowHint is off
  A->SetShowHint(true);
  ASSERT_TRUE(Scene->HintAt(TPoint{100, 50}, Text, Area));
  EXPECT_EQ(Text, "A cube");
  EXPECT_EQ(Area, (TRect{90, 40, 110, 60}));
  EXPECT_FALSE(Scene->HintAt(TPoint{2, 2}, Text, Area));
}

TEST_F(SceneWindow3D, FilesAndTextDraggedInReachTheObjectThatAcceptsThem) {
  MakeForm();
  TCubeProbe* Target = Cube("target", 0, 0, 0, 3);
  TCubeProbe* Other = Cube("other", 5, 0, 0, 2);
  Target->AcceptsDrops = true;
  EXPECT_TRUE(Win()->AcceptFiles);
  const std::string Long = "/tmp/" + std::string(300, 'x');
  struct TCase {
    const char* Name;
    TExternalDragData Data;
    std::vector<std::u16string> Files;
    std::u16string Data16;
  } Cases[] = {
      {"two files", {{"/tmp/a b.3ds", "/tmp/c.md3"}, ""}, {u"/tmp/a b.3ds", u"/tmp/c.md3"}, u"/tmp/a b.3ds"},
      {"text", {{}, "Pictavo"}, {}, u"Pictavo"},
      {"another kind of data", {{}, ""}, {}, u""},
      {"a name longer than 260 characters arrives whole", {{Long}, ""}, {Utf8ToUtf16(Long)}, Utf8ToUtf16(Long)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Log.clear();
    Target->Dropped = TolDragObject{};
    bool Accept = false;
    Scene->WMExternalDragOver(100, 50, C.Data, Accept);
    EXPECT_TRUE(Accept);
    EXPECT_TRUE(Target->IsDragOver());
    Scene->WMExternalDrop(100, 50, C.Data);
    EXPECT_EQ(Log, (std::vector<std::string>{"target dragenter", "target drop"}));
    EXPECT_EQ(Target->Dropped.Files, C.Files);
    EXPECT_EQ(Target->Dropped.Data.IsEmpty() ? std::u16string() : Target->Dropped.Data.AsWString(), C.Data16);
    EXPECT_EQ(Target->Dropped.Source, nullptr);
    EXPECT_FALSE(Target->IsDragOver());
  }
  // Over an object that refuses, nothing is accepted; leaving ends the drag-over state.
  Log.clear();
  bool Accept = true;
  const int OX = 100 + 62;
  Scene->WMExternalDragOver(OX, 50, TExternalDragData{{"/tmp/a"}, ""}, Accept);
  EXPECT_FALSE(Accept);
  Scene->WMExternalDragOver(100, 50, TExternalDragData{{"/tmp/a"}, ""}, Accept);
  EXPECT_TRUE(Accept);
  Scene->WMExternalDragLeave();
  EXPECT_EQ(Log, (std::vector<std::string>{"target dragenter", "target dragleave"}));
  EXPECT_EQ(CurrentDragTarget3D(), nullptr);
  (void)Other;
}

TEST_F(SceneWindow3D, AnObjectDraggedAutomaticallyDropsOnTheObjectThatAcceptsIt) {
  MakeForm();
  TCubeProbe* Dragged = Cube("dragged", -3, 0, 0, 2);
  TCubeProbe* Target = Cube("target", 3, 0, 0, 2);
  Dragged->SetDragMode(olDragAutomatic);
  bool Pressed = false;
  Dragged->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&) {
    Pressed = true;
  };
  Target->AcceptsDrops = true;
  const int DX = 100 - 37, TX = 100 + 37;
  Scene->WMMouseDown(mbLeft, {}, DX, 50);
  Scene->WMMouseMove({}, TX, 50);
  EXPECT_TRUE(Target->IsDragOver());
  Scene->WMMouseUp(mbLeft, {}, TX, 50);
  EXPECT_TRUE(Saw("target drop"));
  EXPECT_EQ(Target->Dropped.Source, Dragged);
  EXPECT_FALSE(Pressed);  // the press started the drag and nothing else
  EXPECT_EQ(CurrentDragTarget3D(), nullptr);
}

// A drag over the scene lets go of what leaves the scene: the drop target is told that the drag left it
// and takes no drop, and a dragged object that left is carried no more (the drop names no source).
TEST_F(SceneWindow3D, ADragLetsGoOfATargetOrADraggedObjectThatLeavesTheScene) {
  for (const bool TargetLeaves : {true, false}) {
    SCOPED_TRACE(TargetLeaves ? "the target leaves" : "the dragged object leaves");
    MakeForm();
    TCubeProbe* Dragged = Cube("dragged", -3, 0, 0, 2);
    TCubeProbe* Target = Cube("target", 3, 0, 0, 2);
    Dragged->SetDragMode(olDragAutomatic);
    Target->AcceptsDrops = true;
    const int DX = 100 - 37, TX = 100 + 37;
    Scene->WMMouseDown(mbLeft, {}, DX, 50);
    Scene->WMMouseMove({}, TX, 50);
    ASSERT_EQ(CurrentDragTarget3D(), Target);
    Log.clear();
    Root->RemoveObject(TargetLeaves ? Target : Dragged);
    if (TargetLeaves) {
      EXPECT_EQ(CurrentDragTarget3D(), nullptr);
      EXPECT_FALSE(Target->IsDragOver());
      EXPECT_EQ(Log, (std::vector<std::string>{"target dragleave"}));
    }
    Scene->WMMouseUp(mbLeft, {}, TX, 50);
    EXPECT_EQ(Saw("target drop"), !TargetLeaves);
    if (!TargetLeaves) {
      EXPECT_EQ(Target->Dropped.Source, nullptr);
    }
    FreeAndNil(Form);
    Settle();
  }
}

}  // namespace
