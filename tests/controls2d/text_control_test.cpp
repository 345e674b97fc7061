// Text controls, labels and bars: what they push into their template's parts and when.
#include "controls2d/text_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/registry.h"
#include "host/streaming.h"
#include "tests/controls2d/own_style_fixture.h"
#include "tests/engine2d/recording_canvas.h"

namespace {

// A style in the streamed text format. Each top-level child is a template found by its
// ResourceName. 'textroot' is a TpxText itself, 'notext' has a "text" part that is a plain visual
// object, 'coloured' carries a foreground brush, and 'statusbarstyle' has a right-aligned size
// grip with HitTest off.
const std::string DefaultText =
    "object TpxVisualObject\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'labelstyle'\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "      Align = vaClient\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'valuelabelstyle'\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "      Align = vaClient\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'hudlabelstyle'\n"
    "    Hint = 'hud'\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "      Align = vaClient\n"
    "    end\n"
    "  end\n"
    "  object TpxText\n"
    "    ResourceName = 'textroot'\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'notext'\n"
    "    object TpxVisualObject\n"
    "      ResourceName = 'text'\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'coloured'\n"
    "    object TpxBrushObject\n"
    "      ResourceName = 'foreground'\n"
    "    end\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'statusbarstyle'\n"
    "    object TpxVisualObject\n"
    "      ResourceName = 'sizegrip'\n"
    "      Align = vaRight\n"
    "      HitTest = False\n"
    "    end\n"
    "  end\n"
    "end\n";

class TextControlTest : public OwnStyleTest<TRecordingCanvas, TpxVisualObject, TpxText, TpxBrushObject> {
 protected:
  TextControlTest() : OwnStyleTest(DefaultText) {}
  // Adds a root control and names its template. With an empty name the control uses its class's
  // own template, as the hud label's 'hud' hint shows.
  template <class T>
  T* Make(const std::string& Resource = "") {
    T* C = AddRoot<T>();
    C->SetResource(Resource);
    return C;
  }
  // The control's "text" part, seen as a TpxText.
  static TpxText* TextOf(TpxControl* C) { return As<TpxText>(C->FindResource("text")); }
};

TEST_F(TextControlTest, StyleApplicationPushesTextFontFillAndAlignments) {
  auto* L = Create<TpxLabel>(nullptr);
  Roots.push_back(L);
  L->SetText(u"hello");
  L->SetTextAlign(pnTextAlignFar);
  L->Font()->SetSize(20);
  L->FontFill()->SetSolidColor(TpxColor(0xFF112233));
  Scene.AddObject(L);
  // Text, alignment, font size and fill were all set before the label was in the scene. Applying
  // the style then pushes them into the "text" part in one go.
  L->ApplyStyle();
  TpxText* T = TextOf(L);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->Text(), u"hello");
  EXPECT_EQ(T->HorzTextAlign(), pnTextAlignFar);
  // Only the horizontal alignment was set, yet the part is centred vertically.
  EXPECT_EQ(T->VertTextAlign(), pnTextAlignCenter);
  EXPECT_FLOAT_EQ(T->Font()->Size(), 20);
  // The template's own fill stays until a foreground brush is bound or the control's fill changes.
  EXPECT_EQ(T->Fill()->GetSolidColor(), TpxColor(0xFF000000));
  L->FontFill()->SetSolidColor(TpxColor(0xFF445566));
  // Once the style is applied, each change reaches the part at once, with no further ApplyStyle
  // call.
  EXPECT_EQ(T->Fill()->GetSolidColor(), TpxColor(0xFF445566));
  L->Font()->SetSize(9);
  EXPECT_FLOAT_EQ(T->Font()->Size(), 9);
  L->SetTextAlign(pnTextAlignNear);
  EXPECT_EQ(T->HorzTextAlign(), pnTextAlignNear);
  L->SetData(TVariant(std::u16string(u"data")));
  EXPECT_EQ(T->Text(), u"data");
  // Setting Data with a string sets the text, and Data reads it back.
  EXPECT_EQ(L->GetData().AsWString(), u"data");
}

TEST_F(TextControlTest, ForegroundBrushObjectSetsTheFontFill) {
  auto* Fg = As<TpxBrushObject>(DefaultStyle->FindResource("coloured")->FindResource("foreground"));
  ASSERT_NE(Fg, nullptr);
  // The brush on the shared style is changed before the label is made, so the label takes its font
  // fill from it when styled with 'coloured'.
  Fg->Brush()->SetSolidColor(TpxColor(0xFF00FF00));
  auto* L = Make<TpxLabel>("coloured");
  EXPECT_EQ(L->FontFill()->GetSolidColor(), TpxColor(0xFF00FF00));
  ASSERT_NE(TextOf(L), nullptr);
  EXPECT_EQ(TextOf(L)->Fill()->GetSolidColor(), TpxColor(0xFF00FF00));
}

TEST_F(TextControlTest, WhereTheTextGoesWithoutATextPart) {
  auto* Root = Make<TpxLabel>("textroot");
  Root->SetText(u"root");
  // In 'textroot' the style object is the TpxText itself, so the text lands there.
  auto* RootText = As<TpxText>(Root->StyleObject());
  ASSERT_NE(RootText, nullptr);
  EXPECT_EQ(RootText->Text(), u"root");

  // A "text" part of another class is skipped: the control repaints itself instead.
  auto* Plain = Make<TpxLabel>("notext");
  Plain->SetBounds(0, 0, 50, 15);
  Scene.UpdateRects.clear();
  Plain->SetText(u"plain");
  EXPECT_EQ(Plain->GetText(), u"plain");
  // Update rects are cleared first, so any new rect shows that the control invalidated itself
  // after keeping the text.
  EXPECT_FALSE(Scene.UpdateRects.empty());
}

TEST_F(TextControlTest, SameTextStillMarksTheEffectImageAndReachesThePart) {
  auto* L = Make<TpxLabel>();
  L->SetText(u"same");
  TpxText* T = TextOf(L);
  ASSERT_NE(T, nullptr);
  T->SetText(u"changed behind the control's back");
  L->BeforePaint();
  L->SetText(u"same");
  EXPECT_TRUE(L->EffectImageStale());
  // Setting text equal to the control's own still marks the effect image stale after BeforePaint.
  // It also overwrites the part's diverged text, so equal text is not skipped.
  EXPECT_EQ(T->Text(), u"same");
}

TEST_F(TextControlTest, AutoSizeFitsTheLabelOnlyWhenPartsAreApplied) {
  Canvas->TextSize = TpxPoint{60, 12};
  auto* L = Make<TpxLabel>();
  L->SetWordWrap(false);
  L->SetText(u"sized");
  L->SetAutoSize(true);
  TpxText* T = TextOf(L);
  ASSERT_NE(T, nullptr);
  // The canvas measures 60 × 12, and the label becomes 64 × 16: 2 px of padding on each side. The
  // part stays client-aligned and does not size itself.
  EXPECT_FLOAT_EQ(L->Width(), 64);
  EXPECT_FLOAT_EQ(L->Height(), 16);
  EXPECT_EQ(T->Align(), vaClient);
  EXPECT_FALSE(T->AutoSize());

  Canvas->TextSize = TpxPoint{200, 30};
  L->SetText(u"a much longer text");
  EXPECT_FLOAT_EQ(L->Width(), 64);
  // A longer text measured at 200 × 30 leaves the size as it was: the fit happened when AutoSize
  // was set, not on the text change.
  EXPECT_FLOAT_EQ(L->Height(), 16);
}

TEST_F(TextControlTest, WordWrapOfLabelsAndValueLabels) {
  struct Case {
    const char* What;
    bool Value;
    bool Wraps;
  };
  for (const Case& C : {Case{"label", false, true}, Case{"value label", true, false}}) {
    SCOPED_TRACE(C.What);
    TpxLabel* L = C.Value ? Make<TpxValueLabel>() : Make<TpxLabel>();
    ASSERT_NE(TextOf(L), nullptr);
    // A label wraps by default and a value label does not. Setting the control's WordWrap is
    // passed to the part.
    EXPECT_EQ(L->WordWrap(), C.Wraps);
    EXPECT_EQ(TextOf(L)->WordWrap(), C.Wraps);
    L->SetWordWrap(!C.Wraps);
    EXPECT_EQ(TextOf(L)->WordWrap(), !C.Wraps);
  }
}

TEST_F(TextControlTest, ConstructionDefaultsAndStreaming) {
  auto* L = Make<TpxLabel>();
  EXPECT_FLOAT_EQ(L->Height(), 15);
  EXPECT_FALSE(L->HitTest());
  auto* S = Make<TpxStatusBar>();
  EXPECT_FLOAT_EQ(S->Height(), 22);
  EXPECT_EQ(S->Align(), vaBottom);
  EXPECT_TRUE(S->ShowSizeGrip());
  auto* B = Make<TpxToolBar>();
  EXPECT_FLOAT_EQ(B->Height(), 40);
  EXPECT_EQ(B->Align(), vaTop);

  auto* V = Make<TpxValueLabel>();
  V->SetText(u"v");
  TMemoryStream M;
  SaveObjectToText(V, M);
  // The stream's bytes are copied into a string so the saved properties can be searched.
  const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
  EXPECT_NE(Saved.find("TextAlign = pnTextAlignCenter"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("Text = 'v'"), std::string::npos) << Saved;
  EXPECT_EQ(Saved.find("WordWrap"), std::string::npos) << Saved;
  // The value label was built with WordWrap and HitTest both false, and neither appears in the
  // saved text.
  EXPECT_EQ(Saved.find("HitTest"), std::string::npos) << Saved;

  auto* H = Make<TpxHudLabel>();
  ASSERT_NE(H->StyleObject(), nullptr);
  // A hud label is styled with 'hudlabelstyle', the only template carrying the hint 'hud'.
  EXPECT_EQ(H->StyleObject()->AsVisualObject()->Hint(), u"hud");
}

TEST_F(TextControlTest, StatusBarGrip) {
  struct Case {
    const char* What;
    bool DesignTime;
    bool Live;
  };
  for (const Case& C : {Case{"run time", false, true}, Case{"design time", true, false}}) {
    SCOPED_TRACE(C.What);
    // Each case sets the fixture scene's design-time flag. It is reset after the loop.
    Scene.DesignTime = C.DesignTime;
    auto* S = Make<TpxStatusBar>();
    auto* Grip = S->FindResource("sizegrip")->AsVisualObject();
    ASSERT_NE(Grip, nullptr);
    EXPECT_TRUE(Grip->Visible());
    EXPECT_EQ(Grip->HitTest(), C.Live);
    // At run time the grip is hit-tested despite the template's HitTest = False, and it is
    // unlocked. At design time it stays off and is locked.
    EXPECT_EQ(Grip->Locked(), !C.Live);

    S->SetShowSizeGrip(false);
    EXPECT_FALSE(S->FindResource("sizegrip")->AsVisualObject()->Visible());
    S->SetShowSizeGrip(true);
    // The grip is looked up again after being shown, and must still be found and visible.
    TpxObject* Again = S->FindResource("sizegrip");
    ASSERT_NE(Again, nullptr);
    EXPECT_TRUE(Again->AsVisualObject()->Visible());
  }
  Scene.DesignTime = false;
}

}  // namespace
