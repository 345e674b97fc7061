// The kernel's weak link. TWeak<T> reads as its target, or as nil from the moment the target's free
// begins (Free), or at the latest once its destructor has run. Reading is one load. Setting, copying,
// moving and dropping a link take constant time and are safe at any moment, inside a free too: a link
// set to an object that is being freed reads nil at once. The links to an object form a list in the
// object, cut once when it goes; a link that went first costs the object nothing.
//
// TWeakNotify<T> is a link whose owner must react when the target goes (a designer that empties its
// view, a scene that gives the mouse back): its handler runs when the target's free begins, once the
// link already reads nil. Its handler must not raise. It belongs to its owner: it is not copied, and
// assigning to it changes the target only.
#pragma once

#include <functional>
#include <utility>

#include "host/rtti.h"

class TLinkBase {
 public:
  TLinkBase(const TLinkBase&) = delete;
  TLinkBase& operator=(const TLinkBase&) = delete;

 protected:
  TLinkBase() = default;
  ~TLinkBase() { Unlink(); }

  // A nil target, or one whose free has begun, leaves the link nil.
  void Set(TObject* Target) {
    if (Target == FTarget) return;
    Unlink();
    if (!Target || Target->FFreeing) return;
    FTarget = Target;
    FNext = Target->FLinks;
    if (FNext) FNext->FPrev = this;
    Target->FLinks = this;
  }

  TObject* FTarget = nullptr;
  // Called by the target's free for a link whose owner asked to hear of it.
  void (*FOnCut)(TLinkBase& Link) = nullptr;

 private:
  friend class TObject;
  void Unlink() {
    if (!FTarget) return;
    if (FPrev)
      FPrev->FNext = FNext;
    else
      FTarget->FLinks = FNext;
    if (FNext) FNext->FPrev = FPrev;
    FPrev = FNext = nullptr;
    FTarget = nullptr;
  }

  TLinkBase* FPrev = nullptr;
  TLinkBase* FNext = nullptr;
};

template <class T>
class TWeak : public TLinkBase {
 public:
  TWeak() = default;
  TWeak(T* Target) { Set(Target); }  // NOLINT: a link is set from a plain pointer everywhere
  TWeak(const TWeak& Other) : TLinkBase() { Set(Other.FTarget); }
  TWeak(TWeak&& Other) noexcept : TLinkBase() {
    Set(Other.FTarget);
    Other.Set(nullptr);
  }
  TWeak& operator=(const TWeak& Other) {
    Set(Other.FTarget);
    return *this;
  }
  TWeak& operator=(TWeak&& Other) noexcept {
    if (this != &Other) {
      Set(Other.FTarget);
      Other.Set(nullptr);
    }
    return *this;
  }
  TWeak& operator=(T* Target) {
    Set(Target);
    return *this;
  }

  T* Get() const { return static_cast<T*>(FTarget); }
  operator T*() const { return Get(); }  // NOLINT: reads as the plain pointer it stands for
  T* operator->() const { return Get(); }
};

template <class T>
class TWeakNotify : public TWeak<T> {
 public:
  explicit TWeakNotify(std::function<void()> OnGone) : FOnGone(std::move(OnGone)) { this->FOnCut = &Cut; }
  TWeakNotify(const TWeakNotify&) = delete;
  TWeakNotify& operator=(const TWeakNotify&) = delete;
  TWeakNotify& operator=(T* Target) {
    TWeak<T>::operator=(Target);
    return *this;
  }

 private:
  static void Cut(TLinkBase& Link) {
    // A copy: the handler may free the link's owner, and with it this function object.
    std::function<void()> OnGone = static_cast<TWeakNotify&>(Link).FOnGone;
    if (OnGone) OnGone();
  }
  std::function<void()> FOnGone;
};
