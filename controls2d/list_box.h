// List boxes: items laid out in rows of Columns cells (or, in the horizontal list, in columns), one
// selected item highlighted by the style's selection part, and the style's scroll bar.
// Changes inside BeginUpdate / EndUpdate lay out nothing (a move of the bar included); EndUpdate lays the
// list out once. Items added or freed outside an update are laid out together too: at the list's next
// paint, when it is asked for an item, its scroll bar or its highlight, when an update begins, or when the
// event loop comes round, whichever is first. While only items at one end of a one-column list went, the
// item asked for at that end is placed alone, as the layout would place it, and the rest waits: so a list
// freed item by item from its first or its last item costs no layout per item.
#pragma once

#include "controls2d/range_controls.h"
#include "engine2d/control.h"

class TpxListBox;

// A numbered cell of a list; blind to the mouse, so that the list box gets the input.
class TpxListBoxItem : public TpxControl {
  DECLARE_PUBLISHED(TpxListBoxItem, TpxControl)
 public:
  explicit TpxListBoxItem(TComponent* AOwner);
  // Leaves its list first, so that the list lays out and moves its selection back into range.
  void BeforeDestruction() override;
  // A size given outside the list's layout: the list's next layout places every item anew.
  void SetWidth(float Value) override;
  void SetHeight(float Value) override;

  int Index() const { return FIndex; }
  void SetIndex(int Value) { FIndex = Value; }
  TpxListBox* GetListBox() const;
  // The nearest ancestor that is a combo box, or nil.
  TpxControl* GetComboBox() const;

  TComponent* GetParentComponent() const override;
  void DesignSelect() override;
  void DesignInsert() override;

 private:
  int FIndex = 0;
};

// The highlight over the selected item; never drawn in the designer.
class TpxListBoxSelection : public TpxControl {
  DECLARE_PUBLISHED(TpxListBoxSelection, TpxControl)
 public:
  explicit TpxListBoxSelection(TComponent* AOwner);
  void PaintChildren() override;
};

// The holder of a list's items. Items, and the controls on them, take their looks when they are first
// painted, also when a resource is set, so that a long list clones only the looks of the items it shows.
// It also counts its items, so that the removal of each item of a long list costs no count, and knows
// whether their numbers lie below the count, so that a number past the end is known free without a walk.
class TpxListBoxContent : public TpxContent {
  DECLARE_CLASS(TpxListBoxContent, TpxContent)
 public:
  using TpxContent::TpxContent;
  void ApplyStyle() override {}
  bool LooksWaitForPaint() const override { return true; }
  void RemoveObject(TpxObject* Child) override;
  void DeleteChildren() override;
  // While none of its children is aligned, the list lays out later, as for an item added.
  void ChildSentToBack() override;
  int ItemCount() const { return FItemCount; }
  // The items carry the numbers 0 .. ItemCount - 1, each once: set by the layout that numbered them,
  // until an item arrives, or one goes that did not carry the highest number.
  bool NumbersInRange() const { return FNumbersInRange; }
  void SetNumbersInRange(bool Value) { FNumbersInRange = Value; }

 protected:
  void ChildAdded(TpxObject* Child) override;

 private:
  int FItemCount = 0;
  bool FNumbersInRange = true;
};

class TpxListBox : public TpxControl {
  DECLARE_PUBLISHED(TpxListBox, TpxControl)
 public:
  explicit TpxListBox(TComponent* AOwner);
  ~TpxListBox() override;
  void BeforeDestruction() override;

  int ItemIndex() const { return FItemIndex; }
  // Any integer is stored; an index without an item selects nothing.
  virtual void SetItemIndex(int Value);
  bool DisableMouseWheel() const { return FDisableMouseWheel; }
  void SetDisableMouseWheel(bool Value) { FDisableMouseWheel = Value; }
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  bool HideSelectionUnfocused() const { return FHideSelectionUnfocused; }
  void SetHideSelectionUnfocused(bool Value) { FHideSelectionUnfocused = Value; }
  float ScrollBarSize() const { return FScrollBarSize; }
  virtual void SetScrollBarSize(float Value);
  float ItemWidth() const { return FItemWidth; }
  void SetItemWidth(float Value);
  float ItemHeight() const { return FItemHeight; }
  void SetItemHeight(float Value);

  int GetCount() const;
  // Items are numbered by the layout: asking for one makes a layout that is due.
  TpxListBoxItem* GetItem(int Index) const;
  TpxListBoxItem* GetSelected() const { return GetItem(FItemIndex); }
  // X and Y in the list's local coordinates.
  TpxListBoxItem* ItemAt(float X, float Y);
  TpxRect GetContentRect();
  // The highlight as the layout leaves it: asking for it makes a layout that is due.
  TpxListBoxSelection* GetSelectionPart();
  TpxScrollBar* GetVScrollBar();
  TpxContent* Content() const { return FContent; }

  // Places the items for the scroll bar's value, without changing sizes.
  virtual void PositionItems();
  // Frees every item and scrolls to the top.
  virtual void Clear();
  // A layout that is due runs first: inside the update the items keep the numbers it gives them.
  virtual void BeginUpdate() {
    LayOutIfDue();
    ++FUpdateCount;
  }
  virtual void EndUpdate();

  std::string ItemClass() const override { return "TpxListBoxItem"; }
  // Items and selections go into the content; anything else is the list's own child.
  void AddObject(TpxObject* Child) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void EnterFocus() override;
  void KillFocus() override;
  void BeforePaint() override;
  void Realign() override;

  TNotifyEvent OnChange;

 protected:
  friend class TpxListBoxItem;
  friend class TpxListBoxContent;
  // What a layout that is due has to place anew: items went only from the front, or only from the back,
  // of a one-column list of items (the other items keep their rows), or anything else changed.
  enum TDue : uint8_t { dueAll, dueFirstGone, dueLastGone };
  void ApplyStyleParts() override;
  // The removal rule for an item of this list.
  void ItemGoes(TpxListBoxItem* Item);
  // Frees every item, from the last to the first, each by the removal rule; the bar stays where it is.
  void FreeItems();
  // After items went from one end only: the item at that end, placed and numbered as the due layout
  // would, when Index asks for it and that can be told without the whole layout; else nil.
  TpxListBoxItem* SettleEnd(int Index);
  // FindResource without the content: the list's parts are in its style, never among its items, so that
  // a long list costs the search nothing and no item's part is taken for the list's.
  TpxObject* FindPart(std::string_view Name) const;
  // An item came or went outside an update: the layout waits for the next reader, the paint or the loop.
  void LayOutLater(TDue Why = dueAll);
  // The layout LayOutLater put off, when one is due and no update holds it.
  void LayOutIfDue() const;
  // Runs the vertical list's layout steps; the horizontal list runs them without its content.
  void LayoutVertical();
  // The selection laid over Item, in list coordinates, shown as the focus rule says.
  void PlaceSelection(TpxListBoxItem* Item, bool Visible);
  void HideSelection();
  // Moves the bar so that the item lies inside the content, along X or Y.
  void ScrollIntoView(TpxListBoxItem* Item, bool Horizontal);
  // Where the item stands at the bar's value: while an update holds the rows back from the bar's moves,
  // its place then, shifted by the moves since.
  TpxPoint ItemPlace(TpxListBoxItem* Item);
  void SelectAt(float X, float Y);
  // The items of one row (vertical) or column (horizontal); Visit gets each item and its cell number.
  template <class F>
  void ForGroup(int Group, F&& Visit);
  int GroupCount() const;
  // The largest padded height (or width) of the group's items.
  float GroupExtent(int Group, bool Horizontal);
  // Gives every item its group's extent; returns the sum of the extents.
  float EqualizeGroups(bool Horizontal);
  // Shows the bar when Total outgrows the area and takes its room from R.
  void FitBar(TpxScrollBar* Bar, TpxRect& R, float Total, bool Horizontal);
  void PlaceRows(const TpxRect& R, float Scroll);
  // Gives every content child the fixed cell sizes that are set; 0 keeps the child's own.
  void SizeCells();
  // Lays the selection over the item numbered N when N is the selected index.
  void PlaceSelected(TpxListBoxItem* It, int N);

  TWeak<TpxListBoxContent> FContent;
  int FItemIndex = 0;
  bool FMouseSelecting = false;
  bool FDisableMouseWheel = false;
  float FScrollBarSize = 16;
  int FColumns = 1;
  float FItemWidth = 0;
  float FItemHeight = 0;
  int FUpdateCount = 0;
  bool FHideSelectionUnfocused = true;
  bool FAligning = false;
  bool FLayoutDue = false;
  TDue FDue = dueAll;
  // An item was given a size outside a layout since the last one: the next places every item.
  bool FItemsResized = false;
  // The bar's value that the rows were last placed at, and whether the bar moved since, inside an update.
  float FPlacedScroll = 0;
  bool FScrollHeld = false;
};

// The transposed list: Columns items stacked per column, scrolled sideways.
class TpxHorzListBox : public TpxListBox {
  DECLARE_CLASS(TpxHorzListBox, TpxListBox)
 public:
  explicit TpxHorzListBox(TComponent* AOwner);
  void SetScrollBarSize(float Value) override;
  void PositionItems() override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void Realign() override;

 private:
  void PlaceColumns(const TpxRect& R);
};
