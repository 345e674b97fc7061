// TolObject: the base of every object of a 3D scene tree; the 3D class registry by category; reading
// and writing 3D object trees as component text; the start-up of the 3D scene module.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "core/tree_lists.h"
#include "core/tree_node.h"
#include "core/tree_streaming.h"
#include "host/component.h"
#include "host/modules.h"
#include "host/streams.h"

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
  // stands in one place). Of the object's two owners (core/tree_node.h), the tree frees the children:
  // freeing an object frees its subtree. Every change of order repaints the object that moved.
  virtual void SetParent(TolObject* Value);
  // Takes the child from where it stood first.
  virtual void AddObject(TolObject* Child);
  // Removes the child from the list and clears its Parent; its scene reference is left to the caller.
  // A visual object lays out its other children again and repaints. Nothing for an object that is not
  // a child.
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

  IolScene* FScene = nullptr;
  bool FStored = true;
  bool FTornDown = false;
  std::string FResourceName;
  TNamedIndex<TolObject>::TEntry FNamed;  // in the index of named style objects while named
  uint64_t FNamedOrder = 0;               // its first naming among all, 0 before
};

// The 3D class registry: (category, class) pairs, newest registration first.
using TolCategoryClass = TCategoryClass;
TCategoryRegistry& CategoryRegistry3D();
// Each class in list order: AddToClassRegistry3D, then registration with component streaming.
template <OwnClassDeclaration... T>
void RegisterClassesInCategory3D(const std::string& Category) {
  CategoryRegistry3D().Register<T...>(Category);
}
// Inserts the pair at the front; duplicates are kept.
template <OwnClassDeclaration T>
void AddToClassRegistry3D(const std::string& Category) {
  CategoryRegistry3D().Add<T>(Category);
}
const std::vector<TolCategoryClass>& ClassRegistry3D();
void FreeClassRegistry3D();

// Nil on any failure: text that is not component text, a class that is not registered or not a
// 3D object, a reading error outside a property. A partly read root is freed. Every name read
// becomes empty.
TolObject* LoadObjectFromText3D(TComponent* Owner, TStream& Stream);
// The root is written without its name; the object keeps its name whatever happens. Exceptions of
// the writer reach the caller.
void SaveObjectToText3D(TolObject* Object, TStream& Stream);
// Reads the properties and children of Object from the binary component form, every name read
// replaced by an empty one; a property that cannot be read (unknown, bad value, a reference) is
// skipped.
void ReadRootObject3D(TolObject* Object, TStream& Stream);

// The first object, in the order they were named, whose ResourceName equals AName in any ASCII case;
// nil when none (and before any object was named).
TolObject* FindStyleResource3D(std::string_view AName);
// A new object of Source's class owned by Owner, with Source's stored properties and descendants, all
// with empty names; Source keeps its name. Exceptions reach the caller; nothing half-made is left.
TolObject* CloneObject3D(TolObject* Source, TComponent* Owner);

// The module ol_scene: registers the classes of the 3D scene core; its shut-down frees the class
// registry, the named-bitmap list and the list of named style objects.
extern const TModuleInfo Scene3DModule;
