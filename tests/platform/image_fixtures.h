// Image files built for the tests and benchmarks of decoding bounds: pictures that are cheap to store
// but claim a lot (a one-bit PNG of a large side, a progressive JPEG of many scans), cut-short files and
// icons whose directories point many times at one broken image.
#pragma once

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace imgfix {

using Bytes = std::vector<uint8_t>;

// The CRC of PNG chunks.
inline uint32_t Crc32(const uint8_t* P, size_t N) {
  uint32_t C = 0xFFFFFFFFu;
  for (size_t I = 0; I < N; ++I) {
    C ^= P[I];
    for (int K = 0; K < 8; ++K) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
  }
  return ~C;
}

inline void PngToVector(png_structp Png, png_bytep Data, size_t Size) {
  auto* Out = static_cast<Bytes*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Size);
}

// A grey PNG of Width x Height whose pixel (X, Y) is Shade(X, Y) (0..2^Depth - 1), written with the
// given bit depth (1, 2, 4 or 8) and interlacing.
template <class F>
Bytes GrayPng(uint32_t Width, uint32_t Height, int Depth, bool Interlaced, F Shade) {
  Bytes Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  png_set_write_fn(Png, &Out, PngToVector, nullptr);
  png_set_IHDR(Png, Info, Width, Height, Depth, PNG_COLOR_TYPE_GRAY,
               Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(Png, 9);
  png_write_info(Png, Info);
  if (Depth < 8) png_set_packing(Png);
  const int Passes = png_set_interlace_handling(Png);
  Bytes Row(Width);
  for (int Pass = 0; Pass < Passes; ++Pass)
    for (uint32_t Y = 0; Y < Height; ++Y) {
      for (uint32_t X = 0; X < Width; ++X) Row[X] = uint8_t(Shade(X, Y));
      png_write_row(Png, Row.data());
    }
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

// All black, one bit a pixel: about Width x Height / 8,000 bytes.
inline Bytes BlackPng(uint32_t Width, uint32_t Height) {
  return GrayPng(Width, Height, 1, false, [](uint32_t, uint32_t) { return 0; });
}

// The first Keep bytes.
inline Bytes CutShort(const Bytes& File, size_t Keep) { return Bytes(File.begin(), File.begin() + std::min(Keep, File.size())); }

// An icon whose Count directory entries all point at Image (as 256 x 256, 32 bits).
inline Bytes IconOfEntries(uint32_t Count, const Bytes& Image) {
  Bytes Out = {0, 0, 1, 0, uint8_t(Count), uint8_t(Count >> 8)};
  const uint32_t At = 6 + 16 * Count, Size = uint32_t(Image.size());
  for (uint32_t I = 0; I < Count; ++I) {
    const uint8_t Entry[16] = {0,          0,
                               0,          0,
                               1,          0,
                               32,         0,
                               uint8_t(Size), uint8_t(Size >> 8),
                               uint8_t(Size >> 16), uint8_t(Size >> 24),
                               uint8_t(At), uint8_t(At >> 8),
                               uint8_t(At >> 16), uint8_t(At >> 24)};
    Out.insert(Out.end(), Entry, Entry + 16);
  }
  Out.insert(Out.end(), Image.begin(), Image.end());
  return Out;
}

// A progressive JPEG of Width x Height in one flat colour (YCbCr 4:2:0) coded in Scans scans (at most
// 2,112): the DC of every component first, then each coefficient of each component alone, its first bits
// and every refinement after them. The encoder accepts any such prefix of a complete script.
inline Bytes ProgressiveFlatJpeg(uint32_t Width, uint32_t Height, int Scans) {
  std::vector<jpeg_scan_info> Script;
  auto Add = [&](int Component, int Ss, int Se, int Ah, int Al) {
    jpeg_scan_info S{};
    S.comps_in_scan = 1;
    S.component_index[0] = Component;
    S.Ss = Ss, S.Se = Se, S.Ah = Ah, S.Al = Al;
    Script.push_back(S);
  };
  constexpr int Top = 10;  // the largest point transform the encoder takes
  for (int C = 0; C < 3; ++C) Add(C, 0, 0, 0, Top);
  for (int K = 1; K < 64; ++K)
    for (int C = 0; C < 3; ++C) {
      Add(C, K, K, 0, Top);
      for (int A = Top; A > 0; --A) Add(C, K, K, A, A - 1);
    }
  for (int C = 0; C < 3; ++C)
    for (int A = Top; A > 0; --A) Add(C, 0, 0, A, A - 1);
  Script.resize(std::min<size_t>(Script.size(), size_t(std::max(Scans, 3))));

  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  unsigned char* Data = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Data, &Size);
  C.image_width = Width;
  C.image_height = Height;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  jpeg_set_defaults(&C);
  C.scan_info = Script.data();
  C.num_scans = int(Script.size());
  jpeg_start_compress(&C, TRUE);
  Bytes Row(size_t(Width) * 3, 0);
  for (uint32_t X = 0; X < Width; ++X) Row[X * 3] = 200, Row[X * 3 + 1] = 120, Row[X * 3 + 2] = 40;
  while (C.next_scanline < Height) {
    JSAMPROW R = Row.data();
    jpeg_write_scanlines(&C, &R, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  Bytes Out(Data, Data + Size);
  std::free(Data);
  return Out;
}

}  // namespace imgfix
