// Key symbols the test display's default keyboard map lacks, bound to spare key codes for as long as the
// object lives, so that xdotool finds them bound instead of binding a key for each press and undoing it
// at once, which races with GTK reading the map.
#pragma once

#include <cstddef>
#include <vector>

class TExtraKeys {
 public:
  // X key symbols (dead_acute is 0xFE51, Multi_key 0xFF20, a code point U is 0x1000000 + U).
  explicit TExtraKeys(std::vector<unsigned long> Syms);
  ~TExtraKeys();
  TExtraKeys(const TExtraKeys&) = delete;
  TExtraKeys& operator=(const TExtraKeys&) = delete;
  bool Bound(size_t N) const { return FCodes.size() == N; }

 private:
  std::vector<int> FCodes;
};
