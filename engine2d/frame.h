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
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  bool NeedSceneInstance() const { return FNeedSceneInstance; }

 private:
  bool Borrowing() const;
  void GiveBack();
  void Attach();
  void Watch(TpxCustomScene* Value);

  bool FNeedSceneInstance = false;
  TpxCustomScene* FSceneObject = nullptr;
};
