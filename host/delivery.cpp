#include "host/delivery.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Flush();

struct TDeliveryState {
  int Depth = 0;                // deliveries on the stack of the current level
  size_t LevelStart = 0;        // where the current level's entries begin in Freed
  std::vector<TObject*> Freed;  // what the deliveries keep whole
  // Nothing is left waiting once every delivery has returned, but for a sender its own handler freed
  // outside every delivery (until the next delivery or DestroyDeferred). A free still waiting when the
  // thread ends would run on a thread that no longer owns the object: in a debug build that is reported.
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

}  // namespace

THandlerRun::THandlerRun(TObject* Sender) : FSender(Sender) {
  ++State.Depth;
  if (FSender) TObjectHolds::Take(FSender);
}

THandlerRun::~THandlerRun() {
  // Outside every delivery the run is one of its own: what the handler freed goes now. The sender is
  // held until then, so it stays (the code that fired the event may read it after the run).
  if (--State.Depth == 0) Flush();
  if (FSender) TObjectHolds::Release(FSender);
}

TDelivery::TDelivery() { ++State.Depth; }

TDelivery::TDelivery(TObject* Held) : TDelivery() { Hold(Held); }

TDelivery::TDelivery(std::initializer_list<TObject*> Held) : TDelivery() {
  for (TObject* O : Held) Hold(O);
}

TDelivery::~TDelivery() {
  for (TObject* O : FHeld) TObjectHolds::Release(O);
  if (--State.Depth == 0) Flush();
}

void TDelivery::Hold(TObject* Held) {
  if (!Held) return;
  TObjectHolds::Take(Held);
  FHeld.push_back(Held);
}

TLoopLevel::TLoopLevel() : FOuterDepth(State.Depth), FOuterFreed(State.LevelStart) {
  State.Depth = 0;
  State.LevelStart = State.Freed.size();
}

TLoopLevel::~TLoopLevel() {
  // What is left is held by an outer delivery: it joins the outer level.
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
