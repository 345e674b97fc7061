// The concrete 2D animations: each changes one property of its parent over time.
#pragma once

#include <memory>

#include <string>
#include <vector>

#include "core/property_animation.h"
#include "engine2d/animation.h"
#include "engine2d/color_values.h"
#include "engine2d/conversions.h"
#include "host/collection.h"
#include "host/scoped.h"

class TpxGradient;
class TpxBounds;
class TpxBitmap;
class TpxPathData;

using TpxAnimationTarget = TPropertyTarget;

class TpxFloatAnimation : public TPropertyAnimation<TpxAnimation, TFloatValues> {
  DECLARE_PUBLISHED(TpxFloatAnimation, PropertyAnimation_)
 public:
  using PropertyAnimation_::PropertyAnimation_;
};

class TpxColorAnimation : public TPropertyAnimation<TpxAnimation, TColorValues> {
  DECLARE_PUBLISHED(TpxColorAnimation, PropertyAnimation_)
 public:
  using PropertyAnimation_::PropertyAnimation_;
};

// The colours of a gradient's points: each point of the target gradient that both values have moves
// between their colours; offsets stay. The gradient then reports one change.
class TGradientValues : public TOwnedValues<TpxGradient> {
 public:
  TGradientValues();
  ~TGradientValues();
  void ReadStart(const TPropertyTarget& Target);
  void Write(const TPropertyTarget& Target, float T);
};

class TpxGradientAnimation : public TPropertyAnimation<TpxAnimation, TGradientValues> {
  DECLARE_PUBLISHED(TpxGradientAnimation, PropertyAnimation_)
 public:
  using PropertyAnimation_::PropertyAnimation_;
};

// Four edges (margins, padding): the target object is assigned from a working set of edges.
class TBoundsValues : public TOwnedValues<TpxBounds> {
 public:
  TBoundsValues();
  ~TBoundsValues();
  void ReadStart(const TPropertyTarget& Target);
  void Write(const TPropertyTarget& Target, float T);

 private:
  TOwned<TpxBounds> FCurrent;
};

class TpxRectAnimation : public TPropertyAnimation<TpxAnimation, TBoundsValues> {
  DECLARE_PUBLISHED(TpxRectAnimation, PropertyAnimation_)
 public:
  using PropertyAnimation_::PropertyAnimation_;
};

// A key frame: a time fraction within the pass.
class TpxKey : public TCollectionItem {
  DECLARE_PUBLISHED(TpxKey, TCollectionItem)
 public:
  TpxKey() = default;
  float Key() const { return FKey; }
  // Clamped to 0 .. 1; not-a-number becomes 0.
  void SetKey(float Value);
  void Assign(TPersistent* Source) override;

 private:
  float FKey = 0;
};

class TpxColorKey : public TpxKey {
  DECLARE_PUBLISHED(TpxColorKey, TpxKey)
 public:
  TpxColorKey() = default;
  const std::string& Value() const { return FValue; }
  void SetValue(const std::string& AValue) { FValue = AValue; }
  void Assign(TPersistent* Source) override;

 private:
  std::string FValue;
};

class TpxFloatKey : public TpxKey {
  DECLARE_PUBLISHED(TpxFloatKey, TpxKey)
 public:
  TpxFloatKey() = default;
  float Value() const { return FValue; }
  void SetValue(float AValue) { FValue = AValue; }
  void Assign(TPersistent* Source) override;

 private:
  float FValue = 0;
};

// Keys in the order they were added or streamed; the animations rely on that order.
class TpxKeys : public TOwnedCollection {
  DECLARE_CLASS(TpxKeys, TOwnedCollection)
 public:
  TpxKeys(TPersistent* AOwner, const TClassInfo& AItemClass) : TOwnedCollection(AOwner, AItemClass) {}
  TpxKey* Key(int Index) const { return static_cast<TpxKey*>(Items(Index)); }
};

// The first consecutive pair of keys, in collection order, whose times enclose Time.
bool FindKeyPair(const TpxKeys* Keys, float Time, TpxKey*& Key1, TpxKey*& Key2);

class TpxColorKeyAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxColorKeyAnimation, TpxAnimation)
 public:
  explicit TpxColorKeyAnimation(TComponent* AOwner);

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxKeys* Keys() const { return FKeys.get(); }
  void SetKeys(TpxKeys* Value);
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TOwned<TpxKeys> FKeys;
  bool FStartFromCurrent = false;
};

class TpxFloatKeyAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxFloatKeyAnimation, TpxAnimation)
 public:
  explicit TpxFloatKeyAnimation(TComponent* AOwner);

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxKeys* Keys() const { return FKeys.get(); }
  void SetKeys(TpxKeys* Value);
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TOwned<TpxKeys> FKeys;
  bool FStartFromCurrent = false;
};

// A natural cubic spline through the points of a polygon, parameterised by the point index.
class TpxSpline {
 public:
  struct TSegment {
    float A = 0, B = 0, C = 0, D = 0;  // A x^3 + B x^2 + C x + D in the global parameter x
  };
  explicit TpxSpline(const TpxPolygon& Polygon);
  // The point at parameter X: point I at X = I; outside 0 .. n - 1 the end cubics extrapolate.
  void Evaluate(float X, float& OutX, float& OutY) const;
  int Count() const { return FCount; }

 private:
  std::vector<TSegment> FX;
  std::vector<TSegment> FY;
  int FCount = 0;
};

// The coefficients of the spline through Values; none with fewer than two values.
std::vector<TpxSpline::TSegment> CalcSplineCoefficients(const std::vector<float>& Values);
// The slopes of the natural spline for the right-hand side R.
std::vector<float> SolveSplineSystem(const std::vector<float>& R);
float EvaluateSplineCubic(int Count, float X, const std::vector<TpxSpline::TSegment>& Table);

// Moves its visual parent along a path, relative to where the parent stood at Start.
class TpxPathAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxPathAnimation, TpxAnimation)
 public:
  explicit TpxPathAnimation(TComponent* AOwner);

  TpxPathData* Path() const { return FPath.get(); }
  void SetPath(TpxPathData* Value);
  bool Rotate() const { return FRotate; }
  void SetRotate(bool Value) { FRotate = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  TOwned<TpxPathData> FPath;
  TpxPolygon FPolygon;
  TWeak<TpxVisualObject> FObject;  // the parent moved along the path
  float FStartX = 0, FStartY = 0;
  bool FRotate = false;
  std::unique_ptr<TpxSpline> FSpline;
};

// Cross-fades the target bitmap from StartValue to StopValue.
class TpxBitmapAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxBitmapAnimation, TpxAnimation)
 public:
  explicit TpxBitmapAnimation(TComponent* AOwner);

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxBitmap* StartValue() const { return FStartValue.get(); }
  void SetStartValue(TpxBitmap* Value);
  TpxBitmap* StopValue() const { return FStopValue.get(); }
  void SetStopValue(TpxBitmap* Value);

  void ProcessAnimation() override;

 private:
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TOwned<TpxBitmap> FStartValue;
  TOwned<TpxBitmap> FStopValue;
  TOwned<TpxBitmap> FCurrent;
};
