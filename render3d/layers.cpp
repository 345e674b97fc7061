/*
 * Layers hit-test a box around themselves, turn a local ray into flat layer coordinates and fire
 * the layer mouse events; buffer layers add an offscreen bitmap drawn as one textured quad. The 3D
 * mouse handlers call LayerPoint, which goes through the virtual RayCastIntersect, and then the
 * LayerMouse methods. TolBufferLayer runs the inherited handlers with FDisableLayerEvents set and
 * fires the same events in buffer pixels through BufferPoint. The setters keep FBufferWidth and
 * FBufferHeight in step with the extents and Resolution, but only BeforePaint brings the bitmap to
 * that size, so Render and ShownPixels run after it. In screen projection WindowRectOf repeats
 * Render's pixel placement, so DrawOnWindow can write window pixels directly and Render can
 * register what its opaque quad covers.
 */
#include "render3d/layers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "host/scoped.h"
#include "host/sysutils.h"
#include "scene3d/canvas3d.h"

namespace {

// The capture box is this many times the layer in every direction.
constexpr float CaptureBoxScale = 10;
// Hits count this far from the centre (of each extent): a margin for floating-point error.
constexpr float LayerHitMargin = 0.503f;

// The fraction keeps the sign of V: Frac(2.5) is 0.5 and Frac(-1.25) is -0.25; Render uses it to
// shift odd-sized quads half a pixel.
float Frac(float V) { return V - std::trunc(V); }

}  // namespace

void BuildScreenQuad3D(TolMeshData& Mesh) {
  // Cleared first, so calling this on a built mesh replaces its four vertices instead of appending
  // more.
  Mesh.Vertices.clear();
  for (int I = 0; I < 2; ++I)
    for (int J = 0; J < 2; ++J)
      Mesh.Vertices.push_back(MakeTexVertexNormal(J - 0.5f, I - 0.5f, 0, 0, 0, 1, static_cast<float>(J),
                                                  static_cast<float>(I)));
  Mesh.Indices = {0, 1, 2, 2, 1, 3};
}

// ---------------------------------------------------------------------------------------------
// TolCustomLayer

void TolCustomLayer::Publish(TPublisher<TolCustomLayer>& c) {
  c.Event("OnLayerMouseMove", &TolCustomLayer::OnLayerMouseMove);
  c.Event("OnLayerMouseDown", &TolCustomLayer::OnLayerMouseDown);
  c.Event("OnLayerMouseUp", &TolCustomLayer::OnLayerMouseUp);
}

TolCustomLayer::TolCustomLayer(TComponent* AOwner) : TolVisualObject(AOwner) {
  SetTwoSide(true);
  SetWidth(4);
  SetDepth(3);
  SetHeight(1);
}

void TolCustomLayer::SetLayerAlign(TolLayerAlign Value) {
  // The same value returns here without asking the scene to lay out again.
  if (Value == FLayerAlign) return;
  FLayerAlign = Value;
  // Only a TolScene lays out again; under any other scene the new value is just stored.
  if (auto* S = dynamic_cast<TolScene*>(Scene())) S->Realign();
}

bool TolCustomLayer::LocalBoxHit(const TolVector& RayPos, const TolVector& RayDir, float Scale, TolVector& LocalHit) {
  // With Scale 10 the default 4 x 1 x 3 layer is tested as a 40 x 10 x 30 box, still with the
  // 0.503 margin on each scaled extent.
  return RayCastBoxFace3D(TolVector{Scale * Width(), Scale * Height(), Scale * Depth(), 0}, LayerHitMargin, RayPos,
                          RayDir, LocalHit);
}

bool TolCustomLayer::CaptureBoxHit(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  // The large box counts only while the scene's captured object is this layer, so a drag that
  // leaves the layer keeps reporting and plain hovering does not.
  if (!Scene() || Scene()->Captured() != this) return false;
  TolVector P;
  if (!LocalBoxHit(RayPos, RayDir, CaptureBoxScale, P)) return false;
  // The local point is carried into absolute space with W = 1, so the layer's translation applies.
  Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(P)), 1);
  return true;
}

bool TolCustomLayer::RayCastLayerBox(const TolVector& Size, const TolVector& RayPos, const TolVector& RayDir,
                                     TolVector& Hit) {
  TolVector P;
  // The exact box is tried first, so a hit inside the layer gives its real face and the capture
  // box answers only a miss.
  if (RayCastBoxFace3D(Size, LayerHitMargin, RayPos, RayDir, P)) {
    Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(P)), 1);
    return true;
  }
  return CaptureBoxHit(RayPos, RayDir, Hit);
}

bool TolCustomLayer::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastLayerBox(TolVector{Width(), Height(), Depth(), 0}, RayPos, RayDir, Hit);
}

bool TolCustomLayer::LayerPoint(const TolVector& RayPos, const TolVector& RayDir, float& X, float& Y) {
  const bool Screen = Projection() == olProjectionScreen;
  // A layer without area has no coordinates to report.
  if (Width() == 0 || (Screen ? Height() : Depth()) == 0) return false;
  TolVector Hit;
  if (!RayCastIntersect(RayPos, RayDir, Hit)) return false;
  // Kept as the answer when the ray runs parallel to the layer's plane and no crossing can be
  // computed.
  TolVector L = AbsoluteToLocalVector(Hit);
  // The point is read where the ray crosses the layer's plane: a hit on a face of the (capture) box
  // lies off that plane and, seen at an angle, beside the point under the mouse.
  const float Across = Screen ? RayDir.Z : RayDir.Y;
  // The ray parameter t = -Z / dir.Z reaches the plane Z = 0 (Y = 0 in camera projection): a ray
  // at Z 5 with direction Z -1 gives t = 5.
  if (Across != 0) L = VectorCombine3D(RayPos, RayDir, -(Screen ? RayPos.Z : RayPos.Y) / Across);
  // The origin moves from the centre to the top-left corner: with Width 4 the local X -2 becomes 0
  // and X 0 becomes 2.
  X = L.X + Width() / 2;
  // In camera projection rows run from the +Z edge: with Depth 3 the local Z 1.5 is row 0 and Z
  // -1.5 is row 3.
  Y = Screen ? L.Y + Height() / 2 : Depth() / 2 - L.Z;
  return true;
}

void TolCustomLayer::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                               const TolVector& RayDir) {
  // The 3D handlers run before the layer event, and FDisableLayerEvents lets a subclass run them
  // without the layer event firing.
  inherited::MouseMove(Shift, X, Y, Dx, Dy, RayPos, RayDir);
  if (FDisableLayerEvents) return;
  float LX, LY;
  // A ray that misses the layer, even in its capture box, fires no move.
  if (LayerPoint(RayPos, RayDir, LX, LY)) LayerMouseMove(Shift, LX, LY);
}

void TolCustomLayer::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                               const TolVector& RayDir) {
  inherited::MouseDown(Button, Shift, X, Y, RayPos, RayDir);
  if (FDisableLayerEvents) return;
  float LX, LY;
  if (LayerPoint(RayPos, RayDir, LX, LY)) LayerMouseDown(Button, Shift, LX, LY);
}

void TolCustomLayer::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                             const TolVector& RayDir) {
  inherited::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
  if (FDisableLayerEvents) return;
  // A release off the layer still tells it that the button went up, with the coordinates it came with.
  float LX, LY;
  if (!LayerPoint(RayPos, RayDir, LX, LY)) {
    LX = X;
    LY = Y;
  }
  LayerMouseUp(Button, Shift, LX, LY);
}

void TolCustomLayer::LayerMouseMove(TShiftState Shift, float X, float Y) {
  // Truncation toward zero puts a point just outside the left edge, such as X -0.7 allowed by the
  // margin, at 0, not at -1.
  OnLayerMouseMove(this, Shift, Trunc(X), Trunc(Y));
}

void TolCustomLayer::LayerMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  OnLayerMouseDown(this, Button, Shift, Trunc(X), Trunc(Y));
}

void TolCustomLayer::LayerMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  OnLayerMouseUp(this, Button, Shift, Trunc(X), Trunc(Y));
}

// ---------------------------------------------------------------------------------------------
// TolBufferLayer

void TolBufferLayer::Publish(TPublisher<TolBufferLayer>& c) {
  c.Int("Resolution", &TolBufferLayer::Resolution, &TolBufferLayer::SetResolution).NoDefault();
  c.String("ModulationColor", &TolBufferLayer::GetModulationColor, &TolBufferLayer::SetModulationColor).NoDefault();
}

TolBufferLayer::TolBufferLayer(TComponent* AOwner) : TolCustomLayer(AOwner) {
  SetTwoSide(true);
  // Qualified calls repeat the base constructor's sizing, whose calls reached only
  // TolCustomLayer's setters, so FBufferWidth and FBufferHeight get 4 x 60 = 240 and 3 x 60 = 180.
  TolBufferLayer::SetWidth(4);
  TolBufferLayer::SetDepth(3);
  TolBufferLayer::SetHeight(1);
  FLayerMesh.reset(Create<TolMeshData>());
  // The camera quad lies in X-Z facing -Y: vertex 2i + j at (j - 0.5, 0, i - 0.5) with texture (j,
  // 1 - i), so the texture's first row lies on the +Z edge, as LayerPoint counts rows.
  for (int I = 0; I < 2; ++I)
    for (int J = 0; J < 2; ++J)
      FLayerMesh->Vertices.push_back(MakeTexVertexNormal(J - 0.5f, 0, I - 0.5f, 0, -1, 0, static_cast<float>(J),
                                                         static_cast<float>(1 - I)));
  FLayerMesh->Indices = {0, 2, 1, 2, 3, 1};
  FLayerMesh->CalcNormals();
  FScreenMesh.reset(Create<TolMeshData>());
  BuildScreenQuad3D(*FScreenMesh);
  // Created at the size computed above; later size changes reach it only through BeforePaint.
  FBuffer.reset(Create<TolBitmap>(FBufferWidth, FBufferHeight));
  // Listed under the layer's name; the destructor and SetName keep that entry in step.
  AddNamedBitmap(this);
}

TolBufferLayer::~TolBufferLayer() {
  RemoveNamedBitmap(this);
}

void TolBufferLayer::SetName(const std::string& NewName) {
  if (NewName == Name()) return;
  inherited::SetName(NewName);
  // The entry takes the name the inherited setter actually kept.
  RenameNamedBitmap(this, Name());
}

void TolBufferLayer::SetWidth(float Value) {
  inherited::SetWidth(Value);
  // Screen layers have one buffer pixel per window pixel; camera layers have Resolution per unit,
  // e.g. Width 4 at 60 gives 240.
  FBufferWidth = Round(Projection() == olProjectionScreen ? Width() : Width() * FResolution);
}

void TolBufferLayer::SetDepth(float Value) {
  inherited::SetDepth(Value);
  if (Projection() == olProjectionCamera) FBufferHeight = Round(Depth() * FResolution);
}

void TolBufferLayer::SetHeight(float Value) {
  inherited::SetHeight(Value);
  if (Projection() == olProjectionScreen) FBufferHeight = Round(Height());
}

void TolBufferLayer::SetResolution(int32_t Value) {
  // Screen-projection sizes do not depend on Resolution, so only camera layers recompute them;
  // both repaint.
  if (Value == FResolution) return;
  FResolution = Value;
  if (Projection() == olProjectionCamera) {
    FBufferWidth = Round(Width() * FResolution);
    FBufferHeight = Round(Depth() * FResolution);
  }
  Repaint();
}

std::string TolBufferLayer::GetModulationColor() const { return ColorToString(FModulationColor); }

void TolBufferLayer::SetModulationColor(const std::string& Value) {
  // A string that does not parse falls back to the current colour, which then returns as unchanged
  // with no repaint.
  const TolColor C = StringToColorOr(Value, FModulationColor);
  if (C == FModulationColor) return;
  FModulationColor = C;
  Repaint();
}

void TolBufferLayer::BeforePaint() {
  inherited::BeforePaint();
  // A size change goes through SetSize, so the bitmap object stays the same and only its pixels
  // are lost.
  if (!FBuffer)
    FBuffer.reset(Create<TolBitmap>(FBufferWidth, FBufferHeight));
  else if (FBuffer->Width() != FBufferWidth || FBuffer->Height() != FBufferHeight)
    FBuffer->SetSize(FBufferWidth, FBufferHeight);
}

void TolBufferLayer::Render() {
  TolCanvas* C = GetCanvas();
  if (!C) return;
  const float Opacity = GetAbsoluteOpacity();
  TolMaterial* M = C->Material();
  // Every material setting is set here, so nothing left by a previous object on the shared canvas
  // material reaches this quad.
  M->SetBitmap("");
  M->SetBitmapTileX(1);
  M->SetBitmapTileY(1);
  TolBitmapRect* R = M->BitmapRect();
  R->SetLeft(0);
  R->SetTop(0);
  R->SetRight(0);
  R->SetBottom(0);
  // Opacity lowers the alpha of the tint; with olTexModulate the texture is multiplied by it,
  // unlit.
  M->SetDiffuseColor(ApplyOpacity(FModulationColor, Opacity));
  M->SetLighting(false);
  M->SetBitmapMode(olTexModulate);
  M->SetShadeMode(olGouraud);
  M->SetFillMode(olSolid);
  // The material points at the buffer only while this mesh is drawn and is reset to nullptr at the
  // end.
  M->Texture = GetBuffer();
  C->SetMaterial(M);
  C->SetState(olStateTexModulate);
  C->SetState(olStateTexLinear);
  if (Projection() == olProjectionScreen) {
    // Whole-pixel placement, and half a pixel for odd sizes, put every buffer pixel on a window pixel.
    TolMatrix W = GetAbsoluteMatrix();
    // Dropping the fraction of the translation puts the quad's centre on a whole pixel, the same
    // truncation WindowRectOf uses.
    W.m30 = std::trunc(W.m30);
    W.m31 = std::trunc(W.m31);
    C->SetMatrix(W);
    // Draw calls issued from here on belong to this quad, the range AddCover records.
    const uint64_t Before = C->DrawCount();
    // Odd sizes move the centre half a pixel: width 5 at x 100 gives the offset 0.5 and edges at
    // 98 and 103, both whole pixels.
    C->FillMesh(TolVector{Frac(FBufferWidth / 2.0f), Frac(FBufferHeight / 2.0f), 0, 0},
                TolVector{static_cast<float>(FBufferWidth), static_cast<float>(FBufferHeight), Depth(), 0},
                FScreenMesh.get(), Opacity);
    // Opaque pixels drawn over whatever is there hide it: a change beneath them need not be redrawn.
    TRect Window;
    if (Opacity == 1 && (FModulationColor >> 24) == 0xFF && C->GetState(olStateZTestOff) && BufferOpaque() &&
        WindowRectOf(TRect{0, 0, FBufferWidth, FBufferHeight}, Window))
      C->AddCover(Window, Before);
  } else {
    // The camera quad is the unit X-Z mesh scaled by the layer's extents.
    C->FillMesh(TolVector{0, 0, 0, 0}, TolVector{Width(), Height(), Depth(), 0}, FLayerMesh.get(), Opacity);
  }
  M->Texture = nullptr;
  C->SetState(olStateTexDisable);
}

const uint32_t* TolBufferLayer::ShownPixels() {
  // Sizing first means the pixels returned are never of an older size; a mismatch still returns
  // nullptr.
  BeforePaint();
  TolBitmap* B = GetBuffer();
  return B && B->Width() == FBufferWidth && B->Height() == FBufferHeight ? B->Pixels() : nullptr;
}

void TolBufferLayer::PrepareOnWindow() {
  TRect Window;
  // Painting is made ready only for a layer that DrawOnWindow would actually draw.
  if (WindowRectOf(TRect{0, 0, FBufferWidth, FBufferHeight}, Window)) ShownPixels();
}

void TolBufferLayer::DrawOnWindow(IPaintTarget& Target) {
  TRect Window;
  if (!WindowRectOf(TRect{0, 0, FBufferWidth, FBufferHeight}, Window)) return;
  const uint32_t* Pixels = ShownPixels();
  if (!Pixels) return;
  const size_t N = static_cast<size_t>(FBufferWidth) * static_cast<size_t>(FBufferHeight);
  const TolColor Tint = ApplyOpacity(FModulationColor, GetAbsoluteOpacity());
  // Untinted and fully opaque, the buffer can be copied over the window pixels unchanged.
  if (Tint == 0xFFFFFFFF && std::all_of(Pixels, Pixels + N, [](uint32_t P) { return (P >> 24) == 0xFF; }))
    return Target.CopyPixels(Window.Left, Window.Top, Pixels, FBufferWidth, FBufferWidth, FBufferHeight);
  // As the device blends the quad: the pixels' colour tinted, weighted by their tinted alpha, over what
  // lies beneath.
  const uint32_t TintOf[3] = {Tint & 0xFF, (Tint >> 8) & 0xFF, (Tint >> 16) & 0xFF};
  std::vector<uint32_t> Shown(N);
  for (size_t I = 0; I < N; ++I) {
    // The alpha is the pixel's alpha times the tint's, rounded: 255 with a tint alpha of 128 gives
    // 128.
    const uint32_t P = Pixels[I], A = ((P >> 24) * (Tint >> 24) + 127) / 255;
    uint32_t Out = A << 24;
    for (int C = 0; C < 3; ++C)
      Out |= ((((P >> (8 * C)) & 0xFF) * TintOf[C] * A + 255 * 255 / 2) / (255 * 255)) << (8 * C);
    Shown[I] = Out;
  }
  Target.BlendPixels(Window.Left, Window.Top, Shown.data(), FBufferWidth, FBufferWidth, FBufferHeight);
}

bool TolBufferLayer::WindowRectOf(const TRect& R, TRect& Window) {
  if (Projection() != olProjectionScreen) return false;
  const TolMatrix M = GetAbsoluteMatrix();
  // Only an unscaled, unrotated, non-perspective placement maps buffer pixels one to one onto
  // window pixels.
  if (M.m00 != 1 || M.m01 != 0 || M.m10 != 0 || M.m11 != 1 || M.m03 != 0 || M.m13 != 0 || M.m33 != 1) return false;
  // Far off the window (or not a number) it shows nothing that a rectangle of pixels could name.
  constexpr float Far = 1e7f;
  if (!(std::abs(M.m30) < Far && std::abs(M.m31) < Far)) return false;
  // As Render places the quad: its centre on whole pixels, half a pixel off for odd sizes.
  const int64_t X = int64_t{Trunc(M.m30)} - FBufferWidth / 2, Y = int64_t{Trunc(M.m31)} - FBufferHeight / 2;
  const int64_t Edges[4] = {X + R.Left, Y + R.Top, X + R.Right, Y + R.Bottom};
  // Nor does a rectangle beyond what any window reaches (a buffer sized from a stream).
  constexpr int64_t Reach = int64_t{1} << 24;
  if (std::any_of(std::begin(Edges), std::end(Edges), [](int64_t E) { return E < -Reach || E > Reach; })) return false;
  Window = TRect{int32_t(Edges[0]), int32_t(Edges[1]), int32_t(Edges[2]), int32_t(Edges[3])};
  return true;
}

bool TolBufferLayer::BufferOpaque() {
  TolBitmap* B = GetBuffer();
  if (!B || !B->Pixels() || B->Width() != FBufferWidth || B->Height() != FBufferHeight) return false;
  // The scan reruns only when the bitmap's change count moved; UINT64_MAX as the start value makes
  // the first call scan.
  if (FOpaqueChecked != B->ChangeCount()) {
    const uint32_t* P = B->Pixels();
    FOpaque = std::all_of(P, P + static_cast<size_t>(B->Width()) * static_cast<size_t>(B->Height()),
                          [](uint32_t Pixel) { return (Pixel >> 24) == 0xFF; });
    FOpaqueChecked = B->ChangeCount();
  }
  return FOpaque;
}

bool TolBufferLayer::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  // The quad tested is the one Render draws for the current projection.
  const TolMeshData* Mesh = Projection() == olProjectionScreen ? FScreenMesh.get() : FLayerMesh.get();
  TolVector Face;
  if (LocalBoxHit(RayPos, RayDir, 1, Face)) {
    // The quad decides on the first face the ray enters; a miss there is a miss.
    auto Corner = [&](uint16_t I) {
      const TolTexVertexNormal& V = Mesh->Vertices[I];
      // Vertices are scaled by the extents like the drawn quad, with W = 1 so they are points.
      return TolVector{V.X * Width(), V.Y * Height(), V.Z * Depth(), 1};
    };
    // Each step takes one triangle of three indices; a trailing incomplete triple is skipped.
    for (size_t T = 0; T + 2 < Mesh->Indices.size(); T += 3) {
      TolVector P;
      if (RayCastTriangleIntersect3D(RayPos, RayDir, Corner(Mesh->Indices[T]), Corner(Mesh->Indices[T + 1]),
                                     Corner(Mesh->Indices[T + 2]), &P)) {
        // W is set before transforming so the layer's translation applies to the hit.
        P.W = 1;
        Hit = LocalToAbsoluteVector(P);
        Hit.W = 1;
        return true;
      }
    }
  }
  // A miss on the quad still counts inside the capture box while the layer holds the mouse.
  return CaptureBoxHit(RayPos, RayDir, Hit);
}

bool TolBufferLayer::BufferPoint(const TolVector& RayPos, const TolVector& RayDir, float& X, float& Y) {
  if (!LayerPoint(RayPos, RayDir, X, Y)) return false;
  // Layer units become buffer pixels: X 1 on a 4-unit layer with a 240-pixel buffer gives 60;
  // LayerPoint already refused layers without area, so neither divisor is zero.
  X = X / Width() * static_cast<float>(FBufferWidth);
  Y = Y / (Projection() == olProjectionScreen ? Height() : Depth()) * static_cast<float>(FBufferHeight);
  return true;
}

bool TolBufferLayer::WindowPointToBuffer(float WindowX, float WindowY, float& X, float& Y) {
  TolCanvas* C = GetCanvas();
  if (!C) return false;
  TolVector Pos, Dir;
  C->Pick(Projection() == olProjectionScreen, WindowX, WindowY, Pos, Dir);
  // The absolute pick ray is taken into local space, its direction normalized.
  return BufferPoint(AbsoluteToLocalVector(Pos), VectorNormalize3D(AbsoluteToLocalVector(Dir)), X, Y);
}

void TolBufferLayer::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                               const TolVector& RayDir) {
  {
    // The inherited handlers run without their layer events, which would report layer units; the
    // event fires below in buffer pixels instead.
    TFlagGuard Quiet(FDisableLayerEvents);
    inherited::MouseMove(Shift, X, Y, Dx, Dy, RayPos, RayDir);
  }
  float BX, BY;
  if (BufferPoint(RayPos, RayDir, BX, BY)) LayerMouseMove(Shift, BX, BY);
}

void TolBufferLayer::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                               const TolVector& RayDir) {
  {
    TFlagGuard Quiet(FDisableLayerEvents);
    inherited::MouseDown(Button, Shift, X, Y, RayPos, RayDir);
  }
  float BX, BY;
  if (BufferPoint(RayPos, RayDir, BX, BY)) LayerMouseDown(Button, Shift, BX, BY);
}

void TolBufferLayer::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                             const TolVector& RayDir) {
  {
    TFlagGuard Quiet(FDisableLayerEvents);
    inherited::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
  }
  float BX, BY;
  // As in TolCustomLayer, a release off the layer still fires, with the coordinates it came with.
  if (!BufferPoint(RayPos, RayDir, BX, BY)) {
    BX = X;
    BY = Y;
  }
  LayerMouseUp(Button, Shift, BX, BY);
}
