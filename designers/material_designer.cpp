/*
 * Edits one material through two preview materials, the cylinder's and the cube's, which the
 * form's own parts carry. SetMaterial copies the edited material into both previews and sets every
 * control while FSetting is raised, so the controls' handlers do not write back. Each handler
 * reads one control and passes a change to Apply, which changes both previews and then copies the
 * cylinder's material into the edited one. Handlers do nothing until Loaded has bound the parts
 * and set FLoaded. The bitmap popup lists named bitmaps owned by the design scene or by a bitmap
 * list, and btnAddBitmapClick adds new ones to the scene.
 */
#include "designers/material_designer.h"

#include "designers/bitmap_editor.h"
#include "designers/design_forms.h"
#include "designers/typed_text.h"
#include "host/application.h"
#include "host/lists.h"
#include "host/utf.h"
#include "render3d/gui_controls.h"
#include "scene3d/bitmap3d.h"

namespace {

// Held weakly, so SharedMaterialDesigner's test reads nil once the form has gone and a new form is
// then made.
TWeak<TfrmMaterialDesign> Shared;

// Truncates each channel and packs A into bits 24 to 31, R into 16 to 23, G into 8 to 15 and B
// into 0 to 7. For example, R 255, G 128, B 0 and A 255 give 0xFFFF8000. Channels are expected in
// 0 to 255. ShowColor unpacks the same layout.
TpxColor PackColor(float R, float G, float B, float A) {
  return (uint32_t(Trunc(A)) << 24) | (uint32_t(Trunc(R)) << 16) | (uint32_t(Trunc(G)) << 8) | uint32_t(Trunc(B));
}

// The view's backdrop: a dark checker, tiled.
void MakeBackdrop(TolBitmap* B) {
  // N is 32, so each quadrant is 16 by 16 pixels. Pixels where X and Y fall on the same side of 16
  // take the darker value, and the others take the lighter one. For example, X 3 and Y 20 fall on
  // different sides, so that pixel takes 0xFF303030.
  constexpr int N = 32;
  TOwned<TpxBitmap> P(Create<TpxBitmap>(N, N));
  for (int Y = 0; Y < N; ++Y) {
    uint32_t* Row = P->GetScanLine(Y);
    for (int X = 0; X < N; ++X) Row[X] = ((X < N / 2) == (Y < N / 2)) ? 0xFF262626u : 0xFF303030u;
  }
  // P is still alive when Assign runs, and TOwned releases it when the function returns.
  B->Assign(P.get());
}

}  // namespace

// The form is owned by Application and made on the first call, or again after the previous one has
// gone.
TfrmMaterialDesign* SharedMaterialDesigner() {
  if (!Shared) Shared = Create<TfrmMaterialDesign>(Application);
  return Shared;
}

// Each name must match, character for character, the handler name that the form's events use.
void TfrmMaterialDesign::Publish(TPublisher<TfrmMaterialDesign>& c) {
  c.Method("FormCreate", &TfrmMaterialDesign::FormCreate);
  c.Method("rgModulationClick", &TfrmMaterialDesign::rgModulationClick);
  c.Method("cbBitmapListChange", &TfrmMaterialDesign::cbBitmapListChange);
  c.Method("rgFillModeClick", &TfrmMaterialDesign::rgFillModeClick);
  c.Method("rgShadeModeClick", &TfrmMaterialDesign::rgShadeModeClick);
  c.Method("tbBitmaptileXChange", &TfrmMaterialDesign::tbBitmaptileXChange);
  c.Method("tbBitmaptileYChange", &TfrmMaterialDesign::tbBitmaptileYChange);
  c.Method("checkLightChange", &TfrmMaterialDesign::checkLightChange);
  c.Method("ColorQuad1Change", &TfrmMaterialDesign::ColorQuad1Change);
  c.Method("colorListChange", &TfrmMaterialDesign::colorListChange);
  c.Method("numRChange", &TfrmMaterialDesign::numRChange);
  c.Method("textRGBAChange", &TfrmMaterialDesign::textRGBAChange);
  c.Method("btnAddBitmapClick", &TfrmMaterialDesign::btnAddBitmapClick);
  c.Method("Button1Click", &TfrmMaterialDesign::Button1Click);
}

void TfrmMaterialDesign::Loaded() {
  inherited::Loaded();
  // FLoaded is raised only after the parts are bound, so any handler that fires during loading
  // returns at its FLoaded test.
  BIND_FORM_PARTS(PICTAVO_MATERIAL_DESIGN_PARTS)
  FLoaded = true;
}

// The picker is set under FSetting so that its change does not reach the previews. ShowColor then
// fills the RGBA boxes and the text from the colour box.
void TfrmMaterialDesign::FormCreate(TObject*) {
  MakeBackdrop(GUIImage1->Bitmap());
  RefreshBitmapList();
  TFlagGuard Setting(FSetting);
  ColorPicker1->SetColor(CylinderMaterial()->DiffuseColor());
  ShowColor(ColorBox1->GetColor());
}

// Changes the cylinder first, then the cube. The edited material then takes the whole cylinder
// material, so any earlier difference between the two is overwritten, not only the changed
// property.
template <class F>
void TfrmMaterialDesign::Apply(F&& Change) {
  // A designer that goes takes its previews first; a box that loses the focus meanwhile still reports
  // its text.
  if (!FLoaded || FSetting || IsDestroying()) return;
  Change(CylinderMaterial());
  Change(CubeMaterial());
  if (FMaterial) FMaterial->Assign(CylinderMaterial());
}

// Setting the controls from the material must not write their (rounded) values back into it.
void TfrmMaterialDesign::SetMaterial(TolMaterial* Value) {
  // FMaterial is assigned before the nil test, so a nil Value detaches the designer and the
  // previews keep their last state.
  FMaterial = Value;
  if (!FMaterial) return;
  TFlagGuard Setting(FSetting);
  CylinderMaterial()->Assign(FMaterial);
  CubeMaterial()->Assign(FMaterial);
  ColorPicker1->SetColor(CylinderMaterial()->DiffuseColor());
  // Index 1 is the diffuse entry, as in ColorQuad1Change, which matches the picker that was just
  // set to the diffuse colour.
  colorList->SetItemIndex(1);
  // The list is rebuilt before the search below, so that the search sees the current names.
  RefreshBitmapList();
  TpxPopupBox* Box = popupBitmap->PopupBox();
  if (!FMaterial->Bitmap().empty()) {
    // The search starts at 1 because item 0 is the blank entry that RefreshBitmapList adds. A name
    // that is not listed leaves the popup's value as it was.
    for (int I = 1; I < Box->Items()->GetCount(); ++I)
      if (Utf16ToUtf8(Box->Items()->Get(I)) == FMaterial->Bitmap()) {
        popupBitmap->SetValue(I);
        break;
      }
  } else {
    popupBitmap->SetValue(0);
  }
  checkLight->SetIsChecked(FMaterial->Lighting());
  // The enum values are used as popup indices, so each popup's item order has to follow its enum's
  // order.
  popupModulation->SetValue(static_cast<int>(FMaterial->BitmapMode()));
  popupFillMode->SetValue(static_cast<int>(FMaterial->FillMode()));
  popupShadeMode->SetValue(static_cast<int>(FMaterial->ShadeMode()));
  // The track bars show the tiling rounded to whole numbers. The material keeps its own value
  // until a track bar changes it.
  trackTileX->SetValue(static_cast<float>(Round(FMaterial->BitmapTileX())));
  trackTileY->SetValue(static_cast<float>(Round(FMaterial->BitmapTileY())));
  ShowColor(ColorBox1->GetColor());
}

void TfrmMaterialDesign::ShowColor(TpxColor C) {
  TFlagGuard Setting(FSetting);
  // Inverse of PackColor. For example, 0x80FF4020 gives R 255, G 64, B 32 and A 128.
  numR->SetValue(static_cast<float>((C >> 16) & 0xFF));
  numG->SetValue(static_cast<float>((C >> 8) & 0xFF));
  numB->SetValue(static_cast<float>(C & 0xFF));
  numA->SetValue(static_cast<float>(C >> 24));
  textRGBA->SetText(Utf8ToUtf16(ColorToString(C)));
}

// Owners that are the designer's scene, or bitmap lists, offer their names; without a scene the test
// against the scene takes the names whose owner is nil.
void TfrmMaterialDesign::RefreshBitmapList() {
  TpxPopupBox* Box = popupBitmap->PopupBox();
  TOwned<TpxWideStringList> Items(Create<TpxWideStringList>());
  // The blank item 0 means no bitmap. The loop tests NamedBitmapList on every pass, so a nil list
  // leaves only this item.
  Items->Add(u"");
  for (int I = 0; NamedBitmapList && I < NamedBitmapList->GetCount(); ++I) {
    const std::string Name = NamedBitmapList->Get(I);
    TComponent* Owner = FindBitmapOwner(Name);
    if (Owner == FScene || As<TolBitmapList>(Owner)) Items->Add(Utf8ToUtf16(Name));
  }
  Box->SetItems(Items.get());
}

void TfrmMaterialDesign::rgModulationClick(TObject*) {
  // std::max maps a negative value, such as -1 for no selection, to enum value 0.
  const auto V = static_cast<TolTexMode>(std::max(0, popupModulation->Value()));
  Apply([&](TolMaterial* M) { M->SetBitmapMode(V); });
}

void TfrmMaterialDesign::cbBitmapListChange(TObject*) {
  const int I = popupBitmap->Value();
  // Index 0 or a negative index gives an empty name, which clears the bitmap.
  const std::string Name = I > 0 ? Utf16ToUtf8(popupBitmap->PopupBox()->Items()->Get(I)) : std::string();
  Apply([&](TolMaterial* M) { M->SetBitmap(Name); });
}

void TfrmMaterialDesign::rgFillModeClick(TObject*) {
  const auto V = static_cast<TolFillMode>(std::max(0, popupFillMode->Value()));
  Apply([&](TolMaterial* M) { M->SetFillMode(V); });
}

void TfrmMaterialDesign::rgShadeModeClick(TObject*) {
  const auto V = static_cast<TolShadeMode>(std::max(0, popupShadeMode->Value()));
  Apply([&](TolMaterial* M) { M->SetShadeMode(V); });
}

void TfrmMaterialDesign::tbBitmaptileXChange(TObject*) {
  // The value goes through as a float, without rounding.
  const float V = trackTileX->Value();
  Apply([&](TolMaterial* M) { M->SetBitmapTileX(V); });
}

void TfrmMaterialDesign::tbBitmaptileYChange(TObject*) {
  const float V = trackTileY->Value();
  Apply([&](TolMaterial* M) { M->SetBitmapTileY(V); });
}

void TfrmMaterialDesign::checkLightChange(TObject*) {
  const bool V = checkLight->IsChecked();
  Apply([&](TolMaterial* M) { M->SetLighting(V); });
}

void TfrmMaterialDesign::ColorQuad1Change(TObject*) {
  // This handler has its own guard because ShowColor, which runs after the Apply calls, must not
  // run while values are being set. An index other than 0 or 1 changes no material, but the colour
  // is still shown.
  if (!FLoaded || FSetting) return;
  const TpxColor C = ColorBox1->GetColor();
  const int Which = colorList->ItemIndex();
  if (Which == 0) Apply([&](TolMaterial* M) { M->SetAmbientColor(C); });
  if (Which == 1) Apply([&](TolMaterial* M) { M->SetDiffuseColor(C); });
  ShowColor(C);
}

void TfrmMaterialDesign::colorListChange(TObject*) {
  if (!FLoaded || FSetting) return;
  // The colour is read from the cylinder preview, which Apply keeps equal to the cube's.
  if (colorList->ItemIndex() == 0) ColorPicker1->SetColor(CylinderMaterial()->AmbientColor());
  if (colorList->ItemIndex() == 1) ColorPicker1->SetColor(CylinderMaterial()->DiffuseColor());
}

void TfrmMaterialDesign::numRChange(TObject*) {
  if (!FLoaded || FSetting) return;
  // The four boxes are packed through PackColor, as in its example, and the result goes to the
  // picker.
  const TpxColor C = PackColor(numR->Value(), numG->Value(), numB->Value(), numA->Value());
  textRGBA->SetText(Utf8ToUtf16(ColorToString(ColorBox1->GetColor())));
  ColorPicker1->SetColor(C);
}

void TfrmMaterialDesign::textRGBAChange(TObject*) {
  if (!FLoaded || FSetting) return;
  // The colour chosen in the list names the colour the text is for.
  const int Which = colorList->ItemIndex();
  // An index out of range, such as -1, falls back to "The colour". Otherwise the entry's own text
  // is used as the name.
  const std::string Name =
      Which >= 0 && Which < colorList->Items()->GetCount() ? Utf16ToUtf8(colorList->Items()->Get(Which)) : "The colour";
  TpxColor C;
  // The picker changes only when TakeTypedColor returns true. Otherwise C is not used.
  if (TakeTypedColor(textRGBA, Name, ColorBox1->GetColor(), C)) ColorPicker1->SetColor(C);
}

void TfrmMaterialDesign::btnAddBitmapClick(TObject*) {
  // Without a design scene there is nowhere to put the new bitmap object, so the click does
  // nothing.
  if (!FScene) return;
  TOwned<TpxBitmapEditor> E(Create<TpxBitmapEditor>(nullptr));
  // The designer or its scene may go while the editor runs.
  const TWeak<TfrmMaterialDesign> Self = this;
  // cppcheck-suppress identicalConditionAfterEarlyExit ; a weak link that the nested run may clear, tested again
  if (E->ShowModal() != mrOk || !Self || !FScene) return;
  // The bitmap is created at 1 by 1 and handed to SaveToBitmap, which receives the editor's
  // picture.
  TOwned<TpxBitmap> B(Create<TpxBitmap>(1, 1));
  E->SaveToBitmap(B.get());
  // The object is owned by the scene's owner and parented to the scene's root. It takes a resource
  // name only when the editor has a file name, and only the file part of that name.
  auto* O = Create<TolBitmapObject>(FScene->Owner());
  O->SetParent(FScene->GetRoot());
  O->Bitmap()->Assign(B.get());
  if (!E->FileName().empty()) O->SetResourceName(ExtractFileName(E->FileName()));
  // The list is rebuilt so the new name can appear. The search starts at 0, so an empty resource
  // name matches the blank item. No match sets the index to -1.
  RefreshBitmapList();
  TpxPopupBox* Box = popupBitmap->PopupBox();
  int Found = -1;
  for (int I = 0; I < Box->Items()->GetCount() && Found < 0; ++I)
    if (Utf16ToUtf8(Box->Items()->Get(I)) == O->ResourceName()) Found = I;
  Box->SetItemIndex(Found);
}

void TfrmMaterialDesign::Button1Click(TObject*) { Close(); }

// ---------------------------------------------------------------------------------------------

TolMaterialDialog::TolMaterialDialog(TComponent* AOwner) : TComponent(AOwner) { FMaterial.reset(Create<TolMaterial>()); }

TolParticleDialog::TolParticleDialog(TComponent* AOwner) : TComponent(AOwner) {
  // The dialog holds its emitter through TOwned, and the emitter is created with the dialog as its
  // owner.
  FEmitter.reset(Create<TolParticleEmitter>(this));
}
