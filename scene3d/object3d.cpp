#include "scene3d/object3d.h"

#include <algorithm>

#include "core/tree_triggers.h"
#include "host/application.h"
#include "host/sysutils.h"
#include "scene3d/animation3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/visual_object3d.h"

// ---------------------------------------------------------------------------------------------
// TolObject

void TolObject::Publish(TPublisher<TolObject>& c) {
  c.Component("Parent", &TolObject::Parent, &TolObject::SetParent).Stored(false);
  c.String("ResourceName", &TolObject::ResourceName, &TolObject::SetResourceName);
  c.Event("OnTick", &TolObject::OnTick);
}

TolObject::TolObject(TComponent* AOwner) : TComponent(AOwner) {}

TolObject::~TolObject() { TearDown(); }

void TolObject::BeforeDestruction() {
  inherited::BeforeDestruction();
  TearDown();
}

void TolObject::TearDown() {
  if (FTornDown) return;
  FTornDown = true;
  TNamedIndex<TolObject>::Unlist(FNamed);
  TearDownNode([this] { AssignScene(nullptr); });
}

void TolObject::SetParent(TolObject* Value) { MoveUnder(Value); }

void TolObject::AddObject(TolObject* Child) { Adopt(Child); }

void TolObject::RecountAligned(TolObject* Child) {
  const TolVisualObject* C = Child->AsVisualObject();
  FAlignedChildren.Recount(Child->FAlignedMark,
                           Child->Parent() == this && GetChild(Child->Place()) == Child && AsVisualObject() && C &&
                               C->Align() != olNone);
}

// Only the new child's subtree takes this object's scene and drops its cached matrices and opacity: the
// other children keep theirs, so that putting in a child never walks its siblings.
void TolObject::NodeInserted(TolObject* Child) {
  RecountAligned(Child);
  Child->AssignScene(FScene);
  Child->UpdateScene();
  TolVisualObject* Self = AsVisualObject();
  TolVisualObject* C = Child->AsVisualObject();
  if (C) C->RecalcOpacity();  // it may have cached the product of its former parents
  if (Self && C && Self->Projection() == olProjectionScreen) C->SetProjection(olProjectionScreen);
  if (Self && !IsLoading()) {
    if (C) C->RecalcAbsoluteMatrix();
    Self->Realign();
    Self->RepaintWhole();
  }
}

void TolObject::RemoveObject(TolObject* Child) { TakeChild(Child); }

void TolObject::NodeTakenOut(TolObject* Child) {
  RecountAligned(Child);
  if (TolVisualObject* C = Child->AsVisualObject()) {
    // Its cached matrix and opacity were those under this parent.
    C->RecalcAbsoluteMatrix();
    C->RecalcOpacity();
  }
  if (TolVisualObject* Self = AsVisualObject()) {
    Self->Realign();
    Self->RepaintWhole();
  }
}

void TolObject::NodeMoved(TTreeMove) {
  if (TolVisualObject* V = AsVisualObject()) V->RepaintWhole();
}

void TolObject::DeleteChildren() {
  // A child's destructor finds no parent to detach from; one that removes a sibling is safe too.
  TakeAllChildren([this](TolObject* Child) {
    RecountAligned(Child);
    Free(Child);
  });
}

TolVisualObject* TolObject::AsVisualObject() const {
  // The flag is set only by TolVisualObject's constructor and cleared by its destructor.
  return FIsVisual ? static_cast<TolVisualObject*>(const_cast<TolObject*>(this)) : nullptr;
}

void TolObject::UpdateScene() {
  if (Parent()) AssignScene(Parent()->FScene);
  for (TolObject* C : Children()) C->UpdateScene();
}

void TolObject::ClearScene() {
  AssignScene(nullptr);
  for (TolObject* C : Children()) C->ClearScene();
}

void TolObject::AssignScene(IolScene* Value) {
  if (Value == FScene) return;
  // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall): BeforeDestruction left the scene before the destructor
  if (FScene) LeavingScene();
  FScene = Value;
}

// ---------------------------------------------------------------------------------------------
// Named style objects

void TolObject::SetResourceName(const std::string& Value) {
  if (FResourceName == Value) return;
  FResourceName = Value;
  // Listed in the order of first naming: a renamed object keeps its turn.
  static uint64_t Named = 0;
  if (FNamedOrder == 0 && !Value.empty()) FNamedOrder = ++Named;
  TNamedIndex<TolObject>::List(this, FTornDown ? std::string_view() : Value, FNamedOrder, FNamed);
}

void FreeStyleList3D() {
  TNamedIndex<TolObject>::Release([](TolObject& O) -> auto& { return O.FNamed; });
}

TolObject* FindStyleResource3D(std::string_view AName) {
  return TNamedIndex<TolObject>::Find(AName, false, [](const TolObject&) { return true; });
}

TolObject* TolObject::FindObjectByResourceName(std::string_view AName) const {
  return FindDescendant([AName](const TolObject& C) { return SameText(C.FResourceName, AName); });
}

void TolObject::ProcessTick(float Time, float DeltaTime) {
  // A child's handler may free later siblings: the walk reads the list again on every step.
  for (TolObject* C : ChildrenBackwards()) C->ProcessTick(Time, DeltaTime);
  OnTick(this, Time, DeltaTime);
}

// ---------------------------------------------------------------------------------------------
// Animations of the children. Finish handlers may free children: the walks visit those still there.

namespace {

TolFloatAnimation* MakeFloatAnimation3D(TolObject* Owner, const std::string& PropertyName, float NewValue,
                                        float Duration) {
  auto* A = Create<TolFloatAnimation>(Owner);
  A->SetParent(Owner);
  A->SetDuration(Duration);
  A->SetPropertyName(PropertyName);
  A->SetStartFromCurrent(true);
  A->SetStopValue(NewValue);
  return A;
}

}  // namespace

void TolObject::StartAnimation(std::string_view AName) {
  for (TolObject* C : LiveChildren()) {
    if (auto* A = As<TolAnimation>(C); A && (SameText(A->Name(), AName) || SameText(A->ResourceName(), AName)))
      A->Start();
  }
}

void TolObject::StopAnimation(std::string_view AName) {
  for (TolObject* C : LiveChildren()) {
    if (auto* A = As<TolAnimation>(C); A && (SameText(A->Name(), AName) || SameText(A->ResourceName(), AName)))
      A->Stop();
  }
}

void TolObject::StartTriggerAnimation(TolObject* Instance, const std::string& Trigger) {
  StopTriggerAnimation(Instance);
  PassTrigger<TolAnimation>(
      *this, [&](TolAnimation* A) { A->StartTrigger(Instance, Trigger); },
      [&](TolObject* Part) { Part->StartTriggerAnimation(Instance, Trigger); });
}

void TolObject::StopTriggerAnimation(TolObject* Instance) {
  PassTrigger<TolAnimation>(
      *this, [](TolAnimation* A) { if (!A->Trigger().empty()) A->Stop(); },
      [&](TolObject* Part) { Part->StopTriggerAnimation(Instance); });
}

void TolObject::StopPropertyAnimation(const std::string& PropertyName) {
  for (TolObject* C : LiveChildren())
    if (auto* A = As<TolAnimation>(C); A && A->AnimatesProperty(PropertyName)) A->Stop();
}

void TolObject::AnimateFloat(const std::string& PropertyName, float NewValue, float Duration) {
  StopPropertyAnimation(PropertyName);
  TolFloatAnimation* A = MakeFloatAnimation3D(this, PropertyName, NewValue, Duration);
  A->OnFinish = [](TObject* Sender) { Free(Sender); };
  A->Start();
}

void TolObject::AnimateFloatWait(const std::string& PropertyName, float NewValue, float Duration) {
  StopPropertyAnimation(PropertyName);
  StartAndWait(this, MakeFloatAnimation3D(this, PropertyName, NewValue, Duration));
}

void TolObject::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  for (TolObject* C : Children())
    if (C->FStored) Proc(C);
}

TComponent* TolObject::GetParentComponent() const {
  if (Parent()) return Parent();
  return dynamic_cast<TolScene*>(FScene);
}

void TolObject::SetParentComponent(TComponent* Value) {
  inherited::SetParentComponent(Value);
  // The new parent or the scene takes the object from where it stands once it accepts it; a refused
  // move, and a component that holds no objects, leave it there.
  if (auto* P = As<TolObject>(Value))
    P->AddObject(this);
  else if (auto* S = As<TolScene>(Value))
    S->AddObject(this);
}
