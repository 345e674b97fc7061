// Building blocks for interfaces made of screen layers: a grouping dummy, a layer that shows one bitmap,
// a layer that shows one 2D text, and a selection frame whose four corner grips the user drags to move
// and resize it. All lie in the window's pixel plane; the scene lays them out by LayerAlign. Also the
// canvas layers, buffer layers with a paint event. TolScreenDummy, TolScreenImage and
// TolScreenCanvasLayer are older names.
#pragma once

#include <array>

#include "engine2d/image_shapes.h"
#include "engine2d/shapes.h"
#include "host/scoped.h"
#include "render3d/object_layer.h"
#include "scene3d/objects3d.h"

class TolGUILayout : public TolDummy {
  DECLARE_CLASS(TolGUILayout, TolDummy)
 public:
  // Screen projection, 256 x 256.
  explicit TolGUILayout(TComponent* AOwner);
};

class TolScreenDummy : public TolGUILayout {
  DECLARE_CLASS(TolScreenDummy, TolGUILayout)
 public:
  using TolGUILayout::TolGUILayout;
};

class TolGUIImage : public TolCustomLayer {
  DECLARE_PUBLISHED(TolGUIImage, TolCustomLayer)
 public:
  // Screen projection, 256 x 256, no depth writes, not hit-tested, a 1 x 1 bitmap stretched.
  explicit TolGUIImage(TComponent* AOwner);
  // Nothing while the bitmap has no area; else the bitmap by WrapMode, unlit.
  void Render() override;

  TolBitmap* Bitmap() const { return FBitmap.get(); }
  // Streams fill the bitmap that exists: assigning one does nothing.
  void SetBitmap(TolBitmap* Value) { (void)Value; }
  TpxImageWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TpxImageWrapMode Value);

 private:
  TOwned<TolBitmap> FBitmap;
  TOwned<TolMeshData> FQuad;
  TpxImageWrapMode FWrapMode = pnImageStretch;
};

class TolScreenImage : public TolGUIImage {
  DECLARE_CLASS(TolScreenImage, TolGUIImage)
 public:
  using TolGUIImage::TolGUIImage;
};

// An object layer whose only root is a locked, unstored TpxText.
class TolGUIText : public TolCustomObjectLayer {
  DECLARE_PUBLISHED(TolGUIText, TolCustomObjectLayer)
 public:
  explicit TolGUIText(TComponent* AOwner);

  TpxText* TextObject() const { return FText; }
  TpxFont* Font() const { return FText->Font(); }
  void SetFont(TpxFont* Value) { FText->Font()->Assign(Value); }
  TpxBrush* Fill() const { return FText->Fill(); }
  void SetFill(TpxBrush* Value) { FText->Fill()->Assign(Value); }
  const std::u16string& Text() const { return FText->Text(); }
  void SetText(const std::u16string& Value) { FText->SetText(Value); }

 private:
  TpxText* FText = nullptr;
};

class TolGUISelection : public TolCustomLayer {
  DECLARE_PUBLISHED(TolGUISelection, TolCustomLayer)
 public:
  // 100 x 100 x 1 in screen projection, capturing the mouse on a press; grips 3 pixels from their
  // centre, no side below 15.
  explicit TolGUISelection(TComponent* AOwner);
  void MouseLeave() override;
  // The frame and the four grips, the hovered or pressed ones red.
  void Render() override;
  // The box grown by the grips that stick out of it.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
  void LayerMouseMove(TShiftState Shift, float X, float Y) override;
  void LayerMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void LayerMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  float GripSize() const { return FGripSize; }
  void SetGripSize(float Value);
  int32_t MinSize() const { return FMinSize; }
  // Grows a smaller side to it.
  void SetMinSize(int32_t Value);
  bool FramePressed() const { return FFramePressed; }
  // Top-left, top-right, bottom-left, bottom-right.
  bool GripPressed(int I) const { return FGripPressed[static_cast<size_t>(I)]; }
  bool GripHover(int I) const { return FGripHover[static_cast<size_t>(I)]; }

 private:
  // Grip I's square in layer coordinates.
  TpxRect GripRect(int I) const;

  bool FFramePressed = false;
  float FDownX = 0, FDownY = 0;
  std::array<bool, 4> FGripPressed{};
  std::array<bool, 4> FGripHover{};
  float FGripSize = 3;
  int32_t FMinSize = 15;
};

// Sender, a canvas to draw on, the rectangle to paint, and whether the drawing goes into the buffer.
using TCanvasPaintEvent = TAnswerEvent<TRefuseUpdate, TObject*, TpxCanvas*, const TRect&, bool&>;

// A buffer layer that publishes a paint event; nothing fires it here, so the layer shows its buffer as
// the buffer layer leaves it.
class TolCustomCanvasLayer : public TolBufferLayer {
  DECLARE_PUBLISHED(TolCustomCanvasLayer, TolBufferLayer)
 public:
  using TolBufferLayer::TolBufferLayer;
  TCanvasPaintEvent OnLayerPaint;
};

class TolCanvasLayer : public TolCustomCanvasLayer {
  DECLARE_PUBLISHED(TolCanvasLayer, TolCustomCanvasLayer)
 public:
  using TolCustomCanvasLayer::TolCustomCanvasLayer;
};

class TolGUICanvasLayer : public TolCustomCanvasLayer {
  DECLARE_PUBLISHED(TolGUICanvasLayer, TolCustomCanvasLayer)
 public:
  // Screen projection, 256 x 256.
  explicit TolGUICanvasLayer(TComponent* AOwner);
};

class TolScreenCanvasLayer : public TolGUICanvasLayer {
  DECLARE_CLASS(TolScreenCanvasLayer, TolGUICanvasLayer)
 public:
  using TolGUICanvasLayer::TolGUICanvasLayer;
};

// The module ol_controls: the GUI blocks under "GUI", the old names for streaming.
extern const TModuleInfo Controls3DModule;
// The module ol_viewport: TolCanvasLayer under "Shapes", TolGUICanvasLayer under "GUI".
extern const TModuleInfo Viewport3DModule;
