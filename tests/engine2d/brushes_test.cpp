/*
 * Checks the value objects that describe fonts, gradients and brushes: which published properties
 * each writes as component text, when its OnChanged callback fires, how Assign copies from another
 * object, and how a gradient blends its colours. Each test builds its object with Make, then
 * drives setters and reads back state. Written lists the properties that would be written, and
 * CountChanges hooks OnChanged to a counter, so the tests compare name lists and call counts
 * rather than inner fields. Brushes are followed through their parts (gradient, bitmap, resource,
 * visual) and through resource brush objects that may name each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/value_types.h"
#include "engine2d/visual_object.h"
#include "host/scoped.h"

namespace {

// Short name for TOwned, used for every object a test makes through Make.
template <class T>
using TPtr = TOwned<T>;

// Forwards its arguments to Create<T> and wraps the result in TPtr, so a test can write
// Make<TpxBrush>(Style, Color) without naming the wrapper.
template <class T, class... A>
TPtr<T> Make(A&&... Args) {
  return TPtr<T>(Create<T>(std::forward<A>(Args)...));
}

// The published properties a component writer would write for Obj: stored and not at their default.
std::vector<std::string> Written(const TObject* Obj) {
  std::vector<std::string> Names;
  // Names come out in the order Props() yields them, so the expected lists in the tests follow
  // that order, not the alphabet: a bitmap brush gives Bitmap before Style, a gradient brush gives
  // Style before Gradient.
  for (const TPropInfo* P : Obj->ClassType().Props())
    if (P->IsStored(Obj) && !P->IsDefaultValue(Obj)) Names.push_back(P->Name);
  return Names;
}

using TNames = std::vector<std::string>;

// Counts the calls of a value object's change callback.
template <class T>
int* CountChanges(T* Obj) {
  // The counter sits in a shared_ptr captured by the lambda, so the raw pointer returned below
  // stays valid only while Obj keeps this callback.
  auto Count = std::make_shared<int>(0);
  Obj->OnChanged = [Count](TObject*) { ++*Count; };
  return Count.get();  // kept alive by the callback
}

// ---------------------------------------------------------------------------------------------
// Fonts

TEST(TpxFont, DefaultsAreNotWrittenExceptTheStyle) {
  // A new font starts as Tahoma, size 11, regular; of these only Style is written even at its
  // default.
  auto F = Make<TpxFont>();
  EXPECT_EQ(F->Family(), "Tahoma");
  EXPECT_EQ(F->Size(), 11);
  EXPECT_EQ(F->Style(), pnFontRegular);
  EXPECT_EQ(Written(F.get()), TNames{"Style"});

  F->SetFamily("tahoma");  // compared with regard to case
  F->SetSize(12);
  EXPECT_EQ(Written(F.get()), (TNames{"Family", "Size", "Style"}));
  // Back at 11, Size drops out of the list again: the default test looks at the current value each
  // time, not at whether the setter was ever called.
  F->SetSize(11);
  EXPECT_EQ(Written(F.get()), (TNames{"Family", "Style"}));
}

// Setting a value equal to the current one reports nothing; "TAHOMA" differs from "Tahoma" by
// case, so it counts as one of the three changes together with 11.5 and bold italic.
TEST(TpxFont, SettersReportRealChangesAndAssignReportsOnce) {
  auto F = Make<TpxFont>();
  int* Changes = CountChanges(F.get());
  F->SetFamily("Tahoma");
  F->SetSize(11);
  F->SetStyle(pnFontRegular);
  EXPECT_EQ(*Changes, 0);
  F->SetFamily("TAHOMA");
  F->SetSize(11.5f);
  F->SetStyle(pnFontBoldItalic);
  EXPECT_EQ(*Changes, 3);

  auto G = Make<TpxFont>();
  int* GChanges = CountChanges(G.get());
  // Assign copies family, size and style and fires OnChanged once for the whole copy, not once for
  // each property.
  G->Assign(F.get());
  EXPECT_EQ(G->Family(), "TAHOMA");
  EXPECT_EQ(G->Size(), 11.5f);
  EXPECT_EQ(G->Style(), pnFontBoldItalic);
  EXPECT_EQ(*GChanges, 1);
  G->Assign(F.get());  // nothing changes, still reported
  EXPECT_EQ(*GChanges, 2);
  // A gradient is not a font, so Assign throws EConvertError instead of copying anything.
  EXPECT_THROW(G->Assign(Make<TpxGradient>().get()), EConvertError);
}

// ---------------------------------------------------------------------------------------------
// Gradients

TEST(TpxGradient, StartsLinearFromBlackToWhiteAndStoresOnlyThePartsOfItsStyle) {
  auto G = Make<TpxGradient>();
  ASSERT_EQ(G->Points()->Count(), 2);
  // The two default points: black at offset 0 and white at offset 1. IntColor gives a point's
  // colour as a number and Color gives it as "#AARRGGBB" text.
  EXPECT_EQ(G->Points()->GetPoint(0)->IntColor(), 0xFF000000u);
  EXPECT_EQ(G->Points()->GetPoint(0)->Offset(), 0);
  EXPECT_EQ(G->Points()->GetPoint(1)->Color(), "#FFFFFFFF");
  EXPECT_EQ(G->Points()->GetPoint(1)->Offset(), 1);
  EXPECT_EQ(G->StartPosition()->GetPoint(), (TpxPoint{0, 0}));
  EXPECT_EQ(G->StopPosition()->GetPoint(), (TpxPoint{0, 1}));
  EXPECT_EQ(G->Style(), pnLinearGradient);
  // A linear gradient writes its two positions; once it is radial it writes RadialTransform
  // instead and drops the positions.
  EXPECT_EQ(Written(G.get()), (TNames{"Points", "Style", "StartPosition", "StopPosition"}));
  G->SetStyle(pnRadialGradient);
  EXPECT_EQ(Written(G.get()), (TNames{"Points", "Style", "RadialTransform"}));
  // A point writes its colour always and its offset when not 0.
  EXPECT_EQ(Written(G->Points()->GetPoint(0)), TNames{"Color"});
  EXPECT_EQ(Written(G->Points()->GetPoint(1)), (TNames{"Color", "Offset"}));
}

TEST(TpxGradient, PositionsTransformAndStyleReportChangesButPointsDoNot) {
  // Point changes, including the gradient's own SetColor, raise no OnChanged on the gradient; only
  // the positions, the radial transform and a real style change do.
  auto G = Make<TpxGradient>();
  int* Changes = CountChanges(G.get());
  G->Points()->GetPoint(0)->SetColor("#FFFF0000");
  // The gradient's SetColor lands on the first point and replaces the red just set there.
  G->SetColor("#FF00FF00");
  G->Points()->GetPoint(1)->SetOffset(0.5f);
  // The gradient is already linear, so this call reports nothing.
  G->SetStyle(pnLinearGradient);
  EXPECT_EQ(*Changes, 0);
  EXPECT_EQ(G->Points()->GetPoint(0)->IntColor(), 0xFF00FF00u);

  G->StopPosition()->SetX(0.5f);
  G->StartPosition()->SetY(0.25f);
  G->RadialTransform()->Position()->SetX(3);
  G->SetStyle(pnRadialGradient);
  // Three part changes plus one real style change give the count of 4.
  EXPECT_EQ(*Changes, 4);
}

TEST(TpxGradient, InterpolateColorFindsTheSegmentOfTheOffset) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<float, TpxColor>> Points;
    float Offset;
    TpxColor Expected;
  };
  const TpxColor Black = 0xFF000000, White = 0xFFFFFFFF, Red = 0xFFFF0000, Blue = 0xFF0000FF;
  // Worked cases. Black to white at 0.5 gives 127.5 per channel, truncated to 0x7F. In the
  // three-point case 0.75 lies in the segment from 0.5 to 1, halfway from red to blue, so red and
  // blue each end near half (0x80 and 0x7F). A single point forms no segment, so the result is 0.
  const TCase Cases[] = {
      {"middle, truncated per channel", {{0, Black}, {1, White}}, 0.5f, 0xFF7F7F7F},
      {"zero-length segment gives its first colour", {{0.5f, Red}, {0.5f, Blue}}, 0.5f, Red},
      {"after the last point", {{0.5f, Red}, {0.5f, Blue}}, 0.7f, Blue},
      {"before the first point", {{0.2f, Red}, {1, Blue}}, 0.1f, Red},
      {"negative clamps to 0", {{0, Red}, {1, Blue}}, -3, Red},
      {"not a number clamps to 0", {{0, Red}, {1, Blue}}, NAN, Red},
      {"above 1 clamps to 1", {{0, Red}, {1, Blue}}, 7, Blue},
      {"the last segment that starts at or before the offset", {{0, Black}, {0.5f, Red}, {1, Blue}}, 0.75f, 0xFF80007F},
      {"one point", {{0, Red}}, 0.5f, 0},
  };
  for (const TCase& T : Cases) {
    auto G = Make<TpxGradient>();
    // Clear drops the two default points so that each case holds only its own list.
    G->Points()->Clear();
    for (auto [Offset, Color] : T.Points) {
      // Add returns the collection's base item type, hence the cast to TpxGradientPoint.
      auto* P = static_cast<TpxGradientPoint*>(G->Points()->Add());
      P->SetOffset(Offset);
      P->SetIntColor(Color);
    }
    EXPECT_EQ(G->InterpolateColor(T.Offset), T.Expected) << T.Name;
  }
}

TEST(TpxGradient, AssignCopiesThePartsOfTheSourceStyleAndReportsOnce) {
  auto Src = Make<TpxGradient>();
  // The source changes a part of each style: a linear stop position and a radial scale, plus the
  // colour of one point.
  Src->StopPosition()->SetPoint(TpxPoint{1, 1});
  Src->RadialTransform()->Scale()->SetPoint(TpxPoint{2, 2});
  Src->Points()->GetPoint(1)->SetIntColor(0xFF0000FF);

  auto Linear = Make<TpxGradient>();
  int* Changes = CountChanges(Linear.get());
  Linear->Assign(Src.get());
  EXPECT_EQ(*Changes, 1);
  EXPECT_EQ(Linear->StopPosition()->GetPoint(), (TpxPoint{1, 1}));
  // The source is linear, so its changed radial scale is not copied and stays at 1,1; the points
  // are copied in both cases.
  EXPECT_EQ(Linear->RadialTransform()->Scale()->GetPoint(), (TpxPoint{1, 1}));
  EXPECT_EQ(Linear->Points()->GetPoint(1)->IntColor(), 0xFF0000FFu);

  Src->SetStyle(pnRadialGradient);
  auto Radial = Make<TpxGradient>();
  Changes = CountChanges(Radial.get());
  Radial->Assign(Src.get());
  EXPECT_EQ(*Changes, 1);
  EXPECT_EQ(Radial->Style(), pnRadialGradient);
  EXPECT_EQ(Radial->RadialTransform()->Scale()->GetPoint(), (TpxPoint{2, 2}));
  // With a radial source the roles swap: the scale is copied and the stop position keeps its
  // default 0,1 instead of taking the source's 1,1.
  EXPECT_EQ(Radial->StopPosition()->GetPoint(), (TpxPoint{0, 1}));
}

// ---------------------------------------------------------------------------------------------
// Brushes

TEST(TpxBrush, WritesOnlyWhatDiffersFromItsDefaultsAndThePartOfItsStyle) {
  // The brush is made with solid as its default style and white as its default colour.
  auto B = Make<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF));
  // Style and colour both equal the defaults given to the constructor, so nothing is written.
  EXPECT_EQ(Written(B.get()), TNames{});
  B->SetSolidColor(0xFF102030);
  EXPECT_EQ(Written(B.get()), TNames{"Color"});

  struct TCase {
    TpxBrushStyle Style;
    TNames Names;
  };
  // Each style other than the default writes Style and the one part that style uses, in property
  // order.
  const TCase Cases[] = {
      {pnBrushNone, {"Style"}},
      {pnBrushGradient, {"Style", "Gradient"}},
      {pnBrushBitmap, {"Bitmap", "Style"}},
      {pnBrushResource, {"Style", "Resource"}},
      {pnBrushVisual, {"Style", "Visual"}},
  };
  for (const TCase& T : Cases) {
    B->SetStyle(T.Style);
    EXPECT_EQ(Written(B.get()), T.Names) << T.Style;  // the colour only with a solid style
  }
  // A brush whose default is none writes the solid style.
  auto N = Make<TpxBrush>(pnBrushNone, TpxColor(0));
  N->SetStyle(pnBrushSolid);
  EXPECT_EQ(Written(N.get()), TNames{"Style"});
  // The default colour here is 0, so opaque black counts as changed and is written with the style.
  N->SetSolidColor(0xFF000000);
  EXPECT_EQ(Written(N.get()), (TNames{"Color", "Style"}));
}

TEST(TpxBrush, ColorTextSetsTheSolidColourAndAGradientsFirstPoint) {
  auto B = Make<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF));
  int* Changes = CountChanges(B.get());
  // On a solid brush the text sets only the solid colour; the gradient's first point keeps its
  // default black.
  B->SetColor("#FF0000FF");
  EXPECT_EQ(B->GetSolidColor(), 0xFF0000FFu);
  EXPECT_EQ(B->GetColor(), "#FF0000FF");
  EXPECT_EQ(B->Gradient()->Points()->GetPoint(0)->IntColor(), 0xFF000000u);  // not a gradient brush
  EXPECT_EQ(*Changes, 1);
  // The same text again changes nothing and reports nothing.
  B->SetColor("#FF0000FF");
  EXPECT_EQ(*Changes, 1);

  B->SetStyle(pnBrushGradient);
  // Text with a "$" prefix parses as well as "#"; with a gradient style both the solid colour and
  // the gradient's first point take the parsed value.
  B->SetColor("$FF00FF00");
  EXPECT_EQ(B->GetSolidColor(), 0xFF00FF00u);
  EXPECT_EQ(B->Gradient()->Points()->GetPoint(0)->IntColor(), 0xFF00FF00u);
  // Text that does not parse leaves both colours as they were.
  B->SetColor("not a colour");
  EXPECT_EQ(B->GetSolidColor(), 0xFF00FF00u);
  EXPECT_EQ(B->Gradient()->Points()->GetPoint(0)->IntColor(), 0xFF00FF00u);
}

TEST(TpxBrush, PartsReportThroughTheBrush) {
  auto B = Make<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF));
  auto* Target = Create<TpxVisualObject>(nullptr);
  auto* Res = Create<TpxBrushObject>(nullptr);
  int* Changes = CountChanges(B.get());
  B->SetStyle(pnBrushGradient);
  B->Gradient()->StopPosition()->SetX(1);
  B->Bitmap()->SetWrapMode(pnWrapTileStretch);
  B->Resource()->SetResource(Res);
  B->Visual()->SetVisualObject(Target);
  // Five part changes (style, gradient position, wrap mode, resource, visual object) each raise
  // one OnChanged on the brush.
  EXPECT_EQ(*Changes, 5);
  B->Gradient()->Points()->GetPoint(0)->SetOffset(0.5f);  // points do not report
  B->Bitmap()->Bitmap()->Clear(0xFFFFFFFF);               // nor do pixels
  EXPECT_EQ(*Changes, 5);
  // Freeing the referenced objects clears the brush's references to them, as the null checks below
  // show.
  Free(Target);
  Free(Res);
  EXPECT_EQ(*Changes, 5);  // cut references report nothing
  EXPECT_EQ(B->Visual()->VisualObject(), nullptr);
  EXPECT_EQ(B->Resource()->Resource(), nullptr);
}

TEST(TpxBrush, AssignCopiesDefaultsTheResolvedColourAndThePartOfTheStyle) {
  auto Res = TPtr<TpxBrushObject>(Create<TpxBrushObject>(nullptr));
  Res->Brush()->SetSolidColor(0xFF112233);
  auto Src = Make<TpxBrush>(pnBrushNone, TpxColor(0));
  Src->SetStyle(pnBrushResource);
  Src->Resource()->SetResource(Res.get());
  Src->SetSolidColor(0xFFABCDEF);
  // The resource brush in Res is solid 0xFF112233, which differs from the source's own solid
  // colour, so the copied colour text below shows which one Assign took.
  Src->Gradient()->SetStyle(pnRadialGradient);  // not the style's part: not copied

  auto B = Make<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF));
  int* Changes = CountChanges(B.get());
  // Assign also replaces the destination's defaults, so B ends with none and 0 as its defaults,
  // and it reports once.
  B->Assign(Src.get());
  EXPECT_EQ(*Changes, 1);
  EXPECT_EQ(B->DefaultStyle(), pnBrushNone);
  EXPECT_EQ(B->DefaultColor(), 0u);
  EXPECT_EQ(B->Style(), pnBrushResource);
  EXPECT_EQ(B->Resource()->Resource(), Res.get());
  EXPECT_EQ(B->GetColor(), "#FF112233");  // the source's resolved colour
  EXPECT_EQ(B->Gradient()->Style(), pnLinearGradient);

  // A second Assign with the bitmap style copies the bitmap part: its size and its wrap mode.
  Src->SetStyle(pnBrushBitmap);
  Src->Bitmap()->Bitmap()->SetSize(3, 2);
  Src->Bitmap()->SetWrapMode(pnWrapTileOriginal);
  B->Assign(Src.get());
  EXPECT_EQ(*Changes, 2);
  EXPECT_EQ(B->Bitmap()->Bitmap()->Width(), 3);
  EXPECT_EQ(B->Bitmap()->WrapMode(), pnWrapTileOriginal);
}

TEST(TpxBrush, ResourceBrushPaintsWithItsResourcesColourAndSurvivesRings) {
  auto A = TPtr<TpxBrushObject>(Create<TpxBrushObject>(nullptr));
  A->Brush()->SetSolidColor(0xFF112233);
  auto B = Make<TpxBrush>(pnBrushResource, TpxColor(0xFF000000));
  // Without a resource GetSolidColor gives the brush's own colour, here the default black.
  EXPECT_EQ(B->GetSolidColor(), 0xFF000000u);  // no resource yet
  B->Resource()->SetResource(A.get());
  // GetSolidColor follows the resource, while GetColor still gives the brush's own colour as text.
  EXPECT_EQ(B->GetSolidColor(), 0xFF112233u);
  EXPECT_EQ(B->GetColor(), "#FF000000");

  // Two brush objects that name each other, as component text may make them.
  auto C = TPtr<TpxBrushObject>(Create<TpxBrushObject>(nullptr));
  A->Brush()->SetStyle(pnBrushResource);
  A->Brush()->Resource()->SetResource(C.get());
  C->Brush()->SetStyle(pnBrushResource);
  C->Brush()->Resource()->SetResource(A.get());
  // A and C now refer to each other and B reaches them through A; B's lookup must end, and the
  // test accepts either A's earlier colour or white.
  const TpxColor Color = B->GetSolidColor();
  EXPECT_TRUE(Color == 0xFF112233u || Color == 0xFFFFFFFFu);
}

TEST(TpxBrushObject, ResourceNameFollowsTheFirstName) {
  auto O = TPtr<TpxBrushObject>(Create<TpxBrushObject>(nullptr));
  // A new brush object starts with a solid white brush.
  EXPECT_EQ(O->Brush()->Style(), pnBrushSolid);
  EXPECT_EQ(O->Brush()->GetSolidColor(), 0xFFFFFFFFu);
  // The first name set becomes the resource name; the later rename leaves it unchanged.
  O->SetName("grad");
  EXPECT_EQ(O->ResourceName(), "grad");
  O->SetName("other");
  EXPECT_EQ(O->ResourceName(), "grad");
}

TEST(TpxBrushBitmap, StartsWithOnePixelAndStoresOnlyAChangedWrapMode) {
  auto B = Make<TpxBrushBitmap>();
  EXPECT_EQ(B->Bitmap()->Width(), 1);
  EXPECT_EQ(B->Bitmap()->Height(), 1);
  // The bitmap is always written. Wrap mode is written only once it differs from pnWrapTile, and
  // setting pnWrapTile reports no change, showing it is the default.
  EXPECT_EQ(Written(B.get()), TNames{"Bitmap"});
  int* Changes = CountChanges(B.get());
  B->SetWrapMode(pnWrapTile);
  EXPECT_EQ(*Changes, 0);
  B->SetWrapMode(pnWrapTileStretch);
  EXPECT_EQ(*Changes, 1);
  EXPECT_EQ(Written(B.get()), (TNames{"Bitmap", "WrapMode"}));
}

}  // namespace
