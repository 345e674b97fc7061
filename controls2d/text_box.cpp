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

void TpxTextBox::SetPassword(bool Value) {
  if (FPassword == Value) return;
  FPassword = Value;
  RepaintObject(this);
}

void TpxTextBox::TextChanged() {
  FTextWidth = -1;
  const auto Length = static_cast<int32_t>(GetText().size());
  // Text set from outside may be shorter than where the caret and the selection were.
  FCaretPosition = std::min(FCaretPosition, Length);
  FSelStart = std::clamp(FSelStart, 0, Length);
  FSelLength = std::clamp(FSelStart + FSelLength, 0, Length) - FSelStart;
  if (FFirstVisibleChar > std::max(Length, 1)) {
    FFirstVisibleChar = 1;
    ScrollToCaret();
  }
}

void TpxTextBox::SetText(const std::u16string& Value) {
  if (Value == GetText()) return;
  inherited::SetText(Value);
  FModified = true;
  TextChanged();
}

void TpxTextBox::StoreText(const std::u16string& Value) {
  inherited::SetText(Value);
  TextChanged();
}

void TpxTextBox::FontChanged(TObject* Sender) {
  inherited::FontChanged(Sender);
  FCharWidths.Clear();
  FTextWidth = -1;
}

// ---------------------------------------------------------------------------------------------
// Geometry

TpxRect TpxTextBox::GetContentRect() {
  if (TpxVisualObject* C = VisualPart(FindResource("content"))) return C->GetFrameRect();
  return GetLocalRect();
}

float TpxTextBox::PasswordCharWidth() { return FCharWidths.Unit(GetCanvas(), u'a'); }

float TpxTextBox::TextWidthOf(int32_t From, int32_t Count) {
  const std::u16string& T = GetText();
  const auto Length = static_cast<int32_t>(T.size());
  From = std::clamp(From, 0, Length);
  Count = std::clamp(Count, 0, Length - From);
  if (FPassword) return PasswordCharWidth() * static_cast<float>(Count);
  return FCharWidths.Sum(GetCanvas(), T, static_cast<size_t>(From), static_cast<size_t>(From + Count));
}

float TpxTextBox::TextWidth() {
  if (FTextWidth < 0) FTextWidth = TextWidthOf(0, static_cast<int32_t>(GetText().size()));
  return FTextWidth;
}

float TpxTextBox::AlignOffset(float TW, float CW) const {
  if (TW >= CW) return 0;
  if (TextAlign() == pnTextAlignCenter) return (CW - TW) / 2;
  if (TextAlign() == pnTextAlignFar) return CW - TW;
  return 0;
}

float TpxTextBox::CaretToX(int32_t Index) {
  const TpxRect R = GetContentRect();
  float X = R.Left;
  if (Index > 0) X += TextWidthOf(FFirstVisibleChar - 1, std::min(Index, static_cast<int32_t>(GetText().size())) - FFirstVisibleChar + 1);
  return X + AlignOffset(TextWidth(), R.Right - R.Left);
}

int32_t TpxTextBox::PointToCaret(float X) {
  const std::u16string& T = GetText();
  int32_t I = FFirstVisibleChar - 1;
  if (T.empty()) return I;
  if (TpxVisualObject* C = VisualPart(FindResource("content"))) X -= C->Position()->X();
  const TpxRect R = GetContentRect();
  const float X0 = X - AlignOffset(TextWidth(), R.Right - R.Left);
  const auto Length = static_cast<int32_t>(T.size());
  if (FPassword) return std::clamp(I + Trunc((X0 - R.Left) / std::max(PasswordCharWidth(), 1.0f)), 0, Length);
  // Past the middle of the character that X0 falls on, the boundary after it.
  float A = R.Left;
  while (I < Length) {
    const float W = FCharWidths.At(GetCanvas(), T, static_cast<size_t>(I));
    if (A + W / 2 < X0 && A + W > X0) {
      ++I;
      break;
    }
    if (A + W > X0) break;
    A += W;
    ++I;
  }
  return SplitsPair(T, static_cast<size_t>(I)) ? I + 1 : I;
}

void TpxTextBox::ScrollToCaret() {
  if (FFirstVisibleChar < FCaretPosition + 1) {
    // The first character from which the text up to the caret fits, found from the caret backwards.
    const TpxRect R = GetContentRect();
    const float CW = R.Right - R.Left;
    const std::u16string& T = GetText();
    float Sum = 0;
    int32_t K = FCaretPosition;
    while (K >= FFirstVisibleChar) {
      const float W = FPassword ? PasswordCharWidth() : FCharWidths.At(GetCanvas(), T, static_cast<size_t>(K - 1));
      if (Sum + W > CW) break;
      Sum += W;
      --K;
    }
    FFirstVisibleChar = std::min(K + 1, std::max(static_cast<int32_t>(T.size()), 1));
    if (SplitsPair(T, static_cast<size_t>(FFirstVisibleChar - 1))) ++FFirstVisibleChar;
  } else {
    FFirstVisibleChar = std::max(FCaretPosition, 1);
  }
  RepaintObject(this);
}

// ---------------------------------------------------------------------------------------------
// Selection and caret

int32_t TpxTextBox::Clamped(int32_t Index) const {
  const std::u16string& T = GetText();
  Index = std::clamp(Index, 0, static_cast<int32_t>(T.size()));
  return SplitsPair(T, static_cast<size_t>(Index)) ? Index + 1 : Index;
}

int32_t TpxTextBox::SelStartIndex() const {
  if (FSelLength > 0) return FSelStart;
  if (FSelLength < 0) return FSelStart + FSelLength;
  return FCaretPosition;
}

std::u16string TpxTextBox::SelText() const {
  const std::u16string& T = GetText();
  const auto Start = static_cast<size_t>(std::clamp(SelStartIndex(), 0, static_cast<int32_t>(T.size())));
  return T.substr(Start, static_cast<size_t>(SelLengthAbs()));
}

void TpxTextBox::SetSelLength(int32_t Value) {
  if (FSelLength == Value) return;
  FSelLength = Value;
  RepaintObject(this);
}

void TpxTextBox::SetSelStart(int32_t Value) {
  if (FSelStart == Value) return;
  SetSelLength(0);
  FSelStart = Value;
  SetCaretPosition(Value);
  RepaintObject(this);
}

void TpxTextBox::SetCaretPosition(int32_t Value) {
  FCaretPosition = Clamped(Value);
  ScrollToCaret();
  if (FSelLength == 0) FSelStart = FCaretPosition;
  RepaintObject(this);
}

void TpxTextBox::SelectAll() {
  const auto Length = static_cast<int32_t>(GetText().size());
  SetCaretPosition(Length);
  SetSelStart(0);
  SetSelLength(Length);
  RepaintObject(this);
}

int32_t TpxTextBox::WordRight(int32_t Index) const { return WordRightIn(GetText(), Index); }
int32_t TpxTextBox::WordLeft(int32_t Index) const { return WordLeftIn(GetText(), Index); }

TpxRect TpxTextBox::SelectionRect() {
  TpxRect R = GetContentRect();
  R.Left = CaretToX(SelStartIndex());
  R.Right = CaretToX(SelStartIndex() + SelLengthAbs()) + 1;
  return R;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TpxTextBox::InsertAtCaret(const std::u16string& S) {
  if (FReadOnly) return;
  std::u16string T = GetText();
  const int32_t Start = std::clamp(SelStartIndex(), 0, static_cast<int32_t>(T.size()));
  T.erase(static_cast<size_t>(Start), static_cast<size_t>(SelLengthAbs()));
  T.insert(static_cast<size_t>(Start), S);
  SetText(T);
  SetCaretPosition(Start + static_cast<int32_t>(S.size()));
  SetSelLength(0);
}

void TpxTextBox::DeleteSelection() {
  if (FReadOnly) return;
  std::u16string T = GetText();
  const int32_t Start = std::clamp(SelStartIndex(), 0, static_cast<int32_t>(T.size()));
  T.erase(static_cast<size_t>(Start), static_cast<size_t>(SelLengthAbs()));
  SetCaretPosition(Start);
  SetText(T);
  SetSelLength(0);
}

void TpxTextBox::CopyToClipboard() {
  const std::u16string S = SelText();
  if (!S.empty()) SetHostClipboardText(ToClipboardLineEnds(S));
}

void TpxTextBox::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection();
}

void TpxTextBox::PasteFromClipboard() {
  if (FReadOnly) return;
  InsertAtCaret(ToSingleLine(HostClipboardText()));
}

void TpxTextBox::Change() {
  if (FModified) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TpxTextBox::TypeChar(char16_t C) {
  // A character beyond the basic plane arrives as its two halves, one after the other.
  if (IsHighSurrogate(C)) {
    FPendingHighSurrogate = C;
    return;
  }
  if (IsLowSurrogate(C)) {
    if (FPendingHighSurrogate) InsertAtCaret(std::u16string{FPendingHighSurrogate, C});
    FPendingHighSurrogate = 0;
  } else {
    FPendingHighSurrogate = 0;
    InsertAtCaret(std::u16string(1, C));
  }
  OnTyping(this);
}

void TpxTextBox::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  const int32_t OldCaret = FCaretPosition;
  const std::u16string& T = GetText();
  switch (Key) {
    case VkBack:
    case VkDelete:
      if (!FReadOnly) {
        if (SelLengthAbs() > 0) {
          if (ExactlyShift(Shift, ssShift))
            CutToClipboard();
          else
            DeleteSelection();
        } else if (!T.empty()) {
          std::u16string New = T;
          const auto Length = static_cast<int32_t>(T.size());
          // A surrogate pair goes as one character.
          if (Key == VkDelete && FCaretPosition < Length) {
            const size_t N = SplitsPair(T, static_cast<size_t>(FCaretPosition) + 1) ? 2 : 1;
            New.erase(static_cast<size_t>(FCaretPosition), N);
          } else if (Key == VkBack && FCaretPosition > 0) {
            const int32_t N = SplitsPair(T, static_cast<size_t>(FCaretPosition) - 1) ? 2 : 1;
            New.erase(static_cast<size_t>(FCaretPosition - N), static_cast<size_t>(N));
            FCaretPosition -= N;
          }
          SetText(New);
        }
      }
      OnTyping(this);
      break;
    case VkReturn: Change(); break;
    case VkEnd: SetCaretPosition(static_cast<int32_t>(GetText().size())); break;
    case VkHome: SetCaretPosition(0); break;
    case VkLeft: {
      int32_t I = Shift.Contains(ssCtrl) ? WordLeft(FCaretPosition) : FCaretPosition - 1;
      if (SplitsPair(GetText(), static_cast<size_t>(std::max(I, 0)))) --I;
      SetCaretPosition(I);
      break;
    }
    case VkRight: SetCaretPosition(Shift.Contains(ssCtrl) ? WordRight(FCaretPosition) : FCaretPosition + 1); break;
    case VkInsert:
      if (ExactlyShift(Shift, ssCtrl)) {
        CopyToClipboard();
      } else if (ExactlyShift(Shift, ssShift)) {
        PasteFromClipboard();
        OnTyping(this);
      }
      break;
    default: break;
  }
  if (ExactlyShift(Shift, ssCtrl)) {
    switch (KeyChar) {
      case u'C': case u'c': CopyToClipboard(); KeyChar = 0; break;
      case u'V': case u'v':
        PasteFromClipboard();
        OnTyping(this);
        KeyChar = 0;
        break;
      case u'X': case u'x': CutToClipboard(); KeyChar = 0; break;
      case u'Z': case u'z': KeyChar = 0; break;
      default: break;
    }
  }
  if (Key == VkEnd || Key == VkHome || Key == VkLeft || Key == VkRight) {
    if (Shift.Contains(ssShift)) {
      FSelStart = FCaretPosition;
      FSelLength += OldCaret - FCaretPosition;
    } else {
      FSelLength = 0;
    }
    RepaintObject(this);
  }
  if (KeyChar > 31 && !FReadOnly) {
    TypeChar(KeyChar);
    KeyChar = 0;
  }
  SetCaretPosition(FCaretPosition);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TpxTextBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FMouseSelecting = true;
  SetCaretPosition(PointToCaret(X));
  SetSelLength(0);
}

void TpxTextBox::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!FMouseSelecting) return;
  const int32_t I = PointToCaret(X);
  const int32_t OldCaret = FCaretPosition;
  float Right = GetContentRect().Right;
  if (TpxVisualObject* C = VisualPart(FindResource("content"))) Right += C->Position()->X();
  // Beyond the right edge every move scrolls on by one character.
  SetCaretPosition(X > Right ? I + 1 : I);
  FSelStart = FCaretPosition;
  FSelLength += OldCaret - FCaretPosition;
}

void TpxTextBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FMouseSelecting = false;
}

// ---------------------------------------------------------------------------------------------
// Focus, menu and painting

void TpxTextBox::EnterFocus() {
  inherited::EnterFocus();
  SelectAll();
  FModified = false;
}

void TpxTextBox::KillFocus() {
  inherited::KillFocus();
  FPendingHighSurrogate = 0;
  Change();
}

void TpxTextBox::CreatePopupMenu() {
  FEditMenu = CreateEditMenu(this, TPopupMenu::StaticClass(),
                             {{"Cut", [this] { CutToClipboard(); }},
                              {"Copy", [this] { CopyToClipboard(); }},
                              {"Paste", [this] { PasteFromClipboard(); }},
                              {"Delete", [this] { DeleteSelection(); }},
                              {"Select All", [this] { SelectAll(); }}});
}

void TpxTextBox::UpdatePopupMenu() {
  const bool Selected = !SelText().empty();
  UpdateEditMenu(FEditMenu, {false, Selected && !FReadOnly, Selected, !HostClipboardText().empty() && !FReadOnly,
                             Selected && !FReadOnly, SelText() != GetText()});
}

void TpxTextBox::ContextMenu(const TpxPoint& P) {
  if (!ShowsOwnMenu(this)) {
    inherited::ContextMenu(P);
    return;
  }
  UpdatePopupMenu();
  PopupEditMenu(FEditMenu, this, P);
}

void TpxTextBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  if (auto* Content = As<TpxContent>(FindResource("content")))
    Content->OnPaint = [this](TObject* Sender, TpxCanvas* Canvas, const TpxRect& R) { ContentPaint(Sender, Canvas, R); };
}

void TpxTextBox::ContentPaint(TObject*, TpxCanvas* Canvas, const TpxRect& ARect) {
  const TpxEditTextScope Scope(Canvas, Font());
  Canvas->Fill()->Assign(FontFill());
  const float Opacity = GetAbsoluteOpacity();
  const std::u16string& T = GetText();
  const float Left = CaretToX(FFirstVisibleChar - 1);
  if (FPassword) {
    const float PW = PasswordCharWidth();
    const float Side = PW - 1;
    TpxRect R{Left, ARect.Top + (RectHeight(ARect) - Side) / 2, Left + Side, 0};
    R.Bottom = R.Top + Side;
    for (size_t I = static_cast<size_t>(FFirstVisibleChar - 1); I < T.size() && R.Left <= ARect.Right; ++I) {
      if (SplitsPair(T, I)) continue;
      Canvas->FillEllipse(R, Opacity);
      R.Left += PW;
      R.Right += PW;
    }
  } else {
    const float LineH = Canvas->TextHeight(u"Pq");
    DrawTextRun(Canvas, FCharWidths, T, static_cast<size_t>(FFirstVisibleChar - 1), T.size(), Left,
                ARect.Top + (RectHeight(ARect) - LineH) / 2, LineH, ARect.Right, ARect, Opacity);
  }
  if (!IsFocused()) return;
  if (SelLengthAbs() > 0) {
    Canvas->Fill()->SetStyle(pnBrushSolid);
    Canvas->Fill()->SetSolidColor(TpxColor(SelectionColor));
    Canvas->FillRect(SelectionRect(), 2, 2, AllCorners, Opacity, pnCornerRound);
  } else if (!FCaretHidden) {
    Canvas->Fill()->Assign(FontFill());
    Canvas->Fill()->SetStyle(pnBrushSolid);
    const float X = CaretToX(FCaretPosition);
    Canvas->FillRect(TpxRect{X, ARect.Top + 1, X + 2, ARect.Bottom - 1}, 0, 0, AllCorners, Opacity, pnCornerRound);
  }
}

// ---------------------------------------------------------------------------------------------
// TpxNumberBox

void TpxNumberBox::Publish(TPublisher<TpxNumberBox>& c) {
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
  if (V > FMax) V = FMax;
  if (V < FMin) V = FMin;
  return V;
}

std::u16string TpxNumberBox::ValueText() const {
  if (FValueType == pnValueFloat && std::trunc(FValue) != FValue) return Utf8ToUtf16(SingleToStr(FValue));
  return Utf8ToUtf16(IntToStr(Trunc64(FValue)));
}

void TpxNumberBox::SetValue(float V) {
  if (V == FValue || !std::isfinite(V)) return;
  FValue = Clamp(V);
  StoreText(ValueText());
  SetSelLength(0);
  RepaintObject(this);
}

void TpxNumberBox::SetMin(float V) {
  if (std::isfinite(V)) FMin = V;
}

void TpxNumberBox::SetMax(float V) {
  if (std::isfinite(V)) FMax = V;
}

void TpxNumberBox::Loaded() {
  inherited::Loaded();
  StoreText(ValueText());
}

TVariant TpxNumberBox::GetData() { return TVariant(static_cast<double>(FValue)); }

void TpxNumberBox::SetData(const TVariant& Value) { SetValue(static_cast<float>(Value.AsFloat())); }

void TpxNumberBox::Change() {
  double D = 0;
  const std::string S = Utf16ToUtf8(GetText());
  // Only a finite number counts; within a single's range.
  if (TryStrToFloat(S, D) && std::isfinite(D) && std::isfinite(static_cast<float>(D)))
    FValue = Clamp(static_cast<float>(D));
  StoreText(ValueText());
  RepaintObject(this);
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
  if (std::fabs(Y - FDownPos.Y) > std::fabs(X - FDownPos.X)) {
    V += Y < FDownPos.Y ? FVertIncrement : -FVertIncrement;
    FDragVertical = true;
  } else {
    V += X > FDownPos.X ? FHorzIncrement : -FHorzIncrement;
    FDragVertical = false;
  }
  SetValue(V);
  FModified = true;
  FDownPos = TpxPoint{X, Y};
}

void TpxNumberBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  Change();
  RepaintObject(this);
}

void TpxNumberBox::PaintChildren() {
  const bool OldHidden = FCaretHidden;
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
  if (FDragVertical)
    R.Left = R.Right - 5;
  else
    R.Top = R.Bottom - 5;
  Canvas->FillRect(R, 1, 1, AllCorners, GetAbsoluteOpacity(), pnCornerRound);
}
