// TolObject: the base of every object of a 3D scene tree, and the list of named style objects. Its
// users also get, from the headers of their own, the 3D class registry (scene3d/class_registry3d.h),
// 3D trees as component text (scene3d/object_text3d.h) and the 3D scene module
// (scene3d/scene3d_module.h).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "core/layout.h"
#include "core/tree_lists.h"
#include "core/tree_node.h"
#include "host/component.h"
#include "host/streams.h"
#include "scene3d/class_registry3d.h"
#include "scene3d/object_text3d.h"
#include "scene3d/scene3d_module.h"

class IolScene;
class TolScene;
class TolObject;
class TolVisualObject;

using TolProcessTickEvent = TEvent<TObject*, float, float>;  // Sender, time, deltaTime

class TolObject : public TComponent, public TTreeNode<TolObject> {
  DECLARE_PUBLISHED(TolObject, TComponent)
 public:
  explicit TolObject(TComponent* AOwner);
  ~TolObject() override;
  // Detaches from the tree and frees the children while the object is still whole.
  void BeforeDestruction() override;

  // Tree: the node (core/tree_node.h) holds the parent, the children back to front (drawing and
  // streaming order) and each one's place, and keeps the contract both trees keep (no cycles, a node
  // stands in one place, a refused move changes nothing). Of the object's two owners
  // (core/tree_node.h), the tree frees the children: freeing an object frees its subtree. Every change
  // of order repaints the object that moved.
  virtual void SetParent(TolObject* Value);
  // Takes the child from where it stood first.
  virtual void AddObject(TolObject* Child);
  // Removes the child from the list and clears its Parent; the scene lets go of the child's subtree,
  // which names it no longer (core/tree_node.h). A visual object lays out its other children again and
  // repaints. Nothing for an object that is not a child.
  virtual void RemoveObject(TolObject* Child);
  // Frees the children first to last.
  virtual void DeleteChildren();
  bool IsVisual() const { return FIsVisual; }
  // The object itself when it is visual, else nil.
  TolVisualObject* AsVisualObject() const;
  // The children that are visual objects, in order.
  auto VisualChildren() const { return ChildrenPicked([](TolObject* C) { return C->AsVisualObject(); }); }

  // The scene whose tree the object belongs to; every object of one tree carries the same one.
  IolScene* Scene() const { return FScene; }
  // The object's own reference only: the scene sets it on each root it adds, the drawing walk passes
  // it down, UpdateScene copies it into a subtree.
  void SetScene(IolScene* Value) { AssignScene(Value); }
  // Copies the parent's scene into the object and down its subtree.
  void UpdateScene();

  const std::string& ResourceName() const { return FResourceName; }
  // A non-empty name lists the object among the named style objects (FindStyleResource3D).
  virtual void SetResourceName(const std::string& Value);
  // Depth-first over the children in list order: a child whose ResourceName equals AName in any ASCII
  // case, else the first match in its subtree; nil when none.
  TolObject* FindObjectByResourceName(std::string_view AName) const;
  // Only stored children are written nested in their parent. Objects made by another object for
  // its own use clear it.
  bool Stored() const { return FStored; }
  void SetStored(bool Value) { FStored = Value; }

  // Children from the last to the first, then OnTick.
  virtual void ProcessTick(float Time, float DeltaTime);

  // Direct child animations whose Name, or else ResourceName, equals AName in any ASCII case.
  virtual void StartAnimation(std::string_view AName);
  virtual void StopAnimation(std::string_view AName);
  // Stops the triggered animations first, so that opposite triggers take turns. Recurses into
  // children that are parts of a styled object (locked, not hit-tested).
  virtual void StartTriggerAnimation(TolObject* Instance, const std::string& Trigger);
  virtual void StopTriggerAnimation(TolObject* Instance);
  // Stops the direct animations that write the property (ASCII case ignored).
  void StopPropertyAnimation(const std::string& PropertyName);
  // Animates the property from its current value to NewValue; the animation frees itself.
  void AnimateFloat(const std::string& PropertyName, float NewValue, float Duration);
  // The same, returning once the animation has finished; runs the message loop meanwhile, so the
  // object itself may be freed before it returns.
  void AnimateFloatWait(const std::string& PropertyName, float NewValue, float Duration);

  // Streaming hooks.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // Joins Value, an object or the scene, through its AddObject; a move it refuses (core/tree_node.h), and
  // a component that holds no objects, leave the object where it stood.
  void SetParentComponent(TComponent* Value) override;

  TolProcessTickEvent OnTick;
  // For the application's use; the library never reads them. The link reads nil once its object goes.
  TWeak<TObject> LinkedObject;
  std::string DisplayName;

 protected:
  bool FIsVisual = false;  // set by the visual object's constructor
  // The object is about to leave the scene it belongs to; Scene() is still that scene.
  virtual void LeavingScene() {}

 private:
  friend class TolScene;
  friend class TolVisualObject;
  // Counts Child in or out of the children a layout of this object places (visual, with an align other
  // than none), as it now stands.
  void RecountAligned(TolObject* Child);
  friend void SaveObjectToText3D(TolObject* Object, TStream& Stream);
  friend TolObject* CloneObject3D(TolObject* Source, TComponent* Owner);
  friend void FreeStyleList3D();
  // How a streamed root's name is blanked and put back: without SetName, whose overrides (a bitmap
  // object's list entry) must not see the temporary name.
  static void ChangeNameQuietly(TComponent* O, const std::string& Name) { static_cast<TolObject*>(O)->ChangeName(Name); }
  void TearDown();
  void ClearScene();
  // Every change of the scene reference goes through here.
  void AssignScene(IolScene* Value);
  friend class TTreeNode<TolObject>;
  // The node's hooks: the steps of AddObject after the child joined the list, of RemoveObject after it
  // left, and the repaint after an order change.
  void NodeInserted(TolObject* Child);
  void NodeTakenOut(TolObject* Child);
  void NodeMoved(TTreeMove How);
  // Taken out of its scene's tree: the subtree names it no longer.
  void NodeLeftHost() { ClearScene(); }

  IolScene* FScene = nullptr;
  TAlignedCount FAlignedChildren;
  TAlignedCount::TMark FAlignedMark;  // counted in its parent's FAlignedChildren
  bool FStored = true;
  bool FTornDown = false;
  std::string FResourceName;
  TNamedIndex<TolObject>::TEntry FNamed;  // in the index of named style objects while named
  uint64_t FNamedOrder = 0;               // its first naming among all, 0 before
};

// The first object, in the order they were named, whose ResourceName equals AName in any ASCII case;
// nil when none (and before any object was named).
TolObject* FindStyleResource3D(std::string_view AName);
// Frees the index of named style objects (module shut-down); objects alive then are no longer listed.
void FreeStyleList3D();
