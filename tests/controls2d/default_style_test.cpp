// The default style: read from the program's resources, every template by the name its control asks
// for, with the parts and state triggers the controls rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/range_controls.h"
#include "controls2d/toggles.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/effect.h"
#include "engine2d/image_shapes.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "host/resources.h"
#include "host/streaming.h"
#include "tests/controls2d/style_fixture.h"
#include "tests/style_cycles.h"

namespace {

// One template's contract: its resource name, the exact class of its root, the named parts it must
// contain, and the set of trigger texts carried by its animations and effects.
struct TTemplateFacts {
  // Matched against the ResourceName of the style root's child at the same index, and looked up
  // with DefaultStyle->FindResource. Names keep their case as written, as in "CloseButtonStyle".
  const char* Name;
  // Compared with ClassName() of the template root for equality, so a subclass of the named class
  // fails.
  const char* Class;
  std::vector<std::pair<const char*, const char*>> Parts;  // part name, exact class
  // Compared as a set, so order and repeats do not matter. A combined text such as
  // "IsMouseOver=true;IsPressed=false" is one trigger, not two.
  std::vector<const char*> Triggers;
};

// The style's contract with the controls, in the order of the text.
const std::vector<TTemplateFacts> Templates = {
    {"messagepopupstyle", "TpxLayout", {}, {"IsOpen=true", "IsOpen=false"}},
    {"toolbuttonstyle", "TpxLayout", {{"text", "TpxText"}, {"image", "TpxImage"}}, {"IsMouseOver=true"}},
    {"toolpathbuttonstyle", "TpxLayout", {{"text", "TpxText"}, {"pathowner", "TpxLayout"}, {"path", "TpxPath"}}, {"IsMouseOver=true"}},
    {"backgroundstyle", "TpxRectangle", {}, {}},
    {"panelstyle", "TpxRectangle", {}, {}},
    {"statusbarstyle", "TpxRectangle", {{"sizegrip", "TpxSizeGrip"}}, {}},
    {"toolbarstyle", "TpxRectangle", {}, {}},
    {"expanderstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"groupboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {}},
    {"buttonstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsMouseOver=false;IsPressed=true", "IsMouseOver=true;IsPressed=true"}},
    {"bitmapbuttonstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}, {"image", "TpxImage"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsMouseOver=false;IsPressed=true", "IsMouseOver=true;IsPressed=true"}},
    {"pathbuttonstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}, {"pathowner", "TpxLayout"}, {"path", "TpxPath"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsMouseOver=false;IsPressed=true", "IsMouseOver=true;IsPressed=true"}},
    {"speedbuttonstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsMouseOver=false;IsPressed=true", "IsMouseOver=true;IsPressed=true"}},
    {"anglebuttonstyle", "TpxLayout", {{"background", "TpxEllipse"}, {"tick", "TpxLayout"}, {"text", "TpxText"}, {"tracktext", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"splitterstyle", "TpxLayout", {{"background", "TpxEllipse"}}, {}},
    {"trackbarstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"thumb", "TpxThumb"}}, {}},
    {"thumbbarstyle", "TpxLayout", {{"background", "TpxEllipse"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"trackstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"thumb", "TpxThumb"}}, {}},
    {"thumbstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"scrollbarhtrackstyle", "TpxLayout", {{"thumb", "TpxThumb"}}, {}},
    {"scrollbarvtrackstyle", "TpxLayout", {{"thumb", "TpxThumb"}}, {}},
    {"scrollbarleftbutton", "TpxLayout", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"scrollbarrightbutton", "TpxLayout", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"scrollbartopbutton", "TpxLayout", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"scrollbarbottombutton", "TpxLayout", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"scrollbarstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"leftbutton", "TpxButton"}, {"htrack", "TpxTrack"}, {"rightbutton", "TpxButton"}, {"vtrack", "TpxTrack"}, {"topbutton", "TpxButton"}, {"bottombutton", "TpxButton"}}, {}},
    {"textboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"foreground", "TpxBrushObject"}, {"content", "TpxContent"}}, {}},
    {"popupboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"memostyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}, {"foreground", "TpxBrushObject"}, {"vscrollbar", "TpxScrollBar"}, {"hscrollbar", "TpxScrollBar"}}, {}},
    {"numberboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}, {"foreground", "TpxBrushObject"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"labelstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"valuelabelstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"listboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"vscrollbar", "TpxScrollBar"}, {"selection", "TpxListBoxSelection"}}, {"IsDropDown=true", "IsDropDown=false"}},
    {"listboxitemstyle", "TpxLayout", {}, {}},
    {"listboxselectionstyle", "TpxLayout", {}, {}},
    {"imagelistboxitemstyle", "TpxLayout", {{"textborder", "TpxRectangle"}, {"text", "TpxText"}}, {}},
    {"tabitemstyle", "TpxLayout", {{"text", "TpxText"}}, {"IsMouseOver=true;IsSelected=false", "IsMouseOver=false;IsSelected=false", "IsSelected=true", "IsSelected=false"}},
    {"checkboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"checkmark", "TpxPath"}, {"text", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false", "IsChecked=true", "IsChecked=false"}},
    {"radiobuttonstyle", "TpxLayout", {{"background", "TpxEllipse"}, {"checkmark", "TpxEllipse"}, {"text", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false", "IsChecked=true", "IsChecked=false"}},
    {"progressbarstyle", "TpxLayout", {{"track", "TpxRectangle"}, {"hindicator", "TpxRectangle"}, {"vindicator", "TpxRectangle"}}, {"IsVisible=true"}},
    {"sizegripstyle", "TpxLayout", {}, {}},
    {"combolistboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"vscrollbar", "TpxScrollBar"}, {"selection", "TpxListBoxSelection"}}, {"IsOpen=true", "IsOpen=false"}},
    {"comboboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}}, {}},
    {"iphonebuttonstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"image", "TpxImage"}, {"text", "TpxText"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsPressed=true", "IsPressed=false"}},
    {"CloseButtonStyle", "TpxEllipse", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"ExpanderButtonStyle", "TpxEllipse", {}, {"IsMouseOver=true", "IsMouseOver=false", "IsExpanded=true", "IsExpanded=false"}},
    {"treeviewstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {}},
    {"treeviewitemstyle", "TpxRectangle", {{"text", "TpxText"}}, {}},
    {"treeviewselectionstyle", "TpxLayout", {}, {}},
    {"treeviewexpanderbuttonstyle", "TpxLayout", {}, {"IsExpanded=true", "IsExpanded=false"}},
    {"inspectorstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {}},
    {"inspectoreditstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}, {"foreground", "TpxBrushObject"}}, {}},
    {"inspectorcomboboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}}, {}},
    {"inspectorpopupboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {}},
    {"inspectorbuttonstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsMouseOver=false;IsPressed=true", "IsMouseOver=true;IsPressed=true"}},
    {"tabcontrolstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {}},
    {"windowstyle", "TpxRectangle", {{"text", "TpxText"}, {"close", "TpxCloseButton"}, {"sizegrip", "TpxSizeGrip"}}, {}},
    {"layerwindowstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"listboxtextstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"comboboxtextstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"hudtrackbarstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"thumb", "TpxThumb"}}, {}},
    {"hudnumberboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}, {"foreground", "TpxBrushObject"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudtextboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}, {"foreground", "TpxBrushObject"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudmemostyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}, {"foreground", "TpxBrushObject"}, {"vscrollbar", "TpxScrollBar"}, {"hscrollbar", "TpxScrollBar"}}, {}},
    {"hudscrollbarstyle", "TpxLayout", {{"leftbutton", "TpxButton"}, {"htrack", "TpxTrack"}, {"rightbutton", "TpxButton"}, {"vtrack", "TpxTrack"}, {"topbutton", "TpxButton"}, {"bottombutton", "TpxButton"}}, {}},
    {"hudwindowstyle", "TpxLayout", {{"back", "TpxRectangle"}, {"shadow", "TpxImage"}, {"caption", "TpxRectangle"}, {"stroke", "TpxRectangle"}, {"close", "TpxCloseButton"}, {"text", "TpxText"}, {"sizegrip", "TpxSizeGrip"}}, {}},
    {"hudSizeGripStyle", "TpxImage", {}, {}},
    {"hudCloseButtonStyle", "TpxEllipse", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudlabelstyle", "TpxLayout", {{"text", "TpxText"}}, {}},
    {"hudbuttonstyle", "TpxLayout", {{"text", "TpxText"}}, {"IsMouseOver=true;IsPressed=false", "IsMouseOver=false;IsPressed=false", "IsMouseOver=false;IsPressed=true", "IsMouseOver=true;IsPressed=true"}},
    {"hudcheckboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"checkmark", "TpxPath"}, {"text", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false", "IsChecked=true", "IsChecked=false"}},
    {"hudradiobuttonstyle", "TpxLayout", {{"background", "TpxEllipse"}, {"checkmark", "TpxEllipse"}, {"text", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false", "IsChecked=true", "IsChecked=false"}},
    {"hudgroupboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"text", "TpxText"}}, {}},
    {"hudpopupboxstyle", "TpxLayout", {{"text", "TpxText"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudanglebuttonstyle", "TpxLayout", {{"background", "TpxEllipse"}, {"tick", "TpxLayout"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudthumbbarstyle", "TpxLayout", {{"background", "TpxEllipse"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudscrollbarvtrackstyle", "TpxRectangle", {{"thumb", "TpxThumb"}}, {}},
    {"hudscrollbarhtrackstyle", "TpxRectangle", {{"thumb", "TpxThumb"}}, {}},
    {"hudscrollbarleftbutton", "TpxRectangle", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudscrollbarrightbutton", "TpxRectangle", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudscrollbartopbutton", "TpxRectangle", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudscrollbarbottombutton", "TpxRectangle", {}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"grad", "TpxBrushObject", {}, {}},
    {"hudhthumbstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudvthumbstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {"IsMouseOver=true", "IsMouseOver=false"}},
    {"hudcomboboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"content", "TpxContent"}}, {}},
    {"hudcombolistboxselectionstyle", "TpxLayout", {}, {}},
    {"hudcombolistboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"vscrollbar", "TpxScrollBar"}, {"selection", "TpxListBoxSelection"}}, {"IsOpen=true", "IsOpen=false"}},
    {"hudtrackstyle", "TpxRectangle", {{"thumb", "TpxThumb"}}, {}},
    {"hudtabcontrolstyle", "TpxLayout", {{"background", "TpxRectangle"}}, {}},
    {"hudtabitemstyle", "TpxLayout", {{"text", "TpxText"}}, {"IsMouseOver=true;IsSelected=false", "IsMouseOver=false;IsSelected=false", "IsSelected=true", "IsSelected=false"}},
    {"hudpanelstyle", "TpxRectangle", {}, {}},
    {"hudlistboxstyle", "TpxLayout", {{"background", "TpxRectangle"}, {"vscrollbar", "TpxHudScrollBar"}, {"selection", "TpxListBoxSelection"}}, {"IsDropDown=true", "IsDropDown=false"}},
    {"hudlistboxitemstyle", "TpxLayout", {}, {}},
    {"hudlistboxselectionstyle", "TpxRectangle", {}, {}},
    {"droptargetstyle", "TpxLayout", {{"text", "TpxText"}}, {"IsDragOver=true"}},
    {"iconconfirmation", "TpxImage", {}, {}},
    {"iconinformation", "TpxImage", {}, {}},
    {"iconwarning", "TpxImage", {}, {}},
    {"iconerror", "TpxImage", {}, {}},
};

// Trigger texts of the animations and effects inside O, not looking into the parts that are styled
// controls (their looks come from templates of their own).
void CollectTriggers(TpxObject* O, std::set<std::string>& Out) {
  // Walks the children of O recursively, depth first.
  for (int I = 0; I < O->GetChildrenCount(); ++I) {
    TpxObject* C = O->GetChild(I);
    // Animations with an empty trigger are skipped, so untriggered animations never add "" to the
    // set.
    if (auto* A = As<TpxAnimation>(C); A && !A->Trigger().empty()) Out.insert(A->Trigger());
    // Effects are checked on their own, in the same way as animations.
    if (auto* E = As<TpxEffect>(C); E && !E->Trigger().empty()) Out.insert(E->Trigger());
    // Stops at child controls. For example, scrollbarstyle's leftbutton is a TpxButton whose look
    // has IsMouseOver triggers, but scrollbarstyle itself expects no triggers.
    if (!C->Is<TpxControl>()) CollectTriggers(C, Out);
  }
}

// Adds nothing to StyledTest; it gives the default-style tests their own suite name.
class DefaultStyleTest : public StyledTest {};

TEST_F(DefaultStyleTest, ReadsWithoutASingleErrorAndHoldsTheTemplatesInOrder) {
  // Looks up the resource named "default" of type "PXSTYLE"; the test stops here if the program
  // holds none.
  const TResourceData Data = FindResource("default", "PXSTYLE");
  ASSERT_TRUE(Data);
  TReadOnlyMemoryStream Text(Data.Data, static_cast<int64_t>(Data.Size));
  TMemoryStream Binary;
  // Turns the style text into binary form, which is the form TReader reads below.
  ObjectTextToBinary(Text, Binary);
  // Writing left the position at the end of Binary; rewinding lets the reader start at the first
  // byte.
  Binary.SetPosition(0);
  std::vector<std::string> Errors;
  TpxObject* Root = nullptr;
  {
    // The block ends the reader's life before Root is examined, and 4096 is the reader's buffer
    // size.
    TReader Reader(Binary, 4096);
    // Records every message and marks it handled, so the comparison with an empty list below can
    // print all the errors together.
    Reader.OnError = [&](TReader&, const std::string& Message, bool& Handled) {
      Errors.push_back(Message);
      Handled = true;
    };
    Root = static_cast<TpxObject*>(Reader.ReadRootComponent(nullptr));
  }
  ASSERT_NE(Root, nullptr);
  // Comparing with an empty vector, rather than checking emptiness, makes a failure print the
  // collected messages.
  EXPECT_EQ(Errors, std::vector<std::string>{});
  // The style root is a TpxLayout of 520 by 575 that holds every template as a direct child.
  EXPECT_EQ(Root->ClassName(), "TpxLayout");
  auto* V = Root->AsVisualObject();
  EXPECT_EQ(V->Width(), 520);
  EXPECT_EQ(V->Height(), 575);
  // Asserted rather than expected, so the indexed loop below never reads past the last child.
  ASSERT_EQ(Root->GetChildrenCount(), static_cast<int>(Templates.size()));
  for (size_t I = 0; I < Templates.size(); ++I)
    EXPECT_EQ(Root->GetChild(static_cast<int>(I))->ResourceName(), Templates[I].Name) << "at " << I;
  // The whole tree read by this test is freed here.
  Free(Root);
}

// For every row of Templates, checks the template's class, its parts and its triggers, and for
// visual templates also its design flag and a clone.
TEST_F(DefaultStyleTest, EveryTemplateHasItsClassPartsAndTriggersAndClones) {
  // Reads the style into DefaultStyle; the assertion stops the test if that fails, before any
  // lookup is made.
  LoadDefaultStyle();
  ASSERT_NE(DefaultStyle, nullptr);
  for (const TTemplateFacts& F : Templates) {
    SCOPED_TRACE(F.Name);
    TpxObject* T = DefaultStyle->FindResource(F.Name);
    ASSERT_NE(T, nullptr);
    // The template root's class must match exactly.
    EXPECT_EQ(T->ClassName(), F.Class);
    for (const auto& [Part, Class] : F.Parts) {
      TpxObject* P = T->FindResource(Part);
      ASSERT_NE(P, nullptr) << Part;
      EXPECT_EQ(P->ClassName(), Class) << Part;
      // A part that is visual but not a control must not take hit tests. Examples are
      // buttonstyle's "background" TpxRectangle and its "text" TpxText. Control parts such as
      // scrollbarstyle's TpxButton buttons are exempt, and parts for which AsVisualObject gives
      // null are skipped.
      if (auto* PV = P->AsVisualObject(); PV && !P->Is<TpxControl>()) {
        EXPECT_FALSE(PV->HitTest()) << Part;
      }
    }
    std::set<std::string> Triggers;
    CollectTriggers(T, Triggers);
    // Set equality: a trigger missing from the template fails the test, and so does one the table
    // does not list.
    EXPECT_EQ(Triggers, std::set<std::string>(F.Triggers.begin(), F.Triggers.end()));
    // Only visual templates must be hidden at design time and must survive cloning.
    if (T->IsVisual()) {
      EXPECT_TRUE(T->AsVisualObject()->DesignHide());
      // The clone has no owner and is freed after its check; its parts are found by name only, and
      // their classes are not checked.
      TpxObject* Clone = CloneObject(T, nullptr);
      ASSERT_NE(Clone, nullptr);
      EXPECT_EQ(Clone->ClassName(), F.Class);
      for (const auto& [Part, Class] : F.Parts) EXPECT_NE(Clone->FindResource(Part), nullptr) << Part;
      Free(Clone);
    }
  }
}

// Each control class, made on its own and styled, must end up with the template named beside it,
// placed as its first child.
TEST_F(DefaultStyleTest, ControlsFindTheirTemplatesByClassName) {
  // Empty: the class has no template and stays without a look.
  const std::pair<const char*, const char*> Expected[] = {
      {"TpxBackground", "backgroundstyle"},       {"TpxLabel", "labelstyle"},
      {"TpxValueLabel", "valuelabelstyle"},       {"TpxHudLabel", "hudlabelstyle"},
      {"TpxStatusBar", "statusbarstyle"},         {"TpxHudStatusBar", ""},
      {"TpxToolBar", "toolbarstyle"},             {"TpxButton", "buttonstyle"},
      {"TpxHudButton", "hudbuttonstyle"},         {"TpxSpeedButton", "speedbuttonstyle"},
      {"TpxHudSpeedButton", ""},                  {"TpxBitmapButton", "bitmapbuttonstyle"},
      {"TpxToolButton", "toolbuttonstyle"},       {"TpxPathButton", "pathbuttonstyle"},
      {"TpxToolPathButton", "toolpathbuttonstyle"}, {"TpxIPhoneButton", "iphonebuttonstyle"},
      {"TpxBitmapStateButton", ""},               {"TpxCloseButton", "CloseButtonStyle"},
      {"TpxHudCloseButton", "hudCloseButtonStyle"}, {"TpxCheckBox", "checkboxstyle"},
      {"TpxHudCheckBox", "hudcheckboxstyle"},     {"TpxRadioButton", "radiobuttonstyle"},
      {"TpxHudRadioButton", "hudradiobuttonstyle"}, {"TpxGroupBox", "groupboxstyle"},
      {"TpxHudGroupBox", "hudgroupboxstyle"},     {"TpxSizeGrip", "sizegripstyle"},
      {"TpxHudSizeGrip", "hudSizeGripStyle"},     {"TpxSplitter", "splitterstyle"},
      {"TpxProgressBar", "progressbarstyle"},     {"TpxTrack", "trackstyle"},
      {"TpxHudTrack", "hudtrackstyle"},           {"TpxThumb", "thumbstyle"},
      {"TpxTrackBar", "trackbarstyle"},           {"TpxHudTrackBar", "hudtrackbarstyle"},
      {"TpxScrollBar", "scrollbarstyle"},         {"TpxHudScrollBar", "hudscrollbarstyle"},
      {"TpxListBox", "listboxstyle"},             {"TpxListBoxItem", "listboxitemstyle"},
      {"TpxListBoxSelection", "listboxselectionstyle"}, {"TpxScrollBox", ""},
      {"TpxPanel", "panelstyle"},                 {"TpxHudPanel", "hudpanelstyle"},
  };
  for (const auto& [ClassName, Template] : Expected) {
    SCOPED_TRACE(ClassName);
    // A null result means the class name is not registered; the assertion stops this entry there.
    const TClassInfo* C = GetClass(ClassName);
    ASSERT_NE(C, nullptr);
    // Every class in the table is treated as a TpxControl and created without an owner.
    auto* Control = static_cast<TpxControl*>(C->Create(nullptr));
    Roots.push_back(Control);
    Scene.AddObject(Control);
    Control->ApplyStyle();
    TpxObject* S = Control->StyleObject();
    // A non-empty name means a look is expected. For TpxHudStatusBar the name is "", so the else
    // branch requires no style object.
    if (*Template) {
      ASSERT_NE(S, nullptr);
      EXPECT_EQ(S->ResourceName(), Template);
      // The look must be the control's first child, in front of any other children.
      EXPECT_EQ(Control->GetChild(0), S);
    } else {
      EXPECT_EQ(S, nullptr);
    }
  }
}

// The nesting limits change nothing of the default style: each template, as the look of a control,
// brings every look below it, and reaches a quarter of either limit at the most.
TEST_F(DefaultStyleTest, EveryTemplateAppliesWholeFarWithinTheNestingLimits) {
  LoadDefaultStyle();
  ASSERT_NE(DefaultStyle, nullptr);
  // A control counts as having a template when its Resource or its ClassStyleName, tried in that
  // order, names a visual object in DefaultStyle. Empty names are skipped without a lookup.
  auto HasTemplate = [](TpxControl& C) {
    for (const std::string& Name : {C.Resource(), C.ClassStyleName()})
      if (TpxObject* T = Name.empty() ? nullptr : DefaultStyle->FindResource(Name); T && T->IsVisual()) return true;
    return false;
  };
  // Holds the largest values seen over all templates, gathered through KeepMost.
  TLookNesting Most;
  for (TpxObject* T : DefaultStyle->Children()) {
    // Non-visual entries cannot be a control's look, so they are skipped.
    if (!T->IsVisual()) continue;
    SCOPED_TRACE(T->ResourceName());
    // A plain 200 by 100 control, pointed at the template by name on the next line.
    auto* C = Make<TpxControl>(200, 100);
    C->SetResource(T->ResourceName());
    // ApplyStyle is called StyleNestingLimits.Levels times in a row, and the checks below see the
    // state after the last call.
    for (int I = 0; I < StyleNestingLimits.Levels; ++I) C->ApplyStyle();
    ASSERT_NE(C->StyleObject(), nullptr);
    TLookNesting N;
    // Walks the styled control from depth 0 and uses HasTemplate to decide which nested controls
    // should carry a look. The walk fills N with the Objects, Levels and Missing values used
    // below.
    MeasureLookNesting<TpxControl>(static_cast<TpxObject*>(C), 0, HasTemplate, N);
    // The style link's own count of nested objects must agree with the count the walk found.
    EXPECT_EQ(C->StyleLink().NestedObjects(), N.Objects);
    Most.KeepMost(N);
  }
  // Zero here means no control reached by any template was left without the look its template
  // names.
  EXPECT_EQ(Most.Missing, 0);
  // On failure, the message prints the deepest level and the largest object count that were
  // reached.
  EXPECT_TRUE(Most.FarWithinTheLimits()) << "level " << Most.Levels << ", " << Most.Objects << " objects";
}

TEST_F(DefaultStyleTest, TheMessageIconsAre32BitPicturesWithSoftEdges) {
  LoadDefaultStyle();
  ASSERT_NE(DefaultStyle, nullptr);
  for (const char* Name : {"iconconfirmation", "iconinformation", "iconwarning", "iconerror"}) {
    SCOPED_TRACE(Name);
    // As gives null if the resource is missing or is not a TpxImage, and the assertion catches
    // both cases.
    auto* I = As<TpxImage>(DefaultStyle->FindResource(Name));
    ASSERT_NE(I, nullptr);
    TpxBitmap* B = I->Bitmap();
    // The size is asserted, not expected, so the loop over 32 x 32 = 1024 pixels stays inside the
    // bitmap.
    ASSERT_EQ(B->Width(), 32);
    ASSERT_EQ(B->Height(), 32);
    int Clear = 0, Opaque = 0, Partial = 0;
    for (int P = 0; P < 32 * 32; ++P) {
      // Alpha is the top byte of each 32-bit pixel, so 0x80FFFFFF gives 128 and is counted as
      // partial.
      const uint32_t A = B->Bits()[P] >> 24;
      (A == 0 ? Clear : A == 255 ? Opaque : Partial)++;
    }
    // Transparent corners, a solid body and anti-aliased edges between them.
    EXPECT_GT(Clear, 100);
    // Together with the clear count, these thresholds cover 100 + 300 + 40 = 440 of the 1024
    // pixels, which leaves room for the rest of the image's shape.
    EXPECT_GT(Opaque, 300);
    EXPECT_GT(Partial, 40);
  }
}

TEST_F(DefaultStyleTest, AStyleTextThatCannotBeReadLeavesTheDefaultStyleNilAndControlsUnchanged) {
  // The text names an unregistered class and has no closing "end" lines.
  const std::string Broken = "object TpxLayout\n  object TpxNoSuchClass\n";
  // Registered under the same name and type that the default style is looked up by, in place of
  // the real text.
  RegisterResource("default", "PXSTYLE", reinterpret_cast<const uint8_t*>(Broken.data()), Broken.size());
  auto* B = Make<TpxButton>();
  EXPECT_EQ(DefaultStyle, nullptr);
  EXPECT_EQ(B->StyleObject(), nullptr);
  // No children at all, so nothing left over from the failed read hangs under the button.
  EXPECT_EQ(B->GetChildrenCount(), 0);
  // The control still works without a look.
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  // A left press and release at (5, 5), inside the button, must still make exactly one click.
  B->MouseDown(mbLeft, {ssLeft}, 5, 5);
  B->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(DefaultStyleTest, ATemplateWithoutThePartsAControlReachesGivesAControlWithoutThem) {
  // A style of only two templates: checkboxstyle has no parts at all, and scrollbarstyle has only
  // an "htrack" part, which is a TpxRectangle rather than a TpxTrack.
  auto* Res = Create<TpxResources>(nullptr);
  Res->Resource()->SetText(
      "object TpxLayout\n"
      "  object TpxLayout\n"
      "    ResourceName = 'checkboxstyle'\n"
      "  end\n"
      "  object TpxLayout\n"
      "    ResourceName = 'scrollbarstyle'\n"
      "    object TpxRectangle\n"
      "      ResourceName = 'htrack'\n"
      "    end\n"
      "  end\n"
      "end\n");
  // A non-null root shows the text was parsed before the style is put to use.
  ASSERT_NE(Res->Root(), nullptr);
  // Controls made after this line take their looks from Res; the style is reset to nullptr before
  // Res is freed at the end.
  Scene.Style = Res;
  auto* C = Make<TpxCheckBox>();
  // The checkbox still gets a look even though its background, checkmark and text parts are
  // missing.
  ASSERT_NE(C->StyleObject(), nullptr);
  C->SetText(u"x");
  C->MouseDown(mbLeft, {ssLeft}, 5, 5);
  C->MouseUp(mbLeft, {}, 5, 5);
  // A click still toggles the checkbox with none of its parts present.
  EXPECT_TRUE(C->IsChecked());
  auto* S = Make<TpxScrollBar>();
  ASSERT_NE(S->StyleObject(), nullptr);
  // The scrollbar has a wrongly typed htrack and no buttons, yet a value set on it reads back
  // unchanged.
  S->SetValue(0.5f);
  EXPECT_FLOAT_EQ(S->Value(), 0.5f);
  // Scene stops pointing at Res before Res is freed, so no freed style stays reachable.
  Scene.Style = nullptr;
  Free(Res);
}

}  // namespace
