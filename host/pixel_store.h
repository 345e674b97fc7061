// Storage for a buffer of 32-bit pixels that starts out zeroed. It comes from zeroed memory the system
// hands out, so a large buffer costs nothing until its pages are first touched: one made at a default
// size and resized before it is drawn into never costs its page faults or a zero fill.
// A store of OwnMappingBytes or more is a mapping of its own, which goes back to the system whole when
// the store goes. The allocator would keep such a block for its own reuse instead, where blocks of other
// sizes and the small allocations made between them leave it unused but resident: stores made and let
// go at changing sizes (glyph atlases, canvases) would hold the process's memory at its peak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct TPixelFree {
  size_t MappedBytes = 0;  // the length of the store's own mapping; 0 for the allocator's memory
  void operator()(uint32_t* P) const;
};
using TPixelStore = std::unique_ptr<uint32_t[], TPixelFree>;

inline constexpr size_t OwnMappingBytes = 256 << 10;

// Count zeroed pixels; nil for none, or when the memory cannot be had.
TPixelStore NewZeroedPixels(size_t Count);
