// The 3D class registry: the (category, class) pairs of 3D objects that the designers list, newest
// registration first, duplicates kept.
//
// Classes come in by type, so that one lacking its own declaration cannot stand under its parent's
// record; registering in a category also registers the class with component streaming. The 3D scene
// module empties the registry at its shut-down.
#pragma once

#include <string>
#include <vector>

#include "core/tree_streaming.h"

using TolCategoryClass = TCategoryClass;
TCategoryRegistry& CategoryRegistry3D();
// Each class in list order: AddToClassRegistry3D, then registration with component streaming.
template <OwnClassDeclaration... T>
void RegisterClassesInCategory3D(const std::string& Category) {
  CategoryRegistry3D().Register<T...>(Category);
}
// Inserts the pair at the front; duplicates are kept.
template <OwnClassDeclaration T>
void AddToClassRegistry3D(const std::string& Category) {
  CategoryRegistry3D().Add<T>(Category);
}
const std::vector<TolCategoryClass>& ClassRegistry3D();
void FreeClassRegistry3D();
