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

  TolScene* olScene1 = nullptr;
  TolGUIImage* GUIImage1 = nullptr;
  TolCylinder* Cube1 = nullptr;
  TolCube* Cube2 = nullptr;
  TpxCheckBox* checkLight = nullptr;
  TpxCompoundPopupBox* popupModulation = nullptr;
  TpxCompoundPopupBox* popupFillMode = nullptr;
  TpxCompoundPopupBox* popupShadeMode = nullptr;
  TpxCompoundPopupBox* popupBitmap = nullptr;
  TpxCompoundTrackBar* trackTileX = nullptr;
  TpxCompoundTrackBar* trackTileY = nullptr;
  TpxColorBox* ColorBox1 = nullptr;
  TpxStringListBox* colorList = nullptr;
  TpxColorQuad* ColorQuad1 = nullptr;
  TpxColorPicker* ColorPicker1 = nullptr;
  TpxNumberBox* numR = nullptr;
  TpxNumberBox* numG = nullptr;
  TpxNumberBox* numB = nullptr;
  TpxNumberBox* numA = nullptr;
  TpxTextBox* textRGBA = nullptr;
  TolGUIObjectLayer* modalLayout = nullptr;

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
  ~TolMaterialDialog() override;
  TolMaterial* Material() const { return FMaterial; }

 private:
  TolMaterial* FMaterial = nullptr;
};

class TolParticleDialog : public TComponent {
  DECLARE_CLASS(TolParticleDialog, TComponent)
 public:
  explicit TolParticleDialog(TComponent* AOwner);
  ~TolParticleDialog() override;
  TolParticleEmitter* Emitter() const { return FEmitter; }

 private:
  TolParticleEmitter* FEmitter = nullptr;
};
