// Another X client that owns CLIPBOARD and holds every request for it until the test lets it answer: a
// paste in the program waits for the answer in GTK's loop, which runs the program's timers meanwhile.
#pragma once

#include <atomic>
#include <future>
#include <string>
#include <thread>

class TLateClipboard {
 public:
  // Takes CLIPBOARD on a connection of its own, with Text; an empty Text refuses every request, as an
  // owner with nothing the program can read.
  explicit TLateClipboard(std::string Text);
  // Gives CLIPBOARD up and closes the connection.
  ~TLateClipboard();
  TLateClipboard(const TLateClipboard&) = delete;
  TLateClipboard& operator=(const TLateClipboard&) = delete;

  // Whether the X server made it the owner.
  bool Owns() const { return FOwns; }
  // Answers the requests held so far, and every later one at once. Any thread.
  void Answer();
  // The requests it answered.
  int Answered() const { return FAnswered.load(); }

 private:
  void Run(std::promise<bool> Owning);

  const std::string FText;
  int FWake[2] = {-1, -1};  // a pipe: 'a' answers, 'q' ends the thread
  std::atomic<int> FAnswered{0};
  bool FOwns = false;
  std::thread FThread;
};
