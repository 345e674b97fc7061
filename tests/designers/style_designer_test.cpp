// The style designer: the tree of a style's templates, one template shown at a time, deleting, clearing
// and applying, its own designer hook while it is open, and style texts and files that cannot be used.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls2d/control_helpers.h"
#include "designers/brush_designer.h"
#include "designers/ide_designers.h"
#include "designers/style_designer.h"
#include "engine2d/resources.h"
#include "host/file_writer.h"
#include "host/utf.h"
#include "tests/designers/designers_fixture.h"

namespace {

// Two templates; the first holds a part.
constexpr const char* TwoTemplates = R"(object TpxLayout
  object TpxRectangle
    ResourceName = 'onestyle'
    Width = 60
    Height = 20
    object TpxText
      ResourceName = 'text'
    end
  end
  object TpxEllipse
    ResourceName = 'twostyle'
    Width = 30
    Height = 30
  end
end
)";

std::string ReadFileText(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

TOwned<TStringList> Lines(const char* Text) {
  TOwned<TStringList> L(Create<TStringList>());
  L->SetText(Text);
  return L;
}

class StyleDesignerTest : public DesignersTest {
 protected:
  void SetUp() override {
    Form = Create<TpxStyleDesigner>(nullptr);
    ASSERT_TRUE(Form->LoadFromStrings(Lines(TwoTemplates).get()));
    One = Form->StyleRoot()->GetChild(0);
    Two = Form->StyleRoot()->GetChild(1);
  }
  void TearDown() override {
    Free(Form);
    DesignersTest::TearDown();
  }
  TpxTreeViewItem* ItemOf(TpxObject* O) { return As<TpxTreeViewItem>(O->LinkedObject); }
  bool Hidden(TpxObject* O) { return O->AsVisualObject()->DesignHide(); }

  TpxStyleDesigner* Form = nullptr;
  TpxObject* One = nullptr;
  TpxObject* Two = nullptr;
};

TEST_F(StyleDesignerTest, EachTemplateIsATopItemAndShowsAlone) {
  ASSERT_EQ(Form->ObjectsTree->GetCount(), 2);
  EXPECT_EQ(Form->ObjectsTree->GetItem(0)->GetText(), u"onestyle: TpxRectangle");
  EXPECT_EQ(Form->ObjectsTree->GetItem(1)->GetText(), u"twostyle: TpxEllipse");
  ASSERT_EQ(ItemOf(One)->GetCount(), 1);
  EXPECT_EQ(ItemOf(One)->GetItem(0)->GetText(), u"text: TpxText");
  EXPECT_EQ(Form->StyleRoot()->LinkedObject, nullptr) << "the root has no item";

  Form->ObjectsTree->SetSelected(ItemOf(Two));
  EXPECT_TRUE(Hidden(One));
  EXPECT_FALSE(Hidden(Two));
  EXPECT_EQ(Form->Inspector->SelectedObject(), Two);
  // A part inside the first template brings that template back and hides the second.
  Form->ObjectsTree->SetSelected(ItemOf(One)->GetItem(0));
  EXPECT_FALSE(Hidden(One));
  EXPECT_TRUE(Hidden(Two));
  EXPECT_EQ(Form->Inspector->SelectedObject(), One->GetChild(0));
  EXPECT_EQ(Form->DesignScene->GetSelected(), One->GetChild(0));
}

TEST_F(StyleDesignerTest, DeleteRemovesTheTemplateAndItsItem) {
  Form->ObjectsTree->SetSelected(ItemOf(Two));
  uint16_t Key = VkDelete;
  char16_t Char = 0;
  Form->ObjectsTreeKeyDown(Key, Char, {});
  EXPECT_EQ(Key, 0) << "the key is consumed";
  EXPECT_EQ(Form->StyleRoot()->GetChildrenCount(), 1);
  EXPECT_EQ(Form->ObjectsTree->GetCount(), 1);
  EXPECT_EQ(Form->Inspector->SelectedObject(), Form->StyleRoot());
}

TEST_F(StyleDesignerTest, TextThatDoesNotReadSaysSoAndKeepsTheStyle) {
  DialogScript().Button(mrOk);
  EXPECT_FALSE(Form->LoadFromStrings(Lines("object TpxLayout\n  Width = \n").get()));
  EXPECT_TRUE(DialogScript().Empty()) << "the message was shown";
  EXPECT_EQ(Form->StyleRoot()->GetChildrenCount(), 2);
  EXPECT_FALSE(Form->LoadFromStrings(Lines("").get())) << "an empty text loads nothing";
  EXPECT_EQ(Form->StyleRoot()->GetChildrenCount(), 2);
}

TEST_F(StyleDesignerTest, SavingWhereNothingCanBeWrittenSaysSoAndKeepsTheStyle) {
  const std::string Blocked = (std::filesystem::temp_directory_path() / "no_such_folder_here" / "x.pxstyle").string();
  DialogScript().File(Blocked);
  DialogScript().Button(mrOk);
  Form->Button2Click(nullptr);
  EXPECT_TRUE(DialogScript().Empty()) << "the message was shown";
  EXPECT_FALSE(std::filesystem::exists(Blocked));
  EXPECT_EQ(Form->StyleRoot()->GetChildrenCount(), 2);

  // A style file that is no component text says so as well.
  const std::string Junk = (std::filesystem::temp_directory_path() / ("junk_" + std::to_string(::getpid()) + ".pxstyle")).string();
  std::ofstream(Junk) << "\x01\x02 not a style";
  DialogScript().File(Junk);
  DialogScript().Button(mrOk);
  Form->Button1Click(nullptr);
  EXPECT_TRUE(DialogScript().Empty());
  EXPECT_EQ(Form->StyleRoot()->GetChildrenCount(), 2);
  std::filesystem::remove(Junk);
}

// The disk fills while the style is written (here, as the file writer's test hook makes it): the style
// file that was there stays whole.
TEST_F(StyleDesignerTest, SavingOntoAFullDiskKeepsTheOldStyleFile) {
  const std::string File =
      (std::filesystem::temp_directory_path() / ("kept_" + std::to_string(::getpid()) + ".pxstyle")).string();
  Lines(TwoTemplates)->SaveToFile(File);
  const std::string Old = ReadFileText(File);
  SetFileWriteFault([](TFileWriteStep Step) { return Step == TFileWriteStep::Write ? ENOSPC : 0; });
  Form->btnClearClick(nullptr);
  DialogScript().Clear();
  DialogScript().File(File);
  DialogScript().Button(mrOk);
  Form->Button2Click(nullptr);
  SetFileWriteFault(nullptr);
  EXPECT_EQ(DialogScript().Messages,
            std::vector<std::string>{"The style could not be saved: Cannot write " + File + ": No space left on device"});
  EXPECT_EQ(ReadFileText(File), Old);
  std::filesystem::remove(File);
}

// "Background" shows the fill of a style whose root is a background and, confirmed in the brush dialog,
// gives it the dialog's brush; cancelled, nothing changes. Another root hides the button.
TEST_F(StyleDesignerTest, TheBackgroundButtonSetsTheRootsFill) {
  EXPECT_FALSE(Form->btnBack->Visible()) << "a layout as root";
  ASSERT_TRUE(Form->LoadFromStrings(Lines(R"(object TpxBackground
  Fill.Style = pnBrushSolid
  Fill.Color = '#FF102030'
  object TpxRectangle
    ResourceName = 'onestyle'
  end
end
)").get()));
  auto* Back = As<TpxBackground>(Form->StyleRoot());
  ASSERT_NE(Back, nullptr);
  EXPECT_TRUE(Form->btnBack->Visible());
  EXPECT_EQ(Form->rectBack->Fill()->GetSolidColor(), 0xFF102030u);
  for (bool Confirm : {false, true}) {
    SCOPED_TRACE(Confirm ? "confirmed" : "cancelled");
    WhenModal([&] {
      TpxBrushDesign* D = Form->pnBrushDialog1->Form();
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(D->Brush()->GetSolidColor(), 0xFF102030u) << "the dialog starts from the button's colour";
      D->textSolidHex->SetText(u"#FFC08040");
      D->textSolidHexChange(nullptr);
      if (Confirm)
        D->btnOKClick(nullptr);
      else
        D->btnCancelClick(nullptr);
    });
    Form->btnBackClick(nullptr);
    const uint32_t Expected = Confirm ? 0xFFC08040u : 0xFF102030u;
    EXPECT_EQ(Form->rectBack->Fill()->GetSolidColor(), Expected);
    EXPECT_EQ(Back->Fill()->GetSolidColor(), Expected);
  }
}

using StyleResourcesTest = DesignersTest;

// The component's style goes through the designer: Cancel leaves it as stored, "Clear All" and "Apply"
// write a root without templates; the style designer's hook answers meanwhile and the previous one is
// back afterwards.
TEST_F(StyleResourcesTest, ApplyWritesTheDesignAndCancelKeepsTheComponent) {
  TOwned<TpxResources> Res(Create<TpxResources>(nullptr));
  Res->SetResource(Lines(TwoTemplates).get());
  TpxDesigner* Before = Designer();
  ASSERT_NE(Before, nullptr) << "the module installs the form designer's bridge";
  WhenModal([&] {
    EXPECT_TRUE(Designer()->Is<TpxStyleIDEDesigner>());
    TpxStyleDesigner* F = OpenStyleDesigner();
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(F->DesignScene->GetDesignTime());
    F->btnClearClick(nullptr);
    F->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(EditStyleResources(Res.get()));
  EXPECT_EQ(Designer(), Before);
  ASSERT_NE(Res->Root(), nullptr);
  EXPECT_EQ(Res->Root()->GetChildrenCount(), 2) << "cancelled";

  WhenModal([&] {
    OpenStyleDesigner()->btnClearClick(nullptr);
    OpenStyleDesigner()->Button3Click(nullptr);
  });
  EXPECT_TRUE(EditStyleResources(Res.get()));
  EXPECT_EQ(Designer(), Before);
  EXPECT_EQ(OpenStyleDesigner(), nullptr);
  ASSERT_NE(Res->Root(), nullptr);
  EXPECT_EQ(Res->Root()->GetChildrenCount(), 0);
}

// The hook of the open style designer: a selection shows in the inspector and tree (the root in
// neither), and a name request lists a newly inserted object at once, unnamed.
TEST_F(StyleResourcesTest, TheStyleHookSelectsInTheDesignersViews) {
  TOwned<TpxResources> Res(Create<TpxResources>(nullptr));
  Res->SetResource(Lines(TwoTemplates).get());
  WhenModal([&] {
    TpxStyleDesigner* F = OpenStyleDesigner();
    TpxObject* Root = F->StyleRoot();
    TpxObject* Two = Root->GetChild(1);
    Designer()->SelectObject(F, Two, {});
    EXPECT_EQ(F->Inspector->SelectedObject(), Two);
    EXPECT_EQ(F->ObjectsTree->Selected()->LinkedObject, Two);
    Designer()->SelectObject(F, Root, {});
    EXPECT_EQ(F->Inspector->SelectedObject(), Two) << "the root is not shown";
    auto* Added = Create<TpxRectangle>(nullptr);
    Two->AddObject(Added);
    EXPECT_EQ(Designer()->UniqueName(F, "TpxRectangle"), "");
    EXPECT_EQ(As<TpxTreeViewItem>(Added->LinkedObject)->GetText(), u"TpxRectangle");
    EXPECT_FALSE(Designer()->IsSelected(F, Two));
    F->Button3Click(nullptr);
  });
  EXPECT_TRUE(EditStyleResources(Res.get()));
  ASSERT_EQ(Res->Root()->GetChildrenCount(), 2);
  EXPECT_EQ(Res->Root()->GetChild(1)->GetChildrenCount(), 1) << "the inserted object was applied";
}

}  // namespace
