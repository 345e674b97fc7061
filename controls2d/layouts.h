// Containers without a look of their own: the plain layout (the root of every style tree), the layout
// that scales its children from a design size, the grid of equal cells, and the scroll box that shows a
// larger area of children through two scroll bars.
#pragma once

#include "controls2d/range_controls.h"
#include "engine2d/control.h"

// Transparent to the mouse; draws a dashed frame only in the designer.
class TpxLayout : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxLayout, TpxVisualObject)
 public:
  explicit TpxLayout(TComponent* AOwner);
  void Paint() override;
};

class TpxScaledLayout : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxScaledLayout, TpxVisualObject)
 public:
  explicit TpxScaledLayout(TComponent* AOwner);

  float OriginalWidth() const { return FOriginalWidth; }
  // Below 1 stores 1.
  void SetOriginalWidth(float Value);
  float OriginalHeight() const { return FOriginalHeight; }
  void SetOriginalHeight(float Value);

  TpxMatrix GetChildrenMatrix() override;
  void SetWidth(float Value) override;
  void SetHeight(float Value) override;
  void Paint() override;

 private:
  float FOriginalWidth = 0;
  float FOriginalHeight = 0;
};

// Places every visual child in a cell of ItemWidth by ItemHeight, wrapping into rows (horizontal) or
// columns (vertical); the grid's Margins are the border. Align is not looked at.
class TpxGrid : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxGrid, TpxVisualObject)
 public:
  explicit TpxGrid(TComponent* AOwner);

  float ItemWidth() const { return FItemWidth; }
  void SetItemWidth(float Value);
  float ItemHeight() const { return FItemHeight; }
  void SetItemHeight(float Value);
  TpxOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TpxOrientation Value);

  void Realign() override;

 private:
  float FItemWidth = 64;
  float FItemHeight = 64;
  TpxOrientation FOrientation = pnHorizontal;
  bool FAligning = false;
};

// The clipping content of a scroll box: its clip rectangle is the box's visible window.
class TpxScrollLayout : public TpxContent {
  DECLARE_CLASS(TpxScrollLayout, TpxContent)
 public:
  explicit TpxScrollLayout(TComponent* AOwner);
  TpxRect GetClipRect() override;
};

class TpxScrollBox : public TpxControl {
  DECLARE_PUBLISHED(TpxScrollBox, TpxControl)
 public:
  explicit TpxScrollBox(TComponent* AOwner);
  ~TpxScrollBox() override;

  bool AutoHide() const { return FAutoHide; }
  // Off shows both bars again (they are only disabled when not needed); on hides those not needed.
  void SetAutoHide(bool Value);
  TpxScrollBar* HScrollBar() const { return FHScrollBar; }
  TpxScrollBar* VScrollBar() const { return FVScrollBar; }
  TpxScrollLayout* Content() const { return FContent; }
  bool DisableMouseWheel() const { return FDisableMouseWheel; }
  void SetDisableMouseWheel(bool Value) { FDisableMouseWheel = Value; }
  const std::string& ScrollResource() const { return FScrollResource; }
  // Given to the bars that are visible now; a hidden bar keeps its style.
  void SetScrollResource(const std::string& Value);

  // Children other than the bars and the content go into the content.
  void AddObject(TpxObject* Child) override;
  void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) override;
  void Realign() override;

 private:
  TWeak<TpxScrollBar> FHScrollBar;
  TWeak<TpxScrollBar> FVScrollBar;
  TWeak<TpxScrollLayout> FContent;
  bool FAutoHide = true;
  std::string FScrollResource;
  bool FDisableMouseWheel = false;
  bool FAligning = false;
};
