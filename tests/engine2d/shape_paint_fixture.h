// Shapes painted from a scene of their own onto a logging canvas, which is also the default canvas
// class while a test runs (the shapes make their effect images through it). TCanvas logs the calls
// a test checks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/canvas.h"
#include "engine2d/conversions.h"
#include "tests/engine2d/fake_scene.h"

template <class TCanvas>
class ShapePaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OldCanvas = DefaultCanvasClass;
    DefaultCanvasClass = CanvasClassOf<TCanvas>();
    Canvas = Create<TCanvas>(300, 300);
    Scene.Canvas = Canvas;
  }
  void TearDown() override {
    for (TpxObject* O : Objects) Free(O);
    Free(Canvas);
    DefaultCanvasClass = OldCanvas;
  }
  // A new root of the scene, W x H at the origin; freed after the test.
  template <class T>
  T* Add(float W, float H) {
    T* S = Create<T>(nullptr);
    S->SetBounds(0, 0, W, H);
    Scene.AddObject(S);
    Objects.push_back(S);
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

  TFakeScene Scene;
  TCanvas* Canvas = nullptr;
  const TpxCanvasClass* OldCanvas = nullptr;
  std::vector<TpxObject*> Objects;
};

// How the logging canvases write a bitmap drawing: size, source and destination, opacity, quality.
inline std::string DrawBitmapEntry(TpxBitmap* B, const TpxRect& S, const TpxRect& D, float O, bool HighSpeed) {
  return "DrawBitmap " + std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + " " + RectToString(S) +
         " " + RectToString(D) + " " + FloatToString(O) + (HighSpeed ? " fast" : " smooth");
}
