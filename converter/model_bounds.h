// Bounds and unit extents shared by the model converters.
#pragma once

#include <cmath>

// Bounds that start from the first point.
struct TModelBox {
  float Min[3] = {0, 0, 0};
  float Max[3] = {0, 0, 0};
  bool Empty = true;

  void Add(float X, float Y, float Z) {
    const float P[3] = {X, Y, Z};
    for (int A = 0; A < 3; ++A) {
      if (Empty || P[A] < Min[A]) Min[A] = P[A];
      if (Empty || P[A] > Max[A]) Max[A] = P[A];
    }
    Empty = false;
  }
};

// Start and size per axis; an axis without extent gets 0.01 so that nothing divides by zero.
struct TModelExtent {
  float Min[3];
  float Size[3];
  float Centre(int A) const { return Min[A] + Size[A] / 2; }
  // Measured from the minimum, so the result stays within -0.5 .. 0.5 despite rounding.
  float Unit(int A, float P) const { return (P - Min[A]) / Size[A] - 0.5f; }
};

inline TModelExtent MeasureModelBox(const TModelBox& B) {
  TModelExtent E;
  for (int A = 0; A < 3; ++A) {
    const float Size = std::fabs(B.Max[A] - B.Min[A]);
    E.Min[A] = B.Min[A];
    E.Size[A] = Size >= 1E-40f ? Size : 0.01f;
  }
  return E;
}
