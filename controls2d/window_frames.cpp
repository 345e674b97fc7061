/*
 * Implements the window frames' published properties, construction and binding to their style
 * template. The base frame's two visibility setters re-apply the resource. Its ApplyStyleParts
 * finds the "close" and "sizegrip" parts and sets them from the control. The HUD frame runs that
 * binding first, then pushes its brushes, stroke settings, button alignment and caption visibility
 * into the "back", "stroke", "caption" and "text" parts, so a close button the base hid stays
 * hidden. Its brushes report changes straight to ApplyStyleParts, which rebinds the parts without
 * looking the template up again.
 */
#include "controls2d/window_frames.h"

#include "controls2d/buttons.h"
#include "controls2d/control_helpers.h"

namespace {

// Shown or hidden, and in the designer too.
void ShowPart(TpxVisualObject* O, bool Show) {
  O->SetVisible(Show);
  O->SetDesignHide(!Show);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxWindow

void TpxWindow::Publish(TPublisher<TpxWindow>& c) {
  // Each Default equals what a new window starts with, taken from a field initialiser or from the
  // constructor's SetTextAlign.
  c.Bool("ShowCloseButton", &TpxWindow::ShowCloseButton, &TpxWindow::SetShowCloseButton).Default(true);
  c.Bool("ShowSizeGrip", &TpxWindow::ShowSizeGrip, &TpxWindow::SetShowSizeGrip).Default(true);
  c.Event("OnCloseClick", &TpxWindow::OnCloseClick);
  c.Object("Font", &TpxWindow::Font, &TpxWindow::SetFont);
  c.Enum("TextAlign", &TpxWindow::TextAlign, &TpxWindow::SetTextAlign).Default(pnTextAlignNear);
  c.WString("Text", &TpxWindow::GetText, &TpxWindow::SetText);
}

TpxWindow::TpxWindow(TComponent* AOwner) : TpxTextControl(AOwner) {
  SetHitTest(false);
  SetTextAlign(pnTextAlignNear);
  SetWidth(200);
  SetHeight(200);
}

TpxWindow::~TpxWindow() = default;

void TpxWindow::SetShowCloseButton(bool Value) {
  // An unchanged value returns early, so the template is not cloned again for nothing.
  if (FShowCloseButton == Value) return;
  FShowCloseButton = Value;
  Restyle();
}

void TpxWindow::SetShowSizeGrip(bool Value) {
  if (FShowSizeGrip == Value) return;
  FShowSizeGrip = Value;
  Restyle();
}

void TpxWindow::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  if (TpxVisualObject* Close = VisualPart(FindResource("close"))) {
    Close->SetVisible(FShowCloseButton);
    // Only a close button gets the handler, and only when OnCloseClick is set. Otherwise its
    // close-form setting is left as the template has it.
    if (auto* B = As<TpxCloseButton>(Close); B && OnCloseClick) {
      B->SetCloseForm(false);
      B->OnClick = OnCloseClick;
    }
  }
  if (TpxVisualObject* Grip = VisualPart(FindResource("sizegrip"))) Grip->SetVisible(FShowSizeGrip);
}

// ---------------------------------------------------------------------------------------------
// TpxHudWindow

void TpxHudWindow::Publish(TPublisher<TpxHudWindow>& c) {
  c.Bool("DisableShadowOnOSX", &TpxHudWindow::DisableShadowOnOSX, &TpxHudWindow::SetDisableShadowOnOSX)
      .Default(true);
  c.Enum("ButtonAlign", &TpxHudWindow::ButtonAlign, &TpxHudWindow::SetButtonAlign).Default(pnButtonAlignLeft);
  c.Object("Fill", &TpxHudWindow::Fill, &TpxHudWindow::SetFill);
  c.Object("Stroke", &TpxHudWindow::Stroke, &TpxHudWindow::SetStroke);
  // StrokeThickness has no default and is stored only when it differs from 1.
  c.Float("StrokeThickness", &TpxHudWindow::StrokeThickness, &TpxHudWindow::SetStrokeThickness)
      .NoDefault()
      .Stored(&TpxHudWindow::StrokeThicknessStored);
  c.Enum("StrokeCap", &TpxHudWindow::StrokeCap, &TpxHudWindow::SetStrokeCap).Default(pnCapFlat);
  c.Enum("StrokeDash", &TpxHudWindow::StrokeDash, &TpxHudWindow::SetStrokeDash).Default(pnDashSolid);
  c.Enum("StrokeJoin", &TpxHudWindow::StrokeJoin, &TpxHudWindow::SetStrokeJoin).Default(pnJoinMiter);
  c.Bool("ShowCaption", &TpxHudWindow::ShowCaption, &TpxHudWindow::SetShowCaption).Default(true);
}

TpxHudWindow::TpxHudWindow(TComponent* AOwner) : TpxWindow(AOwner) {
  FFill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xE02F2F2F)));
  // Both brushes report edits to BrushChanged, so changing a colour on Fill or Stroke updates the
  // template parts at once.
  FFill->OnChanged = [this](TObject* Sender) { BrushChanged(Sender); };
  FStroke.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0x5B000000)));
  FStroke->OnChanged = [this](TObject* Sender) { BrushChanged(Sender); };
  Font()->SetStyle(pnFontBold);
}

void TpxHudWindow::SetDisableShadowOnOSX(bool Value) {
  if (FDisableShadowOnOSX == Value) return;
  FDisableShadowOnOSX = Value;
  Restyle();
}

void TpxHudWindow::BrushChanged(TObject*) {
  // Skipped while the control is loading. Otherwise the parts are rebound without looking the
  // template up again.
  if (!IsLoading()) ApplyStyleParts();
}

void TpxHudWindow::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  const float T = FStrokeThickness;
  if (auto* Close = As<TpxCloseButton>(FindResource("close"))) {
    // Any alignment other than pnButtonAlignRight docks the button left.
    Close->SetAlign(FButtonAlign == pnButtonAlignRight ? vaRight : vaLeft);
    // A button hidden by ShowCloseButton stays hidden whatever the caption does.
    if (Close->Visible()) ShowPart(Close, FShowCaption);
  }
  if (auto* Back = As<TpxShape>(FindResource("back"))) Back->Fill()->Assign(FFill.get());
  if (auto* Border = As<TpxShape>(FindResource("stroke"))) {
    Border->Stroke()->Assign(FStroke.get());
    Border->SetStrokeThickness(T);
    Border->SetStrokeCap(FStrokeCap);
    Border->SetStrokeDash(FStrokeDash);
    Border->SetStrokeJoin(FStrokeJoin);
    // The children inside the border keep clear of it.
    Border->Margins()->SetRect(TpxRect{T, T, T, T});
  }
  if (TpxVisualObject* Caption = VisualPart(FindResource("caption"))) {
    // With thickness T the caption is 20 + T high and padded by T on top and sides only: T = 1
    // gives a height of 21 and padding 1, 1, 1, 0.
    Caption->SetHeight(20 + T);
    Caption->Padding()->SetRect(TpxRect{T, T, T, 0});
    ShowPart(Caption, FShowCaption);
  }
  if (TpxVisualObject* Text = VisualPart(FindResource("text"))) ShowPart(Text, FShowCaption);
}
