#include "scene3d/object3d.h"

#include <algorithm>

#include "engine2d/engine2d_module.h"
#include "host/application.h"
#include "host/streaming.h"
#include "host/sysutils.h"
#include "scene3d/animation3d.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/objects3d.h"
#include "scene3d/positions.h"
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
  Unlist();
  if (FParent)
    FParent->RemoveObject(this);
  else if (FScene)
    FScene->RemoveObject(this);
  AssignScene(nullptr);
  DeleteChildren();
  AssignScene(nullptr);
}

void TolObject::SetParent(TolObject* Value) {
  if (Value == FParent || IsInSubtree(Value)) return;
  if (FParent)
    FParent->RemoveObject(this);
  else if (FScene)
    FScene->RemoveObject(this);
  FParent = nullptr;
  if (Value) {
    Value->AddObject(this);
  } else {
    // A detached object belongs to no scene; a stale reference could outlive the scene.
    ClearScene();
  }
}

bool TolObject::IsInSubtree(const TolObject* Value) const {
  for (const TolObject* A = Value; A; A = A->FParent)
    if (A == this) return true;
  return false;
}

void TolObject::AddObject(TolObject* Child) {
  if (!Child || Child->IsInSubtree(this)) return;
  if (Child->FParent)
    Child->FParent->RemoveObject(Child);
  else if (Child->FScene)
    Child->FScene->RemoveObject(Child);  // a root no more
  AddToList(FChildren, Child);
  Child->FParent = this;
  Child->AssignScene(FScene);
  UpdateScene();
  TolVisualObject* Self = AsVisualObject();
  TolVisualObject* C = Child->AsVisualObject();
  if (C) C->RecalcOpacity();  // it may have cached the product of its former parents
  if (Self && C && Self->Projection() == olProjectionScreen) C->SetProjection(olProjectionScreen);
  if (Self && !IsLoading()) {
    Self->RecalcAbsoluteMatrix();
    Self->Realign();
  }
}

void TolObject::RemoveObject(TolObject* Child) {
  if (!TakeOutOfList(FChildren, Child)) return;
  if (Child->FParent == this) Child->FParent = nullptr;
  if (TolVisualObject* C = Child->AsVisualObject()) {
    // Its cached matrix and opacity were those under this parent.
    C->RecalcAbsoluteMatrix();
    C->RecalcOpacity();
  }
  if (TolVisualObject* Self = AsVisualObject()) {
    Self->Realign();
    Self->Repaint();
  }
}

void TolObject::DeleteChildren() {
  // First to last, taken from the back of the reversed list so that a long list goes in linear
  // time. Each child leaves the list before it is freed, so it finds no parent to detach from; a
  // destructor that removes a sibling is safe too.
  std::reverse(FChildren.begin(), FChildren.end());
  while (!FChildren.empty()) {
    TolObject* Child = FChildren.back();
    FChildren.pop_back();
    Child->FParent = nullptr;
    Free(Child);
  }
  FChildren.shrink_to_fit();
}

TolObject* TolObject::GetChild(int Index) const {
  if (Index < 0 || Index >= GetChildrenCount()) return nullptr;
  return FChildren[static_cast<size_t>(Index)];
}

void TolObject::AddObjectsToList(std::vector<TolObject*>& List) {
  List.push_back(this);
  for (TolObject* C : FChildren) C->AddObjectsToList(List);
}

void TolObject::BringToFront() {
  if (!FParent || !TakeOutOfList(FParent->FChildren, this)) return;
  AddToList(FParent->FChildren, this);
  if (TolVisualObject* V = AsVisualObject()) V->Repaint();
}

void TolObject::SendToBack() {
  if (!FParent || !TakeOutOfList(FParent->FChildren, this)) return;
  InsertInList(FParent->FChildren, 0, this);
  if (TolVisualObject* V = AsVisualObject()) V->Repaint();
}

void TolObject::Renumber(std::vector<TolObject*>& List, size_t From) {
  for (size_t I = From; I < List.size(); ++I) List[I]->FPlace = I;
}

void TolObject::AddToList(std::vector<TolObject*>& List, TolObject* Item) {
  Item->FPlace = List.size();
  List.push_back(Item);
}

void TolObject::InsertInList(std::vector<TolObject*>& List, size_t Index, TolObject* Item) {
  List.insert(List.begin() + static_cast<std::ptrdiff_t>(Index), Item);
  Renumber(List, Index);
}

bool TolObject::ListHolds(const std::vector<TolObject*>& List, const TolObject* Item) {
  if (Item->FPlace < List.size() && List[Item->FPlace] == Item) return true;
  return std::find(List.begin(), List.end(), Item) != List.end();
}

bool TolObject::TakeOutOfList(std::vector<TolObject*>& List, TolObject* Item) {
  size_t P = Item->FPlace;
  if (P >= List.size() || List[P] != Item) {
    auto It = std::find(List.begin(), List.end(), Item);
    if (It == List.end()) return false;
    P = static_cast<size_t>(It - List.begin());
  }
  List.erase(List.begin() + static_cast<std::ptrdiff_t>(P));
  Renumber(List, P);
  return true;
}

TolVisualObject* TolObject::AsVisualObject() const {
  // The flag is set only by TolVisualObject's constructor and cleared by its destructor.
  return FIsVisual ? static_cast<TolVisualObject*>(const_cast<TolObject*>(this)) : nullptr;
}

void TolObject::UpdateScene() {
  if (FParent) AssignScene(FParent->FScene);
  for (TolObject* C : FChildren) C->UpdateScene();
}

void TolObject::ClearScene() {
  AssignScene(nullptr);
  for (TolObject* C : FChildren) C->ClearScene();
}

void TolObject::AssignScene(IolScene* Value) {
  if (Value == FScene) return;
  if (FScene) LeavingScene();
  FScene = Value;
}

// ---------------------------------------------------------------------------------------------
// Named style objects: a list in naming order, where each object keeps its own entry so that leaving
// it takes constant time however many objects are named.

// Made with the first named object and freed by FreeStyleList3D at shut-down, never by a static
// destructor: objects may still go after that, and then find no list.
static std::list<TolObject*>* GStyleList = nullptr;

void TolObject::Unlist() {
  if (!FStyleListed) return;
  GStyleList->erase(FStyleEntry);
  FStyleListed = false;
}

void TolObject::SetResourceName(const std::string& Value) {
  if (FResourceName == Value) return;
  FResourceName = Value;
  if (Value.empty() || FTornDown) {
    Unlist();
  } else if (!FStyleListed) {
    if (!GStyleList) GStyleList = new std::list<TolObject*>();
    FStyleEntry = GStyleList->insert(GStyleList->end(), this);
    FStyleListed = true;
  }
}

void FreeStyleList3D() {
  if (!GStyleList) return;
  for (TolObject* O : *GStyleList) O->FStyleListed = false;
  delete GStyleList;
  GStyleList = nullptr;
}

TolObject* FindStyleResource3D(std::string_view AName) {
  if (!GStyleList) return nullptr;
  for (TolObject* O : *GStyleList)
    if (SameText(O->ResourceName(), AName)) return O;
  return nullptr;
}

TolObject* TolObject::FindObjectByResourceName(std::string_view AName) const {
  for (TolObject* C : FChildren) {
    if (SameText(C->FResourceName, AName)) return C;
    if (TolObject* F = C->FindObjectByResourceName(AName)) return F;
  }
  return nullptr;
}

void TolObject::ProcessTick(float Time, float DeltaTime) {
  // A child's handler may free later siblings: re-check the index on every step.
  for (size_t I = FChildren.size(); I-- > 0;) {
    if (I >= FChildren.size()) continue;
    FChildren[I]->ProcessTick(Time, DeltaTime);
  }
  OnTick(this, Time, DeltaTime);
}

// ---------------------------------------------------------------------------------------------
// Animations of the children

namespace {

// A part of a styled object: triggers pass through it to its own animations.
bool IsStylePart(const TolObject* Child) {
  const TolVisualObject* V = Child->AsVisualObject();
  return V && V->Locked() && !V->HitTest();
}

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

void TolObject::ForEachChild(const std::function<void(TolObject*)>& Proc) {
  // Finish handlers may free children: visit a copy and skip those that left the list.
  const std::vector<TolObject*> Snapshot = FChildren;
  for (TolObject* C : Snapshot)
    if (std::find(FChildren.begin(), FChildren.end(), C) != FChildren.end()) Proc(C);
}

void TolObject::StartAnimation(std::string_view AName) {
  ForEachChild([&](TolObject* C) {
    if (auto* A = As<TolAnimation>(C); A && (SameText(A->Name(), AName) || SameText(A->ResourceName(), AName)))
      A->Start();
  });
}

void TolObject::StopAnimation(std::string_view AName) {
  ForEachChild([&](TolObject* C) {
    if (auto* A = As<TolAnimation>(C); A && (SameText(A->Name(), AName) || SameText(A->ResourceName(), AName)))
      A->Stop();
  });
}

void TolObject::StartTriggerAnimation(TolObject* Instance, const std::string& Trigger) {
  StopTriggerAnimation(Instance);
  ForEachChild([&](TolObject* C) {
    if (auto* A = As<TolAnimation>(C))
      A->StartTrigger(Instance, Trigger);
    else if (IsStylePart(C))
      C->StartTriggerAnimation(Instance, Trigger);
  });
}

void TolObject::StopTriggerAnimation(TolObject* Instance) {
  ForEachChild([&](TolObject* C) {
    if (auto* A = As<TolAnimation>(C)) {
      if (!A->Trigger().empty()) A->Stop();
    } else if (IsStylePart(C)) {
      C->StopTriggerAnimation(Instance);
    }
  });
}

void TolObject::StopPropertyAnimation(const std::string& PropertyName) {
  ForEachChild([&](TolObject* C) {
    if (auto* F = As<TolFloatAnimation>(C)) {
      if (SameText(F->PropertyName(), PropertyName)) F->Stop();
    } else if (auto* K = As<TolColorAnimation>(C)) {
      if (SameText(K->PropertyName(), PropertyName)) K->Stop();
    }
  });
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
  for (TolObject* C : FChildren)
    if (C->FStored) Proc(C);
}

TComponent* TolObject::GetParentComponent() const {
  if (FParent) return FParent;
  return dynamic_cast<TolScene*>(FScene);
}

void TolObject::SetParentComponent(TComponent* Value) {
  inherited::SetParentComponent(Value);
  if (FParent) FParent->RemoveObject(this);
  if (auto* P = As<TolObject>(Value))
    P->AddObject(this);
  else if (auto* S = As<TolScene>(Value))
    S->AddObject(this);
}

// ---------------------------------------------------------------------------------------------
// The class registry

static TCategoryRegistry GClassRegistry3D;

TCategoryRegistry& CategoryRegistry3D() { return GClassRegistry3D; }

const std::vector<TolCategoryClass>& ClassRegistry3D() { return GClassRegistry3D.Classes(); }

void FreeClassRegistry3D() { GClassRegistry3D.Free(); }

// ---------------------------------------------------------------------------------------------
// Component text

void ReadRootObject3D(TolObject* Object, TStream& Stream) { ReadTreeProperties(Object, Stream); }

TolObject* LoadObjectFromText3D(TComponent* Owner, TStream& Stream) {
  return static_cast<TolObject*>(LoadTreeFromText(Owner, Stream, TolObject::StaticClass()));
}

void SaveObjectToText3D(TolObject* Object, TStream& Stream) {
  SaveTreeToText(Object, Stream, &TolObject::ChangeNameQuietly);
}

TolObject* CloneObject3D(TolObject* Source, TComponent* Owner) {
  return static_cast<TolObject*>(CloneTree(Source, Owner, &TolObject::ChangeNameQuietly));
}

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeScene3D() {
  RegisterClasses<TolBitmap, TolPosition, TolMeshData, TolMaterial, TolBitmapRect, TolBounds>();
  RegisterClasses<TolScene, TolObject>();
  RegisterClasses<TolBitmapStream, TolBitmapCollection, TolBitmapList>();
  RegisterClassesInCategory3D<TolCamera, TolLight, TolDummy, TolProxyObject>("Scene");
  RegisterClassesInCategory3D<TolBitmapObject>("Objects");
}

static void FinalizeScene3D() {
  FreeClassRegistry3D();
  FreeNamedBitmapList();
  FreeStyleList3D();
}

const TModuleInfo Scene3DModule = {"ol_scene", &InitializeScene3D, &FinalizeScene3D, {&Engine2DModule}};
