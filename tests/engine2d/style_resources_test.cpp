#include <gtest/gtest.h>

#include "engine2d/control.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "fake_scene.h"
#include "host/streaming.h"

namespace {

class TpxStyledThing : public TpxControl {
  DECLARE_CLASS(TpxStyledThing, TpxControl)
 public:
  using TpxControl::TpxControl;
};

const std::string StyleText =
    "object TpxVisualObject\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'styledthingstyle'\n"
    "    DesignHide = True\n"
    "    Hint = 'from resources'\n"
    "    object TpxVisualObject\n"
    "      ResourceName = 'part'\n"
    "      DesignHide = True\n"
    "    end\n"
    "  end\n"
    "end\n";

class StyleResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses<TpxVisualObject, TpxResources, TpxStyledThing>();
    Res = Create<TpxResources>(nullptr);
  }
  void TearDown() override {
    Free(Res);
    UnRegisterClasses<TpxVisualObject, TpxResources, TpxStyledThing>();
  }
  static std::string BinaryAsText(TMemoryStream& Bin) {
    Bin.SetPosition(0);
    TMemoryStream Text;
    ObjectBinaryToText(Bin, Text);
    return std::string(reinterpret_cast<const char*>(Text.Memory()), static_cast<size_t>(Text.Size()));
  }
  static void Write(TComponent* C, TMemoryStream& Bin) {
    TWriter W(Bin);
    W.WriteRootComponent(C);
    W.FlushBuffer();
  }

  TpxResources* Res = nullptr;
  TFakeScene Scene;
};

TEST_F(StyleResourcesTest, EveryTextChangeRebuildsRootAndTellsEachLink) {
  TFakeScene Other;
  Res->AddSceneLink(&Scene);
  Res->AddSceneLink(&Other);
  Res->AddSceneLink(&Scene);
  Res->Resource()->SetText(StyleText);
  ASSERT_NE(Res->Root(), nullptr);
  EXPECT_EQ(Scene.UpdateResourceCalls, 2);
  EXPECT_EQ(Other.UpdateResourceCalls, 1);
  TpxObject* Part = Res->Root()->FindResource("PART");
  ASSERT_NE(Part, nullptr);
  EXPECT_FALSE(Part->AsVisualObject()->DesignHide());
  EXPECT_FALSE(Res->Root()->FindResource("styledthingstyle")->AsVisualObject()->DesignHide());

  Res->RemoveSceneLink(&Scene);
  struct Case {
    const char* What;
    std::string Text;
  };
  for (const Case& C : {Case{"empty", ""}, Case{"unreadable", "object TpxVisualObject\n  Width = \n"},
                        Case{"unknown class", "object TpxNoSuchClass\nend\n"}}) {
    SCOPED_TRACE(C.What);
    Res->Resource()->SetText(StyleText);
    const int Before = Other.UpdateResourceCalls;
    const int SceneBefore = Scene.UpdateResourceCalls;
    Res->Resource()->SetText(C.Text);
    EXPECT_EQ(Res->Root(), nullptr);
    EXPECT_EQ(Other.UpdateResourceCalls, Before + 1);
    EXPECT_EQ(Scene.UpdateResourceCalls, SceneBefore + 1) << "the second link is still there";
  }
}

TEST_F(StyleResourcesTest, LinkedSceneControlsUseTheNewTemplate) {
  auto* Thing = Create<TpxStyledThing>(nullptr);
  Scene.AddObject(Thing);
  Scene.Style = Res;
  Res->AddSceneLink(&Scene);
  Thing->ApplyStyle();
  EXPECT_EQ(Thing->StyleObject(), nullptr);

  Res->Resource()->SetText(StyleText);
  ASSERT_NE(Thing->StyleObject(), nullptr);
  EXPECT_EQ(Thing->StyleObject()->AsVisualObject()->Hint(), u"from resources");

  // Freeing the tree leaves the control's clone in place.
  Res->Resource()->Clear();
  ASSERT_NE(Thing->StyleObject(), nullptr);
  EXPECT_EQ(Thing->StyleObject()->AsVisualObject()->Hint(), u"from resources");
  Free(Thing);
}

TEST_F(StyleResourcesTest, FormKeepsTheStyleThroughResourcesBinAlone) {
  TMemoryStream Empty;
  Write(Res, Empty);
  EXPECT_EQ(BinaryAsText(Empty).find("ResourcesBin"), std::string::npos);

  TFakeScene Reader;
  Res->Resource()->SetText(StyleText);
  Res->Root()->SetName("StyleRoot");
  TMemoryStream Bin;
  Write(Res, Bin);
  EXPECT_NE(BinaryAsText(Bin).find("ResourcesBin"), std::string::npos);
  EXPECT_EQ(Res->Root()->Name(), "StyleRoot");

  Bin.SetPosition(0);
  auto* Read = As<TpxResources>(TReader(Bin).ReadRootComponent(nullptr));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Resource()->Count(), 0);
  ASSERT_NE(Read->Root(), nullptr);
  EXPECT_EQ(Read->Root()->Name(), "");
  ASSERT_NE(Read->Root()->FindResource("part"), nullptr);
  EXPECT_FALSE(Read->Root()->FindResource("part")->AsVisualObject()->DesignHide());
  Free(Read);
}

TEST_F(StyleResourcesTest, BrokenResourcesBinLeavesRootNil) {
  Res->Resource()->SetText(StyleText);
  TMemoryStream Bin;
  Write(Res, Bin);
  // Corrupt the nested component stream inside the binary value.
  std::string Bytes(reinterpret_cast<const char*>(Bin.Memory()), static_cast<size_t>(Bin.Size()));
  const size_t Inner = Bytes.find("TPF0", 4);
  ASSERT_NE(Inner, std::string::npos);
  Bytes[Inner + 5] = '\x7F';
  TMemoryStream Bad;
  Bad.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Bad.SetPosition(0);
  auto* Read = As<TpxResources>(TReader(Bad).ReadRootComponent(nullptr));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Root(), nullptr);
  Free(Read);
}

TEST_F(StyleResourcesTest, StoreResourceTextWritesTheTreeBack) {
  Res->Resource()->SetText(StyleText);
  Res->AddSceneLink(&Scene);
  Res->Root()->AsVisualObject()->SetWidth(520);
  Res->StoreResourceText();
  EXPECT_EQ(Res->Resource()->Text().rfind("object TpxVisualObject", 0), 0u) << Res->Resource()->Text();
  EXPECT_NE(Res->Resource()->Text().find("Width = 520"), std::string::npos);
  EXPECT_EQ(Scene.UpdateResourceCalls, 1);
  ASSERT_NE(Res->Root(), nullptr);
  EXPECT_FLOAT_EQ(Res->Root()->AsVisualObject()->Width(), 520);
}

}  // namespace
