// What the soak's two threads share: the input thread sends X input and asks the user-interface thread
// for what only it may do (open an editor, answer a dialog, free a designed object); the user-interface
// thread runs the windows, tells when it last painted and acknowledged input, and publishes where its
// controls are on the screen. Everything else stays on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Milliseconds on the steady clock.
uint64_t SoakNow();

enum TSoakPhase { spStarting, spRunning, spStopping, spEnded };

// A control on the screen, as the user-interface thread last saw it.
struct TSoakTarget {
  std::string Name;    // class and name, for the action log
  std::string Window;  // the caption of its form
  int X = 0, Y = 0, W = 0, H = 0;
};

// What the input thread asks of the user-interface thread; A and B are its drawn numbers.
enum TSoakRequestKind {
  rqAnswerDialog,  // the top toolkit dialog: accepted with a drawn answer or cancelled
  rqArmOpen,       // the next open dialog takes the drawn model file
  rqArmSave,       // the next save dialog takes a drawn name in the soak's folder
  rqEdit,          // a drawn property editor of the designed forms, opened as the grid opens it
  rqInspect,       // the designer's selection (and so the inspector) goes to a drawn designed component
  rqDelete,        // a drawn designed component is freed, as the form designer frees one
  rqRebuild,       // the designed forms are freed and made again
  rqReopen,        // the soak's windows that were closed are shown again
  rqRaise,         // a drawn handler of the stage's forms raises the next time it runs, once
  rqCheck,         // nothing is left open after the action: capture, paints, animations
  rqQuietBegin,    // the input stops for a while: nothing may ask for a repaint meanwhile
  rqQuietEnd,      // the input goes on
};

struct TSoakRequest {
  TSoakRequestKind Kind;
  uint64_t Seq = 0;  // the action that asked
  uint64_t A = 0, B = 0;
};

struct TSoakShared {
  std::atomic<int> Phase{spStarting};
  // When the windows last painted (or when none was shown and so none had to).
  std::atomic<uint64_t> LastPaint{0};
  // The last action whose input the user-interface thread has dispatched.
  std::atomic<uint64_t> Acked{0};
  // The last action after which the user-interface thread found nothing left open.
  std::atomic<uint64_t> Checked{0};
  std::atomic<uint64_t> Sessions{0};

  std::mutex Lock;
  std::vector<TSoakTarget> Targets;  // under Lock
  std::vector<std::string> Modal;    // the captions of the modal forms, under Lock
};

// The numbered actions and the user-interface thread's notes on them, written to a file as they happen
// (so that a run killed by a sanitizer still leaves them) and kept for the summary.
class TActionLog {
 public:
  explicit TActionLog(const std::string& Path);
  ~TActionLog();
  TActionLog(const TActionLog&) = delete;
  TActionLog& operator=(const TActionLog&) = delete;
  void Action(uint64_t Seq, const std::string& Text);
  void Note(uint64_t Seq, const std::string& Text);

 private:
  void Write(const std::string& Line);
  std::mutex FLock;
  int FFile = -1;
};

// Hands a request to the user-interface thread; it runs in the next iteration of whichever loop runs.
void PostSoakRequest(const TSoakRequest& R);
// The user-interface thread's handler of requests; nil drops them (between two sessions).
extern void (*SoakRequestHandler)(const TSoakRequest& R);
