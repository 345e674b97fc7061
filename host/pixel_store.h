// Storage for a buffer of 32-bit pixels that starts out zeroed. It comes from zeroed memory the system
// hands out, so a large buffer costs nothing until its pages are first touched: one made at a default
// size and resized before it is drawn into never costs its page faults or a zero fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct TPixelFree {
  void operator()(uint32_t* P) const;
};
using TPixelStore = std::unique_ptr<uint32_t[], TPixelFree>;

// Count zeroed pixels; nil for none, or when the memory cannot be had.
TPixelStore NewZeroedPixels(size_t Count);
