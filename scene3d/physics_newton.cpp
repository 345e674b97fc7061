/*
 * Implements the physics interface on the Newton library through the function table NewtonApi.
 * Each object keeps a reference on the loaded library and owns up to two worlds, one for
 * camera-projection objects and one for screen-projection objects. A world is created and sized
 * when its first body is built. Bodies that are given back are parked far away, kept in
 * FPendingBodies and FPendingSet, and destroyed only after the next UpdateWorld step. Collision
 * queries fill file-level arrays through callbacks that have no context, copy the result and then
 * fire DoCollision on each body that really touches.
 */
#include "scene3d/physics_newton.h"

#include <algorithm>
#include <cmath>

#include "scene3d/newton_intf.h"
#include "scene3d/visual_object3d.h"

// Matrices are passed to the library as a pointer to m00, which only works when the matrix is
// exactly 16 floats.
static_assert(sizeof(TolMatrix) == 16 * sizeof(float), "the library reads a matrix as 16 floats");

namespace {

struct TWorldSetup {
  TolVector Min, Max;
  TolVector Gravity;
  float FreezeSpeed2, FreezeOmega2;
};
// The camera world is a ±1000 cube with gravity of -8.9 along Z. The screen world spans -1000 to
// 2000 in X and Y but only -10 to 10 in Z, with gravity of +49 along Y.
constexpr TWorldSetup CameraWorldSetup{{-1000, -1000, -1000, 1}, {1000, 1000, 1000, 1}, {0, 0, -8.9f, 1}, 0.05f, 0.05f};
constexpr TWorldSetup ScreenWorldSetup{{-1000, -1000, -10, 1}, {2000, 2000, 10, 1}, {0, 49, 0, 1}, 1, 1};
constexpr int FreezeFrames = 5;
// These settings are applied unchanged to every world that CreateWorld makes.
constexpr int SolverModel = 8, PlatformArchitecture = 2, FrictionModel = 1;
constexpr TolVector ScreenUpVector{0, 0, 1, 1};
// Far outside both worlds: a parked body no longer moves or touches anything.
constexpr float ParkingPosition = 16777215;
// A body closer to the centre than this on every axis gets no radial push, because the direction
// from the centre to it cannot be normalised.
constexpr float RadialSkipDistance = 1e-10f;

// Counts the live TolNewtonPhysics objects. The library is loaded when the count goes from 0 to 1
// and freed when it falls back to 0.
int RefCount = 0;

// Filled by the library's iteration callbacks, which carry no context.
std::vector<TolPhysicsHandle> CollectedBodies;
std::vector<TolPhysicsHandle> CollectedContactBodies;
// AddRadialImpulse sets these two values just before the iteration, and RadialImpulseCallback
// reads them.
TolVector RadialCentre{};
float RadialStrength = 0;

NewtonWorld* AsWorld(TolPhysicsHandle H) { return reinterpret_cast<NewtonWorld*>(H); }
NewtonBody* AsBody(TolPhysicsHandle H) { return reinterpret_cast<NewtonBody*>(H); }
TolPhysicsHandle Handle(const void* P) { return reinterpret_cast<TolPhysicsHandle>(P); }
// Screen-projection objects use the screen setup, and every other object uses the camera setup.
const TWorldSetup& SetupOf(const TolVisualObject* Object) {
  return Object->Projection() == olProjectionScreen ? ScreenWorldSetup : CameraWorldSetup;
}
// A matrix the library takes: finite and within its coordinates' range (false for NaN too).
bool UsableMatrix(const TolMatrix& M) {
  // A NaN fails the comparison, so a matrix that holds one is rejected just like one with an
  // out-of-range value.
  const float* F = &M.m00;
  return std::all_of(F, F + 16, [](float V) { return std::fabs(V) <= NEWTON_MAX_COORDINATE; });
}

void PhysicsForceCallback(const NewtonBody* Body) {
  TolMatrix M;
  NewtonApi.NewtonBodyGetMatrix(Body, &M.m00);
  // The force is the gravity of the world the object belongs to. A body without an object gets no
  // force.
  if (auto* Object = static_cast<TolVisualObject*>(NewtonApi.NewtonBodyGetUserData(Body)))
    NewtonApi.NewtonBodySetForce(Body, &SetupOf(Object).Gravity.X);
  NewtonApi.NewtonBodySetMatrix(Body, &M.m00);
}

void CollectBodyCallback(const NewtonBody* Body) { CollectedBodies.push_back(Handle(Body)); }
void CollectContactBodyCallback(const NewtonBody* Body) { CollectedContactBodies.push_back(Handle(Body)); }

void RadialImpulseCallback(const NewtonBody* Body) {
  TolMatrix M;
  NewtonApi.NewtonBodyGetMatrix(Body, &M.m00);
  // The body's position is the translation row of its matrix.
  const TolVector P{M.m30, M.m31, M.m32, 1};
  if (std::fabs(P.X - RadialCentre.X) <= RadialSkipDistance && std::fabs(P.Y - RadialCentre.Y) <= RadialSkipDistance &&
      std::fabs(P.Z - RadialCentre.Z) <= RadialSkipDistance)
    return;
  // Every push has the same strength, whatever the distance. With the centre at the origin, a body
  // at (3, 4, 0) gets (0.6, 0.8, 0) × Strength.
  TolVector Push = VectorScale3D(VectorNormalize3D(VectorSubtract3D(P, RadialCentre)), RadialStrength);
  NewtonApi.NewtonAddBodyImpulse(Body, &Push.X, &P.X);
}

}  // namespace

int NewtonLibraryRefCount() { return RefCount; }

TolNewtonPhysics::TolNewtonPhysics(IolScene* AScene) : TolPhysics(AScene) {
  // Only the first instance loads the library; later ones only raise the count.
  if (RefCount == 0) LoadNewtonLibrary();
  ++RefCount;
  // The library counts as usable only when its entry point NewtonCreate was found. Every method
  // checks this flag first.
  FLibraryLoaded = NewtonApi.NewtonCreate != nullptr;
}

TolNewtonPhysics::~TolNewtonPhysics() {
  // A world takes its bodies with it; nothing of them may outlive the library.
  if (FLibraryLoaded) {
    if (FCameraWorld) NewtonApi.NewtonDestroy(AsWorld(FCameraWorld));
    if (FScreenWorld) NewtonApi.NewtonDestroy(AsWorld(FScreenWorld));
  }
  // The worlds are destroyed before the count drops, so the library is still loaded while they go.
  if (--RefCount == 0) FreeNewtonLibrary();
}

TolPhysicsHandle TolNewtonPhysics::CreateWorld() {
  if (!FLibraryLoaded) return 0;
  NewtonWorld* World = NewtonApi.NewtonCreate(nullptr, nullptr);
  NewtonApi.NewtonSetSolverModel(World, SolverModel);
  NewtonApi.NewtonSetPlatformArchitecture(World, PlatformArchitecture);
  NewtonApi.NewtonSetFrictionModel(World, FrictionModel);
  return Handle(World);
}

void TolNewtonPhysics::DestroyWorld(TolPhysicsHandle World) {
  if (!FLibraryLoaded || !World) return;
  NewtonApi.NewtonDestroy(AsWorld(World));
  // The bodies of the destroyed world are removed from the set of bodies made here.
  std::erase_if(FBodies, [&](TolPhysicsHandle B) { return Handle(NewtonApi.NewtonBodyGetWorld(AsBody(B))) == World; });
  if (World == FCameraWorld) FCameraWorld = 0;
  if (World == FScreenWorld) FScreenWorld = 0;
}

TolPhysicsHandle TolNewtonPhysics::GetWorld(TolVisualObject* Object) {
  if (!FLibraryLoaded) return 0;
  const bool Screen = Object->Projection() == olProjectionScreen;
  // The reference points into the matching member, so a world made here is remembered for the next
  // object with the same projection.
  TolPhysicsHandle& World = Screen ? FScreenWorld : FCameraWorld;
  if (!World) {
    World = CreateWorld();
    const TWorldSetup& S = SetupOf(Object);
    NewtonApi.NewtonSetWorldSize(AsWorld(World), &S.Min.X, &S.Max.X);
  }
  return World;
}

template <class MakeShape>
TolPhysicsHandle TolNewtonPhysics::CreateShapedBody(TolVisualObject* Object, const TolVector& Size,
                                                     MakeShape&& Make) {
  // No body is made without the library, without an object, or for an object that already has a
  // body.
  if (!FLibraryLoaded || !Object || Object->Body() != 0) return 0;
  // The library would place a body with a matrix it ignores at the origin; such an object gets none.
  const TolMatrix Matrix = Object->GetAbsoluteMatrix();
  if (!UsableMatrix(Matrix)) return 0;
  NewtonWorld* World = AsWorld(GetWorld(Object));
  NewtonCollision* Shape = Make(World);
  if (!Shape) return 0;
  NewtonBody* Body = NewtonApi.NewtonCreateBody(World, Shape);
  // The object is stored as the body's user data; GetObjectFromBody and the force callback read it
  // back from there.
  NewtonApi.NewtonBodySetUserData(Body, Object);
  SetBodyMatrix(Handle(Body), Matrix);
  // A mass of 0 makes the body fixed: it takes part in collisions but is never moved.
  const float Mass = Object->Dynamic() ? 1 : 0;
  NewtonApi.NewtonBodySetMassMatrix(Body, Mass, Mass * Size.Z, Mass * Size.Y, Mass * 10);
  if (Object->Dynamic()) {
    // The first dynamic body turns stepping on, and from then on UpdateWorld advances its worlds.
    FStepping = true;
    NewtonApi.NewtonBodySetForceAndTorqueCallback(Body, &PhysicsForceCallback);
    NewtonApi.NewtonBodySetAutoFreeze(Body, 1);
    const TWorldSetup& S = SetupOf(Object);
    NewtonApi.NewtonBodySetFreezeTreshold(Body, S.FreezeSpeed2, S.FreezeOmega2, FreezeFrames);
    // Only dynamic bodies in the screen world get an up-vector constraint along Z.
    if (Handle(World) == FScreenWorld) NewtonApi.NewtonConstraintCreateUpVector(World, &ScreenUpVector.X, Body);
  }
  NewtonApi.NewtonReleaseCollision(World, Shape);
  FBodies.insert(Handle(Body));
  return Handle(Body);
}

TolPhysicsHandle TolNewtonPhysics::CreateBox(TolVisualObject* Object, const TolVector& Size) {
  return CreateShapedBody(Object, Size, [&](NewtonWorld* W) {
    return NewtonApi.NewtonCreateBox(W, Size.X, Size.Y, Size.Z, nullptr);
  });
}

TolPhysicsHandle TolNewtonPhysics::CreateSphere(TolVisualObject* Object, const TolVector& Size) {
  return CreateShapedBody(Object, Size, [&](NewtonWorld* W) {
    // The sphere's radii are half the size on each axis: a size of (2, 4, 6) gives radii of 1, 2
    // and 3.
    return NewtonApi.NewtonCreateSphere(W, Size.X / 2, Size.Y / 2, Size.Z / 2, nullptr);
  });
}

TolPhysicsHandle TolNewtonPhysics::CreateCone(TolVisualObject* Object, const TolVector& Size) {
  return CreateShapedBody(Object, Size,
                          [&](NewtonWorld* W) { return NewtonApi.NewtonCreateCone(W, Size.X / 2, Size.Z, nullptr); });
}

TolPhysicsHandle TolNewtonPhysics::CreateCylinder(TolVisualObject* Object, const TolVector& Size) {
  return CreateShapedBody(Object, Size, [&](NewtonWorld* W) {
    return NewtonApi.NewtonCreateCylinder(W, Size.X / 2, Size.Z, nullptr);
  });
}

void TolNewtonPhysics::DestroyBody(TolPhysicsHandle& Body) {
  if (Body == 0) return;
  // A body that is already pending is not queued twice; only the caller's handle is cleared.
  if (!IsPending(Body)) {
    TolMatrix Park = IdentityMatrix3D;
    Park.m30 = Park.m31 = Park.m32 = ParkingPosition;
    // Parking the body keeps it from moving or touching anything until the step after which it is
    // destroyed.
    SetBodyMatrix(Body, Park);
    FPendingBodies.push_back(Body);
    FPendingSet.insert(Body);
  }
  Body = 0;
}

void TolNewtonPhysics::DestroyBodyNow(TolPhysicsHandle Body) {
  // Only bodies made here: a handle from elsewhere is never freed twice.
  if (FBodies.erase(Body) == 0) return;
  NewtonBody* B = AsBody(Body);
  NewtonApi.NewtonDestroyBody(NewtonApi.NewtonBodyGetWorld(B), B);
}

void TolNewtonPhysics::UpdateWorld(TolPhysicsHandle World, float TimeStep) {
  if (!FStepping || !FLibraryLoaded || !World) return;
  NewtonApi.NewtonUpdate(AsWorld(World), TimeStep);
  // Pending bodies are destroyed after the step, in reverse order, newest first. Both containers
  // are then cleared together so that they stay in step.
  for (auto It = FPendingBodies.rbegin(); It != FPendingBodies.rend(); ++It) DestroyBodyNow(*It);
  FPendingBodies.clear();
  FPendingSet.clear();
}

void TolNewtonPhysics::SetBodyMatrix(TolPhysicsHandle Body, const TolMatrix& Matrix) {
  if (FLibraryLoaded && Body) NewtonApi.NewtonBodySetMatrix(AsBody(Body), &Matrix.m00);
}

void TolNewtonPhysics::GetBodyMatrix(TolPhysicsHandle Body, TolMatrix& Matrix) {
  // Without the library or a body, the caller gets the identity matrix.
  Matrix = IdentityMatrix3D;
  if (FLibraryLoaded && Body) NewtonApi.NewtonBodyGetMatrix(AsBody(Body), &Matrix.m00);
}

TolVisualObject* TolNewtonPhysics::GetObjectFromBody(TolPhysicsHandle Body) {
  if (!FLibraryLoaded || !Body) return nullptr;
  return static_cast<TolVisualObject*>(NewtonApi.NewtonBodyGetUserData(AsBody(Body)));
}

std::vector<TolPhysicsHandle> TolNewtonPhysics::Candidates(TolVisualObject* Object, TolCollideList& List,
                                                           bool AddToList) {
  if (!FLibraryLoaded || !Object || Object->Body() == 0 || !Object->Visible()) return {};
  // An object already in List has been tested in this pass and is skipped.
  if (std::find(List.begin(), List.end(), Object) != List.end()) return {};
  if (AddToList) List.push_back(Object);
  // The object enters List before this check, so a pending body is also kept from a second test in
  // the same pass.
  if (IsPending(Object->Body())) return {};
  // Each variant fills its own array, so a contact search does not overwrite an event search that
  // is still running.
  std::vector<TolPhysicsHandle>& Collected = AddToList ? CollectedContactBodies : CollectedBodies;
  TolVector Min{}, Max{};
  NewtonApi.NewtonBodyGetAABB(AsBody(Object->Body()), &Min.X, &Max.X);
  Collected.clear();
  NewtonApi.NewtonWorldForEachBodyInAABBDo(AsWorld(GetWorld(Object)), &Min.X, &Max.X,
                                           AddToList ? &CollectContactBodyCallback : &CollectBodyCallback);
  // A handler run for one contact may test collisions again, which refills the shared array.
  return Collected;
}

bool TolNewtonPhysics::Touch(TolVisualObject* Object, TolPhysicsHandle Own, TolPhysicsHandle Other,
                             TolVector& Point, TolVector& Normal) {
  TolMatrix MA, MB;
  NewtonApi.NewtonBodyGetMatrix(AsBody(Own), &MA.m00);
  NewtonApi.NewtonBodyGetMatrix(AsBody(Other), &MB.m00);
  float Penetration = 0;
  // Only one contact is asked for, and only its point and normal are kept.
  const int N = NewtonApi.NewtonCollisionCollide(AsWorld(GetWorld(Object)), 1,
                                                 NewtonApi.NewtonBodyGetCollision(AsBody(Own)), &MA.m00,
                                                 NewtonApi.NewtonBodyGetCollision(AsBody(Other)), &MB.m00, &Point.X,
                                                 &Normal.X, &Penetration);
  Point.W = 1;
  Normal.W = 1;
  return N > 0;
}

bool TolNewtonPhysics::CollideBody(TolVisualObject* Object, TolCollideList& List) {
  const std::vector<TolPhysicsHandle> Found = Candidates(Object, List, false);
  // When nothing was found, the loop below does not run, so Own is never read.
  const TolPhysicsHandle Own = Found.empty() ? 0 : Object->Body();
  for (TolPhysicsHandle B : Found) {
    // A handler may free objects, this one too: their bodies then wait, and nothing of them is read.
    if (IsPending(Own)) break;
    if (B == Own || IsPending(B)) continue;
    TolVisualObject* Other = GetObjectFromBody(B);
    TolVector Point{}, Normal{};
    if (Other && Other->Visible() && Touch(Object, Own, B, Point, Normal)) Object->DoCollision(Other, Point, Normal);
  }
  return false;
}

bool TolNewtonPhysics::CollideBodyContacts(TolVisualObject* Object, TolCollideList& List) {
  const std::vector<TolPhysicsHandle> Found = Candidates(Object, List, true);
  const TolPhysicsHandle Own = Found.empty() ? 0 : Object->Body();
  for (TolPhysicsHandle B : Found) {
    if (B == Own || IsPending(B)) continue;
    TolVisualObject* Other = GetObjectFromBody(B);
    TolVector Point{}, Normal{};
    // Bodies are tested without any event, and the outcome of Touch is not used.
    if (Other && Other->Visible()) Touch(Object, Own, B, Point, Normal);
  }
  return false;
}

void TolNewtonPhysics::AddImpulse(TolVisualObject* Object, const TolVector& Impulse) {
  if (!FLibraryLoaded || !Object || Object->Body() == 0 || !Object->Visible()) return;
  // The push acts at the object's absolute position.
  const TolVector At = Object->GetAbsolutePosition();
  NewtonApi.NewtonAddBodyImpulse(AsBody(Object->Body()), &Impulse.X, &At.X);
}

void TolNewtonPhysics::AddRadialImpulse(TolPhysicsHandle World, const TolVector& Centre, float Radius,
                                        float Strength) {
  if (!FLibraryLoaded || !World) return;
  // The search uses an axis-aligned cube of half-size Radius. For example, Radius 5 around the
  // origin covers -5 to 5 on each axis.
  const TolVector Min{Centre.X - Radius, Centre.Y - Radius, Centre.Z - Radius, 1};
  const TolVector Max{Centre.X + Radius, Centre.Y + Radius, Centre.Z + Radius, 1};
  RadialCentre = Centre;
  RadialStrength = Strength;
  NewtonApi.NewtonWorldForEachBodyInAABBDo(AsWorld(World), &Min.X, &Max.X, &RadialImpulseCallback);
}

// Loading the module makes Newton the physics class that scenes create.
static void InitializePhysicsNewton() { DefaultPhysicsClass = PhysicsClassOf3D<TolNewtonPhysics>(); }

static void FinalizePhysicsNewton() {
  DefaultPhysicsClass = nullptr;
  // The arrays are replaced by empty ones, which frees their storage when the module goes.
  CollectedContactBodies = {};
  CollectedBodies = {};
}

// Scene3DModule is listed as this module's dependency.
const TModuleInfo PhysicsNewtonModule = {"ol_physics_newton", &InitializePhysicsNewton, &FinalizePhysicsNewton,
                                         {&Scene3DModule}};
