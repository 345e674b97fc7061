// List boxes meant for picture items, the drop area that reports what is dropped on it, and the
// centred coordinate grid.
#pragma once

#include "controls2d/list_box.h"
#include "controls2d/text_control.h"
#include "host/scoped.h"

// Shows the file name of its TagString under the picture its program puts in it.
class TpxImageListBoxItem : public TpxListBoxItem {
  DECLARE_CLASS(TpxImageListBoxItem, TpxListBoxItem)
 public:
  using TpxListBoxItem::TpxListBoxItem;

 protected:
  void ApplyStyleParts() override;
};

// The size every item gets across the list's direction: the item height here, the item width in the
// horizontal list. Beside the list box's own cell sizes.
class TpxImageListBox : public TpxListBox {
  DECLARE_PUBLISHED(TpxImageListBox, TpxListBox)
 public:
  explicit TpxImageListBox(TComponent* AOwner);
  void AfterConstruction() override;

  bool ShowFileName() const { return FShowFileName; }
  void SetShowFileName(bool Value) { FShowFileName = Value; }
  float ItemHeight() const { return FImageItemHeight; }
  void SetItemHeight(float Value);
  // Zeroes every item's Tag before the items go.
  void Clear() override;

 private:
  bool FShowFileName = false;
  float FImageItemHeight = 0;
};

class TpxHorzImageListBox : public TpxHorzListBox {
  DECLARE_PUBLISHED(TpxHorzImageListBox, TpxHorzListBox)
 public:
  explicit TpxHorzImageListBox(TComponent* AOwner);
  void AfterConstruction() override;

  bool ShowFileName() const { return FShowFileName; }
  void SetShowFileName(bool Value) { FShowFileName = Value; }
  float ItemWidth() const { return FImageItemWidth; }
  void SetItemWidth(float Value);
  void Clear() override;

 private:
  bool FShowFileName = false;
  float FImageItemWidth = 0;
};

class TpxHudImageListBox : public TpxImageListBox {
  DECLARE_CLASS(TpxHudImageListBox, TpxImageListBox)
 public:
  using TpxImageListBox::TpxImageListBox;
};

class TpxHudHorzImageListBox : public TpxHorzImageListBox {
  DECLARE_CLASS(TpxHudHorzImageListBox, TpxHorzImageListBox)
 public:
  using TpxHorzImageListBox::TpxHorzImageListBox;
};

// Sender, what was dropped, and the scene point.
using TpxDropEvent = TEvent<TObject*, const TpxDragObject&, const TpxPoint&>;

// Accepts every drag, files from outside the program included.
class TpxDropTarget : public TpxTextControl {
  DECLARE_PUBLISHED(TpxDropTarget, TpxTextControl)
 public:
  explicit TpxDropTarget(TComponent* AOwner);

  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }

  void DragOver(const TpxDragObject& Data, const TpxPoint& Point, bool& Accept) override;
  void DragDrop(const TpxDragObject& Data, const TpxPoint& Point) override;

  TpxDropEvent OnDroped;

 protected:
  // Asks the scene's window to take files dropped from other programs.
  void ApplyStyleParts() override;

 private:
  std::string FFilter;
};

// Lines every Frequency units out from the centre, the centre lines twice as thick, every Marks-th line
// at full colour and the rest faded.
class TpxPlotGrid : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxPlotGrid, TpxVisualObject)
 public:
  explicit TpxPlotGrid(TComponent* AOwner);

  TpxBrush* LineFill() const { return FLineFill.get(); }
  void SetLineFill(TpxBrush* Value) { FLineFill->Assign(Value); }
  float Marks() const { return FMarks; }
  void SetMarks(float Value);
  float Frequency() const { return FFrequency; }
  // Below 0.001 stores 0.001.
  void SetFrequency(float Value);

  void Paint() override;

 private:
  float FMarks = 25;
  float FFrequency = 5;
  TOwned<TpxBrush> FLineFill;
};
