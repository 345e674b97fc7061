// The object root, run-time class information and published properties.
//
// Every class that takes part in streaming, the class registry or property access by name declares
// itself with DECLARE_CLASS (no published members of its own) or DECLARE_PUBLISHED (then it defines
// `static void Publish(TPublisher<Class>& c)` in its source file, listing its properties in stream
// order). Objects are made with Create<T>(...) or TClassInfo::Create so that AfterConstruction runs
// once the object is complete. Create<T>, ClassOf<T> and registration by type refuse, at compile time,
// a class that lacks its own macro.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/sysutils.h"
#include "host/variant.h"

class TObject;
class TComponent;
// True once Obj's free has begun (TObject::Freeing, for code that sees TObject incomplete).
bool FreeingObject(const TObject* Obj);

// The run of an event's handler: a delivery to its sender (host/delivery.h), which stays whole until the
// run returns. What the handler frees waits for the delivery that encloses the run, or, when none does,
// for the next one to return (the code that fired the event may read the sender afterwards).
class THandlerRun {
 public:
  explicit THandlerRun(TObject* Sender);
  ~THandlerRun();
  THandlerRun(const THandlerRun&) = delete;
  THandlerRun& operator=(const THandlerRun&) = delete;

 private:
  TObject* FSender;
};
struct TClassInfo;
template <class C> class TPublisher;

// ---------------------------------------------------------------------------------------------
// Enumerations and sets with their value names.

struct TEnumInfo {
  std::string Name;
  std::vector<std::string> Names;  // index = ordinal value

  // Splits a comma-separated list of enumerator names (as produced by stringising an enum body).
  TEnumInfo(const char* TypeName, const char* ValueList);
  // Case-insensitive; -1 when no value has the name.
  int Find(std::string_view ValueName) const;
  std::string NameOf(int64_t Value) const;  // the name, or the number as text when out of range
  int Count() const { return static_cast<int>(Names.size()); }
};

// Declares a plain enumeration together with its value names. The enumerators must not be given
// explicit values.
#define PICTAVO_ENUM(Name, ...)                                            \
  enum Name { __VA_ARGS__ };                                               \
  inline const TEnumInfo& EnumInfoOf(Name) {                               \
    static const TEnumInfo Info(#Name, #__VA_ARGS__);                      \
    return Info;                                                           \
  }

// A set over an enumeration of at most 32 values, as a bit mask.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E I : Items) FBits |= Bit(I);
  }
  static constexpr TSet FromBits(uint32_t Bits) {
    TSet S;
    S.FBits = Bits;
    return S;
  }
  constexpr uint32_t Bits() const { return FBits; }
  constexpr bool Contains(E I) const { return (FBits & Bit(I)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E I) { FBits |= Bit(I); return *this; }
  constexpr TSet& Exclude(E I) { FBits &= ~Bit(I); return *this; }
  constexpr TSet operator+(TSet O) const { return FromBits(FBits | O.FBits); }
  constexpr TSet operator-(TSet O) const { return FromBits(FBits & ~O.FBits); }
  constexpr TSet operator*(TSet O) const { return FromBits(FBits & O.FBits); }
  constexpr bool operator==(const TSet& O) const = default;

 private:
  static constexpr uint32_t Bit(E I) { return uint32_t(1) << static_cast<unsigned>(I); }
  uint32_t FBits = 0;
};

// ---------------------------------------------------------------------------------------------
// Events: closures that can also be bound by method name (forms stream "OnClick = btnLoadClick").

struct TMethodInfo {
  std::string Name;
  const std::type_info* Signature = nullptr;  // typeid of std::function<void(Args...)>
  std::function<std::any(TObject*)> Bind;      // gives std::function<void(Args...)> bound to an instance
};

struct TMethodRef {
  TObject* Data = nullptr;
  const TMethodInfo* Method = nullptr;
  bool Assigned() const { return Method != nullptr; }
  bool operator==(const TMethodRef&) const = default;
};

template <class... Args>
class TEvent {
 public:
  using Fn = std::function<void(Args...)>;

  TEvent() = default;
  TEvent& operator=(Fn F) {
    FFn = std::move(F);
    FRef = {};
    return *this;
  }
  template <class C, class D>
  void Bind(D* Obj, void (C::*M)(Args...)) {
    FFn = [Obj, M](Args... A) { (static_cast<C*>(Obj)->*M)(std::forward<Args>(A)...); };
    FRef = {};
  }
  void Clear() {
    FFn = nullptr;
    FRef = {};
  }
  explicit operator bool() const { return static_cast<bool>(FFn); }
  // The handler is copied first: it may free the object that owns this event. No handler runs for a
  // sender whose free has begun: a freed object gets no further events.
  void operator()(Args... A) const {
    if (!FFn || SenderGoing(A...)) return;
    Fn F = FFn;
    THandlerRun Run(SenderOf(A...));
    F(std::forward<Args>(A)...);
  }
  // The same for an event that tells of the free itself (OnDestroy): it runs for a going sender too.
  void WhileGoing(Args... A) const {
    if (!FFn) return;
    Fn F = FFn;
    THandlerRun Run(nullptr);
    F(std::forward<Args>(A)...);
  }
  const TMethodRef& Ref() const { return FRef; }
  // Binds to a published method; false when its signature differs.
  bool SetRef(const TMethodRef& R) {
    if (!R.Assigned()) {
      Clear();
      return true;
    }
    if (*R.Method->Signature != typeid(Fn)) return false;
    FFn = std::any_cast<Fn>(R.Method->Bind(R.Data));
    FRef = R;
    return true;
  }

 private:
  // The first argument, when it is an object: the sender.
  template <class S, class... Rest>
  static TObject* SenderOf(const S& Sender, const Rest&...) {
    if constexpr (std::is_convertible_v<S, const TObject*>)
      return const_cast<TObject*>(static_cast<const TObject*>(Sender));
    else
      return nullptr;
  }
  static TObject* SenderOf() { return nullptr; }
  template <class... A>
  static bool SenderGoing(const A&... Values) {
    const TObject* S = SenderOf(Values...);
    return S && FreeingObject(S);
  }

  Fn FFn;
  TMethodRef FRef;
};

// ---------------------------------------------------------------------------------------------
// Published properties.

enum TPropKind {
  pkInteger,    // any integer up to 64 bits
  pkEnum,       // enumeration with value names
  pkBool,       // Boolean, kept apart from other enumerations
  pkSet,        // bit mask over an enumeration
  pkSingle,
  pkDouble,
  pkString,     // UTF-8
  pkWString,    // UTF-16
  pkObject,     // owned sub-object (a TPersistent the owner keeps); written as dotted sub-properties
  pkComponent,  // reference to a component, written by name
  pkEvent       // event, written as the name of a published method
};

struct TPropInfo {
  std::string Name;
  TPropKind Kind = pkInteger;
  const TClassInfo* Declarer = nullptr;   // the class that (re)published it
  const TEnumInfo* Enum = nullptr;        // pkEnum, pkSet
  // pkObject, pkComponent: the declared class. Resolved on use, since a class may refer to itself.
  const TClassInfo& (*PropClassOf)() = nullptr;
  const TClassInfo* PropClass() const { return PropClassOf ? &PropClassOf() : nullptr; }
  const std::type_info* EventType = nullptr;

  std::function<int64_t(const TObject*)> GetOrd;
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<double(const TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<std::string(const TObject*)> GetStr;
  std::function<void(TObject*, const std::string&)> SetStr;
  std::function<std::u16string(const TObject*)> GetWStr;
  std::function<void(TObject*, const std::u16string&)> SetWStr;
  std::function<TObject*(const TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  std::function<TMethodRef(const TObject*)> GetMethod;
  std::function<bool(TObject*, const TMethodRef&)> SetMethod;

  bool HasDefault = false;
  int64_t OrdDefault = 0;
  double FloatDefault = 0;
  std::string StrDefault;
  std::u16string WStrDefault;
  bool StoredConst = true;
  std::function<bool(const TObject*)> StoredFn;

  bool ReadOnly() const;
  bool IsStored(const TObject* Obj) const;
  // True when the writer may omit the value: it equals the declared default, or for kinds without a
  // declared default, the empty value (empty text, 0.0, nil, unassigned event). Ordinal properties
  // without a default are always written.
  bool IsDefaultValue(const TObject* Obj) const;

  TVariant GetValue(const TObject* Obj) const;
  void SetValue(TObject* Obj, const TVariant& Value) const;
  // Text forms: integers in decimal, enumerations by name, Booleans "True"/"False", sets "[a,b]",
  // floats with ".", components and events by name (components: the owner's component of that name).
  std::string GetText(const TObject* Obj) const;
  void SetText(TObject* Obj, std::string_view Text) const;
};

// Makes the value text of a set: "[a,b]" in value order.
std::string SetToString(const TEnumInfo& Info, uint32_t Bits, bool Brackets = true);
// Reads "[a, b]" (brackets optional); raises EPropertyError for an unknown name.
uint32_t StringToSet(const TEnumInfo& Info, std::string_view Text);

// ---------------------------------------------------------------------------------------------
// Class information.

using TFactory = TObject* (*)(TComponent* Owner);

struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  TFactory Factory = nullptr;  // nil for abstract classes
  std::vector<TPropInfo> OwnProps;
  std::vector<TMethodInfo> Methods;

  bool InheritsFrom(const TClassInfo& Other) const;
  // All published properties, ancestors first, in declaration order; a republished property keeps
  // its ancestor's place.
  const std::vector<const TPropInfo*>& Props() const;
  const TPropInfo* FindProp(std::string_view PropName) const;  // case-insensitive
  const TMethodInfo* FindMethod(std::string_view MethodName) const;
  // Runs the factory, then AfterConstruction; an exception there frees the half-made object and passes on.
  // Raises EInvalidOperation for abstract classes.
  TObject* Create(TComponent* Owner) const;

 private:
  mutable std::vector<const TPropInfo*> FAll;
  mutable bool FAllBuilt = false;
};

// ---------------------------------------------------------------------------------------------
// The object root.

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
  friend struct TObjectHolds;
  friend void Free(TObject* Obj);
  // Every weak link (host/weak.h) to this object reads nil from here on; handlers run.
  void CutLinks() noexcept;
  TLinkBase* FLinks = nullptr;  // the weak links that read this object
  bool FFreeing = false;
  uint32_t FHolds = 0;          // deliveries that keep the object whole (host/delivery.h)
};

// The count of deliveries holding an object, for the kernel's delivery (host/delivery.h) alone.
struct TObjectHolds {
  static uint32_t Count(const TObject* Obj) { return Obj->FHolds; }
  static void Take(TObject* Obj) { ++Obj->FHolds; }
  static void Release(TObject* Obj) { --Obj->FHolds; }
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

// ---------------------------------------------------------------------------------------------
// Class declaration macros.

template <class C>
TObject* DefaultFactory(TComponent* Owner) {
  if constexpr (std::is_abstract_v<C>) {
    (void)Owner;
    return nullptr;
  } else if constexpr (std::is_constructible_v<C, TComponent*>) {
    return new C(Owner);
  } else if constexpr (std::is_default_constructible_v<C>) {
    (void)Owner;
    return new C();
  } else {
    (void)Owner;
    return nullptr;
  }
}

template <class C>
const TClassInfo& MakeClassInfo(const char* Name, const TClassInfo* Parent);

#define PICTAVO_CLASS_COMMON(Class, ParentClass)                              \
 public:                                                                      \
  using inherited = ParentClass;                                              \
  using DeclaredClass_ = Class;                                               \
  static const TClassInfo& StaticClass() {                                    \
    static const TClassInfo& Info = MakeClassInfo<Class>(#Class, &ParentClass::StaticClass()); \
    return Info;                                                              \
  }                                                                           \
  const TClassInfo& ClassType() const override { return StaticClass(); }

// A class with no published members of its own.
#define DECLARE_CLASS(Class, ParentClass)    \
  PICTAVO_CLASS_COMMON(Class, ParentClass)   \
  using PublishClass_ = void;                \
                                             \
 private:

// A class that publishes properties, events or methods in `Publish`.
#define DECLARE_PUBLISHED(Class, ParentClass) \
  PICTAVO_CLASS_COMMON(Class, ParentClass)    \
  using PublishClass_ = Class;                \
  static void Publish(TPublisher<Class>& c);  \
                                              \
 private:

// ---------------------------------------------------------------------------------------------
// The publisher: builds one class's property list from its getters and setters.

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

  // An event held in a TEvent<...> member.
  template <class... Args>
  TPropRef<C> Event(const char* Name, TEvent<Args...> C::*Field) {
    TPropInfo& P = Add(Name, pkEvent);
    P.EventType = &typeid(typename TEvent<Args...>::Fn);
    P.GetMethod = [Field](const TObject* O) { return (static_cast<const C*>(O)->*Field).Ref(); };
    P.SetMethod = [Field](TObject* O, const TMethodRef& R) { return (static_cast<C*>(O)->*Field).SetRef(R); };
    return TPropRef<C>(P);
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
    FInfo.Methods.push_back(std::move(Mi));
  }

  // Publishes an inherited property again (usually to give it another default); it keeps its place.
  TPropRef<C> Republish(const char* Name) {
    const TPropInfo* Old = FInfo.Parent ? FInfo.Parent->FindProp(Name) : nullptr;
    if (!Old) throw EPropertyError(std::string("Cannot republish unknown property ") + Name);
    FInfo.OwnProps.push_back(*Old);
    FInfo.OwnProps.back().Declarer = &FInfo;
    return TPropRef<C>(FInfo.OwnProps.back());
  }

 private:
  template <class E>
  static E ElementOf(TSet<E>) { return E{}; }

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
    FInfo.OwnProps.push_back(std::move(P));
    return FInfo.OwnProps.back();
  }

  TClassInfo& FInfo;
};

template <class C>
const TClassInfo& MakeClassInfo(const char* Name, const TClassInfo* Parent) {
  // Lives for the whole process, like the compiler-made class records it stands in for.
  static TClassInfo* Info = [&] {
    auto* I = new TClassInfo;
    I->Name = Name;
    I->Parent = Parent;
    I->Factory = &DefaultFactory<C>;
    if constexpr (std::is_same_v<typename C::PublishClass_, C>) {
      I->OwnProps.reserve(64);
      TPublisher<C> P(*I);
      C::Publish(P);
    }
    return I;
  }();
  return *Info;
}

// ---------------------------------------------------------------------------------------------
// The class registry of the streaming system: classes that component text may name.

// By class record: for records taken from ClassOf or from another registry.
void RegisterClassInfo(const TClassInfo& Info);
void UnRegisterClassInfo(const TClassInfo& Info);
// By type, so that a class lacking its own declaration cannot be registered under its parent's name.
template <OwnClassDeclaration... T>
void RegisterClasses() {
  (RegisterClassInfo(ClassOf<T>()), ...);
}
template <OwnClassDeclaration... T>
void UnRegisterClasses() {
  (UnRegisterClassInfo(ClassOf<T>()), ...);
}
const TClassInfo* GetClass(std::string_view Name);  // nil when not registered
const TClassInfo& FindClass(std::string_view Name);  // raises EClassNotFound

// ---------------------------------------------------------------------------------------------
// Property access by name and by dotted path ("Fill.Color", "Position.Y").

// Resolves the path from Obj: every segment but the last must name an object property; Target is set
// to the object that holds the last one. Nil when any segment is unknown or a sub-object is nil.
const TPropInfo* ResolvePropPath(TObject* Obj, std::string_view Path, TObject*& Target);
// Raise EPropertyError for an unknown path.
TVariant GetPropValue(TObject* Obj, std::string_view Path);
void SetPropValue(TObject* Obj, std::string_view Path, const TVariant& Value);
std::string GetPropText(TObject* Obj, std::string_view Path);
void SetPropText(TObject* Obj, std::string_view Path, std::string_view Text);
