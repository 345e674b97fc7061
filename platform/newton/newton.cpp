// The entry points of newton.h on Bullet: a world is a discrete dynamics world without gravity, a body
// a rigid body whose shape is shared and reference counted. Bullet works with column vectors; our
// matrices are row vectors, so a matrix's first three rows are the columns of Bullet's basis.
#include "platform/newton/newton.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btMultiSphereShape.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#define NEWTON_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr float MaxSubStep = 1.0f / 60;
constexpr int MaxSubSteps = 8;
// The least extent of a shape is not zero: a flat plane still has a side to rest on.
// How far a given inertia component may stray from the shape's own at that mass: the solver turns a
// body whose axes differ by more into NaN.
constexpr float InertiaLatitude = 100;
// How far apart two shapes may be and still count as touching.
constexpr float ContactTolerance = 1e-2f;
constexpr float DefaultFriction = 0.6f;

bool Finite(float V) { return std::isfinite(V); }
bool Finite3(const float* V) { return V && Finite(V[0]) && Finite(V[1]) && Finite(V[2]); }
// False for NaN too.
bool Within(float V, float Limit) { return std::fabs(V) <= Limit; }
bool Within3(const float* V, float Limit) {
  return V && Within(V[0], Limit) && Within(V[1], Limit) && Within(V[2], Limit);
}
bool UsableMatrix(const float* M) {
  if (!M) return false;
  for (int I = 0; I < 16; ++I)
    if (!Within(M[I], NEWTON_MAX_COORDINATE)) return false;
  return true;
}
btVector3 ClampedCorner(const float* V) {
  auto C = [](float X) { return std::clamp(X, -NEWTON_MAX_COORDINATE, NEWTON_MAX_COORDINATE); };
  return btVector3(C(V[0]), C(V[1]), C(V[2]));
}
btVector3 Vec(const float* V) { return btVector3(V[0], V[1], V[2]); }
void Store(const btVector3& V, float* Out) {
  Out[0] = V.x();
  Out[1] = V.y();
  Out[2] = V.z();
}
bool FiniteVector(const btVector3& V) { return Finite(V.x()) && Finite(V.y()) && Finite(V.z()); }
bool FiniteState(const btRigidBody& R) {
  const btTransform& T = R.getWorldTransform();
  const btMatrix3x3& Basis = T.getBasis();
  return FiniteVector(T.getOrigin()) && FiniteVector(Basis[0]) && FiniteVector(Basis[1]) &&
         FiniteVector(Basis[2]) && FiniteVector(R.getLinearVelocity()) && FiniteVector(R.getAngularVelocity());
}
// Every speed a body has stays within the range, whatever pushed it: an impulse far from the centre
// of a light body turns it faster than single precision follows.
void ClampVelocity(btRigidBody& R) {
  auto Clamp = [](btVector3 V) {
    for (int I = 0; I < 3; ++I) V[I] = std::clamp(V[I], -NEWTON_MAX_SPEED, NEWTON_MAX_SPEED);
    return V;
  };
  R.setLinearVelocity(Clamp(R.getLinearVelocity()));
  R.setAngularVelocity(Clamp(R.getAngularVelocity()));
}

// What is not finite stays so (the caller refuses it); everything else becomes a usable extent.
float Extent(float V) {
  return Finite(V) ? std::clamp(std::fabs(V), NEWTON_MIN_LENGTH, NEWTON_MAX_LENGTH) : V;
}

// The rigid part of a row-vector matrix and the signed lengths of its axes. Skewed axes are made
// orthogonal (X kept, Y made perpendicular to it); a mirrored matrix keeps a negative Z length.
btTransform FromMatrix(const float* M, btVector3& Scale) {
  btVector3 Axis[3];
  const btVector3 Unit[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
  for (int I = 0; I < 3; ++I) {
    // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): I is 0, 1 or 2
    Axis[I] = btVector3(M[I * 4], M[I * 4 + 1], M[I * 4 + 2]);
    Scale[I] = Axis[I].length();
    if (!(Scale[I] > 1e-12f)) {
      Axis[I] = Unit[I];
      Scale[I] = 1;
    }
  }
  const btVector3 OriginalZ = Axis[2];
  btVector3 X = Axis[0].normalized();
  btVector3 Y = Axis[1] - X * X.dot(Axis[1]);
  Y = Y.length2() > 1e-20f ? Y.normalized() : X.cross(btVector3(0, 0, 1)).length2() > 1e-6f
                                                   ? X.cross(btVector3(0, 0, 1)).normalized()
                                                   : X.cross(btVector3(0, 1, 0)).normalized();
  btVector3 Z = X.cross(Y);
  if (Z.dot(OriginalZ) < 0) Scale[2] = -Scale[2];
  btMatrix3x3 Basis(X.x(), Y.x(), Z.x(), X.y(), Y.y(), Z.y(), X.z(), Y.z(), Z.z());
  return btTransform(Basis, btVector3(M[12], M[13], M[14]));
}

void ToMatrix(const btTransform& T, const btVector3& Scale, float* M) {
  const btMatrix3x3& B = T.getBasis();
  for (int I = 0; I < 3; ++I) {
    const btVector3 Axis = B.getColumn(I) * Scale[I];
    M[I * 4] = Axis.x();  // NOLINT(bugprone-implicit-widening-of-multiplication-result): I is 0, 1 or 2
    M[I * 4 + 1] = Axis.y();
    M[I * 4 + 2] = Axis.z();
    M[I * 4 + 3] = 0;
  }
  Store(T.getOrigin(), M + 12);
  M[15] = 1;
}

}  // namespace

struct NewtonCollision {
  std::unique_ptr<btCollisionShape> Shape;
  btVector3 Inertia1;  // the shape's inertia at mass 1
  int RefCount = 1;
};

struct NewtonJoint {
  btVector3 Pin;
};

struct NewtonBody {
  NewtonBody(NewtonWorld* AWorld, NewtonCollision* ACollision)
      : World(AWorld),
        Collision(ACollision),
        Rigid(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, ACollision->Shape.get())) {
    Rigid.setUserPointer(this);
    Rigid.setFriction(DefaultFriction);
  }
  NewtonWorld* World;
  NewtonCollision* Collision;
  btRigidBody Rigid;
  btVector3 Scale{1, 1, 1};
  void* UserData = nullptr;
  NewtonApplyForceAndTorque ForceCallback = nullptr;
  btVector3 Force{0, 0, 0};
  std::unique_ptr<NewtonJoint> Joint;
  bool Outside = false;  // parked outside the world's extents
  size_t Index = 0;      // place in World->Bodies
};

struct NewtonWorld {
  NewtonWorld() { Dynamics.setGravity(btVector3(0, 0, 0)); }
  ~NewtonWorld() {
    while (!Bodies.empty()) DestroyBody(Bodies.back());
    for (NewtonCollision* C : Collisions) delete C;
  }
  void DestroyBody(NewtonBody* B) {
    Dynamics.removeRigidBody(&B->Rigid);
    Bodies.back()->Index = B->Index;
    Bodies[B->Index] = Bodies.back();
    Bodies.pop_back();
    Release(B->Collision);
    delete B;
  }
  void Release(NewtonCollision* C) {
    if (--C->RefCount > 0) return;
    Collisions.erase(C);
    delete C;
  }
  bool Inside(const btVector3& P) const {
    return P.x() >= Min.x() && P.y() >= Min.y() && P.z() >= Min.z() && P.x() <= Max.x() && P.y() <= Max.y() &&
           P.z() <= Max.z();
  }
  // A dynamic body outside the extents stops; one brought back in moves again.
  void CheckBounds(NewtonBody* B) {
    if (B->Rigid.isStaticObject()) return;
    const bool Out = !Inside(B->Rigid.getWorldTransform().getOrigin());
    if (Out == B->Outside) return;
    B->Outside = Out;
    if (Out) {
      B->Rigid.setLinearVelocity(btVector3(0, 0, 0));
      B->Rigid.setAngularVelocity(btVector3(0, 0, 0));
      B->Rigid.forceActivationState(DISABLE_SIMULATION);
    } else {
      B->Rigid.forceActivationState(ACTIVE_TAG);
      B->Rigid.activate(true);
    }
  }

  // The solver computes in single precision, and a heavy body spinning fast while it presses into
  // another overflows it (its turning term solves a system that grows with the cube of inertia times
  // spin): the step leaves the body with an infinite or NaN place, turn or speed. Such a body stays
  // where it was before the step, at rest, and drops its contacts, whose cached points came from the
  // broken state.
  void Settle(NewtonBody* B, const btTransform& Before) {
    btRigidBody& R = B->Rigid;
    if (R.isStaticObject()) return;
    if (!FiniteState(R)) {
      R.setLinearVelocity(btVector3(0, 0, 0));
      R.setAngularVelocity(btVector3(0, 0, 0));
      R.setCenterOfMassTransform(Before);
      Broadphase.getOverlappingPairCache()->cleanProxyFromPairs(R.getBroadphaseHandle(), &Dispatcher);
    }
    ClampVelocity(R);
  }

  // Pools for a few dozen touching pairs, not Bullet's thousands: a world is made in a blink, and more
  // pairs take memory of their own.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo Info;
    Info.m_defaultMaxPersistentManifoldPoolSize = 64;
    Info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return Info;
  }
  btDefaultCollisionConfiguration Config{PoolSizes()};
  btCollisionDispatcher Dispatcher{&Config};
  btDbvtBroadphase Broadphase;
  btSequentialImpulseConstraintSolver Solver;
  btDiscreteDynamicsWorld Dynamics{&Dispatcher, &Broadphase, &Solver, &Config};
  btVector3 Min{-100, -100, -100}, Max{100, 100, 100};
  std::vector<NewtonBody*> Bodies;
  std::unordered_set<NewtonCollision*> Collisions;
  NewtonBody* CallbackBody = nullptr;  // the body whose force callback runs
};

namespace {

NewtonWorld* W(const NewtonWorld* World) { return const_cast<NewtonWorld*>(World); }
NewtonBody* B(const NewtonBody* Body) { return const_cast<NewtonBody*>(Body); }

NewtonCollision* AddShape(const NewtonWorld* World, btCollisionShape* Shape) {
  std::unique_ptr<btCollisionShape> Owned(Shape);
  if (!World) return nullptr;
  auto* C = new NewtonCollision{std::move(Owned), btVector3(0, 0, 0)};
  C->Shape->calculateLocalInertia(1, C->Inertia1);
  W(World)->Collisions.insert(C);
  return C;
}

// Re-enters the body so that the broadphase files it as fixed or moving.
void SetMass(NewtonBody* Body, float Mass, const btVector3& Inertia) {
  btDiscreteDynamicsWorld& D = Body->World->Dynamics;
  D.removeRigidBody(&Body->Rigid);
  Body->Rigid.setMassProps(Mass, Inertia);
  Body->Rigid.updateInertiaTensor();
  if (Mass > 0) {
    Body->Rigid.setCollisionFlags(Body->Rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    Body->Rigid.forceActivationState(ACTIVE_TAG);
  } else {
    Body->Rigid.setCollisionFlags(Body->Rigid.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    Body->Rigid.setLinearVelocity(btVector3(0, 0, 0));
    Body->Rigid.setAngularVelocity(btVector3(0, 0, 0));
  }
  D.addRigidBody(&Body->Rigid);
  Body->Outside = false;
  Body->World->CheckBounds(Body);
}

struct ContactCollector : btCollisionWorld::ContactResultCallback {
  struct Contact {
    btVector3 Point, Normal;
    float Depth;
  };
  btScalar addSingleResult(btManifoldPoint& Cp, const btCollisionObjectWrapper* A, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (Cp.getDistance() > ContactTolerance) return 0;
    // Bullet may hand the pair over swapped; the normal must point from B to A.
    const bool Swapped = A->getCollisionObject() != First;
    const btVector3 Normal = Swapped ? -Cp.m_normalWorldOnB : Cp.m_normalWorldOnB;
    Found.push_back({(Cp.getPositionWorldOnA() + Cp.getPositionWorldOnB()) * 0.5f, Normal,
                     std::max(0.0f, -Cp.getDistance())});
    return 0;
  }
  const btCollisionObject* First = nullptr;
  std::vector<Contact> Found;
};

struct AabbCollector : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* Proxy) override {
    auto* Object = static_cast<btCollisionObject*>(Proxy->m_clientObject);
    if (auto* Body = static_cast<NewtonBody*>(Object->getUserPointer())) Found.push_back(Body);
    return true;
  }
  std::vector<NewtonBody*> Found;
};

}  // namespace

NEWTON_API NewtonWorld* NewtonCreate(NewtonAllocMemory, NewtonFreeMemory) { return new NewtonWorld; }

NEWTON_API void NewtonDestroy(const NewtonWorld* World) { delete W(World); }

NEWTON_API void NewtonUpdate(const NewtonWorld* World, float TimeStep) {
  if (!World || !Finite(TimeStep) || TimeStep <= 0) return;
  NewtonWorld* Wd = W(World);
  // Counted in float first: a long step has more sub-steps than an int holds.
  const int Steps = static_cast<int>(std::clamp(std::ceil(TimeStep / MaxSubStep), 1.0f, float(MaxSubSteps)));
  const float Step = std::min(TimeStep / static_cast<float>(Steps), MaxSubStep);
  std::vector<btTransform> Before;  // where each body was before the sub-step, to fall back on
  for (int S = 0; S < Steps; ++S) {
    // A callback may move or stop its body; the list itself does not change meanwhile.
    for (NewtonBody* Body : Wd->Bodies) {
      btRigidBody& R = Body->Rigid;
      if (R.isStaticObject() || !Body->ForceCallback || !R.isActive() || Body->Outside) continue;
      Body->Force.setZero();
      Wd->CallbackBody = Body;
      Body->ForceCallback(Body);
      Wd->CallbackBody = nullptr;
      R.clearForces();
      R.applyCentralForce(Body->Force);
    }
    Before.resize(Wd->Bodies.size());
    for (NewtonBody* Body : Wd->Bodies) Before[Body->Index] = Body->Rigid.getWorldTransform();
    Wd->Dynamics.stepSimulation(Step, 0);
    for (NewtonBody* Body : Wd->Bodies) {
      Wd->Settle(Body, Before[Body->Index]);
      Wd->CheckBounds(Body);
    }
  }
}

NEWTON_API void NewtonSetSolverModel(const NewtonWorld*, int) {}
NEWTON_API void NewtonSetPlatformArchitecture(const NewtonWorld*, int) {}
NEWTON_API void NewtonSetFrictionModel(const NewtonWorld*, int) {}

NEWTON_API void NewtonSetWorldSize(const NewtonWorld* World, const float* MinPoint, const float* MaxPoint) {
  if (!World || !Finite3(MinPoint) || !Finite3(MaxPoint)) return;
  W(World)->Min = ClampedCorner(MinPoint);
  W(World)->Max = ClampedCorner(MaxPoint);
  for (NewtonBody* Body : W(World)->Bodies) W(World)->CheckBounds(Body);
}

NEWTON_API void NewtonWorldForEachBodyInAABBDo(const NewtonWorld* World, const float* P0, const float* P1,
                                               NewtonBodyIterator Callback) {
  if (!World || !Callback || !Finite3(P0) || !Finite3(P1)) return;
  AabbCollector Collector;
  W(World)->Broadphase.aabbTest(ClampedCorner(P0), ClampedCorner(P1), Collector);
  for (NewtonBody* Body : Collector.Found) Callback(Body);
}

NEWTON_API NewtonCollision* NewtonCreateBox(const NewtonWorld* World, float Dx, float Dy, float Dz, const float*) {
  const btVector3 Half(Extent(Dx) / 2, Extent(Dy) / 2, Extent(Dz) / 2);
  if (!Finite3(&Half[0])) return nullptr;
  return AddShape(World, new btBoxShape(Half));
}

NEWTON_API NewtonCollision* NewtonCreateSphere(const NewtonWorld* World, float RadiusX, float RadiusY,
                                               float RadiusZ, const float*) {
  const btVector3 R(Extent(RadiusX), Extent(RadiusY), Extent(RadiusZ));
  if (!Finite3(&R[0])) return nullptr;
  if (R.x() == R.y() && R.y() == R.z()) return AddShape(World, new btSphereShape(R.x()));
  // An ellipsoid: a unit sphere scaled per axis.
  const btVector3 Centre(0, 0, 0);
  const btScalar One = 1;
  auto* Shape = new btMultiSphereShape(&Centre, &One, 1);
  Shape->setLocalScaling(R);
  return AddShape(World, Shape);
}

NEWTON_API NewtonCollision* NewtonCreateCone(const NewtonWorld* World, float Radius, float Height, const float*) {
  Radius = Extent(Radius);
  Height = Extent(Height);
  if (!Finite(Radius) || !Finite(Height)) return nullptr;
  return AddShape(World, new btConeShapeX(Radius, Height));
}

NEWTON_API NewtonCollision* NewtonCreateCylinder(const NewtonWorld* World, float Radius, float Height,
                                                 const float*) {
  Radius = Extent(Radius);
  Height = Extent(Height);
  if (!Finite(Radius) || !Finite(Height)) return nullptr;
  return AddShape(World, new btCylinderShapeX(btVector3(Height / 2, Radius, Radius)));
}

NEWTON_API void NewtonReleaseCollision(const NewtonWorld* World, const NewtonCollision* Collision) {
  if (World && Collision) W(World)->Release(const_cast<NewtonCollision*>(Collision));
}

NEWTON_API int NewtonCollisionCollide(const NewtonWorld* World, int MaxSize, const NewtonCollision* CollisionA,
                                      const float* MatrixA, const NewtonCollision* CollisionB, const float* MatrixB,
                                      float* Contacts, float* Normals, float* Penetration) {
  if (!World || MaxSize <= 0 || !CollisionA || !CollisionB || !UsableMatrix(MatrixA) || !UsableMatrix(MatrixB))
    return 0;
  btVector3 Unused;
  btCollisionObject A, Bo;
  A.setCollisionShape(CollisionA->Shape.get());
  A.setWorldTransform(FromMatrix(MatrixA, Unused));
  Bo.setCollisionShape(CollisionB->Shape.get());
  Bo.setWorldTransform(FromMatrix(MatrixB, Unused));
  ContactCollector Collector;
  Collector.First = &A;
  W(World)->Dynamics.contactPairTest(&A, &Bo, Collector);
  std::stable_sort(Collector.Found.begin(), Collector.Found.end(),
                   [](const auto& L, const auto& R) { return L.Depth > R.Depth; });
  const int N = std::min(MaxSize, static_cast<int>(Collector.Found.size()));
  for (int I = 0; I < N; ++I) {
    if (Contacts) Store(Collector.Found[I].Point, Contacts + size_t(I) * 3);
    if (Normals) Store(Collector.Found[I].Normal, Normals + size_t(I) * 3);
    if (Penetration) Penetration[I] = Collector.Found[I].Depth;
  }
  return N;
}

NEWTON_API NewtonBody* NewtonCreateBody(const NewtonWorld* World, const NewtonCollision* Collision) {
  if (!World || !Collision) return nullptr;
  auto* C = const_cast<NewtonCollision*>(Collision);
  ++C->RefCount;
  auto* Body = new NewtonBody(W(World), C);
  Body->Index = W(World)->Bodies.size();
  W(World)->Bodies.push_back(Body);
  SetMass(Body, 0, btVector3(0, 0, 0));
  return Body;
}

NEWTON_API void NewtonDestroyBody(const NewtonWorld* World, const NewtonBody* Body) {
  if (!World || !Body || Body->World != World) return;
  W(World)->DestroyBody(B(Body));
}

NEWTON_API void NewtonBodySetUserData(const NewtonBody* Body, void* UserData) {
  if (Body) B(Body)->UserData = UserData;
}

NEWTON_API void* NewtonBodyGetUserData(const NewtonBody* Body) { return Body ? Body->UserData : nullptr; }

NEWTON_API NewtonWorld* NewtonBodyGetWorld(const NewtonBody* Body) { return Body ? Body->World : nullptr; }

NEWTON_API NewtonCollision* NewtonBodyGetCollision(const NewtonBody* Body) {
  return Body ? Body->Collision : nullptr;
}

NEWTON_API void NewtonBodyGetAABB(const NewtonBody* Body, float* P0, float* P1) {
  if (!Body || !P0 || !P1) return;
  btVector3 Min, Max;
  Body->Rigid.getCollisionShape()->getAabb(Body->Rigid.getWorldTransform(), Min, Max);
  Store(Min, P0);
  Store(Max, P1);
}

NEWTON_API void NewtonBodySetMatrix(const NewtonBody* Body, const float* Matrix) {
  if (!Body || !UsableMatrix(Matrix)) return;
  NewtonBody* Bd = B(Body);
  const btTransform T = FromMatrix(Matrix, Bd->Scale);
  Bd->Rigid.setWorldTransform(T);
  Bd->Rigid.setInterpolationWorldTransform(T);
  if (Bd->Rigid.isStaticObject()) {
    Bd->World->Dynamics.updateSingleAabb(&Bd->Rigid);
    return;
  }
  Bd->World->CheckBounds(Bd);
  // A callback that hands its body's matrix back must not keep the body from falling asleep.
  if (!Bd->Outside && Bd != Bd->World->CallbackBody) Bd->Rigid.activate(true);
}

NEWTON_API void NewtonBodyGetMatrix(const NewtonBody* Body, float* Matrix) {
  if (Body && Matrix) ToMatrix(Body->Rigid.getWorldTransform(), Body->Scale, Matrix);
}

NEWTON_API void NewtonBodySetMassMatrix(const NewtonBody* Body, float Mass, float Ixx, float Iyy, float Izz) {
  if (!Body) return;
  Mass = Finite(Mass) && Mass > 0 ? std::clamp(Mass, NEWTON_MIN_MASS, NEWTON_MAX_MASS) : 0;
  btVector3 Inertia(Ixx, Iyy, Izz);
  const btVector3 Own = Body->Collision->Inertia1 * Mass;
  if (!Finite3(&Inertia[0]) || Ixx <= 0 || Iyy <= 0 || Izz <= 0) Inertia = Own;
  for (int I = 0; I < 3; ++I) Inertia[I] = std::clamp(Inertia[I], Own[I] / InertiaLatitude, Own[I] * InertiaLatitude);
  SetMass(B(Body), Mass, Mass > 0 ? Inertia : btVector3(0, 0, 0));
}

NEWTON_API void NewtonBodySetForce(const NewtonBody* Body, const float* Force) {
  if (Body && Within3(Force, NEWTON_MAX_SPEED)) B(Body)->Force = Vec(Force);
}

NEWTON_API void NewtonBodySetForceAndTorqueCallback(const NewtonBody* Body, NewtonApplyForceAndTorque Callback) {
  if (Body) B(Body)->ForceCallback = Callback;
}

NEWTON_API void NewtonBodySetAutoFreeze(const NewtonBody* Body, int State) {
  if (!Body || Body->Rigid.isStaticObject() || Body->Outside) return;
  B(Body)->Rigid.forceActivationState(State ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

NEWTON_API void NewtonBodySetFreezeTreshold(const NewtonBody* Body, float FreezeSpeed2, float FreezeOmega2, int) {
  if (!Body || !Finite(FreezeSpeed2) || !Finite(FreezeOmega2)) return;
  B(Body)->Rigid.setSleepingThresholds(std::sqrt(std::max(FreezeSpeed2, 0.0f)),
                                       std::sqrt(std::max(FreezeOmega2, 0.0f)));
}

NEWTON_API void NewtonAddBodyImpulse(const NewtonBody* Body, const float* PointDeltaVeloc, const float* PointPosit) {
  if (!Body || !Within3(PointDeltaVeloc, NEWTON_MAX_SPEED) || !Within3(PointPosit, NEWTON_MAX_COORDINATE) ||
      Body->Rigid.isStaticObject() || Body->Outside)
    return;
  btRigidBody& R = B(Body)->Rigid;
  const float Mass = 1 / R.getInvMass();
  R.activate(true);
  R.applyImpulse(Vec(PointDeltaVeloc) * Mass, Vec(PointPosit) - R.getCenterOfMassPosition());
  ClampVelocity(R);
}

NEWTON_API NewtonJoint* NewtonConstraintCreateUpVector(const NewtonWorld* World, const float* PinDir,
                                                       const NewtonBody* Body) {
  if (!World || !Body || Body->World != World || !Finite3(PinDir)) return nullptr;
  btVector3 Pin = Vec(PinDir);
  // Brought near unit length first, so that its square neither overflows nor vanishes.
  const float Largest = std::max({std::fabs(Pin.x()), std::fabs(Pin.y()), std::fabs(Pin.z())});
  if (Largest == 0) return nullptr;
  // Divided one by one: the reciprocal of a tiny largest component is infinite.
  Pin = btVector3(Pin.x() / Largest, Pin.y() / Largest, Pin.z() / Largest).normalized();
  NewtonBody* Bd = B(Body);
  Bd->Joint = std::make_unique<NewtonJoint>(NewtonJoint{Pin});
  // Turning is allowed about the pin alone.
  Bd->Rigid.setAngularFactor(btVector3(std::fabs(Pin.x()), std::fabs(Pin.y()), std::fabs(Pin.z())));
  return Bd->Joint.get();
}
