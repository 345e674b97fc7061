// TpxObject: the base of every object in a 2D scene, and the process-wide list of 2D objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/tree_lists.h"
#include "core/tree_node.h"
#include "engine2d/animation_types.h"
#include "engine2d/object_list.h"
#include "engine2d/scene_intf.h"
#include "host/component.h"
#include "host/variant.h"

class TpxObject;
class TpxVisualObject;

class TpxObject : public TComponent, public TTreeNode<TpxObject> {
  DECLARE_PUBLISHED(TpxObject, TComponent)
 public:
  explicit TpxObject(TComponent* AOwner);
  ~TpxObject() override;
  // Detaches from parent, scene and references while the object is still whole.
  void BeforeDestruction() override;

  // Tree: the node (core/tree_node.h) holds the parent, the children in painting order (first painted
  // first, last on top) and each one's place, and keeps the contract both trees keep (no cycles, a node
  // stands in one place, a refused move changes nothing); BringToFront repaints the object, SendToBack realigns the parent.
  // ParentChanged follows a move under a new parent.
  virtual void SetParent(TpxObject* Value);
  // Appends Child (taken from where it stood), then gives it this object's scene.
  virtual void AddObject(TpxObject* Child);
  // Nothing for an object that is not a child.
  virtual void RemoveObject(TpxObject* Child);
  virtual void DeleteChildren();
  virtual void ParentChanged() {}
  TpxVisualObject* AsVisualObject() const;
  // The children that are visual objects, in order.
  auto VisualChildren() const { return ChildrenPicked([](TpxObject* C) { return C->AsVisualObject(); }); }
  bool IsVisual() const { return FIsVisual; }

  // Scene reference.
  IpnScene* Scene() const { return FScene; }
  void SetScene(IpnScene* AScene);
  void InheritScene();

  // Names and binding.
  const std::string& ResourceName() const { return FResourceName; }
  void SetResourceName(const std::string& Value);
  const std::string& BindingName() const { return FBindingName; }
  void SetBindingName(const std::string& Value);
  TpxObject* FindResource(std::string_view AName) const;
  TpxObject* FindBinding(std::string_view AName) const;
  virtual TVariant GetData();
  virtual void SetData(const TVariant& Value) { (void)Value; }
  virtual TVariant GetBinding(std::string_view AName);
  bool Stored() const { return FStored; }
  void SetStored(bool Value);
  virtual std::string ItemClass() const { return std::string(); }
  // Down the subtree, each object re-applies what it takes from its style resource (ReapplyStyle);
  // nothing while loading or going.
  void UpdateStyle();

  // Streaming hooks.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  TComponent* GetParentComponent() const override;
  // Whether the form designer looks through this object: its children name the object's own parent
  // as their parent component (the content part, and the combo box's list of the controls library).
  virtual bool PassesParentComponent() const { return false; }
  // Whether this is the content part of a control's style: its children are streamed as its parent's
  // own, and it streams none itself.
  virtual bool HoldsContent() const { return false; }
  bool HasParent() const override { return true; }
  // Joins Value, an object or a host, through its AddObject; a move it refuses (core/tree_node.h), and a
  // component that holds no objects, leave the object where it stood.
  void SetParentComponent(TComponent* Value) override;

  void SetDisableEffects(bool Value) { FDisableEffects = Value; }

  // How this object, as a child, takes part in its parent's painting: an effect answers from its own
  // state, any other object takes no part.
  struct TEffectRole {
    bool Present = false;        // enabled, or waiting for its trigger: the parent paints through effects
    bool DisablesPaint = false;  // enabled, and the parent's own paint is left out
    bool PaintsAfter = false;    // enabled, and its image is drawn over the parent
  };
  virtual TEffectRole EffectRole() const { return {}; }
  // Effect presence, asked by painting on every frame; the first is cached.
  bool HasEffect();
  bool HasDisablePaintEffect() const;
  bool HasAfterPaintEffect() const;
  // Child animations by name (without regard to case); grandchildren are not searched.
  virtual void StartAnimation(std::string_view AName);
  virtual void StopAnimation(std::string_view AName);
  // Stops the running trigger animations, then starts those whose trigger holds for the state
  // PropertyName of Instance; style parts pass both steps on.
  virtual void StartTriggerAnimation(TpxObject* Instance, const std::string& PropertyName);
  // The same, but waits for each started animation to end, processing messages meanwhile: the tree
  // may change during the wait.
  virtual void StartTriggerAnimationWait(TpxObject* Instance, const std::string& PropertyName);
  virtual void StopTriggerAnimation(TpxObject* Instance);
  // Animates the float property at the dotted path to NewValue from its current value. The first
  // returns at once and the animation frees itself when it ends; the second waits for the end,
  // processing messages meanwhile.
  void AnimateFloat(const std::string& PropertyName, float NewValue, float Duration = 0.2f,
                    TpxAnimationType AnimationType = pnAnimationIn,
                    TpxInterpolationType Interpolation = pnInterpolationLinear);
  void AnimateFloatWait(const std::string& PropertyName, float NewValue, float Duration = 0.2f,
                        TpxAnimationType AnimationType = pnAnimationIn,
                        TpxInterpolationType Interpolation = pnInterpolationLinear);
  // Every child effect applies its trigger for the state PropertyName of Instance; style parts pass
  // it on to their own effects.
  virtual void ApplyTriggerEffect(TpxObject* Instance, const std::string& PropertyName);

  // Free references for whoever creates the object; the tree never reads them. The link reads nil once
  // its object goes.
  TWeak<TObject> LinkedObject;
  std::string TagString;

 protected:
  // Called at the end of AddObject; visual objects repaint and realign there.
  virtual void ChildAdded(TpxObject* Child) { (void)Child; }
  // UpdateStyle's step for this object alone; a control looks its style up anew.
  virtual void ReapplyStyle() {}

  bool FStored = true;
  bool FHasEffectsStale = true;
  bool FHasEffects = false;
  bool FNoEffectChildFound = false;  // the cached answer is a walk's, over children none of which is an effect
  bool FIsVisual = false;
  bool FDisableEffects = false;
  IpnScene* FScene = nullptr;

 private:
  friend class TpxEffect;  // an effect marks its parent's cached answer stale
  friend class TpxVisualObject;
  // Counts Child in or out of the children a layout of this object places (visual, with an align other
  // than none), as it now stands.
  void RecountAligned(TpxObject* Child);
  TAlignedCount FAlignedChildren;
  TAlignedCount::TMark FAlignedMark;  // counted in its parent's FAlignedChildren
  std::string FResourceName;
  std::string FBindingName;
  friend class TTreeNode<TpxObject>;
  // The node's hooks: the steps of AddObject after the child joined the list, of RemoveObject after it
  // left, and the reactions to BringToFront and SendToBack.
  void NodeInserted(TpxObject* Child);
  void NodeTakenOut(TpxObject* Child);
  void NodeMoved(TTreeMove How);
  friend void FreeStyleList();
  // In the index of named style objects while named, in construction order: the newest stored one of a
  // name is its style.
  TNamedIndex<TpxObject>::TEntry FNamed;
  uint64_t FCreated = 0;
  bool FTornDown = false;
  void TearDown();
  // Whether a non-visual child answers yes to the question of its effect role; false while effects are
  // disabled.
  bool AnyEffectChild(bool TEffectRole::*Answer) const;
};

// The newest stored object whose ResourceName equals AName without regard to case; nil when none.
TpxObject* FindStyleResource(std::string_view AName);
// Frees the index of named style objects (module shut-down); objects alive then are no longer listed.
void FreeStyleList();
