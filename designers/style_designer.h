// The style designer: edits the style text of a TpxResources. Its object tree, its inspector and a
// design-mode scene show the style's templates one at a time; styles load from and save to files, the
// library's default style loads fresh, and "Apply" writes the result back into the component.
//
// While it is open the style designer is the form designer of its own scene: the inspector's "Edit..."
// opens the registered property editors through it.
#pragma once

#include "controls2d/buttons.h"
#include "controls2d/expanders.h"
#include "controls2d/tree_view.h"
#include "designers/brush_designer.h"
#include "designers/form_designer.h"
#include "designers/inspector.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/dialogs.h"
#include "host/forms.h"

// The form's parts that the code uses: class and name, once.
#define PICTAVO_STYLE_DESIGNER_PARTS(X) \
  X(TpxTreeView, ObjectsTree)           \
  X(TpxInspector, Inspector)            \
  X(TpxScene, DesignScene)              \
  X(TpxButton, btnBack)                 \
  X(TpxRectangle, rectBack)             \
  X(TOpenDialog, OpenDialog1)           \
  X(TSaveDialog, SaveDialog1)           \
  X(TpxBrushDialog, pnBrushDialog1)

class TpxStyleDesigner : public TForm, public IFormDesigner {
  DECLARE_PUBLISHED(TpxStyleDesigner, TForm)
 public:
  using TForm::TForm;

  // Reads a style text into the design scene; an unreadable text says so and keeps the current style.
  // False when nothing was loaded.
  bool LoadFromStrings(TStrings* Lines);
  void SaveToStrings(TStrings* Lines);
  void RebuildTree();
  void AddTreeItem(TpxObject* Object, TpxTreeViewItem* ParentItem);
  // Shows a style object in the inspector and the tree (the root only in neither).
  void SelectStyleObject(TpxObject* Object);
  TpxObject* StyleRoot() const { return DesignScene ? DesignScene->GetRoot() : nullptr; }
  const TDesignPalette& Palette() const { return FPalette; }

  // IFormDesigner: the style designer's own scene and inspector.
  TComponent* FirstSelected() override;
  void SelectComponent(TPersistent* Instance) override;
  void Modified() override {}
  std::string UniqueName(const std::string& BaseName) override;

  DECLARE_FORM_PARTS(PICTAVO_STYLE_DESIGNER_PARTS)

  void FormCreate(TObject* Sender);
  void ObjectsTreeChange(TObject* Sender);
  void ObjectsTreeKeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void btnClearClick(TObject* Sender);
  void btnLoadDefaultClick(TObject* Sender);
  void btnBackClick(TObject* Sender);

 protected:
  void Loaded() override;

 private:
  void ClearSelections();
  // Makes Root the design scene's root in place of the current one (steps 3 to 7 of a load).
  void TakeRoot(TpxObject* Root);

  TDesignPalette FPalette;
};

// Opens the style designer on the component's style, modal; on "Apply" the component takes the edited
// style. Nil does nothing. True when applied.
bool EditStyleResources(TpxResources* Resources);
// The style designer while it is open; nil otherwise.
TpxStyleDesigner* OpenStyleDesigner();
