#include "platform/gdiplus/font_system.h"

#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/gdiplus/text.h"
#include "platform/gdiplus/types.h"

namespace gpi {

namespace {

TFontSystem* GFonts = nullptr;

// Windows families the program names, each followed by installed families with the same metrics.
const char* const Aliases[][3] = {
    {"Arial", "Liberation Sans", nullptr},
    {"Helvetica", "Liberation Sans", nullptr},
    {"Times New Roman", "Liberation Serif", nullptr},
    {"Courier New", "Liberation Mono", nullptr},
    {"Tahoma", "DejaVu Sans", nullptr},  // only when the Wine Tahoma is not installed
};

const char* const BundledFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

std::string AliasXml() {
  std::string X = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  for (const auto& A : Aliases) {
    X += "<alias binding=\"same\"><family>";
    X += A[0];
    X += "</family><accept>";
    for (int I = 1; I < 3 && A[I]; ++I) X += std::string("<family>") + A[I] + "</family>";
    X += "</accept></alias>\n";
  }
  // The Wine Tahoma Bold is bold only in its embedded bitmaps: its outlines, which anti-aliased text
  // draws, are regular strokes on bold advances.
  X += "<match target=\"font\"><test name=\"file\"><string>";
  X += BundledFiles[1];
  X += "</string></test><edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit></match>\n";
  return X + "</fontconfig>\n";
}

// The program's own configuration: the system's, with the bundled files and the aliases; nil when the
// system's cannot be loaded.
FcConfig* LoadConfig() {
  FcConfig* Config = FcInitLoadConfigAndFonts();
  if (!Config) return nullptr;
  std::error_code Ec;
  for (const char* File : BundledFiles)
    if (std::filesystem::exists(File, Ec)) FcConfigAppFontAddFile(Config, reinterpret_cast<const FcChar8*>(File));
  std::string Xml = AliasXml();
  FcConfigParseAndLoadFromMemory(Config, reinterpret_cast<const FcChar8*>(Xml.c_str()), FcFalse);
  return Config;
}

// Without Config, a map of no configuration yet.
PangoFontMap* NewFontMap(FcConfig* Config) {
  PangoFontMap* Map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!Map) throw EGpError("Cannot create the font map");
  if (Config) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(Map), Config);
  return Map;
}

// The fonts of outlines drawn to scale: a family, style and hint each, a few at a time.
constexpr size_t OutlineFontBudget = 16 * GpFontBytes;

}  // namespace

TFontPool::TFontPool(FcConfig* Config, size_t Budget, PangoFontMap* Made)
    : FConfig(Config), FMap(Made ? Made : NewFontMap(Config)), FBudget(Budget) {
  if (Made) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(Made), Config);
}

TFontPool::~TFontPool() { g_object_unref(FMap); }

bool TFontPool::HasRoom() const { return FFontsKept == 0 || (FFontsKept + 1) * GpFontBytes <= FBudget; }

void TFontPool::Use(const TFontKey& Key, uint64_t Now) {
  const auto [It, New] = FKept.try_emplace(Key);
  if (New) ++FFontsKept;
  It->second.LastUse = Now;
}

void TFontPool::Remember(const TFontKey& Key, PangoLayout* Layout) {
  const auto It = FKept.find(Key);
  if (It == FKept.end()) return;
  std::set<const void*>& Fonts = It->second.Fonts;
  const size_t Before = std::max<size_t>(Fonts.size(), 1);
  for (GSList* L = pango_layout_get_lines_readonly(Layout); L; L = L->next)
    for (GSList* R = static_cast<PangoLayoutLine*>(L->data)->runs; R; R = R->next)
      Fonts.insert(static_cast<PangoGlyphItem*>(R->data)->item->analysis.font);
  FFontsKept += std::max<size_t>(Fonts.size(), 1) - Before;
}

size_t TFontPool::BytesUsedAfter(uint64_t Stamp) const {
  size_t Fonts = 0;
  for (const auto& [Key, K] : FKept)
    if (K.LastUse > Stamp) Fonts += std::max<size_t>(K.Fonts.size(), 1);
  return Fonts * GpFontBytes;
}

void TFontPool::Renew() {
  PangoFontMap* Map = NewFontMap(FConfig);
  g_object_unref(FMap);
  FMap = Map;
  FKept.clear();
  FFontsKept = 0;
}

size_t TFontPool::KeptBytes() const { return FFontsKept * GpFontBytes; }

namespace {

// A context of Map in the language its text is itemised in, which a new context leaves unset: a font
// loaded through it (MetricsOf) is then the font its text is drawn with, from the same fontconfig match,
// instead of one of a match of its own.
PangoContext* NewContextOf(PangoFontMap* Map) {
  PangoContext* Ctx = pango_font_map_create_context(Map);
  pango_context_set_language(Ctx, pango_language_get_default());
  return Ctx;
}

}  // namespace

TFontSystem::TFontSystem(FcConfig* AConfig, PangoFontMap* First)
    : Faces(GpFontMetricsCapacity),
      FConfig(AConfig, &FcConfigDestroy),
      FOwn(AConfig, GpFontMapBudget, First),
      FOutlines(AConfig, OutlineFontBudget),
      FMissed(GpFontMapBudget / GpFontBytes) {
  // Loading one font waits for the start-up work of the first font map (on a thread of its own), so
  // nothing of it outlives a shutdown.
  PangoContext* Ctx = pango_font_map_create_context(FOwn.Map());
  PangoFontDescription* Desc = pango_font_description_from_string("sans-serif 10");
  if (PangoFont* F = pango_font_map_load_font(FOwn.Map(), Ctx, Desc)) g_object_unref(F);
  pango_font_description_free(Desc);
  g_object_unref(Ctx);
}

TFontSystem::~TFontSystem() = default;

PangoContext* TFontSystem::NewContext(const TFontKey& Key, bool MayOutline) {
  ++FAsks;
  if (!FOwn.Holds(Key)) {
    if (MayOutline && !MayHold(Key)) return nullptr;
    if (!FOwn.HasRoom()) {
      FOwn.Renew();
      FRenewedAt = FAsks;
    }
  }
  FOwn.Use(Key, FAsks);
  return NewContextOf(FOwn.Map());
}

bool TFontSystem::MayHold(const TFontKey& Key) {
  TMiss* M = FMissed.Find(Key);
  if (!M) {
    const bool Animating = FOutlinedAt > 0 && FAsks - FOutlinedAt <= AnimationAsks;
    if (FOwn.HasRoom() && !Animating) return true;
    M = &FMissed.Put(Key, TMiss{FAsks, 0});
    FOutlinedAt = FAsks;
  }
  const bool Still = ++M->Asks >= StillAsks;
  if (FOwn.HasRoom()) return Still || M->First < FRenewedAt;
  // The map is renewed only where the fonts of the text that still uses it fit in half of it: a map
  // that still texts fill would otherwise be renewed at every paint.
  return Still && FOwn.BytesUsedAfter(M->First) <= FOwn.Budget() / 2;
}

PangoContext* TFontSystem::NewOutlineContext(const TFontKey& Key) {
  if (!FOutlines.Holds(Key) && !FOutlines.HasRoom()) FOutlines.Renew();
  FOutlines.Use(Key, 0);
  return NewContextOf(FOutlines.Map());
}

void TFontSystem::Remember(const TFontKey& Key, PangoLayout* Layout) {
  PangoFontMap* Map = pango_context_get_font_map(pango_layout_get_context(Layout));
  for (TFontPool* Pool : {&FOwn, &FOutlines})
    if (Pool->Map() == Map) Pool->Remember(Key, Layout);
}

TFontSystem& Fonts() {
  if (!GFonts) throw EGpError("Text needs GpStartup first");
  return *GFonts;
}

}  // namespace gpi

void GpStartup() {
  if (gpi::GFonts) return;
  // The first font map starts Pango's own fontconfig set-up on a thread, which loading a font waits for:
  // made first, it has that run while the program's configuration loads.
  PangoFontMap* First = gpi::NewFontMap(nullptr);
  FcConfig* Config = gpi::LoadConfig();
  if (!Config) {
    g_object_unref(First);
    throw EGpError("Cannot load the font configuration");
  }
  gpi::GFonts = new gpi::TFontSystem(Config, First);
}

void GpShutdown() {
  delete gpi::GFonts;
  gpi::GFonts = nullptr;
}

size_t GpFontMetricsKept() { return gpi::Fonts().Faces.Size(); }

size_t GpFontsKeptBytes() { return gpi::Fonts().KeptBytes(); }

size_t GpSetFontMapBudget(size_t Bytes) {
  const size_t Before = gpi::Fonts().Budget();
  gpi::Fonts().SetBudget(Bytes);
  return Before;
}
