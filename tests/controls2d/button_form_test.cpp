// Buttons and the form that hosts their scene: a modal result ends the modal form after OnClick, and a
// close button closes its form (or only clicks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"

namespace {

class ButtonForm : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModule(Engine2DModule);
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(0, 0, 200, 100);
    Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
  }
  void TearDown() override { Free(Form); }
  // Presses at (X, Y) and releases at (RX, RY), in scene coordinates, through the scene window.
  void Click(int X, int Y, int RX, int RY) {
    Scene->WMMouseMove({}, X, Y);
    Scene->WMMouseDown(mbLeft, {ssLeft}, X, Y);
    Scene->WMMouseMove({ssLeft}, RX, RY);
    Scene->WMMouseUp(mbLeft, {}, RX, RY);
  }

  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
};

TEST_F(ButtonForm, AModalResultEndsTheModalFormAfterOnClick) {
  auto* B = Create<TpxButton>(Form);
  B->SetBounds(10, 10, 80, 22);
  B->SetModalResult(2);
  Scene->AddObject(B);
  std::vector<std::string> Order;
  B->OnClick = [&](TObject*) { Order.push_back("click, result " + std::to_string(Form->ModalResult())); };
  Form->OnClose = [&](TObject*, TCloseAction&) { Order.push_back("close"); };
  EventLoop().Post([&] { Click(20, 20, 20, 20); });
  EXPECT_EQ(Form->ShowModal(), 2);
  EXPECT_EQ(Order, (std::vector<std::string>{"click, result 0", "close"}));
  EXPECT_FALSE(Form->Visible());
}

TEST_F(ButtonForm, ACloseButtonClosesItsFormWhenAsked) {
  for (bool CloseForm : {true, false}) {
    auto* C = Create<TpxCloseButton>(Form);
    C->SetBounds(170, 5, 20, 20);
    C->SetCloseForm(CloseForm);
    Scene->AddObject(C);
    int Clicks = 0;
    C->OnClick = [&](TObject*) { ++Clicks; };
    Form->Show();
    Click(175, 10, 180, 12);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Form->Visible(), !CloseForm);
    Free(C);
  }
}

}  // namespace
