// The class registry by category, and loading, saving and cloning 2D object trees as component text
// or in the binary component form.
#pragma once

#include <string>
#include <vector>

#include "core/tree_streaming.h"
#include "engine2d/object.h"
#include "host/streams.h"

using TpxCategoryClass = TCategoryClass;

TCategoryRegistry& CategoryRegistry();
// Inserts each (Category, class) at the front of the registry, in list order, and registers the
// class with component streaming.
template <OwnClassDeclaration... T>
void RegisterClassesInCategory(const std::string& Category) {
  CategoryRegistry().Register<T...>(Category);
}
// The registry, newest registration first.
const std::vector<TpxCategoryClass>& CategoryClasses();
void FreeClassRegistry();

// Each loader gives nil on any failure (text that is not component text, an unregistered class, a
// read error the error hook does not cover); a partly read root is freed.
TpxObject* LoadObjectFromText(TComponent* Owner, TStream& Stream);
TpxObject* LoadObjectFromBinary(TComponent* Owner, TStream& Stream);
// The root is written without its name; the object keeps its name whatever happens.
void SaveObjectToText(TpxObject* Object, TStream& Stream);
void SaveObjectToBinary(TpxObject* Object, TStream& Stream);
// A new object of Source's class owned by Owner, with Source's stored properties and descendants, all
// with empty names. Exceptions reach the caller; nothing half-made is left behind.
TpxObject* CloneObject(TpxObject* Source, TComponent* Owner);
