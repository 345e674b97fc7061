#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdiplus/internal.h"

namespace {

struct TTap {
  int32_t Index;
  float Weight;
};

// For each of D outputs, the source pixels (0 .. N - 1) under its share of [S0, S0 + Span) and the part of
// the share each one covers; the share beyond either end goes to the end pixel.
struct TAxis {
  std::vector<size_t> First;  // D + 1 entries: taps of output I are First[I] .. First[I + 1] - 1
  std::vector<TTap> Taps;

  TAxis(double S0, double Span, int32_t D, int32_t N) {
    First.reserve(size_t(D) + 1);
    double Step = Span / D;
    for (int32_t I = 0; I < D; ++I) {
      First.push_back(Taps.size());
      double Lo = S0 + I * Step, Hi = I + 1 == D ? S0 + Span : S0 + (I + 1) * Step;
      double Len = Hi - Lo;
      auto Add = [&](int32_t K, double Covered) {
        if (!(Covered > 0)) return;
        float W = float(Covered / Len);
        if (Taps.size() > First.back() && Taps.back().Index == K)
          Taps.back().Weight += W;
        else
          Taps.push_back({K, W});
      };
      if (Lo < 0) Add(0, std::min(Hi, 0.0) - Lo);
      double K0 = std::max(0.0, std::floor(Lo)), K1 = std::min(double(N) - 1, std::ceil(Hi) - 1);
      // The bounds may lie far beyond the source, past what an int holds.
      // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): counts whole numbers under 2^31, exact in a double
      for (double K = K0; K <= K1; ++K) Add(int32_t(K), std::min(Hi, K + 1) - std::max(Lo, K));
      if (Hi > N) Add(N - 1, Hi - std::max(Lo, double(N)));
    }
    First.push_back(Taps.size());
  }
};

// The first step of each output row of a block reduction: the block's BY source rows from In (a row's
// bytes Pitch apart) added column by column into Column (bytes of one channel 4 apart). Sum is wide
// enough for BX x BY x 255.
template <class Sum>
void AddRows(const uint8_t* In, size_t Pitch, int32_t BY, size_t Bytes, Sum* Column) {
  for (size_t K = 0; K < Bytes; ++K) Column[K] = In[K];
  for (int32_t R = 1; R < BY; ++R) {
    In += Pitch;
    for (size_t K = 0; K < Bytes; ++K) Column[K] = Sum(Column[K] + In[K]);
  }
}

// The rounded means of the sums, colour capped by alpha.
uint32_t MeanPixel(uint32_t B, uint32_t G, uint32_t R, uint32_t A, uint32_t Half, int Shift) {
  const uint32_t Alpha = (A + Half) >> Shift;
  return Alpha << 24 | std::min((R + Half) >> Shift, Alpha) << 16 | std::min((G + Half) >> Shift, Alpha) << 8 |
         std::min((B + Half) >> Shift, Alpha);
}

// Each output row of a block reduction: the columns of each block added pairwise until one is left, and
// the sums rounded into pixels.
void BlockRow(const uint8_t* In, size_t Pitch, int32_t BX, int32_t BY, int32_t DW, int Shift, uint32_t* Column,
              uint32_t* Out) {
  AddRows(In, Pitch, BY, size_t(DW) * size_t(BX) * 4, Column);
  for (size_t Pixels = size_t(DW) * size_t(BX); Pixels > size_t(DW);) {
    Pixels /= 2;
    for (size_t P = 0; P < Pixels; ++P)
      for (size_t Ch = 0; Ch < 4; ++Ch) Column[P * 4 + Ch] = Column[P * 8 + Ch] + Column[P * 8 + 4 + Ch];
  }
  const uint32_t Half = uint32_t(BX * BY) / 2;
  for (size_t I = 0; I < size_t(DW); ++I) {
    const uint32_t* C = Column + I * 4;
    Out[I] = MeanPixel(C[0], C[1], C[2], C[3], Half, Shift);
  }
}

// The same for blocks of up to 256 pixels, whose sums fit 16 bits: a pixel's four sums lie side by side
// as the four 16-bit lanes of one 64-bit word, and a block's columns add as whole words, no lane carrying
// into the next (the layout is the little-endian one the pixels themselves assume).
void BlockRow(const uint8_t* In, size_t Pitch, int32_t BX, int32_t BY, int32_t DW, int Shift, uint16_t* Column,
              uint32_t* Out) {
  AddRows(In, Pitch, BY, size_t(DW) * size_t(BX) * 4, Column);
  const uint32_t Half = uint32_t(BX * BY) / 2;
  for (int32_t I = 0; I < DW; ++I) {
    uint64_t S = 0;
    for (int32_t X = 0; X < BX; ++X) {
      uint64_t Lanes;
      std::memcpy(&Lanes, Column + (size_t(I) * size_t(BX) + size_t(X)) * 4, sizeof Lanes);
      S += Lanes;
    }
    Out[I] = MeanPixel(uint32_t(S & 0xFFFF), uint32_t(S >> 16 & 0xFFFF), uint32_t(S >> 32 & 0xFFFF),
                       uint32_t(S >> 48), Half, Shift);
  }
}

// The region reduced by whole powers of two, inside the source: each output is the mean of a block of
// pixels. The weighted sums below take exact values then (weights 1 / 2^k, sums under 2^24 units), so
// integer sums give the same bytes, several times faster; blocks of up to 256 pixels add in 16 bits,
// twice as many at a time. False, and nothing done, for other regions.
bool BlockReduce(const TGpBitmap& Src, double SX, double SY, double SW, double SH, TGpBitmap& Dst) {
  const int32_t DW = Dst.Width(), DH = Dst.Height();
  if (DW <= 0 || DH <= 0) return false;
  auto Factor = [](double Span, int32_t D) {
    const double F = Span / D;
    return F >= 1 && F <= 256 && F == std::floor(F) && F * D == Span && (int32_t(F) & (int32_t(F) - 1)) == 0
               ? int32_t(F)
               : 0;
  };
  const int32_t BX = Factor(SW, DW), BY = Factor(SH, DH);
  if (!BX || !BY || SX != std::floor(SX) || SY != std::floor(SY) || SX < 0 || SY < 0 || SX + SW > Src.Width() ||
      SY + SH > Src.Height())
    return false;
  int Shift = 0;
  while ((1 << Shift) < BX * BY) ++Shift;
  const size_t Bytes = size_t(DW) * size_t(BX) * 4, Pitch = size_t(Src.Stride());
  const uint8_t* In = reinterpret_cast<const uint8_t*>(Src.ScanLine(int32_t(SY))) + size_t(SX) * 4;
  auto Rows = [&]<class Sum>(std::vector<Sum>& Column) {
    Column.resize(Bytes);
    for (int32_t J = 0; J < DH; ++J)
      BlockRow(In + size_t(J) * size_t(BY) * Pitch, Pitch, BX, BY, DW, Shift, Column.data(), Dst.ScanLine(J));
  };
  if (BX * BY <= 256) {
    std::vector<uint16_t> Column;
    Rows(Column);
  } else {
    std::vector<uint32_t> Column;
    Rows(Column);
  }
  return true;
}

}  // namespace

namespace gpi {

void AreaReduce(const TGpBitmap& Src, double SX, double SY, double SW, double SH, TGpBitmap& Dst) {
  const int32_t DW = Dst.Width(), DH = Dst.Height();
  if (!(SW > 0) || !(SH > 0) || !std::isfinite(SX + SY + SW + SH)) {
    Dst.Clear(0);
    return;
  }
  if (BlockReduce(Src, SX, SY, SW, SH, Dst)) return;
  TAxis Cols(SX, SW, DW, Src.Width()), Rows(SY, SH, DH, Src.Height());

  // Rows reduced horizontally, kept for the few outputs that share them.
  constexpr int Slots = 4;
  std::array<int32_t, Slots> SlotRow;
  SlotRow.fill(-1);
  std::array<std::vector<float>, Slots> SlotData;
  for (auto& D : SlotData) D.resize(size_t(DW) * 4);
  int Next = 0;
  auto Reduced = [&](int32_t Row) -> const float* {
    for (int S = 0; S < Slots; ++S)
      if (SlotRow[S] == Row) return SlotData[S].data();
    int S = Next;
    Next = (Next + 1) % Slots;
    SlotRow[S] = Row;
    float* Out = SlotData[S].data();
    const uint8_t* In = reinterpret_cast<const uint8_t*>(Src.ScanLine(Row));
    for (size_t I = 0; I < size_t(DW); ++I) {
      float B = 0, G = 0, R = 0, A = 0;
      for (size_t T = Cols.First[I]; T < Cols.First[I + 1]; ++T) {
        const uint8_t* P = In + size_t(Cols.Taps[T].Index) * 4;
        float W = Cols.Taps[T].Weight;
        B += P[0] * W;
        G += P[1] * W;
        R += P[2] * W;
        A += P[3] * W;
      }
      Out[I * 4] = B;
      Out[I * 4 + 1] = G;
      Out[I * 4 + 2] = R;
      Out[I * 4 + 3] = A;
    }
    return Out;
  };

  std::vector<float> Acc(size_t(DW) * 4);
  for (int32_t J = 0; J < DH; ++J) {
    std::fill(Acc.begin(), Acc.end(), 0.0f);
    for (size_t T = Rows.First[J]; T < Rows.First[J + 1]; ++T) {
      const float* Row = Reduced(Rows.Taps[T].Index);
      float W = Rows.Taps[T].Weight;
      for (size_t K = 0; K < Acc.size(); ++K) Acc[K] += Row[K] * W;
    }
    uint8_t* Out = reinterpret_cast<uint8_t*>(Dst.ScanLine(J));
    for (size_t I = 0; I < size_t(DW); ++I) {
      auto Byte = [](float V) { return uint8_t(std::clamp(V + 0.5f, 0.0f, 255.0f)); };
      uint8_t A = Byte(Acc[I * 4 + 3]);
      Out[I * 4] = std::min(Byte(Acc[I * 4]), A);
      Out[I * 4 + 1] = std::min(Byte(Acc[I * 4 + 1]), A);
      Out[I * 4 + 2] = std::min(Byte(Acc[I * 4 + 2]), A);
      Out[I * 4 + 3] = A;
    }
  }
}

}  // namespace gpi
