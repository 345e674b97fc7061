#include "widgets3d/frame3d.h"

#include "host/application.h"
#include "scene3d/canvas3d.h"
#include "scene3d/scene3d.h"

void TolFrame::Publish(TPublisher<TolFrame>& c) {
  c.Component("SceneObject", &TolFrame::SceneObject, &TolFrame::SetSceneObject);
}

void TolFrame::SetSceneObject(TolScene* Value) {
  if (Designing()) {
    FSceneObject = Value;
    Repaint();
    return;
  }
  if (Value == FSceneObject || (Value && Value == dynamic_cast<TolScene*>(Scene()))) return;
  Release();
  FSceneObject = Value;
  FDeferredAttach = false;
  if (!Value) return;
  if (Value->FrameObject && Value->FrameObject.Get() != this) {
    FDeferredAttach = true;
    Repaint();
    return;
  }
  Attach();
}

void TolFrame::Attach() {
  TolVisualObject* Root = FSceneObject ? FSceneObject->GetRoot() : nullptr;
  if (!Root) return;
  FSceneObject->FrameObject = this;
  AddObject(Root);
  Root->UpdateScene();
  // The frame's own canvas when it has one, else its scene's: never a pointer to a window canvas
  // that the other scene may free.
  Root->SetCanvas(Canvas());
  Root->RecalcAbsoluteMatrix();
  if (Scene() && !Scene()->DesignTime() && !Scene()->InvisibleAtRuntime()) Root->BuildBodies();
  FBorrowed = Root;
  Repaint();
}

void TolFrame::Release() {
  TolScene* S = FSceneObject;
  TolVisualObject* Root = FBorrowed;
  FSceneObject = nullptr;
  FBorrowed = nullptr;
  FDeferredAttach = false;
  if (!S) return;
  if (S->FrameObject.Get() == this) S->FrameObject = nullptr;
  if (Root && Root->Parent() == this) {
    Root->DestroyBody();
    S->AddObject(Root);
    Root->SetCanvas(nullptr);
    Root->RecalcAbsoluteMatrix();
  }
  // Freeing the form frees the scene too: nothing of it is touched afterwards.
  if (TComponent* Form = S->FrameForm) {
    S->FrameForm = nullptr;
    Free(Form);
  }
}

void TolFrame::BeforeDestruction() {
  if (!Designing()) Release();
  inherited::BeforeDestruction();
}

void TolFrame::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): skips TolObject's on purpose: the borrowed root is not streamed
  TComponent::GetChildren(Proc, Root);
}

void TolFrame::Render() {
  TolCanvas* C = GetCanvas();
  // A frame whose drawing the frame's budget refuses makes no instance to draw: it waits on.
  if (FDeferredAttach && !Designing() && (!C || C->DrawBudget().Admits(FSceneObject.Get(), TDrawn::Borrowed))) {
    FDeferredAttach = false;
    if (FSceneObject && FSceneObject->FrameObject && FSceneObject->FrameObject.Get() != this) {
      // Another frame shows the scene: this one shows the same scene of a new instance of its form.
      TComponent* Form = nullptr;
      TolScene* Copy = nullptr;
      try {
        if (TComponent* Holder = FSceneObject->Owner())
          Form = dynamic_cast<TComponent*>(Holder->ClassType().Create(Application));
      } catch (...) {
        Form = nullptr;
      }
      if (Form) Copy = As<TolScene>(Form->FindComponent(FSceneObject->Name()));
      FSceneObject = Copy;
      if (Copy) {
        Copy->FrameForm = Form;
      } else if (Form) {
        Free(Form);
      }
    }
    Attach();
  }
  inherited::Render();
}

void TolFrame::RenderChildren() {
  TolCanvas* C = GetCanvas();
  if (!C || !FBorrowed || FBorrowed->Parent() != this) return inherited::RenderChildren();
  if (const TReferenceDraw Draw(C->DrawBudget(), FSceneObject.Get(), TDrawn::Borrowed); Draw)
    inherited::RenderChildren();
}
