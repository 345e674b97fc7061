// Value objects that 3D objects own as published sub-properties: a point, box edges and a texture
// rectangle. Each tells its owner of changes through plain callbacks held in itself, as the 2D value
// objects do (an event's handler takes a block of memory of its own, and every visual object owns six
// of these), and never repaints anything itself. A callback not set is skipped.
#pragma once

#include <functional>

#include "core/edges.h"
#include "host/component.h"
#include "scene3d/vectors.h"

// An X/Y/Z triple streamed as the text property "Point" (written only when it differs from the
// value it was created with). Whole-value changes call OnChange, even without a difference; an axis
// setter calls that axis's callback when one is set, else OnChange.
class TolPosition : public TPersistent {
  DECLARE_PUBLISHED(TolPosition, TPersistent)
 public:
  explicit TolPosition(const TolPoint& APoint = TolPoint{});

  float X() const { return FX; }
  float Y() const { return FY; }
  float Z() const { return FZ; }
  void SetX(float Value);
  void SetY(float Value);
  void SetZ(float Value);
  TolPoint GetPoint() const { return TolPoint{FX, FY, FZ}; }
  TolVector GetVector() const { return TolVector{FX, FY, FZ, 1}; }
  void SetPoint(const TolPoint& Value);
  void SetVector(const TolVector& Value);
  // As SetPoint, without any event.
  void SetPointNoChange(const TolPoint& Value);
  bool IsEmpty() const { return FX == 0 && FY == 0 && FZ == 0; }

  // Afterwards OldValue is the new value as well.
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  std::function<void(TObject*)> OnChange;
  std::function<void(TObject*)> OnChangeX;
  std::function<void(TObject*)> OnChangeY;
  std::function<void(TObject*)> OnChangeZ;
  TolVector OldValue;  // the value before the most recent change (W = 1)
  TolPoint DefaultValue;

 private:
  void Tell(const std::function<void(TObject*)>& Callback) {
    if (Callback) Callback(this);
  }
  float FY = 0, FX = 0, FZ = 0;
};

// Box edges (core/edges.h: OnChange on each difference, once for the whole rectangle) plus znear/zfar.
// "Rect" carries left, top, right and bottom; znear and zfar are never streamed.
class TolBounds : public TPersistent, public TEdges<TolBounds, TolRect> {
  DECLARE_PUBLISHED(TolBounds, TPersistent)
 public:
  explicit TolBounds(const TolRect& ARect = TolRect{});

  float ZNear() const { return FZNear; }
  float ZFar() const { return FZFar; }
  void SetZNear(float Value) { Store(FZNear, Value); }
  void SetZFar(float Value) { Store(FZFar, Value); }
  // All six values are 0.
  bool marginEmpty() const { return EdgesZero() && FZNear == 0 && FZFar == 0; }
  // The rectangle has no area.
  bool empty() const { return IsRectEmpty3D(GetRect()); }

  // Copies the rectangle only.
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  std::function<void(TObject*)> OnChange;
  TolRect DefaultValue;

 private:
  friend class TEdges<TolBounds, TolRect>;
  void EdgesChanged() {
    if (OnChange) OnChange(this);
  }
  float FZNear = 0, FZFar = 0;
};

// A texture rectangle (core/edges.h: OnChange on each difference); (0, 0, 0, 0) means none is set. Its
// values stream as plain float properties.
class TolBitmapRect : public TPersistent, public TEdges<TolBitmapRect, TolRect> {
  DECLARE_PUBLISHED(TolBitmapRect, TPersistent)
 public:
  TolBitmapRect() : TEdges(TolRect{}) {}

  bool IsEmpty() const { return EdgesZero(); }

  // OnChange is called even when nothing differs.
  void Assign(TPersistent* Source) override;

  std::function<void(TObject*)> OnChange;

 private:
  friend class TEdges<TolBitmapRect, TolRect>;
  void EdgesChanged() {
    if (OnChange) OnChange(this);
  }
};
