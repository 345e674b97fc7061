// TpxCanvasGdiPlus: the canvas that draws with the platform drawing layer, into its own buffer (window
// canvases) or straight into a bitmap's pixels (bitmap canvases). Brushes, pens, paths and fonts are made
// per call; only the bitmaps' back-end objects over their pixels live longer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "platform/gdiplus/gdiplus.h"

class TpxCanvasGdiPlus : public TpxCanvas {
  DECLARE_CLASS(TpxCanvasGdiPlus, TpxCanvas)
 public:
  TpxCanvasGdiPlus(int32_t AWidth, int32_t AHeight);
  explicit TpxCanvasGdiPlus(TpxBitmap* ABitmap);

  void FontChanged(TObject* Sender) override;
  // A drawing layer that failed for good in an earlier scene draws again from here on, over the same
  // pixels with the canvas's matrix; the first time a canvas does so it says why on stderr. A scene is a
  // paint of the text layer (TGpTextPaint) until it ends, or until the next begins where it did not end.
  bool BeginScene() override;
  void EndScene() override;
  void FreeBuffer() override;
  // Raises SCantAllocateDIB or SCantCreateDC when the layer cannot draw into a buffer of this size.
  void ResizeBuffer(int32_t AWidth, int32_t AHeight) override;
  void SetMatrix(const TpxMatrix& M) override;
  void MultiplyMatrix(const TpxMatrix& M) override;

  void DrawLine(const TpxPoint& P1, const TpxPoint& P2, float Opacity) override;
  void FillRect(const TpxRect& ARect, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                TpxCornerType CornerType) override;
  void DrawRect(const TpxRect& ARect, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                TpxCornerType CornerType) override;
  void FillEllipse(const TpxRect& ARect, float Opacity) override;
  void DrawEllipse(const TpxRect& ARect, float Opacity) override;
  bool PtInPath(const TpxPoint& P, const TpxRect& ARect, TpxPathData* Path) override;
  void FillPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) override;
  void DrawPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) override;
  // HighSpeed picks the nearest pixel; otherwise a reduction averages the whole source area.
  void DrawBitmap(TpxBitmap* ABitmap, const TpxRect& SrcRect, const TpxRect& DstRect, float Opacity,
                  bool HighSpeed) override;
  // Draws the bitmap at the origin scaled to AWidth; the transform is left as it was.
  void DrawThumbnail(TpxBitmap* ABitmap, float AWidth, float AHeight) override;
  void FillMasked(const TpxRect& ARect, const TpxRect& BrushRect, bool AStroke, TpxBitmap* Mask,
                  const TpxMatrix& MaskMatrix, float Opacity) override;
  void FillPattern(const TpxRect& ARect, TpxBitmap* Pattern, const TpxMatrix& PatternMatrix) override;
  void FillText(const TpxRect& ARect, const TpxRect& AClipRect, const std::u16string& AText, bool WordWrap,
                float Opacity, TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) override;
  void MeasureText(TpxRect& ARect, const TpxRect& AClipRect, const std::u16string& AText, bool WordWrap,
                   TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) override;
  bool TextToPath(TpxPathData* Path, const TpxRect& ARect, const std::u16string& AText, bool WordWrap,
                  TpxTextAlign ATextAlign, TpxTextAlign AVTextAlign) override;
  void SetTextRendering(TpxTextRendering Value) override;

  // Nil for a window canvas without a buffer, or a bitmap too large for the layer.
  TGpGraphics* Graphics() const { return FGraphics.get(); }
  // The family text is drawn with: Font.Family, or the generic sans-serif family when it is not installed.
  const TGpFontFamily& FontFamily();

  // The layer's bitmap over B's pixels, kept in B's handle slot and released by B; nil when B is too
  // large for the layer.
  static TGpBitmap* EnsureBitmapHandle(TpxBitmap* B);

 protected:
  int32_t SaveBackendState() override;
  bool RestoreBackendState(int32_t Handle) override;
  void DoSetClipRects(std::span<const TpxRect> ARects) override;
  void DoIntersectClipRect(const TpxRect& ARect) override;
  void DoExcludeClipRect(const TpxRect& ARect) override;
  void DoResetClipRect() override;

 private:
  void CreatePlaceholders();
  // The brush rectangle R lays out gradients and stretched bitmaps.
  std::unique_ptr<TGpBrush> MakeBrush(TpxBrush* Brush, const TpxRect& R, float Opacity, bool ForStroke);
  void ApplyFill(const TpxRect& R, float Opacity);
  void ApplyStroke(const TpxRect& R, float Opacity);
  void FillRectPlain(const TpxRect& R, float Opacity);
  void FillGdipPath(const TGpPath& Path, const TpxRect& R, float Opacity);
  // A visual brush: the brush's object painted into R, clipped to the rectangle or to Path.
  void FillVisual(const TpxRect& R, const TGpPath* Path, float Opacity);
  void RoundedOutline(TGpPath& Path, const TpxRect& R, float XRadius, float YRadius, TpxCorners Corners,
                      TpxCornerType CornerType) const;
  // Path records mapped from the path's bounds into R; false for an empty or degenerate path.
  static bool ConvertPath(TpxPathData* Path, const TpxRect& R, TGpPath& Out);
  // The family Font.Family names (or the generic one), the style drawn for the one asked (the first the
  // family has when it lacks it), the font in points.
  static TGpFontFamily FamilyNamed(const std::string& Name);
  static int AvailableStyle(const TGpFontFamily& Family, TpxFontStyle Style);
  static TGpFont FontOf(const TGpFontFamily& Family, float Size, int Style);
  // How the graphics draws: smooth edges and text, and a window's buffer pictures filtered at high quality.
  void SetDefaults();
  TGpFont MakeFont(int Style);
  int AvailableStyle();
  TGpStringFormat MakeFormat(int Flags, TpxTextAlign HAlign, TpxTextAlign VAlign) const;

  std::unique_ptr<TGpBitmap> FBufferImage;  // the layer's view of a window canvas's buffer
  std::unique_ptr<TGpGraphics> FGraphics;  // draws into the image above, so goes before it
  std::unique_ptr<TGpPen> FPen;
  std::unique_ptr<TGpBrush> FStrokeBrush;
  std::unique_ptr<TGpBrush> FFillBrush;
  // Resolved on first use: most canvases (effect images, bitmaps) never draw text.
  std::string FFamilyName = "Arial";
  std::optional<TGpFontFamily> FFontFamily;
  std::optional<TGpTextPaint> FTextPaint;
  bool FToldOfFailure = false;
};
