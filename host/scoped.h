// Small scoped idioms of the component model:
// - TOwned<T> owns an object and frees it the way the component model does (Free, so that
//   BeforeDestruction runs), never with a bare delete;
// - TFlagGuard raises a re-entrance flag for one scope and lowers it on every way out;
// - TUpdateCounter is the nested BeginUpdate / EndUpdate count of a list, with the hook that sees
//   the outermost pair only.
#pragma once

#include <memory>
#include <utility>

#include "host/rtti.h"

struct TFreeDeleter {
  void operator()(TObject* Obj) const { Free(Obj); }
};

template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

class TFlagGuard {
 public:
  explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
};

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
