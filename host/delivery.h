// Delivery: the kernel's rule that a handler may free anything (its object, the parent, the scene, the
// form).
//
// While an event or notification is being delivered, every object stays whole in memory. A free asked for
// meanwhile takes effect at once for everyone else: weak links read nil, BeforeDestruction detaches the
// object from its parent, host and windows, and no handler is called for it any more (TEvent skips a sender
// whose free has begun). Its destructors run, and its memory goes, only where no code that fired an event
// can still be on the stack:
// - when the outermost delivery of a loop level returns: the loop's dispatch of input, paint, a timer, a
//   posted or idle call, with nothing but the loop below it;
// - when a loop turn that no delivery encloses ends (the program's main loop, a test's ProcessMessages);
// - in DestroyDeferred.
// A handler's run (THandlerRun) is never the delivery that frees: the code that fired the event runs on.
// So no code on the stack of a delivery needs to ask whether an object survived a handler it called.
//
// Outside every loop (a form's set-up, a test, a start-up thread, anything before the loop runs) the code
// that fires an event may be the libraries' own, still walking what the handler freed: every delivery
// there, a handler's run among them, leaves what it freed waiting. It goes with the next loop turn or
// with DestroyDeferred, which only the code that owns the whole stack calls: a program or test after the
// operation, module shut-down before the modules go, a thread before it hands over what it made. Code
// outside every delivery frees at once.
//
// A nested loop (a modal run, a wait, a dialog) starts a level of its own: what its deliveries free goes
// when they return, except what an outer delivery holds, which goes once that one has returned. A
// delivery holds the objects its own code reads after the handlers it runs (the control it was handed,
// the object it routes to and that object's parents, the form that runs modal).
//
// Who delivers: the window layer for every input and paint it passes to a control, the event loop for
// every timer, posted callback and idle call, the trees' input routing, whatever runs a nested loop, and
// every run of an event's handler (THandlerRun, host/events.h), which holds the sender.
//
// Each thread has its own state, and frees on it only what it owns: a thread hands over what it made
// with no free of it still waiting (DestroyDeferred before the hand-over). A thread that ends with a free
// still waiting is a fault, reported in a debug build.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/object.h"

class TDelivery {
 public:
  TDelivery();
  explicit TDelivery(TObject* Held);
  TDelivery(std::initializer_list<TObject*> Held);
  ~TDelivery();
  TDelivery(const TDelivery&) = delete;
  TDelivery& operator=(const TDelivery&) = delete;

  // Held stays whole until this delivery returns, even across a nested loop that frees it. Nothing for nil.
  void Hold(TObject* Held);

 private:
  std::vector<TObject*> FHeld;
};

// A nested loop's level: the deliveries it runs destroy what they free when they return, except what an
// outer delivery holds.
class TLoopLevel {
 public:
  TLoopLevel();
  ~TLoopLevel();
  TLoopLevel(const TLoopLevel&) = delete;
  TLoopLevel& operator=(const TLoopLevel&) = delete;

 private:
  int FOuterDepth;
  size_t FOuterFreed;
};

// Outside every delivery, by the code that owns the whole stack: destroys what deliveries outside the
// loop left waiting (module shut-down calls it before the modules go, so that no destructor runs after
// them; a thread before it hands over what it made; a program or test after an operation whose handlers
// may free).
void DestroyDeferred();

// The step of Free after BeforeDestruction: destroys the object, or keeps it whole until the deliveries
// on the stack have returned. For the kernel's Free only.
void DestroyOrDefer(TObject* Obj);

// Holds Node and its parents for the rest of Delivery (a tree's input routing).
template <class N>
void HoldChain(TDelivery& Delivery, N* Node) {
  using TNode = std::remove_pointer_t<decltype(Node->Parent())>;
  for (TNode* P = Node; P; P = P->Parent()) Delivery.Hold(P);
}

// Runs Work as a delivery to Node, which holds Node and its parents.
template <class N, class F>
void DeliverTo(N* Node, F&& Work) {
  TDelivery D;
  HoldChain(D, Node);
  std::forward<F>(Work)();
}

// Sets the calling thread's delivery state up now rather than at its first delivery: that first use
// registers the state's end with the C library's loader, which waits while another thread loads a library.
void PrepareDeliveryThread();
