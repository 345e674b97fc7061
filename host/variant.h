// A small variant: what a published property holds when it is read or written by name.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

class TObject;

class TVariant {
 public:
  enum TKind { vkEmpty, vkBool, vkInteger, vkFloat, vkString, vkWString, vkObject };

  TVariant() = default;
  TVariant(bool V) : FValue(V) {}
  TVariant(int V) : FValue(static_cast<int64_t>(V)) {}
  TVariant(int64_t V) : FValue(V) {}
  TVariant(uint32_t V) : FValue(static_cast<int64_t>(V)) {}
  TVariant(double V) : FValue(V) {}
  TVariant(float V) : FValue(static_cast<double>(V)) {}
  TVariant(std::string V) : FValue(std::move(V)) {}
  TVariant(const char* V) : FValue(std::string(V)) {}
  TVariant(std::u16string V) : FValue(std::move(V)) {}
  TVariant(TObject* V) : FValue(V) {}

  TKind Kind() const { return static_cast<TKind>(FValue.index()); }
  bool IsEmpty() const { return Kind() == vkEmpty; }

  // Conversions raise EConvertError where the value has no sensible reading of the asked kind.
  bool AsBool() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;
  std::u16string AsWString() const;
  TObject* AsObject() const;

  bool operator==(const TVariant& Other) const { return FValue == Other.FValue; }

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, std::u16string, TObject*> FValue;
};
