// Another program's X connection, which destroys a window of the test program as `xdotool windowclose`
// does, or owns the clipboard and answers late.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// Destroys the X window of the shown top-level window titled Title through a connection of its own, and
// waits until the X server has done it; false when GTK shows no such window.
bool DestroyFromAnotherClient(const std::string& Title);

// Another program that owns the X clipboard with Text and answers each request for it only Delay ms after
// the request came, as a busy program does: a read of the clipboard waits that long, running the loop
// meanwhile. It serves from a thread of its own, on a connection of its own, until it goes.
class TLateClipboardOwner {
 public:
  TLateClipboardOwner(const std::string& Text, int Delay);
  ~TLateClipboardOwner();
  TLateClipboardOwner(const TLateClipboardOwner&) = delete;
  TLateClipboardOwner& operator=(const TLateClipboardOwner&) = delete;
  // True once the X server has made it the clipboard's owner; false when it could not connect.
  bool Owns() const { return FOwns; }

 private:
  void Serve();

  std::string FText;
  int FDelay;
  std::atomic<bool> FOwns{false};
  std::atomic<bool> FStop{false};
  std::atomic<bool> FEnded{false};
  std::thread FThread;
};
