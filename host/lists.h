// Lists of the class library: the plain pointer list, the binary search, the search from both ends and
// the sort the lists share, and the string lists (host/basic_strings.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic_strings.h"
#include "host/component.h"
#include "host/scoped.h"

// The binary search of the sorted lists: CompareAt(I) is the sign of item I against the key. Index
// receives the first match (FirstMatch) or the first one met, else the place where the key would go.
template <class CompareWith>
bool ListBinaryFind(int Count, const CompareWith& CompareAt, bool FirstMatch, int& Index) {
  bool Found = false;
  int L = 0, H = Count - 1;
  while (L <= H) {
    int I = L + (H - L) / 2;
    int C = CompareAt(I);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Found = true;
        if (!FirstMatch) L = I;
      }
    }
  }
  Index = L;
  return Found;
}

// The place of the one item Matches(I) answers for, sought from both ends at once, so that an item listed
// once that goes first or last, as most do, is found at once; -1 when none matches.
template <class MatchesAt>
int ListFindFromBothEnds(int Count, const MatchesAt& Matches) {
  for (int Lo = 0, Hi = Count - 1; Lo <= Hi; ++Lo, --Hi) {
    if (Matches(Lo)) return Lo;
    if (Matches(Hi)) return Hi;
  }
  return -1;
}

// The middle-pivot quicksort shared by the lists: sorts positions L .. R through Compare(I, J) (sign of
// item I against item J) and Exchange(I, J). The scans are bounded by the range, so a compare that is
// not a consistent order gives a wrong order but never reaches outside it; recursing into the smaller
// part keeps the stack shallow.
template <class Compare, class Exchange>
void ListQuickSort(int L, int R, const Compare& Cmp, const Exchange& Swap) {
  while (L < R) {
    int I = L, J = R, P = L + (R - L) / 2;
    do {
      while (I < R && Cmp(I, P) < 0) ++I;
      while (J > L && Cmp(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) Swap(I, J);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) ListQuickSort(L, J, Cmp, Swap);
      L = I;
    } else {
      if (I < R) ListQuickSort(I, R, Cmp, Swap);
      R = J;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TList: a growable array of untyped pointers; it owns nothing. Bad indexes raise EListError.

using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
  DECLARE_CLASS(TList, TObject)
 public:
  TList() = default;
  ~TList() override = default;

  int Add(void* Item);
  void Insert(int Index, void* Item);  // Index 0 .. Count
  void Delete(int Index);
  // Removes the first occurrence; returns its former index, -1 when absent.
  int Remove(void* Item);
  int IndexOf(const void* Item) const;
  // Removes the first occurrence and returns it; nil when absent.
  void* Extract(void* Item);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  virtual void Clear();  // also releases the array

  int Count() const { return FCount; }
  // Grows with nil entries or drops trailing ones.
  void SetCount(int NewCount);
  int Capacity() const { return static_cast<int>(FItems.size()); }
  // Raises EListError "List capacity out of bounds (N)" below Count.
  void SetCapacity(int NewCapacity);

  void* Get(int Index) const;
  void Put(int Index, void* Item);
  void* Items(int Index) const { return Get(Index); }
  void* First() const { return Get(0); }
  void* Last() const { return Get(FCount - 1); }

  // Drops every nil entry, keeping the order of the others.
  void Pack();
  void Sort(const TListSortCompare& Compare);

 private:
  void CheckIndex(int Index) const;
  void Grow();

  std::vector<void*> FItems;  // size = capacity
  int FCount = 0;
};
