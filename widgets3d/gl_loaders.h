// The start-up binding of software OpenGL: OpenGL1x holds the handles of an OpenGL and a GLU library,
// osmesa binds the three entry points of the OSMesa off-screen library, and mesa_canvas loads both when
// the program starts and releases them when it ends. Nothing calls into these libraries: whether they
// are found changes no behaviour, and a missing one leaves its handle nil and its entry points unset.
// OpenGL1x's start-up also masks every floating-point exception and sets rounding to nearest, for the
// thread that starts it alone: the program starts it on the thread that draws through OpenGL.
//
// A name with a '/' loads exactly that file; a bare name is looked up as the system does.
#pragma once

#include <memory>
#include <string>

#include "host/modules.h"

// --- OpenGL1x

// Nil when not loaded.
extern void* GLHandle;
extern void* GLUHandle;
// Frees whichever library is loaded and sets its handle to nil.
void ReleaseGLLibraries();
// Releases first, then loads both; true when both loaded. Otherwise neither stays loaded. An empty
// name loads nothing.
bool LoadGLLibraries(const std::string& GLName, const std::string& GLUName);
void UnloadGLLibraries();
extern const TModuleInfo OpenGL1xModule;

// --- osmesa

using TOSMesaCreateContext = void* (*)(unsigned Format, void* ShareList);
using TOSMesaDestroyContext = void (*)(void* Context);
using TOSMesaMakeCurrent = unsigned char (*)(void* Context, void* Buffer, unsigned Type, int Width, int Height);
struct TOSMesaEntryPoints {
  TOSMesaCreateContext CreateContext = nullptr;   // "OSMesaCreateContext"
  TOSMesaDestroyContext DestroyContext = nullptr; // "OSMesaDestroyContext"
  TOSMesaMakeCurrent MakeCurrent = nullptr;       // "OSMesaMakeCurrent"
};
// Nil and unset while not bound.
extern void* OSMesaHandle;
extern TOSMesaEntryPoints OSMesa;
// Loads the library; when it loaded, binds the entry points by name.
void BindOSMesa(const std::string& FileName);
// Frees the library when loaded and clears the entry points.
void UnbindOSMesa();
extern const TModuleInfo OSMesaModule;

// --- mesa_canvas

inline constexpr const char* GLLibraryName = "libGL.so.1";
inline constexpr const char* OSMesaLibraryName = "libOSMesa.so.8";
// Folder + Name when that file exists, else Name as the system looks it up.
std::string LibraryInFolder(const std::string& Folder, const std::string& Name);
// Start-up: the OpenGL library from the program's folder or the system (with no GLU library, so it
// is released again at once), then OSMesa the same way. Shut-down: unbinds OSMesa, then unloads.
extern const TModuleInfo MesaCanvasModule;

// The libraries mesa_canvas loads, loaded ahead by a thread that touches nothing else of the program's
// and hands them over: while held, the module's start finds them in the process and only binds them.
struct TLibraryClose {
  void operator()(void* Handle) const;
};
using TLibraryHandle = std::unique_ptr<void, TLibraryClose>;
struct TMesaLibrariesLoaded {
  TLibraryHandle GL, OSMesa;  // nil when not found
};
TMesaLibrariesLoaded LoadMesaLibrariesAhead();
