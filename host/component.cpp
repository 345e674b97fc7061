/*
 * Implements copying between persistent objects and the ownership tree of components. Assign hands
 * the copy to the source's AssignTo, and by default AssignTo bounces back to the destination's
 * AssignError, so a pair of classes where neither side overrides raises EConvertError. An owner
 * keeps its components in FComponents, where each component records its own slot in FOwnerSlot.
 * InsertComponent and RemoveComponent wrap the private Insert and Remove with validation and
 * notification. Once an owner holds 32 or more components, FindComponent builds a multimap of
 * upper-cased names, and IndexName and UnindexName keep that map in step with inserts, removals
 * and renames. Destruction marks the whole owned subtree csDestroying before the owner frees its
 * components, last first.
 */
#include "host/component.h"

#include <algorithm>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  // The source decides how to copy itself into this object. A nil source skips that step and
  // reports "nil" as the source's class.
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

// Here neither side knows the pair. Assign(A into B) with no overrides ends in B.AssignError(A),
// which raises "Cannot assign a A to a B".
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  std::string SourceName = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const { return ClassName(); }

// ---------------------------------------------------------------------------------------------
// TComponent

void TComponent::Publish(TPublisher<TComponent>& c) {
  // Name is marked not stored. It is set through SetName, so the identifier and uniqueness checks
  // run.
  c.String("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  c.Int("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

// The owned components by name, folded to upper case as SameText compares; a name may repeat.
struct TComponent::TNameIndex {
  std::unordered_multimap<std::string, TComponent*> Map;
};

namespace {
// Below this many components a search reads the names in turn.
constexpr int IndexedComponentCount = 32;
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  // Insertion runs the owner's ValidateInsert and ValidateRename. The new component's name is
  // still empty here, so the rename check finds nothing to search.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Destroying marks this component and everything below it csDestroying before any of them is
  // freed. The owned components are then freed before this one leaves its own owner, and that
  // owner hears opRemove.
  Destroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { Destroying(); }

void TComponent::Disposing() {
  // Leaving the owner first frees the name at once for a new component, before the owned
  // components go.
  if (FOwner) FOwner->RemoveComponent(this);
  DestroyComponents();
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  // Returns -1 both without an owner and when the owner's list does not hold this component.
  if (!FOwner || !FOwner->FComponents.Contains(this)) return -1;
  return static_cast<int>(FOwner->FComponents.IndexOf(this));
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  // The index is a cache built lazily on the first search among 32 or more components, hence the
  // const_cast. Once built it stays, even if the count later falls below 32.
  if (!FNames && ComponentCount() >= IndexedComponentCount) {
    auto* Self = const_cast<TComponent*>(this);
    Self->FNames = std::make_unique<TNameIndex>();
    FComponents.ForEach([Self](TComponent* C) { Self->IndexName(C); });
  }
  // Without an index the search is linear, and FindFirst yields the earliest match in list order.
  if (!FNames) return FComponents.FindFirst([AName](TComponent* C) { return SameText(C->FName, AName); });
  TComponent* First = nullptr;
  // A multimap keeps no order among equal keys, so the lowest FOwnerSlot picks the first in list
  // order. For example, two "BUTTON1" entries at slots 3 and 7 give the one at slot 3.
  auto [B, E] = FNames->Map.equal_range(UpperCase(AName));
  for (auto It = B; It != E; ++It)
    if (!First || It->second->FOwnerSlot < First->FOwnerSlot) First = It->second;
  return First;
}

void TComponent::IndexName(TComponent* AComponent) {
  // Unnamed components are never indexed; FindComponent rejects an empty name before consulting
  // the index.
  if (FNames && !AComponent->FName.empty()) FNames->Map.emplace(UpperCase(AComponent->FName), AComponent);
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (!FNames || AComponent->FName.empty()) return;
  auto [B, E] = FNames->Map.equal_range(UpperCase(AComponent->FName));
  // Only this component's entry goes; other components with the same name stay indexed.
  for (auto It = B; It != E; ++It)
    if (It->second == AComponent) {
      FNames->Map.erase(It);
      return;
    }
}

void TComponent::ChangeName(const std::string& NewName) {
  // The entry must be removed under the old name before FName changes, or UnindexName would look
  // under the new key and leave a stale entry.
  if (FOwner) FOwner->UnindexName(this);
  FName = NewName;
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::SetName(const std::string& NewName) {
  // The comparison is exact, so a change of case alone (for example "button1" to "Button1") still
  // goes on to be renamed.
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("Component name \"" + NewName + "\" is not valid");
  // Without an owner, the base ValidateRename receives a nil component and checks nothing.
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  // The search is skipped when only the case changes or the name is cleared; empty names may
  // repeat.
  if (AComponent && !SameText(CurName, NewName) && !NewName.empty()) {
    TComponent* Other = FindComponent(NewName);
    if (Other && Other != AComponent)
      throw EComponentError("A component named " + NewName + " already exists");
  }
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.Add(AComponent);
  AComponent->FOwner = this;
  IndexName(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
  if (AComponent->FOwner == this) {
    UnindexName(AComponent);
    FComponents.Remove(AComponent);
  }
  AComponent->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  ValidateInsert(AComponent);
  // An empty CurName never matches by SameText, so a named component is always checked against its
  // new siblings.
  ValidateRename(AComponent, std::string(), AComponent->FName);
  Insert(AComponent);
  // The designing state passes to the newcomer and, through SetChildren's default, to everything
  // it owns.
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // The owner is notified while the component is still in its list.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  // Each component leaves the list before it is freed, so a destructor that looks at its former
  // siblings never sees itself or a freed one.
  while (!FComponents.Empty()) {
    TComponent* Instance = FComponents.Back();
    Remove(Instance);
    Free(Instance);
  }
}

void TComponent::Destroying() {
  // A subtree that is already marked is not walked again, which also stops re-entry from
  // destructors.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  FComponents.ForEach([](TComponent* C) { C->Destroying(); });
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  (void)AComponent;
  (void)Operation;
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetLoading(bool Value, bool Recursive) {
  if (Value) FComponentState.Include(csLoading); else FComponentState.Exclude(csLoading);
  // The recursive call uses the default Recursive=true, so the whole owned subtree follows.
  if (Recursive) FComponents.ForEach([Value](TComponent* C) { C->SetLoading(Value); });
}

void TComponent::SetReading(bool Value) {
  if (Value) FComponentState.Include(csReading); else FComponentState.Exclude(csReading);
}

void TComponent::SetWriting(bool Value) {
  if (Value) FComponentState.Include(csWriting); else FComponentState.Exclude(csWriting);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value) FComponentState.Include(csDesigning); else FComponentState.Exclude(csDesigning);
  if (SetChildren) FComponents.ForEach([Value](TComponent* C) { C->SetDesigning(Value, true); });
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  (void)Proc;
  (void)Root;
}

bool Going(const TObject* Object) {
  auto Gone = [](const TObject* O) {
    const auto* C = As<TComponent>(O);
    return O->Freeing() || (C && C->IsDestroying());
  };
  // The walk goes first up the GetOwner chain (owners, collections), then up the parent-component
  // chain. Any link that is freeing or destroying counts as going.
  for (const TObject* O = Object; O; O = As<TPersistent>(O) ? As<TPersistent>(O)->GetOwner() : nullptr)
    if (Gone(O)) return true;
  for (const TComponent* C = As<TComponent>(Object); C; C = C->GetParentComponent())
    if (Gone(C)) return true;
  return false;
}

TEditedObject::TEditedObject(std::initializer_list<TObject*> TargetAndHolders) {
  for (TObject* O : TargetAndHolders)
    if (O) FChain.emplace_back(O);
}

bool TEditedObject::Stands() const {
  for (const TWeak<TObject>& O : FChain)
    if (!O || Going(O)) return false;
  return true;
}
