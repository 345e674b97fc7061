// Text values from outside through every parser of a property's text: colours, the numbers, points and
// rectangles of both libraries, and the mesh data's text views. Whatever a parser makes of the input
// is finite, and its own text form parses back to the same text.
#include <cmath>
#include <string>
#include <string_view>

#include "engine2d/conversions.h"
#include "fuzz/fuzz_checks.h"
#include "host/sysutils.h"
#include "scene3d/mesh_data.h"
#include "scene3d/vectors.h"

namespace {

using fuzz::Require;

bool Finite(std::initializer_list<float> Values) {
  for (float V : Values)
    if (!std::isfinite(V)) return false;
  return true;
}

void CheckColours(std::string_view Text) {
  const TpxColor C = StringToColor(Text);
  Require(StringToColor(ColorToString(C)) == C);
}

// A value's text may normalise once (a tiny negative number writes "-0.000", which reads as -0 and
// writes "0"); from then on text and value stay the same.
template <class TValue, class TToText, class TFromText>
void CheckText(const TValue& Value, TToText ToText, TFromText FromText) {
  const std::string Once = ToText(FromText(ToText(Value)));
  Require(ToText(FromText(Once)) == Once);
}

// Text that is no number raises; a number that reads is finite and its text is stable.
template <class TToText, class TFromText>
void CheckNumber(std::string_view Text, TToText ToText, TFromText FromText) {
  float F;
  try {
    F = FromText(Text);
  } catch (const EConvertError&) {
    return;
  }
  Require(Finite({F}));
  CheckText(F, ToText, FromText);
}

TolPoint Point3D(std::string_view S) {
  TolPoint P{1, 2, 3};
  StringToPoint3D(S, P);
  return P;
}

TolRect Rect3D(std::string_view S) {
  TolRect R{1, 2, 3, 4};
  StringToRect3D(S, R);
  return R;
}

void CheckNumbersPointsAndRects(std::string_view Text) {
  CheckNumber(Text, FloatToString, StringToFloat);
  CheckNumber(Text, FloatToString3D, StringToFloat);
  const TpxPoint P = StringToPoint(Text);
  Require(Finite({P.X, P.Y}));
  CheckText(P, PointToString, StringToPoint);
  const TpxRect R = StringToRect(Text);
  Require(Finite({R.Left, R.Top, R.Right, R.Bottom}));
  CheckText(R, RectToString, StringToRect);
  const TolPoint P3 = Point3D(Text);
  Require(Finite({P3.X, P3.Y, P3.Z}));
  CheckText(P3, PointToString3D, Point3D);
  const TolRect R3 = Rect3D(Text);
  Require(Finite({R3.Left, R3.Top, R3.Right, R3.Bottom}));
  CheckText(R3, RectToString3D, Rect3D);
}

// Each view on a fresh mesh: its values are finite, and the text it writes back is stable once
// normalised (see CheckText).
void CheckMeshViews(const std::string& Text) {
  using TSetter = void (TolMeshData::*)(const std::string&);
  using TGetter = std::string (TolMeshData::*)() const;
  struct TView {
    TSetter Set;
    TGetter Get;
  };
  static constexpr TView Views[] = {
      {&TolMeshData::SetPoints, &TolMeshData::GetPoints},
      {&TolMeshData::SetNormals, &TolMeshData::GetNormals},
      {&TolMeshData::SetTexCoordinates, &TolMeshData::GetTexCoordinates},
      {&TolMeshData::SetTriangleIndices, &TolMeshData::GetTriangleIndices},
  };
  for (const TView& V : Views) {
    auto Rewrite = [&V](const std::string& In) {
      TolMeshData* Mesh = Create<TolMeshData>();
      (Mesh->*V.Set)(In);
      for (const TolTexVertexNormal& P : Mesh->Vertices)
        Require(Finite({P.X, P.Y, P.Z, P.NX, P.NY, P.NZ, P.U, P.V}));
      std::string Out = (Mesh->*V.Get)();
      Free(Mesh);
      return Out;
    };
    const std::string Once = Rewrite(Rewrite(Text));
    Require(Rewrite(Once) == Once);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  CheckColours(Text);
  CheckNumbersPointsAndRects(Text);
  CheckMeshViews(Text);
  return 0;
}
