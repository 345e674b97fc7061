// Stack blur: a box blur whose weights rise linearly to the centre, run once along the rows and once
// along the columns with running sums, so that the cost per pixel does not depend on the radius.
#pragma once

#include <cstdint>

class TpxBitmap;

// Radii above this are taken as this: a radius from outside must not make the running sums overflow
// (they reach 255 (Radius + 1)^2) nor the per-call tables huge.
inline constexpr int32_t StackBlurMaxRadius = 1024;

// Blurs a 32-bit pixel buffer in place (4 bytes per pixel, rows top-down, stride Width x 4), every
// byte of a pixel as its own channel, the stored (premultiplied) values as they are. Edge pixels
// repeat outward. Nothing happens for Radius <= 0 or an empty buffer.
void StackBlur(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Radius);
// The same over a plane of one byte a pixel (stride Width): every 4-byte blur's channel comes out as
// this blur of that channel's plane would give it.
void StackBlurPlane(uint8_t* Plane, int32_t Width, int32_t Height, int32_t Radius);

// Blurs the bitmap's pixels in place. OnChange is not called: callers notify.
void StackBlur(TpxBitmap* Bitmap, int32_t Radius);
