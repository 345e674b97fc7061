// The process's memory as /proc and the C library's allocator report it, for the benchmarks that watch it
// grow.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

// A field of /proc/self/status ("VmRSS:" the resident size, "VmHWM:" its peak since the last reset), in MB.
inline double ResidentMB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field, 0) == 0) return std::stod(Line.substr(std::string(Field).size())) / 1024;
  return 0;
}

// What the allocator has handed out and not had back, its arena and its mapped blocks, in MB.
inline double HeapInUseMB() {
  const struct mallinfo2 M = mallinfo2();
  return double(M.uordblks + M.hblkhd) / 1048576;
}
