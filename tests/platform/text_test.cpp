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

// A size that moves on with every text (an animated font) keeps the metrics of the sizes used last only;
// a size whose metrics went measures as it did.
TEST(GpText, MetricsAreKeptForTheSizesUsedLastOnly) {
  const TGpRectF First = Measure(u"Hello", "Arial", 20, {0, 0, 0, 0});
  EXPECT_NEAR(First.Height, ArialLineAt20, 0.01);
  for (int K = 0; K < 100; ++K) {
    Measure(u"Hello", "Arial", 10 + 0.01f * float(K), {0, 0, 0, 0});
    ASSERT_LE(GpFontMetricsKept(), GpFontMetricsCapacity) << K;
  }
  EXPECT_EQ(GpFontMetricsKept(), GpFontMetricsCapacity);
  EXPECT_EQ(Measure(u"Hello", "Arial", 20, {0, 0, 0, 0}), First);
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
