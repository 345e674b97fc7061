// Styled controls that show one text (the text control and labels) and the plain bars.
#pragma once

#include <string>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/control.h"
#include "engine2d/shapes.h"
#include "host/scoped.h"

// Holds the text, font, fill and alignments, and pushes them into the "text" part of its template.
class TpxTextControl : public TpxControl {
  DECLARE_CLASS(TpxTextControl, TpxControl)
 public:
  explicit TpxTextControl(TComponent* AOwner);

  const std::u16string& GetText() const { return FText; }
  virtual void SetText(const std::u16string& Value);
  TpxFont* Font() const { return FFont.get(); }
  void SetFont(TpxFont* Value) { FFont->Assign(Value); }
  TpxBrush* FontFill() const { return FFontFill.get(); }
  // Copies the settings: the control keeps owning its own brush.
  void SetFontFill(TpxBrush* Value) { FFontFill->Assign(Value); }
  TpxTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TpxTextAlign Value);
  TpxTextAlign VertTextAlign() const { return FVertTextAlign; }
  void SetVertTextAlign(TpxTextAlign Value);

  TVariant GetData() override;
  void SetData(const TVariant& Value) override;

 protected:
  virtual void FontChanged(TObject* Sender);
  void FontFillChanged(TObject* Sender);
  void ApplyStyleParts() override;
  // The "text" part when it is a text shape.
  TpxText* TextPart();
  // The stored text, for editors that change it in place and repaint themselves.
  std::u16string& TextStorage() { return FText; }

 private:
  TOwned<TpxFont> FFont;
  TpxTextAlign FTextAlign = pnTextAlignCenter;
  TpxTextAlign FVertTextAlign = pnTextAlignCenter;
  TOwned<TpxBrush> FFontFill;
  std::u16string FText;
};

class TpxLabel : public TpxTextControl {
  DECLARE_PUBLISHED(TpxLabel, TpxTextControl)
 public:
  explicit TpxLabel(TComponent* AOwner);

  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

 protected:
  void ApplyStyleParts() override;

 private:
  bool FWordWrap = true;
  bool FAutoSize = false;
};

// The value display of the compound controls: a label that does not wrap.
class TpxValueLabel : public TpxLabel {
  DECLARE_PUBLISHED(TpxValueLabel, TpxLabel)
 public:
  explicit TpxValueLabel(TComponent* AOwner);
};

class TpxStatusBar : public TpxControl {
  DECLARE_PUBLISHED(TpxStatusBar, TpxControl)
 public:
  explicit TpxStatusBar(TComponent* AOwner);

  bool ShowSizeGrip() const { return FShowSizeGrip; }
  void SetShowSizeGrip(bool Value);

 protected:
  void ApplyStyleParts() override;

 private:
  bool FShowSizeGrip = true;
};

class TpxToolBar : public TpxControl {
  DECLARE_PUBLISHED(TpxToolBar, TpxControl)
 public:
  explicit TpxToolBar(TComponent* AOwner);
};

class TpxHudLabel : public TpxLabel {
  DECLARE_CLASS(TpxHudLabel, TpxLabel)
 public:
  using TpxLabel::TpxLabel;
};

class TpxHudStatusBar : public TpxStatusBar {
  DECLARE_CLASS(TpxHudStatusBar, TpxStatusBar)
 public:
  using TpxStatusBar::TpxStatusBar;
};
