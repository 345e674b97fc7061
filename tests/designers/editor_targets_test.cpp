// Every nested loop of the editors (a modal form, a common dialog, a name asked for, an animation waited
// for), with something freed while it runs: the editor's own object, what it edits, the scene that holds
// that, the user's form that owns all of it, the main form; or the application terminated. The free comes
// from a call posted into the running loop, as a timer's would. Each ends with OK, Cancel or its close
// box. An editor writes nothing into what went and tells no change, shows no message for it, and frees
// what it made exactly once. OK still takes the answer when what went is none of the editor's own: the
// main form, or the inspector whose button opened an editor that writes for itself. A modal run that the
// application's end stops takes nothing.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "controls2d/string_lists.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/property_editors.h"
#include "designers/style_designer.h"
#include "engine2d/image_shapes.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/delivery.h"
#include "host/scoped.h"
#include "host/utf.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/designers/designers_fixture.h"

namespace {

// How the row's loop comes up and is answered: a modal form of the designers, InputQuery shown for real,
// a common dialog (scripted), or the wait for an animation.
enum TDialog { dlBrush, dlBitmap, dlPath, dlStyle, dlQuery, dlFont, dlOpenStyle, dlSaveStyle, dlOpenPicture, dlWait };

bool IsForm(TDialog D) { return D <= dlQuery; }

// What goes while the loop runs.
enum TGoes { gsOwn, gsTarget, gsScene, gsForm, gsMainForm, gsTerminate };
constexpr const char* GoesNames[] = {"its own object", "its target", "the scene", "the form", "the main form",
                                     "Terminate"};
constexpr unsigned Own = 1u << gsOwn, Target = 1u << gsTarget, Scene = 1u << gsScene, Form = 1u << gsForm;

enum TEnding { enOk, enCancel, enClosed };
constexpr const char* EndingNames[] = {"OK", "Cancel", "closed"};

// What an OK answer puts in, so that a probe can tell that it arrived.
constexpr TpxColor Mark = 0xFF123456u;
constexpr int MarkSize = 3;
const char16_t* const MarkPath = u"M0,0 L3,3";

const TPropInfo& PropOf(TObject* Instance, const char* Name) { return *Instance->ClassType().FindProp(Name); }

// The files the common dialogs answer with.
std::filesystem::path Dir() {
  static const std::filesystem::path D =
      std::filesystem::temp_directory_path() / ("editor_targets_" + std::to_string(::getpid()));
  return D;
}
std::string StyleFile() { return (Dir() / "probe.pxstyle").string(); }
std::string SavedStyle() { return (Dir() / "saved.pxstyle").string(); }
std::string PictureFile() { return (Dir() / "picture.png").string(); }

// What a row builds on: the user's form (owner of what the editors edit), the form designer the property
// editors report to, and ownerless objects the row frees at its end. The row names its own object, its
// target and its scene as it builds them; where it names no own object, the modal form its loop shows is.
struct TWorld {
  TForm* User = nullptr;
  TRecordingFormDesigner Designer;
  std::vector<TWeak<TObject>> Kept;
  TWeak<TObject> Own, Target, Scene;
  bool FromGrid = false;  // a property editor runs: a change taken is told to the form designer, once

  template <class T>
  T* Keep(T* Object) {
    Kept.emplace_back(Object);
    return Object;
  }
  // The object on the root of a 2D scene of the user's form, which is the row's scene.
  template <class T>
  T* In2DScene(T* Object) {
    auto* S = Create<TpxScene>(User);
    S->SetParent(User);
    auto* Root = Create<TpxBackground>(User);
    S->AddObject(Root);
    Root->AddObject(Object);
    Scene = S;
    return Object;
  }
  template <class T>
  T* In3DScene(T* Object) {
    auto* S = Create<TolScene>(User);
    S->AddObject(Object);
    Scene = S;
    return Object;
  }
  template <class T>
  T* Targets(T* Object) {
    Target = Object;
    return Object;
  }
};

struct TRow {
  const char* Name;
  TDialog Dialog;
  unsigned Goes;  // which of its own object, target, scene and form the row has; the main form always
  // Those whose going leaves OK taking the answer: what the editor neither writes into nor runs in.
  unsigned Keeps;
  // Builds what is edited, names it and runs the editor; true when the answer reached the target, read
  // through the world's weak links.
  std::function<bool(TWorld& W)> Run;
};

// The property editor E of a property of the component, or of its value object Instance, run from the
// grid's "..." button.
template <class E>
void RunPropertyEditor(TWorld& W, TComponent* Component, TObject* Instance, const char* Prop) {
  W.FromGrid = true;
  E Editor(W.Designer, Component, Instance, PropOf(Instance, Prop));
  Editor.DoEdit();
}

// The inspector beside the inspected object in its scene (its own object), with the class row Prop's
// "Edit..." clicked.
void RunInspectorButton(TWorld& W, TpxObject* Inspected, const char* Prop) {
  auto* Inspector = Create<TpxInspector>(W.User);
  Inspected->Parent()->AddObject(Inspector);
  Inspector->SetBounds(0, 0, 300, 400);
  W.Own = Inspector;
  Inspector->SetSelectedObject(Inspected);
  for (int I = 0; I < Inspector->GetCount(); ++I)
    if (Inspector->GetItem(I)->TagString == Prop) Inspector->SetSelected(Inspector->GetItem(I));
  Inspector->ButtonEditor()->Click();
}

// Probes of the target, read through the world's weak link.
template <class T, class F>
bool TargetHas(TWorld& W, F&& Probe) {
  auto* Held = As<T>(W.Target.Get());
  return Held && Probe(Held);
}
bool MarkedBitmap(TpxBitmap* B) { return B->Width() == MarkSize; }
bool MarkedPath(TpxPath* P) { return P->Data()->GetData().find('3') != std::string::npos; }

const TRow Rows[] = {
    // The property grid's editors; the target is the component that holds the property.
    {"colour editor on a cube's material", dlBrush, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Cube = W.Targets(W.In3DScene(Create<TolCube>(W.User)));
       RunPropertyEditor<TolColorProperty>(W, Cube, Cube->Material(), "Diffuse");
       return TargetHas<TolCube>(W, [](TolCube* C) { return C->Material()->DiffuseColor() == Mark; });
     }},
    {"colour editor on a rectangle's fill", dlBrush, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Rect = W.Targets(W.In2DScene(Create<TpxRectangle>(W.User)));
       RunPropertyEditor<TolColorProperty>(W, Rect, Rect->Fill(), "Color");
       return TargetHas<TpxRectangle>(W, [](TpxRectangle* R) { return R->Fill()->GetSolidColor() == Mark; });
     }},
    {"gradient editor on a rectangle's fill", dlBrush, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Rect = W.Targets(W.In2DScene(Create<TpxRectangle>(W.User)));
       RunPropertyEditor<TpxGradientProperty>(W, Rect, Rect->Fill(), "Gradient");
       return TargetHas<TpxRectangle>(
           W, [](TpxRectangle* R) { return R->Fill()->Gradient()->Points()->GetPoint(0)->IntColor() == Mark; });
     }},
    {"bitmap editor on an image", dlBitmap, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Image = W.Targets(W.In2DScene(Create<TpxImage>(W.User)));
       RunPropertyEditor<TpxBitmapProperty>(W, Image, Image, "Bitmap");
       return TargetHas<TpxImage>(W, [](TpxImage* I) { return MarkedBitmap(I->Bitmap()); });
     }},
    {"3D bitmap editor on a bitmap object", dlBitmap, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Holder = W.Targets(W.In3DScene(Create<TolBitmapObject>(W.User)));
       W.Designer.Selected = Holder;
       RunPropertyEditor<TolBitmapProperty>(W, Holder, Holder, "Bitmap");
       return TargetHas<TolBitmapObject>(W, [](TolBitmapObject* O) { return O->Bitmap()->Width() == MarkSize; });
     }},
    {"path data editor on a path", dlPath, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Path = W.Targets(W.In2DScene(Create<TpxPath>(W.User)));
       Path->Data()->SetData("M0,0 L1,1");
       W.Designer.Selected = Path;
       RunPropertyEditor<TpxPathDataProperty>(W, Path, Path, "Data");
       return TargetHas<TpxPath>(W, MarkedPath);
     }},
    {"list editor on a list box", dlPath, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* List = W.Targets(W.In2DScene(Create<TpxStringListBox>(W.User)));
       W.Designer.Selected = List;
       RunPropertyEditor<TpxWideStringsProperty>(W, List, List, "Items");
       return TargetHas<TpxStringListBox>(W, [](TpxStringListBox* L) { return L->Items()->GetTextStr().find(MarkPath) == 0; });
     }},
    {"font editor on a text", dlFont, Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Text = W.Targets(W.In2DScene(Create<TpxText>(W.User)));
       RunPropertyEditor<TpxFontProperty>(W, Text, Text, "Font");
       return TargetHas<TpxText>(W, [](TpxText* T) { return T->Font()->Family() == "DejaVu Serif"; });
     }},
    {"style editor on a style", dlStyle, Own | Target | Form, 0,
     [](TWorld& W) {
       auto* Res = W.Targets(Create<TpxResources>(W.User));
       W.Designer.Selected = Res;
       RunPropertyEditor<TpxResourceProperty>(W, Res, Res, "Resource");
       return TargetHas<TpxResources>(W, [](TpxResources* R) { return R->Resource()->GetCount() > 0; });
     }},

    // The editors as plain code calls them.
    {"path designer from code", dlPath, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Path = W.Targets(W.In2DScene(Create<TpxPath>(W.User)));
       return EditPathData(Path->Data(), Path);
     }},
    {"list editor from code", dlPath, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* List = W.Targets(W.In2DScene(Create<TpxStringListBox>(W.User)));
       return EditWideStrings(List->Items(), List);
     }},
    {"bitmap editor from code", dlBitmap, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Image = W.Targets(W.In2DScene(Create<TpxImage>(W.User)));
       return EditBitmap(Image->Bitmap(), Image);
     }},
    {"font dialog from code", dlFont, Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Text = W.Targets(W.In2DScene(Create<TpxText>(W.User)));
       return EditFont(Text->Font(), Text);
     }},
    {"style designer from code", dlStyle, Own | Target | Form, 0,
     [](TWorld& W) {
       auto* Res = W.Targets(Create<TpxResources>(W.User));
       return EditStyleResources(Res);
     }},

    // The inspector's own "Edit..." (no form designer): the editors it opens write, not the inspector.
    {"inspector's path designer", dlPath, Own | Target | Scene | Form, Own,
     [](TWorld& W) {
       auto* Path = W.Targets(W.In2DScene(Create<TpxPath>(W.User)));
       RunInspectorButton(W, Path, "Data");
       return TargetHas<TpxPath>(W, MarkedPath);
     }},
    {"inspector's bitmap editor", dlBitmap, Own | Target | Scene | Form, Own,
     [](TWorld& W) {
       auto* Image = W.Targets(W.In2DScene(Create<TpxImage>(W.User)));
       RunInspectorButton(W, Image, "Bitmap");
       return TargetHas<TpxImage>(W, [](TpxImage* I) { return MarkedBitmap(I->Bitmap()); });
     }},
    {"inspector's font dialog", dlFont, Own | Target | Scene | Form, Own,
     [](TWorld& W) {
       auto* Text = W.Targets(W.In2DScene(Create<TpxText>(W.User)));
       RunInspectorButton(W, Text, "Font");
       return TargetHas<TpxText>(W, [](TpxText* T) { return T->Font()->Family() == "DejaVu Serif"; });
     }},

    // The designers' own dialogs.
    {"brush designer's bitmap", dlBitmap, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Rect = W.Targets(W.In2DScene(Create<TpxRectangle>(W.User)));
       Rect->Fill()->SetStyle(pnBrushBitmap);
       auto* Design = W.Keep(Create<TpxBrushDesign>(nullptr));
       W.Own = Design;
       Design->SetComponent(Rect);
       Design->btnSelectBitmapClick(nullptr);
       return TargetHas<TpxRectangle>(W, [](TpxRectangle* R) { return MarkedBitmap(R->Fill()->Bitmap()->Bitmap()); });
     }},
    {"brush designer's resource name", dlQuery, Own | Target | Scene | Form, 0,
     [](TWorld& W) {
       auto* Rect = W.Targets(W.In2DScene(Create<TpxRectangle>(W.User)));
       auto* Design = W.Keep(Create<TpxBrushDesign>(nullptr));
       W.Own = Design;
       Design->SetComponent(Rect);
       Design->btnMakeResClick(nullptr);
       auto* D = As<TpxBrushDesign>(W.Own.Get());
       return D && D->Tag() != 0;  // a made resource counts itself
     }},
    {"InputQuery, its text box", dlQuery, Own | Target, 0,
     [](TWorld& W) {
       (void)W;
       std::string Value = "Brush0";
       return InputQuery("New TpxBrushObject", "Enter resource name:", Value) && Value == "Accent";
     }},
    {"material designer's Add...", dlBitmap, Own | Target | Form, 0,
     [](TWorld& W) {
       auto* S = W.Targets(Create<TolScene>(W.User));
       S->AddObject(Create<TolDummy>(W.User));
       auto* Design = Create<TfrmMaterialDesign>(W.User);
       W.Own = Design;
       Design->SetDesignScene(S);
       Design->btnAddBitmapClick(nullptr);
       return TargetHas<TolScene>(W, [](TolScene* Sc) { return Sc->GetRoot()->GetChildrenCount() != 0; });
     }},
    {"style designer's Background", dlBrush, Own | Form, 0,
     [](TWorld& W) {
       auto* Design = Create<TpxStyleDesigner>(W.User);
       W.Own = Design;
       Design->btnBackClick(nullptr);
       auto* D = As<TpxStyleDesigner>(W.Own.Get());
       return D && D->rectBack->Fill()->GetSolidColor() == Mark;
     }},
    {"style designer's Load...", dlOpenStyle, Own | Form, 0,
     [](TWorld& W) {
       auto* Design = Create<TpxStyleDesigner>(W.User);
       W.Own = Design;
       Design->Button1Click(nullptr);
       auto* D = As<TpxStyleDesigner>(W.Own.Get());
       return D && D->StyleRoot() && D->StyleRoot()->FindResource("probe");
     }},
    {"style designer's Save...", dlSaveStyle, Own | Form, 0,
     [](TWorld& W) {
       std::filesystem::remove(SavedStyle());
       auto* Design = Create<TpxStyleDesigner>(W.User);
       W.Own = Design;
       Design->Button2Click(nullptr);
       return std::filesystem::exists(SavedStyle());
     }},
    {"bitmap editor's Load...", dlOpenPicture, Own | Form, 0,
     [](TWorld& W) {
       auto* Editor = Create<TpxBitmapEditor>(W.User);
       W.Own = Editor;
       Editor->Button1Click(nullptr);
       auto* E = As<TpxBitmapEditor>(W.Own.Get());
       return E && E->FileName() == PictureFile();
     }},
    {"bitmap editor's resize panel closing", dlWait, Own | Form, 0,
     [](TWorld& W) {
       auto* Editor = Create<TpxBitmapEditor>(W.User);
       W.Own = Editor;
       Editor->resizeLayout->SetVisible(true);
       Editor->Button5Click(nullptr);
       auto* E = As<TpxBitmapEditor>(W.Own.Get());
       return E && !E->resizeLayout->Visible();
     }},
    {"brush dialog", dlBrush, Own | Form, 0,
     [](TWorld& W) {
       auto* Dialog = Create<TpxBrushDialog>(W.User);
       W.Own = Dialog;
       const bool Ok = Dialog->Execute();
       auto* D = As<TpxBrushDialog>(W.Own.Get());
       return Ok && D && D->Brush()->GetSolidColor() == Mark;
     }},
};

struct TCase {
  const TRow* Row;
  TGoes Goes;
  TEnding Ending;
};

void PrintTo(const TCase& C, std::ostream* Out) {
  *Out << C.Row->Name << ", " << GoesNames[C.Goes] << " freed, " << EndingNames[C.Ending];
}

// Each thing the row has, freed, with each ending its loop has (a common dialog has no close box of ours,
// an animation only runs out); the main form freed and Terminate with OK alone, the latter where a modal
// run ends at it.
std::vector<TCase> AllCases() {
  std::vector<TCase> R;
  for (const TRow& Row : Rows) {
    std::vector<TEnding> Endings{enOk};
    if (Row.Dialog != dlWait) Endings.push_back(enCancel);
    if (IsForm(Row.Dialog)) Endings.push_back(enClosed);
    for (const TGoes G : {gsOwn, gsTarget, gsScene, gsForm})
      if (Row.Goes & (1u << G))
        for (const TEnding E : Endings) R.push_back({&Row, G, E});
    R.push_back({&Row, gsMainForm, enOk});
    if (IsForm(Row.Dialog)) R.push_back({&Row, gsTerminate, enOk});
  }
  return R;
}

// "colour editor on a cube's material", its target freed, OK: colour_editor_on_a_cube_s_material_its_target_OK.
std::string CaseName(const ::testing::TestParamInfo<TCase>& Info) {
  std::string N;
  auto Add = [&N](const char* S) {
    for (; *S; ++S)
      if (std::isalnum(static_cast<unsigned char>(*S)))
        N += *S;
      else if (!N.empty() && N.back() != '_')
        N += '_';
    if (N.back() != '_') N += '_';
  };
  Add(Info.param.Row->Name);
  Add(GoesNames[Info.param.Goes]);
  Add(EndingNames[Info.param.Ending]);
  N.pop_back();
  return N;
}

// The modal form of the row's loop while it runs; nil when none.
TCustomForm* ShownDialogForm(TDialog D) {
  switch (D) {
    case dlBrush:
      return ShownForm<TpxBrushDesign>();
    case dlBitmap:
      return OpenBitmapEditor();
    case dlPath:
      return OpenPathDesigner();
    case dlStyle:
      return OpenStyleDesigner();
    case dlQuery:
      return ShownForm<TForm>();
    default:
      return nullptr;
  }
}

// The first component of class T that Owner owns, with that text when one is given.
template <class T>
T* PartOf(TComponent* Owner, const std::u16string& Text = {}) {
  for (int I = 0; I < Owner->ComponentCount(); ++I)
    if (auto* C = As<T>(Owner->Components(I))) {
      if constexpr (std::is_base_of_v<TpxTextControl, T>) {
        if (!Text.empty() && C->GetText() != Text) continue;
      }
      return C;
    }
  return nullptr;
}

// Puts the marks of an OK answer into the shown form.
void MarkAnswer(TDialog D, TCustomForm* F) {
  if (auto* B = As<TpxBrushDesign>(F); B && B->Brush()) {
    B->Brush()->SetSolidColor(Mark);
    B->Brush()->Gradient()->Points()->GetPoint(0)->SetIntColor(Mark);
  } else if (auto* E = As<TpxBitmapEditor>(F)) {
    E->WorkBitmap()->SetSize(MarkSize, MarkSize);
  } else if (auto* P = As<TpxPathDataDesigner>(F)) {
    P->PathData->SetText(MarkPath);
  } else if (auto* Box = D == dlQuery ? PartOf<TpxTextBox>(F) : nullptr) {
    Box->SetText(u"Accent");
  }
}

// Ends the shown form's run as the case says: its OK or Cancel button, or its close box.
void End(TCustomForm* F, TEnding Ending) {
  if (Ending == enClosed) {
    F->WMClose();
    return;
  }
  const bool Ok = Ending == enOk;
  if (auto* B = As<TpxBrushDesign>(F)) {
    Ok ? B->btnOKClick(nullptr) : B->btnCancelClick(nullptr);
  } else if (auto* E = As<TpxBitmapEditor>(F)) {
    Ok ? E->btnOkClick(nullptr) : E->Button2Click(nullptr);
  } else if (auto* P = As<TpxPathDataDesigner>(F)) {
    Ok ? P->Button2Click(nullptr) : P->Button3Click(nullptr);
  } else if (auto* S = As<TpxStyleDesigner>(F)) {
    Ok ? S->Button3Click(nullptr) : S->SetModalResult(mrCancel);
  } else if (auto* Button = PartOf<TpxButton>(F, Ok ? u"OK" : u"Cancel")) {
    Button->Click();
  }
}

class EditorTargets : public DesignersTest, public ::testing::WithParamInterface<TCase> {
 protected:
  static void SetUpTestSuite() {
    DesignersTest::SetUpTestSuite();
    std::filesystem::create_directories(Dir());
    std::ofstream(StyleFile()) << "object TpxLayout\n  object TpxRectangle\n    ResourceName = 'probe'\n  end\nend\n";
    TOwned<TpxBitmap> Picture(Create<TpxBitmap>(4, 4));
    Picture->SaveToFile(PictureFile());
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(Dir());
    DesignersTest::TearDownTestSuite();
  }
  // The application ended: the modules start again, with a new one.
  static void Restart() {
    StopModules();
    DesignersTest::SetUpTestSuite();
  }
};

TEST_P(EditorTargets, WhatGoesWhileTheLoopRunsTakesNothing) {
  const TRow& R = *GetParam().Row;
  const TGoes Goes = GetParam().Goes;
  const TEnding Ending = GetParam().Ending;
  TWorld W;
  W.User = TCustomForm::CreateNew<TForm>(nullptr);
  const TWeak<TForm> User = W.User;
  TWeak<TCustomForm> Main;
  if (Goes == gsMainForm) {
    Main = CreateForm(TForm::StaticClass());
    ASSERT_EQ(MainForm(), Main.Get());
  }
  bool WentMeanwhile = false;
  // Frees what the case names; Shown is the modal form of the loop, if any.
  auto Meanwhile = [&, Goes](TCustomForm* Shown) {
    TObject* Goer = nullptr;
    switch (Goes) {
      case gsOwn:
        Goer = W.Own ? W.Own.Get() : Shown;
        break;
      case gsTarget:
        Goer = R.Dialog == dlQuery && !W.Target && Shown ? PartOf<TpxTextBox>(Shown) : W.Target.Get();
        break;
      case gsScene:
        Goer = W.Scene;
        break;
      case gsForm:
        Goer = W.User;
        break;
      case gsMainForm:
        Goer = Main;
        break;
      case gsTerminate:
        WentMeanwhile = true;
        Application->Terminate();
        return;
    }
    WentMeanwhile = Goer != nullptr;
    Free(Goer);
  };
  if (IsForm(R.Dialog) || R.Dialog == dlWait) {
    // A call posted into the modal loop, or the wait's.
    WhenModal([&, Dialog = R.Dialog, Ending] {
      TCustomForm* Shown = ShownDialogForm(Dialog);
      if (Dialog != dlWait) {
        ASSERT_NE(Shown, nullptr);
      }
      // What the user put in comes first, then the free, then the button.
      if (Shown && Ending == enOk) MarkAnswer(Dialog, Shown);
      const TWeak<TCustomForm> Still = Shown;
      Meanwhile(Shown);
      if (Still) End(Still, Ending);
    });
  } else {
    const bool Ok = Ending == enOk;
    switch (R.Dialog) {
      case dlFont:
        Ok ? DialogScript().Font("DejaVu Serif", 20) : DialogScript().Cancel();
        break;
      case dlOpenStyle:
        Ok ? DialogScript().File(StyleFile()) : DialogScript().Cancel();
        break;
      case dlSaveStyle:
        Ok ? DialogScript().File(SavedStyle()) : DialogScript().Cancel();
        break;
      default:
        Ok ? DialogScript().File(PictureFile()) : DialogScript().Cancel();
        break;
    }
    // While the dialog is up its loop runs: a call posted into it frees.
    DialogScript().Meanwhile([&] {
      EventLoop().Post([&] { Meanwhile(nullptr); });
      EventLoop().ProcessMessages();
    });
  }
  const bool Took = R.Run(W);
  DestroyDeferred();
  EXPECT_TRUE(WentMeanwhile) << "the loop ran and what the case names went meanwhile";
  const bool Takes = Ending == enOk && (Goes == gsMainForm || (R.Keeps & (1u << Goes)));
  EXPECT_EQ(Took, Takes) << (Takes ? "the answer is taken" : "nothing is taken");
  EXPECT_EQ(W.Designer.ModifiedCount, Takes && W.FromGrid ? 1 : 0);
  EventLoop().ProcessMessages();  // an answer whose loop never ran goes here
  for (TWeak<TObject>& K : W.Kept) Free(K.Get());
  if (User) Free(User);
  if (Main) Free(Main);
  if (Goes == gsTerminate) Restart();
}

INSTANTIATE_TEST_SUITE_P(EachLoop, EditorTargets, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
