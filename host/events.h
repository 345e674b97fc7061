// Events: closures that can also be bound by method name (forms stream "OnClick = btnLoadClick").
//
// TEvent<Args...> holds one handler, set from a closure or bound to a published method (TMethodRef,
// which streams as the method's name). Firing it runs the handler as a delivery to the sender, its first
// argument when that is an object: no handler runs for a sender whose free has begun, the sender stays
// whole until the handler returns, and the handler may free anything, this event's owner too. Inside a
// dispatch of the loop the handler's raise is held for the loop to show (host/delivery.h), and firing
// returns as if the handler had, telling it raised, so that an answer it never gave is not taken.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

class TObject;
// True once Obj's free has begun (TObject::Freeing, for code that sees TObject incomplete).
bool FreeingObject(const TObject* Obj);

// The run of an event's handler (host/delivery.h): what the handler frees, its sender among them, stays
// whole until the run returns and beyond, since the code that fired the event may read it afterwards.
class THandlerRun {
 public:
  THandlerRun();
  ~THandlerRun();
  THandlerRun(const THandlerRun&) = delete;
  THandlerRun& operator=(const THandlerRun&) = delete;
  // In the catch block of the run: true when a dispatch, or a holding TFinishFirst straight around it,
  // encloses it and now holds the raise; false elsewhere, where the raise goes on.
  static bool Hold();

  // Runs F as a handler's run; false when it raised and the raise is held.
  template <class F, class... Args>
  static bool Run(const F& Handler, Args&&... A) {
    THandlerRun Running;
    try {
      Handler(std::forward<Args>(A)...);
    } catch (...) {
      if (!Hold()) throw;
      return false;
    }
    return true;
  }
};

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
  TEvent(const TEvent& Other) : FSlot(Other.FSlot ? std::make_unique<TSlot>(*Other.FSlot) : nullptr) {}
  TEvent(TEvent&&) noexcept = default;
  TEvent& operator=(const TEvent& Other) {
    if (this != &Other) FSlot = Other.FSlot ? std::make_unique<TSlot>(*Other.FSlot) : nullptr;
    return *this;
  }
  TEvent& operator=(TEvent&&) noexcept = default;
  TEvent& operator=(Fn F) {
    Set(std::move(F), {});
    return *this;
  }
  template <class C, class D>
  void Bind(D* Obj, void (C::*M)(Args...)) {
    Set([Obj, M](Args... A) { (static_cast<C*>(Obj)->*M)(std::forward<Args>(A)...); }, {});
  }
  void Clear() { FSlot.reset(); }
  explicit operator bool() const { return FSlot && FSlot->F; }
  // The handler is copied first: it may free the object that owns this event. No handler runs for a
  // sender whose free has begun: a freed object gets no further events. False when the handler raised
  // (its raise held), for an event whose answer a raise must not stand for.
  bool operator()(Args... A) const {
    if (!*this || SenderGoing(A...)) return true;
    Fn F = FSlot->F;
    return THandlerRun::Run(F, std::forward<Args>(A)...);
  }
  // The same for an event that tells of the free itself (OnDestroy): it runs for a going sender too.
  void WhileGoing(Args... A) const {
    if (!*this) return;
    Fn F = FSlot->F;
    THandlerRun::Run(F, std::forward<Args>(A)...);
  }
  const TMethodRef& Ref() const {
    static const TMethodRef None;
    return FSlot ? FSlot->Ref : None;
  }
  // Binds to a published method; false when its signature differs.
  bool SetRef(const TMethodRef& R) {
    if (!R.Assigned()) {
      Clear();
      return true;
    }
    if (*R.Method->Signature != typeid(Fn)) return false;
    Set(std::any_cast<Fn>(R.Method->Bind(R.Data)), R);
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

  // An object publishes many events and handles few: an unset one is one pointer.
  struct TSlot {
    Fn F;
    TMethodRef Ref;
  };
  void Set(Fn F, const TMethodRef& R) {
    if (!F && !R.Assigned()) {
      FSlot.reset();
      return;
    }
    FSlot = std::make_unique<TSlot>(TSlot{std::move(F), R});
  }

  std::unique_ptr<TSlot> FSlot;
};
