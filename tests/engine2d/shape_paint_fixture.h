// Shapes painted from a scene of their own onto a logging canvas, which is also the default canvas
// class while a test runs (the shapes make their effect images through it). TCanvas logs the calls
// a test checks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/canvas.h"
#include "engine2d/conversions.h"
#include "host/scoped.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/scope_guards.h"

template <class TCanvas>
class ShapePaintTest : public ::testing::Test {
 protected:
  void SetUp() override { Scene.Canvas = Canvas.get(); }
  // Frees O after the test (before the canvas).
  template <class T>
  T* Own(T* O) {
    Objects.emplace_back(O);
    return O;
  }
  // A new root of the scene, W x H at the origin; freed after the test.
  template <class T>
  T* Add(float W, float H) {
    T* S = Own(Create<T>(nullptr));
    S->SetBounds(0, 0, W, H);
    Scene.AddObject(S);
    return S;
  }
  // What one paint of S logs.
  std::vector<std::string> PaintLog(TpxVisualObject* S) {
    Canvas->Log.clear();
    S->BeforePaint();
    S->Paint();
    S->AfterPaint();
    return Canvas->Log;
  }

  // Freed in the reverse order: the objects, the canvas, then the default class is put back.
  TFakeScene Scene;
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TCanvas>()};
  const TOwned<TCanvas> Canvas{Create<TCanvas>(300, 300)};
  std::vector<TOwned<TpxObject>> Objects;
};

// How the logging canvases write a bitmap drawing: size, source and destination, opacity, quality.
inline std::string DrawBitmapEntry(TpxBitmap* B, const TpxRect& S, const TpxRect& D, float O, bool HighSpeed) {
  return "DrawBitmap " + std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + " " + RectToString(S) +
         " " + RectToString(D) + " " + FloatToString(O) + (HighSpeed ? " fast" : " smooth");
}
