// What every fuzz target may use: the failing check, the stable-text check, and a default for
// libFuzzer's flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "host/streams.h"

namespace fuzz {

inline void Require(bool Condition) {
  if (!Condition) std::abort();
}

inline bool SameBytes(TMemoryStream& A, TMemoryStream& B) {
  return A.Size() == B.Size() && (A.Size() == 0 || std::memcmp(A.Memory(), B.Memory(), size_t(A.Size())) == 0);
}

// Save writes an object's text, Load reads one back (nil on failure). What loaded once must save and
// load again; its text may normalise once (numbers are written with 6 significant digits, and the
// rounded value may write shorter), and from then on stays the same.
template <class TObj>
void CheckTextStable(TObj* Loaded, const std::function<void(TObj*, TStream&)>& Save,
                     const std::function<TObj*(TStream&)>& Load) {
  TMemoryStream Text[2];
  TObj* Current = Loaded;
  for (TMemoryStream& T : Text) {
    Save(Current, T);
    T.SetPosition(0);
    TObj* Again = Load(T);
    Require(Again != nullptr);
    if (Current != Loaded) Free(Current);
    Current = Again;
  }
  TMemoryStream Last;
  Save(Current, Last);
  Free(Current);
  Require(SameBytes(Text[1], Last));
}

// Room for the largest real MD3 models, about 2 MB.
inline constexpr const char* MD3MaxLen = "-max_len=2500000";

// Puts Flag before the caller's own flags, which libFuzzer reads after its initialise hook, so a flag
// given on the command line still wins.
inline void DefaultMaxLen(int* argc, char*** argv, const char* Flag) {
  static std::vector<char*> Args;
  Args.assign(*argv, *argv + *argc);
  Args.insert(Args.begin() + 1, const_cast<char*>(Flag));
  Args.push_back(nullptr);
  *argc += 1;
  *argv = Args.data();
}

}  // namespace fuzz
