// Fonts, string formats and the process's font set-up. Text is drawn and measured by TGpGraphics
// (DrawString, MeasureString) and turned into outlines by TGpPath::AddString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdiplus/types.h"

// Builds the font configuration once: the system's fontconfig set-up, plus the Tahoma files of the Wine
// font package and aliases that map the Windows families the program names (Arial, Tahoma, Times New
// Roman, Courier New, Helvetica) onto installed families with the same metrics. The system's own
// configuration is not changed. Every font or text call needs it; a second call does nothing. One thread
// uses the set-up at a time: a set-up built on one thread reaches the thread that draws next through a
// step that orders the two (that thread's end, a future).
void GpStartup();
// Frees what GpStartup built.
void GpShutdown();

// The line metrics of a face are read from its tables once and kept for the faces used last, at most
// GpFontMetricsCapacity of them: far more families and styles than a frame's texts use.
inline constexpr size_t GpFontMetricsCapacity = 64;
// How many are kept now.
size_t GpFontMetricsKept();

// Whether a size, a zoom or an entry of a transform is a whole number of quarters (12, 10.5, 1.25, 0):
// what a person sets, and what an animation's sizes, zooms and turns seldom are.
bool GpIsQuarterSize(double Value);

// Text is laid out in paints: a TGpTextPaint stands for one while it lives, and one inside another is
// part of it. A text drawn outside every paint is a paint of its own; one measured (or turned into a
// path) outside them belongs to the paint that comes next. A paint made without a set-up, or across a
// shutdown, is none.
class TGpTextPaint {
 public:
  TGpTextPaint();
  ~TGpTextPaint();
  TGpTextPaint(const TGpTextPaint&) = delete;
  TGpTextPaint& operator=(const TGpTextPaint&) = delete;

 private:
  uint64_t FStartup;
};
// How many paints stand open (0 without a set-up): none once every paint has ended.
int GpTextPaintsOpen();

// The fonts text is laid out with are kept by family, style, size, transform and hint: about GpFontBytes
// each (measured: what a font of a size not used before adds to the heap). Text is laid out at its own
// size and drawn from glyph images, as the font's makers meant it. The fonts that the paint under way or
// the one before used are kept however many they are; of the others, at most GpFontMapBudget (past it
// they go, and are loaded anew when text needs them again). Text at a size or transform that is not made
// of whole quarters (an animation's em of 12.37 pixels, a zoom of 1.1, a turn of 30 degrees) that no
// earlier paint asked for, and that is not hinted, stands in: it is laid out at one canonical size and
// filled as outlines drawn to scale, so that sizes and zooms that move on from paint to paint cost
// neither a font match nor fonts kept for each; the next paint that shows it again draws it at its own
// size. A budget of GpFontBudgetLifted keeps every font and lets no text stand in.
inline constexpr size_t GpFontBytes = 32 << 10;
inline constexpr size_t GpFontMapBudget = 4 << 20;
inline constexpr size_t GpFontBudgetLifted = SIZE_MAX;
size_t GpFontsKeptBytes();
// Sets the budget (tests: a map that holds a font or two; GpFontBudgetLifted); returns the one before.
size_t GpSetFontMapBudget(size_t Bytes);
// How many texts were drawn standing in since GpStartup (0 without a set-up): a scene that drew some
// paints again once they rest, so that they show at their own size.
uint64_t GpTextStandIns();

// Font style bits; Underline and Strikeout add to any of the first four.
namespace GpFontStyle {
inline constexpr int Regular = 0;
inline constexpr int Bold = 1;
inline constexpr int Italic = 2;
inline constexpr int BoldItalic = 3;
inline constexpr int Underline = 4;
inline constexpr int Strikeout = 8;
}  // namespace GpFontStyle

class TGpBitmap;
struct _PangoContext;
struct _PangoLayout;
namespace gpi {
struct TFontKey;
}

class TGpFontFamily {
 public:
  // Resolves Name through the font configuration. Not valid when neither an installed family of that
  // name nor one of its aliases exists (the family then stands for what fontconfig would fall back to).
  explicit TGpFontFamily(std::string_view Name);
  static TGpFontFamily GenericSansSerif();

  bool IsValid() const { return FValid; }
  // The installed family text is drawn with ("Liberation Sans" for "Arial").
  const std::string& Name() const { return FName; }
  // Whether the family has a face of the style's weight and slant (Underline and Strikeout always are).
  bool IsStyleAvailable(int Style) const;

 private:
  TGpFontFamily() = default;
  // Resolves once per name and configuration; ResolveAnew asks fontconfig.
  void Resolve(std::string_view Request, bool Generic);
  void ResolveAnew(std::string_view Request, bool Generic);
  std::string FName;
  bool FValid = false;
  unsigned FFaces = 0;  // bit n: a face of base style n (regular, bold, italic, bold italic)
};

enum class TGpUnit { Pixel, Point };

class TGpFont {
 public:
  // Size in points (at 96 pixels per inch: 0.75 point per pixel) or pixels; Style is GpFontStyle bits.
  TGpFont(const TGpFontFamily& Family, float Size, int Style, TGpUnit Unit = TGpUnit::Point)
      : FFamily(Family), FSize(Size), FStyle(Style), FUnit(Unit) {}
  const TGpFontFamily& Family() const { return FFamily; }
  float Size() const { return FSize; }
  int Style() const { return FStyle; }
  TGpUnit Unit() const { return FUnit; }
  // The em height in pixels (world units).
  double EmPixels() const { return FUnit == TGpUnit::Point ? FSize * 96.0 / 72.0 : FSize; }

 private:
  TGpFontFamily FFamily;
  float FSize;
  int FStyle;
  TGpUnit FUnit;
};

namespace GpStringFormatFlags {
inline constexpr int NoWrap = 1;                 // one line per paragraph, however wide
inline constexpr int MeasureTrailingSpaces = 2;  // trailing spaces count in measuring and alignment
inline constexpr int NoClip = 4;                 // drawing is not clipped to the layout rectangle
// Each character keeps its own advance (no kerning, no ligatures), so a text's width is the sum of its
// characters' widths: what an editor needs to place a caret between any two of them.
inline constexpr int PlainAdvances = 8;
}  // namespace GpStringFormatFlags

enum class TGpStringAlignment { Near, Center, Far };

class TGpStringFormat {
 public:
  TGpStringFormat() = default;
  explicit TGpStringFormat(int Flags) : FFlags(Flags) {}
  int Flags() const { return FFlags; }
  // Horizontal placement of each line within the layout rectangle.
  TGpStringAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TGpStringAlignment A) { FAlignment = A; }
  // Vertical placement of the block of lines.
  TGpStringAlignment LineAlignment() const { return FLineAlignment; }
  void SetLineAlignment(TGpStringAlignment A) { FLineAlignment = A; }

 private:
  int FFlags = 0;
  TGpStringAlignment FAlignment = TGpStringAlignment::Near;
  TGpStringAlignment FLineAlignment = TGpStringAlignment::Near;
};

// A character's horizontal measures in whole pixels: A the space before its ink, B the ink's width, C the
// space after it (negative when the ink reaches beyond); A + B + C is the advance.
struct TGpCharMetrics {
  int32_t Advance = 0;
  int32_t A = 0, B = 0, C = 0;
};

// Single characters of one font, for caches of glyph images: grey anti-aliasing with grid-fitted outlines
// and whole-pixel advances, as text drawn with TGpTextRenderingHint::ClearTypeGridFit measures.
class TGpGlyphSource {
 public:
  // Larger fonts are refused: no glyph cache could hold them.
  static constexpr double MaxGlyphEm = 4096;

  explicit TGpGlyphSource(const TGpFont& Font);
  ~TGpGlyphSource();
  TGpGlyphSource(const TGpGlyphSource&) = delete;
  TGpGlyphSource& operator=(const TGpGlyphSource&) = delete;

  // False for an em size below one pixel or beyond MaxGlyphEm; nothing is measured or drawn then.
  bool IsValid() const { return FLayout != nullptr; }
  // The height of a line, as MeasureString reports it for one line of this font.
  int32_t Height() const { return FHeight; }
  TGpCharMetrics Metrics(char32_t Ch);
  // Draws the character in opaque white (coverage in every channel) with its line's top left corner
  // at (X, Y): its ink begins A pixels to the right of X.
  void Draw(TGpBitmap& Target, char32_t Ch, int32_t X, int32_t Y);

 private:
  void SetChar(char32_t Ch);

  std::unique_ptr<gpi::TFontKey> FKey;
  _PangoContext* FCtx = nullptr;
  _PangoLayout* FLayout = nullptr;
  double FAscent = 0;
  int32_t FHeight = 0;
  char32_t FChar = 0xFFFFFFFF;  // none yet
};
