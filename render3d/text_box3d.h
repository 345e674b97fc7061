// TolTextBox3D: a one-line text editor standing in the scene as an extruded shape. The text shows as
// extruded glyph outlines over an optional thin background slab, with a caret or the selection while
// the box has the focus; keys, mouse selection (through the shape's 2D hooks), the clipboard menu and
// password squares follow the line editor's rules.
//
// The text is laid out and measured in a 2D space ten times larger than the object, so a font of size
// 12 gives text about 1.2 units high. Caret, selection and mouse positions are in the shape's own 2D
// coordinates, in object units: 0..Width across, 0..Height down. Characters are measured one by one and
// drawn with plain advances, so the caret stands exactly between the glyphs it separates.
#pragma once

#include <memory>
#include <string>

#include "controls2d/line_editor.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "scene3d/extrusions3d.h"

class TpxCanvas;
class TpxCharWidths;
class TpxFont;

class TolTextBox3D : public TolShape3D, public TLineEditor {
  DECLARE_PUBLISHED(TolTextBox3D, TolShape3D)
 public:
  // 10 x 2 x 1, empty, focusable, an I-beam cursor; a press captures the mouse.
  explicit TolTextBox3D(TComponent* AOwner);

  void Render() override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void ShapeMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void ShapeMouseMove(TShiftState Shift, float X, float Y) override;
  void ShapeMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  // The box's own clipboard menu, unless a menu is assigned to it or its scene is being designed: one
  // right click shows one menu.
  void ContextMenu(const TpxPoint& ScreenPoint) override;
  // Selects all and starts a new modification.
  void EnterFocus() override;
  // OnChange when the text was modified.
  void KillFocus() override;

  // OnChange, when the text changed since the box got the focus (the mark stays).
  void Change() override;
  // Marks the box modified on a change; keeps the caret and the selection within the new text.
  virtual void SetText(const std::u16string& Value);
  const std::u16string& Text() const { return FText; }

  // The width of S in object units; in password mode that of one square step, whatever S is.
  float TextWidth(const std::u16string& S);
  // X of boundary I from the box's left edge, the text being scrolled to FirstVisibleChar.
  float TextPos(int32_t I) { return VisibleOffset(I); }
  // The boundary at X: past the middle of a character, the one after it.
  int32_t PosAtX(float X) { return CaretAt(X); }
  std::u16string GetSelText() const { return SelText(); }
  // The selection's highlight: across the selected characters, a little taller than the font.
  TpxRect GetSelRect();
  void UpdatePopupItems() { UpdateLineMenu(FEditMenu); }
  // "Cut", "Copy", "Paste", "Delete", "Select All"; owned.
  TPopupMenu* EditMenu() const { return FEditMenu; }

  TolFont* Font() const { return FFont.get(); }
  // Copies.
  void SetFont(TolFont* Value);
  // The background slab's colour; colour text "#AARRGGBB".
  TolColor Background() const { return FBackground; }
  std::string GetBackground() const;
  void SetBackground(const std::string& Value);
  // The caret's and the selection's colour.
  TolColor Selection() const { return FSelection; }
  std::string GetSelection() const;
  void SetSelection(const std::string& Value);
  bool ShowBackground() const { return FShowBackground; }
  void SetShowBackground(bool Value);

  TNotifyEvent OnChange;
  TNotifyEvent OnTyping;

 protected:
  const std::u16string& EditText() const override { return FText; }
  void EditSetText(const std::u16string& Value) override { SetText(Value); }
  float EditCharWidth(size_t Index) override;
  float EditPasswordWidth() override;
  float EditViewWidth() override { return Width(); }
  void EditRepaint() override { Repaint(); }
  void Typing() override { OnTyping(this); }
  bool EditGoing() const override { return Going(this); }

 private:
  // The 1 x 1 canvas that measures and lays out the text in the box's font; nil without a 2D canvas class.
  TpxCanvas* LayoutCanvas();
  TpxCharWidths& Widths();
  void FontChanged(TObject* Sender);
  // Stores colour text read as a colour; repaints on a change.
  void SetColorText(TolColor& Field, const std::string& Value);
  void RenderText();
  void RenderPassword(TolCanvas* C);
  // The index after the last character that starts within the box (a pair is never cut).
  size_t VisibleEnd();

  std::u16string FText;
  TOwned<TolFont> FFont;                   // owned
  TOwned<TpxFont> FLayoutFont;             // owned: FFont in the 2D library's terms
  TOwned<TpxCanvas> FLayoutCanvas;         // owned, made on first use
  std::unique_ptr<TpxCharWidths> FWidths;     // made on first use
  TPopupMenu* FEditMenu = nullptr;            // owned through the component tree
  TolColor FBackground = 0xB0505050;
  TolColor FSelection = 0x802A8ADF;
  bool FShowBackground = true;
};

// The module ol_textbox: TolTextBox3D under "Controls".
extern const TModuleInfo TextBox3DModule;
