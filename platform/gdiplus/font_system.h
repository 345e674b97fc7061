// Shared inside the text layer only: the process's font set-up (configuration, font map, what family
// names resolve to, the faces' line metrics), from GpStartup to GpShutdown, on whichever thread starts
// and uses it.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "host/lru_cache.h"

namespace gpi {

// What a family name resolves to, as TGpFontFamily holds it.
struct TResolvedFamily {
  std::string Name;
  bool Valid = false;
  unsigned Faces = 0;
};

// A face's vertical metrics as its tables give them, in design units (see MetricsOf in text.cpp).
struct TFaceTables {
  double Upem = 0;
  double Ascender = 0, Descender = 0, LineGap = 0;  // hhea
  double WinAscent = -1;                            // OS/2; below 0 where the face has none
};

// What the font map loads fonts by: a description's family, weight and slant, its size in Pango units,
// the linear part of the context's transform and the text rendering hint.
struct TFontKey {
  std::string Family;
  int Style = 0;
  int Size = 0;
  std::array<double, 4> Matrix{1, 0, 0, 1};
  int Hint = 0;
  auto operator<=>(const TFontKey&) const = default;
};

class TFontSystem {
 public:
  // Owns Config.
  explicit TFontSystem(FcConfig* AConfig);
  ~TFontSystem();
  TFontSystem(const TFontSystem&) = delete;
  TFontSystem& operator=(const TFontSystem&) = delete;

  FcConfig* Config() const { return FConfig; }
  // A new context of the font map, for text laid out with the fonts of Key. A key the map has not laid
  // out with before first makes way for its fonts: when the fonts kept would pass the budget, the map
  // is let go for a new one (the contexts and layouts on the old keep it until they go).
  PangoContext* NewContext(const TFontKey& Key);
  // Counts the fonts that Layout's runs use as kept for Key, when Layout is on the map of now.
  void Remember(const TFontKey& Key, PangoLayout* Layout);
  size_t KeptBytes() const;
  size_t Budget() const { return FBudget; }
  void SetBudget(size_t Bytes) { FBudget = Bytes; }

  // A family is resolved (a fontconfig match and listing) and a face's tables read once: every text
  // draws and measures with both, and the configuration does not change while it lives. Only faces used
  // last are kept, though each family and style takes one.
  std::map<std::pair<std::string, bool>, TResolvedFamily> Families;
  TLruCache<std::pair<std::string, int>, TFaceTables> Faces;

 private:
  void Renew();

  FcConfig* FConfig;
  PangoFontMap* FMap = nullptr;
  size_t FBudget;
  // The fonts each key's layouts used, by address, while the map holds them (a key counts one at least).
  std::map<TFontKey, std::set<const void*>> FKept;
  size_t FFontsKept = 0;
};

// The set-up; raises EGpError before GpStartup.
TFontSystem& Fonts();

}  // namespace gpi
