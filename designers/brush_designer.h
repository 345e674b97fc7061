// The brush designer: a borderless form whose 2D scene edits one brush in place (its kind on tabs, a
// solid colour or a gradient with colour quad, hue strip, RGBA boxes and hexadecimal text, a bitmap
// through the bitmap editor, or a named brush object of the component's scene). Shown modeless as one
// shared instance by ShowBrushDesigner, or modal by TpxBrushDialog on the dialog's own brush.
//
// The designer owns neither the brush nor the component and must not outlive them.
#pragma once

#include "controls2d/angle_button.h"
#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/expanders.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/tab_control.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "controls2d/window_frames.h"
#include "engine2d/brushes.h"
#include "engine2d/image_shapes.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/scoped.h"

// The form's parts that the code uses: class and name, once.
#define PICTAVO_BRUSH_DESIGN_PARTS(X) \
  X(TpxScene, pnDesigner)             \
  X(TpxBackground, dsgnRoot)          \
  X(TpxHudWindow, HudWindow1)         \
  X(TpxListBox, brushList)            \
  X(TpxTabControl, brushTabControl)   \
  X(TpxTabItem, tabNone)              \
  X(TpxTabItem, tabSolid)             \
  X(TpxTabItem, tabGradient)          \
  X(TpxTabItem, tabBitmap)            \
  X(TpxTabItem, tabRes)               \
  X(TpxLayout, Layout6)               \
  X(TpxLayout, makeResLayout)         \
  X(TpxButton, btnMakeRes)            \
  X(TpxButton, btnOK)                 \
  X(TpxButton, btnCancel)             \
  X(TpxColorQuad, solidQuad)          \
  X(TpxColorPicker, solidPicker)      \
  X(TpxColorBox, solidColorRect)      \
  X(TpxNumberBox, textSolidR)         \
  X(TpxNumberBox, textSolidG)         \
  X(TpxNumberBox, textSolidB)         \
  X(TpxNumberBox, textSolidA)         \
  X(TpxTextBox, textSolidHex)         \
  X(TpxColorQuad, gradQuad)           \
  X(TpxColorPicker, gradPicker)       \
  X(TpxColorBox, gradColorRect)       \
  X(TpxNumberBox, textGradR)          \
  X(TpxNumberBox, textGradG)          \
  X(TpxNumberBox, textGradB)          \
  X(TpxNumberBox, textGradA)          \
  X(TpxTextBox, textGradHex)          \
  X(TpxGradientEdit, gradEditor)      \
  X(TpxPopupBox, gradKind)            \
  X(TpxAngleButton, gradAngle)        \
  X(TpxLabel, gradAngleLabel)         \
  X(TpxImage, bitmapImage)            \
  X(TpxPopupBox, tileModeList)        \
  X(TpxListBox, resList)

class TpxBrushDesign : public TForm {
  DECLARE_PUBLISHED(TpxBrushDesign, TForm)
 public:
  using TForm::TForm;

  TpxBrush* Brush() const { return FBrush; }
  void SetBrush(TpxBrush* Value);
  TComponent* Component() const { return FComponent; }
  void SetComponent(TComponent* Value);
  // The edited component's scene: the scene itself, or the scene of a 2D object; nil without one.
  IpnScene* DesignedScene() const;
  void RebuildResourceList();

  DECLARE_FORM_PARTS(PICTAVO_BRUSH_DESIGN_PARTS)

  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void brushListChange(TObject* Sender);
  void brushTabControlChange(TObject* Sender);
  void solidQuadChange(TObject* Sender);
  void textSolidRChange(TObject* Sender);
  void textSolidHexChange(TObject* Sender);
  void gradEditorChange(TObject* Sender);
  void gradQuadChange(TObject* Sender);
  void textGradRChange(TObject* Sender);
  void textGradHexChange(TObject* Sender);
  void gradKindChange(TObject* Sender);
  void gradAngleChange(TObject* Sender);
  void btnSelectBitmapClick(TObject* Sender);
  void tileModeListChange(TObject* Sender);
  void resListChange(TObject* Sender);
  void btnMakeResClick(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);

 protected:
  void Loaded() override;

 private:
  void RepaintComponent();
  // Shows a colour in four RGBA boxes and a hexadecimal text without their handlers answering.
  void ShowColorText(TpxColor C, TpxNumberBox* R, TpxNumberBox* G, TpxNumberBox* B, TpxNumberBox* A, TpxTextBox* Hex);

  // The edited component going lets go of it and of its brush: the designer then edits nothing.
  void ComponentGone();

  TWeak<TpxBrush> FBrush;
  TWeakNotify<TComponent> FComponent{[this](TComponent*) { ComponentGone(); }};
  bool FLoaded = false;
  bool FShowingColor = false;
};

// Opens the shared modeless designer on a brush (of Component), on the first brush of a 2D object, or on
// nothing.
void ShowBrushDesigner(TPersistent* Persistent, TComponent* Component);
// The shared modeless designer; nil when none is open.
TpxBrushDesign* SharedBrushDesigner();

// The gradient line of a direction in degrees: it reaches the edges of the unit square.
void GradientDirection(float Degrees, TpxPoint& Start, TpxPoint& Stop);

class TpxBrushDialog : public TComponent {
  DECLARE_PUBLISHED(TpxBrushDialog, TComponent)
 public:
  using TBrushStyles = TSet<TpxBrushStyle>;
  explicit TpxBrushDialog(TComponent* AOwner);

  TBrushStyles ShowStyles() const { return FShowStyles; }
  void SetShowStyles(TBrushStyles Value) { FShowStyles = Value; }
  bool ShowBrushList() const { return FShowBrushList; }
  void SetShowBrushList(bool Value) { FShowBrushList = Value; }
  bool ShowMakeResource() const { return FShowMakeResource; }
  void SetShowMakeResource(bool Value) { FShowMakeResource = Value; }
  TpxBrush* Brush() const { return FBrush.get(); }
  TComponent* Component() const { return FComponent; }
  void SetComponent(TComponent* Value) { FComponent = Value; }

  // Shows the designer modally on the dialog's own brush; true on OK. The brush holds the user's changes
  // whichever button closed it. A dialog freed while its designer runs answers false.
  bool Execute();
  // The designer form while Execute runs; nil otherwise.
  TpxBrushDesign* Form() const { return FForm; }

 private:
  TBrushStyles FShowStyles = {pnBrushNone, pnBrushSolid, pnBrushGradient, pnBrushBitmap, pnBrushResource};
  bool FShowBrushList = true;
  bool FShowMakeResource = false;
  TOwned<TpxBrush> FBrush;
  TWeak<TComponent> FComponent;
  TWeak<TpxBrushDesign> FForm;
};
