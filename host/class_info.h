// Class information: the run-time record of one class, its parent, its factory, its published
// properties and methods.
//
// Records are made once per class (host/publisher.h) and live for the whole process. A record names its
// class at once; its properties and methods are listed by the class's Publish on the first question
// about them, from whichever thread asks first, so that registering a class costs its name alone.
// Property lists run ancestors first in declaration order; lookup by name ignores case. Creating
// through a record runs AfterConstruction, and frees the half-made object when that raises.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "host/events.h"
#include "host/prop_info.h"

class TObject;
class TComponent;
template <class C>
class TPublisher;

using TFactory = TObject* (*)(TComponent* Owner);

struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  TFactory Factory = nullptr;  // nil for abstract classes
  // Lists the class's own properties and methods into the record; nil for a class that adds none.
  void (*Publish)(TClassInfo& Info) = nullptr;

  bool InheritsFrom(const TClassInfo& Other) const;
  // All published properties, ancestors first, in declaration order; a republished property keeps
  // its ancestor's place.
  const std::vector<const TPropInfo*>& Props() const;
  const TPropInfo* FindProp(std::string_view PropName) const;  // case-insensitive
  const TMethodInfo* FindMethod(std::string_view MethodName) const;
  // Runs the factory, then AfterConstruction; an exception there frees the half-made object and passes on.
  // Raises EInvalidOperation for abstract classes.
  TObject* Create(TComponent* Owner) const;

 private:
  template <class C>
  friend class TPublisher;
  // Runs Publish and gathers the whole property list, once.
  void EnsurePublished() const;

  mutable std::atomic<bool> FPublished = false;
  mutable std::vector<TPropInfo> FOwnProps;
  mutable std::vector<TMethodInfo> FOwnMethods;
  // The whole list: the record's own, or its parent's where the class adds no property.
  mutable std::vector<const TPropInfo*> FAll;
  mutable const std::vector<const TPropInfo*>* FAllOf = &FAll;
};
