#include "controls2d/tree_view.h"

#include "controls2d/control_helpers.h"
#include "controls2d/layouts.h"
#include "engine2d/scene_intf.h"
#include "host/eventloop.h"

namespace {

// The posted layout of a tree whose items came outside an update.
constexpr uint32_t CM_LAYOUT = 0xB000 + 92;

template <class T>
T* AncestorOf(const TpxObject* O) {
  for (TpxObject* A = O->Parent(); A; A = A->Parent())
    if (auto* R = As<T>(A)) return R;
  return nullptr;
}

// The Index-th tree item among the children of a content, or the count of them with Index -1.
TpxTreeViewItem* NthItem(const TpxContent* Content, int Index, int* Count = nullptr) {
  int N = 0;
  if (Content)
    for (TpxTreeViewItem* It : Content->ChildrenOf<TpxTreeViewItem>()) {
      if (N == Index) return It;
      ++N;
    }
  if (Count) *Count = N;
  return nullptr;
}

float PaddedHeight(TpxVisualObject* O) { return O->Height() + O->Padding()->Top() + O->Padding()->Bottom(); }

// Walks down from a content to the deepest expanded item whose area holds the scene point P; a loop,
// so the depth of a tree costs no stack.
TpxTreeViewItem* DeepestItemAt(TpxContent* Content, const TpxPoint& P) {
  TpxTreeViewItem* Found = nullptr;
  while (Content) {
    TpxTreeViewItem* Hit = nullptr;
    for (TpxTreeViewItem* It : Content->ChildrenOf<TpxTreeViewItem>())
      if (It->Visible() && It->PointInObject(P.X, P.Y)) {
        Hit = It;
        break;
      }
    if (!Hit) break;
    Found = Hit;
    Content = Hit->IsExpanded() ? Hit->Content() : nullptr;
  }
  return Found;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxTreeViewItem

TpxTreeViewItem::TpxTreeViewItem(TComponent* AOwner) : TpxExpander(AOwner) {
  FButton->SetWidth(17);
  FButton->SetHeight(17);
  FButton->SetResource("treeviewexpanderbuttonstyle");
  FContent->Margins()->SetLeft(12);
  FContent->Padding()->SetTop(17);
  SetHeight(17);
  SetHitTest(false);
  SetClipChildren(true);
  SetTextAlign(pnTextAlignNear);
}

TpxTreeView* TpxTreeViewItem::GetTreeView() const { return AncestorOf<TpxTreeView>(this); }

TpxTreeViewItem* TpxTreeViewItem::GetParentItem() const { return AncestorOf<TpxTreeViewItem>(this); }

int TpxTreeViewItem::GetCount() const {
  int N = 0;
  NthItem(FContent, -1, &N);
  return N;
}

TpxTreeViewItem* TpxTreeViewItem::GetItem(int Index) const { return Index < 0 ? nullptr : NthItem(FContent, Index); }

TpxTreeViewItem* TpxTreeViewItem::ItemAt(float X, float Y) {
  return FIsExpanded ? DeepestItemAt(FContent, LocalToAbsolute(TpxPoint{X, Y})) : nullptr;
}

void TpxTreeViewItem::Realign() {
  TpxTreeView* Tree = GetTreeView();
  if ((Tree && Tree->Updating()) || FItemAligning) return;
  // Raised before the expander's layout: the content it sizes would otherwise lay this item out again
  // from inside, and every level would double the work of the one below.
  TFlagGuard Guard(FItemAligning);
  inherited::Realign();
  const float H = Tree ? Tree->ItemHeight() : 19;
  // The item's own look only: a search of the whole item would reach into its children's looks.
  if (TpxVisualObject* Text = StyleObject() ? VisualPart(StyleObject()->FindResource("text")) : nullptr)
    Text->SetHeight(H);
  if (!FContent) return;
  FContent->SetBounds(0, FContent->Padding()->Top(), Width(), 1000);
  const float ContentWidth = FContent->Width();
  float S = 0;
  for (TpxTreeViewItem* C : FContent->ChildrenOf<TpxTreeViewItem>()) {
    // The child gets its final width before it lays itself out, so the placing below does not lay out
    // its subtree a second time (which would double the work at every level).
    const float M = C->Content() ? C->Content()->Margins()->Left() : 0;
    C->SetSizeWithoutRealign(ContentWidth - C->Padding()->Left() - C->Padding()->Right() - M, C->Height());
    C->Realign();
    S += PaddedHeight(C);
  }
  if (FButton) FButton->SetVisible(S > 0);
  float Y0 = 0;
  for (TpxTreeViewItem* C : FContent->ChildrenOf<TpxTreeViewItem>()) {
    const float M = C->Content() ? C->Content()->Margins()->Left() : 0;
    TpxBounds* P = C->Padding();
    C->SetBounds(M + P->Left(), Y0 + P->Top(), ContentWidth - P->Left() - P->Right() - M, C->Height());
    Y0 += PaddedHeight(C);
  }
  if (FIsExpanded && Y0 != 0) {
    SetHeight(Y0 + FContent->Position()->Y());
  } else {
    SetHeight(H);
    FContent->Padding()->SetTop(H);
    if (FButton) {
      FButton->SetWidth(H);
      FButton->SetHeight(H);
    }
  }
}

void TpxTreeViewItem::SetIsExpanded(bool Value) {
  if (FIsExpanded == Value) return;
  TpxTreeView* Tree = GetTreeView();
  if (!Tree) {
    if (Value) {
      // Lays the children out once, so that the expander knows the content's height.
      FIsExpanded = true;
      Realign();
      FIsExpanded = false;
    }
    inherited::SetIsExpanded(Value);
    return;
  }
  // In a tree the tree's layout that follows gives every item its final height: the expander's
  // provisional heights would only lay the children out twice more.
  {
    TFlagGuard Guard(FItemAligning);
    inherited::SetIsExpanded(Value);
  }
  Tree->Realign();
}

void TpxTreeViewItem::DesignSelect() {
  inherited::DesignSelect();
  if (TpxTreeView* Tree = GetTreeView()) Tree->SetSelected(this);
}

void TpxTreeViewItem::DesignInsert() {
  inherited::DesignInsert();
  if (TpxTreeViewItem* P = GetParentItem()) {
    if (!P->IsExpanded()) P->DesignClick();
    P->Realign();
  }
  if (TpxTreeView* Tree = GetTreeView()) Tree->Realign();
}

// ---------------------------------------------------------------------------------------------
// TpxTreeViewSelection

TpxTreeViewSelection::TpxTreeViewSelection(TComponent* AOwner) : TpxControl(AOwner) { SetHitTest(false); }

void TpxTreeViewSelection::PaintChildren() {
  if (IsDesigning()) return;
  inherited::PaintChildren();
}

// ---------------------------------------------------------------------------------------------
// TpxTreeViewContent

TpxTreeViewItem* TpxTreeViewContent::Item(int Index) const {
  if (Index < 0 || Index >= FItemCount) return nullptr;
  const int Others = GetChildrenCount() - FItemCount;
  bool OthersFirst = true;
  for (int I = 0; I < Others && OthersFirst; ++I) OthersFirst = !As<TpxTreeViewItem>(GetChild(I));
  if (OthersFirst) return static_cast<TpxTreeViewItem*>(GetChild(Others + Index));
  return NthItem(this, Index);
}

void TpxTreeViewContent::RemoveObject(TpxObject* Child) {
  if (As<TpxTreeViewItem>(Child) && Child->Parent() == this) --FItemCount;
  inherited::RemoveObject(Child);
}

void TpxTreeViewContent::ChildSentToBack() {
  // The content's own layout would place nothing: only the tree's stack changes.
  auto* Tree = As<TpxTreeView>(Parent());
  if (!Tree || HasAlignedChildren()) return inherited::ChildSentToBack();
  Tree->LayOutLater();
}

void TpxTreeViewContent::DeleteChildren() {
  FItemCount = 0;
  inherited::DeleteChildren();
}

void TpxTreeViewContent::ChildAdded(TpxObject* Child) {
  if (As<TpxTreeViewItem>(Child)) ++FItemCount;
  TpxVisualObject* C = Child->AsVisualObject();
  if (IsLoading() || !C) {
    inherited::ChildAdded(Child);
    return;
  }
  // The siblings' areas do not change with a new sibling: only the child's subtree and this one's.
  C->RecalcUpdateRect();
  LookChanged();
  if (HasEffect()) RepaintObject(this);
  if (C->Align() != vaNone) Realign();
}

// ---------------------------------------------------------------------------------------------
// TpxTreeView

void TpxTreeView::Publish(TPublisher<TpxTreeView>& c) {
  c.Float("ItemHeight", &TpxTreeView::ItemHeight, &TpxTreeView::SetItemHeight);
  c.Bool("HideSelectionUnfocused", &TpxTreeView::HideSelectionUnfocused, &TpxTreeView::SetHideSelectionUnfocused)
      .Default(true);
  c.Float("VScrollBarWidth", &TpxTreeView::VScrollBarWidth, &TpxTreeView::SetVScrollBarWidth);
  c.Event("OnChange", &TpxTreeView::OnChange);
}

TpxTreeView::TpxTreeView(TComponent* AOwner) : TpxControl(AOwner) {
  SetCanFocused(true);
  FAutoCapture = true;
  SetWidth(100);
  SetHeight(100);
  FVScrollBar = AddOwnPart<TpxScrollBar>(this);
  FVScrollBar->OnChange.Bind(this, &TpxTreeView::ScrollChange);
  FVScrollBar->SetOrientation(pnVertical);
  FVScrollBar->SetWidth(16);
  FContent = AddOwnPart<TpxTreeViewContent>(this);
  FContent->SetClipChildren(true);
  FContent->SetHitTest(false);
  // Parented after the content exists, so that it goes into the content.
  FSelection = AddOwnPart<TpxTreeViewSelection>(this);
}

TpxTreeView::~TpxTreeView() = default;

void TpxTreeView::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (TEventLoopBackend* L = GetEventLoopBackend()) L->RemovePosted(TPostKey{this, CM_LAYOUT});
}

int TpxTreeView::GetCount() const { return FContent ? FContent->ItemCount() : 0; }

TpxTreeViewItem* TpxTreeView::GetItem(int Index) const {
  LayOutIfDue();
  return FContent ? FContent->Item(Index) : nullptr;
}

void TpxTreeView::LayOutLater() {
  if (FUpdating || FLayoutDue) return;
  FLayoutDue = true;
  RepaintObject(this);
  if (TEventLoopBackend* L = GetEventLoopBackend()) L->Post([this] { LayOutIfDue(); }, TPostKey{this, CM_LAYOUT});
}

void TpxTreeView::LayOutIfDue() const {
  // A layout that runs already places every item there is.
  if (FLayoutDue && !FUpdating && !FAligning && !IsDestroying()) const_cast<TpxTreeView*>(this)->Realign();
}

void TpxTreeView::BeforePaint() {
  inherited::BeforePaint();
  LayOutIfDue();
}

void TpxTreeView::BeginUpdate() {
  LayOutIfDue();
  FUpdating = true;
}

void TpxTreeView::Clear() {
  if (!FContent) return;
  for (TpxObject* C : FContent->ChildrenBackwards())
    if (auto* It = As<TpxTreeViewItem>(C)) Free(It);
  // Items added in the same update start at the top, not where the old ones were scrolled to.
  if (FVScrollBar) FVScrollBar->SetValue(FVScrollBar->Min());
}

void TpxTreeView::EndUpdate() {
  FUpdating = false;
  Realign();
}

void TpxTreeView::CollapseAll() {
  BeginUpdate();
  if (FContent)
    for (TpxTreeViewItem* It : FContent->ChildrenOf<TpxTreeViewItem>()) It->SetIsExpanded(false);
  EndUpdate();
}

TpxTreeViewItem* TpxTreeView::ItemAt(float X, float Y) {
  LayOutIfDue();
  return DeepestItemAt(FContent, LocalToAbsolute(TpxPoint{X, Y}));
}

void TpxTreeView::AddObject(TpxObject* Child) {
  if (FContent && (As<TpxTreeViewItem>(Child) || As<TpxTreeViewSelection>(Child))) {
    FContent->AddObject(Child);
    LayOutLater();
    return;
  }
  inherited::AddObject(Child);
}

void TpxTreeView::SetItemHeight(float Value) {
  if (FItemHeight == Value) return;
  FItemHeight = Value;
  Realign();
}

void TpxTreeView::SetVScrollBarWidth(float Value) {
  if (!FVScrollBar) return;
  FVScrollBar->SetWidth(Value);
  if (!IsLoading()) Realign();
}

void TpxTreeView::ScrollChange(TObject*) {
  // The layout under way places the items at the new value.
  if (!FAligning) PositionItems();
}

TpxRect TpxTreeView::ContentArea() {
  TpxVisualObject* Bg = VisualPart(FindResource("background"));
  return (Bg ? Bg : this)->Margins()->MarginRect(TpxRect{0, 0, Width(), Height()});
}

void TpxTreeView::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  Realign();
}

void TpxTreeView::Realign() {
  if (FUpdating) return;
  inherited::Realign();
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  FLayoutDue = false;
  // Each item moved would ask for its own repaint: the tree asks once for all, at the end.
  if (WithRepaintSuspended(FScene, [this] { LayOut(); })) RepaintObject(this);
}

void TpxTreeView::LayOut() {
  TpxRect Q = ContentArea();
  if (!FContent) return;
  FContent->SetBounds(Q.Left, Q.Top, Q.Right - Q.Left, Q.Bottom - Q.Top);
  // Each item gets the width it will most likely keep before it lays out its subtree.
  const float Guess = Q.Right - Q.Left - (FVScrollBar && FVScrollBar->Visible() ? FVScrollBar->Width() : 0);
  float T = 0;
  int N = 0;
  for (TpxTreeViewItem* It : FContent->ChildrenOf<TpxTreeViewItem>()) {
    It->SetSizeWithoutRealign(Guess - It->Padding()->Left() - It->Padding()->Right(), It->Height());
    It->Realign();
    T += PaddedHeight(It);
    ++N;
  }
  if (FVScrollBar) {
    const float H = Q.Bottom - Q.Top;
    // Also while hidden: a tree that fits scrolls by nothing.
    FVScrollBar->SetContentRange(FVScrollBar->Min(), T, H);
    FVScrollBar->SetVisible(T > H);
    if (FVScrollBar->Visible()) {
      if (N > 0) FVScrollBar->SetSmallChange(T / static_cast<float>(N));
      FVScrollBar->SetBounds(Q.Right - FVScrollBar->Width(), Q.Top, FVScrollBar->Width(), H);
      Q.Right = FVScrollBar->Position()->X();
    }
  }
  PlaceItems(Q);
}

void TpxTreeView::PlaceItems(const TpxRect& Q) {
  const float V = FVScrollBar && FVScrollBar->Visible() ? FVScrollBar->Value() : 0;
  float Y0 = 0;
  for (TpxTreeViewItem* It : FContent->ChildrenOf<TpxTreeViewItem>()) {
    TpxBounds* P = It->Padding();
    It->SetBounds(P->Left(), Y0 + P->Top() - V, Q.Right - Q.Left - P->Left() - P->Right(), It->Height());
    Y0 += PaddedHeight(It);
  }
  PlaceSelection();
}

void TpxTreeView::PlaceSelection() {
  if (!FSelection) return;
  if (!FSelected) {
    FSelection->SetVisible(false);
    FSelection->SetHeight(1);
    return;
  }
  const TpxPoint P = FContent->AbsoluteToLocal(FSelected->LocalToAbsolute(TpxPoint{0, 0}));
  FSelection->SetBounds(P.X, P.Y, FSelected->Width(), FItemHeight);
  FSelection->SetVisible(FHideSelectionUnfocused ? IsFocused() : true);
}

void TpxTreeView::PositionItems() {
  if (FUpdating || !FContent) return;
  // The layout that is due places the items at the bar's value too.
  if (FLayoutDue && !FAligning) return Realign();
  WithRepaintSuspended(FScene, [this] {
    TFlagGuard Guard(FAligning);
    TpxRect Q = ContentArea();
    if (FVScrollBar && FVScrollBar->Visible()) Q.Right = FVScrollBar->Position()->X();
    PlaceItems(Q);
  });
  RepaintObject(this);
}

void TpxTreeView::SetSelected(TpxTreeViewItem* Item) {
  if (Item == FSelected) return;
  LayOutIfDue();
  if (FSelected) RepaintObject(FSelected);
  FSelected = Item;
  if (FSelected && FContent) {
    // One layout for all the ancestors that open, not one each; none when all are open.
    bool Opens = false;
    for (TpxTreeViewItem* A = FSelected->GetParentItem(); A && !Opens && A->GetTreeView() == this; A = A->GetParentItem())
      Opens = !A->IsExpanded();
    const bool Batch = Opens && !FUpdating;
    if (Batch) BeginUpdate();
    for (TpxTreeViewItem* A = FSelected->GetParentItem(); A && A->GetTreeView() == this; A = A->GetParentItem())
      A->SetIsExpanded(true);
    if (Batch) EndUpdate();
    if (FVScrollBar && FSelected) {
      const TpxPoint P = AbsoluteToLocal(FSelected->LocalToAbsolute(TpxPoint{0, 0}));
      if (P.Y < 0) FVScrollBar->SetValue(P.Y + FVScrollBar->Value());
      const float B = P.Y + FSelected->Padding()->Top() + FSelected->Padding()->Bottom() + FSelected->Height();
      if (B > FContent->Height()) FVScrollBar->SetValue(B - FContent->Height() + FVScrollBar->Value());
    }
    if (FSelection && FSelected) {
      RepaintObject(FSelection);
      PlaceSelection();
    }
  }
  if (FSelected) RepaintObject(FSelected);
  OnChange(this);
}

void TpxTreeView::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  SetSelected(ItemAt(X, Y));
  FMouseSelecting = true;
}

void TpxTreeView::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (Shift.Contains(ssLeft) && FMouseSelecting) SetSelected(ItemAt(X, Y));
}

void TpxTreeView::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FMouseSelecting = false;
}

void TpxTreeView::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  inherited::MouseWheel(Shift, WheelDelta, Handled);
  LayOutIfDue();
  if (!FVScrollBar || !FVScrollBar->Visible()) return;
  FVScrollBar->SetValue(FVScrollBar->Value() - static_cast<float>(WheelDelta) / 5);
  Handled = true;
}

void TpxTreeView::EnterFocus() {
  inherited::EnterFocus();
  if (FHideSelectionUnfocused && FSelection) FSelection->SetVisible(true);
}

void TpxTreeView::KillFocus() {
  inherited::KillFocus();
  if (FHideSelectionUnfocused && FSelection) FSelection->SetVisible(false);
}
