// Another program's X connection, which destroys a window of the test program as `xdotool windowclose`
// does, or owns the clipboard and answers late.
#pragma once

#include <atomic>
#include <future>
#include <string>
#include <thread>

// Destroys the X window of the shown top-level window titled Title through a connection of its own, and
// waits until the X server has done it; false when GTK shows no such window.
bool DestroyFromAnotherClient(const std::string& Title);

// Another program that owns CLIPBOARD on a connection of its own and holds every request for it until the
// test lets it answer: a paste in the program waits for the answer in GTK's loop, which runs the program's
// timers meanwhile. An empty Text refuses every request, as an owner with nothing the program can read.
class TLateClipboard {
 public:
  explicit TLateClipboard(std::string Text);
  // Gives CLIPBOARD up and closes the connection.
  ~TLateClipboard();
  TLateClipboard(const TLateClipboard&) = delete;
  TLateClipboard& operator=(const TLateClipboard&) = delete;

  // Whether the X server made it the owner.
  bool Owns() const { return FOwns; }
  // Answers the requests held so far, and every later one at once. Any thread.
  void Answer();
  // The requests that came, and those it answered.
  int Asked() const { return FAsked.load(); }
  int Answered() const { return FAnswered.load(); }

 private:
  void Run(std::promise<bool> Owning);

  const std::string FText;
  int FWake[2] = {-1, -1};  // a pipe: 'a' answers, 'q' ends the thread
  std::atomic<int> FAsked{0};
  std::atomic<int> FAnswered{0};
  bool FOwns = false;
  std::thread FThread;
};
