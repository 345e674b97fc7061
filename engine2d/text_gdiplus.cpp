// The text operations of TpxCanvasGdiPlus: family choice, drawing, measuring and outlines.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine2d/brushes.h"
#include "engine2d/canvas_gdiplus.h"

namespace {

// Maps each font style to its GDI+ flag. A value outside the six cases falls out of the switch and
// gets Regular, so even a bad stored style yields a usable font.
int GpStyleOf(TpxFontStyle Style) {
  switch (Style) {
    case pnFontRegular: return GpFontStyle::Regular;
    case pnFontBold: return GpFontStyle::Bold;
    case pnFontItalic: return GpFontStyle::Italic;
    case pnFontBoldItalic: return GpFontStyle::BoldItalic;
    case pnFontUnderline: return GpFontStyle::Underline;
    case pnFontStrikeout: return GpFontStyle::Strikeout;
  }
  return GpFontStyle::Regular;
}

// A value outside the three cases gets Near, not Center, which is the default for text shapes.
TGpStringAlignment GpAlignOf(TpxTextAlign Align) {
  switch (Align) {
    case pnTextAlignCenter: return TGpStringAlignment::Center;
    case pnTextAlignNear: return TGpStringAlignment::Near;
    case pnTextAlignFar: return TGpStringAlignment::Far;
  }
  return TGpStringAlignment::Near;
}

// Converts edges to origin and size. For example, {10, 20, 110, 70} becomes X 10, Y 20, width 100,
// height 50.
TGpRectF GpRect(const TpxRect& R) { return TGpRectF{R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }

// Pixels at 96 dots per inch.
constexpr float PointsPerPixel = 0.75f;

}  // namespace

void TpxCanvasGdiPlus::FontChanged(TObject* Sender) {
  (void)Sender;
  // Every text object sets the font before it draws: the family is resolved again (a fontconfig match)
  // only when it really changed.
  if (FFontFamily && FFont->Family() == FFamilyName) return;
  // The cached family is dropped, and FontFamily builds it again on the next text call. A run of
  // font changes between two draws therefore costs only one lookup.
  FFamilyName = FFont->Family();
  FFontFamily.reset();
}

TGpFontFamily TpxCanvasGdiPlus::FamilyNamed(const std::string& Name) {
  TGpFontFamily F(Name);
  // An unknown family name gives an invalid family. Generic sans serif takes its place, so later
  // calls always get a valid family.
  return F.IsValid() ? F : TGpFontFamily::GenericSansSerif();
}

const TGpFontFamily& TpxCanvasGdiPlus::FontFamily() {
  // The family is built lazily and kept until FontChanged resets it. The returned reference is
  // valid only until then.
  if (!FFontFamily) FFontFamily.emplace(FamilyNamed(FFamilyName));
  return *FFontFamily;
}

// Tries the wanted style first, then the first available one in enum order: Regular, Bold, Italic,
// BoldItalic, Underline, Strikeout. A family with only Bold, asked for Italic, gets Bold. If no
// style is available, the wanted style is returned anyway.
int TpxCanvasGdiPlus::AvailableStyle(const TGpFontFamily& Family, TpxFontStyle Style) {
  const int Wanted = GpStyleOf(Style);
  if (Family.IsStyleAvailable(Wanted)) return Wanted;
  for (int S = pnFontRegular; S <= pnFontStrikeout; ++S)
    if (Family.IsStyleAvailable(GpStyleOf(static_cast<TpxFontStyle>(S))))
      return GpStyleOf(static_cast<TpxFontStyle>(S));
  return Wanted;
}

int TpxCanvasGdiPlus::AvailableStyle() { return AvailableStyle(FontFamily(), FFont->Style()); }

TGpFont TpxCanvasGdiPlus::FontOf(const TGpFontFamily& Family, float Size, int Style) {
  // Sizes are pixels at 96 dots per inch, and GDI+ gets points: a size of 16 becomes 12 points (16
  // x 0.75).
  return TGpFont(Family, Size * PointsPerPixel, Style, TGpUnit::Point);
}

TGpFont TpxCanvasGdiPlus::MakeFont(int Style) { return FontOf(FontFamily(), FFont->Size(), Style); }

TGpStringFormat TpxCanvasGdiPlus::MakeFormat(int Flags, TpxTextAlign HAlign, TpxTextAlign VAlign) const {
  // When FPlainTextAdvances is set, every format gets PlainAdvances on top of the caller's flags.
  TGpStringFormat F(FPlainTextAdvances ? Flags | GpStringFormatFlags::PlainAdvances : Flags);
  F.SetAlignment(GpAlignOf(HAlign));
  F.SetLineAlignment(GpAlignOf(VAlign));
  return F;
}

void TpxCanvasGdiPlus::SetTextRendering(TpxTextRendering Value) {
  if (!FGraphics) return;
  switch (Value) {
    case pnAntiAlias: FGraphics->SetTextRenderingHint(TGpTextRenderingHint::AntiAlias); break;
    case pnLowQuality: FGraphics->SetTextRenderingHint(TGpTextRenderingHint::SingleBitPerPixelGridFit); break;
    case pnClearType: FGraphics->SetTextRenderingHint(TGpTextRenderingHint::ClearTypeGridFit); break;
  }
}

void TpxCanvasGdiPlus::FillText(const TpxRect& ARect, const TpxRect& AClipRect, const std::u16string& AText,
                                bool WordWrap, float Opacity, TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) {
  (void)AClipRect;
  // AClipRect is ignored. Nothing is drawn without graphics, with a fill of style none, or for
  // empty text.
  if (!FGraphics || FFill->Style() == pnBrushNone || AText.empty()) return;
  // These flags match MeasureText's flags when wrapping is off, so a measured single line and the
  // drawn line agree on trailing spaces.
  const int Flags = WordWrap ? 0 : GpStringFormatFlags::NoWrap | GpStringFormatFlags::MeasureTrailingSpaces;
  const TGpStringFormat Format = MakeFormat(Flags, ATextAlign, AVTextAlign);
  const TGpFont Font = MakeFont(AvailableStyle());
  // ApplyFill prepares FFillBrush for this rectangle and opacity. It must run before DrawString,
  // which paints with that brush.
  ApplyFill(ARect, Opacity);
  FGraphics->DrawString(AText, Font, GpRect(ARect), Format, *FFillBrush);
}

void TpxCanvasGdiPlus::MeasureText(TpxRect& ARect, const TpxRect& AClipRect, const std::u16string& AText, bool WordWrap,
                                   TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) {
  (void)AClipRect;
  // Without wrapping the layout has no width: the text runs on from the left edge.
  if (!WordWrap) ARect.Right = ARect.Left;
  // Empty text leaves ARect as it came, apart from the collapsed Right when wrapping is off.
  if (AText.empty()) return;
  // NoClip keeps the measured bounds from being cut to ARect, so text larger than the rectangle
  // reports its full size.
  int Flags = GpStringFormatFlags::NoClip | GpStringFormatFlags::MeasureTrailingSpaces;
  if (!WordWrap) Flags |= GpStringFormatFlags::NoWrap;
  const TGpStringFormat Format = MakeFormat(Flags, ATextAlign, AVTextAlign);
  const TGpFont Font = MakeFont(AvailableStyle());
  TGpRectF Bounds;
  if (FGraphics) {
    Bounds = FGraphics->MeasureString(AText, Font, GpRect(ARect), Format);
  } else {
    // Without attached graphics, a 1 x 1 scratch bitmap supplies a graphics object for the
    // measuring call alone.
    TGpBitmap Scratch(1, 1);
    Bounds = TGpGraphics(Scratch).MeasureString(AText, Font, GpRect(ARect), Format);
  }
  ARect = TpxRect{Bounds.X, Bounds.Y, Bounds.X + Bounds.Width, Bounds.Y + Bounds.Height};
}

bool TpxCanvasGdiPlus::TextToPath(TpxPathData* Path, const TpxRect& ARect, const std::u16string& AText, bool WordWrap,
                                  TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) {
  // Returns false and leaves Path untouched for empty text or a style the family lacks. There is
  // no AvailableStyle fallback here, so a missing style gives no outline at all.
  if (!Path || AText.empty()) return false;
  const int Style = GpStyleOf(FFont->Style());
  if (!FontFamily().IsStyleAvailable(Style)) return false;
  Path->Clear();
  const int Flags = WordWrap ? 0 : GpStringFormatFlags::NoWrap | GpStringFormatFlags::MeasureTrailingSpaces;
  TGpPath Outline;
  // The em size is in world units (pixels): no point conversion here, unlike the drawing font.
  Outline.AddString(AText, FontFamily(), Style, FFont->Size(), GpRect(ARect),
                    MakeFormat(Flags, ATextAlign, AVTextAlign));
  const std::vector<TGpPathPoint>& Pts = Outline.Points();
  auto Pt = [&](size_t I) { return TpxPoint{Pts[I].Point.X, Pts[I].Point.Y}; };
  // Start points open a subpath, Bezier points come in threes (two control points, then the end
  // point), and every other type ends a line.
  for (size_t I = 0; I < Pts.size(); ++I) {
    switch (Pts[I].Type & GpPathType::TypeMask) {
      case GpPathType::Start: Path->MoveTo(Pt(I)); break;
      case GpPathType::Bezier:
        // A Bezier run cut short ends the conversion there, but the outline built so far is still
        // reported as made.
        if (I + 2 >= Pts.size()) return true;
        Path->CurveTo(Pt(I), Pt(I + 1), Pt(I + 2));
        // Skips the two consumed points, so the close test below reads the flags of the curve's
        // end point.
        I += 2;
        break;
      default: Path->LineTo(Pt(I)); break;
    }
    if (Pts[I].Type & GpPathType::CloseSubpath) Path->ClosePath();
  }
  return true;
}
