// The soak's input thread: a seeded generator of user actions (clicks, double clicks, drags with and
// without Shift, wheel turns, keys, typed text, dialogs answered or cancelled, models loaded and icons
// saved, editors opened, designed objects freed, windows raised, resized and closed, handlers made to
// raise), each drawn from the seed alone so that the same seed gives the same sequence whatever the
// windows do; where it lands is resolved against the screen of the moment and written beside it in the
// action log. After each action it waits until the user-interface thread has looked that nothing was left
// open.
//
// It is also the watchdog: the windows must paint (the user-interface thread repaints them when
// nothing else did) while input flows. Thirty seconds without a paint in which the program did next to no
// work (its threads other than this one used under a tenth of a second of processor time) is a hang: it
// waits on something that never comes. Five minutes without a paint is one however hard it works: a
// loaded machine makes a frame drawn in software slow, never that slow.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/soak/soak_shared.h"
#include "tests/soak/x_input.h"

class TDriver {
 public:
  TDriver(TSoakShared& Shared, TActionLog& Log, TXInput& X, uint64_t Seed, uint64_t EndMs);
  // The thread's body: actions until the end time, then the phase goes to stopping. Ends the process
  // with a report when the windows hang.
  void Run();
  uint64_t Actions() const { return FSeq; }

  static constexpr uint64_t HangMs = 30000;
  static constexpr uint64_t StuckCpuMs = 100;
  static constexpr uint64_t BusyHangMs = 300000;

 private:
  struct TDrawn {
    int Kind = 0;
    uint64_t P[4] = {};
  };
  TDrawn Draw();
  // Performs the action; returns where it went, for the log.
  std::string Perform(const TDrawn& A);
  // Waits until the user-interface thread has dispatched the input sent so far, or a while; checks for
  // a hang meanwhile.
  void Settle(uint64_t MaxMs);
  void CheckHang();
  // Asks the user-interface thread to look that the action left nothing open, and waits until it did.
  void CheckNothingOpen();
  void Pause(int Ms);

  // Screen helpers.
  std::vector<TXWindow> InputWindows();
  const TXWindow* PickWindow(std::vector<TXWindow>& Ws, uint64_t R);
  // A point: a control of the snapshot (P0 decides) or a point of a window; its window is raised first.
  bool PickPoint(const TDrawn& A, int& X, int& Y, std::string& Where);
  std::string PointerAction(const TDrawn& A);
  std::string WheelAction(const TDrawn& A);
  // A drag; Cut, when not -1, names what comes in its middle.
  std::string DragAction(const TDrawn& A, const std::vector<std::string>& Modifiers, int Button, int Cut);
  void Interrupt(const TDrawn& A, int Cut);
  std::string KeyAction(const TDrawn& A);
  std::string TypeAction(const TDrawn& A);
  std::string WindowAction(const TDrawn& A);
  std::string DialogKeyAction(const TDrawn& A);
  std::string ClickNamed(const std::string& Name);
  void FocusLast();
  void Request(TSoakRequestKind Kind, const TDrawn& A);

  TSoakShared& FShared;
  TActionLog& FLog;
  TXInput& FX;
  std::mt19937_64 FRandom;
  uint64_t FEnd;
  uint64_t FSeq = 0;
  uint64_t FLastSent = 0;  // when input last went out
  uint64_t FPaintSeen = 0;  // the last paint time the watchdog saw, and the program's processor time then
  uint64_t FCpuAtPaint = 0;
  unsigned long FLastWindow = 0;
};
