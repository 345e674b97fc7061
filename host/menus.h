// Menus: items with captions, shortcuts and click events, the form's menu bar and popup menus. The
// widget set shows them natively; a chosen item's Click runs from the event loop.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/input.h"
#include "host/scoped.h"

class TMenu;

class TMenuItem : public TComponent {
  DECLARE_PUBLISHED(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // "-" is a separator; "&" marks the access key ("&&" is a plain ampersand).
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  // A radio entry shows its check mark as a radio button.
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value) { FRadioItem = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool IsLine() const { return FCaption == "-"; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();
  // The menu the item belongs to, through its parents; nil when none.
  TMenu* GetParentMenu() const;

  virtual void Click();
  TNotifyEvent OnClick;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

 private:
  friend class TMenu;
  std::string FCaption;
  TShortCut FShortCut = 0;
  bool FChecked = false;
  bool FRadioItem = false;
  bool FEnabled = true;
  bool FVisible = true;
  // Sub-items go in and out at either end without moving the others.
  std::deque<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item only
};

class TMenu : public TComponent {
  DECLARE_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  // The invisible root whose sub-items are the menu's entries.
  TMenuItem* Items() const { return FItems.get(); }
  // The item with this shortcut, searched depth first among visible and enabled items; nil when none.
  TMenuItem* FindItem(TShortCut ShortCut) const;
  // The menu's items changed: a shown menu bar is built again.
  virtual void Changed() {}
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

 private:
  TOwned<TMenuItem> FItems;
};

class TMainMenu : public TMenu {
  DECLARE_CLASS(TMainMenu, TMenu)
 public:
  using TMenu::TMenu;
  void Changed() override;
};

class TPopupMenu : public TMenu {
  DECLARE_PUBLISHED(TPopupMenu, TMenu)
 public:
  using TMenu::TMenu;
  // The component the menu was last shown for; nil once it is freed.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  // Shows the menu at the screen point (OnPopup first).
  virtual void Popup(int32_t X, int32_t Y);
  TNotifyEvent OnPopup;

 private:
  TWeak<TComponent> FPopupComponent;
};

// The caption without access-key marks ("&Load..." gives "Load...").
std::string StripHotkey(const std::string& Caption);
// "Ctrl+S", "Shift+Del", ...; empty for 0.
std::string ShortCutToText(TShortCut ShortCut);
