// The expander, a captioned panel that collapses to its header button, and the plain styled panel.
#pragma once

#include "controls2d/buttons.h"

// The expander's header button; its look comes from the expander's state.
class TpxExpanderButton : public TpxButton {
  DECLARE_CLASS(TpxExpanderButton, TpxButton)
 public:
  using TpxButton::TpxButton;
};

// Children placed in the expander go into its content, which collapsing hides.
class TpxExpander : public TpxTextControl {
  DECLARE_PUBLISHED(TpxExpander, TpxTextControl)
 public:
  explicit TpxExpander(TComponent* AOwner);

  bool IsExpanded() const { return FIsExpanded; }
  virtual void SetIsExpanded(bool Value);
  TpxContent* Content() const { return FContent; }
  TpxExpanderButton* Button() const { return FButton; }

  void AddObject(TpxObject* Child) override;
  void ApplyStyle() override;
  void DefineProperties(TFiler* Filer) override;
  void Realign() override;
  void DesignClick() override;

 protected:
  void ApplyStyleParts() override;
  void ButtonClick(TObject* Sender);

  bool FIsExpanded = true;
  TpxContent* FContent = nullptr;
  TpxExpanderButton* FButton = nullptr;

 private:
  bool FExpanderAligning = false;
  bool FApplyingStyle = false;
};

class TpxPanel : public TpxControl {
  DECLARE_CLASS(TpxPanel, TpxControl)
 public:
  using TpxControl::TpxControl;
};
