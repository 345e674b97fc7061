// Push buttons: text, glyph (bitmap and path) and tool-bar forms, the flat speed button, the button
// with its own background brush, and the close button of the hosting form.
#pragma once

#include <cstdint>

#include "controls2d/text_control.h"
#include "engine2d/bitmap.h"
#include "engine2d/image_shapes.h"
#include "engine2d/path_data.h"
#include "host/scoped.h"

// The side of the text the glyph docks to; LayOutGlyph sets its size and spacing to match.
PICTAVO_ENUM(TpxButtonLayout, pnGlyphLeft, pnGlyphRight, pnGlyphTop, pnGlyphBottom)

class TpxButton : public TpxTextControl {
  DECLARE_PUBLISHED(TpxButton, TpxTextControl)
 public:
  explicit TpxButton(TComponent* AOwner);
  ~TpxButton() override;

  // True while a plain button is held with the pointer over it, or while a latching button is
  // latched.
  bool IsPressed() const { return FIsPressed; }
  // Only a latching button takes a written value.
  void SetIsPressed(bool Value);
  bool StaysPressed() const { return FStaysPressed; }
  // Only stores the flag: a button switched while pressed keeps its state until the next press or
  // release.
  void SetStaysPressed(bool Value) { FStaysPressed = Value; }
  TModalResult ModalResult() const { return FModalResult; }
  // Any value but mrNone is passed to the owning form on each click.
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  void Click() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

 protected:
  // Set from a left press to its release. It is kept apart from FIsPressed because a plain button
  // dragged off unpresses while the press goes on.
  bool FPressing = false;
  bool FIsPressed = false;
  TModalResult FModalResult = 0;
  bool FStaysPressed = false;
};

class TpxSpeedButton : public TpxButton {
  DECLARE_PUBLISHED(TpxSpeedButton, TpxButton)
 public:
  explicit TpxSpeedButton(TComponent* AOwner);
};

class TpxBitmapButton : public TpxButton {
  DECLARE_PUBLISHED(TpxBitmapButton, TpxButton)
 public:
  explicit TpxBitmapButton(TComponent* AOwner);

  TpxBitmap* Bitmap() const { return FBitmap.get(); }
  // Copies into the button's own bitmap.
  void SetBitmap(TpxBitmap* Value) { FBitmap->Assign(Value); }
  TpxButtonLayout BitmapLayout() const { return FBitmapLayout; }
  // Reruns ApplyStyleParts only when the layout changes.
  void SetBitmapLayout(TpxButtonLayout Value);
  float BitmapSpacing() const { return FBitmapSpacing; }
  void SetBitmapSpacing(float Value);
  float BitmapSize() const { return FBitmapSize; }
  void SetBitmapSize(float Value);
  float BitmapPadding() const { return FBitmapPadding; }
  void SetBitmapPadding(float Value);

 protected:
  void BitmapChanged(TObject* Sender);
  void ApplyStyleParts() override;

 private:
  // Owned, and 1 x 1 until a bitmap is assigned; a side of 1 counts as no glyph.
  TOwned<TpxBitmap> FBitmap;
  TpxButtonLayout FBitmapLayout = pnGlyphLeft;
  // Spacing, size and padding are published with no default, so they are always stored.
  float FBitmapSpacing = 0;
  float FBitmapSize = 32;
  float FBitmapPadding = 2;
};

class TpxToolButton : public TpxBitmapButton {
  DECLARE_PUBLISHED(TpxToolButton, TpxBitmapButton)
 public:
  // Starts with the glyph above the text.
  explicit TpxToolButton(TComponent* AOwner);
};

class TpxPathButton : public TpxButton {
  DECLARE_PUBLISHED(TpxPathButton, TpxButton)
 public:
  explicit TpxPathButton(TComponent* AOwner);

  TpxPathData* Path() const { return FPath.get(); }
  // Copies into the owned path; an empty path leaves its container undocked.
  void SetPath(TpxPathData* Value) { FPath->Assign(Value); }
  TpxButtonLayout PathLayout() const { return FPathLayout; }
  void SetPathLayout(TpxButtonLayout Value);
  float PathSize() const { return FPathSize; }
  void SetPathSize(float Value) { SetPartValue(FPathSize, Value); }
  float PathSpacing() const { return FPathSpacing; }
  void SetPathSpacing(float Value) { SetPartValue(FPathSpacing, Value); }
  float PathPadding() const { return FPathPadding; }
  void SetPathPadding(float Value) { SetPartValue(FPathPadding, Value); }
  float PathStrokeThickness() const { return FPathStrokeThickness; }
  void SetPathStrokeThickness(float Value) { SetPartValue(FPathStrokeThickness, Value); }
  // Copies the settings: the button keeps owning its brushes.
  TpxBrush* PathFill() const { return FPathFill.get(); }
  void SetPathFill(TpxBrush* Value) { FPathFill->Assign(Value); }
  TpxBrush* PathStroke() const { return FPathStroke.get(); }
  void SetPathStroke(TpxBrush* Value) { FPathStroke->Assign(Value); }
  TpxStrokeCap PathStrokeCap() const { return FPathStrokeCap; }
  void SetPathStrokeCap(TpxStrokeCap Value) { SetPartValue(FPathStrokeCap, Value); }
  TpxStrokeDash PathStrokeDash() const { return FPathStrokeDash; }
  void SetPathStrokeDash(TpxStrokeDash Value) { SetPartValue(FPathStrokeDash, Value); }
  TpxStrokeJoin PathStrokeJoin() const { return FPathStrokeJoin; }
  void SetPathStrokeJoin(TpxStrokeJoin Value) { SetPartValue(FPathStrokeJoin, Value); }

 protected:
  void PathChanged(TObject* Sender);
  void ApplyStyleParts() override;

 private:
  // Thickness is stored only when it differs from its initial 1, so 1.5 is written and 1 is not.
  bool PathStrokeThicknessStored() const { return FPathStrokeThickness != 1; }

  TOwned<TpxPathData> FPath;
  TpxButtonLayout FPathLayout = pnGlyphLeft;
  float FPathSize = 32;
  float FPathSpacing = 0;
  float FPathPadding = 2;
  float FPathStrokeThickness = 1;
  // White fill and black stroke at first, each rerunning ApplyStyleParts on change.
  TOwned<TpxBrush> FPathFill;
  TOwned<TpxBrush> FPathStroke;
  TpxStrokeCap FPathStrokeCap = pnCapFlat;
  TpxStrokeDash FPathStrokeDash = pnDashSolid;
  TpxStrokeJoin FPathStrokeJoin = pnJoinMiter;
};

class TpxToolPathButton : public TpxPathButton {
  DECLARE_PUBLISHED(TpxToolPathButton, TpxPathButton)
 public:
  explicit TpxToolPathButton(TComponent* AOwner);
};

class TpxIPhoneButton : public TpxBitmapButton {
  DECLARE_PUBLISHED(TpxIPhoneButton, TpxBitmapButton)
 public:
  // Starts with a grey solid brush, which goes to the style's "background" shape.
  explicit TpxIPhoneButton(TComponent* AOwner);

  TpxBrush* Background() const { return FBackground.get(); }
  // Copies the settings: the button keeps owning its brush.
  void SetBackground(TpxBrush* Value) { FBackground->Assign(Value); }

 protected:
  // Copies the brush into the style's "background" shape when the style has one.
  void BackgroundChanged(TObject* Sender);
  void ApplyStyleParts() override;

 private:
  TOwned<TpxBrush> FBackground;
};

// Draws one of its own bitmaps by state (pressed, hovered, normal); a template, when found, paints over it.
class TpxBitmapStateButton : public TpxButton {
  DECLARE_PUBLISHED(TpxBitmapStateButton, TpxButton)
 public:
  explicit TpxBitmapStateButton(TComponent* AOwner);

  // The setters copy the given bitmap: the button keeps owning its own.
  TpxBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TpxBitmap* Value) { FBitmap->Assign(Value); }
  TpxBitmap* BitmapDown() const { return FBitmapDown.get(); }
  void SetBitmapDown(TpxBitmap* Value) { FBitmapDown->Assign(Value); }
  TpxBitmap* BitmapHot() const { return FBitmapHot.get(); }
  void SetBitmapHot(TpxBitmap* Value) { FBitmapHot->Assign(Value); }

  void Paint() override;
  void MouseEnter() override;
  void MouseLeave() override;
  // Repaints on each IsPressed trigger so that the down bitmap shows.
  void StartTriggerAnimation(TpxObject* Instance, const std::string& PropertyName) override;

 private:
  // Only this bitmap repaints on change; all three start 1 x 1.
  TOwned<TpxBitmap> FBitmap;
  TOwned<TpxBitmap> FBitmapDown;
  TOwned<TpxBitmap> FBitmapHot;
};

// Closes the hosting form on release after a press on it, wherever the release lies.
class TpxCloseButton : public TpxControl {
  DECLARE_PUBLISHED(TpxCloseButton, TpxControl)
 public:
  explicit TpxCloseButton(TComponent* AOwner);

  // With CloseForm off, the release only fires OnClick.
  bool CloseForm() const { return FCloseForm; }
  void SetCloseForm(bool Value) { FCloseForm = Value; }

  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  // The release fires OnClick itself; the visual object's click would fire it a second time.
  void Click() override {}

 private:
  // Armed by a left press and cleared by the next release.
  bool FPressed = false;
  bool FCloseForm = true;
};

// Adds no behaviour or published property: a separate class with TpxButton's constructors.
class TpxHudButton : public TpxButton {
  DECLARE_CLASS(TpxHudButton, TpxButton)
 public:
  using TpxButton::TpxButton;
};

// A separate class with TpxSpeedButton's constructors and behaviour.
class TpxHudSpeedButton : public TpxSpeedButton {
  DECLARE_CLASS(TpxHudSpeedButton, TpxSpeedButton)
 public:
  using TpxSpeedButton::TpxSpeedButton;
};

// A separate class with TpxCloseButton's constructors and behaviour.
class TpxHudCloseButton : public TpxCloseButton {
  DECLARE_CLASS(TpxHudCloseButton, TpxCloseButton)
 public:
  using TpxCloseButton::TpxCloseButton;
};
