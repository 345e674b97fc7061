/*
 * Opens the OpenGL, GLU and OSMesa shared libraries with dlopen, keeps their handles in globals
 * and defines the three modules that load and release them. Each load first closes what its global
 * held, and each close sets the handle back to nil, so a second release does nothing.
 * MesaCanvasModule depends on OpenGL1xModule and OSMesaModule, and its start looks for each
 * library in the program's folder through LibraryInFolder.
 */
#include "widgets3d/gl_loaders.h"

#include <dlfcn.h>
#include <fenv.h>
#include <unistd.h>

#include "host/sysutils.h"

namespace {

void* OpenLibrary(const std::string& Name) {
  // An empty name would give the program itself.
  return Name.empty() ? nullptr : dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The handle is taken by reference so that the caller's global itself is reset to nil after
// closing.
void CloseLibrary(void*& Handle) {
  if (Handle) dlclose(Handle);
  Handle = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// OpenGL1x

void* GLHandle = nullptr;
void* GLUHandle = nullptr;

void ReleaseGLLibraries() {
  CloseLibrary(GLHandle);
  CloseLibrary(GLUHandle);
}

bool LoadGLLibraries(const std::string& GLName, const std::string& GLUName) {
  ReleaseGLLibraries();
  GLHandle = OpenLibrary(GLName);
  GLUHandle = OpenLibrary(GLUName);
  if (GLHandle && GLUHandle) return true;
  ReleaseGLLibraries();
  return false;
}

void UnloadGLLibraries() { ReleaseGLLibraries(); }

static void InitializeOpenGL1x() {
  // Exceptions masked, round to nearest: floating-point faults give infinities and NaNs, never
  // signals. Denormals stay.
  fedisableexcept(FE_ALL_EXCEPT);
  fesetround(FE_TONEAREST);
}

const TModuleInfo OpenGL1xModule = {"OpenGL1x", &InitializeOpenGL1x, &ReleaseGLLibraries, {}};

// ---------------------------------------------------------------------------------------------
// osmesa

void* OSMesaHandle = nullptr;
TOSMesaEntryPoints OSMesa;

// dlsym gives nil for a missing symbol, so a library that lacks one entry point still binds the
// others.
void BindOSMesa(const std::string& FileName) {
  UnbindOSMesa();
  OSMesaHandle = OpenLibrary(FileName);
  if (!OSMesaHandle) return;
  OSMesa.CreateContext = reinterpret_cast<TOSMesaCreateContext>(dlsym(OSMesaHandle, "OSMesaCreateContext"));
  OSMesa.DestroyContext = reinterpret_cast<TOSMesaDestroyContext>(dlsym(OSMesaHandle, "OSMesaDestroyContext"));
  OSMesa.MakeCurrent = reinterpret_cast<TOSMesaMakeCurrent>(dlsym(OSMesaHandle, "OSMesaMakeCurrent"));
}

void UnbindOSMesa() {
  CloseLibrary(OSMesaHandle);
  OSMesa = TOSMesaEntryPoints{};
}

const TModuleInfo OSMesaModule = {"osmesa", nullptr, nullptr, {}};

// ---------------------------------------------------------------------------------------------
// mesa_canvas

std::string LibraryInFolder(const std::string& Folder, const std::string& Name) {
  // For example, Folder "/opt/app" and Name "libGL.so.1" give "/opt/app/libGL.so.1" when that file
  // exists, and a trailing slash is not doubled.
  if (Folder.empty()) return Name;
  const std::string Path = Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
  return access(Path.c_str(), F_OK) == 0 ? Path : Name;
}

namespace {
// A library of mesa_canvas: from the program's folder when it is there, else as the system finds it.
std::string MesaLibraryPath(const char* Name) { return LibraryInFolder(ProgramFolder(), Name); }
}  // namespace

static void InitializeMesaCanvas() {
  LoadGLLibraries(MesaLibraryPath(GLLibraryName), std::string());
  BindOSMesa(MesaLibraryPath(OSMesaLibraryName));
}

static void FinalizeMesaCanvas() {
  UnbindOSMesa();
  UnloadGLLibraries();
}

const TModuleInfo MesaCanvasModule = {
    "mesa_canvas", &InitializeMesaCanvas, &FinalizeMesaCanvas, {&OpenGL1xModule, &OSMesaModule}};

// unique_ptr calls its deleter only for a non-nil handle, so a library that was not found never
// reaches dlclose.
void TLibraryClose::operator()(void* Handle) const { dlclose(Handle); }

TMesaLibrariesLoaded LoadMesaLibrariesAhead() {
  return {TLibraryHandle(OpenLibrary(MesaLibraryPath(GLLibraryName))),
          TLibraryHandle(OpenLibrary(MesaLibraryPath(OSMesaLibraryName)))};
}
