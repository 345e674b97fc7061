/*
 * Keeps a tree of menu items under an invisible root item that each menu owns, finds items by
 * shortcut or by caption, and turns captions and shortcuts into display text. Insert and Remove
 * keep each item's FParent in step with its parent's list, and only the root's FMenu is set, so
 * any item reaches its menu by walking up its parents. A popup either takes a scripted answer from
 * the dialog script and posts the chosen item's click to the event loop, or has the widget set
 * show it.
 */
#include "host/menus.h"

#include <algorithm>

#include "host/delivery.h"
#include "host/dialogs.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/lists.h"
#include "host/widgetset.h"

// ---------------------------------------------------------------------------------------------
// TMenuItem

void TMenuItem::Publish(TPublisher<TMenuItem>& c) {
  c.String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  c.Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  c.Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  c.Int("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0);
  c.Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  c.Event("OnClick", &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Sub-items go first, then the item leaves its parent's list so that list never holds a freed
// pointer.
TMenuItem::~TMenuItem() {
  Clear();
  if (FParent) FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  // Detaching first means an item is never in two lists; when it is moved within the same parent
  // the index is clamped to the shortened list, so moving item 0 of 3 to index 3 puts it at index
  // 2.
  if (Item->FParent) Item->FParent->Remove(Item);
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  if (TMenu* M = GetParentMenu()) M->Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
  // Clear removes from the back, which the search from both ends finds at its first step.
  const int I = ListFindFromBothEnds(Count(), [&](int K) { return FItems[static_cast<size_t>(K)] == Item; });
  if (I < 0) return;
  FItems.erase(FItems.begin() + I);
  Item->FParent = nullptr;
  // A menu being destroyed is not told, so no bar is rebuilt for it.
  if (TMenu* M = GetParentMenu(); M && !M->IsDestroying()) M->Changed();
}

void TMenuItem::Clear() {
  while (!FItems.empty()) {
    // Removing before Free clears FParent, so the freed item's destructor does not remove it a
    // second time.
    TMenuItem* I = FItems.back();
    Remove(I);
    Free(I);
  }
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* I = this;
  while (I->FParent) I = I->FParent;
  // An item whose topmost ancestor is not a menu's root reads nil here, since only the root
  // carries FMenu.
  return I->FMenu;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  TDelivery Clicked;  // a click is a delivery: its handler may free the menu and its owner
  OnClick(this);
}

// The root is invisible, so its direct sub-items name the menu as their parent component.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Any other kind of parent, or nil, leaves the item where it is.
  if (auto* M = As<TMenu>(Value))
    M->Items()->Add(this);
  else if (auto* I = As<TMenuItem>(Value))
    I->Add(this);
}

void TMenuItem::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  (void)Root;
  for (TMenuItem* I : FItems) Proc(I);
}

// ---------------------------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(Create<TMenuItem>(nullptr)) { FItems->FMenu = this; }

TMenuItem* TMenu::FindItem(TShortCut ShortCut) const {
  std::vector<const TMenuItem*> Stack{FItems.get()};
  while (!Stack.empty()) {
    const TMenuItem* I = Stack.back();
    Stack.pop_back();
    for (int K = I->Count() - 1; K >= 0; --K) {
      TMenuItem* C = I->Items(K);
      if (!C->Visible() || !C->Enabled()) continue;
      if (C->ShortCut() == ShortCut) return C;
      Stack.push_back(C);
    }
  }
  return nullptr;
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  FItems->GetChildren(Proc, Root);
}

void TMainMenu::Changed() {
  for (int I = 0; I < Screen->FormCount(); ++I) {
    TCustomForm* F = Screen->Forms(I);
    // Forms that have no window handle yet are skipped.
    if (F->Menu() == this && F->HandleAllocated()) F->Handle()->SetMenu(this);
  }
}

// ---------------------------------------------------------------------------------------------
// TPopupMenu

void TPopupMenu::Publish(TPublisher<TPopupMenu>& c) { c.Event("OnPopup", &TPopupMenu::OnPopup); }

namespace {
// Depth first in item order, comparing without access-key marks, so "&Open" matches "Open"; hidden
// and disabled items count too.
TMenuItem* FindByCaption(TMenuItem* Root, const std::string& Caption) {
  for (int I = 0; I < Root->Count(); ++I) {
    TMenuItem* C = Root->Items(I);
    if (StripHotkey(C->Caption()) == Caption) return C;
    if (TMenuItem* Sub = FindByCaption(C, Caption)) return Sub;
  }
  return nullptr;
}
}  // namespace

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  OnPopup(this);
  TDialogAnswer A;
  if (DialogScript().Take(TDialogAnswer::akMenuItem, A)) {
    if (A.Kind == TDialogAnswer::akCancel) return;
    TMenuItem* Item = FindByCaption(Items(), A.Text);
    if (!Item) throw EInvalidOperation("The popup menu has no item \"" + A.Text + "\"");
    // As a real menu does: the click comes from the event loop, after Popup returned.
    EventLoop().Post([Link = TWeak<TMenuItem>(Item)] {
      if (Link) Link->Click();
    });
    return;
  }
  // Without a scripted answer the widget set shows the menu itself.
  WidgetSet().PopupMenu(this, X, Y);
}

// ---------------------------------------------------------------------------------------------

std::string StripHotkey(const std::string& Caption) {
  std::string R;
  for (size_t I = 0; I < Caption.size(); ++I) {
    // "&&" gives one "&" and a lone "&", even at the end, is dropped: "Save && &Quit" gives "Save
    // & Quit".
    if (Caption[I] != '&') {
      R += Caption[I];
    } else if (I + 1 < Caption.size() && Caption[I + 1] == '&') {
      R += '&';
      ++I;
    }
  }
  return R;
}

namespace {
struct TKeyName {
  uint16_t Key;
  const char* Name;
};
constexpr TKeyName KeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},       {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},     {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},     {VK_RIGHT, "Right"},   {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};
}  // namespace

std::string ShortCutToText(TShortCut ShortCut) {
  // The low byte is the key; the modifier bits are tested on the whole value below.
  const uint16_t Key = ShortCut & 0xFF;
  if (Key == 0) return std::string();
  std::string Name;
  for (const TKeyName& K : KeyNames)
    if (K.Key == Key) Name = K.Name;
  if (Name.empty()) {
    // Digits and letters name themselves, function keys are counted from VK_F1 (VK_F1 + 4 gives
    // "F5"), and any other key gives empty text even with modifiers.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
      Name = std::string(1, static_cast<char>(Key));
    else if (Key >= VK_F1 && Key < VK_F1 + 24)
      Name = "F" + std::to_string(Key - VK_F1 + 1);
    else
      return std::string();
  }
  std::string R;
  // Modifiers always come in the order Shift, Ctrl, Alt: Shift and Ctrl with S give
  // "Shift+Ctrl+S".
  if (ShortCut & scShift) R += "Shift+";
  if (ShortCut & scCtrl) R += "Ctrl+";
  if (ShortCut & scAlt) R += "Alt+";
  return R + Name;
}
