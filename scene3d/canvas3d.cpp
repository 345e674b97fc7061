/*
 * Implements the part of the 3D canvas that every back end shares. This covers the two projection
 * matrices, the exclusive render-state groups, the camera view and its inverse, picking rays, the
 * visible part of a plane, frame covers and the per-bitmap texture cache. A transparent window
 * canvas gets its zero-filled back buffer only in AfterConstruction, because AttachBuffer is
 * virtual. BeforeDestruction frees textures through the virtual FreeBitmap and then the buffers,
 * while the back end's overrides are still reachable. UpdateBitmap and FreeBitmap keep
 * FLinkedBitmaps and each bitmap's canvas list in step.
 */
#include "scene3d/canvas3d.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <numbers>

#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "host/lists.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"

TolMatrix CameraProjectionMatrix3D(float Width, float Height) {
  // A vertical field of view of pi/4 (45 degrees), the target's aspect ratio, and depth from 1 to
  // 1000.
  return CreatePerspectiveMatrix3D(std::numbers::pi_v<float> / 4, Width / Height, 1, 1000);
}

TolMatrix ScreenProjectionMatrix3D(float Width, float Height) {
  const TolMatrix P = CreatePerspectiveMatrix3D(std::numbers::pi_v<float> / 6, Width / Height, 1, 1000);
  // Pixels about the centre, Y up and depth away, scaled so that at 2 units in front of the eye the
  // perspective maps them back onto their pixels.
  TolMatrix T1 = IdentityMatrix3D;
  T1.m32 = -2;
  // O is the clip units per pixel of an orthographic mapping over 0..Width. At depth 2, P scales x
  // by P.m00 and divides by 2, so pre-scaling pixels by 2 * O / P.m00 gives O per pixel again.
  const float O = CreateOrthoMatrix3D(0, Width, 0, Height, 1, 1000).m00;
  const float Scale = 2 * O / P.m00;
  TolMatrix S = IdentityMatrix3D;
  S.m00 = Scale;
  S.m11 = -Scale;
  S.m22 = -Scale;
  TolMatrix T2 = IdentityMatrix3D;
  T2.m30 = -Width / 2;
  T2.m31 = -Height / 2;
  // Row-vector order: T2 centres the pixel, S scales it and flips Y and depth, T1 pushes it 2
  // units away, and P projects it.
  return MatrixMultiply3D(MatrixMultiply3D(MatrixMultiply3D(T2, S), T1), P);
}

const TolCanvasClass* DefaultCanvasClass3D = nullptr;

TolCanvasStateGroup StateGroup3D(TolCanvasState State) {
  // Indexed by the declaration order of TolCanvasState, so the 22 entries must follow any change
  // to that enum. There is no range check here; SetState checks with ValidState first.
  static constexpr TolCanvasStateGroup Groups[CanvasStateCount3D] = {
      olGroupProjection, olGroupProjection, olGroupLighting,   olGroupLighting,   olGroupZTest,
      olGroupZTest,      olGroupZWrite,     olGroupZWrite,     olGroupCulling,    olGroupCulling,
      olGroupCulling,    olGroupBlending,   olGroupBlending,   olGroupTexFilter,  olGroupTexFilter,
      olGroupTexStage,   olGroupTexStage,   olGroupTexStage,   olGroupFill,       olGroupFill,
      olGroupShading,    olGroupShading};
  return Groups[State];
}

static bool ValidState(TolCanvasState State) { return State >= 0 && State < CanvasStateCount3D; }

// ---------------------------------------------------------------------------------------------
// Construction

TolCanvas::TolCanvas(TolWindowHandle AHandle, int32_t AWidth, int32_t AHeight, bool ATransparency,
                     TolQuality AQuality)
    : FWidth(std::max(AWidth, 1)),
      FHeight(std::max(AHeight, 1)),
      FHandle(AHandle),
      FTransparency(ATransparency),
      FQuality(AQuality),
      FFromWindow(true) {
  CreateObjects();
}

// With a null ABitmap, FWidth and FHeight keep their default of 1.
TolCanvas::TolCanvas(TolBitmap* ABitmap) : FBitmap(ABitmap), FTransparency(true), FQuality(olLowQuality) {
  if (ABitmap) {
    FWidth = std::max(ABitmap->Width(), 1);
    FHeight = std::max(ABitmap->Height(), 1);
  }
  CreateObjects();
}

void TolCanvas::CreateObjects() {
  FMaterial.reset(Create<TolMaterial>());
  // Every change of the owned material reaches the back end, including SetMaterial's Assign.
  FMaterial->OnChange.Bind(this, &TolCanvas::MaterialChanged);
  FFont.reset(Create<TolFont>());
}

void TolCanvas::AfterConstruction() {
  inherited::AfterConstruction();
  // AttachBuffer of the back end must run, which a base constructor cannot reach.
  if (FFromWindow && FTransparency) CreateBackBuffer();
}

void TolCanvas::BeforeDestruction() {
  inherited::BeforeDestruction();
  // This walks back by index and re-checks the bound, because the virtual FreeBitmap erases from
  // FCache and an override may erase more than one entry. With 3 entries, freeing entry 2 leaves I
  // = 1 still valid.
  for (size_t I = FCache.size(); I-- > 0;)
    if (I < FCache.size()) FreeBitmap(FCache[I].Bitmap);
  FCache.clear();
  for (size_t I = FLinkedBitmaps.size(); I-- > 0;)
    if (I < FLinkedBitmaps.size()) FreeBitmap(FLinkedBitmaps[I]);
  // A bitmap must never keep a canvas that is gone, whatever a back end's FreeBitmap did.
  for (TolBitmap* B : FLinkedBitmaps)
    if (B->Canvases()) B->Canvases()->Remove(this);
  FLinkedBitmaps.clear();
  // The virtual FreeBuffer still reaches the back end's override here, which the destructor could
  // not.
  FreeBuffer();
}

TolCanvas::~TolCanvas() {
  FreeBackBuffer();
}

TolCanvasScene::TolCanvasScene(TolCanvas* Canvas)
    : FCanvas(Canvas), FRaises(std::uncaught_exceptions()), FDrawn(Canvas->BeginScene()) {}

TolCanvasScene::~TolCanvasScene() noexcept(false) {
  // noexcept(false) lets an exception from EndScene leave the destructor. FRaises lets EndOfScope
  // compare against the exceptions in flight at exit.
  EndOfScope(FRaises, [this] { FCanvas->EndScene(); });
}

// ---------------------------------------------------------------------------------------------
// Back buffer

void TolCanvas::CreateBackBuffer() {
  if (!BitmapSizeAllowed(FWidth, FHeight)) throw Exception(SCantAllocateDIB);
  // Value-initialised, so the buffer starts all zero. nothrow turns a failed allocation into null,
  // which is checked next, instead of bad_alloc.
  FBufferBits.reset(new (std::nothrow) uint32_t[static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight)]());
  if (!FBufferBits) throw Exception(SCantAllocateDIB);
  try {
    AttachBuffer();
  } catch (...) {
    // A raise from AttachBuffer frees the pixels. FBufferAttached is still false, so DetachBuffer
    // is not called for an attach that never completed.
    FreeBackBuffer();
    throw;
  }
  FBufferAttached = true;
}

void TolCanvas::FreeBackBuffer() {
  if (FBufferAttached) {
    // Cleared before DetachBuffer, so a raise from it cannot lead to a second detach.
    FBufferAttached = false;
    // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall): BeforeDestruction detached it before the destructor
    DetachBuffer();
  }
  FBufferBits.reset();
}

void TolCanvas::BufferError(const char* Msg) {
  FreeBackBuffer();
  throw Exception(Msg);
}

void TolCanvas::FreeBuffer() { FreeBackBuffer(); }

void TolCanvas::ResizeBuffer(int32_t AWidth, int32_t AHeight) {
  FWidth = std::max(AWidth, 1);
  FHeight = std::max(AHeight, 1);
  // Only the back buffer goes: a back end's FreeBuffer would also drop its device.
  FreeBackBuffer();
  // A canvas made opaque with SetTransparency keeps no back buffer after a resize.
  if (FTransparency) CreateBackBuffer();
}

// ---------------------------------------------------------------------------------------------
// States, camera, material

void TolCanvas::SetState(TolCanvasState State) {
  // A state already in effect, or out of range, is ignored.
  if (!ValidState(State) || FStates[State]) return;
  const TolCanvasStateGroup Group = StateGroup3D(State);
  // Clears the whole group. For example, setting olStateCullNone clears olStateCullCCW and
  // olStateCullCW.
  for (int I = 0; I < CanvasStateCount3D; ++I)
    if (StateGroup3D(static_cast<TolCanvasState>(I)) == Group) FStates[I] = false;
  FStates[State] = true;
  SetProjection(State);
}

void TolCanvas::SetCamera(TolVisualObject* ACamera) {
  FCamera = ACamera;
  if (!ACamera) {
    FHasCameraView = false;
    FViewMatrix = IdentityMatrix3D;
    FInvViewMatrix = IdentityMatrix3D;
    return;
  }
  const TolMatrix M = ACamera->GetAbsoluteMatrix();
  const TolCamera* C = As<TolCamera>(ACamera);
  if (C && C->Target()) {
    const TolVector Target = C->Target()->GetAbsolutePosition();
    SetCameraView(M, &Target);
  } else {
    SetCameraView(M);
  }
}

void TolCanvas::SetCameraView(const TolMatrix& CameraMatrix, const TolVector* TargetPosition) {
  // Row 3 of the absolute matrix is the eye position. Row 1, its Y axis, is the default look
  // direction, and row 2, its Z axis, is up.
  const TolVector Eye = CameraMatrix.Row(3);
  const TolVector Dir = TargetPosition ? VectorSubtract3D(*TargetPosition, Eye) : CameraMatrix.Row(1);
  FViewMatrix = CreateLookDirMatrix3D(Eye, Dir, CameraMatrix.Row(2));
  FInvViewMatrix = FViewMatrix;
  // The inverse is kept for Pick, which maps view-space rays into the world.
  MatrixInvert3D(FInvViewMatrix);
  FHasCameraView = true;
}

void TolCanvas::SetMaterial(TolMaterial* AMaterial) {
  // A null material is ignored, and the current one stays as it is.
  if (AMaterial) FMaterial->Assign(AMaterial);
}

std::vector<TRect> TolCanvas::FrameCovers() const {
  std::vector<TRect> Result;
  // From the last draw back: a cover counts while only covers were drawn after it.
  uint64_t Since = FDrawCount;
  // Example: FDrawCount 10, covers (Before, After) = (7, 9), (9, 10). The last has After 10, so it
  // is taken and Since becomes 9. The first has After 9, so it is taken too. A cover whose After
  // differs had a non-cover draw after it, which stops the walk.
  for (auto C = FCovers.rbegin(); C != FCovers.rend() && C->After == Since; ++C) {
    Result.push_back(C->R);
    Since = C->Before;
  }
  return Result;
}

void TolCanvas::ResetScene() {
  FCovers.clear();
  // With no state flagged, the next SetState reaches SetProjection even for the state that was in
  // effect before.
  FStates.fill(false);
  FViewMatrix = IdentityMatrix3D;
  SetMatrix(IdentityMatrix3D);
  FLights.clear();
  TEvent<TObject*> Handler;
  // Handler starts empty. This swap leaves OnChange empty during the three setters, and the second
  // swap restores it.
  std::swap(Handler, FMaterial->OnChange);
  FMaterial->SetDiffuseColor(0);
  FMaterial->SetAmbientColor(0);
  FMaterial->SetBitmap(std::string());
  std::swap(Handler, FMaterial->OnChange);
}

// ---------------------------------------------------------------------------------------------
// Picking and outlines

void TolCanvas::Pick(bool ScreenProjection, float X, float Y, TolVector& Position, TolVector& Direction) {
  const float W = static_cast<float>(FWidth);
  const float H = static_cast<float>(FHeight);
  if (ScreenProjection) {
    TolMatrix S = GetScreenProjectionMatrix();
    MatrixInvert3D(S);
    // The clip-space origin maps to the near plane, half way from the eye to the screen.
    const TolVector E = VectorTransform3D(TolVector{0, 0, 0, 1}, S);
    Position = TolVector{W / 2, H / 2, 2 * E.Z, 1};
    Direction = VectorNormalize3D(VectorSubtract3D(TolVector{X, Y, 0, 1}, Position));
    return;
  }
  const TolMatrix P = GetProjectionMatrix();
  TolVector Origin{0, 0, 0, 1};
  // This undoes the projection's scale at view depth 1; the centre pixel (W / 2, H / 2) gives (0,
  // 0, 1). The signs are opposite to the pixel's offset, so Origin minus Point leads toward the
  // pixel.
  TolVector Point{(1 - 2 * X / W) / P.m00, -(1 - 2 * Y / H) / P.m11, 1, 1};
  // Without a camera view, the ray stays in view space.
  if (FHasCameraView) {
    Origin = VectorTransform3D(Origin, FInvViewMatrix);
    Point = VectorTransform3D(Point, FInvViewMatrix);
  }
  Position = Origin;
  Direction = VectorNormalize3D(VectorSubtract3D(Origin, Point));
}

TolShownPlane TolCanvas::ShownPlane(const TpxRect& R) {
  const bool Screen = GetState(olStateScreenProjection);
  // Screen-projection objects are placed in pixels, so the view matrix is left out for them.
  const TolMatrix M = MatrixMultiply3D(Screen ? FWorldMatrix : MatrixMultiply3D(FWorldMatrix, FViewMatrix),
                                       Screen ? GetScreenProjectionMatrix() : GetProjectionMatrix());
  // A point (x, y) of the plane goes to clip space coordinate C as x Ax[C] + y Ay[C] + A1[C].
  double Ax[4], Ay[4], A1[4];
  // The plane has z = 0, so only rows 0 (x), 1 (y) and 3 (translation) of M contribute.
  for (int C = 0; C < 4; ++C) Ax[C] = M.At(0, C), Ay[C] = M.At(1, C), A1[C] = M.At(3, C);
  TolShownPlane S;
  S.Part = TpxConvexPolygon::Rectangle(R.Left, R.Top, R.Right, R.Bottom);
  // Inside: -w <= x <= w, -w <= y <= w, 0 <= z <= w.
  auto Cut = [&](int C, double Sign) {
    // Sign 1 gives the edge w + c and Sign -1 gives w - c. x and y are bounded both ways, while z
    // is bounded only by w here and by 0 on the next line.
    S.Part.Cut(Ax[3] + Sign * Ax[C], Ay[3] + Sign * Ay[C], A1[3] + Sign * A1[C]);
  };
  Cut(0, 1), Cut(0, -1), Cut(1, 1), Cut(1, -1), Cut(2, -1);
  S.Part.Cut(Ax[2], Ay[2], A1[2]);
  const double W = FWidth, H = FHeight;
  double LastX = NAN, LastY = NAN;
  // K reaches Count so the outline returns to the first corner and closes. The Count > 0 test
  // avoids a modulo by zero when nothing shows.
  for (int K = 0; K <= S.Part.Count && S.Part.Count > 0; ++K) {
    const auto& P = S.Part.Corners[K % S.Part.Count];
    double V[4];
    for (int C = 0; C < 4; ++C) V[C] = P.X * Ax[C] + P.Y * Ay[C] + A1[C];
    // A corner with w not above 0, or NaN, cannot be divided onto the target and is skipped.
    if (!(V[3] > 0)) continue;
    // Clip coordinates to pixels, Y down. x = -1 gives 0 and x = 1 gives W; y = 1 gives row 0.
    const double X = (V[0] / V[3] + 1) / 2 * W, Y = (1 - V[1] / V[3]) / 2 * H;
    if (!std::isnan(LastX)) S.Outline += std::hypot(X - LastX, Y - LastY);
    LastX = X, LastY = Y;
    // The target's pixels per unit along the plane's x and y, here.
    const double Q = V[3] * V[3];
    S.UnitX = std::max(S.UnitX, std::hypot((Ax[0] * V[3] - V[0] * Ax[3]) / Q * W / 2,
                                           (Ax[1] * V[3] - V[1] * Ax[3]) / Q * H / 2));
    S.UnitY = std::max(S.UnitY, std::hypot((Ay[0] * V[3] - V[0] * Ay[3]) / Q * W / 2,
                                           (Ay[1] * V[3] - V[1] * Ay[3]) / Q * H / 2));
  }
  return S;
}

void TolCanvas::FillRect(const TpxRect& ARect, float Depth, float Opacity) {
  // The first corner is repeated to close the outline.
  const TpxPoint Outline[5] = {{ARect.Left, ARect.Top},
                               {ARect.Right, ARect.Top},
                               {ARect.Right, ARect.Bottom},
                               {ARect.Left, ARect.Bottom},
                               {ARect.Left, ARect.Top}};
  const TolVector Center{(ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2, 0, 1};
  const TolVector Size{RectWidth(ARect), RectHeight(ARect), Depth, 1};
  FillPolygon(Center, Size, ARect, Outline, Opacity);
}

// ---------------------------------------------------------------------------------------------
// Bitmaps and the texture cache

void TolCanvas::UpdateBitmap(TolBitmap* ABitmap) {
  if (!ABitmap) return;
  // A bitmap without area is neither linked nor cached; it is only marked as up to date.
  if (ABitmap->Width() <= 0 || ABitmap->Height() <= 0) {
    ABitmap->SetNeedUpdate(false);
    return;
  }
  // Each link is added only once, so repeated updates keep single entries on both sides.
  if (ABitmap->Canvases() && ABitmap->Canvases()->IndexOf(this) < 0) ABitmap->Canvases()->Add(this);
  if (std::find(FLinkedBitmaps.begin(), FLinkedBitmaps.end(), ABitmap) == FLinkedBitmaps.end())
    FLinkedBitmaps.push_back(ABitmap);
}

void TolCanvas::FreeBitmap(TolBitmap* ABitmap) {
  if (!ABitmap) return;
  if (ABitmap->Canvases()) ABitmap->Canvases()->Remove(this);
  // Both unlinks happen even for a bitmap that was never cached.
  std::erase(FLinkedBitmaps, ABitmap);
  RemoveCachedBitmap(ABitmap);
}

void TolCanvas::AddCachedBitmap(TolBitmap* ABitmap, TolBackendHandle AHandle) {
  for (const TolCachedBitmap& C : FCache)
    if (C.Bitmap == ABitmap) return;
  FCache.push_back({ABitmap, AHandle, 0});
}

void TolCanvas::SetCachedBitmapHandle(TolBitmap* ABitmap, TolBackendHandle AHandle) {
  for (TolCachedBitmap& C : FCache)
    if (C.Bitmap == ABitmap) {
      C.Handle = AHandle;
      C.Filled = 0;
      return;
    }
}

void TolCanvas::RemoveCachedBitmap(TolBitmap* ABitmap) {
  std::erase_if(FCache, [ABitmap](const TolCachedBitmap& C) { return C.Bitmap == ABitmap; });
}

TolBackendHandle TolCanvas::GetCachedBitmapHandle(TolBitmap* ABitmap) const {
  for (const TolCachedBitmap& C : FCache)
    if (C.Bitmap == ABitmap) return C.Handle;
  return nullptr;
}

bool TolCanvas::CachedBitmapCurrent(TolBitmap* ABitmap) const {
  for (const TolCachedBitmap& C : FCache)
    if (C.Bitmap == ABitmap) return C.Filled == ABitmap->ChangeCount();
  return false;
}

uint64_t TolCanvas::CachedBitmapFilled(TolBitmap* ABitmap) const {
  for (const TolCachedBitmap& C : FCache)
    if (C.Bitmap == ABitmap) return C.Filled;
  return 0;
}

void TolCanvas::SetCachedBitmapCurrent(TolBitmap* ABitmap) {
  for (TolCachedBitmap& C : FCache)
    if (C.Bitmap == ABitmap) C.Filled = ABitmap->ChangeCount();
}
