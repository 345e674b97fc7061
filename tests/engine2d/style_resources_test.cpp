#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine2d/control.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "fake_scene.h"
#include "host/scoped.h"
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

using TWrite = std::function<void(TWriter&)>;

// The bytes a writer puts down.
std::string Written(const TWrite& Write) {
  TMemoryStream S;
  {
    TWriter W(S);
    Write(W);
    W.FlushBuffer();
  }
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Styles nested in styles, a chain of Levels objects, each one level of nesting: a root
// TpxVisualObject with the ResourceName "nested", under it a TpxResources whose "ResourcesBin" holds
// the next root, and so on. The innermost object is a root when Levels is odd, else a TpxResources
// with the properties that Last writes. Built outside in, in one pass.
std::string NestedStyles(int Levels, const TWrite& Last = nullptr) {
  const TWrite Root = [](TWriter& W) {
    W.WriteSignature();
    W.WriteStr("TpxVisualObject");
    W.WriteStr("");
    W.WriteStr("ResourceName");
    W.WriteString("nested");
    W.WriteListEnd();
  };
  const TWrite Res = [](TWriter& W) {
    W.WriteStr("TpxResources");
    W.WriteStr("");
  };
  // Then the byte count of the inner stream (32 bits) and the stream.
  const std::string Head = Written([&](TWriter& W) {
    Root(W);
    Res(W);
    W.WriteStr("ResourcesBin");
    W.WriteValue(vaBinary);
  });
  // The ends of the resources' properties and children, and of the root's children.
  const std::string Tail = Written([](TWriter& W) {
    for (int I = 0; I < 3; ++I) W.WriteListEnd();
  });
  const std::string Innermost = Written([&](TWriter& W) {
    Root(W);
    if (Levels % 2 == 0) {
      Res(W);
      if (Last) Last(W);
      W.WriteListEnd();
      W.WriteListEnd();
    }
    W.WriteListEnd();
  });
  const int Wraps = (Levels - 1) / 2;
  std::string S;
  for (int Below = Wraps - 1; Below >= 0; --Below) {
    S += Head;
    const size_t Inner = Below * (Head.size() + 4 + Tail.size()) + Innermost.size();
    for (int B = 0; B < 4; ++B) S += static_cast<char>((Inner >> (8 * B)) & 0xFF);
  }
  S += Innermost;
  for (int I = 0; I < Wraps; ++I) S += Tail;
  return S;
}

// The levels of the longest chain from C down, through the components each owns and a style's root.
int ChainLevels(TComponent* C) {
  int Below = 0;
  for (int I = 0; I < C->ComponentCount(); ++I) Below = std::max(Below, ChainLevels(C->Components(I)));
  if (auto* R = As<TpxResources>(C); R && R->Root()) Below = std::max(Below, ChainLevels(R->Root()));
  return 1 + Below;
}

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

// Every reader that one load starts continues the nesting count of the reader that started it: a
// style read from "ResourcesBin" or from its text while a stream is read adds its levels to that
// stream's. Past the limit the whole load is refused and nothing of it stays.
TEST_F(StyleResourcesTest, StylesNestedInStylesCountTowardsOneNestingLimit) {
  const TWrite TwoLevelText = [](TWriter& W) {
    W.WriteStr("Resource.Strings");
    W.WriteListBegin();
    for (const char* Line : {"object TpxVisualObject", "object TpxVisualObject", "end", "end"}) W.WriteString(Line);
    W.WriteListEnd();
  };
  struct Case {
    const char* What;
    int Levels;  // of the chain; a style text at its end adds its own two
    TWrite Last;
    bool Loads;
  };
  const Case Cases[] = {
      {"as deep as allowed", MaxStreamDepth, nullptr, true},
      {"one level more", MaxStreamDepth + 1, nullptr, false},
      {"style text ending as deep as allowed", MaxStreamDepth - 2, TwoLevelText, true},
      {"style text ending one level deeper", MaxStreamDepth, TwoLevelText, false},
      {"5,000 styles in styles", 10000, nullptr, false},
  };
  const std::string TooDeep = "Objects, lists or collections nested too deeply";
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Bytes = NestedStyles(C.Levels, C.Last);
    TMemoryStream Binary, Text;
    Binary.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Binary.SetPosition(0);
    ObjectBinaryToText(Binary, Text);
    for (TMemoryStream* S : {&Binary, &Text}) {
      const bool AsText = S == &Text;
      SCOPED_TRACE(AsText ? "text" : "binary");
      S->SetPosition(0);
      TOwned<TComponent> Owner(Create<TComponent>(nullptr));
      TpxObject* Read = AsText ? LoadObjectFromText(Owner.get(), *S) : LoadObjectFromBinary(Owner.get(), *S);
      if (C.Loads) {
        ASSERT_NE(Read, nullptr);
        EXPECT_EQ(ChainLevels(Read), C.Levels + (C.Last ? 2 : 0));
      } else {
        EXPECT_EQ(Read, nullptr);
        EXPECT_EQ(Owner->ComponentCount(), 0);
        EXPECT_EQ(FindStyleResource("nested"), nullptr);
      }
    }
    // A form's reader, which has no error hook, tells why.
    Binary.SetPosition(0);
    try {
      Free(TReader(Binary).ReadRootComponent(nullptr));
      EXPECT_TRUE(C.Loads);
    } catch (const EReadError& E) {
      EXPECT_FALSE(C.Loads);
      EXPECT_EQ(E.Message(), TooDeep);
    }
  }
}

}  // namespace
