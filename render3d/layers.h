// Layers: flat 3D objects that show 2D content inside the scene and report the mouse in their own flat
// coordinates. TolCustomLayer hit-tests its box, maps hits to layer coordinates (origin at the top-left,
// Y down) and fires the layer mouse events; it draws nothing. TolBufferLayer draws an offscreen
// TolBitmap as one textured quad and reports the mouse in that bitmap's pixels.
//
// Projection decides the plane: camera projection lies in local X-Z (Width x Depth, scene units, the
// buffer Resolution pixels per unit); screen projection in local X-Y (Width x Height, window pixels),
// placed by the scene according to LayerAlign.
#pragma once

#include <cstdint>
#include <string>

#include "host/controls.h"
#include "host/scoped.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/scene3d.h"
#include "scene3d/visual_object3d.h"

class TolCustomLayer : public TolVisualObject, public IolScreenLayer {
  DECLARE_PUBLISHED(TolCustomLayer, TolVisualObject)
 public:
  // Two-sided, 4 x 1 x 3.
  explicit TolCustomLayer(TComponent* AOwner);

  // A hit lies within 0.503 of each extent from the centre; while the layer holds the capture, a box
  // ten times as large keeps a drag reporting beyond the edges.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
  // The 3D handlers, then the layer events in layer coordinates. A release off the layer still reaches
  // LayerMouseUp, with the coordinates it came with.
  void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;

  // Fire their events with the coordinates truncated toward zero.
  virtual void LayerMouseMove(TShiftState Shift, float X, float Y);
  virtual void LayerMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
  virtual void LayerMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);

  TolLayerAlign LayerAlign() const override { return FLayerAlign; }
  // Lays out the scene's screen layers again.
  void SetLayerAlign(TolLayerAlign Value);

  TMouseMoveEvent OnLayerMouseMove;
  TMouseEvent OnLayerMouseDown;
  TMouseEvent OnLayerMouseUp;

 protected:
  // The box test with each extent scaled by Scale: the local point where the ray enters it.
  bool LocalBoxHit(const TolVector& RayPos, const TolVector& RayDir, float Scale, TolVector& LocalHit);
  // The box of Size, then the capture box.
  bool RayCastLayerBox(const TolVector& Size, const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit);
  // The capture box, for a layer that holds the mouse; false otherwise or on a miss.
  bool CaptureBoxHit(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit);
  // Where a local ray meets the layer, in layer coordinates; false for a miss or a layer without area.
  bool LayerPoint(const TolVector& RayPos, const TolVector& RayDir, float& X, float& Y);

  bool FDisableLayerEvents = false;

 private:
  TolLayerAlign FLayerAlign = olLayerNone;
};

// What the screen-aligned layers publish of the custom layer.
template <class C>
void PublishLayerAlign3D(TPublisher<C>& c) {
  c.Enum("LayerAlign", &TolCustomLayer::LayerAlign, &TolCustomLayer::SetLayerAlign).NoDefault();
}

class TolBufferLayer : public TolCustomLayer, public IolNamedBitmap {
  DECLARE_PUBLISHED(TolBufferLayer, TolCustomLayer)
 public:
  // 4 x 1 x 3 at 60 pixels a unit (a 240 x 180 buffer), listed in the named bitmaps.
  explicit TolBufferLayer(TComponent* AOwner);
  ~TolBufferLayer() override;

  void SetName(const std::string& NewName) override;
  void SetWidth(float Value) override;
  void SetHeight(float Value) override;
  void SetDepth(float Value) override;
  // Brings the buffer to the size the layer wants (a new size discards its pixels).
  void BeforePaint() override;
  // The buffer on the quad, tinted by ModulationColor and the opacity, unlit.
  void Render() override;
  // In screen projection, what the layer shows, tinted as Render tints it, over the window pixels its
  // quad covers.
  void DrawOnWindow(IPaintTarget& Target) override;
  // What DrawOnWindow shows, made ready where it would draw.
  void PrepareOnWindow() override;
  // The box test, then the quad's two triangles on the first face the ray enters.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
  // The layer events in buffer pixels.
  void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;

  virtual TolBitmap* GetBuffer() { return FBuffer.get(); }
  TolBitmap* NamedBitmap() const override { return FBuffer.get(); }

  int32_t Resolution() const { return FResolution; }
  // Buffer pixels per unit in camera projection.
  void SetResolution(int32_t Value);
  std::string GetModulationColor() const;
  void SetModulationColor(const std::string& Value);
  int32_t BufferWidth() const { return FBufferWidth; }
  int32_t BufferHeight() const { return FBufferHeight; }
  // The window pixels that the buffer pixels R (left, top, right, bottom) show on; false unless the
  // layer lies in the window's plane unturned and unscaled, and they lie within 2^24 pixels of its origin.
  bool WindowRectOf(const TRect& R, TRect& Window);

 protected:
  // What the layer shows, in rows of BufferWidth pixels, for DrawOnWindow: the buffer's pixels; nil when
  // there are none.
  virtual const uint32_t* ShownPixels();
  // Every pixel of the buffer is opaque (checked once a change of its pixels).
  bool BufferOpaque();
  // The hit of a local ray in buffer pixels; false for a miss or a layer without area.
  bool BufferPoint(const TolVector& RayPos, const TolVector& RayDir, float& X, float& Y);
  // The same for the pick ray through a window point.
  bool WindowPointToBuffer(float WindowX, float WindowY, float& X, float& Y);

 private:

  int32_t FResolution = 60;
  TolColor FModulationColor = 0xFFFFFFFF;
  TOwned<TolBitmap> FBuffer;
  TOwned<TolMeshData> FLayerMesh;
  TOwned<TolMeshData> FScreenMesh;
  int32_t FBufferHeight = 0;
  int32_t FBufferWidth = 0;
  // Whether every pixel of the buffer was opaque at its change count FOpaqueChecked.
  bool FOpaque = false;
  uint64_t FOpaqueChecked = UINT64_MAX;
};

// The unit quad in the X-Y plane facing +Z, its texture's first row at -Y: vertex 2i + j at
// (j - 0.5, i - 0.5, 0) with texture (j, i), triangles (0, 1, 2) and (2, 1, 3).
void BuildScreenQuad3D(TolMeshData& Mesh);
