/*
 * The text control keeps its text, font, fill and both alignments itself and copies them into the
 * template's "text" part whenever one of them changes or a style is applied, repainting itself
 * when there is no such part. Labels add word wrap and an auto size that takes the text part's
 * measured size. The status bar shows or hides its "sizegrip" part, and the tool bar only sets its
 * docking. Each subclass's ApplyStyleParts calls the inherited one first, so the base has already
 * pushed its values into the new part before the subclass adjusts it.
 */
#include "controls2d/text_control.h"

#include "engine2d/scene_intf.h"

// ---------------------------------------------------------------------------------------------
// TpxTextControl

TpxTextControl::TpxTextControl(TComponent* AOwner) : TpxControl(AOwner) {
  // The control owns its font and fill brush. Their change events are routed to FontChanged and
  // FontFillChanged, so an edit to either object reaches the text part at once. FontChanged is
  // virtual, so a subclass can react to font changes as well.
  FFont.reset(Create<TpxFont>());
  FFont->OnChanged = [this](TObject* Sender) { FontChanged(Sender); };
  FFontFill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF000000)));
  FFontFill->OnChanged = [this](TObject* Sender) { FontFillChanged(Sender); };
}

// Null when the template has no "text" resource or that resource is not a text shape; callers then
// fall back to the style object or to a repaint.
TpxText* TpxTextControl::TextPart() { return As<TpxText>(FindResource("text")); }

void TpxTextControl::SetText(const std::u16string& Value) {
  // No comparison: a style application pushes the same text into a new clone.
  FText = Value;
  LookChanged();
  // Without a text part, a style object that is itself a text shape takes the text; with neither,
  // the control repaints itself.
  if (TpxText* T = TextPart())
    T->SetText(FText);
  else if (TpxText* S = As<TpxText>(StyleObject()))
    S->SetText(FText);
  else
    RepaintObject(this);
}

void TpxTextControl::SetTextAlign(TpxTextAlign Value) {
  // Stored even when no part exists, so that ApplyStyleParts can push it into the next style's
  // part.
  FTextAlign = Value;
  if (TpxText* T = TextPart())
    T->SetHorzTextAlign(FTextAlign);
  else
    RepaintObject(this);
}

void TpxTextControl::SetVertTextAlign(TpxTextAlign Value) {
  FVertTextAlign = Value;
  if (TpxText* T = TextPart())
    T->SetVertTextAlign(FVertTextAlign);
  else
    RepaintObject(this);
}

void TpxTextControl::FontChanged(TObject*) {
  if (TpxText* T = TextPart()) T->SetFont(FFont.get());
}

void TpxTextControl::FontFillChanged(TObject*) {
  if (TpxText* T = TextPart()) T->SetFill(FFontFill.get());
}

TVariant TpxTextControl::GetData() { return TVariant(FText); }

// Whatever the variant holds is read as a wide string, which GetData gives back unchanged.
void TpxTextControl::SetData(const TVariant& Value) { SetText(Value.AsWString()); }

void TpxTextControl::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  // A "foreground" brush in the template replaces the fill's settings. Then the stored text, both
  // alignments and the font go into the newly cloned part, so it shows the control's values rather
  // than the template's.
  if (TpxBrushObject* B = As<TpxBrushObject>(FindResource("foreground"))) FFontFill->Assign(B->Brush());
  SetText(FText);
  SetTextAlign(FTextAlign);
  SetVertTextAlign(FVertTextAlign);
  FontChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TpxLabel

void TpxLabel::Publish(TPublisher<TpxLabel>& c) {
  // These defaults match the constructor: no hit testing, word wrap on, no auto size.
  c.Republish("HitTest").Default(false);
  c.Bool("AutoSize", &TpxLabel::AutoSize, &TpxLabel::SetAutoSize).Default(false);
  c.Object("Font", &TpxLabel::Font, &TpxLabel::SetFont);
  c.Enum("TextAlign", &TpxLabel::TextAlign, &TpxLabel::SetTextAlign);
  c.WString("Text", &TpxLabel::GetText, &TpxLabel::SetText);
  c.Bool("WordWrap", &TpxLabel::WordWrap, &TpxLabel::SetWordWrap).Default(true);
}

TpxLabel::TpxLabel(TComponent* AOwner) : TpxTextControl(AOwner) {
  SetHeight(15);
  FWordWrap = true;
  SetHitTest(false);
}

void TpxLabel::SetWordWrap(bool Value) {
  // Equal values return early, so the text part is not touched again.
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  if (TpxText* T = TextPart()) T->SetWordWrap(FWordWrap);
}

void TpxLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  // Style parts are applied again so that the auto size step resizes the label at once.
  ApplyStyleParts();
}

void TpxLabel::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  TpxText* T = TextPart();
  if (!T) return;
  T->SetWordWrap(FWordWrap);
  if (!FAutoSize) return;
  // The part fits itself only while free of its alignment; the label then takes that size.
  const TpxAlign OldAlign = T->Align();
  T->SetAlign(vaNone);
  T->SetAutoSize(true);
  SetWidth(T->Width());
  SetHeight(T->Height());
  T->SetAutoSize(false);
  T->SetAlign(OldAlign);
}

// ---------------------------------------------------------------------------------------------
// TpxValueLabel

void TpxValueLabel::Publish(TPublisher<TpxValueLabel>& c) { c.Republish("WordWrap").Default(false); }

// Turns off the wrap that the label constructor turned on.
TpxValueLabel::TpxValueLabel(TComponent* AOwner) : TpxLabel(AOwner) { SetWordWrap(false); }

// ---------------------------------------------------------------------------------------------
// TpxStatusBar

void TpxStatusBar::Publish(TPublisher<TpxStatusBar>& c) {
  c.Bool("ShowSizeGrip", &TpxStatusBar::ShowSizeGrip, &TpxStatusBar::SetShowSizeGrip);
}

TpxStatusBar::TpxStatusBar(TComponent* AOwner) : TpxControl(AOwner) {
  FShowSizeGrip = true;
  // A bar 22 high, docked to the bottom, with the grip shown.
  SetHeight(22);
  SetAlign(vaBottom);
}

void TpxStatusBar::SetShowSizeGrip(bool Value) {
  if (FShowSizeGrip == Value) return;
  FShowSizeGrip = Value;
  // The same resource is set again; ApplyStyleParts sets the grip's visibility from the new flag.
  SetResource(FResource);
}

void TpxStatusBar::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  TpxObject* P = FindResource("sizegrip");
  TpxVisualObject* Grip = P ? P->AsVisualObject() : nullptr;
  // A template without a visual "sizegrip" part leaves nothing to show or hide.
  if (!Grip) return;
  Grip->SetVisible(FShowSizeGrip);
  if (FScene && !FScene->GetDesignTime()) {
    // Cloned parts are locked and blind to the mouse; the grip must take it at run time.
    Grip->SetLocked(false);
    Grip->SetHitTest(true);
  }
}

// ---------------------------------------------------------------------------------------------
// TpxToolBar

void TpxToolBar::Publish(TPublisher<TpxToolBar>&) {}

TpxToolBar::TpxToolBar(TComponent* AOwner) : TpxControl(AOwner) {
  // A bar 40 high, docked to the top; it adds nothing else to the control.
  SetHeight(40);
  SetAlign(vaTop);
}
