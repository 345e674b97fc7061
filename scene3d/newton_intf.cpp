/*
 * Loads the physics library at most once, from the program's folder or the folder set for tests,
 * and binds every entry point listed in NEWTON_ENTRY_POINTS into NewtonApi by its name;
 * FreeNewtonLibrary closes it again.
 */
#include "scene3d/newton_intf.h"

#include <dlfcn.h>

#include "host/sysutils.h"

TNewtonEntryPoints NewtonApi;

namespace {

void* Library = nullptr;
std::string FolderForTests;

}  // namespace

void LoadNewtonLibrary() {
  if (Library) return;
  std::string Folder = FolderForTests.empty() ? ProgramFolder() : FolderForTests;
  if (Folder.empty()) return;
  if (Folder.back() != '/') Folder += '/';
  // A full path: dlopen then never searches.
  Library = dlopen((Folder + NewtonLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Library) return;
#define NEWTON_BIND(Name) NewtonApi.Name = reinterpret_cast<decltype(NewtonApi.Name)>(dlsym(Library, #Name));
  NEWTON_ENTRY_POINTS(NEWTON_BIND)
#undef NEWTON_BIND
}

void FreeNewtonLibrary() {
  if (Library) dlclose(Library);
  Library = nullptr;
  // Resets every pointer, so that callers see nil rather than addresses in the unloaded library.
  NewtonApi = TNewtonEntryPoints{};
}

bool NewtonLibraryLoaded() { return Library != nullptr; }

void SetNewtonLibraryFolderForTests(const std::string& Folder) { FolderForTests = Folder; }
