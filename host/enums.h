// Enumerations and sets that know their value names, for published properties and component text.
//
// PICTAVO_ENUM declares a plain enumeration and, beside it, EnumInfoOf(value) giving its record: the
// type's name and each value's name at its ordinal. TSet<E> is a bit mask over such an enumeration of
// at most 32 values, with the set operations; its bits are the ordinals, so a set streams as a number.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct TEnumInfo {
  std::string Name;
  std::vector<std::string> Names;  // index = ordinal value

  // Splits a comma-separated list of enumerator names (as produced by stringising an enum body).
  TEnumInfo(const char* TypeName, const char* ValueList);
  // Case-insensitive; -1 when no value has the name.
  int Find(std::string_view ValueName) const;
  std::string NameOf(int64_t Value) const;  // the name, or the number as text when out of range
  int Count() const { return static_cast<int>(Names.size()); }
};

// Declares a plain enumeration together with its value names. The enumerators must not be given
// explicit values.
#define PICTAVO_ENUM(Name, ...)                                            \
  enum Name { __VA_ARGS__ };                                               \
  inline const TEnumInfo& EnumInfoOf(Name) {                               \
    static const TEnumInfo Info(#Name, #__VA_ARGS__);                      \
    return Info;                                                           \
  }

// A set over an enumeration of at most 32 values, as a bit mask.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E I : Items) FBits |= Bit(I);
  }
  static constexpr TSet FromBits(uint32_t Bits) {
    TSet S;
    S.FBits = Bits;
    return S;
  }
  constexpr uint32_t Bits() const { return FBits; }
  constexpr bool Contains(E I) const { return (FBits & Bit(I)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E I) { FBits |= Bit(I); return *this; }
  constexpr TSet& Exclude(E I) { FBits &= ~Bit(I); return *this; }
  constexpr TSet operator+(TSet O) const { return FromBits(FBits | O.FBits); }
  constexpr TSet operator-(TSet O) const { return FromBits(FBits & ~O.FBits); }
  constexpr TSet operator*(TSet O) const { return FromBits(FBits & O.FBits); }
  constexpr bool operator==(const TSet& O) const = default;

 private:
  static constexpr uint32_t Bit(E I) { return uint32_t(1) << static_cast<unsigned>(I); }
  uint32_t FBits = 0;
};
