/*
 * Implements TpxObject: the index of named style objects, the tree hooks that keep each node's
 * scene, its parent's aligned-child count and its parent's cached effect answer in step, animation
 * and trigger dispatch over children and style parts, and streaming hooks. The tree node calls
 * NodeInserted, NodeTakenOut and NodeMoved after it has changed the list, so each hook sees the
 * child's new standing. Teardown can run twice, and only the first run acts.
 */
#include "engine2d/object.h"


#include "core/tree_lists.h"
#include "core/tree_triggers.h"
#include "engine2d/animation.h"
#include "engine2d/animations.h"
#include "engine2d/effect.h"
#include "host/application.h"
#include "engine2d/visual_object.h"

// ---------------------------------------------------------------------------------------------
// Named style objects

TpxObject* FindStyleResource(std::string_view AName) {
  // The predicate lets only objects whose Stored flag is set answer, so a style object marked not
  // stored is never returned.
  return TNamedIndex<TpxObject>::Find(AName, true, [](const TpxObject& O) { return O.Stored(); });
}

void FreeStyleList() {
  TNamedIndex<TpxObject>::Release([](TpxObject& O) -> auto& { return O.FNamed; });
}

// ---------------------------------------------------------------------------------------------
// TpxObject

void TpxObject::Publish(TPublisher<TpxObject>& c) {
  c.Component("Parent", &TpxObject::Parent, &TpxObject::SetParent).Stored(false);
  c.String("BindingName", &TpxObject::BindingName, &TpxObject::SetBindingName);
  c.String("ResourceName", &TpxObject::ResourceName, &TpxObject::SetResourceName);
}

TpxObject::TpxObject(TComponent* AOwner) : TComponent(AOwner) {
  // A process-wide counter: the first object gets 1, the next 2, and so on. SetResourceName hands
  // this number to the index, where it orders entries of the same name.
  static uint64_t Made = 0;
  FCreated = ++Made;
}

void TpxObject::BeforeDestruction() {
  inherited::BeforeDestruction();
  // Runs here while the object is whole; the destructor calls it again, and FTornDown makes that
  // second call return at once.
  TearDown();
}

TpxObject::~TpxObject() { TearDown(); }

void TpxObject::TearDown() {
  if (FTornDown) return;
  FTornDown = true;
  // The scene hears of the removal while FScene still names it; it is cleared only inside the
  // TearDownNode callback.
  if (FScene) FScene->Notification(this, opRemove);
  TNamedIndex<TpxObject>::Unlist(FNamed);
  TearDownNode([this] { FScene = nullptr; });
}

void TpxObject::SetParent(TpxObject* Value) {
  // ParentChanged is called here only when the move was accepted and Value is now the parent, so
  // moving to nil calls no ParentChanged here.
  if (MoveUnder(Value) && Value && Parent() == Value) ParentChanged();
}

void TpxObject::AddObject(TpxObject* Child) { Adopt(Child); }

void TpxObject::RecountAligned(TpxObject* Child) {
  const TpxVisualObject* C = Child->AsVisualObject();
  // A child held in this object's list: one lent this object as its parent for a paint is not.
  const bool Held = Child->Parent() == this && GetChild(Child->Place()) == Child;
  // Called after the list changed, so a child just taken out is no longer held and is counted out;
  // a non-visual or unaligned child is counted out as well.
  FAlignedChildren.Recount(Child->FAlignedMark, Held && FIsVisual && C && C->Align() != vaNone);
}

void TpxObject::NodeInserted(TpxObject* Child) {
  RecountAligned(Child);
  Child->FScene = FScene;
  // The child took this object's scene; InheritScene then fills in only descendants that have
  // none.
  Child->InheritScene();
  Child->ParentChanged();
  // Only an effect, never a visual child, changes whether the object has effects, and a child that is no
  // effect leaves a walk's "none" as it stands: a long list of children or animations is not walked again
  // after each one.
  if (!Child->FIsVisual && !(FIsVisual && !FHasEffectsStale && FNoEffectChildFound && !FDisableEffects &&
                             !Child->EffectRole().Present))
    FHasEffectsStale = true;
  ChildAdded(Child);
  // Skipped while loading.
  if (Child->FIsVisual && !IsLoading()) Child->AsVisualObject()->RecalcOpacity();
}

void TpxObject::RemoveObject(TpxObject* Child) { TakeChild(Child); }

void TpxObject::NodeTakenOut(TpxObject* Child) {
  RecountAligned(Child);
  // The whole subtree: a descendant that kept the scene would name it after the scene went, and keep it
  // when the subtree joins another scene.
  const auto Forget = [Scene = FScene](const auto& Self, TpxObject* O) -> void {
    // Only descendants that share this object's scene are cleared; one that names another scene
    // keeps it.
    if (O->FScene == Scene) O->FScene = nullptr;
    for (TpxObject* C : O->Children()) Self(Self, C);
  };
  Forget(Forget, Child);
  Child->FScene = nullptr;
  // The removed non-visual child may have been the effect that made the cached answer true.
  if (!Child->FIsVisual) FHasEffectsStale = true;
}

void TpxObject::NodeMoved(TTreeMove How) {
  // Bringing to front repaints this object itself; sending to back lets the parent realign.
  if (How == TTreeMove::ToFront && FIsVisual) RepaintObject(AsVisualObject());
  if (How == TTreeMove::ToBack && Parent()->FIsVisual) Parent()->AsVisualObject()->ChildSentToBack();
}

void TpxObject::DeleteChildren() {
  // A child's destructor finds no parent to detach from; one that removes a sibling is safe too.
  TakeAllChildren([this](TpxObject* Child) {
    RecountAligned(Child);
    // The child is counted out before it is freed.
    Free(Child);
  });
}

TpxVisualObject* TpxObject::AsVisualObject() const {
  // The flag is only ever set by TpxVisualObject's constructor.
  return FIsVisual ? static_cast<TpxVisualObject*>(const_cast<TpxObject*>(this)) : nullptr;
}

void TpxObject::SetScene(IpnScene* AScene) {
  // Overwrites the scene of the whole subtree, unlike InheritScene, which leaves an existing scene
  // in place.
  FScene = AScene;
  for (TpxObject* C : Children()) C->SetScene(AScene);
}

void TpxObject::InheritScene() {
  // Keeps its own scene when it has one, but still walks every child, so a child without a scene
  // takes its parent's.
  if (!FScene && Parent()) FScene = Parent()->FScene;
  for (TpxObject* C : Children()) C->InheritScene();
}

void TpxObject::SetResourceName(const std::string& Value) {
  if (FResourceName == Value) return;
  FResourceName = Value;
  // The creation number orders this entry among others of the same name. After TearDown the index
  // receives an empty name instead of Value.
  TNamedIndex<TpxObject>::List(this, FTornDown ? std::string_view() : Value, FCreated, FNamed);
}

void TpxObject::SetBindingName(const std::string& Value) {
  if (FBindingName != Value) FBindingName = Value;
}

TpxObject* TpxObject::FindResource(std::string_view AName) const {
  return FindDescendant([AName](const TpxObject& C) { return SameText(C.FResourceName, AName); });
}

TpxObject* TpxObject::FindBinding(std::string_view AName) const {
  return FindDescendant([AName](const TpxObject& C) { return SameText(C.FBindingName, AName); });
}

TVariant TpxObject::GetData() { return TVariant(Name()); }

TVariant TpxObject::GetBinding(std::string_view AName) {
  TpxObject* B = FindBinding(AName);
  // A missing binding yields a string variant holding an empty string.
  return B ? B->GetData() : TVariant(std::string());
}

void TpxObject::SetStored(bool Value) {
  if (FStored == Value) return;
  FStored = Value;
  // Propagates only on a change. For example, with a parent at true and a child at false,
  // SetStored(true) on the parent returns early and the child stays false.
  for (TpxObject* C : Children()) C->SetStored(Value);
}

void TpxObject::UpdateStyle() {
  // The early return skips the whole subtree, not just this object.
  if (IsLoading() || IsDestroying()) return;
  ReapplyStyle();
  for (TpxObject* C : Children()) C->UpdateStyle();
}

bool TpxObject::AnyEffectChild(bool TEffectRole::*Answer) const {
  if (FDisableEffects) return false;
  for (TpxObject* C : Children())
    if (!C->FIsVisual && C->EffectRole().*Answer) return true;
  return false;
}

bool TpxObject::HasEffect() {
  if (!FHasEffectsStale) return FHasEffects;
  FHasEffectsStale = false;
  FHasEffects = AnyEffectChild(&TEffectRole::Present);
  // True only when a walk with effects enabled found no effect child; NodeInserted relies on this
  // to keep the cache fresh when a non-effect child is added.
  FNoEffectChildFound = !FHasEffects && !FDisableEffects;
  return FHasEffects;
}

bool TpxObject::HasDisablePaintEffect() const { return AnyEffectChild(&TEffectRole::DisablesPaint); }

bool TpxObject::HasAfterPaintEffect() const { return AnyEffectChild(&TEffectRole::PaintsAfter); }

// ---------------------------------------------------------------------------------------------
// Animations

void TpxObject::StartAnimation(std::string_view AName) {
  for (TpxObject* C : Children())
    if (auto* A = As<TpxAnimation>(C); A && SameText(A->Name(), AName)) A->Start();
}

void TpxObject::StopAnimation(std::string_view AName) {
  for (TpxObject* C : Children())
    if (auto* A = As<TpxAnimation>(C); A && SameText(A->Name(), AName)) A->Stop();
}

void TpxObject::StartTriggerAnimation(TpxObject* Instance, const std::string& PropertyName) {
  // Animations started for the previous state stop first, so two states never animate at once.
  StopTriggerAnimation(Instance);
  PassTrigger<TpxAnimation>(
      *this, [&](TpxAnimation* A) { A->StartTrigger(Instance, PropertyName); },
      [&](TpxObject* Part) { Part->StartTriggerAnimation(Instance, PropertyName); });
}

void TpxObject::StartTriggerAnimationWait(TpxObject* Instance, const std::string& PropertyName) {
  StopTriggerAnimation(Instance);
  // Each wait runs the message loop: walk the children there now that are still children (the walk ends
  // once this object's free begins).
  const TWeak<TComponent> Self = this;
  for (TpxObject* C : LiveChildren()) {
    if (auto* A = As<TpxAnimation>(C)) {
      const TWeak<TComponent> AnimationLink = A;
      A->StartTrigger(Instance, PropertyName);
      // Both weak links read nil if the animation or this object is freed while the message loop
      // runs.
      WaitWhileRunning(A, AnimationLink, Self);
    } else if (IsStylePart(C)) {
      // A style part waits for its own animations before the next child of this object is visited.
      C->StartTriggerAnimationWait(Instance, PropertyName);
    }
  }
}

void TpxObject::StopTriggerAnimation(TpxObject* Instance) {
  PassTrigger<TpxAnimation>(
      *this, [](TpxAnimation* A) { if (!A->Trigger().empty()) A->Stop(); },
      [&](TpxObject* Part) { Part->StopTriggerAnimation(Instance); });
}

namespace {

TpxFloatAnimation* MakeFloatAnimation(TpxObject* Owner, const std::string& PropertyName, float NewValue,
                                      float Duration, TpxAnimationType AnimationType,
                                      TpxInterpolationType Interpolation) {
  // Owned by and parented under Owner, so an animation still running when Owner goes is freed with
  // it.
  auto* A = Create<TpxFloatAnimation>(Owner);
  A->SetParent(Owner);
  A->SetAnimationType(AnimationType);
  A->SetInterpolation(Interpolation);
  A->SetDuration(Duration);
  A->SetPropertyName(PropertyName);
  A->SetStopValue(NewValue);
  // The start value is read from the property when the animation starts, so only the stop value is
  // given.
  A->SetStartFromCurrent(true);
  return A;
}

}  // namespace

void TpxObject::AnimateFloat(const std::string& PropertyName, float NewValue, float Duration,
                             TpxAnimationType AnimationType, TpxInterpolationType Interpolation) {
  TpxFloatAnimation* A = MakeFloatAnimation(this, PropertyName, NewValue, Duration, AnimationType, Interpolation);
  // The animation frees itself on finishing; nothing else holds A.
  A->OnFinish = [A](TObject*) { Free(A); };
  A->Start();
}

void TpxObject::AnimateFloatWait(const std::string& PropertyName, float NewValue, float Duration,
                                 TpxAnimationType AnimationType, TpxInterpolationType Interpolation) {
  StartAndWait(this, MakeFloatAnimation(this, PropertyName, NewValue, Duration, AnimationType, Interpolation));
}

void TpxObject::ApplyTriggerEffect(TpxObject* Instance, const std::string& PropertyName) {
  PassTrigger<TpxEffect>(
      *this, [&](TpxEffect* E) { E->ApplyTrigger(Instance, PropertyName); },
      [&](TpxObject* Part) { Part->ApplyTriggerEffect(Instance, PropertyName); });
}

void TpxObject::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // A content holder streams nothing itself; its parent streams its children for it.
  if (HoldsContent()) return;
  for (TpxObject* C : Children()) {
    if (C->HoldsContent())
      for (TpxObject* G : C->Children())
        if (G->FStored) Proc(G);
    if (C->FStored) Proc(C);
  }
}

TComponent* TpxObject::GetParentComponent() const {
  // For a content part P that passes through, the parent component is P's own parent.
  if (TpxObject* P = Parent()) return P->PassesParentComponent() ? P->Parent() : P;
  // A top-level object names its scene's component.
  if (FScene) return FScene->GetComponent();
  return nullptr;
}

void TpxObject::SetParentComponent(TComponent* Value) {
  inherited::SetParentComponent(Value);
  // The new parent or host takes the object from where it stands once it accepts it; a refused move,
  // and a component that holds no objects, leave it there.
  if (auto* P = As<TpxObject>(Value)) {
    // The inherited step has already run; AddObject may still refuse the move and leave the object
    // where it was.
    P->AddObject(this);
  } else if (auto* S = dynamic_cast<IpnScene*>(Value)) {
    S->AddObject(this);
  }
}
