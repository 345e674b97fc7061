// The material designer: one 3D material edited with a live preview, a rotating cylinder and cube that
// carry it in a 3D scene whose 2D panel (on a GUI layer of the same scene) sets lighting, modulation,
// fill and shade mode, the texture among the named bitmaps with its tiling, and the ambient and diffuse
// colours. Every change goes to both previews and into the edited material at once.
//
// The material dialog and the particle dialog components each own one object of the kind a designer
// edits; the particle designer's form text is registered, but no form reads it.
#pragma once

#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/compound.h"
#include "controls2d/string_lists.h"
#include "controls2d/text_box.h"
#include "controls2d/toggles.h"
#include "host/forms.h"
#include "render3d/gui_controls.h"
#include "render3d/object_layer.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "host/scoped.h"

// The form's parts that the code uses: class and name, once.
#define PICTAVO_MATERIAL_DESIGN_PARTS(X)  \
  X(TolScene, olScene1)                   \
  X(TolGUIImage, GUIImage1)               \
  X(TolCylinder, Cube1)                   \
  X(TolCube, Cube2)                       \
  X(TpxCheckBox, checkLight)              \
  X(TpxCompoundPopupBox, popupModulation) \
  X(TpxCompoundPopupBox, popupFillMode)   \
  X(TpxCompoundPopupBox, popupShadeMode)  \
  X(TpxCompoundPopupBox, popupBitmap)     \
  X(TpxCompoundTrackBar, trackTileX)      \
  X(TpxCompoundTrackBar, trackTileY)      \
  X(TpxColorBox, ColorBox1)               \
  X(TpxStringListBox, colorList)          \
  X(TpxColorQuad, ColorQuad1)             \
  X(TpxColorPicker, ColorPicker1)         \
  X(TpxNumberBox, numR)                   \
  X(TpxNumberBox, numG)                   \
  X(TpxNumberBox, numB)                   \
  X(TpxNumberBox, numA)                   \
  X(TpxTextBox, textRGBA)                 \
  X(TolGUIObjectLayer, modalLayout)

class TfrmMaterialDesign : public TForm {
  DECLARE_PUBLISHED(TfrmMaterialDesign, TForm)
 public:
  using TForm::TForm;

  // The edited material; nil once it goes, and the designer then edits its previews only.
  TolMaterial* Material() const { return FMaterial; }
  void SetMaterial(TolMaterial* Value);
  // The scene whose bitmaps are offered; it takes effect at the next rebuild of the bitmap list, or when
  // it goes, which rebuilds the list without its bitmaps.
  TolScene* DesignScene() const { return FScene; }
  void SetDesignScene(TolScene* Value) { FScene = Value; }
  void RefreshBitmapList();
  // The two preview materials.
  TolMaterial* CylinderMaterial() const { return Cube1->Material(); }
  TolMaterial* CubeMaterial() const { return Cube2->Material(); }

  DECLARE_FORM_PARTS(PICTAVO_MATERIAL_DESIGN_PARTS)

  void FormCreate(TObject* Sender);
  void rgModulationClick(TObject* Sender);
  void cbBitmapListChange(TObject* Sender);
  void rgFillModeClick(TObject* Sender);
  void rgShadeModeClick(TObject* Sender);
  void tbBitmaptileXChange(TObject* Sender);
  void tbBitmaptileYChange(TObject* Sender);
  void checkLightChange(TObject* Sender);
  void ColorQuad1Change(TObject* Sender);
  void colorListChange(TObject* Sender);
  void numRChange(TObject* Sender);
  void textRGBAChange(TObject* Sender);
  void btnAddBitmapClick(TObject* Sender);
  void Button1Click(TObject* Sender);

 protected:
  void Loaded() override;

 private:
  // Applies a change to both previews and copies the cylinder's material into the edited one.
  template <class F>
  void Apply(F&& Change);
  // The colour in the four RGBA boxes and the text, without their handlers answering.
  void ShowColor(TpxColor C);

  TWeak<TolMaterial> FMaterial;
  TWeakNotify<TolScene> FScene{[this](TolScene*) {
    if (FLoaded && !IsDestroying()) RefreshBitmapList();
  }};
  bool FLoaded = false;
  bool FSetting = false;
};

// The shared designer, made on first use and owned by the application object.
TfrmMaterialDesign* SharedMaterialDesigner();

class TolMaterialDialog : public TComponent {
  DECLARE_CLASS(TolMaterialDialog, TComponent)
 public:
  explicit TolMaterialDialog(TComponent* AOwner);
  TolMaterial* Material() const { return FMaterial.get(); }

 private:
  TOwned<TolMaterial> FMaterial;
};

class TolParticleDialog : public TComponent {
  DECLARE_CLASS(TolParticleDialog, TComponent)
 public:
  explicit TolParticleDialog(TComponent* AOwner);
  TolParticleEmitter* Emitter() const { return FEmitter.get(); }

 private:
  TOwned<TolParticleEmitter> FEmitter;
};
