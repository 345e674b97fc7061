#include "platform/gdiplus/text.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "host/lru_cache.h"
#include "host/utf.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/internal.h"
#include "platform/gdiplus/path.h"

namespace {

// What a family name resolves to, as TGpFontFamily holds it.
struct TResolvedFamily {
  std::string Name;
  bool Valid = false;
  unsigned Faces = 0;
};

// A face's ascent and line spacing in pixels (see MetricsOf).
struct TMetrics {
  double Ascent = 0, LineSpacing = 0;
};

struct TFontSystem {
  TFontSystem(FcConfig* AConfig, PangoFontMap* AFontMap) : Config(AConfig), FontMap(AFontMap) {}
  FcConfig* Config;
  PangoFontMap* FontMap;
  // A family is resolved (a fontconfig match and listing) and a face's metrics read from its tables once:
  // every text draws and measures with both, and the configuration does not change while it lives. The
  // metrics are kept for the sizes used last only, since a size an animation drives differs every frame.
  std::map<std::pair<std::string, bool>, TResolvedFamily> Families;
  TLruCache<std::tuple<std::string, int, double>, TMetrics> Metrics{GpFontMetricsCapacity};
};

// The 2D engine's set-up, from GpStartup to GpShutdown, on whichever thread starts and uses it.
TFontSystem* GFonts = nullptr;

TFontSystem& Fonts() {
  if (!GFonts) throw EGpError("Text needs GpStartup first");
  return *GFonts;
}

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

// Text up to its first NUL, as UTF-8.
std::string Utf8Text(std::u16string_view Text) {
  size_t End = Text.find(u'\0');
  return Utf16ToUtf8(End == std::u16string_view::npos ? Text : Text.substr(0, End));
}

int16_t ReadS16(const char* P) { return int16_t((uint8_t(P[0]) << 8) | uint8_t(P[1])); }
uint16_t ReadU16(const char* P) { return uint16_t((uint8_t(P[0]) << 8) | uint8_t(P[1])); }

// Font metrics as the Windows text stack uses them: ascent from the OS/2 table's Windows ascent, line
// spacing from the hhea table (ascender - descender + line gap). Pango would follow the typographic
// metrics when a font asks for them, which makes lines of the Wine Tahoma a fifth shorter.

TMetrics MetricsOf(PangoContext* Ctx, const PangoFontDescription* Desc, const std::string& Family, int Style,
                   double Em) {
  const auto Key = std::make_tuple(Family, Style & GpFontStyle::BoldItalic, Em);
  auto& Known = Fonts().Metrics;
  if (const TMetrics* Kept = Known.Find(Key)) return *Kept;
  TMetrics M;
  PangoFont* Font = pango_context_load_font(Ctx, Desc);
  if (Font) {
    hb_font_t* Hb = pango_font_get_hb_font(Font);
    hb_face_t* Face = Hb ? hb_font_get_face(Hb) : nullptr;
    unsigned Upem = Face ? hb_face_get_upem(Face) : 0;
    if (Upem > 0) {
      hb_blob_t* Hhea = hb_face_reference_table(Face, HB_TAG('h', 'h', 'e', 'a'));
      hb_blob_t* Os2 = hb_face_reference_table(Face, HB_TAG('O', 'S', '/', '2'));
      unsigned HLen = 0, OLen = 0;
      const char* H = hb_blob_get_data(Hhea, &HLen);
      const char* O = hb_blob_get_data(Os2, &OLen);
      if (H && HLen >= 10) {
        double Asc = ReadS16(H + 4), Desc = ReadS16(H + 6), Gap = ReadS16(H + 8);
        M.Ascent = Asc * Em / Upem;
        M.LineSpacing = (Asc - Desc + Gap) * Em / Upem;
      }
      if (O && OLen >= 78) M.Ascent = ReadU16(O + 74) * Em / Upem;
      hb_blob_destroy(Hhea);
      hb_blob_destroy(Os2);
    }
  }
  // Only what the face's own tables say is kept: the fallback asks the context, whose matrix may differ.
  if (M.LineSpacing > 0 && M.Ascent > 0) Known.Put(Key, M);
  if (!(M.LineSpacing > 0) || !(M.Ascent > 0)) {
    PangoFontMetrics* PM = pango_context_get_metrics(Ctx, Desc, nullptr);
    M.Ascent = pango_font_metrics_get_ascent(PM) / double(PANGO_SCALE);
    M.LineSpacing = pango_font_metrics_get_height(PM) / double(PANGO_SCALE);
    if (!(M.LineSpacing > 0))
      M.LineSpacing = M.Ascent + pango_font_metrics_get_descent(PM) / double(PANGO_SCALE);
    pango_font_metrics_unref(PM);
  }
  if (Font) g_object_unref(Font);
  return M;
}

// A context of the program's font map in the language its text is itemised in, which a new context
// leaves unset: a font loaded through it (MetricsOf) is then the font its text is drawn with, from the
// same fontconfig match, instead of one of a match of its own.
PangoContext* NewContext() {
  PangoContext* Ctx = pango_font_map_create_context(Fonts().FontMap);
  pango_context_set_language(Ctx, pango_language_get_default());
  return Ctx;
}

PangoFontDescription* NewFontDescription(const std::string& Family, int Style, double Em) {
  PangoFontDescription* Desc = pango_font_description_new();
  pango_font_description_set_family(Desc, Family.c_str());
  pango_font_description_set_absolute_size(Desc, Em * PANGO_SCALE);
  pango_font_description_set_weight(Desc, Style & GpFontStyle::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(Desc, Style & GpFontStyle::Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return Desc;
}

// Anti-aliasing, hinting and glyph placement of a context, as a text rendering hint asks for them.
void SetRenderingHint(PangoContext* Ctx, TGpTextRenderingHint Hint) {
  cairo_font_options_t* Opt = cairo_font_options_create();
  switch (Hint) {
    case TGpTextRenderingHint::AntiAlias:
      cairo_font_options_set_antialias(Opt, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_style(Opt, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(Opt, CAIRO_HINT_METRICS_OFF);
      break;
    case TGpTextRenderingHint::SingleBitPerPixelGridFit:
      cairo_font_options_set_antialias(Opt, CAIRO_ANTIALIAS_NONE);
      cairo_font_options_set_hint_style(Opt, CAIRO_HINT_STYLE_FULL);
      cairo_font_options_set_hint_metrics(Opt, CAIRO_HINT_METRICS_ON);
      break;
    case TGpTextRenderingHint::ClearTypeGridFit:
      // Subpixel colour fringes would be wrong in a buffer with alpha: grey anti-aliasing, grid-fitted.
      cairo_font_options_set_antialias(Opt, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_style(Opt, CAIRO_HINT_STYLE_SLIGHT);
      cairo_font_options_set_hint_metrics(Opt, CAIRO_HINT_METRICS_ON);
      break;
  }
  pango_cairo_context_set_font_options(Ctx, Opt);
  cairo_font_options_destroy(Opt);
  pango_context_set_round_glyph_positions(Ctx, Hint != TGpTextRenderingHint::AntiAlias);
}

struct TLine {
  PangoLayoutLine* Line;
  double Origin;    // x of the line's origin
  double Left;      // left of its box
  double Width;     // box width
  double Baseline;
  double Top;
};

// Text laid out the way the Windows text stack places it: lines one line spacing apart, each aligned
// within the layout rectangle by its own width; a zero width or height means no limit.
class TLaidOut {
 public:
  TLaidOut(cairo_t* Cr, std::u16string_view Text, const std::string& Family, int Style, double Em,
           const TGpRectF& Layout, const TGpStringFormat& Format, TGpTextRenderingHint Hint) {
    FText = Utf8Text(Text);
    Em = std::clamp(Em, 0.0, 100000.0);
    FCtx = NewContext();
    if (Cr) pango_cairo_update_context(Cr, FCtx);
    SetRenderingHint(FCtx, Hint);

    PangoFontDescription* Desc = NewFontDescription(Family, Style, Em);

    FLayout = pango_layout_new(FCtx);
    pango_layout_set_font_description(FLayout, Desc);
    pango_layout_set_auto_dir(FLayout, FALSE);
    const bool Plain = Format.Flags() & GpStringFormatFlags::PlainAdvances;
    if (Plain || (Style & (GpFontStyle::Underline | GpFontStyle::Strikeout))) {
      PangoAttrList* Attrs = pango_attr_list_new();
      if (Style & GpFontStyle::Underline) pango_attr_list_insert(Attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (Style & GpFontStyle::Strikeout) pango_attr_list_insert(Attrs, pango_attr_strikethrough_new(TRUE));
      if (Plain) pango_attr_list_insert(Attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0, calt 0"));
      pango_layout_set_attributes(FLayout, Attrs);
      pango_attr_list_unref(Attrs);
    }
    bool Wrap = !(Format.Flags() & GpStringFormatFlags::NoWrap) && Layout.Width > 0;
    if (Wrap) {
      pango_layout_set_width(FLayout, int(std::min(double(Layout.Width), 1e6) * PANGO_SCALE));
      pango_layout_set_wrap(FLayout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(FLayout, FText.c_str(), int(FText.size()));
    TMetrics M = MetricsOf(FCtx, Desc, Family, Style, Em);
    pango_font_description_free(Desc);
    FLineSpacing = M.LineSpacing;

    bool Trailing = Format.Flags() & GpStringFormatFlags::MeasureTrailingSpaces;
    int Count = pango_layout_get_line_count(FLayout);
    double Height = Count * M.LineSpacing;
    double Top = Layout.Y;
    if (Format.LineAlignment() == TGpStringAlignment::Center) Top += (Layout.Height - Height) / 2;
    if (Format.LineAlignment() == TGpStringAlignment::Far) Top += Layout.Height - Height;
    int Index = 0;
    for (GSList* L = pango_layout_get_lines_readonly(FLayout); L; L = L->next, ++Index) {
      auto* Line = static_cast<PangoLayoutLine*>(L->data);
      PangoRectangle Logical;
      pango_layout_line_get_extents(Line, nullptr, &Logical);
      double Width = Logical.width / double(PANGO_SCALE);
      if (!Trailing) {
        int End = Line->start_index + Line->length;
        while (End > Line->start_index && (FText[End - 1] == ' ' || FText[End - 1] == '\t')) --End;
        if (End < Line->start_index + Line->length) {
          int X = 0;
          pango_layout_line_index_to_x(Line, End, FALSE, &X);
          Width = std::max(0, X - Logical.x) / double(PANGO_SCALE);
        }
      }
      double Left = Layout.X;
      if (Format.Alignment() == TGpStringAlignment::Center) Left += (Layout.Width - Width) / 2;
      if (Format.Alignment() == TGpStringAlignment::Far) Left += Layout.Width - Width;
      double LineTop = Top + Index * M.LineSpacing;
      FLines.push_back({Line, Left - Logical.x / double(PANGO_SCALE), Left, Width, LineTop + M.Ascent, LineTop});
    }
  }
  ~TLaidOut() {
    if (FLayout) g_object_unref(FLayout);
    if (FCtx) g_object_unref(FCtx);
  }
  TLaidOut(const TLaidOut&) = delete;
  TLaidOut& operator=(const TLaidOut&) = delete;

  const std::vector<TLine>& Lines() const { return FLines; }
  bool Empty() const { return FText.empty(); }
  TGpRectF Box() const {
    double X0 = INFINITY, Y0 = INFINITY, X1 = -INFINITY, Y1 = -INFINITY;
    for (const TLine& L : FLines) {
      X0 = std::min(X0, L.Left);
      X1 = std::max(X1, L.Left + L.Width);
      Y0 = std::min(Y0, L.Top);
      Y1 = std::max(Y1, L.Top + FLineSpacing);
    }
    if (FLines.empty()) return {};
    return {float(X0), float(Y0), float(X1 - X0), float(Y1 - Y0)};
  }

 private:
  std::string FText;
  PangoContext* FCtx = nullptr;
  PangoLayout* FLayout = nullptr;
  std::vector<TLine> FLines;
  double FLineSpacing = 0;
};

}  // namespace

// Start-up

namespace {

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

// A font map over the program's configuration.
TFontSystem* MakeFontSystem() {
  PangoFontMap* Map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!Map) throw EGpError("Cannot create the font map");
  FcConfig* Config = LoadConfig();
  if (!Config) {
    g_object_unref(Map);
    throw EGpError("Cannot load the font configuration");
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(Map), Config);
  // Loading one font waits for the font map's own start-up work (on a thread of its own), so nothing of
  // it outlives a shutdown.
  PangoContext* Ctx = pango_font_map_create_context(Map);
  PangoFontDescription* Desc = pango_font_description_from_string("sans-serif 10");
  if (PangoFont* F = pango_font_map_load_font(Map, Ctx, Desc)) g_object_unref(F);
  pango_font_description_free(Desc);
  g_object_unref(Ctx);
  return new TFontSystem{Config, Map};
}

}  // namespace

void GpStartup() {
  if (!GFonts) GFonts = MakeFontSystem();
}

void GpShutdown() {
  if (!GFonts) return;
  g_object_unref(GFonts->FontMap);
  FcConfigDestroy(GFonts->Config);
  delete GFonts;
  GFonts = nullptr;
}

size_t GpFontMetricsKept() { return Fonts().Metrics.Size(); }

// Families

TGpFontFamily::TGpFontFamily(std::string_view Name) { Resolve(Name, false); }

TGpFontFamily TGpFontFamily::GenericSansSerif() {
  TGpFontFamily F;
  F.Resolve("sans-serif", true);
  return F;
}

void TGpFontFamily::Resolve(std::string_view Request, bool Generic) {
  std::map<std::pair<std::string, bool>, TResolvedFamily>& Known = Fonts().Families;
  const auto Key = std::make_pair(std::string(Request), Generic);
  if (const auto It = Known.find(Key); It == Known.end()) {
    ResolveAnew(Request, Generic);
    Known.emplace(Key, TResolvedFamily{FName, FValid, FFaces});
  } else {
    FName = It->second.Name;
    FValid = It->second.Valid;
    FFaces = It->second.Faces;
  }
}

void TGpFontFamily::ResolveAnew(std::string_view Request, bool Generic) {
  FcConfig* Config = Fonts().Config;
  std::string Name(Request);
  FcPattern* Pattern = FcPatternCreate();
  FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcConfigSubstitute(Config, Pattern, FcMatchPattern);
  FcDefaultSubstitute(Pattern);
  FcResult Result;
  FcPattern* Match = FcFontMatch(Config, Pattern, &Result);
  FValid = false;
  FFaces = 0;
  FName.clear();
  if (Match) {
    FcChar8* Family = nullptr;
    if (FcPatternGetString(Match, FC_FAMILY, 0, &Family) == FcResultMatch) FName = reinterpret_cast<char*>(Family);
    // Valid when the match is the requested family or an alias bound to it, not a generic fallback.
    FValid = Generic && !FName.empty();
    FcValue Value;
    FcValueBinding Binding;
    for (int I = 0; !FValid && FcPatternGetWithBinding(Pattern, FC_FAMILY, I, &Value, &Binding) == FcResultMatch; ++I) {
      if (Binding == FcValueBindingWeak || Value.type != FcTypeString) continue;
      for (int J = 0; FcPatternGetString(Match, FC_FAMILY, J, &Family) == FcResultMatch; ++J)
        if (FcStrCmpIgnoreCase(Family, Value.u.s) == 0) FValid = true;
    }
    FcPatternDestroy(Match);
  }
  FcPatternDestroy(Pattern);
  if (FName.empty()) return;

  FcPattern* Query = FcPatternCreate();
  FcPatternAddString(Query, FC_FAMILY, reinterpret_cast<const FcChar8*>(FName.c_str()));
  FcObjectSet* Objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* Set = FcFontList(Config, Query, Objects);
  for (int I = 0; Set && I < Set->nfont; ++I) {
    int Weight = FC_WEIGHT_REGULAR, Slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(Set->fonts[I], FC_WEIGHT, 0, &Weight);
    FcPatternGetInteger(Set->fonts[I], FC_SLANT, 0, &Slant);
    int Base = (Weight >= FC_WEIGHT_DEMIBOLD ? GpFontStyle::Bold : 0) | (Slant != FC_SLANT_ROMAN ? GpFontStyle::Italic : 0);
    FFaces |= 1u << Base;
  }
  if (Set) FcFontSetDestroy(Set);
  FcObjectSetDestroy(Objects);
  FcPatternDestroy(Query);
}

bool TGpFontFamily::IsStyleAvailable(int Style) const { return FFaces & (1u << (Style & GpFontStyle::BoldItalic)); }

// Drawing and measuring

void TGpGraphics::DrawString(std::u16string_view Text, const TGpFont& Font, const TGpRectF& Layout,
                             const TGpStringFormat& Format, const TGpBrush& Brush) {
  if (Text.empty() || !Ready()) return;
  if (!std::isfinite(Layout.X) || !std::isfinite(Layout.Y) || !std::isfinite(Layout.Width) ||
      !std::isfinite(Layout.Height) || !(Font.EmPixels() > 0))
    return;
  TLaidOut T(FCr, Text, Font.Family().Name(), Font.Style(), Font.EmPixels(), Layout, Format, FTextHint);
  if (T.Empty()) return;
  cairo_save(FCr);
  if (!(Format.Flags() & GpStringFormatFlags::NoClip)) {
    // Only bounded sides of the layout rectangle clip.
    double X0 = Layout.X, X1 = Layout.Right(), Y0 = Layout.Y, Y1 = Layout.Bottom();
    if (Layout.Width == 0) X0 = -1e7, X1 = 1e7;
    if (Layout.Height == 0) Y0 = -1e7, Y1 = 1e7;
    cairo_new_path(FCr);
    cairo_rectangle(FCr, std::min(X0, X1), std::min(Y0, Y1), std::fabs(X1 - X0), std::fabs(Y1 - Y0));
    cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(FCr);
  }
  gpi::TPatternContext C;
  cairo_get_matrix(FCr, &C.UserToDevice);
  C.Smooth = FSmoothing == TGpSmoothingMode::AntiAlias;
  bool Draw = true;
  if (Brush.NeedsExtents()) {
    TGpRectF B = T.Box();
    double Pad = Font.EmPixels();
    cairo_new_path(FCr);
    cairo_rectangle(FCr, B.X - Pad, B.Y - Pad, B.Width + 2 * Pad, B.Height + 2 * Pad);
    double X1, Y1, X2, Y2;
    cairo_fill_extents(FCr, &X1, &Y1, &X2, &Y2);
    cairo_new_path(FCr);
    double Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
    double MinX = INFINITY, MinY = INFINITY, MaxX = -INFINITY, MaxY = -INFINITY;
    for (int I = 0; I < 4; ++I) {
      cairo_user_to_device(FCr, &Xs[I], &Ys[I]);
      MinX = std::min(MinX, Xs[I]), MaxX = std::max(MaxX, Xs[I]);
      MinY = std::min(MinY, Ys[I]), MaxY = std::max(MaxY, Ys[I]);
    }
    C.Extents.X0 = int(std::clamp(std::floor(MinX), 0.0, double(FWidth)));
    C.Extents.Y0 = int(std::clamp(std::floor(MinY), 0.0, double(FHeight)));
    C.Extents.X1 = int(std::clamp(std::ceil(MaxX), 0.0, double(FWidth)));
    C.Extents.Y1 = int(std::clamp(std::ceil(MaxY), 0.0, double(FHeight)));
    Draw = !C.Extents.Empty();
  }
  if (cairo_pattern_t* P = Draw ? Brush.CreatePattern(C) : nullptr) {
    cairo_set_source(FCr, P);
    cairo_pattern_destroy(P);
    // Huge glyphs would go through cairo's glyph cache as images of their full size: fill their outlines.
    cairo_matrix_t M;
    cairo_get_matrix(FCr, &M);
    bool Outlines = Font.EmPixels() * std::sqrt(std::fabs(M.xx * M.yy - M.xy * M.yx)) > 256;
    cairo_new_path(FCr);
    for (const TLine& L : T.Lines()) {
      cairo_move_to(FCr, L.Origin, L.Baseline);
      if (Outlines)
        pango_cairo_layout_line_path(FCr, L.Line);
      else
        pango_cairo_show_layout_line(FCr, L.Line);
    }
    if (Outlines) {
      cairo_set_antialias(FCr, FTextHint == TGpTextRenderingHint::SingleBitPerPixelGridFit ? CAIRO_ANTIALIAS_NONE
                                                                                          : CAIRO_ANTIALIAS_DEFAULT);
      cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(FCr);
    }
  }
  cairo_restore(FCr);
  Finish();
}

TGpRectF TGpGraphics::MeasureString(std::u16string_view Text, const TGpFont& Font, const TGpRectF& Layout,
                                    const TGpStringFormat& Format) const {
  TGpRectF Empty{Layout.X, Layout.Y, 0, 0};
  if (Text.empty() || !std::isfinite(Layout.X) || !std::isfinite(Layout.Y) || !std::isfinite(Layout.Width) ||
      !std::isfinite(Layout.Height) || !(Font.EmPixels() > 0))
    return Empty;
  TLaidOut T(FSingular ? nullptr : FCr, Text, Font.Family().Name(), Font.Style(), Font.EmPixels(), Layout, Format,
             FTextHint);
  return T.Empty() ? Empty : T.Box();
}

void TGpPath::AddString(std::u16string_view Text, const TGpFontFamily& Family, int Style, float EmSize,
                        const TGpRectF& Layout, const TGpStringFormat& Format) {
  if (Text.empty() || !(EmSize > 0) || !std::isfinite(EmSize) || !std::isfinite(Layout.X) ||
      !std::isfinite(Layout.Y) || !std::isfinite(Layout.Width) || !std::isfinite(Layout.Height))
    return;
  TLaidOut T(nullptr, Text, Family.Name(), Style, EmSize, Layout, Format, TGpTextRenderingHint::AntiAlias);
  if (T.Empty()) return;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(S);
  for (const TLine& L : T.Lines()) {
    cairo_move_to(Cr, L.Origin, L.Baseline);
    pango_cairo_layout_line_path(Cr, L.Line);
  }
  cairo_path_t* Path = cairo_copy_path(Cr);
  if (Path->status == CAIRO_STATUS_SUCCESS) {
    TGpPointF Current;
    for (int I = 0; I < Path->num_data; I += Path->data[I].header.length) {
      const cairo_path_data_t* D = &Path->data[I];
      auto Pt = [D](int K) { return TGpPointF{float(D[K].point.x), float(D[K].point.y)}; };
      switch (D->header.type) {
        case CAIRO_PATH_MOVE_TO:
          StartFigure();
          Current = Pt(1);
          break;
        case CAIRO_PATH_LINE_TO:
          AddLine(Current, Pt(1));
          Current = Pt(1);
          break;
        case CAIRO_PATH_CURVE_TO:
          AddBezier(Current, Pt(1), Pt(2), Pt(3));
          Current = Pt(3);
          break;
        case CAIRO_PATH_CLOSE_PATH: CloseFigure(); break;
      }
    }
  }
  cairo_path_destroy(Path);
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
}

// Single glyphs

TGpGlyphSource::TGpGlyphSource(const TGpFont& Font) {
  const double Em = Font.EmPixels();
  if (!(Em >= 1) || Em > MaxGlyphEm) return;
  FCtx = NewContext();
  SetRenderingHint(FCtx, TGpTextRenderingHint::ClearTypeGridFit);
  PangoFontDescription* Desc = NewFontDescription(Font.Family().Name(), Font.Style(), Em);
  FLayout = pango_layout_new(FCtx);
  pango_layout_set_font_description(FLayout, Desc);
  pango_layout_set_auto_dir(FLayout, FALSE);
  const TMetrics M = MetricsOf(FCtx, Desc, Font.Family().Name(), Font.Style(), Em);
  pango_font_description_free(Desc);
  FAscent = M.Ascent;
  FHeight = int32_t(std::lround(M.LineSpacing));
}

TGpGlyphSource::~TGpGlyphSource() {
  if (FLayout) g_object_unref(FLayout);
  if (FCtx) g_object_unref(FCtx);
}

void TGpGlyphSource::SetChar(char32_t Ch) {
  if (Ch == FChar) return;
  FChar = Ch;
  // Lone surrogates and other non-characters show the replacement character.
  std::u16string Units;
  AppendCodePoint(Units, Ch != 0 ? Ch : 0xFFFD);
  const std::string Text = Utf16ToUtf8(Units);
  pango_layout_set_text(FLayout, Text.c_str(), int(Text.size()));
}

TGpCharMetrics TGpGlyphSource::Metrics(char32_t Ch) {
  TGpCharMetrics R;
  if (!IsValid()) return R;
  SetChar(Ch);
  PangoRectangle Ink, Logical;
  pango_layout_get_extents(FLayout, &Ink, &Logical);
  R.Advance = int32_t(std::lround(Logical.width / double(PANGO_SCALE)));
  if (Ink.width > 0 && Ink.height > 0) {
    // The ink in whole pixels: GDI's glyph box.
    const int32_t Left = int32_t(std::floor(Ink.x / double(PANGO_SCALE)));
    const int32_t Right = int32_t(std::ceil((Ink.x + Ink.width) / double(PANGO_SCALE)));
    R.A = Left;
    R.B = Right - Left;
  } else {
    R.A = 0;
    R.B = 0;
  }
  R.C = R.Advance - R.A - R.B;
  return R;
}

void TGpGlyphSource::Draw(TGpBitmap& Target, char32_t Ch, int32_t X, int32_t Y) {
  if (!IsValid()) return;
  SetChar(Ch);
  cairo_surface_t* S = cairo_image_surface_create_for_data(Target.Bits(), CAIRO_FORMAT_ARGB32, Target.Width(),
                                                           Target.Height(), Target.Stride());
  cairo_t* Cr = cairo_create(S);
  cairo_set_source_rgba(Cr, 1, 1, 1, 1);
  PangoLayoutLine* Line = pango_layout_get_line_readonly(FLayout, 0);
  if (Line) {
    cairo_move_to(Cr, X, Y + FAscent);
    pango_cairo_show_layout_line(Cr, Line);
  }
  cairo_destroy(Cr);
  cairo_surface_flush(S);
  cairo_surface_destroy(S);
}
