// The widgets without a display: their defaults, the styles they take from the default widget styles,
// their parts, hit tests on their flat rectangle, and what presses, moves and releases do to them.
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/streams.h"
#include "scene3d/primitives3d.h"
#include "tests/scene3d/scene3d_test_util.h"
#include "tests/scope_guards.h"
#include "tests/style_cycles.h"
#include "tests/widgets3d/widget_fixture.h"

namespace {

// Mouse input as the scene delivers it: window points in the widget's own coordinates, the left button.
struct TPointer {
  TolVisualObject* W;
  TolPoint Local(float SX, float SY) const { return W->AbsoluteToLocal(MakePoint3D(SX, SY, 0)); }
  void Down(float SX, float SY) const {
    const TolPoint P = Local(SX, SY);
    W->MouseDown(mbLeft, TShiftState{ssLeft}, P.X, P.Y, RayAt(P.X, P.Y), RayDown);
  }
  void Move(float SX, float SY) const {
    const TolPoint P = Local(SX, SY);
    W->MouseMove(TShiftState{ssLeft}, P.X, P.Y, 0, 0, RayAt(P.X, P.Y), RayDown);
  }
  void Up(float SX, float SY) const {
    const TolPoint P = Local(SX, SY);
    W->MouseUp(mbLeft, TShiftState{}, P.X, P.Y, RayAt(P.X, P.Y), RayDown);
  }
};

TEST_F(WidgetTest, EachWidgetTakesItsTemplateFromTheDefaultStylesAtItsFirstPaint) {
  struct TCase {
    const TClassInfo* Class;
    const char* StyleName;  // ClassStyleName: the class name less "Tol", plus "style"
    const char* Template;   // the clone's ResourceName; empty: no template
    float Width, Height;
  };
  const TCase Cases[] = {
      {&TolButton::StaticClass(), "Buttonstyle", "buttonstyle", 100, 30},
      {&TolLabel::StaticClass(), "Labelstyle", "labelstyle", 100, 30},
      {&TolCheckBox::StaticClass(), "CheckBoxstyle", "checkboxstyle", 120, 19},
      {&TolRadioButton::StaticClass(), "RadioButtonstyle", "radiobuttonstyle", 120, 19},
      {&TolWindow::StaticClass(), "Windowstyle", "windowstyle", 100, 100},
      {&TolCloseButton::StaticClass(), "CloseButtonstyle", "closebuttonstyle", 100, 30},
      {&TolSizeGrip::StaticClass(), "SizeGripstyle", "sizegripstyle", 20, 20},
      {&TolRectangle::StaticClass(), "Rectanglestyle", "", 100, 25},
      {&TolMaterialControl::StaticClass(), "MaterialControlstyle", "", 100, 25},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class->Name);
    auto* W = Scene.Add(static_cast<TolControl*>(C.Class->Create(nullptr)));
    EXPECT_EQ(W->ClassStyleName(), C.StyleName);
    EXPECT_EQ(W->Width(), C.Width);
    EXPECT_EQ(W->Height(), C.Height);
    EXPECT_EQ(W->Depth(), 1);
    EXPECT_EQ(W->Projection(), olProjectionScreen);
    EXPECT_FALSE(W->ZWrite());
    EXPECT_EQ(W->StyleObject(), nullptr);
    W->BeforePaint();
    TolVisualObject* S = W->StyleObject();
    if (!*C.Template) {
      EXPECT_EQ(S, nullptr);
      continue;
    }
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->ResourceName(), C.Template);
    EXPECT_EQ(W->GetChild(0), S);
    EXPECT_EQ(S->Align(), olContents);
    EXPECT_FALSE(S->Stored());
    EXPECT_EQ(S->Projection(), olProjectionScreen);
    // Laid out to the widget's size, locked through and through.
    EXPECT_EQ(S->Width(), C.Width);
    EXPECT_EQ(S->Height(), C.Height);
    std::vector<TolObject*> All;
    S->AddObjectsToList(All);
    for (TolObject* O : All) EXPECT_TRUE(!O->IsVisual() || O->AsVisualObject()->Locked());
    // Applied once: a second paint keeps the same clone.
    W->BeforePaint();
    EXPECT_EQ(W->StyleObject(), S);
  }
  // The skin the textured parts use is found by its name, with its picture.
  TolBitmap* Skin = FindNamedBitmap("DefaultSkinBitmap");
  ASSERT_NE(Skin, nullptr);
  EXPECT_EQ(Skin->Width(), 512);
  EXPECT_EQ(Skin->Height(), 512);
}

// The nesting limits change nothing of the default widget styles: each template, as the look of a
// button, brings every look below it, and reaches a quarter of either limit at the most.
TEST_F(WidgetTest, EveryDefaultTemplateAppliesWholeFarWithinTheNestingLimits) {
  LoadDefaultStyle3D();
  ASSERT_NE(DefaultStyle3D, nullptr);
  auto HasTemplate = [](TolControl& C) {
    TolObject* T = C.Resource().empty() ? nullptr : FindStyleResource3D(C.Resource());
    if (!T || !T->IsVisual()) T = DefaultStyle3D->FindObjectByResourceName(C.ClassStyleName());
    return T && T->IsVisual();
  };
  auto Canvas = RecordingCanvas(400, 300);
  int Templates = 0;
  TLookNesting Most;
  for (TolObject* T : DefaultStyle3D->Children()) {
    if (!T->IsVisual() || T->ResourceName().empty()) continue;
    SCOPED_TRACE(T->ResourceName());
    ++Templates;
    TFakeScene3D S(Canvas.get());
    auto* B = S.Add(Create<TolButton>(nullptr));
    B->SetResource(T->ResourceName());
    for (int Frame = 0; Frame < StyleNestingLimits.Levels; ++Frame) S.Render();
    ASSERT_NE(B->StyleObject(), nullptr);
    EXPECT_EQ(B->StyleObject()->ResourceName(), T->ResourceName());
    TLookNesting N;
    MeasureLookNesting<TolControl>(static_cast<TolObject*>(B), 0, HasTemplate, N);
    EXPECT_EQ(B->StyleLink().NestedObjects(), N.Objects);
    Most.KeepMost(N);
  }
  EXPECT_EQ(Templates, 8);
  EXPECT_EQ(Most.Missing, 0);
  EXPECT_TRUE(Most.FarWithinTheLimits()) << "level " << Most.Levels << ", " << Most.Objects << " objects";
}

TEST_F(WidgetTest, TheCaptionAndFontReachTheStylesTextPartBeforeAndAfterTheStyleComes) {
  auto* B = Add<TolButton>(100, 50);
  B->SetText(u"Early");
  B->Font()->SetSize(17);
  B->BeforePaint();
  auto* T = As<TolText>(B->FindObjectByResourceName("text"));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->Text(), u"Early");
  EXPECT_EQ(T->Font()->Size(), 17);
  B->SetText(u"Later");
  B->Font()->SetStyle(olFontItalic);
  EXPECT_EQ(T->Text(), u"Later");
  EXPECT_EQ(T->Font()->Style(), olFontItalic);
  // The window's caption is bold from the start.
  auto* W = Add<TolWindow>(200, 200);
  EXPECT_EQ(W->Font()->Style(), olFontBold);
}

TEST_F(WidgetTest, AResourceNamesAnotherTemplateAtOnceButNotWhileTheWidgetIsRead) {
  auto* L = Add<TolLabel>(50, 50);
  L->BeforePaint();  // the default styles are read and their templates named
  auto* B = Add<TolButton>(100, 50);
  B->SetResource("labelstyle");
  ASSERT_NE(B->StyleObject(), nullptr);
  EXPECT_EQ(B->StyleObject()->ResourceName(), "labelstyle");
  // An unknown name falls back on the class's template, in place of the old clone.
  B->SetResource("nosuchstyle");
  EXPECT_EQ(B->StyleObject()->ResourceName(), "buttonstyle");
  EXPECT_EQ(B->GetChildrenCount(), 1);

  const std::string Text =
      "object TolButton\n  Resource = 'labelstyle'\n  Text = 'read'\nend\n";
  TReadOnlyMemoryStream S(Text.data(), int64_t(Text.size()));
  auto* Read = As<TolButton>(LoadObjectFromText3D(nullptr, S));
  ASSERT_NE(Read, nullptr);
  Scene.Add(Read);
  EXPECT_EQ(Read->StyleObject(), nullptr);
  Read->BeforePaint();
  ASSERT_NE(Read->StyleObject(), nullptr);
  EXPECT_EQ(Read->StyleObject()->ResourceName(), "labelstyle");
  EXPECT_EQ(As<TolText>(Read->FindObjectByResourceName("text"))->Text(), u"read");
  // The clone is not written with the widget.
  EXPECT_EQ(SaveText(Read).find("labelstyle', "), std::string::npos);
  EXPECT_EQ(SaveText(Read).find("object TolDummy"), std::string::npos);
}

class TolTestButton : public TolButton {
  DECLARE_CLASS(TolTestButton, TolButton)
 public:
  explicit TolTestButton(TComponent* AOwner) : TolButton(AOwner) { ++Alive; }
  ~TolTestButton() override { --Alive; }
  static inline int Alive = 0;
  void ApplyStyle() override {
    if (WithinStyleNestingLimit(*this)) TolButton::ApplyStyle();
  }
};

TEST_F(WidgetTest, ATemplateIsNeverAppliedInsideItsOwnClone) {
  RegisterClasses<TolTestButton>();
  // The test's default styles in place of the program's, which are read again after it.
  TAtScopeEnd Restore([] {
    FreeDefaultStyle3D();
    UnRegisterClasses<TolTestButton>();
  });
  auto UseStyles = [](const std::vector<TStyleCycleCase::TTemplate>& Templates) {
    FreeDefaultStyle3D();
    const std::string Text = StyleCycleText(Templates, "TolDummy", "TolTestButton");
    TReadOnlyMemoryStream In(Text.data(), int64_t(Text.size()));
    DefaultStyle3D = LoadObjectFromText3D(nullptr, In);
    ASSERT_NE(DefaultStyle3D, nullptr);
  };
  auto Looks = [](TolTestButton* B) {
    return LookChain(B, [](TolTestButton* C) {
      return C->StyleObject() ? C->StyleObject()->ResourceName() : std::string("(none)");
    });
  };
  auto Canvas = RecordingCanvas(400, 300);
  for (const TStyleCycleCase& C : StyleCycleCases()) {
    SCOPED_TRACE(C.What);
    UseStyles(C.Templates);
    TFakeScene3D S(Canvas.get());
    auto* B = S.Add(Create<TolTestButton>(nullptr));
    B->SetResource(C.Resource);
    // A frame styles at least the buttons that the frame before brought.
    for (int Frame = 0; Frame < 4; ++Frame) S.Render();
    EXPECT_EQ(Looks(B), C.Looks);
    S.Render();
    EXPECT_EQ(Looks(B), C.Looks);
  }

  // A button among another's own children, not inside its look, takes the same template.
  UseStyles({{"panel", nullptr}});
  auto* Outer = Add<TolTestButton>(100, 50);
  auto* Inner = Create<TolTestButton>(nullptr);
  Outer->AddObject(Inner);
  Outer->SetResource("panel");
  Inner->SetResource("panel");
  EXPECT_EQ(Looks(Outer), "panel");
  EXPECT_EQ(Looks(Inner), "panel");
}

TEST_F(WidgetTest, LooksNestInLooksWithinTheLimitsAndARefusedLookLeavesNothing) {
  RegisterClasses<TolTestButton>();
  TAtScopeEnd Restore([] {
    FreeDefaultStyle3D();
    UnRegisterClasses<TolTestButton>();
  });
  auto Canvas = RecordingCanvas(400, 300);
  for (const TStyleNestingCase& C : StyleNestingCases()) {
    SCOPED_TRACE(C.What);
    FreeDefaultStyle3D();
    const std::string Text = StyleNestingText(C, "TolDummy", "TolTestButton");
    TReadOnlyMemoryStream In(Text.data(), int64_t(Text.size()));
    DefaultStyle3D = LoadObjectFromText3D(nullptr, In);  // its templates are found by their names
    ASSERT_NE(DefaultStyle3D, nullptr);
    const int InTemplates = C.Templates * C.Buttons;
    ASSERT_EQ(TolTestButton::Alive, InTemplates);
    {
      TFakeScene3D S(Canvas.get());
      auto* B = S.Add(Create<TolTestButton>(nullptr));
      // Asked for again, the looks below the old root look go, and their count with them.
      for (int Round = 0; Round < 2; ++Round) {
        B->SetResource("n0");
        // A frame styles the buttons that the frame before brought, until none comes.
        TNestedButtons N;
        for (int Frame = 0, Before = -1; Frame < 4 * StyleNestingLimits.Levels && N.Count != Before; ++Frame) {
          Before = N.Count;
          S.Render();
          N = {};
          CountNestedButtons<TolTestButton>(static_cast<TolObject*>(B), 0, N);
        }
        EXPECT_EQ(N.Count, C.Made);
        EXPECT_EQ(N.Deepest, C.Deepest ? C.Deepest : std::min(N.Deepest, StyleNestingLimits.Levels));
        // Every button but the first stands in a look of Buttons buttons; those without a look of their
        // own hold nothing, and no clone lives on outside the tree (beside the templates' buttons).
        EXPECT_EQ(N.Bare, C.Made - (C.Made - 1) / C.Buttons);
        EXPECT_EQ(N.Other, 0);
        EXPECT_EQ(TolTestButton::Alive, N.Count + InTemplates);
        EXPECT_LE(B->StyleLink().NestedObjects(), StyleNestingLimits.Objects);
      }
    }
    EXPECT_EQ(TolTestButton::Alive, InTemplates);
  }
}

TEST_F(WidgetTest, AWidgetIsHitOnItsFlatRectangleOnly) {
  auto* B = Add<TolButton>(0, 0, 100, 30);
  B->SetDepth(5);
  EXPECT_EQ(B->Depth(), 1);
  struct TCase {
    TolVector Pos, Dir;
    bool Hit;
  };
  const TCase Cases[] = {
      {RayAt(0, 0), RayDown, true},
      {RayAt(49, 14), RayDown, true},
      {RayAt(51, 0), RayDown, false},                       // beside it, though a box of depth 1 would reach
      {RayAt(0, 15), RayDown, false},                       // on the edge
      {MakeVector3D(60, 0, -0.4f, 1), MakeVector3D(-1, 0, 0.001f, 0), false},  // through its depth from the side
      {MakeVector3D(0, 0, 10, 1), RayDown, false},          // the plane lies behind
      {RayAt(0, 0), MakeVector3D(1, 0, 0, 0), false},       // parallel
  };
  for (const TCase& C : Cases) {
    TolVector Hit{};
    EXPECT_EQ(B->RayCastIntersect(C.Pos, C.Dir, Hit), C.Hit) << C.Pos.X << " " << C.Pos.Y << " " << C.Pos.Z;
  }
  TolVector Hit{};
  B->Position()->SetPoint(MakePoint3D(200, 100, 0));
  ASSERT_TRUE(B->RayCastIntersect(RayAt(10, -5), RayDown, Hit));
  ExpectPoint(Hit, 210, 95, 0);
}

TEST_F(WidgetTest, DisablingAWidgetDisablesTheWidgetsBelowIt) {
  auto* W = Add<TolWindow>(200, 200);
  auto* B = Create<TolButton>(nullptr);
  B->SetParent(W);
  auto* D = Create<TolDummy>(nullptr);
  D->SetParent(W);
  auto* C = Create<TolCheckBox>(nullptr);
  C->SetParent(D);
  W->SetEnabled(false);
  EXPECT_FALSE(B->Enabled());
  EXPECT_FALSE(C->Enabled());
  W->SetEnabled(true);
  EXPECT_TRUE(C->Enabled());
}

TEST_F(WidgetTest, AButtonClicksOnlyWhenReleasedOverIt) {
  auto* B = Add<TolButton>(100, 50, 100, 30);
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  TPointer P{B};
  B->MouseEnter();
  P.Down(100, 50);
  EXPECT_TRUE(B->IsPressed());
  EXPECT_EQ(Scene.Captured(), B);
  P.Up(101, 50);
  EXPECT_FALSE(B->IsPressed());
  EXPECT_EQ(Scene.Captured(), nullptr);
  EXPECT_EQ(Clicks, 1);

  // Pressed, moved off (the button holds the capture: it tells for itself), released outside.
  P.Down(100, 50);
  P.Move(300, 50);
  EXPECT_FALSE(B->IsMouseOver());
  EXPECT_FALSE(B->IsPressed());
  P.Move(110, 55);
  EXPECT_TRUE(B->IsPressed());
  P.Move(100, 90);
  EXPECT_FALSE(B->IsPressed());
  P.Up(100, 90);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(WidgetTest, ACheckBoxTogglesOnAReleaseOverIt) {
  auto* C = Add<TolCheckBox>(100, 50);
  C->BeforePaint();
  int Changes = 0;
  C->OnChange = [&](TObject*) { ++Changes; };
  TPointer P{C};
  C->MouseEnter();
  P.Down(100, 50);
  EXPECT_TRUE(C->IsPressed());
  P.Up(100, 50);
  EXPECT_TRUE(C->IsChecked());
  EXPECT_FALSE(C->IsPressed());
  P.Down(100, 50);
  P.Move(400, 50);
  P.Up(400, 50);
  EXPECT_TRUE(C->IsChecked());
  EXPECT_EQ(Changes, 1);
  C->SetIsChecked(false);
  EXPECT_EQ(Changes, 2);
}

// A press that the scene lost (core/pointer_routing.h) ends with a release that gives no click: the button
// neither clicks nor stays pressed, the check box does not toggle, and a later release over either, of a
// press elsewhere, gives nothing either.
TEST_F(WidgetTest, APressTheSceneLostEndsWithNoClick) {
  auto* B = Add<TolButton>(100, 50, 100, 30);
  auto* C = Add<TolCheckBox>(100, 150);
  C->BeforePaint();
  int Clicks = 0, Changes = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  C->OnChange = [&](TObject*) { ++Changes; };
  struct TCase {
    TolControl* W;
    TolPoint At;
    std::function<bool()> Pressed;
  };
  const TCase Cases[] = {{B, {100, 50, 0}, [B] { return B->IsPressed(); }},
                         {C, {100, 150, 0}, [C] { return C->IsPressed(); }}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.W->ClassName());
    TPointer P{K.W};
    K.W->MouseEnter();
    P.Down(K.At.X, K.At.Y);
    ASSERT_TRUE(K.Pressed());
    K.W->PressEnd().Lose([&] { P.Up(K.At.X, K.At.Y); });
    EXPECT_FALSE(K.Pressed());
    EXPECT_EQ(Scene.Captured(), nullptr);
    P.Up(K.At.X, K.At.Y);
  }
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(C->IsChecked());
}

TEST_F(WidgetTest, ARadioGroupKeepsOneButtonChecked) {
  auto* Holder = Scene.Add(Create<TolDummy>(nullptr));
  TolRadioButton* R[4];
  int Changes[4] = {};
  for (int I = 0; I < 4; ++I) {
    R[I] = Create<TolRadioButton>(nullptr);
    R[I]->SetParent(Holder);
    R[I]->SetGroupName(I < 3 ? "a" : "A");  // the last one is a group of its own
    R[I]->OnChange = [&Changes, I](TObject*) { ++Changes[I]; };
  }
  auto Click = [](TolRadioButton* B) {
    TPointer P{B};
    B->MouseEnter();
    P.Down(0, 0);
    P.Up(0, 0);
  };
  Click(R[0]);
  EXPECT_TRUE(R[0]->IsChecked());
  Click(R[0]);  // the checked button stays checked
  EXPECT_TRUE(R[0]->IsChecked());
  Click(R[1]);
  EXPECT_FALSE(R[0]->IsChecked());
  EXPECT_TRUE(R[1]->IsChecked());
  EXPECT_EQ(Changes[0], 2);
  EXPECT_EQ(Changes[1], 1);
  EXPECT_EQ(Changes[2], 0);
  // Alone in its group: checked, never unchecked.
  Click(R[3]);
  Click(R[3]);
  EXPECT_TRUE(R[3]->IsChecked());
  EXPECT_TRUE(R[1]->IsChecked());
  R[3]->SetIsChecked(false);
  EXPECT_TRUE(R[3]->IsChecked());
  EXPECT_EQ(Changes[3], 1);
}

TEST_F(WidgetTest, AWindowFollowsThePointerUnlessItCannotMove) {
  auto* W = Add<TolWindow>(200, 150, 200, 100);
  TPointer P{W};
  P.Down(150, 110);
  for (float X = 155; X <= 200; X += 5) P.Move(X, 110 + (X - 150) / 5);
  P.Up(200, 120);
  // Every step's way, not only every other one: the window is where the pointer took it.
  EXPECT_EQ(W->Position()->GetPoint(), MakePoint3D(250, 160, 0));
  P.Move(300, 300);
  EXPECT_EQ(W->Position()->X(), 250);

  W->SetCanMove(false);
  P.Down(250, 160);
  P.Move(290, 180);
  P.Up(290, 180);
  EXPECT_EQ(W->Position()->GetPoint(), MakePoint3D(250, 160, 0));
}

// The pointer's way from the press, move by move, on the grip at the bottom right corner of a
// 200 x 100 window: the window grows by twice the way about its centre (10 to the right make it 220
// wide), so a way of 100 to the left (50 up) brings its size to nothing, and no way makes it smaller.
// Back from beyond, the edge comes back under the pointer.
struct TGripCase {
  const char* Name;
  std::vector<std::pair<float, float>> Ways;
  float Width, Height;
};

void PrintTo(const TGripCase& C, std::ostream* Os) { *Os << C.Name; }

class SizeGripTest : public WidgetTest, public ::testing::WithParamInterface<TGripCase> {};

TEST_P(SizeGripTest, TheWindowFollowsThePointerButNeverBelowNoSize) {
  auto* W = Add<TolWindow>(300, 200, 200, 100);
  auto* G = Create<TolSizeGrip>(nullptr);
  G->SetParent(W);
  G->SetAlign(olBottomRight);
  TPointer P{G};
  P.Down(390, 240);
  float X = 390, Y = 240;
  for (auto [DX, DY] : GetParam().Ways) P.Move(X = 390 + DX, Y = 240 + DY);
  P.Up(X, Y);
  EXPECT_EQ(W->Width(), GetParam().Width);
  EXPECT_EQ(W->Height(), GetParam().Height);
  EXPECT_EQ(W->Position()->GetPoint(), MakePoint3D(300, 200, 0));
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Ways, SizeGripTest,
    ::testing::Values(TGripCase{"RightAndDown", {{5, 0}, {10, 3}}, 220, 106},
                      TGripCase{"FarRightAndDown", {{300, 300}}, 800, 700},
                      TGripCase{"ExactlyToNoWidth", {{-100, 0}}, 0, 100},
                      TGripCase{"ExactlyToNoHeight", {{0, -50}}, 200, 0},
                      TGripCase{"JustPastNoWidth", {{-100.5f, 0}}, 0, 100},
                      TGripCase{"PastTheLeftEdge", {{-200, 0}, {-300, 0}}, 0, 100},
                      TGripCase{"PastTheTopEdge", {{0, -60}, {0, -300}}, 200, 0},
                      TGripCase{"PastBothFarEdges", {{-300, -300}}, 0, 0},
                      TGripCase{"PastAndBack", {{-300, -300}, {-50, -20}}, 100, 60},
                      TGripCase{"NoFiniteWayMovesNothing", {{NaN, NaN}, {Inf, -Inf}, {10, 0}}, 220, 100}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WidgetTest, ACloseButtonClicksOnAReleaseAfterItsOwnPress) {
  auto* C = Add<TolCloseButton>(50, 50, 22, 22);
  int Clicks = 0;
  C->OnClick = [&](TObject*) { ++Clicks; };
  TPointer P{C};
  C->MouseEnter();
  P.Down(50, 50);
  P.Up(50, 50);
  EXPECT_EQ(Clicks, 1);
  // Pressed, left, released elsewhere; later a release here alone does not click.
  P.Down(50, 50);
  C->MouseLeave();
  C->MouseEnter();
  P.Up(50, 50);
  EXPECT_EQ(Clicks, 1);
  // A handler may free the button.
  C->OnClick = [&](TObject* S) {
    ++Clicks;
    Free(S);
  };
  P.Down(50, 50);
  P.Up(50, 50);
  EXPECT_EQ(Clicks, 2);
}

TEST_F(WidgetTest, ANineSliceRectangleKeepsItsBordersWhileTheMiddleStretches) {
  // 100 x 50 on a 127 x 32 texture rectangle, margins 8: the cuts lie 8 units in on the quad
  // (8 / 100 = 0.08 of the width, 8 / 50 = 0.16 of the height) and 8 texels in on the texture
  // (8 / 127 and 8 / 32 = 0.25).
  TolBitmapRect M;
  M.SetLeft(8);
  M.SetTop(8);
  M.SetRight(8);
  M.SetBottom(8);
  TolMeshData Mesh;
  BuildNineSliceMesh3D(Mesh, M, 100, 50, 127, 32);
  ASSERT_EQ(Mesh.Vertices.size(), 36u);
  ASSERT_EQ(Mesh.Indices.size(), 54u);
  const float X[4] = {-0.5f, -0.42f, 0.42f, 0.5f}, Y[4] = {-0.5f, -0.34f, 0.34f, 0.5f};
  const float U[4] = {0, 8.0f / 127, 1 - 8.0f / 127, 1}, V[4] = {0, 0.25f, 0.75f, 1};
  for (int Q = 0; Q < 9; ++Q) {
    const int I = Q % 3, J = Q / 3;
    const int Corner[4][2] = {{I, J}, {I + 1, J}, {I + 1, J + 1}, {I, J + 1}};
    for (int K = 0; K < 4; ++K) {
      const TolTexVertexNormal& P = Mesh.Vertices[size_t(4 * Q + K)];
      EXPECT_NEAR(P.X, X[Corner[K][0]], 1e-6f) << Q << " " << K;
      EXPECT_NEAR(P.Y, Y[Corner[K][1]], 1e-6f) << Q << " " << K;
      EXPECT_NEAR(P.U, U[Corner[K][0]], 1e-6f) << Q << " " << K;
      EXPECT_NEAR(P.V, V[Corner[K][1]], 1e-6f) << Q << " " << K;
      EXPECT_EQ(P.NZ, 1);
    }
    const uint16_t O = uint16_t(4 * Q);
    const std::vector<uint16_t> Tri(Mesh.Indices.begin() + 6 * Q, Mesh.Indices.begin() + 6 * Q + 6);
    EXPECT_EQ(Tri, (std::vector<uint16_t>{O, uint16_t(O + 1), uint16_t(O + 3), uint16_t(O + 3), uint16_t(O + 1),
                                          uint16_t(O + 2)}));
  }
  // The corners keep 8 units at any size.
  BuildNineSliceMesh3D(Mesh, M, 400, 20, 127, 32);
  EXPECT_NEAR((Mesh.Vertices[1].X - Mesh.Vertices[0].X) * 400, 8, 1e-4f);
  EXPECT_NEAR((Mesh.Vertices[3].Y - Mesh.Vertices[0].Y) * 20, 8, 1e-4f);
  // Without margins the unit quad.
  BuildNineSliceMesh3D(Mesh, TolBitmapRect(), 100, 50, 127, 32);
  EXPECT_EQ(Mesh.Vertices.size(), 4u);
  EXPECT_EQ(Mesh.Indices, (std::vector<uint16_t>{2, 0, 3, 1, 3, 0}));
}

TEST_F(WidgetTest, ARectangleDrawsItsMaterialFadedByItsOpacityAtItsSize) {
  auto Canvas = RecordingCanvas(400, 300);
  TFakeScene3D S(Canvas.get());
  auto* R = S.Add(Create<TolRectangle>(nullptr));
  R->SetWidth(80);
  R->SetHeight(40);
  R->SetOpacity(0.5f);
  R->Material()->SetDiffuseColor(0xFF204080);
  S.Render();
  EXPECT_EQ(Canvas->MeshData, R->Mesh());
  ExpectPoint(Canvas->MeshSize, 80, 40, 1);
  EXPECT_EQ(Canvas->MeshDiffuse, 0x7F204080u);  // 255 x 0.5, truncated
  EXPECT_EQ(Canvas->MeshOpacity, 0.5f);
  EXPECT_TRUE(Canvas->GetState(olStateTexLinear));
}

}  // namespace
