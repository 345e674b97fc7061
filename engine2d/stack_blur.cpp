#include "engine2d/stack_blur.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine2d/bitmap.h"

namespace {

// Exact N / D for every N below 2^31 by a multiplication and a shift (Granlund and Montgomery): the
// same quotients as a table of N div D, without a table that grows with the square of the radius.
class TDivider {
 public:
  explicit TDivider(uint32_t D) {
    int L = 0;
    while ((uint64_t{1} << L) < D) ++L;
    FShift = 31 + L;
    FMagic = ((uint64_t{1} << FShift) + D - 1) / D;  // at most 2^32, so N x FMagic fits 64 bits
  }
  uint8_t operator()(uint32_t N) const { return static_cast<uint8_t>((N * FMagic) >> FShift); }
  // The divisors here are at least 4, so the factor fits 32 bits: lanes multiply 32 by 32 bits.
  uint32_t Magic() const { return static_cast<uint32_t>(FMagic); }
  int Shift() const { return FShift; }

 private:
  uint64_t FMagic;
  int FShift;
};

// The Channels bytes of a pixel, kept together on the stack.
template <int Channels>
inline uint32_t Load(const uint8_t* P) {
  if constexpr (Channels == 1) return P[0];
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}
inline uint32_t Byte(uint32_t V, int C) { return (V >> (8 * C)) & 0xFF; }

// One pass along a line of Length pixels of Channels bytes, Step bytes apart, from Src into Dst.
// Clamp[i] is the index of the pixel that enters the stack after output i. The sums of each channel stay
// below 255 (Radius + 1)^2, well inside 32 bits for the largest radius.
template <int Channels>
void BlurLine(const uint8_t* Src, uint8_t* Dst, size_t Step, int32_t Length, int32_t Radius, const int32_t* Clamp,
              uint32_t* Stack, const TDivider& Dv) {
  const int32_t Div = 2 * Radius + 1;
  const int32_t Last = Length - 1;
  uint32_t Sum[Channels] = {}, In[Channels] = {}, Out[Channels] = {};
  for (int32_t I = -Radius; I <= Radius; ++I) {
    const uint32_t P = Load<Channels>(Src + static_cast<size_t>(std::min(Last, std::max(I, 0))) * Step);
    Stack[I + Radius] = P;
    const uint32_t Weight = static_cast<uint32_t>(Radius + 1 - (I < 0 ? -I : I));
    for (int C = 0; C < Channels; ++C) {
      Sum[C] += Byte(P, C) * Weight;
      (I > 0 ? In : Out)[C] += Byte(P, C);
    }
  }

  int32_t StackPointer = Radius;
  for (int32_t X = 0; X < Length; ++X) {
    uint8_t* Target = Dst + static_cast<size_t>(X) * Step;
    for (int C = 0; C < Channels; ++C) Target[C] = Dv(Sum[C]);

    int32_t StackStart = StackPointer - Radius;
    if (StackStart < 0) StackStart += Div;
    const uint32_t Leaving = Stack[StackStart];
    const uint32_t Entering = Load<Channels>(Src + static_cast<size_t>(Clamp[X]) * Step);
    Stack[StackStart] = Entering;
    if (++StackPointer == Div) StackPointer = 0;
    const uint32_t Middle = Stack[StackPointer];
    for (int C = 0; C < Channels; ++C) {
      Sum[C] -= Out[C];
      Out[C] -= Byte(Leaving, C);
      In[C] += Byte(Entering, C);
      Sum[C] += In[C];
      Out[C] += Byte(Middle, C);
      In[C] -= Byte(Middle, C);
    }
  }
}

// Up to MaxLanes lines blurred side by side, the same as BlurLine gives each: byte L of a line's pixel X
// is at Src[X * Pitch + L], for L below Lanes. Each lane keeps its own sums, so that the compiler adds
// many lanes at a time; the columns of a picture are such lanes, next to each other in memory.
constexpr size_t MaxLanes = 64;

void BlurLanes(const uint8_t* Src, uint8_t* Dst, size_t Pitch, size_t Lanes, int32_t Length, int32_t Radius,
               const int32_t* Clamp, uint8_t* Stack, const TDivider& Dv) {
  const int32_t Div = 2 * Radius + 1;
  const int32_t Last = Length - 1;
  uint32_t Sum[MaxLanes] = {}, In[MaxLanes] = {}, Out[MaxLanes] = {};
  for (int32_t I = -Radius; I <= Radius; ++I) {
    const uint8_t* P = Src + static_cast<size_t>(std::min(Last, std::max(I, 0))) * Pitch;
    uint8_t* Slot = Stack + static_cast<size_t>(I + Radius) * MaxLanes;
    const uint32_t Weight = static_cast<uint32_t>(Radius + 1 - (I < 0 ? -I : I));
    uint32_t* Side = I > 0 ? In : Out;
    for (size_t L = 0; L < Lanes; ++L) {
      Slot[L] = P[L];
      Sum[L] += P[L] * Weight;
      Side[L] += P[L];
    }
  }

  const uint32_t Magic = Dv.Magic();
  const int Shift = Dv.Shift();
  int32_t StackPointer = Radius;
  for (int32_t X = 0; X < Length; ++X) {
    uint8_t* Target = Dst + static_cast<size_t>(X) * Pitch;
    for (size_t L = 0; L < Lanes; ++L) Target[L] = static_cast<uint8_t>((static_cast<uint64_t>(Sum[L]) * Magic) >> Shift);

    int32_t StackStart = StackPointer - Radius;
    if (StackStart < 0) StackStart += Div;
    uint8_t* Leaving = Stack + static_cast<size_t>(StackStart) * MaxLanes;
    const uint8_t* Entering = Src + static_cast<size_t>(Clamp[X]) * Pitch;
    if (++StackPointer == Div) StackPointer = 0;
    const uint8_t* Middle = Stack + static_cast<size_t>(StackPointer) * MaxLanes;
    for (size_t L = 0; L < Lanes; ++L) {
      Sum[L] -= Out[L];
      In[L] += Entering[L];
      Sum[L] += In[L];
      Out[L] += Middle[L] - Leaving[L];
      In[L] -= Middle[L];
      Leaving[L] = Entering[L];
    }
  }
}

template <int Channels>
void Blur(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Radius) {
  if (!Pixels || Width <= 0 || Height <= 0 || Radius <= 0) return;
  Radius = std::min(Radius, StackBlurMaxRadius);
  const size_t W = static_cast<size_t>(Width), H = static_cast<size_t>(Height);
  if (W > std::numeric_limits<size_t>::max() / Channels / H) return;  // no such buffer can exist

  const int32_t Div = 2 * Radius + 1;
  const uint32_t Half = static_cast<uint32_t>((Div + 1) / 2);
  const TDivider Dv(Half * Half);
  // Rows are blurred into Planes and columns from there back into Pixels: a column's stack still
  // needs row results that lie behind the pixels it has already written. Columns go many at a time.
  std::vector<uint8_t> Planes(W * H * Channels);
  std::vector<int32_t> Clamp(std::max(W, H));
  std::vector<uint32_t> Stack(static_cast<size_t>(Div));
  auto Entering = [Radius](int32_t I, int32_t Length) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{I} + Radius + 1, Length - 1));
  };

  for (int32_t X = 0; X < Width; ++X) Clamp[static_cast<size_t>(X)] = Entering(X, Width);
  for (size_t Y = 0; Y < H; ++Y)
    BlurLine<Channels>(Pixels + Y * W * Channels, Planes.data() + Y * W * Channels, Channels, Width, Radius,
                       Clamp.data(), Stack.data(), Dv);

  for (int32_t Y = 0; Y < Height; ++Y) Clamp[static_cast<size_t>(Y)] = Entering(Y, Height);
  const size_t RowBytes = W * Channels;
  std::vector<uint8_t> Lanes(static_cast<size_t>(Div) * MaxLanes);
  for (size_t L = 0; L < RowBytes; L += MaxLanes)
    BlurLanes(Planes.data() + L, Pixels + L, RowBytes, std::min(MaxLanes, RowBytes - L), Height, Radius, Clamp.data(),
              Lanes.data(), Dv);
}

}  // namespace

void StackBlur(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Radius) {
  Blur<4>(Pixels, Width, Height, Radius);
}

void StackBlurPlane(uint8_t* Plane, int32_t Width, int32_t Height, int32_t Radius) {
  Blur<1>(Plane, Width, Height, Radius);
}

void StackBlur(TpxBitmap* Bitmap, int32_t Radius) {
  if (!Bitmap || Radius <= 0) return;
  StackBlur(reinterpret_cast<uint8_t*>(Bitmap->Bits()), Bitmap->Width(), Bitmap->Height(), Radius);
  // The back end must read the pixels again.
  Bitmap->SetNeedUpdate(true);
}
