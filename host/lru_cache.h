// A cache of entries by key, within a capacity that the entries' weights share: an entry found or put
// becomes the most recently used, and putting one first drops the least recently used until the rest and
// the new one fit, destroying their values (which frees whatever a value owns). Every entry weighs one
// unless Weigh says otherwise (bytes, say); the entry put last stays whatever it weighs. A value changed
// in place is put again, so that its weight is counted anew. An entry stays where it is in memory until
// it is dropped, so what Find or Put returned stays valid until a Put of another key, SetCapacity or
// Clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <utility>

struct TLruUnitWeight {
  template <class V>
  size_t operator()(const V&) const {
    return 1;
  }
};

template <class K, class V, class Less = std::less<K>, class Weigh = TLruUnitWeight>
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
    const size_t Weight = Weigh{}(Value);
    if (V* Slot = Find(Key)) {
      FWeight -= Weigh{}(*Slot);
      *Slot = std::move(Value);
      FWeight += Weight;
      TrimBehindNewest();
      return *Slot;
    }
    while (!FEntries.empty() && FWeight + Weight > FCapacity) DropOldest();
    FEntries.emplace_front(Key, std::move(Value));
    FIndex.emplace(Key, FEntries.begin());
    FWeight += Weight;
    return FEntries.front().second;
  }
  // Drops the entry of Key, if any.
  void Erase(const K& Key) { Take(Key); }
  // Drops the entry of Key and gives its value; none when there is no such entry.
  std::optional<V> Take(const K& Key) {
    const auto It = FIndex.find(Key);
    if (It == FIndex.end()) return std::nullopt;
    FWeight -= Weigh{}(It->second->second);
    std::optional<V> Value(std::move(It->second->second));
    FEntries.erase(It->second);
    FIndex.erase(It);
    return Value;
  }
  size_t Capacity() const { return FCapacity; }
  // At least 1; drops the least recently used entries beyond it.
  void SetCapacity(size_t Value) {
    FCapacity = std::max<size_t>(Value, 1);
    TrimBehindNewest();
  }
  void Clear() {
    FIndex.clear();
    FEntries.clear();
    FWeight = 0;
  }
  size_t Size() const { return FEntries.size(); }
  bool Empty() const { return FEntries.empty(); }
  // What the entries weigh together.
  size_t Weight() const { return FWeight; }
  // The entries, the most recently used first.
  auto begin() const { return FEntries.cbegin(); }
  auto end() const { return FEntries.cend(); }

 private:
  void DropOldest() {
    FWeight -= Weigh{}(FEntries.back().second);
    FIndex.erase(FEntries.back().first);
    FEntries.pop_back();
  }
  void TrimBehindNewest() {
    while (FEntries.size() > 1 && FWeight > FCapacity) DropOldest();
  }

  size_t FCapacity;
  size_t FWeight = 0;
  std::list<Entry> FEntries;  // the most recently used first
  std::map<K, typename std::list<Entry>::iterator, Less> FIndex;
};
