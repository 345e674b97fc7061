// The platform's integer point and rectangle records, shared by the window layer and the 2D library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// The smallest rectangle that holds both.
inline TRect UnionRect(const TRect& A, const TRect& B) {
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

// The parts of R outside C: up to four rectangles, appended.
inline void SubtractRect(const TRect& R, const TRect& C, std::vector<TRect>& Out) {
  if (C.Left >= R.Right || C.Right <= R.Left || C.Top >= R.Bottom || C.Bottom <= R.Top) {
    Out.push_back(R);
    return;
  }
  if (C.Top > R.Top) Out.push_back(TRect{R.Left, R.Top, R.Right, C.Top});
  if (C.Bottom < R.Bottom) Out.push_back(TRect{R.Left, C.Bottom, R.Right, R.Bottom});
  const int32_t T = std::max(R.Top, C.Top), B = std::min(R.Bottom, C.Bottom);
  if (C.Left > R.Left) Out.push_back(TRect{R.Left, T, C.Left, B});
  if (C.Right < R.Right) Out.push_back(TRect{C.Right, T, R.Right, B});
}
