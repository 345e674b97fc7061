/*
 * Implements the line editor's rules on top of the hooks the control supplies. Geometry sums
 * per-character widths from the first visible character. The caret, the signed selection and the
 * scroll are kept in step through SetCaretPosition, which clamps, scrolls and repaints. Each edit
 * builds a changed copy of the text and hands it to EditSetText. LineKeyDown handles the key, then
 * extends or drops the selection for the movement keys and finally reapplies the caret. Surrogate
 * pairs are kept whole by SplitsPair checks and by a high half held in TypeChar until its low half
 * arrives.
 */
#include "controls2d/line_editor.h"

#include <algorithm>

#include "controls2d/control_helpers.h"
#include "controls2d/text_editing.h"
#include "host/menus.h"
#include "host/sysutils.h"

void TLineEditor::SetPassword(bool Value) {
  if (FPassword == Value) return;
  FPassword = Value;
  EditRepaint();
}

// ---------------------------------------------------------------------------------------------
// Geometry

float TLineEditor::CharsWidth(int32_t From, int32_t Count) {
  const std::u16string& T = EditText();
  const auto Length = static_cast<int32_t>(T.size());
  // Out-of-range arguments are cut to the text: with a length of 5, From 3 and Count 10 measure 2
  // characters.
  From = std::clamp(From, 0, Length);
  Count = std::clamp(Count, 0, Length - From);
  if (FPassword) return EditPasswordWidth() * static_cast<float>(Count);
  float W = 0;
  for (int32_t I = From; I < From + Count; ++I) W += EditCharWidth(static_cast<size_t>(I));
  return W;
}

float TLineEditor::VisibleOffset(int32_t Index) {
  if (Index <= 0) return 0;
  const auto Length = static_cast<int32_t>(EditText().size());
  // FFirstVisibleChar is 1-based, so it minus 1 is the first visible index. With the first visible
  // at 3 and Index 5 this measures CharsWidth(2, 3). An Index left of the view gives a negative
  // Count, which is clamped to 0.
  return CharsWidth(FFirstVisibleChar - 1, std::min(Index, Length) - FFirstVisibleChar + 1);
}

int32_t TLineEditor::CaretAt(float X) {
  const std::u16string& T = EditText();
  // Boundaries are counted from the one before the first visible character; an empty text returns
  // that boundary.
  int32_t I = FFirstVisibleChar - 1;
  if (T.empty()) return I;
  const auto Length = static_cast<int32_t>(T.size());
  if (FPassword) {
    const float PW = EditPasswordWidth();
    // Truncation gives the boundary at or left of X: with PW = 8, X = 20 and I = 0 the result is
    // 2.
    return std::clamp(I + (PW > 0 ? Trunc(X / PW) : 0), 0, Length);
  }
  float A = 0;
  while (I < Length) {
    const float W = EditCharWidth(static_cast<size_t>(I));
    // With a first character 10 wide, X = 7 passes its middle (5), so the caret goes after it; X =
    // 3 stops before it.
    if (A + W / 2 < X && A + W > X) {
      ++I;
      break;
    }
    if (A + W > X) break;
    A += W;
    ++I;
  }
  // A boundary inside a pair moves forward past the low half.
  return SplitsPair(T, static_cast<size_t>(I)) ? I + 1 : I;
}

void TLineEditor::ScrollToCaret() {
  // If the caret lies right of the first visible boundary, the view is fitted backwards from it;
  // otherwise the caret's character becomes the first visible one, so caret 0 gives 1.
  if (FFirstVisibleChar < FCaretPosition + 1) {
    // The first character from which the text up to the caret fits, found from the caret backwards.
    const float View = EditViewWidth();
    const std::u16string& T = EditText();
    float Sum = 0;
    int32_t K = FCaretPosition;
    while (K >= FFirstVisibleChar) {
      // K - 1 is the character just left of boundary K.
      const float W = FPassword ? EditPasswordWidth() : EditCharWidth(static_cast<size_t>(K - 1));
      if (Sum + W > View) break;
      Sum += W;
      --K;
    }
    FFirstVisibleChar = std::min(K + 1, std::max(static_cast<int32_t>(T.size()), 1));
    // The view never starts on the low half of a pair.
    if (SplitsPair(T, static_cast<size_t>(FFirstVisibleChar - 1))) ++FFirstVisibleChar;
  } else {
    FFirstVisibleChar = std::max(FCaretPosition, 1);
  }
  EditRepaint();
}

// ---------------------------------------------------------------------------------------------
// Selection and caret

int32_t TLineEditor::Clamped(int32_t Index) const {
  const std::u16string& T = EditText();
  Index = std::clamp(Index, 0, static_cast<int32_t>(T.size()));
  return SplitsPair(T, static_cast<size_t>(Index)) ? Index + 1 : Index;
}

void TLineEditor::TextReplaced() {
  const auto Length = static_cast<int32_t>(EditText().size());
  FCaretPosition = std::min(FCaretPosition, Length);
  FSelStart = std::clamp(FSelStart, 0, Length);
  // The far end is kept inside the text: with a length of 4, SelStart 2 and SelLength 5, the
  // length becomes 2.
  FSelLength = std::clamp(FSelStart + FSelLength, 0, Length) - FSelStart;
  if (FFirstVisibleChar > std::max(Length, 1)) {
    FFirstVisibleChar = 1;
    ScrollToCaret();
  }
}

int32_t TLineEditor::SelStartIndex() const {
  // A negative length runs left from SelStart: SelStart 5 with SelLength -3 starts at 2.
  if (FSelLength > 0) return FSelStart;
  if (FSelLength < 0) return FSelStart + FSelLength;
  return FCaretPosition;
}

std::u16string TLineEditor::SelText() const {
  const std::u16string& T = EditText();
  const auto Start = static_cast<size_t>(std::clamp(SelStartIndex(), 0, static_cast<int32_t>(T.size())));
  return T.substr(Start, static_cast<size_t>(SelLengthAbs()));
}

void TLineEditor::SetSelLength(int32_t Value) {
  if (FSelLength == Value) return;
  FSelLength = Value;
  EditRepaint();
}

void TLineEditor::SetSelStart(int32_t Value) {
  if (FSelStart == Value) return;
  // With the length zeroed first, SetCaretPosition resets FSelStart to the clamped caret,
  // overriding the raw Value set just before it.
  SetSelLength(0);
  FSelStart = Value;
  SetCaretPosition(Value);
  EditRepaint();
}

void TLineEditor::SetCaretPosition(int32_t Value) {
  FCaretPosition = Clamped(Value);
  ScrollToCaret();
  if (FSelLength == 0) FSelStart = FCaretPosition;
  EditRepaint();
}

void TLineEditor::SelectAll() {
  const auto Length = static_cast<int32_t>(EditText().size());
  SetCaretPosition(Length);
  SetSelStart(0);
  SetSelLength(Length);
  EditRepaint();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TLineEditor::InsertText(const std::u16string& S) {
  if (FReadOnly) return;
  std::u16string T = EditText();
  const int32_t Start = std::clamp(SelStartIndex(), 0, static_cast<int32_t>(T.size()));
  T.erase(static_cast<size_t>(Start), static_cast<size_t>(SelLengthAbs()));
  T.insert(static_cast<size_t>(Start), S);
  EditSetText(T);
  // The caret lands after the inserted text: in "abcd", replacing a selection from 1 to 3 with
  // "XY" gives "aXYd" with the caret at 3.
  SetCaretPosition(Start + static_cast<int32_t>(S.size()));
  SetSelLength(0);
}

void TLineEditor::DeleteSelection() {
  if (FReadOnly) return;
  std::u16string T = EditText();
  const int32_t Start = std::clamp(SelStartIndex(), 0, static_cast<int32_t>(T.size()));
  T.erase(static_cast<size_t>(Start), static_cast<size_t>(SelLengthAbs()));
  SetCaretPosition(Start);
  EditSetText(T);
  SetSelLength(0);
}

void TLineEditor::CopyToClipboard() {
  const std::u16string S = SelText();
  // An empty selection leaves the clipboard as it was.
  if (!S.empty()) SetHostClipboardText(ToClipboardLineEnds(S));
}

void TLineEditor::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection();
}

void TLineEditor::PasteFromClipboard() {
  if (FReadOnly) return;
  const std::u16string T = ToSingleLine(HostClipboardText());
  // Reading the clipboard may run the message loop, so EditGoing is checked after the read and
  // before the text is touched.
  if (!EditGoing()) InsertText(T);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TLineEditor::TypeChar(char16_t C) {
  // A character beyond the basic plane arrives as its two halves, one after the other.
  if (IsHighSurrogate(C)) {
    // Nothing is inserted until the low half arrives.
    FPendingHighSurrogate = C;
    return;
  }
  if (IsLowSurrogate(C)) {
    // A low half with no high half waiting is dropped.
    if (FPendingHighSurrogate) InsertText(std::u16string{FPendingHighSurrogate, C});
    FPendingHighSurrogate = 0;
  } else {
    // Any other character discards a waiting high half.
    FPendingHighSurrogate = 0;
    InsertText(std::u16string(1, C));
  }
  Typing();
}

void TLineEditor::EraseAtCaret(bool Back) {
  std::u16string T = EditText();
  const auto Length = static_cast<int32_t>(T.size());
  // A surrogate pair goes as one character.
  if (!Back && FCaretPosition < Length) {
    // Forward delete takes two units when the boundary after the next unit splits a pair; the
    // caret stays put.
    const size_t N = SplitsPair(T, static_cast<size_t>(FCaretPosition) + 1) ? 2 : 1;
    T.erase(static_cast<size_t>(FCaretPosition), N);
  } else if (Back && FCaretPosition > 0) {
    const int32_t N = SplitsPair(T, static_cast<size_t>(FCaretPosition) - 1) ? 2 : 1;
    T.erase(static_cast<size_t>(FCaretPosition - N), static_cast<size_t>(N));
    // Backspace moves the caret left by the units removed.
    FCaretPosition -= N;
  }
  EditSetText(T);
}

void TLineEditor::LineKeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  const int32_t OldCaret = FCaretPosition;
  switch (Key) {
    case VkBack:
    case VkDelete:
      // With no selection and an editable text, the keys erase one character at the caret.
      if (!FReadOnly && SelLengthAbs() == 0) {
        EraseAtCaret(Key == VkBack);
        Typing();
        break;
      }
      if (!FReadOnly) {
        if (ExactlyShift(Shift, ssShift))
          CutToClipboard();
        else
          DeleteSelection();
      }
      if (FTypingOnAnyErase) Typing();
      break;
    case VkReturn: Change(); break;
    case VkEnd: SetCaretPosition(static_cast<int32_t>(EditText().size())); break;
    case VkHome: SetCaretPosition(0); break;
    case VkLeft: {
      int32_t I = Shift.Contains(ssCtrl) ? WordLeftIn(EditText(), FCaretPosition) : FCaretPosition - 1;
      // Moving left past a low half steps onto the pair's start.
      if (SplitsPair(EditText(), static_cast<size_t>(std::max(I, 0)))) --I;
      SetCaretPosition(I);
      break;
    }
    case VkRight:
      SetCaretPosition(Shift.Contains(ssCtrl) ? WordRightIn(EditText(), FCaretPosition) : FCaretPosition + 1);
      break;
    case VkInsert:
      if (ExactlyShift(Shift, ssCtrl)) {
        CopyToClipboard();
      } else if (ExactlyShift(Shift, ssShift)) {
        PasteFromClipboard();
        Typing();
      }
      break;
    default: break;
  }
  // Ctrl shortcuts clear KeyChar, so the character is not typed further down; Ctrl+Z is consumed
  // and nothing else.
  if (ExactlyShift(Shift, ssCtrl)) {
    switch (KeyChar) {
      case u'C': case u'c': CopyToClipboard(); KeyChar = 0; break;
      case u'V': case u'v':
        PasteFromClipboard();
        Typing();
        KeyChar = 0;
        break;
      case u'X': case u'x': CutToClipboard(); KeyChar = 0; break;
      case u'Z': case u'z': KeyChar = 0; break;
      default: break;
    }
  }
  // Shift extends from the old caret: with the caret at 5 and no selection, Shift+Left gives caret
  // 4, SelStart 4 and SelLength 1; a second press gives 3 and 2.
  if (Key == VkEnd || Key == VkHome || Key == VkLeft || Key == VkRight) {
    if (Shift.Contains(ssShift)) {
      FSelStart = FCaretPosition;
      FSelLength += OldCaret - FCaretPosition;
    } else {
      FSelLength = 0;
    }
    EditRepaint();
  }
  // Only characters above 31 are typed; control characters are not inserted.
  if (KeyChar > 31 && !FReadOnly) {
    TypeChar(KeyChar);
    KeyChar = 0;
  }
  // Reapplied last so the view follows the caret and, with no selection, SelStart matches it.
  SetCaretPosition(FCaretPosition);
}

// ---------------------------------------------------------------------------------------------
// Mouse and focus

void TLineEditor::LineMouseDown(TMouseButton Button, int32_t Caret) {
  if (Button != mbLeft) return;
  FSelecting = true;
  SetCaretPosition(Caret);
  SetSelLength(0);
}

void TLineEditor::LineMouseMove(int32_t Caret, bool PastRight) {
  if (!FSelecting) return;
  const int32_t OldCaret = FCaretPosition;
  // Past the right edge each move goes one character further, which scrolls the view on.
  SetCaretPosition(PastRight ? Caret + 1 : Caret);
  FSelStart = FCaretPosition;
  FSelLength += OldCaret - FCaretPosition;
}

void TLineEditor::LineEnterFocus() {
  SelectAll();
  // Cleared after SelectAll, so the editor counts as unmodified when the focus starts.
  FModified = false;
}

void TLineEditor::LineKillFocus() {
  FPendingHighSurrogate = 0;
  Change();
}

// ---------------------------------------------------------------------------------------------
// Edit menu

TPopupMenu* TLineEditor::CreateLineMenu(TComponent* Owner, const TClassInfo& MenuClass) {
  return CreateEditMenu(Owner, MenuClass,
                        {{"Cut", [this] { CutToClipboard(); }},
                         {"Copy", [this] { CopyToClipboard(); }},
                         {"Paste", [this] { PasteFromClipboard(); }},
                         {"Delete", [this] { DeleteSelection(); }},
                         {"Select All", [this] { SelectAll(); }}});
}

void TLineEditor::UpdateLineMenu(TPopupMenu* Menu) {
  const std::u16string Selected = SelText();
  const bool Any = !Selected.empty();
  // The last flag is false once the whole text is selected, including an empty text with nothing
  // selected.
  UpdateEditMenu(Menu, {false, Any && !FReadOnly, Any, !HostClipboardText().empty() && !FReadOnly,
                        Any && !FReadOnly, Selected != EditText()});
}
