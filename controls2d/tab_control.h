// The tab control: a row of tabs along the top and, below it, the page of the selected tab.
#pragma once

#include "controls2d/text_control.h"

class TpxTabItem : public TpxTextControl {
  DECLARE_PUBLISHED(TpxTabItem, TpxTextControl)
 public:
  explicit TpxTabItem(TComponent* AOwner);

  // The number among the visible tabs, written by the tab control's layout.
  int Index() const { return FIndex; }
  TpxVisualObject* Layout() const { return FLayout; }
  void SetLayout(TpxVisualObject* Value) { FLayout = Value; }
  bool IsSelected() const { return FIsSelected; }
  // Runs the "IsSelected" triggers also when the value is unchanged.
  void SetIsSelected(bool Value);

  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void Realign() override;
  void DesignSelect() override;
  void DesignInsert() override;

 protected:
  void ApplyStyleParts() override;

 private:
  friend class TpxTabControl;
  int FIndex = 0;
  TWeak<TpxVisualObject> FLayout;  // nil once the layout goes
  bool FIsSelected = false;
  bool FAligning = false;
};

class TpxTabControl : public TpxControl {
  DECLARE_PUBLISHED(TpxTabControl, TpxControl)
 public:
  explicit TpxTabControl(TComponent* AOwner);

  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  // The visible tab numbered Index, or nil.
  TpxTabItem* GetTabItem(int Index) const;

  std::string ItemClass() const override { return "TpxTabItem"; }
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void Realign() override;

  TNotifyEvent OnChange;

 protected:
  void ApplyStyleParts() override;

 private:
  int FItemIndex = -1;
  bool FAligning = false;
};

class TpxHudTabControl : public TpxTabControl {
  DECLARE_CLASS(TpxHudTabControl, TpxTabControl)
 public:
  using TpxTabControl::TpxTabControl;
  std::string ItemClass() const override { return "TpxHudTabItem"; }
};

class TpxHudTabItem : public TpxTabItem {
  DECLARE_CLASS(TpxHudTabItem, TpxTabItem)
 public:
  using TpxTabItem::TpxTabItem;
};
