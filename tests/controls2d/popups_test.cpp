// Popups on the headless window layer: placement, opening and closing with the popup's place and scene
// given back, deactivation and Escape, the modal loop, the message popup, and owners that go away.
#include "controls2d/popups.h"

#include <algorithm>
#include <vector>

#include "controls2d/buttons.h"
#include "engine2d/animations.h"
#include "engine2d/bitmap.h"
#include "engine2d/scene.h"
#include "tests/controls2d/popup_fixture.h"
#include "tests/engine2d/recording_canvas.h"

namespace {

class PopupTest : public PopupFixture {
 protected:
  // A target at the scene's origin and a popup beside it, as children of one root.
  void MakeTarget() {
    Root = Make<TpxControl>(400, 300);
    Target = Create<TpxControl>(nullptr);
    Target->SetParent(Root);
    Target->SetBounds(0, 0, 100, 20);
    Popup = Create<TpxPopup>(nullptr);
    Popup->SetParent(Root);
  }
  TPoint FormAt() const { return TPoint{Popup->PopupForm()->Left(), Popup->PopupForm()->Top()}; }
  TpxControl* Root = nullptr;
  TpxControl* Target = nullptr;
  TpxPopup* Popup = nullptr;
};

TEST_F(PopupTest, PlacementFollowsItsTable) {
  MakeTarget();
  Widgets().SetCursorPos(TPoint{640, 480});
  struct Case {
    TpxPlacement Placement;
    bool WithTarget;
    TpxRect R;
    float HO, VO;
    TPoint Expected;
  } Cases[] = {
      // The screen point of the target's bottom-left corner (the scene lies at (200, 100)).
      {pnPlacementBottom, true, {0, 0, 0, 0}, 0, 0, {200, 120}},
      // H + VO above the target's top.
      {pnPlacementTop, true, {0, 0, 0, 0}, 0, 5, {200, 100 - 50 - 5}},
      {pnPlacementRight, true, {0, 0, 0, 0}, 2, 3, {200 + 100 + 2, 103}},
      {pnPlacementLeft, true, {10, 10, 50, 50}, 0, 0, {200 + 10 - 40, 110}},
      // Centred in the rectangle, then both offsets: (100 - 40) / 2 + 10 + 3, (50 - 50) / 2 + 10 + 4.
      {pnPlacementCenter, true, {10, 10, 110, 60}, 3, 4, {200 + 43, 100 + 14}},
      // Without a target the rectangle is in screen coordinates.
      {pnPlacementBottom, false, {30, 40, 90, 70}, 1, 2, {31, 72}},
      // Absolute rounds the rectangle's corner, halves to even, and takes no offsets.
      {pnPlacementAbsolute, true, {10.5f, 21.5f, 0, 0}, 7, 7, {10, 22}},
      {pnPlacementMouse, false, {0, 0, 0, 0}, 7, 7, {640, 480}},
  };
  Popup->SetBounds(0, 0, 40, 50);
  for (const Case& C : Cases) {
    Popup->SetParent(C.WithTarget ? Root : nullptr);
    Popup->SetPlacementTarget(C.WithTarget ? Target : nullptr);
    Popup->SetPlacement(C.Placement);
    Popup->PlacementRectangle()->SetRect(C.R);
    Popup->SetHorizontalOffset(C.HO);
    Popup->SetVerticalOffset(C.VO);
    Popup->SetIsOpen(true);
    ASSERT_NE(Popup->PopupForm(), nullptr);
    EXPECT_EQ(FormAt().X, C.Expected.X) << C.Placement << " " << C.WithTarget;
    EXPECT_EQ(FormAt().Y, C.Expected.Y) << C.Placement << " " << C.WithTarget;
    EXPECT_EQ(Popup->PopupForm()->Width(), 40);
    Popup->SetIsOpen(false);
  }
  Popup->SetParent(Root);
}

TEST_F(PopupTest, OpeningMovesThePopupIntoItsFormAndClosingGivesItBack) {
  MakeTarget();
  Popup->SetPlacementTarget(Target);
  auto* Child = Create<TpxButton>(nullptr);
  Child->SetParent(Popup);
  const int Forms = Screen->FormCount();
  EXPECT_FALSE(Popup->Visible());
  Popup->SetIsOpen(true);
  Popup->SetIsOpen(true);
  EXPECT_EQ(Screen->FormCount(), Forms + 1);
  EXPECT_TRUE(Popup->Visible());
  EXPECT_EQ(Popup->Parent(), nullptr);
  EXPECT_EQ(Popup->Scene(), static_cast<IpnScene*>(Popup->PopupScene()));
  EXPECT_EQ(Child->Scene(), static_cast<IpnScene*>(Popup->PopupScene()));
  EXPECT_EQ(Popup->PopupScene()->GetRoot(), Popup);
  EXPECT_TRUE(Popup->PopupForm()->Visible());
  EXPECT_EQ(Popup->PopupForm()->BorderStyle(), bsNone);

  Popup->Popup();  // on an open popup: closes it
  EXPECT_FALSE(Popup->IsOpen());
  EXPECT_EQ(Popup->PopupForm(), nullptr);
  EXPECT_EQ(Popup->Parent(), Root);
  EXPECT_EQ(Child->Scene(), static_cast<IpnScene*>(&Scene));
  EXPECT_FALSE(Popup->Visible());
  Pump();
  EXPECT_EQ(Screen->FormCount(), Forms);
}

// Opened while a paint lends it another parent, the popup's move into its form is refused: the popup
// stays where it stood, under its parent in its scene, and does not open.
TEST_F(PopupTest, APopupWhoseMoveIntoItsFormIsRefusedStaysAndDoesNotOpen) {
  MakeTarget();
  Popup->SetBounds(0, 0, 40, 50);
  auto* Opener = Create<TpxVisualObject>(nullptr);
  Opener->SetBounds(0, 0, 10, 10);
  Opener->SetParent(Popup);
  Opener->OnPaint = [this](TObject*, TpxCanvas*, const TpxRect&) { Popup->SetIsOpen(true); };
  const int Forms = Screen->FormCount();
  TpxBitmap* Image = Create<TpxBitmap>(40, 50);
  Popup->PaintTo(Image->GetCanvas(), {0, 0, 40, 50}, nullptr);
  Free(Image);
  Pump();
  EXPECT_FALSE(Popup->IsOpen());
  EXPECT_EQ(Popup->PopupForm(), nullptr);
  EXPECT_EQ(Popup->Parent(), Root);
  EXPECT_EQ(Root->GetChild(Popup->Place()), Popup);
  EXPECT_EQ(Popup->Scene(), static_cast<IpnScene*>(&Scene));
  EXPECT_EQ(Opener->Scene(), static_cast<IpnScene*>(&Scene));
  EXPECT_FALSE(Popup->Visible());
  EXPECT_EQ(Screen->FormCount(), Forms);
  // Outside the paint it opens as before.
  Opener->OnPaint = nullptr;
  Popup->SetIsOpen(true);
  EXPECT_EQ(Popup->Scene(), static_cast<IpnScene*>(Popup->PopupScene()));
  Popup->SetIsOpen(false);
  EXPECT_EQ(Popup->Parent(), Root);
}

TEST_F(PopupTest, TheClosingAnimationsEndBeforeThePopupIsBack) {
  MakeTarget();
  auto* Fade = Create<TpxFloatAnimation>(nullptr);
  Fade->SetParent(Popup);
  Fade->SetTrigger("IsOpen=false");
  Fade->SetPropertyName("Opacity");
  Fade->SetStartValue(1);
  Fade->SetStopValue(0);
  Fade->SetDuration(0.3f);
  Popup->SetIsOpen(true);
  const uint64_t Before = Loop.Now();
  Popup->SetIsOpen(false);
  EXPECT_GE(Loop.Now() - Before, 300u);
  EXPECT_FLOAT_EQ(Popup->Opacity(), 0);
  EXPECT_EQ(Popup->Parent(), Root);
}

// While the closing animations run, a handler frees the popup, or its form goes: either finishes the
// close, which the wait then leaves as it is; the form goes once, from the loop.
TEST_F(PopupTest, APopupFreedOrLeftByItsFormWhileItClosesIsClosedOnce) {
  // Another scene window keeps the animation clock when the popup's scene goes, as the program's does.
  const TOwned<TpxScene> Window(Create<TpxScene>(nullptr));
  for (const bool FreePopup : {true, false}) {
    SCOPED_TRACE(FreePopup ? "the popup freed" : "its form freed");
    MakeTarget();
    auto* Fade = Create<TpxFloatAnimation>(nullptr);
    Fade->SetParent(Popup);
    Fade->SetTrigger("IsOpen=false");
    Fade->SetPropertyName("Opacity");
    Fade->SetDuration(0.3f);
    const int Forms = Screen->FormCount();
    Popup->SetIsOpen(true);
    const TWeak<TpxPopup> Link = Popup;
    const TWeak<TpxPopupForm> Form = Popup->PopupForm();
    Loop.Post([&] { Free(FreePopup ? static_cast<TObject*>(Popup) : Form.Get()); });
    Popup->SetIsOpen(false);
    Pump();
    EXPECT_EQ(Form.Get(), nullptr);
    EXPECT_EQ(Screen->FormCount(), Forms);
    EXPECT_EQ(Link.Get() == nullptr, FreePopup);
    if (FreePopup) continue;
    EXPECT_FALSE(Popup->IsOpen());
    EXPECT_EQ(Popup->Parent(), Root);
    EXPECT_EQ(std::count(Scene.Roots.begin(), Scene.Roots.end(), Popup), 0) << "given back to its parent alone";
  }
}

TEST_F(PopupTest, DeactivationAndEscapeCloseOnlyAPopupThatDoesNotStayOpen) {
  MakeTarget();
  for (bool Stays : {false, true}) {
    Popup->SetStaysOpen(Stays);
    Popup->SetIsOpen(true);
    Popup->PopupForm()->WMDeactivate();
    EXPECT_EQ(Popup->IsOpen(), Stays);
    Popup->SetIsOpen(true);
    Popup->PopupScene()->WMKeyDown(27, {});
    EXPECT_EQ(Popup->IsOpen(), Stays);
    Popup->SetIsOpen(false);
  }
  // The form closed by the window system takes the popup back first and frees itself.
  Popup->SetIsOpen(true);
  Popup->PopupForm()->Close();
  EXPECT_FALSE(Popup->IsOpen());
  EXPECT_EQ(Popup->PopupForm(), nullptr);
  EXPECT_EQ(Popup->Parent(), Root);
}

TEST_F(PopupTest, PopupModalReturnsTheResultAControlInsideSets) {
  MakeTarget();
  auto* Ok = Create<TpxButton>(nullptr);
  Ok->SetParent(Popup);
  Ok->SetModalResult(mrOk);
  Loop.Post([Ok] { Ok->Click(); });
  EXPECT_EQ(Popup->PopupModal(), mrOk);
  EXPECT_TRUE(Popup->StaysOpen());
  EXPECT_FALSE(Popup->IsOpen());
  EXPECT_EQ(Popup->Parent(), Root);
  // A form closed by the window system ends the loop without touching it again.
  Loop.Post([this] { Popup->PopupForm()->Close(); });
  EXPECT_EQ(Popup->PopupModal(), mrCancel);
  EXPECT_EQ(Popup->Parent(), Root);
}

TEST_F(PopupTest, AtDesignTimeThePopupNeverOpensAndDrawsADashedFrame) {
  MakeTarget();
  Scene.DesignTime = true;
  Popup->SetIsOpen(true);
  EXPECT_FALSE(Popup->IsOpen());
  EXPECT_EQ(Popup->PopupForm(), nullptr);
  auto* Canvas = Create<TRecordingCanvas>(10, 10);
  Scene.Canvas = Canvas;
  Popup->Paint();
  Scene.Canvas = nullptr;
  EXPECT_EQ(Canvas->StrokeDash(), pnDashDash);
  EXPECT_EQ(Canvas->Log.back(), "DrawRect");
  Free(Canvas);
  Scene.DesignTime = false;
}

TEST_F(PopupTest, APopupGoesWithItsOwnerAndATargetThatGoesIsForgotten) {
  MakeTarget();
  auto* Owner = Create<TComponent>(nullptr);
  auto* Owned = Create<TpxPopup>(Owner);
  Owned->SetParent(Root);
  Owned->SetPlacementTarget(Target);
  Owned->SetIsOpen(true);
  const int Forms = Screen->FormCount();
  Free(Owner);
  Pump();
  EXPECT_EQ(Screen->FormCount(), Forms - 1);
  // The target is the parent too: giving the popup back after a close keeps the target's link.
  Popup->SetParent(Target);
  Popup->SetPlacementTarget(Target);
  Popup->SetIsOpen(true);
  Popup->SetIsOpen(false);
  EXPECT_EQ(Popup->Parent(), Target);
  Popup->SetParent(Root);
  Free(Target);
  EXPECT_EQ(Popup->PlacementTarget(), nullptr);
}

// The parent a popup left when it opened goes while it is open. At the close an owned popup stays with
// its owner, placed nowhere; one without an owner goes, as it would have gone with its parent had it
// stayed a child. A popup whose parent stayed goes back to it, and one that never had a place keeps
// living after a close (it lost nothing).
TEST_F(PopupTest, APopupWhoseParentWentWhileItWasOpenGoesAtTheCloseUnlessItHasAnOwner) {
  struct TCase {
    bool HasParent, ParentGoes, Owned, PopupGoes;
  };
  constexpr TCase Cases[] = {
      {true, true, false, true},    // nobody holds it any more
      {true, true, true, false},    // its owner still does
      {true, false, false, false},  // back under its parent
      {false, false, false, false}, // nowhere before, nowhere after
  };
  auto* Owner = Create<TComponent>(nullptr);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.HasParent << C.ParentGoes << C.Owned);
    const TWeak<TpxControl> ParentLink = C.HasParent ? Create<TpxControl>(nullptr) : nullptr;
    const TWeak<TpxPopup> PopupLink = Create<TpxPopup>(C.Owned ? Owner : nullptr);
    if (ParentLink) PopupLink->SetParent(ParentLink);
    PopupLink->SetIsOpen(true);
    ASSERT_NE(PopupLink->PopupForm(), nullptr);
    if (C.ParentGoes) Free(ParentLink);
    PopupLink->SetIsOpen(false);
    Pump();
    EXPECT_EQ(PopupLink.Get() == nullptr, C.PopupGoes);
    if (PopupLink) {
      EXPECT_EQ(PopupLink->Parent(), ParentLink.Get());
    }
    if (!C.Owned) Free(PopupLink);
    Free(ParentLink);
  }
  Free(Owner);
}

TEST_F(PopupTest, MessagePopupCentresAtTheTopOfItsFormAndLocksTheSceneMeanwhile) {
  auto* Form = TCustomForm::CreateNew<TForm>(nullptr);
  Form->SetBounds(100, 50, 800, 600);
  Root = Make<TpxControl>(400, 300);
  auto* Msg = Create<TpxMessagePopup>(Form);
  EXPECT_TRUE(Msg->StaysOpen());
  EXPECT_TRUE(Msg->DragWithParent());
  Msg->SetBounds(0, 0, 300, 120);
  Scene.AddObject(Msg);
  Msg->SetIsOpen(true);
  EXPECT_EQ(Msg->PopupForm()->Left(), 100 + 250);
  EXPECT_EQ(Msg->PopupForm()->Top(), 50);
  // It follows its form every 10 ms.
  Form->SetBounds(300, 80, 800, 600);
  Loop.Advance(10);
  EXPECT_EQ(Msg->PopupForm()->Left(), 300 + 250);
  EXPECT_EQ(Msg->PopupForm()->Top(), 80);
  Msg->SetIsOpen(false);
  Pump();

  bool EnabledMeanwhile = true;
  Loop.Post([&] {
    EnabledMeanwhile = Root->Enabled();
    Msg->PopupForm()->SetModalResult(mrYes);
  });
  EXPECT_EQ(Msg->PopupModal(), mrYes);
  EXPECT_FALSE(EnabledMeanwhile);
  EXPECT_TRUE(Root->Enabled());
  Scene.RemoveObject(Msg);
  Free(Form);
}

}  // namespace
