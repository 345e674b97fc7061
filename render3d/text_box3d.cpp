/*
 * TolTextBox3D is a 3D shape that edits one line of text. It measures characters through a 2D
 * layout font in a space ten times the object's size and divides the widths back into object
 * units. Keys, mouse and focus are passed first to the inherited shape and then to the
 * line-editing helpers (LineKeyDown and its kin). A frame draws password squares or the text laid
 * out as a path, then a thin background slab, then, only when focused, the selection band or the
 * caret.
 */
#include "render3d/text_box3d.h"

#include <cmath>

#include "controls2d/text_editing.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "host/menus.h"
#include "host/scoped.h"
#include "scene3d/canvas3d.h"
#include "scene3d/object3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/vectors.h"

namespace {

// The 2D layout space is ten times the object's size.
constexpr float LayoutScale = 10;

// The fourth component is 1, so these vectors are positions rather than directions.
TolVector Vec(float X, float Y, float Z) { return MakeVector3D(X, Y, Z, 1); }

}  // namespace

// Stream order: the colours, the cursor, the font, then the editing state.
void TolTextBox3D::Publish(TPublisher<TolTextBox3D>& c) {
  c.String("Background", &TolTextBox3D::GetBackground, &TolTextBox3D::SetBackground);
  c.String("Selection", &TolTextBox3D::GetSelection, &TolTextBox3D::SetSelection);
  c.Republish("Cursor").Default(crIBeam);
  c.Object("Font", &TolTextBox3D::Font, &TolTextBox3D::SetFont);
  c.Bool("Password", &TolTextBox3D::Password, &TolTextBox3D::SetPassword);
  c.Bool("ShowBackground", &TolTextBox3D::ShowBackground, &TolTextBox3D::SetShowBackground).Default(true);
  c.WString("Text", &TolTextBox3D::Text, &TolTextBox3D::SetText);
  c.Bool("ReadOnly", &TolTextBox3D::ReadOnly, &TolTextBox3D::SetReadOnly);
  c.Event("OnChange", &TolTextBox3D::OnChange);
  c.Event("OnTyping", &TolTextBox3D::OnTyping);
}

TolTextBox3D::TolTextBox3D(TComponent* AOwner) : TolShape3D(AOwner) {
  FTypingOnAnyErase = false;
  FFont.reset(Create<TolFont>());
  // Each change to the 3D font reaches FontChanged, which copies it into the layout font and
  // clears cached widths; without this, measurements would keep using the old font.
  FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
  FLayoutFont.reset(Create<TpxFont>());
  // The layout font has to match from construction, before any change event has fired.
  AssignFont2D(FLayoutFont.get(), *FFont);
  SetCanFocused(true);
  SetCursor(crIBeam);
  SetAutoCapture(true);
  SetWidth(10);
  SetHeight(2);
  FEditMenu = CreateLineMenu(this, TPopupMenu::StaticClass());
}

// ---------------------------------------------------------------------------------------------
// Properties

void TolTextBox3D::SetText(const std::u16string& Value) {
  // Equal text returns here, so neither FModified nor a repaint is set; Change fires OnChange only
  // while FModified is true.
  if (Value == FText) return;
  FText = Value;
  FModified = true;
  TextReplaced();
  Repaint();
}

void TolTextBox3D::SetFont(TolFont* Value) { FFont->Assign(Value); }

void TolTextBox3D::FontChanged(TObject*) {
  AssignFont2D(FLayoutFont.get(), *FFont);
  // Cached widths belong to the old font; FWidths may not exist yet because Widths() builds it on
  // first use.
  if (FWidths) FWidths->Clear();
  Repaint();
}

void TolTextBox3D::SetColorText(TolColor& Field, const std::string& Value) {
  // The current colour is the fallback, so an equal result, including that fallback, ends here
  // without a repaint.
  const TolColor C = StringToColorOr(Value, Field);
  if (C == Field) return;
  Field = C;
  Repaint();
}

std::string TolTextBox3D::GetBackground() const { return ColorToString(FBackground); }
void TolTextBox3D::SetBackground(const std::string& Value) { SetColorText(FBackground, Value); }
std::string TolTextBox3D::GetSelection() const { return ColorToString(FSelection); }
void TolTextBox3D::SetSelection(const std::string& Value) { SetColorText(FSelection, Value); }

void TolTextBox3D::SetShowBackground(bool Value) {
  if (Value == FShowBackground) return;
  FShowBackground = Value;
  Repaint();
}

// ---------------------------------------------------------------------------------------------
// Measuring

TpxCanvas* TolTextBox3D::LayoutCanvas() {
  // Created once at 1 x 1 and used only for measuring and path layout; it stays null without a
  // default canvas class, and RenderText then draws nothing.
  if (!FLayoutCanvas && DefaultCanvasClass) FLayoutCanvas.reset(DefaultCanvasClass->CreateFromWindow(1, 1));
  return FLayoutCanvas.get();
}

TpxCharWidths& TolTextBox3D::Widths() {
  if (!FWidths) FWidths = std::make_unique<TpxCharWidths>(FLayoutFont.get());
  return *FWidths;
}

// Widths come back in layout units, ten per object unit: a width of 60 becomes 6.
float TolTextBox3D::EditCharWidth(size_t Index) { return Widths().At(LayoutCanvas(), FText, Index) / LayoutScale; }

float TolTextBox3D::EditPasswordWidth() { return Widths().Unit(LayoutCanvas(), u'a') / LayoutScale; }

float TolTextBox3D::TextWidth(const std::u16string& S) {
  if (Password()) return EditPasswordWidth();
  return Widths().Sum(LayoutCanvas(), S, 0, S.size()) / LayoutScale;
}

TpxRect TolTextBox3D::GetSelRect() {
  // The band's half-height is font size / 10 / 1.8, so a size of 18 gives Height/2 ± 1.
  const float F = FFont->Size() / LayoutScale / 1.8f;
  const int32_t Start = SelStartIndex();
  return TpxRect{TextPos(Start), Height() / 2 - F, TextPos(Start + SelLengthAbs()), Height() / 2 + F};
}

// ---------------------------------------------------------------------------------------------
// Input

void TolTextBox3D::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  LineKeyDown(Key, KeyChar, Shift);
}

void TolTextBox3D::ShapeMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::ShapeMouseDown(Button, Shift, X, Y);
  LineMouseDown(Button, PosAtX(X));
}

void TolTextBox3D::ShapeMouseMove(TShiftState Shift, float X, float Y) {
  inherited::ShapeMouseMove(Shift, X, Y);
  // Only during a selection drag; X beyond Width tells the helper that the pointer is past the
  // right edge.
  if (Selecting()) LineMouseMove(PosAtX(X), X > Width());
}

void TolTextBox3D::ShapeMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::ShapeMouseUp(Button, Shift, X, Y);
  LineMouseUp();
}

void TolTextBox3D::EnterFocus() {
  inherited::EnterFocus();
  LineEnterFocus();
}

void TolTextBox3D::KillFocus() {
  inherited::KillFocus();
  LineKillFocus();
}

void TolTextBox3D::Change() {
  if (FModified) OnChange(this);
}

void TolTextBox3D::ContextMenu(const TpxPoint& ScreenPoint) {
  // A user popup or design time keeps the inherited menu; otherwise the edit menu's items are
  // refreshed before it is shown.
  if (PopupMenu() || Designing()) {
    inherited::ContextMenu(ScreenPoint);
    return;
  }
  UpdatePopupItems();
  PopupEditMenu(FEditMenu, this, ScreenPoint);
}

// ---------------------------------------------------------------------------------------------
// Drawing

size_t TolTextBox3D::VisibleEnd() {
  // FirstVisibleChar is 1-based, hence the minus one; the loop keeps adding while the running sum
  // has not passed Width, so it stops just after the character that crosses the edge.
  size_t I = static_cast<size_t>(FirstVisibleChar() - 1);
  for (float Right = 0; I < FText.size() && Right <= Width(); ++I) Right += EditCharWidth(I);
  // When that stop would split a pair, one more character keeps the pair whole.
  return SplitsPair(FText, I) ? I + 1 : I;
}

void TolTextBox3D::RenderText() {
  TpxCanvas* Canvas2D = LayoutCanvas();
  if (!Canvas2D) return;
  const TpxEditTextScope Scope(Canvas2D, FLayoutFont.get());
  TOwned<TpxPathData> Path(Create<TpxPathData>());
  // Layout rectangle in layout units: a 10 x 2 box lays out in 100 x 20.
  const TpxRect R = MakeRect(0, 0, LayoutScale * Width(), LayoutScale * Height());
  // Only what starts within the box: a long text costs no more than the box shows.
  const std::u16string Shown = DisplayText(FText, static_cast<size_t>(FirstVisibleChar() - 1), VisibleEnd());
  // An empty visible slice or a failed path layout draws nothing.
  if (Shown.empty() ||
      !Canvas2D->TextToPath(Path.get(), R, Shown, false, pnTextAlignNear, pnTextAlignCenter))
    return;
  FillLaidOutText(*Path, R, 0.25f, GetAbsoluteOpacity());
}

void TolTextBox3D::RenderPassword(TolCanvas* C) {
  // Square side is 0.4 of the font size in object units (size 10 gives 0.4); each square advances
  // by the width of one 'a'.
  const float S = 0.4f * FFont->Size() / LayoutScale, Step = EditPasswordWidth();
  const float Mid = Height() / 2;
  // One square per character from the first visible one, on the caret's line.
  float X = 0;
  for (size_t I = static_cast<size_t>(FirstVisibleChar() - 1); I < FText.size() && X <= Width(); ++I, X += Step)
    C->FillRect(TpxRect{X, Mid - S / 2, X + S, Mid + S / 2}, Depth(), GetAbsoluteOpacity());
}

void TolTextBox3D::Render() {
  inherited::Render();
  TolCanvas* C = GetCanvas();
  // Nothing more is drawn without a canvas or when any dimension is not finite.
  if (!C || !std::isfinite(Width()) || !std::isfinite(Height()) || !std::isfinite(Depth())) return;
  C->Font()->Assign(FFont.get());
  if (Password())
    RenderPassword(C);
  else if (!FText.empty())
    RenderText();
  const float Opacity = GetAbsoluteOpacity();
  if (FShowBackground) {
    C->Material()->SetDiffuseColor(FBackground);
    // A slab centred on the box at z = 0, only 0.01 deep.
    C->FillCube(Vec(Width() / 2, Height() / 2, 0), Vec(Width(), Height(), 0.01f), Opacity);
  }
  // Selection and caret are drawn only for the focused box.
  if (!IsFocused()) return;
  TpxRect R;
  if (SelLengthAbs() > 0) {
    R = GetSelRect();
  } else {
    const float X = TextPos(CaretPosition()), Size = FFont->Size();
    // The caret is Size/100 wide and Size/10 tall: 0.1 by 1 for size 10.
    R = TpxRect{X, Height() / 2 - Size / 20, X + Size / 100, Height() / 2 + Size / 20};
  }
  C->Material()->SetDiffuseColor(FSelection);
  // The 0.002 offset from Depth keeps the band or caret off the plane where the text and squares
  // are drawn.
  C->FillRect(R, Depth() + 0.002f, Opacity);
}

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeTextBox3D() { RegisterClassesInCategory3D<TolTextBox3D>("Controls"); }

// The class needs no render device to be named in streams.
const TModuleInfo TextBox3DModule = {"ol_textbox", &InitializeTextBox3D, nullptr, {&Objects3DModule}};
