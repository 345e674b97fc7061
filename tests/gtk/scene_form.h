// Forms with a 2D or a 3D scene for the window tests, and screenshots read back from the X server.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls2d/popups.h"
#include "engine2d/animation.h"
#include "engine2d/control.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "render3d/render3d_module.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"

// Shows the form and waits until its first picture reached the X server, then SettleMs more.
inline void ShowFormAndWait(TForm* Form, int SettleMs) {
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  Form->Show();
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before; }));
  gdk_display_sync(gdk_display_get_default());
  PumpFor(SettleMs);
  gdk_display_sync(gdk_display_get_default());
}

// Whether the 2D animations' clock rests: it runs only while an animation does, so a hover or a slide-in
// has reached its end once it rests.
inline bool AnimationsRest() { return !AniThread() || !AniThread()->Enabled(); }

// Runs the popup modally, and Work inside that run once the popup shows. The run ends with what Work's
// click gave it; when no result came within the wait's limit (the click missed, or Work stopped at a failed
// check), it ends with mrCancel, so that the test fails at its check of the result instead of holding.
inline TModalResult PopupModalWith(TpxPopup* Popup, const std::function<void()>& Work) {
  EventLoop().Post([Popup, Work] {
    Work();
    // The run reads the result once this returns.
    auto Ended = [Popup] { return !Popup->PopupForm() || Popup->PopupForm()->ModalResult() != mrNone; };
    if (!PumpUntil(Ended)) Popup->PopupForm()->SetModalResult(mrCancel);
  });
  return Popup->PopupModal();
}

// A form built in code with a scene over its whole client area and a background root.
struct TSceneForm {
  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxBackground* Root = nullptr;

  // Designing: the form is in a form designer, and so are the scene and its objects.
  TSceneForm(const std::string& Caption, TRect Bounds, bool Designing = false) {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetDesigning(Designing);
    Form->SetCaption(Caption);
    Form->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Root = Create<TpxBackground>(Form);
    Root->Fill()->SetStyle(pnBrushSolid);
    Root->Fill()->SetColor("#FF3060A0");
    Scene->AddObject(Root);
  }
  ~TSceneForm() { Free(Form); }

  template <class T>
  T* Add(float X, float Y, float W, float H, const char* Color) {
    T* O = Create<T>(Form);
    O->SetBounds(X, Y, W, H);
    O->Fill()->SetColor(Color);
    Root->AddObject(O);
    return O;
  }

  GtkWindow* Toplevel() const { return ToplevelTitled(Form->Caption()); }
  // The point (X, Y) of the scene, on the screen, once the form shows.
  TAim At(int X, int Y) const {
    const TPoint O = Scene->ClientToScreen(TPoint{0, 0});
    return TAim{GTK_WIDGET(Toplevel()), TPoint{O.X + X, O.Y + Y}};
  }

  void ShowAndWait() { ShowFormAndWait(Form, 50); }
};

// A form with a 3D scene over its client area (the 3D renderer started): a camera of the scene, which
// looks along +Y with Z up, and a root dummy holding a light turned down by 60 degrees.
struct TScene3DForm {
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolCamera* Camera = nullptr;
  TolDummy* Root = nullptr;
  TolLight* Light = nullptr;

  TScene3DForm(const std::string& Caption, TRect Bounds, const char* FillColor = "#FF283848") {
    StartModule(Render3DModule);
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetCaption(Caption);
    Form->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    Scene = Create<TolScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Scene->SetUsingDesignCamera(false);
    Scene->SetFillColor(FillColor);
    Camera = Create<TolCamera>(Form);
    Scene->AddObject(Camera);
    Scene->SetCamera(Camera);
    Root = Create<TolDummy>(Form);
    Scene->AddObject(Root);
    Light = Create<TolLight>(Form);
    Light->SetParent(Root);
    Light->RotateAngle()->SetX(-60);
  }
  ~TScene3DForm() { Free(Form); }
  TScene3DForm(const TScene3DForm&) = delete;
  TScene3DForm& operator=(const TScene3DForm&) = delete;

  void ShowAndWait(int SettleMs = 100) { ShowFormAndWait(Form, SettleMs); }
  TPoint Origin() const { return Scene->ClientToScreen(TPoint{0, 0}); }
  GtkWindow* Toplevel() const { return ToplevelTitled(Form->Caption()); }
};

// The X server's pixels of a screen rectangle, as 0xAARRGGBB. Kept as a picture under Name (the running
// test's name when empty) when PICTAVO_SCREENSHOT_DIR names a folder.
inline std::vector<uint32_t> Screenshot(TPoint Origin, int W, int H, const std::string& Name = {}) {
  std::vector<uint32_t> R(static_cast<size_t>(W) * H, 0);
  GdkPixbuf* P = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), Origin.X, Origin.Y, W, H);
  if (!P) return R;
  const int Stride = gdk_pixbuf_get_rowstride(P), N = gdk_pixbuf_get_n_channels(P);
  const guchar* D = gdk_pixbuf_get_pixels(P);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const guchar* Px = D + Y * Stride + X * N;
      R[static_cast<size_t>(Y) * W + X] = 0xFF000000u | (uint32_t(Px[0]) << 16) | (uint32_t(Px[1]) << 8) | Px[2];
    }
  if (const char* Dir = std::getenv("PICTAVO_SCREENSHOT_DIR")) {
    const std::string File = Name.empty() ? ::testing::UnitTest::GetInstance()->current_test_info()->name() : Name;
    gdk_pixbuf_save(P, (std::string(Dir) + "/" + File + ".png").c_str(), "png", nullptr, nullptr);
  }
  g_object_unref(P);
  return R;
}

inline int Channel(uint32_t C, int Shift) { return int((C >> Shift) & 0xFF); }
