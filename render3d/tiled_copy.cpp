#include "render3d/tiled_copy.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// The colour met most often on a grid of every Step-th pixel of every Step-th row; the step is prime to
// the tile so that the grid does not follow tile edges.
uint32_t MainColor(const uint32_t* Pixels, int32_t Stride, int32_t W, int32_t H) {
  constexpr int32_t Step = 7;
  std::vector<uint32_t> Sample;
  Sample.reserve(static_cast<size_t>((W + Step - 1) / Step) * static_cast<size_t>((H + Step - 1) / Step));
  for (int32_t R = 0; R < H; R += Step)
    for (int32_t C = 0; C < W; C += Step) Sample.push_back(Pixels[static_cast<size_t>(R) * Stride + C]);
  std::sort(Sample.begin(), Sample.end());
  uint32_t Best = Sample.front();
  size_t BestCount = 0;
  for (size_t I = 0; I < Sample.size();) {
    size_t J = I;
    while (J < Sample.size() && Sample[J] == Sample[I]) ++J;
    if (J - I > BestCount) BestCount = J - I, Best = Sample[I];
    I = J;
  }
  return Best;
}

}  // namespace

void CopyOpaquePixelsTiled(IPaintTarget& Target, int32_t X, int32_t Y, const uint32_t* Pixels, int32_t Stride,
                           int32_t W, int32_t H) {
  if (W <= 0 || H <= 0) return;
  constexpr int32_t T = TiledCopyTile;
  const uint32_t Main = MainColor(Pixels, Stride, W, H);
  const int32_t Columns = (W + T - 1) / T, Rows = (H + T - 1) / T;
  // Which tiles hold another colour.
  std::vector<uint8_t> Other(static_cast<size_t>(Columns) * static_cast<size_t>(Rows), 0);
  for (int32_t R = 0; R < H; ++R) {
    const uint32_t* Row = Pixels + static_cast<size_t>(R) * Stride;
    uint8_t* Tiles = &Other[static_cast<size_t>(R / T) * Columns];
    for (int32_t C = 0; C < W; ++C)
      if (Row[C] != Main) Tiles[C / T] = 1;
  }
  // Runs of such tiles along each row of tiles, those over the same columns as a run of the row above
  // carried on as one rectangle (tile units: Left, Top, Right, Bottom).
  std::vector<TRect> Copies, Open, Next;
  int64_t Copied = 0;
  auto Close = [&](const TRect& Run, int32_t Bottom) {
    const TRect P{Run.Left * T, Run.Top * T, std::min(W, Run.Right * T), std::min(H, Bottom * T)};
    Copied += int64_t{P.Width()} * P.Height();
    Copies.push_back(P);
  };
  for (int32_t R = 0; R <= Rows; ++R) {
    Next.clear();
    for (int32_t C = 0; R < Rows && C < Columns;) {
      const uint8_t* Tiles = &Other[static_cast<size_t>(R) * Columns];
      if (!Tiles[C]) {
        ++C;
        continue;
      }
      const int32_t Left = C;
      while (C < Columns && Tiles[C]) ++C;
      TRect Run{Left, R, C, R + 1};
      for (const TRect& O : Open)
        if (O.Left == Left && O.Right == C) Run.Top = O.Top;
      Next.push_back(Run);
    }
    for (const TRect& O : Open)
      if (std::none_of(Next.begin(), Next.end(), [&O](const TRect& N) { return N.Left == O.Left && N.Right == O.Right; }))
        Close(O, R);
    Open.swap(Next);
  }
  // Little of one colour: the copies would cost more in number than they spare in pixels.
  if (Copied * 4 > int64_t{W} * H * 3) return Target.CopyPixels(X, Y, Pixels, Stride, W, H);
  Target.FillPixels(TRect{X, Y, X + W, Y + H}, Main);
  for (const TRect& P : Copies)
    Target.CopyPixels(X + P.Left, Y + P.Top, Pixels + static_cast<size_t>(P.Top) * Stride + P.Left, Stride, P.Width(),
                      P.Height());
}
