// The property inspector: the published properties of one object as a tree of rows, a name column and a
// value column, the selected row's value edited in place by a text box, a popup box or an "Edit..."
// button. Sub-objects that are not 2D objects open as nested rows.
//
// A row's item keeps the inspected object in LinkedObject, the property name in TagString and its value
// label in Tag. The inspector neither owns the inspected object nor follows its destruction: whoever
// frees it first selects another object (or nil).
#pragma once

#include "controls2d/buttons.h"
#include "controls2d/expanders.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "controls2d/tree_view.h"
#include "engine2d/shapes.h"
#include "host/lists.h"
#include "host/scoped.h"

class IFormDesigner;
class TDesignPalette;
class TpxFont;

class TpxInspector : public TpxTreeView {
  DECLARE_PUBLISHED(TpxInspector, TpxTreeView)
 public:
  explicit TpxInspector(TComponent* AOwner);

  TComponent* SelectedObject() const { return FSelectedObject; }
  void SetSelectedObject(TComponent* Value);
  TStrings* DisabledProperties() const { return FDisabledProperties.get(); }
  void SetDisabledProperties(TStrings* Value) { FDisabledProperties->Assign(Value); }
  // The form designer whose property editors the "Edit..." button opens; nil opens the inspector's own
  // editors of brushes, bitmaps, path data and fonts.
  void SetFormDesigner(IFormDesigner* Designer, const TDesignPalette* Palette) {
    FFormDesigner = Designer;
    FPalette = Palette;
  }

  void RebuildRows();
  void AddPropertyRows(TpxObject* Parent, TObject* Object);

  // The row's value label; nil for anything else.
  static TpxLabel* RowLabel(const TpxTreeViewItem* Row);
  // The editor in use: the popup box when shown, else the text box when shown, else the button.
  TpxControl* CurrentEditor() const;
  TpxTextBox* TextEditor() const { return FTextEditor; }
  TpxPopupBox* PopupEditor() const { return FPopupEditor; }
  TpxButton* ButtonEditor() const { return FButtonEditor; }

  void SetSelected(TpxTreeViewItem* Item) override;
  void Realign() override;
  void ScrollChange(TObject* Sender) override;

 private:
  void PlaceEditor();
  void ValueChange(TObject* Sender);
  // The class row's "Edit...": the sub-object's editor.
  void EditObjectValue(TObject* Instance, const TPropInfo* Prop);

  // An inspected object that goes leaves the inspector empty.
  TWeakNotify<TComponent> FSelectedObject{[this](TComponent*) {
    if (IsDestroying()) return;
    RebuildRows();
    PlaceEditor();
  }};
  TpxTextBox* FTextEditor = nullptr;
  TpxPopupBox* FPopupEditor = nullptr;
  TpxButton* FButtonEditor = nullptr;
  TpxRectangle* FDivider = nullptr;
  TOwned<TStringList> FDisabledProperties;
  IFormDesigner* FFormDesigner = nullptr;
  const TDesignPalette* FPalette = nullptr;
  bool FUpdating = false;
  bool FPlacing = false;
};

// The value text of a property in the inspector's value column.
std::string InspectorValueText(const TObject* Object, const TPropInfo& Prop);
// The host's font dialog on a 2D font of Holder (nil: a font of its own); true when the user confirmed it
// and the font took the choice. The dialog belongs to the call alone; a font whose holder went meanwhile,
// or that went itself, takes nothing.
bool EditFont(TpxFont* Font, TComponent* Holder);
