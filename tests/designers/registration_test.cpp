// The form designer's side: the bridges pass selections, changes and name requests to the form
// designer attached to the owner form (and do nothing for any other owner), the registration binds the
// property editors by type and name, and the text editors offer their values and dialogs.
#include <unistd.h>

#include <algorithm>

#include <filesystem>

#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/ide_designers.h"
#include "designers/property_editors.h"
#include "engine2d/animations.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "host/application.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/shapes3d.h"
#include "tests/designers/designers_fixture.h"

namespace {

// DesignerBaseName removes the prefix when the class begins with it and then puts a T in front of
// what is left. For example, "TpxButton" with "Tpx" becomes "Button" and then "TButton", while
// "TButton" keeps its whole name and becomes "TTButton".
TEST(DesignerBaseName, ThePrefixGivesWayToT) {
  struct Case {
    const char* Class;
    const char* Prefix;
    const char* Asked;
  } Cases[] = {{"TpxButton", "Tpx", "TButton"},
               {"TolCube", "Tol", "TCube"},
               {"Button", "Tpx", "TButton"},     // no prefix: a T all the same
               {"TButton", "Tpx", "TTButton"},   // a second one when it begins with T
               {"TpxButton", "Tol", "TTpxButton"}};  // the other library's prefix stays
  for (const Case& C : Cases) EXPECT_EQ(DesignerBaseName(C.Class, C.Prefix), C.Asked) << C.Class;
}

// Selections, changes and name requests made through the bridges are captured by a recording form
// designer. The form is not attached in SetUp, so each test chooses whether the form has a
// designer at all.
class BridgeTest : public DesignersTest {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Rect = Create<TpxRectangle>(Form);
  }
  void TearDown() override {
    // The recorder is detached while the form still exists, and only then is the form freed.
    DetachFormDesigner(Form);
    Free(Form);
    DesignersTest::TearDown();
  }
  TForm* Form = nullptr;
  TpxRectangle* Rect = nullptr;
  TRecordingFormDesigner Recorder;
};

// While no form designer is attached, the calls are dropped and UniqueName answers "". Once
// Recorder is attached, a name is the base name plus a count, so "TpxRectangle" becomes
// "TRectangle1" and "TolCube" becomes "TCube1".
TEST_F(BridgeTest, OnlyAFormUnderAFormDesignerHearsFromTheBridges) {
  TpxDesigner* D2 = Designer();
  ASSERT_TRUE(D2 && D2->Is<TpxIDEDesigner>());
  ASSERT_TRUE(Designer3D && Designer3D->Is<TolIDEDesigner>());
  D2->SelectObject(Form, Rect, {});
  D2->Modified(Form);
  EXPECT_EQ(D2->UniqueName(Form, "TpxRectangle"), "");
  EXPECT_TRUE(Recorder.Selections.empty());

  AttachFormDesigner(Form, &Recorder);
  D2->SelectObject(Form, Rect, {});
  D2->Modified(Form);
  EXPECT_EQ(D2->UniqueName(Form, "TpxRectangle"), "TRectangle1");
  EXPECT_EQ(Designer3D->UniqueName(Form, "TolCube"), "TCube1");
  // The rectangle is not a form, so even with the form attached there is no designer for it.
  EXPECT_EQ(Designer3D->UniqueName(Rect, "TolCube"), "") << "an owner that is no form";
  ASSERT_EQ(Recorder.Selections.size(), 1u);
  EXPECT_EQ(Recorder.Selections[0], Rect);
  EXPECT_EQ(Recorder.ModifiedCount, 1);
  // Having passed Rect to SelectObject does not make IsSelected answer true here.
  EXPECT_FALSE(D2->IsSelected(Form, Rect));
}

// Register fills a palette with one page of six classes and a list of icon-less classes. It also
// provides a table that finds a property editor from an instance and the property's info.
TEST_F(BridgeTest, TheRegistrationBindsEditorsByNameBeforeType) {
  TDesignPalette P;
  Register(P);
  auto Names = [](const std::vector<const TClassInfo*>& Classes) {
    std::vector<std::string> R;
    for (const TClassInfo* C : Classes) R.push_back(C ? C->Name : "nil");
    return R;
  };
  ASSERT_EQ(P.Pages().size(), 1u);
  EXPECT_EQ(P.Pages()[0].Name, "Orvalis");
  EXPECT_EQ(Names(P.Pages()[0].Classes), (std::vector<std::string>{
      "TolScene", "TolBitmapList", "TpxResources", "TpxScene", "TolMaterialDialog", "TolParticleDialog"}));
  // The 3D library's 36 classes, then the 2D library's 114, each list in its own order; among them the
  // one that no stream names.
  const std::vector<std::string> NoIcon3D = {
      "TolCamera", "TolLight", "TolDummy", "TolCube", "TolMesh", "TolSphere", "TolGrid", "TolText", "TolImage",
      "TolCylinder", "TolRoundCube", "TolCone", "TolBitmapObject", "TolStrokeCube", "TolVisualObject",
      "TolProxyObject", "TolColorAnimation", "TolFloatAnimation", "TolCanvasLayer", "TolObjectLayer", "TolText3D",
      "TolPath3D", "TolRectangle3D", "TolEllipse3D", "TolTextBox3D", "TolParticleEmitter", "TolGUILayout",
      "TolGUIObjectLayer", "TolGUIImage", "TolGUIText", "TolGUISelection", "TolPNLayer", "TolScreenCanvasLayer",
      "TolScreenPNLayer", "TolScreenImage", "TolScreenDummy"};
  const std::vector<std::string> NoIcon2D = {
      "TpxColorAnimation", "TpxFloatAnimation", "TpxBitmapAnimation", "TpxRectAnimation", "TpxColorKeyAnimation",
      "TpxFloatKeyAnimation", "TpxGradientAnimation", "TpxPathAnimation", "TpxShadowEffect", "TpxBlurEffect",
      "TpxGlowEffect", "TpxBevelEffect", "TpxReflectionEffect", "TpxBrushObject", "TpxLayout", "TpxGrid", "TpxLine",
      "TpxRectangle", "TpxRoundRect", "TpxEllipse", "TpxText", "TpxPath", "TpxImage", "TpxPaintBox",
      "TpxBlurRectangle", "TpxBlurRoundRect", "TpxControl", "TpxBackground", "TpxPanel", "TpxToolBar",
      "TpxStatusBar", "TpxLabel", "TpxValueLabel", "TpxButton", "TpxBitmapButton", "TpxCheckBox", "TpxRadioButton",
      "TpxSizeGrip", "TpxFrame", "TpxTrack", "TpxTrackBar", "TpxThumb", "TpxScrollBar", "TpxGroupBox",
      "TpxProgressBar", "TpxAniIndicator", "TpxSpeedButton", "TpxScrollBox", "TpxTextBox", "TpxListBox",
      "TpxListBoxItem", "TpxStringListBox", "TpxStringComboBox", "TpxTabItem", "TpxTabControl", "TpxColorQuad",
      "TpxColorPicker", "TpxGradientEdit", "TpxColorBox", "TpxHorzListBox", "TpxNumberBox", "TpxAngleButton",
      "TpxMemo", "TpxPopupBox", "TpxBitmapStateButton", "TpxPathButton", "TpxIPhoneButton", "TpxDockBar",
      "TpxCloseButton", "TpxExpanderButton", "TpxExpander", "TpxTreeView", "TpxTreeViewItem", "TpxToolButton",
      "TpxToolPathButton", "TpxWindow", "TpxImageListBox", "TpxHorzImageListBox", "TpxSplitter", "TpxDropTarget",
      "TpxSelection", "TpxSelectionPoint", "TpxPopup", "TpxMessagePopup", "TpxPlotGrid", "TpxInspector",
      "TpxCompoundTrackBar", "TpxCompoundAngleBar", "TpxCompoundTextBox", "TpxCompoundNumberBox",
      "TpxCompoundPopupBox", "TpxHudWindow", "TpxHudButton", "TpxHudTrack", "TpxHudTrackBar", "TpxHudScrollBar",
      "TpxHudTextBox", "TpxHudNumberBox", "TpxHudListBox", "TpxHudComboBox", "TpxHudStringComboBox",
      "TpxHudImageListBox", "TpxHudHorzImageListBox", "TpxHudMemo", "TpxHudAngleButton", "TpxHudPopupBox",
      "TpxHudHorzListBox", "TpxHudLabel", "TpxHudCheckBox", "TpxHudRadioButton", "TpxHudGroupBox",
      "TpxHudTabControl", "TpxHudTabItem", "TpxHudPanel"};
  // The two lists must add up to 150 (36 + 114), so a list that lost or gained a name fails here
  // plainly instead of inside a long diff.
  ASSERT_EQ(NoIcon3D.size() + NoIcon2D.size(), 150u);
  std::vector<std::string> NoIcon = NoIcon3D;
  NoIcon.insert(NoIcon.end(), NoIcon2D.begin(), NoIcon2D.end());
  EXPECT_EQ(Names(P.NoIcon()), NoIcon);
  // TolScreenCanvasLayer is on the palette's list, yet GetClass finds no class by that name.
  EXPECT_EQ(GetClass("TolScreenCanvasLayer"), nullptr);
  // When the property is missing there is no info to look up, and when nothing is bound the answer
  // is "none". Either way the lambda gives a string that is easy to compare.
  auto EditorOf = [&](TObject* Instance, const char* Prop) -> std::string {
    const TPropInfo* Info = Instance->ClassType().FindProp(Prop);
    const TDesignPalette::TEditorBinding* B = Info ? P.FindEditor(Instance, *Info) : nullptr;
    return B ? B->EditorName : "none";
  };
  TOwned<TpxResources> Res(Create<TpxResources>(nullptr));
  TOwned<TpxFloatAnimation> Ani(Create<TpxFloatAnimation>(nullptr));
  TOwned<TolCube> Cube(Create<TolCube>(nullptr));
  // Both the brush's Color and the material's Diffuse bind to TolColorProperty. Width and
  // PropertyName bind to nothing, although Trigger on the same animation class does have an
  // editor.
  EXPECT_EQ(EditorOf(Rect, "Fill"), "TpxBrushProperty");
  EXPECT_EQ(EditorOf(Rect->Fill(), "Color"), "TolColorProperty");
  EXPECT_EQ(EditorOf(Rect, "Width"), "none");
  EXPECT_EQ(EditorOf(Res.get(), "Resource"), "TpxResourceProperty");
  EXPECT_EQ(EditorOf(Ani.get(), "Trigger"), "TpxTriggerProperty");
  EXPECT_EQ(EditorOf(Ani.get(), "PropertyName"), "none");
  EXPECT_EQ(EditorOf(Cube.get(), "Material"), "TolMaterialProperty");
  EXPECT_EQ(EditorOf(Cube->Material(), "Diffuse"), "TolColorProperty");
  EXPECT_EQ(EditorOf(Cube->Material(), "Bitmap"), "TolBitmapNameProperty");
}

// The designers' start-up adds the inspector to the 2D library's "Design" category, newest first.
TEST_F(DesignersTest, TheInspectorJoinsTheDesignCategory) {
  // The category list is kept in order, so putting the inspector first means it was added after
  // the two selection classes.
  std::vector<std::string> Design;
  for (const TpxCategoryClass& C : CategoryClasses())
    if (C.Category == "Design") Design.push_back(C.Class->Name);
  EXPECT_EQ(Design, (std::vector<std::string>{"TpxInspector", "TpxSelectionPoint", "TpxSelection"}));
}

// The ten values come in true/false pairs over five states. PutValue writes the chosen string and
// reports exactly one modification.
TEST_F(BridgeTest, TheTriggerEditorOffersItsTenValuesInOrder) {
  TOwned<TpxFloatAnimation> Ani(Create<TpxFloatAnimation>(nullptr));
  // The second argument is the component (the cube in the colour test) and the third is the object
  // that holds the edited property.
  TpxTriggerProperty E(Recorder, Ani.get(), Ani.get(), *Ani->ClassType().FindProp("Trigger"));
  EXPECT_EQ(E.Values(), (std::vector<std::string>{"IsMouseOver=true", "IsMouseOver=false", "IsFocused=true",
                                                  "IsFocused=false", "IsVisible=true", "IsVisible=false",
                                                  "IsDragOver=true", "IsDragOver=false", "IsOpen=true",
                                                  "IsOpen=false"}));
  E.PutValue("IsFocused=true");
  EXPECT_EQ(Ani->Trigger(), "IsFocused=true");
  EXPECT_EQ(Recorder.ModifiedCount, 1);
}

// A colour text opens the brush dialog on that colour with the Solid tab alone; OK writes the new one.
TEST_F(BridgeTest, AColourTextOpensTheBrushDialogOnItsColour) {
  TOwned<TolCube> Cube(Create<TolCube>(nullptr));
  Cube->Material()->SetDiffuse("#FF6839E4");
  TolColorProperty E(Recorder, Cube.get(), Cube->Material(), *Cube->Material()->ClassType().FindProp("Diffuse"));
  // DoEdit blocks in the modal dialog, so the script that drives the dialog must be registered
  // before DoEdit is called.
  WhenModal([] {
    TpxBrushDesign* F = ShownForm<TpxBrushDesign>();
    ASSERT_NE(F, nullptr);
    // The dialog's solid colour as a number matches the text "#FF6839E4" stored in the material.
    EXPECT_EQ(F->Brush()->GetSolidColor(), 0xFF6839E4u);
    EXPECT_TRUE(F->tabSolid->Visible());
    for (TpxTabItem* T : {F->tabNone, F->tabGradient, F->tabBitmap, F->tabRes}) EXPECT_FALSE(T->Visible());
    F->textSolidHex->SetText(u"#FF0000FF");
    F->textSolidHexChange(nullptr);
    F->btnOKClick(nullptr);
  });
  E.DoEdit();
  EXPECT_EQ(Cube->Material()->GetDiffuse(), "#FF0000FF");
  EXPECT_EQ(Recorder.ModifiedCount, 1);
}

// A 3D bitmap is edited from empty; what is loaded and confirmed fills it, and a bitmap object without
// a resource name takes the file's name.
TEST_F(BridgeTest, A3DBitmapTakesTheLoadedPictureAndItsObjectTheFileName) {
  // The process id in the name keeps test runs that happen at the same time from sharing a file.
  const std::filesystem::path File = std::filesystem::temp_directory_path() / ("tile_" + std::to_string(::getpid()) + ".png");
  {
    // The inner scope frees the 6 by 3 picture once it has been saved, before any editor reads the
    // file.
    TOwned<TpxBitmap> P(Create<TpxBitmap>(6, 3));
    P->SaveToFile(File.string());
  }
  TOwned<TolBitmapObject> Holder(Create<TolBitmapObject>(nullptr));
  Recorder.Selected = Holder.get();
  TolBitmapProperty E(Recorder, Holder.get(), Holder.get(), *Holder->ClassType().FindProp("Bitmap"));
  WhenModal([&] {
    TpxBitmapEditor* B = OpenBitmapEditor();
    ASSERT_NE(B, nullptr);
    // A width of 1 is how the editor shows that it opened without a picture.
    EXPECT_EQ(B->WorkBitmap()->Width(), 1) << "opened empty";
    // The scripted file answers the open dialog that Button1Click raises, and btnOkClick confirms
    // the loaded picture.
    DialogScript().File(File.string());
    B->Button1Click(nullptr);
    B->btnOkClick(nullptr);
  });
  E.DoEdit();
  std::filesystem::remove(File);
  EXPECT_EQ(Holder->Bitmap()->Width(), 6);
  EXPECT_EQ(Holder->Bitmap()->Height(), 3);
  // The resource name is only the file name, without its temporary directory.
  EXPECT_EQ(Holder->ResourceName(), File.filename().string());
  EXPECT_EQ(Recorder.ModifiedCount, 1);
}

// The font editor: the host's font dialog starts from the font (bold kept through it) and its choice of
// family and size reaches the font; a cancelled dialog changes nothing.
TEST_F(BridgeTest, TheFontEditorTakesTheDialogsFamilyAndSize) {
  // The cancelled first edit must change nothing and count no modification. The second takes
  // "DejaVu Serif" at size 20 from the dialog and keeps the bold style that was set before.
  TOwned<TpxText> T(Create<TpxText>(nullptr));
  T->Font()->SetFamily("DejaVu Sans");
  T->Font()->SetSize(14.7f);
  T->Font()->SetStyle(pnFontBold);
  TpxFontProperty E(Recorder, T.get(), T.get(), *T->ClassType().FindProp("Font"));
  EXPECT_EQ(E.Value(), "(Font)");
  // Each scripted answer is used by the next dialog that opens, so it is queued before the DoEdit
  // call it belongs to.
  DialogScript().Cancel();
  E.DoEdit();
  EXPECT_EQ(T->Font()->Family(), "DejaVu Sans");
  EXPECT_EQ(Recorder.ModifiedCount, 0);
  DialogScript().Font("DejaVu Serif", 20);
  E.DoEdit();
  EXPECT_EQ(T->Font()->Family(), "DejaVu Serif");
  EXPECT_EQ(T->Font()->Size(), 20);
  EXPECT_EQ(T->Font()->Style(), pnFontBold);
  EXPECT_EQ(Recorder.ModifiedCount, 1);
}

}  // namespace
