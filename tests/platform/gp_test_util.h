// Helpers shared by the drawing-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

namespace gptest {

// Reads the 8-bit channel at bit Shift of a pixel packed alpha, red, green, blue from the top byte
// down; e.g. Channel(0x80FF0000, 16) is 0xFF, so PR gives 255.
inline int Channel(uint32_t P, int Shift) { return int((P >> Shift) & 0xFF); }
inline int PA(uint32_t P) { return Channel(P, 24); }
inline int PR(uint32_t P) { return Channel(P, 16); }
inline int PG(uint32_t P) { return Channel(P, 8); }
inline int PB(uint32_t P) { return Channel(P, 0); }

// Largest difference of any channel between two pixels.
inline int PixelDiff(uint32_t P, uint32_t Q) {
  int D = 0;
  // Shifts 0, 8, 16 and 24 visit blue, green, red and alpha; e.g. 0xFF102030 against 0xFF10203A
  // gives 10.
  for (int S = 0; S < 32; S += 8) D = std::max(D, std::abs(Channel(P, S) - Channel(Q, S)));
  return D;
}

inline ::testing::AssertionResult PixelNear(uint32_t Actual, uint32_t Expected, int Tolerance) {
  if (PixelDiff(Actual, Expected) <= Tolerance) return ::testing::AssertionSuccess();
  char Buf[96];
  std::snprintf(Buf, sizeof Buf, "pixel %08X, expected %08X (tolerance %d)", Actual, Expected, Tolerance);
  return ::testing::AssertionFailure() << Buf;
}

// Compares every pixel with a reference function; reports the first few misses.
inline ::testing::AssertionResult ImageMatches(const TGpBitmap& Img, const std::function<uint32_t(int, int)>& Ref,
                                               int Tolerance) {
  int Misses = 0;
  std::string Report;
  for (int Y = 0; Y < Img.Height(); ++Y)
    for (int X = 0; X < Img.Width(); ++X) {
      uint32_t E = Ref(X, Y), P = Img.Pixel(X, Y);
      // The tolerance test runs first, so Misses counts every differing pixel, but only the first
      // five are written into the report.
      if (PixelDiff(P, E) > Tolerance && ++Misses <= 5) {
        char Buf[96];
        std::snprintf(Buf, sizeof Buf, " (%d,%d)=%08X want %08X;", X, Y, P, E);
        Report += Buf;
      }
    }
  if (!Misses) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Misses << " pixels differ:" << Report;
}

// Averages the absolute difference of all four channels over every pixel, so 0 means identical.
// Its size comes from X alone, so Y must be at least as large; MatchesReference checks that the
// sizes are equal before calling it.
inline double MeanAbsDiff(const TGpBitmap& X, const TGpBitmap& Y) {
  double Sum = 0;
  for (int J = 0; J < X.Height(); ++J)
    for (int I = 0; I < X.Width(); ++I)
      for (int S = 0; S < 32; S += 8) Sum += std::abs(Channel(X.Pixel(I, J), S) - Channel(Y.Pixel(I, J), S));
  return Sum / (4.0 * X.Width() * X.Height());
}

// PICTAVO_SOURCE_DIR must be defined when this is compiled, and it must name the source tree that
// holds the reference images.
inline std::filesystem::path DataDir() { return std::filesystem::path(PICTAVO_SOURCE_DIR) / "tests/data/gdiplus"; }

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& P) {
  std::ifstream F(P, std::ios::binary);
  // A file that is missing or cannot be read gives an empty vector; MatchesReference then fails on
  // the load rather than here.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

inline void WriteFile(const std::filesystem::path& P, const std::vector<uint8_t>& Data) {
  std::ofstream F(P, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
}

// Compares Img with the PNG reference Name under tests/data/gdiplus; with PICTAVO_UPDATE_REFERENCES set
// in the environment the reference is written instead.
inline ::testing::AssertionResult MatchesReference(const TGpBitmap& Img, const std::string& Name,
                                                   double MaxMeanDiff, int MaxPixelDiff) {
  std::filesystem::path File = DataDir() / Name;
  // In update mode there is no comparison at all and the check always passes, so a reference
  // written this way should be inspected.
  if (std::getenv("PICTAVO_UPDATE_REFERENCES")) {
    WriteFile(File, GpSaveImage(Img, TGpImageFormat::Png));
    return ::testing::AssertionSuccess();
  }
  std::optional<TGpBitmap> Ref = GpLoadImage(ReadFile(File));
  if (!Ref) return ::testing::AssertionFailure() << "cannot read reference " << File;
  if (Ref->Width() != Img.Width() || Ref->Height() != Img.Height())
    return ::testing::AssertionFailure() << "reference size differs";
  double Mean = MeanAbsDiff(Img, *Ref);
  int Worst = 0;
  for (int Y = 0; Y < Img.Height(); ++Y)
    for (int X = 0; X < Img.Width(); ++X) Worst = std::max(Worst, PixelDiff(Img.Pixel(X, Y), Ref->Pixel(X, Y)));
  // The image must pass both limits: the mean catches broad drift, and the worst channel
  // difference catches one badly wrong pixel.
  if (Mean <= MaxMeanDiff && Worst <= MaxPixelDiff) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mean difference " << Mean << ", worst pixel " << Worst;
}

}  // namespace gptest
