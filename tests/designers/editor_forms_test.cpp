// Every editor's form is read from its embedded layout with the parts its code names, and the particle
// designer's layout, which no form reads, is registered as form data.
#include <string>

#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/style_designer.h"
#include "host/resources.h"
#include "tests/designers/designers_fixture.h"

namespace {

using EditorForms = DesignersTest;

// Creates each editor form from its class info with no owner, and counts the components the layout
// added.
TEST_F(EditorForms, EachFormReadsItsLayout) {
  const TClassInfo* Forms[] = {&TpxBrushDesign::StaticClass(), &TpxBitmapEditor::StaticClass(),
                               &TpxPathDataDesigner::StaticClass(), &TpxStyleDesigner::StaticClass(),
                               &TfrmMaterialDesign::StaticClass()};
  for (const TClassInfo* C : Forms) {
    TOwned<TObject> F;
    // TOwned frees each form at the end of its iteration, so a failed creation of one form does
    // not leak the others.
    ASSERT_NO_THROW(F.reset(C->Create(nullptr))) << C->Name;
    // The static_cast assumes each listed class derives from TComponent; more than three owned
    // components shows the layout was read, not just the empty class built.
    EXPECT_GT(static_cast<TComponent*>(F.get())->ComponentCount(), 3) << C->Name;
  }
  // The particle layout is looked up by class name under the FORMDATA type, as a form would find
  // it.
  const TResourceData Particle = FindResource("TfrmParticleDesign", "FORMDATA");
  ASSERT_TRUE(Particle);
  // The four bytes are read only after ASSERT_TRUE has stopped the test on a missing resource.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Particle.Data), 4), "TPF0");
}

// Every part in a form's list is bound to the form's component of that name; UNBOUND_PARTS names those
// that are not.
#define UNBOUND_PART(Class, Name) \
  if (!Form->Name || Form->Name != Form->FindComponent(#Name)) Unbound += " " #Name;
// Expands to one {name, function} entry: the captureless lambda converts to the plain function
// pointer the Cases table holds, and List calls UNBOUND_PART once per part name.
#define UNBOUND_PARTS(FormClass, List)                   \
  {#FormClass, [] {                                      \
     TOwned<FormClass> Form(Create<FormClass>(nullptr)); \
     std::string Unbound;                                \
     List(UNBOUND_PART) return Unbound;                  \
   }}

TEST_F(EditorForms, EachFormBindsEveryPartOfItsList) {
  const struct {
    const char* Form;
    std::string (*Unbound)();
  } Cases[] = {
      UNBOUND_PARTS(TpxBrushDesign, PICTAVO_BRUSH_DESIGN_PARTS),
      UNBOUND_PARTS(TpxBitmapEditor, PICTAVO_BITMAP_EDITOR_PARTS),
      UNBOUND_PARTS(TpxPathDataDesigner, PICTAVO_PATH_DESIGNER_PARTS),
      UNBOUND_PARTS(TpxStyleDesigner, PICTAVO_STYLE_DESIGNER_PARTS),
      UNBOUND_PARTS(TfrmMaterialDesign, PICTAVO_MATERIAL_DESIGN_PARTS),
  };
  // Expecting an empty string makes a failure print each unbound part's name, space-separated.
  for (const auto& C : Cases) EXPECT_EQ(C.Unbound(), "") << C.Form;
}

// These values come from the embedded layouts, so a changed layout shows up here.
TEST_F(EditorForms, CaptionsAndSizes) {
  TOwned<TpxBrushDesign> B(Create<TpxBrushDesign>(nullptr));
  EXPECT_EQ(B->Caption(), "Brush Designer");
  EXPECT_EQ(B->BorderStyle(), bsNone);
  TOwned<TpxBitmapEditor> E(Create<TpxBitmapEditor>(nullptr));
  EXPECT_EQ(E->Caption(), "Bitmap Editor");
  EXPECT_EQ(E->Width(), 600);
  TOwned<TpxPathDataDesigner> P(Create<TpxPathDataDesigner>(nullptr));
  EXPECT_EQ(P->Caption(), "Path Designer");
  TOwned<TpxStyleDesigner> S(Create<TpxStyleDesigner>(nullptr));
  EXPECT_EQ(S->Caption(), "Plenvo Style Designer");
  EXPECT_EQ(S->SaveDialog1->DefaultExt(), "pxstyle");
  EXPECT_EQ(S->OpenDialog1->Filter(), "Plenvo style|*.pxstyle");
  EXPECT_FALSE(S->pnBrushDialog1->ShowBrushList());
  EXPECT_FALSE(S->pnBrushDialog1->ShowStyles().Contains(pnBrushResource));
  TOwned<TfrmMaterialDesign> M(Create<TfrmMaterialDesign>(nullptr));
  EXPECT_EQ(M->Caption(), "Material Designer");
  EXPECT_EQ(M->Cube1->Material()->GetDiffuse(), "#FF6839E4");
}

}  // namespace
