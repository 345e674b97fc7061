// A 3D text box in a real scene window: text typed through XTEST, a selection dragged with the real
// pointer across the box's face, copy and paste through the X clipboard, and what the window shows.
#include <cmath>
#include <string>
#include <vector>

#include "host/utf.h"
#include "render3d/canvas_directx.h"
#include "render3d/text_box3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

constexpr int FormW = 520, FormH = 240;

// A scene with a camera at (0, -12, 0) looking along +Y, a light, and a text box 16 wide stood up to face
// the camera (its 2D x runs along the world's X, its 2D y down the world's Z).
struct TTextBoxForm : TScene3DForm {
  TolTextBox3D* Box = nullptr;

  TTextBoxForm() : TScene3DForm("text box 3d", TRect{60, 60, 60 + FormW, 60 + FormH}) {
    StartModule(TextBox3DModule);
    Camera->Position()->SetPoint(MakePoint3D(0, -12, 0));
    Box = Create<TolTextBox3D>(Form);
    Box->SetParent(Root);
    Box->RotateAngle()->SetX(-90);
    Box->SetWidth(16);
    Box->SetDepth(0.3f);
    Box->Font()->SetSize(16);
    Box->Font()->SetFamily("DejaVu Sans");
    Box->Material()->SetDiffuseColor(0xFFF0F0F0);
  }

  // The screen pixel that shows the point of the box's front face at the box's 2D point (X, Y), found
  // through the pick rays of the window's canvas: on a plane facing the camera the mapping is affine.
  TPoint ScreenOf(float X, float Y) const {
    TolCanvas* C = Scene->GetCanvas();
    const float Front = -Box->Depth() / 2;
    auto At = [&](float PX, float PY) {
      TolVector Pos, Dir;
      C->Pick(false, PX, PY, Pos, Dir);
      const float T = (Front - Pos.Y) / Dir.Y;
      return TolPoint{Pos.X + T * Dir.X, Front, Pos.Z + T * Dir.Z};
    };
    const float CX = FormW / 2.0f, CY = FormH / 2.0f;
    const TolPoint O = At(CX, CY), R = At(CX + 100, CY), D = At(CX, CY + 100);
    // World X = 2D x - Width / 2; world Z = Height / 2 - 2D y.
    const float WX = X - Box->Width() / 2, WZ = Box->Height() / 2 - Y;
    const TPoint Client{static_cast<int32_t>(std::lround(CX + (WX - O.X) * 100 / (R.X - O.X))),
                        static_cast<int32_t>(std::lround(CY + (WZ - O.Z) * 100 / (D.Z - O.Z)))};
    return Scene->ClientToScreen(Client);
  }
  // The pointer's aim at that pixel.
  TAim AimAt(float X, float Y) const { return TAim{GTK_WIDGET(Toplevel()), ScreenOf(X, Y)}; }
};

std::string ClipboardText() {
  gchar* Clip = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string S = Clip ? Clip : "";
  g_free(Clip);
  return S;
}

TEST(TextBox3DWindow, TypeSelectWithTheMouseCopyAndPaste) {
  REQUIRE_DISPLAY();
  TTextBoxForm F;
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.ShowAndWait();
  ASSERT_TRUE(XDoTool("search --name '^text box 3d$' windowfocus --sync"));
  PumpFor(50);
  TolTextBox3D* B = F.Box;

  // A click on the box focuses it.
  ASSERT_TRUE(ClickAt(F.AimAt(1, 1)));
  ASSERT_TRUE(PumpUntil([&] { return B->IsFocused(); }));
  ASSERT_TRUE(XDoTool("type --delay 20 'Hello 3D world'"));
  ASSERT_TRUE(PumpUntil([&] { return B->Text() == u"Hello 3D world"; })) << Utf16ToUtf8(B->Text());
  EXPECT_EQ(B->CaretPosition(), 14);

  // Drag from the middle of the space before "3D" to the middle of the space after it: "3D" and the
  // spaces' halves do not reach past the middles, so exactly "3D" is selected.
  const float From = (B->TextPos(5) + B->TextPos(6)) / 2 + 0.05f, To = (B->TextPos(8) + B->TextPos(9)) / 2 - 0.05f;
  ASSERT_TRUE(PressAt(F.AimAt(From, 1)));
  ASSERT_TRUE(PumpUntil([&] { return B->Selecting(); }));
  for (int I = 1; I <= 4; ++I) ASSERT_TRUE(PointerTo(F.AimAt(From + (To - From) * float(I) / 4, 1)));
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(PumpUntil([&] { return !B->Selecting(); }));
  EXPECT_EQ(Utf16ToUtf8(B->GetSelText()), "3D");

  // Copy through the X clipboard, paste at the end.
  ASSERT_TRUE(XDoTool("key ctrl+c"));
  ASSERT_TRUE(PumpUntil([&] { return ClipboardText() == "3D"; }));
  ASSERT_TRUE(XDoTool("key End ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return B->Text() == u"Hello 3D world3D"; })) << Utf16ToUtf8(B->Text());
  // Text put on the X clipboard outside the box.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "…", -1);
  ASSERT_TRUE(XDoTool("key shift+Left shift+Left ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return B->Text() == u"Hello 3D world\u2026"; })) << Utf16ToUtf8(B->Text());

  // What the window shows: the glyphs light over the box, and the selection's blue across "world".
  ASSERT_TRUE(XDoTool("key shift+ctrl+Left"));
  ASSERT_TRUE(PumpUntil([&] { return B->GetSelText() == u"world\u2026"; }));
  PumpFor(150);
  gdk_display_sync(gdk_display_get_default());
  const TPoint O = F.Origin();
  const std::vector<uint32_t> Shot = Screenshot(O, FormW, FormH, "text_box3d_window");
  auto Pixel = [&](float X, float Y) {
    const TPoint S = F.ScreenOf(X, Y);
    return Shot[static_cast<size_t>(S.Y - O.Y) * FormW + static_cast<size_t>(S.X - O.X)];
  };
  const TpxRect Sel = B->GetSelRect();
  // Above the glyphs, inside the highlight: blue over the dark slab.
  const uint32_t Blue = Pixel((Sel.Left + Sel.Right) / 2, Sel.Top + 0.05f);
  EXPECT_GT(Channel(Blue, 0), Channel(Blue, 16) + 40) << std::hex << Blue;
  // The slab beside the selection: grey, neither blue nor the window's fill.
  const uint32_t Slab = Pixel(0.1f, 0.3f);
  EXPECT_LT(std::abs(Channel(Slab, 0) - Channel(Slab, 16)), 24) << std::hex << Slab;
  EXPECT_NE(Slab, 0xFF283848u);
  // Light glyph pixels in the unselected "Hello".
  int Light = 0;
  const TPoint A = F.ScreenOf(0, 1), Z = F.ScreenOf(B->TextPos(5), 1);
  for (int Y = A.Y - 12; Y <= A.Y + 12; ++Y)
    for (int X = A.X; X < Z.X; ++X) Light += Channel(Shot[static_cast<size_t>(Y - O.Y) * FormW + (X - O.X)], 8) > 0xC0;
  EXPECT_GT(Light, 60);

  // Without a selection the caret shows after the last character, in the selection colour.
  ASSERT_TRUE(XDoTool("key End"));
  ASSERT_TRUE(PumpUntil([&] { return B->SelLength() == 0 && B->CaretPosition() == 15; }));
  PumpFor(150);
  gdk_display_sync(gdk_display_get_default());
  const std::vector<uint32_t> Caret = Screenshot(O, FormW, FormH, "text_box3d_window_caret");
  const TPoint C = F.ScreenOf(B->TextPos(15) + B->Font()->Size() / 200, 1 - B->Font()->Size() / 40);
  const uint32_t Px = Caret[static_cast<size_t>(C.Y - O.Y) * FormW + static_cast<size_t>(C.X - O.X)];
  EXPECT_GT(Channel(Px, 0), Channel(Px, 16) + 40) << std::hex << Px;
}

}  // namespace
