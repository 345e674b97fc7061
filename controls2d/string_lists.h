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

// The lines of a text list or text combo box. The change OnChange reports may be one line put in (Add on
// an unsorted list, Insert) or taken out (Delete): the box then puts in or takes out that line's item among
// the items it has, where any other change makes them all anew.
class TpxItemLines : public TpxWideStringList {
  DECLARE_CLASS(TpxItemLines, TpxWideStringList)
 public:
  enum TLineChange { lcOther, lcInserted, lcDeleted };
  int AddObject(const std::u16string& S, TObject* AObject) override;
  void InsertObject(int Index, const std::u16string& S, TObject* AObject) override;
  void Delete(int Index) override;
  // The change OnChange reports now, at Index, for a list whose content holds one item per line as the
  // lines stood before it, and nothing else; lcOther for any other change, one that an update of the lines
  // held back to its end, or other items.
  TLineChange ChangeFor(const TpxListBox* List, int& Index) const;

 private:
  // Runs the change with what it is known as while it reports itself.
  template <class F>
  void Reporting(TLineChange Change, int Index, F&& Run);

  TLineChange FChange = lcOther;
  int FChangeIndex = 0;
};

// Puts in the item of the line at Index (parented to Parent, the box), or frees the item at Index of the
// list's content, as Change says.
void ApplyLineChange(TpxItemLines::TLineChange Change, int Index, TpxControl* Parent, const TpxListBox* List,
                     const TpxWideStrings* Lines, float Height, const char* TextResource, TpxTextAlign Align);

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
  // A line put in or taken out becomes one item more or less, the others stay, and the selection ends as
  // a rebuild leaves it; any other change of the lines rebuilds the items.
  void LinesChanged();
  // The selection as a rebuild's removal of the items, last to first, leaves it: an index on or past an
  // item walks down a step at a time to -1.
  void LowerSelectionAsRebuilt();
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
