// Tiled fills: a lattice of tiles drawn as drawing every tile draws it, in work bounded by the pixels shown.
// Where neighbouring tiles lie nearer than a pixel, a block of them is drawn tile by tile into a small bitmap
// and what shows of the lattice is filled with that bitmap repeated. The target blends the tiles that share
// one of its pixels as it would have blended them one by one, because the block's pixels did: where the
// target's pixels run along the lattice, the block's are the target's own, a whole number of them long.
// A brush whose picture does not move with the tiles (a bitmap brush) cannot be drawn into a block that
// repeats: the block holds the tiles' coverage instead, and the brush paints what shows through it. That is
// the picture of drawing every tile but where tiles that share a pixel are painted by a brush not opaque
// there: each tile compounds the brush's alpha, the coverage only once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"

namespace {

// A block holds at most MaxBlockTiles tiles a side, drawn at least FinestTile pixels apart (finer ones are
// drawn that far apart into a finer block, which is then averaged down), in at most MaxBlockSide pixels.
constexpr int64_t MaxBlockSide = 32;
constexpr int64_t MaxBlockTiles = 64;
constexpr double FinestTile = 0.25;
// The work a filled part may take: tiles drawn per pixel of its bitmap (beyond a block's worth), and
// pixels of its bitmap per pixel shown. Tiles overlapping so many neighbours that a block would take more
// are drawn as ShownTiles names them.
constexpr double TilesPerPixel = 16;
constexpr double PixelsPerShownPixel = 4;
// Pixels a filled part reaches past what shows, and past the tiles that may reach into the lattice's first
// and last ones: a stroke is drawn a pixel wide however thin it is.
constexpr double Margin = 1;

// One axis of the lattice in tile units (local coordinate / pitch): tile K spans K + Lo .. K + Hi.
struct TAxis {
  double Lo = 0, Hi = 0;
  double Last = 0;
  double Apart = 0;  // pixels between neighbouring lines of tiles across the axis, on the target
  double Len = 0;    // pixels that one tile unit along the axis covers on the target
  double Shown0 = 0, Shown1 = 0;
  // When the target's pixels run along the axis: its device coordinate is U x Scale + Offset.
  bool Aligned = false;
  double Scale = 0, Offset = 0;

  double Reach() const { return Margin / Apart; }
  // Whether neighbouring tiles lie a pixel apart or more (or there is one).
  bool Spread() const { return Last == 0 || StepsToAPixel(Apart) == 1; }
  // The tile unit nearest U, before it (Later false) or after it, that lies on an edge between two of the
  // target's pixels; U itself when they do not run along the axis.
  double OnPixelEdge(double U, bool Later) const {
    if (!Aligned) return U;
    const double X = U * Scale + Offset;
    const double R = ((Later == (Scale > 0) ? std::ceil(X) : std::floor(X)) - Offset) / Scale;
    return std::isfinite(R) ? R : U;
  }
};

// What one bitmap covers along one axis.
struct TSpan {
  double From = 0, To = 0;  // the part filled, in tile units
  double Origin = 0;        // the tile unit at the bitmap's first pixel edge
  double Res = 1;           // bitmap pixels a tile unit
  int32_t Pixels = 1;
  double Skip = 0;   // tile units from Origin to the first tile drawn into it
  double Count = 0;  // tiles drawn into it
  bool Averaged = false;  // drawn finer than the target, or at other places within its pixels, then averaged
                          // down to one pixel
};

// The part From .. To of what shows, drawn with the tiles that are there: beyond the lattice it is empty.
bool TilesThere(const TAxis& A, double From, double To, TSpan& S) {
  S.From = std::max(From, A.Shown0 - A.Reach());
  S.To = std::min(To, A.Shown1 + A.Reach());
  const double First = std::max(std::floor(S.From - A.Hi) + 1, 0.0);
  const double Last = std::min(std::ceil(S.To - A.Lo) - 1, A.Last);
  if (!(S.From < S.To) || !(First <= Last)) return false;
  S.Origin = A.OnPixelEdge(S.From, false);
  S.Skip = First - S.Origin;
  S.Count = Last - First + 1;
  S.Res = A.Len;
  S.Pixels = static_cast<int32_t>(std::clamp(std::ceil((S.To - S.Origin) * S.Res), 1.0, double(INT32_MAX)));
  return true;
}

// The part From .. To of what shows, filled with a block of N tiles drawn W pixels long, repeated: every tile
// of the endless lattice that reaches into the block is drawn into it. Where the target's pixels run along
// the axis, the block's are its own, N and W picked for the block to span a whole number of them as nearly
// as can be: the target takes the block's pixels as they are (and a part no longer than the block is drawn
// with the tiles that are there). Where they do not, or tiles lie nearer than FinestTile, a tile's edges
// fall at all places within the target's pixels: the block's are drawn to fall at twelve places or more
// within its pixels, for the tiles that share one to blend as much, and the block is averaged down to one
// pixel along the axis, which takes away the pattern of where they fell. That block is the shortest whose
// tiles are drawn within 2 per cent of their size on the target, or else the nearest.
bool Repeated(const TAxis& A, double From, double To, TSpan& S) {
  S.From = std::max(From, A.Shown0 - A.Reach());
  S.To = std::min(To, A.Shown1 + A.Reach());
  if (!(S.From < S.To)) return false;
  double Finer = 1;
  while (A.Len * Finer < FinestTile) Finer *= 2;
  S.Averaged = Finer > 1 || !A.Aligned;
  const double Step = A.Len * Finer;  // pixels a tile in the block
  int64_t N = 1;
  double Best = HUGE_VAL;
  for (int64_t W = 1; W <= MaxBlockSide && Best > 0; ++W)
    for (int64_t Near = std::llround(W / Step), Tiles = std::max<int64_t>(Near - 1, 1);
         Tiles <= std::min(Near + 1, MaxBlockTiles); ++Tiles) {
      double Off = std::fabs(double(Tiles) * Step - double(W)) / double(W);
      if (S.Averaged) Off = Tiles / std::gcd(Tiles, W) < 12 ? Off + 1 : Off <= 0.02 ? 0 : Off;
      if (Off < Best - 1e-9) Best = Off, N = Tiles, S.Pixels = static_cast<int32_t>(W);
    }
  if (!S.Averaged && (S.To - S.From) * A.Len <= S.Pixels) return TilesThere(A, From, To, S);
  S.Res = S.Pixels / double(N);
  S.Origin = S.Averaged ? std::floor(S.From) : A.OnPixelEdge(std::floor(S.From), false);
  // Counted from Origin's whole part, which far out along a long lattice a double holds only roughly.
  const double Frac = S.Origin - std::floor(S.Origin);
  S.Skip = std::floor(Frac - A.Hi) + 1 - Frac;
  S.Count = std::ceil(Frac + double(N) - A.Lo) - 1 - Frac - S.Skip + 1;
  return true;
}

// The parts of one axis, each drawn from a bitmap of its own. Where the target's pixels run along the
// lattice, its first and last tiles, with the few that reach into them, are drawn as they are, meeting the
// repeated block on an edge between the target's pixels: the block holds the tiles before the first and
// after the last that reach into it. Elsewhere the block fills all.
int PlanAxis(const TAxis& A, std::array<TSpan, 3>& Out) {
  const double Start = A.Lo - A.Reach(), End = A.Last + A.Hi + A.Reach();
  if (A.Spread()) return TilesThere(A, Start, End, Out[0]) ? 1 : 0;
  if (!A.Aligned || A.Len < FinestTile) return Repeated(A, A.Lo, A.Last + A.Hi, Out[0]) ? 1 : 0;
  const double Head = A.OnPixelEdge(std::max(A.Hi - 1, A.Lo) + A.Reach(), true);
  const double Tail = A.OnPixelEdge(A.Last + 1 + A.Lo - A.Reach(), false);
  if (!(Head < Tail)) return TilesThere(A, Start, End, Out[0]) ? 1 : 0;
  int N = 0;
  N += TilesThere(A, Start, Head, Out[N]);
  N += Repeated(A, Head, Tail, Out[N]);
  return N + TilesThere(A, Tail, End, Out[N]);
}

// Once averaged down, a pixel of the block stands for one of the target's along the axis.
void AveragedDown(const TAxis& A, TSpan& S) {
  S.Pixels = 1;
  S.Res = A.Len;
  S.Origin = A.OnPixelEdge(S.From, false);
}

// Whether what the brush paints moves with the rectangle it is laid out on: a bitmap brush lays its picture
// out from the origin of the canvas's coordinates instead.
bool FollowsItsRect(TpxBrush* Brush) {
  if (Brush->Style() == pnBrushResource)
    if (TpxBrush* Named = Brush->Resource()->GetBrush()) Brush = Named;
  return Brush->Style() != pnBrushBitmap;
}

// One drawing of the tiles into a part's bitmap, and how what shows is painted from it: with the bitmap as
// it is, or, Masked, with the brush of the one layer drawn (the fill's or the stroke's) through its coverage.
struct TLayer {
  bool Fill = true, Stroke = true;
  bool Masked = false;
};

// The layers of a lattice: one with everything, unless a brush that tiles paint with does not follow them.
// Alpha compounds alike in any order, so drawing the fills before the strokes changes only the colour where a
// tile's stroke meets the next tiles' fill.
int PlanLayers(TpxBrush* Fill, TpxBrush* Stroke, bool Brushed, std::array<TLayer, 2>& Out) {
  const bool FillFollows = FollowsItsRect(Fill), StrokeFollows = FollowsItsRect(Stroke);
  if (!Brushed || (FillFollows && StrokeFollows)) {
    Out[0] = TLayer{};
    return 1;
  }
  int N = 0;
  if (Fill->Style() != pnBrushNone) Out[N++] = TLayer{true, false, !FillFollows};
  if (Stroke->Style() != pnBrushNone) Out[N++] = TLayer{false, true, !StrokeFollows};
  return N;
}

}  // namespace

void TpxCanvas::AssignDrawingState(TpxCanvas* To) const {
  To->FFill->Assign(FFill.get());
  To->FStroke->Assign(FStroke.get());
  To->FStrokeThickness = FStrokeThickness;
  To->FStrokeCap = FStrokeCap;
  To->FStrokeJoin = FStrokeJoin;
  To->FStrokeDash = FStrokeDash;
  To->FDashPattern = FDashPattern;
  To->FDashOffset = FDashOffset;
  To->FFont->Assign(FFont.get());
  To->FPlainTextAdvances = FPlainTextAdvances;
}

void TpxCanvas::DrawTiles(const TpxRect& Tile, TpxPoint Pitch, double Cols, double Rows, float Opacity,
                          const std::optional<TpxRect>& Brushed,
                          const std::function<void(TpxCanvas* On, double I, double J, float Opacity)>& Draw) {
  auto Direct = [&] {
    ShownTiles(Tile, Pitch, Cols, Rows, [&](double I, double J) { Draw(this, I, J, Opacity); });
  };
  double PX = Pitch.X, PY = Pitch.Y;
  if (!std::isfinite(PX) || PX == 0) PX = 1, Cols = std::min(Cols, 0.0);
  if (!std::isfinite(PY) || PY == 0) PY = 1, Rows = std::min(Rows, 0.0);
  const TpxConvexPolygon Area = ShownArea();
  double U0, V0, U1, V1, X0, Y0, X1, Y1;
  if (!(Cols >= 0) || !(Rows >= 0) || !Area.Bounds(U0, V0, U1, V1) || !ShownPixels(X0, Y0, X1, Y1)) return;
  const TpxMatrix& M = FMatrix;
  TAxis AX, AY;
  AX.Lo = std::min(Tile.Left / PX, Tile.Right / PX), AX.Hi = std::max(Tile.Left / PX, Tile.Right / PX);
  AY.Lo = std::min(Tile.Top / PY, Tile.Bottom / PY), AY.Hi = std::max(Tile.Top / PY, Tile.Bottom / PY);
  AX.Last = Cols, AY.Last = Rows;
  AX.Shown0 = std::min(U0 / PX, U1 / PX), AX.Shown1 = std::max(U0 / PX, U1 / PX);
  AY.Shown0 = std::min(V0 / PY, V1 / PY), AY.Shown1 = std::max(V0 / PY, V1 / PY);
  // As ShownTiles measures: one column on moves by A pixels, one row down by B.
  const double AXX = PX * M.m00, AXY = PX * M.m01, BYX = PY * M.m10, BYY = PY * M.m11;
  const double Cross = std::fabs(AXX * BYY - AXY * BYX);
  AX.Len = std::hypot(AXX, AXY), AY.Len = std::hypot(BYX, BYY);
  AX.Apart = Cross / AY.Len, AY.Apart = Cross / AX.Len;
  if (M.m01 == 0 && M.m10 == 0) {
    AX.Aligned = AY.Aligned = true;
    AX.Scale = AXX, AX.Offset = M.m20;
    AY.Scale = BYY, AY.Offset = M.m21;
  }
  if (!std::isfinite(AX.Lo + AX.Hi + AY.Lo + AY.Hi + Cross) || !(Cross > 0) || (AX.Spread() && AY.Spread()))
    return Direct();
  std::array<TSpan, 3> XS, YS;
  const int NX = PlanAxis(AX, XS), NY = PlanAxis(AY, YS);
  // Parts that would cost more than the pixels shown are not drawn.
  const double Shown = (X1 - X0) * (Y1 - Y0), Block = double(MaxBlockSide) * MaxBlockSide;
  bool Bounded = true;
  for (int I = 0; I < NX; ++I)
    for (int J = 0; J < NY; ++J) {
      const double Pixels = double(XS[I].Pixels) * YS[J].Pixels;
      Bounded = Bounded && XS[I].Count * YS[J].Count <= TilesPerPixel * (Pixels + Block) &&
                Pixels <= PixelsPerShownPixel * Shown + Block && BitmapSizeAllowed(XS[I].Pixels, YS[J].Pixels);
    }
  if (!Bounded) return Direct();
  std::array<TLayer, 2> Layers;
  const int NL = PlanLayers(FFill.get(), FStroke.get(), Brushed.has_value(), Layers);

  auto FillPart = [&](TSpan SX, TSpan SY, const TLayer& L) {
    // The tiles drawn as they land in the bitmap, numbered from the first drawn, which keeps their places
    // small.
    TOwned<TpxBitmap> Part(Create<TpxBitmap>(SX.Pixels, SY.Pixels));
    TpxCanvas* On = Part->GetCanvas();
    AssignDrawingState(On);
    for (auto [Drawn, Brush] : {std::pair{L.Fill, On->FFill.get()}, std::pair{L.Stroke, On->FStroke.get()}})
      if (!Drawn) {
        Brush->SetStyle(pnBrushNone);
      } else if (L.Masked) {
        Brush->SetStyle(pnBrushSolid);
        Brush->SetSolidColor(0xFFFFFFFF);
      }
    TpxMatrix ToPart = IdentityMatrix;
    ToPart.m00 = static_cast<float>(SX.Res / PX), ToPart.m11 = static_cast<float>(SY.Res / PY);
    ToPart.m20 = static_cast<float>(SX.Skip * SX.Res), ToPart.m21 = static_cast<float>(SY.Skip * SY.Res);
    On->SetMatrix(ToPart);
    // The counts are bounded by the checks above.
    const auto Across = static_cast<int64_t>(SX.Count), Down = static_cast<int64_t>(SY.Count);
    {
      const TDrawPaint ForThisPaint(On->FDrawBudget, FDrawBudget);
      for (int64_t I = 0; I < Across; ++I)
        for (int64_t J = 0; J < Down; ++J) Draw(On, double(I), double(J), L.Masked ? 1 : Opacity);
    }
    if (SX.Averaged || SY.Averaged) {
      if (SX.Averaged) AveragedDown(AX, SX);
      if (SY.Averaged) AveragedDown(AY, SY);
      TOwned<TpxBitmap> Mean(Create<TpxBitmap>(SX.Pixels, SY.Pixels));
      Mean->GetCanvas()->DrawBitmap(Part.get(), TpxRect{0, 0, float(Part->Width()), float(Part->Height())},
                                    TpxRect{0, 0, float(SX.Pixels), float(SY.Pixels)}, 1, false);
      Part = std::move(Mean);
    }
    // The bitmap's pixel (R, S) covers tile units Origin + (R, S) / Res, repeated.
    if (L.Masked) {
      TpxMatrix Place = IdentityMatrix;
      Place.m00 = static_cast<float>(PX / SX.Res), Place.m11 = static_cast<float>(PY / SY.Res);
      Place.m20 = static_cast<float>(SX.Origin * PX), Place.m21 = static_cast<float>(SY.Origin * PY);
      const double XA = SX.From * PX, XB = SX.To * PX, YA = SY.From * PY, YB = SY.To * PY;
      const TpxRect Filled{static_cast<float>(std::min(XA, XB)), static_cast<float>(std::min(YA, YB)),
                           static_cast<float>(std::max(XA, XB)), static_cast<float>(std::max(YA, YB))};
      return FillMasked(Filled, *Brushed, L.Stroke, Part.get(), Place, Opacity);
    }
    // Each tile drew its opacity into it: it is filled at full opacity.
    const int32_t State = SaveCanvas();
    if (State < 0) return;
    const double A = PX / SX.Res, B = SX.Origin * PX, C = PY / SY.Res, D = SY.Origin * PY;
    TpxMatrix Onto = M;
    Onto.m00 = static_cast<float>(A * M.m00), Onto.m01 = static_cast<float>(A * M.m01);
    Onto.m10 = static_cast<float>(C * M.m10), Onto.m11 = static_cast<float>(C * M.m11);
    Onto.m20 = static_cast<float>(B * M.m00 + D * M.m10 + M.m20);
    Onto.m21 = static_cast<float>(B * M.m01 + D * M.m11 + M.m21);
    auto InPart = [](const TSpan& S, double U) { return static_cast<float>((U - S.Origin) * S.Res); };
    const TpxRect Filled{InPart(SX, SX.From), InPart(SY, SY.From), InPart(SX, SX.To), InPart(SY, SY.To)};
    try {
      SetMatrix(Onto);
      FFill->SetStyle(pnBrushBitmap);
      FFill->Bitmap()->SetWrapMode(pnWrapTile);
      FFill->Bitmap()->Bitmap()->Assign(Part.get());
      FillRect(Filled, 0, 0, AllCorners, 1, pnCornerRound);
      // The fill brush keeps no copy of the part: its picture is restored only for a bitmap brush.
      FFill->Bitmap()->Bitmap()->SetSize(1, 1);
    } catch (...) {
      RestoreCanvas(State);
      throw;
    }
    RestoreCanvas(State);
  };
  for (int I = 0; I < NX; ++I)
    for (int J = 0; J < NY; ++J)
      for (int K = 0; K < NL; ++K) FillPart(XS[I], YS[J], Layers[K]);
}
