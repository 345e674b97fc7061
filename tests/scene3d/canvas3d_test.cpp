/*
 * Tests the shared TolCanvas logic through TRecordingCanvas3D, a back end that records each call
 * it receives in Log. TakeLog returns that log and clears it. Its AttachFailure and MakeTextures
 * fields can make back-buffer attachment fail or skip texture creation. OutsideLog collects the
 * calls made while a canvas is destroyed. The tests cover construction defaults, render states
 * that exclude each other within groups, camera and screen pick rays, outlines, the transparent
 * back buffer, and the texture cache that links canvases and bitmaps in both directions. Canvases
 * and bitmaps are held in TOwned, so they are freed at scope end.
 */
#include "scene3d/canvas3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "host/lists.h"
#include "host/sysutils.h"
#include "recording_canvas3d.h"
#include "scene3d/bitmap3d.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

using TLog = std::vector<std::string>;

using TCanvasPtr = TOwned<TRecordingCanvas3D>;
using TBitmapPtr = TOwned<TolBitmap>;

// Creates through the class object with a null window handle and high quality, then hands
// ownership to TOwned.
TCanvasPtr WindowCanvas(int32_t W, int32_t H, bool Transparency = false) {
  TolCanvas* C = CanvasClassOf3D<TRecordingCanvas3D>()->CreateFromWindow(nullptr, W, H, Transparency, olHighQuality);
  return TCanvasPtr(static_cast<TRecordingCanvas3D*>(C));
}

TCanvasPtr BitmapCanvas(TolBitmap* B) {
  return TCanvasPtr(static_cast<TRecordingCanvas3D*>(CanvasClassOf3D<TRecordingCanvas3D>()->CreateFromBitmap(B)));
}

// Compares only X, Y and Z; W is ignored.
void ExpectNear(const TolVector& A, const TolVector& B, float Tol = 1e-4f) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

// Where a scene point lands on the canvas, in pixels, through the given view and projection.
TpxPoint ToPixel(const TolCanvas& C, const TolVector& P, const TolMatrix& ViewProjection) {
  const TolMatrix& M = ViewProjection;
  // Row-vector convention: the point times M, then divided by W, gives device coordinates in
  // -1..1. These map to 0..Width to the right and 0..Height downward. For example, device (0, 0)
  // lands at (Width/2, Height/2), and device Y = 1 lands at pixel row 0.
  const float X = P.X * M.m00 + P.Y * M.m10 + P.Z * M.m20 + M.m30;
  const float Y = P.X * M.m01 + P.Y * M.m11 + P.Z * M.m21 + M.m31;
  const float W = P.X * M.m03 + P.Y * M.m13 + P.Z * M.m23 + M.m33;
  return TpxPoint{(X / W + 1) / 2 * float(C.Width()), (1 - Y / W) / 2 * float(C.Height())};
}

// SetState reaches the back end as a SetProjection call, so expected logs are built under that
// name.
std::string Projected(TolCanvasState S) { return "SetProjection " + TRecordingCanvas3D::Name(S); }

// ---------------------------------------------------------------------------------------------
// Construction

TEST(TolCanvas, WindowAndBitmapCanvasesStartWithTheirTargetsAndNothingInEffect) {
  // The 0 and -3 sides clamp to 1x1. An opaque window canvas has no back buffer and has logged
  // nothing at this point.
  auto Opaque = WindowCanvas(0, -3);
  EXPECT_EQ(Opaque->Width(), 1);
  EXPECT_EQ(Opaque->Height(), 1);
  EXPECT_FALSE(Opaque->Transparency());
  EXPECT_EQ(Opaque->Quality(), olHighQuality);
  EXPECT_EQ(Opaque->Bitmap(), nullptr);
  EXPECT_EQ(Opaque->BufferBits(), nullptr);
  EXPECT_TRUE(Opaque->Log.empty());

  TBitmapPtr B(Create<TolBitmap>(64, 32));
  auto C = BitmapCanvas(B.get());
  EXPECT_EQ(C->Bitmap(), B.get());
  EXPECT_EQ(C->Width(), 64);
  EXPECT_EQ(C->Height(), 32);
  // This bitmap canvas is transparent and low quality, though the window canvas above was made
  // with high quality.
  EXPECT_TRUE(C->Transparency());
  EXPECT_EQ(C->Quality(), olLowQuality);
  EXPECT_EQ(C->BufferBits(), nullptr) << "a bitmap canvas renders into its bitmap, not a back buffer";
  // No state is in effect at the start.
  for (int S = 0; S < CanvasStateCount3D; ++S) EXPECT_FALSE(C->GetState(TolCanvasState(S)));
  EXPECT_EQ(C->Camera(), nullptr);
  EXPECT_EQ(C->ViewMatrix(), IdentityMatrix3D);
  EXPECT_EQ(C->WorldMatrix(), IdentityMatrix3D);
  EXPECT_EQ(C->Material()->DiffuseColor(), 0xFF707070u);
  EXPECT_EQ(C->Font()->Family(), "Tahoma");
}

TEST(TolCanvas, BitmapsMakeTheirCanvasFromTheDefaultClass) {
  // Installs the recording class as the default for this test's scope, so GetCanvas builds one.
  const TScopedGlobal Canvas(DefaultCanvasClass3D, CanvasClassOf3D<TRecordingCanvas3D>());
  // A bitmap on the stack; its destructor must free the canvas it made.
  TolBitmap B(16, 8);
  TolCanvas* C = B.GetCanvas();
  ASSERT_NE(As<TRecordingCanvas3D>(C), nullptr);
  EXPECT_EQ(C->Bitmap(), &B);
  EXPECT_EQ(C->Width(), 16);
  EXPECT_EQ(B.GetCanvas(), C);
}

// ---------------------------------------------------------------------------------------------
// Render states

TEST(TolCanvas, SetStateReachesTheBackEndOncePerChange) {
  // The repeated CullCW is dropped, and so is the CullCW after LightingOff, because lighting is
  // another group and left culling untouched. Only four calls reach the back end.
  auto C = WindowCanvas(10, 10);
  C->SetState(olStateCullCW);
  C->SetState(olStateCullCW);
  C->SetState(olStateCullNone);
  C->SetState(olStateCullCW);
  C->SetState(olStateLightingOff);
  C->SetState(olStateCullCW);
  EXPECT_EQ(C->TakeLog(), (TLog{Projected(olStateCullCW), Projected(olStateCullNone), Projected(olStateCullCW),
                                Projected(olStateLightingOff)}));

  // The three texture modes form one group, so setting one clears the other two.
  C->SetState(olStateTexDisable);
  C->SetState(olStateTexModulate);
  C->SetState(olStateTexReplace);
  EXPECT_TRUE(C->GetState(olStateTexReplace));
  EXPECT_FALSE(C->GetState(olStateTexDisable));
  EXPECT_FALSE(C->GetState(olStateTexModulate));
  EXPECT_TRUE(C->GetState(olStateCullCW)) << "other groups keep their states";
  EXPECT_TRUE(C->GetState(olStateLightingOff));
}

TEST(TolCanvas, EveryStateDisplacesExactlyTheOtherMembersOfItsGroup) {
  // Each inner list is a group of state indices that exclude each other. For each ordered pair, A
  // then B then A again reaches the back end only if B displaced A, which happens only when both
  // share a group. For example, 8 then 10 share {8, 9, 10}, so the second 8 is logged; 0 then 2 do
  // not share a group, so it is not.
  const std::vector<std::vector<int>> Groups = {{0, 1},   {2, 3},   {4, 5},      {6, 7},   {8, 9, 10},
                                                {11, 12}, {13, 14}, {15, 16, 17}, {18, 19}, {20, 21}};
  auto GroupOf = [&](int S) {
    for (size_t G = 0; G < Groups.size(); ++G)
      for (int M : Groups[G])
        if (M == S) return G;
    return Groups.size();
  };
  auto C = WindowCanvas(10, 10);
  for (int A = 0; A < CanvasStateCount3D; ++A)
    for (int B = 0; B < CanvasStateCount3D; ++B) {
      if (A == B) continue;
      // Clears every state, so each pair starts from none set.
      C->ResetScene();
      C->SetState(TolCanvasState(A));
      C->SetState(TolCanvasState(B));
      C->TakeLog();
      C->SetState(TolCanvasState(A));
      const bool Reached = !C->Log.empty();
      EXPECT_EQ(Reached, GroupOf(A) == GroupOf(B)) << "state " << A << " after " << B;
    }
}

// ResetScene clears the states, view, world matrix, lights and material, and only SetMatrix
// reaches the back end. The inverse view keeps its old value. Afterwards, SetState and SetMaterial
// reach the back end as usual.
TEST(TolCanvas, ResetSceneClearsStatesViewLightsAndQuietlyTheMaterial) {
  auto C = WindowCanvas(100, 50);
  // Identity rotation with the fourth row as translation, which puts the camera at Y = -10.
  const TolMatrix Camera = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -10, 0, 1};
  C->SetCameraView(Camera);
  C->SetState(olStateCameraProjection);
  C->SetMatrix(Camera);
  // Lights are only listed, never followed, so stand-ins do.
  int Stand[2];
  C->AddLight(reinterpret_cast<TolLight*>(&Stand[0]));
  C->AddLight(reinterpret_cast<TolLight*>(&Stand[1]));
  ASSERT_EQ(C->Lights().size(), 2u);
  TolMaterial M;
  M.SetBitmap("wood");
  C->SetMaterial(&M);
  // Read before the reset so the check below can show the reset leaves the inverse view as it was.
  const TolMatrix Inverse = C->InvViewMatrix();
  C->TakeLog();

  C->ResetScene();
  EXPECT_EQ(C->TakeLog(), TLog{"SetMatrix"}) << "the material changes without reaching the back end";
  EXPECT_FALSE(C->GetState(olStateCameraProjection));
  EXPECT_EQ(C->ViewMatrix(), IdentityMatrix3D);
  EXPECT_EQ(C->InvViewMatrix(), Inverse);
  EXPECT_EQ(C->WorldMatrix(), IdentityMatrix3D);
  EXPECT_TRUE(C->Lights().empty());
  EXPECT_EQ(C->Material()->DiffuseColor(), 0u);
  EXPECT_EQ(C->Material()->AmbientColor(), 0u);
  EXPECT_EQ(C->Material()->Bitmap(), "");

  C->SetState(olStateCameraProjection);
  C->SetMaterial(&M);
  EXPECT_EQ(C->TakeLog(), (TLog{Projected(olStateCameraProjection), "MaterialChanged"}));
  EXPECT_EQ(C->Material()->Bitmap(), "wood");
}

// The canvas's copy of the material has the colour and bitmap mode but a null Texture. The back
// end hears one MaterialChanged.
TEST(TolCanvas, SetMaterialCopiesAllButTheTexture) {
  auto C = WindowCanvas(10, 10);
  TBitmapPtr B(Create<TolBitmap>(2, 2));
  TolMaterial M;
  M.SetDiffuseColor(0xFF112233);
  M.SetBitmapMode(olTexReplace);
  M.Texture = B.get();
  C->SetMaterial(&M);
  EXPECT_EQ(C->TakeLog(), TLog{"MaterialChanged"});
  EXPECT_EQ(C->Material()->DiffuseColor(), 0xFF112233u);
  EXPECT_EQ(C->Material()->BitmapMode(), olTexReplace);
  EXPECT_EQ(C->Material()->Texture, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pick rays

TEST(TolCanvas, CameraPickWithoutCameraRunsFromTheOriginDownTheViewAxis) {
  // The centre pixel of a canvas with no camera gives a ray from the origin along -Z.
  auto C = WindowCanvas(200, 100);
  TolVector Pos, Dir;
  C->Pick(false, 100, 50, Pos, Dir);
  ExpectNear(Pos, TolVector{0, 0, 0, 1});
  ExpectNear(Dir, TolVector{0, 0, -1, 0});
}

// Each camera pick starts at the eye (0, -10, 0) with a unit direction. Points at distance 2 and
// 50 along that ray project back onto the picked pixel within 0.01. The centre pixel (100, 50) of
// the 200x100 canvas looks along the camera matrix's Y row.
TEST(TolCanvas, CameraPickRaysStartAtTheEyeAndMeetTheirPixelAtEveryDepth) {
  auto C = WindowCanvas(200, 100);
  // A camera at (0, -10, 0) turned 30 degrees about Z and tilted about its X axis.
  TolMatrix M = MatrixMultiply3D(CreateRotationMatrix3D({1, 0, 0, 0}, 0.3f),
                                 CreateRotationMatrix3D({0, 0, 1, 0}, std::numbers::pi_v<float> / 6));
  // m31 is the Y translation in the fourth row, so the eye sits at Y = -10.
  M.m31 = -10;
  C->SetCameraView(M);
  // Built from the canvas's own view and projection, so that ToPixel undoes what Pick did.
  const TolMatrix ViewProjection = MatrixMultiply3D(C->ViewMatrix(), C->GetProjectionMatrix());

  TolVector Pos, Dir;
  C->Pick(false, 100, 50, Pos, Dir);
  ExpectNear(Pos, TolVector{0, -10, 0, 1});
  // The view centre looks along the camera's Y axis.
  ExpectNear(Dir, VectorNormalize3D(M.Row(1)));

  // Two opposite corners and two interior pixels.
  const TpxPoint Pixels[] = {{0, 0}, {200, 100}, {37, 81}, {150, 12}};
  for (const TpxPoint& Px : Pixels) {
    C->Pick(false, Px.X, Px.Y, Pos, Dir);
    ExpectNear(Pos, TolVector{0, -10, 0, 1});
    EXPECT_NEAR(VectorLength3D(Dir), 1, 1e-5f);
    for (float T : {2.0f, 50.0f}) {
      const TpxPoint Hit = ToPixel(*C, VectorCombine3D(Pos, Dir, T), ViewProjection);
      EXPECT_NEAR(Hit.X, Px.X, 1e-2f) << Px.X << "," << Px.Y << " at " << T;
      EXPECT_NEAR(Hit.Y, Px.Y, 1e-2f) << Px.X << "," << Px.Y << " at " << T;
    }
  }

  // Clearing the camera brings back the default ray from the origin.
  C->SetCamera(nullptr);
  C->Pick(false, 100, 50, Pos, Dir);
  ExpectNear(Pos, TolVector{0, 0, 0, 1});
  ExpectNear(Dir, TolVector{0, 0, -1, 0});
}

// Given a target, the centre ray points from the eye (0, -10, 0) to (3, 0, 4), a difference of (3,
// 10, 4), at every turn angle. Without a target it follows the matrix's Y row again.
TEST(TolCanvas, ACameraWithATargetLooksAtItWhateverItsOwnTurn) {
  auto C = WindowCanvas(100, 100);
  const TolVector Target{3, 0, 4, 1};
  for (float Angle : {0.0f, 0.5f, 2.0f}) {
    TolMatrix M = CreateRotationMatrix3D({0, 0, 1, 0}, Angle);
    M.m31 = -10;
    TolVector Pos, Dir;
    C->SetCameraView(M, &Target);
    C->Pick(false, 50, 50, Pos, Dir);
    ExpectNear(Dir, VectorNormalize3D(TolVector{3, 10, 4, 0}));

    C->SetCameraView(M);
    C->Pick(false, 50, 50, Pos, Dir);
    ExpectNear(Dir, VectorNormalize3D(M.Row(1)));
  }
}

// A screen pick starts at its own pixel X, Y with negative Z and runs along +Z. The camera view
// set here has no effect on it.
TEST(TolCanvas, ScreenPickRaysRunFromTheEyeThroughTheirPixel) {
  auto C = WindowCanvas(300, 200);
  // A camera view must not change screen rays.
  C->SetCameraView(TolMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1});
  const TolMatrix S = C->GetScreenProjectionMatrix();
  TolVector Pos, Dir;
  C->Pick(true, 150, 100, Pos, Dir);
  EXPECT_NEAR(Pos.X, 150, 1e-3f);
  EXPECT_NEAR(Pos.Y, 100, 1e-3f);
  EXPECT_LT(Pos.Z, 0) << "the eye stands before the screen";
  ExpectNear(Dir, TolVector{0, 0, 1, 0});

  const TpxPoint Pixels[] = {{0, 0}, {300, 200}, {10, 190}, {222, 33}};
  for (const TpxPoint& Px : Pixels) {
    C->Pick(true, Px.X, Px.Y, Pos, Dir);
    // Since Pos.Z is negative and Dir is +Z, T = -Pos.Z reaches the screen plane. Half and three
    // times that distance test points before and behind it, each within 0.02 pixel.
    for (float T : {-Pos.Z * 0.5f, -Pos.Z * 3}) {
      const TpxPoint Hit = ToPixel(*C, VectorCombine3D(Pos, Dir, T), S);
      EXPECT_NEAR(Hit.X, Px.X, 2e-2f) << Px.X << "," << Px.Y << " at " << T;
      EXPECT_NEAR(Hit.Y, Px.Y, 2e-2f) << Px.X << "," << Px.Y << " at " << T;
    }
  }
}

// The projection every back end shares, alone: on canvases of any shape, a point of the screen plane
// (depth 0) shows at its own pixel, Y down.
TEST(TolCanvas, TheScreenProjectionShowsAPointOfTheScreenAtItsPixel) {
  struct TCase {
    float Width, Height, X, Y;
  };
  const TCase Cases[] = {
      {300, 200, 0, 0}, {300, 200, 300, 200}, {300, 200, 222, 33}, {64, 480, 10, 470}, {1, 1, 0.5f, 0.5f},
  };
  for (const TCase& C : Cases) {
    const TolMatrix M = ScreenProjectionMatrix3D(C.Width, C.Height);
    // Z is 0, so the m2x terms drop out. The 1x1 case checks that the centre (0.5, 0.5) maps to
    // itself.
    const float X = C.X * M.m00 + C.Y * M.m10 + M.m30;
    const float Y = C.X * M.m01 + C.Y * M.m11 + M.m31;
    const float W = C.X * M.m03 + C.Y * M.m13 + M.m33;
    EXPECT_NEAR((X / W + 1) / 2 * C.Width, C.X, 1e-3f) << C.Width << "x" << C.Height << " at " << C.X << "," << C.Y;
    EXPECT_NEAR((1 - Y / W) / 2 * C.Height, C.Y, 1e-3f) << C.Width << "x" << C.Height << " at " << C.X << "," << C.Y;
  }
}

// ---------------------------------------------------------------------------------------------
// Outlines

TEST(TolCanvas, FillRectPassesTheClosedOutlineAsAFlatBox) {
  // The 100x50 rectangle arrives as a flat box centred at (50, 25) with size (100, 50). Its
  // outline has five points, the last one back at the start.
  auto C = WindowCanvas(10, 10);
  C->FillRect(TpxRect{0, 0, 100, 50}, 0, 0.5f);
  ASSERT_EQ(C->Log, TLog{"FillPolygon"});
  ExpectNear(C->PolyCenter, TolVector{50, 25, 0, 1});
  ExpectNear(C->PolySize, TolVector{100, 50, 0, 1});
  EXPECT_EQ(C->PolyRect, (TpxRect{0, 0, 100, 50}));
  EXPECT_EQ(C->PolyPoints, (std::vector<TpxPoint>{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Back buffer

TEST(TolCanvas, TransparentWindowCanvasKeepsAClearedBackBufferOfItsSize) {
  // A transparent window canvas attaches its back buffer while it is built.
  auto C = WindowCanvas(4, 3, true);
  ASSERT_NE(C->BufferBits(), nullptr);
  EXPECT_EQ(C->TakeLog(), TLog{"AttachBuffer"});
  // Index 11 is the last pixel of the 4x3 buffer, so the zero check after resizing shows the new
  // buffer starts cleared.
  C->BufferBits()[11] = 0xFFFFFFFF;

  // Height 0 clamps to 1, but the back end is told the raw request 6x0.
  C->ResizeBuffer(6, 0);
  EXPECT_EQ(C->Width(), 6);
  EXPECT_EQ(C->Height(), 1);
  ASSERT_NE(C->BufferBits(), nullptr);
  for (int I = 0; I < 6; ++I) EXPECT_EQ(C->BufferBits()[I], 0u);
  // Only the back buffer is renewed: the back end's own resources stay.
  EXPECT_EQ(C->TakeLog(), (TLog{"ResizeBuffer 6x0", "DetachBuffer", "AttachBuffer"}));

  // With transparency off, a resize must drop the old buffer rather than keep one of the wrong
  // size.
  C->SetTransparency(false);
  C->ResizeBuffer(8, 8);
  EXPECT_EQ(C->BufferBits(), nullptr) << "a buffer of another size must not stay behind";

  auto Opaque = WindowCanvas(5, 5);
  // An opaque canvas clamps to 1x1 and passes the raw request on, with no buffer to renew.
  Opaque->ResizeBuffer(0, -3);
  EXPECT_EQ(Opaque->Width(), 1);
  EXPECT_EQ(Opaque->Height(), 1);
  EXPECT_EQ(Opaque->BufferBits(), nullptr);
  EXPECT_EQ(Opaque->TakeLog(), TLog{"ResizeBuffer 0x-3"});

  std::vector<std::string> Outside;
  C->SetTransparency(true);
  C->ResizeBuffer(2, 2);
  // Receives the calls made during destruction: the buffer is freed before it is detached.
  C->OutsideLog = &Outside;
  C.reset();
  EXPECT_EQ(Outside, (TLog{"FreeBuffer", "DetachBuffer"}));
}

// An oversize width, or an injected SCantCreateDC or SCantSelectObject, surfaces as its message
// text. Each failure leaves no buffer, and the next resize still succeeds.
TEST(TolCanvas, BackBufferFailuresRaiseTheirMessageAndLeaveNoBuffer) {
  struct TCase {
    int32_t Width;
    const char* Failure;
    const char* Message;
  };
  // One past the largest allowed side, so the first case fails on size alone, with no injected
  // failure.
  const TCase Cases[] = {{GpMaxSurfaceSide + 1, nullptr, "Can't allocate the DIB handle"},
                         {8, SCantCreateDC, "Can't create compatible DC"},
                         {8, SCantSelectObject, "Can't select an object into DC"}};
  for (const TCase& T : Cases) {
    auto C = WindowCanvas(4, 4, true);
    C->AttachFailure = T.Failure;
    try {
      C->ResizeBuffer(T.Width, 8);
      ADD_FAILURE() << "no exception for " << T.Message;
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), T.Message);
    }
    EXPECT_EQ(C->BufferBits(), nullptr) << T.Message;
    // The canvas stays usable.
    C->ResizeBuffer(2, 2);
    EXPECT_NE(C->BufferBits(), nullptr) << T.Message;
  }
}

TEST(TolCanvas, AFailedBackBufferFailsTheConstruction) {
  try {
    // A buffer that cannot be allocated during CreateFromWindow makes the construction itself
    // throw.
    CanvasClassOf3D<TRecordingCanvas3D>()->CreateFromWindow(nullptr, GpMaxSurfaceSide + 1, 2, true, olLowQuality);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Can't allocate the DIB handle");
  }
}

// ---------------------------------------------------------------------------------------------
// Texture cache

TEST(TolCanvas, CacheKeepsOneHandlePerBitmap) {
  // Adding a bitmap that is already cached keeps its first handle. SetCachedBitmapHandle replaces
  // the handle only for a cached bitmap and adds none. Removing a bitmap drops its entry.
  auto C = WindowCanvas(10, 10);
  TBitmapPtr A(Create<TolBitmap>(1, 1)), B(Create<TolBitmap>(1, 1));
  int H1, H2, H3;
  C->AddCachedBitmap(A.get(), &H1);
  C->AddCachedBitmap(A.get(), &H2);
  EXPECT_EQ(C->GetCachedBitmapHandle(A.get()), &H1) << "the first handle stays";
  C->SetCachedBitmapHandle(A.get(), &H2);
  EXPECT_EQ(C->GetCachedBitmapHandle(A.get()), &H2);
  C->SetCachedBitmapHandle(B.get(), &H3);
  EXPECT_EQ(C->GetCachedBitmapHandle(B.get()), nullptr) << "not cached, not added";
  C->AddCachedBitmap(B.get(), &H3);
  C->RemoveCachedBitmap(A.get());
  EXPECT_EQ(C->GetCachedBitmapHandle(A.get()), nullptr);
  ASSERT_EQ(C->CachedBitmaps().size(), 1u);
  EXPECT_EQ(C->CachedBitmaps()[0].Handle, &H3);
  C->RemoveCachedBitmap(B.get());
}

TEST(TolCanvas, UpdateBitmapLinksCanvasAndBitmapOnce) {
  // Repeated updates link and cache the bitmap only once and clear NeedUpdate; nullptr is ignored.
  // A zero-area bitmap has its flag cleared but is not linked.
  auto C = WindowCanvas(10, 10);
  TBitmapPtr B(Create<TolBitmap>(4, 4));
  ASSERT_TRUE(B->NeedUpdate());
  C->UpdateBitmap(B.get());
  C->UpdateBitmap(B.get());
  C->UpdateBitmap(nullptr);
  ASSERT_EQ(B->Canvases()->Count(), 1);
  EXPECT_EQ(B->Canvases()->Items(0), C.get());
  EXPECT_EQ(C->CachedBitmaps().size(), 1u);
  EXPECT_FALSE(B->NeedUpdate());

  TBitmapPtr Empty(Create<TolBitmap>(0, 5));
  ASSERT_TRUE(Empty->NeedUpdate());
  C->UpdateBitmap(Empty.get());
  EXPECT_FALSE(Empty->NeedUpdate());
  EXPECT_EQ(Empty->Canvases()->Count(), 0);
}

// Freeing B makes each canvas that cached it log one FreeBitmap and drop its entry, while C1 keeps
// Kept.
TEST(TolCanvas, AFreedBitmapLeavesEveryCanvasThatHeldItsTexture) {
  auto C1 = WindowCanvas(10, 10);
  auto C2 = WindowCanvas(10, 10);
  TBitmapPtr Kept(Create<TolBitmap>(2, 2));
  TolBitmap* B = Create<TolBitmap>(2, 2);
  C1->UpdateBitmap(Kept.get());
  C1->UpdateBitmap(B);
  C2->UpdateBitmap(B);
  C1->TakeLog();
  C2->TakeLog();
  Free(B);
  EXPECT_EQ(C1->TakeLog(), TLog{"FreeBitmap 2"});
  EXPECT_EQ(C2->TakeLog(), TLog{"FreeBitmap 1"});
  EXPECT_EQ(C2->CachedBitmaps().size(), 0u);
  ASSERT_EQ(C1->CachedBitmaps().size(), 1u);
  EXPECT_EQ(C1->CachedBitmaps()[0].Bitmap, Kept.get());
}

TEST(TolCanvas, AFreedCanvasDropsItsTexturesLastFirstAndLeavesNoBitmapPointingAtIt) {
  // Destroying C logs a FreeBitmap for each of its three cached bitmaps, last cached first, then
  // FreeBuffer. A and Untextured lose their link, and B keeps only Other.
  TBitmapPtr A(Create<TolBitmap>(2, 2)), B(Create<TolBitmap>(3, 3)), Untextured(Create<TolBitmap>(1, 1));
  auto C = WindowCanvas(10, 10);
  auto Other = WindowCanvas(10, 10);
  C->UpdateBitmap(A.get());
  C->UpdateBitmap(B.get());
  Other->UpdateBitmap(B.get());
  // A canvas that makes no texture (no device) still links itself to the bitmap.
  C->MakeTextures = false;
  C->UpdateBitmap(Untextured.get());
  ASSERT_EQ(Untextured->Canvases()->Count(), 1);

  std::vector<std::string> Outside;
  C->OutsideLog = &Outside;
  C.reset();
  EXPECT_EQ(Outside, (TLog{"FreeBitmap 2", "FreeBitmap 1", "FreeBitmap 0", "FreeBuffer"}));
  EXPECT_EQ(A->Canvases()->Count(), 0);
  EXPECT_EQ(Untextured->Canvases()->Count(), 0);
  ASSERT_EQ(B->Canvases()->Count(), 1);
  EXPECT_EQ(B->Canvases()->Items(0), Other.get());
  // Freeing the bitmaps now must not reach the freed canvas (the sanitizer watches).
  A.reset();
  Untextured.reset();
}

TEST(TolCanvas, ABitmapCanvasMayTextureWithItsOwnBitmap) {
  // A bitmap's own canvas may cache that same bitmap. Destruction must handle this loop, and so
  // must the SetSize in the second block, which drops the canvas while the bitmap lives on.
  const TScopedGlobal Canvas(DefaultCanvasClass3D, CanvasClassOf3D<TRecordingCanvas3D>());
  {
    TolBitmap B(4, 4);
    TolCanvas* C = B.GetCanvas();
    C->UpdateBitmap(&B);
    EXPECT_EQ(C->CachedBitmaps().size(), 1u);
  }
  {
    TolBitmap B(4, 4);
    B.GetCanvas()->UpdateBitmap(&B);
    B.SetSize(8, 8);  // drops the canvas while the bitmap lives on
    EXPECT_EQ(B.Canvas(), nullptr);
    EXPECT_EQ(B.Canvases()->Count(), 0);
  }
}

}  // namespace
