// TpxObjectList: the 2D library's growable list of object references. It owns nothing unless
// asked to free its entries, and the hot reads (Items, GetItem) are unchecked array accesses.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/component.h"

class TpxObjectList : public TPersistent {
  DECLARE_CLASS(TpxObjectList, TPersistent)
 public:
  // Read and written directly by users. Entries Count .. Capacity - 1 are undefined; entries may be
  // nil. Add, Insert and SetCapacity may move the array.
  TObject** Items = nullptr;
  int32_t Count = 0;
  int32_t Capacity = 0;
  int32_t Delta = 16;  // growth step of Add and Insert

  TpxObjectList() = default;
  ~TpxObjectList() override;
  void BeforeDestruction() override;

  int Add(TObject* Item);
  // Index 0 .. Count.
  void Insert(int Index, TObject* Item);
  // Index 0 .. Count - 1; the capacity stays.
  void Delete(int Index);
  int IndexOf(const TObject* Item) const;
  int Remove(TObject* Item);
  TObject* GetItem(int Index) const;
  void SetCapacity(int NewCapacity);
  // Grows to exactly NewCount; new entries are nil.
  void SetCount(int NewCount);
  // Releases the array; the referenced objects stay alive.
  virtual void Clear();
  // Drops every nil entry, keeping the order of the others.
  void Pack();
  // Frees every entry, last first. An entry is nil while its object is being destroyed, so objects
  // that remove themselves or others from the list during destruction are freed once.
  void FreeItems();
  virtual void FreeAll();
  // Takes every entry out, first to last, in linear time, and hands each non-nil one to Take once it
  // has left the list (Take may free it, and its destructor may remove later entries).
  template <class F>
  void TakeAll(F&& Take) {
    std::reverse(Items, Items + Count);
    while (Count > 0) {
      TObject* Item = Items[Count - 1];
      Delete(Count - 1);
      if (Item) Take(Item);
    }
  }
  // Frees the list's objects and then the list; nothing for nil.
  static void FreeWithItems(TpxObjectList* List);
  // Raises EListError("List index error").
  virtual void Error();

 private:
  void Grow();
};
