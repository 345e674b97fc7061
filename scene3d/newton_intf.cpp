#include "scene3d/newton_intf.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>

TNewtonEntryPoints NewtonApi;

namespace {

void* Library = nullptr;
std::string FolderForTests;

// The folder of the running program, with its trailing '/'; empty when it cannot be told.
std::string ProgramFolder() {
  std::array<char, PATH_MAX + 1> Buf{};
  const ssize_t N = readlink("/proc/self/exe", Buf.data(), PATH_MAX);
  if (N <= 0) return {};
  const std::string Exe(Buf.data(), static_cast<size_t>(N));
  const size_t Slash = Exe.rfind('/');
  return Slash == std::string::npos ? std::string() : Exe.substr(0, Slash + 1);
}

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
  NewtonApi = TNewtonEntryPoints{};
}

bool NewtonLibraryLoaded() { return Library != nullptr; }

void SetNewtonLibraryFolderForTests(const std::string& Folder) { FolderForTests = Folder; }
