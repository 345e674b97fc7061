// A canvas for tests: draws nothing and logs every call that reaches the back end.
#pragma once

#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/path_data.h"

// Draws nothing: every overridden call appends its name to Log in call order, and path fills and
// draws also keep the path's records and rectangle.
class TRecordingCanvas : public TpxCanvas {
  DECLARE_CLASS(TRecordingCanvas, TpxCanvas)
 public:
  // The sized constructor marks the buffer as the canvas's own; the bitmap constructor leaves the
  // base's setting.
  TRecordingCanvas(int32_t AWidth, int32_t AHeight) : TpxCanvas(AWidth, AHeight) { FOwnsBuffer = true; }
  explicit TRecordingCanvas(TpxBitmap* ABitmap) : TpxCanvas(ABitmap) {}

  // Each entry is a call's name, sometimes followed by a value, such as "Save 100" or
  // "ResizeBuffer 20x10".
  std::vector<std::string> Log;
  // The records of the last path filled or drawn, and the rectangle it was given.
  std::vector<TpxPathPoint> LastPath;
  TpxRect LastRect;
  // When false the back end has nothing to save into or restore (a canvas without a drawing context).
  bool HasBackend = true;
  // Counts FontChanged calls, which are not logged.
  int FontChanges = 0;
  // The handle the next save returns: the first save logs "Save 100" and returns 100, the second
  // 101.
  int NextHandle = 100;
  // What MeasureText reports: the width and height it gives the rectangle.
  TpxPoint TextSize{0, 0};

  void FontChanged(TObject*) override { ++FontChanges; }
  // The base's matrix is set before the call is logged.
  void SetMatrix(const TpxMatrix& M) override {
    TpxCanvas::SetMatrix(M);
    Log.push_back("SetMatrix");
  }
  // The requested size is logged before the base resizes.
  void ResizeBuffer(int32_t AWidth, int32_t AHeight) override {
    Log.push_back("ResizeBuffer " + std::to_string(AWidth) + "x" + std::to_string(AHeight));
    TpxCanvas::ResizeBuffer(AWidth, AHeight);
  }

  void DrawLine(const TpxPoint&, const TpxPoint&, float) override { Log.push_back("DrawLine"); }
  void FillRect(const TpxRect&, float, float, TpxCorners, float, TpxCornerType) override { Log.push_back("FillRect"); }
  void DrawRect(const TpxRect&, float, float, TpxCorners, float, TpxCornerType) override { Log.push_back("DrawRect"); }
  void FillEllipse(const TpxRect&, float) override { Log.push_back("FillEllipse"); }
  void DrawEllipse(const TpxRect&, float) override { Log.push_back("DrawEllipse"); }
  // Hit tests against paths never report a hit.
  bool PtInPath(const TpxPoint&, const TpxRect&, TpxPathData*) override { return false; }
  void FillPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) override {
    Record("FillPath", Path, ARect, Opacity);
  }
  void DrawPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) override {
    Record("DrawPath", Path, ARect, Opacity);
  }
  void DrawBitmap(TpxBitmap*, const TpxRect&, const TpxRect&, float, bool) override { Log.push_back("DrawBitmap"); }
  void DrawThumbnail(TpxBitmap*, float, float) override { Log.push_back("DrawThumbnail"); }
  void FillMasked(const TpxRect&, const TpxRect&, bool AStroke, TpxBitmap*, const TpxMatrix&, float) override {
    Log.push_back(AStroke ? "FillMasked stroke" : "FillMasked fill");
  }
  void FillPattern(const TpxRect&, TpxBitmap*, const TpxMatrix&) override { Log.push_back("FillPattern"); }
  void FillText(const TpxRect&, const TpxRect&, const std::u16string&, bool, float, TpxTextAlign,
                TpxTextAlign) override {
    Log.push_back("FillText");
  }
  void MeasureText(TpxRect& ARect, const TpxRect&, const std::u16string& AText, bool, TpxTextAlign,
                   TpxTextAlign) override {
    Log.push_back("MeasureText");
    // Left and Top are kept, and Right and Bottom follow from TextSize: Left 10 with TextSize.X 30
    // gives Right 40, while empty text collapses the rectangle to zero size.
    ARect.Right = ARect.Left + (AText.empty() ? 0 : TextSize.X);
    ARect.Bottom = ARect.Top + (AText.empty() ? 0 : TextSize.Y);
  }
  bool TextToPath(TpxPathData*, const TpxRect&, const std::u16string&, bool, TpxTextAlign, TpxTextAlign) override {
    return false;
  }
  void SetTextRendering(TpxTextRendering) override { Log.push_back("SetTextRendering"); }

 protected:
  // Without a back end it returns -1 and logs nothing; otherwise it logs and returns NextHandle,
  // then advances it.
  int32_t SaveBackendState() override {
    if (!HasBackend) return -1;
    Log.push_back("Save " + std::to_string(NextHandle));
    return NextHandle++;
  }
  // Logs whatever handle it is given, without matching it against a save.
  bool RestoreBackendState(int32_t Handle) override {
    if (!HasBackend) return false;
    Log.push_back("Restore " + std::to_string(Handle));
    return true;
  }
  // Only the number of rectangles is logged.
  void DoSetClipRects(std::span<const TpxRect> ARects) override {
    Log.push_back("SetClipRects " + std::to_string(ARects.size()));
  }
  void DoIntersectClipRect(const TpxRect&) override { Log.push_back("IntersectClipRect"); }
  void DoExcludeClipRect(const TpxRect&) override { Log.push_back("ExcludeClipRect"); }
  void DoResetClipRect() override { Log.push_back("ResetClipRect"); }

 private:
  // Logs the name with the opacity, then copies the path's records; Path is dereferenced, so it
  // must not be null.
  void Record(const char* What, TpxPathData* Path, const TpxRect& ARect, float Opacity) {
    Log.push_back(std::string(What) + " " + FloatToString(Opacity));
    LastPath = Path->PathData();
    LastRect = ARect;
  }
};

// Logs the copies that FlushBuffer and FlushBufferRect make, with the first pixel of each.
struct TRecordingTarget : IpnBufferTarget {
  // The arguments of one CopyPixels call, with the value of the first pixel copied.
  struct TCopy {
    int32_t X, Y, Stride, W, H;
    uint32_t FirstPixel;
  };
  std::vector<TCopy> Copies;
  // Only Bits[0] is read, so a test can tell copies apart by their first pixel alone.
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    Copies.push_back({X, Y, Stride, W, H, Bits[0]});
  }
};
