// The component text of the animations of both trees: each keeps its own order of the settings, its
// defaults and its stored rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine2d/animations.h"
#include "engine2d/value_types.h"
#include "scene3d/animation3d.h"
#include "tests/component_text.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

// Every setting away from its default but Enabled, which the test sets in a designing scene (it
// would start the animation elsewhere).
template <class A>
A* Changed() {
  // Made with no owner, so the loop at the end of the test frees each animation itself once its
  // text has been checked.
  auto* Anim = Create<A>(nullptr);
  Anim->SetAnimationType(pnAnimationInOut);
  Anim->SetAutoReverse(true);
  // Zero differs from the default Duration of 0.2, so every expected text carries Duration = 0.
  Anim->SetDuration(0);
  Anim->SetInterpolation(pnInterpolationBounce);
  Anim->SetInverse(true);
  Anim->SetLoop(true);
  Anim->SetTrigger("IsMouseOver=true");
  // StartFromCurrent and PropertyName are set here, but the expected texts put StartFromCurrent
  // between StartValue and StopValue and PropertyName last, so each case appends both after its
  // own values.
  Anim->SetStartFromCurrent(true);
  Anim->SetPropertyName("Fill.Color");
  return Anim;
}

// The settings of Changed: the 2D tree writes Enabled before Duration and HideOnFinish (always)
// after Inverse; the 3D tree writes Duration first and has no HideOnFinish.
std::string Changed2D(const std::string& Hide) {
  // Hide is the text of the HideOnFinish line: only the 2D float case sets that setting and passes
  // "True"; the colour and rectangle cases pass "False" and still get the line.
  return "  AnimationType = pnAnimationInOut\n  AutoReverse = True\n  Enabled = True\n  Duration = 0\n"
         "  Interpolation = pnInterpolationBounce\n  Inverse = True\n  HideOnFinish = " + Hide + "\n  Loop = True\n"
         "  Trigger = 'IsMouseOver=true'\n";
}
const std::string Changed3D =
    "  AnimationType = pnAnimationInOut\n  AutoReverse = True\n  Duration = 0\n  Enabled = True\n"
    "  Interpolation = pnInterpolationBounce\n  Inverse = True\n  Loop = True\n  Trigger = 'IsMouseOver=true'\n";

// Name labels the trace, Enable says whether the loop turns Enabled on after the object has joined
// its designing scene, Make builds an unowned component, and Expected is the whole text it must
// produce.
struct TTextCase {
  const char* Name;
  bool Enable;
  std::function<TComponent*()> Make;
  std::string Expected;
};

// Each case builds a component, places it in the scene of its own tree, optionally enables it, and
// compares its full text, so a missing, extra or reordered line fails the case.
TEST(AnimationText, EachTreeWritesItsSettingsInItsOwnOrderWithItsDefaults) {
  // New: Duration 0.2, Loop False (2D) and the colours' opaque white are defaults; Inverse,
  // HideOnFinish and the 3D Loop are always written; the colours always.
  const TTextCase Cases[] = {
      {"2D float, new", false, [] { return Create<TpxFloatAnimation>(nullptr); },
       "object TpxFloatAnimation\n  Inverse = False\n  HideOnFinish = False\nend\n"},
      {"3D float, new", false, [] { return Create<TolFloatAnimation>(nullptr); },
       "object TolFloatAnimation\n  Inverse = False\n  Loop = False\nend\n"},
      {"2D colour, new", false, [] { return Create<TpxColorAnimation>(nullptr); },
       "object TpxColorAnimation\n  Inverse = False\n  HideOnFinish = False\n"
       "  StartValue = '#FFFFFFFF'\n  StopValue = '#FFFFFFFF'\nend\n"},
      {"3D colour, new", false, [] { return Create<TolColorAnimation>(nullptr); },
       "object TolColorAnimation\n  Inverse = False\n  Loop = False\n"
       "  StartValue = '#FFFFFFFF'\n  StopValue = '#FFFFFFFF'\nend\n"},
      {"2D gradient, new", false, [] { return Create<TpxGradientAnimation>(nullptr); },
       "object TpxGradientAnimation\n  Inverse = False\n  HideOnFinish = False\n"
       "  StartValue.Points = <\n    item\n      Color = '#FF000000'\n    end\n"
       "    item\n      Color = '#FFFFFFFF'\n      Offset = 1\n    end>\n"
       "  StartValue.Style = pnLinearGradient\n"
       "  StopValue.Points = <\n    item\n      Color = '#FF000000'\n    end\n"
       "    item\n      Color = '#FFFFFFFF'\n      Offset = 1\n    end>\n"
       "  StopValue.Style = pnLinearGradient\nend\n"},
      {"2D rectangle, new", false, [] { return Create<TpxRectAnimation>(nullptr); },
       "object TpxRectAnimation\n  Inverse = False\n  HideOnFinish = False\nend\n"},
      {"2D float, changed", true,
       [] {
         auto* A = Changed<TpxFloatAnimation>();
         A->SetHideOnFinish(true);
         // The float 1.5 is written as 1.5, and the -2 below as -2, with no trailing fraction.
         A->SetStartValue(1.5f);
         A->SetStopValue(-2);
         return A;
       },
       "object TpxFloatAnimation\n" + Changed2D("True") +
       "  StartValue = 1.5\n  StartFromCurrent = True\n  StopValue = -2\n  PropertyName = 'Fill.Color'\nend\n"},
      {"3D float, changed", true,
       [] {
         auto* A = Changed<TolFloatAnimation>();
         A->SetStartValue(1.5f);
         A->SetStopValue(-2);
         return A;
       },
       "object TolFloatAnimation\n" + Changed3D +
       "  StartValue = 1.5\n  StartFromCurrent = True\n  StopValue = -2\n  PropertyName = 'Fill.Color'\nend\n"},
      {"2D colour, changed", true,
       [] {
         auto* A = Changed<TpxColorAnimation>();
         // A colour is written as '#' and its eight hex digits, so this value gives '#80102030'
         // and the 0 below gives '#00000000'.
         A->SetStartValue(0x80102030);
         A->SetStopValue(0);
         return A;
       },
       "object TpxColorAnimation\n" + Changed2D("False") +
       "  StartValue = '#80102030'\n  StartFromCurrent = True\n  StopValue = '#00000000'\n"
       "  PropertyName = 'Fill.Color'\nend\n"},
      {"3D colour, changed", true,
       [] {
         auto* A = Changed<TolColorAnimation>();
         A->SetStartValue(0x80102030);
         A->SetStopValue(0);
         return A;
       },
       "object TolColorAnimation\n" + Changed3D +
       "  StartValue = '#80102030'\n  StartFromCurrent = True\n  StopValue = '#00000000'\n"
       "  PropertyName = 'Fill.Color'\nend\n"},
      {"2D rectangle, changed", true,
       [] {
         auto* A = Changed<TpxRectAnimation>();
         // The rectangle text lists four numbers: Left is the first, so this gives '(1,0,0,0)',
         // and Bottom is the fourth, so the line below gives '(0,0,0,2)'.
         A->StartValue()->SetLeft(1);
         A->StopValue()->SetBottom(2);
         return A;
       },
       "object TpxRectAnimation\n" + Changed2D("False") +
       "  StartValue.Rect = '(1,0,0,0)'\n  StartFromCurrent = True\n  StopValue.Rect = '(0,0,0,2)'\n"
       "  PropertyName = 'Fill.Color'\nend\n"},
  };
  // Both scenes are set to design, so switching Enabled on for a component added to them writes
  // Enabled = True without starting the animation.
  TFakeScene Scene2D;
  Scene2D.DesignTime = true;
  TFakeScene3D Scene3D;
  Scene3D.Designing = true;
  for (const TTextCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TComponent* A = C.Make();
    // As gives null for the other tree, so each component joins only the scene that matches its
    // own tree.
    auto* A2 = As<TpxObject>(A);
    auto* A3 = As<TolObject>(A);
    if (A2) Scene2D.AddObject(A2);
    if (A3) Scene3D.Add(A3);
    // Enabled is set only after the component has joined its scene, and only for the changed
    // cases; the new cases keep it off and write no Enabled line.
    if (C.Enable) dynamic_cast<TAnimationCore*>(A)->SetEnabled(true);
    EXPECT_EQ(ComponentText(A), C.Expected);
    // Taking the component out of its scene before Free leaves both scenes empty for the next
    // case.
    if (A2) Scene2D.RemoveObject(A2);
    if (A3) Scene3D.RemoveObject(A3);
    Free(A);
  }
}

}  // namespace
