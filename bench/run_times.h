// Times of whole runs, for the benchmarks that time processes or steps themselves: milliseconds between
// two moments, and the median of a run's times.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double MsBetween(std::chrono::steady_clock::time_point A, std::chrono::steady_clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

inline double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}
