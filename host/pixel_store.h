// Storage for a buffer of 32-bit pixels that starts out zeroed. It comes from zeroed memory the system
// hands out, so a large buffer costs nothing until its pages are first touched: one made at a default
// size and resized before it is drawn into never costs its page faults or a zero fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Share is the run of huge pages the store lies in with others; nil for one had from the allocator.
struct THugePageShare;
struct TPixelFree {
  THugePageShare* Share = nullptr;
  void operator()(uint32_t* P) const;
};
using TPixelStore = std::unique_ptr<uint32_t[], TPixelFree>;

// Count zeroed pixels; nil for none, or when the memory cannot be had.
TPixelStore NewZeroedPixels(size_t Count);

// The same, for a buffer drawn whole right after it is made (a window's canvas). One of an eighth of a
// huge page or more lies on huge pages where the system offers them (on x86-64 2 MB aligned and
// rounded up to 2 MB): its first touch costs one fault per 2 MB instead of one per 4 KB page, which is
// what a window's layer canvases cost most on their first paint. Stores made in turn lie one after the
// other on the same huge pages while they fit: the system zeroes, and on this kind of machine first
// backs, every byte of a huge page at its first touch, so the layers of one window share a page or two
// instead of each having its own. A store's memory is never handed out again; the pages go back with
// the last store on them. The price is up to a huge page held beyond the pixels of the stores on it
// (only address space where there are no huge pages).
TPixelStore NewZeroedPixelsOnHugePages(size_t Count);
