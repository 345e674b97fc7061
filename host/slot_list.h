// An ordered list of objects in which each object keeps its own slot, so that taking one out finds it
// without a search: it leaves a hole, and holes are squeezed out (slots renumbered) once they make up
// half the list, or before an index is read. Taking objects out in any order therefore costs constant
// time each, amortised; the last slot is never a hole, so the back is always a live object.
#pragma once

#include <cstddef>
#include <vector>

template <class T, size_t T::*Slot>
class TSlotList {
 public:
  size_t Count() const { return FItems.size() - FHoles; }
  bool Empty() const { return FItems.empty(); }
  T* Back() const { return FItems.back(); }
  // By position among the live objects.
  T* operator[](size_t Index) const {
    Squeeze();
    return FItems[Index];
  }
  // The position of an object of the list among the live ones.
  size_t IndexOf(const T* Item) const {
    Squeeze();
    return Item->*Slot;
  }
  bool Contains(const T* Item) const { return Item->*Slot < FItems.size() && FItems[Item->*Slot] == Item; }

  void Add(T* Item) {
    Item->*Slot = FItems.size();
    FItems.push_back(Item);
  }
  // Nothing for an object that is not in the list.
  void Remove(T* Item) {
    if (!Contains(Item)) return;
    FItems[Item->*Slot] = nullptr;
    ++FHoles;
    while (!FItems.empty() && !FItems.back()) {
      FItems.pop_back();
      --FHoles;
    }
    if (FHoles * 2 > FItems.size()) Squeeze();
  }

  // Every live object in order; Proc takes none out.
  template <class F>
  void ForEach(F&& Proc) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (T* Item = FItems[I]) Proc(Item);
  }
  // The first live object, in order, for which Proc answers true; nil when none.
  template <class F>
  T* FindFirst(F&& Proc) const {
    for (T* Item : FItems)
      if (Item && Proc(Item)) return Item;
    return nullptr;
  }

 private:
  void Squeeze() const {
    if (FHoles == 0) return;
    size_t N = 0;
    for (T* Item : FItems)
      if (Item) {
        Item->*Slot = N;
        FItems[N++] = Item;
      }
    FItems.resize(N);
    FHoles = 0;
  }

  mutable std::vector<T*> FItems;
  mutable size_t FHoles = 0;
};
