// The growth of a collection's bulk operations with its size: each collection a user fills is an
// adapter that makes its holder and has the steps a user takes one item at a time, and one measure per
// way of filling and emptying runs those steps at 1,000, 4,000 and 16,000 items. The table printed at
// the end gives the time at each size and how much it grows for four times the items (linear: about 4).
//
// An adapter is a class whose constructor makes an empty holder and whose destructor frees it, with the
// steps it has among:
//   void Add(int I)          one item at the end, as a user adds it
//   void InsertFront(int I)  one item at the front
//   void Fill(int N)         N items at once, the fastest way the holder has (else Add N times)
//   int Count()              the items there
//   void FreeFirst(), FreeLast()   frees the first or the last item, found as a user finds it
//   void Clear()             empties the holder through its own operation
//   void Select(int I)       selects the item at I
//   void SaveLoad()          writes the holder and reads it back
//   void Tick()              one step of time over every item (a clock's tick over its animations)
//   void Read()              what a user reads after filling (the last item's place), untimed when absent
// A measure is registered for each step the adapter has (RegisterGrowth).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>

enum class TGrowthOp { Add, InsertFront, FreeFirst, FreeLast, Clear, Select, SaveLoad, Tick };

// Settles what the timed steps left to the event loop (posted layouts), outside the time; set by the
// program.
inline void (*GrowthSettle)() = nullptr;
// Ends each step as the end of a loop turn does (what its handlers freed is destroyed), inside the time:
// a user takes the steps one by one; set by the program.
inline void (*GrowthStepEnd)() = nullptr;

// A size whose run would take longer than this if it grew quadratically from the size before is skipped:
// its growth is known already, and the table says how long the size before took.
inline constexpr double GrowthSkipAfterSeconds = 40;

namespace growth_detail {

inline void EndStep() {
  if (GrowthStepEnd) GrowthStepEnd();
}

template <class C>
void FillHolder(C& H, int N) {
  if constexpr (requires { H.Fill(N); })
    H.Fill(N);
  else
    for (int I = 0; I < N; ++I) H.Add(I), EndStep();
}

template <class C>
void ReadHolder(C& H) {
  if constexpr (requires { H.Read(); }) H.Read();
}

// Takes items out with Step until none are left; false when a step took none (the holder did not find
// the item it was asked for).
template <class C, class F>
bool Empty(C& H, F&& Step) {
  for (int Left = H.Count(); Left > 0;) {
    Step();
    EndStep();
    const int Now = H.Count();
    if (Now >= Left) return false;
    Left = Now;
  }
  return true;
}

}  // namespace growth_detail

template <class C, TGrowthOp Op>
void Growth(benchmark::State& State) {
  using namespace growth_detail;
  const int N = static_cast<int>(State.range(0));
  // The seconds of the last run at each size, for the skip of the next.
  static std::map<int, double> Seconds;
  if (auto Before = Seconds.find(N / 4); Before != Seconds.end() && Before->second * 16 > GrowthSkipAfterSeconds) {
    State.SkipWithError(("skipped: " + std::to_string(N / 4) + " items took " +
                         std::to_string(Before->second) + " s")
                            .c_str());
    for (auto _ : State) {
    }
    return;
  }
  double Last = 0;
  for (auto _ : State) {
    bool Ok = true;
    double Time = 0;
    {
      C H;
      if constexpr (Op != TGrowthOp::Add && Op != TGrowthOp::InsertFront) {
        FillHolder(H, N);
        ReadHolder(H);
        if (GrowthSettle) GrowthSettle();
      }
      const auto T0 = std::chrono::steady_clock::now();
      switch (Op) {
        case TGrowthOp::Add:
          if constexpr (requires { H.Add(0); }) {
            for (int I = 0; I < N; ++I) H.Add(I), EndStep();
            ReadHolder(H);
          }
          break;
        case TGrowthOp::InsertFront:
          if constexpr (requires { H.InsertFront(0); }) {
            for (int I = 0; I < N; ++I) H.InsertFront(I), EndStep();
            ReadHolder(H);
          }
          break;
        case TGrowthOp::FreeFirst:
          if constexpr (requires { H.FreeFirst(); }) Ok = Empty(H, [&] { H.FreeFirst(); });
          break;
        case TGrowthOp::FreeLast:
          if constexpr (requires { H.FreeLast(); }) Ok = Empty(H, [&] { H.FreeLast(); });
          break;
        case TGrowthOp::Clear:
          if constexpr (requires { H.Clear(); }) H.Clear(), EndStep();
          break;
        case TGrowthOp::Select:
          if constexpr (requires { H.Select(0); })
            for (int I = 0; I < N; ++I) H.Select(I), EndStep();
          break;
        case TGrowthOp::SaveLoad:
          if constexpr (requires { H.SaveLoad(); }) H.SaveLoad(), EndStep();
          break;
        case TGrowthOp::Tick:
          if constexpr (requires { H.Tick(); }) H.Tick(), EndStep();
          break;
      }
      Time = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
      if (GrowthSettle) GrowthSettle();
    }
    if (GrowthSettle) GrowthSettle();
    State.SetIterationTime(Time);
    Last = Time;
    if (!Ok) {
      State.SkipWithError("an item asked for was not found");
      break;
    }
  }
  Seconds[N] = Last;
  State.counters["items"] = N;
}

// Registers Growth/Name/Op at 1,000, 4,000 and 16,000 items for each step C has.
template <class C>
void RegisterGrowth(const std::string& Name) {
  auto Register = [&](const char* OpName, auto Fn) {
    benchmark::RegisterBenchmark(("Growth/" + Name + "/" + OpName).c_str(), Fn)
        ->Arg(1000)
        ->Arg(4000)
        ->Arg(16000)
        ->ArgName("items")
        ->UseManualTime()
        ->MinTime(0.2)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  };
  using TOp = TGrowthOp;
  if constexpr (requires(C H) { H.Add(0); }) Register("Add", &Growth<C, TOp::Add>);
  if constexpr (requires(C H) { H.InsertFront(0); }) Register("InsertFront", &Growth<C, TOp::InsertFront>);
  if constexpr (requires(C H) { H.FreeFirst(); }) Register("FreeFirst", &Growth<C, TOp::FreeFirst>);
  if constexpr (requires(C H) { H.FreeLast(); }) Register("FreeLast", &Growth<C, TOp::FreeLast>);
  if constexpr (requires(C H) { H.Clear(); }) Register("Clear", &Growth<C, TOp::Clear>);
  if constexpr (requires(C H) { H.Select(0); }) Register("Select", &Growth<C, TOp::Select>);
  if constexpr (requires(C H) { H.SaveLoad(); }) Register("SaveLoad", &Growth<C, TOp::SaveLoad>);
  if constexpr (requires(C H) { H.Tick(); }) Register("Tick", &Growth<C, TOp::Tick>);
}

// The console's report, and at the end a table of the medians: time at each size and the growth for
// four times the items, with the spread of the repetitions (the largest coefficient of variation).
class TGrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& R : Reports) {
      TRow& Row = FRows[R.run_name.function_name];
      const int N = std::stoi(R.run_name.args.substr(R.run_name.args.find(':') + 1));
      if (R.error_occurred)
        Row.Skipped[N] = R.error_message;
      else if (R.aggregate_name == "median")
        Row.Ms[N] = R.GetAdjustedRealTime();
      else if (R.aggregate_name == "cv")
        Row.Cv = std::max(Row.Cv, R.real_accumulated_time);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto& Out = GetOutputStream();
    char Line[256];
    std::snprintf(Line, sizeof Line, "\n%-40s %11s %11s %11s %7s %7s %6s\n", "growth", "1k ms", "4k ms", "16k ms",
                  "x 4k", "x 16k", "cv");
    Out << Line;
    for (const auto& [Name, Row] : FRows) {
      auto Ms = [&](int N) { return Row.Ms.count(N) ? Row.Ms.at(N) : -1.0; };
      auto Cell = [&](int N) {
        char B[32];
        if (Ms(N) < 0)
          std::snprintf(B, sizeof B, "%11s", "-");
        else
          std::snprintf(B, sizeof B, "%11.3f", Ms(N));
        return std::string(B);
      };
      auto Ratio = [&](int A, int B) {
        char S[32];
        if (Ms(A) > 0 && Ms(B) >= 0)
          std::snprintf(S, sizeof S, "%7.1f", Ms(B) / Ms(A));
        else
          std::snprintf(S, sizeof S, "%7s", "-");
        return std::string(S);
      };
      std::snprintf(Line, sizeof Line, "%-40s %s %s %s %s %s %5.0f%%", Name.substr(7).c_str(), Cell(1000).c_str(),
                    Cell(4000).c_str(), Cell(16000).c_str(), Ratio(1000, 4000).c_str(), Ratio(4000, 16000).c_str(),
                    Row.Cv * 100);
      Out << Line;
      for (const auto& [N, Why] : Row.Skipped) Out << "  (" << N << ": " << Why << ")";
      Out << "\n";
    }
  }

 private:
  struct TRow {
    std::map<int, double> Ms;
    std::map<int, std::string> Skipped;
    double Cv = 0;
  };
  std::map<std::string, TRow> FRows;
};
