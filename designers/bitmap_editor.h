// The bitmap editor: a modal form that loads an image file, shows it at 10 % to 400 %, marks an optional
// crop frame, resizes the image or clears it. Callers load their bitmap into it, show it modally and, on
// OK, save the result back.
#pragma once

#include "controls2d/buttons.h"
#include "controls2d/layouts.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "engine2d/bitmap.h"
#include "engine2d/paint_box.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/scoped.h"

// The form's parts that the code uses: class and name, once.
#define PICTAVO_BITMAP_EDITOR_PARTS(X) \
  X(TpxScene, pnScene1)                \
  X(TpxButton, btnOk)                  \
  X(TpxControl, editControl)           \
  X(TpxButton, cropButton)             \
  X(TpxLabel, labelScale)              \
  X(TpxTrack, trackScale)              \
  X(TpxScrollBox, ScrollBox1)          \
  X(TpxPaintBox, Preview)              \
  X(TpxVisualObject, resizeLayout)     \
  X(TpxNumberBox, newWidth)            \
  X(TpxNumberBox, newHeight)

class TpxBitmapEditor : public TForm {
  DECLARE_PUBLISHED(TpxBitmapEditor, TForm)
 public:
  using TForm::TForm;

  // Empties the remembered file name and takes a copy of the bitmap (nil keeps the working one).
  void LoadFromBitmap(TpxBitmap* Bitmap);
  // The working bitmap, or the part inside the crop frame, into the bitmap; nil does nothing.
  void SaveToBitmap(TpxBitmap* Bitmap);
  TpxBitmap* WorkBitmap() const { return FBitmap.get(); }
  const TpxRect& SourceRect() const { return FSourceRect; }
  TpxSelection* CropFrame() const { return FCrop; }
  // The file last loaded through "Load..."; empty after LoadFromBitmap.
  const std::string& FileName() const { return FFileName; }
  float Scale() const { return trackScale->Value(); }

  DECLARE_FORM_PARTS(PICTAVO_BITMAP_EDITOR_PARTS)

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void Button1Click(TObject* Sender);
  void PreviewPaint(TObject* Sender, TpxCanvas* Canvas);
  void trackScaleChange(TObject* Sender);
  void trackScaleMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void btnFitClick(TObject* Sender);
  void btnOriginalClick(TObject* Sender);
  void cropButtonClick(TObject* Sender);
  void Button3Click(TObject* Sender);
  void btnResizeClick(TObject* Sender);
  void newWidthChange(TObject* Sender);
  void newHeightChange(TObject* Sender);
  void Button4Click(TObject* Sender);
  void Button5Click(TObject* Sender);
  void btnOkClick(TObject* Sender);
  void Button2Click(TObject* Sender);
  void btnPasteClick(TObject* Sender);

 protected:
  void Loaded() override;

 private:
  // The working bitmap was replaced: the source rectangle and the preview follow.
  void BitmapReplaced();

  TOwned<TpxBitmap> FBitmap;
  TpxRect FSourceRect{0, 0, 1, 1};
  // Owned by the editor as a component and by the preview as its child: either may free it first.
  TWeak<TpxSelection> FCrop;
  float FPrevScale = 1;
  std::string FFileName;
};

// The editor on a bitmap of Holder (nil: a bitmap of its own), modal; true when the user confirmed and the
// bitmap took the result. A bitmap that went while the editor ran, or whose holder did, takes nothing.
bool EditBitmap(TpxBitmap* Bitmap, TComponent* Holder);
// The editor while it is open; nil otherwise.
TpxBitmapEditor* OpenBitmapEditor();
