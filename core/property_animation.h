// The property animations of both trees: between a start and a stop value of one kind, written to
// one property of the parent named by a dotted path ("Fill.Color", "Position.Y"). The path is
// resolved at the first start and kept while the object that holds the property lives
// (core/property_path.h); with StartFromCurrent each start first reads the start value from that
// property. Each tree's class (TpxFloatAnimation, TolColorAnimation, ...) derives from
// TPropertyAnimation<its animation class, a kind>, names that base PropertyAnimation_ in its class
// declaration and publishes PublishValues.
//
// A kind keeps the two values and knows how to move them:
//   TValue                          what StartValue and StopValue give and take
//   Start(), SetStart, Stop(), SetStop
//   Publish(c, Name, Get, Set)      publishes one of the values under Name
//   ReadStart(Target)               the start value from the target property, when it has a kind
//                                   the values can come from
//   Write(Target, T)                the value at eased fraction T into the target property
// Kinds of plain values derive from TPlainValues, kinds of owned objects (assigned, not replaced)
// from TOwnedValues.
#pragma once

#include <string>
#include <string_view>

#include "core/property_path.h"
#include "host/scoped.h"
#include "host/sysutils.h"

template <class Base, class Kind>
class TPropertyAnimation : public Base {
 public:
  using PropertyAnimation_ = TPropertyAnimation;
  using TValue = typename Kind::TValue;

  using Base::Base;

  TValue StartValue() const { return FValues.Start(); }
  void SetStartValue(TValue Value) { FValues.SetStart(Value); }
  TValue StopValue() const { return FValues.Stop(); }
  void SetStopValue(TValue Value) { FValues.SetStop(Value); }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
  // A change after the first start does not move the animation to another property while that
  // property's object lives.
  const std::string& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& Value) { FPropertyName = Value; }
  bool AnimatesProperty(std::string_view Name) const override { return SameText(FPropertyName, Name); }
  // The object that owns the animated property, and that property's name; nil and empty until the
  // first start, and nil once that object went.
  TObject* Target() const { return FTarget.Instance; }
  const std::string& TargetProperty() const { return FTarget.Path; }

  void Start() override {
    FTarget.Resolve(this->Parent(), FPropertyName, this->Rules().TrimTargetName);
    if (FStartFromCurrent) FValues.ReadStart(FTarget);
    Base::Start();
  }
  void ProcessAnimation() override { FValues.Write(FTarget, this->NormalizedTime()); }

 protected:
  // StartValue, StartFromCurrent, StopValue, PropertyName, in stream order.
  template <class C>
  static void PublishValues(TPublisher<C>& c) {
    Kind::Publish(c, "StartValue", &TPropertyAnimation::StartValue, &TPropertyAnimation::SetStartValue);
    c.Bool("StartFromCurrent", &TPropertyAnimation::StartFromCurrent, &TPropertyAnimation::SetStartFromCurrent)
        .Default(false);
    Kind::Publish(c, "StopValue", &TPropertyAnimation::StopValue, &TPropertyAnimation::SetStopValue);
    c.String("PropertyName", &TPropertyAnimation::PropertyName, &TPropertyAnimation::SetPropertyName);
  }

 private:
  Kind FValues;
  TPropertyTarget FTarget;
  std::string FPropertyName;
  bool FStartFromCurrent = false;
};

template <class T>
class TPlainValues {
 public:
  using TValue = T;
  explicit TPlainValues(T Initial) : FStart(Initial), FStop(Initial) {}
  T Start() const { return FStart; }
  void SetStart(T Value) { FStart = Value; }
  T Stop() const { return FStop; }
  void SetStop(T Value) { FStop = Value; }

 protected:
  T FStart;
  T FStop;
};

// The setters copy from the value they are given, as Assign does.
template <class T>
class TOwnedValues {
 public:
  using TValue = T*;
  TOwnedValues(T* Start, T* Stop) : FStart(Start), FStop(Stop) {}
  T* Start() const { return FStart.get(); }
  void SetStart(T* Value) { FStart->Assign(Value); }
  T* Stop() const { return FStop.get(); }
  void SetStop(T* Value) { FStop->Assign(Value); }
  template <class C, class G, class S>
  static void Publish(TPublisher<C>& c, const char* Name, G Get, S Set) {
    c.Object(Name, Get, Set);
  }

 protected:
  TOwned<T> FStart;
  TOwned<T> FStop;
};

// A number, written to a float property.
class TFloatValues : public TPlainValues<float> {
 public:
  TFloatValues() : TPlainValues(0) {}
  template <class C, class G, class S>
  static void Publish(TPublisher<C>& c, const char* Name, G Get, S Set) {
    c.Float(Name, Get, Set);
  }
  void ReadStart(const TPropertyTarget& Target) { ReadFloat(Target, FStart); }
  void Write(const TPropertyTarget& Target, float T) { WriteFloat(Target, FStart + (FStop - FStart) * T); }

  // Value is left alone unless the target is a float property.
  static void ReadFloat(const TPropertyTarget& Target, float& Value);
  static void WriteFloat(const TPropertyTarget& Target, float Value);
};
