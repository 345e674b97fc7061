// Tiled fills and bitmap brushes: what a paint costs and what it shows, read from the pixels. The counters
// are the pictures' figures: mean alpha where the tiles lie, pixels or rows painted, and what drawing every
// tile one by one gives for the same lattice.
//   tone: a tiled object's mean alpha at a scroll phase (quarters of a pixel), painted and every tile drawn;
//   paint: a tiled object over 1000 x 800 on a window canvas (high-quality filtering);
//   far: a bitmap brush far from its origin, as pixels painted, and the time of a reduced fill there;
//   failed: a fill that left the drawing layer failing, and what the next scene paints.
// With TILED_FILLS_PICTURES set to a folder, the tone pictures are written there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/image_shapes.h"
#include "engine2d/value_types.h"
#include "host/scoped.h"
#include "platform/gdiplus/text.h"
#include "tests/engine2d/fake_scene.h"

namespace {

struct TClasses {
  TClasses() {
    GpStartup();
    DefaultCanvasClass = CanvasClassOf<TpxCanvasGdiPlus>();
    DefaultFilterClass = &TpxFilterGdiPlus::StaticClass();
  }
};

void Setup() { static TClasses Classes; }

TpxMatrix Scaled(double Scale, double DX, double DY) {
  TpxMatrix M = IdentityMatrix;
  M.m00 = M.m11 = static_cast<float>(Scale);
  M.m20 = static_cast<float>(DX), M.m21 = static_cast<float>(DY);
  return M;
}

// With TILED_FILLS_PICTURES set to a folder, writes B there as NAME.png to be looked at.
void Keep(TpxBitmap* B, std::string Name) {
  const char* Folder = std::getenv("TILED_FILLS_PICTURES");
  if (!Folder) return;
  std::replace(Name.begin(), Name.end(), '/', '_');
  B->SaveToFile(std::string(Folder) + "/" + Name + ".png");
}

// Mean alpha of the pixels X0 .. X1 x Y0 .. Y1 of a canvas's buffer.
double MeanAlpha(const uint32_t* Bits, int32_t Stride, int X0, int Y0, int X1, int Y1) {
  double Sum = 0;
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X) Sum += Bits[size_t(Y) * Stride + X] >> 24;
  return Sum / ((X1 - X0) * (Y1 - Y0));
}

// The 2 x 2 picture of the brushes below.
void FourColours(TpxBitmap* B) {
  B->SetSize(2, 2);
  const uint32_t Colors[4] = {0xFFE02020, 0xFF20C040, 0xFF2040E0, 0xFFF0D020};
  std::copy(std::begin(Colors), std::end(Colors), B->Bits());
}

enum TKind { OpaquePixel, Square, Hairline, FourByFour, StrokedTriangle, BitmapStroke };

// A tiled object of the kind, Side units a side, and how one of its tiles (I, J) is drawn by hand.
struct TTiled {
  TOwned<TpxVisualObject> O;
  std::function<void(TpxCanvas*, int, int)> DrawTile;
  float Pitch = 1;  // units from one tile to the next
};

TTiled MakeTiled(TKind Kind, float Side) {
  TTiled T;
  if (Kind == OpaquePixel || Kind == FourByFour) {
    auto* I = Create<TpxImage>(nullptr);
    T.O.reset(I);
    const int32_t S = Kind == OpaquePixel ? 1 : 4;
    I->Bitmap()->SetSize(S, S);
    for (int32_t K = 0; K < S * S; ++K) I->Bitmap()->Bits()[K] = K % 3 ? 0xFF3050A0 : 0xFFC08020;
    I->SetWrapMode(pnImageTile);
    T.Pitch = float(S);
    T.DrawTile = [I, S](TpxCanvas* On, int Col, int Row) {
      const float F = float(S);
      On->DrawBitmap(I->Bitmap(), TpxRect{0, 0, F, F}, TpxRect{Col * F, Row * F, Col * F + F, Row * F + F},
                     I->GetAbsoluteOpacity(), true);
    };
  } else {
    auto* P = Create<TpxPath>(nullptr);
    T.O.reset(P);
    P->SetWrapMode(pnPathTile);
    switch (Kind) {
      case Square:
        P->Data()->SetData("M 0,0 L 1,0 L 1,1 L 0,1 Z");
        P->Stroke()->SetStyle(pnBrushNone);
        break;
      case Hairline:
        P->Data()->SetData("M 0,0 L 1,1");
        P->Fill()->SetStyle(pnBrushNone);
        P->SetStrokeThickness(0);
        break;
      default:
        P->Data()->SetData("M 0,0 L 3,0 L 3,3 Z");
        P->SetStrokeThickness(0.5f);
        if (Kind == BitmapStroke) {
          P->Stroke()->SetStyle(pnBrushBitmap);
          FourColours(P->Stroke()->Bitmap()->Bitmap());
        }
        break;
    }
    T.DrawTile = [P](TpxCanvas* On, int Col, int Row) {
      const TpxRect S = P->GetShapeRect(), B = P->Data()->GetBounds();
      TpxRect R = B;
      RectOffset(R, S.Left + (RectWidth(B) + 2 * S.Left) * float(Col),
                 S.Top + (RectHeight(B) + 2 * S.Top) * float(Row));
      On->FillPath(P->Data(), R, P->GetAbsoluteOpacity());
      On->DrawPath(P->Data(), R, P->GetAbsoluteOpacity());
    };
    const TpxRect S = P->GetShapeRect(), B = P->Data()->GetBounds();
    T.Pitch = RectWidth(B) + 2 * S.Left;
  }
  T.O->SetBounds(0, 0, Side, Side);
  return T;
}

// Paints T onto C under M, clipped to Clip (pixels): as the object paints, or every tile one by one.
void PaintTiled(TFakeScene& Scene, TTiled& T, TpxCanvas* C, const TpxMatrix& M, const TpxRect& Clip, bool EveryTile) {
  Scene.Canvas = C;
  Scene.AddObject(T.O.get());
  C->ResetClipRect();
  C->SetMatrix(IdentityMatrix);
  C->IntersectClipRect(Clip);
  C->SetMatrix(M);
  T.O->BeforePaint();
  if (EveryTile) {
    C->IntersectClipRect(T.O->GetLocalRect());
    const int Tiles = int(std::nearbyint(T.O->Width() / T.Pitch)) + 1;
    for (int Col = 0; Col < Tiles; ++Col)
      for (int Row = 0; Row < Tiles; ++Row) T.DrawTile(C, Col, Row);
  } else {
    T.O->Paint();
  }
  T.O->AfterPaint();
  Scene.RemoveObject(T.O.get());
}

// Tone: a 100 x 100 pixel object at Scale pixels a unit, scrolled by a quarter pixel times Phase, on a 120 x 120
// bitmap; the mean alpha of its middle 80 x 80 pixels, painted and every tile drawn.
void BM_TiledTone(benchmark::State& State, TKind Kind, double Scale, float Opacity) {
  Setup();
  TFakeScene Scene;
  const double Phase = 0.25 * double(State.range(0));
  TTiled T = MakeTiled(Kind, float(100 / Scale));
  T.O->SetOpacity(Opacity);
  const TpxMatrix M = Scaled(Scale, 10 + Phase, 10 + Phase);
  double Painted = 0, Every = 0;
  for (auto _ : State) {
    for (bool EveryTile : {false, true}) {
      TOwned<TpxBitmap> Target(Create<TpxBitmap>(120, 120));
      PaintTiled(Scene, T, Target->GetCanvas(), M, TpxRect{0, 0, 120, 120}, EveryTile);
      (EveryTile ? Every : Painted) = MeanAlpha(Target->Bits(), 120, 20, 20, 100, 100);
      Keep(Target.get(),
           "tone" + std::to_string(Kind) + "_" + std::to_string(State.range(0)) + (EveryTile ? "-every" : ""));
    }
  }
  State.counters["alpha"] = Painted;
  State.counters["every_tile"] = Every;
}
BENCHMARK_CAPTURE(BM_TiledTone, OpaqueImageAt0_996, OpaquePixel, 0.996, 1.0f)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledTone, PathSquareAt0_99, Square, 0.99, 1.0f)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledTone, HairlineOpacity0_1At0_06, Hairline, 0.06, 0.1f)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledTone, FourByFourImageAt5_3, FourByFour, 1.325, 1.0f)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledTone, StrokedTriangleAt2_45, StrokedTriangle, 0.7, 1.0f)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Paint: a tiled object over a 1000 x 800 window canvas at Scale / 1000 pixels a unit.
void BM_TiledPaint(benchmark::State& State, TKind Kind) {
  Setup();
  TFakeScene Scene;
  const double Scale = double(State.range(0)) / 1000;
  TTiled T = MakeTiled(Kind, float(1000 / Scale));
  TOwned<TpxCanvas> C(DefaultCanvasClass->CreateFromWindow(1000, 800));
  for (auto _ : State) PaintTiled(Scene, T, C.get(), Scaled(Scale, 0.3, 0.3), TpxRect{0, 0, 1000, 800}, false);
  State.counters["alpha"] = MeanAlpha(C->BufferBits(), 1000, 0, 0, 1000, 800);
}
BENCHMARK_CAPTURE(BM_TiledPaint, FourByFourImage, FourByFour)->Arg(990)->Arg(1000)->Arg(2500)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledPaint, PathSquare, Square)->Arg(990)->Arg(1000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledPaint, HairlineOpacity0_1, Hairline)->Arg(60)->Arg(1000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledPaint, StrokedTriangle, StrokedTriangle)->Arg(300)->Arg(1000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TiledPaint, BitmapStrokedTriangle, BitmapStroke)->Arg(300)->Arg(1000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// Plain fill: a solid rectangle over the same canvas, the cost a tiled fill is held to.
void BM_PlainFill(benchmark::State& State) {
  Setup();
  TOwned<TpxCanvas> C(DefaultCanvasClass->CreateFromWindow(1000, 800));
  C->Fill()->SetSolidColor(0xFF3050A0);
  for (auto _ : State) C->FillRect(TpxRect{0.3f, 0.3f, 1000, 800}, 0, 0, AllCorners, 1, pnCornerRound);
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

// The same with the 2 x 2 bitmap brush of the bitmap-stroked tiles, moved by 0.3 pixels as they are.
void BM_PlainBitmapFill(benchmark::State& State) {
  Setup();
  TOwned<TpxCanvas> C(DefaultCanvasClass->CreateFromWindow(1000, 800));
  C->Fill()->SetStyle(pnBrushBitmap);
  FourColours(C->Fill()->Bitmap()->Bitmap());
  C->SetMatrix(Scaled(1, 0.3, 0.3));
  for (auto _ : State) C->FillRect(TpxRect{0, 0, 1000, 800}, 0, 0, AllCorners, 1, pnCornerRound);
}
BENCHMARK(BM_PlainBitmapFill)->Unit(benchmark::kMillisecond);

// Far: a 50 x 50 fill with a 2 x 2 bitmap brush at local X (the argument), shown at the canvas's corner;
// the pixels it paints.
void BM_BitmapBrushFar(benchmark::State& State) {
  Setup();
  const double X = double(State.range(0));
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(60, 60));
  TpxCanvas* C = Target->GetCanvas();
  C->Fill()->SetStyle(pnBrushBitmap);
  FourColours(C->Fill()->Bitmap()->Bitmap());
  size_t Painted = 0;
  for (auto _ : State) {
    Target->Clear(0);
    C->SetMatrix(Scaled(1, -X, 0));
    C->FillRect(TpxRect{float(X), 0, float(X) + 50, 50}, 0, 0, AllCorners, 1, pnCornerRound);
    Painted = 0;
    for (int32_t I = 0; I < 60 * 60; ++I) Painted += (Target->Bits()[I] >> 24) != 0;
  }
  State.counters["painted"] = double(Painted);
}
BENCHMARK(BM_BitmapBrushFar)->Arg(0)->Arg(30000)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A 300 x 200 fill with a 2 x 2 bitmap brush at zoom 0.156 at local X (the argument), on a window canvas
// (high-quality filtering) or, with Bilinear, a bitmap's.
void BM_BitmapBrushReduced(benchmark::State& State, bool Bilinear) {
  Setup();
  const double X = double(State.range(0)), Zoom = 0.156;
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(300, 200));
  TOwned<TpxCanvas> Window(DefaultCanvasClass->CreateFromWindow(300, 200));
  TpxCanvas* C = Bilinear ? Target->GetCanvas() : Window.get();
  C->Fill()->SetStyle(pnBrushBitmap);
  FourColours(C->Fill()->Bitmap()->Bitmap());
  C->SetMatrix(Scaled(Zoom, -X * Zoom, 0));
  const TpxRect R{float(X), 0, float(X + 300 / Zoom), float(200 / Zoom)};
  for (auto _ : State) C->FillRect(R, 0, 0, AllCorners, 1, pnCornerRound);
  const uint32_t* Bits = Bilinear ? Target->Bits() : C->BufferBits();
  State.counters["alpha"] = MeanAlpha(Bits, 300, 0, 0, 300, 200);
}
BENCHMARK_CAPTURE(BM_BitmapBrushReduced, HighQuality, false)->Arg(0)->Arg(20000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BitmapBrushReduced, Bilinear, true)->Arg(0)->Arg(20000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// A tiled path stroked with a bitmap brush, 40,000 units a side at zoom 0.004 (160 pixels) on a 160 x 160
// bitmap: the rows and columns of pixels it paints, and those drawing every tile paints.
void BM_BitmapStrokeTiledFar(benchmark::State& State) {
  Setup();
  TFakeScene Scene;
  TTiled T = MakeTiled(BitmapStroke, 0);
  auto* P = static_cast<TpxPath*>(T.O.get());
  const float Side = float(State.range(0));
  P->Data()->SetData("M 0,0 L " + std::to_string(State.range(0)) + ",0 L " + std::to_string(State.range(0)) + "," +
                     std::to_string(State.range(0)) + " Z");
  P->SetStrokeThickness(Side / 10);
  T.Pitch = Side * 1.1f;
  T.O->SetBounds(0, 0, 40000, 40000);
  double Rows[2] = {0, 0}, Columns[2] = {0, 0}, Differing = 0;
  TOwned<TpxBitmap> Targets[2];
  // Drawing every tile of the finer lattice would take hours: only its paint is shown.
  const int Pictures = Side < 50 ? 1 : 2;
  for (auto _ : State)
    for (int EveryTile = 0; EveryTile < Pictures; ++EveryTile) {
      Targets[EveryTile].reset(Create<TpxBitmap>(160, 160));
      TpxBitmap* Target = Targets[EveryTile].get();
      PaintTiled(Scene, T, Target->GetCanvas(), Scaled(0.004, 0, 0), TpxRect{0, 0, 160, 160}, EveryTile);
      for (int K = 0; K < 160; ++K) {
        bool InRow = false, InColumn = false;
        for (int L = 0; L < 160; ++L) {
          InRow = InRow || (Target->Bits()[K * 160 + L] >> 24) != 0;
          InColumn = InColumn || (Target->Bits()[L * 160 + K] >> 24) != 0;
        }
        Rows[EveryTile] += InRow, Columns[EveryTile] += InColumn;
      }
    }
  for (int32_t I = 0; I < 160 * 160 && Pictures == 2; ++I)
    for (int Shift = 0; Shift < 32; Shift += 8)
      if (std::abs(int(Targets[0]->Bits()[I] >> Shift & 0xFF) - int(Targets[1]->Bits()[I] >> Shift & 0xFF)) > 32) {
        ++Differing;
        break;
      }
  State.counters["rows"] = Rows[0];
  State.counters["columns"] = Columns[0];
  State.counters["differing"] = Differing;
  State.counters["alpha"] = MeanAlpha(Targets[0]->Bits(), 160, 0, 0, 160, 160);
  for (int I = 0; I < Pictures; ++I)
    Keep(Targets[I].get(), "stroke_far_" + std::to_string(State.range(0)) + (I ? "-every" : ""));
  if (Pictures < 2) return;
  State.counters["every_tile_alpha"] = MeanAlpha(Targets[1]->Bits(), 160, 0, 0, 160, 160);
  State.counters["every_tile_rows"] = Rows[1];
  State.counters["every_tile_columns"] = Columns[1];
}
BENCHMARK(BM_BitmapStrokeTiledFar)->Arg(3)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// A tiled path stroked with a bitmap brush over a 160 x 120 view at 0.3 pixels a unit, on a window canvas
// (high-quality filtering) or a bitmap's.
void BM_BitmapStrokeTiledView(benchmark::State& State, bool Bilinear) {
  Setup();
  TFakeScene Scene;
  TTiled T = MakeTiled(BitmapStroke, 160 / 0.3f);
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(160, 120));
  TOwned<TpxCanvas> Window(DefaultCanvasClass->CreateFromWindow(160, 120));
  TpxCanvas* C = Bilinear ? Target->GetCanvas() : Window.get();
  for (auto _ : State) PaintTiled(Scene, T, C, Scaled(0.3, 0, 0), TpxRect{0, 0, 160, 120}, false);
}
BENCHMARK_CAPTURE(BM_BitmapStrokeTiledView, HighQuality, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BitmapStrokeTiledView, Bilinear, true)->Unit(benchmark::kMillisecond)->Iterations(1);

// Failed: a scene whose fill lies at local X (1e6 for a bitmap brush, 1e9 for a gradient two units long laid
// out at the origin) at zoom 0.035 on a window canvas, then a scene with a solid 50 x 50 rectangle: the
// pixels that rectangle paints.
void BM_SceneAfterAFailedFill(benchmark::State& State) {
  Setup();
  const bool Gradient = State.range(0) != 0;
  TOwned<TpxCanvas> C(DefaultCanvasClass->CreateFromWindow(100, 100));
  double Painted = 0;
  for (auto _ : State) {
    const float X = Gradient ? 1e9f : 1e6f, Zoom = 0.035f, Side = 100 / Zoom;
    if (const TpxCanvasScene Scene(C.get()); Scene.Drawn()) {
      C->SetMatrix(Scaled(Zoom, -X * Zoom, 0));
      if (Gradient) {
        C->Fill()->SetStyle(pnBrushGradient);
        C->Fill()->Gradient()->StartPosition()->SetX(-X / Side);
        C->Fill()->Gradient()->StopPosition()->SetX((2 - X) / Side);
      } else {
        C->Fill()->SetStyle(pnBrushBitmap);
        FourColours(C->Fill()->Bitmap()->Bitmap());
      }
      C->FillRect(TpxRect{X, 0, X + Side, Side}, 0, 0, AllCorners, 1, pnCornerRound);
    }
    C->ClearRect(TpxRect{0, 0, 100, 100}, 0);
    if (const TpxCanvasScene Scene(C.get()); Scene.Drawn()) {
      C->SetMatrix(IdentityMatrix);
      C->Fill()->SetStyle(pnBrushSolid);
      C->Fill()->SetSolidColor(0xFF20A040);
      C->FillRect(TpxRect{10, 10, 60, 60}, 0, 0, AllCorners, 1, pnCornerRound);
    }
    Painted = 0;
    for (int32_t I = 0; I < 100 * 100; ++I) Painted += (C->BufferBits()[I] >> 24) != 0;
  }
  State.counters["painted"] = Painted;
}
BENCHMARK(BM_SceneAfterAFailedFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
