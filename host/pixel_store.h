// Storage for a buffer of 32-bit pixels that starts out zeroed. It comes from zeroed memory the system
// hands out, so a large buffer costs nothing until its pages are first touched: one made at a default
// size and resized before it is drawn into never costs its page faults or a zero fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Mapped is the length of the store's own mapping; 0 for one had from the allocator.
struct TPixelFree {
  size_t Mapped = 0;
  void operator()(uint32_t* P) const;
};
using TPixelStore = std::unique_ptr<uint32_t[], TPixelFree>;

// Count zeroed pixels; nil for none, or when the memory cannot be had.
TPixelStore NewZeroedPixels(size_t Count);

// The same, for a buffer drawn whole right after it is made (a window's canvas). One of an eighth of a
// huge page or more lies on huge pages where the system offers them (on x86-64 2 MB aligned and
// rounded up to 2 MB): its first touch costs one fault per 2 MB instead of one per 4 KB page, which is
// what a window's layer canvases cost most on their first paint. The price is up to a huge page held
// beyond the pixels (only address space where there are no huge pages).
TPixelStore NewZeroedPixelsOnHugePages(size_t Count);
