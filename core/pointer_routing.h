// Pointer routing, written once for every host of an object tree: the 2D scene window, the 3D object
// layer that hosts a 2D tree, and the 3D scene window. A host keeps weak links to the object that holds
// the capture, the hovered one and the focused one: one that goes is forgotten, and one that held the
// capture gives the mouse back. Outside design time:
// - a press goes to the object under the pointer, whoever holds the capture; with nothing there the
//   host decides (it may move its window);
// - a move goes to the captured object; else the object under the pointer becomes the hovered one: the
//   one hovered before is told it was left (the new one is already hovered then), and the new one that
//   it entered, unless the leave freed it or made another hovered; it gets the move while it is still
//   hovered. With nothing under the pointer nothing stays hovered;
// - a release goes to the captured object, else to the one under the pointer;
// - a host that loses the mouse with no release (a grab of another widget takes it, a modal window shown
//   during the press) ends the captured object's press as the release would, at the last point, but that
//   release gives no click (TPressEnd), and the capture goes;
// - the pointer leaving the host ends the hover (a host may keep it while the capture is held);
// - a wheel turn goes to the captured object, else up the visual parents from the one under the pointer
//   until one uses it; a handler that frees its object ends the climb (it has left its parent then);
// - the focus moves with the old object told first; the new one takes it only if that left it whole;
// - a subtree that leaves the host (core/tree_node.h) takes the links into it along: the capture goes
//   back, the focused object is told it lost the focus, the hovered one that the pointer left it.
// Every handler runs as a delivery (host/delivery.h): the object, its parents and the host stay
// whole while it runs, so nothing after a handler asks whether they survived it. The hosts differ in
// what TPointerRules says, and in what only they know (IPointerHost): where the pointer is, in which
// units an object is told of it, and how the window takes the mouse.
#pragma once

#include <cstdint>
#include <utility>

#include "host/delivery.h"
#include "host/input.h"
#include "host/scoped.h"
#include "host/weak.h"

// How an object's press ends: with its release, or with its host losing the mouse, whose release gives no
// click. Each tree's visual object keeps one (PressEnd); the router sets it lost around the release of a
// press that its host lost, and the object and its controls ask Lost before they act as a click does
// (a click, a toggle, a choice); what the press began (a drag, a pressed look) ends as on any release.
class TPressEnd {
 public:
  bool Lost() const { return FLost; }
  // Runs Release, the object's release, as the end of a press that its host lost.
  template <class F>
  void Lose(F&& Release) {
    TFlagGuard Guard(FLost);
    std::forward<F>(Release)();
  }

 private:
  bool FLost = false;
};

struct TPointerRules {
  // While an object holds the capture, the pointer leaving the host leaves the hovered object hovered.
  bool LeaveKeepsHoverWhileCaptured;
};

// What the router asks of a host. TVisual is the tree's visual object class.
template <class TVisual>
class IPointerHost {
 public:
  // The topmost object under the pointer, where a press, move or release finds it; nil for none.
  virtual TVisual* PointerTarget() = 0;
  // Where a wheel turn starts its climb.
  virtual TVisual* WheelTarget() { return PointerTarget(); }
  // The object's handlers, at the pointer's point in the object's own units.
  virtual void PointerDown(TVisual& O, TMouseButton Button, TShiftState Shift) = 0;
  virtual void PointerMove(TVisual& O, TShiftState Shift) = 0;
  virtual void PointerUp(TVisual& O, TMouseButton Button, TShiftState Shift) = 0;
  // Takes the mouse for the host's window while an object holds the capture; false gives it back.
  virtual void PointerHold(bool Hold) = 0;

 protected:
  ~IPointerHost() = default;
};

// What a move did: it went to the captured object, or to Target, the object under the pointer that
// took it and is still whole (nil when none did).
template <class TVisual>
struct TPointerMoved {
  bool Captured = false;
  TVisual* Target = nullptr;
};

template <class TVisual>
class TPointerRouter {
 public:
  TPointerRouter(IPointerHost<TVisual>& Host, const TPointerRules& Rules) : FHost(Host), FRules(Rules) {}
  TPointerRouter(const TPointerRouter&) = delete;
  TPointerRouter& operator=(const TPointerRouter&) = delete;

  TVisual* Captured() const { return FCaptured; }
  void SetCaptured(TVisual* Value) {
    FCaptured = Value;
    FHost.PointerHold(Value != nullptr);
  }
  TVisual* Hovered() const { return FHovered; }
  TVisual* Focused() const { return FFocused; }
  void SetFocused(TVisual* Value) {
    if (Value == FFocused) return;
    // The old object's handler may free the new one, which then takes no focus. Nothing is focused while
    // the old object hears it go: the host's going meanwhile finds nothing to take back, and a focus the
    // handler gives wins over this one.
    const TWeak<TVisual> New = Value;
    if (TVisual* Old = FFocused) {
      FFocused = nullptr;
      AsDelivery([Old] { Old->KillFocus(); });
      if (FFocused) return;
    }
    FFocused = New.Get();
    if (TVisual* F = FFocused) AsDelivery([F] { F->EnterFocus(); });
  }
  // The host goes: the captured object loses the capture, the focused one the focus, and nothing stays
  // hovered (without being told).
  void LetGo() {
    SetCaptured(nullptr);
    SetFocused(nullptr);
    FHovered = nullptr;
  }
  // The host has gone past its own part: the captured object's going calls nothing back.
  void ForgetCapture() { FCaptured = nullptr; }
  // Subtree, a node of the host's tree, leaves the host: the links into its subtree go, as above. False
  // when there were none (and nothing ran).
  template <class TNode>
  bool LetGoOf(const TNode& Subtree) {
    const auto In = [&Subtree](TVisual* O) { return O && Subtree.IsInSubtree(O); };
    if (!In(FCaptured) && !In(FFocused) && !In(FHovered)) return false;
    if (In(FCaptured)) SetCaptured(nullptr);
    if (In(FFocused)) SetFocused(nullptr);
    if (In(FHovered)) LeaveHovered();
    return true;
  }

  // False when nothing is under the pointer.
  bool Press(TMouseButton Button, TShiftState Shift) {
    TVisual* O = FHost.PointerTarget();
    if (!O) return false;
    FPressButton = Button;
    AsDelivery([&] { FHost.PointerDown(*O, Button, Shift); });
    return true;
  }

  TPointerMoved<TVisual> Move(TShiftState Shift) {
    if (TVisual* C = FCaptured) {
      AsDelivery([&] { FHost.PointerMove(*C, Shift); });
      return {true, nullptr};
    }
    const TWeak<TVisual> Target = FHost.PointerTarget();
    if (!Target) {
      LeaveHovered();
      return {};
    }
    if (Target != FHovered) {
      TVisual* Old = FHovered;
      FHovered = Target;
      if (Old) AsDelivery([Old] { Old->MouseLeave(); });
      if (Target && FHovered == Target) AsDelivery([&] { Target->MouseEnter(); });
    }
    // An object that the leave or enter handlers freed, or that is no longer hovered, gets no move.
    if (!Target || FHovered != Target) return {};
    AsDelivery([&] { FHost.PointerMove(*Target, Shift); });
    return {false, Target.Get()};
  }

  void Release(TMouseButton Button, TShiftState Shift) {
    if (TVisual* O = FCaptured ? FCaptured.Get() : FHost.PointerTarget())
      AsDelivery([&] { FHost.PointerUp(*O, Button, Shift); });
  }

  // The host lost the mouse with no release: the captured object's press ends with the release of the
  // button last pressed, at the last point, as a lost one; whatever the object did then, nothing holds
  // the mouse afterwards.
  void LoseCapture() {
    if (TVisual* C = FCaptured)
      AsDelivery([&] { C->PressEnd().Lose([&] { FHost.PointerUp(*C, FPressButton, TShiftState{}); }); });
    if (FCaptured) SetCaptured(nullptr);
  }

  void Leave() {
    if (FRules.LeaveKeepsHoverWhileCaptured && FCaptured) return;
    LeaveHovered();
  }

  void Wheel(TShiftState Shift, int32_t Delta, bool& Handled) {
    if (TVisual* C = FCaptured) {
      AsDelivery([&] { C->MouseWheel(Shift, Delta, Handled); });
      return;
    }
    for (TVisual* O = FHost.WheelTarget(); O && !Handled;) {
      // The parent is read inside the object's delivery: outside every other delivery, a freed object goes
      // when its own returns.
      TWeak<TVisual> Next;
      AsDelivery([&] {
        O->MouseWheel(Shift, Delta, Handled);
        auto* P = O->Parent();
        Next = P ? P->AsVisualObject() : nullptr;
      });
      O = Next;
    }
  }

 private:
  void LeaveHovered() {
    TVisual* Old = FHovered;
    if (!Old) return;
    FHovered = nullptr;
    AsDelivery([Old] { Old->MouseLeave(); });
  }

  IPointerHost<TVisual>& FHost;
  const TPointerRules& FRules;
  TWeakNotify<TVisual> FCaptured{[this](TVisual*) { SetCaptured(nullptr); }};
  TWeak<TVisual> FHovered;
  TWeak<TVisual> FFocused;
  TMouseButton FPressButton = mbLeft;
};
