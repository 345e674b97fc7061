// The memo's layout: lines from the text (breaks, and wrapping by character), positions to points and
// back, its two scroll bars, and painting its visible lines, selection and caret onto its "content" part.
#include <algorithm>
#include <cmath>

#include "controls2d/control_helpers.h"
#include "controls2d/memo.h"
#include "controls2d/range_controls.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/scene_intf.h"

namespace {

// Thickness and gap, in the memo's local units, for bars the style leaves unaligned; the margin
// also separates the content rect from such a bar in GetContentRect.
constexpr float ScrollBarThickness = 18;
constexpr float ScrollBarMargin = 2;
constexpr uint32_t SelectionColor = 0x802A8ADF;
// Width of the painted caret bar; RepaintLines also adds it below the repainted strip.
constexpr float CaretWidth = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Metrics

TpxRect TpxMemo::GetContentRect() {
  // Without a "content" part in the style, the memo's own local rect serves as the content area.
  TpxVisualObject* Content = VisualPart(FindResource("content"));
  TpxRect R = Content ? Content->GetFrameRect() : GetLocalRect();
  // At design time a hidden bar still takes its room, so the layout looks the same whether or not
  // the bar would show.
  const bool Design = FScene && FScene->GetDesignTime();
  // A bar aligned in the style already keeps the content beside it.
  if (TpxScrollBar* V = GetVScrollBar(); V && V->Align() == vaNone && (V->Visible() || Design))
    R.Right -= V->Width() + ScrollBarMargin;
  if (TpxScrollBar* H = GetHScrollBar(); H && H->Align() == vaNone && (H->Visible() || Design))
    R.Bottom -= H->Height() + ScrollBarMargin;
  return R;
}

float TpxMemo::ContentWidth() {
  const TpxRect R = GetContentRect();
  return R.Right - R.Left;
}

// Measured once from the height of "Pq" in the memo's font and cached in FLineHeight until
// FontChanged resets it to 0; without a canvas, or when the measure is not positive, it returns 1,
// so callers that divide by it never divide by zero.
float TpxMemo::LineHeight() {
  TpxCanvas* C = GetCanvas();
  if (!C) return 1;
  if (FLineHeight <= 0) {
    const TpxEditTextScope Scope(C, Font());
    FLineHeight = C->TextHeight(u"Pq");
    if (FLineHeight <= 0) return 1;
  }
  return FLineHeight;
}

// Fractional: a content height of 100 with lines of 16 gives 6.25 lines.
float TpxMemo::VisibleLineCount() {
  const TpxRect R = GetContentRect();
  return (R.Bottom - R.Top) / LineHeight();
}

// The vertical bar counts in lines; a hidden bar means the first line is at the top.
float TpxMemo::FirstVisibleLine() {
  TpxScrollBar* B = GetVScrollBar();
  return B && B->Visible() ? B->Value() : 0;
}

// The horizontal bar counts in width units, because UpdateScrollBars gives it the widest line's
// width as its range.
float TpxMemo::HorzScrollOffset() {
  TpxScrollBar* B = GetHScrollBar();
  return B && B->Visible() ? B->Value() : 0;
}

float TpxMemo::CharWidth(char16_t C) { return FCharWidths.Unit(GetCanvas(), C); }

float TpxMemo::PasswordCharWidth() { return CharWidth(FPasswordChar); }

// Right and centred text is laid out like wrapped text: it breaks at the content width and never
// scrolls sideways, which leaves AlignOffset room to shift each line.
bool TpxMemo::IsWrapping() const { return FWordWrap || FTextAlignment == taRightJustify || FTextAlignment == taCenter; }

// Returns -1 for no lines; on equal widths max_element keeps the first such line.
int32_t TpxMemo::FindLongestLine() const {
  const int32_t N = LinesCount();
  if (N == 0) return -1;
  const auto It = std::max_element(FLineWidths.begin(), FLineWidths.begin() + N);
  return static_cast<int32_t>(It - FLineWidths.begin());
}

// ---------------------------------------------------------------------------------------------
// Positions and points

float TpxMemo::PrefixWidth(int32_t Line, int32_t Column) {
  if (Column <= 0) return 0;
  const std::u16string& T = GetText();
  const auto Start = static_cast<size_t>(FLinesBegs[static_cast<size_t>(Line)] - 1);
  const int32_t Length = LineTextLength(Line);
  if (FPasswordChar) return PasswordCharWidth() * static_cast<float>(std::min(Column, Length));
  return FCharWidths.Sum(GetCanvas(), T, Start, Start + static_cast<size_t>(std::min(Column, Length)));
}

float TpxMemo::AlignOffset(float LineW, float ContentW) const {
  if (LineW >= ContentW) return 0;
  if (FTextAlignment == taRightJustify) return ContentW - LineW;
  if (FTextAlignment == taCenter) return (ContentW - LineW) / 2;
  return 0;
}

TpxPoint TpxMemo::PosToPoint(TpxTextPos Pos) {
  const TpxRect R = GetContentRect();
  float X = R.Left;
  const float Y = LineHeight() * (static_cast<float>(Pos.Line) - FirstVisibleLine()) + R.Top;
  float W = 0;
  if (GetCanvas() && Pos.Line >= 0 && Pos.Line < LinesCount()) {
    W = FPasswordChar ? static_cast<float>(LineTextLength(Pos.Line)) * PasswordCharWidth() : LineWidth(Pos.Line);
    X += PrefixWidth(Pos.Line, Pos.Column);
  }
  X += AlignOffset(W, R.Right - R.Left);
  return TpxPoint{X - HorzScrollOffset(), Y};
}

TpxTextPos TpxMemo::PointToPos(float X, float Y) {
  const int32_t N = LinesCount();
  if (N == 0) return {};
  const TpxRect R = GetContentRect();
  X = std::clamp(X, R.Left, std::max(R.Left, R.Right));
  Y = std::clamp(Y, R.Top, std::max(R.Top, R.Bottom));
  const int32_t Line = std::clamp(Trunc((Y - R.Top) / LineHeight() + FirstVisibleLine()), 0, N - 1);
  const int32_t Length = LineTextLength(Line);
  if (Length == 0) return TpxTextPos{Line, 0};
  const float W = FPasswordChar ? static_cast<float>(Length) * PasswordCharWidth() : LineWidth(Line);
  const float Scroll = HorzScrollOffset();
  const float X0 = X - AlignOffset(W, R.Right - R.Left) + Scroll;
  int32_t Column = 0;
  if (FPasswordChar) {
    // Truncation puts the caret before the password char under X, not at the nearer edge.
    Column = std::clamp(Trunc((X0 - R.Left) / PasswordCharWidth()), 0, Length);
  } else {
    // Before the first character whose middle lies at or right of X0.
    const std::u16string& T = GetText();
    const auto Start = static_cast<size_t>(FLinesBegs[static_cast<size_t>(Line)] - 1);
    TpxCanvas* C = GetCanvas();
    // M walks from the middle of one character to the middle of the next. With widths 10 and 10
    // and X0 12 from the left, M starts at 5, moves to 15 and stops, giving column 1. It also
    // stops at the line's end or past the right edge of the scrolled view.
    float M = R.Left + FCharWidths.At(C, T, Start) / 2;
    while (M < X0 && Column + 1 <= Length && M < Scroll + R.Right) {
      M += FCharWidths.At(C, T, Start + static_cast<size_t>(Column)) / 2;
      if (Column + 1 < Length) M += FCharWidths.At(C, T, Start + static_cast<size_t>(Column) + 1) / 2;
      ++Column;
    }
  }
  return SnapPos(TpxTextPos{Line, Column}, true);
}

// Converts a memo-local point into the content part's own coordinates through absolute space;
// without a content part the point stays as given.
TpxPoint TpxMemo::MouseToContent(float X, float Y) {
  TpxVisualObject* Content = VisualPart(FindResource("content"));
  if (!Content) return TpxPoint{X, Y};
  return Content->AbsoluteToLocal(LocalToAbsolute(TpxPoint{X, Y}));
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

TpxScrollBar* TpxMemo::BindScrollBar(const char* Part, TpxOrientation Orientation) {
  auto* B = As<TpxScrollBar>(FindResource(Part));
  if (!B) return nullptr;
  B->SetOrientation(Orientation);
  B->OnChange = [this](TObject*) {
    UpdateCaretPos(false);
    RepaintObject(this);
  };
  return B;
}

TpxScrollBar* TpxMemo::GetVScrollBar() { return BindScrollBar("vscrollbar", pnVertical); }
TpxScrollBar* TpxMemo::GetHScrollBar() { return BindScrollBar("hscrollbar", pnHorizontal); }

// Each TpxRect handed to Place holds left, top, width and height, the order SetBounds takes. For a
// memo 300 by 200 with the vertical bar 18 wide and showing, the horizontal bar goes at (2, 180)
// with width 278 and height 18.
void TpxMemo::ArrangeScrollBars() {
  TpxScrollBar* H = GetHScrollBar();
  TpxScrollBar* V = GetVScrollBar();
  if (!H || !V) return;
  const bool Design = FScene && FScene->GetDesignTime();
  const float W = Width(), Ht = Height();
  // A bar that the style aligns is placed by the layout; the others along the memo's edges.
  auto Place = [](TpxScrollBar* B, TpxRect R) {
    if (B->Align() != vaNone) return;
    // Bounds are set only when they differ, so an unchanged layout is not touched.
    if (B->Position()->X() != R.Left || B->Position()->Y() != R.Top || B->Width() != R.Right || B->Height() != R.Bottom)
      B->SetBounds(R.Left, R.Top, R.Right, R.Bottom);
  };
  Place(H, TpxRect{ScrollBarMargin, Ht - ScrollBarMargin - ScrollBarThickness,
                   W - 2 * ScrollBarMargin - (V->Visible() || Design ? V->Width() : 0), ScrollBarThickness});
  Place(V, TpxRect{W - ScrollBarThickness - ScrollBarMargin, ScrollBarMargin, ScrollBarThickness,
                   Ht - 2 * ScrollBarMargin - (H->Visible() || Design ? H->Height() : 0)});
}

void TpxMemo::UpdateScrollBars() {
  // Skipped until the memo is attached to a parent or scene, and while a call is already running,
  // since the parent's Realign below can come back here.
  if ((!Parent() && !FScene) || FUpdatingBars) return;
  TpxScrollBar* V = GetVScrollBar();
  TpxScrollBar* H = GetHScrollBar();
  if (!V || !H) return;
  TFlagGuard Guard(FUpdatingBars);
  const bool WasV = V->Visible(), WasH = H->Visible();
  // Showing or hiding a bar changes the content width, which under wrapping changes the line count
  // and so the vertical range; the second pass measures again on the rebuilt lines.
  for (int Pass = 0; Pass < 2; ++Pass) {
    const float Visible = VisibleLineCount();
    const auto N = static_cast<float>(LinesCount());
    // Range in lines, page in visible lines; with no lines the page is 0.
    V->SetContentRange(V->Min(), N, N == 0 ? 0 : Visible);
    V->SetVisible(Visible < V->Max() - V->Min() + 1 && V->Max() != V->Min());
    // The horizontal range is the widest line plus 5 units.
    const float HMax = LineWidth(FLongestLine) + 5;
    const float CW = std::max(ContentWidth(), 0.0f);
    // While the lines wrap, nothing scrolls sideways: the hidden bar keeps its old range.
    if (!IsWrapping()) H->SetContentRange(0, HMax, CW);
    H->SetVisible(!IsWrapping() && CW < HMax + 1 && HMax != 0);
    // A hidden child leaves its parent as it was: the content takes the room of a bar that went.
    if (V->Visible() != WasV || H->Visible() != WasH)
      if (TpxVisualObject* Parent = VisualPart(V->Parent())) Parent->Realign();
    // A bar that came or went changed the room the lines wrap in.
    if (!IsWrapping() || ContentWidth() == FLaidOutWidth) break;
    // Line and column change when lines wrap anew, so the caret and selection are kept as text
    // indices across the rebuild.
    SaveCaretAsIndex();
    RebuildLines();
    RestoreCaretFromIndex();
  }
  // Runs after the passes because either bar's visibility may have changed.
  ArrangeScrollBars();
}

void TpxMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  // The style sets each bar's visibility directly; the realign that follows lets the content take
  // or give up the room.
  if (TpxScrollBar* V = GetVScrollBar()) V->SetVisible(Value == ssVertical || Value == ssBoth);
  if (TpxScrollBar* H = GetHScrollBar()) H->SetVisible(Value == ssHorizontal || Value == ssBoth);
  if (TpxScrollBar* V = GetVScrollBar())
    if (TpxVisualObject* Parent = VisualPart(V->Parent())) Parent->Realign();
  ArrangeScrollBars();
  UpdateCaretPos(false);
}

void TpxMemo::VScrollToCaret() {
  TpxScrollBar* B = GetVScrollBar();
  if (!B) return;
  const auto C = static_cast<float>(FCaretPos.Line);
  const float V = VisibleLineCount();
  if (FirstVisibleLine() > C) B->SetValue(C);
  if (C > FirstVisibleLine() + V - 1) B->SetValue(C - V + 1);
}

void TpxMemo::HScrollToCaret() {
  if (LinesCount() == 0 || !GetCanvas()) return;
  const TpxRect R = GetContentRect();
  // A caret already inside the content leaves the scroll as it is.
  const auto X = static_cast<float>(Round(PosToPoint(FCaretPos).X));
  if (X >= R.Left && X <= R.Right) return;
  const int32_t Col = FCaretPos.Column;
  const int32_t Length = LineTextLength(FCaretPos.Line);
  // FFirstChar is the 1-based first character shown; a caret left of it makes the caret's column
  // the first shown, at least 1.
  if (FFirstChar >= Col + 1) {
    FFirstChar = std::max(Col, 1);
  } else {
    // The first character from which the text up to the caret fits, found from the caret backwards.
    const float CW = R.Right - R.Left;
    const std::u16string& T = GetText();
    const auto Start = static_cast<size_t>(FLinesBegs[static_cast<size_t>(FCaretPos.Line)] - 1);
    float Sum = 0;
    int32_t K = std::min(Col, Length);
    // K ends on the last character that does not fit. With widths of 10, room of 25 and the caret
    // at column 5, characters 5 and 4 fit (20) and character 3 does not, so the first shown
    // becomes 4. The max below never moves the view left here.
    while (K >= 1) {
      const float W = FPasswordChar ? PasswordCharWidth() : FCharWidths.At(GetCanvas(), T, Start + static_cast<size_t>(K - 1));
      if (Sum + W > CW) break;
      Sum += W;
      --K;
    }
    FFirstChar = std::min(std::max(FFirstChar, K + 1), std::max(Length, 1));
  }
  RepaintObject(this);
  // The bar is set to the width of the characters before the first shown one.
  if (TpxScrollBar* H = GetHScrollBar(); H && H->Visible()) H->SetValue(PrefixWidth(FCaretPos.Line, FFirstChar - 1));
}

void TpxMemo::UpdateCaretPos(bool Scroll) {
  if (Scroll) {
    VScrollToCaret();
    HScrollToCaret();
  }
  const TpxPoint P = PosToPoint(FCaretPos);
  if (IsFocused()) {
    // The caret leaves one line and enters another; a scroll repaints everything by itself.
    if (FPaintedCaretLine != FCaretPos.Line) RepaintLines(FPaintedCaretLine, FPaintedCaretLine);
    RepaintLines(FCaretPos.Line, FCaretPos.Line);
    FPaintedCaretLine = FCaretPos.Line;
  }
  const TpxRect R = GetContentRect();
  // The caret shows only when its whole line height fits inside the content.
  if (P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y + LineHeight() <= R.Bottom)
    ShowCaret();
  else
    HideCaret();
}

void TpxMemo::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  inherited::MouseWheel(Shift, WheelDelta, Handled);
  // A wheel delta of 120 moves 4 lines; a positive delta lowers the value, toward the top.
  if (TpxScrollBar* B = GetVScrollBar(); B && B->Visible())
    B->SetValue(B->Value() - static_cast<float>(WheelDelta) / 30);
}

// ---------------------------------------------------------------------------------------------
// Re-layout

void TpxMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  // Lines are rebuilt before the bars so the bar ranges use the new lines; the caret is placed
  // last, on the final layout.
  FWordWrap = Value;
  RebuildLines();
  UpdateScrollBars();
  RepaintObject(this);
  UpdateCaretPos(false);
}

void TpxMemo::FontChanged(TObject* Sender) {
  inherited::FontChanged(Sender);
  // While loading, the widths and line height are not measured.
  if (IsLoading()) return;
  // Clearing the width cache and FLineHeight makes the next measure use the new font.
  FCharWidths.Clear();
  FLineHeight = 0;
  FCharWidths.FillLatin(GetCanvas());
  RebuildLines();
  if (IsFocused()) ShowCaret();
  UpdateCaretPos(false);
  UpdateScrollBars();
}

void TpxMemo::Realign() {
  inherited::Realign();
  // The guard stops re-entry, since UpdateScrollBars can realign the bars' parent.
  if (FRealigning) return;
  TFlagGuard Guard(FRealigning);
  ArrangeScrollBars();
  // Lines wrap again only when the content width differs from the width they were laid out for.
  if (IsWrapping() && ContentWidth() != FLaidOutWidth) {
    SaveCaretAsIndex();
    RebuildLines();
    RestoreCaretFromIndex();
  }
  UpdateScrollBars();
  HScrollToCaret();
}

void TpxMemo::SaveCaretAsIndex() {
  FSavedCaretIndex = TextIndex(FCaretPos);
  // Selection ends are kept only while a selection is active.
  if (FSelActive) {
    FSavedAnchorIndex = TextIndex(FSelAnchor);
    FSavedExtentIndex = TextIndex(FSelExtent);
  }
}

void TpxMemo::RestoreCaretFromIndex() {
  if (FSavedCaretIndex >= 0) SetCaretPos(TextIndexToPos(FSavedCaretIndex));
  if (FSelActive && FSavedAnchorIndex >= 0) {
    FSelAnchor = TextIndexToPos(FSavedAnchorIndex);
    FSelExtent = TextIndexToPos(FSavedExtentIndex);
    // -1 marks the saved selection as used; the saved caret index is not reset.
    FSavedAnchorIndex = -1;
  }
}

// First and Last are 1-based and Last is cut to the text's size. Each closed line appends the
// 1-based start of the next line to Breaks and its width to Widths, and the last line appends a
// width only, so Widths gets one entry more than Breaks. The result is the widest line's index,
// counted from this call's first line.
int32_t TpxMemo::WrapText(const std::u16string& Text, int32_t First, std::vector<int32_t>& Breaks, int32_t Last,
                          std::vector<float>& Widths) {
  TpxCanvas* C = GetCanvas();
  const float A = ContentWidth();
  // Without a canvas no width is known: lines end at breaks only.
  const bool Wrap = C && IsWrapping() && A > 0;
  const auto Size = static_cast<int32_t>(Text.size());
  Last = std::min(Last, Size);
  float W = 0, MaxW = -1;
  bool AtLineStart = true;
  int32_t Widest = 0;
  const size_t Base = Breaks.size();
  auto CloseLine = [&](int32_t NextStart) {
    if (W > MaxW) {
      MaxW = W;
      Widest = static_cast<int32_t>(Breaks.size() - Base);
    }
    Widths.push_back(W);
    Breaks.push_back(NextStart);
    W = 0;
    AtLineStart = true;
  };
  for (int32_t I = std::max(First, 1); I <= Last; ++I) {
    const auto U = static_cast<size_t>(I - 1);
    if (Text[U] == u'\r') {
      if (I < Size && Text[U + 1] == u'\n') ++I;
      CloseLine(I + 1);
      continue;
    }
    const float CW = C ? FCharWidths.At(C, Text, U) : 0;
    // A line keeps at least one character, and a surrogate pair stays on one line.
    if (Wrap && CW + W >= A && !AtLineStart && !SplitsPair(Text, U)) CloseLine(I);
    W += CW;
    AtLineStart = false;
  }
  // After the loop, Breaks.size() - Base is the index of the last line, which is not yet counted
  // in MaxW; a strict comparison keeps the first of equally wide lines.
  if (W > MaxW) Widest = static_cast<int32_t>(Breaks.size() - Base);
  Widths.push_back(W);
  return Widest;
}

void TpxMemo::RebuildLines() {
  FLongestLine = 0;
  FLinesBegs.clear();
  FLineWidths.clear();
  // Recorded so that Realign and UpdateScrollBars can tell when the content width has changed
  // since this layout.
  FLaidOutWidth = ContentWidth();
  const std::u16string& T = GetText();
  if (T.empty()) return;
  FCharWidths.FillLatin(GetCanvas());
  FLinesBegs.push_back(1);
  FLongestLine = WrapText(T, 1, FLinesBegs, static_cast<int32_t>(T.size()), FLineWidths);
}

TpxMemo::TRelayout TpxMemo::PrepareRelayout(int32_t From, int32_t To) const {
  TRelayout R;
  if (LinesCount() == 0) return R;
  const int32_t N = LinesCount();
  // From and To are text indices; the layout starts one line above the edited one, so that line is
  // laid out again as well.
  R.First = std::max(TextIndexToPos(From).Line - 1, 0);
  ParagraphEnd(TpxTextPos{TextIndexToPos(To).Line, 0}, R.Last, R.End);
  // An edit inside a line break reaches into the paragraph after it; the last line runs to the text's end.
  while (R.End < To && R.Last + 1 < N) ParagraphEnd(TpxTextPos{R.Last + 1, 0}, R.Last, R.End);
  if (R.Last >= N - 1) R.End = static_cast<int32_t>(GetText().size());
  return R;
}

// Delta is the change in text length. Lines First through Last are laid out again up to R.End +
// Delta. With First 2, Last 4 and three new breaks, starts 3 and 4 give way to three new starts,
// and widths 2 to 4 give way to four new widths, one line more than before.
void TpxMemo::UpdateLinesBegs(const TRelayout& R, int32_t Delta) {
  const std::u16string& T = GetText();
  if (T.empty()) {
    FLinesBegs.clear();
    FLineWidths.clear();
    FLongestLine = 0;
    return;
  }
  if (FLinesBegs.empty()) {
    FLinesBegs = {1};
    FLineWidths = {0};
  }
  const auto First = static_cast<size_t>(R.First);
  const auto Last = std::min(static_cast<size_t>(R.Last), FLinesBegs.size() - 1);
  const float OldWidest = LineWidth(FLongestLine);
  std::vector<int32_t> Breaks;
  std::vector<float> Widths;
  const int32_t Widest = WrapText(T, FLinesBegs[First], Breaks, R.End + Delta, Widths);
  // Lines First + 1 .. Last give way to the new breaks; every start after them moves by Delta.
  for (size_t J = Last + 1; J < FLinesBegs.size(); ++J) FLinesBegs[J] += Delta;
  FLinesBegs.erase(FLinesBegs.begin() + static_cast<ptrdiff_t>(First + 1), FLinesBegs.begin() + static_cast<ptrdiff_t>(Last + 1));
  FLinesBegs.insert(FLinesBegs.begin() + static_cast<ptrdiff_t>(First + 1), Breaks.begin(), Breaks.end());
  FLineWidths.erase(FLineWidths.begin() + static_cast<ptrdiff_t>(First), FLineWidths.begin() + static_cast<ptrdiff_t>(Last + 1));
  FLineWidths.insert(FLineWidths.begin() + static_cast<ptrdiff_t>(First), Widths.begin(), Widths.end());
  FEditedFirst = R.First;
  // When the line count did not change, the edited lines end at Last; otherwise INT32_MAX stands
  // for every line after First.
  FEditedLast = Breaks.size() == Last - First ? R.First + static_cast<int32_t>(Breaks.size()) : INT32_MAX;
  // The widest line: searched again over all lines only when it was laid out anew and became narrower.
  const auto OldLongest = static_cast<size_t>(std::max(FLongestLine, 0));
  // Shift is the change in line count, and G is the new widest line's index over all lines.
  const auto Shift = static_cast<int32_t>(Breaks.size()) - static_cast<int32_t>(Last - First);
  const int32_t G = R.First + Widest;
  if (OldLongest >= First && OldLongest <= Last) {
    FLongestLine = LineWidth(G) >= OldWidest ? G : FindLongestLine();
  } else {
    if (OldLongest > Last) FLongestLine += Shift;
    if (LineWidth(G) >= LineWidth(FLongestLine)) FLongestLine = G;
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TpxMemo::ApplyStyleParts() {
  // The content part may change when the style changes, so its paint handler is hooked again each
  // time.
  inherited::ApplyStyleParts();
  if (auto* Content = As<TpxContent>(FindResource("content")))
    Content->OnPaint = [this](TObject* Sender, TpxCanvas* Canvas, const TpxRect& R) { ContentPaint(Sender, Canvas, R); };
}

void TpxMemo::RepaintLines(int32_t First, int32_t Last) {
  TpxVisualObject* Content = VisualPart(FindResource("content"));
  // Without a content part or a scene, or at design time, the whole memo repaints.
  if (!Content || !FScene || FScene->GetDesignTime()) {
    RepaintObject(this);
    return;
  }
  if (First < 0 || Last < First || FScene->GetDisableUpdate() || !IsParentedVisible()) return;
  const TpxRect R = GetContentRect();
  const float LH = LineHeight(), FV = FirstVisibleLine();
  // The caret reaches a little below its line.
  const float Top = std::max(R.Top, LH * (static_cast<float>(First) - FV) + R.Top);
  const float Bottom = std::min(R.Bottom, LH * (static_cast<float>(Last) + 1 - FV) + R.Top + CaretWidth);
  if (Bottom <= Top) return;
  const TpxRect A = MapRect(TpxRect{R.Left, Top, R.Right, Bottom}, Content->GetAbsoluteMatrix());
  FScene->AddUpdateRect(RectIntersect(A, GetUpdateRect()));
}

void TpxMemo::ContentPaint(TObject*, TpxCanvas* Canvas, const TpxRect&) {
  // The saved canvas restores the clip and fill when the paint ends.
  const TpxSavedCanvas Saved(Canvas);
  Canvas->IntersectClipRect(GetContentRect());
  Canvas->Fill()->Assign(FontFill());
  DrawLines(Canvas);
  if (IsFocused()) {
    // The selection is drawn after the text, on top of it, and only while the memo has focus.
    if (IsSelectionShown()) {
      const TpxRect Content = GetContentRect();
      for (TpxRect S : GetSelArea()) {
        Canvas->Fill()->SetStyle(pnBrushSolid);
        Canvas->Fill()->SetSolidColor(TpxColor(SelectionColor));
        Canvas->FillRect(RectIntersect(S, Content), 2, 2, AllCorners, 1, pnCornerRound);
      }
    }
    Canvas->Fill()->Assign(FontFill());
    const TpxPoint P = PosToPoint(FCaretPos);
    // The caret's height follows the font size plus 2, not LineHeight.
    Canvas->FillRect(TpxRect{P.X, P.Y, P.X + CaretWidth, P.Y + Font()->Size() + 2}, 0, 0, AllCorners, 1, pnCornerRound);
  }
}

void TpxMemo::DrawLines(TpxCanvas* Canvas) {
  const int32_t N = LinesCount();
  if (N == 0) return;
  const TpxEditTextScope Scope(Canvas, Font());
  const TpxRect R = GetContentRect();
  const float LH = LineHeight();
  const float FirstVisible = FirstVisibleLine();
  const float LastVisible = FirstVisible + VisibleLineCount() - 1;
  const int32_t First = std::max(Trunc(FirstVisible), 0);
  // A partly visible last line is not drawn.
  const int32_t Last = LastVisible >= static_cast<float>(N - 1) ? N - 1 : Trunc(LastVisible);
  const std::u16string& T = GetText();
  for (int32_t I = First; I <= Last; ++I) {
    const TpxPoint P = PosToPoint(TpxTextPos{I, 0});
    if (!ReachesClip(Canvas, TpxRect{R.Left, P.Y, R.Right, P.Y + LH})) continue;
    const int32_t Length = LineTextLength(I);
    if (FPasswordChar) {
      const float PW = PasswordCharWidth();
      // Starts from the first password char that reaches the content, one before it so a partly
      // shown char is drawn, and stops past the right edge.
      for (int32_t K = std::max(0, Trunc((R.Left - P.X) / std::max(PW, 1.0f)) - 1); K < Length; ++K) {
        const float X = P.X + PW * static_cast<float>(K);
        if (X > R.Right) break;
        DrawPasswordChar(Canvas, TpxRect{X, P.Y, X + PW, P.Y + LH}, false);
      }
      continue;
    }
    // Only the characters that reach into the content are handed to the text engine.
    const auto Start = static_cast<size_t>(FLinesBegs[static_cast<size_t>(I)] - 1);
    const size_t End = Start + static_cast<size_t>(Length);
    size_t K = Start;
    float X = P.X;
    while (K < End) {
      const float W = FCharWidths.At(Canvas, T, K);
      if (X + W >= R.Left) break;
      X += W;
      ++K;
    }
    // Moving back one keeps a surrogate pair whole when the skip would split it.
    if (SplitsPair(T, K)) --K;
    DrawTextRun(Canvas, FCharWidths, T, K, End, X, P.Y, LH, R.Right, GetLocalRect());
  }
}

void TpxMemo::DrawPasswordChar(TpxCanvas* Canvas, const TpxRect& Rect, bool) {
  // Nothing is drawn when the char lies wholly outside the content.
  const TpxRect R = RectIntersect(Rect, GetContentRect());
  if (R.Right <= R.Left) return;
  Canvas->Font()->Assign(Font());
  Canvas->FillText(Rect, R, std::u16string(1, FPasswordChar), false, 1, pnTextAlignNear, pnTextAlignNear);
}

TSelArea TpxMemo::GetSelArea() {
  TSelArea Area;
  if (!FSelActive) return Area;
  // Ends outside the visible lines are moved to the first or last visible line, and those lines
  // are then covered from start to end.
  TpxTextPos S = GetSelStartPos(), E = GetSelEndPos();
  bool StartColumn = true, EndColumn = true;
  const auto F = static_cast<int32_t>(Round(FirstVisibleLine()));
  if (F > S.Line) {
    S.Line = F;
    StartColumn = false;
  }
  const float LastVisible = FirstVisibleLine() + VisibleLineCount() - 1;
  if (static_cast<float>(E.Line) > LastVisible) {
    E.Line = Round(LastVisible);
    EndColumn = false;
  }
  if (E.Line < S.Line) E.Line = S.Line;
  const float LH = LineHeight();
  for (int32_t I = S.Line; I <= E.Line && I < LinesCount(); ++I) {
    const TpxPoint A = PosToPoint(TpxTextPos{I, 0});
    const TpxPoint B = PosToPoint(TpxTextPos{I, LineTextLength(I)});
    // Each line's rect runs from its start to its end; ContentPaint clips it to the content.
    TpxRect R{A.X, A.Y, B.X, A.Y + LH};
    if (I == S.Line && StartColumn) R.Left = PosToPoint(S).X;
    if (I == E.Line && EndColumn) R.Right = PosToPoint(E).X;
    Area.push_back(R);
  }
  return Area;
}
