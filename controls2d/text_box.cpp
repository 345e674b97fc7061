/*
 * Implements a single-line text box and a number box built on it. TpxTextBox supplies the
 * geometry: the content part's rectangle, cached character widths and the offset for centre or far
 * alignment. It maps between caret indexes and x positions and hands keys, mouse, focus and its
 * menu to the Line helpers. It paints the text, or one dot per character for a password, into the
 * style's "content" part, and adds the selection or caret while focused. TpxNumberBox keeps a
 * value clamped to Min..Max, rewrites its text from that value, parses the text back when editing
 * ends and steps the value while the mouse drags.
 */
#include "controls2d/text_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "controls2d/control_helpers.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/scene_intf.h"
#include "host/sysutils.h"
#include "host/utf.h"

namespace {

constexpr uint32_t SelectionColor = 0x802A8ADF;
constexpr uint32_t DragBarColor = 0xAA505050;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxTextBox

void TpxTextBox::Publish(TPublisher<TpxTextBox>& c) {
  // The cursor defaults to the I-beam, matching what the constructor sets.
  c.Republish("Cursor").Default(crIBeam);
  c.Object("Font", &TpxTextBox::Font, &TpxTextBox::SetFont);
  c.Object("FontFill", &TpxTextBox::FontFill, &TpxTextBox::SetFontFill);
  c.Bool("Password", &TpxTextBox::Password, &TpxTextBox::SetPassword).NoDefault();
  c.WString("Text", &TpxTextBox::GetText, &TpxTextBox::SetText);
  c.Enum("TextAlign", &TpxTextBox::TextAlign, &TpxTextBox::SetTextAlign).Default(pnTextAlignNear);
  c.Bool("ReadOnly", &TpxTextBox::ReadOnly, &TpxTextBox::SetReadOnly).NoDefault();
  c.Event("OnChange", &TpxTextBox::OnChange);
  c.Event("OnTyping", &TpxTextBox::OnTyping);
}

TpxTextBox::TpxTextBox(TComponent* AOwner) : TpxTextControl(AOwner) {
  SetCanFocused(true);
  SetCursor(crIBeam);
  SetTextAlign(pnTextAlignNear);
  FAutoCapture = true;
  SetWidth(100);
  SetHeight(21);
}

// The menu comes from a virtual operation: made once the object is complete.
void TpxTextBox::AfterConstruction() {
  inherited::AfterConstruction();
  CreatePopupMenu();
}

TpxTextBox::~TpxTextBox() = default;

void TpxTextBox::TextChanged() {
  // -1 marks the cached width as unknown; the next TextWidth measures it again.
  FTextWidth = -1;
  TextReplaced();
}

void TpxTextBox::SetText(const std::u16string& Value) {
  // Setting the same text returns early and does not mark the box as modified.
  if (Value == GetText()) return;
  inherited::SetText(Value);
  // FModified is what lets Change fire OnChange.
  FModified = true;
  TextChanged();
}

// Replaces the text without marking it modified; the number box uses this to rewrite its text from
// its value.
void TpxTextBox::StoreText(const std::u16string& Value) {
  inherited::SetText(Value);
  TextChanged();
}

void TpxTextBox::FontChanged(TObject* Sender) {
  inherited::FontChanged(Sender);
  // The cached widths belong to the old font.
  FCharWidths.Clear();
  FTextWidth = -1;
}

void TpxTextBox::EditRepaint() { RepaintObject(this); }

// ---------------------------------------------------------------------------------------------
// Geometry

TpxRect TpxTextBox::GetContentRect() {
  // The content part's frame when the style has one, otherwise the whole control.
  if (TpxVisualObject* C = VisualPart(FindResource("content"))) return C->GetFrameRect();
  return GetLocalRect();
}

// Password dots are all as wide as the letter a in the current font.
float TpxTextBox::PasswordCharWidth() { return FCharWidths.Unit(GetCanvas(), u'a'); }

float TpxTextBox::EditCharWidth(size_t Index) { return FCharWidths.At(GetCanvas(), GetText(), Index); }

float TpxTextBox::EditViewWidth() {
  const TpxRect R = GetContentRect();
  return R.Right - R.Left;
}

float TpxTextBox::TextWidth() {
  // Measured once and kept until the text or the font changes.
  if (FTextWidth < 0) FTextWidth = TextWidthOf(0, static_cast<int32_t>(GetText().size()));
  return FTextWidth;
}

float TpxTextBox::AlignOffset(float TW, float CW) const {
  // Text as wide as the content or wider is not shifted, so it starts at the left. With text 40
  // wide in 100, centre gives 30 and far gives 60.
  if (TW >= CW) return 0;
  if (TextAlign() == pnTextAlignCenter) return (CW - TW) / 2;
  if (TextAlign() == pnTextAlignFar) return CW - TW;
  return 0;
}

float TpxTextBox::CaretToX(int32_t Index) {
  const TpxRect R = GetContentRect();
  // The content's left edge, plus the width up to Index counted from the first visible character,
  // plus the alignment shift.
  return R.Left + VisibleOffset(Index) + AlignOffset(TextWidth(), R.Right - R.Left);
}

int32_t TpxTextBox::PointToCaret(float X) {
  // With no text, the caret sits at the first visible position.
  if (GetText().empty()) return FirstVisibleChar() - 1;
  if (TpxVisualObject* C = VisualPart(FindResource("content"))) X -= C->Position()->X();
  const TpxRect R = GetContentRect();
  // The inverse of CaretToX: the alignment shift and content edge are removed before CaretAt looks
  // up the character.
  return CaretAt(X - AlignOffset(TextWidth(), R.Right - R.Left) - R.Left);
}

// ---------------------------------------------------------------------------------------------
// Selection and editing

int32_t TpxTextBox::WordRight(int32_t Index) const { return WordRightIn(GetText(), Index); }
int32_t TpxTextBox::WordLeft(int32_t Index) const { return WordLeftIn(GetText(), Index); }

TpxRect TpxTextBox::SelectionRect() {
  TpxRect R = GetContentRect();
  R.Left = CaretToX(SelStartIndex());
  // The extra pixel keeps the selection visible up to and including its end.
  R.Right = CaretToX(SelStartIndex() + SelLengthAbs()) + 1;
  return R;
}

void TpxTextBox::Change() {
  // Fires only if the user or SetText changed the text since it was last marked.
  if (FModified) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// Keys, mouse and focus

void TpxTextBox::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  LineKeyDown(Key, KeyChar, Shift);
}

void TpxTextBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The press goes to the line logic as a caret index under the pointer.
  LineMouseDown(Button, PointToCaret(X));
}

void TpxTextBox::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!Selecting()) return;
  float Right = GetContentRect().Right;
  if (TpxVisualObject* C = VisualPart(FindResource("content"))) Right += C->Position()->X();
  // Also tells the line logic whether the pointer is to the right of the content.
  LineMouseMove(PointToCaret(X), X > Right);
}

void TpxTextBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  LineMouseUp();
}

void TpxTextBox::EnterFocus() {
  inherited::EnterFocus();
  LineEnterFocus();
}

void TpxTextBox::KillFocus() {
  inherited::KillFocus();
  LineKillFocus();
}

// ---------------------------------------------------------------------------------------------
// Menu and painting

void TpxTextBox::CreatePopupMenu() { FEditMenu = CreateLineMenu(this, TPopupMenu::StaticClass()); }

void TpxTextBox::UpdatePopupMenu() { UpdateLineMenu(FEditMenu); }

void TpxTextBox::ContextMenu(const TpxPoint& P) {
  // Without its own menu, the box leaves the context menu to the base class.
  if (!ShowsOwnMenu(this)) {
    inherited::ContextMenu(P);
    return;
  }
  UpdatePopupMenu();
  PopupEditMenu(FEditMenu, this, P);
}

void TpxTextBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  // Hooked again on each style apply, since the content part comes from the style.
  if (auto* Content = As<TpxContent>(FindResource("content")))
    Content->OnPaint = [this](TObject* Sender, TpxCanvas* Canvas, const TpxRect& R) { ContentPaint(Sender, Canvas, R); };
}

void TpxTextBox::ContentPaint(TObject*, TpxCanvas* Canvas, const TpxRect& ARect) {
  const TpxEditTextScope Scope(Canvas, Font());
  Canvas->Fill()->Assign(FontFill());
  const float Opacity = GetAbsoluteOpacity();
  const std::u16string& T = GetText();
  // FirstVisibleChar counts from 1, so minus 1 gives the string index that painting starts from.
  const float Left = CaretToX(FirstVisibleChar() - 1);
  if (Password()) {
    const float PW = PasswordCharWidth();
    // Dots are squares one pixel narrower than their step, centred vertically, and stop past the
    // right edge.
    const float Side = PW - 1;
    TpxRect R{Left, ARect.Top + (RectHeight(ARect) - Side) / 2, Left + Side, 0};
    R.Bottom = R.Top + Side;
    for (size_t I = static_cast<size_t>(FirstVisibleChar() - 1); I < T.size() && R.Left <= ARect.Right; ++I) {
      // A unit for which SplitsPair holds draws no dot and does not advance.
      if (SplitsPair(T, I)) continue;
      Canvas->FillEllipse(R, Opacity);
      R.Left += PW;
      R.Right += PW;
    }
  } else {
    // The line is as high as "Pq", which has both tall and hanging letters, and is centred
    // vertically.
    const float LineH = Canvas->TextHeight(u"Pq");
    DrawTextRun(Canvas, FCharWidths, T, static_cast<size_t>(FirstVisibleChar() - 1), T.size(), Left,
                ARect.Top + (RectHeight(ARect) - LineH) / 2, LineH, ARect.Right, ARect, Opacity);
  }
  // The selection and caret are drawn only while focused.
  if (!IsFocused()) return;
  if (SelLengthAbs() > 0) {
    Canvas->Fill()->SetStyle(pnBrushSolid);
    Canvas->Fill()->SetSolidColor(TpxColor(SelectionColor));
    Canvas->FillRect(SelectionRect(), 2, 2, AllCorners, Opacity, pnCornerRound);
  } else if (!FCaretHidden) {
    Canvas->Fill()->Assign(FontFill());
    Canvas->Fill()->SetStyle(pnBrushSolid);
    const float X = CaretToX(CaretPosition());
    Canvas->FillRect(TpxRect{X, ARect.Top + 1, X + 2, ARect.Bottom - 1}, 0, 0, AllCorners, Opacity, pnCornerRound);
  }
}

// ---------------------------------------------------------------------------------------------
// TpxNumberBox

void TpxNumberBox::Publish(TPublisher<TpxNumberBox>& c) {
  // NoDefault writes these values whatever they are.
  c.Float("Min", &TpxNumberBox::Min, &TpxNumberBox::SetMin).NoDefault();
  c.Float("Max", &TpxNumberBox::Max, &TpxNumberBox::SetMax).NoDefault();
  c.Float("Value", &TpxNumberBox::Value, &TpxNumberBox::SetValue).NoDefault();
  c.Enum("ValueType", &TpxNumberBox::ValueType, &TpxNumberBox::SetValueType).NoDefault();
  c.Float("HorzIncrement", &TpxNumberBox::HorzIncrement, &TpxNumberBox::SetHorzIncrement).NoDefault();
  c.Float("VertIncrement", &TpxNumberBox::VertIncrement, &TpxNumberBox::SetVertIncrement).NoDefault();
}

TpxNumberBox::TpxNumberBox(TComponent* AOwner) : TpxTextBox(AOwner) {
  SetText(u"0");
  SetValue(0);
}

float TpxNumberBox::Clamp(float V) const {
  // Max is applied before Min, so if Min exceeds Max the result is Min. For example, with Min 10
  // and Max 5, the value 7 becomes 5 and then 10.
  if (V > FMax) V = FMax;
  if (V < FMin) V = FMin;
  return V;
}

std::u16string TpxNumberBox::ValueText() const {
  // Example: as float, 2.5 gives "2.5" and 2.0 gives "2"; as any other type, 2.7 gives "2".
  if (FValueType == pnValueFloat && std::trunc(FValue) != FValue) return Utf8ToUtf16(SingleToStr(FValue));
  return Utf8ToUtf16(IntToStr(Trunc64(FValue)));
}

void TpxNumberBox::SetValue(float V) {
  // The test runs before clamping, so a value equal to the current one or non-finite changes
  // nothing.
  if (V == FValue || !std::isfinite(V)) return;
  FValue = Clamp(V);
  // The text is rewritten without marking it modified; the selection collapses.
  StoreText(ValueText());
  SetSelLength(0);
  RepaintObject(this);
}

void TpxNumberBox::SetMin(float V) {
  // Setting Min or Max does not clamp the current value again.
  if (std::isfinite(V)) FMin = V;
}

void TpxNumberBox::SetMax(float V) {
  if (std::isfinite(V)) FMax = V;
}

void TpxNumberBox::Loaded() {
  inherited::Loaded();
  // Once loading ends, the text is written again from the loaded value.
  StoreText(ValueText());
}

TVariant TpxNumberBox::GetData() { return TVariant(static_cast<double>(FValue)); }

void TpxNumberBox::SetData(const TVariant& Value) { SetValue(static_cast<float>(Value.AsFloat())); }

void TpxNumberBox::Change() {
  double D = 0;
  // Example: "150" with Max 100 gives 100 and the text "100". "abc" leaves the value as it was and
  // puts its text back.
  const std::string S = Utf16ToUtf8(GetText());
  // Only a finite number counts; within a single's range.
  if (TryStrToFloat(S, D) && std::isfinite(D) && std::isfinite(static_cast<float>(D)))
    FValue = Clamp(static_cast<float>(D));
  StoreText(ValueText());
  RepaintObject(this);
  // Fires OnChange if the text was marked modified.
  inherited::Change();
}

void TpxNumberBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FDragging = true;
  FDownPos = TpxPoint{X, Y};
  FDragVertical = false;
}

void TpxNumberBox::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!FDragging) return;
  // Every move is one step, whatever the distance.
  float V = FValue;
  // The axis with the larger move wins, and moving up raises the value. From (10,10) to (12,4), 6
  // is more than 2, so VertIncrement is added.
  if (std::fabs(Y - FDownPos.Y) > std::fabs(X - FDownPos.X)) {
    V += Y < FDownPos.Y ? FVertIncrement : -FVertIncrement;
    FDragVertical = true;
  } else {
    V += X > FDownPos.X ? FHorzIncrement : -FHorzIncrement;
    FDragVertical = false;
  }
  SetValue(V);
  // Marked modified so that the Change at the end of the drag fires OnChange.
  FModified = true;
  // Each step is measured from the last move, not from the press.
  FDownPos = TpxPoint{X, Y};
}

void TpxNumberBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  // Parses the text SetValue wrote and reports the drag as one change.
  Change();
  RepaintObject(this);
}

void TpxNumberBox::PaintChildren() {
  const bool OldHidden = FCaretHidden;
  // The caret is hidden while dragging and comes back even if painting throws.
  if (FDragging) FCaretHidden = true;
  try {
    inherited::PaintChildren();
  } catch (...) {
    FCaretHidden = OldHidden;
    throw;
  }
  FCaretHidden = OldHidden;
  if (!FDragging) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  Canvas->SetMatrix(GetAbsoluteMatrix());
  Canvas->Fill()->SetStyle(pnBrushSolid);
  Canvas->Fill()->SetSolidColor(TpxColor(DragBarColor));
  TpxRect R = GetLocalRect();
  RectInflate(R, -1, -1);
  // The drag bar is 5 wide, inset 1: along the right edge for a vertical drag, along the bottom
  // for a horizontal one.
  if (FDragVertical)
    R.Left = R.Right - 5;
  else
    R.Top = R.Bottom - 5;
  Canvas->FillRect(R, 1, 1, AllCorners, GetAbsoluteOpacity(), pnCornerRound);
}
