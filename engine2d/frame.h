// TpxFrame: a visual object that shows the root object of another scene, borrowing it as its only
// child. When that root is already shown by another frame, the first paint makes a new instance of the
// scene's form and borrows the root of the instance's scene instead; the instance goes with the frame.
#pragma once

#include "engine2d/visual_object.h"

class TpxCustomScene;

class TpxFrame : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxFrame, TpxVisualObject)
 public:
  explicit TpxFrame(TComponent* AOwner);
  void BeforeDestruction() override;

  TpxCustomScene* SceneObject() const { return FSceneObject; }
  void SetSceneObject(TpxCustomScene* Value);

  // The borrowed root is never written with the frame.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // Makes the instance a second frame on a scene waits for, unless the paint's budget refuses its drawing
  // (core/draw_budget.h): the frame then waits on.
  void Paint() override;
  // The borrowed root, within the paint's budget.
  void PaintChildren() override;
  bool NeedSceneInstance() const { return FNeedSceneInstance; }

 private:
  bool Borrowing() const;
  // Gives the borrowed root back to S, the scene shown, and frees the instance made for the frame.
  void GiveBack(TpxCustomScene* S);
  void Attach();

  bool FNeedSceneInstance = false;
  // A scene that goes takes its root back first.
  TWeakNotify<TpxCustomScene> FSceneObject{[this](TpxCustomScene* Gone) {
    if ((!FScene || !FScene->GetDesignTime()) && GetChildrenCount() > 0) GiveBack(Gone);
  }};
};
