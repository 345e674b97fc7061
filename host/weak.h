// The kernel's weak link. TWeak<T> reads as its target, or as nil from the moment the target's free
// begins (Free), or at the latest once its destructor has run. Reading is one load. Setting, copying,
// moving and dropping a link take constant time and are safe at any moment, inside a free too: a link
// set to an object that is being freed reads nil at once. The links to an object form a list in the
// object, cut once when it goes; a link that went first costs the object nothing. Only setting a link
// needs its type complete; reading, copying and dropping one do not.
//
// TWeakNotify<T> is a link whose owner must react when the target goes (a designer that empties its
// view, a scene that gives the mouse back): its handler runs when the target's free begins, once the
// link already reads nil, and is given the target, still whole, to let go of what it holds of it (it
// keeps no pointer to it). The handler must not raise. The link belongs to its owner: it is not
// copied, and assigning to it changes the target only.
#pragma once

#include <functional>
#include <utility>

#include "host/object.h"

class TLinkBase {
 public:
  TLinkBase(const TLinkBase&) = delete;
  TLinkBase& operator=(const TLinkBase&) = delete;

 protected:
  TLinkBase() = default;
  ~TLinkBase() { Unlink(); }

  // Object is the target as the kernel knows it, Typed the same target as the link's type sees it (so
  // that reading needs no complete type). A nil target, or one whose free has begun, leaves the link nil.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// A link on the stack is listed in its target, and takes itself out of the list when it goes.
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  void Set(TObject* Object, void* Typed) {
    if (Object == FObject) return;
    Unlink();
    if (!Object || Object->FFreeing) return;
    FObject = Object;
    FTyped = Typed;
    FNext = Object->FLinks;
    if (FNext) FNext->FPrev = this;
    Object->FLinks = this;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  TObject* FObject = nullptr;
  void* FTyped = nullptr;
  // Called by the target's free, with the target as the link's type sees it, for a link whose owner
  // asked to hear of it.
  void (*FOnCut)(TLinkBase& Link, void* Typed) = nullptr;

 private:
  friend class TObject;
  void Unlink() {
    if (!FObject) return;
    if (FPrev)
      FPrev->FNext = FNext;
    else
      FObject->FLinks = FNext;
    if (FNext) FNext->FPrev = FPrev;
    FPrev = FNext = nullptr;
    FObject = nullptr;
    FTyped = nullptr;
  }

  TLinkBase* FPrev = nullptr;
  TLinkBase* FNext = nullptr;
};

template <class T>
class TWeak : public TLinkBase {
 public:
  TWeak() = default;
  TWeak(T* Target) { Set(Target, Target); }  // NOLINT: a link is set from a plain pointer everywhere
  TWeak(const TWeak& Other) : TLinkBase() { Set(Other.FObject, Other.FTyped); }
  TWeak(TWeak&& Other) noexcept : TLinkBase() {
    Set(Other.FObject, Other.FTyped);
    Other.Set(nullptr, nullptr);
  }
  TWeak& operator=(const TWeak& Other) {
    Set(Other.FObject, Other.FTyped);
    return *this;
  }
  TWeak& operator=(TWeak&& Other) noexcept {
    if (this != &Other) {
      Set(Other.FObject, Other.FTyped);
      Other.Set(nullptr, nullptr);
    }
    return *this;
  }
  TWeak& operator=(T* Target) {
    Set(Target, Target);
    return *this;
  }

  T* Get() const { return static_cast<T*>(FTyped); }
  operator T*() const { return Get(); }  // NOLINT: reads as the plain pointer it stands for
  T* operator->() const { return Get(); }
};

template <class T>
class TWeakNotify : public TWeak<T> {
 public:
  explicit TWeakNotify(std::function<void(T* Gone)> OnGone) : FOnGone(std::move(OnGone)) { this->FOnCut = &Cut; }
  TWeakNotify(const TWeakNotify&) = delete;
  TWeakNotify& operator=(const TWeakNotify&) = delete;
  TWeakNotify& operator=(T* Target) {
    TWeak<T>::operator=(Target);
    return *this;
  }

 private:
  static void Cut(TLinkBase& Link, void* Typed) {
    // A copy: the handler may free the link's owner, and with it this function object.
    std::function<void(T*)> OnGone = static_cast<TWeakNotify&>(Link).FOnGone;
    if (OnGone) OnGone(static_cast<T*>(Typed));
  }
  std::function<void(T*)> FOnGone;
};
