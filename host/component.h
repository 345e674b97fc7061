// The persistent and component base classes: assignment, ownership, names and the hooks that
// component streaming calls. An owner keeps its components in order, each knowing its own slot, so
// that freeing many components of one owner, in any order, takes linear time.
//
// The component owner: a component made with an owner is in the owner's list until either goes. The
// owner frees what is still in its list when it goes, last first; a component that goes first leaves
// the list. An owner is one of two owners an object of the scene trees has; the other, the tree parent,
// is stated in core/tree_node.h.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtti.h"
#include "host/slot_list.h"
#include "host/weak.h"

class TComponent;
class TPersistent;
class TReader;
class TWriter;
class TStream;

// What a class gives component streaming beyond its published properties.
class TFiler {
 public:
  virtual ~TFiler() = default;
  // A property written through the reader's and writer's value calls.
  virtual void DefineProperty(const std::string& Name, std::function<void(TReader&)> ReadData,
                              std::function<void(TWriter&)> WriteData, bool HasData) = 0;
  // A property written as a block of bytes.
  virtual void DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                                    std::function<void(TStream&)> WriteData, bool HasData) = 0;
  // While a writer writes a descendant of an ancestor: the ancestor's counterpart of the object whose
  // properties are being defined, so that a class can omit values equal to it. Nil otherwise.
  TPersistent* Ancestor() const { return FAncestor; }

 protected:
  TPersistent* FAncestor = nullptr;
};

class TPersistent : public TObject {
  DECLARE_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; raises EConvertError ("Cannot assign a X to a Y") when neither
  // side knows how.
  virtual void Assign(TPersistent* Source);
  virtual void DefineProperties(TFiler* Filer) { (void)Filer; }
  // The object that owns this one in a property chain (for names of sub-properties); nil by default.
  virtual TPersistent* GetOwner() const { return nullptr; }
  virtual std::string GetNamePath() const;

 protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

PICTAVO_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
             csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
using TComponentState = TSet<TComponentStateItem>;

PICTAVO_ENUM(TOperation, opInsert, opRemove)

class TComponent : public TPersistent {
  DECLARE_PUBLISHED(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;
  // A component whose destruction waits leaves its owner at once (the owner may go first, and a new
  // component may take its name), and begins the frees of what it owns, as its destruction would: their
  // links read nil and they hear nothing more while the code on the stack runs on.
  void Disposing() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& NewName);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t Value) { FTag = Value; }

  TComponentState ComponentState() const { return FComponentState; }
  int ComponentCount() const { return static_cast<int>(FComponents.Count()); }
  TComponent* Components(int Index) const;
  // The position among the owner's components; -1 without an owner.
  int ComponentIndex() const;
  // Case-insensitive search among the owned components, the first in order when names repeat; nil
  // when none or the name is empty. Many components are searched through an index of their names.
  TComponent* FindComponent(std::string_view AName) const;

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  void Destroying();

  // Component states set by the streaming system and designers.
  // csLoading, also on owned components unless Recursive is false (a reader marks only what it reads).
  void SetLoading(bool Value, bool Recursive = true);
  void SetReading(bool Value);
  void SetWriting(bool Value);
  void SetDesigning(bool Value, bool SetChildren = true);
  bool IsLoading() const { return FComponentState.Contains(csLoading); }
  bool IsDesigning() const { return FComponentState.Contains(csDesigning); }
  bool IsDestroying() const { return FComponentState.Contains(csDestroying); }

  // Called once the whole stream has been read.
  virtual void Loaded();
  // An owner hears of each component it takes (opInsert) and lets go of (opRemove), but not of those
  // it frees itself. Other objects keep a weak link (host/weak.h) to a component that may go first.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  // Streaming hooks.
  virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* Value) { (void)Value; }
  virtual void SetChildOrder(TComponent* Child, int Order) { (void)Child; (void)Order; }

  TPersistent* GetOwner() const override { return FOwner; }
  std::string GetNamePath() const override { return FName; }

 protected:
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
  virtual void ValidateInsert(TComponent* AComponent) { (void)AComponent; }
  // Sets the name without validation (names may then repeat).
  void ChangeName(const std::string& NewName);

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);

  struct TNameIndex;
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  intptr_t FTag = 0;
  size_t FOwnerSlot = 0;  // this component's slot in its owner's list
  TSlotList<TComponent, &TComponent::FOwnerSlot> FComponents;
  std::unique_ptr<TNameIndex> FNames;  // built on the first search among many components
  TComponentState FComponentState;
};

// True when the object's free has begun, or that of an owner or a parent above it (a component's owners,
// an item's collection and its owner, a 2D or 3D object's parents, scene and window): it hears nothing
// more, and nothing is written into it or asked of the user for it. What a nested loop freed stays in
// memory until the code that ran the loop has returned (host/delivery.h), so that code may ask this of
// what it held before the loop.
bool Going(const TObject* Object);

// What code writes into once a nested loop it ran (a dialog, a modal form, a wait for the clipboard) has
// returned: the edited object (a value object such as a brush, a material, a bitmap or a path's data, an
// object of a tree, or a component) and what holds it, nearest first (the value object whose property it
// is, the component, the scene). The loop may free any of them. A value object held in an owning member
// goes only when its holder is destroyed, and its own link still reads it while the holder is going; so
// the target stands only while none of them went or is going.
class TEditedObject {
 public:
  // The target, then what holds it; nil ones are left out.
  TEditedObject(std::initializer_list<TObject*> TargetAndHolders);
  bool Stands() const;

 private:
  std::vector<TWeak<TObject>> FChain;
};
