// The design menu of a 2D tree's editor and what its entries do.
#include <algorithm>
#include <map>

#include "core/design_core.h"
#include "engine2d/design_editor.h"
#include "engine2d/designer.h"
#include "engine2d/registry.h"
#include "engine2d/visual_object.h"
#include "host/menus.h"
#include "host/streams.h"
#include "host/sysutils.h"

namespace {

// Passed with each class name to ClassCaption to make the captions of the entries.
constexpr std::string_view ClassPrefix = "Tpx";

// The text of a stream from its start.
std::string StreamText(TMemoryStream& S) { return std::string(S.Bytes().begin(), S.Bytes().end()); }

// The write leaves the position at the end of the text, so the stream is rewound before
// LoadObjectFromText reads it.
TpxObject* LoadText(TComponent* Owner, const std::string& Text) {
  TMemoryStream S;
  S.Write(Text.data(), static_cast<int64_t>(Text.size()));
  S.Seek(0, soBeginning);
  return LoadObjectFromText(Owner, S);
}


}  // namespace

// With no registered classes no entry is added at all. Otherwise the order is: an optional entry
// for the selection's item class, the sorted object submenu, then the fixed commands.
void TpxDesignEditor::FillMenu(TMenuItem* Root) {
  const std::vector<TpxCategoryClass>& Classes = CategoryClasses();
  if (Classes.empty()) return;
  if (Selected && !Selected->ItemClass().empty()) {
    // Copied into the lambda, so the entry still adds this class if the selection changes before
    // it is clicked.
    const std::string Item = Selected->ItemClass();
    AddMenuEntry(Root, "Add " + ClassCaption(Item, ClassPrefix), [this, Item](TObject*) { InsertObject(Item); });
  }
  TMenuItem* Add = AddMenuEntry(Root, "Add object", nullptr);
  for (const TpxCategoryClass& C : Classes) CategorySubmenu(Add, C.Category);
  // Each caption once, sorted without regard to case, under the category of its first registration.
  std::map<std::string, const TpxCategoryClass*, bool (*)(const std::string&, const std::string&)> Sorted(
      [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  // The map compares without case, and emplace keeps the first key, so captions such as "Button"
  // and "button" make a single entry.
  for (const TpxCategoryClass& C : Classes) Sorted.emplace(ClassCaption(C.Class->Name, ClassPrefix), nullptr);
  // For each caption, the first class in registration order whose caption matches it exactly
  // supplies the class and category.
  for (auto& [Caption, First] : Sorted)
    for (const TpxCategoryClass& C : Classes)
      if (ClassCaption(C.Class->Name, ClassPrefix) == Caption) {
        First = &C;
        break;
      }
  for (const auto& [Caption, First] : Sorted) {
    if (!First) continue;
    const std::string Name = First->Class->Name;
    // The init-capture copies the structured binding, which a lambda cannot capture by name before
    // C++20.
    AddMenuEntry(CategorySubmenu(Add, First->Category), Caption, [this, Caption = Caption, Name](TObject*) {
      if (!Caption.empty()) InsertObject(Name);
    });
  }
  AddMenuEntry(Root, "Delete object", [this](TObject*) { DeleteSelected(); });
  AddMenuEntry(Root, "Load From File...", [this](TObject*) { LoadFromFile(); });
  // Offered only with a selection, and checked to show its current hide state.
  if (Selected) AddMenuEntry(Root, "Hide in Design-time", [this](TObject*) { ToggleHide(); })->SetChecked(Selected->DesignHide());
  TMenuItem* Order = AddMenuEntry(Root, "Order", nullptr);
  AddMenuEntry(Order, "Bring to front", [this](TObject*) { BringToFront(); });
  AddMenuEntry(Order, "Send to back", [this](TObject*) { SendToBack(); });
  TMenuItem* Edit = AddMenuEntry(Root, "Edit", nullptr);
  AddMenuEntry(Edit, "Copy to clipboard", [this](TObject*) { Copy(); });
  AddMenuEntry(Edit, "Paste from clipboard", [this](TObject*) { Paste(); });
  TMenuItem* Grid = AddMenuEntry(Root, "Grid", nullptr);
  struct TGridEntry {
    const char* Caption;
    bool Radio;
  };
  constexpr TGridEntry GridEntries[] = {
      {"Show snap grid", false}, {"Snap to grid", true}, {"Snap to lines", true}, {"Snap disabled", true}};
  const bool Checked[] = {ShowSnapGrid, SnapToGrid, SnapToLines, !SnapToGrid && !SnapToLines};
  for (int I = 0; I < 4; ++I) {
    TMenuItem* E = AddMenuEntry(Grid, GridEntries[I].Caption, nullptr);
    E->SetTag(I + 1);
    E->SetRadioItem(GridEntries[I].Radio);
    E->SetChecked(Checked[I]);
    // The entries check themselves when chosen: a radio entry goes on, the grid entry toggles.
    E->OnClick = [this, E](TObject*) { SetGridOption(static_cast<int>(E->Tag()), E->RadioItem() || !E->Checked()); };
  }
}

// Tags 2 and 3 exclude each other: tag 2 with true sets SnapToGrid and clears SnapToLines. Tag 4
// clears both. An unknown tag returns without repainting.
void TpxDesignEditor::SetGridOption(int Tag, bool Checked) {
  switch (Tag) {
    case 1: ShowSnapGrid = Checked; break;
    case 2: SnapToGrid = Checked; SnapToLines = !SnapToGrid; break;
    case 3: SnapToLines = Checked; SnapToGrid = !SnapToLines; break;
    case 4: SnapToGrid = SnapToLines = false; break;
    default: return;
  }
  RepaintAll();
}

void TpxDesignEditor::InsertObject(const std::string& ClassName) {
  const TClassInfo* Class = GetClass(ClassName);
  // An unknown class, or one that does not descend from TpxObject, inserts nothing.
  if (!Class || !Class->InheritsFrom(TpxObject::StaticClass())) return;
  IpnScene* S = FHost.DesignScene();
  TpxVisualObject* Into = Selected;
  // Without a selection the object is inserted only into an empty scene, where it is added to the
  // scene itself.
  if (!Into && S->GetRoot()) return;
  try {
    // Added to the selected parent before it is named, but added to the scene only after naming.
    auto* Obj = static_cast<TpxObject*>(Class->Create(Owner()));
    if (Into)
      Into->AddObject(Obj);
    TpxDesigner* D = Designer();
    if (D) NameInsertedObject(Obj, D->UniqueName(Owner(), Obj->ClassName()));
    if (!Into) S->AddObject(Obj);
    // Designer() is read again after each designer call, because the designer may go during one
    // and then reads as null.
    if ((D = Designer())) {
      D->SelectObject(Owner(), Obj, {});
      FHost.DesignSelectionChanged();
      if ((D = Designer())) D->Modified(Owner());
    }
    TpxVisualObject* V = Obj->AsVisualObject();
    if (!V) return;
    if (Into) SetClassCaptionText(V);
    TpxPoint P;
    // The host's place point is used when it offers one, converted into the parent's local
    // coordinates. A child whose class name contains "Item" keeps its own position. The point is
    // marked used either way.
    if (FHost.DesignPlacePoint(P) && (!Into || ClassName.find("Item") == std::string::npos))
      V->Position()->SetPoint(Into ? Into->AbsoluteToLocal(P) : P);
    FHost.DesignPlaceUsed();
    MoveSelection(V);
    V->DesignSelect();
    if (Into) V->DesignInsert();
  } catch (...) {
    // A failed insert stops quietly where it got to: what was made stays for the designer to fix or delete.
  }
}

// The scene's root is never deleted. The selection moves to the visual parent, or else to the
// root, before Old is freed, so it never holds a freed object.
void TpxDesignEditor::DeleteSelected() {
  IpnScene* S = FHost.DesignScene();
  TpxVisualObject* Old = Selected;
  if (!Old || Old == S->GetRoot()) return;
  TpxVisualObject* Next = Old->Parent() ? Old->Parent()->AsVisualObject() : nullptr;
  if (!Next && S->GetRoot()) Next = S->GetRoot()->AsVisualObject();
  MoveSelection(Next);
  if (Next) Next->DesignSelect();
  Free(Old);
}

void TpxDesignEditor::ToggleHide() {
  IpnScene* S = FHost.DesignScene();
  // The root cannot be hidden, and hiding moves the selection up to the visual parent when there
  // is one.
  if (!Selected || Selected == S->GetRoot()) return;
  Selected->SetDesignHide(!Selected->DesignHide());
  if (Selected->DesignHide())
    if (TpxVisualObject* P = Selected->Parent() ? Selected->Parent()->AsVisualObject() : nullptr) MoveSelection(P);
  RepaintAll();
}

void TpxDesignEditor::BringToFront() {
  if (Selected) Selected->BringToFront();
}

void TpxDesignEditor::SendToBack() {
  if (Selected) Selected->SendToBack();
}

// Stores the selected object's component text in the process-wide clipboard that Paste reads.
void TpxDesignEditor::Copy() {
  if (!Selected) return;
  TMemoryStream S;
  SaveObjectToText(Selected, S);
  SetDesignClipboard(StreamText(S));
}

// May be null when nothing is selected and the scene has no root.
TpxObject* TpxDesignEditor::LoadTarget() { return Selected ? Selected.Get() : FHost.DesignScene()->GetRoot(); }

// A null O does nothing. The loaded object is parented or added to the scene first, then given a
// unique name when a designer is current.
void TpxDesignEditor::AdoptLoaded(TpxObject* O, TpxObject* Into) {
  if (!O) return;
  if (Into)
    O->SetParent(Into);
  else
    FHost.DesignScene()->AddObject(O);
  if (TpxDesigner* D = Designer()) NameInsertedObject(O, D->UniqueName(Owner(), O->ClassName()));
}

void TpxDesignEditor::Paste() {
  // An empty clipboard loads nothing.
  if (DesignClipboard().empty()) return;
  TpxObject* O = LoadText(Owner(), DesignClipboard());
  AdoptLoaded(O, LoadTarget());
}

void TpxDesignEditor::LoadFromFile() {
  // The file dialog runs the loop, whose handlers may free the host (with its form) or the object to load
  // into: then nothing is loaded.
  TpxObject* Into = LoadTarget();
  // Target is taken before the dialog, so Stands can check afterwards whether Into and the host
  // still exist.
  const TEditedObject Target{Into, HostComponent()};
  const std::string File = FHost.DesignPickFile();
  if (File.empty() || !Target.Stands()) return;
  TFileStream S(File, fmOpenRead);
  TpxObject* O = LoadObjectFromText(Owner(), S);
  AdoptLoaded(O, Into);
}
