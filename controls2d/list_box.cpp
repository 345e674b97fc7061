#include "controls2d/list_box.h"

#include "controls2d/combo_boxes.h"
#include "controls2d/control_helpers.h"
#include <algorithm>
#include <cmath>

#include "engine2d/scene_intf.h"
#include "host/eventloop.h"
#include "host/sysutils.h"

namespace {

// The posted layout of a list whose items came outside an update.
constexpr uint32_t CM_LAYOUT = 0xB000 + 91;

// The ancestor of O that is of class T, or nil.
template <class T>
T* AncestorOf(const TpxObject* O) {
  for (TpxObject* A = O->Parent(); A; A = A->Parent())
    if (auto* R = As<T>(A)) return R;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxListBoxItem

void TpxListBoxItem::Publish(TPublisher<TpxListBoxItem>&) {}

TpxListBoxItem::TpxListBoxItem(TComponent* AOwner) : TpxControl(AOwner) {
  TpxListBoxItem::SetHeight(19);
  TpxListBoxItem::SetWidth(19);
  SetHitTest(false);
}

void TpxListBoxItem::BeforeDestruction() {
  TpxListBox* List = GetListBox();
  if (List && !List->IsDestroying()) List->ItemGoes(this);
  inherited::BeforeDestruction();
}

void TpxListBoxItem::SetWidth(float Value) {
  inherited::SetWidth(Value);
  if (TpxListBox* L = GetListBox(); L && !L->FAligning) L->FItemsResized = true;
}

void TpxListBoxItem::SetHeight(float Value) {
  inherited::SetHeight(Value);
  if (TpxListBox* L = GetListBox(); L && !L->FAligning) L->FItemsResized = true;
}

TpxListBox* TpxListBoxItem::GetListBox() const { return AncestorOf<TpxListBox>(this); }

TpxControl* TpxListBoxItem::GetComboBox() const {
  for (TpxObject* A = Parent(); A; A = A->Parent())
    if (auto* Combo = As<TpxComboBox>(A)) return Combo;
  return nullptr;
}

TComponent* TpxListBoxItem::GetParentComponent() const {
  if (TpxControl* C = GetComboBox()) return C;
  if (TpxListBox* L = GetListBox()) return L;
  return inherited::GetParentComponent();
}

void TpxListBoxItem::DesignSelect() {
  inherited::DesignSelect();
  if (TpxControl* C = GetComboBox()) C->DesignClick();
  if (TpxListBox* L = GetListBox()) L->SetItemIndex(FIndex);
}

void TpxListBoxItem::DesignInsert() {
  inherited::DesignInsert();
  if (TpxControl* C = GetComboBox()) C->DesignClick();
}

// ---------------------------------------------------------------------------------------------
// TpxListBoxSelection

void TpxListBoxSelection::Publish(TPublisher<TpxListBoxSelection>&) {}

TpxListBoxSelection::TpxListBoxSelection(TComponent* AOwner) : TpxControl(AOwner) { SetHitTest(false); }

void TpxListBoxSelection::PaintChildren() {
  if (IsDesigning()) return;
  inherited::PaintChildren();
}

// ---------------------------------------------------------------------------------------------
// TpxListBoxContent

void TpxListBoxContent::ChildAdded(TpxObject* Child) {
  if (As<TpxListBoxItem>(Child)) {
    ++FItemCount;
    FNumbersInRange = false;
  }
  inherited::ChildAdded(Child);
}

void TpxListBoxContent::RemoveObject(TpxObject* Child) {
  if (auto* It = As<TpxListBoxItem>(Child); It && Child->Parent() == this) {
    --FItemCount;
    if (It->Index() != FItemCount) FNumbersInRange = false;
  }
  inherited::RemoveObject(Child);
}

void TpxListBoxContent::ChildSentToBack() {
  // The content's own layout would place nothing: only the list's rows change.
  auto* List = As<TpxListBox>(Parent());
  if (!List || HasAlignedChildren()) return inherited::ChildSentToBack();
  List->LayOutLater();
}

void TpxListBoxContent::DeleteChildren() {
  FItemCount = 0;
  FNumbersInRange = true;
  inherited::DeleteChildren();
}

// ---------------------------------------------------------------------------------------------
// TpxListBox

void TpxListBox::Publish(TPublisher<TpxListBox>& c) {
  c.Bool("DisableMouseWheel", &TpxListBox::DisableMouseWheel, &TpxListBox::SetDisableMouseWheel);
  c.Int("Columns", &TpxListBox::Columns, &TpxListBox::SetColumns).Default(1);
  c.Bool("HideSelectionUnfocused", &TpxListBox::HideSelectionUnfocused, &TpxListBox::SetHideSelectionUnfocused)
      .Default(true);
  c.Float("ScrollBarSize", &TpxListBox::ScrollBarSize, &TpxListBox::SetScrollBarSize);
  c.Int("ItemIndex", &TpxListBox::ItemIndex, &TpxListBox::SetItemIndex);
  c.Float("ItemWidth", &TpxListBox::ItemWidth, &TpxListBox::SetItemWidth);
  c.Float("ItemHeight", &TpxListBox::ItemHeight, &TpxListBox::SetItemHeight);
  c.Event("OnChange", &TpxListBox::OnChange);
}

TpxListBox::TpxListBox(TComponent* AOwner) : TpxControl(AOwner) {
  SetCanFocused(true);
  FAutoCapture = true;
  SetWidth(100);
  SetHeight(100);
  FContent = AddOwnPart<TpxListBoxContent>(this);
  FContent->SetClipChildren(true);
  FContent->SetHitTest(false);
}

TpxListBox::~TpxListBox() = default;

void TpxListBox::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (TEventLoopBackend* L = GetEventLoopBackend()) L->RemovePosted(TPostKey{this, CM_LAYOUT});
}

int TpxListBox::GetCount() const { return FContent ? FContent->ItemCount() : 0; }

TpxListBoxItem* TpxListBox::GetItem(int Index) const {
  if (!FContent) return nullptr;
  if (TpxListBoxItem* It = const_cast<TpxListBox*>(this)->SettleEnd(Index)) return It;
  LayOutIfDue();
  // A layout numbers the items in content order, so the item numbered Index usually stands at that
  // place, and then no earlier one carries the number: a long list finds it without a walk.
  if (auto* It = As<TpxListBoxItem>(FContent->GetChild(Index)); It && It->Index() == Index) return It;
  // Numbers in range: none past the end.
  if ((Index < 0 || Index >= GetCount()) && FContent->NumbersInRange()) return nullptr;
  for (TpxListBoxItem* It : FContent->ChildrenOf<TpxListBoxItem>())
    if (It->Index() == Index) return It;
  return nullptr;
}

TpxListBoxItem* TpxListBox::ItemAt(float X, float Y) {
  LayOutIfDue();
  const TpxPoint P = LocalToAbsolute(TpxPoint{X, Y});
  if (FContent)
    for (TpxListBoxItem* It : FContent->ChildrenOf<TpxListBoxItem>())
      if (It->PointInObject(P.X, P.Y)) return It;
  return nullptr;
}

TpxRect TpxListBox::GetContentRect() {
  TpxRect R{0, 0, Width(), Height()};
  TpxObject* Bg = FindPart("background");
  TpxVisualObject* V = Bg ? Bg->AsVisualObject() : nullptr;
  return (V ? V : this)->Margins()->MarginRect(R);
}

TpxListBoxSelection* TpxListBox::GetSelectionPart() {
  LayOutIfDue();
  return As<TpxListBoxSelection>(FindPart("selection"));
}

TpxScrollBar* TpxListBox::GetVScrollBar() {
  LayOutIfDue();
  return As<TpxScrollBar>(FindPart("vscrollbar"));
}

TpxObject* TpxListBox::FindPart(std::string_view Name) const {
  for (TpxObject* C : Children())
    if (C != FContent) {
      if (SameText(C->ResourceName(), Name)) return C;
      if (TpxObject* F = C->FindResource(Name)) return F;
    }
  return nullptr;
}

void TpxListBox::AddObject(TpxObject* Child) {
  if (FContent && (As<TpxListBoxItem>(Child) || As<TpxListBoxSelection>(Child))) {
    FContent->AddObject(Child);
    LayOutLater();
    return;
  }
  inherited::AddObject(Child);
}

void TpxListBox::ItemGoes(TpxListBoxItem* Item) {
  TpxObject* From = Item->Parent();
  TDue Why = dueAll;
  // A one-column list of items only, numbered and placed by the last layout.
  if (From == FContent && FColumns == 1 && FItemWidth == 0 && !Is<TpxHorzListBox>() &&
      FContent->GetChildrenCount() == GetCount()) {
    if (Item->Place() == 0)
      Why = dueFirstGone;
    else if (Item->Place() == FContent->GetChildrenCount() - 1)
      Why = dueLastGone;
  }
  From->RemoveObject(Item);
  if (From == FContent)
    LayOutLater(Why);
  else
    Realign();
  if (ItemIndex() >= GetCount()) SetItemIndex(GetCount() - 1);
}

TpxListBoxItem* TpxListBox::SettleEnd(int Index) {
  if (!FLayoutDue || FDue == dueAll || FItemsResized || FUpdateCount > 0 || FAligning || IsDestroying() || !FContent)
    return nullptr;
  const int Count = FContent->GetChildrenCount();
  const bool First = FDue == dueFirstGone;
  if (Count == 0 || Count != GetCount() || Index != (First ? 0 : Count - 1)) return nullptr;
  auto* It = static_cast<TpxListBoxItem*>(FContent->GetChild(Index));
  auto* Bar = As<TpxScrollBar>(FindPart("vscrollbar"));
  const bool BarShown = Bar && Bar->Visible();
  // The layout's measures: a row's extent, and the room the rows outgrow when the bar shows.
  auto Extent = [this](TpxListBoxItem* I) {
    TpxBounds* P = I->Padding();
    return P->Top() + (FItemHeight != 0 ? FItemHeight : I->Height()) + P->Bottom();
  };
  TpxRect R = GetContentRect();
  const float Room = R.Bottom - R.Top;
  bool Outgrow = false;
  // Whether rows that end at Total leave the bar's value past their last start, so that the layout moves
  // the value back, and every row with it.
  auto ValueMoves = [&](float Total) { return BarShown && Total - Room < Bar->Value(); };
  if (First) {
    // The rows from the front until they outgrow the room by the bar's value at least, or all of them; a
    // long walk is the layout's.
    float Sum = 0;
    int K = 0;
    auto Enough = [&] { return Sum > Room && !ValueMoves(Sum); };
    for (; K < Count && K < 256 && !Enough(); ++K) Sum += Extent(static_cast<TpxListBoxItem*>(FContent->GetChild(K)));
    if (!Enough() && (K < Count || ValueMoves(Sum))) return nullptr;
    Outgrow = Sum > Room;
  } else {
    // The rows before the last stay where the last layout put them, and the last ends them.
    if (BarShown ? Bar->Value() != FPlacedScroll : FPlacedScroll != 0) return nullptr;
    const float End = It->Position()->Y() - It->Padding()->Top() + FPlacedScroll + Extent(It);
    if (std::fabs(End - Room) < 0.01f || ValueMoves(End)) return nullptr;
    Outgrow = End > Room;
  }
  // The bar that comes or goes changes every row's width: the whole layout.
  if (Bar && Outgrow != BarShown) return nullptr;
  TFlagGuard Guard(FAligning);
  // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): BarShown holds only with a bar, and nothing here sets either again
  if (BarShown) R.Right = Bar->Position()->X();
  const float W = (R.Right - R.Left) / static_cast<float>(FColumns);
  if (FItemHeight != 0) It->SetBounds(It->Position()->X(), It->Position()->Y(), It->Width(), FItemHeight);
  const float E = Extent(It);
  It->SetHeight(E - It->Padding()->Top() - It->Padding()->Bottom());
  const float Y = First ? It->Padding()->Top() - (BarShown ? Bar->Value() : 0) : It->Position()->Y();
  It->SetBounds(0.0f * W + It->Padding()->Left(), Y, W, It->Height());
  It->SetIndex(Index);
  PlaceSelected(It, Index);
  return It;
}

void TpxListBox::LayOutLater(TDue Why) {
  // Inside an update, EndUpdate lays out.
  if (FUpdateCount > 0) return;
  if (FLayoutDue) {
    if (FDue != Why) FDue = dueAll;
    return;
  }
  FLayoutDue = true;
  FDue = Why;
  RepaintObject(this);
  if (TEventLoopBackend* L = GetEventLoopBackend()) L->Post([this] { LayOutIfDue(); }, TPostKey{this, CM_LAYOUT});
}

void TpxListBox::LayOutIfDue() const {
  // A layout that runs already places every item there is.
  if (FLayoutDue && FUpdateCount == 0 && !FAligning && !IsDestroying()) const_cast<TpxListBox*>(this)->Realign();
}

void TpxListBox::BeforePaint() {
  inherited::BeforePaint();
  LayOutIfDue();
}

void TpxListBox::FreeItems() {
  if (FContent)
    for (TpxObject* C : FContent->ChildrenBackwards())
      if (auto* It = As<TpxListBoxItem>(C)) Free(It);
}

void TpxListBox::Clear() {
  BeginUpdate();
  FreeItems();
  // Items added in the same update start at the top, not where the old ones were scrolled to.
  if (TpxScrollBar* Bar = GetVScrollBar()) Bar->SetValue(Bar->Min());
  EndUpdate();
}

void TpxListBox::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) Realign();
}

void TpxListBox::SetColumns(int Value) {
  if (FColumns == Value) return;
  FColumns = Value <= 0 ? 1 : Value;
  Realign();
}

void TpxListBox::SetItemWidth(float Value) {
  if (FItemWidth == Value) return;
  FItemWidth = Value;
  Realign();
}

void TpxListBox::SetItemHeight(float Value) {
  if (FItemHeight == Value) return;
  FItemHeight = Value;
  Realign();
}

void TpxListBox::SetScrollBarSize(float Value) {
  FScrollBarSize = Value < 1 ? 1 : Value;
  if (TpxScrollBar* B = GetVScrollBar()) {
    B->SetWidth(FScrollBarSize);
    if (!IsLoading()) Realign();
  }
}

void TpxListBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  if (TpxScrollBar* B = GetVScrollBar()) {
    // Inside an update the rows wait for EndUpdate's layout, which places them at the bar's value then.
    // A layout under way places them at the new value itself.
    B->OnChange = [this](TObject*) {
      if (FUpdateCount > 0)
        FScrollHeld = true;
      else if (!FAligning)
        PositionItems();
    };
    if (Is<TpxHorzListBox>()) {
      B->SetOrientation(pnHorizontal);
      B->SetHeight(FScrollBarSize);
    } else {
      B->SetOrientation(pnVertical);
      B->SetWidth(FScrollBarSize);
    }
    B->SetLocked(true);
  }
  Realign();
}

void TpxListBox::PlaceSelection(TpxListBoxItem* Item, bool Visible) {
  TpxListBoxSelection* S = GetSelectionPart();
  if (!S) return;
  S->SetVisible(Visible);
  RepaintObject(S);
  if (Item) {
    const TpxPoint P = ItemPlace(Item);
    S->SetBounds(P.X + FContent->Position()->X(), P.Y + FContent->Position()->Y(), Item->Width(), Item->Height());
  }
}

void TpxListBox::HideSelection() {
  if (TpxListBoxSelection* S = GetSelectionPart()) {
    S->SetVisible(false);
    S->SetHeight(1);
  }
}

void TpxListBox::Realign() {
  if (FUpdateCount > 0) return;
  LayoutVertical();
}


// The groups are the rows of the vertical list and the columns of the horizontal one: group G holds the
// content children C * G .. C * G + C - 1.
template <class F>
void TpxListBox::ForGroup(int Group, F&& Visit) {
  const int Count = FContent->GetChildrenCount();
  for (int K = 0; K < FColumns && Group * FColumns + K < Count; ++K)
    if (auto* It = As<TpxListBoxItem>(FContent->GetChild(Group * FColumns + K))) Visit(It, K);
}

int TpxListBox::GroupCount() const {
  const int Count = FContent->GetChildrenCount();
  return Count == 0 ? 0 : (Count - 1) / FColumns + 1;
}

float TpxListBox::GroupExtent(int Group, bool Horizontal) {
  float E = 0;
  ForGroup(Group, [&](TpxListBoxItem* It, int) {
    TpxBounds* P = It->Padding();
    E = std::max(E, Horizontal ? P->Left() + It->Width() + P->Right() : P->Top() + It->Height() + P->Bottom());
  });
  return E;
}

float TpxListBox::EqualizeGroups(bool Horizontal) {
  float Total = 0;
  for (int G = 0; G < GroupCount(); ++G) {
    const float E = GroupExtent(G, Horizontal);
    ForGroup(G, [&](TpxListBoxItem* It, int) {
      TpxBounds* P = It->Padding();
      if (Horizontal)
        It->SetWidth(E - P->Left() - P->Right());
      else
        It->SetHeight(E - P->Top() - P->Bottom());
    });
    Total += E;
  }
  return Total;
}

void TpxListBox::FitBar(TpxScrollBar* Bar, TpxRect& R, float Total, bool Horizontal) {
  if (!Bar) return;
  const float Room = Horizontal ? R.Right - R.Left : R.Bottom - R.Top;
  // Also while hidden: a list that fits scrolls by nothing.
  Bar->SetContentRange(Bar->Min(), Total, Room);
  Bar->SetVisible(Total > Room);
  if (!Bar->Visible()) return;
  Bar->SetOrientation(Horizontal ? pnHorizontal : pnVertical);
  if (Horizontal)
    Bar->SetHeight(FScrollBarSize);
  else
    Bar->SetWidth(FScrollBarSize);
  if (const int N = GetCount(); N > 0) Bar->SetSmallChange(Total / static_cast<float>(N));
  if (Horizontal) {
    Bar->SetBounds(R.Left, R.Bottom - Bar->Height(), R.Right - R.Left, Bar->Height());
    R.Bottom = Bar->Position()->Y();
  } else {
    Bar->SetBounds(R.Right - Bar->Width(), R.Top, Bar->Width(), R.Bottom - R.Top);
    R.Right = Bar->Position()->X();
  }
}

void TpxListBox::SizeCells() {
  if (FItemWidth == 0 && FItemHeight == 0) return;
  for (TpxVisualObject* C : FContent->VisualChildren())
      C->SetBounds(C->Position()->X(), C->Position()->Y(), FItemWidth != 0 ? FItemWidth : C->Width(),
                   FItemHeight != 0 ? FItemHeight : C->Height());
}

void TpxListBox::PlaceSelected(TpxListBoxItem* It, int N) {
  if (N == FItemIndex && GetSelectionPart()) PlaceSelection(It, FHideSelectionUnfocused ? IsFocused() : true);
}

void TpxListBox::PlaceRows(const TpxRect& R, float Scroll) {
  FPlacedScroll = Scroll;
  FScrollHeld = false;
  const float W = FItemWidth != 0 ? FItemWidth : (R.Right - R.Left) / static_cast<float>(FColumns);
  float Y0 = 0;
  int N = 0;
  for (int Row = 0; Row < GroupCount(); ++Row) {
    ForGroup(Row, [&](TpxListBoxItem* It, int K) {
      It->SetBounds(static_cast<float>(K) * W + It->Padding()->Left(), Y0 + It->Padding()->Top() - Scroll, W,
                    It->Height());
      It->SetIndex(N);
      PlaceSelected(It, N++);
    });
    Y0 += GroupExtent(Row, false);
  }
  FContent->SetNumbersInRange(N == GetCount());
}

void TpxListBox::LayoutVertical() {
  inherited::Realign();
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  TpxRect R = GetContentRect();
  if (!FContent) return;
  FLayoutDue = false;
  FItemsResized = false;
  FContent->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  TpxScrollBar* Bar = GetVScrollBar();
  if (FItemWidth != 0) {
    const float BarW = Bar && Bar->Visible() ? Bar->Width() : 0;
    FColumns = std::max(1, Trunc((R.Right - R.Left - BarW) / FItemWidth));
  }
  SizeCells();
  FitBar(Bar, R, EqualizeGroups(false), false);
  PlaceRows(R, Bar && Bar->Visible() ? Bar->Value() : 0);
  if (FItemIndex < 0 || GetCount() == 0) HideSelection();
}

void TpxListBox::PositionItems() {
  if (!FContent) return;
  WithRepaintSuspended(FScene, [this] {
    TFlagGuard Guard(FAligning);
    TpxRect R = GetContentRect();
    TpxScrollBar* Bar = GetVScrollBar();
    if (Bar && Bar->Visible()) R.Right = Bar->Position()->X();
    PlaceRows(R, Bar ? Bar->Value() : 0);
  });
  RepaintObject(this);
}

void TpxListBox::ScrollIntoView(TpxListBoxItem* Item, bool Horizontal) {
  TpxScrollBar* Bar = GetVScrollBar();
  if (!Item || !FContent || !Bar) return;
  TpxBounds* P = Item->Padding();
  if (Horizontal) {
    const float B = P->Left() + ItemPlace(Item).X + P->Right() + Item->Width();
    if (B > FContent->Width()) Bar->SetValue(B - FContent->Width() + Bar->Value());
    if (const float X = ItemPlace(Item).X; X < 0) Bar->SetValue(X + Bar->Value());
  } else {
    const float B = P->Top() + ItemPlace(Item).Y + P->Bottom() + Item->Height();
    if (B > FContent->Height()) Bar->SetValue(B - FContent->Height() + Bar->Value());
    if (const float Y = ItemPlace(Item).Y; Y < 0) Bar->SetValue(Y + Bar->Value());
  }
}

TpxPoint TpxListBox::ItemPlace(TpxListBoxItem* Item) {
  TpxPoint P{Item->Position()->X(), Item->Position()->Y()};
  if (TpxScrollBar* Bar = GetVScrollBar(); Bar && FScrollHeld)
    (Is<TpxHorzListBox>() ? P.X : P.Y) += FPlacedScroll - Bar->Value();
  return P;
}

void TpxListBox::SetItemIndex(int Value) {
  if (FItemIndex == Value) return;
  if (TpxListBoxItem* Old = GetItem(FItemIndex)) RepaintObject(Old);
  FItemIndex = Value;
  const bool Horizontal = Is<TpxHorzListBox>();
  TpxListBoxItem* Item = GetItem(FItemIndex);
  ScrollIntoView(Item, Horizontal);
  if (FItemIndex >= 0 && GetSelectionPart()) {
    PlaceSelection(Item, Horizontal || !FHideSelectionUnfocused || IsFocused());
    if (Item) RepaintObject(Item);
  } else if (FItemIndex < 0) {
    HideSelection();
  }
  OnChange(GetItem(FItemIndex));
}

void TpxListBox::SelectAt(float X, float Y) {
  if (TpxListBoxItem* It = ItemAt(X, Y)) SetItemIndex(It->Index());
}

void TpxListBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  SelectAt(X, Y);
  FMouseSelecting = true;
}

void TpxListBox::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (Shift.Contains(ssLeft) && FMouseSelecting) SelectAt(X, Y);
}

void TpxListBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FMouseSelecting = false;
}

void TpxListBox::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  inherited::MouseWheel(Shift, WheelDelta, Handled);
  if (FDisableMouseWheel) return;
  TpxScrollBar* Bar = GetVScrollBar();
  if (!Bar || !Bar->Visible()) return;
  Bar->SetValue(Bar->Value() - static_cast<float>(WheelDelta) / 5);
  Handled = true;
}

void TpxListBox::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  const int Count = GetCount();
  if (Count == 0) return;
  switch (Key) {
    case VkEnd: SetItemIndex(Count - FColumns); break;
    case VkHome: SetItemIndex(0); break;
    case VkLeft:
      if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
      break;
    case VkUp:
      if (FItemIndex >= 1) {
        SetItemIndex(FItemIndex - FColumns);
        if (FItemIndex < 0) SetItemIndex(0);
      }
      break;
    case VkRight:
      if (FItemIndex < Count - 1) SetItemIndex(FItemIndex + 1);
      break;
    case VkDown:
      if (FItemIndex < Count - 1) {
        SetItemIndex(FItemIndex + FColumns);
        if (FItemIndex > Count - 1) SetItemIndex(Count - 1);
      }
      break;
    default: return;
  }
  Key = 0;
}

void TpxListBox::EnterFocus() {
  inherited::EnterFocus();
  if (FHideSelectionUnfocused && FItemIndex >= 0)
    if (TpxListBoxSelection* S = GetSelectionPart()) S->SetVisible(true);
}

void TpxListBox::KillFocus() {
  inherited::KillFocus();
  if (FHideSelectionUnfocused)
    if (TpxListBoxSelection* S = GetSelectionPart()) S->SetVisible(false);
}

// ---------------------------------------------------------------------------------------------
// TpxHorzListBox

TpxHorzListBox::TpxHorzListBox(TComponent* AOwner) : TpxListBox(AOwner) {
  RenewStyle();
  FResource = "listboxstyle";
}

void TpxHorzListBox::SetScrollBarSize(float Value) {
  FScrollBarSize = Value < 1 ? 1 : Value;
  if (TpxScrollBar* B = GetVScrollBar()) {
    B->SetHeight(FScrollBarSize);
    if (!IsLoading()) Realign();
  }
}

void TpxHorzListBox::PlaceColumns(const TpxRect& R) {
  TpxScrollBar* Bar = GetVScrollBar();
  const float Scroll = Bar ? Bar->Value() : 0;
  FPlacedScroll = Scroll;
  FScrollHeld = false;
  const float H = FItemHeight != 0 ? FItemHeight : (R.Bottom - R.Top) / static_cast<float>(FColumns);
  float X0 = 0;
  int N = 0;
  for (int G = 0; G < GroupCount(); ++G) {
    ForGroup(G, [&](TpxListBoxItem* It, int K) {
      It->SetBounds(It->Padding()->Left() + X0 - Scroll, static_cast<float>(K) * H + It->Padding()->Top(), It->Width(),
                    H);
      It->SetIndex(N);
      PlaceSelected(It, N++);
    });
    X0 += GroupExtent(G, true);
  }
  FContent->SetNumbersInRange(N == GetCount());
}

void TpxHorzListBox::Realign() {
  if (FUpdateCount > 0) return;
  {
    // The vertical layout without content: only its own aligned children.
    TpxListBoxContent* Saved = FContent;
    FContent = nullptr;
    try {
      LayoutVertical();
    } catch (...) {
      FContent = Saved;
      throw;
    }
    FContent = Saved;
  }
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  TpxRect R = GetContentRect();
  if (!FContent) return;
  FLayoutDue = false;
  FItemsResized = false;
  FContent->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  TpxScrollBar* Bar = GetVScrollBar();
  if (FItemHeight != 0) {
    const float BarH = Bar && Bar->Visible() ? Bar->Height() : 0;
    const int C = Trunc((R.Bottom - R.Top - Padding()->Top() - Padding()->Bottom() - BarH) / FItemHeight);
    FColumns = C <= 0 ? 1 : C;
  }
  SizeCells();
  FitBar(Bar, R, EqualizeGroups(true), true);
  if (FItemIndex > GetCount() - 1) FItemIndex = GetCount() - 1;
  PlaceColumns(R);
  if (FItemIndex < 0 || GetCount() == 0) HideSelection();
}

void TpxHorzListBox::PositionItems() {
  if (!FContent) return;
  TFlagGuard Guard(FAligning);
  TpxRect R = GetContentRect();
  TpxScrollBar* Bar = GetVScrollBar();
  if (Bar && Bar->Visible()) R.Bottom = Bar->Position()->Y();
  PlaceColumns(R);
}

void TpxHorzListBox::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  const int Count = GetCount();
  if (Count == 0) {
    inherited::KeyDown(Key, KeyChar, Shift);
    return;
  }
  switch (Key) {
    case VkEnd: SetItemIndex(Count - FColumns); break;
    case VkHome: SetItemIndex(0); break;
    case VkLeft:
      if (FItemIndex > 0) {
        SetItemIndex(FItemIndex - FColumns);
        if (FItemIndex < 0) SetItemIndex(0);
      }
      break;
    case VkUp:
      if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
      break;
    case VkRight:
      if (FItemIndex < Count - 1) {
        SetItemIndex(FItemIndex + FColumns);
        if (FItemIndex > Count - 1) SetItemIndex(Count - 1);
      }
      break;
    case VkDown:
      if (FItemIndex < Count - 1) SetItemIndex(FItemIndex + 1);
      break;
    default: inherited::KeyDown(Key, KeyChar, Shift); break;
  }
  Key = 0;
}
