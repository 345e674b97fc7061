#include "host/delivery.h"

#include <utility>

namespace {

// What a delivery keeps whole: a freed object, or the going of a part of one.
struct TDeferred {
  TObject* Obj = nullptr;
  std::function<void()> Destroy;
};

void Flush();

struct TDeliveryState {
  int Depth = 0;            // deliveries on the stack of the current level
  size_t LevelStart = 0;    // where the current level's entries begin in Freed
  std::vector<TDeferred> Freed;
  // What a handler run outside every delivery left goes with the thread at the latest.
  ~TDeliveryState() {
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
  std::vector<TDeferred> Mine(std::make_move_iterator(State.Freed.begin() + static_cast<std::ptrdiff_t>(State.LevelStart)),
                              std::make_move_iterator(State.Freed.end()));
  State.Freed.resize(State.LevelStart);
  std::vector<TDeferred> Kept;
  for (TDeferred& D : Mine) {
    if (D.Obj && TObjectHolds::Count(D.Obj) > 0) {
      Kept.push_back(std::move(D));
    } else if (D.Obj) {
      delete D.Obj;
    } else if (D.Destroy) {
      D.Destroy();
    }
  }
  for (TDeferred& D : Kept) State.Freed.push_back(std::move(D));
}

}  // namespace

THandlerRun::THandlerRun(TObject* Sender) : FSender(Sender) {
  ++State.Depth;
  if (FSender) TObjectHolds::Take(FSender);
}

THandlerRun::~THandlerRun() {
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
  if (--State.Depth == 0) Flush();
}

void TDelivery::Hold(TObject* Held) {
  if (!Held) return;
  TObjectHolds::Take(Held);
  FHeld.push_back(Held);
}

bool TDelivery::Active() { return State.Depth > 0; }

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

void DeferDestroy(std::function<void()> Destroy) {
  if (!Destroy) return;
  if (State.Depth == 0) {
    Destroy();
    return;
  }
  State.Freed.push_back(TDeferred{nullptr, std::move(Destroy)});
}

void DestroyOrDefer(TObject* Obj) {
  if (State.Depth == 0 && TObjectHolds::Count(Obj) == 0) {
    delete Obj;
    return;
  }
  Obj->Disposing();
  State.Freed.push_back(TDeferred{Obj, nullptr});
}
