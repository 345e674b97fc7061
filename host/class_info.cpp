/*
 * Answers questions about one class record: its ancestry by walking Parent links, its gathered
 * property list, case-insensitive lookup of properties and methods, and creating instances.
 * GatherProps must run once the record's own properties are listed and before Props or FindProp is
 * used.
 */
#include "host/class_info.h"

#include "host/object.h"
#include "host/sysutils.h"

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

void TClassInfo::GatherProps() {
  static const std::vector<const TPropInfo*> None;
  const std::vector<const TPropInfo*>& Inherited = Parent ? Parent->Props() : None;
  // A class with no properties of its own shares its parent's vector through FAllOf instead of
  // copying it, and FAll stays empty.
  if (FOwnProps.empty()) {
    FAllOf = &Inherited;
    return;
  }
  FAll.reserve(Inherited.size() + FOwnProps.size());
  FAll = Inherited;
  for (const TPropInfo& P : FOwnProps) {
    bool Replaced = false;
    // A republished property takes its ancestor's slot. For example, parent [Left, Top] with own
    // [Top, Width] gives [Left, Top (own), Width].
    for (auto& Q : FAll) {
      if (SameText(Q->Name, P.Name)) {
        Q = &P;
        Replaced = true;
        break;
      }
    }
    if (!Replaced) FAll.push_back(&P);
  }
}

const std::vector<const TPropInfo*>& TClassInfo::Props() const { return *FAllOf; }

const TPropInfo* TClassInfo::FindProp(std::string_view PropName) const {
  // Reading a form or a style looks up every property it sets among dozens: most names differ in length,
  // which is told before any letter is compared.
  for (const TPropInfo* P : Props())
    if (P->Name.size() == PropName.size() && SameText(P->Name, PropName)) return P;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view MethodName) const {
  // The search covers the record's own methods first, then each ancestor's, so the nearest class
  // wins.
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TMethodInfo& M : C->FOwnMethods)
      if (SameText(M.Name, MethodName)) return &M;
  return nullptr;
}

TObject* TClassInfo::Create(TComponent* Owner) const {
  TObject* Obj = Factory ? Factory(Owner) : nullptr;
  if (!Obj) throw EInvalidOperation("Cannot create an instance of the abstract class " + Name);
  try {
    Obj->AfterConstruction();
  } catch (...) {
    Free(Obj);
    throw;
  }
  return Obj;
}
