// The design-time editors in real windows on the default style, opened as a form designer's property
// grid opens them and driven with the X pointer and keyboard (xdotool): what the user confirms reaches
// the edited object, what the user cancels does not, and an editor that goes meanwhile takes nothing and
// asks nothing. Every editor leaves a screenshot.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/popups.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/designers_module.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/property_editors.h"
#include "designers/style_designer.h"
#include "engine2d/resources.h"
#include "host/application.h"
#include "host/eventloop.h"
#include "host/timer.h"
#include "host/utf.h"
#include "resources/resources.h"
#include "tests/chooser_pick.h"
#include "tests/gtk/foreign_client.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

// A form designer that records what the editors report.
struct TGridDesigner : IFormDesigner {
  TComponent* Selected = nullptr;
  int ModifiedCount = 0;
  TComponent* FirstSelected() override { return Selected; }
  void SelectComponent(TPersistent*) override {}
  void Modified() override { ++ModifiedCount; }
  std::string UniqueName(const std::string& BaseName) override { return BaseName; }
};

// The editor of a property of the component, or of its value object Instance, as the grid makes it from
// the registration.
std::unique_ptr<TPropertyEditor> GridEditor(TGridDesigner& D, TComponent* Component, TObject* Instance,
                                            const char* Property) {
  static TDesignPalette Palette;
  if (Palette.Editors().empty()) Register(Palette);
  return Palette.CreateEditor(D, Component, Instance, *Instance->ClassType().FindProp(Property));
}

// The screen point of a point of a 2D object, in a scene window or on a layer of a 3D scene.
TPoint ScreenAt(TpxVisualObject* O, float X, float Y) {
  const TpxPoint A = O->LocalToAbsolute(TpxPoint{X, Y});
  return O->Scene()->ClientToScreen(TPoint{static_cast<int32_t>(A.X), static_cast<int32_t>(A.Y)});
}
TPoint Middle(TpxVisualObject* O) { return ScreenAt(O, O->Width() / 2, O->Height() / 2); }
// The pointer's aim at that point, in the window that shows the object.
TAim AimAt(TpxVisualObject* O, float X, float Y) { return TAim{WindowOf(O), ScreenAt(O, X, Y)}; }

::testing::AssertionResult Click(TpxVisualObject* O) { return ClickAt(AimAt(O, O->Width() / 2, O->Height() / 2)); }

// A left drag from one aim to another in the same window, through the point halfway.
::testing::AssertionResult Drag(const TAim& From, const TAim& To) {
  return DragThrough({From, {From.On, TPoint{(From.At.X + To.At.X) / 2, (From.At.Y + To.At.Y) / 2}}, To});
}

// Turns the mouse wheel over a scrolled view until the item's row is inside it.
bool WheelIntoView(TpxVisualObject* View, TpxVisualObject* Item) {
  auto Shown = [&] {
    return ScreenAt(Item, 0, 0).Y >= ScreenAt(View, 0, 0).Y &&
           ScreenAt(Item, 0, Item->Height()).Y <= ScreenAt(View, 0, View->Height()).Y - 4;
  };
  for (int N = 0; N < 60 && !Shown(); ++N)
    if (!ClickAt(AimAt(View, View->Width() / 2, View->Height() / 2), 5)) return false;
  return Shown();
}

// Replaces the text of the focused editor by typing.
bool TypeOver(const std::string& Text) {
  return XDoTool("key --delay 20 End shift+Home") && XDoTool("type --delay 20 '" + Text + "'");
}

// Waits until the form is shown and has painted, and gives it the keyboard.
void WaitShown(TCustomForm* F) {
  ASSERT_TRUE(PumpUntil([&] { return F->Visible(); }));
  const uint64_t Painted = TGtkWidgetSet::PaintCount();
  PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Painted; }, 1000);
  gdk_display_sync(gdk_display_get_default());
  PumpFor(100);
  XDoTool("search --onlyvisible --name '^" + F->Caption() + "$' windowfocus --sync");
  PumpFor(50);
}

// The form's client area from the X server.
std::vector<uint32_t> Shot(TCustomForm* F, const std::string& Name) {
  WaitDrawn();
  return Screenshot(F->ClientToScreen(TPoint{0, 0}), F->ClientWidth(), F->ClientHeight(), Name);
}

// Runs Work inside the next modal loop; a form still open afterwards is cancelled, so a failed step
// cannot leave the test waiting.
void InModal(std::function<TCustomForm*()> Open, std::function<void()> Work) {
  EventLoop().Post([Open, Work] {
    Work();
    if (TCustomForm* F = Open(); F && F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  });
}

// The newest form of class T on the screen; nil when none is open.
template <class T>
T* OpenForm() {
  for (int I = 0; Screen && I < Screen->FormCount(); ++I)
    if (auto* F = As<T>(Screen->Forms(I))) return F;
  return nullptr;
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
  for (int S : {0, 8, 16})
    if (std::abs(Channel(A, S) - Channel(B, S)) > Tolerance) return false;
  return true;
}

// Answers every message box that comes while it lives, keeping its text: a message that must not come
// cannot leave the test waiting for an answer.
class TMessageWatch {
 public:
  TMessageWatch() : FSource(g_timeout_add(20, &Tick, this)) {}
  ~TMessageWatch() { g_source_remove(FSource); }
  TMessageWatch(const TMessageWatch&) = delete;
  TMessageWatch& operator=(const TMessageWatch&) = delete;
  std::vector<std::string> Texts;

 private:
  static gboolean Tick(gpointer Data) {
    auto* Self = static_cast<TMessageWatch*>(Data);
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (GTK_IS_MESSAGE_DIALOG(I->data) && gtk_widget_get_mapped(GTK_WIDGET(I->data))) {
        gchar* T = nullptr;
        g_object_get(I->data, "text", &T, nullptr);
        Self->Texts.push_back(T ? T : "");
        g_free(T);
        gtk_dialog_response(GTK_DIALOG(I->data), GTK_RESPONSE_OK);
      }
    g_list_free(L);
    return G_SOURCE_CONTINUE;
  }
  guint FSource;
};

// Frees an object once, Ms after it is made: what another window's timer does.
struct TTimedFree {
  TTimer* Timer = Create<TTimer>(nullptr);
  TTimedFree(TObject* What, uint32_t Ms) {
    Timer->SetInterval(Ms);
    Timer->OnTimer = [this, Going = TWeak<TObject>(What)](TObject*) {
      Timer->SetEnabled(false);
      Free(Going.Get());
    };
  }
  ~TTimedFree() { Free(Timer); }
  TTimedFree(const TTimedFree&) = delete;
  TTimedFree& operator=(const TTimedFree&) = delete;
};

// A form with an inspector on a rectangle (80 x 40) beside it, shown and given the keyboard.
struct TInspectorHost {
  TSceneForm Host{"inspector", TRect{40, 40, 40 + 420, 40 + 480}};
  TpxRectangle* Rect = Host.Add<TpxRectangle>(300, 20, 80, 40, "#FF3070C0");
  TpxInspector* Inspector = Create<TpxInspector>(Host.Form);

  TInspectorHost() {
    Inspector->SetBounds(10, 10, 270, 440);
    Host.Root->AddObject(Inspector);
    Inspector->SetSelectedObject(Rect);
    Host.ShowAndWait();
    XDoTool("search --name '^inspector$' windowfocus --sync");
  }
  TpxTreeViewItem* Row(const char* Name) const {
    for (int N = 0; N < Inspector->GetCount(); ++N)
      if (Inspector->GetItem(N)->TagString == Name) return Inspector->GetItem(N);
    return nullptr;
  }
  // Clicks the row; true once its text box has the keyboard.
  bool EditRow(TpxTreeViewItem* Row) {
    return ClickAt(AimAt(Row, 30, Row->Height() / 2)) &&
           PumpUntil([&] { return Inspector->TextEditor()->Visible() && Inspector->TextEditor()->IsFocused(); });
  }
};

class DesignersWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GtkHost()) return;
    StartModule(ResourcesModule);
    StartModule(DesignersModule);
    Dir = std::filesystem::temp_directory_path() / ("designers_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    if (Dir.empty()) return;
    EXPECT_TRUE(PumpUntil([] { return !AnyChooserLeft(); }));
    std::filesystem::remove_all(Dir);
  }
  // The shared material designer on the cube's material (diffuse #FF20A040), opened as the grid opens
  // it, shown and painted.
  TfrmMaterialDesign* ShowMaterialDesigner(TolCube* Cube) {
    Cube->Material()->SetDiffuse("#FF20A040");
    Grid.Selected = Cube;
    GridEditor(Grid, Cube, Cube, "Material")->DoEdit();
    TfrmMaterialDesign* D = SharedMaterialDesigner();
    if (D) WaitShown(D);
    return D;
  }

  // A path with the data "M0,0 L1,1" on the host, the grid's selection.
  TpxPath* AddPath(TSceneForm& Host) {
    auto* Shape = Create<TpxPath>(Host.Form);
    Host.Root->AddObject(Shape);
    Shape->Data()->SetData("M0,0 L1,1");
    Grid.Selected = Shape;
    return Shape;
  }

  std::filesystem::path Dir;
  TGridDesigner Grid;
};

// The gradient of a rectangle's fill through the grid's gradient editor: the brush dialog on the
// Gradient tab alone; the second stop picked on the gradient bar and coloured in the colour square.
TEST_F(DesignersWindow, AGradientStopColouredInTheBrushDialogReachesTheGradientOnOkOnly) {
  REQUIRE_DISPLAY();
  TSceneForm Host("gradient host", TRect{20, 20, 220, 220});
  auto* R = Host.Add<TpxRectangle>(20, 20, 120, 120, "#FF3070C0");
  R->Fill()->SetStyle(pnBrushGradient);
  TpxGradient* G = R->Fill()->Gradient();
  ASSERT_GE(G->Points()->Count(), 2);
  const uint32_t Before = G->Points()->GetPoint(1)->IntColor();
  auto Editor = GridEditor(Grid, R, R->Fill(), "Gradient");
  ASSERT_NE(Editor, nullptr);

  uint32_t Picked = 0;
  auto Drive = [&](bool Confirm) {
    TpxBrushDesign* F = OpenForm<TpxBrushDesign>();
    ASSERT_NE(F, nullptr);
    WaitShown(F);
    EXPECT_TRUE(F->tabGradient->Visible());
    EXPECT_FALSE(F->tabSolid->Visible());
    const TpxRect Stop = F->gradEditor->GetPointRect(1);
    ASSERT_TRUE(ClickAt(AimAt(F->gradEditor, (Stop.Left + Stop.Right) / 2, (Stop.Top + Stop.Bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return F->gradEditor->CurrentPoint() == 1; }));
    // Saturated, fairly light: far from the white the stop had.
    ASSERT_TRUE(ClickAt(AimAt(F->gradQuad, F->gradQuad->Width() * 0.9f, F->gradQuad->Height() * 0.4f)));
    ASSERT_TRUE(PumpUntil([&] { return F->gradEditor->Gradient()->Points()->GetPoint(1)->IntColor() != Before; }));
    Picked = F->gradEditor->Gradient()->Points()->GetPoint(1)->IntColor();
    if (Confirm) Shot(F, "brush_dialog");
    ASSERT_TRUE(Click(Confirm ? F->btnOK : F->btnCancel));
    ASSERT_TRUE(PumpUntil([&] { return F->ModalResult() != mrNone; }));
  };
  InModal([] { return OpenForm<TpxBrushDesign>(); }, [&] { Drive(false); });
  Editor->DoEdit();
  EXPECT_EQ(G->Points()->GetPoint(1)->IntColor(), Before) << "cancelled";
  EXPECT_EQ(Grid.ModifiedCount, 0);

  InModal([] { return OpenForm<TpxBrushDesign>(); }, [&] { Drive(true); });
  Editor->DoEdit();
  EXPECT_NE(Picked, Before);
  EXPECT_EQ(G->Points()->GetPoint(1)->IntColor(), Picked);
  EXPECT_EQ(Grid.ModifiedCount, 1);
}

// The shared modeless brush designer on a rectangle: the hexadecimal text typed in changes the fill at
// once, and the rectangle on screen shows it.
TEST_F(DesignersWindow, TheModelessBrushDesignerEditsTheFillInPlace) {
  REQUIRE_DISPLAY();
  TSceneForm Host("fill host", TRect{20, 20, 220, 220});
  auto* R = Host.Add<TpxRectangle>(20, 20, 120, 120, "#FF3070C0");
  R->Stroke()->SetStyle(pnBrushNone);
  Host.ShowAndWait();
  Grid.Selected = R;
  GridEditor(Grid, R, R, "Fill")->DoEdit();
  TpxBrushDesign* F = SharedBrushDesigner();
  ASSERT_NE(F, nullptr);
  WaitShown(F);
  EXPECT_EQ(F->brushList->GetCount(), 2) << "Fill and Stroke";
  ASSERT_TRUE(Click(F->textSolidHex));
  ASSERT_TRUE(PumpUntil([&] { return F->textSolidHex->IsFocused(); }));
  ASSERT_TRUE(TypeOver("#FFC03030"));
  ASSERT_TRUE(XDoTool("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return R->Fill()->GetSolidColor() == 0xFFC03030u; })) << R->Fill()->GetColor();
  EXPECT_EQ(F->textSolidR->Value(), 0xC0);
  Shot(F, "brush_designer");
  const std::vector<uint32_t> P = Screenshot(Middle(R), 1, 1);
  EXPECT_TRUE(Near(P[0], 0xFFC03030u, 8)) << std::hex << P[0];
  F->Close();
  ASSERT_TRUE(PumpUntil([] { return SharedBrushDesigner() == nullptr; }));
}

// Editor windows that another program destroys (as xdotool's windowclose does): the shared modeless brush
// designer closes and goes, as its close asks, and opens again; the modal brush dialog of a gradient ends
// its run as cancelled, and the gradient keeps its colour.
TEST_F(DesignersWindow, AnEditorWindowThatAnotherProgramDestroysCloses) {
  REQUIRE_DISPLAY();
  TSceneForm Host("destroyed editors' host", TRect{20, 20, 220, 220});
  auto* R = Host.Add<TpxRectangle>(20, 20, 120, 120, "#FF3070C0");
  Host.ShowAndWait();
  Grid.Selected = R;
  GridEditor(Grid, R, R, "Fill")->DoEdit();
  ASSERT_NE(SharedBrushDesigner(), nullptr);
  WaitShown(SharedBrushDesigner());
  ASSERT_TRUE(DestroyFromAnotherClient(SharedBrushDesigner()->Caption()));
  ASSERT_TRUE(PumpUntil([] { return SharedBrushDesigner() == nullptr; }));
  GridEditor(Grid, R, R, "Fill")->DoEdit();
  ASSERT_NE(SharedBrushDesigner(), nullptr);
  WaitShown(SharedBrushDesigner());
  SharedBrushDesigner()->Close();
  ASSERT_TRUE(PumpUntil([] { return SharedBrushDesigner() == nullptr; }));

  R->Fill()->SetStyle(pnBrushGradient);
  TpxGradient* G = R->Fill()->Gradient();
  const uint32_t Before = G->Points()->GetPoint(1)->IntColor();
  auto Editor = GridEditor(Grid, R, R->Fill(), "Gradient");
  bool Destroyed = false;
  InModal([] { return OpenForm<TpxBrushDesign>(); },
          [&] {
            TpxBrushDesign* F = OpenForm<TpxBrushDesign>();
            ASSERT_NE(F, nullptr);
            WaitShown(F);
            // A colour picked, which the end of the run must not keep.
            ASSERT_TRUE(ClickAt(AimAt(F->gradQuad, F->gradQuad->Width() * 0.9f, F->gradQuad->Height() * 0.4f)));
            Destroyed = DestroyFromAnotherClient(F->Caption());
            EXPECT_TRUE(PumpUntil([&] { return F->ModalResult() != mrNone; }));
          });
  Editor->DoEdit();
  EXPECT_TRUE(Destroyed);
  EXPECT_EQ(G->Points()->GetPoint(1)->IntColor(), Before);
  EXPECT_EQ(Grid.ModifiedCount, 0);
  EXPECT_TRUE(PumpUntil([] { return OpenForm<TpxBrushDesign>() == nullptr; }));
}

// The bitmap editor on a bitmap property: a picture loaded through GTK's open dialog, a crop frame
// dragged smaller with the pointer; OK gives the cropped part, Cancel leaves the bitmap alone.
TEST_F(DesignersWindow, TheBitmapEditorCropsWhatIsLoadedAndOnlyOkKeepsIt) {
  REQUIRE_DISPLAY();
  const std::string File = (Dir / "stripes.png").string();
  {
    TOwned<TpxBitmap> Picture(Create<TpxBitmap>(200, 100));
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 200; ++X) Picture->GetScanLine(Y)[X] = X < 100 ? 0xFFD04020u : 0xFF2040D0u;
    Picture->SetNeedUpdate(true);
    Picture->SaveToFile(File);
  }
  TSceneForm Host("bitmap host", TRect{20, 20, 220, 220});
  auto* Image = Create<TpxImage>(Host.Form);
  Host.Root->AddObject(Image);
  Image->Bitmap()->SetSize(4, 4);
  auto Editor = GridEditor(Grid, Image, Image, "Bitmap");
  ASSERT_NE(Editor, nullptr);

  auto Drive = [&](bool Confirm) {
    TpxBitmapEditor* E = OpenBitmapEditor();
    ASSERT_NE(E, nullptr);
    WaitShown(E);
    AnswerNextDialog([Pick = TChooserPick(File)](GtkDialog* D) mutable {
      const bool Chosen = Pick.Selected(GTK_FILE_CHOOSER(D));
      if (Chosen) gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
      return Chosen;
    });
    ASSERT_TRUE(Click(FormPart<TpxButton>(E, "Button1")));
    ASSERT_TRUE(PumpUntil([&] { return E->WorkBitmap()->Width() == 200; }));
    ASSERT_TRUE(Click(E->cropButton));
    ASSERT_TRUE(PumpUntil([&] { return E->CropFrame() != nullptr; }));
    PumpFor(100);
    // The frame's lower right corner goes to the middle of the picture: the left, red half stays.
    TpxSelection* C = E->CropFrame();
    const float S = E->Scale();
    ASSERT_TRUE(Drag(AimAt(C, C->Width(), C->Height()), AimAt(E->Preview, 100 * S - 1, 90 * S)));
    ASSERT_TRUE(PumpUntil([&] { return E->CropFrame()->Width() < 0.5f * 200 * S; })) << E->CropFrame()->Width();
    if (Confirm) Shot(E, "bitmap_editor");
    ASSERT_TRUE(Click(Confirm ? E->btnOk : FormPart<TpxButton>(E, "Button2")));
    ASSERT_TRUE(PumpUntil([&] { return E->ModalResult() != mrNone; }));
  };
  InModal([] { return OpenBitmapEditor(); }, [&] { Drive(false); });
  Editor->DoEdit();
  EXPECT_EQ(Image->Bitmap()->Width(), 4) << "cancelled";

  InModal([] { return OpenBitmapEditor(); }, [&] { Drive(true); });
  Editor->DoEdit();
  TpxBitmap* B = Image->Bitmap();
  EXPECT_NEAR(B->Width(), 80, 3) << "from 10 % to the middle";
  EXPECT_NEAR(B->Height(), 80, 3);
  EXPECT_EQ(B->GetScanLine(B->Height() / 2)[B->Width() / 2], 0xFFD04020u) << "the red half";
  EXPECT_EQ(Grid.ModifiedCount, 1);
}

// The path designer on a path's data: text typed into the memo is drawn in the preview as it is typed;
// OK sets the path. Text that is no path says so and keeps the designer open; Cancel then changes
// nothing.
// Types the text into the open path designer's memo in place of what it held.
void TypePath(TpxPathDataDesigner* D, const std::string& Text) {
  ASSERT_NE(D, nullptr);
  WaitShown(D);
  ASSERT_TRUE(Click(D->PathData));
  ASSERT_TRUE(PumpUntil([&] { return D->PathData->IsFocused(); }));
  ASSERT_TRUE(XDoTool("key --delay 20 ctrl+Home shift+ctrl+End BackSpace"));
  ASSERT_TRUE(XDoTool("type --delay 15 '" + Text + "'"));
}

TEST_F(DesignersWindow, APathTypedInThePathDesignerIsDrawnAndOkSetsIt) {
  REQUIRE_DISPLAY();
  TSceneForm Host("path host", TRect{20, 20, 220, 220});
  TpxPath* Shape = AddPath(Host);
  auto Editor = GridEditor(Grid, Shape, Shape, "Data");
  ASSERT_NE(Editor, nullptr);

  InModal([] { return OpenPathDesigner(); },
          [&] {
            TpxPathDataDesigner* D = OpenPathDesigner();
            ASSERT_NO_FATAL_FAILURE(TypePath(D, "M0,0 L40,0 L20,40 Z"));
            ASSERT_TRUE(PumpUntil([&] { return D->previewPath->Data()->Count() == 4; }));
            // The triangle points down: the middle of its upper part is drawn in the preview's fill.
            const std::vector<uint32_t> P = Shot(D, "path_designer");
            const TpxPoint Inside = D->previewPath->LocalToAbsolute(
                TpxPoint{D->previewPath->Width() / 2, D->previewPath->Height() * 0.25f});
            const uint32_t Px = P[static_cast<size_t>(Inside.Y) * D->ClientWidth() + static_cast<size_t>(Inside.X)];
            EXPECT_TRUE(Near(Px, D->previewPath->Fill()->GetSolidColor(), 12)) << std::hex << Px;
            ASSERT_TRUE(Click(FormPart<TpxButton>(D, "Button2")));
            ASSERT_TRUE(PumpUntil([&] { return D->ModalResult() != mrNone; }));
          });
  Editor->DoEdit();
  EXPECT_EQ(Shape->Data()->Count(), 4);
  EXPECT_EQ(Grid.ModifiedCount, 1);

  const std::string Kept = Shape->Data()->GetData();
  bool Told = false;
  InModal([] { return OpenPathDesigner(); },
          [&] {
            TpxPathDataDesigner* D = OpenPathDesigner();
            ASSERT_NO_FATAL_FAILURE(TypePath(D, "a triangle"));
            ASSERT_TRUE(PumpUntil([&] { return D->PathData->GetText() == u"a triangle"; }));
            AnswerNextDialog([&](GtkDialog* M) {
              Told = true;
              gtk_dialog_response(M, GTK_RESPONSE_OK);
              return true;
            });
            ASSERT_TRUE(Click(FormPart<TpxButton>(D, "Button2")));
            ASSERT_TRUE(PumpUntil([&] { return Told; }));
            PumpFor(100);
            EXPECT_EQ(D->ModalResult(), mrNone) << "the designer stays open";
            ASSERT_TRUE(Click(FormPart<TpxButton>(D, "Button3")));
            ASSERT_TRUE(PumpUntil([&] { return D->ModalResult() != mrNone; }));
          });
  Editor->DoEdit();
  EXPECT_TRUE(Told) << "the unreadable text was reported";
  EXPECT_EQ(Shape->Data()->GetData(), Kept);
  EXPECT_EQ(Grid.ModifiedCount, 1);
}

// The inspector on a form: a click on a row opens its editor; a number typed there and a choice in the
// popup box reach the object at once.
TEST_F(DesignersWindow, AValueTypedOrChosenInTheInspectorReachesTheObject) {
  REQUIRE_DISPLAY();
  TInspectorHost H;
  TpxRectangle* R = H.Rect;
  TpxInspector* I = H.Inspector;
  TpxTreeViewItem* Width = H.Row("Width");
  ASSERT_NE(Width, nullptr);
  ASSERT_TRUE(H.EditRow(Width));
  ASSERT_TRUE(TypeOver("150"));
  ASSERT_TRUE(XDoTool("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return R->Width() == 150; })) << R->Width();
  EXPECT_EQ(TpxInspector::RowLabel(Width)->GetText(), u"150");

  TpxTreeViewItem* Enabled = H.Row("Enabled");
  ASSERT_NE(Enabled, nullptr);
  ASSERT_TRUE(ClickAt(AimAt(Enabled, 30, Enabled->Height() / 2)));
  ASSERT_TRUE(PumpUntil([&] { return I->PopupEditor()->Visible(); }));
  Shot(H.Host.Form, "inspector");
  EXPECT_EQ(I->PopupEditor()->GetText(), u"True");
  // The popup's menu offers the two names, False first; it is chosen with the keyboard.
  ASSERT_TRUE(Click(I->PopupEditor()));
  ASSERT_TRUE(PumpUntil([] {
    GList* L = gtk_window_list_toplevels();
    bool Menu = false;
    for (GList* It = L; It; It = It->next)
      if (GTK_IS_WINDOW(It->data) && gtk_widget_get_mapped(GTK_WIDGET(It->data)) &&
          gtk_window_get_window_type(GTK_WINDOW(It->data)) == GTK_WINDOW_POPUP)
        Menu = true;
    g_list_free(L);
    return Menu;
  }));
  PumpFor(100);
  ASSERT_TRUE(XDoTool("key --delay 50 Down Return"));
  ASSERT_TRUE(PumpUntil([&] { return !R->Enabled(); }));
  EXPECT_EQ(TpxInspector::RowLabel(Enabled)->GetText(), u"False");
}

// The style designer on a style component, as the grid opens it: the default style loaded, one
// template picked in the tree and its fill changed in the brush designer that the inspector's
// "Edit..." opens, the style saved as a file through GTK's save dialog; the file read into another
// style component restyles a panel. "Apply" writes the style into the component.
TEST_F(DesignersWindow, AStyleChangedAndSavedInTheStyleDesignerRestylesAControl) {
  REQUIRE_DISPLAY();
  TOwned<TpxResources> Res(Create<TpxResources>(nullptr));
  Grid.Selected = Res.get();
  auto Editor = GridEditor(Grid, Res.get(), Res.get(), "Resource");
  ASSERT_NE(Editor, nullptr);
  const std::string Saved = (Dir / "red panels.pxstyle").string();
  constexpr uint32_t Red = 0xFFC03030u;

  InModal([] { return OpenStyleDesigner(); },
          [&] {
            TpxStyleDesigner* S = OpenStyleDesigner();
            ASSERT_NE(S, nullptr);
            WaitShown(S);
            ASSERT_TRUE(Click(FormPart<TpxButton>(S, "btnLoadDefault")));
            ASSERT_TRUE(PumpUntil([&] { return S->ObjectsTree->GetCount() > 10; }));
            TpxObject* Panel = S->StyleRoot()->FindResource("panelstyle");
            ASSERT_NE(Panel, nullptr);
            auto* Item = As<TpxTreeViewItem>(Panel->LinkedObject);
            ASSERT_NE(Item, nullptr);
            ASSERT_TRUE(WheelIntoView(S->ObjectsTree, Item));
            ASSERT_TRUE(ClickAt(AimAt(Item, 40, Item->Height() / 2)));
            ASSERT_TRUE(PumpUntil([&] { return S->Inspector->SelectedObject() == Panel; }));
            EXPECT_FALSE(Panel->AsVisualObject()->DesignHide()) << "the template is shown";
            // The inspector's Fill row, scrolled into view, and its "Edit...".
            TpxTreeViewItem* Fill = nullptr;
            for (int N = 0; N < S->Inspector->GetCount(); ++N)
              if (S->Inspector->GetItem(N)->TagString == "Fill") Fill = S->Inspector->GetItem(N);
            ASSERT_NE(Fill, nullptr);
            ASSERT_TRUE(WheelIntoView(S->Inspector, Fill));
            ASSERT_TRUE(ClickAt(AimAt(Fill, 40, Fill->Height() / 2)));
            ASSERT_TRUE(PumpUntil([&] { return S->Inspector->ButtonEditor()->Visible(); }));
            Shot(S, "style_designer");
            ASSERT_TRUE(Click(S->Inspector->ButtonEditor()));
            ASSERT_TRUE(PumpUntil([] { return SharedBrushDesigner() != nullptr; }));
            TpxBrushDesign* B = SharedBrushDesigner();
            WaitShown(B);
            ASSERT_TRUE(Click(B->textSolidHex));
            ASSERT_TRUE(PumpUntil([&] { return B->textSolidHex->IsFocused(); }));
            ASSERT_TRUE(TypeOver("#FFC03030"));
            ASSERT_TRUE(XDoTool("key Return"));
            auto* Template = static_cast<TpxRectangle*>(Panel);
            ASSERT_TRUE(PumpUntil([&] { return Template->Fill()->GetSolidColor() == Red; })) << Template->Fill()->GetColor();
            B->Close();
            ASSERT_TRUE(PumpUntil([] { return SharedBrushDesigner() == nullptr; }));
            XDoTool("search --name '^Plenvo Style Designer$' windowfocus --sync");

            // The name is taken in the folder the chooser has read: the answer waits for it.
            AnswerNextDialog([&, Sent = false](GtkDialog* D) mutable {
              GtkFileChooser* FC = GTK_FILE_CHOOSER(D);
              if (!Sent) {
                gtk_file_chooser_set_current_folder(FC, Dir.c_str());
                gtk_file_chooser_set_current_name(FC, "red panels");
                Sent = true;
              }
              if (!ChooserIn(FC, Dir.string())) return false;
              gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
              return true;
            });
            ASSERT_TRUE(Click(FormPart<TpxButton>(S, "Button2")));
            ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(Saved); })) << "the default extension is added";
            ASSERT_TRUE(Click(FormPart<TpxButton>(S, "Button3")));
            ASSERT_TRUE(PumpUntil([&] { return S->ModalResult() == mrOk; }));
          });
  Editor->DoEdit();
  EXPECT_EQ(Grid.ModifiedCount, 1);
  ASSERT_NE(Res->Root(), nullptr) << "applied";
  auto* Applied = As<TpxRectangle>(Res->Root()->FindResource("panelstyle"));
  ASSERT_NE(Applied, nullptr);
  EXPECT_EQ(Applied->Fill()->GetSolidColor(), Red);

  // The saved file in a style component of another form restyles its panel.
  TSceneForm Other("restyled", TRect{300, 60, 300 + 200, 60 + 160});
  TOwned<TpxResources> FromFile(Create<TpxResources>(nullptr));
  TOwned<TStringList> Lines(Create<TStringList>());
  Lines->LoadFromFile(Saved);
  FromFile->SetResource(Lines.get());
  Other.Scene->SetStyle(FromFile.get());
  auto* P = Create<TpxPanel>(Other.Form);
  P->SetBounds(20, 20, 120, 80);
  Other.Root->AddObject(P);
  Other.ShowAndWait();
  WaitDrawn();
  const std::vector<uint32_t> Px = Screenshot(Middle(P), 1, 1);
  EXPECT_TRUE(Near(Px[0], Red, 8)) << std::hex << Px[0];
  Other.Scene->SetStyle(nullptr);
}

// The material designer on a cube's material, modeless: "Ambient" chosen in its colour list and a colour
// typed as text reach the ambient colour of both previews and of the cube at once, and no other colour.
TEST_F(DesignersWindow, AColourTypedInTheMaterialDesignerReachesTheMaterial) {
  REQUIRE_DISPLAY();
  TOwned<TolCube> Cube(Create<TolCube>(nullptr));
  TolMaterial* M = Cube->Material();
  TfrmMaterialDesign* D = ShowMaterialDesigner(Cube.get());
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(Utf16ToUtf8(D->textRGBA->GetText()), "#FF20A040") << "the diffuse colour shows first";
  ASSERT_TRUE(Click(D->colorList->GetItem(0)));
  ASSERT_TRUE(PumpUntil([&] { return D->colorList->ItemIndex() == 0; }));
  ASSERT_TRUE(Click(D->textRGBA));
  ASSERT_TRUE(PumpUntil([&] { return D->textRGBA->IsFocused(); }));
  ASSERT_TRUE(TypeOver("#FF0000FF"));
  ASSERT_TRUE(XDoTool("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return M->GetAmbient() == "#FF0000FF"; })) << M->GetAmbient();
  EXPECT_EQ(D->CubeMaterial()->GetAmbient(), "#FF0000FF");
  EXPECT_EQ(M->GetDiffuse(), "#FF20A040");
  EXPECT_EQ(D->numB->Value(), 255);
  Shot(D, "material_designer");
  D->SetMaterial(nullptr);
  D->Close();
}

// A colour that is no colour, typed into the material designer's RGBA box: a message says why and what
// the box takes, the box shows the colour again, and the material keeps it.
TEST_F(DesignersWindow, AColourTypedWrongInTheMaterialDesignerSaysWhyAndKeepsTheColour) {
  REQUIRE_DISPLAY();
  TOwned<TolCube> Cube(Create<TolCube>(nullptr));
  TolMaterial* M = Cube->Material();
  TfrmMaterialDesign* D = ShowMaterialDesigner(Cube.get());
  ASSERT_NE(D, nullptr);
  // Off the box's middle, where the test before left the pointer: a move to where it is would wait.
  ASSERT_TRUE(ClickAt(AimAt(D->textRGBA, 8, D->textRGBA->Height() / 2)));
  ASSERT_TRUE(PumpUntil([&] { return D->textRGBA->IsFocused(); }));
  ASSERT_TRUE(TypeOver("#FF00"));
  std::string Message;
  AnswerMessage(Message, "material_designer_refused_colour");
  ASSERT_TRUE(XDoTool("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return !Message.empty(); }));
  EXPECT_EQ(Message,
            "\"#FF00\" has 4 hexadecimal digits, not 8. Diffuse takes # and eight hexadecimal digits for alpha, red, "
            "green and blue, such as #FF0000FF for opaque blue; it keeps #FF20A040.");
  PumpFor(100);
  EXPECT_EQ(M->GetDiffuse(), "#FF20A040");
  EXPECT_EQ(D->CubeMaterial()->GetDiffuse(), "#FF20A040");
  EXPECT_EQ(Utf16ToUtf8(D->textRGBA->GetText()), "#FF20A040");
  D->SetMaterial(nullptr);
  D->Close();
}

// A width below 0 typed into the inspector: the application shows why, and the rectangle and its row
// keep the width.
TEST_F(DesignersWindow, AWidthBelowZeroTypedInTheInspectorSaysWhyAndKeepsTheWidth) {
  REQUIRE_DISPLAY();
  TInspectorHost H;
  TpxTreeViewItem* Width = H.Row("Width");
  ASSERT_NE(Width, nullptr);
  ASSERT_TRUE(H.EditRow(Width));
  ASSERT_TRUE(XDoTool("key --delay 20 End shift+Home minus 5 0"));
  // The application's handler shows the error as a message box: heard here, not kept quietly.
  GtkHost()->Loop().SetQuiet(false);
  std::string Message;
  AnswerMessage(Message, "inspector_refused_width");
  ASSERT_TRUE(XDoTool("key Return"));
  const bool Shown = PumpUntil([&] { return !Message.empty(); });
  GtkHost()->Loop().SetQuiet(true);
  GtkHost()->Loop().ClearShownExceptions();
  ASSERT_TRUE(Shown);
  EXPECT_EQ(Message, "\"-50\" is below 0. Width takes a size of 0 or more, such as 50 or 12.5; it keeps 80.");
  EXPECT_EQ(H.Rect->Width(), 80);
  EXPECT_EQ(TpxInspector::RowLabel(Width)->GetText(), u"80");
  EXPECT_EQ(H.Inspector->TextEditor()->GetText(), u"80") << "the box shows the width kept";
  Shot(H.Host.Form, "inspector_after_refused_width");
}

// A designer that goes while its colour box holds text that is no colour, with the keyboard in that box:
// the brush designer closed with its close box (which frees it), the material designer freed by a timer.
// The box loses the keyboard as the designer goes, and a going designer asks the user nothing.
TEST_F(DesignersWindow, ADesignerThatGoesWithAColourTypedWrongAsksNothing) {
  REQUIRE_DISPLAY();
  TSceneForm Host("going designers' host", TRect{20, 20, 220, 220});
  auto* R = Host.Add<TpxRectangle>(20, 20, 120, 120, "#FF3070C0");
  Host.ShowAndWait();
  TOwned<TolCube> Cube(Create<TolCube>(nullptr));
  struct TCase {
    const char* Name;
    const char* ShotName;
    std::function<TCustomForm*()> Show;
    std::function<TpxTextBox*(TCustomForm*)> Box;
    std::function<void(TCustomForm*, std::unique_ptr<TTimedFree>&)> Goes;
  } Cases[] = {
      {"the brush designer closed with its close box", "brush_designer_going",
       [&]() -> TCustomForm* {
         Grid.Selected = R;
         GridEditor(Grid, R, R, "Fill")->DoEdit();
         return SharedBrushDesigner();
       },
       [](TCustomForm* F) { return static_cast<TpxBrushDesign*>(F)->textSolidHex; },
       [](TCustomForm* F, std::unique_ptr<TTimedFree>&) {
         auto* Close = As<TpxVisualObject>(static_cast<TpxBrushDesign*>(F)->HudWindow1->FindResource("close"));
         ASSERT_NE(Close, nullptr);
         ASSERT_TRUE(Click(Close));
       }},
      {"the material designer freed by a timer", "material_designer_going",
       [&]() -> TCustomForm* { return ShowMaterialDesigner(Cube.get()); },
       [](TCustomForm* F) { return static_cast<TfrmMaterialDesign*>(F)->textRGBA; },
       [](TCustomForm* F, std::unique_ptr<TTimedFree>& Timer) { Timer = std::make_unique<TTimedFree>(F, 100); }},
  };
  for (TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCustomForm* F = C.Show();
    ASSERT_NE(F, nullptr);
    WaitShown(F);
    const TWeak<TCustomForm> Going = F;
    TpxTextBox* Box = C.Box(F);
    ASSERT_TRUE(ClickAt(AimAt(Box, 8, Box->Height() / 2)));
    ASSERT_TRUE(PumpUntil([&] { return Box->IsFocused(); }));
    ASSERT_TRUE(TypeOver("not a colour"));
    ASSERT_TRUE(PumpUntil([&] { return Box->GetText() == u"not a colour"; }));
    Shot(F, C.ShotName);
    GtkHost()->Loop().ClearShownExceptions();
    TMessageWatch Messages;
    std::unique_ptr<TTimedFree> Timer;
    C.Goes(F, Timer);
    EXPECT_TRUE(PumpUntil([&] { return !Going; })) << "it went";
    PumpFor(300);
    EXPECT_TRUE(Messages.Texts.empty()) << Messages.Texts.front();
    EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
  }
  EXPECT_EQ(R->Fill()->GetColor(), "#FF3070C0");
  EXPECT_EQ(Cube->Material()->GetDiffuse(), "#FF20A040");
}

// The path designer's Paste while another program owns the clipboard and answers only once a timer saw the
// request: the wait runs the loop. When the timer frees the designer first, the text that arrives goes
// nowhere, the run ends cancelled and the path keeps its data; else the text arrives in the memo, and OK
// sets the path.
TEST_F(DesignersWindow, APasteAnsweredLateReachesThePathDesignerUnlessItWentMeanwhile) {
  REQUIRE_DISPLAY();
  TSceneForm Host("late paste host", TRect{20, 20, 220, 220});
  TpxPath* Shape = AddPath(Host);
  auto Editor = GridEditor(Grid, Shape, Shape, "Data");
  for (const bool FreedMeanwhile : {true, false}) {
    SCOPED_TRACE(FreedMeanwhile ? "the designer freed meanwhile" : "nothing freed");
    TLateClipboard Clip("M0,0 L9,0 L9,9 Z");
    ASSERT_TRUE(Clip.Owns());
    bool Waited = false;
    InModal([] { return OpenPathDesigner(); },
            [&] {
              TpxPathDataDesigner* D = OpenPathDesigner();
              ASSERT_NE(D, nullptr);
              WaitShown(D);
              const TWeak<TpxPathDataDesigner> Open = D;
              // Fires in the paste's wait, once the request came.
              TOwned<TTimer> Timer(Create<TTimer>(nullptr));
              Timer->SetInterval(10);
              Timer->OnTimer = [&](TObject* Self) {
                if (Clip.Asked() == 0) return;
                static_cast<TTimer*>(Self)->SetEnabled(false);
                if (FreedMeanwhile) Free(Open.Get());
                Waited = true;
                Clip.Answer();
              };
              // Each time on another spot: a move to where the pointer is would wait for a motion.
              auto* Paste = FormPart<TpxButton>(D, "Button1");
              ASSERT_TRUE(ClickAt(AimAt(Paste, FreedMeanwhile ? 10.f : 20.f, Paste->Height() / 2)));
              ASSERT_TRUE(PumpUntil([&] { return Clip.Answered() > 0; }));
              if (!Open) return;
              ASSERT_TRUE(PumpUntil([&] { return D->PathData->GetText() == u"M0,0 L9,0 L9,9 Z"; }));
              Shot(D, "path_designer_late_paste");
              ASSERT_TRUE(Click(FormPart<TpxButton>(D, "Button2")));
              ASSERT_TRUE(PumpUntil([&] { return D->ModalResult() != mrNone; }));
            });
    Editor->DoEdit();
    EXPECT_TRUE(Waited) << "the paste waited for the answer";
    EXPECT_EQ(Shape->Data()->Count(), FreedMeanwhile ? 2 : 4) << Shape->Data()->GetData();
    EXPECT_EQ(Grid.ModifiedCount, FreedMeanwhile ? 0 : 1);
    EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
  }
}

}  // namespace
