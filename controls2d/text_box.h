// The one-line editors: TpxTextBox (caret, selection, keys and mouse, clipboard, horizontal scrolling,
// password dots) and TpxNumberBox, a text box that holds a number in a range and also changes it by
// dragging the mouse over the box.
//
// Character boundaries are 0-based (0 = before the first character); FFirstVisibleChar is 1-based. A
// caret never stands inside a surrogate pair. Widths add up character by character as in the memo, and
// the box keeps the whole text's width, so every measure is linear in the characters it covers.
#pragma once

#include <cstdint>
#include <string>

#include "controls2d/text_control.h"
#include "controls2d/text_editing.h"
#include "host/menus.h"

class TpxTextBox : public TpxTextControl {
  DECLARE_PUBLISHED(TpxTextBox, TpxTextControl)
 public:
  explicit TpxTextBox(TComponent* AOwner);
  ~TpxTextBox() override;
  void AfterConstruction() override;

  bool Password() const { return FPassword; }
  void SetPassword(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Marks the box modified when the text changes.
  void SetText(const std::u16string& Value) override;
  TNotifyEvent OnChange;
  TNotifyEvent OnTyping;

  // Geometry, in the content part's coordinates.
  TpxRect GetContentRect();
  // The width of Count characters of the text from index From (password dots in password mode).
  float TextWidthOf(int32_t From, int32_t Count);
  float PasswordCharWidth();
  float CaretToX(int32_t Index);
  // The boundary nearest to X, given in the box's coordinates.
  int32_t PointToCaret(float X);
  void ScrollToCaret();

  // Selection and caret.
  int32_t SelStart() const { return FSelStart; }
  void SetSelStart(int32_t Value);
  int32_t SelLength() const { return FSelLength; }
  void SetSelLength(int32_t Value);
  int32_t CaretPosition() const { return FCaretPosition; }
  void SetCaretPosition(int32_t Value);
  int32_t FirstVisibleChar() const { return FFirstVisibleChar; }
  int32_t SelStartIndex() const;
  int32_t SelLengthAbs() const { return FSelLength < 0 ? -FSelLength : FSelLength; }
  std::u16string SelText() const;
  void SelectAll();
  int32_t WordRight(int32_t Index) const;
  int32_t WordLeft(int32_t Index) const;
  TpxRect SelectionRect();

  // Editing.
  void InsertAtCaret(const std::u16string& S);
  void DeleteSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // OnChange, when the text was set since the box gained the focus.
  virtual void Change();
  bool Modified() const { return FModified; }
  TPopupMenu* EditMenu() const { return FEditMenu; }

  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void ContextMenu(const TpxPoint& P) override;
  void EnterFocus() override;
  void KillFocus() override;

 protected:
  void ApplyStyleParts() override;
  void FontChanged(TObject* Sender) override;
  virtual void CreatePopupMenu();
  virtual void UpdatePopupMenu();
  void ContentPaint(TObject* Sender, TpxCanvas* Canvas, const TpxRect& ARect);
  // Stores the text as the number box does: no modified mark, no events.
  void StoreText(const std::u16string& Value);

  bool FMouseSelecting = false;
  bool FModified = false;
  bool FCaretHidden = false;

 private:
  // The whole text's width, kept until the text or the font changes.
  float TextWidth();
  void TextChanged();
  int32_t Clamped(int32_t Index) const;
  void TypeChar(char16_t C);
  float AlignOffset(float TW, float CW) const;

  bool FReadOnly = false;
  int32_t FSelStart = 0;
  int32_t FSelLength = 0;
  int32_t FCaretPosition = 0;
  int32_t FFirstVisibleChar = 1;
  bool FPassword = false;
  TPopupMenu* FEditMenu = nullptr;  // owned through the component tree
  TpxCharWidths FCharWidths{Font()};
  float FTextWidth = -1;  // -1 = not measured
  char16_t FPendingHighSurrogate = 0;
};

class TpxHudTextBox : public TpxTextBox {
  DECLARE_CLASS(TpxHudTextBox, TpxTextBox)
 public:
  using TpxTextBox::TpxTextBox;
};

PICTAVO_ENUM(TpxValueType, pnValueInteger, pnValueFloat)

// Value stays within Min .. Max (Min wins when Min > Max). Text that is no finite number, and a NaN or
// infinite value, minimum or maximum given by code, leave the last valid value as it was.
class TpxNumberBox : public TpxTextBox {
  DECLARE_PUBLISHED(TpxNumberBox, TpxTextBox)
 public:
  explicit TpxNumberBox(TComponent* AOwner);

  float Value() const { return FValue; }
  void SetValue(float Value);
  float Min() const { return FMin; }
  void SetMin(float Value);
  float Max() const { return FMax; }
  void SetMax(float Value);
  TpxValueType ValueType() const { return FValueType; }
  void SetValueType(TpxValueType Value) { FValueType = Value; }
  float HorzIncrement() const { return FHorzIncrement; }
  void SetHorzIncrement(float Value) { FHorzIncrement = Value; }
  float VertIncrement() const { return FVertIncrement; }
  void SetVertIncrement(float Value) { FVertIncrement = Value; }
  bool Dragging() const { return FDragging; }

  TVariant GetData() override;
  void SetData(const TVariant& Value) override;
  // The value type is read after the value: the text is made again for it.
  void Loaded() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void PaintChildren() override;
  // Takes the typed text when it is a number; otherwise shows the value again.
  void Change() override;

  // The value as the box shows it.
  std::u16string ValueText() const;

 private:
  float Clamp(float V) const;

  float FValue = 0;
  float FMin = 0;
  float FMax = 10;
  bool FDragging = false;
  TpxPoint FDownPos{0, 0};
  bool FDragVertical = false;
  TpxValueType FValueType = pnValueInteger;
  float FHorzIncrement = 1;
  float FVertIncrement = 5;
};

class TpxHudNumberBox : public TpxNumberBox {
  DECLARE_CLASS(TpxHudNumberBox, TpxNumberBox)
 public:
  using TpxNumberBox::TpxNumberBox;
};
