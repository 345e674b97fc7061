// The colour controls: HSL against a reference of the test's own, clamping, the chain of links and
// its clearing, mouse picking, the gradient edit's stops (added, dragged, deleted, kept in order)
// and what each paints.
#include "controls2d/colour_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine2d/canvas.h"
#include "host/rtti.h"
#include "platform/gdiplus/image_limits.h"
#include "tests/controls2d/style_fixture.h"

namespace {

struct THsl {
  float H, S, L;
};

// Reference HSL by way of HSV, written apart from the library's conversion: hue from the hexagon,
// then L = V (1 - Sv / 2) and S = (V - L) / min(L, 1 - L).
THsl ReferenceHsl(TpxColor C) {
  const double R = ((C >> 16) & 0xFF) / 255.0, G = ((C >> 8) & 0xFF) / 255.0, B = (C & 0xFF) / 255.0;
  const double V = std::max({R, G, B}), Chroma = V - std::min({R, G, B});
  double H = 0;
  if (Chroma > 0) {
    if (V == R)
      H = std::fmod((G - B) / Chroma + 6, 6);
    else if (V == G)
      H = (B - R) / Chroma + 2;
    else
      H = (R - G) / Chroma + 4;
  }
  const double Sv = V == 0 ? 0 : Chroma / V;
  const double L = V * (1 - Sv / 2);
  const double S = (L == 0 || L == 1) ? 0 : (V - L) / std::min(L, 1 - L);
  return {static_cast<float>(H / 6), static_cast<float>(S), static_cast<float>(L)};
}

bool ChannelsNear(TpxColor A, TpxColor B, int Tolerance) {
  for (int Shift : {0, 8, 16, 24})
    if (std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)) > Tolerance)
      return false;
  return true;
}

// Straight ARGB of a premultiplied pixel.
TpxColor Px(const TpxBitmap* B, int X, int Y) { return UnpremultiplyColor(B->GetScanLine(Y)[X]); }

class ColourTest : public StyledTest {
 protected:
  // Paints O alone into a bitmap of its size (freed after the test).
  TpxBitmap* Render(TpxVisualObject* O) {
    TpxBitmap* B = Create<TpxBitmap>(Trunc(O->Width()), Trunc(O->Height()));
    Bitmaps.push_back(B);
    O->PaintTo(B->GetCanvas(), TpxRect{0, 0, O->Width(), O->Height()}, nullptr);
    return B;
  }
  // Paints O into a bitmap ViewW wide and as high as O, with O's left edge at X.
  TpxBitmap* RenderAt(TpxVisualObject* O, int ViewW, float X) {
    TpxBitmap* B = Create<TpxBitmap>(ViewW, Trunc(O->Height()));
    Bitmaps.push_back(B);
    O->PaintTo(B->GetCanvas(), TpxRect{X, 0, X + O->Width(), O->Height()}, nullptr);
    return B;
  }
  void TearDown() override {
    StyledTest::TearDown();
    for (TpxBitmap* B : Bitmaps) Free(B);
  }
  std::vector<TpxBitmap*> Bitmaps;
};

// ---------------------------------------------------------------------------------------------
// HSL and the chain of links

TEST_F(ColourTest, APickedColourReachesQuadAndBoxAsTheReferenceHslAndBack) {
  auto* Picker = Make<TpxColorPicker>(20, 200);
  auto* Quad = Make<TpxColorQuad>(100, 100);
  auto* Box = Make<TpxColorBox>();
  Picker->SetColorQuad(Quad);
  Quad->SetColorBox(Box);
  const TpxColor Colours[] = {0xFFFF0000, 0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
                              0xFFFF00FF, 0xFF808080, 0xFFFFFFFF, 0xFF000000, 0xFFFF8000, 0x40123456,
                              0xFF3A7BD5, 0xC8A0522D, 0x01FEFDFC, 0x00000000};
  for (TpxColor C : Colours) {
    SCOPED_TRACE(ColorToString(C));
    Picker->SetColor(C);
    const THsl Ref = ReferenceHsl(C);
    EXPECT_NEAR(Quad->Hue(), Ref.H, 1e-5);
    EXPECT_NEAR(Quad->Sat(), Ref.S, 1e-5);
    EXPECT_NEAR(Quad->Lum(), Ref.L, 1e-5);
    EXPECT_FLOAT_EQ(Quad->Alpha(), static_cast<float>(C >> 24) / 255);
    EXPECT_FLOAT_EQ(Picker->Hue(), Quad->Hue());
    EXPECT_TRUE(ChannelsNear(Quad->Color(), C, 1)) << ColorToString(Quad->Color());
    EXPECT_EQ(Box->GetColor(), Quad->Color());
    EXPECT_EQ(Picker->GetColor(), Quad->Color());
  }
  // Pure red at alpha 128: hue 0, saturation 1, lightness 0.5, alpha 128/255.
  Picker->SetColor(0x80FF0000);
  EXPECT_EQ(Quad->Hue(), 0);
  EXPECT_EQ(Quad->Sat(), 1);
  EXPECT_EQ(Quad->Lum(), 0.5f);
  EXPECT_FLOAT_EQ(Quad->Alpha(), 128.0f / 255);
}

TEST_F(ColourTest, QuadSettersClampTellTheBoxAndFireOnlyOnChange) {
  auto* Quad = Make<TpxColorQuad>(100, 100);
  auto* Box = Make<TpxColorBox>();
  EXPECT_EQ(Quad->Hue(), 0);
  EXPECT_EQ(Quad->Sat(), 0);
  EXPECT_EQ(Quad->Lum(), 0);
  EXPECT_EQ(Quad->Alpha(), 0);
  EXPECT_EQ(Quad->StrokeThickness(), 0);
  Quad->SetColorBox(Box);
  int Changes = 0;
  Quad->OnChange = [&](TObject* S) {
    EXPECT_EQ(S, Quad);
    ++Changes;
  };
  // White shows opaque only once alpha is 1: the alpha byte is round(255 * Alpha).
  Quad->SetLum(1);
  EXPECT_EQ(Box->GetColor(), 0x00FFFFFFu);
  Quad->SetAlpha(1);
  EXPECT_EQ(Box->GetColor(), 0xFFFFFFFFu);
  Quad->SetAlpha(0.5f);
  EXPECT_EQ(Box->GetColor() >> 24, 128u);  // 127.5 rounds to even
  EXPECT_EQ(Changes, 3);

  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    void (TpxColorQuad::*Set)(float);
    float (TpxColorQuad::*Get)() const;
    float In, Stored;
  };
  const TCase Cases[] = {{&TpxColorQuad::SetHue, &TpxColorQuad::Hue, 1.5f, 1},
                         {&TpxColorQuad::SetSat, &TpxColorQuad::Sat, -0.2f, 0},
                         {&TpxColorQuad::SetSat, &TpxColorQuad::Sat, 0.25f, 0.25f},
                         {&TpxColorQuad::SetLum, &TpxColorQuad::Lum, NaN, 0},
                         {&TpxColorQuad::SetAlpha, &TpxColorQuad::Alpha, 7, 1}};
  for (const TCase& C : Cases) {
    (Quad->*C.Set)(C.In);
    EXPECT_EQ((Quad->*C.Get)(), C.Stored) << C.In;
  }
  // A value that clamps to the one stored changes nothing.
  Changes = 0;
  Quad->SetHue(2);
  Quad->SetSat(0.25f);
  EXPECT_EQ(Changes, 0);

  // Alpha does not show in the square: no repaint for it (the box repaints). The quad's repaint
  // reaches past its edges as far as the marker's outer ring: half its 10-pixel box and a pixel.
  const TpxRect QuadArea{-6, -6, 106, 106};
  auto QuadRepainted = [&] {
    return std::find(Scene.UpdateRects.begin(), Scene.UpdateRects.end(), QuadArea) != Scene.UpdateRects.end();
  };
  Scene.UpdateRects.clear();
  Quad->SetAlpha(0.2f);
  EXPECT_FALSE(QuadRepainted());
  Quad->SetSat(0.75f);
  EXPECT_TRUE(QuadRepainted());
}

TEST_F(ColourTest, LinksAreClearedWhenTheirTargetsAreFreed) {
  auto* Edit = Make<TpxGradientEdit>();
  auto* Picker = Create<TpxColorPicker>(nullptr);
  auto* Quad = Create<TpxColorQuad>(nullptr);
  auto* Box = Create<TpxColorBox>(nullptr);
  Quad->SetColorBox(Box);
  Picker->SetColorQuad(Quad);
  Edit->SetColorPicker(Picker);
  // Linking gives the picker the selected point's colour: opaque black.
  EXPECT_EQ(Box->GetColor(), 0xFF000000u);
  Free(Box);
  EXPECT_EQ(Quad->ColorBox(), nullptr);
  Quad->SetLum(0.5f);
  Free(Quad);
  EXPECT_EQ(Picker->ColorQuad(), nullptr);
  Picker->SetColor(0xFF00FF00);
  Free(Picker);
  EXPECT_EQ(Edit->ColorPicker(), nullptr);
  Edit->SetCurrentPoint(1);
  Edit->DoChanged();
}

TEST_F(ColourTest, PublishedInStreamOrderWithLinksAsReferences) {
  using TNames = std::vector<std::string>;
  EXPECT_EQ(OwnPublished(TpxColorQuad::StaticClass()), (TNames{"Hue", "Lum", "Sat", "Alpha", "ColorBox", "OnChange"}));
  EXPECT_EQ(OwnPublished(TpxColorPicker::StaticClass()), (TNames{"Hue", "ColorQuad"}));
  EXPECT_EQ(OwnPublished(TpxGradientEdit::StaticClass()), (TNames{"OnChange", "OnSelectPoint", "ColorPicker"}));
  EXPECT_TRUE(OwnPublished(TpxColorBox::StaticClass()).empty());
  // Through the published reference, as a form's reader sets it.
  auto* Quad = Make<TpxColorQuad>();
  auto* Box = Make<TpxColorBox>();
  const TPropInfo* P = Quad->ClassType().FindProp("ColorBox");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Kind, pkComponent);
  P->SetObj(Quad, Box);
  Quad->SetLum(1);
  EXPECT_EQ(Box->GetColor(), 0x00FFFFFFu);
}

TEST_F(ColourTest, ColourTextThatDoesNotParseLeavesTheBoxColourAsItWas) {
  auto* Box = Make<TpxColorBox>();
  Box->SetColor(0x80102030);
  for (const char* Bad : {"", "#", "teal", "#FF00FF00FF", "$zz"}) {
    SetPropText(Box, "Fill.Color", Bad);
    EXPECT_EQ(Box->GetColor(), 0x80102030u) << Bad;
  }
  SetPropText(Box, "Fill.Color", "#FF00FF00");
  EXPECT_EQ(Box->GetColor(), 0xFF00FF00u);
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(ColourTest, QuadAndPickerFollowTheLeftButtonAndAClickSetsTheValue) {
  auto* Quad = Make<TpxColorQuad>(100, 100);
  auto* Picker = Make<TpxColorPicker>(20, 200);
  Picker->SetColorQuad(Quad);
  // Clicking the middle: saturation and lightness 0.5.
  Quad->MouseDown(mbLeft, {ssLeft}, 50, 50);
  Quad->MouseUp(mbLeft, {}, 50, 50);
  EXPECT_EQ(Quad->Sat(), 0.5f);
  EXPECT_EQ(Quad->Lum(), 0.5f);
  // A move without the left button does nothing; with it, beyond the edges, the values clamp.
  Quad->MouseMove({}, 10, 10, 0, 0);
  EXPECT_EQ(Quad->Sat(), 0.5f);
  Quad->MouseMove({ssLeft}, 150, -30, 0, 0);
  EXPECT_EQ(Quad->Sat(), 1);
  EXPECT_EQ(Quad->Lum(), 1);
  // The stroke is left out of the square: ST 10 makes 10 .. 90 the range.
  Quad->SetStrokeThickness(10);
  Quad->MouseMove({ssLeft}, 30, 70, 0, 0);
  EXPECT_FLOAT_EQ(Quad->Sat(), 0.25f);
  EXPECT_FLOAT_EQ(Quad->Lum(), 0.25f);

  Picker->MouseDown(mbLeft, {ssLeft}, 10, 50);
  Picker->MouseMove({ssLeft}, 10, 150, 0, 0);
  EXPECT_FLOAT_EQ(Picker->Hue(), 0.75f);
  EXPECT_FLOAT_EQ(Quad->Hue(), 0.75f);
  Picker->MouseUp(mbLeft, {}, 10, 250);
  EXPECT_EQ(Picker->Hue(), 1);
}

// ---------------------------------------------------------------------------------------------
// Gradient edit

class GradientEditTest : public ColourTest {
 protected:
  TpxGradientEdit* MakeEdit(const std::vector<std::pair<float, TpxColor>>& Stops) {
    auto* E = Make<TpxGradientEdit>();
    TpxGradientPoints* P = E->Gradient()->Points();
    P->Clear();
    for (const auto& [Offset, Color] : Stops) {
      auto* Q = static_cast<TpxGradientPoint*>(P->Add());
      Q->SetOffset(Offset);
      Q->SetIntColor(Color);
    }
    E->OnChange = [this](TObject*) { Events.push_back("change"); };
    E->OnSelectPoint = [this, E](TObject*) { Events.push_back("select " + std::to_string(E->CurrentPoint())); };
    return E;
  }
  static std::vector<float> Offsets(TpxGradientEdit* E) {
    std::vector<float> R;
    for (int I = 0; I < E->Gradient()->Points()->Count(); ++I) R.push_back(E->Gradient()->Points()->GetPoint(I)->Offset());
    return R;
  }
  // Presses the marker of point Index (its centre; markers are 10 wide at the foot of the edit).
  static void PressPoint(TpxGradientEdit* E, int Index) {
    const TpxRect R = E->GetPointRect(Index);
    E->MouseDown(mbLeft, {ssLeft}, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  std::vector<std::string> Events;
};

TEST_F(GradientEditTest, NewEditAndMarkerGeometry) {
  auto* E = Make<TpxGradientEdit>();
  EXPECT_EQ(E->Width(), 200);
  EXPECT_EQ(E->Height(), 20);
  ASSERT_EQ(E->Gradient()->Points()->Count(), 2);
  EXPECT_EQ(E->Gradient()->Points()->GetPoint(0)->IntColor(), 0xFF000000u);
  EXPECT_EQ(E->Gradient()->Points()->GetPoint(1)->IntColor(), 0xFFFFFFFFu);
  EXPECT_EQ(E->CurrentPoint(), 0);
  // x = 10 + (W - 20) o, the box 10 wide at the bottom 10 pixels.
  E->Gradient()->Points()->GetPoint(1)->SetOffset(0.5f);
  EXPECT_EQ(E->GetPointRect(1), (TpxRect{95, 10, 105, 20}));
  EXPECT_EQ(E->GetPointRect(0), (TpxRect{5, 10, 15, 20}));
  EXPECT_EQ(E->GetPointRect(2), (TpxRect{}));
  EXPECT_EQ(E->GetPointRect(-1), (TpxRect{}));
}

TEST_F(GradientEditTest, AClickInTheBarAddsAPointInOffsetOrder) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<float, TpxColor>> Stops;
    float X;
    std::vector<float> Offsets;
    int Selected;
    TpxColor Color;
  };
  const TCase Cases[] = {
      // (55 - 10) / 180 = 0.25, a quarter of the way from black to white.
      {"between", {{0, 0xFF000000}, {1, 0xFFFFFFFF}}, 55, {0, 0.25f, 1}, 1, 0xFF3F3F3F},
      // Before the first point: it goes first, not after it.
      {"before the first", {{0.5f, 0xFFFF0000}, {1, 0xFF0000FF}}, 55, {0.25f, 0.5f, 1}, 0, 0xFFFF0000},
      // At or after the last of two or more points nothing is added; the selection stays.
      {"after the last", {{0, 0xFFFF0000}, {0.5f, 0xFF0000FF}}, 145, {0, 0.5f}, 0, 0xFFFF0000},
      {"at the last", {{0, 0xFF000000}, {1, 0xFFFFFFFF}}, 190, {0, 1}, 0, 0xFF000000},
      // One stop is its colour everywhere; the new one joins it.
      {"one stop", {{0.5f, 0xFF00FF00}}, 10, {0, 0.5f}, 0, 0xFF00FF00},
      {"no stop", {}, 100, {0.5f}, 0, 0},
      // Stops given out of order are put in order first.
      {"out of order", {{1, 0xFFFFFFFF}, {0, 0xFF000000}}, 55, {0, 0.25f, 1}, 1, 0xFF3F3F3F},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* E = MakeEdit(C.Stops);
    E->MouseDown(mbLeft, {ssLeft}, C.X, 5);
    E->MouseUp(mbLeft, {}, C.X, 5);
    EXPECT_EQ(Offsets(E), C.Offsets);
    EXPECT_EQ(E->CurrentPoint(), C.Selected);
    EXPECT_EQ(E->Gradient()->Points()->GetPoint(C.Selected)->IntColor(), C.Color);
  }
  // No point is added on the markers' row below the bar, nor with the right button.
  auto* E = MakeEdit({{0, 0xFF000000}, {1, 0xFFFFFFFF}});
  E->MouseDown(mbLeft, {ssLeft}, 100, 15);
  E->MouseDown(mbRight, {ssRight}, 100, 5);
  EXPECT_EQ(E->Gradient()->Points()->Count(), 2);
}

TEST_F(GradientEditTest, SelectingAPointFeedsThePickerAndAddingFiresChange) {
  auto* Picker = Make<TpxColorPicker>(20, 100);
  auto* Quad = Make<TpxColorQuad>(100, 100);
  Picker->SetColorQuad(Quad);
  auto* E = MakeEdit({{0, 0xFFFF0000}, {1, 0x800000FF}});
  E->SetColorPicker(Picker);
  EXPECT_EQ(Quad->Color(), 0xFFFF0000u);
  PressPoint(E, 1);
  E->MouseUp(mbLeft, {}, 190, 15);
  // Selected once by the change, once more by the press.
  EXPECT_EQ(Events, (std::vector<std::string>{"select 1", "select 1"}));
  EXPECT_EQ(Quad->Color(), 0x800000FFu);
  Events.clear();
  E->MouseDown(mbLeft, {ssLeft}, 100, 5);
  EXPECT_EQ(Events, (std::vector<std::string>{"select 1", "change"}));
  // Halfway from opaque red to half-transparent blue.
  EXPECT_EQ(E->Gradient()->Points()->GetPoint(1)->IntColor(), 0xC080007Fu);
  EXPECT_EQ(Quad->Color(), 0xC080007Fu);
}

TEST_F(GradientEditTest, DraggingMovesAPointPastItsNeighboursAndKeepsItSelected) {
  auto* E = MakeEdit({{0, 0xFF000000}, {0.25f, 0xFFFF0000}, {0.5f, 0xFF00FF00}, {1, 0xFFFFFFFF}});
  PressPoint(E, 1);
  // Past the next neighbour: the point moves one index up.
  E->MouseMove({ssLeft}, 145, 15, 0, 0);
  EXPECT_EQ(Offsets(E), (std::vector<float>{0, 0.5f, 0.75f, 1}));
  EXPECT_EQ(E->CurrentPoint(), 2);
  EXPECT_EQ(E->Gradient()->Points()->GetPoint(2)->IntColor(), 0xFFFF0000u);
  // One quick step past two neighbours at once, to the far left beyond the bar: clamped to 0.
  E->MouseMove({ssLeft}, -50, 15, 0, 0);
  EXPECT_EQ(Offsets(E), (std::vector<float>{0, 0, 0.5f, 1}));
  EXPECT_EQ(E->Gradient()->Points()->GetPoint(E->CurrentPoint())->IntColor(), 0xFFFF0000u);
  EXPECT_FALSE(E->RemovePending());
  E->MouseUp(mbLeft, {}, -50, 15);
  const std::vector<float> O = Offsets(E);
  EXPECT_TRUE(std::is_sorted(O.begin(), O.end()));
  // Moves without a pressed point change nothing.
  E->MouseMove({ssLeft}, 150, 15, 0, 0);
  EXPECT_EQ(Offsets(E), O);
}

TEST_F(GradientEditTest, DraggingOffTheBarHidesAMiddlePointAndReleasingBelowDeletesIt) {
  auto* E = MakeEdit({{0, 0xFF000000}, {0.5f, 0xFFFF0000}, {1, 0xFFFFFFFF}});
  // Above: hidden while there, kept on release.
  PressPoint(E, 1);
  E->MouseMove({ssLeft}, 100, -11, 0, 0);
  EXPECT_TRUE(E->RemovePending());
  E->MouseMove({ssLeft}, 100, -10, 0, 0);
  EXPECT_FALSE(E->RemovePending());
  E->MouseMove({ssLeft}, 100, -11, 0, 0);
  E->MouseUp(mbLeft, {}, 100, -11);
  EXPECT_FALSE(E->RemovePending());
  EXPECT_EQ(E->Gradient()->Points()->Count(), 3);
  // Below: deleted, the point before it selected.
  PressPoint(E, 1);
  E->MouseMove({ssLeft}, 100, 31, 0, 0);
  EXPECT_TRUE(E->RemovePending());
  Events.clear();
  E->MouseUp(mbLeft, {}, 100, 31);
  EXPECT_EQ(Offsets(E), (std::vector<float>{0, 1}));
  EXPECT_EQ(E->CurrentPoint(), 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"select 0", "change"}));
  // The ends are never marked, but a release below deletes them too, down to one point.
  PressPoint(E, 1);
  E->MouseMove({ssLeft}, 190, 31, 0, 0);
  EXPECT_FALSE(E->RemovePending());
  E->MouseUp(mbLeft, {}, 190, 31);
  ASSERT_EQ(E->Gradient()->Points()->Count(), 1);
  PressPoint(E, 0);
  E->MouseUp(mbLeft, {}, 10, 31);
  EXPECT_EQ(E->Gradient()->Points()->Count(), 1);
}

TEST_F(GradientEditTest, ASelectionPastAShorterGradientIsIgnored) {
  auto* Picker = Make<TpxColorPicker>(20, 100);
  auto* E = MakeEdit({{0, 0xFF000000}, {0.5f, 0xFFFF0000}, {1, 0xFFFFFFFF}});
  E->SetCurrentPoint(2);
  E->SetColorPicker(Picker);
  auto* Short = Create<TpxGradient>();
  E->Gradient()->Assign(Short);
  Free(Short);
  E->UpdateColorPicker();
  E->MouseMove({ssLeft}, 10, 15, 0, 0);
  EXPECT_EQ(E->GetPointRect(2), (TpxRect{}));
  Render(E);
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST_F(ColourTest, TheBoxShowsTheCheckerboardThroughATranslucentColour) {
  auto* Box = Make<TpxColorBox>(40, 40);
  Box->Stroke()->SetStyle(pnBrushNone);
  Box->SetColor(0x80FF0000);
  TpxBitmap* B = Render(Box);
  // Cell (0, 0) is white, cell (1, 0) light grey (211), each half covered by red.
  EXPECT_TRUE(ChannelsNear(Px(B, 5, 5), 0xFFFF7F7F, 2)) << ColorToString(Px(B, 5, 5));
  EXPECT_TRUE(ChannelsNear(Px(B, 15, 5), 0xFFE96969, 2)) << ColorToString(Px(B, 15, 5));
  EXPECT_TRUE(ChannelsNear(Px(B, 15, 15), Px(B, 5, 5), 0));
  // Opaque, the squares are gone.
  Box->SetColor(0xFF0000FF);
  B = Render(Box);
  EXPECT_EQ(Px(B, 5, 5), 0xFF0000FFu);
  EXPECT_EQ(Px(B, 15, 5), 0xFF0000FFu);
}

TEST_F(ColourTest, QuadAndPickerPaintTheirImagesAndMarkers) {
  auto* Quad = Make<TpxColorQuad>(100, 100);
  Quad->SetHue(0);
  Quad->SetSat(1);
  Quad->SetLum(0.5f);
  TpxBitmap* B = Render(Quad);
  // Lightness falls downwards, saturation grows to the right.
  EXPECT_TRUE(ChannelsNear(Px(B, 0, 0), 0xFFFFFFFF, 3)) << ColorToString(Px(B, 0, 0));
  EXPECT_TRUE(ChannelsNear(Px(B, 99, 99), HSLToRGB(0, 0.99f, 0.01f), 2)) << ColorToString(Px(B, 99, 99));
  EXPECT_TRUE(ChannelsNear(Px(B, 2, 50), 0xFF808080, 4)) << ColorToString(Px(B, 2, 50));
  // The marker sits at (100, 50): the colour inside it, black and white rings round it.
  EXPECT_TRUE(ChannelsNear(Px(B, 98, 50), 0xFFFF0000, 8)) << ColorToString(Px(B, 98, 50));
  // A new hue draws a new square.
  Quad->SetHue(1.0f / 3);
  B = Render(Quad);
  EXPECT_TRUE(ChannelsNear(Px(B, 90, 30), HSLToRGB(1.0f / 3, 0.9f, 0.7f), 6)) << ColorToString(Px(B, 90, 30));

  auto* Picker = Make<TpxColorPicker>(20, 120);
  Picker->SetHue(0.5f);
  B = Render(Picker);
  // Hue runs down the strip; the marker in the middle shows cyan.
  EXPECT_TRUE(ChannelsNear(Px(B, 2, 1), HSLToRGB(1.0f / 120, 0.9f, 0.5f), 2)) << ColorToString(Px(B, 2, 1));
  EXPECT_TRUE(ChannelsNear(Px(B, 2, 40), HSLToRGB(1.0f / 3, 0.9f, 0.5f), 6)) << ColorToString(Px(B, 2, 40));
  EXPECT_TRUE(ChannelsNear(Px(B, 9, 60), HSLToRGB(0.5f, 0.9f, 0.5f), 8)) << ColorToString(Px(B, 9, 60));
  // A resized control draws its image at the new size.
  Picker->SetHeight(60);
  B = Render(Picker);
  EXPECT_TRUE(ChannelsNear(Px(B, 2, 20), HSLToRGB(1.0f / 3, 0.9f, 0.5f), 8)) << ColorToString(Px(B, 2, 20));
}

TEST_F(GradientEditTest, TheBarShowsTheGradientOverTheCheckerboardAndTheMarkersBelow) {
  auto* E = MakeEdit({{0, 0xFF000000}, {0.5f, 0x00FFFFFF}, {1, 0xFFFFFFFF}});
  TpxBitmap* B = Render(E);
  EXPECT_TRUE(ChannelsNear(Px(B, 11, 5), 0xFF000000, 6)) << ColorToString(Px(B, 11, 5));
  EXPECT_TRUE(ChannelsNear(Px(B, 188, 5), 0xFFFFFFFF, 3)) << ColorToString(Px(B, 188, 5));
  // Transparent in the middle: the checkerboard shows (x 100 is in column 10, row 0: white; x 115 grey).
  EXPECT_TRUE(ChannelsNear(Px(B, 101, 5), 0xFFFFFFFF, 8)) << ColorToString(Px(B, 101, 5));
  EXPECT_TRUE(ChannelsNear(Px(B, 115, 5), 0xFFD3D3D3, 20)) << ColorToString(Px(B, 115, 5));
  // Nothing left and right of the bar; each marker filled with its colour.
  EXPECT_EQ(Px(B, 3, 5) >> 24, 0u);
  EXPECT_EQ(Px(B, 100, 15) >> 24, 0u);  // the middle marker is transparent
  EXPECT_TRUE(ChannelsNear(Px(B, 10, 15), 0xFF000000, 3));
  EXPECT_TRUE(ChannelsNear(Px(B, 190, 15), 0xFFFFFFFF, 3));
}

// Wider than any surface (40,000), a control paints the part of it that a view 300 wide shows, with its
// left edge 20 in, its middle, or its right edge 20 before the view's.
constexpr int ViewW = 300;
constexpr float Wide = 40000;
static_assert(Wide > GpMaxSurfaceSide);
const struct TPlace {
  const char* Name;
  float (*X)(float Width);
} Places[] = {
    {"left edge", [](float) { return 20.0f; }},
    {"middle", [](float W) { return -(W - ViewW) / 2; }},
    {"right edge", [](float W) { return ViewW - 20 - W; }},
};

// The picker's strip and a translucent bar over the checkerboard do not stretch along the width: where a
// control 1,000 wide, painted whole, has the same edge, it shows the same pixels, the markers included
// (the picker's and the middle stop's lie in the middle; the checkerboard's cells start at the control's
// left edge, 10 apart, and each place lies a whole number of cells from it).
TEST_F(GradientEditTest, PickerAndEditWiderThanAnySurfacePaintWhatShowsAsASmallerOne) {
  const TpxColor Red = 0x80FF0000;
  const struct TKind {
    const char* Name;
    std::function<TpxVisualObject*(float Width)> Make;
  } Kinds[] = {
      {"picker",
       [this](float W) {
         auto* P = Make<TpxColorPicker>(W, 100);
         P->SetHue(0.3f);
         return P;
       }},
      {"gradient edit",
       [this, Red](float W) {
         TpxGradientEdit* E = MakeEdit({{0, Red}, {0.5f, Red}, {1, Red}});
         E->SetWidth(W);
         E->SetHeight(30);
         return E;
       }},
  };
  for (const TKind& K : Kinds)
    for (const TPlace& P : Places) {
      SCOPED_TRACE(std::string(K.Name) + ", " + P.Name);
      TpxVisualObject* Small = K.Make(1000);
      const TpxBitmap* Whole = Render(Small);
      const int Left = static_cast<int>(P.X(Small->Width()));
      const TpxBitmap* Shown = RenderAt(K.Make(Wide), ViewW, P.X(Wide));
      int Painted = 0, Differ = 0;
      for (int Y = 0; Y < Whole->Height(); ++Y)
        for (int X = 0; X < ViewW; ++X) {
          const int Column = X - Left;
          const uint32_t Expected = Column >= 0 && Column < Whole->Width() ? Whole->GetScanLine(Y)[Column] : 0;
          Painted += Expected != 0;
          Differ += Shown->GetScanLine(Y)[X] != Expected;
        }
      EXPECT_GT(Painted, ViewW * Whole->Height() / 2);
      EXPECT_EQ(Differ, 0);
    }
}

// The quad's colours stretch with its width: each pixel shows the saturation of its column in the whole.
TEST_F(ColourTest, AQuadWiderThanAnySurfacePaintsTheColoursOfItsPlaceInTheWhole) {
  constexpr float H = 50, Hue = 0.6f;
  auto* Quad = Make<TpxColorQuad>(Wide, H);
  Quad->SetHue(Hue);
  Quad->SetSat(0.5f);
  Quad->SetLum(0.5f);  // the marker in the middle, at (20,000, 25)
  for (const TPlace& P : Places) {
    SCOPED_TRACE(P.Name);
    const float Left = P.X(Wide);
    const TpxBitmap* B = RenderAt(Quad, ViewW, Left);
    int Checked = 0, Wrong = 0;
    std::string First;
    for (int Y : {2, 15, 25, 40, 48})
      for (int X = 0; X < ViewW; X += 7) {
        const float Column = static_cast<float>(X) - Left;
        TpxColor Want = 0;
        if (Column >= 0 && Column < Wide) {
          if (std::abs(Column - Wide / 2) < 8 && std::abs(Y - H / 2) < 8) continue;
          Want = HSLToRGB(Hue, Column / Wide, 1 - static_cast<float>(Y) / H);
        }
        ++Checked;
        if (ChannelsNear(Px(B, X, Y), Want, 1)) continue;
        if (Wrong++ == 0) First = std::to_string(X) + "," + std::to_string(Y) + ": " + ColorToString(Px(B, X, Y)) +
                                  " for " + ColorToString(Want);
      }
    EXPECT_EQ(Wrong, 0) << "first " << First;
    EXPECT_GT(Checked, 200);
  }
}

}  // namespace
