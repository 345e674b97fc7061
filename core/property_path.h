// The property an animation writes, named by a dotted path of published property names from its
// parent ("Fill.Color", "Position.X"), and resolved once, the first time it is needed with a parent
// and a non-empty path. The object found is kept through a weak link, since it may go first (freed
// with the parent the animation has left, or with the object that owns it): while it lives the
// resolution stands, once it went the target takes no value and the next Resolve walks the path again
// from the root it is given.
#pragma once

#include <initializer_list>
#include <string>

#include "host/prop_info.h"
#include "host/weak.h"

struct TPropertyTarget {
  TWeak<TObject> Instance;  // owns the final property; nil when a sub-object is nil, or once it went
  std::string Path;         // the final property's name

  // Every segment but the last is trimmed; one that names no object property is skipped. TrimLast
  // drops the blanks around the final name too.
  void Resolve(TObject* Root, const std::string& PropertyName, bool TrimLast = false);
  // The final property when it has one of the kinds; nil otherwise, while unresolved or once the
  // object went.
  const TPropInfo* Prop(std::initializer_list<TPropKind> Kinds) const;

 private:
  bool FResolved = false;
  bool FFound = false;  // the path ended on an object, so the link reading nil means that it went
};
