// Popups need an event loop: their forms are freed from it and their closing animations run in it.
#pragma once

#include <vector>

#include "controls2d/popups.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "tests/controls2d/style_fixture.h"

class PopupFixture : public StyledTest {
 protected:
  PopupFixture() : Scope(&Loop) {
    // Waits for animations move the manual clock on.
    Loop.SetAutoAdvance(true);
    Scene.ScreenOrigin = TPoint{200, 100};
  }
  void TearDown() override {
    StyledTest::TearDown();
    Pump();
  }
  // Runs what is queued: released forms are freed.
  void Pump() {
    for (int I = 0; I < 20 && Loop.PostedCount() > 0; ++I) Loop.ProcessMessages();
  }
  static THeadlessWidgetSet& Widgets() { return static_cast<THeadlessWidgetSet&>(WidgetSet()); }

  THeadlessEventLoop Loop;
  TEventLoopScope Scope;
};

// Forms whose scenes show roots the test makes. The roots go first, the last made first (a frame's borrowed
// root leaves it, and the frame goes with its host), then the forms.
class SceneFormFixture : public PopupFixture {
 protected:
  void TearDown() override {
    for (auto It = SceneRoots.rbegin(); It != SceneRoots.rend(); ++It) Free(*It);
    for (TForm* F : Forms) Free(F);
    PopupFixture::TearDown();
  }
  // A form of W x H whose scene shows Root; shown when Shown.
  TpxScene* SceneForm(int W, int H, TpxVisualObject* Root, bool Shown) {
    auto* F = TCustomForm::CreateNew<TForm>(nullptr);
    Forms.push_back(F);
    F->SetBounds(0, 0, W, H);
    auto* S = Create<TpxScene>(F);
    S->SetParent(F);
    S->SetAlign(alClient);
    S->AddObject(Root);
    if (Shown) F->Show();
    return S;
  }

  std::vector<TForm*> Forms;
  // Freed by the fixture.
  std::vector<TComponent*> SceneRoots;
};
