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

// A colour key keeps its value as the colour text it was given.
class TpxColorKey : public TpxKey {
  DECLARE_PUBLISHED(TpxColorKey, TpxKey)
 public:
  TpxColorKey() = default;
  const std::string& Value() const { return FValue; }
  void SetValue(const std::string& AValue) { FValue = AValue; }
  void Assign(TPersistent* Source) override;
  // A string property's text as it stands, an integer property's colour as colour text.
  void ReadCurrent(const TPropertyTarget& Target);
  void WriteToward(const TPropertyTarget& Target, const TpxColorKey& Next, float T) const;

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
  // The value stays unless the target is a float property.
  void ReadCurrent(const TPropertyTarget& Target);
  void WriteToward(const TPropertyTarget& Target, const TpxFloatKey& Next, float T) const;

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
// That pair and the fraction of the way from Key1 to Key2 at Time; false without a pair or when the
// two keys are at one time.
bool KeyFraction(const TpxKeys* Keys, float Time, TpxKey*& Key1, TpxKey*& Key2, float& T);

// The key animations: one property of the parent, named by a dotted path and resolved at the first
// start, moves through the values of the keys, of class Key; at each time it takes the value between
// the two keys around that time. With StartFromCurrent each start first reads the first key's value
// from the property. A Key reads its value from the property (ReadCurrent) and writes the value at a
// fraction of the way to the next key (WriteToward). Each class (TpxColorKeyAnimation, ...) names this
// base KeyAnimation_ in its class declaration and publishes PublishKeys.
template <class Key>
class TpxKeyAnimation : public TpxAnimation {
 public:
  using KeyAnimation_ = TpxKeyAnimation;

  explicit TpxKeyAnimation(TComponent* AOwner)
      : TpxAnimation(AOwner), FKeys(Create<TpxKeys>(this, Key::StaticClass())) {}

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxKeys* Keys() const { return FKeys.get(); }
  void SetKeys(TpxKeys* Value) { FKeys->Assign(Value); }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }

  void Start() override {
    FTarget.Resolve(Parent(), FPropertyName);
    if (FStartFromCurrent && FKeys->Count() > 0) KeyAt(0)->ReadCurrent(FTarget);
    TpxAnimation::Start();
  }
  void ProcessAnimation() override {
    TpxKey *K1, *K2;
    float T;
    if (KeyFraction(FKeys.get(), NormalizedTime(), K1, K2, T))
      static_cast<Key*>(K1)->WriteToward(FTarget, *static_cast<Key*>(K2), T);
  }

 protected:
  // PropertyName, Keys, StartFromCurrent, in stream order.
  template <class C>
  static void PublishKeys(TPublisher<C>& c) {
    c.String("PropertyName", &TpxKeyAnimation::PropertyName, &TpxKeyAnimation::SetPropertyName);
    c.Object("Keys", &TpxKeyAnimation::Keys, &TpxKeyAnimation::SetKeys);
    c.Bool("StartFromCurrent", &TpxKeyAnimation::StartFromCurrent, &TpxKeyAnimation::SetStartFromCurrent);
  }

 private:
  Key* KeyAt(int Index) const { return static_cast<Key*>(FKeys->Key(Index)); }

  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TOwned<TpxKeys> FKeys;
  bool FStartFromCurrent = false;
};

class TpxColorKeyAnimation : public TpxKeyAnimation<TpxColorKey> {
  DECLARE_PUBLISHED(TpxColorKeyAnimation, KeyAnimation_)
 public:
  using KeyAnimation_::KeyAnimation_;
};

class TpxFloatKeyAnimation : public TpxKeyAnimation<TpxFloatKey> {
  DECLARE_PUBLISHED(TpxFloatKeyAnimation, KeyAnimation_)
 public:
  using KeyAnimation_::KeyAnimation_;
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
