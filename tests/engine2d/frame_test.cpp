// TpxFrame: a frame borrows the root of another scene; a second frame on the same scene makes its own
// instance of the scene's form at its first paint, and gives everything back when it goes.
#include "engine2d/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine2d/engine2d_module.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/resources.h"
#include "host/streaming.h"
#include "host/streams.h"

namespace {

// A form whose resource holds a scene with one root object.
class TPanelForm : public TForm {
  DECLARE_CLASS(TPanelForm, TForm)
 public:
  using TForm::TForm;
};

void RegisterPanelForm() {
  static std::unique_ptr<TMemoryStream> Bin;
  if (Bin) return;
  const std::string Text =
      "object PanelForm: TPanelForm\n"
      "  object Scene1: TpxScene\n"
      "    object PanelRoot: TpxVisualObject\n"
      "    end\n"
      "  end\n"
      "end\n";
  TMemoryStream In;
  In.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  In.SetPosition(0);
  Bin = std::make_unique<TMemoryStream>();
  ObjectTextToBinary(In, *Bin);
  RegisterResource("TPanelForm", "FORMDATA", Bin->Memory(), static_cast<size_t>(Bin->Size()));
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModule(Engine2DModule);
    RegisterClasses<TPanelForm, TpxScene, TpxVisualObject>();
    RegisterPanelForm();
    Panel = CreateForm(TPanelForm::StaticClass());
    Source = static_cast<TpxScene*>(Panel->FindComponent("Scene1"));
    Host = TCustomForm::CreateNew<TForm>(nullptr);
    HostScene = Create<TpxScene>(Host);
    HostScene->SetParent(Host);
  }
  void TearDown() override {
    Free(Host);
    Free(Panel);
  }
  TpxFrame* AddFrame() {
    auto* F = Create<TpxFrame>(Host);
    HostScene->AddObject(F);
    return F;
  }

  TCustomForm* Panel = nullptr;
  TpxScene* Source = nullptr;
  TForm* Host = nullptr;
  TpxScene* HostScene = nullptr;
};

TEST_F(Frames, AFrameBorrowsTheRootAndGivesItBack) {
  ASSERT_NE(Source, nullptr);
  TpxObject* Root = Source->GetRoot();
  ASSERT_NE(Root, nullptr);
  TpxFrame* F = AddFrame();
  F->SetSceneObject(HostScene);
  EXPECT_EQ(F->SceneObject(), nullptr) << "a frame never shows the scene it lives in";
  F->SetSceneObject(Source);
  EXPECT_EQ(F->GetChild(0), Root);
  EXPECT_EQ(Source->GetRoot(), nullptr);
  EXPECT_EQ(Source->Frame(), F);
  EXPECT_EQ(Root->AsVisualObject()->Align(), vaClient);
  EXPECT_EQ(Root->Scene(), HostScene);
  Free(F);
  EXPECT_EQ(Source->GetRoot(), Root);
  EXPECT_EQ(Source->Frame(), nullptr);
  EXPECT_EQ(Root->Scene(), Source);
}

TEST_F(Frames, ASecondFrameMakesItsOwnInstanceOfTheFormAtItsFirstPaint) {
  TpxFrame* First = AddFrame();
  First->SetSceneObject(Source);
  TpxFrame* Second = AddFrame();
  Second->SetSceneObject(Source);
  EXPECT_TRUE(Second->NeedSceneInstance());
  EXPECT_EQ(Second->GetChildrenCount(), 0);
  const int Forms = Screen->FormCount();
  Second->Paint();
  ASSERT_EQ(Screen->FormCount(), Forms + 1);
  ASSERT_NE(Second->SceneObject(), nullptr);
  EXPECT_NE(Second->SceneObject(), Source);
  EXPECT_EQ(Second->GetChildrenCount(), 1);
  EXPECT_EQ(Second->GetChild(0)->Name(), "PanelRoot");
  Free(Second);
  EXPECT_EQ(Screen->FormCount(), Forms) << "the instance goes with the frame";
  EXPECT_EQ(First->GetChildrenCount(), 1);
}

TEST_F(Frames, AFreedSceneTakesItsRootBackFromTheFrame) {
  TpxFrame* F = AddFrame();
  F->SetSceneObject(Source);
  FreeAndNil(Panel);
  EXPECT_EQ(F->SceneObject(), nullptr);
  EXPECT_EQ(F->GetChildrenCount(), 0);
}

}  // namespace
