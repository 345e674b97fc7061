// Popups need an event loop: their forms are freed from it and their closing animations run in it.
#pragma once

#include "controls2d/popups.h"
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
