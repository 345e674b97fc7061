// The 3D scene window on a real display: what the X server shows is the frame an offscreen render of
// the same scene gives, text from glyph atlases looks like the 2D layer's, real pointer input (xdotool)
// picks, drags and wheels a cube, and files dragged in through GTK's drag and drop reach the object
// under the pointer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/forms.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {


// A cube that records its input.
class TInputCube : public TolCube {
  DECLARE_CLASS(TInputCube, TolCube)
 public:
  explicit TInputCube(TComponent* AOwner) : TolCube(AOwner) { SetAutoCapture(true); }
  std::vector<std::string> Log;
  TolVector DownPos{}, DownDir{};
  int Moves = 0, Wheels = 0;
  void MouseDown(TMouseButton B, TShiftState S, float X, float Y, const TolVector& P, const TolVector& D) override {
    Log.push_back("down " + std::to_string(B));
    DownPos = P;
    DownDir = D;
    TolCube::MouseDown(B, S, X, Y, P, D);
  }
  void MouseMove(TShiftState S, float X, float Y, float DX, float DY, const TolVector& P, const TolVector& D) override {
    if (Pressed()) ++Moves;
    TolCube::MouseMove(S, X, Y, DX, DY, P, D);
  }
  void MouseUp(TMouseButton B, TShiftState S, float X, float Y, const TolVector& P, const TolVector& D) override {
    Log.push_back("up " + std::to_string(B));
    TolCube::MouseUp(B, S, X, Y, P, D);
  }
  void MouseWheel(TShiftState S, int32_t Delta, bool& Handled) override {
    ++Wheels;
    Log.push_back("wheel " + std::to_string(Delta));
    Handled = true;
    TolCube::MouseWheel(S, Delta, Handled);
  }
  void DragOver(const TolDragObject& D, const TolPoint& P, bool& Accept) override {
    Accept = true;
    TolCube::DragOver(D, P, Accept);
  }
  void DragDrop(const TolDragObject& D, const TolPoint& P) override {
    Dropped = D.Files;
    TolCube::DragDrop(D, P);
  }
  std::vector<std::u16string> Dropped;
  bool Saw(const std::string& E) const { return std::find(Log.begin(), Log.end(), E) != Log.end(); }
};

// A lit cube and a line of text, seen by a camera of the scene at (0, -10, 0).
struct TCubeForm : TScene3DForm {
  TInputCube* Cube = nullptr;
  TolText* Text = nullptr;

  TCubeForm(const std::string& Caption, TRect Bounds) : TScene3DForm(Caption, Bounds) {
    Light->RotateAngle()->SetZ(30);
    Cube = Create<TInputCube>(Form);
    Cube->SetParent(Root);
    Cube->SetWidth(3);
    Cube->SetHeight(3);
    Cube->SetDepth(3);
    Cube->RotateAngle()->SetZ(25);
    Cube->RotateAngle()->SetX(15);
    Cube->Material()->SetDiffuseColor(0xFFD06030);
    Text = Create<TolText>(Form);
    Text->SetParent(Root);
    Text->Position()->SetPoint(MakePoint3D(0, -4, -1.9f));
    Text->Font()->SetSize(20);
    Text->SetText(u"Pictavo 3D text");
    Text->Material()->SetDiffuseColor(0xFFFFFFFF);
    Text->Material()->SetLighting(false);
    Text->SetTwoSide(true);
  }

  // The same frame offscreen: the scene's roots through a bitmap canvas of the window's size.
  TolBitmap* RenderOffscreen() {
    auto* B = Create<TolBitmap>(Scene->Width(), Scene->Height());
    Root->SetCanvas(B->GetCanvas());
    RenderFrame3D(B->GetCanvas(), {Root}, Scene->Camera(), Scene->Lighting(), Scene->AmbientColor(),
                  Scene->FillColor());
    Root->SetCanvas(nullptr);
    return B;
  }
};

// Pixels (of the window's) whose colour differs from the reference by more than Tolerance in a channel.
int Differing(const std::vector<uint32_t>& Shot, const TolBitmap* Ref, int Tolerance) {
  int Off = 0;
  for (int I = 0; I < Ref->Width() * Ref->Height(); ++I)
    for (int S : {0, 8, 16})
      if (std::abs(Channel(Shot[size_t(I)], S) - Channel(Ref->Pixels()[I], S)) > Tolerance) {
        ++Off;
        break;
      }
  return Off;
}

TEST(SceneWindow3D, TheWindowShowsWhatAnOffscreenRenderOfTheSceneGives) {
  REQUIRE_DISPLAY();
  TCubeForm F("scene3d", TRect{40, 40, 40 + 480, 40 + 320});
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.ShowAndWait();
  ASSERT_EQ(F.Scene->GetCanvas()->Width(), 480);
  TOwned<TolBitmap> Ref(F.RenderOffscreen());
  const std::vector<uint32_t> Shot = Screenshot(F.Origin(), 480, 320, "scene3d_window");
  EXPECT_EQ(Differing(Shot, Ref.get(), 2), 0);
  // The picture is the one meant: the fill colour in the corner, the lit cube in the middle.
  EXPECT_EQ(Shot[5 * 480 + 5], 0xFF283848u);
  const uint32_t Mid = Shot[160 * 480 + 240];
  EXPECT_GT(Channel(Mid, 16), Channel(Mid, 0)) << std::hex << Mid;

  // A new size recreates the target; the window shows the new frame.
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  F.Form->SetBounds(40, 40, 400, 260);
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before && F.Scene->GetCanvas()->Width() == 400; }));
  gdk_display_sync(gdk_display_get_default());
  PumpFor(100);
  Ref.reset(F.RenderOffscreen());
  EXPECT_EQ(Differing(Screenshot(F.Origin(), 400, 260, "scene3d_window_resized"), Ref.get(), 2), 0);
}

// A transparent scene over a borderless form gives the form its picture: the lit cube where it is drawn,
// nothing where its fill has no alpha (black where no compositor runs, which shows the premultiplied
// pixels as they are);
// the cube's change and the form's new size come with new pictures.
TEST(SceneWindow3D, ATransparentSceneMakesItsFormShowItsFramesAndOnlyThem) {
  REQUIRE_DISPLAY();
  TCubeForm F("layered3d", TRect{60, 60, 60 + 320, 60 + 240});
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.Form->SetBorderStyle(bsNone);
  F.Scene->SetTransparency(true);
  F.Scene->SetFillColor("#00000000");
  F.ShowAndWait();
  const bool Composited = gdk_screen_is_composited(gdk_screen_get_default());
  auto Middle = [&](const std::string& Name) {
    gdk_display_sync(gdk_display_get_default());
    const int W = F.Scene->Width(), H = F.Scene->Height();
    const std::vector<uint32_t> Shot = Screenshot(F.Origin(), W, H, Name);
    if (!Composited) {
      EXPECT_EQ(Shot[5 * W + 5], 0xFF000000u) << Name;
    }
    return Shot[(H / 2) * W + W / 2];
  };
  const uint32_t Lit = Middle("layered3d");
  EXPECT_GT(Channel(Lit, 16), Channel(Lit, 0)) << std::hex << Lit;
  F.Cube->Material()->SetDiffuseColor(0xFF3060D0);
  EXPECT_TRUE(PumpUntil([&] {
    const uint32_t C = Middle("layered3d_blue");
    return Channel(C, 0) > Channel(C, 16);
  })) << "the change reaches the form";
  F.Form->SetBounds(60, 60, 200, 160);
  EXPECT_TRUE(PumpUntil([&] {
    const uint32_t C = Middle("layered3d_resized");
    return F.Scene->Width() == 200 && F.Scene->GetCanvas()->Width() == 200 && Channel(C, 0) > Channel(C, 16);
  })) << "the new size is drawn";
}

TEST(SceneWindow3D, RealPointerInputPicksDragsAndWheelsTheCube) {
  REQUIRE_DISPLAY();
  TCubeForm F("scene3d input", TRect{60, 60, 60 + 400, 60 + 300});
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.ShowAndWait();
  const TPoint O = F.Origin();
  auto At = [&](int X, int Y) { return TAim{GTK_WIDGET(F.Toplevel()), TPoint{O.X + X, O.Y + Y}}; };
  TInputCube* C = F.Cube;
  // The press reaches the cube with the pick ray in its own coordinates: the ray enters the box.
  ASSERT_TRUE(PointerTo(At(200, 150)));
  ASSERT_TRUE(PumpUntil([&] { return C->IsMouseOver(); }));
  ASSERT_TRUE(PressAt(At(200, 150)));
  ASSERT_TRUE(PumpUntil([&] { return C->Saw("down 0"); }));
  TolVector Hit;
  ASSERT_TRUE(RayCastBoxIntersect3D(*C, C->DownPos, C->DownDir, Hit));
  const TolPoint Local = C->AbsoluteToLocal(VectorToPoint3D(Hit));
  EXPECT_LE(std::fabs(Local.X), 1.51f);
  EXPECT_LE(std::fabs(Local.Y), 1.51f);
  EXPECT_LE(std::fabs(Local.Z), 1.51f);
  // The camera looks along +Y: the hit is on the side facing it, nearer than the cube's centre.
  EXPECT_LT(Hit.Y, 0);

  // Dragging: the cube holds the mouse and follows it.
  C->OnMouseMove = [C](TObject*, TShiftState, float, float, const TolVector&, const TolVector&) {
    if (C->Pressed()) C->Position()->SetX(C->Position()->X() + 0.05f);
  };
  // GTK merges the motions that wait together: each step is let through on its own.
  for (int X = 210; X <= 300; X += 15) ASSERT_TRUE(PointerTo(At(X, 160)));
  ASSERT_TRUE(PumpUntil([&] { return C->Moves >= 3; }));
  EXPECT_EQ(F.Scene->Captured(), C);
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(PumpUntil([&] { return C->Saw("up 0"); }));
  EXPECT_EQ(F.Scene->Captured(), nullptr);
  EXPECT_GT(C->Position()->X(), 0.1f);

  // The wheel over the cube: button 4 turns up by one notch.
  ASSERT_TRUE(ClickAt(At(210, 150), 4));
  ASSERT_TRUE(PumpUntil([&] { return C->Wheels > 0; }));
  EXPECT_TRUE(C->Saw("wheel 120"));

  // Leaving the window leaves the cube.
  ASSERT_TRUE(PointerTo({nullptr, TPoint{O.X - 40, O.Y + 150}}));
  ASSERT_TRUE(PumpUntil([&] { return !C->IsMouseOver(); }));
}

TEST(SceneWindow3D, TextFromGlyphAtlasesShowsInTheWindow) {
  REQUIRE_DISPLAY();
  TCubeForm F("scene3d text", TRect{80, 80, 80 + 360, 80 + 120});
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.Cube->SetVisible(false);
  F.Text->SetVisible(false);
  // A line of text in screen projection, through the canvas of the window's frame.
  F.Root->OnPaint = [](TObject*, TolCanvas* C) {
    C->SetState(olStateScreenProjection);
    C->SetMatrix(IdentityMatrix3D);
    C->Material()->SetLighting(false);
    C->Material()->SetDiffuseColor(0xFFFFFFFF);
    C->Font()->SetSize(24);
    C->FillText(u"Glyph atlas text", 10, 40, 1);
  };
  F.Root->SetVisible(true);
  // Roots get no OnPaint of their own: the text goes in a child.
  auto* Holder = Create<TolDummy>(F.Form);
  Holder->SetParent(F.Root);
  Holder->OnPaint = F.Root->OnPaint;
  F.Root->OnPaint.Clear();
  F.ShowAndWait();
  const std::vector<uint32_t> Shot = Screenshot(F.Origin(), 360, 120, "scene3d_text");
  // Ink on the line, nothing above or below it.
  int Ink = 0, Stray = 0;
  for (int Y = 0; Y < 120; ++Y)
    for (int X = 0; X < 360; ++X) {
      const bool Lit = Channel(Shot[size_t(Y) * 360 + X], 8) > 0x80;
      if (Y > 38 && Y < 72)
        Ink += Lit;
      else
        Stray += Lit;
    }
  EXPECT_GT(Ink, 400);
  EXPECT_EQ(Stray, 0);
}

// A window of the test that offers a file list to drag, as a file manager would.
struct TDragSource {
  GtkWidget* Window = nullptr;
  std::vector<std::string> Uris;
  explicit TDragSource(std::vector<std::string> AUris) : Uris(std::move(AUris)) {
    Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(Window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(Window), 120, 120);
    gtk_window_move(GTK_WINDOW(Window), 600, 100);
    GtkWidget* Area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(Window), Area);
    gtk_drag_source_set(Area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(Area);
    g_signal_connect(Area, "drag-data-get", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* D, guint,
                                                           guint, gpointer Self) {
                       auto* S = static_cast<TDragSource*>(Self);
                       std::vector<gchar*> List;
                       for (std::string& U : S->Uris) List.push_back(U.data());
                       List.push_back(nullptr);
                       gtk_selection_data_set_uris(D, List.data());
                     }),
                     this);
    gtk_widget_show_all(Window);
  }
  ~TDragSource() { gtk_widget_destroy(Window); }
};

TEST(SceneWindow3D, FilesDraggedInThroughGtkReachTheObjectUnderThePointer) {
  REQUIRE_DISPLAY();
  TCubeForm F("scene3d drop", TRect{60, 100, 60 + 400, 100 + 300});
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.ShowAndWait();
  TDragSource Source({"file:///tmp/first%20model.3ds", "file:///tmp/second.md3"});
  PumpFor(300);
  // The source's client area, inside any frame a window manager gives it.
  gint SX = 0, SY = 0;
  gdk_window_get_origin(gtk_widget_get_window(Source.Window), &SX, &SY);
  const TPoint O = F.Origin();
  ASSERT_TRUE(PressAt({Source.Window, TPoint{SX + 60, SY + 60}}));
  // Past the drag threshold, then over the cube in steps so that GTK sees the motion.
  for (int I = 1; I <= 10; ++I)
    ASSERT_TRUE(PointerAlong(TPoint{SX + 60 + (O.X + 200 - SX - 60) * I / 10, SY + 60 + (O.Y + 150 - SY - 60) * I / 10}));
  ASSERT_TRUE(PumpUntil([&] { return F.Cube->IsDragOver(); }, 3000));
  // GTK takes the drop's release itself, apart from its widgets.
  ASSERT_TRUE(XDoTool("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !F.Cube->Dropped.empty(); }, 3000));
  EXPECT_EQ(F.Cube->Dropped, (std::vector<std::u16string>{u"/tmp/first model.3ds", u"/tmp/second.md3"}));
  EXPECT_FALSE(F.Cube->IsDragOver());
}

}  // namespace
