// The main window's start-up, model loading, mesh list, debounce, icon render and saving.
#include "converter/window/main_form.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/expanders.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "converter/icons/icon_render.h"
#include "converter/icons/icns_writer.h"
#include "converter/models/model_errors.h"
#include "converter/models/import_3ds.h"
#include "converter/models/import_md3.h"
#include "converter/icons/ico_writer.h"
#include "engine2d/bitmap.h"
#include "engine2d/conversions.h"
#include "engine2d/image_shapes.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/dialogs.h"
#include "host/eventloop.h"
#include "host/menus.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "host/timer.h"
#include "host/utf.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"

TfrmMain* frmMain = nullptr;

namespace {

constexpr int RenderSize = 1024;

// The previews, largest first: each is reduced from the 256 image.
struct TPreviewSlot {
  TpxImage* TfrmMain::*Image;
  int Size;
};
constexpr TPreviewSlot PreviewSlots[] = {{&TfrmMain::image256, 256}, {&TfrmMain::image128, 128},
                                         {&TfrmMain::image64, 64},   {&TfrmMain::image48, 48},
                                         {&TfrmMain::image32, 32},   {&TfrmMain::image16, 16}};

// The smallest rectangle holding every pixel where two pictures of Width x Height differ; empty when
// they are the same.
TRect ChangedPixels(const uint32_t* A, const uint32_t* B, int32_t Width, int32_t Height) {
  TRect R{Width, Height, 0, 0};
  for (int32_t Y = 0; Y < Height; ++Y) {
    const uint32_t *RowA = A + size_t(Y) * size_t(Width), *RowB = B + size_t(Y) * size_t(Width);
    int32_t L = 0, Rt = Width;
    while (L < Width && RowA[L] == RowB[L]) ++L;
    if (L == Width) continue;
    while (RowA[Rt - 1] == RowB[Rt - 1]) --Rt;
    R = TRect{std::min(R.Left, L), std::min(R.Top, Y), std::max(R.Right, Rt), Y + 1};
  }
  return R.Right > R.Left ? R : TRect{};
}

// Asks for a repaint of Part of a shown image, in its bitmap's pixels (drawn from the image's top left).
void RepaintImagePart(TpxImage* Image, const TRect& Part) {
  if (Part.Width() <= 0 || Part.Height() <= 0) return;
  IpnScene* S = Image->Scene();
  if (!S || S->GetDisableUpdate() || !Image->Visible() || !Image->IsParentedVisible()) return;
  const float L = float(Part.Left), T = float(Part.Top), R = float(Part.Right), B = float(Part.Bottom);
  const TpxPoint Corners[4] = {Image->LocalToAbsolute({L, T}), Image->LocalToAbsolute({R, T}),
                               Image->LocalToAbsolute({R, B}), Image->LocalToAbsolute({L, B})};
  S->AddUpdateRect(RectIntersect(PolygonBounds(Corners), Image->GetUpdateRect()));
}

void SetFillMode(TolVisualObject* Mesh, TolFillMode Mode) {
  if (auto* Shape = dynamic_cast<TolShape*>(Mesh)) Shape->Material()->SetFillMode(Mode);
}

// The formats in the format box's order: the extension that names each, and the dialog that asks for
// its file.
struct TIconFormat {
  const char* Ext;
  TSaveDialog* TfrmMain::*Dialog;
};
constexpr TIconFormat IconFormats[] = {
    {".icns", &TfrmMain::icnsSave}, {".ico", &TfrmMain::icoSave}, {".png", &TfrmMain::pngSave}};
constexpr int IconFormatCount = int(std::size(IconFormats));

// The format a file name asks for by its extension, in any case; -1 when it names none.
int FormatOfName(const std::string& Name) {
  const std::string Ext = LowerCase(std::filesystem::path(Name).extension().string());
  for (int I = 0; I < IconFormatCount; ++I)
    if (Ext == IconFormats[I].Ext) return I;
  return -1;
}

[[noreturn]] void RefuseModel(const std::string& FileName, const TModelFault& Fault) {
  throw EModelFileError(ModelFaultMessage(FileName, Fault));
}

// The padding of every part of a list entry but the swatch.
constexpr TpxRect EntryPadding{4, 2, 4, 2};

// The posted render of the first previews.
constexpr uint32_t FirstPreviewsMessage = 1;

}  // namespace

void TfrmMain::Publish(TPublisher<TfrmMain>& c) {
  c.Method("FormCreate", &TfrmMain::FormCreate);
  c.Method("FormDestroy", &TfrmMain::FormDestroy);
  c.Method("FormResize", &TfrmMain::FormResize);
  c.Method("btnLoadClick", &TfrmMain::btnLoadClick);
  c.Method("btnSaveClick", &TfrmMain::btnSaveClick);
  c.Method("btnAboutClick", &TfrmMain::btnAboutClick);
  c.Method("btnAboutCloseClick", &TfrmMain::btnAboutCloseClick);
  c.Method("Exit1Click", &TfrmMain::Exit1Click);
  c.Method("UpdateTimerTimer", &TfrmMain::UpdateTimerTimer);
  c.Method("Root2MouseDown", &TfrmMain::Root2MouseDown);
  c.Method("Root2MouseMove", &TfrmMain::Root2MouseMove);
  c.Method("Root2MouseUp", &TfrmMain::Root2MouseUp);
  c.Method("Root2MouseWheel", &TfrmMain::Root2MouseWheel);
  c.Method("TrackBar1Change", &TfrmMain::TrackBar1Change);
  c.Method("modelRotateXChange", &TfrmMain::modelRotateXChange);
  c.Method("modelRotateYChange", &TfrmMain::modelRotateYChange);
  c.Method("modelRotateZChange", &TfrmMain::modelRotateZChange);
  c.Method("MeshListChange", &TfrmMain::MeshListChange);
  c.Method("checkShadowChange", &TfrmMain::checkShadowChange);
  c.Method("shadowDirTrackChange", &TfrmMain::shadowDirTrackChange);
  c.Method("shadowDistTrackChange", &TfrmMain::shadowDistTrackChange);
  c.Method("shadowOpacityTrackChange", &TfrmMain::shadowOpacityTrackChange);
  c.Method("shadowSoftnessTrackChange", &TfrmMain::shadowSoftnessTrackChange);
  c.Method("shadowColorClick", &TfrmMain::shadowColorClick);
  c.Method("Label5MouseUp", &TfrmMain::Label5MouseUp);
  c.Method("Label6MouseUp", &TfrmMain::Label6MouseUp);
  c.Method("BitmapButton1Click", &TfrmMain::BitmapButton1Click);
}

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {}

void TfrmMain::Loaded() {
  inherited::Loaded();
  BIND_FORM_PARTS(PICTAVO_MAIN_FORM_COMPONENTS)
  // The panels stay in front of the model however close it comes to the camera: the model is drawn
  // first and tested against depth; the camera rig, drawn next, turns the test off for the layers after it.
  MeshOwner->OnPaint = [](TObject*, TolCanvas* C) { C->SetState(olStateZTestOn); };
  CameraZ->OnPaint = [](TObject*, TolCanvas* C) { C->SetState(olStateZTestOff); };
  // The file a user names is the file written: a name that asks for one of the formats keeps it, any
  // other gets the extension of the dialog's own format. The overwrite prompt asks about that name.
  for (int I = 0; I < IconFormatCount; ++I)
    (this->*IconFormats[I].Dialog)->NameRule = [I](const std::string& Name) {
      return FormatOfName(Name) >= 0 ? Name : Name + IconFormats[I].Ext;
    };
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TfrmMain::FormCreate(TObject*) {
  labelVersion->SetText(u"Version 1.15");
  MainMenu1->Items()->Clear();
  // The smallest window that shows the view, every preview and the hint bar whole: between the side
  // panels (as wide as stored; as high as the window below the tool bar) a view in which the hint bar,
  // centred in the window, clears both; below the tool bar the previews down to the last one's caption.
  const float Side = std::max(ScreenPNLayer2->Width(), ScreenPNLayer3->Width());
  float Previews = 0;
  for (const TPreviewSlot& P : PreviewSlots)
    if (TpxObject* Box = (this->*P.Image)->Parent(); Box && Box->IsVisual())
      Previews = std::max(Previews, Box->AsVisualObject()->GetAbsoluteRect().Bottom);
  Constraints()->SetMinWidth(int32_t(std::ceil(2 * Side + HintLayout->Width())));
  Constraints()->SetMinHeight(int32_t(std::ceil(layerToolbar->Height() + Previews)));
  if (auto* Cube = dynamic_cast<TolObject*>(FindComponent("RoundCube1"))) Cube->DisplayName = "Rounded Cube";
  BuildMeshList();
  // The first previews follow the window's first picture, which needs neither their render nor its
  // canvas: the window shows itself first, and the previews fill in as soon as they are rendered.
  olScene1->OnPainted = [this](TObject*) {
    olScene1->OnPainted.Clear();
    EventLoop().Post([this] { RenderIcons(); }, TPostKey{this, FirstPreviewsMessage});
  };
}

void TfrmMain::FormDestroy(TObject*) {
  FPreviewBitmap.reset();
  FRenderBitmap.reset();
}

// ---------------------------------------------------------------------------------------------
// Loading

void TfrmMain::btnLoadClick(TObject*) {
  OpenDialog->SetFilter("All Files (*.3ds;*.md3)|*.3ds;*.md3|3DS files (*.3ds)|*.3ds|MD3 files (*.md3)|*.md3");
  if (OpenDialog->Execute()) LoadModel(OpenDialog->FileName());
}

void TfrmMain::LoadModel(const std::string& FileName) {
  // The window is busy until the model is in, or until the load fails.
  TScreenCursorScope Busy(crHourGlass);
  if (std::optional<TModelFault> Fault = FileFault(FileName)) RefuseModel(FileName, *Fault);
  const std::string Ext = LowerCase(std::filesystem::path(FileName).extension().string());
  std::unique_ptr<TModelImporter> Importer;
  if (Ext == ".3ds")
    Importer = New3DSImporter(FileName, olBitmapList1, nullptr, MeshOwner);
  else if (Ext == ".md3")
    Importer = NewMD3Importer(FileName, olBitmapList1, MeshOwner);
  else
    RefuseModel(FileName, TModelFault::NotModel("a .3ds or .md3 model"));
  // The new model is read and built beside the current one, which stays whole when the file fails, or
  // cannot be opened.
  try {
    TFileStream File(FileName, fmOpenRead);
    Importer->Prepare(File);
  } catch (const std::exception& E) {
    throw EModelFileError(ModelErrorMessage(FileName, E));
  }
  if (!Importer->HasMeshToDraw()) RefuseModel(FileName, TModelFault::NothingToDraw());
  if (!Importer->FitsTheView()) RefuseModel(FileName, TModelFault::TooThinToDraw());
  FFileName = FileName;
  if (MeshList->GetSelected()) MeshList->SetItemIndex(-1);
  Importer->Commit();
  MeshOwner->Position()->SetX(0);
  MeshOwner->Position()->SetY(0);
  MeshOwner->Position()->SetZ(0);
  BuildMeshList();
  RestartUpdateTimer();
  FTrimAfterRender = true;
  // The model shows without the textures it could not have; one message says which and why.
  if (!Importer->LeftOutTextures().empty() && Application)
    Application->ShowException(LeftOutTexturesMessage(FileName, Importer->LeftOutTextures()));
}

// ---------------------------------------------------------------------------------------------
// The mesh list

void TfrmMain::BuildMeshList() {
  // Filled inside one update, the list lays its rows out once rather than once per entry.
  WithUpdate(*MeshList, [this] { FillMeshList(); });
  MeshList->SetItemIndex(-1);
}

void TfrmMain::FillMeshList() {
  MeshList->Clear();
  // The rows and the highlight of the selected one take the form's own looks.
  MeshList->ApplyStyle();
  if (TpxListBoxSelection* Selection = MeshList->GetSelectionPart()) Selection->SetResource("eyelistboxselectionstyle");
  for (TolVisualObject* Mesh : MeshOwner->VisualChildren()) {
    // In the list before their resources are set, the entry and its box take their looks when they are
    // first shown: a long list clones only the looks of the entries it shows.
    auto* Item = Create<TpxListBoxItem>(this);
    Item->SetHeight(26);
    Item->SetParent(MeshList);
    Item->SetResource("eyelistboxitemstyle");

    auto* Visible = Create<TpxCheckBox>(this);
    Visible->SetWidth(30);
    Visible->SetAlign(vaLeft);
    Visible->Padding()->SetRect(EntryPadding);
    Visible->SetParent(Item);
    Visible->SetResource("eyecheckboxstyle");
    Visible->SetIsChecked(true);
    Visible->OnChange = [this](TObject* Sender) { MeshVisibleChange(Sender); };

    auto* Name = Create<TpxText>(this);
    Name->SetAlign(vaClient);
    Name->SetHitTest(false);
    Name->Fill()->SetColor("#FF000000");
    Name->SetHorzTextAlign(pnTextAlignNear);
    Name->Padding()->SetRect(EntryPadding);
    Name->SetText(Utf8ToUtf16(Mesh->DisplayName));
    Name->SetParent(Item);

    auto* Button = Create<TpxSpeedButton>(this);
    Button->SetWidth(60);
    Button->SetAlign(vaRight);
    Button->Padding()->SetRect(EntryPadding);
    Button->OnClick = [this](TObject* Sender) { MeshColorClick(Sender); };
    Button->SetParent(Item);

    auto* Swatch = Create<TpxRectangle>(this);
    Swatch->Padding()->SetRect(TpxRect{5, 3, 5, 3});
    Swatch->SetxRadius(5);
    Swatch->SetyRadius(5);
    Swatch->SetHitTest(false);
    Swatch->SetAlign(vaClient);
    if (auto* Shape = dynamic_cast<TolShape*>(Mesh)) Swatch->Fill()->SetColor(Shape->Material()->GetDiffuse());
    Swatch->SetParent(Button);

    Swatch->LinkedObject = Mesh;
    Button->LinkedObject = Swatch;
    Item->LinkedObject = Mesh;
    Visible->LinkedObject = Mesh;
    Mesh->LinkedObject = Item;
    Mesh->SetHitTest(true);
    Mesh->OnMouseUp = [this](TObject* Sender, TMouseButton B, TShiftState S, float X, float Y, const TolVector& P,
                             const TolVector& D) { MeshMouseUp(Sender, B, S, X, Y, P, D); };
  }
}

void TfrmMain::MeshVisibleChange(TObject* Sender) {
  auto* Box = dynamic_cast<TpxCheckBox*>(Sender);
  if (!Box) return;
  if (auto* Mesh = dynamic_cast<TolVisualObject*>(Box->LinkedObject.Get())) Mesh->SetVisible(Box->IsChecked());
  RestartUpdateTimer();
}

void TfrmMain::MeshColorClick(TObject* Sender) {
  auto* Button = dynamic_cast<TpxObject*>(Sender);
  auto* Swatch = Button ? dynamic_cast<TpxRectangle*>(Button->LinkedObject.Get()) : nullptr;
  if (Swatch && PickSwatchColor(Swatch))
    if (auto* Mesh = dynamic_cast<TolShape*>(Swatch->LinkedObject.Get())) Mesh->Material()->SetDiffuse(Swatch->Fill()->GetColor());
  RestartUpdateTimer();
}

void TfrmMain::MeshMouseUp(TObject* Sender, TMouseButton, TShiftState, float, float, const TolVector&,
                           const TolVector&) {
  auto* Mesh = dynamic_cast<TolObject*>(Sender);
  if (!Mesh) return;
  for (int I = 0; I < MeshList->GetCount(); ++I)
    if (MeshList->GetItem(I) == Mesh->LinkedObject) {
      MeshList->SetItemIndex(I);
      return;
    }
}

TolVisualObject* TfrmMain::SelectedMesh() const {
  TpxListBoxItem* Item = MeshList->GetSelected();
  return Item ? dynamic_cast<TolVisualObject*>(Item->LinkedObject.Get()) : nullptr;
}

bool TfrmMain::PickSwatchColor(TpxRectangle* Swatch) {
  const TolColor Current = StringToColor(Swatch->Fill()->GetColor());
  ColorDialog1->SetColor(SwapRedBlue(Current) & 0x00FFFFFFu);
  if (!ColorDialog1->Execute()) return false;
  Swatch->Fill()->SetColor(ColorToString(SwapRedBlue(ColorDialog1->Color()) | 0xFF000000u));
  return true;
}

// ---------------------------------------------------------------------------------------------
// The debounce and the icon render

void TfrmMain::RestartUpdateTimer() {
  if (UpdateTimer->Enabled()) UpdateTimer->SetEnabled(false);
  UpdateTimer->SetEnabled(true);
}

void TfrmMain::UpdateTimerTimer(TObject*) {
  UpdateTimer->SetEnabled(false);
  RenderIcons();
}

void TfrmMain::RenderIcons() {
  // Made with the first render, which follows the window's first paint.
  if (!FRenderBitmap) FRenderBitmap.reset(Create<TolBitmap>(RenderSize, RenderSize));
  // The frame is held once: the device reads it back into the 3D bitmap, the 2D one is over its pixels.
  if (!FPreviewBitmap) FPreviewBitmap.reset(Create<TpxBitmap>(RenderSize, RenderSize, FRenderBitmap->Pixels()));
  // The view shows the selected mesh as wireframe; the icons never do.
  TolVisualObject* Selected = SelectedMesh();
  if (Selected) SetFillMode(Selected, olSolid);
  // A frame that is not drawn leaves the pixels, and so the previews, as they were.
  try {
    RenderModelFrame(FRenderBitmap.get(), MeshOwner, Camera1, Light1);
  } catch (...) {
    if (Selected) SetFillMode(Selected, olWireframe);
    throw;
  }
  if (Selected) SetFillMode(Selected, olWireframe);

  TIconShadow Shadow;
  Shadow.Direction = shadowDirTrack->Value();
  Shadow.Distance = shadowDistTrack->Value();
  Shadow.Color = shadowColorRect->Fill()->GetColor();
  Shadow.Opacity = shadowOpacityTrack->Value() / 100;
  Shadow.Softness = shadowSoftnessTrack->Value() / 100;
  TOwned<TpxBitmap> Icon(Create<TpxBitmap>(256, 256));
  MakeIconImage(FPreviewBitmap.get(), checkShadow->IsChecked() ? &Shadow : nullptr, Icon.get());
  // The window repaints what changed of each preview: a change of a setting often leaves most of the
  // icon, and the frames drawn over the previews' edges, as they were.
  std::vector<uint32_t> Before;
  for (const TPreviewSlot& P : PreviewSlots) {
    TpxImage* Image = this->*P.Image;
    TpxBitmap* B = Image->Bitmap();
    const size_t N = size_t(P.Size) * size_t(P.Size);
    const bool Kept = B->Width() == P.Size && B->Height() == P.Size;
    if (Kept) Before.assign(B->Bits(), B->Bits() + N);
    DrawPreview(Icon.get(), P.Size, B);
    if (Kept)
      RepaintImagePart(Image, ChangedPixels(Before.data(), B->Bits(), P.Size, P.Size));
    else
      RepaintObject(Image);
  }
  ++FRenderCount;
  // The old model, its list entries, the file's data and the first render's temporaries are gone. Once
  // the allocator has seen large blocks freed it takes blocks of their size from the main heap, and the
  // holes they leave there stay resident: given back once per load, after its first render, the process
  // no longer grows with every load. Renders that follow reuse the same holes.
  if (FTrimAfterRender) {
    FTrimAfterRender = false;
    malloc_trim(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Saving

void TfrmMain::btnSaveClick(TObject*) {
  for (TSaveDialog* D : {icnsSave, icoSave, pngSave}) D->SetFileName("myicon." + D->DefaultExt());
  const int Chosen = popupFormat->ItemIndex();
  if (Chosen < 0 || Chosen >= IconFormatCount) return;
  TSaveDialog* Dialog = this->*IconFormats[Chosen].Dialog;
  if (!Dialog->Execute()) return;
  // The name decides the format, and the format box follows it.
  const std::string& Name = Dialog->FileName();
  const int Format = FormatOfName(Name);
  if (Format != Chosen) popupFormat->SetItemIndex(Format);
  SaveIcon(Name);
}

void TfrmMain::SaveIcon(const std::string& Name) {
  switch (FormatOfName(Name)) {
    case 0:
      SaveIcns(image16->Bitmap(), image32->Bitmap(), image48->Bitmap(), image128->Bitmap(), image256->Bitmap(), Name);
      break;
    case 1:
      SaveIco(image16->Bitmap(), image32->Bitmap(), image48->Bitmap(), image64->Bitmap(), image128->Bitmap(),
              image256->Bitmap(), Name);
      break;
    case 2:
      SaveIconPng(image256->Bitmap(), Name);
      break;
    default:
      break;
  }
}
