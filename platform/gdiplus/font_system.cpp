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
uint64_t GStartups = 0;  // counts the set-ups made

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
    : Faces(GpFontMetricsCapacity), FConfig(AConfig, &FcConfigDestroy) {
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(First), AConfig);
  FMaps.push_back(TMap{++FSerials, First});
  // Loading one font waits for the start-up work of the font map (on a thread of its own), so nothing of
  // it outlives a shutdown.
  PangoFontMap* Map = FMaps.back().Map;
  PangoContext* Ctx = pango_font_map_create_context(Map);
  PangoFontDescription* Desc = pango_font_description_from_string("sans-serif 10");
  if (PangoFont* F = pango_font_map_load_font(Map, Ctx, Desc)) g_object_unref(F);
  pango_font_description_free(Desc);
  g_object_unref(Ctx);
}

TFontSystem::~TFontSystem() {
  for (const TMap& M : FMaps) g_object_unref(M.Map);
}

void TFontSystem::AddMap() { FMaps.push_back(TMap{++FSerials, NewFontMap(FConfig.get())}); }

void TFontSystem::ClosePaint() {
  if (FOpenPaints == 0 || --FOpenPaints > 0) return;
  ++FPaint;
  if (FPaint % StandInPaints != 0) return;
  std::erase_if(FKeys, [&](const auto& E) { return E.second.Map == 0 && E.second.LastPaint + StandInPaints < FPaint; });
}

TFontSystem::TMap* TFontSystem::MapOf(uint64_t Serial) {
  for (TMap& M : FMaps)
    if (M.Serial == Serial) return &M;
  return nullptr;
}

PangoContext* TFontSystem::NewContext(const TFontKey& Key, bool MayStandIn) {
  const auto [It, New] = FKeys.try_emplace(Key);
  TKey& K = It->second;
  if (const TMap* M = K.Map ? MapOf(K.Map) : nullptr) {
    K.LastPaint = FPaint;
    return NewContextOf(M->Map);
  }
  if (MayStandIn && FBudget != GpFontBudgetLifted && !K.Shown && (New || K.LastPaint == FPaint)) {
    K.LastPaint = FPaint;
    return nullptr;
  }
  MakeRoom();
  K.Map = FMaps.back().Serial;
  K.Fonts.clear();
  K.LastPaint = FPaint;
  K.Shown = true;
  return NewContextOf(FMaps.back().Map);
}

void TFontSystem::MakeRoom() {
  for (TMap& M : FMaps) M.Keys = M.Used = M.Unused = 0;
  for (const auto& [Key, K] : FKeys)
    if (TMap* M = K.Map ? MapOf(K.Map) : nullptr) {
      ++M->Keys;
      (InUse(K) ? M->Used : M->Unused) += Weight(K);
    }
  const bool Lifted = FBudget == GpFontBudgetLifted;
  if (FMaps.back().Keys >= MapKeys || (!Lifted && FMaps.back().Unused > FBudget / 2)) AddMap();
  if (Lifted) return;
  for (;;) {
    size_t Unused = 0, Fewest = FMaps.size();
    for (size_t I = 0; I < FMaps.size(); ++I) {
      Unused += FMaps[I].Unused;
      if (FMaps[I].Unused > 0 && (Fewest == FMaps.size() || FMaps[I].Used < FMaps[Fewest].Used)) Fewest = I;
    }
    if (Unused <= FBudget || Fewest == FMaps.size()) return;
    const bool Taking = Fewest + 1 == FMaps.size();
    Drop(Fewest);
    if (Taking) AddMap();
  }
}

void TFontSystem::Drop(size_t Index) {
  const uint64_t Serial = FMaps[Index].Serial;
  for (auto It = FKeys.begin(); It != FKeys.end();) {
    TKey& K = It->second;
    if (K.Map != Serial) {
      ++It;
    } else if (!InUse(K)) {
      It = FKeys.erase(It);
    } else {
      K.Map = 0;
      K.Fonts.clear();
      ++It;
    }
  }
  g_object_unref(FMaps[Index].Map);
  FMaps.erase(FMaps.begin() + std::ptrdiff_t(Index));
}

void TFontSystem::Remember(const TFontKey& Key, PangoLayout* Layout) {
  const auto It = FKeys.find(Key);
  const TMap* M = It == FKeys.end() || !It->second.Map ? nullptr : MapOf(It->second.Map);
  if (!M || pango_context_get_font_map(pango_layout_get_context(Layout)) != M->Map) return;
  std::set<const void*>& Fonts = It->second.Fonts;
  for (GSList* L = pango_layout_get_lines_readonly(Layout); L; L = L->next)
    for (GSList* R = static_cast<PangoLayoutLine*>(L->data)->runs; R; R = R->next)
      Fonts.insert(static_cast<PangoGlyphItem*>(R->data)->item->analysis.font);
}

size_t TFontSystem::KeptBytes() const {
  size_t Bytes = 0;
  for (const auto& [Key, K] : FKeys)
    if (K.Map) Bytes += Weight(K);
  return Bytes;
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
  ++gpi::GStartups;
}

void GpShutdown() {
  delete gpi::GFonts;
  gpi::GFonts = nullptr;
}

size_t GpFontMetricsKept() { return gpi::Fonts().Faces.Size(); }

size_t GpFontsKeptBytes() { return gpi::Fonts().KeptBytes(); }

uint64_t GpTextStandIns() { return gpi::GFonts ? gpi::GFonts->StandIns() : 0; }

int GpTextPaintsOpen() { return gpi::GFonts ? gpi::GFonts->OpenPaints() : 0; }

TGpTextPaint::TGpTextPaint() : FStartup(gpi::GStartups) {
  if (gpi::GFonts) gpi::GFonts->OpenPaint();
}

TGpTextPaint::~TGpTextPaint() {
  // A set-up made or shut down meanwhile has no part in the paint.
  if (gpi::GFonts && gpi::GStartups == FStartup) gpi::GFonts->ClosePaint();
}

size_t GpSetFontMapBudget(size_t Bytes) {
  const size_t Before = gpi::Fonts().Budget();
  gpi::Fonts().SetBudget(Bytes);
  return Before;
}
