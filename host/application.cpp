/*
 * Holds the global application object and connects it to the event loop back end. Its loop methods
 * forward to that back end, Terminate raises the flag that ends Run, and idle handling goes
 * through OnIdle. InitializeEventLoop installs a headless back end only when none is installed and
 * keeps ownership of it in OwnBackend; FinalizeEventLoop undoes this in reverse order.
 */
#include "host/application.h"

#include <cstdio>
#include <memory>
#include <thread>

#include "host/headless/headless_loop.h"
#include "host/timer.h"

TApplication* Application = nullptr;

namespace {
std::unique_ptr<TEventLoopBackend> OwnBackend;  // the back end InitializeEventLoop installed
}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

void TApplication::ProcessMessages() { EventLoop().ProcessMessages(); }

void TApplication::HandleMessage() {
  // Passes Idle as the idle callback, so OnIdle's Done value reaches the back end.
  EventLoop().RunOnce(true, [this] { return Idle(); });
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() {
  FTerminated = true;
  // Waking the back end lets a wait for the next message return, so Run sees FTerminated without
  // needing another message.
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->Wake();
}

bool TApplication::Idle() {
  bool Done = true;
  OnIdle(this, Done);
  return Done;
}

void TApplication::HandleException(TObject* Sender) {
  (void)Sender;
  std::exception_ptr E = std::current_exception();
  if (E) ShowException(ExceptionMessage(E));
}

void TApplication::ShowException(const std::string& Message) {
  if (TEventLoopBackend* Loop = GetEventLoopBackend())
    Loop->ShowException(FTitle, Message);
  else
    std::fprintf(stderr, "%s\n", Message.c_str());
}

void InitializeEventLoop() {
  if (!GetEventLoopBackend()) {
    OwnBackend = std::make_unique<THeadlessEventLoop>();
    SetEventLoopBackend(OwnBackend.get());
  }
  RegisterClasses<TTimer, TApplication>();
  if (!Application) Application = Create<TApplication>(nullptr);
}

void FinalizeEventLoop() {
  // Application is freed before its class is unregistered.
  FreeAndNil(Application);
  UnRegisterClasses<TApplication, TTimer>();
  if (OwnBackend) {
    // A back end installed by someone else after ours is left in place; only ours is uninstalled
    // before it is destroyed.
    if (GetEventLoopBackend() == OwnBackend.get()) SetEventLoopBackend(nullptr);
    OwnBackend.reset();
  }
}

bool WaitStep() {
  if (Application)
    Application->ProcessMessages();
  else if (TEventLoopBackend* Loop = GetEventLoopBackend())
    Loop->ProcessMessages();
  else
    return false;
  // Gives up the rest of the time slice so a wait loop does not spin at full speed.
  std::this_thread::yield();
  return true;
}
