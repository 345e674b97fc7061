// One 1024 x 1024 frame of a lit 50,000-triangle mesh through the Direct3D canvas of a bitmap,
// including the read-back into the bitmap's pixels; a line of 100 glyphs from an atlas that exists.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "host/modules.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"

namespace {

// A hemisphere of Rows x Columns quads, two triangles each.
void Hemisphere(TolMeshData& M, int Rows, int Columns, bool Upper) {
  constexpr float Pi = std::numbers::pi_v<float>;
  for (int R = 0; R <= Rows; ++R) {
    const float Lat = (Upper ? 0.0f : -0.5f * Pi) + 0.5f * Pi * float(R) / float(Rows);
    for (int C = 0; C <= Columns; ++C) {
      const float Lon = 2 * Pi * float(C) / float(Columns);
      const float X = std::cos(Lat) * std::cos(Lon), Y = std::sin(Lat), Z = std::cos(Lat) * std::sin(Lon);
      M.Vertices.push_back(MakeTexVertexNormal(X, Y, Z, X, Y, Z, float(C) / float(Columns), float(R) / float(Rows)));
    }
  }
  auto I = [&](int R, int C) { return uint16_t(R * (Columns + 1) + C); };
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Columns; ++C)
      M.Indices.insert(M.Indices.end(), {I(R, C), I(R + 1, C), I(R, C + 1), I(R, C + 1), I(R + 1, C), I(R + 1, C + 1)});
}

void CanvasFrame(benchmark::State& State) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    State.SkipWithError("no EGL display");
    StopModules();
    return;
  }
  TolMeshData Upper, Lower;  // 2 x 125 x 100 x 2 = 50,000 triangles
  Hemisphere(Upper, 125, 100, true);
  Hemisphere(Lower, 125, 100, false);
  TolBitmap* Bitmap = Create<TolBitmap>(1024, 1024);
  TolCanvas* Canvas = Bitmap->GetCanvas();
  TolLight* Light = Create<TolLight>(nullptr);
  Light->RotateAngle()->SetX(60);
  for (auto _ : State) {
    Canvas->ResetScene();
    Canvas->SetLighting(true);
    Canvas->SetAmbientColor(0xFF202020);
    Canvas->AddLight(Light);
    if (Canvas->BeginScene()) {
      Canvas->Clear(0);
      Canvas->SetState(olStateZTestOn);
      Canvas->SetState(olStateZWriteOn);
      Canvas->Material()->SetDiffuseColor(0xFFC08040);
      for (TolMeshData* M : {&Upper, &Lower}) Canvas->FillMesh(TolVector{0, 0, -4, 1}, TolVector{1.5f, 1.5f, 1.5f, 0}, M, 1);
    }
    Canvas->EndScene();
    benchmark::DoNotOptimize(Bitmap->Pixels()[512 * 1024 + 512]);
  }
  Free(Light);
  Free(Bitmap);
  StopModules();
}

// FillText of 100 characters once the font's atlas exists: the text's quads and its one draw.
void TextLine(benchmark::State& State) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    State.SkipWithError("no EGL display");
    StopModules();
    return;
  }
  TolBitmap* Bitmap = Create<TolBitmap>(1024, 64);
  TolCanvas* Canvas = Bitmap->GetCanvas();
  std::u16string Text;
  for (int I = 0; I < 100; ++I) Text += char16_t(u'!' + I % 90);
  Canvas->MeasureText(Text);  // builds the atlas
  Canvas->ResetScene();
  Canvas->BeginScene();
  Canvas->SetState(olStateScreenProjection);
  Canvas->Material()->SetDiffuseColor(0xFFFFFFFF);
  for (auto _ : State) Canvas->FillText(Text, 4, 4, 1);
  Canvas->EndScene();
  Free(Bitmap);
  StopModules();
}

}  // namespace

BENCHMARK(TextLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanvasFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
