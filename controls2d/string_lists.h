// The list box whose items are made from a list of texts, and the list boxes with the HUD look.
#pragma once

#include "controls2d/list_box.h"
#include "host/basic_strings.h"
#include "host/scoped.h"

// One item of a text list: a list item parented to Parent (so a list or combo box takes it into its
// content) holding a text control with the line.
TpxListBoxItem* AddTextItem(TpxControl* Parent, const std::u16string& Line, float Height, const char* TextResource,
                            TpxTextAlign Align);
// One such item for each line.
void AddTextItems(TpxControl* Parent, const TpxWideStrings* Lines, float Height, const char* TextResource,
                  TpxTextAlign Align);

class TpxStringListBox : public TpxListBox {
  DECLARE_PUBLISHED(TpxStringListBox, TpxListBox)
 public:
  explicit TpxStringListBox(TComponent* AOwner);

  TpxWideStrings* Items() const { return FItems.get(); }
  void SetItems(TpxWideStrings* Value) { FItems->Assign(Value); }
  TpxTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TpxTextAlign Value);

  void EndUpdate() override;
  // One item per line of Items; the selection is not carried over.
  void RebuildItems();

 protected:
  void ApplyStyleParts() override;

 private:
  TOwned<TpxWideStringList> FItems;
  TpxTextAlign FTextAlign = pnTextAlignCenter;
};

class TpxHudListBox : public TpxListBox {
  DECLARE_CLASS(TpxHudListBox, TpxListBox)
 public:
  using TpxListBox::TpxListBox;
};

class TpxHudHorzListBox : public TpxHorzListBox {
  DECLARE_CLASS(TpxHudHorzListBox, TpxHorzListBox)
 public:
  explicit TpxHudHorzListBox(TComponent* AOwner);
};

class TpxHudStringListBox : public TpxStringListBox {
  DECLARE_CLASS(TpxHudStringListBox, TpxStringListBox)
 public:
  explicit TpxHudStringListBox(TComponent* AOwner);
};
