// A cache of at most Capacity entries by key: an entry found or put becomes the most recently used,
// and putting one into a full cache first drops the least recently used, destroying its value (which
// frees whatever the value owns). An entry stays where it is in memory until it is dropped, so what
// Find or Put returned stays valid until a Put of another key, SetCapacity or Clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <utility>

template <class K, class V, class Less = std::less<K>>
class TLruCache {
 public:
  using Entry = std::pair<const K, V>;

  explicit TLruCache(size_t ACapacity) : FCapacity(std::max<size_t>(ACapacity, 1)) {}
  TLruCache(const TLruCache&) = delete;
  TLruCache& operator=(const TLruCache&) = delete;

  // The value of Key, now the most recently used; nil when there is none.
  V* Find(const K& Key) {
    const auto It = FIndex.find(Key);
    if (It == FIndex.end()) return nullptr;
    FEntries.splice(FEntries.begin(), FEntries, It->second);
    return &It->second->second;
  }
  // Value under Key, the most recently used, in place of an entry of that key.
  V& Put(const K& Key, V Value) {
    V* Slot = Find(Key);
    if (Slot) {
      *Slot = std::move(Value);
    } else {
      Trim(FCapacity - 1);
      FEntries.emplace_front(Key, std::move(Value));
      FIndex.emplace(Key, FEntries.begin());
      Slot = &FEntries.front().second;
    }
    return *Slot;
  }
  size_t Capacity() const { return FCapacity; }
  // At least 1; drops the least recently used entries beyond it.
  void SetCapacity(size_t Value) {
    FCapacity = std::max<size_t>(Value, 1);
    Trim(FCapacity);
  }
  void Clear() {
    FIndex.clear();
    FEntries.clear();
  }
  size_t Size() const { return FEntries.size(); }
  bool Empty() const { return FEntries.empty(); }
  // The entries, the most recently used first.
  auto begin() const { return FEntries.cbegin(); }
  auto end() const { return FEntries.cend(); }

 private:
  void Trim(size_t Count) {
    while (FEntries.size() > Count) {
      FIndex.erase(FEntries.back().first);
      FEntries.pop_back();
    }
  }

  size_t FCapacity;
  std::list<Entry> FEntries;  // the most recently used first
  std::map<K, typename std::list<Entry>::iterator, Less> FIndex;
};
