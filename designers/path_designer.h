// The path data designer: the text of a path in a memo with a live preview beside it. Without the
// preview the same form edits the lines of a wide string list.
#pragma once

#include "controls2d/buttons.h"
#include "controls2d/layouts.h"
#include "controls2d/memo.h"
#include "controls2d/text_control.h"
#include "engine2d/image_shapes.h"
#include "engine2d/path_data.h"
#include "engine2d/scene.h"
#include "host/basic_strings.h"
#include "host/forms.h"

// The form's parts that the code uses: class and name, once.
#define PICTAVO_PATH_DESIGNER_PARTS(X) \
  X(TpxScene, pnScene1)                \
  X(TpxLabel, labelMemo)               \
  X(TpxLayout, previewLayout)          \
  X(TpxPath, previewPath)              \
  X(TpxMemo, PathData)

class TpxPathDataDesigner : public TForm {
  DECLARE_PUBLISHED(TpxPathDataDesigner, TForm)
 public:
  using TForm::TForm;

  DECLARE_FORM_PARTS(PICTAVO_PATH_DESIGNER_PARTS)

  void PathDataChange(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);

 protected:
  void Loaded() override;
};

// True when the text reads as path data as a whole (blank text reads as an empty path).
bool PathTextReadable(const std::string& Text);
// The designer on a path of Component (nil: a path of its own), modal; on OK the path takes the text and
// Component (a 2D visual object) repaints. True on OK. The designer belongs to the call alone; a path that
// went meanwhile, or whose component did, takes nothing.
bool EditPathData(TpxPathData* Path, TComponent* Component);
// The designer as a list editor: the memo without word wrap and preview; on OK the list takes the lines.
bool EditWideStrings(TpxWideStrings* Strings, TComponent* Component);
// The designer while it is open; nil otherwise.
TpxPathDataDesigner* OpenPathDesigner();
