// The brush designer and the brush dialog: the component's brush list, the tab of each kind, the
// gradient direction both ways, colours typed as text, resources, and the dialog's own brush.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/scoped.h"
#include "host/utf.h"
#include "tests/designers/designers_fixture.h"

namespace {

// Each test gets a form holding a scene, a background root and a rectangle, all created with the
// form as owner; the designer has no owner, so TearDown frees it before the form.
class BrushDesignerTest : public DesignersTest {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Root = Create<TpxBackground>(Form);
    Scene->AddObject(Root);
    Rect = Create<TpxRectangle>(Form);
    Root->AddObject(Rect);
    Design = Create<TpxBrushDesign>(nullptr);
  }
  void TearDown() override {
    Free(Design);
    Free(Form);
    DesignersTest::TearDown();
  }
  // The tab item at the tab control's current index, for comparing against the designer's named
  // tabs.
  TpxTabItem* SelectedTab() { return Design->brushTabControl->GetTabItem(Design->brushTabControl->ItemIndex()); }

  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxBackground* Root = nullptr;
  TpxRectangle* Rect = nullptr;
  TpxBrushDesign* Design = nullptr;
};

// The line reaches the edges of the unit square: 0 and -90 degrees run edge to edge through the
// centre; 45 runs corner to corner; 30 spans the width, Y = 0.5 +- tan(30) x 0.5 = 0.5 +- 0.2887.
TEST(GradientDirection, TheLineReachesTheEdgesOfTheSquare) {
  struct Case {
    float Degrees, X1, Y1, X2, Y2;
  } Cases[] = {{0, 0, 0.5f, 1, 0.5f}, {-90, 0.5f, 0, 0.5f, 1}, {45, 0, 1, 1, 0}, {30, 0, 0.7887f, 1, 0.2113f}};
  // For 30 degrees the start is at Y = 0.5 + 0.2887 = 0.7887 and the stop at 0.5 - 0.2887 =
  // 0.2113, so with Y growing downward a positive angle rises to the right.
  for (const Case& C : Cases) {
    TpxPoint A, B;
    GradientDirection(C.Degrees, A, B);
    EXPECT_NEAR(A.X, C.X1, 1e-3) << C.Degrees;
    EXPECT_NEAR(A.Y, C.Y1, 1e-3) << C.Degrees;
    EXPECT_NEAR(B.X, C.X2, 1e-3) << C.Degrees;
    EXPECT_NEAR(B.Y, C.Y2, 1e-3) << C.Degrees;
  }
}

// A rectangle lists two brushes, fill first and then stroke; the list sizes itself to 50 for two
// 23-high items, and the fill is edited first. Clearing the component empties both the list and
// the edited brush.
TEST_F(BrushDesignerTest, TheComponentsBrushesAreListedAndTheFirstIsEdited) {
  Design->SetComponent(Rect);
  ASSERT_EQ(Design->brushList->GetCount(), 2);
  EXPECT_FLOAT_EQ(Design->brushList->GetItem(0)->Height(), 23);
  EXPECT_FLOAT_EQ(Design->brushList->Height(), 50);
  EXPECT_EQ(Design->Brush(), Rect->Fill());
  EXPECT_EQ(Design->brushList->ItemIndex(), 0);
  Design->SetComponent(nullptr);
  EXPECT_EQ(Design->brushList->GetCount(), 0);
  EXPECT_EQ(Design->Brush(), nullptr);
}

TEST_F(BrushDesignerTest, EachKindOpensItsTab) {
  Design->SetComponent(Rect);
  // The stroke is made a gradient before SetBrush, so the designer opens the gradient tab and
  // selects the stroke's row, 1.
  Rect->Stroke()->SetStyle(pnBrushGradient);
  Design->SetBrush(Rect->Stroke());
  EXPECT_EQ(SelectedTab(), Design->tabGradient);
  EXPECT_EQ(Design->brushList->ItemIndex(), 1);
  EXPECT_NEAR(Design->gradAngle->Value(), -90, 1e-3) << "a top-down gradient";
  Rect->Fill()->SetStyle(pnBrushNone);
  Design->SetBrush(Rect->Fill());
  EXPECT_EQ(SelectedTab(), Design->tabNone);
  EXPECT_FALSE(Design->btnMakeRes->Visible());
  // Choosing the Solid tab changes the fill's style itself to solid and shows the resource button
  // that the None tab hid.
  Design->brushTabControl->SetItemIndex(Design->tabSolid->Index());
  EXPECT_EQ(Rect->Fill()->Style(), pnBrushSolid);
  EXPECT_TRUE(Design->btnMakeRes->Visible());
  // A visual brush keeps whatever tab was selected.
  Rect->Fill()->SetStyle(pnBrushVisual);
  Design->SetBrush(Rect->Fill());
  EXPECT_EQ(SelectedTab(), Design->tabSolid);
}

TEST_F(BrushDesignerTest, HexTextAndRgbaBoxesSetTheSolidColour) {
  Design->SetComponent(Rect);
  Design->textSolidHex->SetText(u"#FF0000FF");
  // The handler is called by hand after SetText; the text reads as ARGB, so #FF0000FF is opaque
  // blue.
  Design->textSolidHexChange(Design->textSolidHex);
  EXPECT_EQ(Rect->Fill()->GetSolidColor(), 0xFF0000FFu);
  EXPECT_EQ(Design->solidColorRect->GetColor(), 0xFF0000FFu) << "the picker moved to blue";
  Design->textSolidR->SetValue(255);
  Design->textSolidB->SetValue(0);
  Design->textSolidA->SetValue(128);
  // R 255, B 0 and A 128 over the blue, with green still 0, give 0x80FF0000; the hex box is
  // rewritten to match.
  Design->textSolidRChange(nullptr);
  EXPECT_EQ(Rect->Fill()->GetSolidColor(), 0x80FF0000u);
  EXPECT_EQ(Utf16ToUtf8(Design->textSolidHex->GetText()), "#80FF0000");
}

TEST_F(BrushDesignerTest, AngleAndKindReachTheBrush) {
  Rect->Fill()->SetStyle(pnBrushGradient);
  Design->SetComponent(Rect);
  // At 0 degrees the gradient runs from (0, 0.5) to (1, 0.5), matching the GradientDirection
  // table.
  Design->gradAngle->SetValue(0);
  EXPECT_EQ(Utf16ToUtf8(Design->gradAngleLabel->GetText()), "0");
  EXPECT_NEAR(Rect->Fill()->Gradient()->StartPosition()->X(), 0, 1e-4);
  EXPECT_NEAR(Rect->Fill()->Gradient()->StopPosition()->X(), 1, 1e-4);
  EXPECT_NEAR(Rect->Fill()->Gradient()->StopPosition()->Y(), 0.5, 1e-4);
  // Kind index 1 is radial, which hides the angle control.
  Design->gradKind->SetItemIndex(1);
  Design->gradKindChange(nullptr);
  EXPECT_EQ(Rect->Fill()->Gradient()->Style(), pnRadialGradient);
  EXPECT_FALSE(Design->gradAngle->Visible());
}

// The Bitmap tab shows the brush's picture and tile mode; "Select..." opens the bitmap editor on that
// picture and, confirmed, puts what it loaded into the brush; the tile mode list sets how it repeats.
TEST_F(BrushDesignerTest, TheBitmapTabLoadsAPictureIntoTheBrushAndSetsItsTileMode) {
  // A 6 x 3 file, so a loaded picture (width 6) can be told apart from the brush's 4 x 2 start.
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("brush_" + std::to_string(::getpid()) + ".png");
  {
    TOwned<TpxBitmap> P(Create<TpxBitmap>(6, 3));
    P->SaveToFile(File.string());
  }
  TOwned<TpxBitmap> Start(Create<TpxBitmap>(4, 2));
  Rect->Fill()->SetStyle(pnBrushBitmap);
  Rect->Fill()->Bitmap()->Bitmap()->Assign(Start.get());
  Rect->Fill()->Bitmap()->SetWrapMode(pnWrapTileOriginal);
  Design->SetComponent(Rect);
  EXPECT_EQ(SelectedTab(), Design->tabBitmap);
  EXPECT_EQ(Design->bitmapImage->Bitmap()->Width(), 4);
  // The original-size tile mode shows as row 1 of the tile mode list.
  EXPECT_EQ(Design->tileModeList->ItemIndex(), 1);

  // Confirmed once the designer went meanwhile (its own form freed it), the editor's picture goes
  // nowhere; the next designer takes over.
  struct TRound {
    const char* Name;
    bool Confirm, DesignerGoes;
    int Width;  // the brush's picture afterwards: the loaded one (6) only when confirmed to a designer
  };
  // The rounds run in order on the same brush, so the last one still starts from width 4, because
  // neither earlier round changed it.
  for (const TRound& R : {TRound{"cancelled", false, false, 4},
                          TRound{"confirmed after the designer went", true, true, 4},
                          TRound{"confirmed", true, false, 6}}) {
    SCOPED_TRACE(R.Name);
    WhenModal([&] {
      TpxBitmapEditor* E = OpenBitmapEditor();
      ASSERT_NE(E, nullptr);
      EXPECT_EQ(E->WorkBitmap()->Width(), 4) << "the editor starts from the brush's picture";
      DialogScript().File(File.string());
      E->Button1Click(nullptr);
      // Freed inside the modal callback, before OK or Cancel, so the editor's result has no
      // designer to go to.
      if (R.DesignerGoes) FreeAndNil(Design);
      if (R.Confirm)
        E->btnOkClick(nullptr);
      else
        E->Button2Click(nullptr);
    });
    // The click opens the editor and so runs the callback above; when that callback nulls Design,
    // the click is still running, so it is made through this copy.
    TpxBrushDesign* Opened = Design;
    Opened->btnSelectBitmapClick(nullptr);
    EXPECT_EQ(Rect->Fill()->Bitmap()->Bitmap()->Width(), R.Width);
    // A round that freed the designer leaves Design null, so a new designer is made for the
    // following check and the next round.
    if (!Design) {
      Design = Create<TpxBrushDesign>(nullptr);
      Design->SetComponent(Rect);
    }
    EXPECT_EQ(Design->bitmapImage->Bitmap()->Width(), R.Width);
  }
  std::filesystem::remove(File);

  // The tile mode list order is 0 tile, 1 original tile, 2 stretched tile.
  Design->tileModeList->SetItemIndex(2);
  EXPECT_EQ(Rect->Fill()->Bitmap()->WrapMode(), pnWrapTileStretch);
  Design->tileModeList->SetItemIndex(0);
  EXPECT_EQ(Rect->Fill()->Bitmap()->WrapMode(), pnWrapTile);
}

TEST_F(BrushDesignerTest, AResourceIsMadeFromTheBrushAndChosenFromTheList) {
  Rect->Fill()->SetSolidColor(0xFF112233);
  Design->SetComponent(Rect);
  // The name prompt is answered with "Accent", the name the resource is then looked up by on the
  // root.
  DialogScript().Text("Accent");
  Design->btnMakeResClick(nullptr);
  auto* Made = As<TpxBrushObject>(Root->FindResource("Accent"));
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->Brush()->GetSolidColor(), 0xFF112233u);
  // Tag becomes 1 once a resource is made and stays 1 when the name prompt is cancelled.
  EXPECT_EQ(Design->Tag(), 1);
  DialogScript().Cancel();
  Design->btnMakeResClick(nullptr);
  EXPECT_EQ(Design->Tag(), 1) << "a cancelled name makes nothing";
  Design->SetBrush(Rect->Stroke());
  // The Resource tab lists the one resource made; choosing it turns the stroke into a resource
  // brush pointing at it.
  Design->brushTabControl->SetItemIndex(Design->tabRes->Index());
  ASSERT_EQ(Design->resList->GetCount(), 1);
  Design->resList->SetItemIndex(0);
  EXPECT_EQ(Rect->Stroke()->Style(), pnBrushResource);
  EXPECT_EQ(Rect->Stroke()->Resource()->Resource(), Made);
}

// The dialog's own brush starts as grey 0xFF808080. Showing only the solid style hides the other
// tabs, the brush list and resource making, and shows OK.
TEST_F(BrushDesignerTest, TheDialogShowsItsStylesAndKeepsItsOwnBrush) {
  TOwned<TpxBrushDialog> D(Create<TpxBrushDialog>(nullptr));
  EXPECT_EQ(D->Brush()->GetSolidColor(), 0xFF808080u);
  D->SetShowStyles({pnBrushSolid});
  bool Ran = false;
  WhenModal([&] {
    TpxBrushDesign* F = D->Form();
    ASSERT_NE(F, nullptr);
    EXPECT_FALSE(F->tabNone->Visible());
    EXPECT_TRUE(F->tabSolid->Visible());
    EXPECT_FALSE(F->brushList->Visible());
    EXPECT_TRUE(F->btnOK->Visible());
    EXPECT_FALSE(F->makeResLayout->Visible());
    F->textSolidHex->SetText(u"#FF00FF00");
    F->textSolidHexChange(nullptr);
    Ran = true;
    F->btnCancelClick(nullptr);
  });
  // Cancel makes Execute return false, yet the typed colour is already in the brush, and the form
  // is gone afterwards.
  EXPECT_FALSE(D->Execute());
  EXPECT_TRUE(Ran);
  EXPECT_EQ(D->Brush()->GetSolidColor(), 0xFF00FF00u) << "the brush is edited in place, whatever closes it";
  EXPECT_EQ(D->Form(), nullptr);
}

// The edited object going (its form closed under the designer) leaves the designer editing nothing.
TEST_F(BrushDesignerTest, TheEditedObjectGoingLeavesNothingEdited) {
  Design->SetComponent(Rect);
  ASSERT_EQ(Design->Brush(), Rect->Fill());
  // Freeing the rectangle clears the designer's component, its brush and its list.
  Free(Rect);
  EXPECT_EQ(Design->Component(), nullptr);
  EXPECT_EQ(Design->Brush(), nullptr);
  EXPECT_EQ(Design->brushList->GetCount(), 0);
  // With nothing left to edit, the hex handler and a tab change still run; the test has no checks
  // after them and only needs them to complete.
  Design->textSolidHex->SetText(u"#FF0000FF");
  Design->textSolidHexChange(nullptr);
  Design->brushTabControl->SetItemIndex(Design->tabGradient->Index());
}

}  // namespace
