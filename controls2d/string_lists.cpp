#include "controls2d/string_lists.h"

#include "controls2d/control_helpers.h"
#include "controls2d/text_control.h"
#include "engine2d/scene_intf.h"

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

int TpxItemLines::AddObject(const std::u16string& S, TObject* AObject) {
  if (Sorted()) return TpxWideStringList::AddObject(S, AObject);
  TFlagGuard Guard(FAppending);
  return TpxWideStringList::AddObject(S, AObject);
}

// ---------------------------------------------------------------------------------------------
// TpxStringListBox

void TpxStringListBox::Publish(TPublisher<TpxStringListBox>& c) {
  c.Enum("TextAlign", &TpxStringListBox::TextAlign, &TpxStringListBox::SetTextAlign).Default(pnTextAlignCenter);
  c.Object("Items", &TpxStringListBox::Items, &TpxStringListBox::SetItems);
  c.Republish("ItemIndex");
}

TpxStringListBox::TpxStringListBox(TComponent* AOwner) : TpxListBox(AOwner) {
  FItems.reset(Create<TpxItemLines>());
  FItems->OnChange = [this](TObject*) { LinesChanged(); };
  FItemHeight = 19;
  RenewStyle();
  FResource = "listboxstyle";
}

void TpxStringListBox::SetTextAlign(TpxTextAlign Value) {
  if (FTextAlign == Value) return;
  FTextAlign = Value;
  if (!IsLoading()) RebuildItems();
}

void TpxStringListBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  RebuildItems();
}

void TpxStringListBox::EndUpdate() {
  inherited::EndUpdate();
  if (FUpdateCount == 0) RebuildItems();
}

bool TpxStringListBox::CanBuildItems() const { return FUpdateCount == 0 && !IsLoading() && !IsDestroying() && FItems; }

void TpxStringListBox::LinesChanged() {
  if (!CanBuildItems() || !FItems->AppendedTo(GetCount())) return RebuildItems();
  // The selection ends as a rebuild leaves it: an index on an item walks down to -1 a step at a time, as
  // the items' removal would lower it.
  if (ItemIndex() >= 0 && ItemIndex() < GetCount()) {
    TpxListBox::BeginUpdate();
    for (int I = ItemIndex() - 1; I >= -1 && !Freeing(); --I) SetItemIndex(I);
    TpxListBox::EndUpdate();
    if (Freeing()) return;
  }
  AddTextItem(this, FItems->Get(GetCount()), FItemHeight, "listboxtextstyle", FTextAlign);
}

void TpxStringListBox::RebuildItems() {
  if (!CanBuildItems()) return;
  WithRepaintSuspended(FScene, [this] {
    // The items' removal and arrival lay nothing out; one layout follows.
    ++FUpdateCount;
    try {
      TFlagGuard Guard(FAligning);
      Clear();
      AddTextItems(this, FItems.get(), FItemHeight, "listboxtextstyle", FTextAlign);
    } catch (...) {
      --FUpdateCount;
      throw;
    }
    --FUpdateCount;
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
