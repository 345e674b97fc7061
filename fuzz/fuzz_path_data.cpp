// Path data from outside: the input is read both as the text form and as the binary "Path" payload.
// Text must only ever give finite points in whole curve groups, and write back to text that reads to
// the same records; neither form may make bounds, text output or flattening misbehave.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine2d/path_data.h"
#include "fuzz/fuzz_checks.h"
#include "host/streams.h"
#include "host/sysutils.h"

namespace {

using fuzz::Require;

bool Finite(const TpxPoint& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

void Exercise(const TpxPathData& Path) {
  TpxPolygon Polygon;
  TpxPoint Size;
  Path.FlattenToPolygon(Polygon, Size, 0.25f);
  Require(Finite(Size));
  Require(Polygon.size() <= PathMaxPolygonPoints + 4 * static_cast<size_t>(Path.Count()));
  for (const TpxPoint& P : Polygon) Require(Finite(P));
  (void)Path.GetBounds();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TpxPathData Text;
  Text.SetData(std::string(reinterpret_cast<const char*>(Data), Size));
  int Curves = 0;
  for (const TpxPathPoint& R : Text.PathData()) {
    Require(Finite(R.Point));
    Require(R.Kind >= ppMoveTo && R.Kind <= ppClose);
    if (R.Kind == ppCurveTo) {
      ++Curves;
    } else {
      Require(Curves % 3 == 0);
      Curves = 0;
    }
  }
  Require(Curves % 3 == 0);
  TpxPathData Again;
  Again.SetData(Text.GetData());
  Require(Again.Count() == Text.Count());
  for (int I = 0; I < Text.Count(); ++I) Require(Again.Points(I).Kind == Text.Points(I).Kind);
  Exercise(Text);

  TpxPathData Binary;
  TReadOnlyMemoryStream Stream(Data, static_cast<int64_t>(Size));
  try {
    Binary.ReadPath(Stream);
  } catch (const EReadError&) {
    Require(Binary.IsEmpty());
  }
  (void)Binary.GetData();
  Exercise(Binary);
  return 0;
}
