// The editors as the program starts them: the 2D and 3D libraries, the program's resources (default
// style, forms) and the designers' module; headless, with scripted dialog answers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "designers/designers_module.h"
#include "designers/form_designer.h"
#include "engine2d/control.h"
#include "host/dialogs.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "resources/resources.h"

class DesignersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(DesignersModule);
    // Waits for an animation (a panel sliding out) let the manual clock run instead of stalling.
    if (auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend())) Loop->SetAutoAdvance(true);
  }
  static void TearDownTestSuite() { StopModules(); }
  void TearDown() override {
    EXPECT_TRUE(DialogScript().Empty()) << "a scripted answer was left unused";
    DialogScript().Clear();
  }
  // Runs Work inside the next modal loop (a form shown modally runs it once it is up).
  static void WhenModal(std::function<void()> Work) { EventLoop().Post(std::move(Work)); }
};

// The form of that class shown modally, newest first; nil when none.
template <class F>
F* ShownForm() {
  for (int I = 0; Screen && I < Screen->FormCount(); ++I)
    if (auto* Form = As<F>(Screen->Forms(I)); Form && Form->Modal()) return Form;
  return nullptr;
}

// A form designer that records what the editors tell it.
class TRecordingFormDesigner : public IFormDesigner {
 public:
  TComponent* Selected = nullptr;
  int ModifiedCount = 0;
  std::vector<std::string> NamesAsked;
  std::vector<TPersistent*> Selections;

  TComponent* FirstSelected() override { return Selected; }
  void SelectComponent(TPersistent* Instance) override { Selections.push_back(Instance); }
  void Modified() override { ++ModifiedCount; }
  std::string UniqueName(const std::string& BaseName) override {
    NamesAsked.push_back(BaseName);
    return BaseName + "1";
  }
};
