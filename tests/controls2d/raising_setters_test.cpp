// Outside every loop (plain code, a form's set-up) a setter whose handler raises finishes what it set, and
// the raise then reaches the code that set it. Each row sets a value with a handler that answers, then
// with one that raises: what the row reads afterwards is the same both times, and only the second raise
// reaches the row. (The track and the scroll bar have a test of their own, with a drag after the raise.)
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/compound.h"
#include "controls2d/string_lists.h"
#include "controls2d/toggles.h"
#include "tests/controls2d/style_fixture.h"

namespace {

using TReading = std::vector<std::pair<std::string, double>>;

class RaisingSetters : public StyledTest {};

TEST_F(RaisingSetters, FinishWhatTheySetBeforeTheRaiseReachesTheirCaller) {
  bool Raising = false;
  bool Reached = false;
  const std::function<void(TObject*)> Handler = [&Raising](TObject*) {
    if (Raising) throw EInvalidOperation("refused");
  };
  auto Set = [&Reached](const std::function<void()>& Setting) {
    try {
      Setting();
    } catch (const EInvalidOperation&) {
      Reached = true;
    }
  };
  // Sets as Set does, and counts the repaints asked meanwhile (braced lists read left to right).
  auto Repaints = [&](const std::function<void()>& Setting) {
    Scene.UpdateRects.clear();
    Set(Setting);
    return double(Scene.UpdateRects.size());
  };
  struct TRow {
    const char* Name;
    std::function<TReading()> Run;
  };
  const TRow Rows[] = {
      {"a combo box's OnChange",
       [&] {
         auto* C = Make<TpxStringComboBox>();
         for (const char16_t* Line : {u"ico", u"icns", u"png"}) C->Items()->Add(Line);
         C->OnChange = Handler;
         return TReading{{"repaints", Repaints([&] { C->SetItemIndex(2); })}, {"item", C->ItemIndex()}};
       }},
      {"a colour square's OnChange",
       [&] {
         auto* Q = Make<TpxColorQuad>();
         Q->OnChange = Handler;
         return TReading{{"repaints", Repaints([&] { Q->SetLum(0.25f); })}, {"lum", Q->Lum()}};
       }},
      // The picker takes the hue of the point chosen: green is a third of the way round.
      {"a gradient edit's OnSelectPoint",
       [&] {
         auto* E = Make<TpxGradientEdit>();
         auto* Picker = Make<TpxColorPicker>();
         E->Gradient()->Points()->GetPoint(0)->SetIntColor(0xFFFF0000);
         E->Gradient()->Points()->GetPoint(1)->SetIntColor(0xFF00FF00);
         E->SetColorPicker(Picker);
         E->OnSelectPoint = Handler;
         Set([&] { E->SetCurrentPoint(1); });
         return TReading{{"picker hue", Picker->Hue()}};
       }},
      {"an angle bar's OnChange",
       [&] {
         auto* A = Make<TpxCompoundAngleBar>();
         A->OnChange = Handler;
         Set([&] { A->SetValue(90); });
         return TReading{{"the label shows 90", A->ValueLabel()->GetText() == u"90\u00B0"}};
       }},
      // The second button checked unchecks the first, whose handler raises.
      {"a radio button's OnChange as another is checked",
       [&] {
         auto* Group = Make<TpxRectangle>();
         TpxRadioButton* R[2];
         for (TpxRadioButton*& B : R) {
           B = Create<TpxRadioButton>(nullptr);
           B->SetParent(Group);
         }
         R[0]->SetIsChecked(true);
         R[0]->OnChange = Handler;
         int Told = 0;
         R[1]->OnChange = [&Told](TObject*) { ++Told; };
         Set([&] { R[1]->SetIsChecked(true); });
         return TReading{{"first checked", R[0]->IsChecked()}, {"second checked", R[1]->IsChecked()}, {"second told", Told}};
       }},
      // The selected line goes: the selection walks up as the items are taken down, and its handler raises.
      {"a string list's OnChange as its selected line goes",
       [&] {
         auto* L = Make<TpxStringListBox>();
         for (const char16_t* Line : {u"ico", u"icns", u"png"}) L->Items()->Add(Line);
         L->SetItemIndex(2);
         L->OnChange = Handler;
         Set([&] { L->Items()->Delete(2); });
         return TReading{{"items", L->GetCount()}, {"item", L->ItemIndex()}};
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TReading Readings[2];
    for (const bool Raise : {false, true}) {
      Raising = Raise;
      Reached = false;
      Readings[Raise] = R.Run();
      EXPECT_EQ(Reached, Raise);
    }
    EXPECT_EQ(Readings[1], Readings[0]);
  }
}

}  // namespace
