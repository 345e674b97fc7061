// The pointer routing both trees share (core/pointer_routing.h), run on the 2D tree (TpxVisualObject) and
// the 3D tree (TolVisualObject) through a host that only says what lies under the pointer and logs what
// it is asked to hand on. One row a sequence: the objects a, b and p (p holds c) log what they receive;
// a row may arm a handler that frees an object or keeps the hover as the host's rules say. A row says
// the log, and what is hovered, captured and focused afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/pointer_routing.h"
#include "engine2d/visual_object.h"
#include "host/modules.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"

namespace {

using TLog = std::vector<std::string>;

// An object of either tree that logs the pointer events the router hands it directly, and runs the
// reaction the row armed for one of them.
template <class TBase>
struct TPointerProbe : TBase {
  using TBase::TBase;
  TLog* Log = nullptr;
  std::string Id;
  bool TakesWheel = false;
  std::map<std::string, std::function<void()>> On;
  void Note(const std::string& What) {
    Log->push_back(Id + " " + What);
    if (auto It = On.find(What); It != On.end()) It->second();
  }
  void MouseEnter() override { Note("enter"); }
  void MouseLeave() override { Note("leave"); }
  void MouseWheel(TShiftState, int32_t, bool& Handled) override {
    Note("wheel");
    if (TakesWheel) Handled = true;
  }
  void EnterFocus() override { Note("focus"); }
  void KillFocus() override { Note("blur"); }
};

class TPointerProbe2D : public TPointerProbe<TpxVisualObject> {
  DECLARE_CLASS(TPointerProbe2D, TpxVisualObject)
 public:
  explicit TPointerProbe2D(TComponent* AOwner) : TPointerProbe(AOwner) {}
};

class TPointerProbe3D : public TPointerProbe<TolDummy> {
  DECLARE_CLASS(TPointerProbe3D, TolDummy)
 public:
  explicit TPointerProbe3D(TComponent* AOwner) : TPointerProbe(AOwner) {}
};

template <class V>
struct TProbeOf;
template <>
struct TProbeOf<TpxVisualObject> {
  using Type = TPointerProbe2D;
};
template <>
struct TProbeOf<TolVisualObject> {
  using Type = TPointerProbe3D;
};

// The host: the object under the pointer is set by the row; presses, moves and releases are logged
// with the object's name (a release that ends a lost press as "lost up"), and so is the window taking or
// giving back the mouse.
template <class V>
struct TWorld : IPointerHost<V> {
  using TProbe = typename TProbeOf<V>::Type;
  TLog Log;
  TPointerRules Rules{false};
  TPointerRouter<V> Router{*this, Rules};
  TWeak<V> Under;
  std::map<char, TWeak<TProbe>> K;

  TWorld() {
    for (char C : std::string("abpc")) {
      TProbe* P = Create<TProbe>(nullptr);
      P->Log = &Log;
      P->Id = std::string(1, C);
      K[C] = P;
    }
    K['p']->AddObject(K['c']);
  }
  ~TWorld() {
    Router.ForgetCapture();
    for (auto& [Name, Link] : K)
      if (Link && !Link->Parent()) Free(Link);
  }
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  TProbe* operator[](char C) { return K[C]; }
  // Arms object O to free object F on What.
  void FreeOn(char O, const char* What, char F) {
    K[O]->On[What] = [this, F] { Free(K[F]); };
  }
  // A move onto object O ('-' for nothing).
  void MoveOnto(char O) {
    Under = O == '-' ? nullptr : static_cast<V*>(K[O].Get());
    Router.Move(TShiftState{});
  }
  std::string NameOf(V* O) {
    if (!O) return "-";
    for (auto& [Name, Link] : K)
      if (static_cast<V*>(Link.Get()) == O) return std::string(1, Name);
    return "?";
  }

  V* PointerTarget() override { return Under; }
  void PointerDown(V& O, TMouseButton, TShiftState) override { Log.push_back(NameOf(&O) + " down"); }
  void PointerMove(V& O, TShiftState) override { Log.push_back(NameOf(&O) + " move"); }
  // With the reaction the row armed for it.
  void PointerUp(V& O, TMouseButton, TShiftState) override {
    static_cast<TProbe&>(O).Note(O.PressLost() ? "lost up" : "up");
  }
  void PointerHold(bool Hold) override { Log.push_back(Hold ? "hold" : "let go"); }
};

template <class V>
class PointerRouting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Scene3DModule); }
  static void TearDownTestSuite() { StopModules(); }
};
using Visuals = ::testing::Types<TpxVisualObject, TolVisualObject>;
TYPED_TEST_SUITE(PointerRouting, Visuals);

TYPED_TEST(PointerRouting, EachSequenceReachesTheObjectsAsTheRulesSay) {
  using W = TWorld<TypeParam>;
  struct {
    const char* Name;
    std::function<void(W&)> Run;
    TLog Log;
    const char* HoveredCapturedFocused;
  } Rows[] = {
      // The hover moves from a to b: b is hovered when a hears it was left.
      {"hover", [](W& X) { X.MoveOnto('a'); X.MoveOnto('b'); X.MoveOnto('-'); },
       {"a enter", "a move", "a leave", "b enter", "b move", "b leave"}, "---"},
      {"the leave of a frees b: b is entered by nothing",
       [](W& X) { X.FreeOn('a', "leave", 'b'); X.MoveOnto('a'); X.MoveOnto('b'); },
       {"a enter", "a move", "a leave"}, "---"},
      {"the enter of b frees b: no move",
       [](W& X) { X.FreeOn('b', "enter", 'b'); X.MoveOnto('a'); X.MoveOnto('b'); },
       {"a enter", "a move", "a leave", "b enter"}, "---"},
      {"the leave of a frees a: b is entered",
       [](W& X) { X.FreeOn('a', "leave", 'a'); X.MoveOnto('a'); X.MoveOnto('b'); },
       {"a enter", "a move", "a leave", "b enter", "b move"}, "b--"},
      // The capture takes moves, the release and the wheel, wherever the pointer is; a press still goes
      // to the object under the pointer.
      {"capture",
       [](W& X) {
         X.MoveOnto('a');
         X.Router.SetCaptured(X['a']);
         X.MoveOnto('b');
         X.Router.Press(mbLeft, TShiftState{});
         X.Router.Release(mbLeft, TShiftState{});
         bool Handled = false;
         X.Router.Wheel(TShiftState{}, 120, Handled);
       },
       {"a enter", "a move", "hold", "a move", "b down", "a up", "a wheel"}, "aa-"},
      {"the captured object freed gives the mouse back",
       [](W& X) {
         X.Router.SetCaptured(X['a']);
         Free(X['a']);
         X.Router.Release(mbLeft, TShiftState{});
       },
       {"hold", "let go"}, "---"},
      // The host loses the mouse: the press of the captured object ends with a release that ends a lost
      // press, and the capture goes, so that moves reach the object under the pointer again.
      {"the host loses the mouse during a press",
       [](W& X) {
         X.MoveOnto('a');
         X.Router.Press(mbLeft, TShiftState{});
         X.Router.SetCaptured(X['a']);
         X.Router.LoseCapture();
         X.MoveOnto('b');
       },
       {"a enter", "a move", "a down", "hold", "a lost up", "let go", "a leave", "b enter", "b move"}, "b--"},
      {"the captured object's lost release frees it: the mouse goes back once",
       [](W& X) {
         X.FreeOn('a', "lost up", 'a');
         X.Router.SetCaptured(X['a']);
         X.Router.LoseCapture();
       },
       {"hold", "a lost up", "let go"}, "---"},
      {"nothing captured: the lost mouse tells no one", [](W& X) { X.MoveOnto('a'); X.Router.LoseCapture(); },
       {"a enter", "a move"}, "a--"},
      {"leaving ends the hover, also while captured",
       [](W& X) { X.MoveOnto('a'); X.Router.SetCaptured(X['a']); X.Router.Leave(); },
       {"a enter", "a move", "hold", "a leave"}, "-a-"},
      {"a host that keeps the hover while captured",
       [](W& X) { X.Rules.LeaveKeepsHoverWhileCaptured = true; X.MoveOnto('a'); X.Router.SetCaptured(X['a']);
                  X.Router.Leave(); },
       {"a enter", "a move", "hold"}, "aa-"},
      {"nothing under a press or a release",
       [](W& X) {
         X.Under = nullptr;
         EXPECT_FALSE(X.Router.Press(mbLeft, TShiftState{}));
         X.Router.Release(mbLeft, TShiftState{});
       },
       {}, "---"},
      // The wheel climbs from c to its parent p, which takes it; a handler that frees c ends the climb.
      {"the wheel climbs until used",
       [](W& X) {
         X['p']->TakesWheel = true;
         X.Under = X['c'];
         bool Handled = false;
         X.Router.Wheel(TShiftState{}, 120, Handled);
         EXPECT_TRUE(Handled);
       },
       {"c wheel", "p wheel"}, "---"},
      {"a wheel handler that frees its object ends the climb",
       [](W& X) {
         X.FreeOn('c', "wheel", 'c');
         X.Under = X['c'];
         bool Handled = false;
         X.Router.Wheel(TShiftState{}, 120, Handled);
         EXPECT_FALSE(Handled);
       },
       {"c wheel"}, "---"},
      {"focus moves, the old object told first",
       [](W& X) { X.Router.SetFocused(X['a']); X.Router.SetFocused(X['a']); X.Router.SetFocused(X['b']); },
       {"a focus", "a blur", "b focus"}, "--b"},
      {"a blur that frees the new object leaves nothing focused",
       [](W& X) { X.FreeOn('a', "blur", 'b'); X.Router.SetFocused(X['a']); X.Router.SetFocused(X['b']); },
       {"a focus", "a blur"}, "---"},
      {"letting go", [](W& X) { X.MoveOnto('a'); X.Router.SetCaptured(X['a']); X.Router.SetFocused(X['a']);
                                X.Router.LetGo(); },
       {"a enter", "a move", "hold", "a focus", "let go", "a blur"}, "---"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    W X;
    R.Run(X);
    EXPECT_EQ(X.Log, R.Log);
    EXPECT_EQ(X.NameOf(X.Router.Hovered()) + X.NameOf(X.Router.Captured()) + X.NameOf(X.Router.Focused()),
              R.HoveredCapturedFocused);
  }
}

}  // namespace
