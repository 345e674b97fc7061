#include "host/delivery.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Flush();

struct TDeliveryState {
  int Depth = 0;                // deliveries on the stack of the current level
  int Levels = 0;               // loop levels on the stack
  size_t LevelStart = 0;        // where the current level's entries begin in Freed
  std::vector<TObject*> Freed;  // what the deliveries keep whole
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
    LevelStart = 0;
    // Nothing holds an object any more; a destructor may still free, and defer, a few more.
    for (int Round = 0; Round < 16 && !Freed.empty(); ++Round) Flush();
  }
};

thread_local TDeliveryState State;

// The outermost delivery of the level returned: what it kept goes, but for objects still held by an
// outer level. Destructors may free more; outside every delivery of this level that goes at once.
void Flush() {
  if (State.Freed.size() <= State.LevelStart) return;
  std::vector<TObject*> Mine(State.Freed.begin() + static_cast<std::ptrdiff_t>(State.LevelStart), State.Freed.end());
  State.Freed.resize(State.LevelStart);
  std::vector<TObject*> Kept;
  for (TObject* Obj : Mine) {
    if (TObjectHolds::Count(Obj) > 0)
      Kept.push_back(Obj);
    else
      delete Obj;
  }
  State.Freed.insert(State.Freed.end(), Kept.begin(), Kept.end());
}

// The outermost delivery of a loop level returned: only the loop is on the stack below it. Outside every
// loop the code that made the delivery may be the libraries' own, still walking what was freed.
void DeliveryReturned() {
  if (--State.Depth == 0 && State.Levels > 0) Flush();
}

}  // namespace

THandlerRun::THandlerRun(TObject* Sender) : FSender(Sender) {
  ++State.Depth;
  if (FSender) TObjectHolds::Take(FSender);
}

THandlerRun::~THandlerRun() {
  // Never the outermost delivery that frees: the code that fired the event is still on the stack.
  if (FSender) TObjectHolds::Release(FSender);
  --State.Depth;
}

TDelivery::TDelivery() { ++State.Depth; }

TDelivery::TDelivery(TObject* Held) : TDelivery() { Hold(Held); }

TDelivery::TDelivery(std::initializer_list<TObject*> Held) : TDelivery() {
  for (TObject* O : Held) Hold(O);
}

TDelivery::~TDelivery() {
  for (TObject* O : FHeld) TObjectHolds::Release(O);
  DeliveryReturned();
}

void TDelivery::Hold(TObject* Held) {
  if (!Held) return;
  TObjectHolds::Take(Held);
  FHeld.push_back(Held);
}

TLoopLevel::TLoopLevel() : FOuterDepth(State.Depth), FOuterFreed(State.LevelStart) {
  State.Depth = 0;
  ++State.Levels;
  State.LevelStart = State.Freed.size();
}

TLoopLevel::~TLoopLevel() {
  // What is left is held by an outer delivery: it joins the outer level. A loop that no delivery encloses
  // was run by the code that owns the stack (the program's main loop, a test): what waited goes.
  --State.Levels;
  State.Depth = FOuterDepth;
  State.LevelStart = FOuterFreed;
  if (State.Depth == 0) Flush();
}

void DestroyDeferred() {
  if (State.Depth == 0) Flush();
}

void DestroyOrDefer(TObject* Obj) {
  if (State.Depth == 0 && TObjectHolds::Count(Obj) == 0) {
    delete Obj;
    return;
  }
  Obj->Disposing();
  State.Freed.push_back(Obj);
}

void PrepareDeliveryThread() { (void)State.Depth; }
