// The material designer: the controls follow a material without writing rounded values back, the
// colour list chooses which colour the colour square edits, a colour typed as text reaches both previews
// and the material, and "Add..." needs a scene.
#include "designers/bitmap_editor.h"
#include "designers/material_designer.h"
#include "host/utf.h"
#include "scene3d/shapes3d.h"
#include "tests/designers/designers_fixture.h"

namespace {

class MaterialDesignerTest : public DesignersTest {
 protected:
  void SetUp() override {
    Cube = Create<TolCube>(nullptr);
    M = Cube->Material();
    M->SetDiffuse("#FF20A040");
    M->SetAmbient("#FF102030");
    M->SetBitmapTileX(1.5f);
    Form = Create<TfrmMaterialDesign>(nullptr);
    Form->SetMaterial(M);
  }
  void TearDown() override {
    Free(Form);
    Free(Cube);
    DesignersTest::TearDown();
  }
  TolCube* Cube = nullptr;
  TolMaterial* M = nullptr;
  TfrmMaterialDesign* Form = nullptr;
};

TEST_F(MaterialDesignerTest, TheTrackShowsTheRoundedTileAndWritesOnlyWhenMoved) {
  EXPECT_EQ(Form->trackTileX->Value(), 2);
  EXPECT_EQ(M->BitmapTileX(), 1.5f) << "showing it wrote nothing back";
  Form->trackTileX->SetValue(3.4f);
  EXPECT_FLOAT_EQ(M->BitmapTileX(), 3.4f);
  EXPECT_FLOAT_EQ(Form->CubeMaterial()->BitmapTileX(), 3.4f);
}

TEST_F(MaterialDesignerTest, AmbientChosenInTheListIsTheColourTheTextSets) {
  EXPECT_EQ(Utf16ToUtf8(Form->textRGBA->GetText()), "#FF20A040") << "Diffuse is chosen at first";
  Form->colorList->SetItemIndex(0);
  EXPECT_EQ(Form->ColorBox1->GetColor(), 0xFF102030u) << "the picker moved to the ambient colour";
  Form->textRGBA->SetText(u"#FF0000FF");
  Form->textRGBAChange(nullptr);
  for (TolMaterial* Each : {M, Form->CylinderMaterial(), Form->CubeMaterial()}) {
    EXPECT_EQ(Each->GetAmbient(), "#FF0000FF");
    EXPECT_EQ(Each->GetDiffuse(), "#FF20A040");
  }
  EXPECT_EQ(Form->numB->Value(), 255);
  EXPECT_EQ(Form->numR->Value(), 0);
}

TEST_F(MaterialDesignerTest, ABitmapNameNotListedKeepsTheSelectionAndAddNeedsAScene) {
  const int Before = Form->popupBitmap->PopupBox()->ItemIndex();
  M->SetBitmap("nowhere");
  Form->SetMaterial(M);
  EXPECT_EQ(Form->popupBitmap->PopupBox()->ItemIndex(), Before);
  Form->btnAddBitmapClick(nullptr);  // no scene: no editor, nothing scripted is asked for
  EXPECT_EQ(OpenBitmapEditor(), nullptr);
}

}  // namespace
