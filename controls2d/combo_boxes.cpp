/*
 * Each combo box owns a popup that sits beside it in the same parent and a list box inside that
 * popup, and the list box keeps a weak link back to the box. DropDown sizes and opens the popup,
 * then watches the selected item. A release over an item sets the box's ItemIndex and closes the
 * popup. The box's face draws the selected item through PaintSelected, bound to the style's
 * "content" part, and the list repaints the face whenever that item repaints. Items added to the
 * box are routed into the list. The string variant makes one item per line of its texts and keeps
 * the index on an existing item.
 */
#include "controls2d/combo_boxes.h"

#include <utility>

#include "controls2d/control_helpers.h"
#include "controls2d/string_lists.h"
#include "engine2d/scene_intf.h"
#include "host/delivery.h"
#include "host/eventloop.h"

namespace {
// The posted close of a combo box whose selected item went while its list was open.
constexpr uint32_t CM_CLOSEUP = 0xB000 + 90;
}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxComboListBox

TpxComboListBox::TpxComboListBox(TComponent* AOwner) : TpxListBox(AOwner) { SetHideSelectionUnfocused(false); }

void TpxComboListBox::ApplyStyle() {
  if (StyleWanted()) inherited::ApplyStyle();
}

// DropDown calls this before each opening, so the template is looked up again and the list is
// restyled every time it shows.
void TpxComboListBox::Restyle() {
  RenewStyle();
  ApplyStyle();
}

// Calls TpxObject's version directly and passes over the list box's own, so the list does not
// report its items; the combo box lists the stored ones as its own children.
void TpxComboListBox::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  TpxObject::GetChildren(Proc, Root);
}

TComponent* TpxComboListBox::GetParentComponent() const { return TpxObject::GetParentComponent(); }

void TpxComboListBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  auto* Popup = As<TpxPopup>(Parent());
  // Acts only while the list sits in an open popup and is linked to a combo box; otherwise only
  // the list box's own handling runs.
  if (!Popup || !Popup->IsOpen() || !FComboBox) return;
  // If the press was lost or the release falls outside the list, the popup closes and nothing is
  // chosen. A choice goes through the combo box, so OnChange fires and the face repaints.
  if (!PressLost() && PointInRect(TpxPoint{X, Y}, GetLocalRect()))
    if (TpxListBoxItem* It = ItemAt(X, Y)) FComboBox->SetItemIndex(It->Index());
  Popup->SetIsOpen(false);
}

void TpxComboListBox::InnerRepainted(TpxVisualObject* Inner) {
  if (!FComboBox) return;
  // Asking for the selected item would lay the list out in the middle of a change: the item's number
  // tells, and while a layout is due, any item may turn out to be the selected one.
  for (TpxObject* A = Inner; A && A != this; A = A->Parent())
    if (A->Parent() == FContent.Get()) {
      // Climbs from the repainted object to the direct child of the content, which is the item
      // that holds it. With FItemIndex 3, a repaint inside item 3 repaints the face; a repaint
      // inside item 4 does so only while a layout is due.
      if (auto* It = As<TpxListBoxItem>(A); It && (FLayoutDue || It->Index() == FItemIndex)) RepaintObject(FComboBox);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// TpxComboBox

void TpxComboBox::Publish(TPublisher<TpxComboBox>& c) {
  // ItemIndex reads through the list box, so it gives -1 when there is no list.
  c.Int("ItemIndex", &TpxComboBox::ItemIndex, &TpxComboBox::SetItemIndex);
  c.Int("DropDownCount", &TpxComboBox::DropDownCount, &TpxComboBox::SetDropDownCount).Default(8);
  c.Enum("Placement", &TpxComboBox::Placement, &TpxComboBox::SetPlacement).NoDefault();
  c.Float("ScrollBarSize", &TpxComboBox::ScrollBarSize, &TpxComboBox::SetScrollBarSize);
  c.Event("OnChange", &TpxComboBox::OnChange);
}

TpxComboBox::TpxComboBox(TComponent* AOwner) : TpxControl(AOwner) {
  // The popup is owned by the box but takes the box's parent, is placed against the box, is not
  // streamed and is locked. It starts hidden at design time, where DesignClick toggles it;
  // ParentChanged keeps its parent in step with the box's.
  FPopup = Create<TpxPopup>(this);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the combo box, which frees it
  FPopup->SetPlacementTarget(this);
  FPopup->SetStaysOpen(false);
  FPopup->SetStored(false);
  FPopup->SetParent(Parent());
  FPopup->SetLocked(true);
  FPopup->SetDesignHide(true);
  // The list fills the popup and links back to the box; MouseUp and InnerRepainted both depend on
  // that link.
  FListBox = Create<TpxComboListBox>(this);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the combo box, which frees it
  FListBox->SetParent(FPopup);
  FListBox->FComboBox = this;
  FListBox->SetStored(false);
  FListBox->SetAlign(vaClient);
  // While the popup is open, each selection change moves the watch onto the new item, so removing
  // that item closes the popup. Changes made while the popup is closed are not followed, and
  // SelectedGone also checks that the popup is open.
  FListBox->OnChange = [this](TObject* Item) {
    if (FPopup && FPopup->IsOpen()) FWatched = As<TComponent>(Item);
  };
  SetWidth(100);
  SetHeight(23);
}

// The list holds the items the combo box owns; it goes first, then the popup it sits in.
void TpxComboBox::BeforeDestruction() {
  Destroying();
  // The watch is dropped first, so freeing the list's items cannot post a close. A close already
  // posted is withdrawn, because its lambda holds this.
  FWatched = nullptr;
  if (TEventLoopBackend* L = GetEventLoopBackend()) L->RemovePosted(TPostKey{this, CM_CLOSEUP});
  Free(FListBox);
  Free(FPopup);
  inherited::BeforeDestruction();
}

void TpxComboBox::SelectedGone() {
  // The close is posted rather than done here, because the item is still being removed. The key
  // lets BeforeDestruction withdraw it, and without an event loop nothing is posted.
  if (FPopup && FPopup->IsOpen() && GetEventLoopBackend())
    EventLoop().Post(
        [this] {
          if (FPopup) FPopup->SetIsOpen(false);
        },
        TPostKey{this, CM_CLOSEUP});
}

void TpxComboBox::SetItemIndex(int Value) {
  // The face shows the item whatever the handlers raise.
  const TFinishFirst Finish;
  if (FListBox) FListBox->SetItemIndex(Value);
  // Fires even when the index has not changed.
  OnChange(this);
  RepaintObject(this);
}

void TpxComboBox::SetScrollBarSize(float Value) {
  if (FListBox) FListBox->SetScrollBarSize(Value);
}

void TpxComboBox::Clear() {
  if (FListBox) FListBox->Clear();
}

void TpxComboBox::AddObject(TpxObject* Child) {
  // Only list items and selections go into the list. They are locked exactly while designing; any
  // other child stays the box's own.
  if (FListBox && (As<TpxListBoxItem>(Child) || As<TpxListBoxSelection>(Child))) {
    FListBox->AddObject(Child);
    if (TpxVisualObject* V = Child->AsVisualObject()) V->SetLocked(IsDesigning());
    return;
  }
  inherited::AddObject(Child);
}

void TpxComboBox::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // The list's stored content children are reported as the box's own, which pairs with AddObject
  // routing such children back into the list.
  if (!FListBox || !FListBox->Content()) return;
  TpxContent* C = FListBox->Content();
  for (TpxObject* O : C->Children())
    if (O->Stored()) Proc(O);
}

void TpxComboBox::ParentChanged() {
  inherited::ParentChanged();
  if (FPopup) FPopup->SetParent(Parent());
}

void TpxComboBox::Realign() {
  inherited::Realign();
  // Setting the widths can realign the box again, so the flag stops the recursion; the popup and
  // the list follow the box's width.
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  if (FPopup) FPopup->SetWidth(Width());
  if (FListBox) FListBox->SetWidth(Width());
}

void TpxComboBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  // Without a "content" part in the style, the face draws no item.
  auto* Content = As<TpxContent>(FindResource("content"));
  if (!Content) return;
  Content->OnPaint.Bind(this, &TpxComboBox::PaintSelected);
  if (TpxListBoxItem* Sel = FListBox ? FListBox->GetSelected() : nullptr) Sel->SetWidth(Content->Width());
}

void TpxComboBox::PaintSelected(TObject* Sender, TpxCanvas* Canvas, const TpxRect& R) {
  TpxListBoxItem* Item = FListBox ? FListBox->GetSelected() : nullptr;
  auto* Content = As<TpxObject>(Sender);
  if (!Item || !Content) return;
  // The guard can refuse the draw, and then nothing is painted.
  const TReferenceDraw Draw(Canvas->DrawBudget(), Item);
  if (!Draw) return;
  // The item is sized to the face's rectangle only while it is drawn, and its own size is restored
  // afterwards, also when painting throws. For example, a 180 x 19 item drawn into an 80 x 17 face
  // goes back to 180 x 19.
  const float W = Item->Width(), H = Item->Height();
  Item->SetSizeWithoutRealign(R.Right - R.Left, R.Bottom - R.Top);
  // Drawn as a child of the face, so it takes the box's opacity, not the (perhaps faded) popup's.
  Item->RecalcOpacity();
  try {
    Item->PaintTo(Canvas, R, Content);
  } catch (...) {
    Item->SetSizeWithoutRealign(W, H);
    throw;
  }
  Item->SetSizeWithoutRealign(W, H);
}

void TpxComboBox::DropDown() {
  if (!FPopup || !FListBox) return;
  if (FPopup->IsOpen()) {
    FPopup->SetIsOpen(false);
    return;
  }
  FPopup->SetPlacement(FPlacement);
  FPopup->SetWidth(Width());
  // Height is DropDownCount rows of ItemHeight. If the list reports no item height, each row is
  // the box's height less 4: 8 rows in a 23-high box give 8 * 19 = 152.
  const float H = FListBox->ItemHeight() > 0 ? FListBox->ItemHeight() * static_cast<float>(FDropDownCount)
                                             : static_cast<float>(FDropDownCount) * (Height() - 4);
  FPopup->SetHeight(H);
  FListBox->Restyle();
  FPopup->SetIsOpen(true);
  // Opening can run handlers that free the popup or the list, so both are checked again before the
  // selected item is watched and the list takes focus.
  if (!FPopup || !FListBox) return;
  FWatched = FListBox->GetSelected();
  FListBox->SetFocus();
}

void TpxComboBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) DropDown();
}

void TpxComboBox::DesignClick() {
  inherited::DesignClick();
  if (!FPopup || !FListBox) return;
  // Each design click shows or hides the popup, sizes it as DropDown does and places it just under
  // the box.
  FPopup->SetDesignHide(!FPopup->DesignHide());
  FPopup->SetWidth(Width());
  FPopup->SetHeight(FListBox->ItemHeight() > 0 ? FListBox->ItemHeight() * static_cast<float>(FDropDownCount)
                                               : static_cast<float>(FDropDownCount) * (Height() - 4));
  FPopup->Position()->SetPoint(TpxPoint{Position()->X(), Position()->Y() + Height()});
}

// ---------------------------------------------------------------------------------------------
// TpxStringComboBox

void TpxStringComboBox::Publish(TPublisher<TpxStringComboBox>& c) {
  c.Enum("TextAlign", &TpxStringComboBox::TextAlign, &TpxStringComboBox::SetTextAlign).Default(pnTextAlignCenter);
  c.Float("ItemHeight", &TpxStringComboBox::ItemHeight, &TpxStringComboBox::SetItemHeight);
  c.Object("Items", &TpxStringComboBox::Items, &TpxStringComboBox::SetItems);
  c.Republish("ItemIndex");
}

TpxStringComboBox::TpxStringComboBox(TComponent* AOwner) : TpxComboBox(AOwner) {
  // Every change to the lines goes through LinesChanged.
  FItems.reset(Create<TpxItemLines>());
  FItems->OnChange = [this](TObject*) { LinesChanged(); };
  RenewStyle();
  FResource = "comboboxstyle";
}

void TpxStringComboBox::SetItemHeight(float Value) {
  if (FItemHeight == Value) return;
  FItemHeight = Value;
  RebuildItems();
}

void TpxStringComboBox::SetTextAlign(TpxTextAlign Value) {
  if (FTextAlign == Value) return;
  FTextAlign = Value;
  // RebuildItems would return at once while loading in any case.
  if (!IsLoading()) RebuildItems();
}

void TpxStringComboBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  RebuildItems();
}

void TpxStringComboBox::LinesChanged() {
  int Index = 0;
  // A rebuild closes an open list, whose selected item it frees.
  const bool Open = FPopup && FPopup->IsOpen();
  // Loading, destruction, a missing list or an open list all force a full rebuild. Otherwise the
  // lines report which change they made and at which Index.
  const TpxItemLines::TLineChange Change = IsLoading() || IsDestroying() || !FListBox || Open
                                               ? TpxItemLines::lcOther
                                               : FItems->ChangeFor(FListBox, Index);
  if (Change == TpxItemLines::lcOther) return RebuildItems();
  // As a rebuild leaves it: no item that goes moves it, and it lies on the last item at most.
  const int Selected = std::exchange(FListBox->FItemIndex, -1);
  ApplyLineChange(Change, Index, this, FListBox, FItems.get(), FItemHeight, "comboboxtextstyle", FTextAlign);
  const int Count = FListBox->GetCount();
  FListBox->FItemIndex = Selected >= Count ? Count - 1 : Selected;
}

void TpxStringComboBox::RebuildItems() {
  if (IsLoading() || IsDestroying() || !FItems || !FListBox) return;
  // Repaints are held while every item is replaced.
  WithRepaintSuspended(FScene, [this] {
    const int Index = FListBox->ItemIndex();
    // The index is cleared before Clear so that freeing the items leaves it alone, then restored
    // and clamped as in LinesChanged.
    FListBox->FItemIndex = -1;
    Clear();
    AddTextItems(this, FItems.get(), FItemHeight, "comboboxtextstyle", FTextAlign);
    Realign();
    const int Count = FListBox->GetCount();
    FListBox->FItemIndex = Index >= Count ? Count - 1 : Index;
  });
}

// ---------------------------------------------------------------------------------------------
// HUD variants

TpxHudComboBox::TpxHudComboBox(TComponent* AOwner) : TpxComboBox(AOwner) {
  // The base constructor has already made the list, so its style resource can be set here.
  FListBox->SetResource("hudcombolistboxstyle");
}

TpxHudStringComboBox::TpxHudStringComboBox(TComponent* AOwner) : TpxStringComboBox(AOwner) {
  RenewStyle();
  FResource = "hudcomboboxstyle";
  FListBox->SetResource("hudcombolistboxstyle");
}
