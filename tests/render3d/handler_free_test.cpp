// A handler may free anything: its own object, the parent, the root, the control or layer that hosts the
// tree, a popup in its modal run. Each row frees something from one handler while real input is
// delivered, in a 2D scene window and in an object layer of a 3D scene window; the sanitizers watch every
// read after the handler, the freed object's link reads nil at once, and the window takes more input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/popups.h"
#include "tests/handler_free_world.h"

namespace {

using TWorld = THandlerFreeWorld;

class HandlerFree : public HandlerFreeTest {
 public:
  // Input as the window system gives it, at window pixels; none once the window went.
  void Press(int X = 40, int Y = 40) {
    if (W.Window) W.Window->WMMouseDown(mbLeft, {ssLeft}, X, Y);
  }
  void Release(int X = 40, int Y = 40) {
    if (W.Window) W.Window->WMMouseUp(mbLeft, {}, X, Y);
  }
  void Move(int X, int Y) {
    if (W.Window) W.Window->WMMouseMove({}, X, Y);
  }
  void Click(int X = 40, int Y = 40) {
    Move(X, Y);
    Press(X, Y);
    Release(X, Y);
  }
  void Wheel(int X = 40, int Y = 40) {
    Move(X, Y);
    if (W.Window) W.Window->WMMouseWheel({}, -120, X, Y);
  }
  void Key(uint16_t K) {
    if (W.Window) W.Window->WMKeyDown(K, {});
    if (W.Window) W.Window->WMKeyUp(K, {});
  }
};

TpxVisualObject* MakeButton(TComponent* Owner) {
  auto* B = Create<TpxButton>(Owner);
  B->SetModalResult(mrOk);  // read after the click handler
  return B;
}

TpxVisualObject* MakeList(TComponent* Owner) { return MakeListOfThree(Owner, Owner, 1); }

TpxVisualObject* MakeScrollBox(TComponent* Owner) {
  auto* B = Create<TpxScrollBox>(Owner);
  auto* Inner = Create<TpxRectangle>(Owner);
  Inner->SetBounds(0, 0, 50, 400);  // taller than the box: the wheel scrolls
  Inner->SetParent(B);
  return B;
}

// The object a row frees.
enum TVictim { Itself, ItsParent, TheRoot, TheHost };

TObject* VictimOf(const TWorld& W, TVictim V) {
  switch (V) {
    case Itself: return W.Subject;
    case ItsParent: return W.Panel;
    case TheRoot: return W.Root;
    case TheHost: return W.Host;
  }
  return nullptr;
}

struct TRow {
  const char* Name;
  std::function<TpxVisualObject*(TComponent*)> Make;
  TVictim Victim;
  // Sets the handler that frees Victim.
  std::function<void(TWorld& W, std::function<void()> FreeVictim)> Arm;
  std::function<void(HandlerFree& T)> Act;
};

}  // namespace

// What a handler frees, by the event that runs it: each in both hosts.
TEST_F(HandlerFree, WhatAHandlerFreesGoesAtOnceAndNothingReadsItAfterwards) {
  auto OnDown = [](TWorld& W, std::function<void()> F) {
    W.Subject->OnMouseDown = [F](TObject*, TMouseButton, TShiftState, float, float) { F(); };
  };
  auto OnUp = [](TWorld& W, std::function<void()> F) {
    W.Subject->OnMouseUp = [F](TObject*, TMouseButton, TShiftState, float, float) { F(); };
  };
  auto OnClick = [](TWorld& W, std::function<void()> F) { W.Subject->OnClick = [F](TObject*) { F(); }; };
  auto OnChange = [](TWorld& W, std::function<void()> F) {
    As<TpxListBox>(W.Subject)->OnChange = [F](TObject*) { F(); };
  };
  auto OnWheel = [](TWorld& W, std::function<void()> F) {
    W.Subject->OnMouseWheel = [F](TObject*, TShiftState, int32_t, const TpxPoint&, bool&) { F(); };
  };
  auto APress = [](HandlerFree& T) { T.Press(); };
  auto AClick = [](HandlerFree& T) { T.Click(); };
  auto ATurn = [](HandlerFree& T) { T.Wheel(); };
  // The list's rows: 12 high from its top at (20, 30) plus its frame; the second row is selected.
  auto PressFirstRow = [](HandlerFree& T) { T.Press(30, 36); };
  auto UpKey = [](HandlerFree& T) {
    if (auto* L = As<TolGUIObjectLayer>(T.W.Host)) L->SetFocus();  // as a press on the layer does
    T.W.Subject->SetFocus();
    T.Key(VK_UP);
  };
  auto ClearFromTheLoop = [](HandlerFree& T) {
    T.Loop->Post([L = TWeak<TpxVisualObject>(T.W.Subject)] {
      if (auto* List = As<TpxListBox>(L.Get())) List->Clear();
    });
    T.Settle();
  };
  const TRow Rows[] = {
      {"a press frees its object", MakeRectangle, Itself, OnDown, APress},
      {"a release frees its object", MakeRectangle, Itself, OnUp, AClick},
      {"a child's press frees the root", MakeRectangle, TheRoot, OnDown, APress},
      {"a child's press frees the host", MakeRectangle, TheHost, OnDown, APress},
      {"a click frees its button", MakeButton, Itself, OnClick, AClick},
      {"a click frees its button's panel", MakeButton, ItsParent, OnClick, AClick},
      {"a change from Clear frees the list", MakeList, Itself, OnChange, ClearFromTheLoop},
      {"a change from a press frees the list", MakeList, Itself, OnChange, PressFirstRow},
      {"a change from the Up key frees the list", MakeList, Itself, OnChange, UpKey},
      {"a wheel turn frees its list", MakeList, Itself, OnWheel, ATurn},
      {"a wheel turn frees its scroll box", MakeScrollBox, Itself, OnWheel, ATurn},
  };
  for (THostKind Kind : {InScene, InLayer}) {
    for (const TRow& R : Rows) {
      SCOPED_TRACE(std::string(R.Name) + (Kind == InScene ? " in a scene" : " in a layer"));
      Build(Kind, R.Make);
      const TWeak<TObject> Victim = VictimOf(W, R.Victim);
      const TWeak<TpxVisualObject> Subject = W.Subject;
      int Calls = 0;
      R.Arm(W, [&Calls, Victim] {
        ++Calls;
        Free(Victim.Get());
      });
      R.Act(*this);
      EXPECT_EQ(Calls, 1);
      EXPECT_EQ(Victim.Get(), nullptr);
      if (R.Victim != Itself) {
        EXPECT_EQ(Subject.Get(), nullptr) << "freed with what holds it";
      }
      // The window takes more input over what is left.
      Click();
      Wheel();
      Key(VK_DOWN);
      FreeAndNil(W.Form);
      Settle();
    }
  }
}

// The control that shows the tree freed by its own wheel handler: the 2D scene window, and the object
// layer in its 3D scene.
TEST_F(HandlerFree, AHostFreedByItsOwnWheelHandlerGoesAtOnce) {
  for (THostKind Kind : {InScene, InLayer}) {
    SCOPED_TRACE(Kind == InScene ? "scene" : "layer");
    Build(Kind, MakeRectangle);
    const TWeak<TComponent> Host = W.Host;
    int Calls = 0;
    if (auto* S = As<TpxScene>(W.Host))
      S->OnMouseWheel = [&Calls, S](TObject*, TShiftState, int32_t, TPoint, bool&) {
        ++Calls;
        Free(S);
      };
    else
      As<TolGUIObjectLayer>(W.Host)->OnMouseWheel = [&Calls, L = W.Host](TObject*, TShiftState, int32_t,
                                                                            const TolPoint&, bool&) {
        ++Calls;
        Free(L);
      };
    Wheel();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Host.Get(), nullptr);
    if (Kind == InLayer) {
      Click();
      Wheel();
    }
    FreeAndNil(W.Form);
    Settle();
  }
}

// The window freed by the paint handler of an object it shows, in a 2D scene window and in a layer of a 3D
// scene window: the paint ends over what is left and puts nothing on the window that went.
TEST_F(HandlerFree, AWindowFreedByAPaintHandlerEndsThePaint) {
  for (THostKind Kind : {InScene, InLayer}) {
    SCOPED_TRACE(Kind == InScene ? "scene" : "layer");
    Build(Kind, MakeRectangle);
    const TWeak<TWinControl> Window = W.Window;
    int Calls = 0;
    W.Subject->OnPaint = [&Calls, Window](TObject*, TpxCanvas*, const TpxRect&) {
      ++Calls;
      Free(Window.Get());
    };
    RepaintObject(W.Subject);
    Settle();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Window.Get(), nullptr);
    FreeAndNil(W.Form);
    Settle();
  }
}

// A message popup freed by a handler during its own modal run, alone or with its form and the scene it
// locked meanwhile: the run ends, reads nothing freed, and a scene that stays has its root enabled again.
TEST_F(HandlerFree, AMessagePopupFreedDuringItsModalRunEndsIt) {
  for (const bool WithTheForm : {false, true}) {
    SCOPED_TRACE(WithTheForm ? "with its form" : "alone");
    Build(InScene, MakeRectangle);
    auto* Msg = Create<TpxMessagePopup>(W.Form);
    Msg->SetBounds(0, 0, 100, 30);
    W.Root->AddObject(Msg);
    const TWeak<TpxMessagePopup> Link = Msg;
    const TWeak<TWinControl> Scene = W.Window;
    if (WithTheForm)
      Loop->Post([this] { FreeAndNil(W.Form); });
    else
      Loop->Post([Msg] { Free(Msg); });
    EXPECT_EQ(Msg->PopupModal(), mrCancel);
    EXPECT_EQ(Link.Get(), nullptr);
    EXPECT_EQ(Scene.Get() == nullptr, WithTheForm);
    if (WithTheForm) continue;
    EXPECT_TRUE(W.Root->Enabled());
    FreeAndNil(W.Form);
    Settle();
  }
}
