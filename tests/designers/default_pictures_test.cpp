// The budgets of references that draw other objects and of fonts change nothing a user sees of the
// defaults: every template of the default 2D style, the designers' forms and the program's window draw the
// same with each budget and with it lifted. Here, as this test program links every library.
#include <gtest/gtest.h>

#include <vector>

#include "converter/window/converter_module.h"
#include "engine2d/canvas_gdiplus.h"
#include "platform/gdiplus/text.h"
#include "render3d/canvas_directx.h"
#include "tests/default_pictures.h"
#include "tests/designers/designers_fixture.h"
#include "tests/scope_guards.h"

namespace {

constexpr TDrawLimits Lifted{1 << 20, 1 << 30, 1 << 30};

class TLiftedCanvas2D : public TpxCanvasGdiPlus {
  DECLARE_CLASS(TLiftedCanvas2D, TpxCanvasGdiPlus)
 public:
  using TpxCanvasGdiPlus::TpxCanvasGdiPlus;
  void AfterConstruction() override {
    TpxCanvasGdiPlus::AfterConstruction();
    DrawBudget().SetLimits(Lifted);
  }
};

class TLiftedCanvas3D : public TolDirectXCanvas {
  DECLARE_CLASS(TLiftedCanvas3D, TolDirectXCanvas)
 public:
  using TolDirectXCanvas::TolDirectXCanvas;
  void AfterConstruction() override {
    TolDirectXCanvas::AfterConstruction();
    DrawBudget().SetLimits(Lifted);
  }
};

class DefaultPictures : public DesignersTest {
 protected:
  static void SetUpTestSuite() {
    DesignersTest::SetUpTestSuite();
    StartModule(ConverterModule);
  }
  static std::vector<default_pictures::TPicture> Draw() {
    auto& Loop = dynamic_cast<THeadlessEventLoop&>(*GetEventLoopBackend());
    std::vector<default_pictures::TPicture> All = default_pictures::StylePictures(Loop);
    for (auto& P : default_pictures::DesignerPictures(Loop)) All.push_back(std::move(P));
    for (auto& P : default_pictures::MainWindowPictures(Loop)) All.push_back(std::move(P));
    return All;
  }
};

TEST_F(DefaultPictures, AreTheSameWithTheBudgetOfReferencesLifted) {
  const std::vector<default_pictures::TPicture> Within = Draw();
  std::vector<default_pictures::TPicture> Unbounded;
  {
    const TScopedGlobal<const TpxCanvasClass*> Class2D{DefaultCanvasClass, CanvasClassOf<TLiftedCanvas2D>()};
    const TScopedGlobal<const TolCanvasClass*> Class3D{DefaultCanvasClass3D, CanvasClassOf3D<TLiftedCanvas3D>()};
    Unbounded = Draw();
  }
  ASSERT_EQ(Within.size(), Unbounded.size());
  for (size_t I = 0; I < Within.size(); ++I) {
    EXPECT_EQ(Within[I].What, Unbounded[I].What);
    EXPECT_FALSE(Within[I].Pixels.empty()) << Within[I].What;
    EXPECT_TRUE(Within[I].Pixels == Unbounded[I].Pixels) << Within[I].What;
  }
}

// The font budget changes nothing of them either, nor does any text of theirs stand in: they draw the same
// with the budget lifted, and at their first paints.
TEST_F(DefaultPictures, AreTheSameWithTheFontBudgetLifted) {
  const uint64_t StandIns = GpTextStandIns();
  const std::vector<default_pictures::TPicture> Within = Draw();
  EXPECT_EQ(GpTextStandIns(), StandIns);
  std::vector<default_pictures::TPicture> Unbounded;
  {
    const size_t Budget = GpSetFontMapBudget(GpFontBudgetLifted);
    Unbounded = Draw();
    GpSetFontMapBudget(Budget);
  }
  ASSERT_EQ(Within.size(), Unbounded.size());
  for (size_t I = 0; I < Within.size(); ++I) EXPECT_TRUE(Within[I].Pixels == Unbounded[I].Pixels) << Within[I].What;
}

}  // namespace
