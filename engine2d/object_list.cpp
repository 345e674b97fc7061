#include "engine2d/object_list.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "host/sysutils.h"

TpxObjectList::~TpxObjectList() {
  // Clear already ran in BeforeDestruction when the list was freed through Free.
  std::free(Items);
}

void TpxObjectList::BeforeDestruction() {
  inherited::BeforeDestruction();
  Clear();  // through the virtual slot, while the object is still whole
}

void TpxObjectList::Grow() {
  // A step below 1 would leave a full list full and the next store out of bounds.
  const int64_t Step = Delta < 1 ? 1 : Delta;
  const int64_t NewCapacity = static_cast<int64_t>(Capacity) + Step;
  if (NewCapacity > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  SetCapacity(static_cast<int>(NewCapacity));
}

int TpxObjectList::Add(TObject* Item) {
  if (Count == Capacity) Grow();
  Items[Count] = Item;
  return Count++;
}

void TpxObjectList::Insert(int Index, TObject* Item) {
  if (Index < 0 || Index > Count) {
    Error();
    return;
  }
  if (Count == Capacity) Grow();
  if (Index < Count)
    // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): Grow left room for one more, as the capacity is never negative
    std::memmove(Items + Index + 1, Items + Index,
                 // NOLINTNEXTLINE(bugprone-sizeof-expression): the entries are pointers
                 static_cast<size_t>(Count - Index) * sizeof(TObject*));
  // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): Grow left room for one more, as the capacity is never negative
  Items[Index] = Item;
  ++Count;
}

void TpxObjectList::Delete(int Index) {
  if (Index < 0 || Index >= Count) {
    Error();
    return;
  }
  --Count;
  if (Index < Count)
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the entries are pointers
    std::memmove(Items + Index, Items + Index + 1, static_cast<size_t>(Count - Index) * sizeof(TObject*));
}

int TpxObjectList::IndexOf(const TObject* Item) const {
  for (int I = 0; I < Count; ++I)
    if (Items[I] == Item) return I;
  return -1;
}

int TpxObjectList::Remove(TObject* Item) {
  const int I = IndexOf(Item);
  if (I >= 0) Delete(I);
  return I;
}

TObject* TpxObjectList::GetItem(int Index) const {
  assert(Index >= 0 && Index < Capacity);
  return Items[Index];
}

void TpxObjectList::SetCapacity(int NewCapacity) {
  if (NewCapacity < 0) {
    Error();
    return;
  }
  if (NewCapacity == Capacity) return;
  if (NewCapacity < Count) Count = NewCapacity;
  if (NewCapacity == 0) {
    std::free(Items);
    Items = nullptr;
  } else {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the entries are pointers
    void* P = std::realloc(Items, static_cast<size_t>(NewCapacity) * sizeof(TObject*));
    if (!P) throw std::bad_alloc();
    Items = static_cast<TObject**>(P);
  }
  Capacity = NewCapacity;
}

void TpxObjectList::SetCount(int NewCount) {
  if (NewCount < 0) {
    Error();
    return;
  }
  if (NewCount > Capacity) SetCapacity(NewCount);
  // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): SetCapacity made room for NewCount, as the capacity is never negative
  for (int I = Count; I < NewCount; ++I) Items[I] = nullptr;
  Count = NewCount;
}

void TpxObjectList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TpxObjectList::Pack() {
  int Kept = 0;
  for (int I = 0; I < Count; ++I)
    if (Items[I]) Items[Kept++] = Items[I];
  Count = Kept;
}

void TpxObjectList::FreeItems() {
  for (int I = Count - 1; I >= 0; --I) {
    if (I >= Count) continue;  // destroyed objects may have shortened the list
    TObject* Obj = Items[I];
    if (!Obj) continue;
    Items[I] = nullptr;
    Free(Obj);
  }
}

void TpxObjectList::FreeAll() {
  FreeItems();
  Clear();
}

void TpxObjectList::FreeWithItems(TpxObjectList* List) {
  if (!List) return;
  List->FreeAll();
  Free(List);
}

void TpxObjectList::Error() { throw EListError("List index error"); }
