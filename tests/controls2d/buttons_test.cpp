// Buttons: the press state machine, latching, clicks, glyph layout and the close button.
#include "controls2d/buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/animations.h"
#include "engine2d/registry.h"
#include "host/streaming.h"
#include "tests/controls2d/own_style_fixture.h"
#include "tests/engine2d/recording_canvas.h"

namespace {

// Trigger animations reach only parts blind to the mouse. The "background" part shows the pressed state
// in its opacity through trigger animations short enough to apply at once (a zero duration does not
// survive the cloning of the template).
const std::string DefaultText =
    "object TpxVisualObject\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'buttonstyle'\n"
    "    HitTest = False\n"
    "    object TpxRectangle\n"
    "      ResourceName = 'background'\n"
    "      Align = vaContents\n"
    "      HitTest = False\n"
    "      object TpxFloatAnimation\n"
    "        Duration = 0.0005\n"
    "        Trigger = 'IsPressed=true'\n"
    "        PropertyName = 'Opacity'\n"
    "        StopValue = 0.5\n"
    "      end\n"
    "      object TpxFloatAnimation\n"
    "        Duration = 0.0005\n"
    "        Trigger = 'IsPressed=false'\n"
    "        PropertyName = 'Opacity'\n"
    "        StopValue = 1\n"
    "      end\n"
    "    end\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "      Align = vaClient\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'bitmapbuttonstyle'\n"
    "    object TpxImage\n"
    "      ResourceName = 'image'\n"
    "      Align = vaLeft\n"
    "    end\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "      Align = vaClient\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'iphonebuttonstyle'\n"
    "    object TpxRectangle\n"
    "      ResourceName = 'background'\n"
    "    end\n"
    "    object TpxImage\n"
    "      ResourceName = 'image'\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'pathbuttonstyle'\n"
    "    object TpxVisualObject\n"
    "      ResourceName = 'pathowner'\n"
    "      object TpxPath\n"
    "        ResourceName = 'path'\n"
    "        Align = vaClient\n"
    "      end\n"
    "    end\n"
    "    object TpxText\n"
    "      ResourceName = 'text'\n"
    "      Align = vaClient\n"
    "    end\n"
    "  end\n"
    "  object TpxVisualObject\n"
    "    ResourceName = 'hudbuttonstyle'\n"
    "    Hint = 'hud'\n"
    "  end\n"
    "end\n";

// Records which bitmap was drawn where.
class TBitmapCanvas : public TRecordingCanvas {
  DECLARE_CLASS(TBitmapCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // Drawn and Dst keep only the last DrawBitmap call, so each paint overwrites them and the tests
  // read them straight after Paint.
  TpxBitmap* Drawn = nullptr;
  TpxRect Dst;
  // Only the drawn bitmap and its destination rectangle are kept; the source rectangle and the
  // other two arguments are dropped.
  void DrawBitmap(TpxBitmap* B, const TpxRect&, const TpxRect& D, float, bool) override {
    Drawn = B;
    Dst = D;
  }
};

// The fixture builds its style from DefaultText; the tests read the drawn bitmap through
// Canvas->Drawn and Canvas->Dst, which this fixture's Canvas supplies as a TBitmapCanvas.
class ButtonsTest : public OwnStyleTest<TBitmapCanvas, TpxVisualObject, TpxText, TpxRectangle, TpxFloatAnimation,
                                         TpxImage, TpxPath, TpxButton> {
 protected:
  ButtonsTest() : OwnStyleTest(DefaultText) {}
  // Styled at once, so parts such as "background", "image" and "path" can be looked up straight
  // after Make.
  template <class T>
  T* Make() {
    T* C = AddRoot<T>();
    C->ApplyStyle();
    return C;
  }
  // Reads the pressed state through the look alone: 0.5 pressed and 1 released, as the template's
  // two trigger animations set it; -1 means no "background" part, which fails every check against
  // 1 or 0.5.
  static float PressedLook(TpxControl* B) {
    TpxObject* P = B->FindResource("background");
    return P ? P->AsVisualObject()->Opacity() : -1;
  }
  // Null when the style has no part of that name, so an ASSERT_NE can catch a missing part before
  // it is used.
  static TpxVisualObject* Part(TpxControl* C, const char* Name) {
    TpxObject* P = C->FindResource(Name);
    return P ? P->AsVisualObject() : nullptr;
  }
};

// The default button is 80 by 22, so (10, 10) is inside and (200, 10) is outside; the press
// follows the pointer while the left button is held, and only a release inside clicks.
TEST_F(ButtonsTest, PressDragOffDragBackAndRelease) {
  auto* B = Make<TpxButton>();
  int Clicks = 0;
  B->OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, B);
    ++Clicks;
  };
  // Before any press the background is fully opaque, the released look.
  ASSERT_FLOAT_EQ(PressedLook(B), 1);

  B->MouseDown(mbLeft, {ssLeft}, 10, 10);
  EXPECT_TRUE(B->IsPressed());
  EXPECT_FLOAT_EQ(PressedLook(B), 0.5f);
  EXPECT_EQ(Scene.Captured, B);
  EXPECT_EQ(Scene.Focused, B);

  // Dragged off with the left button held: the press lets go and the look goes back to 1.
  B->MouseMove({ssLeft}, 200, 10, 190, 0);
  EXPECT_FALSE(B->IsPressed());
  EXPECT_FLOAT_EQ(PressedLook(B), 1);
  // Without the left button held the move changes nothing.
  B->MouseMove({}, 10, 10, -190, 0);
  EXPECT_FALSE(B->IsPressed());
  // The right edge counts as inside.
  B->MouseMove({ssLeft}, 80, 22, 70, 12);
  EXPECT_TRUE(B->IsPressed());
  EXPECT_FLOAT_EQ(PressedLook(B), 0.5f);

  // Released at (10, 10), inside: capture ends and exactly one click fires.
  B->MouseUp(mbLeft, {}, 10, 10);
  EXPECT_FALSE(B->IsPressed());
  EXPECT_FLOAT_EQ(PressedLook(B), 1);
  EXPECT_EQ(Scene.Captured, nullptr);
  EXPECT_EQ(Clicks, 1);

  // Released off the button: the look is released, no click.
  B->MouseDown(mbLeft, {ssLeft}, 10, 10);
  B->MouseUp(mbLeft, {}, 200, 10);
  EXPECT_FALSE(B->IsPressed());
  EXPECT_EQ(Clicks, 1);

  // A move after the release does not press again.
  B->MouseMove({ssLeft}, 10, 10, 0, 0);
  EXPECT_FALSE(B->IsPressed());
}

// Only the left button presses, so a right press and release leave the state and the click count
// alone.
TEST_F(ButtonsTest, RightButtonNeitherPressesNorClicks) {
  auto* B = Make<TpxButton>();
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  B->MouseDown(mbRight, {ssRight}, 10, 10);
  EXPECT_FALSE(B->IsPressed());
  B->MouseUp(mbRight, {}, 10, 10);
  EXPECT_FALSE(B->IsPressed());
  EXPECT_EQ(Clicks, 0);
}

// With StaysPressed the first press latches and neither the drag off nor the release unlatches it;
// the second press and release unlatch it. Both releases are inside, so two clicks.
TEST_F(ButtonsTest, LatchingButtonTogglesOnPressAndKeepsThroughDragsAndReleases) {
  auto* B = Make<TpxButton>();
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  B->SetStaysPressed(true);
  B->MouseDown(mbLeft, {ssLeft}, 10, 10);
  B->MouseMove({ssLeft}, 200, 10, 190, 0);
  EXPECT_TRUE(B->IsPressed());
  B->MouseMove({ssLeft}, 10, 10, -190, 0);
  B->MouseUp(mbLeft, {}, 10, 10);
  EXPECT_TRUE(B->IsPressed());
  EXPECT_FLOAT_EQ(PressedLook(B), 0.5f);
  B->MouseDown(mbLeft, {ssLeft}, 10, 10);
  B->MouseUp(mbLeft, {}, 10, 10);
  EXPECT_FALSE(B->IsPressed());
  EXPECT_FLOAT_EQ(PressedLook(B), 1);
  EXPECT_EQ(Clicks, 2);
}

// On a plain button SetIsPressed(true) is ignored and the look stays at 1; on a latching one it
// presses, with the 0.5 look.
TEST_F(ButtonsTest, WritingIsPressedActsOnlyOnLatchingButtons) {
  for (bool Latching : {false, true}) {
    SCOPED_TRACE(Latching ? "latching" : "plain");
    auto* B = Make<TpxButton>();
    B->SetStaysPressed(Latching);
    B->SetIsPressed(true);
    EXPECT_EQ(B->IsPressed(), Latching);
    EXPECT_FLOAT_EQ(PressedLook(B), Latching ? 0.5f : 1);
    B->SetIsPressed(false);
    EXPECT_FALSE(B->IsPressed());
    EXPECT_FLOAT_EQ(PressedLook(B), 1);
  }
}

// IsPressed is written before StaysPressed, so on loading the button is not yet latching when
// IsPressed comes in, and by the rule above it stays unpressed while StaysPressed and ModalResult
// come back.
TEST_F(ButtonsTest, StoredPressedLatchingButtonLoadsUnpressed) {
  auto* B = Make<TpxButton>();
  B->SetStaysPressed(true);
  B->SetIsPressed(true);
  B->SetModalResult(2);
  TMemoryStream M;
  SaveObjectToText(B, M);
  const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
  EXPECT_LT(Saved.find("IsPressed = True"), Saved.find("StaysPressed = True")) << Saved;
  EXPECT_NE(Saved.find("ModalResult = 2"), std::string::npos) << Saved;

  // The loaded button is put in Roots along with the roots the fixture made.
  TReadOnlyMemoryStream In(Saved.data(), static_cast<int64_t>(Saved.size()));
  auto* Back = As<TpxButton>(LoadObjectFromText(nullptr, In));
  ASSERT_NE(Back, nullptr);
  Roots.push_back(Back);
  EXPECT_TRUE(Back->StaysPressed());
  EXPECT_FALSE(Back->IsPressed());
  EXPECT_EQ(Back->ModalResult(), 2);
}

// Each case lists text that must appear in the saved form and text that must not: the bitmap
// button writes its size 32 and padding 2 but not its layout, and neither the path button nor the
// tool button writes the values it starts with.
TEST_F(ButtonsTest, GlyphSizesStreamAsStated) {
  struct Case {
    TpxControl* Button;
    std::vector<std::string> Present, Absent;
  };
  auto* P = Make<TpxPathButton>();
  for (const Case& C : {Case{Make<TpxBitmapButton>(), {"BitmapSize = 32", "BitmapPadding = 2"}, {"BitmapLayout"}},
                        Case{P, {}, {"PathStrokeThickness", "PathSize", "PathLayout"}},
                        Case{Make<TpxToolButton>(), {}, {"BitmapLayout"}}}) {
    TMemoryStream M;
    SaveObjectToText(C.Button, M);
    const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
    for (const std::string& S : C.Present) EXPECT_NE(Saved.find(S), std::string::npos) << Saved;
    for (const std::string& S : C.Absent) EXPECT_EQ(Saved.find(S), std::string::npos) << Saved;
  }
  // Once the stroke thickness is changed from its starting value it is written.
  P->SetPathStrokeThickness(3);
  TMemoryStream M;
  SaveObjectToText(P, M);
  const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
  EXPECT_NE(Saved.find("PathStrokeThickness = 3"), std::string::npos) << Saved;
}

// Size and focusability each kind starts with; the speed and close buttons are the only ones here
// that cannot take focus.
TEST_F(ButtonsTest, ConstructionDefaults) {
  struct Case {
    const char* What;
    TpxVisualObject* Object;
    float Width, Height;
    bool CanFocused;
  };
  for (const Case& C :
       {Case{"button", Make<TpxButton>(), 80, 22, true}, Case{"speed button", Make<TpxSpeedButton>(), 23, 23, false},
        Case{"bitmap button", Make<TpxBitmapButton>(), 50, 60, true},
        Case{"path button", Make<TpxPathButton>(), 50, 60, true},
        Case{"close button", Make<TpxCloseButton>(), 20, 20, false}}) {
    SCOPED_TRACE(C.What);
    EXPECT_FLOAT_EQ(C.Object->Width(), C.Width);
    EXPECT_FLOAT_EQ(C.Object->Height(), C.Height);
    EXPECT_EQ(C.Object->CanFocused(), C.CanFocused);
  }
  // Tool buttons put their glyph on top.
  EXPECT_EQ(Make<TpxToolButton>()->BitmapLayout(), pnGlyphTop);
  EXPECT_EQ(Make<TpxToolPathButton>()->PathLayout(), pnGlyphTop);
  // The HUD button takes "hudbuttonstyle", whose only mark is its Hint 'hud'.
  auto* H = Make<TpxHudButton>();
  ASSERT_NE(H->StyleObject(), nullptr);
  EXPECT_EQ(H->StyleObject()->AsVisualObject()->Hint(), u"hud");
}

// Padding 3 goes round the image, except that the side facing the text gets the spacing 5 instead;
// e.g. pnGlyphLeft gives {3, 3, 5, 3}, with 5 on the right. The image's extent along the layout is
// the BitmapSize 20.
TEST_F(ButtonsTest, BitmapButtonLaysOutItsImageByLayout) {
  struct Case {
    TpxButtonLayout Layout;
    TpxAlign Align;
    bool Horizontal;
    TpxRect Padding;
  };
  auto* B = Make<TpxBitmapButton>();
  B->SetBitmapPadding(3);
  B->SetBitmapSpacing(5);
  B->SetBitmapSize(20);
  // No bitmap yet: the image keeps the template's place.
  ASSERT_NE(As<TpxImage>(Part(B, "image")), nullptr);
  EXPECT_EQ(Part(B, "image")->Align(), vaNone);
  EXPECT_EQ(Part(B, "text")->Padding()->GetRect(), (TpxRect{3, 3, 3, 3}));

  // An 8 by 6 glyph; the image part holds a bitmap of the same width.
  TpxBitmap Glyph(8, 6);
  B->SetBitmap(&Glyph);
  for (const Case& C :
       {Case{pnGlyphLeft, vaLeft, true, {3, 3, 5, 3}}, Case{pnGlyphRight, vaRight, true, {5, 3, 3, 3}},
        Case{pnGlyphTop, vaTop, false, {3, 3, 3, 5}}, Case{pnGlyphBottom, vaBottom, false, {3, 5, 3, 3}}}) {
    SCOPED_TRACE(EnumInfoOf(C.Layout).Names[C.Layout]);
    B->SetBitmapLayout(C.Layout);
    auto* Image = As<TpxImage>(Part(B, "image"));
    EXPECT_EQ(Image->Bitmap()->Width(), 8);
    EXPECT_EQ(Image->Align(), C.Align);
    EXPECT_FLOAT_EQ(C.Horizontal ? Image->Width() : Image->Height(), 20);
    EXPECT_EQ(Image->Padding()->GetRect(), C.Padding);
  }
}

// Stroke thickness, join and fill set on the button reach the "path" part.
TEST_F(ButtonsTest, PathButtonPushesItsPathAndFollowsItsChanges) {
  auto* B = Make<TpxPathButton>();
  B->SetPathStrokeThickness(2);
  B->SetPathStrokeJoin(pnJoinRound);
  B->PathFill()->SetSolidColor(TpxColor(0xFF102030));
  auto* Path = As<TpxPath>(Part(B, "path"));
  ASSERT_NE(Path, nullptr);
  EXPECT_FLOAT_EQ(Path->StrokeThickness(), 2);
  EXPECT_EQ(Path->StrokeJoin(), pnJoinRound);
  EXPECT_EQ(Path->Fill()->GetSolidColor(), TpxColor(0xFF102030));
  EXPECT_EQ(Part(B, "pathowner")->Align(), vaNone);

  TpxPathData D;
  D.MoveTo({0, 0});
  D.LineTo({4, 4});
  // Given a path with points, "pathowner" is aligned left and 32 wide; clearing the button's path
  // empties the part's data and puts the owner back to vaNone.
  B->SetPath(&D);
  EXPECT_EQ(Path->Data()->Count(), 2);
  EXPECT_EQ(Part(B, "pathowner")->Align(), vaLeft);
  EXPECT_FLOAT_EQ(Part(B, "pathowner")->Width(), 32);
  B->Path()->Clear();
  EXPECT_EQ(Part(B, "pathowner")->Align(), vaNone);
  EXPECT_EQ(Path->Data()->Count(), 0);
}

// The background part starts grey 0xFF808080 and follows the button's Background fill.
TEST_F(ButtonsTest, IPhoneButtonFillsItsBackgroundPart) {
  auto* B = Make<TpxIPhoneButton>();
  auto* Bg = As<TpxShape>(Part(B, "background"));
  ASSERT_NE(Bg, nullptr);
  EXPECT_EQ(Bg->Fill()->GetSolidColor(), TpxColor(0xFF808080));
  B->Background()->SetSolidColor(TpxColor(0xFF00FF00));
  EXPECT_EQ(Bg->Fill()->GetSolidColor(), TpxColor(0xFF00FF00));
}

// Normal and down show the same 20 by 10 bitmap and hot shows a 128 by 32 one, so Drawn tells
// which state was painted.
TEST_F(ButtonsTest, BitmapStateButtonDrawsTheBitmapOfItsState) {
  auto* B = Make<TpxBitmapStateButton>();
  B->SetBounds(0, 0, 64, 64);
  TpxBitmap Small(20, 10), Large(128, 32);
  B->SetBitmap(&Small);
  B->SetBitmapHot(&Large);
  B->SetBitmapDown(&Small);

  // Centred in 64 by 64: left (64 - 20) / 2 = 22, top (64 - 10) / 2 = 27, giving {22, 27, 42, 37}.
  B->Paint();
  EXPECT_EQ(Canvas->Drawn, B->Bitmap());
  // Smaller than the button: natural size, centred.
  EXPECT_EQ(Canvas->Dst, (TpxRect{22, 27, 42, 37}));

  // Cleared first so the check sees only the repaint that MouseEnter asks for.
  Scene.UpdateRects.clear();
  B->MouseEnter();
  EXPECT_FALSE(Scene.UpdateRects.empty());
  // Scaled by 64 / 128 = 0.5 to 64 by 16, then centred: top (64 - 16) / 2 = 24, giving {0, 24, 64,
  // 40}.
  B->Paint();
  EXPECT_EQ(Canvas->Drawn, B->BitmapHot());
  // Larger: scaled down keeping the aspect.
  EXPECT_EQ(Canvas->Dst, (TpxRect{0, 24, 64, 40}));

  Scene.UpdateRects.clear();
  B->MouseDown(mbLeft, {ssLeft}, 5, 5);
  EXPECT_FALSE(Scene.UpdateRects.empty());
  B->Paint();
  EXPECT_EQ(Canvas->Drawn, B->BitmapDown());
  // After the release and the leave, the normal bitmap is drawn again.
  B->MouseUp(mbLeft, {}, 5, 5);
  B->MouseLeave();
  B->Paint();
  EXPECT_EQ(Canvas->Drawn, B->Bitmap());
}

// The close button clicks on a release of the left button after a left press, inside or outside; a
// right press and release do not click.
TEST_F(ButtonsTest, CloseButtonClicksOnceOnAnyReleaseAfterAPress) {
  struct Case {
    const char* What;
    TMouseButton Button;
    float UpX;
    int Clicks;
  };
  for (const Case& C : {Case{"inside", mbLeft, 5, 1}, Case{"outside", mbLeft, 500, 1}, Case{"right", mbRight, 5, 0}}) {
    SCOPED_TRACE(C.What);
    auto* B = Make<TpxCloseButton>();
    int Clicks = 0;
    B->OnClick = [&](TObject* Sender) {
      EXPECT_EQ(Sender, B);
      ++Clicks;
    };
    B->MouseDown(C.Button, {}, 5, 5);
    B->MouseUp(C.Button, {}, C.UpX, 5);
    EXPECT_EQ(Clicks, C.Clicks);
    // A second release with no press before it adds no click.
    B->MouseUp(mbLeft, {}, 5, 5);
    EXPECT_EQ(Clicks, C.Clicks);
  }
}

}  // namespace
