/*
 * A modal designer form that edits a copy of a bitmap: LoadFromBitmap copies the caller's image
 * into FBitmap, the buttons open a file, clear, crop or resize that copy, and SaveToBitmap writes
 * it back, cropped to the selection frame when there is one. The preview is sized and painted at
 * the track bar's scale, and FPrevScale lets a scale change move the crop frame along with it.
 * Current names the open editor for OpenBitmapEditor, set in FormCreate and cleared in
 * FormDestroy. EditBitmap runs the whole cycle and writes back only after OK.
 */
#include "designers/bitmap_editor.h"

#include <algorithm>

#include "designers/design_forms.h"
#include "engine2d/canvas.h"
#include "host/dialogs.h"
#include "host/utf.h"

namespace {

TWeak<TpxBitmapEditor> Current;

// Reads an image file into a bitmap through the default image filter; false when it cannot be read,
// and the bitmap is left as it was.
bool ReadImageFile(const std::string& FileName, TpxBitmap* Into) {
  // Without a default filter class no file can be read, and the bitmap stays as it was.
  if (!DefaultFilterClass) return false;
  TOwned<TpxFilter> Filter = CreateDefaultFilter();
  // The file goes into a separate 1×1 bitmap, so a failed load leaves Into untouched; Assign runs
  // only on success.
  TOwned<TpxBitmap> Read(Create<TpxBitmap>(1, 1));
  if (!Filter->LoadFromFile(FileName, Read.get(), 0)) return false;
  Into->Assign(Read.get());
  return true;
}

std::string FilterFileTypes() {
  if (!DefaultFilterClass) return std::string();
  return CreateDefaultFilter()->GetFileTypes();
}

}  // namespace

TpxBitmapEditor* OpenBitmapEditor() { return Current; }

bool EditBitmap(TpxBitmap* Bitmap, TComponent* Holder) {
  TOwned<TpxBitmapEditor> E(Create<TpxBitmapEditor>(nullptr));
  E->LoadFromBitmap(Bitmap);
  const TEditedObject Target{Bitmap, Holder};
  // Target is taken before ShowModal and checked after it: the result is written back only if it
  // still stands then, and a cancel also gives false.
  if (E->ShowModal() != mrOk || !Target.Stands()) return false;
  E->SaveToBitmap(Bitmap);
  return true;
}

void TpxBitmapEditor::Publish(TPublisher<TpxBitmapEditor>& c) {
  c.Method("FormCreate", &TpxBitmapEditor::FormCreate);
  c.Method("FormDestroy", &TpxBitmapEditor::FormDestroy);
  c.Method("Button1Click", &TpxBitmapEditor::Button1Click);
  c.Method("PreviewPaint", &TpxBitmapEditor::PreviewPaint);
  c.Method("trackScaleChange", &TpxBitmapEditor::trackScaleChange);
  c.Method("trackScaleMouseDown", &TpxBitmapEditor::trackScaleMouseDown);
  c.Method("btnFitClick", &TpxBitmapEditor::btnFitClick);
  c.Method("btnOriginalClick", &TpxBitmapEditor::btnOriginalClick);
  c.Method("cropButtonClick", &TpxBitmapEditor::cropButtonClick);
  c.Method("Button3Click", &TpxBitmapEditor::Button3Click);
  c.Method("btnResizeClick", &TpxBitmapEditor::btnResizeClick);
  c.Method("newWidthChange", &TpxBitmapEditor::newWidthChange);
  c.Method("newHeightChange", &TpxBitmapEditor::newHeightChange);
  c.Method("Button4Click", &TpxBitmapEditor::Button4Click);
  c.Method("Button5Click", &TpxBitmapEditor::Button5Click);
  c.Method("btnOkClick", &TpxBitmapEditor::btnOkClick);
  c.Method("Button2Click", &TpxBitmapEditor::Button2Click);
  c.Method("btnPasteClick", &TpxBitmapEditor::btnPasteClick);
}

void TpxBitmapEditor::Loaded() {
  inherited::Loaded();
  BIND_FORM_PARTS(PICTAVO_BITMAP_EDITOR_PARTS)
}

void TpxBitmapEditor::FormCreate(TObject*) {
  resizeLayout->SetVisible(false);
  // An existing FBitmap is kept; only a missing one becomes a 1×1 bitmap, and FPrevScale starts at
  // 1.
  if (!FBitmap) FBitmap.reset(Create<TpxBitmap>(1, 1));
  FPrevScale = 1;
  Current = this;
}

void TpxBitmapEditor::FormDestroy(TObject*) {
  if (Current == this) Current = nullptr;
}

void TpxBitmapEditor::BitmapReplaced() {
  // The painted source becomes the whole image and the preview is resized to image size times
  // scale, e.g. 200×100 at scale 1.5 gives a 300×150 preview.
  FSourceRect = TpxRect{0, 0, static_cast<float>(FBitmap->Width()), static_cast<float>(FBitmap->Height())};
  const float S = Scale();
  Preview->SetBounds(Preview->Position()->X(), Preview->Position()->Y(), FBitmap->Width() * S, FBitmap->Height() * S);
  ScrollBox1->Realign();
  RepaintObject(Preview);
}

void TpxBitmapEditor::LoadFromBitmap(TpxBitmap* Bitmap) {
  FFileName.clear();
  if (Bitmap) FBitmap->Assign(Bitmap);
  BitmapReplaced();
  // A width of 1 counts as the empty placeholder, so editing and OK are left as they were for it.
  if (Bitmap && Bitmap->Width() > 1) {
    editControl->SetEnabled(true);
    btnOk->SetEnabled(true);
  }
}

void TpxBitmapEditor::SaveToBitmap(TpxBitmap* Bitmap) {
  if (!Bitmap) return;
  // The frame's coordinates are preview pixels; dividing by the scale gives bitmap pixels. A frame
  // at (30,15) sized 150×75 at scale 1.5 gives (20,10)-(120,60), so L=20, T=10, W=100, H=50.
  if (FCrop && FCrop->Width() > 0 && FCrop->Height() > 0) {
    const float S = Scale();
    const float X = FCrop->Position()->X(), Y = FCrop->Position()->Y();
    const TpxRect R{X / S, Y / S, (X + FCrop->Width()) / S, (Y + FCrop->Height()) / S};
    // The frame keeps inside the preview, but a changed scale may round it past the edge.
    const int L = std::clamp(Trunc(R.Left), 0, FBitmap->Width() - 1);
    const int T = std::clamp(Trunc(R.Top), 0, FBitmap->Height() - 1);
    // W and H are at least 1 and no more than what lies right of L and below T, so each row copy
    // stays inside the source.
    const int W = std::clamp(Trunc(R.Right - R.Left), 1, FBitmap->Width() - L);
    const int H = std::clamp(Trunc(R.Bottom - R.Top), 1, FBitmap->Height() - T);
    Bitmap->SetSize(W, H);
    for (int I = 0; I < H; ++I) std::copy_n(FBitmap->GetScanLine(I + T) + L, W, Bitmap->GetScanLine(I));
    Bitmap->SetNeedUpdate(true);
    return;
  }
  // Without a frame of positive size the whole image is copied.
  Bitmap->Assign(FBitmap.get());
}

void TpxBitmapEditor::Button1Click(TObject*) {
  TOwned<TOpenDialog> D(Create<TOpenDialog>(nullptr));
  D->SetFilter("Images|" + FilterFileTypes());
  // The editor may go while the dialog runs.
  const TWeak<TpxBitmapEditor> Self = this;
  if (!D->Execute() || !Self) return;
  // The image and FFileName change only after a successful read; a failed one keeps both.
  if (!ReadImageFile(D->FileName(), FBitmap.get())) {
    MessageDlg("The file \"" + DisplayFileName(D->FileName()) + "\" is not an image that can be read.");
    return;
  }
  FFileName = D->FileName();
  BitmapReplaced();
  editControl->SetEnabled(true);
  btnOk->SetEnabled(true);
}

void TpxBitmapEditor::PreviewPaint(TObject*, TpxCanvas* Canvas) {
  if (!FBitmap || !Canvas) return;
  const float S = Scale();
  // Only FSourceRect is drawn, scaled from the preview's origin.
  Canvas->DrawBitmap(FBitmap.get(), FSourceRect,
                     TpxRect{0, 0, (FSourceRect.Right - FSourceRect.Left) * S, (FSourceRect.Bottom - FSourceRect.Top) * S},
                     1, false);
}

void TpxBitmapEditor::trackScaleChange(TObject*) {
  if (!FBitmap) return;
  const float S = Scale();
  Preview->SetBounds(Preview->Position()->X(), Preview->Position()->Y(), FBitmap->Width() * S, FBitmap->Height() * S);
  ScrollBox1->Realign();
  if (FCrop) {
    // K is the new scale over the old, so the frame keeps covering the same bitmap pixels: going
    // from 1 to 2 doubles its position and size. FPrevScale is updated afterwards for the next
    // change.
    const float K = S / FPrevScale;
    FCrop->SetBounds(FCrop->Position()->X() * K, FCrop->Position()->Y() * K, FCrop->Width() * K, FCrop->Height() * K);
  }
  FPrevScale = S;
  labelScale->SetText(Utf8ToUtf16("Scale: " + IntToStr(Round(100 * S)) + "%"));
  RepaintObject(Preview);
}

void TpxBitmapEditor::trackScaleMouseDown(TObject*, TMouseButton, TShiftState Shift, float, float) {
  // A double click on the track bar resets the scale to 100%.
  if (Shift.Contains(ssDouble)) trackScale->SetValue(1);
}

void TpxBitmapEditor::btnFitClick(TObject*) {
  TpxRect R{0, 0, static_cast<float>(FBitmap->Width()), static_cast<float>(FBitmap->Height())};
  const TpxRect Area = ScrollBox1->GetLocalRect();
  const float Ratio = RectFit(R, Area);
  // The scale becomes the inverse of RectFit's ratio; a ratio of zero or less leaves it unchanged.
  if (Ratio > 0) trackScale->SetValue(1 / Ratio);
}

void TpxBitmapEditor::btnOriginalClick(TObject*) { trackScale->SetValue(1); }

void TpxBitmapEditor::cropButtonClick(TObject*) {
  if (FCrop) {
    Free(FCrop);
    RepaintObject(Preview);
    cropButton->SetText(u"Crop");
    return;
  }
  // The image is fitted first; the default frame then sits a tenth of each side in and spans eight
  // tenths, e.g. a 400×200 image at scale 1 gets a frame at (40,20) sized 320×160.
  btnFitClick(this);
  FCrop = Create<TpxSelection>(this);
  FCrop->SetParentBounds(true);
  FCrop->SetMinSize(15);
  FCrop->SetParent(Preview);
  cropButton->SetText(u"Full");
  const float W = static_cast<float>(FBitmap->Width()), H = static_cast<float>(FBitmap->Height()), S = Scale();
  FCrop->SetBounds(static_cast<float>(Trunc(0.1 * W * S)), static_cast<float>(Trunc(0.1 * H * S)), 0.8f * W * S,
                   static_cast<float>(Trunc(0.8 * H * S)));
}

void TpxBitmapEditor::Button3Click(TObject*) {
  editControl->SetEnabled(false);
  btnOk->SetEnabled(true);
  // Any crop frame is removed before the image shrinks to 1×1, so a later save copies the whole
  // placeholder.
  if (FCrop) cropButtonClick(this);
  trackScale->SetValue(1);
  FBitmap->SetSize(1, 1);
  BitmapReplaced();
}

void TpxBitmapEditor::btnResizeClick(TObject*) {
  newWidth->SetValue(static_cast<float>(FBitmap->Width()));
  newHeight->SetValue(static_cast<float>(FBitmap->Height()));
  resizeLayout->SetVisible(true);
  // The panel starts one height above its place and slides to 0 over 0.3 seconds.
  resizeLayout->Position()->SetY(-resizeLayout->Height());
  resizeLayout->AnimateFloat("Position.Y", 0, 0.3f);
}

void TpxBitmapEditor::newWidthChange(TObject*) {
  if (FBitmap->Width() <= 0) return;
  // Keeps the aspect ratio: the new height is height / width × new width, rounded, e.g. 200×100
  // with a new width of 300 gives 150.
  newHeight->SetValue(static_cast<float>(Round(double(FBitmap->Height()) / FBitmap->Width() * newWidth->Value())));
}

void TpxBitmapEditor::newHeightChange(TObject*) {
  if (FBitmap->Height() <= 0) return;
  newWidth->SetValue(static_cast<float>(Round(double(FBitmap->Width()) / FBitmap->Height() * newHeight->Value())));
}

void TpxBitmapEditor::Button4Click(TObject*) {
  // The size is truncated from the edit values; the old image is drawn stretched into it, and only
  // when the canvas scene reports Drawn.
  TOwned<TpxBitmap> B(Create<TpxBitmap>(Trunc(newWidth->Value()), Trunc(newHeight->Value())));
  if (TpxCanvas* C = B->GetCanvas()) {
    if (const TpxCanvasScene Scene(C); Scene.Drawn())
      C->DrawBitmap(FBitmap.get(), TpxRect{0, 0, float(FBitmap->Width()), float(FBitmap->Height())},
                    TpxRect{0, 0, float(B->Width()), float(B->Height())}, 1, false);
  }
  // LoadFromBitmap copies B into FBitmap and clears FFileName before B is freed on return.
  LoadFromBitmap(B.get());
  Button5Click(this);
}

void TpxBitmapEditor::Button5Click(TObject*) {
  // The editor may go while the panel slides away.
  const TWeak<TpxVisualObject> Panel = resizeLayout;
  // Slides the panel up by its own height, out of view, before hiding it.
  resizeLayout->AnimateFloatWait("Position.Y", -resizeLayout->Height(), 0.3f);
  if (Panel) Panel->SetVisible(false);
}

void TpxBitmapEditor::btnOkClick(TObject*) { SetModalResult(mrOk); }

void TpxBitmapEditor::Button2Click(TObject*) { SetModalResult(mrCancel); }

// The host's clipboard carries text only: there is no picture to take.
void TpxBitmapEditor::btnPasteClick(TObject*) {}
