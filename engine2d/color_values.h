// Colours as the property animations of both trees move them (a kind of core/property_animation.h).
#pragma once

#include <functional>
#include <string>

#include "core/property_animation.h"
#include "engine2d/conversions.h"

// Published as colour text ("#AARRGGBB"); text that does not parse leaves the colour as it was. New
// values are opaque white. A string property receives colour text, an integer property the value.
class TColorValues : public TPlainValues<TpxColor> {
 public:
  TColorValues() : TPlainValues(0xFFFFFFFF) {}
  template <class C, class G, class S>
  static void Publish(TPublisher<C>& c, const char* Name, G Get, S Set) {
    c.String(
        Name, [Get](const C* A) { return ColorToString(std::invoke(Get, A)); },
        [Get, Set](C* A, const std::string& Text) { std::invoke(Set, A, StringToColorOr(Text, std::invoke(Get, A))); });
  }
  void ReadStart(const TPropertyTarget& Target);
  void Write(const TPropertyTarget& Target, float T) { WriteColor(Target, InterpolateColor(FStart, FStop, T)); }

  static void WriteColor(const TPropertyTarget& Target, TpxColor Color);
};
