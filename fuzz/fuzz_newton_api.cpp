// The physics library's C entry points driven by a program read from the bytes: worlds, shapes and
// bodies made, moved, pushed, stepped, tested and destroyed in any order with any numbers, the way a
// caller that passes them on unchecked would. Whatever goes in, no call fails the sanitizers, and every
// number the library hands back (matrices, bounding boxes, contacts) is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/newton/newton.h"

namespace {

using fuzz::Require;

constexpr float Inf = std::numeric_limits<float>::infinity();
// Numbers at the edges: around the ranges the library handles, the step limits and what breaks floats.
constexpr float Edges[] = {0,      -0.0f,   1,      -1,      0.5f,    2,       1.0f / 60, 1e-3f,   1e-6f,
                           1e-30f, 1e-45f,  10,     100,     1000,    1e4f,    1e5f,      1e6f,    -1e6f,
                           1e7f,   16777215, 1e8f,  -1e8f,   1e9f,    1e10f,   1e15f,     1e19f,   1e30f,
                           3.6e7f, 3e38f,   -3e38f, std::numeric_limits<float>::max(), Inf, -Inf,
                           std::numeric_limits<float>::quiet_NaN()};

// Reads the input as a stream of instructions. Once the bytes run out, every read gives 0, so the
// last operation still finishes: a zero byte makes Float return Edges[0], which is 0.
class TProgram {
 public:
  TProgram(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  bool Done() const { return FPos >= FSize; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // One byte picks an edge value; a byte with the top bit set is followed by the four bytes of a float.
  float Float() {
    const uint8_t B = Byte();
    // Edges holds 34 values, so byte 35 picks index 1, which is -0.0f, and byte 127 picks index
    // 25, which is 1e19.
    if (!(B & 0x80)) return Edges[B % std::size(Edges)];
    float F = 0;
    // Copies the four bytes into the float's storage in memory order, so any bit pattern can come
    // through, including NaNs and denormals.
    for (int I = 0; I < 4; ++I) reinterpret_cast<uint8_t*>(&F)[I] = Byte();
    return F;
  }
  template <class T>
  T* Pick(const std::vector<T*>& List) {
    // Takes a byte even when the list is empty. The bytes that follow are then read the same way
    // whether or not anything could be picked.
    const uint8_t B = Byte();
    return List.empty() ? nullptr : List[B % List.size()];
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Keeps only the handles that are still live: shapes not yet released and bodies not yet
// destroyed. The operations therefore never pick a handle the program has already given back.
struct TWorld {
  NewtonWorld* World;
  std::vector<NewtonCollision*> Shapes;  // the caller's references
  std::vector<NewtonBody*> Bodies;
};

// What the force callbacks set: read from the program before each step.
float CallbackForce[3];
bool CallbackMovesBody = false;
const std::vector<NewtonBody*>* IteratedBodies = nullptr;

void RequireFinite(const float* V, int Count) {
  for (int I = 0; I < Count; ++I) Require(std::isfinite(V[I]));
}

// Checks that the body's matrix is finite when the library calls back. It then writes the matrix
// back, moved by the force when CallbackMovesBody is set.
void ForceCallback(const NewtonBody* Body) {
  float M[16];
  NewtonBodyGetMatrix(Body, M);
  RequireFinite(M, 16);
  NewtonBodySetForce(Body, CallbackForce);
  if (CallbackMovesBody) {
    M[12] += CallbackForce[0];
    M[13] += CallbackForce[1];
    M[14] += CallbackForce[2];
  }
  NewtonBodySetMatrix(Body, M);
}

void IteratorCallback(const NewtonBody* Body) {
  bool Known = false;
  // Each body the library visits must be one this program made in the world being walked.
  for (NewtonBody* B : *IteratedBodies) Known |= B == Body;
  Require(Known);
}

// A matrix as callers make them: rotation about Z with axis lengths and a translation, or any 16 numbers.
void ReadMatrix(TProgram& P, float* M) {
  // An odd byte gives sixteen raw numbers. An even byte builds a Z rotation with per-axis scale
  // and puts the translation in elements 12 to 14.
  if (P.Byte() & 1) {
    for (int I = 0; I < 16; ++I) M[I] = P.Float();
    return;
  }
  const float Angle = P.Float(), Sx = P.Float(), Sy = P.Float(), Sz = P.Float();
  const float C = std::cos(Angle), S = std::sin(Angle);
  // A braced list evaluates its elements from left to right, so the three trailing Float calls
  // read the X, Y and Z of the translation in that order.
  const float Rows[16] = {C * Sx, S * Sx, 0, 0, -S * Sy, C * Sy, 0, 0, 0, 0, Sz, 0, P.Float(), P.Float(), P.Float(), 1};
  std::memcpy(M, Rows, sizeof(Rows));
}

void ReadVector(TProgram& P, float* V) {
  for (int I = 0; I < 3; ++I) V[I] = P.Float();
}

void Run(TProgram& P, std::vector<TWorld>& Worlds) {
  while (!P.Done()) {
    // The operation is this byte modulo 20. Values 17 to 19 do nothing, but the finite checks
    // below still run after them.
    const uint8_t Op = P.Byte();
    if (Op % 20 == 0) {
      // Keeps at most two worlds alive at once.
      if (Worlds.size() < 2) Worlds.push_back({NewtonCreate(nullptr, nullptr), {}, {}});
      continue;
    }
    if (Worlds.empty()) continue;
    // Takes a world byte and a body byte before the switch for every operation, whether or not the
    // operation uses the body.
    TWorld& W = Worlds[P.Byte() % Worlds.size()];
    NewtonBody* Body = P.Pick(W.Bodies);
    switch (Op % 20) {
      case 1:
        NewtonDestroy(W.World);
        // Finds W's index from its address. W refers into the vector, so nothing uses it after
        // this erase.
        Worlds.erase(Worlds.begin() + (&W - Worlds.data()));
        break;
      case 2: {
        CallbackForce[0] = P.Float();
        CallbackForce[1] = P.Float();
        CallbackForce[2] = P.Float();
        CallbackMovesBody = P.Byte() & 1;
        // The time step comes from the program, so it can be zero, negative, infinite or NaN.
        NewtonUpdate(W.World, P.Float());
        break;
      }
      case 3: {
        float Min[3], Max[3];
        ReadVector(P, Min);
        ReadVector(P, Max);
        NewtonSetWorldSize(W.World, Min, Max);
        break;
      }
      case 4: {
        // Each world holds at most 8 shapes here and at most 16 bodies in case 6, which keeps each
        // run short.
        if (W.Shapes.size() >= 8) break;
        NewtonCollision* Shape = nullptr;
        switch (P.Byte() % 4) {
          case 0: Shape = NewtonCreateBox(W.World, P.Float(), P.Float(), P.Float(), nullptr); break;
          case 1: Shape = NewtonCreateSphere(W.World, P.Float(), P.Float(), P.Float(), nullptr); break;
          case 2: Shape = NewtonCreateCone(W.World, P.Float(), P.Float(), nullptr); break;
          default: Shape = NewtonCreateCylinder(W.World, P.Float(), P.Float(), nullptr); break;
        }
        if (Shape) W.Shapes.push_back(Shape);
        break;
      }
      case 5:
        if (NewtonCollision* Shape = P.Pick(W.Shapes)) {
          NewtonReleaseCollision(W.World, Shape);
          // Drops the released handle from the list so no later operation picks it.
          std::erase(W.Shapes, Shape);
        }
        break;
      case 6:
        if (NewtonCollision* Shape = P.Pick(W.Shapes); Shape && W.Bodies.size() < 16) {
          NewtonBody* B = NewtonCreateBody(W.World, Shape);
          Require(B && NewtonBodyGetWorld(B) == W.World && NewtonBodyGetCollision(B) == Shape);
          // The body becomes its own user data, so the check after each operation can see that the
          // value survives.
          NewtonBodySetUserData(B, B);
          W.Bodies.push_back(B);
        }
        break;
      case 7:
        if (Body) {
          NewtonDestroyBody(W.World, Body);
          std::erase(W.Bodies, Body);
        }
        break;
      case 8:
        if (Body) {
          float M[16];
          ReadMatrix(P, M);
          NewtonBodySetMatrix(Body, M);
        }
        break;
      case 9:
        if (Body) NewtonBodySetMassMatrix(Body, P.Float(), P.Float(), P.Float(), P.Float());
        break;
      case 10:
        // An odd byte installs ForceCallback and an even byte clears it.
        if (Body) NewtonBodySetForceAndTorqueCallback(Body, (P.Byte() & 1) ? &ForceCallback : nullptr);
        break;
      case 11:
        if (Body) NewtonBodySetAutoFreeze(Body, P.Byte() & 1);
        break;
      case 12:
        if (Body) NewtonBodySetFreezeTreshold(Body, P.Float(), P.Float(), P.Byte());
        break;
      case 13:
        if (Body) {
          float Velocity[3], At[3];
          ReadVector(P, Velocity);
          ReadVector(P, At);
          NewtonAddBodyImpulse(Body, Velocity, At);
        }
        break;
      case 14:
        if (Body) {
          float Pin[3];
          ReadVector(P, Pin);
          NewtonConstraintCreateUpVector(W.World, Pin, Body);
        }
        break;
      case 15: {
        float Min[3], Max[3];
        ReadVector(P, Min);
        ReadVector(P, Max);
        // Points the callback at this world's body list just before the walk, because the global
        // may still hold another world's list.
        IteratedBodies = &W.Bodies;
        NewtonWorldForEachBodyInAABBDo(W.World, Min, Max, &IteratorCallback);
        break;
      }
      case 16: {
        // When the world has no shapes, A and B are null.
        NewtonCollision* A = P.Pick(W.Shapes);
        NewtonCollision* B = P.Pick(W.Shapes);
        float MA[16], MB[16];
        ReadMatrix(P, MA);
        ReadMatrix(P, MB);
        float Contacts[3 * 4], Normals[3 * 4], Depth[4];
        // Max ranges from 0 to 4, which fits the four-entry output arrays.
        const int Max = P.Byte() % 5;
        const int N = NewtonCollisionCollide(W.World, Max, A, MA, B, MB, Contacts, Normals, Depth);
        Require(N >= 0 && N <= Max);
        // Only the first N entries are checked, since only those are filled in.
        RequireFinite(Contacts, 3 * N);
        RequireFinite(Normals, 3 * N);
        RequireFinite(Depth, N);
        break;
      }
      default:
        break;
    }
    // Whatever happened, every body reads back finite.
    for (TWorld& Each : Worlds)
      for (NewtonBody* B : Each.Bodies) {
        float M[16], Min[3], Max[3];
        NewtonBodyGetMatrix(B, M);
        RequireFinite(M, 16);
        NewtonBodyGetAABB(B, Min, Max);
        RequireFinite(Min, 3);
        RequireFinite(Max, 3);
        // A bounding box must have each minimum no greater than its maximum.
        Require(Min[0] <= Max[0] && Min[1] <= Max[1] && Min[2] <= Max[2]);
        Require(NewtonBodyGetUserData(B) == B);
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TProgram P(Data, Size);
  std::vector<TWorld> Worlds;
  Run(P, Worlds);
  // Destroys the worlds still alive at the end. The globals keep their values into the next input,
  // but they are assigned before they are used.
  for (TWorld& W : Worlds) NewtonDestroy(W.World);
  return 0;
}
