// Freeing a tree of one root and Count children of one class, the whole tree owned by one component (as
// a form owns what it holds, or an imported model) or by none: the owned case stays within a small
// factor of the unowned one. One measure for both object trees; each tree's benchmark registers it:
//   BENCHMARK_TEMPLATE(FreeTree, TNode)->Name("...")->Apply(FreeTreeArgs);
// (Children freed one by one from either end are bench_growth's.)
#pragma once

#include <benchmark/benchmark.h>

#include "host/component.h"

template <class TNode>
void FreeTree(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  const bool Owned = State.range(1) != 0;
  for (auto _ : State) {
    State.PauseTiming();
    TComponent* Owner = Owned ? Create<TComponent>(nullptr) : nullptr;
    auto* Root = Create<TNode>(Owner);
    for (int I = 0; I < Count; ++I) Create<TNode>(Owner)->SetParent(Root);
    State.ResumeTiming();
    Free(Root);
    State.PauseTiming();
    Free(Owner);
    State.ResumeTiming();
  }
  State.counters["children"] = Count;
}

// Building the tree costs far more than freeing it: a few iterations suffice.
inline void FreeTreeArgs(benchmark::internal::Benchmark* B) {
  B->ArgsProduct({{4000, 16000}, {0, 1}})->ArgNames({"children", "owned"})->Unit(benchmark::kMillisecond)->Iterations(5);
}
