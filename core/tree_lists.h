// The lists both object trees keep beside the tree itself:
// - TRootList<N>: a host's roots (the objects without a parent that it shows), in order. Each root keeps
//   its place (TTreeNode::Place) and names the list that holds it, so joining and taking out find it
//   without a search. A root is listed once. The roots are kept as a node keeps its children, so that
//   taking them out from either end costs constant time each.
// - TNamedIndex<N>: the process-wide index of the named style objects of one tree, by name in any case,
//   each name's objects in an order the tree gives. Each object keeps its entry, so leaving takes constant
//   time, and a lookup costs what the objects of that name do, however many are named.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/tree_node.h"

template <class N>
class TRootList {
  using TSlots = typename TTreeNode<N>::TChildList;

 public:
  TRootList() = default;
  TRootList(const TRootList&) = delete;
  TRootList& operator=(const TRootList&) = delete;
  ~TRootList() {
    for (N* Item : FItems) TTreeNode<N>::StoreRootPlace(Item, -1, nullptr);
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  N* operator[](int Index) const { return FItems[static_cast<size_t>(Index)]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  // The roots as they stand now; a change of the list may move them.
  std::span<N* const> Items() const { return {FItems.begin(), FItems.end()}; }

  bool Holds(const N* Item) const { return Find(Item) >= 0; }
  // Item leaves where it stands (its parent, another host's roots) and is appended to the roots of Host,
  // which holds this list; one listed already keeps its place. False, and nothing, for a move the tree's
  // acceptance rule refuses (core/tree_node.h), also once the host Item leaves has let go of it; false
  // too when that host's handlers placed Item here meanwhile.
  bool Join(const TObject* Host, N* Item) {
    if (!TTreeNode<N>::HostAccepts(Host, Item)) return false;
    if (Holds(Item)) return true;
    const auto StillAccepted = [&] { return TTreeNode<N>::HostAccepts(Host, Item) && !Holds(Item); };
    TTreeNode<N>* Node = Item;
    if (!Node->HostLetsGo(Host, StillAccepted)) return false;
    Node->MoveOut();
    FItems.insert(FItems.end(), Item);
    TTreeNode<N>::StoreRootPlace(Item, FItems.First() + Count() - 1, &FItems);
    return true;
  }
  // False for an item the list does not hold. The shorter side of the list moves (see TTreeNode).
  bool TakeOut(N* Item) {
    const int P = Find(Item);
    if (P < 0) return false;  // and its place, a parent's perhaps, stays as it is
    TTreeNode<N>::StoreRootPlace(Item, -1, nullptr);
    const auto [From, To] = FItems.Erase(static_cast<size_t>(P));
    Renumber(From, To);
    return true;
  }
  // Every root leaves the list, first to last, in linear time, and is handed to Take once it has left
  // (Take may free it; its teardown may take later roots out, or add new ones, which go too).
  template <class F>
  void TakeAll(F&& Take) {
    std::reverse(FItems.begin(), FItems.end());
    Renumber(0, FItems.size());
    while (!FItems.empty()) {
      N* Item = FItems.back();
      FItems.pop_back();
      TTreeNode<N>::StoreRootPlace(Item, -1, nullptr);
      Take(Item);
    }
    FItems.Release();
  }

 private:
  // Every change of the list renumbers what it moved, so a root's place is never stale.
  int Find(const N* Item) const {
    const TTreeNode<N>* Node = Item;
    if (Node->FRoots != &FItems) return -1;
    const int P = Item->Place();
    return P >= 0 && P < Count() && FItems[static_cast<size_t>(P)] == Item ? P : -1;
  }
  void Renumber(size_t From, size_t To) {
    for (size_t I = From; I < To; ++I) TTreeNode<N>::StoreRootPlace(FItems[I], FItems.First() + static_cast<int>(I), &FItems);
  }
  TSlots FItems;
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
    std::string FKey;  // the name in lower case
    typename std::list<std::pair<uint64_t, N*>>::iterator FAt;
  };

  // Lists Node under Name (in any case) at its place by Order among the others of that name (a tree's
  // order: the 2D tree's construction, the 3D tree's first naming); an entry under another name is given
  // up first. An empty name only gives it up. Objects come mostly in order: the place is sought from the
  // newest back.
  static void List(N* Node, std::string_view Name, uint64_t Order, TEntry& Entry) {
    Unlist(Entry);
    if (Name.empty()) return;
    if (!FNames) FNames = new std::unordered_map<std::string, TBucket>();
    Entry.FKey = LowerCase(Name);
    TBucket& L = (*FNames)[Entry.FKey];
    auto At = L.end();
    while (At != L.begin() && std::prev(At)->first > Order) --At;
    Entry.FAt = L.insert(At, {Order, Node});
    Entry.FListed = true;
  }
  static void Unlist(TEntry& Entry) {
    if (!Entry.FListed) return;
    Entry.FListed = false;
    auto It = FNames->find(Entry.FKey);
    It->second.erase(Entry.FAt);
    if (It->second.empty()) FNames->erase(It);
  }
  // Among the objects named Name (in any case), in order or from the last back, the first that Matches;
  // nil when none. It costs what the objects of that name do.
  template <class P>
  static N* Find(std::string_view Name, bool LastFirst, const P& Matches) {
    if (!FNames) return nullptr;
    auto It = FNames->find(LowerCase(Name));
    if (It == FNames->end()) return nullptr;
    const TBucket& L = It->second;
    if (LastFirst) {
      for (auto O = L.rbegin(); O != L.rend(); ++O)
        if (Matches(*O->second)) return O->second;
    } else {
      for (const auto& [Order, O] : L)
        if (Matches(*O)) return O;
    }
    return nullptr;
  }
  // The index goes at the module's shut-down, never with a static destructor: objects may still go
  // after that, and then find no index. Their entries are given up here.
  template <class E>
  static void Release(E EntryOf) {
    if (!FNames) return;
    for (auto& [Key, L] : *FNames)
      for (auto& [Order, O] : L) EntryOf(*O).FListed = false;
    delete FNames;
    FNames = nullptr;
  }

 private:
  using TBucket = std::list<std::pair<uint64_t, N*>>;
  static inline std::unordered_map<std::string, TBucket>* FNames = nullptr;
};
