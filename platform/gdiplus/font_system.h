// Shared inside the text layer only: the process's font set-up (configuration, font maps, what family
// names resolve to, the faces' line metrics), from GpStartup to GpShutdown, on whichever thread starts
// and uses it.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/lru_cache.h"
#include "platform/gdiplus/text.h"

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

// The fonts of keys, in font maps of the text layer's own, by the paints that used them. Text is laid out
// in paints (TGpTextPaint); a key is in use while the paint under way or the one before asked for it.
// - A key no map holds takes its fonts on the last map, which gives way to a new one once it holds
//   MapKeys keys, or half the budget of fonts not in use: the fonts in use there stay, with no more
//   fonts beside them.
// - While the fonts not in use pass the budget, maps go, the one with the fewest fonts in use first (the
//   contexts and layouts made on a map keep it until they go). A key whose map went while in use takes
//   its fonts anew at its next ask.
// So the fonts in use are kept however many they are, and of the others at most the budget.
class TFontSystem {
 public:
  // Owns Config, and First, the first map, made before Config was loaded (see GpStartup).
  TFontSystem(FcConfig* AConfig, PangoFontMap* First);
  ~TFontSystem();
  TFontSystem(const TFontSystem&) = delete;
  TFontSystem& operator=(const TFontSystem&) = delete;

  FcConfig* Config() const { return FConfig.get(); }

  // Paints stand inside one another: the outermost one's end ends the paint under way. What is asked for
  // outside every paint belongs to the next.
  void OpenPaint() { ++FOpenPaints; }
  void ClosePaint();
  int OpenPaints() const { return FOpenPaints; }
  // A new context of a font map, for text laid out with the fonts of Key at its own size. Nil where the
  // text may stand in (MayStandIn) and no earlier paint asked for Key, unless the budget is lifted: the
  // paint under way lays it out at the stand-in size (a key of its own), and the next one that asks for
  // it gives it its own fonts.
  PangoContext* NewContext(const TFontKey& Key, bool MayStandIn = false);
  // Counts the fonts that Layout's runs use as kept for Key, when Layout is on the map that holds Key.
  void Remember(const TFontKey& Key, PangoLayout* Layout);
  // What the fonts of the keys the maps hold weigh, in use or not.
  size_t KeptBytes() const;
  size_t Budget() const { return FBudget; }
  void SetBudget(size_t Bytes) { FBudget = Bytes; }
  // Texts drawn standing in, since the set-up was made.
  uint64_t StandIns() const { return FStandIns; }
  void CountStandIn() { ++FStandIns; }

  // A family is resolved (a fontconfig match and listing) and a face's tables read once: every text
  // draws and measures with both, and the configuration does not change while it lives. Only faces used
  // last are kept, though each family and style takes one.
  std::map<std::pair<std::string, bool>, TResolvedFamily> Families;
  TLruCache<std::pair<std::string, int>, TFaceTables> Faces;

  // Pango keeps the font sets of the last 256 descriptions a map loaded: a map takes fewer keys, so that
  // a scene that shows all of them finds their fonts there at every paint instead of loading them anew.
  static constexpr size_t MapKeys = 240;
  // A key that stood in is remembered for this many paints: far more than the paints of other canvases
  // between one paint of a scene and the next that its stand-ins ask for.
  static constexpr uint64_t StandInPaints = 64;

 private:
  struct TKey {
    uint64_t Map = 0;             // the serial of the map that holds the key's fonts; 0 for none
    std::set<const void*> Fonts;  // by address, while the map holds them
    uint64_t LastPaint = 0;
    bool Shown = false;  // laid out with fonts of its own before: it stands in no more
  };
  struct TMap {
    uint64_t Serial = 0;
    PangoFontMap* Map = nullptr;  // one reference
    // Counted by MakeRoom: the keys held, what those in use and those not weigh.
    size_t Keys = 0, Used = 0, Unused = 0;
  };

  bool InUse(const TKey& K) const { return K.LastPaint + 1 >= FPaint; }
  static size_t Weight(const TKey& K) { return std::max<size_t>(K.Fonts.size(), 1) * GpFontBytes; }
  TMap* MapOf(uint64_t Serial);
  void AddMap();
  // The last map takes one key more, within the rules above.
  void MakeRoom();
  // The map goes: its keys in use keep their record to take their fonts anew, the others are forgotten.
  void Drop(size_t Index);

  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> FConfig;  // goes after the maps over it
  std::vector<TMap> FMaps;                                         // the last takes new keys
  uint64_t FSerials = 0;
  size_t FBudget = GpFontMapBudget;
  std::map<TFontKey, TKey> FKeys;  // held, or asked for lately
  uint64_t FPaint = 1;             // the paint under way, or the next
  int FOpenPaints = 0;
  uint64_t FStandIns = 0;
};

// The set-up; raises EGpError before GpStartup.
TFontSystem& Fonts();

}  // namespace gpi
