// TpxFrame: a frame borrows the root of another scene; a second frame on the same scene makes its own
// instance of the scene's form at its first paint, and gives everything back when it goes.
#include "engine2d/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/engine2d_module.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/resources.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "tests/reference_scenes.h"

namespace {

// A form whose resource holds a scene with one root object.
class TPanelForm : public TForm {
  DECLARE_CLASS(TPanelForm, TForm)
 public:
  using TForm::TForm;
};

// Registers Text, a form's component text, as the form data of its class.
void RegisterFormText(const char* Class, const std::string& Text) {
  static std::vector<std::unique_ptr<TMemoryStream>> Kept;
  TMemoryStream In;
  In.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  In.SetPosition(0);
  Kept.push_back(std::make_unique<TMemoryStream>());
  ObjectTextToBinary(In, *Kept.back());
  RegisterResource(Class, "FORMDATA", Kept.back()->Memory(), static_cast<size_t>(Kept.back()->Size()));
}

void RegisterForms() {
  static bool Done = false;
  if (std::exchange(Done, true)) return;
  RegisterFormText("TPanelForm",
                   "object PanelForm: TPanelForm\n"
                   "  object Scene1: TpxScene\n"
                   "    object PanelRoot: TpxVisualObject\n"
                   "    end\n"
                   "  end\n"
                   "end\n");
  RegisterFormText("TLoopForm",
                   reference_scenes::FramesShowingEachOther("TLoopForm", "TpxScene", "TpxVisualObject", "TpxFrame"));
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModule(Engine2DModule);
    RegisterClasses<TPanelForm, reference_scenes::TLoopForm, TpxScene, TpxVisualObject, TpxFrame>();
    RegisterForms();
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

// The third frame stands inside the root that the first frame shows, and shows that root's scene: drawn,
// it would show the scene inside itself, in a new instance of the form made for it. It draws nothing
// of it and makes no instance, at every paint.
TEST_F(Frames, AFrameInsideTheSceneItShowsDrawsNothingOfIt) {
  auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
  ASSERT_NE(Loop, nullptr);
  reference_scenes::TLoopForm::Made = 0;
  TOwned<TCustomForm> Shown(CreateForm(reference_scenes::TLoopForm::StaticClass()));
  auto* Third = As<TpxFrame>(Shown->FindComponent("Frame3"));
  ASSERT_NE(Third, nullptr);
  ASSERT_TRUE(Third->NeedSceneInstance());
  TpxFrame* F = AddFrame();
  F->SetBounds(0, 0, 100, 100);
  F->SetSceneObject(As<TpxCustomScene>(Shown->FindComponent("Scene1")));
  Host->SetBounds(0, 0, 200, 150);
  HostScene->SetAlign(alClient);
  Host->Show();
  for (int Paint = 1; Paint <= 2; ++Paint) {
    SCOPED_TRACE(Paint);
    Loop->ClearShownExceptions();
    HostScene->Invalidate();
    while (Loop->ProcessMessages()) {
    }
    EXPECT_TRUE(Loop->ShownExceptions().empty());
    EXPECT_EQ(reference_scenes::TLoopForm::Made, 1);
    EXPECT_TRUE(Third->NeedSceneInstance());
    EXPECT_EQ(Third->GetChildrenCount(), 0);
    EXPECT_EQ(As<TpxFrame>(Shown->FindComponent("Frame2"))->GetChildrenCount(), 1) << "the others show theirs";
  }
}

TEST_F(Frames, AFreedSceneTakesItsRootBackFromTheFrame) {
  TpxFrame* F = AddFrame();
  F->SetSceneObject(Source);
  FreeAndNil(Panel);
  EXPECT_EQ(F->SceneObject(), nullptr);
  EXPECT_EQ(F->GetChildrenCount(), 0);
}

}  // namespace
