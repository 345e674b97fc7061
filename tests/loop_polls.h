// Counts the GLib main context's polls while installed: those that may wait (each ends in a wake-up)
// and those that only look (a loop that never waits makes nothing but these).
#pragma once

#include <glib.h>

struct TLoopPolls {
  static inline int Waits = 0, Looks = 0;
  static inline GPollFunc Poll = nullptr;
  TLoopPolls() {
    Waits = Looks = 0;
    Poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, [](GPollFD* Fds, guint Count, gint Timeout) {
      ++(Timeout == 0 ? Looks : Waits);
      return Poll(Fds, Count, Timeout);
    });
  }
  ~TLoopPolls() { g_main_context_set_poll_func(nullptr, Poll); }
  TLoopPolls(const TLoopPolls&) = delete;
  TLoopPolls& operator=(const TLoopPolls&) = delete;
};
