// The application object: the message loop of the program, its idle event and its default handling of
// exceptions that leave event handlers.
#pragma once

#include <string>

#include "host/component.h"
#include "host/eventloop.h"

class TApplication : public TComponent {
  DECLARE_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);

  void Initialize() {}
  // Dispatches what is pending without waiting; the idle event does not run.
  void ProcessMessages();
  // One iteration: dispatches one message, or, when none is ready, runs the idle event and then, when
  // it is done, waits for the next message and dispatches it.
  void HandleMessage();
  // Runs the message loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // Called inside a catch block: shows the current exception's message (a message box, or stderr
  // without a display). The program goes on.
  void HandleException(TObject* Sender);
  void ShowException(const std::string& Message);

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  // Runs when no message is ready. Done starts true; a handler that leaves it false is called again in
  // the next iteration instead of the loop waiting for a message.
  TAnswerEvent<TRefuseIdle, TObject*, bool&> OnIdle;

 private:
  bool Idle();

  bool FTerminated = false;
  std::string FTitle;
};

// The program's application object, created and freed by the host module.
extern TApplication* Application;

// Host module start-up and shut-down: install the headless back end when none is installed, register
// TTimer and TApplication, and create Application; the reverse.
// One pass of a wait loop: pending messages, then the rest of the time slice. False when no event
// loop exists that could ever end the wait.
bool WaitStep();

void InitializeEventLoop();
void FinalizeEventLoop();
