// The concrete 2D animations: each changes one property of its parent over time.
#pragma once

#include <string>
#include <vector>

#include "core/property_path.h"
#include "engine2d/animation.h"
#include "engine2d/conversions.h"
#include "host/collection.h"

class TpxGradient;
class TpxBounds;
class TpxBitmap;
class TpxPathData;

using TpxAnimationTarget = TPropertyTarget;

class TpxFloatAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxFloatAnimation, TpxAnimation)
 public:
  using TpxAnimation::TpxAnimation;

  float StartValue() const { return FStartValue; }
  void SetStartValue(float Value) { FStartValue = Value; }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  float StopValue() const { return FStopValue; }
  void SetStopValue(float Value) { FStopValue = Value; }
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  float FStartValue = 0;
  float FStopValue = 0;
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  bool FStartFromCurrent = false;
};

class TpxColorAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxColorAnimation, TpxAnimation)
 public:
  using TpxAnimation::TpxAnimation;

  TpxColor StartValue() const { return FStartValue; }
  void SetStartValue(TpxColor Value) { FStartValue = Value; }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  TpxColor StopValue() const { return FStopValue; }
  void SetStopValue(TpxColor Value) { FStopValue = Value; }
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  std::string StartText() const { return ColorToString(FStartValue); }
  void SetStartText(const std::string& Value) { FStartValue = StringToColorOr(Value, FStartValue); }
  std::string StopText() const { return ColorToString(FStopValue); }
  void SetStopText(const std::string& Value) { FStopValue = StringToColorOr(Value, FStopValue); }

  TpxColor FStartValue = 0xFFFFFFFF;
  TpxColor FStopValue = 0xFFFFFFFF;
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  bool FStartFromCurrent = false;
};

// Writes the colours of the target gradient's points; offsets stay.
class TpxGradientAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxGradientAnimation, TpxAnimation)
 public:
  explicit TpxGradientAnimation(TComponent* AOwner);
  ~TpxGradientAnimation() override;

  TpxGradient* StartValue() const { return FStartValue; }
  void SetStartValue(TpxGradient* Value);
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  TpxGradient* StopValue() const { return FStopValue; }
  void SetStopValue(TpxGradient* Value);
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  TpxGradient* TargetGradient() const;

  TpxGradient* FStartValue = nullptr;
  TpxGradient* FStopValue = nullptr;
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  bool FStartFromCurrent = false;
};

// Moves four edges (margins, padding) from one set to another.
class TpxRectAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxRectAnimation, TpxAnimation)
 public:
  explicit TpxRectAnimation(TComponent* AOwner);
  ~TpxRectAnimation() override;

  TpxBounds* StartValue() const { return FStartValue; }
  void SetStartValue(TpxBounds* Value);
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  TpxBounds* StopValue() const { return FStopValue; }
  void SetStopValue(TpxBounds* Value);
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  TPersistent* TargetObject() const;

  TpxBounds* FStartValue = nullptr;
  TpxBounds* FCurrent = nullptr;
  TpxBounds* FStopValue = nullptr;
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  bool FStartFromCurrent = false;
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
  ~TpxColorKeyAnimation() override;

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxKeys* Keys() const { return FKeys; }
  void SetKeys(TpxKeys* Value);
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TpxKeys* FKeys = nullptr;
  bool FStartFromCurrent = false;
};

class TpxFloatKeyAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxFloatKeyAnimation, TpxAnimation)
 public:
  explicit TpxFloatKeyAnimation(TComponent* AOwner);
  ~TpxFloatKeyAnimation() override;

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxKeys* Keys() const { return FKeys; }
  void SetKeys(TpxKeys* Value);
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TpxKeys* FKeys = nullptr;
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
  ~TpxPathAnimation() override;

  TpxPathData* Path() const { return FPath; }
  void SetPath(TpxPathData* Value);
  bool Rotate() const { return FRotate; }
  void SetRotate(bool Value) { FRotate = Value; }

  void Start() override;
  void ProcessAnimation() override;

 private:
  TpxPathData* FPath = nullptr;
  TpxPolygon FPolygon;
  TpxVisualObject* FObject = nullptr;
  float FStartX = 0, FStartY = 0;
  bool FRotate = false;
  TpxSpline* FSpline = nullptr;
};

// Cross-fades the target bitmap from StartValue to StopValue.
class TpxBitmapAnimation : public TpxAnimation {
  DECLARE_PUBLISHED(TpxBitmapAnimation, TpxAnimation)
 public:
  explicit TpxBitmapAnimation(TComponent* AOwner);
  ~TpxBitmapAnimation() override;

  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  TpxBitmap* StartValue() const { return FStartValue; }
  void SetStartValue(TpxBitmap* Value);
  TpxBitmap* StopValue() const { return FStopValue; }
  void SetStopValue(TpxBitmap* Value);

  void ProcessAnimation() override;

 private:
  std::string FPropertyName;
  TpxAnimationTarget FTarget;
  TpxBitmap* FStartValue = nullptr;
  TpxBitmap* FStopValue = nullptr;
  TpxBitmap* FCurrent = nullptr;
};
