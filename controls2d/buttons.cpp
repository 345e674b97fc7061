/*
 * Push buttons built on the text control. The base button turns mouse presses into its pressed
 * state and starts the "IsPressed" trigger animation at each change so the style can follow. On a
 * click it passes its modal result to the form that owns the scene. The glyph buttons keep their
 * own bitmap, path and brushes and copy them into named parts of the applied style in
 * ApplyStyleParts, which runs again whenever that data or the layout changes. The state button
 * paints its own bitmaps by state, and the close button closes the hosting form on release.
 */
#include "controls2d/buttons.h"

#include "controls2d/control_helpers.h"
#include "engine2d/scene_intf.h"
#include "host/forms.h"

namespace {

// The glyph buttons give the glyph part and the text part this one shared padding on all four
// sides.
void SetAllPadding(TpxVisualObject* O, float P) { O->Padding()->SetRect(TpxRect{P, P, P, P}); }

// Docks a glyph container to the side the layout names, with the spacing towards the text.
void LayOutGlyph(TpxVisualObject* O, TpxButtonLayout Layout, float Size, float Spacing) {
  // Size fixes only the dimension across the docked side, and the spacing becomes padding on the
  // side facing the text. For example, pnGlyphTop with Size 32 and Spacing 4 aligns to the top, 32
  // high, with 4 of bottom padding. A value outside the four cases leaves O as it was.
  switch (Layout) {
    case pnGlyphLeft:
      O->SetAlign(vaLeft);
      O->SetWidth(Size);
      O->Padding()->SetRight(Spacing);
      break;
    case pnGlyphRight:
      O->SetAlign(vaRight);
      O->SetWidth(Size);
      O->Padding()->SetLeft(Spacing);
      break;
    case pnGlyphTop:
      O->SetAlign(vaTop);
      O->SetHeight(Size);
      O->Padding()->SetBottom(Spacing);
      break;
    case pnGlyphBottom:
      O->SetAlign(vaBottom);
      O->SetHeight(Size);
      O->Padding()->SetTop(Spacing);
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxButton

void TpxButton::Publish(TPublisher<TpxButton>& c) {
  // IsPressed comes before StaysPressed, so a stored pressed latching button loads unpressed.
  c.Bool("IsPressed", &TpxButton::IsPressed, &TpxButton::SetIsPressed).Default(false);
  c.Bool("StaysPressed", &TpxButton::StaysPressed, &TpxButton::SetStaysPressed).Default(false);
  c.Object("Font", &TpxButton::Font, &TpxButton::SetFont);
  c.Int("ModalResult", &TpxButton::ModalResult, &TpxButton::SetModalResult).Default(0);
  c.Enum("TextAlign", &TpxButton::TextAlign, &TpxButton::SetTextAlign);
  c.WString("Text", &TpxButton::GetText, &TpxButton::SetText);
}

TpxButton::TpxButton(TComponent* AOwner) : TpxTextControl(AOwner) {
  SetWidth(80);
  SetHeight(22);
  FAutoCapture = true;
  SetCanFocused(true);
}

TpxButton::~TpxButton() = default;

// A plain button's pressed state comes only from the mouse, so writes to it are dropped; an
// unchanged value starts no animation either.
void TpxButton::SetIsPressed(bool Value) {
  if (!FStaysPressed || FIsPressed == Value) return;
  FIsPressed = Value;
  StartTriggerAnimation(this, "IsPressed");
}

// Only the left button presses. A latching button flips at each press, pressed and then unpressed
// at the next, while a plain one goes pressed; FPressing marks the press in progress for MouseMove
// and MouseUp.
void TpxButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FPressing = true;
  FIsPressed = FStaysPressed ? !FIsPressed : true;
  StartTriggerAnimation(this, "IsPressed");
}

void TpxButton::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  // Only a plain button's left drag that began on it is tracked, and the pressed look follows
  // whether the pointer is inside. Dragging out makes Inside false and unpresses once; further
  // moves outside equal FIsPressed and change nothing, and moving back presses it again.
  if (!Shift.Contains(ssLeft) || !FPressing || FStaysPressed) return;
  const bool Inside = PointInRect(TpxPoint{X, Y}, GetLocalRect());
  if (Inside == FIsPressed) return;
  FIsPressed = Inside;
  StartTriggerAnimation(this, "IsPressed");
}

// The press ends before the inherited handler runs, so anything it triggers sees the settled
// state. A plain button unpresses here; a latching one keeps what its MouseDown gave it.
void TpxButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (FPressing) {
    FPressing = false;
    if (!FStaysPressed) {
      FIsPressed = false;
      StartTriggerAnimation(this, "IsPressed");
    }
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TpxButton::Click() {
  inherited::Click();
  // With mrNone or no scene it stays an ordinary click; otherwise the form owning the scene's
  // owner, when there is one, gets the modal result.
  if (FModalResult == mrNone || !FScene) return;
  if (TCustomForm* F = OwnerForm(FScene->GetOwner())) F->SetModalResult(FModalResult);
}

// ---------------------------------------------------------------------------------------------
// TpxSpeedButton

void TpxSpeedButton::Publish(TPublisher<TpxSpeedButton>&) {}

TpxSpeedButton::TpxSpeedButton(TComponent* AOwner) : TpxButton(AOwner) {
  SetCanFocused(false);
  SetWidth(23);
  SetHeight(23);
  SetText(u"");
}

// ---------------------------------------------------------------------------------------------
// TpxBitmapButton

void TpxBitmapButton::Publish(TPublisher<TpxBitmapButton>& c) {
  c.Object("Bitmap", &TpxBitmapButton::Bitmap, &TpxBitmapButton::SetBitmap);
  c.Enum("BitmapLayout", &TpxBitmapButton::BitmapLayout, &TpxBitmapButton::SetBitmapLayout).Default(pnGlyphLeft);
  c.Float("BitmapSpacing", &TpxBitmapButton::BitmapSpacing, &TpxBitmapButton::SetBitmapSpacing).NoDefault();
  c.Float("BitmapSize", &TpxBitmapButton::BitmapSize, &TpxBitmapButton::SetBitmapSize).NoDefault();
  c.Float("BitmapPadding", &TpxBitmapButton::BitmapPadding, &TpxBitmapButton::SetBitmapPadding).NoDefault();
}

TpxBitmapButton::TpxBitmapButton(TComponent* AOwner) : TpxButton(AOwner) {
  // A 1 x 1 bitmap means no glyph: ApplyStyleParts leaves the image undocked while either side is
  // 1.
  FBitmap.reset(Create<TpxBitmap>(1, 1));
  // Any change to the bitmap repaints and copies it into the style again.
  FBitmap->OnChange = [this](TObject* Sender) { BitmapChanged(Sender); };
  SetWidth(50);
  SetHeight(60);
}

void TpxBitmapButton::BitmapChanged(TObject*) {
  RepaintObject(this);
  ApplyStyleParts();
}

void TpxBitmapButton::SetBitmapLayout(TpxButtonLayout Value) {
  if (FBitmapLayout == Value) return;
  FBitmapLayout = Value;
  ApplyStyleParts();
}

void TpxBitmapButton::SetBitmapSpacing(float Value) { SetPartValue(FBitmapSpacing, Value); }
void TpxBitmapButton::SetBitmapSize(float Value) { SetPartValue(FBitmapSize, Value); }
void TpxBitmapButton::SetBitmapPadding(float Value) { SetPartValue(FBitmapPadding, Value); }

// The inherited step runs first so the parts are looked up in the current style. Parts the style
// lacks are skipped; "image" gets a copy of the bitmap and the padding, and "text" gets the same
// padding.
void TpxBitmapButton::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  const float P = FBitmapPadding;
  if (TpxImage* Image = As<TpxImage>(FindResource("image"))) {
    Image->Bitmap()->Assign(FBitmap.get());
    SetAllPadding(Image, P);
    // For example, the default 1 x 1 bitmap, or a 1 x 40 one, gets vaNone instead of being docked.
    if (Image->Bitmap()->Width() == 1 || Image->Bitmap()->Height() == 1)
      Image->SetAlign(vaNone);
    else
      LayOutGlyph(Image, FBitmapLayout, FBitmapSize, FBitmapSpacing);
  }
  if (TpxVisualObject* Text = VisualPart(FindResource("text"))) SetAllPadding(Text, P);
}

// ---------------------------------------------------------------------------------------------
// TpxToolButton

void TpxToolButton::Publish(TPublisher<TpxToolButton>& c) { c.Republish("BitmapLayout").Default(pnGlyphTop); }

// Docks the glyph above the text, matching the republished default.
TpxToolButton::TpxToolButton(TComponent* AOwner) : TpxBitmapButton(AOwner) { SetBitmapLayout(pnGlyphTop); }

// ---------------------------------------------------------------------------------------------
// TpxPathButton

void TpxPathButton::Publish(TPublisher<TpxPathButton>& c) {
  c.Object("Path", &TpxPathButton::Path, &TpxPathButton::SetPath);
  c.Enum("PathLayout", &TpxPathButton::PathLayout, &TpxPathButton::SetPathLayout).Default(pnGlyphLeft);
  c.Float("PathSpacing", &TpxPathButton::PathSpacing, &TpxPathButton::SetPathSpacing).Default(0.0);
  c.Float("PathSize", &TpxPathButton::PathSize, &TpxPathButton::SetPathSize).Default(32.0);
  c.Float("PathPadding", &TpxPathButton::PathPadding, &TpxPathButton::SetPathPadding).Default(2.0);
  c.Object("PathFill", &TpxPathButton::PathFill, &TpxPathButton::SetPathFill);
  c.Object("PathStroke", &TpxPathButton::PathStroke, &TpxPathButton::SetPathStroke);
  c.Float("PathStrokeThickness", &TpxPathButton::PathStrokeThickness, &TpxPathButton::SetPathStrokeThickness)
      .NoDefault()
      .Stored(&TpxPathButton::PathStrokeThicknessStored);
  c.Enum("PathStrokeCap", &TpxPathButton::PathStrokeCap, &TpxPathButton::SetPathStrokeCap).Default(pnCapFlat);
  c.Enum("PathStrokeDash", &TpxPathButton::PathStrokeDash, &TpxPathButton::SetPathStrokeDash).Default(pnDashSolid);
  c.Enum("PathStrokeJoin", &TpxPathButton::PathStrokeJoin, &TpxPathButton::SetPathStrokeJoin).Default(pnJoinMiter);
}

// The path data and both brushes are owned by the button; a change to any of them reruns
// ApplyStyleParts through PathChanged.
TpxPathButton::TpxPathButton(TComponent* AOwner) : TpxButton(AOwner) {
  FPath.reset(Create<TpxPathData>());
  FPath->OnChanged = [this](TObject* Sender) { PathChanged(Sender); };
  FPathFill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF)));
  FPathFill->OnChanged = [this](TObject* Sender) { PathChanged(Sender); };
  FPathStroke.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF000000)));
  FPathStroke->OnChanged = [this](TObject* Sender) { PathChanged(Sender); };
  SetWidth(50);
  SetHeight(60);
}

void TpxPathButton::PathChanged(TObject*) {
  RepaintObject(this);
  ApplyStyleParts();
}

void TpxPathButton::SetPathLayout(TpxButtonLayout Value) {
  if (FPathLayout == Value) return;
  FPathLayout = Value;
  ApplyStyleParts();
}

// The "path" part takes copies of the data, brushes and stroke settings, while layout and size go
// to its container "pathowner". An empty path (Count 0) leaves the container undocked.
void TpxPathButton::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  const float P = FPathPadding;
  if (TpxPath* Part = As<TpxPath>(FindResource("path"))) {
    Part->Data()->Assign(FPath.get());
    Part->Fill()->Assign(FPathFill.get());
    Part->Stroke()->Assign(FPathStroke.get());
    Part->SetStrokeThickness(FPathStrokeThickness);
    Part->SetStrokeCap(FPathStrokeCap);
    Part->SetStrokeJoin(FPathStrokeJoin);
    Part->SetStrokeDash(FPathStrokeDash);
  }
  if (TpxVisualObject* Owner = VisualPart(FindResource("pathowner"))) {
    SetAllPadding(Owner, P);
    if (FPath->Count() > 0)
      LayOutGlyph(Owner, FPathLayout, FPathSize, FPathSpacing);
    else
      Owner->SetAlign(vaNone);
  }
  if (TpxVisualObject* Text = VisualPart(FindResource("text"))) SetAllPadding(Text, P);
}

// ---------------------------------------------------------------------------------------------
// TpxToolPathButton

void TpxToolPathButton::Publish(TPublisher<TpxToolPathButton>& c) { c.Republish("PathLayout").Default(pnGlyphTop); }

TpxToolPathButton::TpxToolPathButton(TComponent* AOwner) : TpxPathButton(AOwner) { SetPathLayout(pnGlyphTop); }

// ---------------------------------------------------------------------------------------------
// TpxIPhoneButton

void TpxIPhoneButton::Publish(TPublisher<TpxIPhoneButton>& c) {
  c.Object("Background", &TpxIPhoneButton::Background, &TpxIPhoneButton::SetBackground);
}

// Grey by default; changes to the brush go straight to the style's "background" shape.
TpxIPhoneButton::TpxIPhoneButton(TComponent* AOwner) : TpxBitmapButton(AOwner) {
  FBackground.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF808080)));
  FBackground->OnChanged = [this](TObject* Sender) { BackgroundChanged(Sender); };
}

void TpxIPhoneButton::BackgroundChanged(TObject*) {
  // Without a "background" shape in the style nothing happens; ApplyStyleParts calls this again
  // once a style is applied.
  if (TpxShape* S = As<TpxShape>(FindResource("background"))) S->Fill()->Assign(FBackground.get());
}

// Runs after the bitmap parts so that a newly applied style receives the background brush too.
void TpxIPhoneButton::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  BackgroundChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TpxBitmapStateButton

void TpxBitmapStateButton::Publish(TPublisher<TpxBitmapStateButton>& c) {
  c.Object("Bitmap", &TpxBitmapStateButton::Bitmap, &TpxBitmapStateButton::SetBitmap);
  c.Object("BitmapHot", &TpxBitmapStateButton::BitmapHot, &TpxBitmapStateButton::SetBitmapHot);
  c.Object("BitmapDown", &TpxBitmapStateButton::BitmapDown, &TpxBitmapStateButton::SetBitmapDown);
}

// Each state bitmap starts 1 x 1; only the normal one repaints when it changes.
TpxBitmapStateButton::TpxBitmapStateButton(TComponent* AOwner) : TpxButton(AOwner) {
  FBitmap.reset(Create<TpxBitmap>(1, 1));
  FBitmap->OnChange = [this](TObject*) { RepaintObject(this); };
  FBitmapDown.reset(Create<TpxBitmap>(1, 1));
  FBitmapHot.reset(Create<TpxBitmap>(1, 1));
  SetWidth(64);
  SetHeight(64);
}

void TpxBitmapStateButton::Paint() {
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  // Pressed wins over hovered, which wins over normal.
  TpxBitmap* B = (FIsPressed ? FBitmapDown : IsMouseOver() ? FBitmapHot : FBitmap).get();
  const TpxRect Src{0, 0, static_cast<float>(B->Width()), static_cast<float>(B->Height())};
  TpxRect R = Src;
  // R starts as the bitmap's own rect and is fitted to the control; when RectFit's result is 1 or
  // less, the fitted rect is dropped and the bitmap is centred at its own size instead.
  if (RectFit(R, GetLocalRect()) <= 1) {
    R = Src;
    RectCenter(R, GetLocalRect());
  }
  Canvas->DrawBitmap(B, Src, R, GetAbsoluteOpacity(), false);
}

// Paint picks the hot bitmap while hovered, so entering and leaving both repaint.
void TpxBitmapStateButton::MouseEnter() {
  inherited::MouseEnter();
  RepaintObject(this);
}

void TpxBitmapStateButton::MouseLeave() {
  inherited::MouseLeave();
  RepaintObject(this);
}

void TpxBitmapStateButton::StartTriggerAnimation(TpxObject* Instance, const std::string& PropertyName) {
  inherited::StartTriggerAnimation(Instance, PropertyName);
  // Every IsPressed change in the base button passes through here, so this is where the down
  // bitmap gets repainted; any name containing "IsPressed" matches.
  if (PropertyName.find("IsPressed") != std::string::npos) RepaintObject(this);
}

// ---------------------------------------------------------------------------------------------
// TpxCloseButton

void TpxCloseButton::Publish(TPublisher<TpxCloseButton>& c) {
  c.Bool("CloseForm", &TpxCloseButton::CloseForm, &TpxCloseButton::SetCloseForm).Default(true);
}

TpxCloseButton::TpxCloseButton(TComponent* AOwner) : TpxControl(AOwner) {
  SetCanFocused(false);
  FCloseForm = true;
  SetWidth(20);
  SetHeight(20);
}

void TpxCloseButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Only a left press arms the release.
  if (Button == mbLeft) FPressed = true;
}

void TpxCloseButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Once armed, the release of any button acts, wherever the pointer is. FPressed is cleared
  // before OnClick, so a handler sees the press as finished.
  if (!FPressed) return;
  // Without a scene, or without a form owning it, only OnClick fires.
  if (FCloseForm && FScene)
    if (TCustomForm* F = OwnerForm(FScene->GetOwner())) F->Close();
  FPressed = false;
  OnClick(this);
}
