// TolFrame: a dummy that shows the object tree of another scene window inside its own scene. It
// borrows the other scene's root as its child and gives it back when it lets go of that scene. A
// scene shows in one frame at a time: a second frame on it shows the scene of a new instance of the
// form that holds it.
#pragma once

#include "scene3d/objects3d.h"

class TolScene;

class TolFrame : public TolDummy {
  DECLARE_PUBLISHED(TolFrame, TolDummy)
 public:
  using TolDummy::TolDummy;
  // Gives the borrowed root back, clears the scene's frame reference and frees its extra form.
  void BeforeDestruction() override;
  // The borrowed root stays the other scene's object: no child is streamed.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // Runs a deferred attach first, unless the frame's budget refuses the frame's drawing (core/draw_budget.h):
  // the attach then waits on.
  void Render() override;
  // The borrowed root, within the frame's budget.
  void RenderChildren() override;

  // Not owned; cleared when the scene goes. The frame's own scene or the current value change nothing;
  // while designing the frame only repaints.
  TolScene* SceneObject() const { return FSceneObject; }
  void SetSceneObject(TolScene* Value);
  // The other scene's root while the frame shows it.
  TolVisualObject* Borrowed() const { return FBorrowed; }

 private:
  void Attach();
  void Release();

  // Nothing of a scene that goes is touched: a borrowed root stays here until its owner or this frame
  // frees it.
  TWeakNotify<TolScene> FSceneObject{[this](TolScene*) { FDeferredAttach = false; }};
  bool FDeferredAttach = false;
  TWeak<TolVisualObject> FBorrowed;
};
