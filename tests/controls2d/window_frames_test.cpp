// Window frames on the default style: the close button's event, showing and hiding the parts, and
// the HUD window's fill, border and caption set on the control.
#include "controls2d/window_frames.h"

#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/toggles.h"
#include "engine2d/registry.h"
#include "host/streams.h"
#include "host/weak.h"
#include "tests/controls2d/style_fixture.h"

namespace {

using TNames = std::vector<std::string>;

class WindowTest : public StyledTest {
 protected:
  // Lays out the style, as the first paint does.
  template <class T>
  T* MakeWindow() {
    T* W = Make<T>(200, 150);
    W->Realign();
    return W;
  }
};

// A window created without an owner starts at 200 x 200, while MakeWindow asks for 200 x 150, so
// these defaults come from the class and not from the fixture.
TEST_F(WindowTest, NewFramesAndTheirPublishedProperties) {
  auto* W = Create<TpxWindow>(nullptr);
  EXPECT_EQ(W->Width(), 200);
  EXPECT_EQ(W->Height(), 200);
  EXPECT_FALSE(W->HitTest());
  EXPECT_EQ(W->TextAlign(), pnTextAlignNear);
  EXPECT_TRUE(W->ShowCloseButton());
  EXPECT_TRUE(W->ShowSizeGrip());
  Free(W);
  // Resource keeps its inherited place, first after the visual object's.
  EXPECT_EQ(OwnPublished(TpxWindow::StaticClass()),
            (TNames{"ShowCloseButton", "ShowSizeGrip", "OnCloseClick", "Font", "TextAlign", "Text"}));
  // The HUD window publishes its own properties in this order, after those it inherits from
  // TpxWindow.
  EXPECT_EQ(OwnPublished(TpxHudWindow::StaticClass()),
            (TNames{"DisableShadowOnOSX", "ButtonAlign", "Fill", "Stroke", "StrokeThickness", "StrokeCap",
                    "StrokeDash", "StrokeJoin", "ShowCaption"}));
  auto* H = Create<TpxHudWindow>(nullptr);
  EXPECT_TRUE(H->DisableShadowOnOSX());
  EXPECT_EQ(H->Fill()->GetSolidColor(), 0xE02F2F2Fu);
  EXPECT_EQ(H->Stroke()->GetSolidColor(), 0x5B000000u);
  EXPECT_EQ(H->StrokeThickness(), 1);
  EXPECT_EQ(H->ButtonAlign(), pnButtonAlignLeft);
  EXPECT_TRUE(H->ShowCaption());
  EXPECT_EQ(H->Font()->Style(), pnFontBold);
  // Only what differs from the defaults is written.
  TMemoryStream S;
  // Only StrokeThickness is moved off its default, so it is the one HUD property the text should
  // name; DisableShadowOnOSX and ShowCaption stay at their default true and must be left out.
  H->SetStrokeThickness(3);
  SaveObjectToText(H, S);
  // The stream's bytes are copied into a string so that find can search the saved text.
  const std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  EXPECT_NE(Text.find("StrokeThickness = 3"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("DisableShadowOnOSX"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("ShowCaption"), std::string::npos) << Text;
  Free(H);
}

// Each window class clones a template with named parts, and the layer window has only a text part.
TEST_F(WindowTest, EachFrameFindsItsTemplateAndParts) {
  struct TCase {
    TpxControl* Window;
    TNames Parts;
  };
  // Each MakeWindow call builds, styles and realigns its window while the array is filled, in the
  // order of the rows.
  const TCase Cases[] = {{MakeWindow<TpxWindow>(), {"text", "close", "sizegrip"}},
                         {MakeWindow<TpxHudWindow>(), {"text", "close", "sizegrip", "back", "stroke", "caption"}},
                         {MakeWindow<TpxLayerWindow>(), {"text"}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Window->ClassName());
    ASSERT_NE(C.Window->StyleObject(), nullptr);
    for (const std::string& P : C.Parts) EXPECT_NE(Part(C.Window, P.c_str()), nullptr) << P;
  }
  // The plain window's style root is a rectangle, and the HUD's close and size grip parts have
  // their own control types.
  EXPECT_TRUE(Cases[0].Window->StyleObject()->Is<TpxRectangle>());
  EXPECT_NE(As<TpxCloseButton>(Part(Cases[1].Window, "close")), nullptr);
  EXPECT_NE(As<TpxSizeGrip>(Part(Cases[1].Window, "sizegrip")), nullptr);
  EXPECT_EQ(Part(Cases[2].Window, "close"), nullptr);
}

TEST_F(WindowTest, TheCloseButtonRunsOnCloseClickAndThenLeavesTheFormOpen) {
  auto* Plain = MakeWindow<TpxWindow>();
  auto* Close = As<TpxCloseButton>(Part(Plain, "close"));
  ASSERT_NE(Close, nullptr);
  // Without a handler the button closes the form.
  EXPECT_TRUE(Close->CloseForm());

  // This window is built by hand so that OnCloseClick is assigned before ApplyStyles builds its
  // parts; with a handler in place the button's CloseForm reads false.
  auto* W = Create<TpxWindow>(nullptr);
  std::vector<TObject*> Senders;
  W->OnCloseClick = [&](TObject* S) { Senders.push_back(S); };
  Roots.push_back(W);
  Scene.AddObject(W);
  ApplyStyles(W);
  Close = As<TpxCloseButton>(Part(W, "close"));
  ASSERT_NE(Close, nullptr);
  EXPECT_FALSE(Close->CloseForm());
  // A press and release at (5, 5) inside the button make a click, and the handler gets the close
  // button itself as sender, not the window.
  Close->MouseDown(mbLeft, {ssLeft}, 5, 5);
  Close->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_EQ(Senders, std::vector<TObject*>{Close});
}

// The style object is told from the one before by a link, which reads nil once that one went, rather
// than by its address, which a new clone may take over.
TEST_F(WindowTest, ShowingOrHidingAPartClonesTheTemplateAnew) {
  auto* W = MakeWindow<TpxWindow>();
  // A weak link to the first style object, compared below through Get().
  const TWeak<TpxObject> First = W->StyleObject();
  W->SetShowCloseButton(false);
  ASSERT_NE(W->StyleObject(), nullptr);
  EXPECT_NE(W->StyleObject(), First.Get());
  EXPECT_FALSE(Part(W, "close")->Visible());
  EXPECT_TRUE(Part(W, "sizegrip")->Visible());
  W->SetShowSizeGrip(false);
  EXPECT_FALSE(Part(W, "sizegrip")->Visible());
  // Setting ShowSizeGrip to the value it already has keeps the same style object; only a change
  // clones the template again.
  const TWeak<TpxObject> Second = W->StyleObject();
  W->SetShowSizeGrip(false);
  EXPECT_EQ(W->StyleObject(), Second.Get());
  W->SetShowCloseButton(true);
  EXPECT_TRUE(Part(W, "close")->Visible());
}

// On the HUD window the caption and text parts follow ShowCaption, and the close button shows only
// when ShowCloseButton and ShowCaption are both true.
TEST_F(WindowTest, TheHudCaptionHidesItsTextAndCloseButtonToo) {
  auto* W = MakeWindow<TpxHudWindow>();
  struct TCase {
    bool ShowCloseButton, ShowCaption, CaptionShown, CloseShown;
  };
  // Each row gives ShowCloseButton, ShowCaption, then whether the caption and text show and
  // whether the close button shows; for example, true, false hides all three parts.
  const TCase Cases[] = {{true, false, false, false},
                         {true, true, true, true},
                         {false, true, true, false},
                         {false, false, false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.ShowCloseButton) + std::to_string(C.ShowCaption));
    W->SetShowCloseButton(C.ShowCloseButton);
    W->SetShowCaption(C.ShowCaption);
    for (const char* P : {"caption", "text"}) {
      EXPECT_EQ(Part(W, P)->Visible(), C.CaptionShown) << P;
      // For the caption and text parts, DesignHide always reads the opposite of Visible.
      EXPECT_EQ(Part(W, P)->DesignHide(), !C.CaptionShown) << P;
    }
    EXPECT_EQ(Part(W, "close")->Visible(), C.CloseShown);
  }
  // Hidden by the caption, the button is hidden in the designer too.
  W->SetShowCloseButton(true);
  W->SetShowCaption(false);
  EXPECT_TRUE(Part(W, "close")->DesignHide());
}

// A stroke thickness of 3 reaches the border as margins of 3 on every side and the caption as
// padding of 3 on every side but the bottom.
TEST_F(WindowTest, TheHudBorderAndCaptionFollowTheStrokeThickness) {
  auto* W = MakeWindow<TpxHudWindow>();
  W->SetStrokeThickness(3);
  W->SetStrokeDash(pnDashDot);
  auto* Border = As<TpxShape>(Part(W, "stroke"));
  ASSERT_NE(Border, nullptr);
  EXPECT_EQ(Border->StrokeThickness(), 3);
  EXPECT_EQ(Border->StrokeDash(), pnDashDot);
  EXPECT_EQ(Border->Margins()->GetRect(), (TpxRect{3, 3, 3, 3}));
  TpxVisualObject* Caption = Part(W, "caption");
  EXPECT_EQ(Caption->Height(), 23);
  EXPECT_EQ(Caption->Padding()->GetRect(), (TpxRect{3, 3, 3, 0}));
  // The caption row lies inside the border, inset by its thickness.
  W->Realign();
  EXPECT_EQ(Caption->Position()->X(), 3);
  EXPECT_EQ(Caption->Position()->Y(), 3);
  // Inside the 200-wide window, inset 3 on each side, the caption stands at (3, 3) and is 200 - 3
  // - 3 = 194 wide.
  EXPECT_EQ(Caption->Width(), 194);
}

TEST_F(WindowTest, TheHudCloseButtonGoesToEitherEndOfTheCaptionRow) {
  auto* W = MakeWindow<TpxHudWindow>();
  TpxVisualObject* Close = Part(W, "close");
  TpxVisualObject* Text = Part(W, "text");
  EXPECT_EQ(Close->Align(), vaLeft);
  EXPECT_LT(Close->Position()->X(), Text->Position()->X());
  // Changing the button alignment turns the close part from vaLeft to vaRight, and positions move
  // only after Realign.
  W->SetButtonAlign(pnButtonAlignRight);
  W->Realign();
  EXPECT_EQ(Close->Align(), vaRight);
  EXPECT_GT(Close->Position()->X(), Text->Position()->X());
  // Its right edge lies past 180 in the 200-wide window, so it stands at the far end of the
  // caption row.
  EXPECT_GT(Close->Position()->X() + Close->Width(), 180);
}

TEST_F(WindowTest, TheHudFillAndStrokeReachTheirPartsAtOnceButNotWhileLoading) {
  auto* W = MakeWindow<TpxHudWindow>();
  auto* Back = As<TpxShape>(Part(W, "back"));
  auto* Border = As<TpxShape>(Part(W, "stroke"));
  W->Fill()->SetSolidColor(0xFF112233);
  EXPECT_EQ(Back->Fill()->GetSolidColor(), 0xFF112233u);
  auto* Other = Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF445566));
  // Other is freed before the check, so the border must hold the colour itself and not depend on
  // the brush passed in.
  W->SetStroke(Other);
  Free(Other);
  EXPECT_EQ(Border->Stroke()->GetSolidColor(), 0xFF445566u);
  // While loading the values are only stored; the style applies them.
  W->SetLoading(true);
  W->Fill()->SetSolidColor(0xFF778899);
  W->SetStrokeThickness(5);
  EXPECT_EQ(Back->Fill()->GetSolidColor(), 0xFF112233u);
  EXPECT_EQ(Border->StrokeThickness(), 1);
  W->SetLoading(false);
  // Setting the same resource again applies the style, which delivers the stored fill and
  // thickness.
  W->SetResource(W->Resource());
  // The parts are fetched again through Part, so the check holds whether or not the style object
  // was replaced.
  EXPECT_EQ(As<TpxShape>(Part(W, "back"))->Fill()->GetSolidColor(), 0xFF778899u);
  EXPECT_EQ(As<TpxShape>(Part(W, "stroke"))->StrokeThickness(), 5);
}

}  // namespace
