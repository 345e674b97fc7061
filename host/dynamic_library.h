// Libraries bound at run time, on first use, instead of linked: the program's start then neither loads
// nor relocates them, nor what they need in turn. A file that binds one lists the library's functions it
// calls once, as a list macro, and declares a pointer named as each function in a namespace that
// encloses its callers (never the global one), which hides the function from them, so the calls read
// as the library's own:
//
//   #define TIFF_CALLS(X) X(TIFFClose) X(TIFFGetField)
//   namespace gpc { namespace { TIFF_CALLS(PICTAVO_ENTRY_POINT) } }
//   ... BindLibrary("libtiff.so.6", PICTAVO_BIND_ALL(TIFF_CALLS))
//
// Linking nothing of the library, a call that the list misses does not link.
#pragma once

// A pointer of the function's own type, named as the function.
// NOLINTNEXTLINE(bugprone-macro-parentheses): Name is the name declared, where no parentheses can stand
#define PICTAVO_ENTRY_POINT(Name) decltype(&::Name) Name = nullptr;
// "&& the pointer was bound", from the handle named Library.
#define PICTAVO_BIND_ENTRY_POINT(Name) &&BindEntryPoint(Library, Name, #Name)
// A Bind for BindLibrary that binds every entry point of the list macro Calls.
#define PICTAVO_BIND_ALL(Calls) [](void* Library) { return true Calls(PICTAVO_BIND_ENTRY_POINT); }

// Loads the library (a bare name is looked up as the system does) and hands its handle to Bind, which
// binds the entry points and tells whether all of them were there. False when the library cannot be
// loaded or Bind fails; the library is then let go. A bound library stays loaded for the process.
// Not serialised: callers bind once, from a function-local static.
bool BindLibrary(const char* Name, bool (*Bind)(void* Library));

// Sets Function to the library's entry point of that name; false when there is none.
bool BindEntryPoint(void* Library, void*& Function, const char* Name);
template <class F>
bool BindEntryPoint(void* Library, F*& Function, const char* Name) {
  void* Address = nullptr;
  const bool Found = BindEntryPoint(Library, Address, Name);
  Function = reinterpret_cast<F*>(Address);
  return Found;
}
