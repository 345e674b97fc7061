// Small scoped idioms of the component model:
// - TOwned<T> owns an object and frees it the way the component model does (Free, so that
//   BeforeDestruction runs), never with a bare delete;
// - TFlagGuard raises a flag for one scope and puts back what it found on every way out, so that a scope
//   inside another of the same flag leaves it raised for the outer one;
// - TUpdateCounter is the nested BeginUpdate / EndUpdate count of a list, with the hook that sees
//   the outermost pair only;
// - EndOfScope runs what a scope object closes (a scene's end) on every way out;
// - ConfiguredClass and CreateConfigured reach the process-wide classes set at start-up (the default
//   canvas, image filter and physics classes) with a clear error, never a nil call or a wrong cast.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/rtti.h"

struct TFreeDeleter {
  void operator()(TObject* Obj) const { Free(Obj); }
};

template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

// The class record a process-wide class reference holds; EInvalidOperation "No <Role> class is set"
// while it is nil.
template <class R>
const R& ConfiguredClass(const R* Ref, std::string_view Role) {
  if (!Ref) throw EInvalidOperation("No " + std::string(Role) + " class is set");
  return *Ref;
}

// A new instance of the process-wide class Class, which must be T or descend from it. None set, or a
// class of another kind, raises EInvalidOperation naming the role and the class; nothing is made then.
template <OwnClassDeclaration T>
TOwned<T> CreateConfigured(const TClassInfo* Class, std::string_view Role) {
  const TClassInfo& Info = ConfiguredClass(Class, Role);
  if (!Info.InheritsFrom(ClassOf<T>()))
    throw EInvalidOperation("The " + std::string(Role) + " class " + Info.Name + " is not a " + ClassOf<T>().Name);
  return TOwned<T>(static_cast<T*>(Info.Create(nullptr)));
}

class TFlagGuard {
 public:
  explicit TFlagGuard(bool& Flag) : FFlag(Flag), FWas(std::exchange(Flag, true)) {}
  ~TFlagGuard() { FFlag = FWas; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
  bool FWas;
};

// For the destructor (noexcept(false)) of a scope object made while Raises exceptions were in flight
// (std::uncaught_exceptions): runs End. A raise from it goes on, but not while another raise leaves the
// scope: that one ended the work and is the one to report.
template <class F>
void EndOfScope(int Raises, F&& End) {
  if (std::uncaught_exceptions() == Raises) {
    std::forward<F>(End)();
    return;
  }
  try {
    std::forward<F>(End)();
  } catch (...) {
    // The raise that leaves the scope goes on.
  }
}

// Runs Work inside List.BeginUpdate / List.EndUpdate; the end runs also when Work raises.
template <class L, class F>
void WithUpdate(L& List, F&& Work) {
  List.BeginUpdate();
  try {
    std::forward<F>(Work)();
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

class TUpdateCounter {
 public:
  // Nested; SetUpdateState(true) at the first begin, SetUpdateState(false) at the last end.
  void BeginUpdate() {
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
  }
  void EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
  }
  int UpdateCount() const { return FUpdateCount; }

 protected:
  virtual ~TUpdateCounter() = default;
  virtual void SetUpdateState(bool Updating) { (void)Updating; }
  template <class F>
  void Updating(F&& Work) {
    WithUpdate(*this, std::forward<F>(Work));
  }

  int FUpdateCount = 0;
};
