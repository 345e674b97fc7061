/*
 * Holds the single category registry for the program and passes loading, saving and cloning of 2D
 * object trees on to the generic tree-streaming functions. Loading names TpxObject as the class
 * the root must have. Saving and cloning pass SetObjectName as the hook that names objects.
 */
#include "engine2d/registry.h"

static TCategoryRegistry GCategories;

TCategoryRegistry& CategoryRegistry() { return GCategories; }

const std::vector<TpxCategoryClass>& CategoryClasses() { return GCategories.Classes(); }

void FreeClassRegistry() { GCategories.Free(); }

namespace {

// A 2D object's name goes through SetName, which checks it against its owner's other components.
void SetObjectName(TComponent* Object, const std::string& Name) { Object->SetName(Name); }

}  // namespace

TpxObject* LoadObjectFromText(TComponent* Owner, TStream& Stream) {
  // The cast depends on LoadTreeFromText being given TpxObject's class, and a nil result stays
  // nil.
  return static_cast<TpxObject*>(LoadTreeFromText(Owner, Stream, TpxObject::StaticClass()));
}

TpxObject* LoadObjectFromBinary(TComponent* Owner, TStream& Stream) {
  return static_cast<TpxObject*>(LoadTreeFromBinary(Owner, Stream, TpxObject::StaticClass()));
}

void SaveObjectToBinary(TpxObject* Object, TStream& Stream) { SaveTreeToBinary(Object, Stream, SetObjectName); }

void SaveObjectToText(TpxObject* Object, TStream& Stream) { SaveTreeToText(Object, Stream, SetObjectName); }

TpxObject* CloneObject(TpxObject* Source, TComponent* Owner) {
  return static_cast<TpxObject*>(CloneTree(Source, Owner, SetObjectName));
}
