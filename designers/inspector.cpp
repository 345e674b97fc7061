/*
 * Shows the selected object's published properties as tree rows, each with a value label in a
 * second column. RebuildRows clears and refills the rows, and AddPropertyRows nests the rows of
 * sub-objects. PlaceEditor lays one of three shared editors over the selected row's label, and
 * ValueChange writes the editor's value back to the property and the label. FUpdating keeps the
 * editors' change events from writing while they are filled, and FPlacing stops PlaceEditor from
 * running again through Realign. A class row's "Edit..." opens the form designer's property editor
 * when one is bound, else a built-in dialog.
 */
#include "host/scoped.h"
#include "designers/inspector.h"

#include <algorithm>
#include <vector>

#include "controls2d/control_helpers.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/form_designer.h"
#include "designers/path_designer.h"
#include "designers/typed_text.h"
#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/path_data.h"
#include "host/dialogs.h"
#include "host/utf.h"

namespace {

// The width of the name column; the value column starts after the divider, at DividerX +
// DividerWidth.
constexpr float DividerX = 120;
constexpr float DividerWidth = 2;

// An editor of the value column: a part of the inspector, named for the style, never stored.
template <class T>
T* MakeEditor(TpxInspector* Owner, const char* Resource) {
  // Owned by the inspector and hidden until PlaceEditor shows it.
  T* E = Create<T>(Owner);
  E->SetResource(Resource);
  E->SetResourceName("inspectorEditor");
  E->SetStored(false);
  E->SetVisible(false);
  E->SetParent(Owner);
  return E;
}

bool IsClassKind(TPropKind K) { return K == pkObject || K == pkComponent; }

// Runs its work when the scope ends, on every way out.
template <class F>
struct TAtExit {
  F Work;
  // The destructor runs Work on every exit, a thrown error included.
  ~TAtExit() { Work(); }
};
template <class F>
TAtExit(F) -> TAtExit<F>;

}  // namespace

std::string InspectorValueText(const TObject* Object, const TPropInfo& Prop) {
  switch (Prop.Kind) {
    case pkInteger:
      return IntToStr(Prop.GetOrd(Object));
    case pkEnum:
    case pkBool:
      // An enum shows the name of its ordinal; a bool shows "True" or "False".
      return Prop.Kind == pkBool ? (Prop.GetOrd(Object) ? "True" : "False") : Prop.Enum->NameOf(Prop.GetOrd(Object));
    case pkSingle:
      // Narrowed to float, so the text keeps single precision.
      return SingleToStr(static_cast<float>(Prop.GetFloat(Object)));
    case pkDouble:
      return FloatToStr(Prop.GetFloat(Object));
    case pkObject:
    case pkComponent: {
      const TObject* V = Prop.GetObj(Object);
      return V ? V->ClassName() : std::string();
    }
    case pkEvent:
      return std::string();
    default:
      // Strings and any other kinds use the property's own text getter.
      return Prop.GetText(Object);
  }
}

bool EditFont(TpxFont* Font, TComponent* Holder) {
  // The dialog is freed when the call returns.
  TOwned<TFontDialog> D(Create<TFontDialog>(nullptr));
  const TpxFontStyle S = Font->Style();
  // The size is truncated and made positive, e.g. 12.7 gives 12; bold and italic come from the
  // four styles.
  D->SetFont({Font->Family(), std::abs(Trunc(Font->Size())), S == pnFontBold || S == pnFontBoldItalic,
              S == pnFontItalic || S == pnFontBoldItalic});
  const TEditedObject Target{Font, Holder};
  // Checked after Execute, because the dialog's loop may free the font or its holder.
  if (!D->Execute() || !Target.Stands()) return false;
  const TFontSpec& F = D->Font();
  Font->SetFamily(F.Name);
  Font->SetSize(static_cast<float>(std::abs(F.Size)));
  // Bold with italic maps back to BoldItalic, bold alone to Bold, italic alone to Italic, neither
  // to Regular.
  Font->SetStyle(F.Bold ? (F.Italic ? pnFontBoldItalic : pnFontBold) : (F.Italic ? pnFontItalic : pnFontRegular));
  return true;
}

// ---------------------------------------------------------------------------------------------
// TpxInspector

void TpxInspector::Publish(TPublisher<TpxInspector>& c) {
  c.Component("SelectedObject", &TpxInspector::SelectedObject, &TpxInspector::SetSelectedObject);
  c.Object("DisabledProperties", &TpxInspector::DisabledProperties, &TpxInspector::SetDisabledProperties);
}

TpxInspector::TpxInspector(TComponent* AOwner) : TpxTreeView(AOwner) {
  // Properties named in this list get no row.
  FDisabledProperties.reset(Create<TStringList>());
  FTextEditor = MakeEditor<TpxTextBox>(this, "inspectoreditstyle");
  FTextEditor->Padding()->SetRect(TpxRect{0, 0, 0, 0});
  // All three editors report to ValueChange, which tells them apart by Sender.
  FTextEditor->OnChange.Bind(this, &TpxInspector::ValueChange);
  FPopupEditor = MakeEditor<TpxPopupBox>(this, "inspectorpopupboxstyle");
  FPopupEditor->SetTextAlign(pnTextAlignNear);
  FPopupEditor->OnChange.Bind(this, &TpxInspector::ValueChange);
  FButtonEditor = MakeEditor<TpxButton>(this, "inspectorbuttonstyle");
  FButtonEditor->OnClick.Bind(this, &TpxInspector::ValueChange);
  FDivider = Create<TpxRectangle>(this);
  FDivider->SetResourceName("inspectordivider");
  FDivider->SetStored(false);
  FDivider->SetLocked(true);
  FDivider->SetHitTest(false);
  FDivider->Fill()->SetColor("#FF505050");
  FDivider->Stroke()->SetStyle(pnBrushNone);
  // Full height here; Realign keeps it that way.
  FDivider->SetBounds(DividerX, 0, DividerWidth, Height());
  FDivider->SetParent(this);
  SetClipChildren(true);
}

TpxLabel* TpxInspector::RowLabel(const TpxTreeViewItem* Row) {
  // Tag holds the label pointer that AddPropertyRows stored.
  return Row ? reinterpret_cast<TpxLabel*>(Row->Tag()) : nullptr;
}

TpxControl* TpxInspector::CurrentEditor() const {
  if (FPopupEditor->Visible()) return FPopupEditor;
  if (FTextEditor->Visible()) return FTextEditor;
  return FButtonEditor;
}

void TpxInspector::SetSelectedObject(TComponent* Value) {
  // The same object again rebuilds nothing.
  if (Value == FSelectedObject) return;
  FSelectedObject = Value;
  RebuildRows();
  PlaceEditor();
}

void TpxInspector::RebuildRows() {
  IpnScene* S = Scene();
  // Paired with EndUpdateNoDraw, so the rebuild ends in one repaint.
  if (S) S->BeginUpdate();
  BeginUpdate();
  FUpdating = true;
  for (TpxControl* E : {static_cast<TpxControl*>(FTextEditor), static_cast<TpxControl*>(FPopupEditor),
                        static_cast<TpxControl*>(FButtonEditor)}) {
    // An editor's LinkedObject points at a row label that Clear frees, so the link is dropped
    // first.
    E->LinkedObject = nullptr;
    E->SetVisible(false);
  }
  Clear();
  if (FSelectedObject) AddPropertyRows(this, FSelectedObject);
  FUpdating = false;
  EndUpdate();
  if (S) S->EndUpdateNoDraw();
  RepaintObject(this);
}

// Sub-objects nest as rows; an object already open above the row is not opened again, so references
// that lead back (A names B, B names A) end.
void TpxInspector::AddPropertyRows(TpxObject* Parent, TObject* Object) {
  // Gathers the values of the class rows from Parent up to the inspector; these are not opened
  // again below.
  std::vector<const TObject*> Open;
  for (TpxObject* P = Parent; P && P != this; P = P->Parent())
    if (auto* Row = As<TpxTreeViewItem>(P); Row && Row->LinkedObject) {
      const TPropInfo* Prop = Row->LinkedObject->ClassType().FindProp(Row->TagString);
      if (Prop && Prop->GetObj) Open.push_back(Prop->GetObj(Row->LinkedObject));
    }
  for (const TPropInfo* Prop : Object->ClassType().Props()) {
    // Events and disabled names get no row.
    if (Prop->Kind == pkEvent || FDisabledProperties->IndexOf(Prop->Name) >= 0) continue;
    auto* Row = Create<TpxTreeViewItem>(this);
    Row->SetLocked(true);
    Row->SetStored(false);
    Row->SetText(Utf8ToUtf16(Prop->Name));
    Row->LinkedObject = Object;
    Row->TagString = Prop->Name;
    Row->SetParent(Parent);
    auto* Label = Create<TpxLabel>(this);
    Label->SetResourceName("inspectorEditor");
    Label->SetLocked(true);
    Label->SetStored(false);
    Label->SetTextAlign(pnTextAlignNear);
    Label->SetWordWrap(false);
    Label->SetHitTest(false);
    // The label starts 2 px past the divider: 120 + 2 + 2 = 124.
    Label->SetBounds(DividerX + DividerWidth + 2, 0, Width(), ItemHeight() + 2);
    Label->SetText(Utf8ToUtf16(InspectorValueText(Object, *Prop)));
    Label->SetParent(Row);
    Row->SetTag(reinterpret_cast<intptr_t>(Label));
    if (IsClassKind(Prop->Kind)) {
      Row->SetIsExpanded(false);
      TObject* V = Prop->GetObj(Object);
      // Descends only into a non-nil value that is no 2D object, is not open above and is not the
      // object itself.
      if (V && !V->Is<TpxObject>() && std::find(Open.begin(), Open.end(), V) == Open.end() && V != Object)
        AddPropertyRows(Row, V);
    }
  }
}

void TpxInspector::SetSelected(TpxTreeViewItem* Item) {
  // Selecting the selected row again changes nothing.
  if (Item == Selected()) return;
  inherited::SetSelected(Item);
  PlaceEditor();
}

void TpxInspector::Realign() {
  inherited::Realign();
  // Skipped during updates, while placing, and during construction before the divider exists.
  if (Updating() || FPlacing || !FDivider) return;
  // Keeps the selection highlight inside the name column.
  if (TpxTreeViewSelection* Sel = Selection()) Sel->SetWidth(std::max(0.f, DividerX - Sel->Position()->X()));
  FDivider->SetBounds(DividerX, 0, DividerWidth, Height());
  PlaceEditor();
}

void TpxInspector::ScrollChange(TObject* Sender) {
  inherited::ScrollChange(Sender);
  PlaceEditor();
}

void TpxInspector::PlaceEditor() {
  if (FPlacing || !FTextEditor) return;
  // FPlacing stays set for the whole call, so the Realign that setting bounds may trigger returns
  // early.
  TFlagGuard Placing(FPlacing);
  IpnScene* S = Scene();
  if (S) S->BeginUpdate();
  FUpdating = true;
  // Done runs on each return below, the early ones included.
  TAtExit Done{[&] {
    FUpdating = false;
    if (S) S->EndUpdateNoDraw();
    RepaintObject(this);
  }};
  TpxControl* Editors[] = {FTextEditor, FPopupEditor, FButtonEditor};
  for (TpxControl* E : Editors) E->SetVisible(false);
  TpxTreeViewItem* Row = Selected();
  TObject* Object = Row ? Row->LinkedObject : nullptr;
  const TPropInfo* Prop = Object ? Object->ClassType().FindProp(Row->TagString) : nullptr;
  // With no row or no such property, all editors stay hidden.
  if (!Prop) return;
  for (TpxControl* E : Editors)
    if (auto* L = As<TpxLabel>(E->LinkedObject)) L->SetVisible(true);
  TpxControl* Editor = nullptr;
  switch (Prop->Kind) {
    case pkEvent:
      return;
    case pkEnum:
    case pkBool: {
      TOwned<TpxWideStringList> Items(Create<TpxWideStringList>());
      if (Prop->Kind == pkBool) {
        Items->Add(u"False");
        Items->Add(u"True");
      } else {
        for (const std::string& N : Prop->Enum->Names) Items->Add(Utf8ToUtf16(N));
      }
      FPopupEditor->SetItems(Items.get());
      // The ordinal is the item index, so False is 0 and True 1.
      FPopupEditor->SetItemIndex(static_cast<int>(Prop->GetOrd(Object)));
      Editor = FPopupEditor;
      break;
    }
    case pkObject:
    case pkComponent:
      FButtonEditor->SetText(u"Edit...");
      Editor = FButtonEditor;
      break;
    case pkString:
    case pkWString:
      FTextEditor->SetText(Utf8ToUtf16(Prop->GetText(Object)));
      // Selecting all lets typing replace the value.
      FTextEditor->SelectAll();
      Editor = FTextEditor;
      break;
    default:
      FTextEditor->SetText(Utf8ToUtf16(InspectorValueText(Object, *Prop)));
      Editor = FTextEditor;
      break;
  }
  TpxLabel* Label = RowLabel(Row);
  Editor->SetVisible(true);
  Editor->SetLocked(true);
  Editor->SetStored(false);
  // The editor keeps the label it covers, to update it on change and show it again on the next
  // placing.
  Editor->LinkedObject = Label;
  if (Label) Label->SetVisible(false);
  const float CX = Content()->Position()->X(), CY = Content()->Position()->Y();
  const float SelY = Selection() ? Selection()->Position()->Y() : 0;
  // E.g. width 300, CX 0 and a shown 16 px scroll bar: 300 - 120 - 2 - 0 - 16 = 162.
  float W = Width() - DividerX - DividerWidth - CX;
  if (VScrollBar() && VScrollBar()->Visible()) W -= VScrollBar()->Width();
  // Placed at the content offset plus the selected row's Y, one row high.
  Editor->SetBounds(CX + DividerX + DividerWidth, CY + SelY, std::max(0.f, W), ItemHeight());
  if (TpxTreeViewSelection* Sel = Selection()) Sel->SetWidth(std::max(0.f, DividerX - Sel->Position()->X() - CX));
  Editor->SetFocus();
}

void TpxInspector::ValueChange(TObject* Sender) {
  // Events fired while PlaceEditor or RebuildRows fill the editors are ignored.
  if (FUpdating) return;
  TpxTreeViewItem* Row = Selected();
  if (!Row || !Row->LinkedObject) return;
  TObject* Object = Row->LinkedObject;
  const TPropInfo* Prop = Object->ClassType().FindProp(Row->TagString);
  // An object that is going takes nothing; a going inspector opens no editor and shows no error.
  if (!Prop || !TEditedObject{Object, FSelectedObject}.Stands()) return;
  // Read once, before the edit can free anything.
  const bool Leaving = Going(this);
  if (Sender == FButtonEditor && FButtonEditor->Visible()) {
    if (!Leaving) EditObjectValue(Object, Prop);
  } else if (Sender == FTextEditor && FTextEditor->Visible()) {
    const std::string Text = Utf16ToUtf8(FTextEditor->GetText());
    try {
      SetTypedText(Object, *Prop, Text);
    } catch (...) {
      if (Leaving) return;
      // The error goes on to the application, which shows it; the box shows the value kept.
      FTextEditor->SetText(Utf8ToUtf16(InspectorValueText(Object, *Prop)));
      throw;
    }
    // The label changes only after the property took the text.
    if (auto* L = As<TpxLabel>(FTextEditor->LinkedObject)) L->SetText(FTextEditor->GetText());
  } else if (Sender == FPopupEditor && FPopupEditor->Visible()) {
    // The item index is stored as the ordinal.
    Prop->SetOrd(Object, FPopupEditor->ItemIndex());
    if (auto* L = As<TpxLabel>(FPopupEditor->LinkedObject)) L->SetText(FPopupEditor->GetText());
  }
}

void TpxInspector::EditObjectValue(TObject* Instance, const TPropInfo* Prop) {
  if (FFormDesigner && FPalette) {
    // With no editor bound to this property, the built-in dialogs below take over.
    if (auto E = FPalette->CreateEditor(*FFormDesigner, FSelectedObject, Instance, *Prop)) {
      E->DoEdit();
      return;
    }
  }
  // The built-in dialogs go by the value's class; a value of any other class opens nothing.
  TObject* V = Prop->GetObj(Instance);
  if (auto* Brush = As<TpxBrush>(V)) {
    ShowBrushDesigner(Brush, FSelectedObject);
  } else if (auto* Bitmap = As<TpxBitmap>(V)) {
    EditBitmap(Bitmap, FSelectedObject);
  } else if (auto* Path = As<TpxPathData>(V)) {
    EditPathData(Path, FSelectedObject);
  } else if (auto* Font = As<TpxFont>(V)) {
    EditFont(Font, FSelectedObject);
  }
}
