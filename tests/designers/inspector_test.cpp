// The property inspector: rows in property order with nested sub-objects, hidden names, and the three
// editors that write a value back or open an object's editor.
#include <string>
#include <vector>

#include "designers/brush_designer.h"
#include "designers/inspector.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "host/utf.h"
#include "tests/designers/designers_fixture.h"

namespace {

// Each test inspects the rectangle named Rect1, which sits beside the inspector under one
// background root; both are created with the form as their argument.
class InspectorTest : public DesignersTest {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(0, 0, 300, 400);
    Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Root = Create<TpxBackground>(Form);
    Scene->AddObject(Root);
    Inspector = Create<TpxInspector>(Form);
    Inspector->SetBounds(0, 0, 300, 400);
    Root->AddObject(Inspector);
    Rect = Create<TpxRectangle>(Form);
    Rect->SetName("Rect1");
    Root->AddObject(Rect);
  }
  // The form goes first, taking with it everything created with it as argument, and only then the
  // shared fixture's own teardown runs.
  void TearDown() override {
    Free(Form);
    DesignersTest::TearDown();
  }
  // The row's TagString holds its property name. Without a parent this lists the top-level rows;
  // with one, that row's children, as with the Fill row's brush properties.
  std::vector<std::string> RowNames(TpxTreeViewItem* Parent = nullptr) {
    std::vector<std::string> R;
    const int N = Parent ? Parent->GetCount() : Inspector->GetCount();
    for (int I = 0; I < N; ++I) R.push_back((Parent ? Parent->GetItem(I) : Inspector->GetItem(I))->TagString);
    return R;
  }
  // Only top-level rows are searched, so a nested brush property is never found here. The nullptr
  // for a missing name is what the hidden-row checks rely on.
  TpxTreeViewItem* Row(const std::string& Name) {
    for (int I = 0; I < Inspector->GetCount(); ++I)
      if (Inspector->GetItem(I)->TagString == Name) return Inspector->GetItem(I);
    return nullptr;
  }
  // The label text is UTF-16 and is converted so it can be compared with plain string literals.
  std::string LabelText(TpxTreeViewItem* R) { return Utf16ToUtf8(TpxInspector::RowLabel(R)->GetText()); }

  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxBackground* Root = nullptr;
  TpxInspector* Inspector = nullptr;
  TpxRectangle* Rect = nullptr;
};

// The expected rows are the class's properties in their declared order with events dropped. A
// class-typed property such as Fill is one collapsed row labelled with its class name, holding its
// own properties as children.
TEST_F(InspectorTest, RowsFollowThePropertyOrderAndSubObjectsNest) {
  Inspector->SetSelectedObject(Rect);
  std::vector<std::string> Expected;
  for (const TPropInfo* P : Rect->ClassType().Props())
    if (P->Kind != pkEvent) Expected.push_back(P->Name);
  EXPECT_EQ(RowNames(), Expected);
  EXPECT_EQ(Row("OnClick"), nullptr);
  TpxTreeViewItem* Fill = Row("Fill");
  ASSERT_NE(Fill, nullptr);
  EXPECT_EQ(LabelText(Fill), "TpxBrush");
  EXPECT_FALSE(Fill->IsExpanded());
  std::vector<std::string> BrushRows;
  // The brush's property list is taken unfiltered, so one child row is expected for each of its
  // properties.
  for (const TPropInfo* P : Rect->Fill()->ClassType().Props()) BrushRows.push_back(P->Name);
  EXPECT_EQ(RowNames(Fill), BrushRows);
  EXPECT_EQ(LabelText(Row("Name")), "Rect1");
  EXPECT_EQ(LabelText(Row("Visible")), "True");
}

// The same names in two letter cases must hide the same rows, so the match ignores case.
TEST_F(InspectorTest, DisabledPropertiesAreHiddenWhateverTheirCase) {
  for (const char* Names : {"Name,Tag", "name,tag"}) {
    TOwned<TStringList> L(Create<TStringList>());
    L->SetCommaText(Names);
    Inspector->SetDisabledProperties(L.get());
    // Clearing the selection before selecting Rect again makes every pass build its rows from a
    // fresh selection after its list is set.
    Inspector->SetSelectedObject(nullptr);
    Inspector->SetSelectedObject(Rect);
    EXPECT_EQ(Row("Name"), nullptr) << Names;
    EXPECT_EQ(Row("Tag"), nullptr) << Names;
    EXPECT_NE(Row("Visible"), nullptr) << Names;
  }
}

// Visible starts true and the popup shows index 1, so its two entries run False then True.
TEST_F(InspectorTest, ABooleanRowOffersItsTwoNamesAndWritesTheChoice) {
  Inspector->SetSelectedObject(Rect);
  Inspector->SetSelected(Row("Visible"));
  TpxPopupBox* Popup = Inspector->PopupEditor();
  ASSERT_EQ(Inspector->CurrentEditor(), Popup);
  EXPECT_EQ(Popup->Items()->GetCount(), 2);
  EXPECT_EQ(Popup->ItemIndex(), 1);
  EXPECT_FALSE(TpxInspector::RowLabel(Row("Visible"))->Visible()) << "the editor covers the label";
  // The scripted menu answer is used by the menu that Click opens; ProcessMessages lets the choice
  // be delivered before the value is checked.
  DialogScript().MenuItem("False");
  Popup->Click();
  EventLoop().ProcessMessages();
  EXPECT_FALSE(Rect->Visible());
  EXPECT_EQ(LabelText(Row("Visible")), "False");
}

// One text box serves every text row: "12" becomes the integer Tag, "twelve" throws and leaves
// both value and label at 12, and "0.5" becomes a float for Opacity.
TEST_F(InspectorTest, TextIsWrittenThroughTheTypeAndBadTextKeepsTheValue) {
  Inspector->SetSelectedObject(Rect);
  Inspector->SetSelected(Row("Tag"));
  TpxTextBox* Box = Inspector->TextEditor();
  ASSERT_EQ(Inspector->CurrentEditor(), Box);
  Box->SetText(u"12");
  Box->Change();
  EXPECT_EQ(Rect->Tag(), 12);
  EXPECT_EQ(LabelText(Row("Tag")), "12");
  Box->SetText(u"twelve");
  EXPECT_ANY_THROW(Box->Change());
  EXPECT_EQ(Rect->Tag(), 12);
  EXPECT_EQ(LabelText(Row("Tag")), "12");
  Inspector->SetSelected(Row("Opacity"));
  Box->SetText(u"0.5");
  Box->Change();
  EXPECT_FLOAT_EQ(Rect->Opacity(), 0.5f);
}

// Freeing the shared brush designer resets the global to nullptr, so a later click would create a
// new one.
TEST_F(InspectorTest, AClassRowOpensTheBrushDesignerModeless) {
  Inspector->SetSelectedObject(Rect);
  Inspector->SetSelected(Row("Fill"));
  ASSERT_EQ(Inspector->CurrentEditor(), Inspector->ButtonEditor());
  EXPECT_EQ(Inspector->ButtonEditor()->GetText(), u"Edit...");
  Inspector->ButtonEditor()->Click();
  ASSERT_NE(SharedBrushDesigner(), nullptr);
  EXPECT_EQ(SharedBrushDesigner()->Brush(), Rect->Fill());
  EXPECT_TRUE(SharedBrushDesigner()->Visible());
  Free(SharedBrushDesigner());
  EXPECT_EQ(SharedBrushDesigner(), nullptr);
}

// A height of 120 leaves too little room for all rows, which makes the scroll bar appear.
// Scrolling by 40 moves the content, and the editor must move with the selected row rather than
// stay where it was drawn.
TEST_F(InspectorTest, TheEditorStaysOverTheSelectedRowWhileScrolling) {
  Inspector->SetHeight(120);
  Inspector->SetSelectedObject(Rect);
  Inspector->SetSelected(Row("Tag"));
  TpxControl* E = Inspector->CurrentEditor();
  auto Over = [&] {
    // The row's place on screen is the content's offset plus the selection's offset within it; the
    // editor's X must be the content's X plus 122.
    const float Y = Inspector->Content()->Position()->Y() + Inspector->Selection()->Position()->Y();
    return E->Position()->Y() == Y && E->Position()->X() == Inspector->Content()->Position()->X() + 122;
  };
  EXPECT_TRUE(Over());
  ASSERT_TRUE(Inspector->VScrollBar()->Visible());
  const float Before = E->Position()->Y();
  Inspector->VScrollBar()->SetValue(Inspector->VScrollBar()->Value() + 40);
  EXPECT_TRUE(Over());
  EXPECT_NE(E->Position()->Y(), Before);
}

}  // namespace
