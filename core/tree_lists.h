// The lists both object trees keep beside the tree itself:
// - TRootList<N>: a host's roots (the objects without a parent that it shows), in order. Each root keeps
//   its place (TTreeNode::Place), so taking one out finds it without a search; a place that is stale
//   (the list was reordered) is searched for instead. A root is listed once.
// - TNamedIndex<N>: the process-wide index of the named style objects of one tree, in the order they
//   were named. Each object keeps its entry, so leaving takes constant time however many are named.
#pragma once

#include <algorithm>
#include <cstddef>
#include <list>
#include <string_view>
#include <vector>

#include "core/tree_node.h"

template <class N>
class TRootList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  N* operator[](int Index) const { return FItems[static_cast<size_t>(Index)]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  const std::vector<N*>& Items() const { return FItems; }

  bool Holds(const N* Item) const { return Find(Item) >= 0; }
  // Item leaves where it stands (its parent, another host's roots) and is appended; one listed already
  // keeps its place. False, and nothing, for nil or an item whose free has begun.
  bool Join(N* Item) {
    if (!Item || Item->Freeing()) return false;
    if (Holds(Item)) return true;
    Item->LeaveHost();
    TTreeNode<N>::StoreRootPlace(Item, Count());
    FItems.push_back(Item);
    return true;
  }
  // False for an item the list does not hold.
  bool TakeOut(N* Item) {
    const int P = Find(Item);
    TTreeNode<N>::StoreRootPlace(Item, -1);
    if (P < 0) return false;
    FItems.erase(FItems.begin() + P);
    for (int I = P; I < Count(); ++I) TTreeNode<N>::StoreRootPlace(FItems[static_cast<size_t>(I)], I);
    return true;
  }
  // Every root leaves the list, first to last, in linear time, and is handed to Take once it has left
  // (Take may free it; its teardown may take later roots out, or add new ones, which go too).
  template <class F>
  void TakeAll(F&& Take) {
    std::reverse(FItems.begin(), FItems.end());
    while (!FItems.empty()) {
      N* Item = FItems.back();
      FItems.pop_back();
      TTreeNode<N>::StoreRootPlace(Item, -1);
      Take(Item);
    }
    std::vector<N*>().swap(FItems);
  }

 private:
  int Find(const N* Item) const {
    const int P = Item->Place();
    if (P >= 0 && P < Count() && FItems[static_cast<size_t>(P)] == Item) return P;
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
  }
  std::vector<N*> FItems;
};

template <class N>
class TNamedIndex {
 public:
  // What a named object keeps of its entry.
  class TEntry {
   public:
    bool Listed() const { return FListed; }

   private:
    friend class TNamedIndex;
    bool FListed = false;
    typename std::list<N*>::iterator FAt;
  };

  // Lists Node when it has no entry yet; a listed node keeps its place.
  static void List(N* Node, TEntry& Entry) {
    if (Entry.FListed) return;
    if (!FList) FList = new std::list<N*>();
    Entry.FAt = FList->insert(FList->end(), Node);
    Entry.FListed = true;
  }
  static void Unlist(TEntry& Entry) {
    if (!Entry.FListed) return;
    FList->erase(Entry.FAt);
    Entry.FListed = false;
  }
  // The first listed object, in naming order or from the newest back, that Matches; nil when none.
  template <class P>
  static N* Find(bool NewestFirst, const P& Matches) {
    if (!FList) return nullptr;
    if (NewestFirst) {
      for (auto It = FList->rbegin(); It != FList->rend(); ++It)
        if (Matches(**It)) return *It;
    } else {
      for (N* O : *FList)
        if (Matches(*O)) return O;
    }
    return nullptr;
  }
  // The index goes at the module's shut-down, never with a static destructor: objects may still go
  // after that, and then find no index. Their entries are given up here.
  template <class E>
  static void Release(E EntryOf) {
    if (!FList) return;
    for (N* O : *FList) EntryOf(*O).FListed = false;
    delete FList;
    FList = nullptr;
  }

 private:
  static inline std::list<N*>* FList = nullptr;
};
