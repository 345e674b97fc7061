// Opaque pixels put on a window's paint in fewer copied pixels. A display stores every copied pixel
// through memory of its own, which a window's first paint touches afresh page by page on both sides:
// that is most of what the paint costs. A fill of one colour costs neither side such memory.
#pragma once

#include <cstdint>

#include "host/widgetset.h"

inline constexpr int32_t TiledCopyTile = 8;

// Puts W x H opaque pixels (rows of Stride pixels) at (X, Y) of Target with the same result as
// Target.CopyPixels. Where one colour fills most of them (a panel's background), that colour is filled
// over the whole rectangle and only the tiles of TiledCopyTile x TiledCopyTile pixels that hold
// another colour are copied over it, each run of such tiles along a row of tiles in one copy, and runs
// over the same columns in successive rows of tiles together. Otherwise the pixels are copied as they
// are. Nothing for an empty rectangle.
void CopyOpaquePixelsTiled(IPaintTarget& Target, int32_t X, int32_t Y, const uint32_t* Pixels, int32_t Stride,
                           int32_t W, int32_t H);
