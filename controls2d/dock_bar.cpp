/*
 * Lays out the dock bar's children as a magnifying row. Each mouse move stores the pointer and
 * reruns Realign, and leaving the bar resets the pointer to the origin so the row falls back to
 * squares of MinSize. Realign sorts the visible children, leaving out the style object, by X; it
 * then sizes each one and centres the row against the bottom edge.
 */
#include "controls2d/dock_bar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/scoped.h"

void TpxDockBar::Publish(TPublisher<TpxDockBar>& c) {
  c.Float("MinSize", &TpxDockBar::MinSize, &TpxDockBar::SetMinSize).NoDefault();
  c.Float("MaxSize", &TpxDockBar::MaxSize, &TpxDockBar::SetMaxSize).NoDefault();
}

TpxDockBar::TpxDockBar(TComponent* AOwner) : TpxControl(AOwner) {}

void TpxDockBar::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  FMouse = TpxPoint{X, Y};
  Realign();
}

void TpxDockBar::MouseLeave() {
  inherited::MouseLeave();
  FMouse = TpxPoint{};
  Realign();
}

void TpxDockBar::Realign() {
  inherited::Realign();
  // Any Realign reached while the flag is up returns at once, so the row is laid out only once per
  // outer call.
  if (!HasChildren() || FRealigning) return;
  TFlagGuard Guard(FRealigning);

  std::vector<TpxVisualObject*> Items;
  for (TpxVisualObject* V : VisualChildren())
    if (V->Visible() && V != StyleObject()) Items.push_back(V);
  // Stable: items at the same X keep their child order.
  std::stable_sort(Items.begin(), Items.end(), [](TpxVisualObject* A, TpxVisualObject* B) {
    return A->Position()->X() < B->Position()->X();
  });

  const float W = Width(), H = Height(), Min = FMinSize, Max = FMaxSize;
  // Total starts as the resting row width, for example 4 items of 32 give 128; each grown item
  // adds its excess below.
  float Total = static_cast<float>(Items.size()) * Min;
  if (FMouse.X == 0) {
    float X = W / 2 - Total / 2;
    for (TpxVisualObject* It : Items) {
      It->Position()->SetY(H - Min);
      It->Position()->SetX(X);
      It->SetHeight(Min);
      It->SetWidth(Min);
      X += Min;
    }
    return;
  }

  const float M = FMouse.X, R = 1.5f * Max;
  // Over an item as the previous layout placed it.
  auto Under = [M](TpxVisualObject* It) {
    const float X = It->Position()->X();
    return X <= M && M <= X + It->Width();
  };
  // When the mouse is inside the bar but over no item, every item stays at Min.
  const bool Over = std::any_of(Items.begin(), Items.end(), Under);
  for (TpxVisualObject* It : Items) {
    float S = Min;
    if (Under(It)) {
      S = Max;
    } else if (const float C = It->Position()->X() + It->Width() / 2 - M; Over && std::fabs(C) < R) {
      // Equals cos(pi/2 * C/R): 1 at the mouse, 0 at a distance of R, the same on both sides.
      S = static_cast<float>(std::sin(std::numbers::pi / 2 * C / R + std::numbers::pi / 2)) * (Max - Min) + Min;
    }
    It->SetWidth(S);
    It->SetHeight(S);
    Total += S - Min;
  }
  float X = W / 2 - Total / 2;
  for (TpxVisualObject* It : Items) {
    // Items sit one unit above the bottom edge. X advances by the height, which equals the width
    // because each item is square.
    It->Position()->SetY(H - It->Height() - 1);
    It->Position()->SetX(X);
    X += It->Height();
  }
}
