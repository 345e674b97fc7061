// The memo's text model and its editing: positions and the line table, the two edit primitives, the
// selection, keys and mouse, and the Lines view.
#include "controls2d/memo.h"

#include <algorithm>
#include <limits>

#include "controls2d/control_helpers.h"
#include "engine2d/scene_intf.h"
#include "host/utf.h"

namespace {

// Keeps every index a 32-bit value.
constexpr size_t MaxTextLength = std::numeric_limits<int32_t>::max() - 16;

// Only the ASCII letters are mapped, by the fixed distance of 32 between the cases ('a' 0x61
// becomes 'A' 0x41); every other unit, accented letters and surrogate halves included, passes
// through unchanged.
char16_t MapCase(char16_t C, TEditCharCase Case) {
  if (Case == ecUpperCase && C >= u'a' && C <= u'z') return static_cast<char16_t>(C - 32);
  if (Case == ecLowerCase && C >= u'A' && C <= u'Z') return static_cast<char16_t>(C + 32);
  return C;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxMemoLines

std::u16string TpxMemoLines::Get(int Index) const { return FMemo ? FMemo->GetLine(Index) : std::u16string(); }
// A list with no memo attached reports no lines, returns empty strings, and ignores edits.
int TpxMemoLines::GetCount() const { return FMemo ? FMemo->LinesCount() : 0; }
void TpxMemoLines::Insert(int Index, const std::u16string& S) {
  if (FMemo) FMemo->InsertLine(Index, S);
}
void TpxMemoLines::Delete(int Index) {
  if (FMemo) FMemo->DeleteLine(Index);
}
void TpxMemoLines::Clear() {
  if (FMemo) FMemo->SetText(u"");
}

// The inherited SetTextStr does the splitting and feeds each line to Collect.Insert. Collect joins
// the lines into one string, and the memo receives it in a single SetAllLines call.
void TpxMemoLines::SetTextStr(const std::u16string& Value) {
  if (!FMemo) return;
  // The lines as the list splits them, joined as Add would join them one by one.
  struct TCollect : TpxWideStrings {
    std::u16string Joined;
    int Count = 0;
    std::u16string Get(int) const override { return {}; }
    // Count serves as the list's size for the splitting code and as the first-line test in Insert.
    int GetCount() const override { return Count; }
    void Insert(int, const std::u16string& S) override {
      // The break goes before every line but the first, so the lines "a" and "b" join to "a\r\nb"
      // with no trailing break.
      if (Count++ > 0) Joined += u"\r\n";
      Joined += S;
    }
  } Collect;
  Collect.SetTextStr(Value);
  FMemo->SetAllLines(std::move(Collect.Joined));
}

// ---------------------------------------------------------------------------------------------
// Construction and properties

void TpxMemo::Publish(TPublisher<TpxMemo>& c) {
  c.Republish("Cursor").Default(crIBeam);
  c.Enum("TextAlignment", &TpxMemo::TextAlignment, &TpxMemo::SetTextAlignment).Default(taLeftJustify);
  c.Bool("AutoSelect", &TpxMemo::AutoSelect, &TpxMemo::SetAutoSelect).Default(true);
  c.Enum("CharCase", &TpxMemo::CharCase, &TpxMemo::SetCharCase).Default(ecNormal);
  c.Bool("HideSelection", &TpxMemo::HideSelection, &TpxMemo::SetHideSelection).Default(true);
  // Lines is not streamed; Text, published below, carries the same characters.
  c.Object("Lines", &TpxMemo::Lines, &TpxMemo::SetLines).Stored(false);
  c.Int("MaxLength", &TpxMemo::MaxLength, &TpxMemo::SetMaxLength).Default(0);
  // A character property streams as a one-character text; #0 as nothing.
  c.String(
      "PasswordChar",
      [](const TpxMemo* M) { return M->PasswordChar() ? Utf16ToUtf8(std::u16string(1, M->PasswordChar())) : std::string(); },
      [](TpxMemo* M, const std::string& V) {
        const std::u16string W = Utf8ToUtf16(V);
        // Only the first UTF-16 unit of the streamed text is kept. An empty text gives 0, which
        // turns the password character off.
        M->SetPasswordChar(W.empty() ? 0 : W[0]);
      });
  c.Bool("ReadOnly", &TpxMemo::ReadOnly, &TpxMemo::SetReadOnly).Default(false);
  c.Enum("ScrollBars", &TpxMemo::ScrollBars, &TpxMemo::SetScrollBars).Default(ssNone);
  c.Event("OnChange", &TpxMemo::OnChange);
  c.Bool("WordWrap", &TpxMemo::WordWrap, &TpxMemo::SetWordWrap).NoDefault();
  c.WString("Text", &TpxMemo::GetText, &TpxMemo::SetText);
  c.Object("Font", &TpxMemo::Font, &TpxMemo::SetFont);
  c.Object("FontFill", &TpxMemo::FontFill, &TpxMemo::SetFontFill);
}

TpxMemo::TpxMemo(TComponent* AOwner) : TpxTextControl(AOwner) {
  // The lines view gets a back-pointer to the memo and keeps no text of its own.
  FLines.reset(Create<TpxMemoLines>());
  FLines->FMemo = this;
  SetCanFocused(true);
  SetCursor(crIBeam);
  FActionStack = std::make_unique<TEdtActionStack>(this);
  FAutoCapture = true;
  SetWidth(100);
}

// The menu comes from a virtual operation: made once the object is complete.
void TpxMemo::AfterConstruction() {
  inherited::AfterConstruction();
  CreatePopupMenu();
}

// The action stack holds this memo, so it is destroyed here in the body, before any member or base
// part of the memo is torn down.
TpxMemo::~TpxMemo() { FActionStack.reset(); }

void TpxMemo::SetTextAlignment(TAlignment Value) {
  if (FTextAlignment == Value) return;
  FTextAlignment = Value;
  RepaintObject(this);
}

void TpxMemo::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  RepaintObject(this);
}

void TpxMemo::SetPasswordChar(char16_t Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  RepaintObject(this);
  // A new password character changes what is painted, so the caret is placed again, without
  // scrolling.
  UpdateCaretPos(false);
}

// While loading, and in a design-time scene, the text can be set even on a read-only memo.
bool TpxMemo::TextEditable() const { return !FReadOnly || IsLoading() || (FScene && FScene->GetDesignTime()); }

// Accepts any text by default. InsertText and DeleteText call it after changing the string and
// undo their change when it returns false.
bool TpxMemo::ValidText(const std::u16string&) { return true; }

void TpxMemo::DoChange() { OnChange(this); }

// The string is taken by value so its units can be mapped in place and returned.
std::u16string TpxMemo::ApplyCharCase(std::u16string Value) const {
  if (FCharCase != ecNormal)
    for (char16_t& C : Value) C = MapCase(C, FCharCase);
  return Value;
}

void TpxMemo::SetText(const std::u16string& Value) {
  if (!TextEditable() || !ValidText(Value)) return;
  // Only the hard size limit applies here; FMaxLength is enforced by InsertText alone. The text is
  // cut before case mapping, which never changes the length.
  std::u16string New = ApplyCharCase(Value.size() > MaxTextLength ? Value.substr(0, MaxTextLength) : Value);
  // When SplitsPair reports the cut end as falling inside a pair, the last unit is dropped rather
  // than kept as a lone half.
  if (SplitsPair(New, New.size())) New.pop_back();
  // This is computed before the inherited SetText replaces the text, so it compares against the
  // old text.
  const bool Changed = New != GetText();
  inherited::SetText(New);
  // The records refer to places in the text that is gone.
  if (Changed && !FReplaying) FActionStack->Clear();
  // The whole line table is rebuilt, because the old starts index text that no longer exists.
  RebuildLines();
  RepaintObject(this);
  UpdateScrollBars();
  // OnChange fires only when the text actually differs, so setting the same text twice raises it
  // once.
  if (Changed) DoChange();
}

void TpxMemo::SetAllLines(std::u16string Text) {
  SetText(Text);
  // The caret is moved on by the full text length from wherever it stood. MovePos clamps at the
  // end, so the caret always lands at the text end.
  if (!IsLoading()) MoveCaretBy(static_cast<int32_t>(GetText().size()));
}

void TpxMemo::TextEdited() {
  // Only the lines that UpdateLinesBegs recorded in FEditedFirst..FEditedLast are repainted, not
  // the whole memo.
  LookChanged();
  RepaintLines(FEditedFirst, FEditedLast);
  UpdateScrollBars();
  DoChange();
}

// ---------------------------------------------------------------------------------------------
// The text model

int32_t TpxMemo::LinesCount() const { return GetText().empty() ? 0 : static_cast<int32_t>(FLinesBegs.size()); }

void TpxMemo::LineRange(int32_t Index, int32_t& Start, int32_t& Length) const {
  const int32_t N = LinesCount();
  if (N == 0) {
    Start = 1;
    Length = 0;
  } else if (Index < 0 || Index >= N) {
    Start = 0;
    Length = 0;
  } else {
    const auto I = static_cast<size_t>(Index);
    Start = FLinesBegs[I];
    Length = Index + 1 < N ? FLinesBegs[I + 1] - Start : static_cast<int32_t>(GetText().size()) - Start + 1;
  }
}

std::u16string TpxMemo::RawLine(int32_t Index) const {
  int32_t Start, Length;
  LineRange(Index, Start, Length);
  if (Length <= 0) return {};
  // Start is 1-based, hence the -1 to reach the string's index.
  return GetText().substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Length));
}

int32_t TpxMemo::LineTextLength(int32_t Line) const {
  int32_t Start, Length;
  LineRange(Line, Start, Length);
  if (Length <= 0) return 0;
  // The break is CR LF or a lone CR; a lone LF is a character like any other.
  const std::u16string& T = GetText();
  // Last is the 0-based index of the raw line's final unit. For "ab\r\n" that is 3, the LF; the CR
  // before it makes the text length 4 - 2 = 2. A line that ends by wrapping ends with an ordinary
  // character and keeps its full Length.
  const auto Last = static_cast<size_t>(Start - 1 + Length - 1);
  if (T[Last] == u'\r') return Length - 1;
  if (T[Last] == u'\n' && Length >= 2 && T[Last - 1] == u'\r') return Length - 2;
  return Length;
}

std::u16string TpxMemo::GetLine(int32_t Index) const {
  int32_t Start, Length;
  LineRange(Index, Start, Length);
  if (Length <= 0) return {};
  return GetText().substr(static_cast<size_t>(Start - 1), static_cast<size_t>(LineTextLength(Index)));
}

float TpxMemo::LineWidth(int32_t Index) const {
  // An index the width table does not yet cover reads as width 0.
  if (Index < 0 || Index >= LinesCount() || static_cast<size_t>(Index) >= FLineWidths.size()) return 0;
  return FLineWidths[static_cast<size_t>(Index)];
}

int32_t TpxMemo::TextIndex(TpxTextPos Pos) const {
  const int32_t N = LinesCount();
  if (N == 0) return 0;
  const int32_t L = std::clamp(Pos.Line, 0, N - 1);
  int32_t Start, Length;
  LineRange(L, Start, Length);
  return Start + std::clamp(Pos.Column, 0, Length) - 1;
}

TpxTextPos TpxMemo::TextIndexToPos(int32_t Index) const {
  if (LinesCount() == 0) return {};
  // The last line that starts at or before the index.
  auto It = std::upper_bound(FLinesBegs.begin(), FLinesBegs.end(), Index + 1);
  const auto L = static_cast<int32_t>(std::max<ptrdiff_t>(It - FLinesBegs.begin() - 1, 0));
  return TpxTextPos{L, Index - FLinesBegs[static_cast<size_t>(L)] + 1};
}

TpxTextPos TpxMemo::MovePos(TpxTextPos Pos, int32_t Count) const {
  const std::u16string& T = GetText();
  const int32_t N = LinesCount();
  if (N == 0) return {};
  // A count of 14 or more jumps through the text index instead of stepping, and is clamped to the
  // text size. The landing is then pushed past the LF of a CR LF pair and, when SplitsPair reports
  // a pair, past its second half.
  if (Count >= 14) {
    auto I = static_cast<size_t>(std::min<int64_t>(int64_t(TextIndex(Pos)) + Count, int64_t(T.size())));
    if (I > 0 && I < T.size() && T[I] == u'\n' && T[I - 1] == u'\r') ++I;
    if (SplitsPair(T, I)) ++I;
    return TextIndexToPos(static_cast<int32_t>(I));
  }
  Pos.Line = std::clamp(Pos.Line, 0, N - 1);
  int32_t Start, Length;
  LineRange(Pos.Line, Start, Length);
  Pos.Column = std::clamp(Pos.Column, 0, Length);
  // Reads the unit at a column of the current line; Start is 1-based, so Start - 1 is its 0-based
  // first index.
  auto At = [&](int32_t Column) { return T[static_cast<size_t>(Start - 1) + static_cast<size_t>(Column)]; };
  auto InPair = [&](int32_t Column) { return Column > 0 && IsLowSurrogate(At(Column)) && IsHighSurrogate(At(Column - 1)); };
  // A CR LF pair or a surrogate pair stepped over counts two.
  if (Count < 0) {
    for (; Count < 0; ++Count) {
      if (Pos.Column > 0) {
        --Pos.Column;
      } else if (Pos.Line > 0) {
        --Pos.Line;
        LineRange(Pos.Line, Start, Length);
        // Before the line's break, or before its last character when it ends by wrapping.
        const int32_t TextLength = LineTextLength(Pos.Line);
        // A wrapped line has no break, and its column Length is the same text index as column 0 of
        // the next line. Stepping back therefore stops one unit earlier, at Length - 1.
        Pos.Column = std::max(TextLength < Length ? TextLength : Length - 1, 0);
      } else {
        break;
      }
      // Landing on the low half of a surrogate pair takes one more step back. The ++Count makes
      // the pair consume two of the steps asked for.
      if (InPair(Pos.Column)) {
        --Pos.Column;
        ++Count;
      }
    }
    return Pos;
  }
  for (; Count > 0; --Count) {
    ++Pos.Column;
    // Landing between CR and LF, or between the halves of a pair, takes one more unit forward and
    // consumes one more step.
    if (Pos.Column < Length && ((At(Pos.Column) == u'\n' && At(Pos.Column - 1) == u'\r') || InPair(Pos.Column))) {
      ++Pos.Column;
      --Count;
    }
    // Reaching the raw length moves the position to column 0 of the next line. On the last line it
    // stays at the text end and the remaining count is dropped.
    if (Pos.Column >= Length) {
      if (Pos.Line + 1 >= N) {
        Pos.Column = Length;
        break;
      }
      ++Pos.Line;
      Pos.Column = 0;
      LineRange(Pos.Line, Start, Length);
    }
  }
  return Pos;
}

void TpxMemo::ParagraphEnd(TpxTextPos Pos, int32_t& LastLine, int32_t& End) const {
  const int32_t N = LinesCount();
  LastLine = std::max(Pos.Line, 0);
  if (N == 0 || LastLine >= N) {
    End = 0;
    return;
  }
  // A line whose text length equals its raw length has no break, so it ends by wrapping and the
  // paragraph continues on the next line.
  while (LastLine + 1 < N && LineTextLength(LastLine) == [&] {
           int32_t S, L;
           LineRange(LastLine, S, L);
           return L;
         }())
    ++LastLine;
  // For a last line that starts at 5 with 2 characters of text, End is 5 + 2 - 1 = 6, the 1-based
  // index of its last character.
  End = FLinesBegs[static_cast<size_t>(LastLine)] + LineTextLength(LastLine) - 1;
}

TpxTextPos TpxMemo::SnapPos(TpxTextPos Pos, bool Forward) const {
  const int32_t N = LinesCount();
  if (N == 0) return {};
  Pos.Line = std::clamp(Pos.Line, 0, N - 1);
  // The column is clamped to the text before the break, so a snapped position never stands between
  // a line's text and its break or inside the break.
  Pos.Column = std::clamp(Pos.Column, 0, LineTextLength(Pos.Line));
  const size_t I = static_cast<size_t>(FLinesBegs[static_cast<size_t>(Pos.Line)] - 1) + static_cast<size_t>(Pos.Column);
  // When SplitsPair reports the index as inside a pair, the position is moved by one column to the
  // side that Forward chooses.
  if (SplitsPair(GetText(), I)) Pos.Column += Forward ? 1 : -1;
  return Pos;
}

// ---------------------------------------------------------------------------------------------
// The edit primitives

int32_t TpxMemo::InsertText(TpxTextPos Pos, const std::u16string& Fragment, TInsertOptions Options) {
  std::u16string& T = TextStorage();
  std::u16string F = ApplyCharCase(Fragment);
  // Room is the space left below MaxTextLength, cut further by FMaxLength. Example: FMaxLength 10
  // with 8 units already present leaves 2, so "abcd" is inserted as "ab".
  size_t Room = MaxTextLength - std::min(MaxTextLength, T.size());
  if (FMaxLength > 0) Room = std::min(Room, static_cast<size_t>(std::max<int64_t>(int64_t(FMaxLength) - int64_t(T.size()), 0)));
  if (F.size() > Room) F.resize(Room);
  // A pair cut by the room left is not half inserted.
  if (!F.empty() && IsHighSurrogate(F.back()) && F.size() < Fragment.size()) F.pop_back();
  if (!TextEditable()) return 0;
  int32_t Index = TextIndex(Pos);
  // An insertion point inside a pair is moved one unit forward, past the low half.
  if (SplitsPair(T, static_cast<size_t>(Index))) Pos = TextIndexToPos(++Index);
  const auto Length = static_cast<int32_t>(F.size());
  if (Length == 0) {
    // An empty fragment still places the caret and collapses the selection at Pos, for example
    // when pasting an empty clipboard.
    if (Options.Contains(ioSelectInserted)) {
      FSelAnchor = FSelExtent = Pos;
      FSelActive = true;
      SetCaretPos(Pos);
    }
    return 0;
  }
  // This must run before the insert, because it reads the old text and the old line table.
  const TRelayout R = PrepareRelayout(Index, Index);
  T.insert(static_cast<size_t>(Index), F);
  if (!ValidText(T)) {
    // A rejected text is restored before the table is touched, so the table still matches the
    // string.
    T.erase(static_cast<size_t>(Index), F.size());
    return 0;
  }
  // A change that is not recorded clears the history, since the records' indices no longer match
  // the text. During a replay the stack handles its own records. ioPaired is set when the insert
  // completes a replace whose delete was recorded just before.
  if (Options.Contains(ioUndoable))
    FActionStack->FragmentInserted(Index, Length, Options.Contains(ioPaired));
  else if (!FReplaying)
    FActionStack->Clear();
  UpdateLinesBegs(R, Length);
  if (Options.Contains(ioSelectInserted)) {
    FSelAnchor = Pos;
    // Length counts UTF-16 units, and MovePos counts a pair as two steps, so the extent lands
    // right after the inserted fragment.
    FSelExtent = MovePos(Pos, Length);
    FSelActive = true;
    SetCaretPos(FSelExtent);
  } else if (!IsLoading()) {
    // Without ioSelectInserted the caret moves on from where it already stood, which need not be
    // Pos.
    MoveCaretBy(Length);
  }
  TextEdited();
  return Length;
}

int32_t TpxMemo::DeleteText(TpxTextPos Pos, int32_t Count, TDeleteOptions Options) {
  std::u16string& T = TextStorage();
  auto B = static_cast<int64_t>(TextIndex(Pos)) + 1;  // 1-based first character
  // N is clamped to the units from B to the end. With 6 units, B = 5 and Count 10 give N = 2.
  int64_t N = std::clamp<int64_t>(Count, 0, std::max<int64_t>(int64_t(T.size()) - B + 1, 0));
  auto Char = [&](int64_t I) { return T[static_cast<size_t>(I - 1)]; };  // 1-based
  // A replay restores exact recorded ranges, so the widening below is skipped then.
  if (!FReplaying && N > 0) {
    // A CR LF pair and a surrogate pair are never split.
    const int64_t Last = B + N - 1;
    if (Last < int64_t(T.size()) && ((Char(Last) == u'\r' && Char(Last + 1) == u'\n') ||
                                     (IsHighSurrogate(Char(Last)) && IsLowSurrogate(Char(Last + 1)))))
      ++N;
    // Deleting 1 at the LF of "ab\r\ncd" (B = 4) finds CR at B - 1. That gives B = 3 and N = 2,
    // which removes the whole break.
    if (B >= 2 && B <= int64_t(T.size()) && ((Char(B) == u'\n' && Char(B - 1) == u'\r') ||
                                             (IsLowSurrogate(Char(B)) && IsHighSurrogate(Char(B - 1))))) {
      ++N;
      --B;
    }
  }
  if (!TextEditable()) return 0;
  const auto Removed = static_cast<int32_t>(N);
  if (N > 0) {
    const TRelayout R = PrepareRelayout(static_cast<int32_t>(B - 1), static_cast<int32_t>(B - 1 + N));
    // The removed units are kept, both to restore the text if ValidText rejects the result and for
    // the undo record.
    const std::u16string Gone = T.substr(static_cast<size_t>(B - 1), static_cast<size_t>(N));
    T.erase(static_cast<size_t>(B - 1), static_cast<size_t>(N));
    if (!ValidText(T)) {
      T.insert(static_cast<size_t>(B - 1), Gone);
      return 0;
    }
    if (Options.Contains(doUndoable))
      FActionStack->FragmentDeleted(static_cast<int32_t>(B), Gone);
    else if (!FReplaying)
      FActionStack->Clear();
    UpdateLinesBegs(R, -Removed);
  }
  // The caret and selection collapse at the deletion point whenever a selection was showing, even
  // when nothing was removed.
  if (Options.Contains(doMoveCaret) || !SelectionEmpty()) {
    FSelActive = false;
    SetCaretPos(TextIndexToPos(static_cast<int32_t>(B - 1)));
  }
  // Repaint and OnChange happen only for a real change.
  if (N > 0) TextEdited();
  return Removed;
}

// ---------------------------------------------------------------------------------------------
// Lines view operations

void TpxMemo::InsertLine(int32_t Index, const std::u16string& S) {
  const int32_t N = LinesCount();
  // An index inside the table inserts S followed by a break at the start of that line, which
  // pushes the line down. These edits are not recorded, so they clear the undo history.
  if (Index < N && Index >= 0)
    InsertText(TpxTextPos{Index, 0}, S + u"\r\n", {});
  else if (Index > 0 && N > 0)
    InsertText(TpxTextPos{N - 1, static_cast<int32_t>(RawLine(N - 1).size())}, u"\r\n" + S, {});
  else
    InsertText(TpxTextPos{0, 0}, S, {});
}

void TpxMemo::DeleteLine(int32_t Index) {
  const int32_t N = LinesCount();
  if (Index < 0 || Index >= N) return;
  // A line with a successor is removed together with its own break.
  if (Index + 1 < N) {
    DeleteText(TpxTextPos{Index, 0}, static_cast<int32_t>(RawLine(Index).size()), {});
  } else if (N > 1) {
    const int32_t PrevText = LineTextLength(Index - 1);
    const int32_t Break = static_cast<int32_t>(RawLine(Index - 1).size()) - PrevText;
    DeleteText(TpxTextPos{Index - 1, PrevText}, Break + LineTextLength(Index), {});
  } else {
    // Clearing the only line goes through SetText, which also drops the undo history if the text
    // changes.
    SetText(u"");
  }
}

// ---------------------------------------------------------------------------------------------
// Selection and caret

TpxTextPos TpxMemo::GetSelStartPos() const { return FSelAnchor < FSelExtent ? FSelAnchor : FSelExtent; }
TpxTextPos TpxMemo::GetSelEndPos() const { return FSelAnchor < FSelExtent ? FSelExtent : FSelAnchor; }
// With no selection the start is the caret's index and the length is 0.
int32_t TpxMemo::GetSelStart() const { return TextIndex(FSelActive ? GetSelStartPos() : FCaretPos); }
int32_t TpxMemo::GetSelLength() const {
  return FSelActive ? TextIndex(GetSelEndPos()) - TextIndex(GetSelStartPos()) : 0;
}
std::u16string TpxMemo::GetSelText() const {
  if (!FSelActive) return {};
  return GetText().substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelLength()));
}

void TpxMemo::SelectTo(TpxTextPos Pos) {
  // The first call anchors the selection at Pos; later calls move only the extent.
  if (FSelActive) {
    FSelExtent = Pos;
  } else {
    FSelAnchor = FSelExtent = Pos;
    FSelActive = true;
  }
}

void TpxMemo::SelectAll() {
  const int32_t Last = std::max(LinesCount() - 1, 0);
  // The anchor is set at the text end and the extent at the start, while the caret is put at the
  // end.
  FSelAnchor = TpxTextPos{Last, LineTextLength(Last)};
  FSelExtent = TpxTextPos{0, 0};
  FSelActive = true;
  CaretToTextEnd();
  RepaintObject(this);
}

void TpxMemo::SelectWord() {
  // At the first letter of a word the word step back would reach the word before.
  const std::u16string S = GetLine(FCaretPos.Line);
  const auto C = static_cast<size_t>(FCaretPos.Column);
  // Only a space counts as a word boundary in this test.
  const bool AtWordStart = C < S.size() && S[C] != u' ' && (C == 0 || S[C - 1] == u' ');
  FSelAnchor = AtWordStart ? FCaretPos : WordLeft(FCaretPos);
  FSelExtent = WordRight(FCaretPos);
  FSelActive = true;
  RepaintObject(this);
}

TpxTextPos TpxMemo::WordRight(TpxTextPos Pos) const {
  const std::u16string S = GetLine(Pos.Line);
  // At or past the end of the line's text, the position jumps to column 0 of the next line; on the
  // last line it stays where it is.
  if (Pos.Column < static_cast<int32_t>(S.size())) return TpxTextPos{Pos.Line, WordRightIn(S, Pos.Column)};
  if (Pos.Line + 1 < LinesCount()) return TpxTextPos{Pos.Line + 1, 0};
  return Pos;
}

TpxTextPos TpxMemo::WordLeft(TpxTextPos Pos) const {
  if (Pos.Column > 0) return TpxTextPos{Pos.Line, WordLeftIn(GetLine(Pos.Line), Pos.Column)};
  // At column 0 the position moves to the end of the previous line's text, before its break.
  if (Pos.Line > 0 && Pos.Line < LinesCount()) return TpxTextPos{Pos.Line - 1, LineTextLength(Pos.Line - 1)};
  return Pos;
}

void TpxMemo::DeleteSelection() {
  if (FReadOnly) return;
  // DeleteText itself also checks TextEditable; this check refuses deletion on a read-only memo
  // even while loading.
  DeleteText(GetSelStartPos(), GetSelLength(), {doMoveCaret, doUndoable});
}

void TpxMemo::Undo() {
  if (!TextEditable()) return;
  FActionStack->RollBackAction();
}

void TpxMemo::MoveCaretBy(int32_t Count) { SetCaretPos(MovePos(FCaretPos, Count)); }

void TpxMemo::SetCaretPos(TpxTextPos Pos) {
  // Snapping is forward, so a caret asked for inside a pair ends after it.
  FCaretPos = SnapPos(Pos, true);
  UpdateCaretPos(true);
}

// These helpers only set FCaretPos; the caller updates the painted caret, as KeyDown does at its
// end.
void TpxMemo::CaretToTextStart() { FCaretPos = TpxTextPos{0, 0}; }

void TpxMemo::CaretToTextEnd() {
  const int32_t N = LinesCount();
  FCaretPos = N == 0 ? TpxTextPos{0, 0} : TpxTextPos{N - 1, LineTextLength(N - 1)};
}

void TpxMemo::CaretToLineStart() { FCaretPos.Column = 0; }

void TpxMemo::CaretToLineEnd() {
  if (FCaretPos.Line >= 0 && FCaretPos.Line < LinesCount()) FCaretPos.Column = LineTextLength(FCaretPos.Line);
}

void TpxMemo::MoveCaretLines(int32_t Delta) {
  const int32_t Last = std::max(LinesCount() - 1, 0);
  const int32_t Target = std::clamp(FCaretPos.Line + Delta, 0, Last);
  // The vertical move keeps the caret's x. Y comes from the target line and X from the current
  // caret, both rounded, and PointToPos picks the column at that point.
  const float Y = static_cast<float>(Round(PosToPoint(TpxTextPos{Target, FCaretPos.Column}).Y));
  const float X = static_cast<float>(Round(PosToPoint(FCaretPos).X));
  FCaretPos = TpxTextPos{Target, PointToPos(X, Y).Column};
  FCaretPos = SnapPos(FCaretPos, true);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TpxMemo::TypeText(const std::u16string& S) {
  // A selection is replaced: its delete is recorded first, and the insert is marked ioPaired so
  // both belong to one replace.
  const bool Replace = !SelectionEmpty();
  if (Replace) DeleteText(GetSelStartPos(), GetSelLength(), {doMoveCaret, doUndoable});
  TInsertOptions Options{ioUndoable};
  if (Replace) Options.Include(ioPaired);
  InsertText(FCaretPos, S, Options);
}

void TpxMemo::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  const TpxTextPos OldCaret = FCaretPos;
  const bool Ctrl = Shift.Contains(ssCtrl);
  // Return is typed as CR LF, and Key is cleared so the switch below sees nothing.
  if (Key == VkReturn && !FReadOnly) {
    TypeText(u"\r\n");
    Key = 0;
  }
  switch (Key) {
    case VkBack:
    case VkDelete:
      if (FReadOnly) break;
      if (!SelectionEmpty()) {
        // Shift with Delete or Backspace cuts the selection to the clipboard instead of just
        // deleting it.
        if (Shift.Contains(ssShift))
          CutToClipboard();
        else
          DeleteSelection();
      } else if (Key == VkDelete) {
        DeleteText(FCaretPos, 1, {doMoveCaret, doUndoable});
      } else if (FCaretPos != TpxTextPos{0, 0}) {
        // Backspace steps back one position and deletes one unit there. After a CR LF, at (1, 0),
        // MovePos gives (0, 2), the CR, and DeleteText widens the delete to take the LF as well.
        DeleteText(MovePos(FCaretPos, -1), 1, {doMoveCaret, doUndoable});
      }
      break;
    case VkEnd:
      if (Ctrl) CaretToTextEnd(); else CaretToLineEnd();
      break;
    case VkHome:
      if (Ctrl) CaretToTextStart(); else CaretToLineStart();
      break;
    case VkLeft:
      if (Ctrl) SetCaretPos(WordLeft(FCaretPos)); else MoveCaretBy(-1);
      break;
    case VkUp: MoveCaretLines(-1); break;
    case VkRight:
      if (Ctrl) SetCaretPos(WordRight(FCaretPos)); else MoveCaretBy(1);
      break;
    case VkDown: MoveCaretLines(1); break;
    case VkInsert:
      if (Ctrl)
        CopyToClipboard();
      else if (Shift.Contains(ssShift))
        PasteFromClipboard();
      break;
    default: break;
  }
  if (ExactlyShift(Shift, ssCtrl)) {
    switch (KeyChar) {
      case u'C': case u'c': CopyToClipboard(); KeyChar = 0; break;
      case u'V': case u'v': PasteFromClipboard(); KeyChar = 0; break;
      case u'X': case u'x': CutToClipboard(); KeyChar = 0; break;
      case u'Z': case u'z': KeyChar = 0; break;
      default: break;
    }
  }
  // 13 is let through so Enter arriving as a character also types a break.
  if ((KeyChar >= 32 || KeyChar == 13) && !FReadOnly) {
    // A character beyond the basic plane arrives as its two halves, one after the other.
    if (IsHighSurrogate(KeyChar)) {
      FPendingHighSurrogate = KeyChar;
    } else if (IsLowSurrogate(KeyChar)) {
      // A low half without a waiting high half is dropped. Any other character also clears a
      // waiting high half.
      if (FPendingHighSurrogate) TypeText(std::u16string{FPendingHighSurrogate, KeyChar});
      FPendingHighSurrogate = 0;
    } else {
      FPendingHighSurrogate = 0;
      TypeText(KeyChar == 13 ? std::u16string(u"\r\n") : std::u16string(1, KeyChar));
    }
    KeyChar = 0;
  }
  // With Shift held, a navigation key anchors the selection at the caret as it was before the key,
  // if no selection is active, then extends it to the new caret. Without Shift, the selection is
  // dropped.
  if (Key >= VkPrior && Key <= VkDown) {
    if (Shift.Contains(ssShift)) {
      if (!FSelActive) SelectTo(OldCaret);
      SelectTo(FCaretPos);
      RepaintObject(this);
    } else if (FSelActive) {
      FSelActive = false;
      RepaintObject(this);
    }
  }
  UpdateCaretPos(true);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TpxMemo::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const TpxPoint P = MouseToContent(X, Y);
  // Presses outside the content rectangle are left to the inherited handling.
  if (!PointInRect(P, GetContentRect())) return;
  if (Shift.Contains(ssDouble)) {
    FMouseSelecting = false;
    // The word is taken around the caret the first click of the double-click placed, since the
    // caret is not moved here.
    SelectWord();
    return;
  }
  FMouseSelecting = true;
  SetCaretPos(PointToPos(P.X, P.Y));
  // Clearing the flag first makes SelectTo start a new selection anchored at the clicked position.
  FSelActive = false;
  SelectTo(FCaretPos);
  RepaintObject(this);
}

void TpxMemo::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  FLastMousePos = TpxPoint{X, Y};
  if (!FMouseSelecting) return;
  const TpxRect R = GetContentRect();
  TpxPoint P = MouseToContent(X, Y);
  // While dragging, the point is held inside the content, so a drag outside selects up to the
  // edge. The max keeps the clamp valid for a rectangle with Right below Left.
  P.X = std::clamp(P.X, R.Left, std::max(R.Left, R.Right));
  P.Y = std::clamp(P.Y, R.Top, std::max(R.Top, R.Bottom));
  SetCaretPos(PointToPos(P.X, P.Y));
  SelectTo(FCaretPos);
  RepaintObject(this);
}

void TpxMemo::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FMouseSelecting = false;
  // A click without a drag leaves anchor equal to extent, so that selection is marked inactive.
  if (SelectionEmpty()) FSelActive = false;
}

// ---------------------------------------------------------------------------------------------
// Focus

void TpxMemo::EnterFocus() {
  inherited::EnterFocus();
  if (IsFocused()) ShowCaret();
  // Focus always starts with the caret at the text start; AutoSelect then selects everything and
  // moves the caret to the end.
  FCaretPos = TpxTextPos{0, 0};
  if (FAutoSelect) SelectAll();
}

void TpxMemo::KillFocus() {
  inherited::KillFocus();
  // A high surrogate still waiting for its low half is discarded. The repaint matters because
  // IsSelectionShown depends on focus.
  FPendingHighSurrogate = 0;
  RepaintObject(this);
}

void TpxMemo::ShowCaret() {
  if (IsFocused()) FCaretShown = true;
}

void TpxMemo::HideCaret() { FCaretShown = false; }

// ---------------------------------------------------------------------------------------------
// Clipboard and menu

void TpxMemo::CopyToClipboard() {
  // Nothing is copied while a password character masks the text.
  if (FPasswordChar) return;
  const std::u16string S = GetSelText();
  if (!S.empty()) SetHostClipboardText(ToClipboardLineEnds(S));
}

void TpxMemo::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection();
}

void TpxMemo::PasteFromClipboard() {
  if (FReadOnly) return;
  const std::u16string T = ToMemoLineEnds(HostClipboardText());
  // The wait for the clipboard runs the loop, whose handlers may free the memo.
  if (Going(this)) return;
  if (!SelectionEmpty()) {
    const TpxTextPos Start = GetSelStartPos();
    DeleteText(Start, GetSelLength(), {doMoveCaret, doUndoable});
    // The pasted text is inserted where the selection began, and is recorded paired with the
    // delete before it and left selected.
    InsertText(Start, T, {ioSelectInserted, ioUndoable, ioPaired});
  } else {
    InsertText(FCaretPos, T, {ioSelectInserted, ioUndoable});
  }
}

const TClassInfo& TpxMemo::PopupMenuClass() const { return TPopupMenu::StaticClass(); }

void TpxMemo::CreatePopupMenu() {
  // The items' order matches the order of the enabled flags that UpdatePopupMenu passes: Undo,
  // Cut, Copy, Paste, Delete, Select All.
  FEditMenu = CreateEditMenu(this, PopupMenuClass(),
                             {{"Undo", [this] { Undo(); }},
                              {"Cut", [this] { CutToClipboard(); }},
                              {"Copy", [this] { CopyToClipboard(); }},
                              {"Paste", [this] { PasteFromClipboard(); }},
                              {"Delete", [this] { DeleteSelection(); }},
                              {"Select All", [this] { SelectAll(); }}});
}

void TpxMemo::UpdatePopupMenu() {
  const bool Selected = !GetSelText().empty();
  // Undo needs at least one record on the stack. Paste reads the host clipboard each time the menu
  // is shown, and Select All is disabled when the whole text is already selected.
  UpdateEditMenu(FEditMenu, {FActionStack->AtLeast(1) && !FReadOnly, Selected && !FPasswordChar && !FReadOnly,
                             Selected && !FPasswordChar, !HostClipboardText().empty() && !FReadOnly,
                             Selected && !FReadOnly, GetSelText() != GetText()});
}

void TpxMemo::ContextMenu(const TpxPoint& P) {
  // When ShowsOwnMenu declines, the inherited context menu handling runs instead of the edit menu.
  if (!ShowsOwnMenu(this)) {
    inherited::ContextMenu(P);
    return;
  }
  UpdatePopupMenu();
  PopupEditMenu(FEditMenu, this, P);
}
