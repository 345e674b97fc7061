// The rules of a one-line text editor, shared by the 2D text box and the 3D one: the caret and the
// signed selection, horizontal scrolling by the first visible character, the keys, selecting with the
// mouse, clipboard editing, focus and the edit menu's items. The control holds the text and the events
// and measures the characters; widths here are in the control's own units.
//
// Character boundaries are 0-based (0 = before the first character); FirstVisibleChar is 1-based. A
// caret never stands inside a surrogate pair. Widths add up character by character (text_editing.h),
// so every measure is linear in the characters it covers.
//
// The selection is SelStart (the end that follows the caret) and a signed SelLength to its other end;
// normalised, it starts at SelStartIndex and is SelLengthAbs long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input.h"

struct TClassInfo;
class TComponent;
class TPopupMenu;

class TLineEditor {
 public:
  virtual ~TLineEditor() = default;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Password() const { return FPassword; }
  // Repaints on a change.
  void SetPassword(bool Value);
  // The text changed since the editor got the focus.
  bool Modified() const { return FModified; }
  // A selection with the left mouse button is in progress.
  bool Selecting() const { return FSelecting; }

  int32_t SelStart() const { return FSelStart; }
  // A change drops the selection and moves the caret there.
  void SetSelStart(int32_t Value);
  int32_t SelLength() const { return FSelLength; }
  void SetSelLength(int32_t Value);
  int32_t CaretPosition() const { return FCaretPosition; }
  // Within the text and never inside a pair; scrolls it into view. Without a selection SelStart follows.
  void SetCaretPosition(int32_t Value);
  int32_t FirstVisibleChar() const { return FFirstVisibleChar; }
  int32_t SelStartIndex() const;
  int32_t SelLengthAbs() const { return FSelLength < 0 ? -FSelLength : FSelLength; }
  std::u16string SelText() const;
  void SelectAll();

  // Editing; nothing on a read-only editor except copying.
  // Replaces the selection with S and puts the caret after it.
  void InsertText(const std::u16string& S);
  void DeleteSelection();
  void CopyToClipboard();
  void CutToClipboard();
  // Pasted lines become one (ToSingleLine).
  void PasteFromClipboard();
  // OnChange, when the text was changed since the editor got the focus.
  virtual void Change() = 0;

  // Geometry.
  // The width of Count characters of the text from index From (password squares in password mode).
  float CharsWidth(int32_t From, int32_t Count);
  // The distance of boundary Index from the left edge of the first visible character (0 for Index <= 0).
  float VisibleOffset(int32_t Index);
  // The boundary at X, measured from that same edge: past the middle of a character, the one after it.
  int32_t CaretAt(float X);
  // Sets FirstVisibleChar so that the text left of the caret fits the view, or the caret stands first.
  void ScrollToCaret();

 protected:
  // --- What the control supplies.
  virtual const std::u16string& EditText() const = 0;
  // The control's own text setter: it marks the text modified and calls TextReplaced.
  virtual void EditSetText(const std::u16string& Value) = 0;
  // The width that the unit at Index of the text adds to a line.
  virtual float EditCharWidth(size_t Index) = 0;
  // The step of one password square.
  virtual float EditPasswordWidth() = 0;
  // The width the text is shown in.
  virtual float EditViewWidth() = 0;
  virtual void EditRepaint() = 0;
  // OnTyping: after each edit made by typing or pasting from the keyboard.
  virtual void Typing() = 0;
  // The control's free has begun: a wait for the clipboard runs the loop, whose handlers may free it.
  virtual bool EditGoing() const = 0;

  // --- For the control's handlers, each called after the inherited one.
  // Keeps the caret and the selection within a text set from outside.
  void TextReplaced();
  void LineKeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  // Caret: the boundary under the pointer. PastRight: beyond the view's right edge, where every move
  // scrolls on by one character.
  void LineMouseDown(TMouseButton Button, int32_t Caret);
  void LineMouseMove(int32_t Caret, bool PastRight);
  void LineMouseUp() { FSelecting = false; }
  // Selects all and starts a new modification.
  void LineEnterFocus();
  // A half-typed pair is dropped; OnChange when modified.
  void LineKillFocus();
  // "Cut", "Copy", "Paste", "Delete", "Select All", made from MenuClass and owned by Owner.
  TPopupMenu* CreateLineMenu(TComponent* Owner, const TClassInfo& MenuClass);
  // Enables the items for the selection, the clipboard and ReadOnly.
  void UpdateLineMenu(TPopupMenu* Menu);

  bool FModified = false;
  // Backspace and Delete report typing also when they remove a selection or meet a read-only editor;
  // otherwise only after erasing at the caret.
  bool FTypingOnAnyErase = true;

 private:
  int32_t Clamped(int32_t Index) const;
  void TypeChar(char16_t C);
  // Backspace (Back) or Delete without a selection.
  void EraseAtCaret(bool Back);

  bool FReadOnly = false;
  bool FPassword = false;
  bool FSelecting = false;
  int32_t FSelStart = 0;
  int32_t FSelLength = 0;
  int32_t FCaretPosition = 0;
  int32_t FFirstVisibleChar = 1;
  char16_t FPendingHighSurrogate = 0;
};
