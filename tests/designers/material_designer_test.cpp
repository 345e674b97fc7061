// The material designer: the controls follow a material without writing rounded values back, the
// colour list chooses which colour the colour square edits, a colour typed as text reaches both previews
// and the material, and "Add..." needs a scene; a material or scene freed while the designer is open is
// let go.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "designers/bitmap_editor.h"
#include "designers/material_designer.h"
#include "host/scoped.h"
#include "host/utf.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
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

// Each popup and the light box set their mode in both previews and in the material; showing a material
// sets them to its modes without writing anything back.
TEST_F(MaterialDesignerTest, ThePopupsAndTheLightBoxSetTheModes) {
  struct TCase {
    const char* Name;
    std::function<void(TolMaterial*)> Prepare;  // the material as shown first
    std::function<int()> Shown;                  // the control's index, or 1 for a checked box
    std::function<void()> Choose;                // the user's choice: index 0, or the box cleared
    std::function<int(TolMaterial*)> Mode;       // as an index
  };
  const TCase Cases[] = {
      {"modulation", [](TolMaterial* X) { X->SetBitmapMode(olTexReplace); },
       [&] { return Form->popupModulation->Value(); }, [&] { Form->popupModulation->SetValue(0); },
       [](TolMaterial* X) { return int(X->BitmapMode()); }},
      {"fill", [](TolMaterial* X) { X->SetFillMode(olWireframe); }, [&] { return Form->popupFillMode->Value(); },
       [&] { Form->popupFillMode->SetValue(0); }, [](TolMaterial* X) { return int(X->FillMode()); }},
      {"shade", [](TolMaterial* X) { X->SetShadeMode(olGouraud); }, [&] { return Form->popupShadeMode->Value(); },
       [&] { Form->popupShadeMode->SetValue(0); }, [](TolMaterial* X) { return int(X->ShadeMode()); }},
      {"light", [](TolMaterial* X) { X->SetLighting(true); }, [&] { return int(Form->checkLight->IsChecked()); },
       [&] { Form->checkLight->SetIsChecked(false); }, [](TolMaterial* X) { return int(X->Lighting()); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Prepare(M);
    Form->SetMaterial(M);
    EXPECT_EQ(C.Shown(), 1);
    EXPECT_EQ(C.Mode(M), 1) << "showing it wrote nothing back";
    C.Choose();
    for (TolMaterial* Each : {M, Form->CylinderMaterial(), Form->CubeMaterial()}) EXPECT_EQ(C.Mode(Each), 0);
  }
}

// The bitmap popup lists the bitmap lists' names (no scene given); choosing one names it in both
// previews and the material, and showing a material selects its bitmap's entry.
TEST_F(MaterialDesignerTest, AListedBitmapIsChosenByName) {
  TOwned<TolBitmapList> List(Create<TolBitmapList>(nullptr));
  static_cast<TolBitmapStream*>(List->Bitmaps()->Add())->SetName("Wood");
  static_cast<TolBitmapStream*>(List->Bitmaps()->Add())->SetName("Stone");
  Form->SetMaterial(M);
  TpxPopupBox* Box = Form->popupBitmap->PopupBox();
  ASSERT_EQ(Box->Items()->GetCount(), 3);
  EXPECT_EQ(Box->Items()->Get(0), u"");
  EXPECT_EQ(Box->Items()->Get(2), u"Stone");
  Form->popupBitmap->SetValue(2);
  for (TolMaterial* Each : {M, Form->CylinderMaterial(), Form->CubeMaterial()}) EXPECT_EQ(Each->Bitmap(), "Stone");
  Form->popupBitmap->SetValue(0);
  EXPECT_EQ(M->Bitmap(), "") << "the empty entry takes the bitmap away";
  M->SetBitmap("Wood");
  Form->SetMaterial(M);
  EXPECT_EQ(Form->popupBitmap->Value(), 1);
  Form->SetMaterial(nullptr);
}

// "Add..." with a scene: the picture loaded in the bitmap editor becomes a bitmap object of the scene,
// named after the file, listed among the scene's bitmaps and chosen for the material.
TEST_F(MaterialDesignerTest, AddPutsTheLoadedPictureIntoTheScene) {
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("marble_" + std::to_string(::getpid()) + ".png");
  {
    TOwned<TpxBitmap> P(Create<TpxBitmap>(6, 3));
    P->SaveToFile(File.string());
  }
  TOwned<TForm> Owner(TCustomForm::CreateNew<TForm>(nullptr));
  auto* Scene = Create<TolScene>(Owner.get());
  auto* Root = Create<TolDummy>(Owner.get());
  Scene->AddObject(Root);
  Form->SetDesignScene(Scene);
  WhenModal([&] {
    TpxBitmapEditor* E = OpenBitmapEditor();
    ASSERT_NE(E, nullptr);
    DialogScript().File(File.string());
    E->Button1Click(nullptr);
    E->btnOkClick(nullptr);
  });
  Form->btnAddBitmapClick(nullptr);
  std::filesystem::remove(File);
  ASSERT_EQ(Root->GetChildrenCount(), 1);
  auto* Added = As<TolBitmapObject>(Root->GetChild(0));
  ASSERT_NE(Added, nullptr);
  EXPECT_EQ(Added->Owner(), Owner.get());
  EXPECT_EQ(Added->ResourceName(), File.filename().string());
  EXPECT_EQ(Added->Bitmap()->Width(), 6);
  TpxPopupBox* Box = Form->popupBitmap->PopupBox();
  ASSERT_GE(Box->ItemIndex(), 1);
  EXPECT_EQ(Utf16ToUtf8(Box->Items()->Get(Box->ItemIndex())), Added->ResourceName());
  EXPECT_EQ(M->Bitmap(), Added->ResourceName());
  Form->SetDesignScene(nullptr);
  Form->SetMaterial(nullptr);
}

TEST_F(MaterialDesignerTest, AMaterialAndASceneFreedWhileOpenAreLetGo) {
  auto* Scene = Create<TolScene>(nullptr);
  Form->SetDesignScene(Scene);
  FreeAndNil(Cube);  // the material goes with its cube
  Form->trackTileX->SetValue(4);  // the sanitizer sees any write into the freed material
  EXPECT_EQ(Form->Material(), nullptr);
  EXPECT_FLOAT_EQ(Form->CylinderMaterial()->BitmapTileX(), 4) << "the previews still follow";
  Free(Scene);
  EXPECT_EQ(Form->DesignScene(), nullptr);
  Form->btnAddBitmapClick(nullptr);  // no scene left: no editor, nothing scripted is asked for
  EXPECT_EQ(OpenBitmapEditor(), nullptr);
}

}  // namespace
