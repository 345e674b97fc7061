// Delivery: the kernel's rule that a handler may free anything (its object, the parent, the scene, the
// form), and that code which starts a nested loop may read on after it, whatever the loop freed.
//
// While an event or notification is being delivered, every object stays whole in memory. A free asked for
// meanwhile takes effect at once for everyone else: weak links read nil, BeforeDestruction detaches the
// object from its parent, host and windows, and no handler is called for it any more (TEvent skips a sender
// whose free has begun). Its destructors run, and its memory goes, only where no code that fired an event,
// or started a nested loop, can still be on the stack:
// - when the outermost delivery of the loop returns: the loop's dispatch of input, paint, a timer, a posted
//   or idle call, with nothing but the outermost loop below it;
// - when a turn of the outermost loop that no delivery encloses ends (the program's main loop, a test's
//   ProcessMessages, the headless clock's Advance);
// - in DestroyDeferred.
// A handler's run (THandlerRun) is never the delivery that frees: the code that fired the event runs on.
// So no code on the stack of a delivery needs to ask whether an object survived a handler it called.
//
// A nested loop never destroys. A loop run while a delivery is on the stack (a modal run, a dialog, a
// message box, a wait for the clipboard or an animation, ProcessMessages from a handler) is nested, and so
// is every run by code that reads on once the loop returns (TNestedLoop), also from plain code. What the
// nested loop's deliveries free waits until the code that started the loop, and every delivery around it,
// has returned: that code reads whole memory after the loop, without naming what to keep. It asks weak
// links, or Going (host/component.h), whether its own object and its target still stand, and writes
// nothing into a going one. A component whose free waits has begun the frees of what it owns. Memory freed
// during a long modal run waits until the run ends.
//
// Outside every loop (a form's set-up, a test, a start-up thread, anything before the loop runs) the code
// that fires an event may be the libraries' own, still walking what the handler freed: every delivery
// there, a handler's run among them, leaves what it freed waiting. It goes with the next loop turn or
// with DestroyDeferred, which only the code that owns the whole stack calls: a program or test after the
// operation, module shut-down before the modules go, a thread before it hands over what it made. Code
// outside every delivery frees at once.
//
// Who delivers: the window layer for every input and paint it passes to a control, the event loop for
// every timer, posted callback and idle call, the trees' input routing, and every run of an event's
// handler (THandlerRun, host/events.h). Whatever runs a nested loop for its caller declares it
// (TNestedLoop): the modal run, the common dialogs, message boxes, the clipboard's wait, modal popups and
// animation waits.
//
// Each thread has its own state, and frees on it only what it owns: a thread hands over what it made
// with no free of it still waiting (DestroyDeferred before the hand-over). A thread that ends with a free
// still waiting is a fault, reported in a debug build.
//
// A handler that raises leaves nothing half-done. A dispatch (Dispatch) is where the loop delivers one
// thing: input or paint to a window control, a timer, a posted or idle call; the forms show the raises of
// OnCreate, OnDestroy and OnResize the same way. While a dispatch is on the stack, a raise that leaves a
// handler's run is caught by that run and held: the code that fired the event goes on as if the handler
// had returned, with the refusal as the answers the event carries (host/events.h), so whatever it opened
// or set before the call (a capture, a pressed or moving flag, a layout, a popup, an animation's end, a
// paint) it finishes as ever, and nothing the handler could stop happens. When the innermost dispatch
// around the run returns, it gives each raise held since it began to the application's handler
// (HandleLoopException), oldest first, and then the raise its own work let out, which came last. A nested
// loop's dispatches (a modal popup's, a message box's) show what their own handlers raised, and so does
// a modal form's run for the handlers it calls between its turns (host/forms.h): their raises show while
// the form stands, in the order raised, and not once the code that showed the form returns. Outside every
// dispatch (a form's set-up before the loop, a start-up thread, a test calling the libraries) a handler's
// raise goes on to the code that fired the event, as any other raise: there is no loop to show it; code
// that must finish what it set after firing (a setter that places its parts after its change event) holds
// it that long in a TFinishFirst.
#pragma once

#include <cstddef>
#include <utility>

#include "host/object.h"

class TDelivery {
 public:
  TDelivery();
  ~TDelivery();
  TDelivery(const TDelivery&) = delete;
  TDelivery& operator=(const TDelivery&) = delete;
};

// Runs Work as a delivery.
template <class F>
void AsDelivery(F&& Work) {
  TDelivery D;
  std::forward<F>(Work)();
}

// A turn of the loop. The outermost loop's turn destroys, once no delivery encloses it, what its
// deliveries left waiting; a turn inside a delivery or inside another loop is nested and destroys nothing.
class TLoopLevel {
 public:
  TLoopLevel();
  ~TLoopLevel();
  TLoopLevel(const TLoopLevel&) = delete;
  TLoopLevel& operator=(const TLoopLevel&) = delete;

 private:
  bool FNested;
};

// Around a nested loop run for a caller that reads on after it (a modal run, a dialog, a message box, the
// clipboard's wait): the loop is nested wherever it runs, and what it frees waits until the caller, and
// every delivery around it, has returned.
class TNestedLoop {
 public:
  TNestedLoop();
  ~TNestedLoop();
  TNestedLoop(const TNestedLoop&) = delete;
  TNestedLoop& operator=(const TNestedLoop&) = delete;
};

// How many nested loops this thread has begun: code that reads on after a call tells by it whether a loop
// ran meanwhile, which took the input of that time.
unsigned NestedLoopsBegun();

// A dispatch's scope: what handlers' runs held inside it, then what its work raised (Raised, in the catch
// block around the work), go to HandleLoopException as it ends.
class TDispatch {
 public:
  TDispatch();
  ~TDispatch();
  TDispatch(const TDispatch&) = delete;
  TDispatch& operator=(const TDispatch&) = delete;
  void Raised() noexcept;
  // Whether a handler's run inside it raised.
  bool Held() const;

 private:
  size_t FFirst;  // the first raise held for this dispatch
};

// Work that fires events and finishes what it set after them: outside every dispatch, what its handlers'
// runs raise is held until the scope ends, and the first of it goes on to the work's caller then, so the
// work ends whole and its caller still hears the raise; the rest is dropped, as a raise would have ended
// the work before them. Inside a dispatch the dispatch holds the raises, as ever. A scope in the same
// code as a holding one (no handler's run between them) leaves what it holds to that one; a raise of
// the work's own ends it, and goes on in place of what was held.
class TFinishFirst {
 public:
  TFinishFirst();
  ~TFinishFirst() noexcept(false);
  TFinishFirst(const TFinishFirst&) = delete;
  TFinishFirst& operator=(const TFinishFirst&) = delete;

 private:
  bool FHolding;
  int FOuter = -1;     // the handlers' runs around the holding scope this one stands in
  size_t FFirst = 0;   // the first raise held for it
  int FRaises = 0;     // raises in flight as it began
};

// Runs Work as a dispatch (not a delivery: the loop's dispatches are deliveries as well).
template <class F>
void Dispatch(F&& Work) noexcept {
  TDispatch D;
  try {
    std::forward<F>(Work)();
  } catch (...) {
    D.Raised();
  }
}
// The same for work that answers: Failed when it raised.
template <class F, class R>
R Dispatch(F&& Work, R Failed) noexcept {
  TDispatch D;
  try {
    return std::forward<F>(Work)();
  } catch (...) {
    D.Raised();
    return Failed;
  }
}

// Outside every delivery, by the code that owns the whole stack: destroys what deliveries outside the
// loop left waiting (module shut-down calls it before the modules go, so that no destructor runs after
// them; a thread before it hands over what it made; a program or test after an operation whose handlers
// may free).
void DestroyDeferred();

// The step of Free after BeforeDestruction: destroys the object, or keeps it whole until the deliveries
// and nested loops on the stack have returned. For the kernel's Free only.
void DestroyOrDefer(TObject* Obj);

// Sets the calling thread's delivery state up now rather than at its first delivery: that first use
// registers the state's end with the C library's loader, which waits while another thread loads a library.
void PrepareDeliveryThread();
