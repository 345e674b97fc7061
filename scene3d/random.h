// The one pseudo-random generator of the 3D library. It starts from a fixed seed, so that a program
// run (and every render of it) is reproducible.
#pragma once

#include <cstdint>

// A value in 0 .. Range - 1; 0 when Range is 0.
uint32_t Random3D(uint32_t Range);
// A value in [0, 1), from the same sequence.
float RandomFloat3D();
// Restarts the sequence.
void RandSeed3D(uint32_t Seed);
