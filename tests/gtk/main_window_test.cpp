// The program's window on a real display: the form read from its resource, shown by GTK and driven with
// real X input. Models come in through the open dialog (answered by the dialog script, or picked in GTK's
// own chooser), the previews follow, and the saved icons are checked by outside readers and against a
// render made directly. While a model loads the window shows the busy cursor, read back from the display. Real drags, Shift-drags and wheel turns move the camera and the model, the panels'
// controls take clicks and drags, and a mesh picked in the view is selected in the list.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/expanders.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "converter/window/converter_module.h"
#include "converter/icons/icon_render.h"
#include "converter/window/main_form.h"
#include "converter/icons/ico_writer.h"
#include "engine2d/bitmap.h"
#include "engine2d/conversions.h"
#include "engine2d/image_shapes.h"
#include "engine2d/shapes.h"
#include "host/dialogs.h"
#include "host/utf.h"
#include "render3d/canvas_directx.h"
#include "render3d/object_layer.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/chooser_pick.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/converter/models/builder_md3.h"
#include "tests/converter/icons/icon_test_util.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"
#include "tests/gtk/shown_cursor.h"

namespace {

namespace fs = std::filesystem;
using icontest::DecodePng;
using icontest::ReadAll;
using icontest::RunTool;

const char* const Textured3DS = "/usr/share/assimp/models/3DS/test1.3ds";

// The window, its folder for files, and the ways to reach its controls with the real pointer.
struct TMainWindow {
  TfrmMain* F = nullptr;
  fs::path Dir;

  TMainWindow() {
    GtkHost()->Loop().ClearShownExceptions();
    StartModule(ConverterModule);
    F = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    std::string Template = (fs::temp_directory_path() / "pictavo-window-XXXXXX").string();
    if (::mkdtemp(Template.data())) Dir = Template;
  }
  ~TMainWindow() {
    Free(F);
    DialogScript().Clear();
    std::error_code E;
    if (!Dir.empty()) fs::remove_all(Dir, E);
  }

  // The layers repaint their whole buffers once after the first frame; the first previews follow it.
  void ShowAndWait() {
    ShowFormAndWait(F, 400);
    ASSERT_TRUE(PumpUntil([&] { return F->RenderCount() > 0; }));
  }
  TPoint Origin() const { return F->olScene1->ClientToScreen(TPoint{0, 0}); }
  // The window rectangle of a 2D object on its screen layer.
  static TpxRect WindowRectOf(TpxVisualObject* O) {
    auto* Layer = dynamic_cast<TolVisualObject*>(O->Scene()->GetComponent());
    TpxRect R = O->GetAbsoluteRect();
    RectOffset(R, Layer->Position()->X() - Layer->Width() / 2, Layer->Position()->Y() - Layer->Height() / 2);
    return R;
  }
  // The window point of a 2D object's centre on its screen layer.
  TPoint PointOf(TpxVisualObject* O) const {
    const TpxRect R = WindowRectOf(O);
    return TPoint{int((R.Left + R.Right) / 2), int((R.Top + R.Bottom) / 2)};
  }
  // The pointer's aim at the window point P.
  TAim Aim(TPoint P) const {
    const TPoint O = Origin();
    return TAim{WindowOf(F), TPoint{O.X + P.X, O.Y + P.Y}};
  }
  ::testing::AssertionResult MoveTo(TPoint P) const { return PointerTo(Aim(P)); }
  // A real click on the object, once the layer has seen the pointer arrive.
  ::testing::AssertionResult Click(TpxVisualObject* O) const { return ClickAt(Aim(PointOf(O))); }
  // A left drag through the window points; Keys are held meanwhile.
  ::testing::AssertionResult Drag(const std::vector<TPoint>& Path, const std::string& Keys = {}) const {
    std::vector<TAim> Aims;
    for (const TPoint& P : Path) Aims.push_back(Aim(P));
    return DragThrough(Aims, Keys);
  }
  bool WaitForRender(uint64_t Before) const {
    return PumpUntil([&] { return F->RenderCount() > Before; }, 4000);
  }
  std::vector<uint32_t> Shot(const std::string& Name) const {
    WaitDrawn();
    return Screenshot(Origin(), F->ClientWidth(), F->ClientHeight(), Name);
  }
  // Loads through the Load button, the dialog answered with Path.
  bool Load(const std::string& Path) {
    const uint64_t Before = F->RenderCount();
    DialogScript().File(Path);
    return Click(Control("btnLoad")) && WaitForRender(Before);
  }
  // Loads through the Load button and GTK's own chooser, in which the file is picked as a user would, under
  // the chooser's Filter'th filter when it is given; a chooser whose filter does not list it, or that does
  // not take it within two seconds, is cancelled.
  bool LoadThroughChooser(const std::string& Path, int Filter = 0) {
    const uint64_t Before = F->RenderCount();
    AnswerNextDialog([Pick = TChooserPick(Path), Tries = 0, Filter](GtkDialog* D) mutable {
      GtkFileChooser* FC = GTK_FILE_CHOOSER(D);
      if (Filter > 0) {
        GSList* Filters = gtk_file_chooser_list_filters(FC);
        if (gpointer Chosen = g_slist_nth_data(Filters, guint(Filter - 1)))
          gtk_file_chooser_set_filter(FC, GTK_FILE_FILTER(Chosen));
        g_slist_free(Filters);
        Filter = 0;
      }
      const bool Listed = gtk_file_chooser_get_filter(FC) && ChooserLists(FC, Pick.Path());
      const bool Picked = Listed && Pick.Selected(FC);
      if (Listed && !Picked && ++Tries < 100) return false;
      gtk_dialog_response(D, Picked ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
      return true;
    });
    return Click(Control("btnLoad")) && WaitForRender(Before);
  }
  // Loads a file that fails through the Load button; true once its message has been shown.
  bool LoadFailing(const std::string& Path) {
    GtkHost()->Loop().ClearShownExceptions();
    DialogScript().File(Path);
    return Click(Control("btnLoad")) && PumpUntil([] { return !GtkHost()->Loop().ShownExceptions().empty(); });
  }
  // The view around the model, as the window shows it now.
  std::vector<uint32_t> ModelShot(const std::string& Name) const {
    WaitDrawn();
    const TPoint O = Origin();
    const int Side = 400;
    return Screenshot(TPoint{O.X + F->ClientWidth() / 2 - Side / 2, O.Y + F->ClientHeight() / 2 - Side / 2}, Side,
                      Side, Name);
  }
  // Saves through the format box's menu and the Save button.
  bool Save(const std::string& Format, const std::string& Path) {
    DialogScript().MenuItem(Format);
    if (!Click(F->popupFormat)) return false;
    DialogScript().File(Path);
    return Click(Control("btnSave"));
  }
  TpxVisualObject* Control(const char* Name) const { return dynamic_cast<TpxVisualObject*>(F->FindComponent(Name)); }

  // The 256 image made directly from the window's model, camera and light, with the shadow of its panel.
  TOwned<TpxBitmap> DirectIcon() const {
    TOwned<TolBitmap> Frame(Create<TolBitmap>(1024, 1024));
    EXPECT_TRUE(RenderModelFrame(Frame.get(), F->MeshOwner, F->Camera1, F->Light1));
    TOwned<TpxBitmap> Copy(Create<TpxBitmap>(1024, 1024));
    std::copy(Frame->Pixels(), Frame->Pixels() + 1024 * 1024, Copy->Bits());
    TIconShadow S;
    S.Direction = F->shadowDirTrack->Value();
    S.Distance = F->shadowDistTrack->Value();
    S.Opacity = F->shadowOpacityTrack->Value() / 100;
    S.Softness = F->shadowSoftnessTrack->Value() / 100;
    S.Color = F->shadowColorRect->Fill()->GetColor();
    TOwned<TpxBitmap> Icon(Create<TpxBitmap>(256, 256));
    MakeIconImage(Copy.get(), F->checkShadow->IsChecked() ? &S : nullptr, Icon.get());
    return Icon;
  }
};

#define REQUIRE_WINDOW_3D()                                                     \
  REQUIRE_DISPLAY();                                                            \
  StartModule(Render3DModule);                                                  \
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end"

std::vector<uint8_t> IcnsElement(const std::vector<uint8_t>& File, const std::string& Type) {
  for (size_t P = 8; P + 8 <= File.size();) {
    const uint32_t Len = icontest::BE32(File, P + 4);
    if (Len < 8 || P + Len > File.size()) break;
    if (icontest::Text4(File, P) == Type) return {File.begin() + long(P + 8), File.begin() + long(P + Len)};
    P += Len;
  }
  return {};
}

TEST(MainWindow, ModelsComeInThroughTheOpenDialogAndTheSavedIconsPassOutsideReaders) {
  REQUIRE_WINDOW_3D();
  if (!fs::exists(Textured3DS)) GTEST_SKIP() << "assimp-testmodels is not installed";
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  W.ShowAndWait();
  W.Shot("main_window_start");
  EXPECT_EQ(W.F->image256->Bitmap()->Bits()[128 * 256 + 128] >> 24, 255u) << "the cube in the previews at start";

  // A textured 3DS model: every mesh listed, its textures loaded, the previews rendered from it.
  ASSERT_TRUE(W.Load(Textured3DS));
  EXPECT_EQ(W.F->MeshList->GetCount(), W.F->MeshOwner->GetChildrenCount());
  EXPECT_EQ(W.F->MeshList->GetCount(), 9);
  EXPECT_GT(W.F->olBitmapList1->Bitmaps()->Count(), 0);
  PumpFor(300);
  W.Shot("main_window_textured");
  {
    TOwned<TpxBitmap> Direct = W.DirectIcon();
    EXPECT_TRUE(icontest::PixelsOf(*W.F->image256->Bitmap()) == icontest::PixelsOf(*Direct))
        << "the 256 preview is the model rendered directly";
  }

  // The three formats through the real buttons.
  const std::string Ico = (W.Dir / "model.ico").string(), Icns = (W.Dir / "model.icns").string(),
                    Png = (W.Dir / "model.png").string();
  ASSERT_TRUE(W.Save("Windows Icon", Ico));
  ASSERT_TRUE(W.Save("Mac OS X Icon", Icns));
  ASSERT_TRUE(W.Save("PNG Image", Png));
  EXPECT_TRUE(DialogScript().Empty());
  EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty()) << GtkHost()->Loop().ShownExceptions().front();

  std::string Out;
  // The PNG: accepted, and the same pixels as the direct render's image written the same way.
  ASSERT_EQ(RunTool({"pngcheck", Png}, &Out), 0) << Out;
  TOwned<TpxBitmap> Direct = W.DirectIcon();
  const std::string DirectPng = (W.Dir / "direct.png").string();
  SaveIconPng(Direct.get(), DirectPng);
  int32_t Wd = 0, Ht = 0, Wd2 = 0, Ht2 = 0;
  const std::vector<uint32_t> Saved = DecodePng(Png, Wd, Ht);
  EXPECT_EQ(Wd, 256);
  EXPECT_TRUE(Saved == DecodePng(DirectPng, Wd2, Ht2));

  // The ICO: six images; its 256 image is that same PNG.
  ASSERT_EQ(RunTool({"icotool", "-l", Ico}, &Out), 0) << Out;
  for (const char* Size : {"--width=16", "--width=32", "--width=48", "--width=64", "--width=128", "--width=256"})
    EXPECT_NE(Out.find(Size), std::string::npos) << Size << "\n" << Out;
  const fs::path IcoDir = W.Dir / "ico";
  fs::create_directory(IcoDir);
  ASSERT_EQ(RunTool({"icotool", "-x", "-w", "256", "-o", IcoDir.string(), Ico}, &Out), 0) << Out;
  for (const auto& E : fs::directory_iterator(IcoDir)) EXPECT_TRUE(DecodePng(E.path().string(), Wd2, Ht2) == Saved);

  // The ICNS: every element listed, and its JPEG 2000 element decodes to the 256 image.
  ASSERT_EQ(RunTool({"icns2png", "-l", Icns}, &Out), 0) << Out;
  EXPECT_NE(Out.find("'ic08'"), std::string::npos) << Out;
  const std::vector<uint8_t> Jp2 = IcnsElement(ReadAll(Icns), "ic08");
  ASSERT_FALSE(Jp2.empty());
  icontest::WriteAll((W.Dir / "256.jp2").string(), Jp2.data(), Jp2.size());
  ASSERT_EQ(RunTool({"opj_decompress", "-i", (W.Dir / "256.jp2").string(), "-o", (W.Dir / "256.png").string()}, &Out),
            0)
      << Out;
  EXPECT_TRUE(DecodePng((W.Dir / "256.png").string(), Wd2, Ht2) == Saved) << "lossless";

  // An MD3 model replaces it, picked in GTK's chooser, which lists it under "*.md3" though it is named
  // in capitals.
  bmd3::Model M;
  M.Surfaces = {bmd3::Triangle("barrel"), bmd3::Triangle("lid")};
  const std::vector<uint8_t> Md3 = bmd3::Build(M);
  const std::string Md3File = (W.Dir / "TWO.MD3").string();
  icontest::WriteAll(Md3File, Md3.data(), Md3.size());
  ASSERT_TRUE(W.LoadThroughChooser(Md3File));
  EXPECT_EQ(W.F->MeshList->GetCount(), 2);
  TOwned<TpxBitmap> DirectMd3 = W.DirectIcon();
  EXPECT_TRUE(icontest::PixelsOf(*W.F->image256->Bitmap()) == icontest::PixelsOf(*DirectMd3));
}

// Each format picked in the real format menu, then a name of another format typed into GTK's save chooser:
// the file is written in the format its name asks for, as the outside readers see it, and the format
// box follows.
TEST(MainWindow, ANameTypedWithAnotherFormatsExtensionIsWrittenInThatFormat) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  W.ShowAndWait();
  struct TCase {
    const char* Picked;
    const char* Typed;
    int Format;
    std::vector<std::string> Reader;
  };
  const TCase Cases[] = {{"Mac OS X Icon", "typed.png", 2, {"pngcheck"}},
                         {"PNG Image", "TYPED.ICO", 1, {"icotool", "-l"}},
                         {"Windows Icon", "typed.icns", 0, {"icns2png", "-l"}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    ASSERT_TRUE(W.Click(W.F->popupFormat));
    ASSERT_TRUE(ChooseFromMenu({C.Picked}));
    ASSERT_TRUE(PumpUntil([&] { return W.F->popupFormat->GetText() == Utf8ToUtf16(C.Picked); }));
    const std::string Path = (W.Dir / C.Typed).string();
    AnswerNextDialog([Path, Typed = false](GtkDialog* D) mutable {
      if (Typed || !gtk_widget_get_mapped(GTK_WIDGET(D))) return Typed;
      const std::string Title = gtk_window_get_title(GTK_WINDOW(D));
      Typed = XDoTool("search --onlyvisible --name '^" + Title + "$' windowfocus --sync") &&
              XDoTool("key --delay 20 ctrl+a") && XDoTool("type --delay 10 '" + Path + "'") &&
              XDoTool("key Return");
      return Typed;
    });
    ASSERT_TRUE(W.Click(W.Control("btnSave")));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Path); }));
    EXPECT_EQ(W.F->popupFormat->ItemIndex(), C.Format);
    std::vector<std::string> Reader = C.Reader;
    Reader.push_back(Path);
    std::string Out;
    EXPECT_EQ(RunTool(Reader, &Out), 0) << Out;
  }
  PumpFor(200);
  W.Shot("main_window_saved_by_name");
  EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
}

TEST(MainWindow, RealInputPicksOrbitsMovesZoomsAndWorksThePanels) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  W.ShowAndWait();
  TfrmMain* F = W.F;
  const TPoint Centre{F->ClientWidth() / 2, F->ClientHeight() / 2};

  // A click on the cube selects its entry: wireframe in the view, solid in the previews.
  const std::vector<uint32_t> Solid = icontest::PixelsOf(*F->image256->Bitmap());
  ASSERT_TRUE(ClickAt(W.Aim(Centre)));
  ASSERT_TRUE(PumpUntil([&] { return F->MeshList->ItemIndex() == 0; }));
  auto* Cube = dynamic_cast<TolShape*>(F->MeshOwner->GetChild(0));
  EXPECT_EQ(Cube->Material()->FillMode(), olWireframe);
  PumpFor(200);
  W.Shot("main_window_picked");
  F->RenderIcons();
  EXPECT_TRUE(icontest::PixelsOf(*F->image256->Bitmap()) == Solid);

  // A drag in the empty view orbits the camera one degree a pixel, and clears the selection.
  const float Z0 = F->CameraZ->RotateAngle()->Z(), X0 = F->CameraX->RotateAngle()->X();
  const TPoint From{Centre.X - 150, 150};
  std::vector<TPoint> Path;
  for (int I = 0; I <= 6; ++I) Path.push_back(TPoint{From.X + 10 * I, From.Y + 3 * I});
  uint64_t Before = F->RenderCount();
  ASSERT_TRUE(W.Drag(Path));
  EXPECT_EQ(F->MeshList->ItemIndex(), -1);
  EXPECT_FLOAT_EQ(F->CameraZ->RotateAngle()->Z(), Z0 + 60);
  EXPECT_FLOAT_EQ(F->CameraX->RotateAngle()->X(), X0 + 18);
  EXPECT_TRUE(W.WaitForRender(Before)) << "the previews follow after the debounce";

  // Shift-drag moves the model.
  const TolPoint P0 = F->MeshOwner->Position()->GetPoint();
  Path.clear();
  for (int I = 0; I <= 5; ++I) Path.push_back(TPoint{From.X + 8 * I, From.Y});
  ASSERT_TRUE(W.Drag(Path, "shift"));
  const TolPoint P1 = F->MeshOwner->Position()->GetPoint();
  EXPECT_GT(std::hypot(P1.X - P0.X, P1.Y - P0.Y, P1.Z - P0.Z), 0.05f);
  EXPECT_FLOAT_EQ(F->CameraZ->RotateAngle()->Z(), Z0 + 60) << "moving the model does not orbit";

  // The wheel brings the camera closer, stopping at 2 units; the zoom track follows.
  ASSERT_TRUE(ClickAt(W.Aim(From), 4, 40));
  ASSERT_TRUE(PumpUntil([&] { return F->Camera1->Position()->Y() == -2; }));
  EXPECT_EQ(F->TrackBar1->Value(), -2);

  // A rotation track dragged to its right end turns the model and shows the angle.
  auto* Thumb = dynamic_cast<TpxVisualObject*>(F->modelRotateZ->FindResource("thumb"));
  ASSERT_NE(Thumb, nullptr);
  const TPoint T0 = W.PointOf(Thumb);
  ASSERT_TRUE(W.Drag({T0, TPoint{T0.X + 30, T0.Y}, TPoint{T0.X + 200, T0.Y}}));
  EXPECT_EQ(F->modelRotateZ->Value(), 180);
  EXPECT_EQ(Utf16ToUtf8(F->modelRotateZlabel->GetText()), "180");
  EXPECT_EQ(F->MeshOwner->RotateAngle()->Z(), 180);

  // Unchecking the shadow: the previews become the render scaled down. On a slow machine the track's own
  // render can still come between the click and the shadow's, so this waits for the plain picture.
  ASSERT_TRUE(W.Click(F->checkShadow));
  EXPECT_FALSE(F->checkShadow->IsChecked());
  TOwned<TpxBitmap> Plain(Create<TpxBitmap>(256, 256));
  uint64_t Compared = 0;
  EXPECT_TRUE(PumpUntil([&] {
    if (F->RenderCount() == Compared) return false;
    Compared = F->RenderCount();
    MakeIconImage(F->PreviewBitmap(), nullptr, Plain.get());
    return icontest::PixelsOf(*F->image256->Bitmap()) == icontest::PixelsOf(*Plain);
  }));
  W.Shot("main_window_after_input");
}

// After a change the window repaints only what changed of each preview; what it shows then is what a
// repaint of the previews whole shows, to the pixel, for a change of the whole icon's content (the model
// turned), one of its edges as well (the shadow off and on again) and none (a render of the same).
TEST(MainWindow, AChangeShowsThePreviewsAsAWholeRepaintDoes) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  W.ShowAndWait();
  TfrmMain* F = W.F;
  PumpFor(200);
  // The previews' parts of a shot of the window (the panels around them may still animate).
  const std::vector<TpxImage*> Images = {F->image16, F->image32, F->image48, F->image64, F->image128, F->image256};
  auto Previews = [&](const std::vector<uint32_t>& Shot) {
    std::vector<uint32_t> P;
    const int Width = F->ClientWidth();
    for (TpxImage* I : Images) {
      const TPoint C = W.PointOf(I);
      const int X0 = C.X - int(I->Width()) / 2, Y0 = C.Y - int(I->Height()) / 2;
      for (int Y = Y0; Y < Y0 + int(I->Height()); ++Y)
        for (int X = X0; X < X0 + int(I->Width()); ++X)
          if (X >= 0 && Y >= 0 && size_t(Y) * size_t(Width) + size_t(X) < Shot.size())
            P.push_back(Shot[size_t(Y) * size_t(Width) + size_t(X)]);
    }
    return P;
  };
  const std::vector<uint32_t> AtStart = Previews(W.Shot("main_window_change_start"));
  ASSERT_FALSE(AtStart.empty());
  struct TCase {
    const char* Name;
    std::function<void()> Change;
  };
  const TCase Cases[] = {
      {"turned", [&] { F->MeshOwner->RotateAngle()->SetZ(35); }},
      {"shadow_off", [&] { F->checkShadow->SetIsChecked(false); }},
      {"shadow_on", [&] { F->checkShadow->SetIsChecked(true); }},
      {"same", [] {}},
  };
  std::vector<uint32_t> Last = AtStart;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Change();
    PumpFor(100);
    F->RenderIcons();
    PumpFor(100);
    const std::vector<uint32_t> Changed = Previews(W.Shot(std::string("main_window_change_") + C.Name));
    for (TpxImage* I : Images) RepaintObject(I);
    PumpFor(100);
    const std::vector<uint32_t> Whole = Previews(W.Shot(std::string("main_window_change_") + C.Name + "_whole"));
    EXPECT_TRUE(Changed == Whole);
    if (std::string(C.Name) == "same") {
      EXPECT_TRUE(Changed == Last);
    }
    Last = Whole;
  }
  EXPECT_FALSE(Last == AtStart);
}

TEST(MainWindow, TheAboutBoxSlidesInAndItsButtonClosesIt) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  W.ShowAndWait();
  ASSERT_TRUE(W.Click(W.Control("btnAbout")));
  ASSERT_TRUE(PumpUntil([&] { return W.F->layerAbout->Position()->Y() == 157 && W.F->layerAbout->Position()->Z() == 0; }));
  PumpFor(200);
  W.Shot("main_window_about");
  ASSERT_TRUE(W.Click(W.Control("btnAboutClose")));
  ASSERT_TRUE(PumpUntil([&] { return !W.F->layerAbout->Visible(); }));
}

TEST(MainWindow, AResizedWindowKeepsItsPanelsAtItsEdgesAndTheHintCentredAtTheBottom) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  W.ShowAndWait();
  TfrmMain* F = W.F;
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  F->SetBounds(F->Left(), F->Top(), 960, 660);
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before && F->olScene1->Width() == 960; }));
  PumpFor(300);
  W.Shot("main_window_resized");
  EXPECT_EQ(F->HintLayout->Position()->X(), 480);
  EXPECT_EQ(F->HintLayout->Position()->Y(), 660 - 45);
  TolVisualObject* Right = F->ScreenPNLayer2;
  EXPECT_EQ(Right->Position()->X() + Right->Width() / 2, 960) << "docked at the right edge";
  EXPECT_EQ(Right->Height(), 660 - 62) << "below the tool bar";
}

// The window comes no smaller than the size at which the view, every preview and the hint bar are
// whole: 903 x 626, the hint bar (345 wide) centred between the side panels (256 and 279 wide) with
// room on both sides for the wider one, and below the tool bar (62 high) the previews down to the 256
// one's box (at 274 in its panel, 290 high).
TEST(MainWindow, TheSmallestWindowShowsTheViewEveryPreviewAndTheHintBarWhole) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  W.ShowAndWait();
  TfrmMain* F = W.F;
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  F->SetBounds(F->Left(), F->Top(), 600, 500);
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before && F->olScene1->Width() < 1082; }));
  PumpFor(300);
  W.Shot("main_window_smallest");
  EXPECT_EQ(F->ClientWidth(), 2 * 279 + 345);
  EXPECT_EQ(F->ClientHeight(), 62 + 274 + 290);
  auto Edges = [](TolVisualObject* L) {
    const float X = L->Position()->X(), Y = L->Position()->Y(), HW = L->Width() / 2, HH = L->Height() / 2;
    return TRect{int(std::floor(X - HW)), int(std::floor(Y - HH)), int(std::ceil(X + HW)), int(std::ceil(Y + HH))};
  };
  const TRect Left = Edges(F->ScreenPNLayer3), Right = Edges(F->ScreenPNLayer2), Hint = Edges(F->HintLayout);
  EXPECT_GE(Hint.Left, Left.Right) << "the hint bar clears the left panel";
  EXPECT_LE(Hint.Right, Right.Left) << "and the right one";
  EXPECT_LE(Hint.Bottom, F->ClientHeight());
  EXPECT_LE(Right.Bottom, F->ClientHeight());
  for (TpxImage* I : {F->image16, F->image32, F->image48, F->image64, F->image128, F->image256}) {
    auto* Box = As<TpxVisualObject>(I->Parent());
    ASSERT_NE(Box, nullptr);
    EXPECT_LE(Right.Top + Box->GetAbsoluteRect().Bottom, F->ClientHeight()) << "the " << I->Width() << " preview's box";
  }
}

// A model turned, recoloured and partly hidden stays so when a load fails after it (a broken file, a
// text file named .3ds or .txt, a name that does not exist, a model with nothing to draw, one too thin
// to show): the list,
// the view, the previews and the saved icon are those of before, and the message names the file and
// says what is wrong.
TEST(MainWindow, AFileThatFailsToLoadChangesNothingAndSaysWhy) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  TfrmMain* F = W.F;
  W.ShowAndWait();
  const std::vector<uint8_t> Two = b3ds::Scene({b3ds::OrangePaint(), b3ds::BoxObject("Left", {-2, 0, 0}, false, false, "Paint"),
                                                b3ds::BoxObject("Right", {2, 0, 0}, false, false, "Paint")});
  const std::string Good = (W.Dir / "two.3ds").string(), Cut = (W.Dir / "cut.3ds").string(),
                    Notes = (W.Dir / "notes.3ds").string();
  icontest::WriteAll(Good, Two.data(), Two.size());
  icontest::WriteAll(Cut, Two.data(), 60);
  const std::string Text = "A shopping list, not a model.\n";
  icontest::WriteAll(Notes, reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  const std::string NotesTxt = (W.Dir / "notes.txt").string(), Bare = (W.Dir / "bare.md3").string();
  icontest::WriteAll(NotesTxt, reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  const std::vector<uint8_t> NoSurface = bmd3::Build(bmd3::Model{});
  icontest::WriteAll(Bare, NoSurface.data(), NoSurface.size());
  // 6E38 wide and 1 high: fitted to the view, too thin to show.
  const std::string Sliver = (W.Dir / "sliver.3ds").string();
  const std::vector<uint8_t> SliverBytes =
      b3ds::Scene({b3ds::MeshObject("Sliver", {b3ds::Triangle({-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 1, 0})})});
  icontest::WriteAll(Sliver, SliverBytes.data(), SliverBytes.size());
  ASSERT_TRUE(W.Load(Good));
  ASSERT_EQ(F->MeshList->GetCount(), 2);

  // Turned with its track, the first mesh recoloured and the second hidden in the list, all by hand.
  auto* Thumb = dynamic_cast<TpxVisualObject*>(F->modelRotateZ->FindResource("thumb"));
  ASSERT_NE(Thumb, nullptr);
  const TPoint T0 = W.PointOf(Thumb);
  ASSERT_TRUE(W.Drag({T0, TPoint{T0.X + 5, T0.Y}, TPoint{T0.X + 12, T0.Y}}));
  const float Turned = F->MeshOwner->RotateAngle()->Z();
  EXPECT_GT(Turned, 10);
  EXPECT_LT(Turned, 90);
  auto PartOf = [F](int Entry, const TClassInfo& Class) -> TpxVisualObject* {
    TpxListBoxItem* It = F->MeshList->GetItem(Entry);
    for (int C = 0; It && C < It->GetChildrenCount(); ++C)
      if (It->GetChild(C)->InheritsFrom(Class)) return dynamic_cast<TpxVisualObject*>(It->GetChild(C));
    return nullptr;
  };
  DialogScript().Color(0x00336699);
  ASSERT_TRUE(W.Click(PartOf(0, TpxSpeedButton::StaticClass())));
  ASSERT_TRUE(W.Click(PartOf(1, TpxCheckBox::StaticClass())));
  auto Mesh = [F](int I) { return dynamic_cast<TolShape*>(F->MeshOwner->GetChild(I)); };
  ASSERT_EQ(Mesh(0)->Material()->GetDiffuse(), "#FF996633");
  ASSERT_FALSE(Mesh(1)->Visible());
  const uint64_t Renders = F->RenderCount();
  ASSERT_TRUE(PumpUntil([&] { return F->RenderCount() > Renders && !F->UpdateTimer->Enabled(); }));

  const std::vector<uint32_t> View = W.ModelShot("main_window_before_failed_loads");
  const std::vector<uint32_t> Previews = icontest::PixelsOf(*F->image256->Bitmap());
  const TolObject* Meshes[2] = {F->MeshOwner->GetChild(0), F->MeshOwner->GetChild(1)};
  const std::pair<std::string, std::string> Cases[] = {
      {Cut, "cut.3ds ends early: 60 of " + std::to_string(Two.size()) + " bytes were there"},
      {Notes, "notes.3ds is not a 3DS file"},
      {NotesTxt, "notes.txt is not a .3ds or .md3 model"},
      {(W.Dir / "gone.3ds").string(), "gone.3ds: no such file"},
      {Bare, "bare.md3 has no mesh to draw"},
      {Sliver, "sliver.3ds cannot be drawn: shrunk to fit the view, it is too thin to show"},
  };
  for (const auto& [File, Message] : Cases) {
    SCOPED_TRACE(File);
    ASSERT_TRUE(W.LoadFailing(File));
    ASSERT_EQ(GtkHost()->Loop().ShownExceptions().size(), 1u);
    EXPECT_EQ(GtkHost()->Loop().ShownExceptions()[0], Message);
    EXPECT_FALSE(F->UpdateTimer->Enabled()) << "no render follows";
    ASSERT_EQ(F->MeshList->GetCount(), 2);
    for (int I = 0; I < 2; ++I) EXPECT_EQ(F->MeshOwner->GetChild(I), Meshes[I]);
    EXPECT_EQ(F->MeshOwner->RotateAngle()->Z(), Turned);
    EXPECT_EQ(Mesh(0)->Material()->GetDiffuse(), "#FF996633");
    EXPECT_FALSE(Mesh(1)->Visible());
    EXPECT_FALSE(dynamic_cast<TpxCheckBox*>(PartOf(1, TpxCheckBox::StaticClass()))->IsChecked());
    EXPECT_TRUE(icontest::PixelsOf(*F->image256->Bitmap()) == Previews);
    EXPECT_TRUE(W.ModelShot("main_window_after_failed_load") == View) << "the view shows the model as before";
  }
  GtkHost()->Loop().ClearShownExceptions();

  // What is saved is the model as the user left it.
  const std::string Png = (W.Dir / "kept.png").string();
  ASSERT_TRUE(W.Save("PNG Image", Png));
  TOwned<TpxBitmap> Direct = W.DirectIcon();
  EXPECT_TRUE(icontest::PixelsOf(*Direct) == Previews);
  const std::string DirectPng = (W.Dir / "direct.png").string();
  SaveIconPng(Direct.get(), DirectPng);
  int32_t Wd = 0, Ht = 0;
  const std::vector<uint32_t> Saved = icontest::DecodePng(Png, Wd, Ht);
  EXPECT_EQ(Wd, 256);
  EXPECT_TRUE(Saved == icontest::DecodePng(DirectPng, Wd, Ht));
  EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
}

// A mesh list scrolled to its end by the wheel shows its first rows once the next model is in, whether that
// model has fewer meshes or more: each row inside the list shows on the screen, its name on its light
// band, at the place read from the row's widgets.
TEST(MainWindow, TheMeshListShowsItsFirstRowsAfterALoadWhereverTheLastWasScrolled) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  TfrmMain* F = W.F;
  W.ShowAndWait();
  // Boxes in rows of seven, named by their model and number.
  auto Model = [&W](const std::string& Name, int Boxes) {
    b3ds::Bytes Objects;
    for (int I = 0; I < Boxes; ++I)
      Objects = b3ds::Cat({Objects, b3ds::BoxObject(Name + " " + std::to_string(I + 1),
                                                    {3.0f * float(I % 7), 0, 3.0f * float(I / 7)}, false, false)});
    const b3ds::Bytes Bytes = b3ds::Scene({Objects});
    const std::string File = (W.Dir / (Name + ".3ds")).string();
    icontest::WriteAll(File, Bytes.data(), Bytes.size());
    return File;
  };
  const std::string Many = Model("many", 41), Fewer = Model("fewer", 21);
  TpxListBox* List = F->MeshList;
  // The rows that lie wholly inside the list's visible content, by number; each must show on the screen:
  // most of its name's rectangle the band's light grey, and some of it dark text.
  auto RowsShown = [&](const std::string& Shot) {
    const std::vector<uint32_t> Px = W.Shot(Shot);
    const TpxRect In = TMainWindow::WindowRectOf(List->Content());
    std::vector<int> Rows;
    for (int I = 0; I < List->GetCount(); ++I) {
      TpxListBoxItem* It = List->GetItem(I);
      const TpxRect R = TMainWindow::WindowRectOf(It);
      if (R.Top < In.Top - 0.5f || R.Bottom > In.Bottom + 0.5f) continue;
      TpxVisualObject* Name = nullptr;
      for (TpxVisualObject* C : It->VisualChildren())
        if (C->InheritsFrom(TpxText::StaticClass())) Name = C;
      EXPECT_NE(Name, nullptr) << I;
      if (!Name) continue;
      const TpxRect T = TMainWindow::WindowRectOf(Name);
      int Band = 0, Text = 0, All = 0;
      for (int Y = int(std::ceil(T.Top)); Y < int(T.Bottom); ++Y)
        for (int X = int(std::ceil(T.Left)); X < int(T.Right); ++X, ++All) {
          const uint32_t C = Px[size_t(Y) * size_t(F->ClientWidth()) + size_t(X)];
          const int R8 = Channel(C, 16), G8 = Channel(C, 8), B8 = Channel(C, 0);
          Band += std::abs(R8 - 0xF0) <= 2 && std::abs(G8 - 0xF0) <= 2 && std::abs(B8 - 0xF0) <= 2;
          Text += R8 < 0x60 && G8 < 0x60 && B8 < 0x60;
        }
      EXPECT_GT(Band * 2, All) << "row " << I << " shows its band";
      EXPECT_GT(Text, 0) << "row " << I << " shows its name";
      Rows.push_back(I);
    }
    return Rows;
  };
  // The first rows that fit in the list's content, 26 high each.
  auto FirstRows = [&] {
    std::vector<int> Rows(size_t(List->Content()->Height() / 26));
    for (size_t I = 0; I < Rows.size(); ++I) Rows[I] = int(I);
    return Rows;
  };
  ASSERT_TRUE(W.Load(Many));
  for (const std::string& Next : {Fewer, Many}) {
    SCOPED_TRACE(Next);
    TpxScrollBar* Bar = List->GetVScrollBar();
    ASSERT_TRUE(Bar->Visible());
    ASSERT_TRUE(W.MoveTo(W.PointOf(List)));
    const float End = Bar->Max() - Bar->ViewportSize();
    for (int Turn = 0; Turn < 200 && Bar->Value() < End; ++Turn) {
      const float Was = Bar->Value();
      ASSERT_TRUE(XDoTool("click 5"));
      ASSERT_TRUE(PumpUntil([&] { return Bar->Value() != Was; }));
    }
    ASSERT_FLOAT_EQ(Bar->Value(), End);
    const std::string Shot = "main_window_mesh_list_" + std::to_string(List->GetCount());
    const std::vector<int> Scrolled = RowsShown(Shot + "_scrolled");
    ASSERT_FALSE(Scrolled.empty());
    EXPECT_EQ(Scrolled.back(), List->GetCount() - 1) << "the last row shows at the end";

    ASSERT_TRUE(W.Load(Next));
    EXPECT_FLOAT_EQ(Bar->Value(), 0);
    EXPECT_EQ(RowsShown(Shot + "_then_" + std::to_string(List->GetCount())), FirstRows());
  }
}

// A model whose name is not UTF-8, in a folder so named (an archive from an older system, unpacked), is
// listed by GTK's open chooser under each filter for its kind, picked there and loaded; an icon is saved
// beside it. The question before replacing that icon and the message about a model there that is not one
// name the files in their display form, U+FFFD for the byte \xE9; no GLib, GTK or Pango warning comes.
TEST(MainWindow, AModelWhoseNameIsNotUtf8OpensThroughTheChooserAndSavesBeside) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  W.ShowAndWait();
  const fs::path Cafe = W.Dir / "caf\xE9";
  fs::create_directory(Cafe);
  const std::vector<uint8_t> Two =
      b3ds::Scene({b3ds::OrangePaint(), b3ds::BoxObject("Left", {-2, 0, 0}, false, false, "Paint"),
                   b3ds::BoxObject("Right", {2, 0, 0}, false, false, "Paint")});
  const std::string Model = (Cafe / "mod\xE9l.3ds").string();
  icontest::WriteAll(Model, Two.data(), Two.size());
  // The load button's filters: all models, then 3DS files.
  for (const int Filter : {1, 2}) {
    SCOPED_TRACE(Filter);
    ASSERT_TRUE(W.LoadThroughChooser(Model, Filter));
    EXPECT_EQ(W.F->FileName(), Model);
    EXPECT_EQ(W.F->MeshList->GetCount(), 2);
  }
  W.Shot("main_window_latin1_model");

  const std::string Png = (Cafe / "mod\xE9l.png").string();
  ASSERT_TRUE(W.Save("PNG Image", Png));
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(Png); }));
  const std::vector<uint8_t> First = ReadAll(Png);
  std::string Asked;
  AnswerMessage(Asked, "main_window_latin1_replace", GTK_RESPONSE_YES);
  ASSERT_TRUE(W.Save("PNG Image", Png));
  ASSERT_TRUE(PumpUntil([&] { return !Asked.empty(); }));
  EXPECT_EQ(Asked, W.Dir.string() + "/caf\uFFFD/mod\uFFFDl.png already exists.\nDo you want to replace it?");
  EXPECT_TRUE(ReadAll(Png) == First) << "the same icon again";

  const std::string Notes = "These are notes.\n";
  const std::string NotAModel = (Cafe / "vid\xE9.3ds").string();
  icontest::WriteAll(NotAModel, reinterpret_cast<const uint8_t*>(Notes.data()), Notes.size());
  // The application's handler shows the error as a message box: heard here, not kept quietly.
  std::string Said;
  GtkHost()->Loop().SetQuiet(false);
  AnswerMessage(Said, "main_window_latin1_not_a_model");
  DialogScript().File(NotAModel);
  const bool Clicked = W.Click(W.Control("btnLoad"));
  const bool Shown = PumpUntil([&] { return !Said.empty(); });
  GtkHost()->Loop().SetQuiet(true);
  GtkHost()->Loop().ClearShownExceptions();
  ASSERT_TRUE(Clicked && Shown);
  EXPECT_EQ(Said, "vid\uFFFD.3ds is not a 3DS file");
  EXPECT_EQ(W.F->FileName(), Model);
}

// A path typed into GTK's chooser while it opens reaches it whole, without a GTK critical: the first
// "/" gives the keys to the chooser's location entry, which it shows only from its next frame on. The
// model so named loads; a name that does not exist is said and changes nothing.
TEST(MainWindow, APathTypedWhileTheChooserOpensReachesItWhole) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  W.ShowAndWait();
  const std::vector<uint8_t> Box = b3ds::Box(false);
  bmd3::Model M;
  M.Surfaces = {bmd3::Triangle("barrel"), bmd3::Triangle("lid")};
  const std::vector<uint8_t> Md3 = bmd3::Build(M);
  const std::string BoxFile = (W.Dir / "box.3ds").string(), Md3File = (W.Dir / "two.md3").string();
  icontest::WriteAll(BoxFile, Box.data(), Box.size());
  icontest::WriteAll(Md3File, Md3.data(), Md3.size());
  struct TCase {
    std::string Path;
    int Meshes;
    std::string Message;
  };
  const TCase Cases[] = {
      {BoxFile, 1, {}}, {Md3File, 2, {}}, {(W.Dir / "gone.3ds").string(), 2, "gone.3ds: no such file"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Path);
    GtkHost()->Loop().ClearShownExceptions();
    const uint64_t Before = W.F->RenderCount();
    // Typed on the first look at the chooser, at most 20 ms after it was mapped; cancelled when it has
    // not answered 3 s later.
    AnswerNextDialog([Path = C.Path, Typed = false, Ticks = 0](GtkDialog* D) mutable {
      if (!Typed) {
        const std::string Title = gtk_window_get_title(GTK_WINDOW(D));
        Typed = XDoTool("search --onlyvisible --name '^" + Title + "$' windowfocus --sync") &&
                XDoTool("type --delay 1 '" + Path + "'") && XDoTool("key Return");
      } else if (++Ticks == 150) {
        gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
      }
      return true;
    });
    ASSERT_TRUE(W.Click(W.Control("btnLoad")));
    if (C.Message.empty()) {
      ASSERT_TRUE(W.WaitForRender(Before));
      EXPECT_EQ(W.F->FileName(), C.Path);
      EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
    } else {
      ASSERT_TRUE(PumpUntil([] { return !GtkHost()->Loop().ShownExceptions().empty(); }));
      EXPECT_EQ(GtkHost()->Loop().ShownExceptions()[0], C.Message);
      EXPECT_EQ(W.F->FileName(), Md3File);
    }
    EXPECT_EQ(W.F->MeshList->GetCount(), C.Meshes);
  }
  PumpFor(300);
  W.Shot("main_window_typed_path");
}

// The cursor is read from the display in the middle of a load (when the load drops the selection, after
// the file is read and before the new entries are made), after it, and after a load that fails.
TEST(MainWindow, AModelLoadsUnderTheBusyCursorAndTheWindowsOwnComesBackEvenAfterAFailure) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  TfrmMain* F = W.F;
  W.ShowAndWait();
  const std::vector<uint8_t> Two = b3ds::Scene({b3ds::BoxObject("Left", {-2, 0, 0}, false, false),
                                                b3ds::BoxObject("Right", {2, 0, 0}, false, false)});
  const std::string Good = (W.Dir / "two.3ds").string(), Cut = (W.Dir / "cut.3ds").string();
  icontest::WriteAll(Good, Two.data(), Two.size());
  icontest::WriteAll(Cut, Two.data(), 60);
  ASSERT_TRUE(W.Load(Good));
  ASSERT_TRUE(W.MoveTo(TPoint{F->ClientWidth() / 2, F->ClientHeight() / 2}));
  PumpFor(100);
  const TShownCursor Own = ShownCursor();
  ASSERT_FALSE(Own.Pixels.empty());
  // The busy cursor is the one the window system shows for a window whose own cursor is the hourglass.
  // It may be animated: the display shows its first frame a moment after it is set, and the frames
  // differ in their pixels only.
  F->olScene1->SetCursor(crHourGlass);
  PumpFor(100);
  const TShownCursor Busy = ShownCursor();
  F->olScene1->SetCursor(crDefault);
  PumpFor(50);
  ASSERT_FALSE(Busy == Own);
  ASSERT_TRUE(ShownCursor() == Own);

  TShownCursor During;
  F->MeshList->OnChange = [&During](TObject*) {
    g_usleep(100000);
    During = ShownCursor();
  };
  F->MeshList->SetItemIndex(0);
  During = {};
  F->LoadModel(Good);
  EXPECT_TRUE(During.SameShape(Busy)) << "busy while the model loads";
  EXPECT_FALSE(During == Own);
  EXPECT_TRUE(ShownCursor() == Own);
  EXPECT_EQ(Screen->Cursor(), crDefault);

  EXPECT_THROW(F->LoadModel(Cut), std::exception);
  EXPECT_TRUE(ShownCursor() == Own) << "the window's own cursor after a failed load";
  EXPECT_EQ(Screen->Cursor(), crDefault);
  F->MeshList->OnChange = [F](TObject* S) { F->MeshListChange(S); };
}

// A closed box with every other triangle wound the wrong way shows no holes: in the view and in the
// saved icon it is the box wound right (see SameSolid).
// A model whose texture is missing loads through the Load button and is drawn without it; one message
// after the load says which texture and why.
TEST(MainWindow, AModelIsShownWithoutTheTexturesItCannotHaveAndOneMessageSaysWhich) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  W.ShowAndWait();
  using namespace b3ds;
  const Bytes Rock = Material("Rock", {Chunk(Chunk3DS::TextureMap, {Chunk(Chunk3DS::MapFileName, {Str("rock.png")})})});
  const Bytes Box = Scene({Rock, BoxObject("Box", {0, 0, 0}, false, true, "Rock")});
  const std::string File = (W.Dir / "rocks.3ds").string();
  icontest::WriteAll(File, Box.data(), Box.size());
  GtkHost()->Loop().ClearShownExceptions();
  ASSERT_TRUE(W.Load(File));
  EXPECT_EQ(W.F->MeshList->GetCount(), 1);
  ASSERT_EQ(GtkHost()->Loop().ShownExceptions().size(), 1u);
  EXPECT_EQ(GtkHost()->Loop().ShownExceptions()[0], "rocks.3ds is shown without 1 texture:\nrock.png is missing");
  EXPECT_GT(std::count_if(W.F->PreviewBitmap()->Bits(), W.F->PreviewBitmap()->Bits() + 1024 * 1024,
                          [](uint32_t P) { return P >> 24 == 255; }),
            10000)
      << "the box is drawn";
}

TEST(MainWindow, ABoxWhoseTrianglesDisagreeOnTheirSideIsShownAndSavedWhole) {
  REQUIRE_WINDOW_3D();
  TMainWindow W;
  ASSERT_FALSE(W.Dir.empty());
  TfrmMain* F = W.F;
  W.ShowAndWait();
  std::vector<uint32_t> View[2], Saved[2];
  for (bool Flipped : {false, true}) {
    SCOPED_TRACE(Flipped ? "flipped" : "wound right");
    const std::vector<uint8_t> Box = b3ds::Box(Flipped, true);
    const std::string Name = Flipped ? "flipped" : "box";
    const std::string File = (W.Dir / (Name + ".3ds")).string(), Png = (W.Dir / (Name + ".png")).string();
    icontest::WriteAll(File, Box.data(), Box.size());
    const uint64_t Paints = TGtkWidgetSet::PaintCount();
    ASSERT_TRUE(W.Load(File));
    ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Paints; }));
    ASSERT_EQ(F->MeshOwner->GetChildrenCount(), 1);
    EXPECT_EQ(F->MeshOwner->GetChild(0)->AsVisualObject()->TwoSide(), Flipped);
    View[Flipped] = W.ModelShot("main_window_" + Name);
    ASSERT_TRUE(W.Save("PNG Image", Png));
    int32_t Wd = 0, Ht = 0;
    Saved[Flipped] = icontest::DecodePng(Png, Wd, Ht);
    ASSERT_EQ(Wd, 256);
  }
  EXPECT_GT(std::count_if(Saved[0].begin(), Saved[0].end(), [](uint32_t P) { return P >> 24 == 255; }), 1000);
  // The view's screenshot is opaque: there, the same colour wherever the box is.
  size_t Differ = 0;
  for (size_t I = 0; I < View[0].size(); ++I) Differ += View[1][I] != View[0][I];
  EXPECT_LE(Differ * 500, View[0].size() / 4) << "the box covers about a quarter of the shot";
  EXPECT_TRUE(icontest::SameSolid(Saved[1], Saved[0]));
  EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
}

}  // namespace
