/*
 * Holds the canvas work that does not depend on a drawing backend. It owns a pixel buffer or
 * borrows one from a bitmap, and flushes or clears rectangles of it. It maps the shown pixels back
 * through the matrix to pick visible tiles and image parts, keeps saved states, and mirrors
 * clipping as pixel rectangles next to the Do* clip calls. Backend work goes through
 * SaveBackendState, RestoreBackendState, FillPath and DrawPath. TpxCanvasScene and TpxSavedCanvas
 * pair BeginScene with EndScene and SaveCanvas with RestoreCanvas by scope.
 */
#include "engine2d/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>
#include <new>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"

const char* const SCantAllocateDIB = "Can't allocate the DIB handle";
const char* const SCantCreateDC = "Can't create compatible DC";
const char* const SCantSelectObject = "Can't select an object into DC";

const TpxCanvasClass* DefaultCanvasClass = nullptr;
const TClassInfo* DefaultFilterClass = nullptr;

// Returns how many steps of Apart pixels it takes to cover about one pixel, never fewer than one.
// For Apart 0.25, ceil(0.999999 / 0.25) = 4. For Apart 3 it gives 1. The 1e-6 absorbs rounding, so
// an Apart near 1/3 yields 3 rather than 4.
double StepsToAPixel(double Apart) { return std::max(std::ceil((1 - 1e-6) / Apart), 1.0); }

// ---------------------------------------------------------------------------------------------
// Construction

TpxCanvas::TpxCanvas(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight), FFromWindow(true) {
  CreateObjects();
}

// The canvas takes its size and pixels from the bitmap and calls no ResizeBuffer.
TpxCanvas::TpxCanvas(TpxBitmap* ABitmap) : FBitmap(ABitmap) {
  FWidth = ABitmap->Width();
  FHeight = ABitmap->Height();
  FBufferBits = ABitmap->Bits();
  CreateObjects();
}

void TpxCanvas::CreateObjects() {
  // Fill defaults to solid opaque white and stroke to solid opaque black. Only the font is hooked,
  // to FontChanged.
  FFill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF)));
  FStroke.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF000000)));
  FFont.reset(Create<TpxFont>());
  FFont->OnChanged.Bind(this, &TpxCanvas::FontChanged);
}

void TpxCanvas::AfterConstruction() {
  inherited::AfterConstruction();
  // The subclass's ResizeBuffer must run, which a base constructor cannot reach.
  if (FFromWindow) ResizeBuffer(FWidth, FHeight);
}

void TpxCanvas::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeBuffer();
}

TpxCanvas::~TpxCanvas() = default;

// The closing EndScene runs only if BeginScene succeeded. The uncaught-exception count taken here
// goes to EndOfScope with the call.
TpxCanvasScene::TpxCanvasScene(TpxCanvas* Canvas)
    : FCanvas(Canvas), FRaises(std::uncaught_exceptions()), FDrawn(Canvas->BeginScene()) {}

TpxCanvasScene::~TpxCanvasScene() noexcept(false) {
  if (FDrawn) EndOfScope(FRaises, [this] { FCanvas->EndScene(); });
}

// A failed save yields -1, which RestoreCanvas ignores, so the guard's restore does nothing then.
TpxSavedCanvas::TpxSavedCanvas(TpxCanvas* Canvas)
    : FCanvas(Canvas), FRaises(std::uncaught_exceptions()), FState(Canvas->SaveCanvas()) {}

TpxSavedCanvas::~TpxSavedCanvas() noexcept(false) {
  EndOfScope(FRaises, [this] { FCanvas->RestoreCanvas(FState); });
}

// ---------------------------------------------------------------------------------------------
// Buffer

void TpxCanvas::FreeBuffer() {
  FBufferBits = nullptr;
  FOwnBuffer.reset();
}

// Sizes below one become one, so 0 × -5 becomes 1 × 1. Without an owned buffer only the size is
// recorded and the bits stay null. Any failure throws after FreeBuffer, leaving the bits null
// rather than dangling.
void TpxCanvas::ResizeBuffer(int32_t AWidth, int32_t AHeight) {
  FreeBuffer();
  FWidth = AWidth > 0 ? AWidth : 1;
  FHeight = AHeight > 0 ? AHeight : 1;
  if (!FOwnsBuffer) return;
  if (!BitmapSizeAllowed(FWidth, FHeight)) throw Exception(SCantAllocateDIB);
  FOwnBuffer = NewZeroedPixels(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
  if (!FOwnBuffer) throw Exception(SCantAllocateDIB);
  FBufferBits = FOwnBuffer.get();
}

void TpxCanvas::BufferError(const char* Msg) {
  FreeBuffer();
  throw Exception(Msg);
}

void TpxCanvas::FlushBuffer(int32_t X, int32_t Y, IpnBufferTarget* Target) {
  if (!FBufferBits || !Target) return;
  Target->CopyPixels(X, Y, FBufferBits, FWidth, FWidth, FHeight);
}

// The right and bottom edges are truncated and then extended by one, so the pixel holding each
// edge is copied. A rect from 2.5 to 5.2 copies columns 2 through 5. The source pointer starts at
// row T, column L, with a row stride of FWidth.
void TpxCanvas::FlushBufferRect(int32_t X, int32_t Y, IpnBufferTarget* Target, const TpxRect& ARect) {
  if (!FBufferBits || !Target) return;
  // 64 bits: Trunc saturates, and one more must not overflow.
  const int64_t L = std::max<int64_t>(Trunc(ARect.Left), 0);
  const int64_t T = std::max<int64_t>(Trunc(ARect.Top), 0);
  const int64_t R = std::min<int64_t>(int64_t(Trunc(ARect.Right)) + 1, FWidth);
  const int64_t B = std::min<int64_t>(int64_t(Trunc(ARect.Bottom)) + 1, FHeight);
  if (R <= L || B <= T) return;
  Target->CopyPixels(static_cast<int32_t>(X + L), static_cast<int32_t>(Y + T),
                     FBufferBits + T * FWidth + L, FWidth, static_cast<int32_t>(R - L), static_cast<int32_t>(B - T));
}

// The inclusive last pixel is trunc(Right) - 1. A rect from 2 to 5 clears columns 2 through 4, and
// one from 3.2 to 3.7 clears only column 3. Rects wholly outside the buffer return early; the rest
// are clamped to it.
void TpxCanvas::ClearRect(const TpxRect& ARect, uint32_t AColor) {
  if (!FBufferBits) return;
  // A rectangle thinner than a pixel still covers the pixel it starts in.
  const int64_t X1 = Trunc(ARect.Left);
  const int64_t Y1 = Trunc(ARect.Top);
  const int64_t X2 = std::max<int64_t>(int64_t(Trunc(ARect.Right)) - 1, X1);
  const int64_t Y2 = std::max<int64_t>(int64_t(Trunc(ARect.Bottom)) - 1, Y1);
  if (X2 < 0 || Y2 < 0 || X1 > FWidth - 1 || Y1 > FHeight - 1) return;
  FillLongwordRect(FBufferBits, FWidth, FHeight, static_cast<int>(std::max<int64_t>(X1, 0)),
                   static_cast<int>(std::max<int64_t>(Y1, 0)), static_cast<int>(std::min<int64_t>(X2, FWidth - 1)),
                   static_cast<int>(std::min<int64_t>(Y2, FHeight - 1)), AColor);
}

// Only an owned buffer is copied, at four bytes per pixel, and Dest must hold FWidth × FHeight
// pixels.
void TpxCanvas::CopyToBits(void* Dest) {
  if (!FOwnsBuffer || !FBufferBits || !Dest) return;
  std::memcpy(Dest, FBufferBits, static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight) * 4);
}

// The canvas rectangle is cut down to the bounding box of the clip rects, which can exceed their
// union. A clipped canvas with no rects shows nothing.
bool TpxCanvas::ShownPixels(double& X0, double& Y0, double& X1, double& Y1) const {
  X0 = 0, Y0 = 0, X1 = FWidth, Y1 = FHeight;
  if (FClipped) {
    if (FClipRects.empty()) return false;
    double CX0 = HUGE_VAL, CY0 = HUGE_VAL, CX1 = -HUGE_VAL, CY1 = -HUGE_VAL;
    for (const TpxRect& R : FClipRects) {
      CX0 = std::min<double>(CX0, R.Left), CY0 = std::min<double>(CY0, R.Top);
      CX1 = std::max<double>(CX1, R.Right), CY1 = std::max<double>(CY1, R.Bottom);
    }
    X0 = std::max(X0, CX0), Y0 = std::max(Y0, CY0), X1 = std::min(X1, CX1), Y1 = std::min(Y1, CY1);
  }
  return X1 > X0 && Y1 > Y0;
}

// The shown pixel rectangle is mapped back to user space by inverting the 2×2 part of the matrix
// and removing the m20/m21 translation. With a uniform scale of 2 and no translation, pixels 0 to
// 100 map to 0 to 50. A singular matrix or non-finite corners give an empty polygon.
TpxConvexPolygon TpxCanvas::ShownArea() const {
  double X0, Y0, X1, Y1;
  const TpxMatrix& M = FMatrix;
  const double Det = double(M.m00) * M.m11 - double(M.m01) * M.m10;
  if (!(std::fabs(Det) > 0) || !ShownPixels(X0, Y0, X1, Y1)) return {};
  TpxConvexPolygon Area = TpxConvexPolygon::Rectangle(X0, Y0, X1, Y1);
  for (int I = 0; I < Area.Count; ++I) {
    auto& [X, Y] = Area.Corners[I];
    const double PX = X - M.m20, PY = Y - M.m21;
    X = (PX * M.m11 - PY * M.m10) / Det;
    Y = (PY * M.m00 - PX * M.m01) / Det;
    if (!std::isfinite(X) || !std::isfinite(Y)) return {};
  }
  return Area;
}

// The shown area's bounds are converted into image pixel indices and widened by Reach on each
// side. For a 100-pixel image drawn 200 wide, shown x from 50 to 120 gives columns 25 to 60, or 24
// to 61 with Reach 1. Floor and ceil keep partly shown pixels, and the result is clamped to the
// image.
TRect TpxCanvas::VisiblePart(const TpxRect& ADest, int32_t AWidth, int32_t AHeight, TPoint Reach) const {
  const double DW = double(ADest.Right) - ADest.Left, DH = double(ADest.Bottom) - ADest.Top;
  double X0, Y0, X1, Y1;
  if (!(DW > 0) || !(DH > 0) || AWidth < 1 || AHeight < 1 || !ShownArea().Bounds(X0, Y0, X1, Y1)) return {};
  // In the image's pixels.
  X0 = (X0 - ADest.Left) * AWidth / DW, X1 = (X1 - ADest.Left) * AWidth / DW;
  Y0 = (Y0 - ADest.Top) * AHeight / DH, Y1 = (Y1 - ADest.Top) * AHeight / DH;
  if (!std::isfinite(X0) || !std::isfinite(X1) || !std::isfinite(Y0) || !std::isfinite(Y1)) return {};
  auto Span = [](double Lo, double Hi, int32_t Grow, int32_t Size, int32_t& A, int32_t& B) {
    A = static_cast<int32_t>(std::clamp(std::floor(Lo) - Grow, 0.0, double(Size)));
    B = static_cast<int32_t>(std::clamp(std::ceil(Hi) + Grow, 0.0, double(Size)));
    return A < B;
  };
  TRect R;
  if (!Span(X0, X1, Reach.X, AWidth, R.Left, R.Right) || !Span(Y0, Y1, Reach.Y, AHeight, R.Top, R.Bottom)) return {};
  return R;
}

// Calls Draw for tile indices 0 to Cols and 0 to Rows, both inclusive, whose tile rectangle
// reaches the shown area. A bad pitch is treated as 1 and allows index 0 only. When neighbouring
// tiles lie less than a pixel apart, only every Step-th index is drawn: columns 0.25 pixels apart
// give StepI 4.
void TpxCanvas::ShownTiles(const TpxRect& Tile, TpxPoint Pitch, double Cols, double Rows,
                           const std::function<void(double I, double J)>& Draw) const {
  double PX = Pitch.X, PY = Pitch.Y;
  if (!std::isfinite(PX) || PX == 0) PX = 1, Cols = std::min(Cols, 0.0);
  if (!std::isfinite(PY) || PY == 0) PY = 1, Rows = std::min(Rows, 0.0);
  TpxConvexPolygon Area = ShownArea();
  double U0, V0, U1, V1;
  if (!(Cols >= 0) || !(Rows >= 0) || Area.Count == 0) return;
  // In tile units: tile (I, J) spans I + ULo .. I + UHi across and J + VLo .. J + VHi down.
  for (int K = 0; K < Area.Count; ++K) Area.Corners[K].X /= PX, Area.Corners[K].Y /= PY;
  const double ULo = std::min(Tile.Left / PX, Tile.Right / PX), UHi = std::max(Tile.Left / PX, Tile.Right / PX);
  const double VLo = std::min(Tile.Top / PY, Tile.Bottom / PY), VHi = std::max(Tile.Top / PY, Tile.Bottom / PY);
  // On the target one column on moves by A pixels, one row down by B: neighbouring columns lie
  // |A x B| / |B| apart, neighbouring rows |A x B| / |A|.
  const TpxMatrix& M = FMatrix;
  const double AX = PX * M.m00, AY = PX * M.m01, BX = PY * M.m10, BY = PY * M.m11;
  const double Cross = std::fabs(AX * BY - AY * BX);
  const double StepI = StepsToAPixel(Cross / std::hypot(BX, BY)), StepJ = StepsToAPixel(Cross / std::hypot(AX, AY));
  // The tiles from 0 to Last, whole multiples of Step, that reach into Lo .. Hi, a tile spanning TLo .. THi
  // about its index: how many, and the first.
  auto Span = [](double Lo, double Hi, double TLo, double THi, double Last, double Step, double& First) {
    // A is the first index with I + THi > Lo, and B is the last with I + TLo < Hi. For Lo 2.5, Hi
    // 5, TLo 0, THi 1 and Step 1 this gives 2 to 4, three tiles. With Step 2, First is 2 and the
    // tiles are 2 and 4. The count is capped at 2^62 to fit int64.
    const double A = std::max(std::floor(Lo - THi) + 1, 0.0), B = std::min(std::ceil(Hi - TLo) - 1, Last);
    First = std::ceil(A / Step) * Step;
    const double Count = First <= B ? std::floor((B - First) / Step) + 1 : 0;
    return Count >= 1 ? static_cast<int64_t>(std::min(Count, 0x1p62)) : int64_t{0};
  };
  if (!Area.Bounds(U0, V0, U1, V1)) return;
  double IFirst, JFirst;
  for (int64_t N = 0, NI = Span(U0, U1, ULo, UHi, Cols, StepI, IFirst); N < NI; ++N) {
    const double I = IFirst + static_cast<double>(N) * StepI;
    // Each column's polygon is narrowed by cuts at I + ULo and I + UHi, so a rotated grid only
    // visits the rows that this column's strip reaches.
    TpxConvexPolygon Column = Area;
    Column.Cut(1, 0, -(I + ULo));
    Column.Cut(-1, 0, I + UHi);
    if (!Column.Bounds(U0, V0, U1, V1)) continue;
    for (int64_t K = 0, NJ = Span(V0, V1, VLo, VHi, Rows, StepJ, JFirst); K < NJ; ++K)
      Draw(I, JFirst + static_cast<double>(K) * StepJ);
  }
}

// This is the inverse of VisiblePart's mapping: image pixels scaled back into ADest. For 100
// pixels over 200 units, Part 25 to 60 becomes 50 to 120.
TpxRect TpxCanvas::PartRect(const TpxRect& ADest, int32_t AWidth, int32_t AHeight, const TRect& Part) {
  const float PX = RectWidth(ADest) / static_cast<float>(AWidth), PY = RectHeight(ADest) / static_cast<float>(AHeight);
  return TpxRect{ADest.Left + static_cast<float>(Part.Left) * PX, ADest.Top + static_cast<float>(Part.Top) * PY,
                 ADest.Left + static_cast<float>(Part.Right) * PX, ADest.Top + static_cast<float>(Part.Bottom) * PY};
}

// Returns null for a missing bitmap or bits, and for a row outside 0 to Height-1.
uint32_t* TpxCanvas::GetBitmapScanline(const TpxBitmap* ABitmap, int32_t Y) {
  if (!ABitmap || !ABitmap->Bits() || Y < 0 || Y >= ABitmap->Height()) return nullptr;
  return ABitmap->Bits() + static_cast<size_t>(Y) * static_cast<size_t>(ABitmap->Width());
}

// ---------------------------------------------------------------------------------------------
// Stroke settings and text

void TpxCanvas::SetStrokeDash(TpxStrokeDash Value) {
  if (Value == FStrokeDash) return;
  FStrokeDash = Value;
  switch (Value) {
    case pnDashSolid: FDashPattern.clear(); break;
    case pnDashDash: FDashPattern = {3, 1}; break;
    case pnDashDot: FDashPattern = {1, 1}; break;
    case pnDashDashDot: FDashPattern = {3, 1, 1, 1}; break;
    case pnDashDashDotDot: FDashPattern = {3, 1, 1, 1, 1, 1}; break;
    case pnDashCustom: return;
  }
  FDashOffset = 0;
}

// R is both the layout box and the output, so its width after measuring is the text's width.
float TpxCanvas::TextWidth(const std::u16string& AText) {
  TpxRect R{0, 0, 10000, 20};
  MeasureText(R, R, AText, false, pnTextAlignNear, pnTextAlignCenter);
  return RectWidth(R);
}

float TpxCanvas::TextHeight(const std::u16string& AText) {
  TpxRect R{0, 0, 10000, 10000};
  MeasureText(R, R, AText, false, pnTextAlignNear, pnTextAlignCenter);
  return RectHeight(R);
}

// ---------------------------------------------------------------------------------------------
// Saved states

int32_t TpxCanvas::SaveCanvas() {
  const int32_t Handle = SaveBackendState();
  if (Handle < 0) return -1;
  size_t Index = 0;
  while (Index < FSavedStates.size() && FSavedStates[Index].Handle != -1) ++Index;
  if (Index == FSavedStates.size()) FSavedStates.emplace_back();
  TpxCanvasSaveState& S = FSavedStates[Index];
  S.Handle = Handle;
  S.Matrix = FMatrix;
  S.Stroke.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF000000)));
  S.Stroke->Assign(FStroke.get());
  S.Fill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF)));
  S.Fill->Assign(FFill.get());
  S.Font.reset(Create<TpxFont>());
  S.Font->Assign(FFont.get());
  S.StrokeThickness = FStrokeThickness;
  S.StrokeCap = FStrokeCap;
  S.StrokeJoin = FStrokeJoin;
  S.StrokeDash = FStrokeDash;
  // Kept whatever the style: a solid state restored over a dashed one must not stay dashed.
  S.DashPattern = FDashPattern;
  S.DashOffset = FDashOffset;
  S.Clipped = FClipped;
  S.ClipRects = FClipRects;
  return static_cast<int32_t>(Index);
}

// Bad indices and already restored slots are ignored. If the backend restore fails, the slot is
// kept intact. On success the slot is freed: its vectors are moved out and cleared, because a
// moved-from vector has no guaranteed contents.
void TpxCanvas::RestoreCanvas(int32_t State) {
  if (State < 0 || static_cast<size_t>(State) >= FSavedStates.size()) return;
  TpxCanvasSaveState& S = FSavedStates[State];
  if (S.Handle == -1) return;
  if (!RestoreBackendState(S.Handle)) return;
  S.Handle = -1;
  FStroke->Assign(S.Stroke.get());
  FFill->Assign(S.Fill.get());
  SetMatrix(S.Matrix);
  FStrokeThickness = S.StrokeThickness;
  FStrokeCap = S.StrokeCap;
  FStrokeJoin = S.StrokeJoin;
  FStrokeDash = S.StrokeDash;
  FDashPattern = std::move(S.DashPattern);
  S.DashPattern.clear();
  FDashOffset = S.DashOffset;
  FClipped = S.Clipped;
  FClipRects = std::move(S.ClipRects);
  S.ClipRects.clear();
  // Last: the font's change callback may look at the rest of the restored state.
  const TOwned<TpxFont> Font = std::move(S.Font);
  S.Fill.reset();
  S.Stroke.reset();
  FFont->Assign(Font.get());
}

// ---------------------------------------------------------------------------------------------
// Clip bookkeeping

bool TpxCanvas::MatrixKeepsAxes() const {
  // True when the off-diagonal entries and m02/m12 are zero, so rectangles stay rectangles.
  return FMatrix.m01 == 0 && FMatrix.m10 == 0 && FMatrix.m02 == 0 && FMatrix.m12 == 0;
}

// Returns the bounding box of the four transformed corners. A 10×20 rect rotated 90° maps to a
// 20×10 box.
TpxRect TpxCanvas::MapToPixels(const TpxRect& R) const {
  const TpxPoint Corners[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
  TpxRect Out{0, 0, 0, 0};
  for (int I = 0; I < 4; ++I) {
    const TpxVector V = VectorTransform(PointToVector(Corners[I]), FMatrix);
    if (I == 0) {
      Out = {V.X, V.Y, V.X, V.Y};
    } else {
      Out.Left = std::min(Out.Left, V.X);
      Out.Top = std::min(Out.Top, V.Y);
      Out.Right = std::max(Out.Right, V.X);
      Out.Bottom = std::max(Out.Bottom, V.Y);
    }
  }
  return Out;
}

// Rects that only touch at an edge give no positive area and count as no overlap.
static bool Overlap(const TpxRect& A, const TpxRect& B, TpxRect& Out) {
  Out = {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  return Out.Right > Out.Left && Out.Bottom > Out.Top;
}

// The list is replaced, and rects that map to nothing are dropped. The canvas counts as clipped
// even if none remain, so nothing is shown. The backend receives the rects untransformed.
void TpxCanvas::SetClipRects(std::span<const TpxRect> ARects) {
  FClipRects.clear();
  for (const TpxRect& R : ARects) {
    const TpxRect M = MapToPixels(R);
    if (!RectIsEmpty(M)) FClipRects.push_back(M);
  }
  FClipped = true;
  DoSetClipRects(ARects);
}

// An unclipped canvas starts from the mapped rect alone. A clipped one keeps each rect's overlap
// with it, and rects that miss drop out.
void TpxCanvas::IntersectClipRect(const TpxRect& ARect) {
  const TpxRect M = MapToPixels(ARect);
  if (!FClipped) {
    FClipRects.clear();
    if (!RectIsEmpty(M)) FClipRects.push_back(M);
  } else {
    std::vector<TpxRect> Kept;
    TpxRect Part;
    for (const TpxRect& C : FClipRects)
      if (Overlap(C, M, Part)) Kept.push_back(Part);
    FClipRects = std::move(Kept);
  }
  FClipped = true;
  DoIntersectClipRect(ARect);
}

// An unclipped canvas first becomes clipped to the whole canvas. Each overlapping rect C is split
// into top, bottom, left and right pieces around the cut. For C from 0 to 100 and a cut from 40 to
// 60, the pieces are the full-width strips 0 to 40 and 60 to 100, plus 0 to 40 and 60 to 100
// across the middle band.
void TpxCanvas::ExcludeClipRect(const TpxRect& ARect) {
  if (!FClipped) {
    FClipRects.assign(1, TpxRect{0, 0, static_cast<float>(FWidth), static_cast<float>(FHeight)});
    FClipped = true;
  }
  // Under rotation or shear the bounding box would remove too much; the kept clip must cover the real one.
  if (MatrixKeepsAxes()) {
    const TpxRect X = MapToPixels(ARect);
    std::vector<TpxRect> Kept;
    TpxRect Cut;
    for (const TpxRect& C : FClipRects) {
      if (!Overlap(C, X, Cut)) {
        Kept.push_back(C);
        continue;
      }
      const TpxRect Pieces[4] = {{C.Left, C.Top, C.Right, Cut.Top},
                                 {C.Left, Cut.Bottom, C.Right, C.Bottom},
                                 {C.Left, Cut.Top, Cut.Left, Cut.Bottom},
                                 {Cut.Right, Cut.Top, C.Right, Cut.Bottom}};
      for (const TpxRect& P : Pieces)
        if (!RectIsEmpty(P)) Kept.push_back(P);
    }
    FClipRects = std::move(Kept);
  }
  DoExcludeClipRect(ARect);
}

void TpxCanvas::ResetClipRect() {
  FClipped = false;
  FClipRects.clear();
  DoResetClipRect();
}

// ---------------------------------------------------------------------------------------------
// Polygons

void TpxCanvas::FillPolygon(std::span<const TpxPoint> Points, float Opacity) { Polygon(Points, Opacity, true); }

void TpxCanvas::DrawPolygon(std::span<const TpxPoint> Points, float Opacity) { Polygon(Points, Opacity, false); }

// FigureBreakMarker closes the current figure, and the next point starts a new one with MoveTo. An
// outline's last figure stays open unless a marker follows it. The path is freed on both the
// normal and the throwing exit.
void TpxCanvas::Polygon(std::span<const TpxPoint> Points, float Opacity, bool Fill) {
  TpxPathData* Path = Create<TpxPathData>();
  try {
    bool NewFigure = true;
    for (const TpxPoint& P : Points) {
      if (P == FigureBreakMarker) {
        Path->ClosePath();
        NewFigure = true;
      } else if (NewFigure) {
        Path->MoveTo(P);
        NewFigure = false;
      } else {
        Path->LineTo(P);
      }
    }
    // The last point belongs to the figure; the close only joins it back to the start.
    if (Fill && !NewFigure) Path->ClosePath();
    const TpxRect Bounds = Path->GetBounds();
    if (Fill)
      FillPath(Path, Bounds, Opacity);
    else
      DrawPath(Path, Bounds, Opacity);
  } catch (...) {
    Free(Path);
    throw;
  }
  Free(Path);
}
