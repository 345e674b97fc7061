// The angle button on the default style: snapping, the tick and the value texts, dragging round the
// centre with and without tracking, and where the tick's dot is painted.
#include "controls2d/angle_button.h"

#include <cmath>
#include <string>
#include <vector>

#include "controls2d/text_control.h"
#include "engine2d/bitmap.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class AngleButtonTest : public StyledTest {
 protected:
  TpxAngleButton* MakeButton() {
    auto* B = Make<TpxAngleButton>(40, 40);
    B->OnChange = [this, B](TObject* S) {
      EXPECT_EQ(S, B);
      Changes.push_back(B->Value());
    };
    return B;
  }
  static TpxText* Text(TpxObject* B, const char* Name) { return As<TpxText>(B->FindResource(Name)); }
  // A drag from the press point through the moves (local coordinates) to the release at the last one.
  static void Drag(TpxAngleButton* B, TpxPoint From, const std::vector<TpxPoint>& Through) {
    B->MouseDown(mbLeft, {ssLeft}, From.X, From.Y);
    for (const TpxPoint& P : Through) B->MouseMove({ssLeft}, P.X, P.Y, 0, 0);
    const TpxPoint End = Through.empty() ? From : Through.back();
    B->MouseUp(mbLeft, {}, End.X, End.Y);
  }
  std::vector<float> Changes;
};

TEST_F(AngleButtonTest, NewButton) {
  auto* B = Create<TpxAngleButton>(nullptr);
  EXPECT_EQ(B->Width(), 30);
  EXPECT_EQ(B->Height(), 30);
  EXPECT_EQ(B->Value(), 0);
  EXPECT_EQ(B->Frequency(), 0);
  EXPECT_TRUE(B->Tracking());
  EXPECT_FALSE(B->ShowValue());
  EXPECT_TRUE(B->CanFocused());
  EXPECT_EQ(OwnPublished(TpxAngleButton::StaticClass()),
            (std::vector<std::string>{"Frequency", "Tracking", "ShowValue", "Value", "OnChange"}));
  Free(B);
}

TEST_F(AngleButtonTest, ValuesSnapToTheFrequencyAndTurnTheTick) {
  auto* B = MakeButton();
  TpxVisualObject* Tick = Part(B, "tick");
  ASSERT_NE(Tick, nullptr);
  struct TCase {
    float Frequency, In, Stored, TickAngle;
  };
  // Frequency x round(In / Frequency), halves to even; the tick turns by -Value, normalised.
  const TCase Cases[] = {{15, 37, 30, -30},      {15, 37.5f, 30, -30},  {15, 52.5f, 60, -60},
                         {0, 370, 370, -10},     {0, -45.5f, -45.5f, 45.5f}, {90, 100, 90, -90},
                         {0, 0.25f, 0.25f, -0.25f}};
  for (const TCase& C : Cases) {
    B->SetFrequency(C.Frequency);
    B->SetValue(C.In);
    EXPECT_EQ(B->Value(), C.Stored) << C.In;
    EXPECT_FLOAT_EQ(Tick->RotateAngle(), C.TickAngle) << C.In;
  }
  // Unchanged: no event.
  Changes.clear();
  B->SetValue(0.25f);
  EXPECT_TRUE(Changes.empty());
  // A new frequency does not snap the value held.
  B->SetFrequency(100);
  EXPECT_EQ(B->Value(), 0.25f);
  B->SetData(TVariant(12.0));
  EXPECT_EQ(B->Value(), 0);  // snapped to 100
  B->SetFrequency(0);
  B->SetData(TVariant(12.0));
  EXPECT_EQ(B->GetData().AsFloat(), 12.0);
}

TEST_F(AngleButtonTest, TheValueTextShowsOnlyWithShowValue) {
  auto* B = MakeButton();
  TpxText* T = Text(B, "text");
  TpxText* Track = Text(B, "tracktext");
  ASSERT_NE(T, nullptr);
  ASSERT_NE(Track, nullptr);
  B->SetValue(370);
  EXPECT_FALSE(T->Visible());
  EXPECT_EQ(T->Opacity(), 0);
  EXPECT_FALSE(Track->Visible());
  EXPECT_EQ(Track->Text(), u"370\u00B0");
  B->SetShowValue(true);
  EXPECT_TRUE(T->Visible());
  EXPECT_EQ(T->Opacity(), 1);
  // Rounded to the nearest whole degree, halves to even.
  const std::pair<float, const char16_t*> Cases[] = {{2.5f, u"2\u00B0"}, {3.5f, u"4\u00B0"}, {-90.4f, u"-90\u00B0"}};
  for (const auto& [V, Shown] : Cases) {
    B->SetValue(V);
    EXPECT_EQ(T->Text(), Shown) << V;
  }
  B->SetShowValue(false);
  EXPECT_FALSE(T->Visible());
  EXPECT_EQ(T->Opacity(), 0);
}

TEST_F(AngleButtonTest, DraggingRoundTheCentreSetsTheAngleOfTheMouse) {
  auto* B = MakeButton();
  // Centre (20, 20): right is 0, above positive, below negative, straight left -180.
  const std::pair<TpxPoint, float> Cases[] = {{{35, 20}, 0},  {{20, 5}, 90},    {{5, 20}, -180},
                                              {{20, 38}, -90}, {{30, 10}, 45},  {{10, 30}, -135}};
  for (const auto& [P, Angle] : Cases) {
    Drag(B, {35, 20}, {P});
    EXPECT_NEAR(B->Value(), Angle, 1e-4) << P.X << "," << P.Y;
  }
  // A move without the left button, or after the release, does nothing.
  B->MouseMove({}, 20, 5, 0, 0);
  B->MouseMove({ssLeft}, 20, 5, 0, 0);
  EXPECT_NEAR(B->Value(), -135, 1e-4);
}

TEST_F(AngleButtonTest, TrackingDecidesWhetherDragStepsFireOnChange) {
  auto* B = MakeButton();
  // Tracking: every changed step, then once more at the release.
  Drag(B, {35, 20}, {{30, 10}, {30, 10}, {20, 5}});
  EXPECT_EQ(Changes, (std::vector<float>{45, 90, 90}));
  Changes.clear();
  B->SetTracking(false);
  B->SetValue(0);
  Changes.clear();
  // Without tracking: once, at the release.
  Drag(B, {35, 20}, {{30, 10}, {20, 5}});
  EXPECT_EQ(Changes, std::vector<float>{90});
  // A drag that ends where it started fires nothing.
  Changes.clear();
  Drag(B, {20, 5}, {{35, 20}, {20, 5}});
  EXPECT_TRUE(Changes.empty());
  // Outside a drag, a set value fires whatever Tracking is.
  B->SetValue(10);
  EXPECT_EQ(Changes, std::vector<float>{10});
}

// The dot of the tick is the brightest thing painted; it points at the value's angle.
TEST_F(AngleButtonTest, TheTickPointsAtTheAngle) {
  auto* B = MakeButton();
  TpxBitmap* Bitmap = Create<TpxBitmap>(40, 40);
  auto BrightestAt = [&](float Value) {
    B->SetValue(Value);
    Bitmap->Clear(0);
    B->PaintTo(Bitmap->GetCanvas(), TpxRect{0, 0, 40, 40}, nullptr);
    // Centre of the pixels at the brightest level, inside the ring.
    double Sx = 0, Sy = 0, N = 0;
    int Best = 0;
    for (int Pass = 0; Pass < 2; ++Pass)
      for (int Y = 4; Y < 36; ++Y)
        for (int X = 4; X < 36; ++X) {
          const double Dx = X + 0.5 - 20, Dy = Y + 0.5 - 20;
          if (Dx * Dx + Dy * Dy > 15 * 15) continue;
          const int G = static_cast<int>((Bitmap->GetScanLine(Y)[X] >> 8) & 0xFF);
          if (Pass == 0) {
            Best = std::max(Best, G);
          } else if (G >= Best - 8) {
            Sx += Dx;
            Sy += Dy;
            ++N;
          }
        }
    return std::atan2(-Sy / N, Sx / N) * 180 / 3.14159265358979;
  };
  for (float V : {0.0f, 90.0f, -135.0f, 180.0f}) {
    const double A = BrightestAt(V);
    const double D = std::remainder(A - V, 360.0);
    EXPECT_LT(std::fabs(D), 10) << "value " << V << ", dot at " << A;
  }
  Free(Bitmap);
}

// A label placed on the button keeps its own text part: the value text is the style's part alone, and
// a style without one (the HUD style) has none.
TEST_F(AngleButtonTest, ALabelOnTheButtonKeepsItsText) {
  auto* B = MakeButton();
  B->SetResource("hudanglebuttonstyle");
  auto* L = Create<TpxLabel>(B->Owner());
  L->SetText(u"-90");
  B->AddObject(L);
  L->ApplyStyle();
  B->SetValue(30);
  B->SetShowValue(true);
  B->SetShowValue(false);
  TpxText* Own = Text(L, "text");
  ASSERT_NE(Own, nullptr);
  EXPECT_TRUE(Own->Visible());
  EXPECT_EQ(Own->Text(), u"-90");
}

}  // namespace
