// Value objects of 2D objects and brushes: edge distances, points, transforms and visual references.
// Each reports changes to its owner through one callback and never repaints anything itself.
#pragma once

#include <functional>

#include "core/edges.h"
#include "engine2d/conversions.h"
#include "engine2d/object.h"
#include "host/component.h"
#include "host/scoped.h"

class TpxVisualObject;

// The edges and their setters are core's (core/edges.h).
class TpxBounds : public TPersistent, public TEdges<TpxBounds, TpxRect> {
  DECLARE_PUBLISHED(TpxBounds, TPersistent)
 public:
  explicit TpxBounds(const TpxRect& ADefaultValue = TpxRect{0, 0, 0, 0});
  TpxRect MarginRect(const TpxRect& R) const;
  bool MarginEmpty() const { return EdgesZero(); }
  bool Empty() const;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  std::function<void(TObject*)> OnChange;
  TpxRect DefaultValue;

 private:
  friend class TEdges<TpxBounds, TpxRect>;
  void EdgesChanged() {
    if (OnChange) OnChange(this);
  }
};

class TpxPosition : public TPersistent {
  DECLARE_PUBLISHED(TpxPosition, TPersistent)
 public:
  explicit TpxPosition(const TpxPoint& ADefaultValue = TpxPoint{0, 0});
  TpxPoint GetPoint() const { return TpxPoint{FX, FY}; }
  void SetPoint(const TpxPoint& Value);
  float X() const { return FX; }
  float Y() const { return FY; }
  void SetX(float Value);
  void SetY(float Value);
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  std::function<void(TObject*)> OnChange;
  TpxPoint DefaultValue;

 private:
  friend class TpxTransform;
  void Changed() {
    if (OnChange) OnChange(this);
  }
  float FX = 0, FY = 0;
};

class TpxTransform : public TPersistent {
  DECLARE_PUBLISHED(TpxTransform, TPersistent)
 public:
  TpxTransform();
  const TpxMatrix& Matrix() const { return FMatrix; }
  float RotateAngle() const { return FRotateAngle; }
  void SetRotateAngle(float Value);
  TpxPosition* Position() const { return FPosition.get(); }
  void SetPosition(TpxPosition* Value) { FPosition->Assign(Value); }
  TpxPosition* Scale() const { return FScale.get(); }
  void SetScale(TpxPosition* Value) { FScale->Assign(Value); }
  TpxPosition* Skew() const { return FSkew.get(); }
  TpxPosition* RotateCenter() const { return FRotateCenter.get(); }
  void SetRotateCenter(TpxPosition* Value) { FRotateCenter->Assign(Value); }
  void MatrixChanged();
  void Assign(TPersistent* Source) override;

  std::function<void(TObject*)> OnChanged;

 private:
  TpxMatrix FMatrix;
  float FRotateAngle = 0;
  TOwned<TpxPosition> FPosition;
  TOwned<TpxPosition> FScale;
  TOwned<TpxPosition> FSkew;
  TOwned<TpxPosition> FRotateCenter;
};

// The object a visual brush paints; the link reads nil once that object's free begins, and the owner is
// told nothing then.
class TpxVisual : public TPersistent {
  DECLARE_PUBLISHED(TpxVisual, TPersistent)
 public:
  TpxVisual() = default;
  TpxVisualObject* VisualObject() const { return FVisualObject; }
  void SetVisualObject(TpxVisualObject* Value);
  void Assign(TPersistent* Source) override;

  std::function<void(TObject*)> OnChange;

 private:
  TWeak<TpxVisualObject> FVisualObject;
};
