// A scene that keeps its repaint requests as a scene window does, more than 20 merged into one, so that a
// long run of requests costs no memory of its own.
#pragma once

#include "tests/engine2d/fake_scene.h"

struct TBoundedScene : TFakeScene {
  void AddUpdateRect(const TpxRect& R) override {
    if (UpdateRects.size() < 20)
      UpdateRects.push_back(R);
    else
      UpdateRects.back() = RectUnion(UpdateRects.back(), R);
  }
};
