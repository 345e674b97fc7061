// A text whose Font.Size a looping animation drives over two seconds (10 to 30 unless told), and the
// frames of a 60 Hz display where a real clock places them: each up to a millisecond early or late, so
// that no two loops of the animation pass through the same sizes. What the glyph atlas tests and
// benchmarks run.
#pragma once

#include <cmath>
#include <cstdint>

#include "host/headless/headless_loop.h"
#include "scene3d/animation3d.h"
#include "scene3d/primitives3d.h"

// The animation, started, a child of Text, owned by Owner.
inline TolFloatAnimation* AnimateFontSize(TolText* Text, TComponent* Owner, float From = 10, float To = 30) {
  auto* A = Create<TolFloatAnimation>(Owner);
  A->SetParent(Text);
  A->SetPropertyName("Font.Size");
  A->SetStartValue(From);
  A->SetStopValue(To);
  A->SetDuration(2);
  A->SetLoop(true);
  A->Start();
  return A;
}

// Moves the manual clock from one frame to the next, the same frames on every run.
class TRealClockFrames {
 public:
  explicit TRealClockFrames(THeadlessEventLoop& ALoop) : FLoop(ALoop), FStart(ALoop.Now()) {}
  void Next() {
    ++FFrame;
    FSeed = FSeed * 1664525u + 1013904223u;
    const double Jitter = double(FSeed >> 16) / 65536.0 * 2 - 1;
    FLoop.Advance(FStart + uint64_t(std::lround(FFrame * 1000.0 / 60 + Jitter)) - FLoop.Now());
  }

 private:
  THeadlessEventLoop& FLoop;
  uint64_t FStart;
  int FFrame = 0;
  uint32_t FSeed = 1;
};
