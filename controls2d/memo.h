// TpxMemo: the multi-line text editor. The whole text is one UTF-16 string (the text control's); the
// visible lines are a table of 1-based line starts into it, and Lines is a string-list view over the
// same text. Positions count UTF-16 units; a caret never stands inside a CR LF pair or a surrogate pair.
//
// Edits go through InsertText and DeleteText, which change the string in place, re-lay out only the
// paragraph they touch and shift the rest of the table; layout, measuring and painting touch only the
// characters and lines they need, so a very long text or line stays as quick to edit as a short one.
//
// memo.cpp holds the text model and editing, memo_layout.cpp the layout, scrolling and painting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/text_editing.h"
#include "controls2d/undo_stack.h"
#include "host/basic_strings.h"
#include "host/menus.h"
#include "host/scoped.h"

class TpxMemo;

PICTAVO_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
PICTAVO_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
PICTAVO_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
PICTAVO_ENUM(TInsertOption, ioSelectInserted, ioUndoable, ioPaired)
PICTAVO_ENUM(TDeleteOption, doMoveCaret, doUndoable)
using TInsertOptions = TSet<TInsertOption>;
using TDeleteOptions = TSet<TDeleteOption>;

// A place in the text: a 0-based line of the table and a 0-based column in it (0 = before its first
// character). Ordered by line, then column.
struct TpxTextPos {
  int32_t Line = 0;
  int32_t Column = 0;
  auto operator<=>(const TpxTextPos&) const = default;
};

// One rectangle per selected line, in the content's coordinates.
using TSelArea = std::vector<TpxRect>;

// The memo's lines as a string list; it keeps nothing of its own.
class TpxMemoLines : public TpxWideStrings {
  DECLARE_CLASS(TpxMemoLines, TpxWideStrings)
 public:
  TpxMemoLines() = default;
  std::u16string Get(int Index) const override;
  int GetCount() const override;
  void Insert(int Index, const std::u16string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  // Sets the memo's text at once: adding the lines one by one would copy the text once per line.
  void SetTextStr(const std::u16string& Value) override;

  TpxMemo* FMemo = nullptr;
};

class TpxMemo : public TpxTextControl {
  DECLARE_PUBLISHED(TpxMemo, TpxTextControl)
 public:
  explicit TpxMemo(TComponent* AOwner);
  ~TpxMemo() override;
  void AfterConstruction() override;

  // Published properties.
  TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment Value);
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TpxWideStrings* Lines() const { return FLines.get(); }
  void SetLines(TpxWideStrings* Value) { FLines->Assign(Value); }
  // 0 = unlimited.
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value; }
  // 0 = off.
  char16_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char16_t Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Refused on a read-only memo outside loading and design. Replacing the text drops the undo history.
  void SetText(const std::u16string& Value) override;
  TNotifyEvent OnChange;

  // The text model.
  int32_t LinesCount() const;
  // Start is 1-based; (1, 0) for an empty table, (0, 0) for a line outside it.
  void LineRange(int32_t Index, int32_t& Start, int32_t& Length) const;
  // The line with the break that ends it; empty when out of range.
  std::u16string RawLine(int32_t Index) const;
  // The line without its break.
  std::u16string GetLine(int32_t Index) const;
  float LineWidth(int32_t Index) const;
  // 0-based index in the text; a column past the line maps to the end of the raw line.
  int32_t TextIndex(TpxTextPos Pos) const;
  TpxTextPos TextIndexToPos(int32_t Index) const;
  // Count characters on (or back, when negative); a CR LF pair is one step, a surrogate pair too.
  TpxTextPos MovePos(TpxTextPos Pos, int32_t Count) const;
  // The last line of the paragraph that holds Pos (following lines that end by wrapping) and the 1-based
  // index of that line's last character before its break.
  void ParagraphEnd(TpxTextPos Pos, int32_t& LastLine, int32_t& End) const;
  TpxTextPos CaretPos() const { return FCaretPos; }

  // Editing. Both return how many characters they inserted or removed.
  int32_t InsertText(TpxTextPos Pos, const std::u16string& Fragment, TInsertOptions Options);
  int32_t DeleteText(TpxTextPos Pos, int32_t Count, TDeleteOptions Options);
  TpxTextPos GetSelStartPos() const;
  TpxTextPos GetSelEndPos() const;
  int32_t GetSelStart() const;
  int32_t GetSelLength() const;
  std::u16string GetSelText() const;
  bool SelActive() const { return FSelActive; }
  void SelectTo(TpxTextPos Pos);
  void SelectAll();
  void SelectWord();
  TpxTextPos WordRight(TpxTextPos Pos) const;
  TpxTextPos WordLeft(TpxTextPos Pos) const;
  void DeleteSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  TEdtActionStack* ActionStack() const { return FActionStack.get(); }
  TPopupMenu* EditMenu() const { return FEditMenu; }
  void MoveCaretBy(int32_t Count);
  // Clamps to an existing line and column (never inside a pair), then scrolls the caret into view.
  void SetCaretPos(TpxTextPos Pos);
  void CaretToTextStart();
  void CaretToTextEnd();
  void CaretToLineStart();
  void CaretToLineEnd();
  void MoveCaretLines(int32_t Delta);

  // Layout and scrolling (memo_layout.cpp). Points are in the content part's coordinates.
  TpxRect GetContentRect();
  float LineHeight();
  float VisibleLineCount();
  float FirstVisibleLine();
  float HorzScrollOffset();
  float CharWidth(char16_t C);
  bool IsWrapping() const;
  int32_t FindLongestLine() const;
  int32_t LongestLine() const { return FLongestLine; }
  TpxPoint PosToPoint(TpxTextPos Pos);
  TpxTextPos PointToPos(float X, float Y);
  TpxScrollBar* GetVScrollBar();
  TpxScrollBar* GetHScrollBar();
  void UpdateScrollBars();
  void UpdateCaretPos(bool Scroll);
  void RebuildLines();
  bool CaretShown() const { return FCaretShown; }

  // Input.
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void ContextMenu(const TpxPoint& P) override;
  void EnterFocus() override;
  void KillFocus() override;
  void Realign() override;
  void Paint() override {}

 protected:
  virtual void DoChange();
  virtual float PasswordCharWidth();
  virtual TSelArea GetSelArea();
  virtual void DrawLines(TpxCanvas* Canvas);
  virtual void DrawPasswordChar(TpxCanvas* Canvas, const TpxRect& Rect, bool Selected);
  virtual const TClassInfo& PopupMenuClass() const;
  virtual void CreatePopupMenu();
  virtual void UpdatePopupMenu();
  virtual bool ValidText(const std::u16string& Value);
  virtual void ShowCaret();
  virtual void HideCaret();
  void ApplyStyleParts() override;
  void FontChanged(TObject* Sender) override;

 private:
  friend class TEdtActionStack;  // replays edits without recording them
  friend class TpxMemoLines;

  // Whether the text may change now: not read-only (outside loading and design).
  bool TextEditable() const;
  std::u16string ApplyCharCase(std::u16string Value) const;
  // The text changed in place: repaint and the change event; the table is already up to date.
  void TextEdited();
  // Asks the scene to repaint these lines only (as far as they are visible).
  void RepaintLines(int32_t First, int32_t Last);
  void InsertLine(int32_t Index, const std::u16string& S);
  void DeleteLine(int32_t Index);
  void SetAllLines(std::u16string Text);
  TpxTextPos SnapPos(TpxTextPos Pos, bool Forward) const;
  int32_t LineTextLength(int32_t Line) const;
  void TypeText(const std::u16string& S);
  bool SelectionEmpty() const { return !FSelActive || FSelAnchor == FSelExtent; }

  // memo_layout.cpp
  // The style's scroll bar part of that name, turned to the orientation and bound to the memo.
  TpxScrollBar* BindScrollBar(const char* Part, TpxOrientation Orientation);
  void ContentPaint(TObject* Sender, TpxCanvas* Canvas, const TpxRect& ARect);
  void ArrangeScrollBars();
  void VScrollToCaret();
  void HScrollToCaret();
  void SaveCaretAsIndex();
  void RestoreCaretFromIndex();
  // The lines an edit of the old characters [From, To) (0-based) may change: from the line before the
  // edit to the end of the paragraph after it, and that paragraph's last index before its break.
  struct TRelayout {
    int32_t First = 0;
    int32_t Last = 0;
    int32_t End = 0;
  };
  TRelayout PrepareRelayout(int32_t From, int32_t To) const;
  // After the edit changed the text by Delta characters: lays those lines out again and shifts the rest.
  void UpdateLinesBegs(const TRelayout& R, int32_t Delta);
  // Walks Text[First - 1 .. Last - 1] (1-based), appending every new line's start to Breaks and every
  // line's width to Widths; returns the number of the widest line of the range.
  int32_t WrapText(const std::u16string& Text, int32_t First, std::vector<int32_t>& Breaks, int32_t Last,
                   std::vector<float>& Widths);
  float PrefixWidth(int32_t Line, int32_t Column);
  float AlignOffset(float LineW, float ContentWidth) const;
  TpxPoint MouseToContent(float X, float Y);
  bool IsSelectionShown() const { return IsFocused() || !FHideSelection; }
  float ContentWidth();

  bool FMouseSelecting = false;
  TpxPoint FLastMousePos{0, 0};
  TpxTextPos FCaretPos;
  int32_t FFirstChar = 0;
  TPopupMenu* FEditMenu = nullptr;  // owned through the component tree
  bool FAutoSelect = true;
  TEditCharCase FCharCase = ecNormal;
  bool FHideSelection = true;
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  char16_t FPasswordChar = 0;
  TAlignment FTextAlignment = taLeftJustify;
  std::unique_ptr<TEdtActionStack> FActionStack;
  TScrollStyle FScrollBars = ssNone;
  TOwned<TpxMemoLines> FLines;
  bool FWordWrap = false;
  std::vector<int32_t> FLinesBegs;
  // The width of each line's text, beside its start: the widest line is found without measuring.
  std::vector<float> FLineWidths;
  TpxTextPos FSelAnchor;
  TpxTextPos FSelExtent;
  bool FSelActive = false;
  int32_t FSavedAnchorIndex = -1;
  int32_t FSavedExtentIndex = -1;
  int32_t FSavedCaretIndex = -1;
  TpxCharWidths FCharWidths{Font()};
  bool FCaretShown = false;
  int32_t FLongestLine = 0;
  float FLineHeight = 0;  // 0 = not measured for the current font
  bool FReplaying = false;
  bool FRealigning = false;
  bool FUpdatingBars = false;
  float FLaidOutWidth = -1;  // the content width of the last full layout
  // The lines the last edit laid out anew (to the end when lines came or went); the caret's painted line.
  int32_t FEditedFirst = 0;
  int32_t FEditedLast = -1;
  int32_t FPaintedCaretLine = -1;
  char16_t FPendingHighSurrogate = 0;
};

class TpxHudMemo : public TpxMemo {
  DECLARE_CLASS(TpxHudMemo, TpxMemo)
 public:
  using TpxMemo::TpxMemo;
};
