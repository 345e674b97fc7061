/*
 * Lays out a tab control: a row of tab items along the top and, below it, the page that belongs to
 * the selected tab. The control's Realign numbers the visible tabs from 0 and sizes the row to the
 * tallest padded tab. It then places the style object below the row, sets the tabs left to right
 * and shows only the page whose tab number equals ItemIndex. A left click on a tab, or selecting
 * it in the designer, sets ItemIndex. Each tab's own Realign sizes its page to the control's area
 * below the row.
 */
#include "controls2d/tab_control.h"

#include <algorithm>

#include "controls2d/layouts.h"
#include "core/design_core.h"
#include "engine2d/designer.h"
#include "host/scoped.h"

// ---------------------------------------------------------------------------------------------
// TpxTabItem

void TpxTabItem::Publish(TPublisher<TpxTabItem>& c) {
  c.Bool("IsSelected", &TpxTabItem::IsSelected);
  c.Object("Font", &TpxTabItem::Font, &TpxTabItem::SetFont);
  c.Enum("TextAlign", &TpxTabItem::TextAlign, &TpxTabItem::SetTextAlign);
  c.WString("Text", &TpxTabItem::GetText, &TpxTabItem::SetText);
  c.Component("Layout", &TpxTabItem::Layout, &TpxTabItem::SetLayout);
}

TpxTabItem::TpxTabItem(TComponent* AOwner) : TpxTextControl(AOwner) {
  SetHeight(20);
  SetHitTest(true);
}

void TpxTabItem::SetIsSelected(bool Value) {
  // No early return for an unchanged value, so a restyled tab replays its triggers.
  FIsSelected = Value;
  StartTriggerAnimation(this, "IsSelected");
  ApplyTriggerEffect(this, "IsSelected");
}

void TpxTabItem::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  auto* Tabs = As<TpxTabControl>(Parent());
  // After a restyle, the tab's look is taken again from whether its number is the control's
  // ItemIndex.
  SetIsSelected(Tabs && Tabs->ItemIndex() == FIndex);
}

void TpxTabItem::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Only the left button selects a tab.
  if (Button != mbLeft) return;
  if (auto* Tabs = As<TpxTabControl>(Parent())) Tabs->SetItemIndex(FIndex);
}

void TpxTabItem::DesignSelect() {
  inherited::DesignSelect();
  if (auto* Tabs = As<TpxTabControl>(Parent())) Tabs->SetItemIndex(FIndex);
}

void TpxTabItem::DesignInsert() {
  inherited::DesignInsert();
  // A tab that already has a page keeps it.
  if (FLayout) return;
  // The page shares the tab's owner and parent, so it sits in the tab control beside the tabs.
  auto* Page = Create<TpxLayout>(Owner());
  Page->SetParent(Parent());
  if (TpxDesigner* D = Designer()) NameInsertedObject(Page, D->UniqueName(Owner(), Page->ClassName()));
  SetLayout(Page);
}

// Places the page below the row.
void TpxTabItem::Realign() {
  inherited::Realign();
  // FAligning stops a re-entered Realign of this tab from laying its page out a second time.
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  auto* T = As<TpxTabControl>(Parent());
  if (!FLayout || !T) return;
  TpxBounds* M = T->Margins();
  TpxBounds* P = FLayout->Padding();
  // Example with no margins or padding, a 200 by 200 control and a 20-high tab: the page goes to
  // (0,20) and is 200 by 180.
  FLayout->SetBounds(P->Left() + M->Left(), Height() + M->Top() + P->Bottom(),
                     T->Width() - M->Left() - M->Right() - P->Left() - P->Right(),
                     T->Height() - Height() - M->Top() - M->Bottom() - P->Top() - P->Bottom());
}

// ---------------------------------------------------------------------------------------------
// TpxTabControl

void TpxTabControl::Publish(TPublisher<TpxTabControl>& c) {
  // -1 means no tab is selected, so no page is shown.
  c.Int("ItemIndex", &TpxTabControl::ItemIndex, &TpxTabControl::SetItemIndex).Default(-1);
  c.Event("OnChange", &TpxTabControl::OnChange);
}

TpxTabControl::TpxTabControl(TComponent* AOwner) : TpxControl(AOwner) {
  SetCanFocused(true);
  FAutoCapture = true;
  SetClipChildren(true);
  SetWidth(200);
  SetHeight(200);
}

// Hidden tabs keep the number they had, so only the visible ones are asked.
TpxTabItem* TpxTabControl::GetTabItem(int Index) const {
  // -1, or any number past the visible tabs, finds no tab.
  for (TpxTabItem* T : ChildrenOf<TpxTabItem>())
    if (T->Visible() && T->FIndex == Index) return T;
  return nullptr;
}

void TpxTabControl::SetItemIndex(int Value) {
  if (FItemIndex == Value) return;
  // The old tab is looked up before FItemIndex changes, because afterwards its number no longer
  // matches.
  if (TpxTabItem* Old = GetTabItem(FItemIndex)) Old->SetIsSelected(false);
  FItemIndex = Value;
  // Realign comes before selecting the new tab: it numbers the tabs and shows the new page.
  // OnChange fires only for an actual change.
  Realign();
  if (TpxTabItem* New = GetTabItem(FItemIndex)) New->SetIsSelected(true);
  OnChange(this);
}

void TpxTabControl::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  Realign();
}

void TpxTabControl::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  Realign();
}

void TpxTabControl::Realign() {
  inherited::Realign();
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  // The tabs are numbered over a copy: bringing pages to the front reorders the children.
  std::vector<TpxTabItem*> Tabs;
  float Row = 0;
  for (TpxTabItem* T : ChildrenOf<TpxTabItem>())
    if (T->Visible()) {
      // Tabs are numbered from 0 in child order, skipping hidden ones.
      T->FIndex = static_cast<int>(Tabs.size());
      Tabs.push_back(T);
      // Example: tabs 20 high with top and bottom padding of 2 give a row of 24.
      Row = std::max(Row, T->Padding()->Top() + T->Height() + T->Padding()->Bottom());
    }
  if (TpxVisualObject* S = StyleObject() ? StyleObject()->AsVisualObject() : nullptr) {
    TpxBounds* P = S->Padding();
    S->SetAlign(vaNone);
    S->SetBounds(P->Left(), Row + P->Top(), Width() - P->Left() - P->Top(), Height() - Row - P->Top() - P->Bottom());
    // The style object goes to the front before the shown page does, so the page ends up above it.
    S->BringToFront();
  }
  float X0 = 0;
  for (TpxTabItem* T : Tabs) {
    TpxBounds* P = T->Padding();
    T->SetAlign(vaNone);
    // Tabs sit at their top padding and follow each other across the row.
    T->Position()->SetPoint(TpxPoint{X0 + P->Left(), P->Top()});
    if (TpxVisualObject* Page = T->Layout()) {
      Page->SetAlign(vaNone);
      const bool Shown = FItemIndex == T->FIndex;
      Page->SetVisible(Shown);
      // Hidden pages are also hidden in the designer.
      Page->SetDesignHide(!Shown);
      Page->SetClipChildren(true);
      if (Shown) Page->BringToFront();
    }
    // Every tab is stretched to fill the row less its own padding, so tabs of different heights
    // line up.
    T->SetHeight(Row - P->Top() - P->Bottom());
    T->Realign();
    // Example: left padding 3, width 60 and right padding 3 start the next tab 66 further on.
    X0 += P->Left() + T->Width() + P->Right();
  }
}
