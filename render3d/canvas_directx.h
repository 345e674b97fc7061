// TolDirectXCanvas: the 3D canvas on the Direct3D 9 device layer. A bitmap canvas renders offscreen
// into a target of the bitmap's size and reads every finished frame back into the bitmap's pixels, a
// change of the bitmap that every canvas texturing it takes up; a
// window canvas renders into its device's implicit back buffer and reads every finished frame back into
// memory, from where its window shows it (a transparent one copies it on into its back buffer too).
// Also the process's one Direct3D object.
#pragma once

#include <array>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <span>
#include <vector>

#include "host/lru_cache.h"
#include "host/scoped.h"
#include "platform/d3d9/d3d9.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"

class TGpFont;

// Makes the process's Direct3D object from a runtime's entry points: the extended one first when it
// is offered, else (or when it fails, which then switches the extended path off for good) the plain
// one. Without an object no canvas gets a device and nothing is drawn.
void CreateDirect3D(const TD3DEntryPoints& EntryPoints);
// The object and the entry points as CreateDirect3D leaves them (CreateEx empty when it failed).
struct TOpenedDirect3D {
  TD3DEntryPoints EntryPoints;
  std::unique_ptr<TD3DObject> Object;
};
// What CreateDirect3D does, on the calling thread and touching nothing but its argument, for a caller
// that loads the runtime's driver on another thread and hands the result to AdoptDirect3D.
TOpenedDirect3D OpenDirect3D(TD3DEntryPoints EntryPoints);
// Frees the object; CreateDirect3D runs at the object's first use (a canvas made, Direct3D9Object,
// Direct3D9ExActive), so a process that never draws never loads the driver.
void CreateDirect3DAtFirstUse(TD3DEntryPoints EntryPoints);
// Frees the object and takes Opening's in its place: the one place a device that another thread still
// opens is kept. The first use of the object waits for it and then sees exactly what CreateDirect3D
// would have left; an exception of the opening comes out of that first use (ReleaseDirect3D drops it).
// The thread that opens it tells the user-interface thread when it is done (a posted callback), so
// nothing there waits for it or asks whether it is done.
void AdoptDirect3D(std::future<TOpenedDirect3D> Opening);
// Frees the object and forgets the entry points. Every canvas must be gone.
void ReleaseDirect3D();
TD3DObject* Direct3D9Object();
// Whether the extended runtime is in use.
bool Direct3D9ExActive();

// One glyph of an atlas: its cell in texture coordinates (0 to 1) and its A and C widths in pixels,
// each less one (the cell has a pixel of margin on either side of the ink).
struct TCharCoord {
  bool InUse = false;  // wanted, and placed in the atlas
  float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
  int32_t A = 0, C = 0;
};

// What a glyph atlas is drawn from, and so what the canvas keeps its atlases by: the installed family
// that a font's family resolves to (the generic sans serif where none does), the em in whole pixels
// and the style. Fonts that give the same share one atlas: "tahoma" and "Tahoma", 12 and 12.3.
struct TolAtlasFont {
  std::string Family;
  int32_t Em = 0;
  int Style = 0;  // GpFontStyle bits
  auto operator<=>(const TolAtlasFont&) const = default;
};

// The glyphs of one atlas font that texts have used, rendered once into an atlas: white, with the
// glyphs' coverage in alpha. Glyph k is character code 32 + k; a character beyond the basic plane
// (U+10000 and up, a surrogate pair in a text) is kept by its code in Supplementary.
struct TolInternalFont {
  std::vector<TCharCoord> Glyphs;
  std::map<char32_t, TCharCoord> Supplementary;
  TOwned<TolBitmap> Atlas;  // its texture goes with it
  uint64_t Serial = 0;      // which build of the canvas made the atlas: none other has the same
  uint64_t LastFrame = 0;   // the last frame of the canvas that a text drew or measured with it
};

// What an atlas keeps in memory: its pixels, its texture of the same size, its glyph tables.
struct TolAtlasBytes {
  size_t operator()(const TolInternalFont& F) const;
};

class TolDirectXCanvas : public TolCanvas {
  DECLARE_CLASS(TolDirectXCanvas, TolCanvas)
 public:
  static constexpr uint32_t VertexStride = sizeof(TolColorTexVertexNormal);
  static constexpr uint32_t VertexBufferSize = 65535 * VertexStride;
  static constexpr uint32_t IndexBufferSize = 131070 * 2;
  // The most one draw takes: what the rings hold. Larger meshes and triangle lists go in several draws.
  static constexpr uint32_t MaxBatchVertices = VertexBufferSize / VertexStride;
  static constexpr uint32_t MaxBatchIndices = IndexBufferSize / 2;

  TolDirectXCanvas(TolWindowHandle AHandle, int32_t AWidth, int32_t AHeight, bool ATransparency,
                   TolQuality AQuality);
  explicit TolDirectXCanvas(TolBitmap* ABitmap);
  ~TolDirectXCanvas() override;
  // Frees the glyph atlases while the device can still drop their textures.
  void BeforeDestruction() override;

  void MaterialChanged(TObject* Sender) override;
  // cppcheck-suppress virtualCallInConstructor ; no class derives from TolDirectXCanvas
  void ApplyState(TolCanvasState State) override;
  void SetProjection(TolCanvasState State) override;
  TolMatrix GetProjectionMatrix() override;
  TolMatrix GetScreenProjectionMatrix() override;
  void UpdateBitmap(TolBitmap* ABitmap) override;
  void FreeBitmap(TolBitmap* ABitmap) override;
  void SetQuality(TolQuality Value) override;
  bool BeginScene() override;
  void EndScene() override;
  void FreeBuffer() override;
  void ResizeBuffer(int32_t AWidth, int32_t AHeight) override;
  void Clear(TolColor AColor) override;
  // Brings the frame's pixels into Bits (Width x Height, rows from the top).
  void CopyBits(int32_t X, int32_t Y, uint32_t* Bits) override;
  // The read-back surface of a window canvas, when the last frame was finished.
  bool LockFrame(const uint32_t*& Bits, int32_t& Stride) override;
  void UnlockFrame() override;
  void SetMatrix(const TolMatrix& M) override;
  void DrawLine(const TolVector& P1, const TolVector& P2, float Opacity) override;
  void PrimitiveHook(const TolVector& P1, const TolVector& P2, float Opacity) override;
  void DrawCube(const TolVector& Center, const TolVector& Size, float Opacity) override;
  void FillCube(const TolVector& Center, const TolVector& Size, float Opacity) override;
  // A mesh or triangle list larger than the rings is drawn in as many draws as it needs, each of whole
  // triangles with the vertices they use; a triangle with a corner past the vertices is left out.
  void FillMesh(const TolVector& Center, const TolVector& Size, TolMeshData* MeshData, float Opacity) override;
  void FillTriangles(std::span<const TolColorTexVertexNormal> Vertices, std::span<const uint16_t> Indices,
                     float Opacity) override;
  void FillPolygon(const TolVector& Center, const TolVector& Size, const TpxRect& ARect,
                   std::span<const TpxPoint> Polygon, float Opacity) override;
  // One line from (X, Y), a textured quad per character in one draw from the font's glyph atlas, in
  // the material's diffuse colour. In camera projection a pixel is 0.02 units, in the plane y = 0
  // with the text's top towards +Z. Characters below 32 are left out; a surrogate pair is one
  // character, a lone surrogate shows as U+FFFD.
  void FillText(const std::u16string& AText, float X, float Y, float Opacity) override;
  TolPoint MeasureText(const std::u16string& AText) override;
  // The atlas of Font holding every character of Text, built or rebuilt as needed; nil without a
  // device, or when the font cannot be loaded or its glyphs do not fit an atlas of 2048 x 1024. It
  // stays until GetFont is asked for another atlas font. Scale, when given, receives what the atlas's
  // pixels are scaled by to draw Font: 1 for an atlas of the font's own size in whole pixels. A size
  // past 36 pixels that moved (not asked for in the frame before) while sizes moved in the frame before
  // too, an animation's, draws from an atlas shared by the sizes near it (see SharedAtlasChoice in
  // canvas_directx_text.cpp), built once where its own would be built at every frame; a still size
  // draws from its own.
  const TolInternalFont* GetFont(const std::u16string& Text, TolFont* Font, float* Scale = nullptr);
  // Whether the last frame drew a text from a shared atlas because its size moved: a frame after it
  // with the size held draws that text from its own atlas.
  bool WantsStillFrame() const override { return FMotionShown; }
  // The atlases, the most recently used first (TolAtlasBytes weighs them). The budget holds over the
  // idle ones, which no text drew from in this frame or the one before: while they weigh more than it,
  // the least recently used of them go with their textures. What the last two frames drew from stays
  // whatever it weighs, so that a frame never builds again what it or the frame before showed. A size
  // that moves on at every frame leaves memory flat.
  static constexpr size_t FontCacheBudget = 64 << 20;
  using TolFontCache = TLruCache<TolAtlasFont, TolInternalFont, std::less<TolAtlasFont>, TolAtlasBytes>;
  const TolFontCache& FontCache() const { return FFontCache; }
  void SetFontCacheBudget(size_t Bytes);

  TD3DPresentParameters BuildPresentParameters(TolWindowHandle Window) const;

  TD3DDevice* Device() const { return FDevice.get(); }
  const TD3DPresentParameters& PresentParameters() const { return FPresentParameters; }
  TD3DSurface* ResolveSurface() const { return FResolveSurface.get(); }
  int32_t VertexWritePos() const { return FVertexWritePos; }
  int32_t IndexWritePos() const { return FIndexWritePos; }

 private:
  bool ExPath() const;
  bool InScreenProjection() const;
  // Also learns the device's light limit.
  uint32_t BehaviorFlags();
  void CreateBuffers();
  void RecordStates();
  void ReleaseStates();
  void CreateReadback();
  bool WantsResolve() const;
  void SetFrameStates();
  void SetLights();
  // Triangle lists of any size, in batches that fit the rings.
  void DrawTriangles(std::span<const TolColorTexVertexNormal> Vertices, std::span<const uint16_t> Indices);
  bool DrawBatch(TD3DPrimitiveType Type, const TolColorTexVertexNormal* Vertices, uint32_t VertexCount,
                 const uint16_t* Indices, uint32_t IndexCount, uint32_t PrimitiveCount);
  // Copies a batch into the vertex and index rings, wrapping each that would overflow, and binds them;
  // VertexBase and IndexBase receive where it starts. False when it cannot be written.
  bool WriteBatch(const TolColorTexVertexNormal* Vertices, uint32_t VertexCount, const uint16_t* Indices,
                  uint32_t IndexCount, int32_t& VertexBase, int32_t& IndexBase);
  // What a text asks GetFont for: the atlas of its own size, at its size.
  using TAtlasAsk = std::pair<TolAtlasFont, float>;
  // The atlas of Drawn holding every character of Text; nil when it cannot be built.
  TolInternalFont* AtlasOf(const std::u16string& Text, const TGpFont& Drawn);
  // Whether no text drew from F in this frame or the one before.
  bool Idle(const TolInternalFont& F) const { return F.LastFrame + 1 < FFrame; }
  // What the idle atlases weigh.
  size_t IdleAtlasBytes() const;
  // Lets the least recently used of the idle atlases go while they weigh more than the budget.
  void TrimAtlases();
  // The bitmap, with its texture, of the least recently used idle atlas of W x H pixels other than Key's,
  // for a new atlas of Bytes to be drawn into when the idle atlases and it would weigh more than the
  // budget (one of them goes once the new one is idle too); nil when there is none. Pixels and textures
  // made anew and let go at changing sizes stay with the allocators below (the driver's among them),
  // unused but resident.
  TOwned<TolBitmap> TakeIdleAtlas(const TolAtlasFont& Key, int32_t W, int32_t H, size_t Bytes);
  // The frame (a window's back buffer, resolved when multisampled, or a bitmap's target) into the
  // read-back surface, which for a bitmap canvas is the bitmap's pixels; given Parts, only those.
  bool ReadBack(std::span<const TD3DRect> Parts = {});
  void CopyReadback(uint32_t* Bits, std::span<const TD3DRect> Parts = {});
  bool CanDraw() const;
  TolColor CurrentColor(float Opacity) const;
  // Puts the device's culling and depth writes back to what the canvas's state flags say.
  void RestoreGroupStates();
  // A polygon cap's two passes: the fan inverts the stencil of every pixel it covers, without colour or
  // depth; then the quad of the box's front or back face draws where the stencil is set, and the stencil
  // test goes off.
  void StencilPolygonCap(std::span<const TolColorTexVertexNormal> Cap, std::span<const uint16_t> Fan);
  void CoverPolygonCap(std::span<const TolColorTexVertexNormal, 4> Quad, bool Front);

  TD3DPresentParameters FPresentParameters;
  std::unique_ptr<TD3DDevice> FDevice;
  bool FDeviceEx = false;
  std::unique_ptr<TD3DVertexBuffer> FVertexBuffer;
  std::unique_ptr<TD3DIndexBuffer> FIndexBuffer;
  int32_t FVertexWritePos = 0;
  int32_t FIndexWritePos = 0;
  bool FMultisample2 = false;
  bool FMultisample4 = false;
  std::unique_ptr<TD3DSurface> FReadbackSurface;
  std::unique_ptr<TD3DSurface> FTargetSurface;
  std::unique_ptr<TD3DSurface> FResolveSurface;
  std::unique_ptr<TD3DSurface> FDepthSurface;
  std::array<std::unique_ptr<TD3DStateBlock>, CanvasStateCount3D> FStateBlocks;
  uint32_t FMaxLights = 0;
  // Its own capacity unbounded: the budget (TrimAtlases) spares what recent frames drew from.
  TolFontCache FFontCache{SIZE_MAX};
  size_t FFontCacheBudget = FontCacheBudget;
  uint64_t FAtlasesBuilt = 0;
  uint64_t FFrame = 0;  // frames begun
  // What texts asked for in this frame and in the frame before.
  std::set<TAtlasAsk> FAsked, FAskedBefore;
  // Whether a text's size moved (was not asked for in the frame before) in this frame, and in the
  // frame before: an animation runs.
  bool FMoved = false, FMovedBefore = false;
  bool FMotionShown = false;  // see WantsStillFrame
  bool FFrameValid = false;  // the read-back surface holds a finished frame
  bool FFrameKept = false;   // and the back buffer still holds it: a frame may draw only its clip
  // The parts of the target this frame draws; none: the whole target. Each draw runs once, under the
  // scissor of their bounding box.
  std::vector<TD3DRect> FFrameParts;
  bool FPartialFrame = false;  // this frame draws only FFrameParts: only they are read back
  bool FScissorOn = false;
};
