// Combo boxes: a small control that shows the selected item and drops the list of all items down in a
// popup; the string combo box builds the items from a list of texts.
#pragma once

#include "controls2d/list_box.h"
#include "controls2d/popups.h"
#include "controls2d/string_lists.h"
#include "host/basic_strings.h"
#include "host/scoped.h"

class TpxComboBox;

// The list inside a combo box's popup: it takes a fresh look every time the list opens, and a release
// over an item chooses it and closes the popup.
class TpxComboListBox : public TpxListBox {
  DECLARE_CLASS(TpxComboListBox, TpxListBox)
 public:
  explicit TpxComboListBox(TComponent* AOwner);

  void ApplyStyle() override;
  // Looks the template up again and applies it.
  void Restyle();
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  // The combo box's face draws the selected item: whatever that item repaints, the face repaints, where
  // the box stands, whether the list is open or not.
  void InnerRepainted(TpxVisualObject* Inner) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  TComponent* GetParentComponent() const override;
  bool PassesParentComponent() const override { return true; }

 private:
  friend class TpxComboBox;
  friend class TpxStringComboBox;
  TWeak<TpxComboBox> FComboBox;
};

class TpxComboBox : public TpxControl {
  DECLARE_PUBLISHED(TpxComboBox, TpxControl)
 public:
  explicit TpxComboBox(TComponent* AOwner);
  void BeforeDestruction() override;

  int ItemIndex() const { return FListBox ? FListBox->ItemIndex() : -1; }
  // Fires OnChange on every call, also when the index stays.
  void SetItemIndex(int Value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value) { FDropDownCount = Value; }
  TpxPlacement Placement() const { return FPlacement; }
  void SetPlacement(TpxPlacement Value) { FPlacement = Value; }
  float ScrollBarSize() const { return FListBox ? FListBox->ScrollBarSize() : 16; }
  void SetScrollBarSize(float Value);
  TpxPopup* Popup() const { return FPopup; }
  TpxComboListBox* ListBox() const { return FListBox; }

  virtual void Clear();
  // Opens the list under the box; closes an open one.
  void DropDown();

  std::string ItemClass() const override { return "TpxListBoxItem"; }
  void AddObject(TpxObject* Child) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  void ParentChanged() override;
  void DesignClick() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void Realign() override;

  TNotifyEvent OnChange;

 protected:
  void ApplyStyleParts() override;
  // The content part's paint: the selected item drawn into the box's face.
  void PaintSelected(TObject* Sender, TpxCanvas* Canvas, const TpxRect& R);

  int FDropDownCount = 8;
  // Owned; another owner's designer may still free them.
  TWeak<TpxPopup> FPopup;
  TWeak<TpxComboListBox> FListBox;
  TpxPlacement FPlacement = pnPlacementBottom;

 private:
  // The item is half gone: the list closes once the removal is over.
  void SelectedGone();
  // The selected item while the list is open: when it goes, the popup closes.
  TWeakNotify<TComponent> FWatched{[this](TComponent*) { SelectedGone(); }};
  bool FAligning = false;
};

class TpxStringComboBox : public TpxComboBox {
  DECLARE_PUBLISHED(TpxStringComboBox, TpxComboBox)
 public:
  explicit TpxStringComboBox(TComponent* AOwner);

  TpxWideStrings* Items() const { return FItems.get(); }
  void SetItems(TpxWideStrings* Value) { FItems->Assign(Value); }
  float ItemHeight() const { return FItemHeight; }
  void SetItemHeight(float Value);
  TpxTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TpxTextAlign Value);

  // One item per line; the index stays, moved onto the last item when it lies past the end.
  void RebuildItems();

 protected:
  void ApplyStyleParts() override;

 private:
  // A line put in or taken out becomes one item more or less, the others stay; any other change of the
  // lines rebuilds the items.
  void LinesChanged();

  float FItemHeight = 19;
  TOwned<TpxItemLines> FItems;
  TpxTextAlign FTextAlign = pnTextAlignCenter;
};

class TpxHudComboBox : public TpxComboBox {
  DECLARE_CLASS(TpxHudComboBox, TpxComboBox)
 public:
  explicit TpxHudComboBox(TComponent* AOwner);
};

class TpxHudStringComboBox : public TpxStringComboBox {
  DECLARE_CLASS(TpxHudStringComboBox, TpxStringComboBox)
 public:
  explicit TpxHudStringComboBox(TComponent* AOwner);
};
