// Controls styled by a default style that the test gives as component text, on a fake scene that
// paints to a recording canvas. TCanvas is that canvas; the classes are those the style text names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/filter_gdiplus.h"
#include "engine2d/resources.h"
#include "host/resources.h"
#include "tests/engine2d/fake_scene.h"

template <class TCanvas, class... TStyleClasses>
class OwnStyleTest : public ::testing::Test {
 protected:
  explicit OwnStyleTest(std::string StyleText) : FStyleText(std::move(StyleText)) {}

  void SetUp() override {
    RegisterClasses<TStyleClasses...>();
    FreeDefaultStyle();
    RegisterResource("default", "PXSTYLE", reinterpret_cast<const uint8_t*>(FStyleText.data()), FStyleText.size());
    LoadDefaultStyle();
    // Cloning a template streams the bitmaps of its images.
    OldFilter = DefaultFilterClass;
    DefaultFilterClass = &ClassOf<TpxFilterGdiPlus>();
    Canvas = Create<TCanvas>(300, 300);
    Scene.Canvas = Canvas;
  }
  void TearDown() override {
    for (TpxObject* O : Roots) Free(O);
    Free(Canvas);
    FreeDefaultStyle();
    DefaultFilterClass = OldFilter;
    RegisterResource("default", "PXSTYLE", nullptr, 0);
    UnRegisterClasses<TStyleClasses...>();
  }
  // Puts a new root into the scene; it is freed after the test.
  template <class T>
  T* AddRoot() {
    T* C = Create<T>(nullptr);
    Roots.push_back(C);
    Scene.AddObject(C);
    return C;
  }

  TFakeScene Scene;
  TCanvas* Canvas = nullptr;
  const TClassInfo* OldFilter = nullptr;
  std::vector<TpxObject*> Roots;

 private:
  std::string FStyleText;
};
