// The class registry of the streaming system: the classes that component text may name.
//
// A class is found by name without regard to case; GetClass answers nil for an unregistered name,
// FindClass raises EClassNotFound. Registration by type accepts only a class with its own declaration,
// so that none is registered under its parent's name.
#pragma once

#include <string_view>

#include "host/object.h"

// By class record: for records taken from ClassOf or from another registry.
void RegisterClassInfo(const TClassInfo& Info);
void UnRegisterClassInfo(const TClassInfo& Info);
// By type, so that a class lacking its own declaration cannot be registered under its parent's name.
template <OwnClassDeclaration... T>
void RegisterClasses() {
  (RegisterClassInfo(ClassOf<T>()), ...);
}
template <OwnClassDeclaration... T>
void UnRegisterClasses() {
  (UnRegisterClassInfo(ClassOf<T>()), ...);
}
const TClassInfo* GetClass(std::string_view Name);  // nil when not registered
const TClassInfo& FindClass(std::string_view Name);  // raises EClassNotFound
