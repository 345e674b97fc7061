/*
 * Holds a list of untyped pointers in a vector whose size is the capacity, with FCount slots in
 * use. Delete, SetCount and SetCapacity leave every slot past the count null. Bad indexes, counts
 * and capacities raise EListError with the offending value.
 */
#include "host/lists.h"

#include <algorithm>
#include <utility>


namespace {

[[noreturn]] void ListError(const char* What, int Value) {
  // The value goes into the message in parentheses, for example "List index out of bounds (7)".
  throw EListError(std::string(What) + " (" + IntToStr(Value) + ")");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TList

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= FCount) ListError("List index out of bounds", Index);
}

void TList::Grow() {
  int C = Capacity();
  // Growth steps: 0 to 4, 8 to 12, 12 to 28, 100 to 125.
  SetCapacity(C + (C > 64 ? C / 4 : C > 8 ? 16 : 4));
}

int TList::Add(void* Item) {
  if (FCount == Capacity()) Grow();
  FItems[static_cast<size_t>(FCount)] = Item;
  return FCount++;
}

void TList::Insert(int Index, void* Item) {
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > FCount) ListError("List index out of bounds", Index);
  if (FCount == Capacity()) Grow();
  auto Pos = FItems.begin() + Index;
  // Shifts the slots from Index up by one; Grow above ensured the slot at FCount exists.
  std::move_backward(Pos, FItems.begin() + FCount, FItems.begin() + FCount + 1);
  *Pos = Item;
  ++FCount;
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  std::move(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
  // The freed slot is nulled so the slots past the count stay null.
  FItems[static_cast<size_t>(--FCount)] = nullptr;
}

int TList::Remove(void* Item) {
  int I = IndexOf(Item);
  if (I >= 0) Delete(I);
  return I;
}

int TList::IndexOf(const void* Item) const {
  for (int I = 0; I < FCount; ++I)
    if (FItems[static_cast<size_t>(I)] == Item) return I;
  return -1;
}

void* TList::Extract(void* Item) {
  int I = IndexOf(Item);
  if (I < 0) return nullptr;
  Delete(I);
  return Item;
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  auto B = FItems.begin();
  // Rotation keeps the order of the others: on [a,b,c,d], Move(1,3) gives [a,c,d,b] and Move(3,1)
  // gives [a,d,b,c].
  if (CurIndex < NewIndex)
    std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else
    std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
}

void TList::Clear() {
  FCount = 0;
  // A count of zero first, so that SetCapacity(0) passes its check and releases the storage.
  SetCapacity(0);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) ListError("List count out of bounds", NewCount);
  if (NewCount > Capacity()) SetCapacity(NewCount);
  // Slots between the old and new counts are nulled: going from 5 to 2 clears slots 2 to 4.
  std::fill(FItems.begin() + std::min(NewCount, FCount), FItems.begin() + std::max(NewCount, FCount), nullptr);
  FCount = NewCount;
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < FCount) ListError("List capacity out of bounds", NewCapacity);
  // Swapping with an empty vector gives the memory back; a plain resize might keep it.
  if (NewCapacity == 0)
    std::vector<void*>().swap(FItems);
  else
    FItems.resize(static_cast<size_t>(NewCapacity), nullptr);
}

void* TList::Get(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = Item;
}

void TList::Pack() {
  // Removes null items and keeps the order of the rest; the count becomes the number that remain.
  auto End = std::remove(FItems.begin(), FItems.begin() + FCount, nullptr);
  FCount = static_cast<int>(End - FItems.begin());
}

void TList::Sort(const TListSortCompare& Compare) {
  if (FCount < 2 || !Compare) return;
  auto Cmp = [&](int I, int J) { return Compare(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]); };
  auto Swap = [&](int I, int J) { std::swap(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]); };
  ListQuickSort(0, FCount - 1, Cmp, Swap);
}
