// Font resolution, measuring, layout, drawing and outlines of text.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <atomic>
#include <chrono>
#include <numbers>
#include <thread>

#include "tests/platform/gp_test_util.h"

using namespace gptest;

namespace {

// Arial's (and Liberation Sans's) design units per em and advances of "Hello", and its line spacing.
constexpr double HelloAt20 = (1479 + 1139 + 455 + 455 + 1139) * 20.0 / 2048;
constexpr double ArialLineAt20 = (1854 + 434 + 67) * 20.0 / 2048;
constexpr double TahomaLineAt20 = (2049 + 423) * 20.0 / 2048;

TGpRectF Measure(std::u16string_view Text, const char* Family, float Px, TGpRectF Layout, TGpStringFormat Format = {},
                 int Style = GpFontStyle::Regular) {
  TGpBitmap Img(1, 1);
  TGpGraphics G(Img);
  return G.MeasureString(Text, TGpFont(TGpFontFamily(Family), Px, Style, TGpUnit::Pixel), Layout, Format);
}

TGpStringFormat Aligned(TGpStringAlignment H, TGpStringAlignment V, int Flags = 0) {
  TGpStringFormat F(Flags);
  F.SetAlignment(H);
  F.SetLineAlignment(V);
  return F;
}

int InkCount(const TGpBitmap& B, int X0, int Y0, int X1, int Y1) {
  int N = 0;
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X) N += PA(B.Pixel(X, Y)) > 0;
  return N;
}

}  // namespace

TEST(GpFontFamily, WindowsNamesResolveToMetricCompatibleFamilies) {
  struct Case {
    const char* Request;
    bool Valid;
    const char* Name;
  } Cases[] = {
      {"Tahoma", true, "Tahoma"},
      {"Arial", true, "Liberation Sans"},
      {"arial", true, "Liberation Sans"},
      {"Times New Roman", true, "Liberation Serif"},
      {"Courier New", true, "Liberation Mono"},
      {"Liberation Sans", true, "Liberation Sans"},
      {"No Such Family 4711", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& C : Cases) {
    TGpFontFamily F(C.Request);
    EXPECT_EQ(F.IsValid(), C.Valid) << C.Request;
    if (C.Name) {
      EXPECT_EQ(F.Name(), C.Name) << C.Request;
    }
  }
  TGpFontFamily Generic = TGpFontFamily::GenericSansSerif();
  EXPECT_TRUE(Generic.IsValid());
  EXPECT_FALSE(Generic.Name().empty());
}

TEST(GpFontFamily, StylesAreThoseTheFamilyHasFacesFor) {
  TGpFontFamily Tahoma("Tahoma"), Arial("Arial");
  using namespace GpFontStyle;
  EXPECT_TRUE(Tahoma.IsStyleAvailable(Regular));
  EXPECT_TRUE(Tahoma.IsStyleAvailable(Bold));
  EXPECT_FALSE(Tahoma.IsStyleAvailable(Italic));
  EXPECT_FALSE(Tahoma.IsStyleAvailable(BoldItalic));
  EXPECT_TRUE(Tahoma.IsStyleAvailable(Regular | Underline | Strikeout));
  for (int S : {Regular, Bold, Italic, BoldItalic}) EXPECT_TRUE(Arial.IsStyleAvailable(S)) << S;
}

// The program's start builds the set-up on its start-up thread and draws on the main thread once that
// thread has ended: what it built resolves every family as one built here.
TEST(GpFontFamily, ASetUpBuiltOnAnotherThreadResolvesAlikeOnTheNext) {
  const char* const Requests[] = {"Tahoma", "Arial", "Times New Roman", "Courier New", "No Such Family 4711"};
  std::vector<std::string> Names;
  for (const char* R : Requests) Names.push_back(TGpFontFamily(R).Name());
  GpShutdown();
  std::thread([] { GpStartup(); }).join();
  for (size_t I = 0; I < std::size(Requests); ++I)
    EXPECT_EQ(TGpFontFamily(Requests[I]).Name(), Names[I]) << Requests[I];
  EXPECT_TRUE(TGpFontFamily("Tahoma").IsStyleAvailable(GpFontStyle::Bold));
}

TEST(GpText, MeasuresWithTheWindowsFontMetrics) {
  TGpRectF R = Measure(u"Hello", "Arial", 20, {10, 20, 0, 0});
  EXPECT_NEAR(R.X, 10, 0.01);
  EXPECT_NEAR(R.Y, 20, 0.01);
  EXPECT_NEAR(R.Width, HelloAt20, 0.05);
  EXPECT_NEAR(R.Height, ArialLineAt20, 0.01);
  EXPECT_NEAR(Measure(u"Hello", "Tahoma", 20, {0, 0, 0, 0}).Height, TahomaLineAt20, 0.01);
  // 15 points are 20 pixels.
  TGpBitmap Img(1, 1);
  TGpGraphics G(Img);
  TGpRectF P = G.MeasureString(u"Hello", TGpFont(TGpFontFamily("Arial"), 15, 0, TGpUnit::Point), {0, 0, 0, 0}, {});
  EXPECT_NEAR(P.Width, HelloAt20, 0.05);
  EXPECT_EQ(Measure(u"", "Arial", 20, {3, 4, 100, 100}), (TGpRectF{3, 4, 0, 0}));
}

// A face's metrics are kept once, whatever the sizes it is measured at: a size that moves on with every
// text (an animated font) measures from them as a size on the quarters does.
TEST(GpText, MetricsAreKeptPerFaceForEverySize) {
  Measure(u"Hello", "Arial", 20, {0, 0, 0, 0});
  const size_t Kept = GpFontMetricsKept();
  for (const float Px : {20.0f, 10.0f, 10.01f, 13.37f, 47.5f, 47.51f, 300.3f}) {
    EXPECT_NEAR(Measure(u"Hello", "Arial", Px, {0, 0, 0, 0}).Height, ArialLineAt20 * Px / 20, 1e-3 * Px) << Px;
    EXPECT_EQ(GpFontMetricsKept(), Kept) << Px;
  }
}

TEST(GpText, AlignmentPlacesEachLineAndTheBlock) {
  using enum TGpStringAlignment;
  const double W = HelloAt20, H = ArialLineAt20;
  struct Case {
    TGpRectF Layout;
    TGpStringAlignment Horizontal, Vertical;
    double X, Y;
  } Cases[] = {
      {{0, 0, 200, 60}, Near, Near, 0, 0},
      {{0, 0, 200, 60}, Center, Center, (200 - W) / 2, (60 - H) / 2},
      {{0, 0, 200, 60}, Far, Far, 200 - W, 60 - H},
      {{100, 50, 0, 0}, Center, Center, 100 - W / 2, 50 - H / 2},  // no extent: centred on the point
  };
  for (const Case& C : Cases) {
    TGpRectF R = Measure(u"Hello", "Arial", 20, C.Layout, Aligned(C.Horizontal, C.Vertical));
    EXPECT_NEAR(R.X, C.X, 0.05) << int(C.Horizontal);
    EXPECT_NEAR(R.Y, C.Y, 0.05) << int(C.Vertical);
    EXPECT_NEAR(R.Width, W, 0.05);
  }
}

TEST(GpText, TrailingSpacesCountOnlyWhenAsked) {
  const double Space = 569 * 20.0 / 2048;
  EXPECT_NEAR(Measure(u"Hello   ", "Arial", 20, {0, 0, 0, 0}).Width, HelloAt20, 0.05);
  EXPECT_NEAR(Measure(u"Hello   ", "Arial", 20, {0, 0, 0, 0}, TGpStringFormat(GpStringFormatFlags::MeasureTrailingSpaces)).Width,
              HelloAt20 + 3 * Space, 0.05);
  // Centred text is centred on its characters.
  TGpRectF C = Measure(u"Hello   ", "Arial", 20, {0, 0, 200, 0}, Aligned(TGpStringAlignment::Center, TGpStringAlignment::Near));
  EXPECT_NEAR(C.X, (200 - HelloAt20) / 2, 0.05);
}

TEST(GpText, WrapsWithinTheWidthUnlessTold) {
  std::u16string Text = u"one two three four five six";
  TGpRectF Wrapped = Measure(Text, "Arial", 20, {0, 0, 80, 0});
  EXPECT_LE(Wrapped.Width, 80);
  int Lines = int(std::lround(Wrapped.Height / ArialLineAt20));
  EXPECT_GE(Lines, 3);
  EXPECT_NEAR(Wrapped.Height, Lines * ArialLineAt20, 0.01);
  TGpRectF Single = Measure(Text, "Arial", 20, {0, 0, 80, 0}, TGpStringFormat(GpStringFormatFlags::NoWrap));
  EXPECT_NEAR(Single.Height, ArialLineAt20, 0.01);
  EXPECT_GT(Single.Width, 80);
  EXPECT_NEAR(Measure(u"a\nb", "Arial", 20, {0, 0, 0, 0}).Height, 2 * ArialLineAt20, 0.01);
  EXPECT_EQ(Measure(std::u16string(u"He\0llo", 6), "Arial", 20, {0, 0, 0, 0}), Measure(u"He", "Arial", 20, {0, 0, 0, 0}));
}

TEST(GpText, PlainAdvancesMakeWidthsAddUp) {
  // "AV" and "To" are kerned pairs of Arial and Tahoma.
  const TGpStringFormat Plain(GpStringFormatFlags::PlainAdvances);
  for (const char* Family : {"Arial", "Tahoma"}) {
    const std::u16string Text = u"AVATo";
    double Sum = 0;
    for (char16_t C : Text) Sum += Measure(std::u16string(1, C), Family, 20, {0, 0, 0, 0}, Plain).Width;
    EXPECT_NEAR(Measure(Text, Family, 20, {0, 0, 0, 0}, Plain).Width, Sum, 0.01) << Family;
    EXPECT_LT(Measure(Text, Family, 20, {0, 0, 0, 0}).Width, Sum - 1) << Family;
  }
}

TEST(GpText, DrawsLikeTheReference) {
  TGpBitmap Img(64, 24);
  TGpGraphics G(Img);
  G.DrawString(u"Ag", TGpFont(TGpFontFamily("Tahoma"), 16, GpFontStyle::Regular, TGpUnit::Pixel), {2, 2, 60, 20},
               TGpStringFormat(), TGpSolidBrush(0xFF000000));
  EXPECT_TRUE(MatchesReference(Img, "text_tahoma_ag.png", 1.0, 48));
  TGpBitmap Bold(64, 24);
  TGpGraphics GB(Bold);
  GB.DrawString(u"Ag", TGpFont(TGpFontFamily("Arial"), 16, GpFontStyle::Bold | GpFontStyle::Underline, TGpUnit::Pixel),
                {2, 2, 60, 20}, TGpStringFormat(), TGpSolidBrush(0xFF000000));
  EXPECT_TRUE(MatchesReference(Bold, "text_arial_bold_underline_ag.png", 1.0, 48));
}

TEST(GpText, ClipsToTheLayoutRectangleUnlessNoClip) {
  for (int Flags : {GpStringFormatFlags::NoWrap, GpStringFormatFlags::NoWrap | GpStringFormatFlags::NoClip}) {
    TGpBitmap Img(100, 40);
    TGpGraphics G(Img);
    G.DrawString(u"Wide text here", TGpFont(TGpFontFamily("Arial"), 20, 0, TGpUnit::Pixel), {0, 0, 30, 10},
                 TGpStringFormat(Flags), TGpSolidBrush(0xFFFF0000));
    EXPECT_GT(InkCount(Img, 0, 0, 30, 10), 0);
    int Outside = InkCount(Img, 30, 0, 100, 40) + InkCount(Img, 0, 10, 30, 40);
    if (Flags & GpStringFormatFlags::NoClip) {
      EXPECT_GT(Outside, 0);
    } else {
      EXPECT_EQ(Outside, 0);
    }
    for (int Y = 0; Y < 40; ++Y)
      for (int X = 0; X < 100; ++X) {
        uint32_t P = Img.Pixel(X, Y);
        ASSERT_TRUE(PR(P) == PA(P) && PG(P) == 0 && PB(P) == 0);
      }
  }
}

// The same text and em size give the same glyphs as outlines and as drawn text, for glyphs drawn from
// the glyph cache and for huge ones drawn as outlines.
TEST(GpText, OutlinesMatchTheDrawnText) {
  TGpFontFamily Arial("Arial");
  for (float Em : {30.0f, 300.0f}) {
    int W = int(Em * 4), H = int(Em * 1.8f);
    TGpRectF Layout{4, 4, float(W - 8), float(H - 6)};
    TGpPath Path;
    Path.AddString(u"Hg", Arial, GpFontStyle::Regular, Em, Layout, TGpStringFormat());
    ASSERT_FALSE(Path.IsEmpty());
    TGpBitmap Filled(W, H), Drawn(W, H);
    {
      TGpGraphics G(Filled);
      G.FillPath(TGpSolidBrush(0xFF000000), Path);
    }
    {
      TGpGraphics G(Drawn);
      G.DrawString(u"Hg", TGpFont(Arial, Em * 0.75f, GpFontStyle::Regular, TGpUnit::Point), Layout, TGpStringFormat(),
                   TGpSolidBrush(0xFF000000));
    }
    EXPECT_LT(MeanAbsDiff(Filled, Drawn), 2.0) << Em;
    EXPECT_GT(InkCount(Filled, 0, 0, W, H), W * H / 40) << Em;
  }
  TGpRectF Layout{4, 4, 120, 50};

  TGpPath O;
  O.AddString(u"O", Arial, GpFontStyle::Regular, 40, Layout, TGpStringFormat());
  int Figures = 0;
  for (const TGpPathPoint& P : O.Points()) {
    uint8_t Kind = P.Type & GpPathType::TypeMask;
    EXPECT_TRUE(Kind == GpPathType::Start || Kind == GpPathType::Bezier) << int(P.Type);
    Figures += (P.Type & GpPathType::CloseSubpath) != 0;
  }
  EXPECT_EQ(Figures, 2);
}

TEST(GpText, UnderlineAddsInkBelowTheBaseline) {
  int Ink[2];
  for (int I = 0; I < 2; ++I) {
    TGpBitmap Img(60, 40);
    TGpGraphics G(Img);
    G.DrawString(u"ace", TGpFont(TGpFontFamily("Arial"), 20, I ? GpFontStyle::Underline : 0, TGpUnit::Pixel),
                 {0, 0, 60, 40}, TGpStringFormat(), TGpSolidBrush(0xFF000000));
    Ink[I] = InkCount(Img, 0, 19, 60, 40);  // the baseline lies at 18.1
  }
  EXPECT_EQ(Ink[0], 0);
  EXPECT_GT(Ink[1], 20);
}

// Bold strokes carry clearly more ink than regular ones in every family the program names, including the
// Wine Tahoma, whose bold outlines alone are regular strokes.
TEST(GpText, BoldDrawsHeavierStrokesThanRegular) {
  auto Coverage = [](const char* Family, int Style) {
    TGpBitmap Img(160, 30);
    TGpGraphics G(Img);
    G.DrawString(u"Mouse", TGpFont(TGpFontFamily(Family), 20, Style, TGpUnit::Pixel), {2, 2, 156, 26},
                 TGpStringFormat(), TGpSolidBrush(0xFF000000));
    long Sum = 0;
    for (int Y = 0; Y < 30; ++Y)
      for (int X = 0; X < 160; ++X) Sum += PA(Img.Pixel(X, Y));
    return double(Sum);
  };
  for (const char* Family : {"Tahoma", "Arial"})
    EXPECT_GT(Coverage(Family, GpFontStyle::Bold), 1.25 * Coverage(Family, GpFontStyle::Regular)) << Family;
}

namespace {

// A line of text at an em (pixels), zoomed and turned about its origin, in a rendering hint and style.
struct TLineCase {
  const char* Family;
  float Em;
  float Zoom;
  float Turn;
  TGpTextRenderingHint Hint;
  int Style;
};

TGpBitmap DrawnLine(const TLineCase& C) {
  TGpBitmap Img(220, 64);
  TGpGraphics G(Img);
  G.SetTextRenderingHint(C.Hint);
  G.TranslateTransform(4, 36);
  G.RotateTransform(C.Turn);
  G.ScaleTransform(C.Zoom, C.Zoom);
  G.DrawString(u"Pictavo, 12.5%", TGpFont(TGpFontFamily(C.Family), C.Em, C.Style, TGpUnit::Pixel), {0, -C.Em, 0, 0},
               TGpStringFormat(GpStringFormatFlags::NoWrap), TGpSolidBrush(0xFF000000));
  return Img;
}

std::string Named(const TLineCase& C) {
  return std::string(C.Family) + " " + std::to_string(C.Em) + " x" + std::to_string(C.Zoom) + " turned " +
         std::to_string(C.Turn) + " hint " + std::to_string(int(C.Hint)) + " style " + std::to_string(C.Style);
}

long Ink(const TGpBitmap& B) {
  long Sum = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) Sum += PA(B.Pixel(X, Y));
  return Sum;
}

// Sets the font map's budget for a scope.
class TFontBudget {
 public:
  explicit TFontBudget(size_t Bytes) : FBefore(GpSetFontMapBudget(Bytes)) {}
  ~TFontBudget() { GpSetFontMapBudget(FBefore); }

 private:
  size_t FBefore;
};

constexpr auto AntiAlias = TGpTextRenderingHint::AntiAlias;
constexpr auto LowQuality = TGpTextRenderingHint::SingleBitPerPixelGridFit;
constexpr auto ClearType = TGpTextRenderingHint::ClearTypeGridFit;

// The line as Pango itself draws it at the font's own size, unhinted: the glyph images of a layout of
// Liberation Sans (what Arial resolves to), its first baseline where the text layer puts it, at the
// Windows ascent of 1854 of the face's 2048 units below the top.
TGpBitmap OwnSizeLine(const TLineCase& C) {
  TGpBitmap Img(220, 64);
  cairo_surface_t* S = cairo_image_surface_create_for_data(Img.Bits(), CAIRO_FORMAT_ARGB32, Img.Width(),
                                                          Img.Height(), Img.Stride());
  cairo_t* Cr = cairo_create(S);
  cairo_translate(Cr, 4, 36);
  cairo_rotate(Cr, C.Turn * std::numbers::pi / 180);
  cairo_scale(Cr, C.Zoom, C.Zoom);
  PangoFontMap* Map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PangoContext* Ctx = pango_font_map_create_context(Map);
  pango_context_set_language(Ctx, pango_language_get_default());
  pango_cairo_update_context(Cr, Ctx);
  cairo_font_options_t* Opt = cairo_font_options_create();
  cairo_font_options_set_antialias(Opt, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(Opt, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(Opt, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(Ctx, Opt);
  cairo_font_options_destroy(Opt);
  pango_context_set_round_glyph_positions(Ctx, FALSE);
  PangoFontDescription* Desc = pango_font_description_from_string("Liberation Sans");
  pango_font_description_set_absolute_size(Desc, C.Em * PANGO_SCALE);
  if (C.Style & GpFontStyle::Bold) pango_font_description_set_weight(Desc, PANGO_WEIGHT_BOLD);
  if (C.Style & GpFontStyle::Italic) pango_font_description_set_style(Desc, PANGO_STYLE_ITALIC);
  PangoLayout* Layout = pango_layout_new(Ctx);
  pango_layout_set_font_description(Layout, Desc);
  pango_layout_set_auto_dir(Layout, FALSE);
  pango_layout_set_text(Layout, "Pictavo, 12.5%", -1);
  PangoLayoutLine* Line = pango_layout_get_line_readonly(Layout, 0);
  PangoRectangle Logical;
  pango_layout_line_get_extents(Line, nullptr, &Logical);
  cairo_move_to(Cr, -Logical.x / double(PANGO_SCALE), -C.Em + 1854.0 * C.Em / 2048);
  cairo_set_source_rgb(Cr, 0, 0, 0);
  pango_cairo_show_layout_line(Cr, Line);
  g_object_unref(Layout);
  pango_font_description_free(Desc);
  g_object_unref(Ctx);
  g_object_unref(Map);
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
  return Img;
}

::testing::AssertionResult SamePicture(const TGpBitmap& A, const TGpBitmap& B) {
  return ImageMatches(A, [&](int X, int Y) { return B.Pixel(X, Y); }, 0);
}

// Lines of one paint, drawn inside it in turn.
std::vector<TGpBitmap> PaintOf(const std::vector<TLineCase>& Lines) {
  const TGpTextPaint Paint;
  std::vector<TGpBitmap> Drawn;
  for (const TLineCase& C : Lines) Drawn.push_back(DrawnLine(C));
  return Drawn;
}

}  // namespace

// Text on the quarters and hinted text draw from the fonts the map keeps within its budget, each line as
// it was drawn with every font kept, however often the maps started anew in between: with a budget of
// one font, the fonts of every line but those in use go at each font loaded.
TEST(GpText, TextDrawsTheSameWhateverFontsTheMapKept) {
  const TLineCase Cases[] = {
      {"Tahoma", 12, 1, 0, AntiAlias, GpFontStyle::Regular},
      {"Arial", 17.25f, 1, 0, AntiAlias, GpFontStyle::Bold | GpFontStyle::Underline},
      {"Arial", 11, 1.5f, 0, AntiAlias, GpFontStyle::Italic},
      {"Times New Roman", 13, 1, 90, AntiAlias, GpFontStyle::Regular},
      {"Tahoma", 12, 1, 0, ClearType, GpFontStyle::Regular},
      {"Tahoma", 12, 2, 0, LowQuality, GpFontStyle::Bold},
      {"Arial", 11, 1.137f, 0, ClearType, GpFontStyle::Strikeout},  // hinted, off the quarters
      {"Courier New", 9.9f, 1.3f, 12, LowQuality, GpFontStyle::Regular},
  };
  std::vector<TGpBitmap> AllKept;
  for (const TLineCase& C : Cases) AllKept.push_back(DrawnLine(C));
  TFontBudget OneFont(GpFontBytes);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Named(Cases[I]));
    for (int K = 0; K < 3; ++K) DrawnLine({"Arial", 20.5f + float(3 * I + K), 1, 0, AntiAlias, GpFontStyle::Regular});
    const TGpBitmap Again = DrawnLine(Cases[I]);
    EXPECT_GT(Ink(Again), 255 * 40);
    EXPECT_TRUE(SamePicture(Again, AllKept[I]));
  }
}

// Text at a size or transform off the quarters (12.41 pixels, a zoom of 1.1, a turn of 33 degrees) stands
// in at the first paint that shows it, and from the next paint that shows it on is drawn as Pango draws
// it at its own size; with the budget lifted, from the first. Each case is a size no other test draws.
TEST(GpText, TextOffTheQuartersStandsInAtItsFirstPaintAndShowsItsOwnSizeFromTheNext) {
  const TLineCase Cases[] = {
      {"Arial", 12.41f, 1, 0, AntiAlias, GpFontStyle::Regular},
      {"Arial", 12, 1.1f, 0, AntiAlias, GpFontStyle::Regular},
      {"Arial", 12.41f, 1.1f, 0, AntiAlias, GpFontStyle::Bold},
      {"Arial", 17.3f, 0.87f, 20, AntiAlias, GpFontStyle::Italic},
      {"Arial", 13, 1, 33, AntiAlias, GpFontStyle::Regular},
  };
  for (const TLineCase& C : Cases) {
    SCOPED_TRACE(Named(C));
    const TGpBitmap Own = OwnSizeLine(C);
    EXPECT_GT(Ink(Own), 255 * 40);
    const uint64_t StandIns = GpTextStandIns();
    EXPECT_FALSE(SamePicture(DrawnLine(C), Own)) << "the first paint";
    EXPECT_EQ(GpTextStandIns(), StandIns + 1);
    EXPECT_TRUE(SamePicture(DrawnLine(C), Own)) << "the second paint";
    EXPECT_TRUE(SamePicture(DrawnLine(C), Own)) << "the third paint";
    EXPECT_EQ(GpTextStandIns(), StandIns + 1);
    TFontBudget Unbounded(GpFontBudgetLifted);
    TLineCase Moved = C;
    Moved.Em += 0.25f;
    EXPECT_TRUE(SamePicture(DrawnLine(Moved), OwnSizeLine(Moved))) << "the first paint, the budget lifted";
  }
}

// Three texts at one size in a zoom: every frame shows them at a size of their own, which they share.
// Each frame they stand in, however many share the size, and the fonts kept do not grow; the paint after
// the zoom rests draws them as Pango draws them at their own size.
TEST(GpText, TextsSharingASizeInAZoomStandInUntilTheZoomRests) {
  auto Frame = [](float Zoom) {
    const TLineCase C{"Arial", 12, Zoom, 0, AntiAlias, GpFontStyle::Regular};
    return PaintOf({C, C, C});
  };
  std::vector<TGpBitmap> Last = Frame(1.031f);
  const size_t Kept = GpFontsKeptBytes();
  float Zoom = 1.031f;
  for (int F = 1; F < 8; ++F) {
    Zoom = 1.031f + 0.041f * float(F);
    const uint64_t StandIns = GpTextStandIns();
    Last = Frame(Zoom);
    EXPECT_EQ(GpTextStandIns(), StandIns + 3) << "frame " << F;
    EXPECT_EQ(GpFontsKeptBytes(), Kept) << "frame " << F;
  }
  const TGpBitmap Own = OwnSizeLine({"Arial", 12, Zoom, 0, AntiAlias, GpFontStyle::Regular});
  EXPECT_FALSE(SamePicture(Last[0], Own)) << "the last frame";
  for (int Paint = 0; Paint < 2; ++Paint)
    for (const TGpBitmap& B : Frame(Zoom)) EXPECT_TRUE(SamePicture(B, Own)) << "still paint " << Paint;
}

// A still scene of 129 texts, 20 of them at sizes off the quarters, more fonts than the budget holds: from
// the second paint on every text is drawn as Pango draws it at its own size, at every paint, and every
// font stays.
TEST(GpText, AStillSceneOfMoreFontsThanTheBudgetDrawsTheSameAtEveryPaint) {
  ASSERT_EQ(GpFontMapBudget / GpFontBytes, 128u);
  std::vector<TLineCase> Scene;
  for (int K = 0; K < 129; ++K)
    Scene.push_back({"Arial", 6 + 0.25f * float(K) + (K % 7 == 3 ? 0.07f : 0), 1, 0, AntiAlias, GpFontStyle::Regular});
  PaintOf(Scene);
  const std::vector<TGpBitmap> Second = PaintOf(Scene);
  EXPECT_GE(GpFontsKeptBytes(), 129 * GpFontBytes);
  for (size_t K = 0; K < Scene.size(); ++K)
    EXPECT_TRUE(SamePicture(Second[K], OwnSizeLine(Scene[K]))) << Named(Scene[K]);
  const uint64_t StandIns = GpTextStandIns();
  const std::vector<TGpBitmap> Third = PaintOf(Scene);
  EXPECT_EQ(GpTextStandIns(), StandIns);
  for (size_t K = 0; K < Scene.size(); ++K) EXPECT_TRUE(SamePicture(Third[K], Second[K])) << Named(Scene[K]);
}

// Beside a still scene, text takes a new size at every paint: on the quarters (a font of its own each),
// off them (standing in), and once a text shows at a size never seen again. The fonts no paint uses stay
// within the budget (four fonts here) beside those the last two paints used, and the still texts are drawn
// at their own size at every paint from the second.
TEST(GpText, FontsThatNoPaintUsesStayWithinTheBudget) {
  TFontBudget FourFonts(4 * GpFontBytes);
  const std::vector<TLineCase> Still{{"Arial", 10.13f, 1, 0, AntiAlias, GpFontStyle::Regular},
                                     {"Arial", 11.13f, 1.2f, 0, AntiAlias, GpFontStyle::Bold},
                                     {"Arial", 12.5f, 1, 0, AntiAlias, GpFontStyle::Italic}};
  std::vector<TGpBitmap> Own;
  for (const TLineCase& C : Still) Own.push_back(OwnSizeLine(C));
  for (int Paint = 0; Paint < 40; ++Paint) {
    std::vector<TLineCase> Lines = Still;
    Lines.push_back({"Arial", 30 + 0.25f * float(Paint), 1, 0, AntiAlias, GpFontStyle::Regular});
    Lines.push_back({"Arial", 14.01f + 0.1f * float(Paint), 1, 0, AntiAlias, GpFontStyle::Regular});
    if (Paint == 9) Lines.push_back({"Arial", 44, 1, 0, AntiAlias, GpFontStyle::Regular});
    const std::vector<TGpBitmap> Drawn = PaintOf(Lines);
    // The still texts, the two sizes of this paint and the one before on the quarters, the size of the
    // stand-ins, the text shown once.
    ASSERT_LE(GpFontsKeptBytes(), (3 + 2 + 1 + 1) * GpFontBytes + GpFontMapBudget) << "paint " << Paint;
    if (Paint == 0) continue;
    for (size_t K = 0; K < Still.size(); ++K)
      EXPECT_TRUE(SamePicture(Drawn[K], Own[K])) << "paint " << Paint << ", " << Named(Still[K]);
  }
}

// Text that stands in is laid out at one size and drawn to scale as outlines: it covers what the nearest
// size on the quarters covers, in the same place and as wide. An underline keeps its thickness to scale,
// where at a size of its own it is rounded to whole pixels. Each measure here is of a size no paint asked
// for before: it stands in too.
TEST(GpText, TextThatStandsInLooksLikeTheNearestSizeOnTheQuarters) {
  const struct {
    TLineCase On;
    float Em, Zoom;  // the same a little off
    double Ink;      // how far the ink may differ
  } Cases[] = {
      {{"Tahoma", 20, 1, 0, AntiAlias, GpFontStyle::Regular}, 20.002f, 1, 0.01},
      {{"Arial", 11, 1, 0, AntiAlias, GpFontStyle::Bold}, 11.001f, 1, 0.01},
      {{"Arial", 11, 1, 0, AntiAlias, GpFontStyle::Bold | GpFontStyle::Underline}, 11.002f, 1, 0.05},
      {{"Arial", 12, 2, 0, AntiAlias, GpFontStyle::Italic}, 12, 2.0001f, 0.01},
      {{"Times New Roman", 24, 1, 90, AntiAlias, GpFontStyle::Regular}, 23.999f, 1, 0.01},
  };
  for (const auto& C : Cases) {
    TLineCase Off = C.On;
    Off.Em = C.Em;
    Off.Zoom = C.Zoom;
    SCOPED_TRACE(Named(Off));
    const TGpBitmap A = DrawnLine(C.On);
    const uint64_t StandIns = GpTextStandIns();
    const TGpBitmap B = DrawnLine(Off);
    ASSERT_EQ(GpTextStandIns(), StandIns + 1);
    EXPECT_FALSE(SamePicture(B, OwnSizeLine(Off))) << "drawn at its own size";
    EXPECT_NEAR(double(Ink(B)) / double(Ink(A)), 1, C.Ink);
    EXPECT_LT(MeanAbsDiff(A, B), 1.0);
    const TGpRectF Box{3, 5, 0, 0};
    const double OnWidth = Measure(u"Pictavo, 12.5%", C.On.Family, C.On.Em, Box, {}, C.On.Style).Width;
    const float Em = C.Em + 0.0003f;
    EXPECT_NEAR(Measure(u"Pictavo, 12.5%", C.On.Family, Em, Box, {}, C.On.Style).Width, OnWidth * Em / C.On.Em, 0.02);
    // Wrapped in a width of eight ems: three lines either way.
    const std::u16string_view Words = u"Pictavo turns a model into icons of six sizes";
    const float Wrap = C.Em + 0.0006f;
    const TGpRectF Wrapped = Measure(Words, C.On.Family, Wrap, {0, 0, 8 * Wrap, 0}, {}, C.On.Style);
    EXPECT_NEAR(Wrapped.Height, 3 * Measure(u"P", C.On.Family, Wrap, Box, {}, C.On.Style).Height, 1e-3);
    EXPECT_LE(Wrapped.Width, 8 * Wrap);
  }
}
