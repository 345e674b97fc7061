// Collections: ordered lists of persistent items of one class, owned by the collection. Component
// streaming writes a collection property as a list of items with their published properties.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/component.h"

class TCollection;

PICTAVO_ENUM(TCollectionNotification, cnAdded, cnExtracting, cnDeleting)

// An item of a collection. Item classes must be default-constructible: the collection creates them
// through their class information and then attaches them.
class TCollectionItem : public TPersistent {
  DECLARE_CLASS(TCollectionItem, TPersistent)
 public:
  TCollectionItem() = default;
  ~TCollectionItem() override;
  // Leaves the collection while the item is still whole, so Notify may look at the derived item.
  void BeforeDestruction() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (nil: detaches it, the caller then owns it).
  virtual void SetCollection(TCollection* Value);
  int Index() const;  // -1 when detached
  // Moves the item within its collection; raises EListError for an index out of range.
  virtual void SetIndex(int Value);
  int ID() const { return FID; }
  std::string DisplayName() const { return GetDisplayName(); }

  TPersistent* GetOwner() const override;
  std::string GetNamePath() const override;

 protected:
  // Tells the collection that this item (or, with AllItems, every item) changed.
  void Changed(bool AllItems);
  virtual std::string GetDisplayName() const { return ClassName(); }

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
  DECLARE_CLASS(TCollection, TPersistent)
 public:
  TCollection();  // items of class TCollectionItem
  explicit TCollection(const TClassInfo& AItemClass);
  ~TCollection() override;

  const TClassInfo& ItemClass() const { return *FItemClass; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raise EListError "List index out of bounds (N)" for a bad index.
  TCollectionItem* Items(int Index) const;

  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  TCollectionItem* FindItemID(int ID) const;

  // Update(nil) runs once, at the outermost EndUpdate, instead of after every change.
  void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // From another collection: item by item, through each item's Assign.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override { return nullptr; }
  // "Owner.Property" when owned, else the class name.
  std::string GetNamePath() const override;
  // The name of the owner's published property that holds this collection; empty when none.
  std::string PropName() const;

 protected:
  // A change of Item, or of the whole collection when Item is nil.
  virtual void Update(TCollectionItem* Item) { (void)Item; }
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {
    (void)Item;
    (void)Action;
  }
  virtual void SetItemName(TCollectionItem* Item) { (void)Item; }
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item, TCollectionNotification Action);

  const TClassInfo* FItemClass;
  // Items go in and out at either end without moving the others.
  std::deque<TCollectionItem*> FItems;
  // Where Item stands, looked for from both ends at once: items mostly go first or last.
  int Find(const TCollectionItem* Item) const;
  int FUpdateCount = 0;
  int FNextID = 0;
};

// A collection that names its owner, so that name paths and designers can find it.
class TOwnedCollection : public TCollection {
  DECLARE_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, const TClassInfo& AItemClass) : TCollection(AItemClass), FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};
