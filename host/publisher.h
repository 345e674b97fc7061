// The publisher: builds one class's record from its `Publish(TPublisher<Class>& c)`, listing its
// properties, events and methods in stream order from its getters and setters.
//
// Each property kind is published by its own call (Int, Bool, Enum, Set, Float, Double, String,
// WString, Object, Component, Event), which derives the value type from the getter; a property without
// a setter is read-only. Default and Stored tell the writer what it may omit. A class record is built
// once, the first time it is asked for, and lives for the whole process.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "host/object.h"
#include "host/sysutils.h"

// The factory a class record gets: the class's constructor from an owner, else its default constructor;
// nil for an abstract class or one with neither.
template <class C>
TObject* DefaultFactory(TComponent* Owner) {
  if constexpr (std::is_constructible_v<C, TComponent*>) {
    return new C(Owner);
  } else if constexpr (std::is_default_constructible_v<C>) {
    (void)Owner;
    return new C();
  } else {
    // An abstract class is constructible in neither way.
    (void)Owner;
    return nullptr;
  }
}

template <class C>
class TPropRef {
 public:
  explicit TPropRef(TPropInfo& P) : FProp(P) {}
  TPropRef& Default(int64_t V) {
    FProp.HasDefault = true;
    FProp.OrdDefault = V;
    FProp.FloatDefault = static_cast<double>(V);
    return *this;
  }
  TPropRef& Default(int V) { return Default(static_cast<int64_t>(V)); }
  TPropRef& Default(uint32_t V) { return Default(static_cast<int64_t>(V)); }
  TPropRef& Default(bool V) { return Default(static_cast<int64_t>(V ? 1 : 0)); }
  TPropRef& Default(double V) {
    FProp.HasDefault = true;
    FProp.FloatDefault = V;
    return *this;
  }
  TPropRef& Default(float V) { return Default(static_cast<double>(V)); }
  TPropRef& Default(const char* V) {
    FProp.HasDefault = true;
    FProp.StrDefault = V;
    return *this;
  }
  TPropRef& Default(std::u16string V) {
    FProp.HasDefault = true;
    FProp.WStrDefault = std::move(V);
    return *this;
  }
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  TPropRef& Default(E V) { return Default(static_cast<int64_t>(V)); }
  template <class E>
  TPropRef& Default(TSet<E> V) { return Default(static_cast<int64_t>(V.Bits())); }
  // No default: always written.
  TPropRef& NoDefault() {
    FProp.HasDefault = false;
    return *this;
  }
  TPropRef& Stored(bool V) {
    FProp.StoredConst = V;
    FProp.StoredFn = nullptr;
    return *this;
  }
  TPropRef& Stored(bool (C::*Fn)() const) {
    FProp.StoredFn = [Fn](const TObject* O) { return (static_cast<const C*>(O)->*Fn)(); };
    return *this;
  }
  TPropInfo& Info() { return FProp; }

 private:
  TPropInfo& FProp;
};

template <class C>
class TPublisher {
 public:
  explicit TPublisher(TClassInfo& Info) : FInfo(Info) {}

  template <class G, class S = std::nullptr_t>
  TPropRef<C> Int(const char* Name, G Get, S Set = nullptr) {
    TPropInfo& P = Add(Name, pkInteger);
    P.GetOrd = [Get](const TObject* O) { return static_cast<int64_t>(Call(Get, O)); };
    if constexpr (!std::is_null_pointer_v<S>) {
      using T = std::decay_t<decltype(Call(Get, static_cast<const TObject*>(nullptr)))>;
      P.SetOrd = [Set](TObject* O, int64_t V) { Put(Set, O, static_cast<T>(V)); };
    }
    return TPropRef<C>(P);
  }

  template <class G, class S = std::nullptr_t>
  TPropRef<C> Bool(const char* Name, G Get, S Set = nullptr) {
    TPropInfo& P = Add(Name, pkBool);
    P.GetOrd = [Get](const TObject* O) { return static_cast<int64_t>(Call(Get, O) ? 1 : 0); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetOrd = [Set](TObject* O, int64_t V) { Put(Set, O, V != 0); };
    return TPropRef<C>(P);
  }

  template <class G, class S = std::nullptr_t>
  TPropRef<C> Enum(const char* Name, G Get, S Set = nullptr) {
    using E = std::decay_t<decltype(Call(Get, static_cast<const TObject*>(nullptr)))>;
    TPropInfo& P = Add(Name, pkEnum);
    P.Enum = &EnumInfoOf(E{});
    P.GetOrd = [Get](const TObject* O) { return static_cast<int64_t>(Call(Get, O)); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetOrd = [Set](TObject* O, int64_t V) { Put(Set, O, static_cast<E>(V)); };
    return TPropRef<C>(P);
  }

  template <class G, class S = std::nullptr_t>
  TPropRef<C> Set(const char* Name, G Get, S Setter = nullptr) {
    using ST = std::decay_t<decltype(Call(Get, static_cast<const TObject*>(nullptr)))>;
    TPropInfo& P = Add(Name, pkSet);
    P.Enum = &EnumInfoOf(ElementOf(ST{}));
    P.GetOrd = [Get](const TObject* O) { return static_cast<int64_t>(Call(Get, O).Bits()); };
    if constexpr (!std::is_null_pointer_v<S>)
      P.SetOrd = [Setter](TObject* O, int64_t V) { Put(Setter, O, ST::FromBits(static_cast<uint32_t>(V))); };
    return TPropRef<C>(P);
  }

  template <class G, class S = std::nullptr_t>
  TPropRef<C> Float(const char* Name, G Get, S Set = nullptr) {
    return FloatKind<float>(Name, pkSingle, Get, Set);
  }
  template <class G, class S = std::nullptr_t>
  TPropRef<C> Double(const char* Name, G Get, S Set = nullptr) {
    return FloatKind<double>(Name, pkDouble, Get, Set);
  }

  template <class G, class S = std::nullptr_t>
  TPropRef<C> String(const char* Name, G Get, S Set = nullptr) {
    TPropInfo& P = Add(Name, pkString);
    P.GetStr = [Get](const TObject* O) { return std::string(Call(Get, O)); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetStr = [Set](TObject* O, const std::string& V) { Put(Set, O, V); };
    return TPropRef<C>(P);
  }

  template <class G, class S = std::nullptr_t>
  TPropRef<C> WString(const char* Name, G Get, S Set = nullptr) {
    TPropInfo& P = Add(Name, pkWString);
    P.GetWStr = [Get](const TObject* O) { return std::u16string(Call(Get, O)); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetWStr = [Set](TObject* O, const std::u16string& V) { Put(Set, O, V); };
    return TPropRef<C>(P);
  }

  // An owned sub-object; the setter (when given) copies from the value, as Assign does.
  template <class G, class S = std::nullptr_t>
  TPropRef<C> Object(const char* Name, G Get, S Set = nullptr) {
    using T = std::remove_pointer_t<std::decay_t<decltype(Call(Get, static_cast<const TObject*>(nullptr)))>>;
    TPropInfo& P = Add(Name, pkObject);
    P.PropClassOf = &T::StaticClass;
    P.GetObj = [Get](const TObject* O) -> TObject* { return Call(Get, O); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetObj = [Set](TObject* O, TObject* V) { Put(Set, O, static_cast<T*>(V)); };
    return TPropRef<C>(P);
  }

  // A reference to a component; the setter receives nil or an object of the declared class.
  template <class G, class S = std::nullptr_t>
  TPropRef<C> Component(const char* Name, G Get, S Set = nullptr) {
    using T = std::remove_pointer_t<std::decay_t<decltype(Call(Get, static_cast<const TObject*>(nullptr)))>>;
    TPropInfo& P = Add(Name, pkComponent);
    P.PropClassOf = &T::StaticClass;
    P.GetObj = [Get](const TObject* O) -> TObject* { return Call(Get, O); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetObj = [Set](TObject* O, TObject* V) { Put(Set, O, static_cast<T*>(V)); };
    return TPropRef<C>(P);
  }

  // An event held in a TEvent<...> member; one that carries an answer is a TAnswerEvent, which names what
  // a handler that raised answers (host/events.h).
  template <class... Args>
  TPropRef<C> Event(const char* Name, TEvent<Args...> C::*Field) {
    static_assert(!(IsEventAnswer<Args> || ...), "an event that carries an answer is a TAnswerEvent");
    return EventField(Name, Field);
  }
  template <class Refusal, class... Args>
  TPropRef<C> Event(const char* Name, TAnswerEvent<Refusal, Args...> C::*Field) {
    return EventField(Name, Field);
  }

  // A published method that events can be bound to by name.
  template <class... Args>
  void Method(const char* Name, void (C::*M)(Args...)) {
    TMethodInfo Mi;
    Mi.Name = Name;
    Mi.Signature = &typeid(std::function<void(Args...)>);
    Mi.Bind = [M](TObject* Inst) -> std::any {
      C* Obj = static_cast<C*>(Inst);
      return std::function<void(Args...)>([Obj, M](Args... A) { (Obj->*M)(std::forward<Args>(A)...); });
    };
    FInfo.FOwnMethods.push_back(std::move(Mi));
  }

  // Publishes an inherited property again (usually to give it another default); it keeps its place.
  TPropRef<C> Republish(const char* Name) {
    const TPropInfo* Old = FInfo.Parent ? FInfo.Parent->FindProp(Name) : nullptr;
    if (!Old) throw EPropertyError(std::string("Cannot republish unknown property ") + Name);
    FInfo.FOwnProps.push_back(*Old);
    FInfo.FOwnProps.back().Declarer = &FInfo;
    return TPropRef<C>(FInfo.FOwnProps.back());
  }

 private:
  template <class E>
  static E ElementOf(TSet<E>) { return E{}; }

  template <class E>
  TPropRef<C> EventField(const char* Name, E C::*Field) {
    TPropInfo& P = Add(Name, pkEvent);
    P.EventType = &typeid(typename E::Fn);
    P.GetMethod = [Field](const TObject* O) { return (static_cast<const C*>(O)->*Field).Ref(); };
    P.SetMethod = [Field](TObject* O, const TMethodRef& R) { return (static_cast<C*>(O)->*Field).SetRef(R); };
    return TPropRef<C>(P);
  }

  template <class G>
  static decltype(auto) Call(const G& Get, const TObject* O) {
    return std::invoke(Get, static_cast<const C*>(O));
  }
  template <class S, class V>
  static void Put(const S& Set, TObject* O, V&& Value) {
    if constexpr (std::is_member_object_pointer_v<S>)
      static_cast<C*>(O)->*Set = std::forward<V>(Value);
    else
      std::invoke(Set, static_cast<C*>(O), std::forward<V>(Value));
  }

  template <class F, class G, class S>
  TPropRef<C> FloatKind(const char* Name, TPropKind Kind, G Get, S Set) {
    TPropInfo& P = Add(Name, Kind);
    P.GetFloat = [Get](const TObject* O) { return static_cast<double>(Call(Get, O)); };
    if constexpr (!std::is_null_pointer_v<S>) P.SetFloat = [Set](TObject* O, double V) { Put(Set, O, static_cast<F>(V)); };
    return TPropRef<C>(P);
  }

  TPropInfo& Add(const char* Name, TPropKind Kind) {
    // References stay valid: the vector is reserved before Publish runs.
    TPropInfo P;
    P.Name = Name;
    P.Kind = Kind;
    P.Declarer = &FInfo;
    FInfo.FOwnProps.push_back(std::move(P));
    return FInfo.FOwnProps.back();
  }

  TClassInfo& FInfo;
};

// The record of C, made the first time it is asked for (host/class_declaration.h).
template <class C>
const TClassInfo& MakeClassInfo(const char* Name, const TClassInfo* Parent) {
  // Lives for the whole process, like the compiler-made class records it stands in for.
  static TClassInfo* Info = [&] {
    auto* I = new TClassInfo;
    I->Name = Name;
    I->Parent = Parent;
    I->Factory = &DefaultFactory<C>;
    if constexpr (std::is_same_v<typename C::PublishClass_, C>) {
      try {
        // References that Publish hands out stay valid: the vector does not grow while it runs.
        I->FOwnProps.reserve(64);
        TPublisher<C> P(*I);
        C::Publish(P);
      } catch (...) {
        delete I;
        throw;
      }
      // The room the references needed goes again: a record of a few properties in a block kept for 64
      // would spread the records over many times the memory they fill.
      I->FOwnProps.shrink_to_fit();
    }
    I->GatherProps();
    return I;
  }();
  return *Info;
}
