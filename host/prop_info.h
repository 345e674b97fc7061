// Published properties: what one property of a class is (its kind, its declarer, its default, and how
// to read and write it on an instance) and its value as a variant or as text.
//
// A property record is made by the publisher (host/publisher.h) and lives as long as its class record.
// Reading and writing go through the accessors the class published; the text forms are those of
// component text, and a set's text is its value names in brackets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "host/enums.h"
#include "host/events.h"
#include "host/variant.h"

class TObject;
struct TClassInfo;

enum TPropKind {
  pkInteger,    // any integer up to 64 bits
  pkEnum,       // enumeration with value names
  pkBool,       // Boolean, kept apart from other enumerations
  pkSet,        // bit mask over an enumeration
  pkSingle,
  pkDouble,
  pkString,     // UTF-8
  pkWString,    // UTF-16
  pkObject,     // owned sub-object (a TPersistent the owner keeps); written as dotted sub-properties
  pkComponent,  // reference to a component, written by name
  pkEvent       // event, written as the name of a published method
};

struct TPropInfo {
  std::string Name;
  TPropKind Kind = pkInteger;
  const TClassInfo* Declarer = nullptr;   // the class that (re)published it
  const TEnumInfo* Enum = nullptr;        // pkEnum, pkSet
  // pkObject, pkComponent: the declared class. Resolved on use, since a class may refer to itself.
  const TClassInfo& (*PropClassOf)() = nullptr;
  const TClassInfo* PropClass() const { return PropClassOf ? &PropClassOf() : nullptr; }
  const std::type_info* EventType = nullptr;

  std::function<int64_t(const TObject*)> GetOrd;
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<double(const TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<std::string(const TObject*)> GetStr;
  std::function<void(TObject*, const std::string&)> SetStr;
  std::function<std::u16string(const TObject*)> GetWStr;
  std::function<void(TObject*, const std::u16string&)> SetWStr;
  std::function<TObject*(const TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  std::function<TMethodRef(const TObject*)> GetMethod;
  std::function<bool(TObject*, const TMethodRef&)> SetMethod;

  bool HasDefault = false;
  int64_t OrdDefault = 0;
  double FloatDefault = 0;
  std::string StrDefault;
  std::u16string WStrDefault;
  bool StoredConst = true;
  std::function<bool(const TObject*)> StoredFn;

  bool ReadOnly() const;
  bool IsStored(const TObject* Obj) const;
  // True when the writer may omit the value: it equals the declared default, or for kinds without a
  // declared default, the empty value (empty text, 0.0, nil, unassigned event). Ordinal properties
  // without a default are always written.
  bool IsDefaultValue(const TObject* Obj) const;

  TVariant GetValue(const TObject* Obj) const;
  void SetValue(TObject* Obj, const TVariant& Value) const;
  // Text forms: integers in decimal, enumerations by name, Booleans "True"/"False", sets "[a,b]",
  // floats with ".", components and events by name (components: the owner's component of that name).
  std::string GetText(const TObject* Obj) const;
  void SetText(TObject* Obj, std::string_view Text) const;
};

// Makes the value text of a set: "[a,b]" in value order.
std::string SetToString(const TEnumInfo& Info, uint32_t Bits, bool Brackets = true);
// Reads "[a, b]" (brackets optional); raises EPropertyError for an unknown name.
uint32_t StringToSet(const TEnumInfo& Info, std::string_view Text);
