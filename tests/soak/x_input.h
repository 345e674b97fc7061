// Real input on the soak's X display, sent through XTEST on a connection of the input thread's own
// (Xlib connections are not shared between threads), and what that thread needs to know of the
// screen: the mapped top-level windows, their titles, places and kinds. A resize and a close are sent
// as a window manager sends them: a configure of the window, and WM_DELETE_WINDOW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

struct TXWindow {
  unsigned long Id = 0;
  std::string Title;
  int X = 0, Y = 0, W = 0, H = 0;
  bool Dialog = false;  // a toolkit dialog (file, colour, font or message): answered, not clicked into
  bool Popup = false;   // override-redirect: a menu or a popup, which no window manager places
};

class TXInput {
 public:
  // Opens the display named by DISPLAY; Ok() tells whether that worked and XTEST is there.
  TXInput();
  ~TXInput();
  TXInput(const TXInput&) = delete;
  TXInput& operator=(const TXInput&) = delete;
  bool Ok() const { return FDisplay != nullptr; }

  void Move(int X, int Y);
  void Button(int Button, bool Down);
  // A key symbol by name ("Return", "a", "F2"), pressed or released; false when the keyboard has none.
  bool Key(const std::string& Sym, bool Down);
  // Presses and releases the symbol with the modifiers ("ctrl", "shift", "alt") held.
  void Stroke(const std::string& Sym, const std::vector<std::string>& Modifiers);
  // Types printable ASCII, shifting where the keyboard map asks for it.
  void Type(const std::string& Text);
  // Lets go of every button and modifier that an interrupted action may have left down.
  void ReleaseAll();

  // Mapped top-level windows, bottom to top.
  std::vector<TXWindow> Windows();
  void Raise(unsigned long Window);
  void Focus(unsigned long Window);
  void Resize(unsigned long Window, int W, int H);
  void Close(unsigned long Window);
  // Waits until the server has handled everything sent.
  void Sync();

 private:
  bool SymNeedsShift(unsigned long Sym, unsigned char& Code) const;
  _XDisplay* FDisplay = nullptr;
};
