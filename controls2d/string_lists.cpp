/*
 * Builds a text list box's items from its lines and keeps them in step as the lines change.
 * TpxItemLines wraps a single-line Add on an unsorted list, Insert and Delete in Reporting, so
 * that anything the base list raises during the call sees which change it is and at which index.
 * The box's LinesChanged asks ChangeFor whether its items still match the lines as they stood
 * before. If so, ApplyLineChange adds or frees just that one item; otherwise RebuildItems frees
 * every item and makes one per line. Before a single-item change, the selection is first lowered
 * the way a rebuild would leave it.
 */
#include "controls2d/string_lists.h"

#include <algorithm>
#include <utility>

#include "controls2d/control_helpers.h"
#include "controls2d/text_control.h"
#include "engine2d/scene_intf.h"
#include "host/delivery.h"

// The item and its text are made unstored and locked, and the text takes no hits, so a click on
// the line lands on the item.
TpxListBoxItem* AddTextItem(TpxControl* Parent, const std::u16string& Line, float Height, const char* TextResource,
                            TpxTextAlign Align) {
  auto* Item = Create<TpxListBoxItem>(Parent);
  Item->SetParent(Parent);
  Item->SetHeight(Height);
  Item->SetStored(false);
  Item->SetLocked(true);
  auto* Text = Create<TpxTextControl>(Item);
  Text->SetParent(Item);
  Text->SetText(Line);
  Text->SetAlign(vaContents);
  Text->SetResource(TextResource);
  Text->SetTextAlign(Align);
  Text->SetHitTest(false);
  Text->SetLocked(true);
  Text->SetStored(false);
  return Item;
}

void AddTextItems(TpxControl* Parent, const TpxWideStrings* Lines, float Height, const char* TextResource,
                  TpxTextAlign Align) {
  for (int I = 0; I < Lines->GetCount(); ++I) AddTextItem(Parent, Lines->Get(I), Height, TextResource, Align);
}

// The previous change and index come back whether Run returns or throws. A report nested inside
// another, such as a handler editing the lines, therefore sees only its own change, and outside
// any report the lines read as lcOther.
template <class F>
void TpxItemLines::Reporting(TLineChange Change, int Index, F&& Run) {
  const TLineChange Was = std::exchange(FChange, Change);
  const int WasIndex = std::exchange(FChangeIndex, Index);
  try {
    Run();
  } catch (...) {
    FChange = Was;
    FChangeIndex = WasIndex;
    throw;
  }
  FChange = Was;
  FChangeIndex = WasIndex;
}

int TpxItemLines::AddObject(const std::u16string& S, TObject* AObject) {
  // A sorted add's position is known only afterwards, so it is not reported as an insert and the
  // box falls back to a rebuild.
  if (Sorted()) return TpxWideStringList::AddObject(S, AObject);
  // An unsorted add appends, so the reported index is the count before the add; for example, 4
  // lines give index 4.
  int Index = GetCount();
  Reporting(lcInserted, Index, [&] { Index = TpxWideStringList::AddObject(S, AObject); });
  return Index;
}

void TpxItemLines::InsertObject(int Index, const std::u16string& S, TObject* AObject) {
  Reporting(lcInserted, Index, [&] { TpxWideStringList::InsertObject(Index, S, AObject); });
}

void TpxItemLines::Delete(int Index) {
  Reporting(lcDeleted, Index, [&] { TpxWideStringList::Delete(Index); });
}

TpxItemLines::TLineChange TpxItemLines::ChangeFor(const TpxListBox* List, int& Index) const {
  // The line count as it was before the change. If an insert leaves 5 lines, the box should still
  // hold 4 items; if a delete leaves 3, it should still hold 4.
  const int Before = GetCount() + (FChange == lcInserted ? -1 : FChange == lcDeleted ? 1 : 0);
  if (FChange == lcOther || !List->Content() || List->GetCount() != Before ||
      List->Content()->GetChildrenCount() != Before)
    return lcOther;
  Index = FChangeIndex;
  return FChange;
}

void ApplyLineChange(TpxItemLines::TLineChange Change, int Index, TpxControl* Parent, const TpxListBox* List,
                     const TpxWideStrings* Lines, float Height, const char* TextResource, TpxTextAlign Align) {
  // The item at Index is freed, leaving the other items as they are.
  if (Change == TpxItemLines::lcDeleted) return Free(List->Content()->GetChild(Index));
  // A new item arrives last among the content's children.
  TpxListBoxItem* Item = AddTextItem(Parent, Lines->Get(Index), Height, TextResource, Align);
  // It is moved only when it does not belong last. With 5 items after the add, an insert at 2 is
  // placed at 2, while one at 4 already sits there.
  if (Index < List->GetCount() - 1) Item->SetPlace(Index);
}

// ---------------------------------------------------------------------------------------------
// TpxStringListBox

void TpxStringListBox::Publish(TPublisher<TpxStringListBox>& c) {
  c.Enum("TextAlign", &TpxStringListBox::TextAlign, &TpxStringListBox::SetTextAlign).Default(pnTextAlignCenter);
  c.Object("Items", &TpxStringListBox::Items, &TpxStringListBox::SetItems);
  c.Republish("ItemIndex");
}

TpxStringListBox::TpxStringListBox(TComponent* AOwner) : TpxListBox(AOwner) {
  // The box owns its lines; every change of them reaches LinesChanged.
  FItems.reset(Create<TpxItemLines>());
  FItems->OnChange = [this](TObject*) { LinesChanged(); };
  FItemHeight = 19;
  RenewStyle();
  FResource = "listboxstyle";
}

void TpxStringListBox::SetTextAlign(TpxTextAlign Value) {
  if (FTextAlign == Value) return;
  FTextAlign = Value;
  // While loading, CanBuildItems would refuse the rebuild anyway.
  if (!IsLoading()) RebuildItems();
}

void TpxStringListBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  RebuildItems();
}

void TpxStringListBox::EndUpdate() {
  inherited::EndUpdate();
  // CanBuildItems refuses while FUpdateCount is above zero, so line changes made during an update
  // are not applied one by one. Only the outermost EndUpdate rebuilds, once.
  if (FUpdateCount == 0) RebuildItems();
}

bool TpxStringListBox::CanBuildItems() const { return FUpdateCount == 0 && !IsLoading() && !IsDestroying() && FItems; }

void TpxStringListBox::LinesChanged() {
  // The items follow the lines, and the update ends, whatever the selection's handlers raise.
  const TFinishFirst Finish;
  int Index = 0;
  const TpxItemLines::TLineChange Change = CanBuildItems() ? FItems->ChangeFor(this, Index) : TpxItemLines::lcOther;
  if (Change == TpxItemLines::lcOther) return RebuildItems();
  // This runs first so that the single-item path leaves the same selection a full rebuild would.
  LowerSelectionAsRebuilt();
  // A selection handler may have freed the box.
  if (Freeing()) return;
  // The index stays as the walk left it: the item that goes moves it no further.
  const int Selected = std::exchange(FItemIndex, -1);
  ApplyLineChange(Change, Index, this, this, FItems.get(), FItemHeight, "listboxtextstyle", FTextAlign);
  // The saved index goes back into the field directly, not through SetItemIndex.
  FItemIndex = Selected;
}

void TpxStringListBox::LowerSelectionAsRebuilt() {
  if (ItemIndex() < 0 || GetCount() == 0) return;
  // Each removal that leaves the index on or past the end moves it to the last item left; a handler may
  // set it anew on the way.
  TpxListBox::BeginUpdate();
  // Worked example with 5 items and index 2: Left 4 becomes min(4,2)=2 and sets 1; Left 1 sets 0;
  // Left 0 sets -1 and the loop stops.
  for (int Left = GetCount() - 1; Left >= 0 && ItemIndex() >= 0 && !Freeing(); --Left) {
    Left = std::min(Left, ItemIndex());
    SetItemIndex(Left - 1);
  }
  TpxListBox::EndUpdate();
}

void TpxStringListBox::RebuildItems() {
  if (!CanBuildItems()) return;
  WithRepaintSuspended(FScene, [this] {
    // The items' removal and arrival lay nothing out; one layout follows.
    ++FUpdateCount;
    // If building throws, the count is restored before rethrowing, so the box does not stay locked
    // in an update.
    try {
      // FAligning stays set while the items come and go, until the guard ends.
      TFlagGuard Guard(FAligning);
      // The lines made anew keep the list's place, as far as they reach: it is not cleared.
      FreeItems();
      AddTextItems(this, FItems.get(), FItemHeight, "listboxtextstyle", FTextAlign);
    } catch (...) {
      --FUpdateCount;
      throw;
    }
    --FUpdateCount;
    // Runs after the count drops back, so this layout is not held back.
    Realign();
  });
}

// ---------------------------------------------------------------------------------------------
// HUD variants

TpxHudHorzListBox::TpxHudHorzListBox(TComponent* AOwner) : TpxHorzListBox(AOwner) {
  RenewStyle();
  FResource = "hudlistboxstyle";
}

TpxHudStringListBox::TpxHudStringListBox(TComponent* AOwner) : TpxStringListBox(AOwner) {
  RenewStyle();
  FResource = "hudlistboxstyle";
}
