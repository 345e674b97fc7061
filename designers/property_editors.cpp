/*
 * Holds the property editors' actions and the design palette's registration. Most Edit methods
 * cast the property value, open a designer, and call Modified only when the designer reports OK.
 * The modal ones keep a TEditedObject and write back only while the target still stands. The
 * material editor shows the shared material designer modelessly and lets that designer write into
 * the material itself. Registration feeds compile-time class lists and two binding tables to the
 * palette, and IsColorText reads the same tables.
 */
#include "host/scoped.h"
#include "designers/property_editors.h"

#include <span>
#include <string_view>
#include <vector>

#include "controls2d/angle_button.h"
#include "controls2d/ani_indicator.h"
#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/compound.h"
#include "controls2d/dock_bar.h"
#include "controls2d/expanders.h"
#include "controls2d/image_lists.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/popups.h"
#include "controls2d/range_controls.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "controls2d/tree_view.h"
#include "controls2d/window_frames.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/style_designer.h"
#include "engine2d/animation.h"
#include "engine2d/animations.h"
#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/control.h"
#include "engine2d/effect.h"
#include "engine2d/effects.h"
#include "engine2d/frame.h"
#include "engine2d/image_shapes.h"
#include "engine2d/paint_box.h"
#include "engine2d/path_data.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/basic_strings.h"
#include "host/lists.h"
#include "render3d/gui_controls.h"
#include "render3d/layers.h"
#include "render3d/object_layer.h"
#include "render3d/text_box3d.h"
#include "scene3d/animation3d.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/extrusions3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"

namespace {

template <class T>
T* ObjectValue(TObject* V) {
  // The callers test the result for nil before using it.
  return As<T>(V);
}

}  // namespace

// Passes the brush with the first selected component to the brush designer. This editor calls
// Modified on no path.
void TpxBrushProperty::Edit() { ShowBrushDesigner(ObjectValue<TpxBrush>(GetObjectValue()), FirstSelected()); }

void TpxBitmapProperty::Edit() {
  // Modified is called only when the value is a bitmap and EditBitmap returns true.
  if (auto* B = ObjectValue<TpxBitmap>(GetObjectValue()); B && EditBitmap(B, Component())) Modified();
}

void TpxPathDataProperty::Edit() {
  if (auto* P = ObjectValue<TpxPathData>(GetObjectValue()); P && EditPathData(P, Component())) Modified();
}

void TpxResourceProperty::Edit() {
  // The resources come from the first selected component, not from the property value.
  if (EditStyleResources(As<TpxResources>(FirstSelected()))) Modified();
}

void TpxWideStringsProperty::Edit() {
  if (auto* S = ObjectValue<TpxWideStrings>(GetObjectValue()); S && EditWideStrings(S, Component())) Modified();
}

void TpxFontProperty::Edit() {
  if (auto* F = ObjectValue<TpxFont>(GetObjectValue()); F && EditFont(F, Component())) Modified();
}

// The dialog offers only the gradient style and no brush list. The gradient is copied into the
// dialog's brush and copied back on OK, while the target still stands.
void TpxGradientProperty::Edit() {
  auto* G = ObjectValue<TpxGradient>(GetObjectValue());
  if (!G) return;
  const TEditedObject Target = Edited(G);
  TOwned<TpxBrushDialog> D(Create<TpxBrushDialog>(nullptr));
  D->SetShowStyles({pnBrushGradient});
  D->SetShowBrushList(false);
  D->Brush()->SetStyle(pnBrushGradient);
  D->Brush()->Gradient()->Assign(G);
  if (!D->Execute() || !Target.Stands()) return;
  G->Assign(D->Brush()->Gradient());
  Modified();
}

// Runs modeless and calls no Modified: changes reach the material through the designer's Apply. A
// nil M detaches the designer. The scene is replaced only when the first selected component is a
// TolObject, and it becomes nil when that object's scene is not a TolScene.
void TolMaterialProperty::Edit() {
  auto* M = ObjectValue<TolMaterial>(GetObjectValue());
  TfrmMaterialDesign* D = SharedMaterialDesigner();
  D->SetMaterial(M);
  if (auto* O = As<TolObject>(FirstSelected())) D->SetDesignScene(dynamic_cast<TolScene*>(O->Scene()));
  ShowModeless(D);
}

void TolBitmapProperty::Edit() {
  auto* Bitmap = ObjectValue<TolBitmap>(GetObjectValue());
  if (!Bitmap) return;
  const TEditedObject Target = Edited(Bitmap);
  TOwned<TpxBitmapEditor> E(Create<TpxBitmapEditor>(nullptr));
  if (E->ShowModal() != mrOk || !Target.Stands()) return;
  TOwned<TpxBitmap> B(Create<TpxBitmap>(1, 1));
  E->SaveToBitmap(B.get());
  Bitmap->Assign(B.get());
  // A file name fills only empty names: the instance's name when it is a TolBitmapStream, and the
  // resource name of a selected bitmap object that is not going.
  if (!E->FileName().empty()) {
    const std::string Name = ExtractFileName(E->FileName());
    if (auto* S = As<TolBitmapStream>(Instance()); S && S->Name().empty()) S->SetName(Name);
    auto* O = As<TolBitmapObject>(FirstSelected());
    if (O && !Going(O) && O->ResourceName().empty()) O->SetResourceName(Name);
  }
  Modified();
}

void TpxTriggerProperty::GetValues(const std::function<void(const std::string&)>& Proc) {
  static constexpr const char* Triggers[] = {"IsMouseOver=true", "IsMouseOver=false", "IsFocused=true",
                                             "IsFocused=false",  "IsVisible=true",    "IsVisible=false",
                                             "IsDragOver=true",  "IsDragOver=false",  "IsOpen=true",
                                             "IsOpen=false"};
  // Offers ten fixed "Property=value" triggers, in this order.
  for (const char* T : Triggers) Proc(T);
}

void TolBitmapNameProperty::GetValues(const std::function<void(const std::string&)>& Proc) {
  // Offers every name in the global list, and nothing when the list is nil.
  if (!NamedBitmapList) return;
  for (int I = 0; I < NamedBitmapList->GetCount(); ++I) Proc(NamedBitmapList->Get(I));
}

void TolColorProperty::Edit() {
  // Only the solid style is offered. The property's text goes into the brush's colour, and the
  // colour goes back only when the dialog is executed with OK, so cancelling leaves the value
  // unchanged.
  TOwned<TpxBrushDialog> D(Create<TpxBrushDialog>(nullptr));
  D->SetShowStyles({pnBrushSolid});
  D->SetShowBrushList(false);
  D->Brush()->SetColor(GetStrValue());
  if (D->Execute()) SetStrValue(D->Brush()->GetColor());
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

// The classes each registration step names, bound at compile time: a class missing from the program
// fails the build instead of dropping out of the list.
template <class... T>
struct TClassList {
  // The pack expansion keeps the order of the template arguments, for example TolScene first for
  // PaletteClasses.
  static std::vector<const TClassInfo*> Get() { return {&ClassOf<T>()...}; }
};

using PaletteClasses = TClassList<TolScene, TolBitmapList, TpxResources, TpxScene, TolMaterialDialog,
                                  TolParticleDialog>;

using NoIcon3D = TClassList<TolCamera, TolLight, TolDummy, TolCube, TolMesh, TolSphere, TolGrid, TolText, TolImage,
                            TolCylinder, TolRoundCube, TolCone, TolBitmapObject, TolStrokeCube, TolVisualObject,
                            TolProxyObject, TolColorAnimation, TolFloatAnimation, TolCanvasLayer, TolObjectLayer,
                            TolText3D, TolPath3D, TolRectangle3D, TolEllipse3D, TolTextBox3D, TolParticleEmitter,
                            TolGUILayout, TolGUIObjectLayer, TolGUIImage, TolGUIText, TolGUISelection, TolPNLayer,
                            TolScreenCanvasLayer, TolScreenPNLayer, TolScreenImage, TolScreenDummy>;

using NoIcon2D = TClassList<TpxColorAnimation, TpxFloatAnimation, TpxBitmapAnimation, TpxRectAnimation,
                            TpxColorKeyAnimation, TpxFloatKeyAnimation, TpxGradientAnimation, TpxPathAnimation,
                            TpxShadowEffect, TpxBlurEffect, TpxGlowEffect, TpxBevelEffect, TpxReflectionEffect,
                            TpxBrushObject, TpxLayout, TpxGrid, TpxLine, TpxRectangle, TpxRoundRect, TpxEllipse,
                            TpxText, TpxPath, TpxImage, TpxPaintBox, TpxBlurRectangle, TpxBlurRoundRect, TpxControl,
                            TpxBackground, TpxPanel, TpxToolBar, TpxStatusBar, TpxLabel, TpxValueLabel, TpxButton,
                            TpxBitmapButton, TpxCheckBox, TpxRadioButton, TpxSizeGrip, TpxFrame, TpxTrack,
                            TpxTrackBar, TpxThumb, TpxScrollBar, TpxGroupBox, TpxProgressBar, TpxAniIndicator,
                            TpxSpeedButton, TpxScrollBox, TpxTextBox, TpxListBox, TpxListBoxItem, TpxStringListBox,
                            TpxStringComboBox, TpxTabItem, TpxTabControl, TpxColorQuad, TpxColorPicker,
                            TpxGradientEdit, TpxColorBox, TpxHorzListBox, TpxNumberBox, TpxAngleButton, TpxMemo,
                            TpxPopupBox, TpxBitmapStateButton, TpxPathButton, TpxIPhoneButton, TpxDockBar,
                            TpxCloseButton, TpxExpanderButton, TpxExpander, TpxTreeView, TpxTreeViewItem,
                            TpxToolButton, TpxToolPathButton, TpxWindow, TpxImageListBox, TpxHorzImageListBox,
                            TpxSplitter, TpxDropTarget, TpxSelection, TpxSelectionPoint, TpxPopup, TpxMessagePopup,
                            TpxPlotGrid, TpxInspector, TpxCompoundTrackBar, TpxCompoundAngleBar, TpxCompoundTextBox,
                            TpxCompoundNumberBox, TpxCompoundPopupBox, TpxHudWindow, TpxHudButton, TpxHudTrack,
                            TpxHudTrackBar, TpxHudScrollBar, TpxHudTextBox, TpxHudNumberBox, TpxHudListBox,
                            TpxHudComboBox, TpxHudStringComboBox, TpxHudImageListBox, TpxHudHorzImageListBox,
                            TpxHudMemo, TpxHudAngleButton, TpxHudPopupBox, TpxHudHorzListBox, TpxHudLabel,
                            TpxHudCheckBox, TpxHudRadioButton, TpxHudGroupBox, TpxHudTabControl, TpxHudTabItem,
                            TpxHudPanel>;

using TFactoryFn = std::unique_ptr<TPropertyEditor> (*)(IFormDesigner&, TComponent*, TObject*, const TPropInfo&);

// Each editor class gets its own instantiation, and so its own function address. IsColorText finds
// colour bindings by comparing with the address of Make<TolColorProperty>.
template <class E>
std::unique_ptr<TPropertyEditor> Make(IFormDesigner& D, TComponent* C, TObject* I, const TPropInfo& P) {
  return std::make_unique<E>(D, C, I, P);
}

// A binding: the property's class (or, without one, a text or integer property), the component class
// and property name it is limited to (none: every component, every property of the type), the editor.
struct TBinding {
  // When nil, Kind selects the property type.
  const TClassInfo& (*Type)();
  TPropKind Kind;
  // When nil, the binding applies to every component. Each row with TolColorProperty sets this
  // field.
  const TClassInfo& (*Component)();
  // An empty name means every property of the type.
  const char* Property;
  const char* EditorName;
  TFactoryFn Factory;
};

// The rows are registered in this order by Bind.
constexpr TBinding Editors3D[] = {
    {&TolMeshData::StaticClass, pkObject, nullptr, "", "TolMeshProperty", &Make<TolMeshProperty>},
    {&TolMaterial::StaticClass, pkObject, nullptr, "", "TolMaterialProperty", &Make<TolMaterialProperty>},
    {&TolBitmap::StaticClass, pkObject, nullptr, "", "TolBitmapProperty", &Make<TolBitmapProperty>},
    {nullptr, pkString, &TolMaterial::StaticClass, "Bitmap", "TolBitmapNameProperty", &Make<TolBitmapNameProperty>},
    {nullptr, pkString, &TolMaterial::StaticClass, "Diffuse", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolMaterial::StaticClass, "Ambient", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolScene::StaticClass, "FillColor", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolScene::StaticClass, "AmbientColor", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolCustomLayer::StaticClass, "ModulationColor", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolAnimation::StaticClass, "Trigger", "TpxTriggerProperty", &Make<TpxTriggerProperty>},
    {nullptr, pkString, &TolColorAnimation::StaticClass, "StartValue", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolColorAnimation::StaticClass, "StopValue", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolParticleEmitter::StaticClass, "ColorBegin", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolParticleEmitter::StaticClass, "ColorEnd", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolParticleEmitter::StaticClass, "Bitmap", "TolBitmapNameProperty", &Make<TolBitmapNameProperty>},
    {nullptr, pkInteger, &TolParticleEmitter::StaticClass, "Editor", "TolParticleProperty", &Make<TolParticleProperty>},
    {nullptr, pkString, &TolTextBox3D::StaticClass, "Background", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TolTextBox3D::StaticClass, "Selection", "TolColorProperty", &Make<TolColorProperty>}};

constexpr TBinding Editors2D[] = {
    {nullptr, pkString, &TpxEffect::StaticClass, "Trigger", "TpxTriggerProperty", &Make<TpxTriggerProperty>},
    {nullptr, pkString, &TpxAnimation::StaticClass, "Trigger", "TpxTriggerProperty", &Make<TpxTriggerProperty>},
    {nullptr, pkString, &TpxBrush::StaticClass, "Color", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TpxColorKey::StaticClass, "Value", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TpxGlowEffect::StaticClass, "GlowColor", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TpxShadowEffect::StaticClass, "ShadowColor", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TpxColorAnimation::StaticClass, "StartValue", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TpxColorAnimation::StaticClass, "StopValue", "TolColorProperty", &Make<TolColorProperty>},
    {nullptr, pkString, &TpxColorKey::StaticClass, "Value", "TolColorProperty", &Make<TolColorProperty>},
    {&TpxGradient::StaticClass, pkObject, nullptr, "", "TpxGradientProperty", &Make<TpxGradientProperty>},
    {&TpxBrush::StaticClass, pkObject, nullptr, "", "TpxBrushProperty", &Make<TpxBrushProperty>},
    {&TpxBitmap::StaticClass, pkObject, nullptr, "", "TpxBitmapProperty", &Make<TpxBitmapProperty>},
    {&TpxPathData::StaticClass, pkObject, nullptr, "", "TpxPathDataProperty", &Make<TpxPathDataProperty>},
    {&TpxWideStrings::StaticClass, pkObject, nullptr, "", "TpxWideStringsProperty", &Make<TpxWideStringsProperty>},
    {&TpxFont::StaticClass, pkObject, nullptr, "", "TpxFontProperty", &Make<TpxFontProperty>},
    {&TStrings::StaticClass, pkObject, &TpxResources::StaticClass, "Resource", "TpxResourceProperty", &Make<TpxResourceProperty>}};

// A row with a Type registers for that class's property type. A row without one registers for its
// Kind with no class. For example, the Bitmap row of TolMaterial binds string properties named
// "Bitmap" on TolMaterial.
void Bind(TDesignPalette& Palette, std::span<const TBinding> Bindings) {
  for (const TBinding& B : Bindings) {
    const TClassInfo* Type = B.Type ? &B.Type() : nullptr;
    const TClassInfo* Component = B.Component ? &B.Component() : nullptr;
    Palette.RegisterPropertyEditor(Type ? TPropertyType::Of(*Type) : TPropertyType{B.Kind, nullptr}, Component,
                                   B.Property, B.EditorName, B.Factory);
  }
}

}  // namespace

bool IsColorText(const TObject* Instance, const TPropInfo& Prop) {
  if (Prop.Kind != pkString) return false;
  // Only string properties qualify. Both tables are scanned for colour-editor rows whose property
  // name matches without regard to case and whose component the instance inherits from.
  // Component() is called only after the factory test, and every colour row has a component. For
  // example, "color" on a TpxBrush instance returns true.
  for (std::span<const TBinding> Bindings : {std::span<const TBinding>(Editors3D), std::span<const TBinding>(Editors2D)})
    for (const TBinding& B : Bindings)
      if (B.Factory == &Make<TolColorProperty> && SameText(B.Property, Prop.Name) &&
          Instance->InheritsFrom(B.Component()))
        return true;
  return false;
}

void Register(TDesignPalette& Palette) {
  // The palette classes are registered with icons. The no-icon lists and each family's editor
  // bindings follow, 3D before 2D.
  Palette.RegisterComponents("Orvalis", PaletteClasses::Get());
  Palette.RegisterNoIcon(NoIcon3D::Get());
  Bind(Palette, Editors3D);
  Palette.RegisterNoIcon(NoIcon2D::Get());
  Bind(Palette, Editors2D);
}
