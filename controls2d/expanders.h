// The expander, a captioned panel that collapses to its header button, and the popup box, a button that
// offers a list of texts in the host's native popup menu and shows the chosen one.
#pragma once

#include "controls2d/buttons.h"
#include "host/basic_strings.h"
#include "host/scoped.h"

class TPopupMenu;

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
  TWeak<TpxContent> FContent;
  TWeak<TpxExpanderButton> FButton;

 private:
  bool FExpanderAligning = false;
  bool FApplyingStyle = false;
};

class TpxPopupBox : public TpxButton {
  DECLARE_PUBLISHED(TpxPopupBox, TpxButton)
 public:
  explicit TpxPopupBox(TComponent* AOwner);
  ~TpxPopupBox() override;

  TpxWideStrings* Items() const { return FItems.get(); }
  // Copies the lines; the caption follows only the next change of ItemIndex.
  void SetItems(TpxWideStrings* Value) { FItems->Assign(Value); }
  int ItemIndex() const { return FItemIndex; }
  // A negative index keeps the caption; an index past the items selects nothing and changes nothing.
  void SetItemIndex(int Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu.get(); }

  virtual void ItemsChanged();
  // Shows the items in the popup menu, centred on the box, the current one checked.
  virtual void DoPopup();

  TVariant GetData() override;
  void SetData(const TVariant& Value) override;
  void Click() override;

  TNotifyEvent OnChange;

 private:
  void MenuItemClick(TObject* Sender);

  TOwned<TpxWideStringList> FItems;
  int FItemIndex = -1;
  TOwned<TPopupMenu> FPopupMenu;
};

class TpxHudPopupBox : public TpxPopupBox {
  DECLARE_CLASS(TpxHudPopupBox, TpxPopupBox)
 public:
  using TpxPopupBox::TpxPopupBox;
};
