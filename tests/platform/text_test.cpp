// Font resolution, measuring, layout, drawing and outlines of text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace

// Text draws from the fonts the font map keeps within its budget; a map that cannot keep them starts
// afresh. Each line is drawn as it was drawn with every font kept, however often the map started anew
// in between: a map of one font starts anew for every line, and once more for a size drawn between.
TEST(GpText, TextDrawsTheSameWhateverFontsTheMapKept) {
  const TLineCase Cases[] = {
      {"Tahoma", 12, 1, 0, AntiAlias, GpFontStyle::Regular},         // sizes a person sets, on the quarters
      {"Arial", 17.25f, 1, 0, AntiAlias, GpFontStyle::Bold | GpFontStyle::Underline},
      {"Arial", 11, 1.5f, 0, AntiAlias, GpFontStyle::Italic},
      {"Times New Roman", 13, 1, 30, AntiAlias, GpFontStyle::Regular},
      {"Tahoma", 12, 1, 0, ClearType, GpFontStyle::Regular},
      {"Tahoma", 12, 2, 0, LowQuality, GpFontStyle::Bold},
      {"Tahoma", 12.37f, 1, 0, AntiAlias, GpFontStyle::Regular},     // sizes and zooms an animation gives
      {"Arial", 11, 1.137f, 0, ClearType, GpFontStyle::Strikeout},
      {"Courier New", 9.9f, 1.3f, 12, LowQuality, GpFontStyle::Regular},
  };
  std::vector<TGpBitmap> AllKept;
  for (const TLineCase& C : Cases) AllKept.push_back(DrawnLine(C));
  TFontBudget OneFont(GpFontBytes);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Named(Cases[I]));
    DrawnLine({"Arial", 20.5f + float(I), 1, 0, AntiAlias, GpFontStyle::Regular});
    const TGpBitmap Again = DrawnLine(Cases[I]);
    EXPECT_GT(Ink(Again), 255 * 40);
    EXPECT_TRUE(ImageMatches(Again, [&](int X, int Y) { return AllKept[I].Pixel(X, Y); }, 0));
  }
}

// The fonts kept stay within the budget whatever sizes a text takes on the quarters, and text at sizes
// and zooms off them (an animation's) keeps nothing more than the one size all of it is laid out at.
TEST(GpText, FontsKeptStayWithinTheBudget) {
  for (int K = 0; K < 300; ++K) {
    DrawnLine({"Arial", 8 + 0.25f * float(K), 1, 0, K % 2 ? AntiAlias : ClearType, GpFontStyle::Regular});
    ASSERT_LE(GpFontsKeptBytes(), GpFontMapBudget) << K;
  }
  DrawnLine({"Arial", 12.1f, 1, 0, AntiAlias, GpFontStyle::Regular});
  DrawnLine({"Arial", 12.1f, 1, 0, AntiAlias, GpFontStyle::Bold});
  const size_t Kept = GpFontsKeptBytes();
  for (int K = 0; K < 100; ++K) {
    DrawnLine({"Arial", 8.1f + 0.25f * float(K), 1, 0, AntiAlias, GpFontStyle::Bold});
    DrawnLine({"Arial", 12, 1.013f + 0.02f * float(K), 0, AntiAlias, GpFontStyle::Regular});
    ASSERT_EQ(GpFontsKeptBytes(), Kept) << K;
  }
}

// Text off the quarters is laid out at one size and drawn to scale as outlines: it covers what the
// nearest size on them covers, in the same place and as wide. An underline keeps its thickness to scale,
// where at a size of its own it is rounded to whole pixels.
TEST(GpText, TextOffTheQuartersLooksLikeTheNearestSizeOnThem) {
  const struct {
    TLineCase On;
    float Em, Zoom;  // the same a little off
    double Ink;      // how far the ink may differ
  } Cases[] = {
      {{"Tahoma", 20, 1, 0, AntiAlias, GpFontStyle::Regular}, 20.002f, 1, 0.01},
      {{"Arial", 11, 1, 0, AntiAlias, GpFontStyle::Bold}, 11.001f, 1, 0.01},
      {{"Arial", 11, 1, 0, AntiAlias, GpFontStyle::Bold | GpFontStyle::Underline}, 11.001f, 1, 0.05},
      {{"Arial", 12, 2, 0, AntiAlias, GpFontStyle::Italic}, 12, 2.0001f, 0.01},
      {{"Times New Roman", 24, 1, 20, AntiAlias, GpFontStyle::Regular}, 23.999f, 1, 0.01},
  };
  for (const auto& C : Cases) {
    TLineCase Off = C.On;
    Off.Em = C.Em;
    Off.Zoom = C.Zoom;
    SCOPED_TRACE(Named(Off));
    const TGpBitmap A = DrawnLine(C.On), B = DrawnLine(Off);
    EXPECT_NEAR(double(Ink(B)) / double(Ink(A)), 1, C.Ink);
    EXPECT_LT(MeanAbsDiff(A, B), 1.0);
    const TGpRectF Box{3, 5, 0, 0};
    EXPECT_NEAR(Measure(u"Pictavo, 12.5%", C.On.Family, C.Em, Box, {}, C.On.Style).Width,
                Measure(u"Pictavo, 12.5%", C.On.Family, C.On.Em, Box, {}, C.On.Style).Width * C.Em / C.On.Em, 0.02);
    // Wrapped in a width of eight ems: three lines either way.
    const std::u16string_view Words = u"Pictavo turns a model into icons of six sizes";
    const TGpRectF Wrapped = Measure(Words, C.On.Family, C.Em, {0, 0, 8 * C.Em, 0}, {}, C.On.Style);
    EXPECT_NEAR(Wrapped.Height, 3 * Measure(u"P", C.On.Family, C.Em, Box, {}, C.On.Style).Height, 1e-3);
    EXPECT_LE(Wrapped.Width, 8 * C.Em);
  }
}
