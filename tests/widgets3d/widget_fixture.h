// What the widget tests share: the modules with the program's resources, a scene that holds the
// widgets (roots and capture as a scene window keeps them) and rays in a widget's own coordinates.
#pragma once

#include <gtest/gtest.h>

#include "host/modules.h"
#include "render3d/render3d_module.h"
#include "resources/resources.h"
#include "tests/scene3d/fake_scene3d.h"
#include "widgets3d/gl_loaders.h"
#include "widgets3d/widgets3d.h"

class WidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(Render3DModule);
    StartModule(Widgets3DModule);
  }
  static void TearDownTestSuite() { StopModules(); }

  template <class T>
  T* Add(float X, float Y, float W = 0, float H = 0) {
    T* O = Scene.Add(Create<T>(nullptr));
    O->Position()->SetPoint(MakePoint3D(X, Y, 0));
    if (W > 0) O->SetWidth(W);
    if (H > 0) O->SetHeight(H);
    return O;
  }

  TFakeScene3D Scene;
};

// A ray that meets the widget's plane at (X, Y) of its own coordinates, coming from the viewer.
inline TolVector RayAt(float X, float Y) { return MakeVector3D(X, Y, -10, 1); }
inline const TolVector RayDown = MakeVector3D(0, 0, 1, 0);
