// The object root: every object of the component model derives from TObject, is made with Create<T>
// or a class record and freed with Free.
//
// An object answers its class record (ClassType, Is<T>, As<T>). Create<T> runs AfterConstruction once
// the most derived constructor has finished, and frees the half-made object when that raises. Free
// cuts the object's weak links (host/weak.h), runs BeforeDestruction, then the destructors, which wait
// while a delivery holds the object (host/delivery.h); a second Free of a going object does nothing.
// Create<T> and ClassOf<T> refuse, at compile time, a class that lacks its own declaration macro
// (host/class_declaration.h).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "host/class_info.h"

class TLinkBase;

class TObject {
 public:
  using DeclaredClass_ = TObject;
  using PublishClass_ = void;
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() {
    FFreeing = true;
    if (FLinks) CutLinks();
  }

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TClassInfo& Info) const { return ClassType().InheritsFrom(Info); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }

  // Runs once the most derived constructor has finished: class-dependent set-up goes here.
  virtual void AfterConstruction() {}
  // Runs before the destructors, while the object is still whole.
  virtual void BeforeDestruction() {}
  // Runs after BeforeDestruction when the destructors wait until the deliveries on the stack have
  // returned (host/delivery.h): what still lists the object lets go of it now.
  virtual void Disposing() {}
  // True from the moment the object's free has begun.
  bool Freeing() const { return FFreeing; }

 private:
  friend class TLinkBase;
  friend void Free(TObject* Obj);
  // Every weak link (host/weak.h) to this object reads nil from here on; handlers run.
  void CutLinks() noexcept;
  TLinkBase* FLinks = nullptr;  // the weak links that read this object
  bool FFreeing = false;
};

// Frees an object the way the component model does: its weak links read nil, then BeforeDestruction,
// then the destructors. Nothing happens for nil, nor for an object whose free has already begun. During
// a delivery the destructors wait until it has returned (host/delivery.h).
void Free(TObject* Obj);
template <class T>
void FreeAndNil(T*& Obj) {
  T* P = Obj;
  Obj = nullptr;
  Free(P);
}

// Met by a class that carries its own DECLARE_CLASS or DECLARE_PUBLISHED. One without would silently
// answer with its parent's name and record, so creation and registration require it.
template <class T>
concept OwnClassDeclaration = std::is_same_v<typename T::DeclaredClass_, T>;

// The class record of T.
template <OwnClassDeclaration T>
const TClassInfo& ClassOf() {
  return T::StaticClass();
}

// Constructs, then runs AfterConstruction; an exception there frees the half-made object and passes on.
template <OwnClassDeclaration T, class... A>
T* Create(A&&... Args) {
  T* P = new T(std::forward<A>(Args)...);
  try {
    P->AfterConstruction();
  } catch (...) {
    Free(P);
    throw;
  }
  return P;
}

template <class T>
T* As(TObject* Obj) {
  return (Obj && Obj->Is<T>()) ? static_cast<T*>(Obj) : nullptr;
}
template <class T>
const T* As(const TObject* Obj) {
  return (Obj && Obj->Is<T>()) ? static_cast<const T*>(Obj) : nullptr;
}
