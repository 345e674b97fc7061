// Editors that run a dialog or a modal designer, each with what it edits freed while the dialog is up
// (a timer or another window frees it), answered with OK and with Cancel: the editor writes nothing,
// reports no change, and frees what it made exactly once.
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "controls2d/string_lists.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/property_editors.h"
#include "designers/style_designer.h"
#include "engine2d/image_shapes.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/scoped.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/designers/designers_fixture.h"

namespace {

// How the row's dialog comes up and is answered.
enum TDialog { dlBrush, dlBitmap, dlPath, dlStyle, dlFont, dlFile, dlText };

const TPropInfo& PropOf(TObject* Instance, const char* Name) { return *Instance->ClassType().FindProp(Name); }

// What a row builds on: the user's form (owner of what the editors edit), the form designer the
// property editors report to, and ownerless objects the row frees at its end.
struct TWorld {
  TForm* User = nullptr;
  TRecordingFormDesigner Designer;
  std::vector<TOwned<TObject>> Kept;
  // Set by the row: what goes while the dialog is up.
  TWeak<TObject> Goes;

  template <class T>
  T* Keep(T* Object) {
    Kept.emplace_back(Object);
    return Object;
  }
  // A 2D scene on the user's form with one rectangle.
  TpxRectangle* SceneWithRectangle() {
    auto* Scene = Create<TpxScene>(User);
    Scene->SetParent(User);
    auto* Root = Create<TpxBackground>(User);
    Scene->AddObject(Root);
    auto* Rect = Create<TpxRectangle>(User);
    Root->AddObject(Rect);
    return Rect;
  }
};

struct TRow {
  const char* Name;
  TDialog Dialog;
  // Builds what is edited, names what goes (World.Goes) and runs the editor; true when the editor said
  // it changed something.
  std::function<bool(TWorld& World)> Run;
};

// The property editor E of the instance's property, run from the grid's "..." button.
template <class E>
bool RunPropertyEditor(TWorld& W, TObject* Instance, const char* Prop) {
  E Editor(W.Designer, Instance, PropOf(Instance, Prop));
  Editor.DoEdit();
  return false;
}

// The inspector on the user's form, inspecting Inspected, with the class row Prop's "Edit..." clicked.
bool RunInspectorButton(TWorld& W, TComponent* Inspected, const char* Prop) {
  auto* Scene = Create<TpxScene>(W.User);
  Scene->SetParent(W.User);
  auto* Root = Create<TpxBackground>(W.User);
  Scene->AddObject(Root);
  auto* Inspector = Create<TpxInspector>(W.User);
  Inspector->SetBounds(0, 0, 300, 400);
  Root->AddObject(Inspector);
  Inspector->SetSelectedObject(Inspected);
  for (int I = 0; I < Inspector->GetCount(); ++I)
    if (Inspector->GetItem(I)->TagString == Prop) Inspector->SetSelected(Inspector->GetItem(I));
  Inspector->ButtonEditor()->Click();
  return false;
}

const TRow Rows[] = {
    // The property grid's editors; what goes is the component that holds the property.
    {"colour editor, the cube of the material", dlBrush,
     [](TWorld& W) {
       auto* Cube = Create<TolCube>(W.User);
       W.Goes = Cube;
       return RunPropertyEditor<TolColorProperty>(W, Cube->Material(), "Diffuse");
     }},
    {"colour editor, the rectangle of the fill", dlBrush,
     [](TWorld& W) {
       TpxRectangle* Rect = W.SceneWithRectangle();
       W.Goes = Rect;
       return RunPropertyEditor<TolColorProperty>(W, Rect->Fill(), "Color");
     }},
    {"gradient editor, the rectangle of the fill", dlBrush,
     [](TWorld& W) {
       TpxRectangle* Rect = W.SceneWithRectangle();
       W.Goes = Rect;
       return RunPropertyEditor<TpxGradientProperty>(W, Rect->Fill(), "Gradient");
     }},
    {"2D bitmap editor, the image", dlBitmap,
     [](TWorld& W) {
       auto* Image = Create<TpxImage>(W.User);
       W.Goes = Image;
       return RunPropertyEditor<TpxBitmapProperty>(W, Image, "Bitmap");
     }},
    {"3D bitmap editor, the bitmap object", dlBitmap,
     [](TWorld& W) {
       auto* Holder = Create<TolBitmapObject>(W.User);
       W.Designer.Selected = Holder;
       W.Goes = Holder;
       return RunPropertyEditor<TolBitmapProperty>(W, Holder, "Bitmap");
     }},
    {"path data editor, the path", dlPath,
     [](TWorld& W) {
       auto* Path = Create<TpxPath>(W.User);
       Path->Data()->SetData("M0,0 L1,1");
       W.Designer.Selected = Path;
       W.Goes = Path;
       return RunPropertyEditor<TpxPathDataProperty>(W, Path, "Data");
     }},
    {"list editor, the list box", dlPath,
     [](TWorld& W) {
       auto* List = Create<TpxStringListBox>(W.User);
       W.Designer.Selected = List;
       W.Goes = List;
       return RunPropertyEditor<TpxWideStringsProperty>(W, List, "Items");
     }},
    {"font editor, the text", dlFont,
     [](TWorld& W) {
       auto* Text = Create<TpxText>(W.User);
       W.Goes = Text;
       return RunPropertyEditor<TpxFontProperty>(W, Text, "Font");
     }},
    {"style editor, the resources", dlStyle,
     [](TWorld& W) {
       auto* Res = Create<TpxResources>(W.User);
       W.Designer.Selected = Res;
       W.Goes = Res;
       return RunPropertyEditor<TpxResourceProperty>(W, Res, "Resource");
     }},

    // The editors as plain code calls them; what goes is the user's form, owner of all.
    {"path designer from code, the form", dlPath,
     [](TWorld& W) {
       auto* Path = Create<TpxPath>(W.User);
       W.Goes = W.User;
       return EditPathData(Path->Data(), Path);
     }},
    {"list editor from code, the form", dlPath,
     [](TWorld& W) {
       auto* List = Create<TpxStringListBox>(W.User);
       W.Goes = W.User;
       return EditWideStrings(List->Items(), List);
     }},
    {"bitmap editor from code, the form", dlBitmap,
     [](TWorld& W) {
       auto* Image = Create<TpxImage>(W.User);
       W.Goes = W.User;
       return EditBitmap(Image->Bitmap());
     }},
    {"font dialog from code, the form", dlFont,
     [](TWorld& W) {
       auto* Text = Create<TpxText>(W.User);
       W.Goes = W.User;
       return EditFont(Text->Font(), Text);
     }},
    {"style designer from code, the form", dlStyle,
     [](TWorld& W) {
       auto* Res = Create<TpxResources>(W.User);
       W.Goes = W.User;
       return EditStyleResources(Res);
     }},

    // The inspector's own "Edit..." (no form designer); what goes is the form of the inspector and of
    // the inspected object.
    {"inspector's path designer, the form", dlPath,
     [](TWorld& W) {
       auto* Path = Create<TpxPath>(W.User);
       W.Goes = W.User;
       return RunInspectorButton(W, Path, "Data");
     }},
    {"inspector's bitmap editor, the form", dlBitmap,
     [](TWorld& W) {
       auto* Image = Create<TpxImage>(W.User);
       W.Goes = W.User;
       return RunInspectorButton(W, Image, "Bitmap");
     }},
    {"inspector's font dialog, the form", dlFont,
     [](TWorld& W) {
       auto* Text = Create<TpxText>(W.User);
       W.Goes = W.User;
       return RunInspectorButton(W, Text, "Font");
     }},

    // The designers' own dialogs.
    {"brush designer's bitmap, the rectangle", dlBitmap,
     [](TWorld& W) {
       TpxRectangle* Rect = W.SceneWithRectangle();
       Rect->Fill()->SetStyle(pnBrushBitmap);
       auto* Design = W.Keep(Create<TpxBrushDesign>(nullptr));
       Design->SetComponent(Rect);
       W.Goes = Rect;
       Design->btnSelectBitmapClick(nullptr);
       return false;
     }},
    {"brush designer's resource name, the scene's form", dlText,
     [](TWorld& W) {
       TpxRectangle* Rect = W.SceneWithRectangle();
       auto* Design = W.Keep(Create<TpxBrushDesign>(nullptr));
       Design->SetComponent(Rect);
       W.Goes = W.User;
       Design->btnMakeResClick(nullptr);
       return Design->Tag() != 0;  // a made resource counts itself
     }},
    {"material designer's Add..., the scene", dlBitmap,
     [](TWorld& W) {
       auto* Scene = Create<TolScene>(W.User);
       Scene->AddObject(Create<TolDummy>(W.User));
       auto* Design = W.Keep(Create<TfrmMaterialDesign>(nullptr));
       Design->SetDesignScene(Scene);
       W.Goes = Scene;
       Design->btnAddBitmapClick(nullptr);
       return false;
     }},
    {"material designer's Add..., the designer", dlBitmap,
     [](TWorld& W) {
       auto* Scene = Create<TolScene>(W.User);
       Scene->AddObject(Create<TolDummy>(W.User));
       auto* Design = Create<TfrmMaterialDesign>(W.User);
       Design->SetDesignScene(Scene);
       W.Goes = Design;
       Design->btnAddBitmapClick(nullptr);
       return Scene->GetRoot()->GetChildrenCount() != 0;
     }},
    {"style designer's Background, the designer", dlBrush,
     [](TWorld& W) {
       auto* Design = Create<TpxStyleDesigner>(W.User);
       W.Goes = Design;
       Design->btnBackClick(nullptr);
       return false;
     }},
    {"style designer's Load..., the designer", dlFile,
     [](TWorld& W) {
       auto* Design = Create<TpxStyleDesigner>(W.User);
       W.Goes = Design;
       Design->Button1Click(nullptr);
       return false;
     }},
    {"style designer's Save..., the designer", dlFile,
     [](TWorld& W) {
       auto* Design = Create<TpxStyleDesigner>(W.User);
       W.Goes = Design;
       Design->Button2Click(nullptr);
       return false;
     }},
    {"bitmap editor's Load..., the editor", dlFile,
     [](TWorld& W) {
       auto* Editor = Create<TpxBitmapEditor>(W.User);
       W.Goes = Editor;
       Editor->Button1Click(nullptr);
       return false;
     }},
    {"brush dialog, the dialog", dlBrush,
     [](TWorld& W) {
       auto* Dialog = Create<TpxBrushDialog>(W.User);
       W.Goes = Dialog;
       return Dialog->Execute();
     }},
};

struct TCase {
  const TRow* Row;
  bool Ok;
};

void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Row->Name << (C.Ok ? ", OK" : ", Cancel"); }

std::vector<TCase> AllCases() {
  std::vector<TCase> R;
  for (const TRow& Row : Rows)
    for (const bool Ok : {true, false}) R.push_back({&Row, Ok});
  return R;
}

// "colour editor, the cube of the material" answered OK: colour_editor_the_cube_of_the_material_OK.
std::string CaseName(const ::testing::TestParamInfo<TCase>& Info) {
  std::string N;
  for (const char* C = Info.param.Row->Name; *C; ++C)
    if (std::isalnum(static_cast<unsigned char>(*C)))
      N += *C;
    else if (!N.empty() && N.back() != '_')
      N += '_';
  if (N.back() != '_') N += '_';
  return N + (Info.param.Ok ? "OK" : "Cancel");
}

class EditorTargets : public DesignersTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(EditorTargets, WhatGoesWhileTheDialogIsUpTakesNothing) {
  const TRow& R = *GetParam().Row;
  const bool Ok = GetParam().Ok;
  TWorld W;
  W.User = TCustomForm::CreateNew<TForm>(nullptr);
  const TWeak<TForm> User = W.User;
  bool WentMeanwhile = false;
  auto Meanwhile = [&] {
    WentMeanwhile = W.Goes != nullptr;
    Free(W.Goes);
  };
  switch (R.Dialog) {
    case dlBrush:
    case dlBitmap:
    case dlPath:
    case dlStyle:
      WhenModal([&, Ok, Kind = R.Dialog] {
        Meanwhile();
        if (Kind == dlBrush) {
          TpxBrushDesign* F = ShownForm<TpxBrushDesign>();
          ASSERT_NE(F, nullptr);
          Ok ? F->btnOKClick(nullptr) : F->btnCancelClick(nullptr);
        } else if (Kind == dlBitmap) {
          ASSERT_NE(OpenBitmapEditor(), nullptr);
          Ok ? OpenBitmapEditor()->btnOkClick(nullptr) : OpenBitmapEditor()->Button2Click(nullptr);
        } else if (Kind == dlPath) {
          ASSERT_NE(OpenPathDesigner(), nullptr);
          Ok ? OpenPathDesigner()->Button2Click(nullptr) : OpenPathDesigner()->Button3Click(nullptr);
        } else {
          ASSERT_NE(OpenStyleDesigner(), nullptr);
          Ok ? OpenStyleDesigner()->Button3Click(nullptr) : OpenStyleDesigner()->SetModalResult(mrCancel);
        }
      });
      break;
    case dlFont:
      Ok ? DialogScript().Font("DejaVu Serif", 20) : DialogScript().Cancel();
      DialogScript().Meanwhile(Meanwhile);
      break;
    case dlFile:
      Ok ? DialogScript().File("/nonexistent/picture.png") : DialogScript().Cancel();
      DialogScript().Meanwhile(Meanwhile);
      break;
    case dlText:
      Ok ? DialogScript().Text("Accent") : DialogScript().Cancel();
      DialogScript().Meanwhile(Meanwhile);
      break;
  }
  const bool Changed = R.Run(W);
  DestroyDeferred();
  EXPECT_TRUE(WentMeanwhile) << "the dialog came up and its object went meanwhile";
  EXPECT_FALSE(Changed);
  EXPECT_EQ(W.Designer.ModifiedCount, 0);
  EventLoop().ProcessMessages();  // an answer whose dialog never came up goes here
  W.Kept.clear();
  if (User) Free(User);
}

INSTANTIATE_TEST_SUITE_P(EachEditor, EditorTargets, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
