// Freeing a tree of one root and Count children of one class, the whole tree owned by one component (as
// a form owns what it holds, or an imported model) or by none: the owned case stays within a small
// factor of the unowned one. And freeing the children one by one from the first, as a list's Clear or a
// loop over GetChild(0) does, the root staying: linear in the children. One measure for both object
// trees; each tree's benchmark registers them:
//   BENCHMARK_TEMPLATE(FreeTree, TNode)->Name("...")->Apply(FreeTreeArgs);
//   BENCHMARK_TEMPLATE(FreeChildrenFromTop, TRoot, TChild)->Name("...")->Apply(FreeChildrenFromTopArgs);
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

template <class TRoot, class TChild>
void FreeChildrenFromTop(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto* Root = Create<TRoot>(nullptr);
    for (int I = 0; I < Count; ++I) Create<TChild>(nullptr)->SetParent(Root);
    State.ResumeTiming();
    while (Root->HasChildren()) Free(Root->GetChild(0));
    State.PauseTiming();
    Free(Root);
    State.ResumeTiming();
  }
  State.counters["children"] = Count;
}

inline void FreeChildrenFromTopArgs(benchmark::internal::Benchmark* B) {
  B->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("children");
  B->Unit(benchmark::kMillisecond)->Iterations(3);
}
