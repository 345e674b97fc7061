// Styled frames that make a 2D tree look like a window: caption text, close button and size grip.
// They make no native window: the close button and the size grip of their templates act on the
// form that hosts the scene, and a press on the frame itself, which is not hit-testable, reaches
// the scene, which moves the form.
#pragma once

#include "controls2d/text_control.h"
#include "host/scoped.h"

PICTAVO_ENUM(TpxCloseAlign, pnButtonAlignLeft, pnButtonAlignRight)

class TpxWindow : public TpxTextControl {
  DECLARE_PUBLISHED(TpxWindow, TpxTextControl)
 public:
  explicit TpxWindow(TComponent* AOwner);
  ~TpxWindow() override;

  // The setters clone the template anew.
  bool ShowCloseButton() const { return FShowCloseButton; }
  void SetShowCloseButton(bool Value);
  bool ShowSizeGrip() const { return FShowSizeGrip; }
  void SetShowSizeGrip(bool Value);

  // Assigned when the template is applied, it takes the close button's click (sender: the button),
  // and the button then leaves the form open.
  TNotifyEvent OnCloseClick;

 protected:
  void ApplyStyleParts() override;
  // Looks the template up again and binds its parts.
  void Restyle() { SetResource(Resource()); }

 private:
  bool FShowCloseButton = true;
  bool FShowSizeGrip = true;
};

// A dark, translucent frame whose fill, border and caption are set on the control.
class TpxHudWindow : public TpxWindow {
  DECLARE_PUBLISHED(TpxHudWindow, TpxWindow)
 public:
  explicit TpxHudWindow(TComponent* AOwner);

  // Kept and streamed; nothing here draws a shadow by it.
  bool DisableShadowOnOSX() const { return FDisableShadowOnOSX; }
  void SetDisableShadowOnOSX(bool Value);
  // The brush setters copy the settings: the window keeps owning its brushes.
  TpxBrush* Fill() const { return FFill.get(); }
  void SetFill(TpxBrush* Value) { FFill->Assign(Value); }
  TpxBrush* Stroke() const { return FStroke.get(); }
  void SetStroke(TpxBrush* Value) { FStroke->Assign(Value); }
  float StrokeThickness() const { return FStrokeThickness; }
  void SetStrokeThickness(float Value) { SetPartValue(FStrokeThickness, Value); }
  TpxStrokeCap StrokeCap() const { return FStrokeCap; }
  void SetStrokeCap(TpxStrokeCap Value) { SetPartValue(FStrokeCap, Value); }
  TpxStrokeDash StrokeDash() const { return FStrokeDash; }
  void SetStrokeDash(TpxStrokeDash Value) { SetPartValue(FStrokeDash, Value); }
  TpxStrokeJoin StrokeJoin() const { return FStrokeJoin; }
  void SetStrokeJoin(TpxStrokeJoin Value) { SetPartValue(FStrokeJoin, Value); }
  TpxCloseAlign ButtonAlign() const { return FButtonAlign; }
  void SetButtonAlign(TpxCloseAlign Value) { SetPartValue(FButtonAlign, Value); }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value) { SetPartValue(FShowCaption, Value); }

 protected:
  void ApplyStyleParts() override;
  void BrushChanged(TObject* Sender);

 private:
  bool StrokeThicknessStored() const { return FStrokeThickness != 1; }

  bool FDisableShadowOnOSX = true;
  TOwned<TpxBrush> FFill;
  float FStrokeThickness = 1;
  TOwned<TpxBrush> FStroke;
  TpxStrokeCap FStrokeCap = pnCapFlat;
  TpxStrokeDash FStrokeDash = pnDashSolid;
  TpxStrokeJoin FStrokeJoin = pnJoinMiter;
  TpxCloseAlign FButtonAlign = pnButtonAlignLeft;
  bool FShowCaption = true;
};

// The HUD window with the template meant for a per-pixel transparent top-level form.
class TpxLayerWindow : public TpxHudWindow {
  DECLARE_CLASS(TpxLayerWindow, TpxHudWindow)
 public:
  using TpxHudWindow::TpxHudWindow;
};
