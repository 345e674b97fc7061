// Tiled fills: a lattice of tiles drawn as its exact coverage, in work bounded by the pixels shown.
// The tiles are drawn into a cell, a bitmap whose pixels' edges fall on the tiles' edges, so that tiles
// meeting at an edge leave no seam; cells of twice as many tiles a side, averaged down to as many pixels,
// follow until a pixel is about the target's own; and the canvas fills what shows with the last cell
// repeated, its period the lattice's exact one whatever the pixels. Tiles that share one of the target's
// pixels thus blend by the area each covers, the same at every scroll, where drawing tile after tile blends
// them by where their edges happen to fall.
// Where tiles reach past their period, the lattice's first and last ones differ from the rest (nothing
// lies before the first); those are drawn into cells of the tiles that are there, not repeated. So are
// tiles few of which show, which a repeated cell would hold in more pixels than show.
// A brush whose picture does not move with the tiles (a bitmap brush) cannot be drawn into a cell that
// repeats: the cell holds the tiles' coverage instead, and the brush paints what shows through it. That is
// the picture of drawing every tile but where tiles that share a pixel are painted by a brush not opaque
// there: each tile compounds the brush's alpha, the coverage only once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"

namespace {

// A cell's last pixels are at least 3/4 of the target's (a repeated cell holds that many tiles); its tiles
// are first drawn in at least FinestPixels pixels a tile, so that a picture's texels split them evenly.
constexpr double CoarsestCell = 3;
constexpr int64_t FinestPixels = 16;
// Averaging down goes by at most 2^2 a step.
constexpr int MaxStep = 2;
// The work cells may take, each beyond a block: pixels of their first bitmaps per pixel shown, and tiles
// drawn into them per pixel of those bitmaps or, where more, one a pixel shown (what ShownTiles draws).
// Tiles overlapping so many neighbours that cells would take more are drawn as ShownTiles names them.
constexpr double TilesPerPixel = 16;
constexpr double PixelsPerShownPixel = 4;
constexpr double Block = 64 * 64;
constexpr double BlockOfTiles = 4096;
// Pixels a tile reaches past its rectangle when stroked a pixel wide (a hairline) however thin it is, and
// what a fill reaches past what shows.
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
  // A repeated cell holds 2^Levels tiles in Pixels x 2^Kept pixels. Its tiles are first drawn Pixels x
  // 2^Finer pixels a tile, then averaged down by halves, Levels + Finer - Kept times, as the cell doubles
  // Levels times. A cell of one tile, where the target's pixels run along the axis, stays that much finer
  // than they are, and the target takes the mean of what each of its pixels covers, exactly: averaged down
  // further, it would be resampled between pixels that straddle its details' edges, blurring them twice.
  int Levels = 0, Finer = 0, Kept = 0;
  int64_t Pixels = 1;

  double Reach() const { return Margin / Apart; }
  // The tile unit nearest U, before it (Later false) or after it, that lies on an edge between two of the
  // target's pixels; U itself when they do not run along the axis.
  double OnPixelEdge(double U, bool Later) const {
    if (!Aligned) return U;
    const double X = U * Scale + Offset;
    const double R = ((Later == (Scale > 0) ? std::ceil(X) : std::floor(X)) - Offset) / Scale;
    return std::isfinite(R) ? R : U;
  }
  // Pixels a tile when its tiles are drawn, and tile units a pixel of the last cell.
  double Drawn() const { return std::ldexp(double(Pixels), Finer); }
  double Unit() const { return std::ldexp(1.0, Levels - Kept) / double(Pixels); }
  void PlanCells() {
    while (Len * std::ldexp(1.0, Levels) < CoarsestCell && Levels < 62) ++Levels;
    // Within a millionth of a pixel counts as the pixel, since sizes in singles land there.
    Pixels = static_cast<int64_t>(std::clamp(std::ceil(Len * std::ldexp(1.0, Levels) - 1e-6), 1.0, 0x1p40));
    while ((Pixels << Finer) < FinestPixels) ++Finer;
    Kept = Aligned && Levels == 0 ? Finer : 0;
  }
};

// One part of an axis and the bitmap that fills it: repeated, a cell of the endless lattice whose first
// pixel edge lies at Origin; or the tiles that are there from Origin on. Either is drawn Scale pixels a tile,
// doubled and halved as many times as it takes to reach the last cell's pixels.
struct TSpan {
  bool Repeated = false;
  double From = 0, To = 0;  // the part filled, in tile units
  double Origin = 0;        // on the grid of the last cell's pixels, which starts at tile unit 0
  double First = 0;         // tile units from Origin to the first tile drawn
  double Count = 0;         // tiles drawn
  double Scale = 1;         // pixels a tile unit in the first bitmap
  double Pixels = 0;        // of the first bitmap
  int Doublings = 0, Halvings = 0;
};

// The tiles that are there are drawn as near the last cell's pixels as its tiles' edges need: many of
// them to a pixel only where the lattice repeats (where, nearer than a pixel, they may reach far past it).
// They reach a pixel of the target past From and To each way, and at least one of the last cell: resampled,
// the part's edge pixels take their neighbours in, and a bitmap that repeats has its other end there.
TSpan Exact(const TAxis& A, double From, double To) {
  TSpan S{false, From, To};
  const double Pad = std::max(A.Unit(), Margin / A.Len);
  S.Origin = std::floor((From - Pad) / A.Unit()) * A.Unit();
  S.Halvings = A.Finer - A.Kept;
  S.Scale = std::ldexp(A.Drawn(), -A.Levels);
  S.Pixels = std::max(std::ceil((To + Pad - S.Origin) * S.Scale), 1.0);
  const double End = S.Origin + S.Pixels / S.Scale;
  const double First = std::max(std::floor(S.Origin - A.Hi) + 1, 0.0);
  const double Last = std::min(std::ceil(End - A.Lo) - 1, A.Last);
  S.First = First - S.Origin;
  S.Count = std::max(Last - First + 1, 0.0);
  return S;
}

// Tiles of the endless lattice: the cell holds one tile unit, Origin on, and every tile that reaches in.
TSpan Repeated(const TAxis& A, double From, double To) {
  // A few tiles: those that are there, in no more pixels than show.
  if (To - From <= 2) return Exact(A, From, To);
  TSpan S{true, From, To};
  const double Period = std::ldexp(1.0, A.Levels);
  S.Origin = std::floor(From / Period) * Period;
  S.Doublings = A.Levels;
  S.Halvings = A.Levels + A.Finer - A.Kept;
  S.Scale = S.Pixels = A.Drawn();
  S.First = std::floor(-A.Hi) + 1;
  S.Count = std::ceil(1 - A.Lo) - 1 - S.First + 1;
  return S;
}

// The parts of one axis that show: the lattice repeated, but where tiles reach past their period, its
// first and last ones (and those reaching into them), which are drawn as they are. Where the target's
// pixels run along the axis, parts meet on an edge between them: parts meeting within a pixel would each
// blend into it only the share they cover, which together is less than the whole.
int PlanAxis(const TAxis& A, std::array<TSpan, 3>& Out) {
  const double Start = A.Lo, End = A.Last + A.Hi;
  const double From = std::max(Start, A.Shown0 - A.Reach()), To = std::min(End, A.Shown1 + A.Reach());
  if (!(From < To)) return 0;
  // The endless lattice is the real one from where tile -1 stops reaching to where tile Last + 1 starts.
  double Head = std::max(A.Hi - 1, Start), Tail = std::min(A.Last + 1 + A.Lo, End);
  if (Head > Start || Tail < End) Head = A.OnPixelEdge(Head, true), Tail = A.OnPixelEdge(Tail, false);
  if (!(Head < Tail)) {
    Out[0] = Exact(A, From, To);
    return 1;
  }
  int N = 0;
  if (From < Head) Out[N++] = Exact(A, From, std::min(To, Head));
  if (std::max(From, Head) < std::min(To, Tail)) Out[N++] = Repeated(A, std::max(From, Head), std::min(To, Tail));
  if (Tail < To) Out[N++] = Exact(A, std::max(From, Tail), To);
  return N;
}

// Averages a part's first bitmap down to its last one, a tile's pixels to the last cell's before the cell
// doubles, so that no bitmap grows past 2^MaxStep times the last: each step repeats a repeated cell up to
// that many times along an axis and averages as many pixels into one; the tiles that are there are padded
// with nothing to whole steps.
TOwned<TpxBitmap> AveragedDown(TOwned<TpxBitmap> B, TSpan SX, TSpan SY) {
  auto Step = [](TSpan& S, int& Doubling, int& Halving) {
    Halving = std::min(S.Halvings - S.Doublings > 0 ? S.Halvings - S.Doublings : S.Halvings, MaxStep);
    Doubling = S.Halvings > S.Doublings ? 0 : Halving;
    S.Doublings -= Doubling, S.Halvings -= Halving;
  };
  auto Size = [](int32_t Now, const TSpan& S, int Doubling, int Halving) {
    return S.Repeated ? int64_t{Now} << Doubling : (int64_t{Now} + (1 << Halving) - 1) >> Halving << Halving;
  };
  while (SX.Halvings > 0 || SY.Halvings > 0) {
    int DX, HX, DY, HY;
    Step(SX, DX, HX), Step(SY, DY, HY);
    const int32_t W = B->Width(), H = B->Height();
    const auto SW = static_cast<int32_t>(Size(W, SX, DX, HX)), SH = static_cast<int32_t>(Size(H, SY, DY, HY));
    TOwned<TpxBitmap> Source;
    if (SW == W && SH == H) {
      Source = std::move(B);
    } else {
      Source.reset(Create<TpxBitmap>(SW, SH));
      const TpxRect Copied{0, 0, float(SX.Repeated ? SW : W), float(SY.Repeated ? SH : H)};
      Source->GetCanvas()->FillPattern(Copied, B.get(), IdentityMatrix);
    }
    B.reset(Create<TpxBitmap>(SW >> HX, SH >> HY));
    B->GetCanvas()->DrawBitmap(Source.get(), TpxRect{0, 0, float(SW), float(SH)},
                               TpxRect{0, 0, float(SW >> HX), float(SH >> HY)}, 1, false);
  }
  return B;
}

// Whether what the brush paints moves with the rectangle it is laid out on: a bitmap brush lays its picture
// out from the origin of the canvas's coordinates instead.
bool FollowsItsRect(TpxBrush* Brush) {
  if (Brush->Style() == pnBrushResource)
    if (TpxBrush* Named = Brush->Resource()->GetBrush()) Brush = Named;
  return Brush->Style() != pnBrushBitmap;
}

// One drawing of the tiles into a part's cells, and how what shows is painted from them: with the cell as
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

// What one layer draws: the parts of each axis, with a hairline's pixel reaching past the tiles when the
// layer strokes one.
struct TPlan {
  TLayer Layer;
  TAxis AX, AY;
  std::array<TSpan, 3> XS, YS;
  int NX = 0, NY = 0;
};

TPlan PlanLayer(const TLayer& L, TAxis AX, TAxis AY, bool Hairline) {
  if (Hairline && L.Stroke) AX.Lo -= AX.Reach(), AX.Hi += AX.Reach(), AY.Lo -= AY.Reach(), AY.Hi += AY.Reach();
  AX.PlanCells(), AY.PlanCells();
  TPlan P;
  P.Layer = L, P.AX = AX, P.AY = AY;
  P.NX = PlanAxis(P.AX, P.XS), P.NY = PlanAxis(P.AY, P.YS);
  return P;
}

// Whether the cells cost no more than the pixels shown: their first bitmaps' pixels, and the tiles drawn
// into them no more than drawing a tile on each pixel shown would (beyond a block of each).
bool Affordable(const std::array<TPlan, 2>& Plans, int Layers, double Shown) {
  double Tiles = 0, Pixels = 0;
  for (int K = 0; K < Layers; ++K)
    for (const TPlan& P = Plans[size_t(K)]; const TSpan& SX : std::span(P.XS.data(), size_t(P.NX)))
      for (const TSpan& SY : std::span(P.YS.data(), size_t(P.NY))) {
        const double Part = SX.Pixels * SY.Pixels;
        if (!(SX.Pixels <= INT32_MAX && SY.Pixels <= INT32_MAX) || Part > PixelsPerShownPixel * Shown + Block ||
            !BitmapSizeAllowed(int32_t(SX.Pixels), int32_t(SY.Pixels)))
          return false;
        Tiles += SX.Count * SY.Count;
        Pixels += Part;
      }
  return Tiles <= std::max(Shown, TilesPerPixel * Pixels) + BlockOfTiles;
}

// Whether a stroke of Thickness is drawn a pixel wide on a canvas under M, as the drawing layer does with
// strokes thinner than that.
bool Hairline(float Thickness, const TpxMatrix& M) {
  const double Scale = std::sqrt(std::fabs(double(M.m00) * M.m11 - double(M.m01) * M.m10));
  return !(double(Thickness) * Scale >= 1);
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
  if (!std::isfinite(AX.Lo + AX.Hi + AY.Lo + AY.Hi + Cross) || !(Cross > 0) || (Cols == 0 && Rows == 0))
    return Direct();
  // A hairline keeps its pixel's width on the target, wider than the tile's own rectangle.
  const bool Hair = Brushed && FStroke->Style() != pnBrushNone && Hairline(FStrokeThickness, M);
  const float HairWidth = static_cast<float>(1 / std::sqrt(Cross / (std::fabs(PX) * std::fabs(PY))));
  std::array<TLayer, 2> Layers;
  const int NL = PlanLayers(FFill.get(), FStroke.get(), Brushed.has_value(), Layers);
  std::array<TPlan, 2> Plans;
  for (int K = 0; K < NL; ++K) Plans[size_t(K)] = PlanLayer(Layers[size_t(K)], AX, AY, Hair);
  if (!Affordable(Plans, NL, (X1 - X0) * (Y1 - Y0))) return Direct();

  auto FillPart = [&](const TPlan& P, const TSpan& SX, const TSpan& SY) {
    const TLayer& L = P.Layer;
    TOwned<TpxBitmap> Cell(Create<TpxBitmap>(int32_t(SX.Pixels), int32_t(SY.Pixels)));
    TpxCanvas* On = Cell->GetCanvas();
    AssignDrawingState(On);
    if (Hair && L.Stroke) On->FStrokeThickness = HairWidth;
    for (auto [Drawn, Brush] : {std::pair{L.Fill, On->FFill.get()}, std::pair{L.Stroke, On->FStroke.get()}})
      if (!Drawn) {
        Brush->SetStyle(pnBrushNone);
      } else if (L.Masked) {
        Brush->SetStyle(pnBrushSolid);
        Brush->SetSolidColor(0xFFFFFFFF);
      }
    // The tiles drawn as they land in the cell, numbered from the first drawn, which keeps their places small.
    TpxMatrix ToCell = IdentityMatrix;
    ToCell.m00 = static_cast<float>(SX.Scale / PX), ToCell.m11 = static_cast<float>(SY.Scale / PY);
    ToCell.m20 = static_cast<float>(SX.First * SX.Scale), ToCell.m21 = static_cast<float>(SY.First * SY.Scale);
    On->SetMatrix(ToCell);
    // The counts are bounded by the checks above.
    const auto Across = static_cast<int64_t>(SX.Count), Down = static_cast<int64_t>(SY.Count);
    {
      const TDrawPaint ForThisPaint(On->FDrawBudget, FDrawBudget);
      for (int64_t I = 0; I < Across; ++I)
        for (int64_t J = 0; J < Down; ++J) Draw(On, double(I), double(J), L.Masked ? 1 : Opacity);
    }
    Cell = AveragedDown(std::move(Cell), SX, SY);
    // The last cell's pixel (R, S) covers tile units Origin + (R, S) x Unit, repeated.
    TpxMatrix Place = IdentityMatrix;
    Place.m00 = static_cast<float>(P.AX.Unit() * PX), Place.m11 = static_cast<float>(P.AY.Unit() * PY);
    Place.m20 = static_cast<float>(SX.Origin * PX), Place.m21 = static_cast<float>(SY.Origin * PY);
    const double XA = SX.From * PX, XB = SX.To * PX, YA = SY.From * PY, YB = SY.To * PY;
    const TpxRect Filled{static_cast<float>(std::min(XA, XB)), static_cast<float>(std::min(YA, YB)),
                         static_cast<float>(std::max(XA, XB)), static_cast<float>(std::max(YA, YB))};
    if (L.Masked)
      FillMasked(Filled, *Brushed, L.Stroke, Cell.get(), Place, Opacity);
    else
      FillPattern(Filled, Cell.get(), Place);
  };
  for (int K = 0; K < NL; ++K)
    for (const TPlan& P = Plans[size_t(K)]; const TSpan& SX : std::span(P.XS.data(), size_t(P.NX)))
      for (const TSpan& SY : std::span(P.YS.data(), size_t(P.NY))) FillPart(P, SX, SY);
}
