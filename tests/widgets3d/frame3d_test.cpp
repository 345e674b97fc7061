// The frame: it borrows another scene's root and gives it back, streams none of it, survives the scene
// going first, and a second frame on the same scene shows the scene of a new instance of its form.
#include <string>

#include "host/application.h"
#include "host/forms.h"
#include "host/resources.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "scene3d/scene3d.h"
#include "host/scoped.h"
#include "scene3d/shapes3d.h"
#include "tests/reference_scenes.h"
#include "tests/scene3d/scene3d_test_util.h"
#include "tests/widgets3d/widget_fixture.h"
#include "widgets3d/frame3d.h"

namespace {

// A form class read from its resource: a scene with one cube.
class TFrameTestForm : public TForm {
  DECLARE_CLASS(TFrameTestForm, TForm)
 public:
  using TForm::TForm;
};

std::string FormData(const std::string& Text);

const std::string& FrameTestFormData() {
  static const std::string Data = FormData(
      "object FrameTestForm: TFrameTestForm\n"
      "  object Scene3: TolScene\n"
      "    object Cube1: TolCube\n"
      "    end\n"
      "  end\n"
      "end\n");
  return Data;
}

std::string FormData(const std::string& Text) {
  TReadOnlyMemoryStream In(Text.data(), int64_t(Text.size()));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  return std::string(reinterpret_cast<const char*>(Out.Memory()), size_t(Out.Size()));
}

class FrameTest : public WidgetTest {
 protected:
  void SetUp() override {
    RegisterClasses<TFrameTestForm, reference_scenes::TLoopForm>();
    const std::string& D = FrameTestFormData();
    RegisterResource("TFrameTestForm", "FORMDATA", reinterpret_cast<const uint8_t*>(D.data()), D.size());
    static const std::string Loop =
        FormData(reference_scenes::FramesShowingEachOther("TLoopForm", "TolScene", "TolDummy", "TolFrame"));
    RegisterResource("TLoopForm", "FORMDATA", reinterpret_cast<const uint8_t*>(Loop.data()), Loop.size());
  }
  TolFrame* Frame() { return Scene.Add(Create<TolFrame>(nullptr)); }
};

TEST_F(FrameTest, AFrameBorrowsTheRootOfAnotherSceneAndGivesItBack) {
  auto* Other = Create<TolScene>(nullptr);
  auto* Root = Create<TolCube>(nullptr);
  Other->AddObject(Root);
  const int Roots = Other->GetRootCount();
  TolFrame* F = Frame();
  F->SetSceneObject(Other);
  EXPECT_EQ(Root->Parent(), F);
  EXPECT_EQ(Root->Scene(), &Scene);
  EXPECT_EQ(F->Borrowed(), Root);
  EXPECT_EQ(Other->FrameObject, F);
  EXPECT_EQ(Other->GetRootCount(), Roots - 1);
  // The borrowed root is not the frame's to write.
  EXPECT_EQ(SaveText(F).find("TolCube"), std::string::npos);

  F->SetSceneObject(nullptr);
  EXPECT_EQ(Root->Parent(), nullptr);
  EXPECT_EQ(Other->GetRoot(), Root);
  EXPECT_EQ(Root->Scene(), Other);
  EXPECT_EQ(Other->FrameObject, nullptr);

  // Freed, the frame gives the root back too.
  F->SetSceneObject(Other);
  Free(F);
  EXPECT_EQ(Other->GetRoot(), Root);
  EXPECT_EQ(Other->FrameObject, nullptr);

  // The scene going first leaves the root with the frame, which frees it with itself.
  F = Frame();
  F->SetSceneObject(Other);
  Free(Other);
  EXPECT_EQ(F->SceneObject(), nullptr);
  EXPECT_EQ(Root->Parent(), F);
}

TEST_F(FrameTest, ASecondFrameShowsTheSceneOfANewInstanceOfTheForm) {
  auto* Form = Create<TFrameTestForm>(nullptr);
  auto* Scene3 = As<TolScene>(Form->FindComponent("Scene3"));
  ASSERT_NE(Scene3, nullptr);
  TolFrame* First = Frame();
  TolFrame* Second = Frame();
  First->SetSceneObject(Scene3);
  Second->SetSceneObject(Scene3);
  EXPECT_EQ(Second->Borrowed(), nullptr);
  Second->Render();  // the deferred attach
  TolScene* Copy = Second->SceneObject();
  ASSERT_NE(Copy, nullptr);
  EXPECT_NE(Copy, Scene3);
  ASSERT_NE(Copy->FrameForm, nullptr);
  EXPECT_NE(Copy->FrameForm, Form);
  EXPECT_TRUE(Copy->FrameForm->Is<TFrameTestForm>());
  ASSERT_NE(Second->Borrowed(), nullptr);
  EXPECT_TRUE(Second->Borrowed()->Is<TolCube>());
  EXPECT_EQ(First->Borrowed(), As<TolCube>(Form->FindComponent("Cube1")));
  // Freeing the frame frees the form it made (the sanitizer run sees nothing left).
  Free(Second);
  Free(First);
  Free(Form);
}

// The third frame stands inside the root that the first frame shows, and shows that root's scene: drawn,
// it would show the scene inside itself, in a new instance of the form made for it. It draws nothing
// of it and makes no instance, at every frame.
TEST_F(FrameTest, AFrameInsideTheSceneItShowsDrawsNothingOfIt) {
  reference_scenes::TLoopForm::Made = 0;
  TOwned<TComponent> Shown(Create<reference_scenes::TLoopForm>(nullptr));
  auto* Third = As<TolFrame>(Shown->FindComponent("Frame3"));
  ASSERT_NE(Third, nullptr);
  ASSERT_EQ(Third->Borrowed(), nullptr);
  auto Canvas = RecordingCanvas();
  Scene.Canvas = Canvas.get();
  Frame()->SetSceneObject(As<TolScene>(Shown->FindComponent("Scene1")));
  for (int F = 1; F <= 2; ++F) {
    SCOPED_TRACE(F);
    Scene.Render();
    EXPECT_EQ(reference_scenes::TLoopForm::Made, 1);
    EXPECT_EQ(Third->Borrowed(), nullptr);
    EXPECT_NE(As<TolFrame>(Shown->FindComponent("Frame2"))->Borrowed(), nullptr) << "the others show theirs";
  }
  Scene.Canvas = nullptr;
}

TEST_F(FrameTest, AFrameCannotShowItsOwnScene) {
  auto* Form = Create<TFrameTestForm>(nullptr);
  auto* Scene3 = As<TolScene>(Form->FindComponent("Scene3"));
  auto* F = Create<TolFrame>(nullptr);
  Scene3->AddObject(F);
  F->SetSceneObject(Scene3);
  EXPECT_EQ(F->SceneObject(), nullptr);
  EXPECT_EQ(F->GetChildrenCount(), 0);
  Free(Form);
}

}  // namespace
