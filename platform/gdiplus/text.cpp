#include "platform/gdiplus/text.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host/utf.h"
#include "platform/gdiplus/font_system.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/internal.h"
#include "platform/gdiplus/path.h"

namespace {

using gpi::Fonts;

// A face's ascent and line spacing in pixels (see MetricsOf).
struct TMetrics {
  double Ascent = 0, LineSpacing = 0;
};

// Text that stands in is laid out at this em, in pixels, and scaled.
// Large enough that the outlines of its glyphs (whole 1/64 and 1/256 pixels at that em) stay finer than
// a pixel at any size drawn, small enough that a line of 20,000 glyphs stays within Pango's units.
constexpr double CanonicalEm = 128;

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

gpi::TFaceTables ReadFaceTables(PangoContext* Ctx, const PangoFontDescription* Desc) {
  gpi::TFaceTables T;
  PangoFont* Font = pango_context_load_font(Ctx, Desc);
  if (!Font) return T;
  hb_font_t* Hb = pango_font_get_hb_font(Font);
  hb_face_t* Face = Hb ? hb_font_get_face(Hb) : nullptr;
  const unsigned Upem = Face ? hb_face_get_upem(Face) : 0;
  if (Upem > 0) {
    hb_blob_t* Hhea = hb_face_reference_table(Face, HB_TAG('h', 'h', 'e', 'a'));
    hb_blob_t* Os2 = hb_face_reference_table(Face, HB_TAG('O', 'S', '/', '2'));
    unsigned HLen = 0, OLen = 0;
    const char* H = hb_blob_get_data(Hhea, &HLen);
    const char* O = hb_blob_get_data(Os2, &OLen);
    if (H && HLen >= 10) {
      T.Upem = Upem;
      T.Ascender = ReadS16(H + 4);
      T.Descender = ReadS16(H + 6);
      T.LineGap = ReadS16(H + 8);
      if (O && OLen >= 78) T.WinAscent = ReadU16(O + 74);
    }
    hb_blob_destroy(Hhea);
    hb_blob_destroy(Os2);
  }
  g_object_unref(Font);
  return T;
}

TMetrics MetricsAt(const gpi::TFaceTables& T, double Em) {
  TMetrics M;
  if (!(T.Upem > 0)) return M;
  M.Ascent = (T.WinAscent >= 0 ? T.WinAscent : T.Ascender) * Em / T.Upem;
  M.LineSpacing = (T.Ascender - T.Descender + T.LineGap) * Em / T.Upem;
  return M;
}

// The metrics at Em of the font Desc describes in Ctx, at LayoutEm there.
TMetrics MetricsOf(PangoContext* Ctx, const PangoFontDescription* Desc, const std::string& Family, int Style,
                   double Em, double LayoutEm) {
  const auto Key = std::make_pair(Family, Style & GpFontStyle::BoldItalic);
  auto& Known = Fonts().Faces;
  const gpi::TFaceTables* Kept = Known.Find(Key);
  const gpi::TFaceTables Read = Kept ? gpi::TFaceTables{} : ReadFaceTables(Ctx, Desc);
  // Only what a face's own tables say is kept: the fallback asks the context, whose matrix may differ.
  const TMetrics Unit = MetricsAt(Read, 1);
  if (!Kept && Unit.LineSpacing > 0 && Unit.Ascent > 0) Kept = &Known.Put(Key, Read);
  TMetrics M = MetricsAt(Kept ? *Kept : Read, Em);
  if (M.LineSpacing > 0 && M.Ascent > 0) return M;
  PangoFontMetrics* PM = pango_context_get_metrics(Ctx, Desc, nullptr);
  const double Scale = Em / LayoutEm / PANGO_SCALE;
  M.Ascent = pango_font_metrics_get_ascent(PM) * Scale;
  M.LineSpacing = pango_font_metrics_get_height(PM) * Scale;
  if (!(M.LineSpacing > 0)) M.LineSpacing = M.Ascent + pango_font_metrics_get_descent(PM) * Scale;
  pango_font_metrics_unref(PM);
  return M;
}

// What the font map loads the fonts of a description by, in a context of that transform and hint.
gpi::TFontKey FontKeyOf(const std::string& Family, int Style, double Em, const cairo_matrix_t* Transform,
                        TGpTextRenderingHint Hint) {
  gpi::TFontKey K{Family, Style & GpFontStyle::BoldItalic, int(Em * PANGO_SCALE), {1, 0, 0, 1}, int(Hint)};
  if (Transform) K.Matrix = {Transform->xx, Transform->yx, Transform->xy, Transform->yy};
  return K;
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

// Whether the transform's linear part is made of whole quarters: a zoom a person sets, turned by right
// angles or flipped.
bool QuarterTransform(const cairo_matrix_t& M) {
  return GpIsQuarterSize(M.xx) && GpIsQuarterSize(M.yx) && GpIsQuarterSize(M.xy) && GpIsQuarterSize(M.yy);
}

// Text laid out the way the Windows text stack places it: lines one line spacing apart, each aligned
// within the layout rectangle by its own width; a zero width or height means no limit. Positions and
// sizes are in user space; a text that stands in (see GpFontBytes) is laid out at CanonicalEm and
// everything Pango gives is scaled by Em / CanonicalEm.
class TLaidOut {
 public:
  TLaidOut(cairo_t* Cr, std::u16string_view Text, const std::string& Family, int Style, double Em,
           const TGpRectF& Layout, const TGpStringFormat& Format, TGpTextRenderingHint Hint) {
    FText = Utf8Text(Text);
    Em = std::clamp(Em, 0.0, 100000.0);
    cairo_matrix_t Transform;
    if (Cr) cairo_get_matrix(Cr, &Transform);
    // Hinted text is shaped to the pixels of its own size: it is always laid out at it.
    const bool MayStandIn =
        Hint == TGpTextRenderingHint::AntiAlias && (!GpIsQuarterSize(Em) || (Cr && !QuarterTransform(Transform)));
    const gpi::TFontKey Own = FontKeyOf(Family, Style, Em, Cr ? &Transform : nullptr, Hint);
    FCtx = Fonts().NewContext(Own, MayStandIn);
    FCanonical = !FCtx;
    const double LayoutEm = FCanonical ? CanonicalEm : Em;
    FScale = Em / LayoutEm;
    const gpi::TFontKey Key = FCanonical ? FontKeyOf(Family, Style, LayoutEm, nullptr, Hint) : Own;
    if (FCanonical) FCtx = Fonts().NewContext(Key);
    if (Cr && !FCanonical) pango_cairo_update_context(Cr, FCtx);
    SetRenderingHint(FCtx, Hint);

    PangoFontDescription* Desc = NewFontDescription(Family, Style, LayoutEm);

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
      pango_layout_set_width(FLayout, int(std::min(double(Layout.Width) / FScale, 1e6) * PANGO_SCALE));
      pango_layout_set_wrap(FLayout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(FLayout, FText.c_str(), int(FText.size()));
    TMetrics M = MetricsOf(FCtx, Desc, Family, Style, Em, LayoutEm);
    pango_font_description_free(Desc);
    FLineSpacing = M.LineSpacing;
    PlaceLines(Layout, Format, M);
    Fonts().Remember(Key, FLayout);
  }
  ~TLaidOut() {
    if (FLayout) g_object_unref(FLayout);
    if (FCtx) g_object_unref(FCtx);
  }
  TLaidOut(const TLaidOut&) = delete;
  TLaidOut& operator=(const TLaidOut&) = delete;

  const std::vector<TLine>& Lines() const { return FLines; }
  bool Empty() const { return FText.empty(); }
  // Laid out at CanonicalEm: drawn only as outlines (AppendPath).
  bool Canonical() const { return FCanonical; }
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
  // The glyphs' images, each line from its origin.
  void Show(cairo_t* Cr) const {
    for (const TLine& L : FLines) {
      cairo_move_to(Cr, L.Origin, L.Baseline);
      pango_cairo_show_layout_line(Cr, L.Line);
    }
  }
  // The glyphs' outlines (and underlines), added to Cr's path.
  void AppendPath(cairo_t* Cr) const {
    if (!FCanonical) {
      for (const TLine& L : FLines) {
        cairo_move_to(Cr, L.Origin, L.Baseline);
        pango_cairo_layout_line_path(Cr, L.Line);
      }
      return;
    }
    // Taken at the canonical size untransformed, so that every size and zoom draws from one set of
    // outlines, then scaled into place.
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* At = cairo_create(S);
    for (const TLine& L : FLines) {
      cairo_new_path(At);
      cairo_move_to(At, 0, 0);
      pango_cairo_layout_line_path(At, L.Line);
      cairo_path_t* Outline = cairo_copy_path(At);
      cairo_save(Cr);
      cairo_translate(Cr, L.Origin, L.Baseline);
      cairo_scale(Cr, FScale, FScale);
      if (Outline->status == CAIRO_STATUS_SUCCESS) cairo_append_path(Cr, Outline);
      cairo_restore(Cr);
      cairo_path_destroy(Outline);
    }
    cairo_destroy(At);
    cairo_surface_destroy(S);
  }

 private:
  void PlaceLines(const TGpRectF& Layout, const TGpStringFormat& Format, const TMetrics& M) {
    const double Unit = FScale / PANGO_SCALE;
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
      double Width = Logical.width * Unit;
      if (!Trailing) {
        int End = Line->start_index + Line->length;
        while (End > Line->start_index && (FText[End - 1] == ' ' || FText[End - 1] == '\t')) --End;
        if (End < Line->start_index + Line->length) {
          int X = 0;
          pango_layout_line_index_to_x(Line, End, FALSE, &X);
          Width = std::max(0, X - Logical.x) * Unit;
        }
      }
      double Left = Layout.X;
      if (Format.Alignment() == TGpStringAlignment::Center) Left += (Layout.Width - Width) / 2;
      if (Format.Alignment() == TGpStringAlignment::Far) Left += Layout.Width - Width;
      double LineTop = Top + Index * M.LineSpacing;
      FLines.push_back({Line, Left - Logical.x * Unit, Left, Width, LineTop + M.Ascent, LineTop});
    }
  }

  std::string FText;
  PangoContext* FCtx = nullptr;
  PangoLayout* FLayout = nullptr;
  std::vector<TLine> FLines;
  double FLineSpacing = 0;
  bool FCanonical = false;
  double FScale = 1;
};

}  // namespace

bool GpIsQuarterSize(double Value) {
  const double Quarters = Value * 4;
  // Within what a float holding the value, or a transform of floats, can be off.
  return std::fabs(Quarters - std::nearbyint(Quarters)) <= 1e-6 * std::max(1.0, std::fabs(Quarters));
}

// Families

TGpFontFamily::TGpFontFamily(std::string_view Name) { Resolve(Name, false); }

TGpFontFamily TGpFontFamily::GenericSansSerif() {
  TGpFontFamily F;
  F.Resolve("sans-serif", true);
  return F;
}

void TGpFontFamily::Resolve(std::string_view Request, bool Generic) {
  std::map<std::pair<std::string, bool>, gpi::TResolvedFamily>& Known = Fonts().Families;
  const auto Key = std::make_pair(std::string(Request), Generic);
  if (const auto It = Known.find(Key); It == Known.end()) {
    ResolveAnew(Request, Generic);
    Known.emplace(Key, gpi::TResolvedFamily{FName, FValid, FFaces});
  } else {
    FName = It->second.Name;
    FValid = It->second.Valid;
    FFaces = It->second.Faces;
  }
}

void TGpFontFamily::ResolveAnew(std::string_view Request, bool Generic) {
  FcConfig* Config = Fonts().Config();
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
  const TGpTextPaint Paint;
  TLaidOut T(FCr, Text, Font.Family().Name(), Font.Style(), Font.EmPixels(), Layout, Format, FTextHint);
  if (T.Empty()) return;
  if (T.Canonical()) Fonts().CountStandIn();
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
    const bool Outlines = T.Canonical() || Font.EmPixels() * std::sqrt(std::fabs(M.xx * M.yy - M.xy * M.yx)) > 256;
    cairo_new_path(FCr);
    if (Outlines) {
      T.AppendPath(FCr);
      cairo_set_antialias(FCr, FTextHint == TGpTextRenderingHint::SingleBitPerPixelGridFit ? CAIRO_ANTIALIAS_NONE
                                                                                          : CAIRO_ANTIALIAS_DEFAULT);
      cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(FCr);
    } else {
      T.Show(FCr);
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
  T.AppendPath(Cr);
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
  constexpr TGpTextRenderingHint Hint = TGpTextRenderingHint::ClearTypeGridFit;
  const TGpTextPaint Paint;
  FKey = std::make_unique<gpi::TFontKey>(FontKeyOf(Font.Family().Name(), Font.Style(), Em, nullptr, Hint));
  FCtx = Fonts().NewContext(*FKey);
  SetRenderingHint(FCtx, Hint);
  PangoFontDescription* Desc = NewFontDescription(Font.Family().Name(), Font.Style(), Em);
  FLayout = pango_layout_new(FCtx);
  pango_layout_set_font_description(FLayout, Desc);
  pango_layout_set_auto_dir(FLayout, FALSE);
  const TMetrics M = MetricsOf(FCtx, Desc, Font.Family().Name(), Font.Style(), Em, Em);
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
  Fonts().Remember(*FKey, FLayout);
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
