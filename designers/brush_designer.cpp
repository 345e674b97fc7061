/*
 * Lets a user edit one brush in place and writes each change into that brush as it happens, then
 * repaints the edited component. SetComponent lists the component's brush-typed properties.
 * SetBrush loads the chosen brush into the tab for its style. The gradient tab works on a copy
 * held by gradEditor, which is assigned back into the brush after each change. FLoaded blocks
 * every handler until Loaded has bound the parts, and FShowingColor keeps the RGBA and hex
 * handlers quiet while code fills them. One shared form serves ShowBrushDesigner, while
 * TpxBrushDialog builds a fresh modal form around its own brush on each Execute.
 */
#include "designers/brush_designer.h"

#include <cmath>
#include <vector>

#include "designers/bitmap_editor.h"
#include "designers/design_forms.h"
#include "designers/typed_text.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/delivery.h"
#include "host/utf.h"

namespace {

// The one modeless designer; FormClose clears it, so ShowBrushDesigner makes a new form after the
// old one closed.
TWeak<TpxBrushDesign> Shared;

// Which tab shows which kind of brush.
struct TTabKind {
  // A pointer to a member rather than to a part, so one constant table serves any designer
  // instance through F->*Tab.
  TpxTabItem* TpxBrushDesign::*Tab;
  TpxBrushStyle Style;
};
// Read by SelectedKind to map the selected tab to a style, and by Execute to hide the tabs of
// styles left out of ShowStyles.
constexpr TTabKind TabKinds[] = {{&TpxBrushDesign::tabNone, pnBrushNone},
                                 {&TpxBrushDesign::tabSolid, pnBrushSolid},
                                 {&TpxBrushDesign::tabGradient, pnBrushGradient},
                                 {&TpxBrushDesign::tabBitmap, pnBrushBitmap},
                                 {&TpxBrushDesign::tabRes, pnBrushResource}};

// Each channel is truncated and packed as alpha, red, green, blue from the high byte down; R=255,
// G=128, B=0, A=255 gives 0xFFFF8000, and 127.9 gives 0x7F.
TpxColor PackColor(float R, float G, float B, float A) {
  return (uint32_t(Trunc(A)) << 24) | (uint32_t(Trunc(R)) << 16) | (uint32_t(Trunc(G)) << 8) | uint32_t(Trunc(B));
}

// The kind of the selected tab; false when no tab is selected.
bool SelectedKind(TpxBrushDesign* F, TpxBrushStyle& Style) {
  // With no tab selected Sel is nil; the test of Sel below keeps a nil tab part from matching it.
  TpxTabItem* Sel = F->brushTabControl->GetTabItem(F->brushTabControl->ItemIndex());
  for (const TTabKind& K : TabKinds)
    if (F->*K.Tab == Sel && Sel) {
      Style = K.Style;
      return true;
    }
  return false;
}

void SelectTab(TpxBrushDesign* F, TpxTabItem* Tab) {
  // A hidden tab leaves no tab selected, so SelectedKind then fails and brushTabControlChange
  // leaves the brush's style alone.
  F->brushTabControl->SetItemIndex(Tab->Visible() ? Tab->Index() : -1);
}

}  // namespace

void GradientDirection(float Degrees, TpxPoint& Start, TpxPoint& Stop) {
  const double R = DegToRad(Degrees);
  // A factor of 1/|V| is used only within 1 to 1.42; a near-zero component would give a huge
  // factor, so it falls back to 1.
  auto Stretch = [](double V) {
    if (V == 0) return 1.0;
    const double F = std::abs(1 / V);
    return F >= 1 && F <= 1.42 ? F : 1.0;
  };
  // H is half the line's length along its direction. At 0° it is 0.5, giving (0,0.5) to (1,0.5).
  // At 45° both factors are about 1.414, so H is about 0.707, giving (0,1) to (1,0). At 30° cos
  // gives 1.155 and sin gives 1, so H is about 0.577, giving (0,0.789) to (1,0.211).
  const double H = std::max(Stretch(std::cos(R)), Stretch(std::sin(R))) * 0.5;
  Start = TpxPoint{static_cast<float>(0.5 - std::cos(R) * H), static_cast<float>(0.5 + std::sin(R) * H)};
  // sin is subtracted for Stop, so positive angles put Stop at a smaller y than Start.
  Stop = TpxPoint{static_cast<float>(0.5 + std::cos(R) * H), static_cast<float>(0.5 - std::sin(R) * H)};
}

// ---------------------------------------------------------------------------------------------
// TpxBrushDesign

void TpxBrushDesign::Publish(TPublisher<TpxBrushDesign>& c) {
  // Each handler is published under its own name, the name by which the form's events find it.
  c.Method("FormCreate", &TpxBrushDesign::FormCreate);
  c.Method("FormClose", &TpxBrushDesign::FormClose);
  c.Method("brushListChange", &TpxBrushDesign::brushListChange);
  c.Method("brushTabControlChange", &TpxBrushDesign::brushTabControlChange);
  c.Method("solidQuadChange", &TpxBrushDesign::solidQuadChange);
  c.Method("textSolidRChange", &TpxBrushDesign::textSolidRChange);
  c.Method("textSolidHexChange", &TpxBrushDesign::textSolidHexChange);
  c.Method("gradEditorChange", &TpxBrushDesign::gradEditorChange);
  c.Method("gradQuadChange", &TpxBrushDesign::gradQuadChange);
  c.Method("textGradRChange", &TpxBrushDesign::textGradRChange);
  c.Method("textGradHexChange", &TpxBrushDesign::textGradHexChange);
  c.Method("gradKindChange", &TpxBrushDesign::gradKindChange);
  c.Method("gradAngleChange", &TpxBrushDesign::gradAngleChange);
  c.Method("btnSelectBitmapClick", &TpxBrushDesign::btnSelectBitmapClick);
  c.Method("tileModeListChange", &TpxBrushDesign::tileModeListChange);
  c.Method("resListChange", &TpxBrushDesign::resListChange);
  c.Method("btnMakeResClick", &TpxBrushDesign::btnMakeResClick);
  c.Method("btnOKClick", &TpxBrushDesign::btnOKClick);
  c.Method("btnCancelClick", &TpxBrushDesign::btnCancelClick);
}

// FLoaded is set only after the parts are bound, so events fired while the form loads reach
// handlers that return at once.
void TpxBrushDesign::Loaded() {
  inherited::Loaded();
  BIND_FORM_PARTS(PICTAVO_BRUSH_DESIGN_PARTS)
  FLoaded = true;
}

void TpxBrushDesign::FormCreate(TObject*) {}

void TpxBrushDesign::FormClose(TObject*, TCloseAction& Action) {
  // The form frees itself on closing; clearing Shared makes the next ShowBrushDesigner create a
  // fresh designer.
  Action = caFree;
  if (Shared == this) Shared = nullptr;
}

// Runs through FComponent's notification when the component is freed; the brush belongs to it, so
// the brush link is dropped too.
void TpxBrushDesign::ComponentGone() {
  FBrush = nullptr;
  // A designer that goes itself may have lost its lists already.
  if (IsDestroying()) return;
  if (brushList) brushList->Clear();
  if (resList) resList->Clear();
}

IpnScene* TpxBrushDesign::DesignedScene() const {
  // A scene is its own designed scene; a 2D object answers the scene it sits in.
  if (auto* S = As<TpxCustomScene>(FComponent.Get())) return S;
  if (auto* O = As<TpxObject>(FComponent.Get())) return O->Scene();
  return nullptr;
}

// The brush is cleared first, so a component without brush properties leaves nothing edited. The
// list starts 4 high and grows by 23 per item, so two brushes make it 50.
void TpxBrushDesign::SetComponent(TComponent* Value) {
  FComponent = Value;
  SetBrush(nullptr);
  brushList->Clear();
  brushList->SetHeight(4);
  if (!Value) return;
  // Only the brush class itself is listed; brushes of derived classes are edited elsewhere.
  for (const TPropInfo* Prop : Value->ClassType().Props()) {
    if (Prop->Kind != pkObject || !Prop->PropClass() || Prop->PropClass()->Name != "TpxBrush") continue;
    auto* B = As<TpxBrush>(Prop->GetObj(Value));
    if (!B) continue;
    auto* Item = Create<TpxListBoxItem>(this);
    Item->SetHeight(23);
    Item->LinkedObject = B;
    Item->SetParent(brushList);
    auto* L = Create<TpxLabel>(this);
    L->SetAlign(vaClient);
    L->SetHitTest(false);
    L->SetResource("hudlabelstyle");
    L->SetText(Utf8ToUtf16(Prop->Name));
    L->SetParent(Item);
    brushList->SetHeight(brushList->Height() + Item->Height());
    // The first brush property found becomes the edited brush.
    if (!FBrush) SetBrush(B);
  }
  brushList->SetItemIndex(0);
}

// A nil brush returns before touching any control, so the tabs keep showing the previous brush.
void TpxBrushDesign::SetBrush(TpxBrush* Value) {
  FBrush = Value;
  if (!FBrush) return;
  switch (FBrush->Style()) {
    case pnBrushNone:
      SelectTab(this, tabNone);
      break;
    case pnBrushSolid:
      solidPicker->SetColor(FBrush->GetSolidColor());
      // The gradient is loaded for a solid brush too, so switching to the gradient tab starts from
      // the brush's own gradient.
      gradEditor->Gradient()->Assign(FBrush->Gradient());
      SelectTab(this, tabSolid);
      break;
    case pnBrushGradient: {
      solidPicker->SetColor(FBrush->GetSolidColor());
      gradEditor->Gradient()->Assign(FBrush->Gradient());
      TpxGradient* G = FBrush->Gradient();
      gradKind->SetItemIndex(static_cast<int>(G->Style()));
      const float D = G->StopPosition()->X() - G->StartPosition()->X();
      if (D != 0) {
        // The angle is read back from the start and stop points. With Start (0,1) and Stop (1,0),
        // D is 1 and the slope is -1, which gives 45. With Start (1,0.5) and Stop (0,0.5), D is -1
        // and the result is -180. A vertical line (D of 0) keeps the angle box as it was.
        const float A = -RadToDeg(static_cast<float>(std::atan((G->StopPosition()->Y() - G->StartPosition()->Y()) / D)));
        gradAngle->SetValue(D < 0 ? A - 180 : A);
      }
      gradAngle->SetVisible(G->Style() == pnLinearGradient);
      // Fills the RGBA boxes and hex text. It also writes the quad's hue, saturation and lightness
      // into the current point and copies the editor's gradient into the brush.
      gradQuadChange(this);
      SelectTab(this, tabGradient);
      break;
    }
    case pnBrushBitmap:
      SelectTab(this, tabBitmap);
      bitmapImage->Bitmap()->Assign(FBrush->Bitmap()->Bitmap());
      tileModeList->SetItemIndex(static_cast<int>(FBrush->Bitmap()->WrapMode()));
      break;
    case pnBrushResource:
      SelectTab(this, tabRes);
      RebuildResourceList();
      break;
    case pnBrushVisual:
      break;
  }
  // No break: if several items link this brush, the last one ends up selected.
  for (int I = 0; I < brushList->GetCount(); ++I)
    if (brushList->GetItem(I)->LinkedObject == FBrush) brushList->SetItemIndex(I);
}

// Walks the root and every object beneath it. Each brush object gets an item with its name and a
// swatch filled from that resource. Without a scene, root or brush, the old list is kept.
void TpxBrushDesign::RebuildResourceList() {
  IpnScene* Scene = DesignedScene();
  if (!Scene || !Scene->GetRoot() || !FBrush) return;
  resList->Clear();
  std::vector<TpxObject*> All{Scene->GetRoot()};
  Scene->GetRoot()->AddObjectsToList(All);
  for (TpxObject* O : All) {
    auto* BO = As<TpxBrushObject>(O);
    if (!BO) continue;
    auto* Item = Create<TpxListBoxItem>(this);
    Item->SetHeight(23);
    Item->LinkedObject = BO;
    Item->SetParent(resList);
    auto* L = Create<TpxLabel>(this);
    L->SetAlign(vaClient);
    L->SetHitTest(false);
    L->SetResource("hudlabelstyle");
    L->SetText(Utf8ToUtf16(BO->ResourceName()));
    L->SetParent(Item);
    auto* Swatch = Create<TpxRectangle>(this);
    Swatch->SetAlign(vaLeft);
    Swatch->SetWidth(30);
    Swatch->SetHitTest(false);
    Swatch->Padding()->SetRect(TpxRect{2, 2, 2, 2});
    Swatch->Fill()->SetStyle(pnBrushResource);
    Swatch->Fill()->Resource()->SetResource(BO);
    Swatch->Stroke()->SetColor("#80FFFFFF");
    Swatch->SetParent(Item);
    // The item just added is the last one; it is selected when the edited brush already refers to
    // this resource.
    if (FBrush->Resource()->Resource() == BO) resList->SetItemIndex(resList->GetCount() - 1);
  }
}

void TpxBrushDesign::RepaintComponent() {
  if (auto* V = As<TpxVisualObject>(FComponent)) RepaintObject(V);
}

void TpxBrushDesign::ShowColorText(TpxColor C, TpxNumberBox* R, TpxNumberBox* G, TpxNumberBox* B, TpxNumberBox* A,
                                   TpxTextBox* Hex) {
  // The guard holds FShowingColor for this scope. Without it, setting R would fire
  // textSolidRChange, which would pack the half-updated boxes back into the brush. For 0x80FF0000
  // the boxes show R 255, G 0, B 0, A 128.
  TFlagGuard Guard(FShowingColor);
  R->SetValue(static_cast<float>((C >> 16) & 0xFF));
  G->SetValue(static_cast<float>((C >> 8) & 0xFF));
  B->SetValue(static_cast<float>(C & 0xFF));
  A->SetValue(static_cast<float>(C >> 24));
  Hex->SetText(Utf8ToUtf16(ColorToString(C)));
}

void TpxBrushDesign::brushListChange(TObject* Sender) {
  auto* Item = As<TpxListBoxItem>(Sender);
  if (!FLoaded || !DesignedScene() || !Item) return;
  SetBrush(As<TpxBrush>(Item->LinkedObject));
}

// The style reaches the brush at once. A resource cannot be made from no brush or from a resource,
// so the button hides for those, and the resource list is rebuilt then.
void TpxBrushDesign::brushTabControlChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  TpxBrushStyle Style;
  if (!SelectedKind(this, Style)) return;
  FBrush->SetStyle(Style);
  if (Style == pnBrushGradient) gradQuadChange(this);
  btnMakeRes->SetVisible(Style != pnBrushNone && Style != pnBrushResource);
  if (!btnMakeRes->Visible()) RebuildResourceList();
  RepaintComponent();
}

// The brush's alpha is kept and only the red, green and blue come from the quad's hue, saturation
// and lightness; the quad is given that alpha as 0 to 1.
void TpxBrushDesign::solidQuadChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  const TpxColor C = FBrush->GetSolidColor();
  solidQuad->SetAlpha(static_cast<float>(C >> 24) / 255);
  const TpxColor N = (C & 0xFF000000u) | (HSLToRGB(solidQuad->Hue(), solidQuad->Sat(), solidQuad->Lum()) & 0x00FFFFFFu);
  FBrush->SetSolidColor(N);
  ShowColorText(N, textSolidR, textSolidG, textSolidB, textSolidA, textSolidHex);
  RepaintComponent();
}

void TpxBrushDesign::textSolidRChange(TObject*) {
  if (!FLoaded || !FBrush || FShowingColor) return;
  const TpxColor C = PackColor(textSolidR->Value(), textSolidG->Value(), textSolidB->Value(), textSolidA->Value());
  FBrush->SetSolidColor(C);
  solidPicker->SetColor(C);
  RepaintComponent();
}

void TpxBrushDesign::textSolidHexChange(TObject*) {
  if (!FLoaded || !FBrush || FShowingColor) return;
  TpxColor C;
  // If the typed text gives no colour, the brush and picker stay unchanged.
  if (!TakeTypedColor(textSolidHex, "The colour", FBrush->GetSolidColor(), C)) return;
  FBrush->SetSolidColor(C);
  solidPicker->SetColor(C);
  RepaintComponent();
}

// gradEditor works on a copy of the gradient; the whole copy replaces the brush's gradient.
void TpxBrushDesign::gradEditorChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  FBrush->Gradient()->Assign(gradEditor->Gradient());
  RepaintComponent();
}

void TpxBrushDesign::gradQuadChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  TpxGradientPoints* Points = gradEditor->Gradient()->Points();
  const int I = gradEditor->CurrentPoint();
  // With no point selected (index -1) no point changes, but the copy and the text boxes are still
  // refreshed.
  if (I >= 0 && I < Points->Count()) {
    TpxGradientPoint* P = Points->GetPoint(I);
    // The point's alpha byte is kept; only its colour bytes come from the quad.
    P->SetIntColor((P->IntColor() & 0xFF000000u) |
                   (HSLToRGB(gradQuad->Hue(), gradQuad->Sat(), gradQuad->Lum()) & 0x00FFFFFFu));
  }
  FBrush->Gradient()->Assign(gradEditor->Gradient());
  ShowColorText(gradColorRect->GetColor(), textGradR, textGradG, textGradB, textGradA, textGradHex);
  RepaintObject(gradEditor);
  RepaintComponent();
}

void TpxBrushDesign::textGradRChange(TObject*) {
  if (!FLoaded || !FBrush || FShowingColor) return;
  TpxGradientPoints* Points = gradEditor->Gradient()->Points();
  const int I = gradEditor->CurrentPoint();
  if (I < 0 || I >= Points->Count()) return;
  // Only the editor's copy is changed here; the brush is not assigned in this handler.
  Points->GetPoint(I)->SetIntColor(PackColor(textGradR->Value(), textGradG->Value(), textGradB->Value(), textGradA->Value()));
  gradEditor->UpdateColorPicker();
}

void TpxBrushDesign::textGradHexChange(TObject*) {
  if (!FLoaded || !FBrush || FShowingColor) return;
  TpxGradientPoints* Points = gradEditor->Gradient()->Points();
  const int I = gradEditor->CurrentPoint();
  if (I < 0 || I >= Points->Count()) return;
  TpxColor C;
  if (!TakeTypedColor(textGradHex, "The colour", Points->GetPoint(I)->IntColor(), C)) return;
  Points->GetPoint(I)->SetIntColor(C);
  gradEditor->UpdateColorPicker();
}

// The kind and the direction reach the brush at once: the colour picker only answers a new colour.
void TpxBrushDesign::gradKindChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  // Item 1 means radial; any other index, -1 included, means linear.
  gradEditor->Gradient()->SetStyle(gradKind->ItemIndex() == 1 ? pnRadialGradient : pnLinearGradient);
  gradEditor->UpdateColorPicker();
  gradAngle->SetVisible(gradEditor->Gradient()->Style() == pnLinearGradient);
  FBrush->Gradient()->Assign(gradEditor->Gradient());
  RepaintComponent();
}

void TpxBrushDesign::gradAngleChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  TpxPoint Start, Stop;
  GradientDirection(gradAngle->Value(), Start, Stop);
  gradEditor->Gradient()->StartPosition()->SetPoint(Start);
  gradEditor->Gradient()->StopPosition()->SetPoint(Stop);
  gradEditor->UpdateColorPicker();
  // The label shows the angle truncated: 44.9 reads "44".
  gradAngleLabel->SetText(Utf8ToUtf16(IntToStr(Trunc(gradAngle->Value()))));
  FBrush->Gradient()->Assign(gradEditor->Gradient());
  RepaintComponent();
}

void TpxBrushDesign::btnSelectBitmapClick(TObject*) {
  if (!FLoaded || !FBrush) return;
  // The designer, or the brush it edits, may go while the editor runs: one being freed takes nothing from
  // the editor.
  auto* E = Create<TpxBitmapEditor>(nullptr);
  // Guard frees the editor on every return path.
  TOwned<TpxBitmapEditor> Guard(E);
  E->LoadFromBitmap(bitmapImage->Bitmap());
  // Freeing() stops a designer that is being freed, and the weak FBrush stops when the brush went.
  // Cancel changes nothing.
  if (E->ShowModal() != mrOk || Freeing() || !FBrush) return;
  E->SaveToBitmap(bitmapImage->Bitmap());
  // The result goes into the preview image first, then from there into the brush's bitmap.
  FBrush->Bitmap()->Bitmap()->Assign(bitmapImage->Bitmap());
  RepaintComponent();
  RepaintObject(bitmapImage);
}

void TpxBrushDesign::tileModeListChange(TObject*) {
  if (!FLoaded || !FBrush) return;
  // An index of -1 is clamped to 0, the first wrap mode.
  FBrush->Bitmap()->SetWrapMode(static_cast<TpxWrapMode>(std::max(0, tileModeList->ItemIndex())));
  RepaintComponent();
}

void TpxBrushDesign::resListChange(TObject* Sender) {
  auto* Item = As<TpxListBoxItem>(Sender);
  if (!FLoaded || !DesignedScene() || !DesignedScene()->GetRoot() || !FBrush || !Item) return;
  auto* BO = As<TpxBrushObject>(Item->LinkedObject);
  if (!BO) return;
  // The brush copies the resource's settings first and is then pointed at it with the resource
  // style; the copy alone would carry the resource brush's own style.
  FBrush->Assign(BO->Brush());
  FBrush->Resource()->SetResource(BO);
  FBrush->SetStyle(pnBrushResource);
  RepaintComponent();
}

void TpxBrushDesign::btnMakeResClick(TObject*) {
  if (!FLoaded || !FBrush || !DesignedScene() || !DesignedScene()->GetRoot()) return;
  // Tag counts the brush objects made here, so the suggested names run Brush0, Brush1 and so on.
  std::string Name = "Brush" + IntToStr(Tag());
  // The designer, the brush or its scene may go while the name is asked for.
  const TWeak<TpxBrushDesign> Self = this;
  if (!InputQuery("New TpxBrushObject", "Enter resource name:", Name) || !Self || !FBrush) return;
  IpnScene* Scene = DesignedScene();
  // The scene is fetched again because the component may have changed or gone during the query.
  if (!Scene || !Scene->GetRoot()) return;
  // The new object gets the scene's owner, so it belongs where the scene does.
  auto* BO = Create<TpxBrushObject>(Scene->GetOwner());
  BO->SetParent(Scene->GetRoot());
  BO->SetResourceName(Name);
  BO->Brush()->Assign(FBrush);
  SetTag(Tag() + 1);
  RebuildResourceList();
}

void TpxBrushDesign::btnOKClick(TObject*) { SetModalResult(mrOk); }

void TpxBrushDesign::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

// ---------------------------------------------------------------------------------------------
// The shared designer

TpxBrushDesign* SharedBrushDesigner() { return Shared; }

void ShowBrushDesigner(TPersistent* Persistent, TComponent* Component) {
  // The shared designer is owned by Application and made only when none is open.
  if (!Shared) Shared = Create<TpxBrushDesign>(Application);
  if (!Persistent) {
    Shared->SetComponent(nullptr);
    Shared->SetBrush(nullptr);
  } else if (auto* B = As<TpxBrush>(Persistent)) {
    // SetComponent clears the brush and picks the first listed one, so SetBrush must come after it
    // for B to be the edited brush.
    Shared->SetComponent(Component);
    Shared->SetBrush(B);
  } else if (auto* O = As<TpxObject>(Persistent)) {
    Shared->SetComponent(O);
    Shared->SetBrush(nullptr);
  }
  ShowModeless(Shared);
}

// ---------------------------------------------------------------------------------------------
// TpxBrushDialog

void TpxBrushDialog::Publish(TPublisher<TpxBrushDialog>& c) {
  // The defaults match the fields' initial values in the header.
  c.Set("ShowStyles", &TpxBrushDialog::ShowStyles, &TpxBrushDialog::SetShowStyles)
      .Default(TBrushStyles{pnBrushNone, pnBrushSolid, pnBrushGradient, pnBrushBitmap, pnBrushResource});
  c.Bool("ShowBrushList", &TpxBrushDialog::ShowBrushList, &TpxBrushDialog::SetShowBrushList).Default(true);
  c.Bool("ShowMakeResource", &TpxBrushDialog::ShowMakeResource, &TpxBrushDialog::SetShowMakeResource).Default(false);
}

TpxBrushDialog::TpxBrushDialog(TComponent* AOwner) : TComponent(AOwner) {
  // The dialog's own brush starts as opaque solid colour 0xFF808080 and lives as long as the
  // dialog.
  FBrush.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF808080)));
}

bool TpxBrushDialog::Execute() {
  // A new form for each call; Guard frees it on return, and FForm, being weak, then reads nil.
  auto* F = Create<TpxBrushDesign>(nullptr);
  TOwned<TpxBrushDesign> Guard(F);
  FForm = F;
  F->brushList->SetVisible(FShowBrushList);
  if (FComponent)
    F->SetComponent(FComponent);
  else
    F->brushList->SetVisible(false);
  // Nothing is selected before the tabs are hidden, so SetBrush below picks the tab.
  F->brushTabControl->SetItemIndex(-1);
  for (const TTabKind& K : TabKinds) (F->*K.Tab)->SetVisible(FShowStyles.Contains(K.Style));
  F->brushTabControl->Realign();
  F->btnOK->SetVisible(true);
  F->btnCancel->SetVisible(true);
  F->SetBrush(FBrush.get());
  F->makeResLayout->SetVisible(FShowMakeResource);
  F->dsgnRoot->SetHeight(F->dsgnRoot->Height() - 1);
  const TpxBounds* M = F->HudWindow1->Margins();
  // The client height is fitted to the bottom of Layout6 plus the window's top and bottom margins.
  F->SetClientHeight(Trunc(F->Layout6->Position()->Y() + F->Layout6->Height() + M->Top() + M->Bottom()));
  // The dialog, or its owner, may go while its designer runs: it answers false then.
  const bool Ok = F->ShowModal() == mrOk;
  // The brush keeps whatever was changed even when this answers false.
  return Ok && !IsDestroying();
}
