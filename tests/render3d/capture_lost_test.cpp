// A window that loses the mouse during a press (a grab of another widget takes it, a modal window shown
// during the press) ends the press of the object that held the capture, as a release that gives no click.
// Each row presses an object through the window layer, in a 2D scene window and in a GUI layer of a 3D
// scene window, whose own tree held the capture; the window loses the mouse; the pointer then passes over
// the object with no button held, and a press elsewhere is released over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/range_controls.h"
#include "controls2d/toggles.h"
#include "tests/handler_free_world.h"

namespace {

using TReading = std::vector<std::pair<std::string, double>>;

struct TRow {
  const char* Name;
  std::function<TpxVisualObject*(TComponent*)> Make;
  // What the press lands on: the subject or a part of it.
  std::function<TpxVisualObject*(TpxVisualObject* Subject)> Pressed;
  std::function<TReading(TpxVisualObject* Subject, int Clicks)> Read;
  TReading Expected;
};

// The centre of an object of the tree in the coordinates of the window that shows it.
TPoint Centre(TpxVisualObject* O) {
  const TpxPoint P = O->LocalToAbsolute(TpxPoint{O->Width() / 2, O->Height() / 2});
  return TPoint{int32_t(P.X), int32_t(P.Y)};
}

class CaptureLost : public HandlerFreeTest {};

TEST_F(CaptureLost, TheObjectThatHeldTheCaptureEndsItsPressWithNoClick) {
  const std::vector<TRow> Rows = {
      // A thumb still pressed follows the pointer with no button held; unpressed it stays at 0.
      {"a track's thumb",
       [](TComponent* Owner) -> TpxVisualObject* {
         auto* T = Create<TpxTrackBar>(Owner);
         T->SetMax(100);
         return T;
       },
       [](TpxVisualObject* S) -> TpxVisualObject* { return As<TpxTrackBar>(S)->GetThumb(); },
       [](TpxVisualObject* S, int) -> TReading { return {{"value", As<TpxTrackBar>(S)->Value()}}; },
       {{"value", 0}}},
      // A button still pressed shows so, and a click armed by its press fires on any later release over it.
      {"a button", [](TComponent* Owner) -> TpxVisualObject* { return Create<TpxButton>(Owner); },
       [](TpxVisualObject* S) { return S; },
       [](TpxVisualObject* S, int Clicks) -> TReading {
         return {{"pressed", As<TpxButton>(S)->IsPressed()}, {"clicks", Clicks}};
       },
       {{"pressed", 0}, {"clicks", 0}}},
      // A check box still pressed toggles on any later release over it.
      {"a check box", [](TComponent* Owner) -> TpxVisualObject* { return Create<TpxCheckBox>(Owner); },
       [](TpxVisualObject* S) { return S; },
       [](TpxVisualObject* S, int) -> TReading { return {{"checked", As<TpxCheckBox>(S)->IsChecked()}}; },
       {{"checked", 0}}},
  };
  for (THostKind Kind : {InScene, InLayer}) {
    for (const TRow& R : Rows) {
      SCOPED_TRACE(std::string(R.Name) + (Kind == InScene ? " in a scene" : " in a GUI layer"));
      Build(Kind, R.Make);
      TWinControl* Win = W.Window;
      auto* Tree = dynamic_cast<IpnScene*>(W.Host);
      TpxVisualObject* Pressed = R.Pressed(W.Subject);
      ASSERT_NE(Pressed, nullptr);
      int Ups = 0, Clicks = 0;
      Pressed->OnMouseUp = [&Ups](TObject*, TMouseButton, TShiftState, float, float) { ++Ups; };
      Pressed->OnClick = [&Clicks](TObject*) { ++Clicks; };
      const TPoint P = Centre(Pressed);
      Win->WMMouseDown(mbLeft, {ssLeft}, P.X, P.Y);
      ASSERT_EQ(Tree->GetCaptured(), Pressed);
      Win->WMCaptureLost();
      EXPECT_EQ(Ups, 1) << "the press ends with a release";
      EXPECT_EQ(Clicks, 0);
      EXPECT_EQ(Tree->GetCaptured(), nullptr);
      if (auto* S = As<TolScene>(Win)) {
        EXPECT_EQ(S->Captured(), nullptr);
      }
      EXPECT_EQ(GetCaptureControl(), nullptr);
      // Over the object with no button held, then a press on the panel dragged back and released over the
      // object, 6 px off the point it was pressed at (where a thumb that still took moves would not be).
      for (int I = 1; I <= 6; ++I) Win->WMMouseMove({}, P.X + 5 * I, P.Y);
      Win->WMMouseDown(mbLeft, {ssLeft}, 150, 150);
      Win->WMMouseMove({ssLeft}, P.X + 6, P.Y);
      Win->WMMouseUp(mbLeft, {}, P.X + 6, P.Y);
      Settle();
      EXPECT_EQ(R.Read(W.Subject, Clicks), R.Expected);
      FreeAndNil(W.Form);
      Settle();
    }
  }
}

}  // namespace
