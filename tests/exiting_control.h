// A control for the tests of the focus: it runs Exit when the focus leaves it, and tells Heard of the
// focus coming and going, on either back end.
#pragma once

#include <functional>

#include "host/controls.h"

class TExitingControl : public TCustomControl {
  DECLARE_CLASS(TExitingControl, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  std::function<void()> Exit;
  std::function<void(TExitingControl*, bool Entered)> Heard;

 protected:
  void DoEnter() override {
    if (Heard) Heard(this, true);
  }
  void DoExit() override {
    if (Heard) Heard(this, false);
    if (Exit) Exit();
  }
};
