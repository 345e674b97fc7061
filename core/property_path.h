// The property an animation writes, named by a dotted path of published property names from its
// parent ("Fill.Color", "Position.X"), and resolved once, the first time it is needed with a parent
// and a non-empty path.
#pragma once

#include <initializer_list>
#include <string>

#include "host/prop_info.h"

struct TPropertyTarget {
  TObject* Instance = nullptr;  // owns the final property; may be nil when a sub-object is nil
  std::string Path;             // the final property's name
  bool Resolved = false;

  // Every segment but the last is trimmed; one that names no object property is skipped. TrimLast
  // drops the blanks around the final name too.
  void Resolve(TObject* Root, const std::string& PropertyName, bool TrimLast = false);
  // The final property when it has one of the kinds; nil otherwise or while unresolved.
  const TPropInfo* Prop(std::initializer_list<TPropKind> Kinds) const;
};
