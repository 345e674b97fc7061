// The repaints a control asks for cover where it shows in its window, wherever it stands: a combo box
// dropped down, whose face draws the selected item of the list its popup holds, and the colour controls,
// whose markers reach past their edges; on a form, inside a moved parent, inside a frame that shows another
// form's scene, and at a scale. After every step the window shows what a whole repaint shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/layouts.h"
#include "engine2d/animation.h"
#include "engine2d/frame.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "tests/controls2d/popup_fixture.h"

namespace {

// Where a control stands: at (X, Y) of a parent whose top left lies at (PX, PY) of the window, scaled by
// S; Framed, that parent is the root of another form's scene, which a frame at (PX, PY) shows. Its area
// in the window runs from (PX + S X, PY + S Y) to (PX + S (X + W), PY + S (Y + H)).
struct TPlace {
  const char* What;
  float PX, PY, S;
  bool Framed;
  float X, Y;
};

enum TControl { Combo, Quad, Picker };

class RepaintsInPlace : public SceneFormFixture {
 protected:
  TpxBackground* NewRoot() {
    auto* R = Create<TpxBackground>(nullptr);
    SceneRoots.push_back(R);
    return R;
  }
  // The window's scene, with O standing at P.
  TpxScene* Stand(TpxVisualObject* O, const TPlace& P) {
    TpxBackground* Root = NewRoot();
    TpxVisualObject* Holder = Root;
    if (P.Framed) {
      Holder = NewRoot();
      auto* F = Create<TpxFrame>(Root);
      F->SetBounds(P.PX, P.PY, 500, 400);
      F->SetParent(Root);
      F->SetSceneObject(SceneForm(700, 520, Holder, false));
    } else if (P.PX != 0 || P.PY != 0 || P.S != 1) {
      auto* L = Create<TpxLayout>(Root);
      L->SetBounds(P.PX, P.PY, 400, 300);
      L->Scale()->SetPoint(TpxPoint{P.S, P.S});
      L->SetParent(Root);
      Holder = L;
    }
    O->Position()->SetPoint(TpxPoint{P.X, P.Y});
    O->SetParent(Holder);
    TpxScene* S = SceneForm(700, 520, Root, true);
    Settle();
    return S;
  }
  // Runs what is queued, the clock moving on while an animation or a timer waits.
  void Settle() {
    for (int I = 0; I < 500; ++I) {
      while (Loop.ProcessMessages()) {
      }
      if ((!AniThread() || !AniThread()->Enabled()) && Loop.TimerCount() == 0) return;
      Loop.Advance(20);
    }
    ADD_FAILURE() << "the scene never came to rest";
  }
  static THeadlessWindow* Window(TpxScene* S) { return static_cast<THeadlessWindow*>(S->Handle()); }
  // The pixels of the window that differ from what a whole repaint shows.
  int OffAWholeRepaint(TpxScene* S) {
    const std::vector<uint32_t> Shown = Window(S)->Pixels;
    S->Invalidate();
    Settle();
    int N = 0;
    for (size_t I = 0; I < Shown.size(); ++I) N += Shown[I] != Window(S)->Pixels[I];
    return N;
  }
};

TEST_F(RepaintsInPlace, EveryStepShowsWhatAWholeRepaintShows) {
  struct TCase {
    TControl Control;
    TPlace Place;
  } Cases[] = {
      {Combo, {"on the form at (20, 20)", 0, 0, 1, false, 20, 20}},
      {Combo, {"on the form at (90, 90)", 0, 0, 1, false, 90, 90}},
      {Combo, {"on the form at (300, 300)", 0, 0, 1, false, 300, 300}},
      {Combo, {"at (40, 30) of a parent moved to (150, 120)", 150, 120, 1, false, 40, 30}},
      {Combo, {"at (60, 50) of a scene a frame at (100, 80) shows", 100, 80, 1, true, 60, 50}},
      {Combo, {"at (40, 30) of a parent at (60, 60) scaled by 1.5", 60, 60, 1.5f, false, 40, 30}},
      // The markers reach 6 of the control's units past its edges: 9 pixels at this scale.
      {Quad, {"at (40, 30) of a parent at (60, 60) scaled by 1.5", 60, 60, 1.5f, false, 40, 30}},
      {Picker, {"at (40, 30) of a parent at (60, 60) scaled by 1.5", 60, 60, 1.5f, false, 40, 30}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Place.What);
    const TPlace& P = C.Place;
    // Do changes what the window shows when Changes; then the window shows what a whole repaint shows.
    auto Step = [&](TpxScene* S, const char* What, bool Changes, const std::function<void()>& Do) {
      const std::vector<uint32_t> Before = Window(S)->Pixels;
      Window(S)->Invalid.clear();
      Do();
      Settle();
      EXPECT_EQ(Before != Window(S)->Pixels, Changes) << What;
      EXPECT_EQ(OffAWholeRepaint(S), 0) << What;
    };
    if (C.Control == Combo) {
      auto* B = Create<TpxStringComboBox>(nullptr);
      B->SetWidth(180);
      B->SetHeight(26);
      for (const char16_t* L : {u"Tree", u"Street Lamp", u"Bench", u"Fountain"}) B->Items()->Add(L);
      TpxScene* S = Stand(B, P);
      B->SetItemIndex(1);
      Settle();
      Step(S, "dropped down, the list laying the item out anew", true, [&] {
        B->DropDown();
        // Every repaint asked of the window lies in the box's place, widened to whole pixels.
        const TRect Face{Trunc(P.PX + P.S * P.X), Trunc(P.PY + P.S * P.Y), Trunc(P.PX + P.S * (P.X + 180)) + 1,
                         Trunc(P.PY + P.S * (P.Y + 26)) + 1};
        for (const TRect& R : Window(S)->Invalid)
          EXPECT_TRUE(R.Left >= Face.Left && R.Top >= Face.Top && R.Right <= Face.Right && R.Bottom <= Face.Bottom)
              << R.Left << "," << R.Top << "-" << R.Right << "," << R.Bottom;
      });
      ASSERT_TRUE(B->Popup()->IsOpen());
      Step(S, "the next item chosen with a key in the open list", true, [&] {
        uint16_t Key = 40;
        char16_t Ch = 0;
        B->ListBox()->KeyDown(Key, Ch, {});
      });
      EXPECT_EQ(B->ItemIndex(), 2);
      Step(S, "closed with Escape", false, [&] { B->Popup()->PopupScene()->WMKeyDown(27, {}); });
    } else {
      TpxShape* O = C.Control == Quad ? static_cast<TpxShape*>(Create<TpxColorQuad>(nullptr))
                                      : static_cast<TpxShape*>(Create<TpxColorPicker>(nullptr));
      O->SetWidth(C.Control == Quad ? 100 : 20);
      O->SetHeight(100);
      TpxScene* S = Stand(O, P);
      Step(S, "its marker dragged", true, [&] {
        O->MouseDown(mbLeft, {ssLeft}, 10, 10);
        O->MouseMove({ssLeft}, 15, 90, 0, 0);
        O->MouseUp(mbLeft, {}, 15, 90);
      });
    }
  }
}

}  // namespace
