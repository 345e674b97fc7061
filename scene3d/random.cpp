#include "scene3d/random.h"

#include <random>

namespace {

constexpr uint32_t DefaultSeed = 5489u;

std::mt19937& Generator() {
  static std::mt19937 G(DefaultSeed);
  return G;
}

}  // namespace

uint32_t Random3D(uint32_t Range) {
  // The product keeps the whole range and the same result on every platform (the library's
  // distributions do not promise that).
  return static_cast<uint32_t>((static_cast<uint64_t>(Generator()()) * Range) >> 32);
}

float RandomFloat3D() {
  // 24 bits fill a float's mantissa exactly, so the result never rounds up to 1.
  return static_cast<float>(Generator()() >> 8) * (1.0f / 16777216.0f);
}

void RandSeed3D(uint32_t Seed) { Generator().seed(Seed); }
