// Solids made by extruding flat 2D outlines (rectangles, ellipses, text, path data) through the
// object's Depth. Outlines are laid out in the object's own 2D space: 0..Width across, 0..Height down.
#pragma once

#include <string>

#include "engine2d/canvas.h"
#include "engine2d/image_shapes.h"
#include "engine2d/input_types.h"
#include "engine2d/path_data.h"
#include "host/scoped.h"
#include "scene3d/shapes3d.h"

// The 2D font that lays out text of the 3D font Source: family, style and size.
void AssignFont2D(TpxFont* Dest, const TolFont& Source);

class TolShape3D : public TolShape {
  DECLARE_PUBLISHED(TolShape3D, TolShape)
 public:
  explicit TolShape3D(TComponent* AOwner);
  ~TolShape3D() override;

  // Moves the world so that the outline's 2D point (Width/2, Height/2) lands on the object's origin.
  void BeforePaint() override;
  void Render() override;
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

  // The visual object's mouse events first, then the shape's 2D hooks when the ray (local coordinates)
  // hits the box; MouseUp always reaches its hook, with X and Y as given when the ray misses. A handler
  // that frees the shape ends the event there.
  void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;

  virtual void ShapeMouseMove(TShiftState Shift, float X, float Y);
  virtual void ShapeMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
  virtual void ShapeMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);

  float Flatness() const { return FFlatness; }
  // Below 0.25 becomes 0.25.
  void SetFlatness(float Value);

 protected:
  // Where the ray hits the box, in the shape's 2D mouse coordinates (X2 = Width/2 + x,
  // Y2 = Depth/2 - z of the local hit point); false on a miss.
  bool ShapePoint(const TolVector& RayPos, const TolVector& RayDir, float& X2, float& Y2);
  // The canvas to draw Path with, flattened into Polygon whose extent is Size; nil without a canvas, for a
  // box that is not finite, or when the outline has no area.
  TolCanvas* Flattened(const TpxPathData& Path, float Flatness, TpxPolygon& Polygon, TpxPoint& Size);
  // Fills Path's flattened outline when its bounds have area; the polygon is placed by Size around
  // the object's centre.
  void FillOutline(const TpxPathData& Path);
  // Fills the glyph outlines of Path, laid out in Layout in the 2D space ten times the object's size:
  // every glyph keeps its 2D place at a tenth of its size, also where the text overflows Layout.
  void FillLaidOutText(const TpxPathData& Path, const TpxRect& Layout, float Flatness, float Opacity);

  float FFlatness = 1;
};

class TolRectangle3D : public TolShape3D {
  DECLARE_PUBLISHED(TolRectangle3D, TolShape3D)
 public:
  explicit TolRectangle3D(TComponent* AOwner);
  ~TolRectangle3D() override;

  void Render() override;

  float yRadius() const { return FyRadius; }
  void SetyRadius(float Value);
  float xRadius() const { return FxRadius; }
  void SetxRadius(float Value);
  TpxCorners Corners() const { return FCorners; }
  void SetCorners(TpxCorners Value);
  TpxCornerType CornerType() const { return FCornerType; }
  void SetCornerType(TpxCornerType Value);

 private:
  float FyRadius = 0;
  float FxRadius = 0;
  TpxCorners FCorners = AllCorners;
  TpxCornerType FCornerType = pnCornerRound;
};

class TolEllipse3D : public TolShape3D {
  DECLARE_PUBLISHED(TolEllipse3D, TolShape3D)
 public:
  explicit TolEllipse3D(TComponent* AOwner) : TolShape3D(AOwner) {}

  void Render() override;
};

// The glyph outlines of Text, laid out in a 2D box ten times the object's size so that font sizes keep
// their 2D meaning.
class TolText3D : public TolShape3D {
  DECLARE_PUBLISHED(TolText3D, TolShape3D)
 public:
  explicit TolText3D(TComponent* AOwner);

  void Render() override;

  TolFont* Font() const { return FFont.get(); }
  // Copies.
  void SetFont(TolFont* Value);
  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& Value);
  bool WordWrap() const { return FWordWrap; }
  // Shows at the next repaint caused by something else.
  void SetWordWrap(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  TpxTextAlign VertTextAlign() const { return FVertTextAlign; }
  void SetVertTextAlign(TpxTextAlign Value);
  TpxTextAlign HorzTextAlign() const { return FHorzTextAlign; }
  void SetHorzTextAlign(TpxTextAlign Value);

 private:
  TOwned<TolFont> FFont;
  std::u16string FText;
  bool FWordWrap = true;
  bool FStretch = false;
  TpxTextAlign FVertTextAlign = pnTextAlignCenter;
  TpxTextAlign FHorzTextAlign = pnTextAlignCenter;
};

class TolPath3D : public TolShape3D {
  DECLARE_PUBLISHED(TolPath3D, TolShape3D)
 public:
  explicit TolPath3D(TComponent* AOwner);

  // While designing (and not Locked) the box's edges are drawn as well, also for an empty path.
  void Render() override;

  TpxPathData* Path() const { return FPath.get(); }
  // Copies.
  void SetPath(TpxPathData* Value);
  TpxPathWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TpxPathWrapMode Value);

 private:
  TOwned<TpxPathData> FPath;
  TpxPathWrapMode FWrapMode = pnPathStretch;
};

// Tiles per direction beyond the first in pnPathTile mode: a path far smaller than the box must not
// make the frame endless.
inline constexpr int PathMaxTilesPerSide = 127;
