// Shared inside the text layer only: the process's font set-up (configuration, font map, what family
// names resolve to, the faces' line metrics), from GpStartup to GpShutdown, on whichever thread starts
// and uses it.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

// One font map and the fonts that layouts on it used, by key, within a budget in bytes (GpFontBytes a
// font). Renewing lets the map go for a new one: the contexts and layouts on the old keep it until they go.
class TFontPool {
 public:
  // Made, when given, is a map made before Config was loaded: the pool gives it Config and takes it over.
  TFontPool(FcConfig* Config, size_t Budget, PangoFontMap* Made = nullptr);
  ~TFontPool();
  TFontPool(const TFontPool&) = delete;
  TFontPool& operator=(const TFontPool&) = delete;

  PangoFontMap* Map() const { return FMap; }
  bool Holds(const TFontKey& Key) const { return FKept.contains(Key); }
  // Whether the fonts of one more key fit (a map holds one key at least).
  bool HasRoom() const;
  // Holds Key, counted as one font until its layouts show more, and notes its use at Now.
  void Use(const TFontKey& Key, uint64_t Now);
  // Counts the fonts that Layout's runs use as kept for Key, which the pool holds.
  void Remember(const TFontKey& Key, PangoLayout* Layout);
  // What the keys used after Stamp weigh.
  size_t BytesUsedAfter(uint64_t Stamp) const;
  void Renew();
  size_t KeptBytes() const;
  size_t Budget() const { return FBudget; }
  void SetBudget(size_t Bytes) { FBudget = Bytes; }

 private:
  struct TKept {
    std::set<const void*> Fonts;  // by address, while the map holds them
    uint64_t LastUse = 0;
  };

  FcConfig* FConfig;
  PangoFontMap* FMap;
  size_t FBudget;
  std::map<TFontKey, TKept> FKept;
  size_t FFontsKept = 0;
};

class TFontSystem {
 public:
  // Owns Config, and First, the own map made before Config was loaded (see GpStartup).
  TFontSystem(FcConfig* AConfig, PangoFontMap* First);
  ~TFontSystem();
  TFontSystem(const TFontSystem&) = delete;
  TFontSystem& operator=(const TFontSystem&) = delete;

  FcConfig* Config() const { return FConfig.get(); }
  // A new context of the font map, for text laid out with the fonts of Key at its own size. A key the
  // map does not hold takes room beside the others; with none left the map is renewed for it, unless
  // the text may be drawn from outlines of another size (MayOutline) and MayHold says no: then nil, and
  // the map stays as it is.
  PangoContext* NewContext(const TFontKey& Key, bool MayOutline = false);
  // A new context of a map of its own, within a budget of its own, for text laid out at the one size
  // that outlines are drawn to scale from (a key for each family, style and hint).
  PangoContext* NewOutlineContext(const TFontKey& Key);
  // Counts the fonts that Layout's runs use as kept for Key, when Layout is on a map of now.
  void Remember(const TFontKey& Key, PangoLayout* Layout);
  size_t KeptBytes() const { return FOwn.KeptBytes(); }
  size_t Budget() const { return FOwn.Budget(); }
  void SetBudget(size_t Bytes) { FOwn.SetBudget(Bytes); }

  // A family is resolved (a fontconfig match and listing) and a face's tables read once: every text
  // draws and measures with both, and the configuration does not change while it lives. Only faces used
  // last are kept, though each family and style takes one.
  std::map<std::pair<std::string, bool>, TResolvedFamily> Families;
  TLruCache<std::pair<std::string, int>, TFaceTables> Faces;

  // A still text asks for its key at every paint (once or twice: measured, drawn); an animation's key
  // moves on with its size or zoom, asked for twice at most while that moves by a Pango unit (1/1024
  // pixel) a paint or more.
  static constexpr int StillAsks = 3;
  // An animation is taken to run while text went to outlines at a key not asked for before within
  // this many asks: two paints of a window of 64 texts.
  static constexpr uint64_t AnimationAsks = 128;

 private:
  struct TMiss {
    uint64_t First = 0;
    int Asks = 0;
  };
  // Whether text that may be drawn from outlines is laid out with the fonts of Key, which the map does
  // not hold. While an animation runs (whose sizes, new at every paint, would fill every map that text
  // of whole quarters renews) a key takes room in the map only when a still text's (asked for
  // StillAsks times), or when it went to outlines before the map was renewed: a new map gives its room
  // to the texts that waited for it first. Past the budget only a still text's key renews the map,
  // while the fonts the map held went mostly unused since it was first asked for, as once an animation
  // that filled the map has ended.
  bool MayHold(const TFontKey& Key);

  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> FConfig;  // goes after the maps over it
  TFontPool FOwn, FOutlines;
  // Keys laid out at the outline size, the last asked for first; as many as the map holds at its budget.
  TLruCache<TFontKey, TMiss> FMissed;
  uint64_t FAsks = 0;
  uint64_t FOutlinedAt = 0;  // the last ask of a key not asked for before that went to outlines
  uint64_t FRenewedAt = 0;   // the ask that renewed the map
};

// The set-up; raises EGpError before GpStartup.
TFontSystem& Fonts();

}  // namespace gpi
