/*
 * Holds the physics class that scenes use; it stays nil until a physics module sets it.
 */
#include "scene3d/physics3d.h"

const TolPhysicsClass* DefaultPhysicsClass = nullptr;
