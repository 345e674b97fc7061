// Progress bar, tracks, track bar and scroll bar on the default style: values, snapping, clamping,
// events, thumb geometry, dragging and keys.
#include "controls2d/range_controls.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine2d/animations.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class RangeTest : public StyledTest {
 protected:
  // Records the events of a track as "tracking" and "change:<sender class>".
  void Listen(TpxCustomTrack* T) {
    T->OnTracking = [this](TObject*) { Events.push_back("tracking"); };
    T->OnChange = [this](TObject* S) { Events.push_back("change:" + S->ClassName()); };
  }
  std::vector<std::string> Events;
};

TEST_F(RangeTest, FrequencySnapsHalvesToEven) {
  auto* T = Make<TpxTrack>();
  T->SetMax(100);
  T->SetFrequency(5);
  // Value / 5 rounded to the nearest whole number, halves to even.
  const std::pair<float, float> Cases[] = {{12.4f, 10}, {12.5f, 10}, {13, 15}, {17.5f, 20}, {-3, 0}};
  for (const auto& [In, Stored] : Cases) {
    T->SetValue(In);
    EXPECT_FLOAT_EQ(T->Value(), Stored) << In;
  }
}

TEST_F(RangeTest, AValueBeyondTheEndItSitsAtIsAnnouncedButNotStored) {
  auto* T = Make<TpxTrack>();
  T->SetMax(10);
  T->SetValue(10);
  Listen(T);
  T->SetValue(11);
  EXPECT_FLOAT_EQ(T->Value(), 10);
  EXPECT_EQ(Events, (std::vector<std::string>{"tracking", "change:TpxTrack"}));
  Events.clear();
  T->SetValue(10);
  EXPECT_TRUE(Events.empty());
  T->SetValue(-5);
  EXPECT_FLOAT_EQ(T->Value(), 0);
}

TEST_F(RangeTest, NonFiniteNumbersAreRefusedEverywhere) {
  const float Bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  auto* T = Make<TpxTrack>();
  auto* S = Make<TpxScrollBar>();
  auto* P = Make<TpxProgressBar>();
  T->SetValue(0.5f);
  S->SetValue(0.5f);
  P->SetValue(50);
  Listen(T);
  for (float V : Bad) {
    T->SetValue(V);
    T->SetMax(V);
    T->SetMin(V);
    T->SetViewportSize(V);
    T->SetFrequency(V);
    T->SetData(TVariant(static_cast<double>(V)));
    S->SetValue(V);
    S->SetMax(V);
    S->SetViewportSize(V);
    P->SetValue(V);
    P->SetMax(V);
  }
  EXPECT_FLOAT_EQ(T->Value(), 0.5f);
  EXPECT_FLOAT_EQ(T->Max(), 1);
  EXPECT_FLOAT_EQ(T->Min(), 0);
  EXPECT_FLOAT_EQ(T->ViewportSize(), 0.1f);
  EXPECT_FLOAT_EQ(T->Frequency(), 0);
  EXPECT_FLOAT_EQ(S->Value(), 0.5f);
  EXPECT_FLOAT_EQ(S->Max(), 1);
  EXPECT_FLOAT_EQ(P->Value(), 50);
  EXPECT_FLOAT_EQ(P->Max(), 100);
  EXPECT_TRUE(Events.empty());
}

TEST_F(RangeTest, RangeSettersKeepMaxAboveMinAndTheViewportInside) {
  auto* T = Make<TpxTrack>(120, 15);
  T->SetMin(5);
  T->SetMax(2);
  EXPECT_FLOAT_EQ(T->Max(), 5.001f);
  EXPECT_NEAR(T->ViewportSize(), 0.001f, 1e-6);
  // A minimum above the maximum is taken as it is: no range, the thumb covers the whole track.
  T->SetMin(9);
  EXPECT_FLOAT_EQ(T->Min(), 9);
  const TpxRect R = T->GetThumbRect();
  EXPECT_FLOAT_EQ(R.Left, 3);  // the default thumb's padding of 3
  EXPECT_FLOAT_EQ(R.Right, 117);
}

TEST_F(RangeTest, TrackBarThumbIsASixthAndKeysStepByTheFrequency) {
  auto* T = Make<TpxTrackBar>(120, 20);
  T->SetMin(-180);
  T->SetMax(180);
  T->SetFrequency(2);
  TpxThumb* Th = T->GetThumb();
  ASSERT_NE(Th, nullptr);
  // The viewport that follows the range is stored without a layout: the key's layout shows it.
  uint16_t Key = 39;
  char16_t Ch = 0;
  T->KeyDown(Key, Ch, {});
  EXPECT_FLOAT_EQ(T->Value(), 2);
  EXPECT_EQ(Key, 0);
  // 120 / 6 = 20 long, widened by the thumb's padding of -2 on each side.
  EXPECT_FLOAT_EQ(Th->Width(), 24);
  // Offset: (2 + 180) / 432 * 120 rounded = 51, less the padding.
  EXPECT_FLOAT_EQ(Th->Position()->X(), 49);
  const std::pair<uint16_t, float> Keys[] = {{35, 180}, {37, 178}, {36, -180}, {40, -178}, {38, -180}};
  for (const auto& [K, V] : Keys) {
    Key = K;
    T->KeyDown(Key, Ch, {});
    EXPECT_FLOAT_EQ(T->Value(), V) << K;
  }
  // At the end the thumb ends at the track's end: 5/6 of the length.
  T->SetValue(180);
  EXPECT_FLOAT_EQ(Th->Position()->X() + 2, 100);
  Key = 65;
  T->KeyDown(Key, Ch, {});
  EXPECT_EQ(Key, 65);
}

TEST_F(RangeTest, AKeyStepIsOneWithoutFrequency) {
  auto* T = Make<TpxTrack>();
  T->SetMax(10);
  T->SetValue(5);
  uint16_t Key = 37;
  char16_t Ch = 0;
  T->KeyDown(Key, Ch, {});
  EXPECT_FLOAT_EQ(T->Value(), 4);
  Key = 39;
  T->KeyDown(Key, Ch, {});
  T->KeyDown(Key = 39, Ch, {});
  EXPECT_FLOAT_EQ(T->Value(), 6);
}

TEST_F(RangeTest, WithoutTrackingADragAnnouncesItsEndOnceWithTheThumbAsSender) {
  auto* T = Make<TpxTrack>(110, 15);
  T->SetTracking(false);
  Listen(T);
  TpxThumb* Th = T->GetThumb();
  ASSERT_NE(Th, nullptr);
  Th->MouseDown(mbLeft, {ssLeft}, 4, 4);
  EXPECT_EQ(Scene.Focused, T);
  // The thumb's offset, 3 units in by its padding, plus the 11 units moved, of the 110-long track
  // that spans the range plus the viewport (1.1): 14 / 110 * 1.1.
  ASSERT_FLOAT_EQ(Th->Position()->X(), 3);
  Th->MouseMove({ssLeft}, 15, 4, 11, 0);
  EXPECT_FLOAT_EQ(T->Value(), 0.14f);
  Th->MouseMove({ssLeft}, 30, 4, 15, 0);
  Th->MouseUp(mbLeft, {}, 30, 4);
  EXPECT_EQ(Events, (std::vector<std::string>{"tracking", "tracking", "change:TpxThumb"}));
  // With Tracking every accepted change fires, and keys fire nothing more.
  Events.clear();
  T->SetTracking(true);
  uint16_t Key = 36;
  char16_t Ch = 0;
  T->KeyDown(Key, Ch, {});
  EXPECT_EQ(Events, (std::vector<std::string>{"tracking", "change:TpxTrack"}));
}

TEST_F(RangeTest, ScrollBarKeepsItsValueBelowMaxLessTheViewportAndStepsWithItsButtons) {
  auto* S = Make<TpxScrollBar>(200, 16);
  S->SetMax(100);
  S->SetViewportSize(25);
  int Changes = 0;
  S->OnChange = [&](TObject*) { ++Changes; };
  S->SetValue(90);
  EXPECT_FLOAT_EQ(S->Value(), 75);
  S->SetSmallChange(10);
  ApplyStyles(S);
  auto* Left = As<TpxButton>(S->FindResource("leftbutton"));
  auto* Track = As<TpxTrack>(S->FindResource("htrack"));
  ASSERT_NE(Left, nullptr);
  ASSERT_NE(Track, nullptr);
  EXPECT_TRUE(Left->Visible());
  EXPECT_FALSE(Part(S, "topbutton")->Visible());
  Left->MouseDown(mbLeft, {ssLeft}, 2, 2);
  Left->MouseUp(mbLeft, {}, 2, 2);
  EXPECT_FLOAT_EQ(S->Value(), 65);
  EXPECT_FLOAT_EQ(Track->Value(), 65);
  EXPECT_FLOAT_EQ(Track->Max(), 75);
  EXPECT_EQ(Changes, 2);
  // A viewport of 60 of 100: the track's range is 40 with a viewport limited to 40, so half the track.
  S->SetViewportSize(60);
  const TpxRect R = Track->GetThumbRect();
  EXPECT_NEAR((R.Right - R.Left) + 2, Track->Width() / 2, 1);
  // Dragging the thumb moves the scroll bar.
  TpxThumb* Th = Track->GetThumb();
  ASSERT_NE(Th, nullptr);
  S->SetValue(0);
  Th->MouseDown(mbLeft, {ssLeft}, 1, 1);
  Th->MouseMove({ssLeft}, 1 + Track->Width() / 4, 1, 0, 0);
  Th->MouseUp(mbLeft, {}, 1, 1);
  // The thumb sits 1 unit in by its padding; the track spans its range of 40 plus its viewport of 40.
  EXPECT_NEAR(S->Value(), (Track->Width() / 4 + 1) / Track->Width() * 80, 0.001);
}

// Outside every loop (plain code, a form's set-up) a change handler's raise reaches the code that set the
// value once the control has placed its thumb at the value, and an animation that wrote it has stopped: a
// drag of 10 pixels then moves the thumb on from there, to the value at its offset plus 10 of its track's
// length. All run from 0 to 100: a track bar 120 long spans its range and a viewport of a fifth of it,
// 120; the scroll bar's track spans the scroll bar's range less its viewport of 10, and that viewport: 100.
TEST_F(RangeTest, OutsideTheLoopAValueWhoseHandlerRaisesStillPlacesTheThumb) {
  auto* Bar = Make<TpxTrackBar>(120, 20);
  Bar->SetMax(100);
  auto* Slid = Make<TpxTrackBar>(120, 20);
  Slid->SetMax(100);
  auto* Slide = Create<TpxFloatAnimation>(nullptr);
  Slide->SetPropertyName("Value");
  Slide->SetStopValue(70);
  Slide->SetDuration(10);
  Slid->AddObject(Slide);
  Slide->Start();
  auto* Scroll = Make<TpxScrollBar>(200, 16);
  Scroll->SetMax(100);
  Scroll->SetViewportSize(10);
  auto* ScrollTrack = As<TpxCustomTrack>(Scroll->FindResource("htrack"));
  ASSERT_NE(ScrollTrack, nullptr);
  struct TCase {
    const char* Name;
    TpxVisualObject* Control;
    TNotifyEvent& OnChange;
    std::function<void(float)> SetValue;
    std::function<float()> Value;
    TpxCustomTrack* Track;
    float Span;  // the range and the viewport that the track's length shows
  };
  const TCase Cases[] = {
      {"a track bar", Bar, Bar->OnChange, [Bar](float V) { Bar->SetValue(V); }, [Bar] { return Bar->Value(); }, Bar,
       120},
      {"a scroll bar", Scroll, Scroll->OnChange, [Scroll](float V) { Scroll->SetValue(V); },
       [Scroll] { return Scroll->Value(); }, ScrollTrack, 100},
      {"an animation stopped at the value", Slid, Slid->OnChange, [Slide](float) { Slide->Stop(); },
       [Slid] { return Slid->Value(); }, Slid, 120},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.OnChange = [](TObject*) { throw EInvalidOperation("refused"); };
    EXPECT_THROW(C.SetValue(70), EInvalidOperation);
    C.OnChange.Clear();
    EXPECT_FLOAT_EQ(C.Value(), 70);
    TpxThumb* Th = C.Track->GetThumb();
    ASSERT_NE(Th, nullptr);
    const float X = Th->Position()->X();
    C.Control->Realign();
    EXPECT_FLOAT_EQ(X, Th->Position()->X()) << "the thumb stands where the value places it";
    Th->MouseDown(mbLeft, {ssLeft}, 1, 1);
    Th->MouseMove({ssLeft}, 11, 1, 10, 0);
    Th->MouseUp(mbLeft, {}, 11, 1);
    EXPECT_NEAR(C.Value(), (X + 10) / C.Track->Width() * C.Span, 0.01);
  }
  EXPECT_FALSE(Slide->Running());
}

// The range setters leave the value where it was, also past the new end; a content's range moves it back
// inside, announcing the move once, and pushes it into the track.
TEST_F(RangeTest, AContentRangeKeepsTheValueInsideWhereTheRangeSettersLeaveIt) {
  auto* S = Make<TpxScrollBar>(200, 16);
  S->SetMax(100);
  S->SetViewportSize(10);
  S->SetValue(90);
  S->SetMax(50);
  EXPECT_FLOAT_EQ(S->Value(), 90);
  S->SetMax(100);
  ApplyStyles(S);
  auto* Track = As<TpxTrack>(S->FindResource("htrack"));
  ASSERT_NE(Track, nullptr);
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    float Min, Max, Viewport;  // given
    float Value, Viewport2;    // kept
    int Changes;
  } Cases[] = {
      {0, 50, 10, 40, 10, 1},    // 50 - 10
      {0, 50, 10, 40, 10, 0},    // as it was: no event
      {0, 80, 10, 40, 10, 0},    // a longer content keeps the place
      {0, 30, 40, 0, 30, 1},     // all of it fits: the viewport is the range, the value its start
      {-20, 30, 10, 0, 10, 0},   // 0 lies within -20 .. 30 - 10
      {-20, 5, 10, -5, 10, 1},   // 5 - 10
      {NaN, NaN, NaN, -5, 10, 0},  // refused, as the setters refuse it
  };
  int Changes = 0;
  S->OnChange = [&](TObject*) { ++Changes; };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Min << " " << C.Max << " " << C.Viewport);
    Changes = 0;
    S->SetContentRange(C.Min, C.Max, C.Viewport);
    EXPECT_FLOAT_EQ(S->Value(), C.Value);
    EXPECT_FLOAT_EQ(S->ViewportSize(), C.Viewport2);
    EXPECT_EQ(Changes, C.Changes);
    EXPECT_FLOAT_EQ(Track->Value(), C.Value);
  }
}

TEST_F(RangeTest, ProgressIndicatorFollowsTheValueAndHidesWhenTiny) {
  auto* P = Make<TpxProgressBar>();
  TpxVisualObject* H = Part(P, "hindicator");
  TpxVisualObject* V = Part(P, "vindicator");
  ASSERT_NE(H, nullptr);
  ASSERT_NE(V, nullptr);
  // The track lies 2 units inside each edge: (100 - 4) * f.
  const std::tuple<float, float, bool> Cases[] = {{1, 0.96f, false}, {50, 48, true}, {100, 96, true}, {150, 144, true}};
  for (const auto& [Value, Width, Shown] : Cases) {
    P->SetValue(Value);
    EXPECT_FLOAT_EQ(H->Width(), Width) << Value;
    EXPECT_EQ(H->Visible(), Shown) << Value;
    EXPECT_FALSE(V->Visible());
  }
  P->SetOrientation(pnVertical);
  P->SetValue(25);
  EXPECT_FALSE(H->Visible());
  EXPECT_FLOAT_EQ(V->Height(), 4);  // (20 - 4) / 4
  EXPECT_TRUE(V->Visible());
}

}  // namespace
