// The dock bar: lays its visible children out in one centred row along its bottom edge. At rest
// each is a square of MinSize; under the mouse a child grows to MaxSize and its neighbours by how
// near their centres are, falling off to MinSize within one and a half MaxSize.
#pragma once

#include "engine2d/control.h"

class TpxDockBar : public TpxControl {
  DECLARE_PUBLISHED(TpxDockBar, TpxControl)
 public:
  explicit TpxDockBar(TComponent* AOwner);

  // Stored only: the new size shows at the next layout.
  float MinSize() const { return FMinSize; }
  void SetMinSize(float Value) { FMinSize = Value; }
  float MaxSize() const { return FMaxSize; }
  void SetMaxSize(float Value) { FMaxSize = Value; }

  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseLeave() override;
  void Realign() override;

 private:
  // The last mouse position over the bar; X exactly 0 means the mouse is away.
  TpxPoint FMouse;
  float FMaxSize = 64;
  float FMinSize = 32;
  bool FRealigning = false;
};
