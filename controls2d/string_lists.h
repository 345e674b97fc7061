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

// The lines of a text list or text combo box. The change it reports may be one line added at the end (Add
// on an unsorted list): the box then adds that line's item to the items it has, where any other change
// makes them all anew.
class TpxItemLines : public TpxWideStringList {
  DECLARE_CLASS(TpxItemLines, TpxWideStringList)
 public:
  int AddObject(const std::u16string& S, TObject* AObject) override;
  // While OnChange reports a line added at the end of lines that Count items show.
  bool AppendedTo(int Count) const { return FAppending && Count == GetCount() - 1; }

 private:
  bool FAppending = false;
};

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
  // A line added at the end becomes one more item, the others stay, and the selection ends as a rebuild
  // leaves it; any other change of the lines rebuilds the items.
  void LinesChanged();
  bool CanBuildItems() const;

  TOwned<TpxItemLines> FItems;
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
