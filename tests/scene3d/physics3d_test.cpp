#include "scene3d/physics_newton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fake_scene3d.h"
#include "scene3d/newton_intf.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"

namespace {

constexpr float Step = 1.0f / 60;
constexpr float CameraGravity = 8.9f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();


// A scene at run time whose objects build their bodies through the library beside the program.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNewtonLibraryFolderForTests(PICTAVO_NEWTON_DIR);
    DefaultPhysicsClass = PhysicsClassOf3D<TolNewtonPhysics>();
  }
  void TearDown() override {
    DefaultPhysicsClass = nullptr;
    SetNewtonLibraryFolderForTests("");
  }

  // A root of the scene with its size and place; Dynamic or else Collider, which builds its body.
  template <class T = TolCube>
  T* Shape(TolPoint At, TolPoint Size, bool Dynamic, TolProjection Projection = olProjectionCamera,
           TFakeScene3D* In = nullptr) {
    auto* O = (In ? In : &Scene)->Add(Create<T>(nullptr));
    O->SetProjection(Projection);
    O->SetWidth(Size.X);
    O->SetHeight(Size.Y);
    O->SetDepth(Size.Z);
    O->Position()->SetPoint(At);
    if (Dynamic)
      O->SetDynamic(true);
    else
      O->SetCollider(true);
    return O;
  }
  TolNewtonPhysics* Physics() { return static_cast<TolNewtonPhysics*>(Scene.Physics()); }
  void Run(int Frames) {
    for (int I = 0; I < Frames; ++I) Scene.Tick(Step);
  }
  TolMatrix BodyMatrix(const TolVisualObject* O) {
    TolMatrix M;
    Physics()->GetBodyMatrix(O->Body(), M);
    return M;
  }

  TFakeScene3D Scene;
};

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(PhysicsTest, WithoutTheLibraryEverythingRunsAndBodiesStayZero) {
  const std::filesystem::path Empty = std::filesystem::temp_directory_path() / "pictavo_no_newton";
  std::filesystem::create_directories(Empty);
  // The test program's own folder holds no library either, and nothing else is searched.
  for (std::string Folder : {Empty.string(), std::string()}) {
    SCOPED_TRACE(Folder);
    SetNewtonLibraryFolderForTests(Folder);
    TFakeScene3D S;
    auto* Cube = Shape({0, 0, 5}, {1, 1, 1}, true, olProjectionCamera, &S);
    auto* Ball = Shape<TolSphere>({0, 0, 0}, {1, 1, 1}, false, olProjectionCamera, &S);
    Cube->SetColliseTrack(true);
    int Hits = 0;
    Cube->OnCollision = [&](TObject*, TolVisualObject*, const TolVector&, const TolVector&) { ++Hits; };
    auto* P = static_cast<TolNewtonPhysics*>(S.Physics());
    ASSERT_NE(P, nullptr);
    EXPECT_FALSE(P->LibraryLoaded());
    EXPECT_EQ(Cube->Body(), 0);
    EXPECT_EQ(Ball->Body(), 0);
    EXPECT_EQ(P->CreateWorld(), 0);
    TolMatrix M;
    P->GetBodyMatrix(1234, M);
    EXPECT_EQ(M, IdentityMatrix3D);
    EXPECT_EQ(P->GetObjectFromBody(1234), nullptr);
    for (int I = 0; I < 30; ++I) S.Tick(Step);
    P->AddRadialImpulse(0, TolVector{}, 1, 1);
    EXPECT_EQ(Cube->Position()->Z(), 5);
    EXPECT_EQ(Hits, 0);
  }
  EXPECT_FALSE(NewtonLibraryLoaded());
  std::filesystem::remove_all(Empty);
}

TEST_F(PhysicsTest, ALibraryWithoutItsFirstEntryPointLeavesPhysicsOff) {
  SetNewtonLibraryFolderForTests(PICTAVO_NEWTON_STUB_DIR);
  auto* Cube = Shape({0, 0, 0}, {1, 1, 1}, true);
  EXPECT_TRUE(NewtonLibraryLoaded());
  EXPECT_FALSE(Physics()->LibraryLoaded());
  EXPECT_EQ(Cube->Body(), 0);
}

TEST_F(PhysicsTest, ScenesShareOneLoadedLibrary) {
  auto First = std::make_unique<TFakeScene3D>();
  auto Second = std::make_unique<TFakeScene3D>();
  Shape({0, 0, 0}, {1, 1, 1}, false, olProjectionCamera, First.get());
  Shape({0, 0, 0}, {1, 1, 1}, false, olProjectionCamera, Second.get());
  EXPECT_EQ(NewtonLibraryRefCount(), 2);
  First.reset();
  EXPECT_EQ(NewtonLibraryRefCount(), 1);
  EXPECT_TRUE(NewtonLibraryLoaded());
  Second.reset();
  EXPECT_EQ(NewtonLibraryRefCount(), 0);
  EXPECT_FALSE(NewtonLibraryLoaded());
  EXPECT_EQ(NewtonApi.NewtonCreate, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Bodies of objects

TEST_F(PhysicsTest, BodiesFollowCollideAndDynamicAtRunTimeOnly) {
  // A designing scene builds none.
  Scene.Designing = true;
  auto* Cube = Shape({0, 0, 0}, {1, 1, 1}, false);
  EXPECT_EQ(Scene.Physics(), nullptr);
  EXPECT_EQ(Cube->Body(), 0);
  Scene.Designing = false;
  Cube->SetCollider(false);
  Cube->SetCollider(true);
  ASSERT_NE(Cube->Body(), 0);
  EXPECT_EQ(Physics()->GetObjectFromBody(Cube->Body()), Cube);
  EXPECT_FALSE(Physics()->Stepping());
  // A new size replaces the body by one of that size: the old one waits to be destroyed.
  const TolPhysicsHandle Old = Cube->Body();
  Cube->SetWidth(3);
  EXPECT_NE(Cube->Body(), 0);
  EXPECT_EQ(Physics()->PendingBodies(), std::vector<TolPhysicsHandle>{Old});
  TolVector Min, Max;
  NewtonApi.NewtonBodyGetAABB(reinterpret_cast<NewtonBody*>(Cube->Body()), &Min.X, &Max.X);
  EXPECT_NEAR(Max.X - Min.X, 3, 0.1f);
  // Moving a collider moves its body.
  Cube->Position()->SetX(4);
  Cube->GetAbsoluteMatrix();
  EXPECT_EQ(BodyMatrix(Cube).m30, 4);
  // Neither flag: no body. Building again keeps the one there is.
  Cube->SetCollider(false);
  EXPECT_EQ(Cube->Body(), 0);
  Cube->SetDynamic(true);
  const TolPhysicsHandle B = Cube->Body();
  Cube->BuildBodies();
  EXPECT_EQ(Cube->Body(), B);
  // Shaped objects make shaped bodies, the rounded cube a box; a scene invisible at run time keeps
  // the shaped ones only.
  auto* Ball = Shape<TolSphere>({0, 5, 0}, {2, 2, 2}, false);
  NewtonApi.NewtonBodyGetAABB(reinterpret_cast<NewtonBody*>(Ball->Body()), &Min.X, &Max.X);
  EXPECT_NEAR(Max.Z - Min.Z, 2, 0.1f);
  Scene.Invisible = true;
  TolVisualObject* Kept[] = {Shape<TolCylinder>({0, 9, 0}, {1, 1, 1}, false),
                             Shape<TolCone>({0, 12, 0}, {1, 1, 1}, false)};
  auto* Round = Shape<TolRoundCube>({0, 15, 0}, {1, 1, 1}, false);
  for (TolVisualObject* O : Kept) {
    EXPECT_EQ(O->Body(), 0);  // such a scene rebuilds no body on a change
    O->BuildBodies();
    EXPECT_NE(O->Body(), 0);
  }
  Round->BuildBodies();
  EXPECT_EQ(Round->Body(), 0);
}

TEST_F(PhysicsTest, ADroppedCubeFallsUnderGravityAndComesToRestOnAFixedFloor) {
  auto* Floor = Shape({0, 0, -0.5f}, {20, 20, 1}, false);
  auto* Cube = Shape({0, 0, 5}, {1, 1, 1}, true);
  ASSERT_NE(Floor->Body(), 0);
  ASSERT_NE(Cube->Body(), 0);
  EXPECT_TRUE(Physics()->Stepping());
  EXPECT_NE(Physics()->CameraWorld(), 0);
  EXPECT_EQ(Physics()->ScreenWorld(), 0);

  // Half a second of free fall in 1/60 s frames: z0 - g h^2 k (k + 1) / 2 with k = 30 (each step's
  // velocity moves the body in that same step). The object reads its body back at the next tick.
  Run(31);
  EXPECT_NEAR(Cube->Position()->Z(), 5 - CameraGravity * Step * Step * 30 * 31 / 2, 0.01f);
  EXPECT_NEAR(Cube->GetAbsolutePosition().Z, Cube->Position()->Z(), 1e-5f);
  EXPECT_NEAR(Cube->Position()->X(), 0, 1e-4f);

  // Resting: its centre half its height above the floor's top, the floor unmoved.
  Run(300);
  EXPECT_NEAR(Cube->Position()->Z(), 0.5f, 0.03f);
  EXPECT_NEAR(Cube->Position()->X(), 0, 0.01f);
  EXPECT_EQ(Floor->Position()->Z(), -0.5f);
  EXPECT_EQ(BodyMatrix(Floor).m32, -0.5f);
}

TEST_F(PhysicsTest, AChildReadsItsBodyBackInItsParentsFrame) {
  auto* Group = Scene.Add(Create<TolDummy>(nullptr));
  Group->Position()->SetPoint(MakePoint3D(10, 0, 2));
  Group->Scale()->SetPoint(MakePoint3D(2, 2, 2));
  auto* Cube = Create<TolCube>(nullptr);
  Cube->SetParent(Group);
  Cube->Position()->SetPoint(MakePoint3D(1, 0, 0));
  Cube->RotateAngle()->SetZ(30);
  Cube->SetDynamic(true);
  ASSERT_NE(Cube->Body(), 0);
  const TolVector Start = Cube->GetAbsolutePosition();
  EXPECT_NEAR(Start.X, 12, 1e-5f);
  Run(11);
  // Ten steps of fall in the scene: Z drops by g h^2 (1 + ... + 10); the parent's frame halves it.
  const float Drop = CameraGravity * Step * Step * 55;
  EXPECT_NEAR(Cube->GetAbsolutePosition().Z, Start.Z - Drop, 1e-3f);
  EXPECT_NEAR(Cube->GetAbsolutePosition().X, 12, 1e-3f);
  EXPECT_NEAR(Cube->Position()->Z(), -Drop / 2, 1e-3f);
  EXPECT_NEAR(Cube->Position()->X(), 1, 1e-3f);
  // The orientation read back is the object's own, so a later change of Position keeps it.
  const TolMatrix Before = Cube->GetAbsoluteMatrix();
  Cube->Position()->SetX(1.5f);
  const TolMatrix After = Cube->GetAbsoluteMatrix();
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) EXPECT_NEAR(After.At(R, C), Before.At(R, C), 1e-4f);
}

int Callbacks = 0;
void CountingGravity(const NewtonBody* Body) {
  ++Callbacks;
  TolMatrix M;
  NewtonApi.NewtonBodyGetMatrix(Body, &M.m00);
  const TolVector G{0, 0, -CameraGravity, 1};
  NewtonApi.NewtonBodySetForce(Body, &G.X);
  NewtonApi.NewtonBodySetMatrix(Body, &M.m00);
}

TEST_F(PhysicsTest, ABodyAtRestFallsAsleepUntilItIsMoved) {
  Shape({0, 0, -0.5f}, {20, 20, 1}, false);
  auto* Cube = Shape({0, 0, 1}, {1, 1, 1}, true);
  // A callback like the binding's, counted: it hands the matrix back as well.
  NewtonApi.NewtonBodySetForceAndTorqueCallback(reinterpret_cast<NewtonBody*>(Cube->Body()), &CountingGravity);
  Callbacks = 0;
  Run(600);
  const int Asleep = Callbacks;
  EXPECT_GT(Asleep, 0);
  EXPECT_LT(Asleep, 600);
  Run(60);
  EXPECT_EQ(Callbacks, Asleep);
  // Lifted, it wakes and falls again.
  Cube->Position()->SetZ(3);
  Run(30);
  EXPECT_EQ(Callbacks, Asleep + 30);
  EXPECT_LT(Cube->Position()->Z(), 2.5f);
}

TEST_F(PhysicsTest, AScreenBodyFallsDownTheScreenAndStaysUpright) {
  auto* Cube = Shape({100, 100, 0}, {20, 20, 1}, true, olProjectionScreen);
  Cube->RotateAngle()->SetZ(30);
  EXPECT_EQ(Physics()->CameraWorld(), 0);
  ASSERT_NE(Physics()->ScreenWorld(), 0);
  const TolMatrix Start = BodyMatrix(Cube);
  // A push off the centre, which would tip it over as well as turn it.
  const TolVector Push{5, 0, 3, 1}, At{100, 90, 0, 1};
  NewtonApi.NewtonAddBodyImpulse(reinterpret_cast<NewtonBody*>(Cube->Body()), &Push.X, &At.X);
  // One second: screen gravity is 49 pixels per second squared along +Y.
  Run(61);
  const TolMatrix End = Cube->GetAbsoluteMatrix();
  EXPECT_GT(End.m31, 100 + 20);
  EXPECT_NEAR(End.m30, 105, 0.01f);
  // Its Z axis still points along Z: it has turned, if at all, about Z only.
  EXPECT_NEAR(End.m20, 0, 1e-4f);
  EXPECT_NEAR(End.m21, 0, 1e-4f);
  EXPECT_NEAR(End.m22, Start.m22, 1e-4f);
}

TEST_F(PhysicsTest, TwoSpheresThatMeetReportTheContactToEachOther) {
  auto* A = Shape<TolSphere>({-1.5f, 0, 0}, {1, 1, 1}, true);
  auto* B = Shape<TolSphere>({1.5f, 0, 0}, {1, 1, 1}, true);
  struct THit {
    TolVisualObject* Other;
    TolVector Point, Normal;
  };
  std::vector<THit> HitsA, HitsB;
  for (auto [O, Hits] : {std::pair{A, &HitsA}, std::pair{B, &HitsB}}) {
    O->SetColliseTrack(true);
    O->OnCollision = [Hits = Hits](TObject*, TolVisualObject* Other, const TolVector& P, const TolVector& N) {
      Hits->push_back({Other, P, N});
    };
  }
  Run(2);
  EXPECT_TRUE(HitsA.empty());
  EXPECT_TRUE(HitsB.empty());

  // Towards each other at 2 units a second, falling side by side.
  Physics()->AddImpulse(A, TolVector{2, 0, 0, 1});
  Physics()->AddImpulse(B, TolVector{-2, 0, 0, 1});
  for (int I = 0; I < 60 && HitsA.empty(); ++I) Scene.Tick(Step);
  ASSERT_EQ(HitsA.size(), 1u);
  ASSERT_EQ(HitsB.size(), 1u);
  EXPECT_EQ(HitsA[0].Other, B);
  EXPECT_EQ(HitsB[0].Other, A);
  // They meet halfway, whatever height they have fallen to; the normal runs along X.
  EXPECT_NEAR(HitsA[0].Point.X, 0, 0.02f);
  EXPECT_EQ(HitsA[0].Point.W, 1);
  EXPECT_NEAR(std::fabs(HitsA[0].Normal.X), 1, 1e-3f);
  EXPECT_NEAR(HitsA[0].Normal.X, -HitsB[0].Normal.X, 1e-3f);
}

TEST_F(PhysicsTest, ImpulsesPushBodies) {
  // All four fall along -Z; the checks read the axes that gravity leaves alone.
  auto* Centre = Shape({0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* Near = Shape({1, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* Far = Shape({0, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* Outside = Shape({6, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  const TolPhysicsHandle World = Physics()->CameraWorld();

  // Away from the centre with one speed, whatever the distance; the body at the centre and the one
  // outside the cube stay where they were (but for their fall).
  Physics()->AddRadialImpulse(World, TolVector{0, 0, 0, 1}, 4, 2);
  Run(6);
  Scene.Tick(0);
  EXPECT_NEAR(Centre->Position()->X(), 0, 1e-4f);
  EXPECT_NEAR(Near->Position()->X(), 1.2f, 0.01f);
  EXPECT_NEAR(Far->Position()->Y(), 3.2f, 0.01f);
  EXPECT_NEAR(Outside->Position()->X(), 6, 1e-4f);

  // A plain impulse changes the velocity of the object's body at its position.
  Physics()->AddImpulse(Outside, TolVector{-1, 0, 0, 1});
  Run(30);
  Scene.Tick(0);
  EXPECT_NEAR(Outside->Position()->X(), 5.5f, 0.01f);
  // A hidden object is not pushed.
  Near->SetVisible(false);
  const float NearX = Near->Position()->X();
  Physics()->AddImpulse(Near, TolVector{-100, 0, 0, 1});
  Run(1);
  Scene.Tick(0);
  EXPECT_NEAR(Near->Position()->X(), NearX + 2 * Step, 0.01f);
}

TEST_F(PhysicsTest, AnObjectFreedByItsCollisionEventParksItsBodyUntilAfterTheStep) {
  Shape({0, 0, -0.5f}, {20, 20, 1}, false);
  auto* Other = Shape({0.9f, 0, 0.45f}, {1, 1, 1}, false);
  auto* Cube = Shape({0, 0, 0.45f}, {1, 1, 1}, false);
  const TolPhysicsHandle CubeBody = Cube->Body();
  Cube->SetColliseTrack(true);
  int Events = 0;
  // The cube touches the floor and the other cube; its handler frees it at the first contact, and
  // the search stops there.
  Cube->OnCollision = [&](TObject*, TolVisualObject*, const TolVector&, const TolVector&) {
    ++Events;
    Free(Cube);
  };
  Scene.Tick(Step);
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(Scene.Roots.size(), 2u);
  // Parked far away, waiting: with colliders alone the world does not step.
  ASSERT_EQ(Physics()->PendingBodies(), std::vector<TolPhysicsHandle>{CubeBody});
  EXPECT_EQ(Physics()->BodyCount(), 3u);
  TolMatrix Parked;
  Physics()->GetBodyMatrix(CubeBody, Parked);
  EXPECT_EQ(Parked.m30, 16777215);
  // Giving back a waiting body again only clears the handle.
  TolPhysicsHandle Again = CubeBody;
  Physics()->DestroyBody(Again);
  EXPECT_EQ(Again, 0);
  EXPECT_EQ(Physics()->PendingBodies().size(), 1u);

  // The first dynamic body starts the stepping; the step destroys the waiting body.
  Shape({0, 0, 9}, {1, 1, 1}, true);
  Scene.Tick(Step);
  EXPECT_TRUE(Physics()->PendingBodies().empty());
  EXPECT_EQ(Physics()->BodyCount(), 3u);
  EXPECT_EQ(Physics()->GetObjectFromBody(Other->Body()), Other);
}

TEST_F(PhysicsTest, AnObjectThatLeavesItsSceneTakesItsBodyAlong) {
  auto* Group = Scene.Add(Create<TolDummy>(nullptr));
  auto* Cube = Create<TolCube>(nullptr);
  Cube->SetParent(Group);
  Cube->SetDynamic(true);
  const TolPhysicsHandle B = Cube->Body();
  ASSERT_NE(B, 0);
  // Out of the tree: the body goes back, and the object, freed later, leaves nothing naming it.
  Cube->SetParent(nullptr);
  EXPECT_EQ(Cube->Body(), 0);
  EXPECT_EQ(Physics()->PendingBodies(), std::vector<TolPhysicsHandle>{B});
  Free(Cube);
  Run(5);
  EXPECT_EQ(Physics()->BodyCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Bad input never reaches the simulation

TEST_F(PhysicsTest, BrokenSizesAndMatricesMakeNoBodyOrAUsableOne) {
  auto* Broken = Scene.Add(Create<TolCube>(nullptr));
  Broken->Position()->SetX(NaN);
  Broken->SetDynamic(true);
  EXPECT_EQ(Broken->Body(), 0);
  auto* NoSize = Shape({0, 0, 0}, {NaN, 1, 1}, true);
  EXPECT_EQ(NoSize->Body(), 0);
  auto* Endless = Shape<TolSphere>({0, 0, 0}, {1, Inf, 1}, true);
  EXPECT_EQ(Endless->Body(), 0);

  // A flat floor of no thickness and a cube of negative size (mirrored at run time) still collide.
  auto* Floor = Shape({0, 0, 0}, {10, 10, 0}, false);
  auto* Cube = Shape({0, 0, 2}, {-1, 1, 1}, true);
  ASSERT_NE(Floor->Body(), 0);
  ASSERT_NE(Cube->Body(), 0);
  // A non-finite matrix pushed later is ignored.
  TolMatrix Bad = IdentityMatrix3D;
  Bad.m32 = NaN;
  Physics()->SetBodyMatrix(Cube->Body(), Bad);
  EXPECT_EQ(BodyMatrix(Cube).m32, 2);
  // One enormous step is cut into short ones: the cube lands instead of tunnelling or exploding.
  for (float Huge : {1000.0f, Inf, NaN, -1.0f}) Scene.Tick(Huge);
  Run(240);
  const TolMatrix M = Cube->GetAbsoluteMatrix();
  for (float V : {M.m00, M.m11, M.m22, M.m30, M.m31, M.m32}) EXPECT_TRUE(std::isfinite(V));
  EXPECT_NEAR(M.m32, 0.5f, 0.03f);
}

// Numbers that are finite but beyond what single-precision simulation survives, given to the library
// directly: each is clamped or refused, and what comes back is finite.
TEST_F(PhysicsTest, NumbersBeyondTheLibrarysRangeAreClampedOrRefused) {
  const float Huge = 3.4e38f;
  auto* Anchor = Shape({0, 0, 0}, {1, 1, 1}, true);  // loads the library and makes the camera world
  auto* World = reinterpret_cast<NewtonWorld*>(Physics()->CameraWorld());
  ASSERT_NE(World, nullptr);
  auto Finite = [](const float* V, int N) { return std::all_of(V, V + N, [](float F) { return std::isfinite(F); }); };
  auto Body = [&](NewtonCollision* Shape) {
    NewtonBody* B = NewtonApi.NewtonCreateBody(World, Shape);
    NewtonApi.NewtonReleaseCollision(World, Shape);
    return B;
  };

  // A step longer than an int counts sub-steps in is eight of 1/60 s, as any step over 8/60 s is: from
  // rest, a body falls g h^2 k (k + 1) / 2 in k sub-steps of h.
  Scene.Tick(1e8f);
  EXPECT_NEAR(BodyMatrix(Anchor).m32, -CameraGravity * Step * Step * 8 * 9 / 2, 1e-4f);
  for (float Long : {Huge, std::numeric_limits<float>::max()}) Scene.Tick(Long);
  EXPECT_TRUE(std::isfinite(BodyMatrix(Anchor).m32));

  // Shapes beyond the largest length are that length: an ellipsoid's box and a cylinder's contact.
  float Min[3], Max[3];
  NewtonBody* Ellipsoid = Body(NewtonApi.NewtonCreateSphere(World, Huge, 1, 1, nullptr));
  NewtonApi.NewtonBodyGetAABB(Ellipsoid, Min, Max);
  EXPECT_TRUE(Finite(Min, 3) && Finite(Max, 3));
  EXPECT_NEAR(Max[0], NEWTON_MAX_LENGTH, NEWTON_MAX_LENGTH * 1e-3f);
  NewtonCollision* Cylinder = NewtonApi.NewtonCreateCylinder(World, Huge, 1, nullptr);
  NewtonCollision* Box = NewtonApi.NewtonCreateBox(World, 1, 1, 1, nullptr);
  TolMatrix Beside = IdentityMatrix3D;  // across the rim of the largest cylinder
  Beside.m31 = NEWTON_MAX_LENGTH;
  float Point[3], Normal[3], Depth;
  const int Contacts = NewtonApi.NewtonCollisionCollide(World, 1, Cylinder, &IdentityMatrix3D.m00, Box, &Beside.m00,
                                                        Point, Normal, &Depth);
  EXPECT_EQ(Contacts, 1);
  EXPECT_TRUE(Finite(Point, 3) && Finite(Normal, 3) && std::isfinite(Depth));
  NewtonApi.NewtonReleaseCollision(World, Cylinder);
  NewtonApi.NewtonReleaseCollision(World, Box);

  // A matrix with an entry beyond the coordinates' range is ignored as a broken one is.
  NewtonBody* Cube = Body(NewtonApi.NewtonCreateBox(World, 1, 1, 1, nullptr));
  TolMatrix Far = IdentityMatrix3D;
  Far.m00 = 3e38f;
  NewtonApi.NewtonBodySetMatrix(Cube, &Far.m00);
  TolMatrix Back;
  NewtonApi.NewtonBodyGetMatrix(Cube, &Back.m00);
  EXPECT_EQ(Back, IdentityMatrix3D);

  // So an object placed beyond that range gets no body, as one placed at NaN.
  auto* Away = Shape({3e38f, 0, 0}, {1, 1, 1}, true);
  EXPECT_EQ(Away->Body(), 0);
  // And a size from a scene beyond the largest length makes a body of that length.
  auto* Wide = Shape({0, 0, 100}, {Huge, 1, 1}, false);
  ASSERT_NE(Wide->Body(), 0);
  NewtonApi.NewtonBodyGetAABB(reinterpret_cast<NewtonBody*>(Wide->Body()), Min, Max);
  EXPECT_NEAR(Max[0] - Min[0], NEWTON_MAX_LENGTH, NEWTON_MAX_LENGTH * 1e-3f);
}

TEST_F(PhysicsTest, AScaledMatrixComesBackWithItsScale) {
  auto* Cube = Scene.Add(Create<TolCube>(nullptr));
  Cube->Position()->SetPoint(MakePoint3D(1, 2, 3));
  Cube->Scale()->SetPoint(MakePoint3D(2, 3, -1));
  Cube->RotateAngle()->SetZ(90);
  Cube->SetCollider(true);
  ASSERT_NE(Cube->Body(), 0);
  const TolMatrix Given = Cube->GetAbsoluteMatrix();
  const TolMatrix Back = BodyMatrix(Cube);
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(Back.At(R, C), Given.At(R, C), 1e-5f) << R << "," << C;
}

}  // namespace
