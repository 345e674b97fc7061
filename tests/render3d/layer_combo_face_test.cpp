// A combo box on a GUI object layer of a headless 3D scene window, dropped down: the layer repaints the
// box's face where it stands in the layer's buffer, so that the window shows what a whole repaint of the
// layer shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "engine2d/animation.h"
#include "host/headless/headless_widgets.h"
#include "tests/handler_free_world.h"

namespace {

// The world's form with a 3D scene window of 700 x 520 and, in a dummy as the object layer tests stand
// theirs, a GUI layer docked left, 400 wide, whose buffer pixels are the window's.
class LayerComboFace : public HandlerFreeTest {
 protected:
  void SetUp() override {
    HandlerFreeTest::SetUp();
    W.Form = TCustomForm::CreateNew<TForm>(nullptr);
    W.Form->SetBounds(0, 0, 700, 520);
    TolScene* S = SceneWindow3D(W.Form);
    S->Camera()->Position()->SetPoint(MakePoint3D(0, -10, 0));
    auto* World = Create<TolDummy>(W.Form);
    S->AddObject(World);
    Layer = Create<TolGUIObjectLayer>(W.Form);
    Layer->SetParent(World);
    Layer->SetWidth(400);
    Layer->SetLayerAlign(olLayerLeft);
    W.Window = S;
  }
  // Runs what is queued, the clock moving on while an animation or a timer waits.
  void Rest() {
    for (int I = 0; I < 500; ++I) {
      Settle();
      if ((!AniThread() || !AniThread()->Enabled()) && Loop->TimerCount() == 0) return;
      Loop->Advance(20);
    }
    ADD_FAILURE() << "the scene never came to rest";
  }
  std::vector<uint32_t> Shown() const { return static_cast<THeadlessWindow*>(W.Window->Handle())->Pixels; }
  // The pixels of the window that differ from what it shows once the layer repainted all of itself.
  int OffAWholeRepaint() {
    const std::vector<uint32_t> Before = Shown();
    Layer->AddUpdateRect(TpxRect{0, 0, 65535, 65535});
    Rest();
    const std::vector<uint32_t> Whole = Shown();
    int N = 0;
    for (size_t I = 0; I < Before.size(); ++I) N += Before[I] != Whole[I];
    return N;
  }

  TolGUIObjectLayer* Layer = nullptr;
};

TEST_F(LayerComboFace, ADroppedDownBoxsFaceShowsWhatAWholeRepaintShows) {
  auto* Root = Create<TpxBackground>(W.Form);
  Layer->AddObject(Root);
  auto* C = Create<TpxStringComboBox>(W.Form);
  C->SetBounds(90, 90, 180, 26);
  C->SetParent(Root);
  for (const char16_t* L : {u"Tree", u"Street Lamp", u"Bench", u"Fountain"}) C->Items()->Add(L);
  W.Form->Show();
  Rest();
  C->SetItemIndex(1);
  Rest();

  const std::vector<uint32_t> Closed = Shown();
  C->DropDown();
  Rest();
  ASSERT_TRUE(C->Popup()->IsOpen());
  EXPECT_NE(Shown(), Closed) << "the open list lays the item out anew";
  EXPECT_EQ(OffAWholeRepaint(), 0);
  uint16_t Key = 40;
  char16_t Ch = 0;
  C->ListBox()->KeyDown(Key, Ch, {});
  Rest();
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_EQ(OffAWholeRepaint(), 0);
  C->DropDown();
  Rest();
}

}  // namespace
