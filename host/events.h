// Events: closures that can also be bound by method name (forms stream "OnClick = btnLoadClick").
//
// TEvent<Args...> holds one handler, set from a closure or bound to a published method (TMethodRef,
// which streams as the method's name). Firing it runs the handler as a delivery to the sender, its first
// argument when that is an object: no handler runs for a sender whose free has begun, the sender stays
// whole until the handler returns, and the handler may free anything, this event's owner too. Inside a
// dispatch of the loop the handler's raise is held for the loop to show (host/delivery.h), and firing
// returns as if the handler had, telling it raised.
//
// A handler that raises allows nothing. An event whose handler answers through a reference (Accept,
// Handled, Key and KeyChar, CanClose, the close Action, an idle call's Done) is a TAnswerEvent, which names
// its refusal, one of those at the end of this file: when the handler raised, held or not, firing leaves
// each answer as the refusal sets it, the answer that stops the event's own work, whatever the handler set
// before it raised. The code that fired the event acts on that answer, and closes what it opened before
// the call as ever. A window message that carries an answer back to the window system (a key used, a drop
// accepted) refuses the same way when its own work raised (host/controls.h).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "host/enums.h"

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
  // (its raise held).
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

// An argument through which a handler answers: a reference it may write.
template <class Arg>
inline constexpr bool IsEventAnswer = std::is_lvalue_reference_v<Arg> && !std::is_const_v<std::remove_reference_t<Arg>>;

// What a form's close answers: caNone keeps the form.
PICTAVO_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)

// The refusals, each what a raise leaves of one kind of answer.
// A drag over (Accept): no drop is accepted.
struct TRefuseDrop {
  void operator()(bool& Accept) const { Accept = false; }
};
// A wheel turn (Handled): it counts as handled, so nothing scrolls and no parent is asked.
struct TRefuseWheel {
  void operator()(bool& Handled) const { Handled = true; }
};
// A key (Key, and KeyChar in the trees): it counts as used, and nothing is typed or acted on.
struct TRefuseKey {
  void operator()(uint16_t& Key) const { Key = 0; }
  void operator()(char16_t& KeyChar) const { KeyChar = 0; }
};
// A close (CanClose, the close Action): the form is not closed, and a main form's program runs on.
struct TRefuseClose {
  void operator()(bool& CanClose) const { CanClose = false; }
  void operator()(TCloseAction& Action) const { Action = caNone; }
};
// The idle call (Done): done, so the loop waits for what comes next rather than calling it again.
struct TRefuseIdle {
  void operator()(bool& Done) const { Done = true; }
};
// A canvas layer's paint (Update): nothing of its drawing is taken into the layer's buffer.
struct TRefuseUpdate {
  void operator()(bool& Update) const { Update = false; }
};

// An event that carries answers, Refusal setting each of them when the handler raised.
template <class Refusal, class... Args>
class TAnswerEvent : public TEvent<Args...> {
 public:
  using TEvent<Args...>::operator=;
  // As TEvent's; when the handler raised, its answers are Refusal's, also where the raise goes on to the
  // code that fired the event.
  bool operator()(Args... A) const {
    bool Answered = false;
    try {
      Answered = TEvent<Args...>::operator()(A...);
    } catch (...) {
      Refuse(A...);
      throw;
    }
    if (!Answered) Refuse(A...);
    return Answered;
  }

 private:
  static void Refuse(Args&... A) { (RefuseOne<Args>(A), ...); }
  template <class Arg, class T>
  static void RefuseOne(T& Value) {
    if constexpr (IsEventAnswer<Arg>) Refusal{}(Value);
  }
};
