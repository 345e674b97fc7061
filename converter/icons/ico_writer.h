// The Windows icon writer, and the pieces both icon writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/scoped.h"

class TpxBitmap;

// Writes a Windows icon: 32-bit images of 16, 32, 48, 64 and 128 pixels with their AND masks, and the
// 256-pixel image as PNG data made by a new instance of DefaultFilterClass. A nil bitmap leaves its size
// out; a bitmap of another size is scaled into its slot. Colours are written straight (unpremultiplied).
// The file is written by WriteFileAtomically (host/file_writer.h), with its errors: a failure leaves whatever
// was there before, but for a file that its folder lets only be written over in place.
void SaveIco(TpxBitmap* Bitmap16, TpxBitmap* Bitmap32, TpxBitmap* Bitmap48, TpxBitmap* Bitmap64,
             TpxBitmap* Bitmap128, TpxBitmap* Bitmap256, const std::string& FileName);

// Writes the 256-pixel picture as a PNG file (a bitmap of another size is scaled into it), made by a new
// instance of DefaultFilterClass; written as SaveIco writes.
void SaveIconPng(TpxBitmap* Bitmap, const std::string& FileName);

// ---------------------------------------------------------------------------------------------
// Shared with the ICNS writer.

// Size x Size premultiplied pixels of Source: its own pixels when it already has that size, otherwise a
// new bitmap, cleared, into which its canvas draws Source scaled (opacity 1, high quality).
class TIconImage {
 public:
  TIconImage(TpxBitmap* Source, int32_t Size);
  ~TIconImage();
  TIconImage(const TIconImage&) = delete;
  TIconImage& operator=(const TIconImage&) = delete;

  int32_t Size() const { return FSize; }
  // Size x Size pixels, rows from the top.
  const uint32_t* Bits() const { return FBits; }
  // The bitmap that holds those pixels: Source or the scaled copy.
  TpxBitmap* Bitmap() const { return FWork ? FWork.get() : FSource; }

 private:
  TpxBitmap* FSource;
  TOwned<TpxBitmap> FWork;
  const uint32_t* FBits = nullptr;
  int32_t FSize = 0;
};
