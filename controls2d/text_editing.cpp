/*
 * Character widths are cached in a flat table with one entry per UTF-16 unit, plus a map for
 * characters beyond the basic plane. Every measure, word step and drawn run is built by summing
 * those single widths, and TpxEditTextScope puts the canvas into the editor's font and plain
 * advances for each measurement. The free functions convert line ends between the editors and the
 * clipboard (LF there, CR LF in a memo, spaces in a one-line box), read and write the host
 * clipboard as UTF-8, and build, update and show an editor's own context menu, matching items by
 * caption.
 */
#include "controls2d/text_editing.h"

#include <algorithm>
#include <cmath>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/scene_intf.h"
#include "engine2d/visual_object.h"
#include "host/dialogs.h"
#include "host/menus.h"
#include "host/sysutils.h"
#include "host/utf.h"

// ---------------------------------------------------------------------------------------------
// TpxCharWidths

TpxCharWidths::TpxCharWidths(TpxFont* Font) : FFont(Font), FWidths(new float[65536]()) {}

// Every entry goes back to 0, the not-measured mark, and the wide map empties, so each width is
// measured again in the font as it now stands.
void TpxCharWidths::Clear() {
  std::fill_n(FWidths.get(), 65536, 0.0f);
  FWide.clear();
}

float TpxCharWidths::Measure(TpxCanvas* Canvas, std::u16string_view Chars) {
  // Without a canvas the width is 0, which the table treats as unmeasured, so the character is
  // measured again on a later call that has a canvas.
  if (!Canvas) return 0;
  const TpxEditTextScope Scope(Canvas, FFont);
  // A lone special character is measured as its blank, for example a tab as four spaces, which
  // matches what DisplayText hands to the canvas when drawing.
  if (Chars.size() == 1 && IsSpecialChar(Chars[0])) return Canvas->TextWidth(std::u16string(SpecialBlank(Chars[0])));
  return Canvas->TextWidth(std::u16string(Chars));
}

void TpxCharWidths::FillLatin(TpxCanvas* Canvas) {
  // Runs once per font: after Clear, "A" reads 0 again, and the next call refills characters 0 to
  // 255 under a single scope.
  if (FWidths[u'A'] != 0 || !Canvas) return;
  const TpxEditTextScope Scope(Canvas, FFont);
  for (char16_t C = 0; C < 256; ++C) FWidths[C] = Measure(Canvas, std::u16string_view(&C, 1));
}

float TpxCharWidths::Unit(TpxCanvas* Canvas, char16_t C) {
  float& W = FWidths[C];
  // A width of 0 also marks a character that really measured 0 wide, so such a character is
  // measured at every call.
  if (W == 0) W = Measure(Canvas, std::u16string_view(&C, 1));
  return W;
}

float TpxCharWidths::At(TpxCanvas* Canvas, std::u16string_view S, size_t I) {
  const char16_t C = S[I];
  // For a high surrogate followed by a low one, the pair's code point keys the wide map, and the
  // pair is measured as its two units together. For example, D801 DC37 gives 0x10000 + (1 << 10) +
  // 0x37 = 0x10437.
  if (IsHighSurrogate(C) && I + 1 < S.size() && IsLowSurrogate(S[I + 1])) {
    const char32_t Code = 0x10000 + ((char32_t(C) - 0xD800) << 10) + (char32_t(S[I + 1]) - 0xDC00);
    auto It = FWide.find(Code);
    if (It != FWide.end() && It->second != 0) return It->second;
    const float W = Measure(Canvas, S.substr(I, 2));
    FWide[Code] = W;
    return W;
  }
  // The low half of a pair counts 0, since its high half carried the width. A lone surrogate of
  // either kind is measured as a single unit.
  if (SplitsPair(S, I)) return 0;
  return Unit(Canvas, C);
}

float TpxCharWidths::Sum(TpxCanvas* Canvas, std::u16string_view S, size_t From, size_t To) {
  float W = 0;
  // A To past the end of S is cut at S's size; a From at or past To sums to 0.
  for (size_t I = From; I < To && I < S.size(); ++I) W += At(Canvas, S, I);
  return W;
}

// ---------------------------------------------------------------------------------------------
// TpxEditTextScope

TpxEditTextScope::TpxEditTextScope(TpxCanvas* Canvas, TpxFont* Font) : FCanvas(Canvas) {
  // A null canvas makes the scope do nothing, and the destructor then leaves the canvas alone too.
  if (!FCanvas) return;
  FOldPlain = FCanvas->PlainTextAdvances();
  FCanvas->SetPlainTextAdvances(true);
  // Assigning makes the canvas resolve the family again: only when the font differs.
  TpxFont* F = FCanvas->Font();
  // Only family, size and style are compared. The canvas keeps the font assigned here after the
  // scope ends, since the destructor restores only the advances setting.
  if (Font && (F->Family() != Font->Family() || F->Size() != Font->Size() || F->Style() != Font->Style()))
    F->Assign(Font);
}

TpxEditTextScope::~TpxEditTextScope() {
  if (FCanvas) FCanvas->SetPlainTextAdvances(FOldPlain);
}

TpxRect MapRect(const TpxRect& R, const TpxMatrix& M) {
  // The box starts empty (infinite left and top, negative infinite right and bottom), so the first
  // corner sets it. All four corners are mapped because a rotation or skew can move any of them
  // outward.
  TpxRect B{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const TpxPoint P : {TpxPoint{R.Left, R.Top}, TpxPoint{R.Right, R.Top}, TpxPoint{R.Left, R.Bottom},
                           TpxPoint{R.Right, R.Bottom}}) {
    const TpxVector V = VectorTransform(TpxVector{P.X, P.Y, 1}, M);
    B = TpxRect{std::min(B.Left, V.X), std::min(B.Top, V.Y), std::max(B.Right, V.X), std::max(B.Bottom, V.Y)};
  }
  return B;
}

bool ReachesClip(TpxCanvas* Canvas, const TpxRect& R) {
  // Without a clip, every rectangle counts as reached; otherwise R is mapped into the canvas's
  // device space and tested against each clip rectangle.
  if (!Canvas->IsClipped()) return true;
  const TpxRect D = MapRect(R, Canvas->Matrix());
  return std::any_of(Canvas->ClipRects().begin(), Canvas->ClipRects().end(),
                     [&](const TpxRect& C) { return RectsOverlap(C, D); });
}

// ---------------------------------------------------------------------------------------------
// Word steps

int32_t WordRightIn(std::u16string_view S, int32_t Column) {
  const auto Length = static_cast<int32_t>(S.size());
  // A column outside 0 .. size - 1 comes back unchanged.
  if (Column < 0 || Column >= Length) return Column;
  bool Space = false, NonSpace = false;
  // The scan stops one before the last character; the step after the loop covers that one. For "ab
  // cd" from 0: a and b set NonSpace, the space sets Space, and c breaks the loop at 3, the start
  // of the next word.
  while (Column + 2 <= Length) {
    const bool IsSpace = S[static_cast<size_t>(Column)] == u' ';
    if (!IsSpace && Space && NonSpace) break;
    if (IsSpace) {
      Space = true;
    } else {
      NonSpace = true;
      Space = false;
    }
    ++Column;
  }
  // If no space followed the word, the scan ran to its stopping point, and one more step reaches
  // the end: "abc" from 0 gives 3.
  if (!Space) ++Column;
  return Column;
}

int32_t WordLeftIn(std::u16string_view S, int32_t Column) {
  Column = std::min(Column, static_cast<int32_t>(S.size()));
  bool NonSpace = false;
  // Spaces just left of the column are crossed first, then the word, stopping at the space before
  // it: in "ab cd", 5 gives 3 and 3 gives 0.
  while (Column > 0) {
    const bool IsSpace = S[static_cast<size_t>(Column - 1)] == u' ';
    if (IsSpace && NonSpace) break;
    if (!IsSpace) NonSpace = true;
    --Column;
  }
  return Column;
}

// ---------------------------------------------------------------------------------------------
// Drawing

std::u16string DisplayText(std::u16string_view S, size_t From, size_t To) {
  std::u16string R;
  To = std::min(To, S.size());
  // The reserve is only a hint: a tab grows into four spaces, so the result can be longer than To
  // - From.
  R.reserve(To > From ? To - From : 0);
  for (size_t I = From; I < To; ++I) {
    if (IsSpecialChar(S[I]))
      R += SpecialBlank(S[I]);
    else
      R += S[I];
  }
  return R;
}

void DrawTextRun(TpxCanvas* Canvas, TpxCharWidths& Widths, std::u16string_view S, size_t From, size_t To, float X,
                 float Y, float Height, float ClipRight, const TpxRect& Clip, float Opacity) {
  To = std::min(To, S.size());
  size_t I = From;
  // A character is added while its left edge is still at or before ClipRight, so the one crossing
  // the edge is included. With widths of 10 from X 0 and ClipRight 25, characters 0 to 2 are
  // taken, and drawing stops before 3.
  for (float Right = X; I < To && Right <= ClipRight; ++I) Right += Widths.At(Canvas, S, I);
  // The character that crosses the right edge is drawn whole; a pair is never cut.
  if (I < To && SplitsPair(S, I)) ++I;
  if (I > From)
    Canvas->FillText(TpxRect{X, Y, X + 100000, Y + Height}, Clip, DisplayText(S, From, I), false, Opacity,
                     pnTextAlignNear, pnTextAlignNear);
}

// ---------------------------------------------------------------------------------------------
// Line ends between the editors and the host clipboard

std::u16string ToClipboardLineEnds(std::u16string_view S) {
  std::u16string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == u'\r') {
      // A CR LF pair turns into one LF, and so does a lone CR: "a\r\nb\rc" becomes "a\nb\nc".
      if (I + 1 < S.size() && S[I + 1] == u'\n') ++I;
      R += u'\n';
    } else {
      R += S[I];
    }
  }
  return R;
}

std::u16string ToMemoLineEnds(std::u16string_view S) {
  std::u16string R;
  R.reserve(S.size() + S.size() / 16);
  for (size_t I = 0; I < S.size(); ++I) {
    // An LF already preceded by CR is kept as it is, so text run through twice gains no second CR.
    if (S[I] == u'\n' && (I == 0 || S[I - 1] != u'\r')) R += u'\r';
    R += S[I];
  }
  return R;
}

std::u16string ToSingleLine(std::u16string_view S) {
  auto IsBreak = [](char16_t C) { return C == u'\r' || C == u'\n'; };
  size_t End = S.size();
  while (End > 0 && IsBreak(S[End - 1])) --End;
  std::u16string R;
  R.reserve(End);
  for (size_t I = 0; I < End; ++I) {
    if (!IsBreak(S[I])) {
      R += S[I];
      continue;
    }
    if (S[I] == u'\r' && I + 1 < End && S[I + 1] == u'\n') ++I;
    R += u' ';
  }
  return R;
}

// ---------------------------------------------------------------------------------------------
// Clipboard and menus of the host

std::u16string HostClipboardText() { return Utf8ToUtf16(Clipboard().AsText()); }

// The UTF-16 text goes to the clipboard converted to UTF-8.
void SetHostClipboardText(const std::u16string& Text) { Clipboard().SetAsText(Utf16ToUtf8(Text)); }

TPopupMenu* CreateEditMenu(TComponent* Owner, const TClassInfo& MenuClass, std::initializer_list<TEditMenuItem> Items) {
  auto* Menu = static_cast<TPopupMenu*>(MenuClass.Create(Owner));
  for (const TEditMenuItem& I : Items) {
    auto* Item = Create<TMenuItem>(Menu);
    Item->SetCaption(I.Caption);
    // Each item's lambda holds its own copy of the action, so the items stay usable after the
    // initializer list is gone.
    Item->OnClick = [Action = I.Action](TObject*) { Action(); };
    Menu->Items()->Add(Item);
  }
  return Menu;
}

void UpdateEditMenu(TPopupMenu* Menu, const TEditMenuState& State) {
  const std::pair<const char*, bool> Items[] = {{"Undo", State.Undo},     {"Cut", State.Cut},
                                                {"Copy", State.Copy},     {"Paste", State.Paste},
                                                {"Delete", State.Delete}, {"Select All", State.SelectAll}};
  // Every menu item is compared with all six captions. Items with other captions keep their
  // enabled state, and a caption that appears twice is set on each of its items.
  for (int I = 0; I < Menu->Items()->Count(); ++I)
    for (const auto& [Caption, Enabled] : Items)
      if (TMenuItem* Item = Menu->Items()->Items(I); Item->Caption() == Caption) Item->SetEnabled(Enabled);
}

bool ShowsOwnMenu(TpxVisualObject* Editor) {
  // There is no own menu when an assigned popup menu would already show, or at design time.
  return !Editor->PopupMenu() && !(Editor->Scene() && Editor->Scene()->GetDesignTime());
}

void PopupEditMenu(TPopupMenu* Menu, TComponent* Editor, const TpxPoint& P) {
  // The menu's state asked the clipboard, whose wait runs the loop: a control freed meanwhile shows none.
  if (Going(Editor)) return;
  Menu->SetPopupComponent(Editor);
  Menu->Popup(Round(P.X), Round(P.Y));
}
