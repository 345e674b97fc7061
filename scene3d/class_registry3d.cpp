/*
 * Holds the single 3D category registry for the process and gives access to it and its class list.
 */
#include "scene3d/class_registry3d.h"

static TCategoryRegistry GClassRegistry3D;

TCategoryRegistry& CategoryRegistry3D() { return GClassRegistry3D; }

const std::vector<TolCategoryClass>& ClassRegistry3D() { return GClassRegistry3D.Classes(); }

void FreeClassRegistry3D() { GClassRegistry3D.Free(); }
