// TpxEffect: a non-visual child that changes how its visual parent looks. The parent renders itself
// into an image, hands it to the effect and draws the result at the effect's rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/animation_core.h"
#include "engine2d/conversions.h"
#include "engine2d/object.h"

class TpxBitmap;
class TpxCanvas;

class TpxEffect : public TpxObject {
  DECLARE_PUBLISHED(TpxEffect, TpxObject)
 public:
  using TpxObject::TpxObject;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Conditions such as "IsMouseOver=true" that switch Enabled.
  const std::string& Trigger() const { return FTrigger; }
  void SetTrigger(const std::string& Value);
  // The parent itself is not painted: only the effect's image stands for it.
  bool DisablePaint() const { return FDisablePaint; }
  // The effect's image is drawn over the parent instead of under it.
  bool AfterPaint() const { return FAfterPaint; }
  TEffectRole EffectRole() const override {
    return {FEnabled || !FTrigger.empty(), FEnabled && FDisablePaint, FEnabled && FAfterPaint};
  }

  // The rectangle, in the parent's local coordinates, that the image covers when the parent
  // occupies ARect.
  virtual TpxRect GetRect(const TpxRect& ARect) { return ARect; }
  // Where the parent's own image lies inside the effect's image, in unscaled units.
  virtual TpxPoint GetOffset() { return TpxPoint{0, 0}; }
  // Rewrites Bitmap (the parent drawn at GetOffset x Scale) in place; Scale is the parent's absolute
  // horizontal scale.
  virtual void ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
    (void)Canvas;
    (void)Bitmap;
    (void)Scale;
  }
  // How far, in pixels of the image that ProcessEffect is given at Scale, a pixel of the result may lie
  // from the pixels of the parent's image that decide it, across (X) and down (Y): a part of the image
  // grown by that much on every side comes out, inside the part, as the whole image would. INT32_MAX where
  // pixels from anywhere along the axis may decide; an effect that does not say needs its whole image.
  virtual TPoint Reach(float Scale) {
    (void)Scale;
    return TPoint{INT32_MAX, INT32_MAX};
  }
  // Enables the effect when every condition of Trigger that names a published Boolean property of
  // AObject holds (the last such condition decides), and disables it otherwise; nothing unless
  // Trigger mentions PropertyName.
  virtual void ApplyTrigger(TpxObject* AObject, const std::string& PropertyName);

 protected:
  // Marks the parent's effect image and update area stale and repaints the area the effect covers.
  void EffectChanged();
  // The setters' common step: nothing when equal, else store and EffectChanged.
  template <class T>
  void StoreValue(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    EffectChanged();
  }

  bool FEnabled = true;
  std::string FTrigger;
  bool FDisablePaint = false;
  bool FAfterPaint = false;
};


// A value below Lo (not-a-number included) becomes Lo, one above Hi becomes Hi.
inline float ClampEffectValue(float Value, float Lo, float Hi) {
  if (!(Value >= Lo)) return Lo;
  return Value > Hi ? Hi : Value;
}
