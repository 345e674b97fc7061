// TpxCanvas: the abstract drawing interface of the 2D engine, with its pixel buffer, saved states,
// clip bookkeeping and stroke settings; and the process-wide default canvas and filter classes.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/draw_budget.h"
#include "engine2d/conversions.h"
#include "engine2d/path_data.h"
#include "host/component.h"
#include "host/pixel_store.h"
#include "host/scoped.h"

class TpxBitmap;
class TpxBrush;
class TpxFont;
class TpxCanvas;

PICTAVO_ENUM(TpxStrokeCap, pnCapFlat, pnCapRound)
PICTAVO_ENUM(TpxStrokeJoin, pnJoinMiter, pnJoinRound, pnJoinBevel)
PICTAVO_ENUM(TpxStrokeDash, pnDashSolid, pnDashDash, pnDashDot, pnDashDashDot, pnDashDashDotDot, pnDashCustom)
PICTAVO_ENUM(TpxTextAlign, pnTextAlignCenter, pnTextAlignNear, pnTextAlignFar)
PICTAVO_ENUM(TpxTextRendering, pnAntiAlias, pnLowQuality, pnClearType)
// TpxCorner, TpxCorners and TpxCornerType come with the path data, whose rectangles use them too.

// The messages of buffer failures.
extern const char* const SCantAllocateDIB;    // "Can't allocate the DIB handle"
extern const char* const SCantCreateDC;       // "Can't create compatible DC"
extern const char* const SCantSelectObject;   // "Can't select an object into DC"

// Where a window canvas's buffer is presented (the scene window's paint surface).
class IpnBufferTarget {
 public:
  virtual ~IpnBufferTarget() = default;
  // Copies W x H pixels to (X, Y); Bits is the first pixel to copy, Stride the pixels per source row.
  virtual void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) = 0;
};

// The fewest of a row of steps, each Apart pixels long on the target, that span a pixel: 1 for steps a pixel
// long or more. Neighbours nearer than a pixel cannot be told apart; within a millionth of a pixel counts
// as a pixel, since sizes in singles land there.
double StepsToAPixel(double Apart);

// One saved state. Handle is the back end's state, -1 for a free entry.
struct TpxCanvasSaveState {
  int32_t Handle = -1;
  TpxMatrix Matrix = IdentityMatrix;
  TOwned<TpxBrush> Fill;  // copies
  TOwned<TpxBrush> Stroke;
  float StrokeThickness = 0;
  TpxStrokeCap StrokeCap = pnCapFlat;
  TpxStrokeJoin StrokeJoin = pnJoinMiter;
  TpxStrokeDash StrokeDash = pnDashSolid;
  std::vector<float> DashPattern;
  float DashOffset = 0;
  TOwned<TpxFont> Font;  // a copy
  bool Clipped = false;
  std::vector<TpxRect> ClipRects;
};

class TpxCanvas : public TPersistent {
  DECLARE_CLASS(TpxCanvas, TPersistent)
 public:
  // A window canvas: its buffer is made by ResizeBuffer once the object is complete, and only when
  // the subclass set FOwnsBuffer in its constructor.
  TpxCanvas(int32_t AWidth, int32_t AHeight);
  // A canvas that draws into ABitmap; its buffer is the bitmap's pixels.
  explicit TpxCanvas(TpxBitmap* ABitmap);
  ~TpxCanvas() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual void FontChanged(TObject* Sender) { (void)Sender; }
  virtual bool BeginScene() { return true; }
  virtual void EndScene() {}
  // Copies the whole buffer to (X, Y) of the target; nothing without a buffer.
  virtual void FlushBuffer(int32_t X, int32_t Y, IpnBufferTarget* Target);
  // Copies the pixels (Trunc(Left), Trunc(Top)) .. (Trunc(Right), Trunc(Bottom)) inclusive, as far
  // as they lie in the buffer, to the target at X, Y plus their position.
  virtual void FlushBufferRect(int32_t X, int32_t Y, IpnBufferTarget* Target, const TpxRect& ARect);
  virtual void FreeBuffer();
  // Sizes of 0 or less become 1. Raises SCantAllocateDIB when the buffer cannot be had; the canvas
  // then has no buffer.
  virtual void ResizeBuffer(int32_t AWidth, int32_t AHeight);
  // Row Y of ABitmap's pixels; nil outside 0 .. Height - 1. The pixel layout is the same for every
  // canvas class.
  static uint32_t* GetBitmapScanline(const TpxBitmap* ABitmap, int32_t Y);
  virtual void SetMatrix(const TpxMatrix& M) { FMatrix = M; }
  // Applies M to the back end's transformation; Matrix is not changed.
  virtual void MultiplyMatrix(const TpxMatrix& M) { (void)M; }

  // Saved states, numbered by their entry; a restored entry is reused by the next save. Both go
  // through the back end; -1 when the back end cannot save.
  int32_t SaveCanvas();
  // Nothing for an index that is not a saved, unrestored state.
  void RestoreCanvas(int32_t State);

  // Clipping. The canvas keeps the clip as rectangles in pixels (exact while the matrix has no
  // rotation or shear, otherwise a region that covers the clip); the back end clips exactly.
  void SetClipRects(std::span<const TpxRect> ARects);
  void IntersectClipRect(const TpxRect& ARect);
  void ExcludeClipRect(const TpxRect& ARect);
  void ResetClipRect();
  bool IsClipped() const { return FClipped; }
  const std::vector<TpxRect>& ClipRects() const { return FClipRects; }

  // Drawing. Opacity runs from 0 to 1 and multiplies the alpha of what is drawn.
  virtual void DrawLine(const TpxPoint& P1, const TpxPoint& P2, float Opacity) = 0;
  virtual void FillRect(const TpxRect& ARect, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                        TpxCornerType CornerType) = 0;
  virtual void DrawRect(const TpxRect& ARect, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                        TpxCornerType CornerType) = 0;
  virtual void FillEllipse(const TpxRect& ARect, float Opacity) = 0;
  virtual void DrawEllipse(const TpxRect& ARect, float Opacity) = 0;
  virtual bool PtInPath(const TpxPoint& P, const TpxRect& ARect, TpxPathData* Path) = 0;
  virtual void FillPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) = 0;
  virtual void DrawPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) = 0;
  virtual void DrawBitmap(TpxBitmap* ABitmap, const TpxRect& SrcRect, const TpxRect& DstRect, float Opacity,
                          bool HighSpeed) = 0;
  virtual void DrawThumbnail(TpxBitmap* ABitmap, float AWidth, float AHeight) = 0;
  // Fills ARect as FillRect without radii does, with the fill brush, or the stroke brush as a stroke lays it
  // out when AStroke, laid out on BrushRect; what is drawn has its alpha also multiplied by Mask's. The mask
  // repeats across the plane: MaskMatrix maps its pixels (pixel (X, Y) covers the unit square at (X, Y)) into
  // these coordinates, and it is resampled as FillPattern resamples. A visual brush paints nothing here.
  virtual void FillMasked(const TpxRect& ARect, const TpxRect& BrushRect, bool AStroke, TpxBitmap* Mask,
                          const TpxMatrix& MaskMatrix, float Opacity) = 0;
  // Fills ARect with Pattern repeated across the plane, PatternMatrix mapping its pixels as MaskMatrix does
  // above. Whatever the canvas's interpolation, a pixel drawn is the mean of what it covers of a pattern
  // reduced along the target's axes, and otherwise resampled bilinearly (exactly where its pixels land on
  // whole pixels of the target).
  virtual void FillPattern(const TpxRect& ARect, TpxBitmap* Pattern, const TpxMatrix& PatternMatrix) = 0;
  // The point (65535, 65535) breaks the list into figures. A filled figure is closed back to its start.
  virtual void FillPolygon(std::span<const TpxPoint> Points, float Opacity);
  virtual void DrawPolygon(std::span<const TpxPoint> Points, float Opacity);
  virtual void FillText(const TpxRect& ARect, const TpxRect& AClipRect, const std::u16string& AText, bool WordWrap,
                        float Opacity, TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) = 0;
  virtual void MeasureText(TpxRect& ARect, const TpxRect& AClipRect, const std::u16string& AText, bool WordWrap,
                           TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) = 0;
  virtual bool TextToPath(TpxPathData* Path, const TpxRect& ARect, const std::u16string& AText, bool WordWrap,
                          TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) = 0;
  virtual void SetTextRendering(TpxTextRendering Value) = 0;
  // Off by default. When on, text is laid out without kerning or ligatures, so a text's width is the sum
  // of its characters' widths: the text editors measure character by character and draw with it on.
  bool PlainTextAdvances() const { return FPlainTextAdvances; }
  void SetPlainTextAdvances(bool Value) { FPlainTextAdvances = Value; }

  float TextWidth(const std::u16string& AText);
  float TextHeight(const std::u16string& AText);
  // Sets the pixels of the rectangle, rounded down to whole pixels and clipped to the buffer, to
  // AColor as it is (no premultiplication). Nothing without a buffer or outside it.
  void ClearRect(const TpxRect& ARect, uint32_t AColor);
  // Copies Width x Height pixels of an own buffer to Dest.
  void CopyToBits(void* Dest);
  // What the canvas shows, the pixels of its buffer inside its clip, in the coordinates Matrix maps onto
  // the canvas; empty when it shows nothing or Matrix folds the plane onto a line.
  TpxConvexPolygon ShownArea() const;
  // The whole pixels of an AWidth x AHeight image drawn onto ADest (in the coordinates Matrix maps onto
  // the canvas) that the canvas shows, grown by Reach pixels of the image across and down and kept inside
  // the image; empty when none shows. A surface too large to make paints through such a part.
  TRect VisiblePart(const TpxRect& ADest, int32_t AWidth, int32_t AHeight, TPoint Reach) const;
  // The tiles of a lattice that show: tile (I, J), for whole I in 0 .. Cols and J in 0 .. Rows, covers Tile
  // moved by (I x Pitch.X, J x Pitch.Y). Draw (I, J) runs, columns outer, for the tiles that reach into
  // what the canvas shows, and along each axis only for every so many from 0 that two drawn ones lie at
  // least a pixel apart on the target: nearer ones cannot be told apart. Tiles of an axis whose pitch is
  // 0 or not finite land on one another: only the first is drawn. Counts are doubles, as a lattice may
  // have more tiles a side than an integer holds; the tiles drawn are bounded by the pixels shown.
  void ShownTiles(const TpxRect& Tile, TpxPoint Pitch, double Cols, double Rows,
                  const std::function<void(double I, double J)>& Draw) const;
  // Draws the lattice as its exact coverage: where tiles meet or share a pixel, each covers the area it
  // covers, the same at every scroll, where drawing tile after tile blends them by where their edges fall.
  // The work is bounded by the pixels shown. Draw(On, I, J, Opacity) draws tile (I, J) onto On with On's
  // fill, stroke and font at Opacity, which is the Opacity given here but where said below. On is the canvas
  // of a small bitmap, a cell, given this canvas's fill, stroke and font, and (I, J) count from the first
  // tile drawn into it; what shows of the lattice is filled from the cells (FillPattern): the endless lattice
  // repeated, and where tiles reach past their pitch, the tiles at the lattice's ends as they are. A lattice
  // of one tile is drawn onto this canvas.
  // Without Brushed every tile looks as tile (0, 0) does, moved along the lattice. With it, a tile is filled
  // and then stroked with the fill and stroke laid out on Brushed moved with the tile, a stroke thinner than
  // a pixel on this canvas keeping a pixel's width; but a bitmap brush lays its picture out from the origin
  // of these coordinates, so that the tiles it paints differ. Such a brush paints what shows through the
  // cells' coverage (FillMasked): the tiles are drawn into them with that brush alone, made solid and opaque,
  // at Opacity 1; the fills of all tiles are then drawn before their strokes. Tiles that overlap more
  // neighbours than a cell bears are drawn onto this canvas as ShownTiles names them.
  void DrawTiles(const TpxRect& Tile, TpxPoint Pitch, double Cols, double Rows, float Opacity,
                 const std::optional<TpxRect>& Brushed,
                 const std::function<void(TpxCanvas* On, double I, double J, float Opacity)>& Draw);
  // Where the pixels Part of an AWidth x AHeight image drawn onto ADest land: the rectangle to draw a
  // bitmap of just those pixels onto.
  static TpxRect PartRect(const TpxRect& ADest, int32_t AWidth, int32_t AHeight, const TRect& Part);

  // Properties.
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  const TpxMatrix& Matrix() const { return FMatrix; }
  TpxBrush* Fill() const { return FFill.get(); }
  TpxBrush* Stroke() const { return FStroke.get(); }
  TpxFont* Font() const { return FFont.get(); }
  float StrokeThickness() const { return FStrokeThickness; }
  void SetStrokeThickness(float Value) { FStrokeThickness = Value; }
  TpxStrokeCap StrokeCap() const { return FStrokeCap; }
  void SetStrokeCap(TpxStrokeCap Value) { FStrokeCap = Value; }
  TpxStrokeJoin StrokeJoin() const { return FStrokeJoin; }
  void SetStrokeJoin(TpxStrokeJoin Value) { FStrokeJoin = Value; }
  TpxStrokeDash StrokeDash() const { return FStrokeDash; }
  // Except for pnDashCustom, also sets the pattern of the style and a dash offset of 0.
  void SetStrokeDash(TpxStrokeDash Value);
  // Dash and gap lengths in units of the pen width; empty is solid.
  const std::vector<float>& DashPattern() const { return FDashPattern; }
  void SetDashPattern(std::vector<float> Value) { FDashPattern = std::move(Value); }
  float DashOffset() const { return FDashOffset; }
  void SetDashOffset(float Value) { FDashOffset = Value; }
  TpxBitmap* Bitmap() const { return FBitmap; }
  // Top row first, Width pixels a row; nil without a buffer.
  uint32_t* BufferBits() const { return FBufferBits; }
  bool OwnsBuffer() const { return FOwnsBuffer; }
  // The saved-state entries (free ones included).
  const std::vector<TpxCanvasSaveState>& SavedStates() const { return FSavedStates; }
  // The budget of the paint the canvas draws for, which every reference drawn through it takes its draws
  // from (core/draw_budget.h).
  TDrawBudget& DrawBudget() { return FDrawBudget; }

 protected:
  // The back end's share of SaveCanvas and RestoreCanvas: a state handle of 0 or more, or -1 when
  // it has nothing to save into; RestoreBackendState is false when it has nothing to restore.
  virtual int32_t SaveBackendState() = 0;
  virtual bool RestoreBackendState(int32_t Handle) = 0;
  // The back end's share of the clip operations.
  virtual void DoSetClipRects(std::span<const TpxRect> ARects) = 0;
  virtual void DoIntersectClipRect(const TpxRect& ARect) = 0;
  virtual void DoExcludeClipRect(const TpxRect& ARect) = 0;
  virtual void DoResetClipRect() = 0;
  // Frees the buffer and raises Msg: for a back end that cannot draw into a new buffer.
  [[noreturn]] void BufferError(const char* Msg);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TpxMatrix FMatrix = IdentityMatrix;
  TOwned<TpxBrush> FFill;
  TOwned<TpxBrush> FStroke;
  float FStrokeThickness = 0;
  TpxStrokeCap FStrokeCap = pnCapFlat;
  TpxStrokeJoin FStrokeJoin = pnJoinMiter;
  TpxStrokeDash FStrokeDash = pnDashSolid;
  std::vector<float> FDashPattern;
  float FDashOffset = 0;
  TOwned<TpxFont> FFont;
  TpxBitmap* FBitmap = nullptr;
  std::vector<TpxCanvasSaveState> FSavedStates;
  // Set by a window canvas's constructor; only then does ResizeBuffer make a buffer.
  bool FOwnsBuffer = false;
  uint32_t* FBufferBits = nullptr;  // the own buffer, or the bitmap's pixels
  TPixelStore FOwnBuffer;
  bool FPlainTextAdvances = false;
  TDrawBudget FDrawBudget;

 private:
  void CreateObjects();
  // The device pixels the canvas shows: its buffer's, within its clip's bounds; false when none.
  bool ShownPixels(double& X0, double& Y0, double& X1, double& Y1) const;
  // Gives To this canvas's fill, stroke, stroke settings and font.
  void AssignDrawingState(TpxCanvas* To) const;
  TpxRect MapToPixels(const TpxRect& R) const;
  bool MatrixKeepsAxes() const;
  void Polygon(std::span<const TpxPoint> Points, float Opacity, bool Fill);

  bool FFromWindow = false;
  bool FClipped = false;
  std::vector<TpxRect> FClipRects;
};

// A scene of a canvas, open while the object lives: BeginScene when it is made, and EndScene, when the
// canvas let the scene begin, as it goes, on every way out of a paint, a raise too.
class TpxCanvasScene {
 public:
  explicit TpxCanvasScene(TpxCanvas* Canvas);
  ~TpxCanvasScene() noexcept(false);
  TpxCanvasScene(const TpxCanvasScene&) = delete;
  TpxCanvasScene& operator=(const TpxCanvasScene&) = delete;
  // BeginScene's answer: whether the scene is drawn.
  bool Drawn() const { return FDrawn; }

 private:
  TpxCanvas* FCanvas;
  int FRaises;
  bool FDrawn;
};

// A saved state of a canvas (SaveCanvas), restored as the object goes, on every way out of a paint, a
// raise too.
class TpxSavedCanvas {
 public:
  explicit TpxSavedCanvas(TpxCanvas* Canvas);
  ~TpxSavedCanvas() noexcept(false);
  TpxSavedCanvas(const TpxSavedCanvas&) = delete;
  TpxSavedCanvas& operator=(const TpxSavedCanvas&) = delete;

 private:
  TpxCanvas* FCanvas;
  int FRaises;
  int32_t FState;
};

// A class reference to a canvas class: its two constructors, each followed by AfterConstruction.
struct TpxCanvasClass {
  const TClassInfo* ClassInfo;
  TpxCanvas* (*CreateFromWindow)(int32_t AWidth, int32_t AHeight);
  TpxCanvas* (*CreateFromBitmap)(TpxBitmap* ABitmap);
};

template <class C>
const TpxCanvasClass* CanvasClassOf() {
  static const TpxCanvasClass Info{
      &C::StaticClass(), [](int32_t W, int32_t H) -> TpxCanvas* { return Create<C>(W, H); },
      [](TpxBitmap* B) -> TpxCanvas* { return Create<C>(B); }};
  return &Info;
}

// Set by the module start-up; nil until then. Bitmaps and scenes make their canvases from the first
// and load and save images through a new instance of the second (a TpxFilter class).
extern const TpxCanvasClass* DefaultCanvasClass;
extern const TClassInfo* DefaultFilterClass;
