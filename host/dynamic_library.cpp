/*
 * Loads a library with dlopen and looks up its entry points with dlsym, closing the library when
 * Bind fails.
 */
#include "host/dynamic_library.h"

#include <dlfcn.h>

bool BindLibrary(const char* Name, bool (*Bind)(void* Library)) {
  void* Library = dlopen(Name, RTLD_NOW | RTLD_LOCAL);
  if (!Library) return false;
  if (Bind(Library)) return true;
  dlclose(Library);
  return false;
}

bool BindEntryPoint(void* Library, void*& Function, const char* Name) {
  Function = dlsym(Library, Name);
  return Function != nullptr;
}
