#include "scene3d/physics_newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fake_scene3d.h"
#include "scene3d/newton_intf.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"

namespace {

// Shapes that keep a body handle made for them by the test, as an object's own body operations do.
class TBodyCube : public TolCube {
  DECLARE_CLASS(TBodyCube, TolCube)
 public:
  using TolCube::TolCube;
  void TakeBody(TolPhysicsHandle B) { FBody = B; }
};

class TBodySphere : public TolSphere {
  DECLARE_CLASS(TBodySphere, TolSphere)
 public:
  using TolSphere::TolSphere;
  void TakeBody(TolPhysicsHandle B) { FBody = B; }
};

constexpr float Step = 1.0f / 60;
constexpr float CameraGravity = 8.9f;

TolVector Place(const TolMatrix& M) { return TolVector{M.m30, M.m31, M.m32, 1}; }

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetNewtonLibraryFolderForTests(PICTAVO_NEWTON_DIR); }
  void TearDown() override { SetNewtonLibraryFolderForTests(""); }

  TolNewtonPhysics* MakePhysics(IolScene* S) {
    auto* P = Create<TolNewtonPhysics>(S);
    Owned.emplace_back(P);
    return P;
  }
  template <class T>
  T* Shape(TolPoint At, TolPoint Size, bool Dynamic, TolProjection Projection = olProjectionCamera) {
    auto* O = Scene.Add(Create<T>(nullptr));
    O->SetProjection(Projection);
    O->SetWidth(Size.X);
    O->SetHeight(Size.Y);
    O->SetDepth(Size.Z);
    O->Position()->SetPoint(At);
    O->SetDynamic(Dynamic);
    O->SetCollider(!Dynamic);
    return O;
  }
  // A box body of the object's size, kept by the object.
  template <class T>
  TolPhysicsHandle Box(TolNewtonPhysics* P, T* O) {
    const TolPhysicsHandle B = P->CreateBox(O, TolVector{O->Width(), O->Height(), O->Depth(), 1});
    O->TakeBody(B);
    return B;
  }
  template <class T>
  TolPhysicsHandle Sphere(TolNewtonPhysics* P, T* O) {
    const TolPhysicsHandle B = P->CreateSphere(O, TolVector{O->Width(), O->Height(), O->Depth(), 1});
    O->TakeBody(B);
    return B;
  }
  static void Run(TolPhysics* P, TolPhysicsHandle World, int Steps) {
    for (int I = 0; I < Steps; ++I) P->UpdateWorld(World, Step);
  }
  static TolMatrix MatrixOf(TolPhysics* P, TolPhysicsHandle B) {
    TolMatrix M;
    P->GetBodyMatrix(B, M);
    return M;
  }

  TFakeScene3D Scene;
  struct TFree {
    void operator()(TObject* O) const { Free(O); }
  };
  // Freed before the scene's objects, as a scene frees its physics object after its roots.
  std::vector<std::unique_ptr<TObject, TFree>> Owned;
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
    TolNewtonPhysics* P = MakePhysics(&Scene);
    EXPECT_FALSE(P->LibraryLoaded());
    auto* Cube = Shape<TBodyCube>({0, 0, 5}, {1, 1, 1}, true);
    EXPECT_EQ(Box(P, Cube), 0);
    EXPECT_EQ(P->CreateWorld(), 0);
    EXPECT_EQ(P->GetWorld(Cube), 0);
    EXPECT_EQ(MatrixOf(P, 1234), IdentityMatrix3D);
    EXPECT_EQ(P->GetObjectFromBody(1234), nullptr);
    P->UpdateWorld(0, Step);
    P->AddRadialImpulse(0, TolVector{}, 1, 1);
    TolCollideList L;
    EXPECT_FALSE(P->CollideBody(Cube, L));
    Owned.clear();
    EXPECT_FALSE(NewtonLibraryLoaded());
  }
  std::filesystem::remove_all(Empty);
}

TEST_F(PhysicsTest, ALibraryWithoutItsFirstEntryPointLeavesPhysicsOff) {
  SetNewtonLibraryFolderForTests(PICTAVO_NEWTON_STUB_DIR);
  TolNewtonPhysics* P = MakePhysics(&Scene);
  EXPECT_TRUE(NewtonLibraryLoaded());
  EXPECT_FALSE(P->LibraryLoaded());
  EXPECT_EQ(Box(P, Shape<TBodyCube>({0, 0, 0}, {1, 1, 1}, true)), 0);
}

TEST_F(PhysicsTest, ScenesShareOneLoadedLibrary) {
  TFakeScene3D Other;
  auto* First = MakePhysics(&Scene);
  auto* Second = Create<TolNewtonPhysics>(&Other);
  EXPECT_TRUE(First->LibraryLoaded());
  EXPECT_TRUE(Second->LibraryLoaded());
  EXPECT_EQ(NewtonLibraryRefCount(), 2);
  Owned.clear();
  EXPECT_TRUE(NewtonLibraryLoaded());
  Free(Second);
  EXPECT_EQ(NewtonLibraryRefCount(), 0);
  EXPECT_FALSE(NewtonLibraryLoaded());
  EXPECT_EQ(NewtonApi.NewtonCreate, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Simulation

TEST_F(PhysicsTest, ADroppedCubeFallsUnderGravityAndComesToRestOnAFixedFloor) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* Floor = Shape<TBodyCube>({0, 0, -0.5f}, {20, 20, 1}, false);
  auto* Cube = Shape<TBodyCube>({0, 0, 5}, {1, 1, 1}, true);
  ASSERT_NE(Box(P, Floor), 0);
  ASSERT_NE(Box(P, Cube), 0);
  EXPECT_TRUE(P->Stepping());
  EXPECT_EQ(P->GetObjectFromBody(Cube->Body()), Cube);
  const TolPhysicsHandle World = P->CameraWorld();
  ASSERT_NE(World, 0);
  EXPECT_EQ(P->ScreenWorld(), 0);

  // Half a second of free fall in 1/60 s steps: z0 - g h^2 k (k + 1) / 2 with k = 30 (each step's
  // velocity moves the body in that same step).
  Run(P, World, 30);
  EXPECT_NEAR(Place(MatrixOf(P, Cube->Body())).Z, 5 - CameraGravity * Step * Step * 30 * 31 / 2, 0.01f);
  EXPECT_NEAR(Place(MatrixOf(P, Cube->Body())).X, 0, 1e-4f);

  // Resting: its centre half its height above the floor's top, the floor unmoved.
  Run(P, World, 300);
  const TolVector Rest = Place(MatrixOf(P, Cube->Body()));
  EXPECT_NEAR(Rest.Z, 0.5f, 0.03f);
  Run(P, World, 60);
  EXPECT_NEAR(Place(MatrixOf(P, Cube->Body())).Z, Rest.Z, 1e-3f);
  EXPECT_EQ(Place(MatrixOf(P, Floor->Body())).Z, -0.5f);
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
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* Floor = Shape<TBodyCube>({0, 0, -0.5f}, {20, 20, 1}, false);
  auto* Cube = Shape<TBodyCube>({0, 0, 1}, {1, 1, 1}, true);
  ASSERT_NE(Box(P, Floor), 0);
  ASSERT_NE(Box(P, Cube), 0);
  // The binding's own callback, counted: it hands the matrix back, as the binding's does.
  NewtonApi.NewtonBodySetForceAndTorqueCallback(reinterpret_cast<NewtonBody*>(Cube->Body()), &CountingGravity);
  Callbacks = 0;
  Run(P, P->CameraWorld(), 600);
  const int Asleep = Callbacks;
  EXPECT_GT(Asleep, 0);
  EXPECT_LT(Asleep, 600);
  Run(P, P->CameraWorld(), 60);
  EXPECT_EQ(Callbacks, Asleep);
  // Lifted by a new matrix, it wakes and falls again.
  TolMatrix M = MatrixOf(P, Cube->Body());
  M.m32 = 3;
  P->SetBodyMatrix(Cube->Body(), M);
  Run(P, P->CameraWorld(), 30);
  EXPECT_EQ(Callbacks, Asleep + 30);
  EXPECT_LT(Place(MatrixOf(P, Cube->Body())).Z, 2.5f);
}

TEST_F(PhysicsTest, AScreenBodyFallsDownTheScreenAndStaysUpright) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* Cube = Shape<TBodyCube>({100, 100, 0}, {20, 20, 1}, true, olProjectionScreen);
  Cube->RotateAngle()->SetZ(30);
  ASSERT_NE(Box(P, Cube), 0);
  EXPECT_EQ(P->CameraWorld(), 0);
  ASSERT_NE(P->ScreenWorld(), 0);
  const TolMatrix Start = MatrixOf(P, Cube->Body());
  // A push off the centre, which would tip it over as well as turn it.
  const TolVector Push{5, 0, 3, 1}, At{100, 90, 0, 1};
  NewtonApi.NewtonAddBodyImpulse(reinterpret_cast<NewtonBody*>(Cube->Body()), &Push.X, &At.X);
  // One second: screen gravity is 49 pixels per second squared along +Y.
  Run(P, P->ScreenWorld(), 60);
  const TolMatrix End = MatrixOf(P, Cube->Body());
  EXPECT_GT(End.m31, 100 + 20);
  EXPECT_NEAR(End.m30, 105, 0.01f);
  // Its Z axis still points along Z: it has turned, if at all, about Z only.
  EXPECT_NEAR(End.m20, 0, 1e-4f);
  EXPECT_NEAR(End.m21, 0, 1e-4f);
  EXPECT_NEAR(End.m22, Start.m22, 1e-4f);
}

TEST_F(PhysicsTest, TwoSpheresThatMeetReportTheContactToEachOther) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* A = Shape<TBodySphere>({-1.5f, 0, 0}, {1, 1, 1}, true);
  auto* B = Shape<TBodySphere>({1.5f, 0, 0}, {1, 1, 1}, true);
  ASSERT_NE(Sphere(P, A), 0);
  ASSERT_NE(Sphere(P, B), 0);
  struct THit {
    TolVisualObject* Other;
    TolVector Point, Normal;
  };
  std::vector<THit> HitsA, HitsB;
  A->OnCollision = [&](TObject*, TolVisualObject* O, const TolVector& Pt, const TolVector& N) { HitsA.push_back({O, Pt, N}); };
  B->OnCollision = [&](TObject*, TolVisualObject* O, const TolVector& Pt, const TolVector& N) { HitsB.push_back({O, Pt, N}); };
  auto Track = [&] {
    TolCollideList LA, LB;
    EXPECT_FALSE(P->CollideBody(A, LA));
    EXPECT_FALSE(P->CollideBody(B, LB));
    EXPECT_TRUE(LA.empty());
  };
  Track();
  EXPECT_TRUE(HitsA.empty());
  EXPECT_TRUE(HitsB.empty());

  // Towards each other at 2 units a second, in a world where they fall side by side.
  P->AddImpulse(A, TolVector{2, 0, 0, 1});
  P->AddImpulse(B, TolVector{-2, 0, 0, 1});
  const TolPhysicsHandle World = P->CameraWorld();
  for (int I = 0; I < 60 && HitsA.empty(); ++I) {
    P->UpdateWorld(World, Step);
    Track();
  }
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
  TolNewtonPhysics* P = MakePhysics(&Scene);
  // All four fall along -Z; the checks read the axes that gravity leaves alone.
  auto* Centre = Shape<TBodyCube>({0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* Near = Shape<TBodyCube>({1, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* Far = Shape<TBodyCube>({0, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* Outside = Shape<TBodyCube>({6, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  for (TBodyCube* C : {Centre, Near, Far, Outside}) ASSERT_NE(Box(P, C), 0);
  const TolPhysicsHandle World = P->CameraWorld();

  P->AddRadialImpulse(World, TolVector{0, 0, 0, 1}, 4, 2);
  P->UpdateWorld(World, 0.1f);
  // Away from the centre with one speed, whatever the distance; the body at the centre and the
  // one outside the cube stay where they were (but for their fall).
  EXPECT_NEAR(Place(MatrixOf(P, Centre->Body())).X, 0, 1e-4f);
  EXPECT_NEAR(Place(MatrixOf(P, Near->Body())).X, 1.2f, 0.01f);
  EXPECT_NEAR(Place(MatrixOf(P, Far->Body())).Y, 3.2f, 0.01f);
  EXPECT_NEAR(Place(MatrixOf(P, Outside->Body())).X, 6, 1e-4f);

  // A plain impulse changes the velocity of the object's body at its position.
  P->AddImpulse(Outside, TolVector{-1, 0, 0, 1});
  Run(P, World, 30);
  EXPECT_NEAR(Place(MatrixOf(P, Outside->Body())).X, 5.5f, 0.01f);
  // A hidden object is not pushed.
  Near->SetVisible(false);
  const float NearX = Place(MatrixOf(P, Near->Body())).X;
  P->AddImpulse(Near, TolVector{-100, 0, 0, 1});
  P->UpdateWorld(World, Step);
  EXPECT_NEAR(Place(MatrixOf(P, Near->Body())).X, NearX + 2 * Step, 0.01f);
}

TEST_F(PhysicsTest, ABodyGivenBackDuringACollisionEventIsParkedAndDestroyedAfterTheStep) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* Floor = Shape<TBodyCube>({0, 0, -0.5f}, {20, 20, 1}, false);
  auto* Cube = Shape<TBodyCube>({0, 0, 0.45f}, {1, 1, 1}, true);
  auto* Other = Shape<TBodyCube>({0.9f, 0, 0.45f}, {1, 1, 1}, true);
  for (TBodyCube* C : {Floor, Cube, Other}) ASSERT_NE(Box(P, C), 0);
  const TolPhysicsHandle CubeBody = Cube->Body();
  int Events = 0;
  // The cube touches the floor and the other cube; the handler gives its own body back at the
  // first contact, and the search stops there.
  Cube->OnCollision = [&](TObject*, TolVisualObject*, const TolVector&, const TolVector&) {
    ++Events;
    TolPhysicsHandle H = Cube->Body();
    P->DestroyBody(H);
    EXPECT_EQ(H, 0);
    Cube->TakeBody(0);
  };
  TolCollideList L;
  P->CollideBody(Cube, L);
  EXPECT_EQ(Events, 1);
  ASSERT_EQ(P->PendingBodies().size(), 1u);
  EXPECT_EQ(P->PendingBodies()[0], CubeBody);
  EXPECT_EQ(P->BodyCount(), 3u);
  EXPECT_EQ(Place(MatrixOf(P, P->PendingBodies()[0])).X, 16777215);

  // Giving back a waiting body again only clears the handle.
  TolPhysicsHandle Again = P->PendingBodies()[0];
  P->DestroyBody(Again);
  EXPECT_EQ(Again, 0);
  EXPECT_EQ(P->PendingBodies().size(), 1u);

  P->UpdateWorld(P->CameraWorld(), Step);
  EXPECT_TRUE(P->PendingBodies().empty());
  EXPECT_EQ(P->BodyCount(), 2u);
  EXPECT_EQ(P->GetObjectFromBody(Other->Body()), Other);
}

TEST_F(PhysicsTest, CollidersAloneNeverStepAndKeepGivenBackBodiesParked) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* A = Shape<TBodyCube>({0, 0, 0}, {1, 1, 1}, false);
  auto* B = Shape<TBodyCube>({5, 0, 0}, {1, 1, 1}, false);
  ASSERT_NE(Box(P, A), 0);
  ASSERT_NE(Box(P, B), 0);
  // A second body for an object that has one: none.
  EXPECT_EQ(P->CreateBox(A, TolVector{1, 1, 1, 1}), 0);
  TolPhysicsHandle H = B->Body();
  B->TakeBody(0);
  P->DestroyBody(H);
  P->UpdateWorld(P->CameraWorld(), Step);
  EXPECT_FALSE(P->Stepping());
  EXPECT_EQ(P->PendingBodies().size(), 1u);
  EXPECT_EQ(P->BodyCount(), 2u);

  ASSERT_NE(Box(P, Shape<TBodyCube>({0, 0, 9}, {1, 1, 1}, true)), 0);
  P->UpdateWorld(P->CameraWorld(), Step);
  EXPECT_TRUE(P->PendingBodies().empty());
  EXPECT_EQ(P->BodyCount(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Bad input never reaches the simulation

TEST_F(PhysicsTest, BrokenSizesAndMatricesMakeNoBodyOrAUsableOne) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float Inf = std::numeric_limits<float>::infinity();
  auto* Broken = Shape<TBodyCube>({0, 0, 0}, {1, 1, 1}, true);
  Broken->Position()->SetX(NaN);
  EXPECT_EQ(Box(P, Broken), 0);
  auto* NoSize = Shape<TBodyCube>({0, 0, 0}, {1, 1, 1}, true);
  EXPECT_EQ(P->CreateBox(NoSize, TolVector{NaN, 1, 1, 1}), 0);
  EXPECT_EQ(P->CreateSphere(NoSize, TolVector{1, Inf, 1, 1}), 0);

  // A flat floor of no thickness and a cube of negative size (mirrored at run time) still collide.
  auto* Floor = Shape<TBodyCube>({0, 0, 0}, {10, 10, 0}, false);
  auto* Cube = Shape<TBodyCube>({0, 0, 2}, {-1, 1, 1}, true);
  ASSERT_NE(Box(P, Floor), 0);
  ASSERT_NE(Box(P, Cube), 0);
  const TolPhysicsHandle World = P->CameraWorld();
  // A non-finite matrix pushed later is ignored.
  TolMatrix Bad = IdentityMatrix3D;
  Bad.m32 = NaN;
  P->SetBodyMatrix(Cube->Body(), Bad);
  EXPECT_EQ(Place(MatrixOf(P, Cube->Body())).Z, 2);
  // One enormous step is cut into short ones: the cube lands instead of tunnelling or exploding.
  for (float Huge : {1000.0f, Inf, NaN, -1.0f}) P->UpdateWorld(World, Huge);
  Run(P, World, 240);
  const TolMatrix M = MatrixOf(P, Cube->Body());
  for (float V : {M.m00, M.m11, M.m22, M.m30, M.m31, M.m32}) EXPECT_TRUE(std::isfinite(V));
  EXPECT_NEAR(M.m32, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, AScaledMatrixComesBackWithItsScale) {
  TolNewtonPhysics* P = MakePhysics(&Scene);
  auto* Cube = Shape<TBodyCube>({1, 2, 3}, {1, 1, 1}, false);
  Cube->Scale()->SetPoint(MakePoint3D(2, 3, -1));
  Cube->RotateAngle()->SetZ(90);
  ASSERT_NE(Box(P, Cube), 0);
  const TolMatrix Given = Cube->GetAbsoluteMatrix();
  const TolMatrix Back = MatrixOf(P, Cube->Body());
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(Back.At(R, C), Given.At(R, C), 1e-5f) << R << "," << C;
}

}  // namespace
