// The component kernel: adding many components to one owner, named as a form designer names them.
#include <benchmark/benchmark.h>

#include <string>

#include "host/component.h"

namespace {

void BM_AddNamedComponents(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  for (auto _ : State) {
    TComponent* Owner = Create<TComponent>(nullptr);
    for (int I = 0; I < Count; ++I) Create<TComponent>(Owner)->SetName("Component" + std::to_string(I));
    // Freeing the owner is kept off the clock, so each iteration times only creating and naming
    // Count components under a fresh owner, named Component0, Component1, and so on.
    State.PauseTiming();
    Free(Owner);
    State.ResumeTiming();
  }
  State.counters["components"] = Count;
}
BENCHMARK(BM_AddNamedComponents)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// This mirrors the benchmark above: building the owner and its unnamed components is paused, and
// only Free of an owner holding Count components, for example 32000, is timed.
void BM_FreeOwnerOfComponents(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    TComponent* Owner = Create<TComponent>(nullptr);
    for (int I = 0; I < Count; ++I) Create<TComponent>(Owner);
    State.ResumeTiming();
    Free(Owner);
  }
}
BENCHMARK(BM_FreeOwnerOfComponents)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
