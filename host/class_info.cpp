#include "host/class_info.h"

#include <mutex>

#include "host/object.h"
#include "host/sysutils.h"

namespace {
// One lock for every record: a record's Publish asks for its parent's properties, so that a record is
// published inside another's publishing on the same thread.
std::recursive_mutex PublishLock;
}  // namespace

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

void TClassInfo::EnsurePublished() const {
  if (FPublished.load(std::memory_order_acquire)) return;
  std::lock_guard Hold(PublishLock);
  if (FPublished.load(std::memory_order_relaxed)) return;
  if (Publish) {
    try {
      // References that Publish hands out stay valid: the vector does not grow while it runs.
      FOwnProps.reserve(64);
      Publish(const_cast<TClassInfo&>(*this));
    } catch (...) {
      FOwnProps.clear();
      FOwnMethods.clear();
      throw;
    }
    // The room the references needed goes again: a record of a few properties in a block kept for 64
    // would spread the records over many times the memory they fill.
    FOwnProps.shrink_to_fit();
  }
  static const std::vector<const TPropInfo*> None;
  const std::vector<const TPropInfo*>& Inherited = Parent ? Parent->Props() : None;
  if (FOwnProps.empty()) {
    FAllOf = &Inherited;
  } else {
    FAll.reserve(Inherited.size() + FOwnProps.size());
    FAll = Inherited;
    for (const TPropInfo& P : FOwnProps) {
      bool Replaced = false;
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
  FPublished.store(true, std::memory_order_release);
}

const std::vector<const TPropInfo*>& TClassInfo::Props() const {
  EnsurePublished();
  return *FAllOf;
}

const TPropInfo* TClassInfo::FindProp(std::string_view PropName) const {
  // Reading a form or a style looks up every property it sets among dozens: most names differ in length,
  // which is told before any letter is compared.
  for (const TPropInfo* P : Props())
    if (P->Name.size() == PropName.size() && SameText(P->Name, PropName)) return P;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view MethodName) const {
  for (const TClassInfo* C = this; C; C = C->Parent) {
    C->EnsurePublished();
    for (const TMethodInfo& M : C->FOwnMethods)
      if (SameText(M.Name, MethodName)) return &M;
  }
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
