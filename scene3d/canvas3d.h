// TolCanvas: the abstract renderer of the 3D library. It keeps what every back end shares (target
// size and kind, current material and font, view and world matrices, the frame's lights, the render
// states in their exclusive groups, a texture cache per bitmap and the back buffer of transparent
// window targets); the back end draws. Also the process-wide default canvas class.
#pragma once

#include <memory>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/draw_budget.h"
#include "engine2d/conversions.h"
#include "host/component.h"
#include "host/scoped.h"
#include "host/types.h"
#include "scene3d/mesh_data.h"
#include "scene3d/vectors.h"

class TolBitmap;
class TolCanvas;
class TolLight;
class TolScene;
class TolVisualObject;

// The window a window canvas draws for; only the back end interprets it.
using TolWindowHandle = void*;
// A back end's object: a texture in the bitmap cache, a recorded render state.
using TolBackendHandle = void*;

PICTAVO_ENUM(TolQuality, olLowQuality, olHighQuality, olSuperHighQuality)

// The render states. Each belongs to one exclusive group (StateGroup3D); setting a state clears the
// other members of its group.
PICTAVO_ENUM(TolCanvasState, olStateScreenProjection, olStateCameraProjection, olStateLightingOn,
             olStateLightingOff, olStateZTestOn, olStateZTestOff, olStateZWriteOn, olStateZWriteOff,
             olStateCullCCW, olStateCullCW, olStateCullNone, olStateBlendAdditive, olStateBlendAlpha,
             olStateTexNearest, olStateTexLinear, olStateTexDisable, olStateTexReplace, olStateTexModulate,
             olStateWireframe, olStateSolid, olStateFlat, olStateGouraud)
inline constexpr int CanvasStateCount3D = 22;

PICTAVO_ENUM(TolCanvasStateGroup, olGroupProjection, olGroupLighting, olGroupZTest, olGroupZWrite, olGroupCulling,
             olGroupBlending, olGroupTexFilter, olGroupTexStage, olGroupFill, olGroupShading)
TolCanvasStateGroup StateGroup3D(TolCanvasState State);

struct TolCachedBitmap {
  TolBitmap* Bitmap;
  TolBackendHandle Handle;
  // The bitmap's ChangeCount that the texture holds; 0 for a texture not filled yet.
  uint64_t Filled = 0;
};

// The two projections of a canvas of Width x Height pixels, the same for every back end: the camera's
// perspective (45 degrees high, depth 1 to 1000), and the screen projection, a narrower perspective that
// shows a point (X, Y, 0) at the pixel (X, Y), Y down. Pure, so that a stand-in canvas projects, and
// picks, as the real one does.
TolMatrix CameraProjectionMatrix3D(float Width, float Height);
TolMatrix ScreenProjectionMatrix3D(float Width, float Height);

// What the view shows of a plane.
struct TolShownPlane {
  // In the plane's coordinates; no corners when none of it shows.
  TpxConvexPolygon Part;
  // The length of the part's outline on the target, in pixels.
  double Outline = 0;
  // The most pixels on the target that a unit along the plane's x, and along its y, spans at a corner of
  // the part: there, nearest the eye, steps along the plane lie farthest apart.
  double UnitX = 0, UnitY = 0;
};

// A frame of a canvas, open while the object lives: BeginScene when it is made, and EndScene as it goes,
// whatever BeginScene answered, on every way out of a render, a raise too.
class TolCanvasScene {
 public:
  explicit TolCanvasScene(TolCanvas* Canvas);
  ~TolCanvasScene() noexcept(false);
  TolCanvasScene(const TolCanvasScene&) = delete;
  TolCanvasScene& operator=(const TolCanvasScene&) = delete;
  // BeginScene's answer: whether the frame can be drawn.
  bool Drawn() const { return FDrawn; }

 private:
  TolCanvas* FCanvas;
  int FRaises;
  bool FDrawn;
};

class TolCanvas : public TPersistent {
  DECLARE_CLASS(TolCanvas, TPersistent)
 public:
  // A window canvas; with transparency it gets a back buffer once the object is complete. Sizes
  // below 1 become 1.
  TolCanvas(TolWindowHandle AHandle, int32_t AWidth, int32_t AHeight, bool ATransparency, TolQuality AQuality);
  // A canvas that renders into ABitmap: transparent, low quality, the bitmap's size (at least 1 x 1),
  // no back buffer.
  explicit TolCanvas(TolBitmap* ABitmap);
  ~TolCanvas() override;
  void AfterConstruction() override;
  // Drops every texture (through FreeBitmap) and frees the buffers while the back end is still whole.
  void BeforeDestruction() override;

  // --- Virtual operations, in the order back ends know them.

  // The current material's change handler: applies Material() to the back end.
  virtual void MaterialChanged(TObject* Sender) { (void)Sender; }
  // Records the back end's form of a state (into StateBlocks).
  virtual void ApplyState(TolCanvasState State) = 0;
  // Puts a state into effect; for the two projection states also the matching view.
  virtual void SetProjection(TolCanvasState State) = 0;
  // The camera projection.
  virtual TolMatrix GetProjectionMatrix() = 0;
  // The projection of screen-projection objects: pixels, Y down, depth 0 on the screen.
  virtual TolMatrix GetScreenProjectionMatrix() = 0;
  // Prepares a bitmap for use as a texture. The base links canvas and bitmap (each tells the other
  // when it goes) and clears NeedUpdate of a bitmap without area; the back end then makes or refreshes
  // its texture (when not CachedBitmapCurrent), records it with AddCachedBitmap or SetCachedBitmapHandle,
  // marks it SetCachedBitmapCurrent and clears NeedUpdate.
  virtual void UpdateBitmap(TolBitmap* ABitmap);
  // Forgets a bitmap: the base unlinks canvas and bitmap and removes the bitmap from the cache. A
  // back end releases its texture (GetCachedBitmapHandle) first, then calls the base.
  virtual void FreeBitmap(TolBitmap* ABitmap);
  virtual void SetQuality(TolQuality Value) { FQuality = Value; }
  // True when the frame can be drawn. The caller calls EndScene in either case.
  virtual bool BeginScene() { return false; }
  virtual void EndScene() {}
  // Whether the last frame drew something in a look meant for motion that a frame after it, when
  // nothing moves meanwhile, draws in its still look (3D text at a size that moved). A scene asks for
  // that frame when no other comes.
  virtual bool WantsStillFrame() const { return false; }
  // Frees the back buffer; a back end frees its own resources too.
  virtual void FreeBuffer();
  // Sizes below 1 become 1. A transparent canvas gets a new, cleared back buffer; when that cannot
  // be had it raises SCantAllocateDIB (or the message of AttachBuffer) and keeps no back buffer.
  virtual void ResizeBuffer(int32_t AWidth, int32_t AHeight);
  // Clears colour and depth.
  virtual void Clear(TolColor AColor) = 0;
  // Exchanges Width x Height pixels between the frame and Bits; X and Y are not used. Nothing in the
  // system calls it.
  virtual void CopyBits(int32_t X, int32_t Y, uint32_t* Bits) = 0;
  virtual void SetMatrix(const TolMatrix& M) { FWorldMatrix = M; }
  // Stores the camera and takes the view from its absolute matrix, looking at its Target when it is a
  // TolCamera with one (SetCameraView). Nil forgets the camera and its view.
  virtual void SetCamera(TolVisualObject* ACamera);
  virtual void AddLight(TolLight* ALight) { FLights.push_back(ALight); }
  // Reaches SetProjection only when the state is not in effect yet.
  virtual void SetState(TolCanvasState State);
  virtual void DrawLine(const TolVector& P1, const TolVector& P2, float Opacity) = 0;
  virtual void PrimitiveHook(const TolVector& P1, const TolVector& P2, float Opacity) = 0;
  // The twelve edges of a box.
  virtual void DrawCube(const TolVector& Center, const TolVector& Size, float Opacity) = 0;
  virtual void FillCube(const TolVector& Center, const TolVector& Size, float Opacity) = 0;
  // The mesh's vertices scaled by Size and moved by Center, in the current material.
  virtual void FillMesh(const TolVector& Center, const TolVector& Size, TolMeshData* MeshData, float Opacity) = 0;
  virtual void FillTriangles(std::span<const TolColorTexVertexNormal> Vertices, std::span<const uint16_t> Indices,
                             float Opacity) = 0;
  // A flat outline (the point (65535, 65535) ends a contour) extruded through the box of Center and
  // Size; ARect widens the outline's bounds unless it is empty.
  virtual void FillPolygon(const TolVector& Center, const TolVector& Size, const TpxRect& ARect,
                           std::span<const TpxPoint> Polygon, float Opacity) = 0;
  // One line of text in Font(), starting at (X, Y).
  virtual void FillText(const std::u16string& AText, float X, float Y, float Opacity) = 0;
  // X the width, Y the height of the text in Font(); Z 0.
  virtual TolPoint MeasureText(const std::u16string& AText) = 0;
  // The last finished frame of a window canvas, for its window to show: Width x Height premultiplied
  // pixels, rows from the top, Stride pixels apart. False when there is none (no device, a frame
  // that could not be drawn, a new size); the window then shows its fill colour. Valid until
  // UnlockFrame, which follows every successful call.
  virtual bool LockFrame(const uint32_t*& Bits, int32_t& Stride) {
    (void)Bits;
    (void)Stride;
    return false;
  }
  virtual void UnlockFrame() {}

  // --- A frame of a window canvas that redraws only part of the window.

  // The parts of the target the next frames draw (window pixels); the rest keeps the pixels of the frame
  // before. A back end that cannot keep them draws everything; so do the first frame and every frame
  // after a new size or a reset. None: the whole target.
  void SetFrameClip(std::span<const TRect> Rects) { FFrameClip.assign(Rects.begin(), Rects.end()); }
  const std::vector<TRect>& FrameClip() const { return FFrameClip; }
  // Every draw and clear counts, so that the frame knows what came after a draw.
  void CountDraw() { ++FDrawCount; }
  uint64_t DrawCount() const { return FDrawCount; }
  // Notes that the draws since DrawCount was Before covered the window pixels R with opaque pixels,
  // without the depth test; the caller has just drawn them.
  void AddCover(const TRect& R, uint64_t Before) { FCovers.push_back(TCover{R, Before, FDrawCount}); }
  // The covers of the frame so far that nothing drew over but other covers: whatever the frame drew
  // before, under them, is hidden. Emptied by ResetScene.
  std::vector<TRect> FrameCovers() const;

  // --- Non-virtual operations.

  // Copies AMaterial into the current material, whose change event then reaches MaterialChanged.
  void SetMaterial(TolMaterial* AMaterial);
  // Before a frame: no state in effect, identity view and world, no lights, and a current material
  // without colours and bitmap (changed quietly, so the next SetMaterial reaches the back end).
  void ResetScene();
  // The view of a camera whose absolute matrix is CameraMatrix: it looks along its Y axis, or at
  // TargetPosition when one is given, with its Z axis up. Pick then casts rays through it.
  void SetCameraView(const TolMatrix& CameraMatrix, const TolVector* TargetPosition = nullptr);
  // The ray through the canvas pixel (X, Y) (X right, Y down) for screen or camera projection;
  // Direction is normalized.
  void Pick(bool ScreenProjection, float X, float Y, TolVector& Position, TolVector& Direction);
  // What the view shows of the rectangle R of the plane z = 0 of the world (SetMatrix), through the
  // projection in effect: the part in front of the eye, within the depth range and inside the target.
  TolShownPlane ShownPlane(const TpxRect& R);
  // ARect as a FillPolygon of its outline, Depth deep.
  void FillRect(const TpxRect& ARect, float Depth, float Opacity);

  // The texture cache: bitmaps matched by identity.
  // Appends the pair unless the bitmap is cached already (then its handle stays).
  void AddCachedBitmap(TolBitmap* ABitmap, TolBackendHandle AHandle);
  // Nothing for a bitmap that is not cached; the new texture counts as not filled.
  void SetCachedBitmapHandle(TolBitmap* ABitmap, TolBackendHandle AHandle);
  void RemoveCachedBitmap(TolBitmap* ABitmap);
  // Nil when not cached.
  TolBackendHandle GetCachedBitmapHandle(TolBitmap* ABitmap) const;
  // Whether the cached texture holds the bitmap's pixels as they are now (false when not cached), and
  // the record that it does.
  bool CachedBitmapCurrent(TolBitmap* ABitmap) const;
  // The bitmap's ChangeCount its texture holds; 0 when it holds none yet.
  uint64_t CachedBitmapFilled(TolBitmap* ABitmap) const;
  void SetCachedBitmapCurrent(TolBitmap* ABitmap);
  const std::vector<TolCachedBitmap>& CachedBitmaps() const { return FCache; }

  // --- Properties.

  bool Lighting() const { return FLighting; }
  void SetLighting(bool Value) { FLighting = Value; }
  TolColor AmbientColor() const { return FAmbientColor; }
  void SetAmbientColor(TolColor Value) { FAmbientColor = Value; }
  TolMaterial* Material() const { return FMaterial.get(); }
  TolFont* Font() const { return FFont.get(); }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // The target of a bitmap canvas; nil for a window canvas.
  TolBitmap* Bitmap() const { return FBitmap; }
  TolWindowHandle Handle() const { return FHandle; }
  bool Transparency() const { return FTransparency; }
  // Takes effect with the next ResizeBuffer.
  void SetTransparency(bool Value) { FTransparency = Value; }
  TolQuality Quality() const { return FQuality; }
  // The back buffer of a transparent window canvas: Width x Height premultiplied pixels, bytes
  // B, G, R, A, rows from the top; nil when there is none.
  uint32_t* BufferBits() const { return FBufferBits.get(); }
  bool GetState(TolCanvasState State) const {
    return State >= 0 && State < CanvasStateCount3D && FStates[State];
  }
  // The camera last given to SetCamera; nil until then, and once it goes.
  TolVisualObject* Camera() const { return FCamera; }
  const TolMatrix& ViewMatrix() const { return FViewMatrix; }
  const TolMatrix& InvViewMatrix() const { return FInvViewMatrix; }
  const TolMatrix& WorldMatrix() const { return FWorldMatrix; }
  // The lights of the current frame; not owned.
  const std::vector<TolLight*>& Lights() const { return FLights; }
  // The scene that owns a window canvas.
  TolScene* Scene() const { return FScene; }
  void SetScene(TolScene* Value) { FScene = Value; }
  // The budget of the frame the canvas draws, which every reference drawn through it takes its draws
  // from (core/draw_budget.h).
  TDrawBudget& DrawBudget() { return FDrawBudget; }

 protected:
  // Runs after a new back buffer has been allocated: a back end that binds the pixels to a context
  // of its own does it here and calls BufferError (SCantCreateDC, SCantSelectObject) on failure.
  virtual void AttachBuffer() {}
  // Undoes AttachBuffer; runs before the back buffer is freed.
  virtual void DetachBuffer() {}
  // Frees the back buffer and raises Msg.
  [[noreturn]] void BufferError(const char* Msg);

  // The back end's recorded form of each state, filled by ApplyState.
  std::array<TolBackendHandle, CanvasStateCount3D> StateBlocks{};

 private:
  void CreateObjects();
  void CreateBackBuffer();
  void FreeBackBuffer();

  bool FLighting = false;
  TolColor FAmbientColor = 0;
  TOwned<TolMaterial> FMaterial;
  TOwned<TolFont> FFont;
  int32_t FWidth = 1;
  int32_t FHeight = 1;
  TolBitmap* FBitmap = nullptr;
  TolWindowHandle FHandle = nullptr;
  bool FTransparency = false;
  TolQuality FQuality = olLowQuality;
  bool FFromWindow = false;
  std::vector<TolCachedBitmap> FCache;
  // Every bitmap whose canvas list holds this canvas, cached or not.
  std::vector<TolBitmap*> FLinkedBitmaps;
  std::unique_ptr<uint32_t[]> FBufferBits;
  bool FBufferAttached = false;
  std::array<bool, CanvasStateCount3D> FStates{};
  TDrawBudget FDrawBudget;
  TWeak<TolVisualObject> FCamera;
  bool FHasCameraView = false;
  TolMatrix FViewMatrix = IdentityMatrix3D;
  TolMatrix FInvViewMatrix = IdentityMatrix3D;
  TolMatrix FWorldMatrix = IdentityMatrix3D;
  std::vector<TolLight*> FLights;
  TolScene* FScene = nullptr;
  struct TCover {
    TRect R;
    uint64_t Before, After;
  };
  std::vector<TCover> FCovers;
  uint64_t FDrawCount = 0;
  std::vector<TRect> FFrameClip;
};

// A class reference to a canvas class: its two constructors, each followed by AfterConstruction.
// An exception during construction frees the half-made canvas and passes on.
struct TolCanvasClass {
  const TClassInfo* ClassInfo;
  TolCanvas* (*CreateFromWindow)(TolWindowHandle AHandle, int32_t AWidth, int32_t AHeight, bool ATransparency,
                                 TolQuality AQuality);
  TolCanvas* (*CreateFromBitmap)(TolBitmap* ABitmap);
};

template <class C>
const TolCanvasClass* CanvasClassOf3D() {
  static const TolCanvasClass Info{
      &C::StaticClass(),
      [](TolWindowHandle Handle, int32_t W, int32_t H, bool Transparency, TolQuality Quality) -> TolCanvas* {
        return Create<C>(Handle, W, H, Transparency, Quality);
      },
      [](TolBitmap* B) -> TolCanvas* { return Create<C>(B); }};
  return &Info;
}

// Set by the rendering module's start-up; nil until then. Bitmaps and scenes make their canvases
// from it (a bitmap: DefaultCanvasClass3D->CreateFromBitmap(this)).
extern const TolCanvasClass* DefaultCanvasClass3D;
