/*
 * Keeps a collection's item list and each item's back-pointer in step. Items join only through
 * InsertItem and leave only through RemoveItem, each of which calls Notify and then Changed.
 * Changed reaches Update only while no BeginUpdate is open, and the outermost EndUpdate sends one
 * Update(nil). Items are created from the collection's item class and receive IDs from a counter
 * that only grows. The destructor frees the remaining items without notifying.
 */
#include "host/collection.h"

#include <algorithm>

#include "host/lists.h"

static EListError IndexError(int Index) { return EListError("List index out of bounds (" + IntToStr(Index) + ")"); }

// ---------------------------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::~TCollectionItem() {
  // Once BeforeDestruction has detached the item, FCollection is nil, so this removes only an item
  // destroyed without that step.
  if (FCollection) FCollection->RemoveItem(this, cnDeleting);
}

void TCollectionItem::BeforeDestruction() {
  if (FCollection) FCollection->RemoveItem(this, cnDeleting);
  inherited::BeforeDestruction();
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  // The class is checked before the item leaves its old collection, so a refused move leaves the
  // item where it was.
  if (Value && !InheritsFrom(*Value->FItemClass)) throw EListError("Invalid property value");
  if (FCollection) FCollection->RemoveItem(this, cnExtracting);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  return FCollection ? FCollection->Find(this) : -1;
}

void TCollectionItem::SetIndex(int Value) {
  int Cur = Index();
  // A detached item or an unchanged index returns before the range check, so a bad Value on a
  // detached item raises nothing.
  if (Cur < 0 || Cur == Value) return;
  auto& L = FCollection->FItems;
  if (Value < 0 || Value >= static_cast<int>(L.size())) throw IndexError(Value);
  // With items [A, B, C], moving A to 2 gives [B, C, A].
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
  // While an update is open, item changes are dropped. The outermost EndUpdate then reports
  // Update(nil) once.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

std::string TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
}

// ---------------------------------------------------------------------------------------------
// TCollection

TCollection::TCollection() : FItemClass(&TCollectionItem::StaticClass()) {}

TCollection::TCollection(const TClassInfo& AItemClass) : FItemClass(&AItemClass) {
  if (!AItemClass.InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidOperation(AItemClass.Name + " is not a collection item class");
}

TCollection::~TCollection() {
  // No notifications while the collection itself goes: its overrides are already gone.
  while (!FItems.empty()) {
    TCollectionItem* Item = FItems.back();
    FItems.pop_back();
    // The back-pointer is cleared first, so the item's destruction does not call RemoveItem on
    // this half-destroyed collection.
    Item->FCollection = nullptr;
    Free(Item);
  }
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw IndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::Add() {
  TObject* Obj = FItemClass->Create(nullptr);
  auto* Item = As<TCollectionItem>(Obj);
  if (!Item) {
    Free(Obj);
    throw EInvalidOperation(FItemClass->Name + " is not a collection item class");
  }
  Item->SetCollection(this);
  return Item;
}

TCollectionItem* TCollection::Insert(int Index) {
  // Index may equal Count to append. After Add, Count has grown by one, so SetIndex accepts Index.
  if (Index < 0 || Index > Count()) throw IndexError(Index);
  TCollectionItem* Item = Add();
  Item->SetIndex(Index);
  return Item;
}

void TCollection::Delete(int Index) { Free(Items(Index)); }

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    while (!FItems.empty()) Free(FItems.back());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* Item : FItems)
    if (Item->FID == ID) return Item;
  return nullptr;
}

void TCollection::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* Source) {
  auto* Src = As<TCollection>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  // Returns on self-assignment because Clear would empty the source too.
  if (Src == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* Item : Src->FItems) Add()->Assign(Item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TCollection::PropName() const {
  TPersistent* Owner = GetOwner();
  if (!Owner) return std::string();
  for (const TPropInfo* P : Owner->ClassType().Props())
    if (P->Kind == pkObject && P->GetObj(Owner) == this) return P->Name;
  return std::string();
}

std::string TCollection::GetNamePath() const {
  TPersistent* Owner = GetOwner();
  if (!Owner) return ClassName();
  std::string S = Owner->GetNamePath();
  if (S.empty()) return ClassName();
  std::string P = PropName();
  return P.empty() ? S : S + "." + P;
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
  SetItemName(Item);
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item, TCollectionNotification Action) {
  Notify(Item, Action);
  // An item that is not found is still detached, and Changed still runs.
  if (const int I = Find(Item); I >= 0) FItems.erase(FItems.begin() + I);
  Item->FCollection = nullptr;
  Changed();
}

int TCollection::Find(const TCollectionItem* Item) const {
  return ListFindFromBothEnds(Count(), [&](int I) { return FItems[static_cast<size_t>(I)] == Item; });
}
