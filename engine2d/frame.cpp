/*
 * SetSceneObject attaches the scene's root as the frame's child at once, or sets
 * FNeedSceneInstance when another frame already holds that scene so that Paint later makes a form
 * instance and attaches its scene's root instead. GiveBack returns a borrowed root to its scene
 * and frees any instance made for this frame. BeforeDestruction and SetSceneObject call GiveBack
 * only while Borrowing, and the weak reference's callback calls it when a scene goes.
 */
#include "engine2d/frame.h"

#include "engine2d/canvas.h"
#include "engine2d/scene.h"
#include "host/forms.h"

void TpxFrame::Publish(TPublisher<TpxFrame>& c) {
  c.Component("SceneObject", &TpxFrame::SceneObject, &TpxFrame::SetSceneObject);
}

TpxFrame::TpxFrame(TComponent* AOwner) : TpxVisualObject(AOwner) {}

void TpxFrame::BeforeDestruction() {
  Destroying();
  if (Borrowing()) GiveBack(FSceneObject);
  FSceneObject = nullptr;
  inherited::BeforeDestruction();
}

bool TpxFrame::Borrowing() const {
  // Attach runs only outside design time, so only then can a child be a borrowed root.
  return (!FScene || !FScene->GetDesignTime()) && FSceneObject && GetChildrenCount() > 0;
}

void TpxFrame::GiveBack(TpxCustomScene* S) {
  S->AddObject(GetChild(0));
  // The scene's frame mark is cleared only when it names this frame, so a scene another frame
  // holds keeps its mark.
  if (S->FFrame == this) S->FFrame = nullptr;
  if (TComponent* Instance = S->FFrameForm) {
    // The instance holds S itself: S goes with it.
    S->FFrameForm = nullptr;
    FSceneObject = nullptr;
    Free(Instance);
  }
}

void TpxFrame::Attach() {
  TpxObject* Root = FSceneObject->GetRoot();
  if (!Root) return;
  FSceneObject->FFrame = this;
  Root->SetParent(this);
  if (TpxVisualObject* V = Root->AsVisualObject()) {
    V->SetAlign(vaClient);
    Realign();
  }
}

void TpxFrame::SetSceneObject(TpxCustomScene* Value) {
  if (Value == FSceneObject) return;
  // A frame may not show the scene it belongs to.
  if (FScene && Value && static_cast<TComponent*>(Value) == FScene->GetComponent()) return;
  const bool Running = !FScene || !FScene->GetDesignTime();
  // The old root goes back before FSceneObject is overwritten.
  if (Borrowing()) GiveBack(FSceneObject);
  FSceneObject = Value;
  if (Running && FSceneObject) {
    // When another frame holds the scene, the instance is made later, by Paint.
    if (FSceneObject->FFrame && FSceneObject->FFrame != this)
      FNeedSceneInstance = true;
    else
      Attach();
  }
  if (!Running) RepaintObject(this);
}

void TpxFrame::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TpxFrame::Paint() {
  if (!FNeedSceneInstance) return;
  // While the budget refuses, FNeedSceneInstance stays set and the next paint tries again.
  if (TpxCanvas* C = GetCanvas(); C && !C->DrawBudget().Admits(FSceneObject.Get(), TDrawn::Borrowed)) return;
  // The flag is cleared before the checks below, so a failed attempt is not retried.
  FNeedSceneInstance = false;
  if ((FScene && FScene->GetDesignTime()) || !FSceneObject) return;
  if (FSceneObject->FFrame && FSceneObject->FFrame != this) {
    TComponent* FormOwner = FSceneObject->Owner();
    TCustomForm* Instance = nullptr;
    // The instance is of the owning form's class; a scene whose owner is no form is dropped.
    if (FormOwner && FormOwner->Is<TCustomForm>()) Instance = CreateForm(FormOwner->ClassType());
    if (!Instance) {
      FSceneObject = nullptr;
      return;
    }
    // The instance's copy of the scene is found by the original's name.
    auto* S = As<TpxCustomScene>(Instance->FindComponent(FSceneObject->Name()));
    if (!S) {
      Free(Instance);
      FSceneObject = nullptr;
      return;
    }
    FSceneObject = S;
    S->FFrameForm = Instance;
  }
  Attach();
}

void TpxFrame::PaintChildren() {
  TpxCanvas* C = GetCanvas();
  // Without a borrowed root the children paint as usual; a borrowed root paints only when the
  // budget admits this drawing of it.
  if (!C || !Borrowing()) return inherited::PaintChildren();
  if (const TReferenceDraw Draw(C->DrawBudget(), FSceneObject.Get(), TDrawn::Borrowed); Draw)
    inherited::PaintChildren();
}
