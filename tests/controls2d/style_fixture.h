// The 2D library as the program starts it, with the default style embedded in the program, and a scene
// host for the controls under test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls2d/controls2d_module.h"
#include "engine2d/control.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "tests/engine2d/fake_scene.h"

void RegisterProgramResources();  // generated with the program's resources

class StyledTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
  }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    // Other suites of this program put a style of their own under the same name.
    RegisterProgramResources();
    FreeDefaultStyle();
  }
  void TearDown() override {
    for (auto It = Roots.rbegin(); It != Roots.rend(); ++It) Free(*It);
    FreeDefaultStyle();
  }
  // A root object of the scene; freed after the test.
  template <class T>
  T* Make(float W = 0, float H = 0) {
    T* C = Create<T>(nullptr);
    Roots.push_back(C);
    Scene.AddObject(C);
    if (W > 0) C->SetWidth(W);
    if (H > 0) C->SetHeight(H);
    ApplyStyles(C);
    return C;
  }
  // Styles nested in templates (the buttons of a scroll bar, the thumb of a track) are applied as
  // their controls are first painted; a few passes reach them all.
  static void ApplyStyles(TpxVisualObject* O) {
    for (int I = 0; I < 4; ++I) O->ApplyStyle();
  }
  static TpxVisualObject* Part(TpxObject* C, const char* Name) {
    TpxObject* P = C->FindResource(Name);
    return P ? P->AsVisualObject() : nullptr;
  }
  // The names a class publishes after its ancestor's, in stream order.
  static std::vector<std::string> OwnPublished(const TClassInfo& C) {
    std::vector<std::string> Names;
    for (size_t I = C.Parent->Props().size(); I < C.Props().size(); ++I) Names.push_back(C.Props()[I]->Name);
    return Names;
  }

  TFakeScene Scene;
  std::vector<TpxObject*> Roots;
};
