/*
 * Implements the abstract canvas over a TGpGraphics drawing layer. A window canvas wraps its own
 * buffer in a layer image when ResizeBuffer runs, and a bitmap canvas wraps the bitmap's pixels
 * through EnsureBitmapHandle, which keeps that image in the bitmap's handle slot for any canvas of
 * this class to reuse. Every fill or stroke first rebuilds the layer's brush or pen from the
 * canvas's brush and stroke settings, laid out on the shape's rectangle (ApplyFill, ApplyStroke,
 * MakeBrush), and then draws. The matrix, saved states and clip are passed on to the graphics, and
 * BeginScene recovers a failed graphics before a scene draws. Most drawing calls do nothing while
 * there is no graphics.
 */
#include "engine2d/canvas_gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/value_types.h"
#include "engine2d/visual_object.h"

namespace {

// Turns edge form into left, top, width and height: {10, 20, 30, 50} becomes {10, 20, 20, 30}.
TGpRectF GpRect(const TpxRect& R) { return TGpRectF{R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }

// Only the six affine entries are passed; m02 and m12 are dropped here and handled by
// GpMatrixWithShear.
TGpMatrix GpMatrix(const TpxMatrix& M) { return TGpMatrix(M.m00, M.m01, M.m10, M.m11, M.m20, M.m21); }

// An affine transform has no room for m02 and m12; styles drawn for this canvas expect them as a shear.
TGpMatrix GpMatrixWithShear(const TpxMatrix& M) {
  TGpMatrix G = GpMatrix(M);
  // Prepended, so points are sheared first and then mapped by the affine part of M.
  G.Shear(M.m02, M.m12, TGpMatrixOrder::Prepend);
  return G;
}

// The handle is the bitmap's opaque slot for the back end's image, which this canvas made (below) and
// frees here, when the bitmap lets its pixels go or the image no longer fits them.
void FreeBitmapHandle(TpxBitmap* B) {
  delete static_cast<TGpBitmap*>(B->Handle());
  // Clearing the slot makes the next EnsureBitmapHandle build a fresh image.
  B->SetHandle(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and buffer

TpxCanvasGdiPlus::TpxCanvasGdiPlus(int32_t AWidth, int32_t AHeight) : TpxCanvas(AWidth, AHeight) {
  // Must be set here, before the base's AfterConstruction runs ResizeBuffer, or the window canvas
  // gets no buffer.
  FOwnsBuffer = true;
  // The pen and both brushes exist from the start, so they are never null even before the first
  // ApplyFill or ApplyStroke.
  CreatePlaceholders();
}

TpxCanvasGdiPlus::TpxCanvasGdiPlus(TpxBitmap* ABitmap) : TpxCanvas(ABitmap) {
  CreatePlaceholders();
  // No pixels, or a size the layer refuses, leaves FGraphics null.
  if (TGpBitmap* H = EnsureBitmapHandle(ABitmap)) {
    try {
      FGraphics = std::make_unique<TGpGraphics>(*H);
    } catch (const EGpError&) {
      return;  // the canvas draws nothing, as with a failed back end
    }
    // Needs FGraphics, so it runs only once the graphics exists. A bitmap canvas does not own a
    // buffer, so it keeps the layer's own interpolation.
    SetDefaults();
  }
}

bool TpxCanvasGdiPlus::BeginScene() {
  if (FGraphics && FGraphics->Failed()) {
    // Recover brings the graphics back and returns a description of the failure. That description
    // is printed only once per canvas, however many scenes find the layer failed.
    const std::string What = FGraphics->Recover();
    if (!FToldOfFailure) {
      FToldOfFailure = true;
      std::fprintf(stderr, "The drawing layer had failed (%s); the canvas draws again from this scene on\n",
                   What.c_str());
    }
    // The recovered layer gets the rendering modes and the canvas's matrix again.
    SetDefaults();
    FGraphics->SetTransform(GpMatrixWithShear(FMatrix));
    // The layer's clip is gone: the canvas's account of it goes too.
    ResetClipRect();
  }
  FTextPaint.reset();
  // Each scene starts with fresh text paint state, which EndScene drops.
  FTextPaint.emplace();
  return inherited::BeginScene();
}

void TpxCanvasGdiPlus::EndScene() {
  FTextPaint.reset();
  inherited::EndScene();
}

void TpxCanvasGdiPlus::CreatePlaceholders() {
  FPen = std::make_unique<TGpPen>(TGpColor(0xFF000000), 1.0f);
  FStrokeBrush = std::make_unique<TGpSolidBrush>(0xFF000000);
  FFillBrush = std::make_unique<TGpSolidBrush>(0xFFFFFFFF);
}

void TpxCanvasGdiPlus::FreeBuffer() {
  // The graphics draws into the buffer's memory: it goes first.
  FGraphics.reset();
  // The image wraps the buffer's memory, so it also has to go before the base frees that memory.
  FBufferImage.reset();
  inherited::FreeBuffer();
}

void TpxCanvasGdiPlus::ResizeBuffer(int32_t AWidth, int32_t AHeight) {
  // The base makes the buffer, or raises; for a canvas that does not own one, FBufferBits stays
  // null and nothing more is done.
  inherited::ResizeBuffer(AWidth, AHeight);
  if (!FBufferBits) return;
  // BufferError frees the buffer it just made before raising, so the canvas is left without one.
  if (!GpSurfaceSizeAllowed(FWidth, FHeight)) BufferError(SCantAllocateDIB);
  try {
    FBufferImage = std::make_unique<TGpBitmap>(TGpBitmap::Wrap(FBufferBits, FWidth, FHeight));
    FGraphics = std::make_unique<TGpGraphics>(*FBufferImage);
  } catch (const EGpError&) {
    BufferError(SCantCreateDC);
  }
  SetDefaults();
  // A new graphics has none of the canvas's matrix, so the matrix is set on it again.
  FGraphics->SetTransform(GpMatrixWithShear(FMatrix));
}

void TpxCanvasGdiPlus::SetDefaults() {
  FGraphics->SetSmoothingMode(TGpSmoothingMode::AntiAlias);
  // High-quality interpolation is set only for window canvases; DrawBitmap and FillPattern choose
  // their own mode on each call anyway.
  if (FOwnsBuffer) FGraphics->SetInterpolationMode(TGpInterpolationMode::HighQuality);
  FGraphics->SetTextRenderingHint(TGpTextRenderingHint::AntiAlias);
}

// Returns the layer image over B's pixels, or null when B is missing, has no pixels, or is too
// large for the layer.
TGpBitmap* TpxCanvasGdiPlus::EnsureBitmapHandle(TpxBitmap* B) {
  if (!B || !B->Bits()) return nullptr;
  // A handle registered with a different destroy callback belongs to another back end.
  if (B->Handle() && B->OnDestroyHandle != &FreeBitmapHandle) {
    // Another back end's object: it is released by its own callback before ours takes the slot.
    if (B->OnDestroyHandle) B->OnDestroyHandle(B);
    B->SetHandle(nullptr);
  }
  auto* H = static_cast<TGpBitmap*>(B->Handle());
  // A cached image is dropped when the bitmap was resized or its pixels moved, since it still
  // points at the old memory.
  if (H && (H->Width() != B->Width() || H->Height() != B->Height() ||
            H->Bits() != reinterpret_cast<const uint8_t*>(B->Bits()))) {
    FreeBitmapHandle(B);
    H = nullptr;
  }
  if (!H) {
    if (!GpSurfaceSizeAllowed(B->Width(), B->Height())) return nullptr;
    H = new TGpBitmap(TGpBitmap::Wrap(B->Bits(), B->Width(), B->Height()));
    B->SetHandle(H);
  }
  // Registering FreeBitmapHandle lets the bitmap free this image when it lets its pixels go.
  B->SetNeedUpdate(false);
  B->OnDestroyHandle = &FreeBitmapHandle;
  return H;
}

// ---------------------------------------------------------------------------------------------
// Matrix, saved states, clipping

void TpxCanvasGdiPlus::SetMatrix(const TpxMatrix& M) {
  inherited::SetMatrix(M);
  // The base keeps FMatrix as given, and the layer gets it together with its shear.
  if (FGraphics) FGraphics->SetTransform(GpMatrixWithShear(M));
}

void TpxCanvasGdiPlus::MultiplyMatrix(const TpxMatrix& M) {
  // Only the layer's transform changes; M is applied before the current transform.
  if (FGraphics) FGraphics->MultiplyTransform(GpMatrixWithShear(M), TGpMatrixOrder::Prepend);
}

int32_t TpxCanvasGdiPlus::SaveBackendState() {
  if (!FGraphics) return -1;
  // The layer's state is masked to 31 bits, so a valid handle is never negative and -1 keeps
  // meaning that nothing was saved.
  return static_cast<int32_t>(FGraphics->Save() & 0x7FFFFFFFu);
}

bool TpxCanvasGdiPlus::RestoreBackendState(int32_t Handle) {
  if (!FGraphics) return false;
  FGraphics->Restore(static_cast<TGpGraphicsState>(Handle));
  return true;
}

void TpxCanvasGdiPlus::DoSetClipRects(std::span<const TpxRect> ARects) {
  if (!FGraphics) return;
  std::vector<TGpRectF> Rects;
  Rects.reserve(ARects.size());
  for (const TpxRect& R : ARects) Rects.push_back(GpRect(R));
  // The rectangles replace whatever clip the layer had.
  FGraphics->SetClip(std::span<const TGpRectF>(Rects), TGpCombineMode::Replace);
}

void TpxCanvasGdiPlus::DoIntersectClipRect(const TpxRect& ARect) {
  if (FGraphics) FGraphics->SetClip(GpRect(ARect), TGpCombineMode::Intersect);
}

void TpxCanvasGdiPlus::DoExcludeClipRect(const TpxRect& ARect) {
  if (FGraphics) FGraphics->SetClip(GpRect(ARect), TGpCombineMode::Exclude);
}

void TpxCanvasGdiPlus::DoResetClipRect() {
  if (FGraphics) FGraphics->ResetClip();
}

// ---------------------------------------------------------------------------------------------
// Brushes and pens

std::unique_ptr<TGpBrush> TpxCanvasGdiPlus::MakeBrush(TpxBrush* Brush, const TpxRect& R, float Opacity,
                                                      bool ForStroke) {
  // A resource brush is copied over the canvas's own brush, so Style() below reads the resource's
  // style. The inequality check skips copying a brush onto itself.
  if (Brush->Style() == pnBrushResource)
    if (TpxBrush* Res = Brush->Resource()->GetBrush(); Res && Res != Brush) Brush->Assign(Res);

  const float W = R.Right - R.Left, H = R.Bottom - R.Top;
  switch (Brush->Style()) {
    case pnBrushSolid: return std::make_unique<TGpSolidBrush>(ApplyOpacity(Brush->GetSolidColor(), Opacity));
    case pnBrushGradient: {
      TpxGradient* G = Brush->Gradient();
      TpxGradientPoints* Points = G->Points();
      const int Count = Points->Count();
      // With zero or one stops there is no blend to make, so the brush's solid colour is used.
      if (Count <= 1) return std::make_unique<TGpSolidBrush>(ApplyOpacity(Brush->GetSolidColor(), Opacity));
      // The layer takes any number of stops: none is dropped.
      std::vector<TGpColor> Colors;
      std::vector<float> Positions;
      Colors.reserve(Count + 2);
      Positions.reserve(Count + 2);
      const TpxGradientPoint* First = Points->GetPoint(0);
      const TpxGradientPoint* Last = Points->GetPoint(Count - 1);
      // For fills, the end colours are stretched out to 0 and 1. For example, stops red at 0.2 and
      // blue at 0.8 become positions 0, 0.2, 0.8, 1 with colours red, red, blue, blue. Strokes
      // skip this step.
      if (!ForStroke && First->Offset() > 0) {
        Colors.push_back(ApplyOpacity(First->IntColor(), Opacity));
        Positions.push_back(0);
      }
      for (int I = 0; I < Count; ++I) {
        Colors.push_back(ApplyOpacity(Points->GetPoint(I)->IntColor(), Opacity));
        Positions.push_back(Points->GetPoint(I)->Offset());
      }
      if (!ForStroke && Last->Offset() < 1) {
        Colors.push_back(ApplyOpacity(Last->IntColor(), Opacity));
        Positions.push_back(1);
      }
      // The two end colours given to the constructors are replaced by the preset blend.
      const TGpColor Base = ApplyOpacity(Brush->GetSolidColor(), Opacity);
      // Strokes always take the linear branch, even for a radial gradient.
      if (G->Style() == pnRadialGradient && !ForStroke) {
        auto B = std::make_unique<TGpPathGradientBrush>(GpRect(R), Base, Base);
        B->SetTransform(GpMatrix(G->RadialTransform()->Matrix()));
        B->SetWrapMode(TGpWrapMode::TileFlipXY);
        B->SetPresetBlend(Colors, Positions);
        return B;
      }
      // Positions are fractions of the brush rectangle's width and height.
      const TGpPointF Start{R.Left + G->StartPosition()->X() * W, R.Top + G->StartPosition()->Y() * H};
      const TGpPointF Stop{R.Left + G->StopPosition()->X() * W, R.Top + G->StopPosition()->Y() * H};
      auto B = std::make_unique<TGpLinearGradientBrush>(Start, Stop, Base, Base);
      B->SetPresetBlend(Colors, Positions);
      // A fill mirrors the gradient past its ends; a stroke keeps the layer's default wrap.
      if (!ForStroke) B->SetWrapMode(TGpWrapMode::TileFlipX);
      return B;
    }
    case pnBrushBitmap: {
      TpxBrushBitmap* BB = Brush->Bitmap();
      TpxBitmap* Bmp = BB->Bitmap();
      TGpBitmap* Handle = Bmp && Bmp->Width() > 0 && Bmp->Height() > 0 ? EnsureBitmapHandle(Bmp) : nullptr;
      // A bitmap brush without a usable image falls through to the transparent brush at the end.
      if (!Handle) break;
      switch (BB->WrapMode()) {
        case pnWrapTile: return std::make_unique<TGpTextureBrush>(*Handle, TGpWrapMode::Tile);
        case pnWrapTileOriginal: return std::make_unique<TGpTextureBrush>(*Handle, TGpWrapMode::TileFlipX);
        case pnWrapTileStretch: {
          auto B = std::make_unique<TGpTextureBrush>(*Handle, TGpWrapMode::Clamp);
          // A fill's picture is stretched over the rectangle grown by half the stroke thickness.
          // With W = 100, a bitmap 50 wide and a thickness of 4, the X scale is 102 / 50 = 2.04.
          const float Grow = ForStroke ? 0 : FStrokeThickness / 2;
          B->ScaleTransform((W + Grow) / Bmp->Width(), (H + Grow) / Bmp->Height(), TGpMatrixOrder::Prepend);
          return B;
        }
      }
      break;
    }
    default: break;
  }
  // Colour 0 has zero alpha, so unhandled styles paint nothing.
  return std::make_unique<TGpSolidBrush>(0);
}

void TpxCanvasGdiPlus::ApplyFill(const TpxRect& R, float Opacity) { FFillBrush = MakeBrush(FFill.get(), R, Opacity, false); }

void TpxCanvasGdiPlus::ApplyStroke(const TpxRect& R, float Opacity) {
  // The old pen was made from the old stroke brush, so it is dropped before that brush is
  // replaced.
  FPen.reset();
  FStrokeBrush = MakeBrush(FStroke.get(), R, Opacity, true);
  FPen = std::make_unique<TGpPen>(*FStrokeBrush, 1.0f);
  FPen->SetLineCap(FStrokeCap == pnCapRound ? TGpLineCap::Round : TGpLineCap::Flat);
  // Only the pattern decides dashing, not StrokeDash: an empty pattern is solid, whatever the dash
  // style.
  if (FDashPattern.empty()) {
    FPen->SetDashStyle(TGpDashStyle::Solid);
  } else {
    FPen->SetDashOffset(FDashOffset);
    FPen->SetDashPattern(FDashPattern);
  }
  switch (FStrokeJoin) {
    case pnJoinMiter: FPen->SetLineJoin(TGpLineJoin::Miter); break;
    case pnJoinRound: FPen->SetLineJoin(TGpLineJoin::Round); break;
    case pnJoinBevel: FPen->SetLineJoin(TGpLineJoin::Bevel); break;
  }
  // The width is set last and scales the dash lengths, which are in units of the pen width.
  FPen->SetWidth(FStrokeThickness);
}

// ---------------------------------------------------------------------------------------------
// Fills of the brush's area

void TpxCanvasGdiPlus::FillRectPlain(const TpxRect& R, float Opacity) {
  if (FFill->Style() == pnBrushNone) return;
  // A visual brush paints through FillVisual, clipped to R.
  if (FFill->Style() == pnBrushVisual) return FillVisual(R, nullptr, Opacity);
  ApplyFill(R, Opacity);
  FGraphics->FillRectangle(*FFillBrush, GpRect(R));
}

void TpxCanvasGdiPlus::FillGdipPath(const TGpPath& Path, const TpxRect& R, float Opacity) {
  if (FFill->Style() == pnBrushNone) return;
  // Here the visual fill is clipped to the path instead of to the rectangle.
  if (FFill->Style() == pnBrushVisual) return FillVisual(R, &Path, Opacity);
  ApplyFill(R, Opacity);
  FGraphics->FillPath(*FFillBrush, Path);
}

void TpxCanvasGdiPlus::FillVisual(const TpxRect& R, const TGpPath* Path, float Opacity) {
  // The canvas state is restored on both the normal and the raising exits, which also undoes the
  // clip added to the layer below.
  const int32_t State = SaveCanvas();
  if (Path)
    FGraphics->SetClip(*Path, TGpCombineMode::Intersect);
  else
    FGraphics->SetClip(GpRect(R), TGpCombineMode::Intersect);
  TpxVisualObject* V = FFill->Visual()->VisualObject();
  std::optional<TReferenceDraw> Draw;
  // The visual is painted only when the reference draw, taken from this canvas's draw budget,
  // tests true.
  if (V) Draw.emplace(FDrawBudget, V);
  if (Draw && *Draw) {
    const float OldOpacity = V->Opacity();
    // The solid black brush only holds the copy that Assign puts into it on the next line.
    TpxBrush* OldStroke = Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF000000));
    OldStroke->Assign(FStroke.get());
    const float OldThickness = FStrokeThickness;
    // The visual's opacity, the stroke brush and the thickness are put back by hand, whichever way
    // PaintTo ends.
    auto PutBack = [&] {
      V->SetOpacityQuietly(OldOpacity);
      FStroke->Assign(OldStroke);
      Free(OldStroke);
      FStrokeThickness = OldThickness;
    };
    try {
      V->SetOpacityQuietly(Opacity);
      // Fitted into the area in the coordinates the shape fills it in: wherever the shape stands.
      V->PaintTo(this, R, nullptr, FMatrix);
    } catch (...) {
      PutBack();
      RestoreCanvas(State);
      throw;
    }
    PutBack();
  }
  RestoreCanvas(State);
}

void TpxCanvasGdiPlus::FillMasked(const TpxRect& ARect, const TpxRect& BrushRect, bool AStroke, TpxBitmap* Mask,
                                  const TpxMatrix& MaskMatrix, float Opacity) {
  TpxBrush* Brush = AStroke ? FStroke.get() : FFill.get();
  // Without a graphics, with no brush, or with a visual brush, nothing is painted.
  if (!FGraphics || Brush->Style() == pnBrushNone || Brush->Style() == pnBrushVisual) return;
  TGpBitmap* H = EnsureBitmapHandle(Mask);
  if (!H) return;
  // The brush is laid out on BrushRect, while ARect only bounds what is filled through the mask.
  if (AStroke)
    ApplyStroke(BrushRect, Opacity);
  else
    ApplyFill(BrushRect, Opacity);
  FGraphics->FillRectangle(AStroke ? *FStrokeBrush : *FFillBrush, GpRect(ARect), *H, GpMatrix(MaskMatrix));
}

void TpxCanvasGdiPlus::FillPattern(const TpxRect& ARect, TpxBitmap* Pattern, const TpxMatrix& PatternMatrix) {
  if (!FGraphics) return;
  TGpBitmap* H = EnsureBitmapHandle(Pattern);
  if (!H) return;
  TGpTextureBrush Brush(*H, TGpWrapMode::Tile);
  // When the layer rejects the pattern matrix, nothing is drawn.
  if (!Brush.SetTransform(GpMatrix(PatternMatrix))) return;
  const TGpInterpolationMode Mode = FGraphics->InterpolationMode();
  // High quality is forced for the fill and the caller's mode is put back afterwards, so the
  // canvas's own setting does not affect patterns.
  FGraphics->SetInterpolationMode(TGpInterpolationMode::HighQuality);
  FGraphics->FillRectangle(Brush, GpRect(ARect));
  FGraphics->SetInterpolationMode(Mode);
}

// ---------------------------------------------------------------------------------------------
// Shapes

void TpxCanvasGdiPlus::DrawLine(const TpxPoint& P1, const TpxPoint& P2, float Opacity) {
  if (!FGraphics || FStroke->Style() == pnBrushNone) return;
  // The stroke brush is laid out on the box between the two points, which may be flipped when P2
  // lies left of or above P1.
  ApplyStroke(TpxRect{P1.X, P1.Y, P2.X, P2.Y}, Opacity);
  FGraphics->DrawLine(*FPen, TGpPointF{P1.X, P1.Y}, TGpPointF{P2.X, P2.Y});
}

void TpxCanvasGdiPlus::RoundedOutline(TGpPath& Path, const TpxRect& R, float XRadius, float YRadius, TpxCorners Corners,
                                      TpxCornerType CornerType) const {
  const float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  float Rx = XRadius, Ry = YRadius;
  // Radii larger than half a side are clamped. A width of 10 with XRadius 8 gives Rx = 5.
  if (Rt - L - 2 * Rx < 0) Rx = (Rt - L) / 2;
  if (B - T - 2 * Ry < 0) Ry = (B - T) / 2;
  struct TCorner {
    TpxCorner Which;
    TGpPointF K, A, B;  // the corner, the point on the edge coming in, the point on the edge going out
  };
  // The corners go clockwise from the top-left; the straight edges come from the figure joining
  // each corner's B to the next corner's A.
  const TCorner List[4] = {
      {pnCornerTopLeft, {L, T}, {L, T + Ry}, {L + Rx, T}},
      {pnCornerTopRight, {Rt, T}, {Rt - Rx, T}, {Rt, T + Ry}},
      {pnCornerBottomRight, {Rt, B}, {Rt, B - Ry}, {Rt - Rx, B}},
      {pnCornerBottomLeft, {L, B}, {L + Rx, B}, {L, B - Ry}},
  };
  for (const TCorner& C : List) {
    // Half-way from the corner towards A and towards B: the control points of the shapes.
    const TGpPointF HA{(C.A.X - C.K.X) / 2, (C.A.Y - C.K.Y) / 2};
    const TGpPointF HB{(C.B.X - C.K.X) / 2, (C.B.Y - C.K.Y) / 2};
    // A corner not in Corners stays sharp and runs through K.
    if (!Corners.Contains(C.Which)) {
      Path.AddLine(C.A, C.K);
      Path.AddLine(C.K, C.B);
      continue;
    }
    switch (CornerType) {
      // With K (0, 0), A (0, 10) and B (10, 0), the control points are (0, 5) and (5, 0), so the
      // curve bulges out toward K.
      case pnCornerRound: Path.AddBezier(C.A, {C.K.X + HA.X, C.K.Y + HA.Y}, {C.K.X + HB.X, C.K.Y + HB.Y}, C.B); break;
      case pnCornerBevel: Path.AddLine(C.A, C.B); break;
      case pnCornerInnerRound:
        // Using the same points, the controls are (5, 10) and (10, 5), so the curve bends inward,
        // away from K.
        Path.AddBezier(C.A, {C.A.X + HB.X, C.A.Y + HB.Y}, {C.B.X + HA.X, C.B.Y + HA.Y}, C.B);
        break;
      case pnCornerInnerLine: {
        // P and Q are the control points of the inner round, joined here by straight lines.
        const TGpPointF P{C.A.X + HB.X, C.A.Y + HB.Y}, Q{C.B.X + HA.X, C.B.Y + HA.Y};
        Path.AddLine(C.A, P);
        Path.AddLine(P, Q);
        Path.AddLine(Q, C.B);
        break;
      }
    }
  }
  Path.CloseFigure();
}

void TpxCanvasGdiPlus::FillRect(const TpxRect& ARect, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                                TpxCornerType CornerType) {
  if (!FGraphics || FFill->Style() == pnBrushNone) return;
  // With no radii, or with no corners chosen, the rectangle is filled plainly.
  if ((XRadius == 0 && YRadius == 0) || Corners.Empty()) return FillRectPlain(ARect, Opacity);
  TGpPath Path;
  RoundedOutline(Path, ARect, XRadius, YRadius, Corners, CornerType);
  FillGdipPath(Path, ARect, Opacity);
}

void TpxCanvasGdiPlus::DrawRect(const TpxRect& ARect, float XRadius, float YRadius, TpxCorners Corners, float Opacity,
                                TpxCornerType CornerType) {
  if (!FGraphics || FStroke->Style() == pnBrushNone) return;
  ApplyStroke(ARect, Opacity);
  // Radii below 1E-40 count as none. An empty Corners set with radii still goes through
  // RoundedOutline, which then draws every corner sharp.
  if (XRadius < 1E-40f && YRadius < 1E-40f) {
    FGraphics->DrawRectangle(*FPen, GpRect(ARect));
    return;
  }
  TGpPath Path;
  RoundedOutline(Path, ARect, XRadius, YRadius, Corners, CornerType);
  FGraphics->DrawPath(*FPen, Path);
}

void TpxCanvasGdiPlus::FillEllipse(const TpxRect& ARect, float Opacity) {
  if (!FGraphics || FFill->Style() == pnBrushNone) return;
  TGpPath Path;
  // The ellipse goes through a path so that a visual fill can be clipped to it.
  Path.AddEllipse(GpRect(ARect));
  FillGdipPath(Path, ARect, Opacity);
}

void TpxCanvasGdiPlus::DrawEllipse(const TpxRect& ARect, float Opacity) {
  if (!FGraphics || FStroke->Style() == pnBrushNone) return;
  ApplyStroke(ARect, Opacity);
  FGraphics->DrawEllipse(*FPen, GpRect(ARect));
}

// ---------------------------------------------------------------------------------------------
// Paths

bool TpxCanvasGdiPlus::ConvertPath(TpxPathData* Path, const TpxRect& R, TGpPath& Out) {
  // Scales the path's bounds onto R. For example, bounds {0, 0, 50, 25} onto R {100, 100, 200,
  // 200} gives SX = 2 and SY = 4, so the point (10, 5) maps to (120, 120).
  if (!Path || Path->IsEmpty()) return false;
  const TpxRect Bd = Path->GetBounds();
  const float BW = RectWidth(Bd), BH = RectHeight(Bd);
  // Written as a negation so that a NaN width or height also rejects the path.
  if (!(BW > 0) || !(BH > 0)) return false;
  const float SX = RectWidth(R) / BW, SY = RectHeight(R) / BH;
  auto Map = [&](const TpxPoint& P) { return TGpPointF{(P.X - Bd.Left) * SX + R.Left, (P.Y - Bd.Top) * SY + R.Top}; };
  const std::vector<TpxPathPoint>& Data = Path->PathData();
  // A line that comes before any MoveTo starts from R's top-left.
  TGpPointF Current{R.Left, R.Top};
  for (size_t I = 0; I < Data.size(); ++I) {
    switch (Data[I].Kind) {
      case ppMoveTo:
        Current = Map(Data[I].Point);
        Out.StartFigure();
        break;
      case ppLineTo: {
        const TGpPointF P = Map(Data[I].Point);
        Out.AddLine(Current, P);
        Current = P;
        break;
      }
      case ppCurveTo: {
        // A curve reads this entry and the next two, whatever their kinds are.
        if (I + 2 >= Data.size()) return true;  // a curve cut short by outside data ends the path
        const TGpPointF C1 = Map(Data[I].Point), C2 = Map(Data[I + 1].Point), P = Map(Data[I + 2].Point);
        Out.AddBezier(Current, C1, C2, P);
        Current = P;
        I += 2;
        break;
      }
      case ppClose: Out.CloseFigure(); break;
      default: break;  // kinds that only outside data hold
    }
  }
  return true;
}

bool TpxCanvasGdiPlus::PtInPath(const TpxPoint& P, const TpxRect& ARect, TpxPathData* Path) {
  // P is tested in the same coordinates as ARect, without the canvas's matrix.
  if (!Path || Path->IsEmpty() || !PointInRect(P, ARect)) return false;
  TGpPath GpPath;
  if (!ConvertPath(Path, ARect, GpPath)) return false;
  return GpPath.IsVisible(TGpPointF{P.X, P.Y});
}

void TpxCanvasGdiPlus::FillPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) {
  if (!FGraphics) return;
  TGpPath GpPath;
  if (!ConvertPath(Path, ARect, GpPath)) return;
  FillGdipPath(GpPath, ARect, Opacity);
}

void TpxCanvasGdiPlus::DrawPath(TpxPathData* Path, const TpxRect& ARect, float Opacity) {
  if (!FGraphics || FStroke->Style() == pnBrushNone) return;
  TGpPath GpPath;
  if (!ConvertPath(Path, ARect, GpPath)) return;
  // The path is converted first, so an empty path never rebuilds the pen.
  ApplyStroke(ARect, Opacity);
  FGraphics->DrawPath(*FPen, GpPath);
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

void TpxCanvasGdiPlus::DrawBitmap(TpxBitmap* ABitmap, const TpxRect& SrcRect, const TpxRect& DstRect, float Opacity,
                                  bool HighSpeed) {
  if (!FGraphics || !ABitmap) return;
  // The interpolation mode is set before the opacity test, so it stays in force for later draws
  // even when nothing is drawn here.
  FGraphics->SetInterpolationMode(HighSpeed ? TGpInterpolationMode::NearestNeighbor
                                            : TGpInterpolationMode::HighQuality);
  // An opacity of 0 or less, or NaN, draws nothing; anything above 1 is clamped to 1.
  if (!(Opacity > 0)) return;
  TGpBitmap* H = EnsureBitmapHandle(ABitmap);
  if (!H) return;
  FGraphics->DrawImage(*H, GpRect(DstRect), GpRect(SrcRect), std::min(Opacity, 1.0f));
}

void TpxCanvasGdiPlus::DrawThumbnail(TpxBitmap* ABitmap, float AWidth, float AHeight) {
  (void)AHeight;  // the width alone sets the scale, which keeps the aspect
  if (!ABitmap) return;
  // The handle is made or refreshed even when this canvas then declines to draw.
  TGpBitmap* H = EnsureBitmapHandle(ABitmap);
  if (!FBitmap || !FGraphics || !H) return;
  const TGpMatrix Saved = FGraphics->Transform();
  // For a bitmap 400 pixels wide and AWidth 100, the scale is 0.25 on both axes, so the height is
  // quartered too.
  const float Scale = AWidth / ABitmap->Width();
  FGraphics->ScaleTransform(Scale, Scale, TGpMatrixOrder::Prepend);
  FGraphics->DrawImage(*H, TGpRectF{0, 0, float(ABitmap->Width()), float(ABitmap->Height())});
  // The transform is put back so that later calls draw unscaled.
  FGraphics->SetTransform(Saved);
}
