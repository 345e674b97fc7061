// Times of whole runs, for the benchmarks that time processes or steps themselves: milliseconds between
// two moments, the processor time the process used, and the median of a run's times.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

inline double MsBetween(std::chrono::steady_clock::time_point A, std::chrono::steady_clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

// The processor time of the process so far, every thread's, in ms.
inline double ProcessCpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}
