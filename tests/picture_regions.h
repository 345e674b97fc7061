// Reading what a picture shows: its parts, and the regions of pixels that differ from a background.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

// Whether the red, green or blue of A and B (0xAARRGGBB) lie more than Tolerance apart.
inline bool ColourDiffers(uint32_t A, uint32_t B, int Tolerance) {
  for (int S : {0, 8, 16})
    if (std::abs(int((A >> S) & 0xFF) - int((B >> S) & 0xFF)) > Tolerance) return true;
  return false;
}

// The W x H pixels at (X, Y) of P, a picture Width pixels wide.
inline std::vector<uint32_t> PicturePart(const std::vector<uint32_t>& P, int Width, int X, int Y, int W, int H) {
  std::vector<uint32_t> Part;
  for (int Row = Y; Row < Y + H; ++Row)
    Part.insert(Part.end(), P.begin() + Row * Width + X, P.begin() + Row * Width + X + W);
  return Part;
}

// The regions of P (W x H pixels) whose colour differs from Background's by more than Tolerance, each
// four-connected: the objects that show, where objects stand apart.
inline int PictureRegions(std::vector<uint32_t> P, int W, int H, uint32_t Background, int Tolerance = 0) {
  auto Shows = [&](uint32_t C) { return ColourDiffers(C, Background, Tolerance); };
  int N = 0;
  std::vector<int> Stack;
  for (int Start = 0; Start < W * H; ++Start) {
    if (!Shows(P[size_t(Start)])) continue;
    ++N;
    Stack = {Start};
    P[size_t(Start)] = Background;
    while (!Stack.empty()) {
      const int I = Stack.back();
      Stack.pop_back();
      const int X = I % W, Y = I / W;
      for (const int J : {X > 0 ? I - 1 : -1, X + 1 < W ? I + 1 : -1, Y > 0 ? I - W : -1, Y + 1 < H ? I + W : -1})
        if (J >= 0 && Shows(P[size_t(J)])) {
          P[size_t(J)] = Background;
          Stack.push_back(J);
        }
    }
  }
  return N;
}
