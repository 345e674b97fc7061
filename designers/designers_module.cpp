#include "designers/designers_module.h"

#include "controls2d/controls2d_module.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/ide_designers.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/style_designer.h"
#include "engine2d/registry.h"
#include "render3d/gui_controls.h"
#include "render3d/object_layer.h"
#include "render3d/text_box3d.h"
#include "scene3d/dynamics3d.h"

namespace {

// The editors' forms, and the particle designer's, whose text no form class reads.
constexpr const char* FormNames[] = {"TpxBrushDesign", "TpxBitmapEditor", "TpxPathDataDesigner", "TpxStyleDesigner",
                                     "TfrmMaterialDesign", "TfrmParticleDesign"};

// The bridges this module installs; a test may put another designer in their place meanwhile.
TpxIDEDesigner* Bridge2D = nullptr;
TolIDEDesigner* Bridge3D = nullptr;

void InitializeDesigners() {
  RegisterClassesInCategory<TpxInspector>("Design");
  // The material designer's view root is a plain visual object, which no other stream names.
  RegisterClasses<TolVisualObject>();
  RegisterClasses<TpxBrushDesign, TpxBitmapEditor, TpxPathDataDesigner, TpxStyleDesigner, TfrmMaterialDesign,
                  TpxBrushDialog, TolMaterialDialog, TolParticleDialog>();
  for (const char* Name : FormNames) RegisterFormText(Name);
  Designer3D = Bridge3D = Create<TolIDEDesigner>(nullptr);
  Bridge2D = Create<TpxIDEDesigner>(nullptr);
  SetDesigner(Bridge2D);
}

void FinalizeDesigners() {
  FreeAndNil(Bridge2D);
  FreeAndNil(Bridge3D);
  UnregisterFormTexts();
  UnRegisterClasses<TolParticleDialog, TolMaterialDialog, TpxBrushDialog, TfrmMaterialDesign, TpxStyleDesigner,
                    TpxPathDataDesigner, TpxBitmapEditor, TpxBrushDesign, TolVisualObject>();
}

}  // namespace

const TModuleInfo DesignersModule = {"ol_reg",
                                     &InitializeDesigners,
                                     &FinalizeDesigners,
                                     {&Controls2DModule, &PnLayer3DModule, &Controls3DModule, &Viewport3DModule,
                                      &TextBox3DModule, &Dynamics3DModule}};
