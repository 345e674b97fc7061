// The one-line editors: TpxTextBox (the line editor's rules in a styled control: its content part, text
// alignment, password dots) and TpxNumberBox, a text box that holds a number in a range and also changes
// it by dragging the mouse over the box.
//
// The box keeps the whole text's width for the alignment, so every measure stays linear in the
// characters it covers.
#pragma once

#include <cstdint>
#include <string>

#include "controls2d/line_editor.h"
#include "controls2d/text_control.h"
#include "controls2d/text_editing.h"
#include "host/menus.h"

class TpxTextBox : public TpxTextControl, public TLineEditor {
  DECLARE_PUBLISHED(TpxTextBox, TpxTextControl)
 public:
  explicit TpxTextBox(TComponent* AOwner);
  ~TpxTextBox() override;
  void AfterConstruction() override;

  // Marks the box modified when the text changes.
  void SetText(const std::u16string& Value) override;
  TNotifyEvent OnChange;
  TNotifyEvent OnTyping;

  // Geometry, in the content part's coordinates.
  TpxRect GetContentRect();
  float TextWidthOf(int32_t From, int32_t Count) { return CharsWidth(From, Count); }
  float PasswordCharWidth();
  float CaretToX(int32_t Index);
  // The boundary nearest to X, given in the box's coordinates.
  int32_t PointToCaret(float X);

  int32_t WordRight(int32_t Index) const;
  int32_t WordLeft(int32_t Index) const;
  TpxRect SelectionRect();

  void Change() override;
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

  const std::u16string& EditText() const override { return GetText(); }
  void EditSetText(const std::u16string& Value) override { SetText(Value); }
  float EditCharWidth(size_t Index) override;
  float EditPasswordWidth() override { return PasswordCharWidth(); }
  float EditViewWidth() override;
  void EditRepaint() override;
  void Typing() override { OnTyping(this); }
  bool EditGoing() const override { return Going(this); }

  bool FCaretHidden = false;

 private:
  // The whole text's width, kept until the text or the font changes.
  float TextWidth();
  void TextChanged();
  float AlignOffset(float TW, float CW) const;

  TPopupMenu* FEditMenu = nullptr;  // owned through the component tree
  TpxCharWidths FCharWidths{Font()};
  float FTextWidth = -1;  // -1 = not measured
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
