/*
 * Tests how a control finds, clones and replaces its look, meaning the style object taken from a
 * template in the scene's style, the default style or a free-standing named object. Each test uses
 * the fixture, which registers the classes the style texts name and loads the default style from a
 * "default" resource of type "PXSTYLE". It then builds buttons with Make and frees every recorded
 * root in TearDown. Test classes count constructions, paints, realigns and part bindings, so the
 * tests can check when a lookup ran and what it left behind. The tests also cover deferral while
 * loading, failed clones, nesting limits, background painting and the class style name.
 */
#include <gtest/gtest.h>

#include "engine2d/control.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "fake_scene.h"
#include "host/delivery.h"
#include "host/resources.h"
#include "host/streaming.h"
#include "host/utf.h"
#include "recording_canvas.h"
#include "tests/style_cycles.h"

namespace {

// Binds the part "text" only when it is a content object, as real controls bind their parts.
class TpxTestButton : public TpxControl {
  DECLARE_CLASS(TpxTestButton, TpxControl)
 public:
  explicit TpxTestButton(TComponent* AOwner) : TpxControl(AOwner) { ++Alive; }
  ~TpxTestButton() override { --Alive; }
  // Live instances, so the nesting test can check that no cloned button outlives the tree it was
  // made for.
  static inline int Alive = 0;
  // The "text" part bound by ApplyStyleParts, or null when the look has none or it is not a
  // TpxContent.
  TpxContent* Text = nullptr;
  // Rises only when a new look was inserted, so tests can tell that a failed or empty lookup bound
  // nothing.
  int PartsApplied = 0;
  // Records whether the scene had updates disabled at the moment the parts were bound.
  bool UpdatesDisabledInParts = false;
  // Passes to the base lookup only while WithinStyleNestingLimit allows it, which the nesting test
  // measures against StyleNestingLimits.
  void ApplyStyle() override {
    if (WithinStyleNestingLimit(*this)) TpxControl::ApplyStyle();
  }

 protected:
  // Counts each binding and rebinds Text from the current look, so a later look without a content
  // "text" resets it to null.
  void ApplyStyleParts() override {
    ++PartsApplied;
    UpdatesDisabledInParts = FScene && FScene->GetDisableUpdate();
    Text = As<TpxContent>(FindResource("text"));
  }
};

// Reset before each background case and compared with the expected number of probe paints.
int ProbePaints = 0;
// Sits inside the 'backgroundstyle' template, so its paints show whether the background's style
// was drawn.
class TpxTestProbe : public TpxVisualObject {
  DECLARE_CLASS(TpxTestProbe, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  void Paint() override { ++ProbePaints; }
};

// Set only around a clone, so copying the 'fragile' template throws partway through.
bool FailConstruction = false;
class TpxTestFragile : public TpxVisualObject {
  DECLARE_CLASS(TpxTestFragile, TpxVisualObject)
 public:
  explicit TpxTestFragile(TComponent* AOwner) : TpxVisualObject(AOwner) {
    if (FailConstruction) throw Exception("cannot make a copy");
  }
};

// Counts Realign calls so the content test can see that the parent laid itself out.
class TpxTestPanel : public TpxVisualObject {
  DECLARE_CLASS(TpxTestPanel, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  int Realigns = 0;
  void Realign() override {
    ++Realigns;
    TpxVisualObject::Realign();
  }
};

// Templates tell where they came from by their Hint.
const std::string DefaultText =
    "object TpxVisualObject\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'TestButtonstyle'\n"
    "    Hint = 'default class'\n"
    "    object TpxContent\n"
    "      ResourceName = 'text'\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'shared'\n"
    "    Hint = 'default shared'\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'defaultonly'\n"
    "    Hint = 'default only'\n"
    "    object TpxVisualObject\n"
    "      ResourceName = 'text'\n"
    "    end\n"
    "  end\n"
    "  object TpxBrushObject\n"
    "    ResourceName = 'brushonly'\n"
    "  end\n"
    "  object TpxTestFragile\n"
    "    ResourceName = 'fragile'\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'backgroundstyle'\n"
    "    object TpxTestProbe\n"
    "    end\n"
    "  end\n"
    "end\n";

// Uses names in a different case from the default style ('testbuttonSTYLE'), showing that lookup
// ignores case and that the scene style is searched before the default one.
const std::string SceneText =
    "object TpxVisualObject\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'shared'\n"
    "    Hint = 'scene shared'\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'testbuttonSTYLE'\n"
    "    Hint = 'scene class'\n"
    "  end\n"
    "end\n";

class ControlTest : public ::testing::Test {
 protected:
  // Registration lets the text streams create these classes by name. The default style is read
  // from the resource only when a lookup needs it.
  void SetUp() override {
    RegisterClasses<TpxVisualObject, TpxContent, TpxBrushObject, TpxTestButton, TpxTestProbe, TpxTestFragile>();
    UseDefault(DefaultText);
  }
  // Roots go before the styles they may still point at. Registering an empty "default" resource
  // leaves no default text for the next test.
  void TearDown() override {
    for (TpxObject* O : Roots) Free(O);
    FreeAndNil(Style);
    FreeDefaultStyle();
    RegisterResource("default", "PXSTYLE", nullptr, 0);
    UnRegisterClasses<TpxVisualObject, TpxContent, TpxBrushObject, TpxTestButton, TpxTestProbe, TpxTestFragile>();
  }
  // The resource keeps a pointer into Text's bytes rather than a copy, so Text must outlive its
  // use, which is why the tests pass statics. Freeing the loaded default makes the next lookup
  // read the new text.
  void UseDefault(const std::string& Text) {
    FreeDefaultStyle();
    RegisterResource("default", "PXSTYLE", reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  }
  // Creates the scene's resources once and reloads their text on each call, so earlier templates
  // are replaced rather than added to.
  void UseSceneStyle(const std::string& Text) {
    if (!Style) Style = Create<TpxResources>(nullptr);
    Style->Resource()->SetText(Text);
    Scene.Style = Style;
  }
  // Every object made here is freed in TearDown. InScene is false for templates and panels that
  // must stand outside the scene.
  template <class T = TpxTestButton>
  T* Make(bool InScene = true) {
    T* B = Create<T>(nullptr);
    Roots.push_back(B);
    if (InScene) Scene.AddObject(B);
    return B;
  }
  // Templates carry their origin in their Hint, so this names which template the current look was
  // cloned from.
  static std::u16string HintOf(TpxControl* C) {
    return C->StyleObject() ? C->StyleObject()->AsVisualObject()->Hint() : u"(none)";
  }
  static std::string SaveText(TpxObject* O) {
    TMemoryStream S;
    SaveObjectToText(O, S);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }

  TFakeScene Scene;
  TpxResources* Style = nullptr;
  std::vector<TpxObject*> Roots;
};

// Each case uses a fresh button and clears Scene.Style afterwards, so the next case sees only the
// default style unless it asks for the scene's. A Resource that is missing, or that names a brush
// object, falls back to the class style name. When the look is found through Resource, the clone's
// ResourceName is empty. When it is found through the class name, the clone keeps the template's
// name.
TEST_F(ControlTest, LookupOrder) {
  struct Case {
    const char* What;
    bool SceneStyle;
    const char* Resource;
    std::u16string Hint;
    const char* ResourceName;  // of the clone
  };
  const Case Cases[] = {
      {"class name in the default style", false, "", u"default class", "TestButtonstyle"},
      {"class name in the scene style wins", true, "", u"scene class", "testbuttonSTYLE"},
      {"Resource in the scene style, any case", true, "SHARED", u"scene shared", ""},
      {"Resource in the default style", false, "Shared", u"default shared", ""},
      {"Resource missing everywhere", false, "nowhere", u"default class", "TestButtonstyle"},
      {"Resource names a brush object", false, "brushonly", u"default class", "TestButtonstyle"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    if (C.SceneStyle) UseSceneStyle(SceneText);
    auto* B = Make();
    B->SetResource(C.Resource);
    EXPECT_EQ(HintOf(B), C.Hint);
    ASSERT_NE(B->StyleObject(), nullptr);
    EXPECT_EQ(B->StyleObject()->ResourceName(), C.ResourceName);
    Scene.Style = nullptr;
  }
}

// The look is inserted at child zero even though an own child was added first. The saved text
// keeps the own child but no part of the look, since the look and its parts are not stored.
TEST_F(ControlTest, StyleObjectIsAlignedLockedUnstoredChildZero) {
  auto* B = Make();
  auto* Own = Create<TpxVisualObject>(nullptr);
  B->AddObject(Own);
  B->ApplyStyle();
  ASSERT_NE(B->StyleObject(), nullptr);
  auto* S = B->StyleObject()->AsVisualObject();
  EXPECT_EQ(B->GetChild(0), S);
  EXPECT_EQ(S->Align(), vaContents);
  EXPECT_FALSE(S->DesignHide());
  EXPECT_TRUE(S->Locked());
  EXPECT_FALSE(S->Stored());
  ASSERT_NE(B->Text, nullptr);
  EXPECT_TRUE(B->Text->Locked());
  EXPECT_FALSE(B->Text->Stored());
  EXPECT_FLOAT_EQ(S->Width(), B->Width());

  const std::string Saved = SaveText(B);
  EXPECT_EQ(Saved.find("TpxContent"), std::string::npos) << Saved;
  EXPECT_EQ(Saved.find("Hint"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("object TpxVisualObject"), std::string::npos) << Saved;
}

// Replacing the look keeps the child count, because the old look goes as the new one comes.
TEST_F(ControlTest, NewResourceReplacesTheStyleObjectAndRebindsParts) {
  auto* B = Make();
  B->ApplyStyle();
  B->AddObject(Create<TpxVisualObject>(nullptr));
  ASSERT_NE(B->Text, nullptr);
  const int Children = B->GetChildrenCount();

  B->SetResource("defaultonly");
  EXPECT_EQ(HintOf(B), u"default only");
  EXPECT_EQ(B->GetChildrenCount(), Children);
  EXPECT_EQ(B->GetChild(0), B->StyleObject());
  EXPECT_EQ(B->Text, nullptr) << "a part of another class is skipped";

  // Nothing found: the previous look stays.
  FreeDefaultStyle();
  // With an empty default resource nothing is found, not even the class template, so the old look
  // stays and no parts are bound again.
  RegisterResource("default", "PXSTYLE", nullptr, 0);
  B->SetResource("nowhere");
  EXPECT_EQ(HintOf(B), u"default only");
  EXPECT_EQ(B->PartsApplied, 2);
}

// The streamed Resource is kept, but the lookup waits for the end of loading and only runs from
// BeforePaint.
TEST_F(ControlTest, LookupWaitsForTheEndOfLoadingAndRunsAtFirstPaint) {
  const std::string Text = "object TpxTestButton\n  Resource = 'shared'\nend\n";
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  auto* B = As<TpxTestButton>(LoadObjectFromText(nullptr, In));
  ASSERT_NE(B, nullptr);
  Roots.push_back(B);
  EXPECT_EQ(B->Resource(), "shared");
  EXPECT_EQ(B->StyleObject(), nullptr);
  B->BeforePaint();
  EXPECT_EQ(HintOf(B), u"default shared");
}

// The button sits in a panel, not directly in the scene, so the scene's update has to walk the
// tree to reach it.
TEST_F(ControlTest, UpdateStyleRunsANewLookupThroughTheTree) {
  auto* Panel = Make<TpxVisualObject>();
  auto* B = Create<TpxTestButton>(nullptr);
  Panel->AddObject(B);
  B->ApplyStyle();
  EXPECT_EQ(HintOf(B), u"default class");

  UseSceneStyle(SceneText);
  Scene.UpdateResource();
  EXPECT_EQ(HintOf(B), u"scene class");
}

// The template lies outside the scene and every style, yet is found by its ResourceName. The clone
// does not take that name.
TEST_F(ControlTest, ObjectListTemplateIsClonedWithoutItsName) {
  auto* Free1 = Make<TpxVisualObject>(false);
  Free1->SetResourceName("listed");
  Free1->SetHint(u"from the list");
  auto* B = Make();
  B->SetResource("listed");
  EXPECT_EQ(HintOf(B), u"from the list");
  EXPECT_EQ(B->StyleObject()->ResourceName(), "");
}

// The button lies inside the template it asks for, so using it would clone the button into itself.
// The lookup falls back to the class template instead.
TEST_F(ControlTest, TemplateHoldingTheControlItselfIsNotUsed) {
  auto* Outer = Make<TpxVisualObject>(false);
  Outer->SetResourceName("loop");
  auto* B = Create<TpxTestButton>(nullptr);
  Outer->AddObject(B);
  B->SetResource("loop");
  EXPECT_EQ(HintOf(B), u"default class");
}

// Each cycle case is painted twice and once more after the templates are reread. The chain of
// looks must stay the same each time, so repeated lookups never add a level.
TEST_F(ControlTest, ATemplateIsNeverAppliedInsideItsOwnClone) {
  static const std::string Empty = "object TpxVisualObject\nend\n";  // the resource points into it
  UseDefault(Empty);
  TRecordingCanvas Canvas(100, 100);
  Scene.Canvas = &Canvas;
  Scene.UpdateRects.push_back(TpxRect{0, 0, 100, 100});
  auto Paint = [](TpxTestButton* B) {
    B->BeforePaint();
    B->Paint();
    B->PaintChildren();
  };
  auto Looks = [](TpxTestButton* B) {
    return LookChain(B, [](TpxTestButton* C) { return Utf16ToUtf8(HintOf(C)); });
  };
  auto StyleOf = [](const std::vector<TStyleCycleCase::TTemplate>& Templates) {
    return StyleCycleText(Templates, "TpxVisualObject", "TpxTestButton", "Hint");
  };
  for (const TStyleCycleCase& C : StyleCycleCases()) {
    SCOPED_TRACE(C.What);
    UseSceneStyle(StyleOf(C.Templates));
    auto* B = Make();
    B->SetResource(C.Resource);
    Paint(B);
    EXPECT_EQ(Looks(B), C.Looks);
    // A second paint adds no level, nor does one after the templates were read anew and the old ones
    // went.
    Paint(B);
    EXPECT_EQ(Looks(B), C.Looks);
    UseSceneStyle(StyleOf(C.Templates));
    B->UpdateStyle();
    Paint(B);
    EXPECT_EQ(Looks(B), C.Looks);
  }

  // A button among another's own children, not inside its look, takes the same template.
  UseSceneStyle(StyleOf({{"panel", nullptr}}));
  auto* Outer = Make();
  auto* Inner = Create<TpxTestButton>(nullptr);
  Outer->AddObject(Inner);
  Outer->SetResource("panel");
  Inner->SetResource("panel");
  Paint(Outer);
  EXPECT_EQ(HintOf(Outer), u"panel");
  EXPECT_EQ(HintOf(Inner), u"panel");
  Scene.Canvas = nullptr;
}

// DestroyDeferred frees the templates of the previous case before new buttons are made. Each round
// asks for the same root look again.
TEST_F(ControlTest, LooksNestInLooksWithinTheLimitsAndARefusedLookLeavesNothing) {
  static const std::string Empty = "object TpxVisualObject\nend\n";  // the resource points into it
  UseDefault(Empty);
  TRecordingCanvas Canvas(100, 100);
  Scene.Canvas = &Canvas;
  auto Paint = [this](TpxTestButton* B) {
    Scene.UpdateRects = {TpxRect{0, 0, 100, 100}};
    B->BeforePaint();
    B->Paint();
    B->PaintChildren();
  };
  for (const TStyleNestingCase& C : StyleNestingCases()) {
    SCOPED_TRACE(C.What);
    UseSceneStyle(StyleNestingText(C, "TpxVisualObject", "TpxTestButton"));
    DestroyDeferred();  // the templates read before, freed while the text changed
    auto* B = Make();
    // Asked for again, the looks below the old root look go, and their count with them.
    for (int Round = 0; Round < 2; ++Round) {
      B->SetResource("n0");
      Paint(B);
      TNestedButtons N;
      CountNestedButtons<TpxTestButton>(static_cast<TpxObject*>(B), 0, N);
      EXPECT_EQ(N.Count, C.Made);
      // When a case gives no depth, this only checks that the depth found does not exceed
      // StyleNestingLimits.Levels.
      EXPECT_EQ(N.Deepest, C.Deepest ? C.Deepest : std::min(N.Deepest, StyleNestingLimits.Levels));
      // Every button but the first stands in a look of Buttons buttons; those without a look of their
      // own hold nothing, and no clone lives on outside the tree (beside the templates' buttons).
      EXPECT_EQ(N.Bare, C.Made - (C.Made - 1) / C.Buttons);
      EXPECT_EQ(N.Other, 0);
      // Beyond the tree, only the buttons inside the Templates templates are alive, Buttons
      // apiece.
      EXPECT_EQ(TpxTestButton::Alive, N.Count + C.Templates * C.Buttons);
      EXPECT_LE(B->StyleLink().NestedObjects(), StyleNestingLimits.Objects);
    }
    Scene.RemoveObject(B);
    std::erase(Roots, B);
    Free(B);
    EXPECT_EQ(TpxTestButton::Alive, C.Templates * C.Buttons);
  }
  Scene.Canvas = nullptr;
}

// Truncated text and non-text both fail to load, so DefaultStyle stays null and the button gets no
// child. Because a failure is not remembered, the valid text is read at the next lookup.
TEST_F(ControlTest, BrokenOrMissingDefaultStyleLeavesTheControlBare) {
  for (const std::string& Text : {std::string("object TpxVisualObject\n  object"), std::string("garbage")}) {
    UseDefault(Text);
    auto* B = Make();
    B->ApplyStyle();
    EXPECT_EQ(B->StyleObject(), nullptr);
    EXPECT_EQ(DefaultStyle, nullptr);
    EXPECT_EQ(B->GetChildrenCount(), 0);
  }
  // A later lookup tries the resource again.
  UseDefault(DefaultText);
  auto* B = Make();
  B->ApplyStyle();
  EXPECT_NE(DefaultStyle, nullptr);
  EXPECT_EQ(HintOf(B), u"default class");
}

// The clone throws inside SetResource, yet nothing escapes. The old look, the single child and the
// single part binding all remain.
TEST_F(ControlTest, FailureWhileCloningLeavesTheControlAsItWas) {
  auto* B = Make();
  B->ApplyStyle();
  TpxObject* Before = B->StyleObject();
  ASSERT_NE(Before, nullptr);
  FailConstruction = true;
  EXPECT_NO_THROW(B->SetResource("fragile"));

  FailConstruction = false;
  EXPECT_EQ(B->StyleObject(), Before);
  EXPECT_EQ(B->GetChildrenCount(), 1);
  EXPECT_EQ(B->PartsApplied, 1);
  // The lookup is not retried by itself.
  B->ApplyStyle();
  EXPECT_EQ(B->StyleObject(), Before);
}

// While the button is loading, SetResource only stores the name. The explicit ApplyStyle then
// binds parts with updates disabled, and afterwards the scene's own flag is back to false.
TEST_F(ControlTest, LoadingSceneKeepsUpdatesDisabledWhileTheStyleIsInserted) {
  auto* B = Make();
  Scene.DisableUpdate = false;
  B->SetLoading(true);
  B->SetResource("shared");
  EXPECT_EQ(B->StyleObject(), nullptr);
  B->ApplyStyle();
  EXPECT_EQ(HintOf(B), u"default shared");
  EXPECT_TRUE(B->UpdatesDisabledInParts);
  EXPECT_FALSE(Scene.DisableUpdate);
  B->SetLoading(false);
}

// With no fill, the style is drawn and the probe paints once. A solid fill paints one FillRect and
// hides the style, so the probe stays unpainted. The root background of a transparent scene draws
// neither. Visible stays true after each paint, so any hiding lasts only while the children paint.
TEST_F(ControlTest, BackgroundWithAFillHidesItsStyleWhileChildrenPaint) {
  RegisterClasses<TpxBackground>();
  TRecordingCanvas Canvas(100, 100);
  Scene.Canvas = &Canvas;
  Scene.UpdateRects.push_back(TpxRect{0, 0, 100, 100});
  auto* Bg = Make<TpxBackground>();
  Bg->ApplyStyle();
  ASSERT_NE(Bg->StyleObject(), nullptr);
  struct Case {
    TpxBrushStyle Fill;
    bool TransparentScene;
    int Fills;
    int ProbePaints;
  };
  // The root background of a transparent scene draws nothing of its style.
  for (const Case& C : {Case{pnBrushNone, false, 0, 1}, Case{pnBrushSolid, false, 1, 0},
                        Case{pnBrushNone, true, 0, 0}}) {
    Bg->Fill()->SetStyle(C.Fill);
    Scene.Transparency = C.TransparentScene;
    Canvas.Log.clear();
    ProbePaints = 0;
    Bg->Paint();
    Bg->PaintChildren();
    EXPECT_EQ(std::count(Canvas.Log.begin(), Canvas.Log.end(), "FillRect"), C.Fills);
    EXPECT_EQ(ProbePaints, C.ProbePaints);
    EXPECT_TRUE(Bg->StyleObject()->AsVisualObject()->Visible());
  }
  Scene.Canvas = nullptr;
  UnRegisterClasses<TpxBackground>();
}

// One Realign of the content must cause exactly one realign of its parent.
TEST_F(ControlTest, ContentRealignLetsTheParentLayOutFirst) {
  auto* Panel = Make<TpxTestPanel>(false);
  auto* Content = Create<TpxContent>(nullptr);
  Panel->AddObject(Content);
  const int Before = Panel->Realigns;
  Content->Realign();
  EXPECT_EQ(Panel->Realigns, Before + 1);
}

// The name is the class name without its first three letters, with "style" appended, so
// TpxTestButton gives "TestButtonstyle".
TEST(TpxControlNames, ClassStyleNameDropsThreeLetters) {
  auto* B = Create<TpxTestButton>(nullptr);
  EXPECT_EQ(B->ClassStyleName(), "TestButtonstyle");
  Free(B);
  auto* Bg = Create<TpxBackground>(nullptr);
  EXPECT_EQ(Bg->ClassStyleName(), "Backgroundstyle");
  Free(Bg);
}

}  // namespace
