// The Mac OS X icon ("icns") writer: run-length packed colour planes with alpha masks for 16, 32, 48
// and 128 pixels, and a lossless JPEG 2000 file for 256 pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/sysutils.h"

class TpxBitmap;
class TStream;

// Raised when the 256-pixel image cannot be encoded.
PICTAVO_EXCEPTION(EIcnsError, Exception)

// Writes the icon file; all five bitmaps are required (EInvalidOperation otherwise), each is scaled into
// its size when it differs. Colours are written straight (unpremultiplied). Raises EIcnsError, before
// anything is written, when the JPEG 2000 encoder fails; the file is written by WriteFileAtomically
// (host/file_writer.h), with its errors: a failure leaves whatever was there before, but for a file that
// its folder lets only be written over in place.
void SaveIcns(TpxBitmap* Bitmap16, TpxBitmap* Bitmap32, TpxBitmap* Bitmap48, TpxBitmap* Bitmap128,
              TpxBitmap* Bitmap256, const std::string& FileName);

// The elements of one size: the packed colour element followed by its mask element ("is32" "s8mk",
// "il32" "l8mk", "ih32" "h8mk", "it32" "t8mk"), or the "ic08" element; raises EIcnsError when the
// JPEG 2000 encoder fails.
std::vector<uint8_t> MakeIcnsElement16(TpxBitmap* Bitmap);
std::vector<uint8_t> MakeIcnsElement32(TpxBitmap* Bitmap);
std::vector<uint8_t> MakeIcnsElement48(TpxBitmap* Bitmap);
std::vector<uint8_t> MakeIcnsElement128(TpxBitmap* Bitmap);
std::vector<uint8_t> MakeIcnsElement256(TpxBitmap* Bitmap);

// The run-length packer of one plane. Records: a control byte c of 0 .. 127 followed by c + 1 literal
// bytes, or c of 128 .. 255 followed by one byte repeated c - 125 times. Dest must hold 2 x Count bytes
// (no record is longer than twice the bytes it stands for); OutLength receives the packed length.
void PackIcnsBytes(const uint8_t* Source, int32_t Count, uint8_t* Dest, int32_t& OutLength);
// The number of bytes from Source on, at most Count, equal to the first (at least 1).
int32_t IcnsRunLength(const uint8_t* Source, int32_t Count);
// The length of the literal stretch at Source: it stops one byte before a run of four equal bytes, and a
// stretch that reaches the end leaves the last byte out. 1 when Count is 1.
int32_t IcnsLiteralLength(const uint8_t* Source, int32_t Count);
// Appends Value most significant byte first.
void WriteBigEndian32(std::vector<uint8_t>& Dest, uint32_t Value);

// Encodes the bitmap as a lossless JP2 file with four 8-bit components, straight R, G, B and the
// opacity, and writes it to Stream; false, with nothing written, when the codec fails. Raises EIcnsError
// when OpenJPEG cannot be loaded.
bool EncodeJ2K(TpxBitmap* Bitmap, TStream& Stream);

// The encoder MakeIcnsElement256 calls: EncodeJ2K, replaceable so that its failure can be exercised.
using TIcnsJ2KEncoder = bool (*)(TpxBitmap* Bitmap, TStream& Stream);
extern TIcnsJ2KEncoder IcnsJ2KEncoder;
