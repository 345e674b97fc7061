// Visual objects for drawing and editing by hand: a paint box that hands its canvas to a handler, a
// selection frame moved and resized with the mouse, and a small round handle dragged to a new place.
#pragma once

#include <cstdint>

#include "engine2d/visual_object.h"

// Sender and the canvas, whose matrix is the sender's absolute matrix.
using TpxPaintEvent = TEvent<TObject*, TpxCanvas*>;

class TpxPaintBox : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxPaintBox, TpxVisualObject)
 public:
  explicit TpxPaintBox(TComponent* AOwner) : TpxVisualObject(AOwner) {}
  void Paint() override;

  // Takes the place of the inherited paint event, which passes a rectangle as well.
  // cppcheck-suppress duplInheritedMember ; hides the inherited event on purpose, as its published name does
  TpxPaintEvent OnPaint;
};

// The corner grips in hit-test order.
enum TpxSelectionGrip : int { sgTopLeft, sgTopRight, sgBottomRight, sgBottomLeft };

class TpxSelection : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxSelection, TpxVisualObject)
 public:
  explicit TpxSelection(TComponent* AOwner);

  bool ParentBounds() const { return FParentBounds; }
  void SetParentBounds(bool Value) { FParentBounds = Value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  int32_t MinSize() const { return FMinSize; }
  void SetMinSize(int32_t Value);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value) { FProportional = Value; }
  float GripSize() const { return FGripSize; }
  void SetGripSize(float Value);
  bool GripHovered(TpxSelectionGrip Grip) const { return FHovered[Grip]; }

  TpxRect GetAbsoluteRect() override;
  TpxRect GetUpdateRect() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseLeave() override;
  void Paint() override;
  bool PointInObject(float X, float Y) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnTrack;

 private:
  enum TDragMode { dmNone, dmMove, dmGrip };
  TpxRect GripRect(TpxSelectionGrip Grip) const;
  // The first grip whose square holds P (local coordinates), or -1.
  int GripAt(const TpxPoint& P) const;
  void DragGrip(const TpxPoint& N);

  bool FParentBounds = true;
  bool FHideSelection = false;
  int32_t FMinSize = 15;
  bool FProportional = false;
  float FGripSize = 3;
  TDragMode FDrag = dmNone;
  TpxSelectionGrip FDragGrip = sgTopLeft;
  bool FHovered[4] = {false, false, false, false};
  TpxPoint FDownPos;
  TpxPoint FMovePos;
};

class TpxSelectionPoint : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxSelectionPoint, TpxVisualObject)
 public:
  explicit TpxSelectionPoint(TComponent* AOwner);

  bool ParentBounds() const { return FParentBounds; }
  void SetParentBounds(bool Value) { FParentBounds = Value; }
  bool Dragging() const { return FDragging; }

  // The size is fixed: the value asked for is ignored.
  void SetHeight(float Value) override;
  void SetWidth(float Value) override;
  TpxRect GetUpdateRect() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Paint() override;
  bool PointInObject(float X, float Y) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnTrack;

 private:
  bool FParentBounds = true;
  bool FDragging = false;
};
