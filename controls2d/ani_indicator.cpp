#include "controls2d/ani_indicator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine2d/canvas.h"

namespace {

constexpr TpxColor SegmentGrey = 0xFFBABABA;
constexpr TpxColor SegmentBlack = 0xFF000000;

// Stops at its next step once the indicator is hidden anywhere up its tree, so that a hidden
// indicator leaves the timer alone; the indicator's next paint starts it again.
class TSweepAnimation : public TpxFloatAnimation {
  DECLARE_CLASS(TSweepAnimation, TpxFloatAnimation)
 public:
  TSweepAnimation(TComponent* AOwner, const TpxVisualObject* AIndicator)
      : TpxFloatAnimation(AOwner), FIndicator(AIndicator) {}

 protected:
  bool ParentHidden() const override { return !FIndicator->IsParentedVisible(); }

 private:
  const TpxVisualObject* FIndicator;
};

// The highlight of a segment: full at the segment the clock has just reached, fading linearly over
// the next 30 degrees of the clock. Step is the segment's place on that 30-degree scale.
float Highlight(float Clock, int Step) {
  const int V = (Trunc(Clock) - Step + 30) % 30;
  float S = static_cast<float>(V) / 30;
  if (S > 1) S = std::fabs(S - 2);
  return 1 - S;
}

TpxPoint AtAngle(const TpxPoint& Centre, float Degrees, float Distance) {
  const double A = Degrees * std::numbers::pi / 180;
  return TpxPoint{Centre.X + Distance * static_cast<float>(std::cos(A)),
                  Centre.Y + Distance * static_cast<float>(std::sin(A))};
}

// The two styles as data: how many segments, how far apart, and the divisor of their phase step.
struct TSegments {
  int Count;
  float Degrees;
  float PhaseDivisor;
};
constexpr TSegments LineSegments{12, 30, 12};
constexpr TSegments DotSegments{8, 45, 7};

}  // namespace

void TpxAniIndicator::Publish(TPublisher<TpxAniIndicator>& c) {
  // Takes the visual object's place and name.
  c.Bool("Enabled", &TpxAniIndicator::Enabled, &TpxAniIndicator::SetEnabled).NoDefault();
  c.Enum("Style", &TpxAniIndicator::Style, &TpxAniIndicator::SetStyle).NoDefault();
}

TpxAniIndicator::TpxAniIndicator(TComponent* AOwner) : TpxControl(AOwner) {
  FLayout = Create<TpxVisualObject>(this);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the indicator, which frees it
  FLayout->SetParent(this);
  FLayout->SetAlign(vaContents);
  FLayout->SetLocked(true);
  // The mouse goes to the indicator, as it does past the parts of a styled control.
  FLayout->SetHitTest(false);
  FLayout->SetStored(false);
  FAnimation = Create<TSweepAnimation>(this, this);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the indicator, which frees it
  FAnimation->SetParent(FLayout);
  FAnimation->SetLoop(true);
  FAnimation->SetStartValue(0);
  FAnimation->SetStopValue(360);
  FAnimation->SetDuration(10);
  FAnimation->SetPropertyName("RotateAngle");
}

void TpxAniIndicator::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (FEnabled)
    FAnimation->Start();
  else
    FAnimation->Stop();
  // The clock may already stand where stopping leaves it: the highlight goes all the same.
  RepaintObject(this);
}

void TpxAniIndicator::SetStyle(TpxAniIndicatorStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  RepaintObject(this);
}

void TpxAniIndicator::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  if (FEnabled && !FAnimation->Running() && FScene && !FScene->GetDesignTime()) FAnimation->Start();

  const float R = std::min(Width(), Height()) / 2, Cs = R / 3.7f, Rs = R - Cs;
  const TpxPoint Centre{Width() / 2, Height() / 2};
  const float O = GetAbsoluteOpacity(), Clock = FLayout->RotateAngle();
  const bool Lines = FStyle == pnAniIndicatorLine;
  const TSegments& Seg = Lines ? LineSegments : DotSegments;
  if (Lines) {
    C->Stroke()->SetStyle(pnBrushSolid);
    C->SetStrokeThickness(Cs / 2);
  } else {
    C->Stroke()->SetStyle(pnBrushNone);
  }
  C->Fill()->SetStyle(pnBrushSolid);
  for (int I = 0; I < Seg.Count; ++I) {
    const float A = Seg.Degrees * static_cast<float>(I);
    const TpxPoint P = AtAngle(Centre, A, Rs);
    const TpxPoint Inner = AtAngle(Centre, A, Rs / 2);
    const TpxRect Dot{P.X - Cs, P.Y - Cs, P.X + Cs, P.Y + Cs};
    auto Draw = [&](TpxColor Color, float Opacity) {
      if (Lines) {
        C->Fill()->SetSolidColor(Color);
        C->Stroke()->SetSolidColor(Color);
        C->DrawLine(P, Inner, Opacity);
      } else {
        C->Fill()->SetSolidColor(Color);
        C->FillEllipse(Dot, Opacity);
      }
    };
    Draw(SegmentGrey, O);
    if (FEnabled)
      Draw(SegmentBlack, Highlight(Clock, Trunc(static_cast<float>(I) / Seg.PhaseDivisor * 30)) * O);
  }
}
