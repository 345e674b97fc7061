// The module ol_newton_intf: binds the physics library's entry points by name at run time. The library
// is libNewton.so in the folder of the running program and nowhere else (no search path). A missing
// library binds nothing; a missing name leaves its pointer nil.
#pragma once

#include <string>

#include "platform/newton/newton.h"

// One row per entry point the binding calls: the pointer members and the names they are bound by.
#define NEWTON_ENTRY_POINTS(X)                                                                             \
  X(NewtonCreate) X(NewtonDestroy) X(NewtonUpdate) X(NewtonSetSolverModel) X(NewtonSetPlatformArchitecture) \
  X(NewtonSetFrictionModel) X(NewtonSetWorldSize) X(NewtonWorldForEachBodyInAABBDo) X(NewtonCreateBox)      \
  X(NewtonCreateSphere) X(NewtonCreateCone) X(NewtonCreateCylinder) X(NewtonReleaseCollision)               \
  X(NewtonCollisionCollide) X(NewtonCreateBody) X(NewtonDestroyBody) X(NewtonBodySetUserData)               \
  X(NewtonBodyGetUserData) X(NewtonBodyGetWorld) X(NewtonBodyGetCollision) X(NewtonBodyGetAABB)             \
  X(NewtonBodySetMatrix) X(NewtonBodyGetMatrix) X(NewtonBodySetMassMatrix) X(NewtonBodySetForce)            \
  X(NewtonBodySetForceAndTorqueCallback) X(NewtonBodySetAutoFreeze) X(NewtonBodySetFreezeTreshold)          \
  X(NewtonAddBodyImpulse) X(NewtonConstraintCreateUpVector)

struct TNewtonEntryPoints {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names the member, it is no expression
#define NEWTON_POINTER(Name) decltype(&::Name) Name = nullptr;
  NEWTON_ENTRY_POINTS(NEWTON_POINTER)
#undef NEWTON_POINTER
};

// The bound entry points; all nil while the library is not loaded.
extern TNewtonEntryPoints NewtonApi;

// The file the binding loads.
inline constexpr const char* NewtonLibraryName = "libNewton.so";

// Loads the library from the program's folder and binds every name; nothing when it is loaded.
void LoadNewtonLibrary();
// Frees the library when it is loaded and forgets every entry point.
void FreeNewtonLibrary();
bool NewtonLibraryLoaded();

// For tests: the folder the library is loaded from in place of the program's; empty restores it.
void SetNewtonLibraryFolderForTests(const std::string& Folder);
