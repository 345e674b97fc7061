// The tree view: expandable items stacked in a scrolled content, every level indented under its
// parent's header, and a highlight over the header of the selected item.
#pragma once

#include "controls2d/expanders.h"
#include "controls2d/range_controls.h"

class TpxTreeView;

// An expander whose content holds the child items.
class TpxTreeViewItem : public TpxExpander {
  DECLARE_CLASS(TpxTreeViewItem, TpxExpander)
 public:
  explicit TpxTreeViewItem(TComponent* AOwner);

  TpxTreeView* GetTreeView() const;
  TpxTreeViewItem* GetParentItem() const;
  // Child items in content order.
  int GetCount() const;
  TpxTreeViewItem* GetItem(int Index) const;
  // X and Y in the item's coordinates: the deepest child item under the point, or nil.
  TpxTreeViewItem* ItemAt(float X, float Y);

  void SetIsExpanded(bool Value) override;
  void Realign() override;
  void DesignSelect() override;
  void DesignInsert() override;
  std::string ItemClass() const override { return ClassName(); }

 private:
  bool FItemAligning = false;
};

// The highlight over the selected item's header.
class TpxTreeViewSelection : public TpxControl {
  DECLARE_CLASS(TpxTreeViewSelection, TpxControl)
 public:
  explicit TpxTreeViewSelection(TComponent* AOwner);
  void PaintChildren() override;
};

// The holder of the top-level items. A new item makes only its own subtree's cached areas stale, not
// those of the whole tree, so filling a large tree stays linear. It counts its items, so that the tree's
// count costs no walk, and finds the item at an index by its place while the children that are no items
// (the highlight) stand before them all.
class TpxTreeViewContent : public TpxContent {
  DECLARE_CLASS(TpxTreeViewContent, TpxContent)
 public:
  using TpxContent::TpxContent;
  int ItemCount() const { return FItemCount; }
  // The Index-th item in content order; nil outside 0 .. ItemCount - 1.
  TpxTreeViewItem* Item(int Index) const;
  void RemoveObject(TpxObject* Child) override;
  void DeleteChildren() override;
  // While none of its children is aligned, the tree lays out later, as for an item added.
  void ChildSentToBack() override;

 protected:
  void ChildAdded(TpxObject* Child) override;

 private:
  int FItemCount = 0;
};

class TpxTreeView : public TpxControl {
  DECLARE_PUBLISHED(TpxTreeView, TpxControl)
 public:
  explicit TpxTreeView(TComponent* AOwner);
  ~TpxTreeView() override;

  float ItemHeight() const { return FItemHeight; }
  void SetItemHeight(float Value);
  bool HideSelectionUnfocused() const { return FHideSelectionUnfocused; }
  void SetHideSelectionUnfocused(bool Value) { FHideSelectionUnfocused = Value; }
  float VScrollBarWidth() const { return FVScrollBar ? FVScrollBar->Width() : 16; }
  void SetVScrollBarWidth(float Value);
  TpxTreeViewItem* Selected() const { return FSelected; }
  virtual void SetSelected(TpxTreeViewItem* Item);
  bool Updating() const { return FUpdating; }

  int GetCount() const;
  // Items are placed by the layout: asking for one makes a layout that is due.
  TpxTreeViewItem* GetItem(int Index) const;
  void Clear();
  // A layout that is due runs first, so that what the update holds back starts from a laid-out tree.
  void BeginUpdate();
  void EndUpdate();
  void CollapseAll();
  // X and Y in the tree's local coordinates.
  TpxTreeViewItem* ItemAt(float X, float Y);
  TpxContent* Content() const { return FContent; }
  // The bar and the highlight as the layout leaves them: asking for them makes a layout that is due.
  TpxScrollBar* VScrollBar() const {
    LayOutIfDue();
    return FVScrollBar;
  }
  TpxTreeViewSelection* Selection() const {
    LayOutIfDue();
    return FSelection;
  }

  virtual void ScrollChange(TObject* Sender);
  void PositionItems();

  std::string ItemClass() const override { return "TpxTreeViewItem"; }
  void AddObject(TpxObject* Child) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) override;
  void EnterFocus() override;
  void KillFocus() override;
  void BeforePaint() override;
  void BeforeDestruction() override;
  void Realign() override;

  TNotifyEvent OnChange;

 protected:
  void ApplyStyleParts() override;

 private:
  friend class TpxTreeViewContent;
  // A top-level item came outside an update: the tree is laid out once for a burst of them, at its next
  // paint, when it is asked for an item, the bar, the highlight or what lies under a point, or when the
  // event loop comes round, whichever is first.
  void LayOutLater();
  void LayOutIfDue() const;
  // The local rectangle less the margins of the "background" part (or the tree's own).
  TpxRect ContentArea();
  // The layout's steps after the inherited one: content, items, bar, highlight.
  void LayOut();
  // Stacks the top-level items in Q, shifted by the bar, and lays the highlight over the selection.
  void PlaceItems(const TpxRect& Q);
  void PlaceSelection();

  bool FMouseSelecting = false;
  TWeak<TpxTreeViewItem> FSelected;  // a selection that goes reads nil, without OnChange
  bool FUpdating = false;
  float FItemHeight = 19;
  bool FHideSelectionUnfocused = true;
  TWeak<TpxTreeViewContent> FContent;
  TWeak<TpxScrollBar> FVScrollBar;
  TWeak<TpxTreeViewSelection> FSelection;
  bool FAligning = false;
  bool FLayoutDue = false;
};
