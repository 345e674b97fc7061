// Class information: the run-time record of one class, its parent, its factory, its published
// properties and methods.
//
// Records are made once per class, with their properties and methods listed (host/publisher.h), and
// live for the whole process. Property lists run ancestors first in declaration order; lookup by name
// ignores case. Creating through a record runs AfterConstruction, and frees the half-made object when
// that raises.
#pragma once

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
  template <class C>
  friend const TClassInfo& MakeClassInfo(const char* Name, const TClassInfo* Parent);
  // Gathers the whole property list, once the record's own are listed.
  void GatherProps();

  std::vector<TPropInfo> FOwnProps;
  std::vector<TMethodInfo> FOwnMethods;
  // The whole list: the record's own, or its parent's where the class adds no property.
  std::vector<const TPropInfo*> FAll;
  const std::vector<const TPropInfo*>* FAllOf = &FAll;
};
