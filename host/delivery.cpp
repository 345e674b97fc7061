#include "host/delivery.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "host/eventloop.h"

namespace {

void Flush();

struct TDeliveryState {
  int Depth = 0;                // deliveries, handler runs and nested loops on the stack
  int Levels = 0;               // loop turns on the stack
  std::vector<TObject*> Freed;  // what waits for its destruction, in the order it was freed
  int Dispatches = 0;           // dispatches on the stack
  int Runs = 0;                 // handlers' runs on the stack
  int Finishing = -1;           // the runs around the innermost holding TFinishFirst; -1 for none
  unsigned NestedBegun = 0;     // nested loops begun, ever
  std::vector<std::exception_ptr> Held;  // what handlers' runs raised inside them, oldest first
  // What deliveries outside every loop freed waits for DestroyDeferred or the loop. A free still waiting
  // when the thread ends would run on a thread that no longer owns the object: in a debug build that is
  // reported.
  ~TDeliveryState() {
#ifndef NDEBUG
    if (!Freed.empty()) {
      std::fprintf(stderr, "A thread ends with %zu free%s still waiting (host/delivery.h)\n", Freed.size(),
                   Freed.size() == 1 ? "" : "s");
      std::abort();
    }
#endif
    Depth = 0;
    Flush();
  }
};

thread_local TDeliveryState State;

// Nothing that fired an event or started a loop is on the stack: what waited goes. A destructor that
// frees more destroys it at once; one whose handler frees defers it, and it goes in the next round.
void Flush() {
  while (!State.Freed.empty()) {
    std::vector<TObject*> Mine;
    Mine.swap(State.Freed);
    for (TObject* Obj : Mine) delete Obj;
  }
}

// Only the outermost loop is below the outermost delivery: nested loops keep Depth above zero. Outside
// every loop the code that made the delivery may be the libraries' own, still walking what was freed.
void DeliveryReturned() {
  if (--State.Depth == 0 && State.Levels > 0) Flush();
}

// Shows what was held from First on, oldest first. Showing may run a loop (a message box), whose
// dispatches show what they hold before they return.
void ShowHeld(size_t First) noexcept {
  while (State.Held.size() > First) {
    const std::exception_ptr E = State.Held[First];
    State.Held.erase(State.Held.begin() + static_cast<std::ptrdiff_t>(First));
    try {
      std::rethrow_exception(E);
    } catch (...) {
      HandleLoopException();
    }
  }
}

}  // namespace

THandlerRun::THandlerRun() {
  ++State.Depth;
  ++State.Runs;
}

// Never the outermost delivery that frees: the code that fired the event is still on the stack.
THandlerRun::~THandlerRun() {
  --State.Depth;
  --State.Runs;
}

// A run straight inside a holding TFinishFirst (no other run between them) is held for it.
bool THandlerRun::Hold() {
  if (State.Dispatches == 0 && State.Finishing != State.Runs - 1) return false;
  State.Held.push_back(std::current_exception());
  return true;
}

TFinishFirst::TFinishFirst() : FHolding(State.Dispatches == 0 && State.Finishing != State.Runs) {
  if (!FHolding) return;
  FOuter = State.Finishing;
  State.Finishing = State.Runs;
  FFirst = State.Held.size();
  FRaises = std::uncaught_exceptions();
}

TFinishFirst::~TFinishFirst() noexcept(false) {
  if (!FHolding) return;
  State.Finishing = FOuter;
  if (State.Held.size() <= FFirst) return;
  const std::exception_ptr First = State.Held[FFirst];
  State.Held.resize(FFirst);
  if (std::uncaught_exceptions() == FRaises) std::rethrow_exception(First);
}

TDispatch::TDispatch() : FFirst(State.Held.size()) { ++State.Dispatches; }

TDispatch::~TDispatch() {
  ShowHeld(FFirst);
  --State.Dispatches;
}

bool TDispatch::Held() const { return State.Held.size() > FFirst; }

// The work's own raise ended it: it came after every raise its handlers' runs held.
void TDispatch::Raised() noexcept {
  ShowHeld(FFirst);
  HandleLoopException();
}

TDelivery::TDelivery() { ++State.Depth; }

TDelivery::~TDelivery() { DeliveryReturned(); }

TLoopLevel::TLoopLevel() : FNested(State.Depth > 0 || State.Levels > 0) {
  ++State.Levels;
  if (FNested) ++State.Depth;
}

TLoopLevel::~TLoopLevel() {
  --State.Levels;
  if (FNested) {
    --State.Depth;
    return;
  }
  if (State.Depth == 0) Flush();
}

TNestedLoop::TNestedLoop() {
  ++State.Depth;
  ++State.NestedBegun;
}

unsigned NestedLoopsBegun() { return State.NestedBegun; }

// The caller reads on: what the loop freed waits for the delivery around it, the loop's turn or
// DestroyDeferred.
TNestedLoop::~TNestedLoop() { --State.Depth; }

void DestroyDeferred() {
  if (State.Depth == 0) Flush();
}

void DestroyOrDefer(TObject* Obj) {
  if (State.Depth == 0) {
    delete Obj;
    return;
  }
  // Before what it frees as it lets go: it is destroyed first, and finds them whole.
  State.Freed.push_back(Obj);
  Obj->Disposing();
}

void PrepareDeliveryThread() { (void)State.Depth; }
