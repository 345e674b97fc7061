#include "converter/models/winding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

uint64_t Mix(uint64_t K) {
  K ^= K >> 33;
  K *= 0xFF51AFD7ED558CCDull;
  K ^= K >> 33;
  return K;
}

// An open-addressing table from 64-bit keys (never ~0) to 32-bit values; sized once for its most.
class TKeyTable {
 public:
  explicit TKeyTable(size_t Most) {
    const size_t Size = std::bit_ceil(std::max<size_t>(16, 2 * Most));
    FKeys.assign(Size, Empty);
    FValues.resize(Size);
    FMask = Size - 1;
  }
  // The value under Key, added as Value when it is new; Added tells which.
  uint32_t Find(uint64_t Key, uint32_t Value, bool& Added) {
    for (size_t I = Hash(Key) & FMask;; I = (I + 1) & FMask) {
      if (FKeys[I] == Key) {
        Added = false;
        return FValues[I];
      }
      if (FKeys[I] == Empty) {
        FKeys[I] = Key;
        FValues[I] = Value;
        Added = true;
        return Value;
      }
    }
  }

 private:
  static constexpr uint64_t Empty = ~uint64_t(0);
  static size_t Hash(uint64_t K) { return size_t(Mix(K)); }
  std::vector<uint64_t> FKeys;
  std::vector<uint32_t> FValues;
  size_t FMask = 0;
};

// Vertices at one position get one number: the first such vertex's.
std::vector<uint32_t> Weld(std::span<const std::array<float, 3>> Positions) {
  constexpr uint32_t None = ~uint32_t(0);
  const size_t Size = std::bit_ceil(std::max<size_t>(16, 2 * Positions.size())), Mask = Size - 1;
  std::vector<uint32_t> Slot(Size, None), Id(Positions.size());
  for (uint32_t V = 0; V < Positions.size(); ++V) {
    const std::array<float, 3>& P = Positions[V];
    uint64_t H = 0;
    for (float C : P) {
      C += 0.0f;  // -0 and 0 are one place
      uint32_t Bits;
      std::memcpy(&Bits, &C, 4);
      H = Mix(H ^ Bits);
    }
    for (size_t I = H & Mask;; I = (I + 1) & Mask) {
      if (Slot[I] == None) {
        Slot[I] = Id[V] = V;
        break;
      }
      if (Positions[Slot[I]] == P) {
        Id[V] = Slot[I];
        break;
      }
    }
  }
  return Id;
}

uint64_t EdgeKey(uint32_t From, uint32_t To) { return uint64_t(From) << 32 | To; }

// Union-find over triangles that keeps, for each, whether it faces the other way from its parent.
struct TSides {
  std::vector<uint32_t> Parent;
  std::vector<uint8_t> Odd;

  explicit TSides(size_t N) : Parent(N), Odd(N, 0) {
    for (uint32_t I = 0; I < N; ++I) Parent[I] = I;
  }
  // The root of T, and whether T faces the other way from it.
  uint32_t Find(uint32_t T, bool& Flipped) {
    bool Acc = false;
    uint32_t R = T;
    while (Parent[R] != R) {
      Acc ^= Odd[R] != 0;
      R = Parent[R];
    }
    // Compress: every node on the way hangs on the root with its own parity.
    bool Rest = Acc;
    for (uint32_t N = T; Parent[N] != N;) {
      const uint32_t Next = Parent[N];
      const bool Own = Odd[N] != 0;
      Parent[N] = R;
      Odd[N] = Rest;
      Rest ^= Own;
      N = Next;
    }
    Flipped = Acc;
    return R;
  }
  // A and B face the same way (Differ false) or opposite ways; a contradiction is ignored.
  void Join(uint32_t A, uint32_t B, bool Differ) {
    bool FA = false, FB = false;
    const uint32_t RA = Find(A, FA), RB = Find(B, FB);
    if (RA == RB) return;
    Parent[RB] = RA;
    Odd[RB] = FA ^ FB ^ Differ;
  }
};

}  // namespace

TWinding FindWinding(std::span<const std::array<float, 3>> Positions,
                     std::span<const std::array<uint32_t, 3>> Triangles) {
  TWinding Result;
  const std::vector<uint32_t> Id = Weld(Positions);
  auto Corner = [&](size_t T, int K) { return Id[Triangles[T][K]]; };
  auto Degenerate = [&](size_t T) {
    const uint32_t A = Corner(T, 0), B = Corner(T, 1), C = Corner(T, 2);
    return A == B || B == C || C == A;
  };

  // An edge run twice the same way: the triangles disagree. Each vertex's outgoing edges are listed
  // together (they are few), and a vertex whose list names one target twice has such an edge.
  {
    std::vector<uint32_t> Start(Positions.size() + 1, 0);
    for (size_t T = 0; T < Triangles.size(); ++T)
      if (!Degenerate(T))
        for (int K = 0; K < 3; ++K) ++Start[Corner(T, K) + 1];
    for (size_t V = 0; V < Positions.size(); ++V) Start[V + 1] += Start[V];
    std::vector<uint32_t> Fill(Start.begin(), Start.end() - 1), Target(Start.back());
    for (size_t T = 0; T < Triangles.size(); ++T)
      if (!Degenerate(T))
        for (int K = 0; K < 3; ++K) Target[Fill[Corner(T, K)]++] = Corner(T, (K + 1) % 3);
    for (size_t V = 0; V < Positions.size() && Result.Consistent; ++V) {
      const auto First = Target.begin() + Start[V], Last = Target.begin() + Start[V + 1];
      if (Last - First > 16) {
        std::sort(First, Last);
        Result.Consistent = std::adjacent_find(First, Last) == Last;
      } else {
        for (auto I = First; I != Last && Result.Consistent; ++I) Result.Consistent = std::find(I + 1, Last, *I) == Last;
      }
    }
  }
  if (Result.Consistent) return Result;

  // Neighbours across each edge: the same direction means opposite faces.
  TSides Sides(Triangles.size());
  {
    TKeyTable Undirected(3 * Triangles.size());
    for (size_t T = 0; T < Triangles.size(); ++T) {
      if (Degenerate(T)) continue;
      for (int K = 0; K < 3; ++K) {
        const uint32_t From = Corner(T, K), To = Corner(T, (K + 1) % 3);
        const bool Up = From < To;
        bool Added = false;
        // The value: the first triangle on the edge, and whether it ran the edge upward.
        const uint32_t First = Undirected.Find(EdgeKey(std::min(From, To), std::max(From, To)),
                                               uint32_t(T) << 1 | uint32_t(Up), Added);
        if (!Added) Sides.Join(First >> 1, uint32_t(T), ((First & 1) != 0) == Up);
      }
    }
  }

  // Each surface's way: outward when it encloses a volume (its signed volume, measured from its own
  // centre, is clearly positive or negative), else that of most of its triangles.
  struct TSurface {
    double Centre[3] = {0, 0, 0};
    double Corners = 0;
    double Volume = 0, Magnitude = 0;
    int64_t Kept = 0;  // triangles facing as the surface's root does, less those facing against it
  };
  std::vector<TSurface> Surface(Triangles.size());
  std::vector<uint32_t> Root(Triangles.size());
  std::vector<uint8_t> Flipped(Triangles.size(), 0);
  for (size_t T = 0; T < Triangles.size(); ++T) {
    bool F = false;
    Root[T] = Sides.Find(uint32_t(T), F);
    Flipped[T] = F;
    if (Degenerate(T)) continue;
    TSurface& S = Surface[Root[T]];
    for (int K = 0; K < 3; ++K)
      for (int A = 0; A < 3; ++A) S.Centre[A] += Positions[Triangles[T][K]][A];
    S.Corners += 3;
    S.Kept += F ? -1 : 1;
  }
  for (size_t T = 0; T < Triangles.size(); ++T) {
    if (Degenerate(T)) continue;
    TSurface& S = Surface[Root[T]];
    double P[3][3];
    for (int K = 0; K < 3; ++K)
      for (int A = 0; A < 3; ++A) P[K][A] = Positions[Triangles[T][K]][A] - S.Centre[A] / S.Corners;
    const double Det = P[0][0] * (P[1][1] * P[2][2] - P[1][2] * P[2][1]) -
                       P[0][1] * (P[1][0] * P[2][2] - P[1][2] * P[2][0]) +
                       P[0][2] * (P[1][0] * P[2][1] - P[1][1] * P[2][0]);
    S.Volume += Flipped[T] ? -Det : Det;
    S.Magnitude += std::fabs(Det);
  }
  Result.Reversed.assign(Triangles.size(), false);
  for (size_t T = 0; T < Triangles.size(); ++T) {
    if (Degenerate(T)) continue;
    const TSurface& S = Surface[Root[T]];
    const bool Encloses = std::fabs(S.Volume) > 1e-3 * S.Magnitude;
    // Whether the root faces against the surface's chosen way.
    const bool RootAgainst = Encloses ? S.Volume < 0 : S.Kept < 0;
    Result.Reversed[T] = (Flipped[T] != 0) != RootAgainst;
  }
  return Result;
}
