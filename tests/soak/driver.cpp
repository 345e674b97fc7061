/*
 * Drives the soak test from its own thread: it draws weighted random user actions from FRandom and
 * either sends them as X input through TXInput or posts them as requests to the program's
 * user-interface thread, until SoakNow reaches the end time. Each action is numbered and logged,
 * its input is flushed, and the driver waits for a low-priority idle callback on the GLib loop to
 * acknowledge it. It then asks the user-interface thread to check that nothing was left open.
 * TSoakShared links the two threads: phase, targets and modal titles (under Lock), acknowledged
 * and checked counters, and the time of the last repaint. Hang detection compares that repaint
 * time with the last input sent and the program's processor time, and at the end held input is
 * released and the phase set to stopping.
 */
#include "tests/soak/driver.h"

#include <glib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/soak/soak_main.h"

namespace {

// Perform dispatches on these kinds, but how often each is drawn depends only on ActionTable.
enum TActionKind {
  akClick, akDoubleClick, akRightClick, akCtrlClick, akDrag, akShiftDrag, akOtherDrag, akHover, akWheel, akKey,
  akType, akDialog, akLoad, akSave, akEdit, akInspect, akDelete, akRebuild, akReopen, akRaise, akResize, akClose,
  akPause, akCutDrag, akRaiseInHandler
};

// How often each action comes, out of the sum of the weights.
struct TActionInfo {
  TActionKind Kind;
  int Weight;
  const char* Name;
};
// The weights sum to 1111, so a click comes about 200 times in 1111 draws and a rebuild 4 times.
constexpr TActionInfo ActionTable[] = {
    {akClick, 200, "click"},        {akDoubleClick, 50, "double-click"}, {akRightClick, 30, "right-click"},
    {akCtrlClick, 15, "ctrl-click"}, {akHover, 30, "hover"},            {akWheel, 70, "wheel"},
    {akDrag, 90, "drag"},           {akShiftDrag, 40, "shift-drag"},    {akOtherDrag, 20, "other-drag"},
    {akCutDrag, 30, "cut-drag"},    {akKey, 100, "key"},                {akType, 70, "type"},
    {akDialog, 80, "dialog"},       {akLoad, 40, "load"},               {akSave, 10, "save"},
    {akEdit, 60, "edit"},           {akInspect, 20, "inspect"},         {akDelete, 25, "delete"},
    {akRebuild, 4, "rebuild"},      {akReopen, 12, "reopen"},           {akRaise, 30, "raise"},
    {akResize, 15, "resize"},       {akClose, 20, "close"},             {akPause, 10, "pause"},
    {akRaiseInHandler, 40, "raise in a handler"},
};

// Evaluated at compile time; Draw takes the random value modulo this sum.
constexpr int TotalWeight() {
  int W = 0;
  for (const TActionInfo& A : ActionTable) W += A.Weight;
  return W;
}

// Keys as a user presses them, with the modifiers held.
struct TKey {
  const char* Sym;
  std::vector<std::string> Modifiers;
};
// The modifier names "shift" and "ctrl" go to FX.Stroke as they stand.
const TKey Keys[] = {
    {"Return", {}},       {"Escape", {}},        {"Tab", {}},          {"Tab", {"shift"}},
    {"BackSpace", {}},    {"Delete", {}},        {"Up", {}},           {"Down", {}},
    {"Left", {}},         {"Right", {}},         {"Home", {}},         {"End", {}},
    {"Prior", {}},        {"Next", {}},          {"space", {}},        {"F2", {}},
    {"F10", {}},          {"Menu", {}},          {"a", {"ctrl"}},      {"c", {"ctrl"}},
    {"v", {"ctrl"}},      {"x", {"ctrl"}},       {"z", {"ctrl"}},      {"Home", {"ctrl"}},
    {"End", {"ctrl"}},    {"Left", {"shift"}},   {"Right", {"shift"}}, {"Home", {"shift"}},
    {"End", {"shift"}},   {"BackSpace", {"ctrl"}}, {"Up", {"shift"}},  {"Down", {"ctrl"}},
    {"Delete", {"shift"}}, {"Insert", {"shift"}}, {"Return", {"ctrl"}},
};

// Text a user types into the boxes: numbers, colours, path data, triggers, words, and odd ones.
const char* const Texts[] = {
    "150", "-1", "0", "3.5", "1e9", "-0", "99999999999", "0.0001", "NaN", "#FFC03030", "#00000000", "#FF", "red",
    "M0,0 L40,0 L20,40 Z", "M 10 10 C 20 20 40 20 50 10 S 80 0 90 10", "m0 0 h10 v10 h-10 z", "A 10 10 0 1 1 20 20",
    "a triangle", "Hello, world", "IsMouseOver=true", "Fill.Color", "(", ")", "%s%n%d", "-", ".",
    "A very long line of text that runs well past the edge of any box it is typed into, and then some more",
};

// sizeof counts the terminating NUL, so TypeAction indexes modulo sizeof - 1 and never picks it.
constexpr const char TypedChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-+#()=/";

// A linear search of the table; a kind that is not in it is logged as "?".
const char* ActionName(int Kind) {
  for (const TActionInfo& I : ActionTable)
    if (I.Kind == Kind) return I.Name;
  return "?";
}

// Also used for drag offsets, which can be negative, as in "-150,40".
std::string At(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }

}  // namespace

// FEnd is the SoakNow time at which Run stops drawing actions.
TDriver::TDriver(TSoakShared& Shared, TActionLog& Log, TXInput& X, uint64_t Seed, uint64_t EndMs)
    : FShared(Shared), FLog(Log), FX(X), FRandom(Seed), FEnd(EndMs) {}

// Walks the table and subtracts each weight until R falls inside one. Example: R = 260 skips click
// (R becomes 60) and double-click (R becomes 10), then lands on right-click because 10 < 30.
TDriver::TDrawn TDriver::Draw() {
  TDrawn D;
  int R = static_cast<int>(FRandom() % TotalWeight());
  for (const TActionInfo& A : ActionTable) {
    if (R < A.Weight) {
      D.Kind = A.Kind;
      break;
    }
    R -= A.Weight;
  }
  // Every slot gets its own 64-bit draw; the actions read different slots, and different bit
  // ranges of P[0].
  for (uint64_t& P : D.P) P = FRandom();
  return D;
}

void TDriver::Run() {
  while (SoakNow() < FEnd) {
    // Read once, so the whole decision rests on one value while the other thread may change it.
    const int Phase = FShared.Phase;
    if (Phase != spRunning) {
      // A session starting: the windows are being made, no input goes out meanwhile.
      const uint64_t Since = SoakNow();
      while (FShared.Phase == spStarting && SoakNow() < Since + 60000) Pause(20);
      // A session still starting after 60 s counts as a hang, not as a reason to keep waiting.
      if (FShared.Phase == spStarting) SoakFail("hang: a session of the program did not start within 60 s");
      // Any phase other than starting or running, such as stopping, ends the driver.
      if (FShared.Phase != spRunning) break;
      continue;
    }
    const TDrawn A = Draw();
    // Incremented before the action, so its log entry, any request it posts and the
    // acknowledgements all carry the same number.
    ++FSeq;
    FLog.Action(FSeq, ActionName(A.Kind));
    const std::string Where = Perform(A);
    // Actions that only post a request return an empty string and add no note.
    if (!Where.empty()) FLog.Note(FSeq, Where);
    FX.Sync();
    // CheckHang treats a missing repaint as a hang only when input was sent after the last
    // repaint.
    FLastSent = SoakNow();
    Settle(500);
    CheckNothingOpen();
    Pause(15);
  }
  // No key or button must stay held after the driver stops.
  FX.ReleaseAll();
  FShared.Phase = spStopping;
}

void TDriver::Pause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

namespace {
uint64_t CpuMs(clockid_t Clock) {
  timespec T{};
  clock_gettime(Clock, &T);
  // Seconds and nanoseconds become whole milliseconds, with the nanosecond part truncated.
  return static_cast<uint64_t>(T.tv_sec) * 1000 + static_cast<uint64_t>(T.tv_nsec) / 1000000;
}
// The processor time of the program's threads but this one: the user-interface thread and those it waits
// on (a software renderer's).
uint64_t ProgramCpuMs() { return CpuMs(CLOCK_PROCESS_CPUTIME_ID) - CpuMs(CLOCK_THREAD_CPUTIME_ID); }
}  // namespace

void TDriver::CheckNothingOpen() {
  if (FShared.Phase != spRunning) return;
  const uint64_t Seq = FSeq;
  // The request carries FSeq, and Checked reaching that number means the check has been done.
  Request(rqCheck, TDrawn{});
  // The user-interface thread looks once its loop takes the request, and again a little later before it
  // calls anything left open a fault (input it had not dispatched yet may still end a capture).
  const uint64_t End = SoakNow() + 3000;
  // Waits at most 3 s and watches for a hang meanwhile, so a frozen program fails as a hang
  // instead of stalling here.
  while (FShared.Checked < Seq && FShared.Phase == spRunning && SoakNow() < End) {
    CheckHang();
    Pause(5);
  }
}

void TDriver::CheckHang() {
  if (FShared.Phase != spRunning) return;
  const uint64_t Last = FShared.LastPaint, Now = SoakNow(), Cpu = ProgramCpuMs();
  // A new repaint resets the baseline, so Worked counts only the processor time since the last
  // paint.
  if (Last != FPaintSeen) {
    FPaintSeen = Last;
    FCpuAtPaint = Cpu;
  }
  // Without input sent since the last repaint, a quiet screen is not a hang.
  if (FLastSent <= Last) return;
  const uint64_t Worked = Cpu - FCpuAtPaint;
  const std::string After = " (after action #" + std::to_string(FSeq) + ")";
  // Two limits: after HangMs a stalled program with little work (under StuckCpuMs) fails, and
  // after BusyHangMs it fails however busy it was.
  if (Now > Last + HangMs && Worked < StuckCpuMs)
    SoakFail("hang: no repaint for " + std::to_string(HangMs / 1000) + " s while input flowed, and " +
             std::to_string(Worked) + " ms of work meanwhile" + After);
  else if (Now > Last + BusyHangMs)
    SoakFail("hang: no repaint for " + std::to_string(BusyHangMs / 1000) + " s while input flowed, " +
             std::to_string(Worked) + " ms of work meanwhile" + After);
}

void TDriver::Settle(uint64_t MaxMs) {
  const uint64_t Seq = FSeq;
  // Low priority: it runs once the loop has nothing more urgent, so after the input that came before it.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer Data) -> gboolean {
        // The pair is heap-allocated because the callback runs later on another thread; the
        // destroy notify frees it once the source is removed.
        auto* S = static_cast<std::pair<TSoakShared*, uint64_t>*>(Data);
        S->first->Acked = S->second;
        return G_SOURCE_REMOVE;
      },
      new std::pair<TSoakShared*, uint64_t>(&FShared, Seq),
      [](gpointer Data) { delete static_cast<std::pair<TSoakShared*, uint64_t>*>(Data); });
  // MaxMs bounds the wait, so a busy loop delays the driver but cannot stop it.
  const uint64_t End = SoakNow() + MaxMs;
  while (FShared.Acked < Seq && SoakNow() < End) {
    CheckHang();
    Pause(5);
  }
  // Runs even after an acknowledgement, so a hang check happens at least once per action.
  CheckHang();
}

// ---------------------------------------------------------------------------------------------
// Where input goes

std::vector<TXWindow> TDriver::InputWindows() {
  std::vector<TXWindow> Ws = FX.Windows();
  // Toolkit dialogs are left out; DialogKeyAction deals with them on its own.
  Ws.erase(std::remove_if(Ws.begin(), Ws.end(), [](const TXWindow& W) { return W.Dialog; }), Ws.end());
  return Ws;
}

const TXWindow* TDriver::PickWindow(std::vector<TXWindow>& Ws, uint64_t R) {
  if (Ws.empty()) return nullptr;
  // An open menu or popup takes the input first, as it would grab it anyway.
  std::vector<TXWindow*> Popups;
  for (TXWindow& W : Ws)
    if (W.Popup) Popups.push_back(&W);
  // When a popup is open, three draws in four (R % 4 != 0) go to a popup. Example: R = 6 gives 6 %
  // 4 = 2, so popup (6 / 4) % n, which is 1 when there are two.
  if (!Popups.empty() && R % 4 != 0) return Popups[(R / 4) % Popups.size()];
  // Sorting by title and then id makes the choice depend on R alone, whatever order FX.Windows
  // lists the windows in. It reorders the caller's vector, and the returned pointer points into
  // it.
  std::sort(Ws.begin(), Ws.end(), [](const TXWindow& A, const TXWindow& B) {
    return A.Title != B.Title ? A.Title < B.Title : A.Id < B.Id;
  });
  return &Ws[(R / 4) % Ws.size()];
}

bool TDriver::PickPoint(const TDrawn& A, int& X, int& Y, std::string& Where) {
  std::vector<TXWindow> Ws = InputWindows();
  if (Ws.empty()) return false;
  bool Popup = false;
  for (const TXWindow& W : Ws) Popup = Popup || W.Popup;
  // Without a popup, 60 of 100 draws aim at a named target instead of a random spot.
  if (!Popup && A.P[0] % 100 < 60) {
    TSoakTarget T;
    {
      std::lock_guard<std::mutex> G(FShared.Lock);
      // The target is copied under the lock so it can be used after the lock is released.
      if (!FShared.Targets.empty()) T = FShared.Targets[A.P[1] % FShared.Targets.size()];
    }
    for (const TXWindow& W : Ws) {
      // A target whose window is not shown, or is a popup, is skipped; if none fits, a random
      // point in a window is used.
      if (T.Name.empty() || W.Title != T.Window || W.Popup) continue;
      FX.Raise(W.Id);
      FLastWindow = W.Id;
      // max(…, 1) keeps a zero-width or zero-height target from becoming a modulo by zero.
      X = T.X + static_cast<int>(A.P[2] % static_cast<uint64_t>(std::max(T.W, 1)));
      Y = T.Y + static_cast<int>(A.P[3] % static_cast<uint64_t>(std::max(T.H, 1)));
      Where = T.Name + " in '" + T.Window + "' at " + At(X, Y);
      return true;
    }
  }
  const TXWindow* W = PickWindow(Ws, A.P[1]);
  // Popups are not raised, only pointed at.
  if (!W->Popup) FX.Raise(W->Id);
  FLastWindow = W->Id;
  // The point is the window's size scaled by thousandths. Example: P[2] % 1000 = 250 and a width
  // of 800 give X = W->X + 200.
  X = W->X + static_cast<int>(A.P[2] % 1000) * W->W / 1000;
  Y = W->Y + static_cast<int>(A.P[3] % 1000) * W->H / 1000;
  Where = std::string(W->Popup ? "popup" : "window") + " '" + W->Title + "' at " + At(X, Y);
  return true;
}

// The keyboard goes to the window last picked for the pointer, if it is still open.
void TDriver::FocusLast() {
  for (const TXWindow& W : InputWindows())
    if (W.Popup) return;  // a popup holds the keyboard
  for (const TXWindow& W : InputWindows())
    if (W.Id == FLastWindow) {
      FX.Focus(W.Id);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// The actions

std::string TDriver::PointerAction(const TDrawn& A) {
  int X = 0, Y = 0;
  std::string Where;
  if (!PickPoint(A, X, Y, Where)) return "no window";
  FX.Move(X, Y);
  // The move is flushed and given 40 ms, so the pointer is over the point before any button goes
  // down.
  FX.Sync();
  Pause(40);
  switch (A.Kind) {
    case akHover:
      return Where;
    case akRightClick:
      FX.Button(3, true);
      FX.Button(3, false);
      return Where;
    case akCtrlClick:
      FX.Key("Control_L", true);
      FX.Button(1, true);
      FX.Button(1, false);
      FX.Key("Control_L", false);
      return Where;
    case akDoubleClick:
      FX.Button(1, true);
      FX.Button(1, false);
      // The two clicks are separate press-release pairs, flushed with a 60 ms gap between them.
      FX.Sync();
      Pause(60);
      FX.Button(1, true);
      FX.Button(1, false);
      return Where;
    // Plain clicks take this branch too.
    default:
      FX.Button(1, true);
      FX.Button(1, false);
      return Where;
  }
}

// What comes in the middle of a drag: a key, the window closed or resized, an object freed or all of
// them, a wheel turn.
enum TCut { ctNone = -1, ctDelete, ctEscape, ctClose, ctResize, ctFree, ctRebuild, ctWheel, ctCount };
// Indexed by TCut; ctNone (-1) has no name, so DragAction checks for it before indexing.
const char* const CutNames[] = {"Delete", "Escape", "close", "resize", "free", "rebuild", "wheel"};

std::string TDriver::DragAction(const TDrawn& A, const std::vector<std::string>& Modifiers, int Button, int Cut) {
  int X = 0, Y = 0;
  std::string Where;
  if (!PickPoint(A, X, Y, Where)) return "no window";
  // The way: up to 300 pixels in each direction, in 2 to 8 steps GTK sees one by one.
  const int DX = static_cast<int>((A.P[0] >> 16) % 601) - 300, DY = static_cast<int>((A.P[0] >> 32) % 601) - 300;
  // Steps is always 2 to 8, so Steps / 2 is at least 1 and the interruption always happens.
  const int Steps = 2 + static_cast<int>((A.P[0] >> 48) % 7);
  FX.Move(X, Y);
  FX.Sync();
  Pause(30);
  for (const std::string& M : Modifiers) FX.Key(M == "shift" ? "Shift_L" : M == "ctrl" ? "Control_L" : "Alt_L", true);
  FX.Button(Button, true);
  FX.Sync();
  Pause(30);
  for (int I = 1; I <= Steps; ++I) {
    // Integer interpolation ends exactly on the target. Example: DX = -150 with 4 steps gives -37,
    // -75, -112, -150.
    FX.Move(X + DX * I / Steps, Y + DY * I / Steps);
    FX.Sync();
    Pause(25);
    if (I == Steps / 2) Interrupt(A, Cut);
  }
  FX.Button(Button, false);
  // The modifiers are released after the button, the reverse of how they were pressed.
  for (const std::string& M : Modifiers) FX.Key(M == "shift" ? "Shift_L" : M == "ctrl" ? "Control_L" : "Alt_L", false);
  std::string Mods;
  for (const std::string& M : Modifiers) Mods += M + "+";
  return Mods + "button " + std::to_string(Button) + " from " + Where + " by " + At(DX, DY) +
         (Cut == ctNone ? "" : std::string(", cut by ") + CutNames[Cut]);
}

void TDriver::Interrupt(const TDrawn& A, int Cut) {
  switch (Cut) {
    case ctDelete:
      FX.Stroke("Delete", {});
      break;
    case ctEscape:
      FX.Stroke("Escape", {});
      break;
    case ctClose:
      // Close and resize act on FLastWindow, the window PickPoint just chose for the drag.
      FX.Close(FLastWindow);
      break;
    case ctResize:
      FX.Resize(FLastWindow, 200 + static_cast<int>(A.P[2] % 800), 150 + static_cast<int>(A.P[3] % 700));
      break;
    case ctFree:
      Request(rqDelete, A);
      break;
    case ctRebuild:
      Request(rqRebuild, A);
      break;
    case ctWheel:
      // Button 4 or 5, one wheel notch, while the drag button is still down.
      FX.Button(4 + static_cast<int>(A.P[3] % 2), true);
      FX.Button(4 + static_cast<int>(A.P[3] % 2), false);
      break;
    default:
      // ctNone goes out with no sync or pause.
      return;
  }
  FX.Sync();
  // The pause lets the interruption take effect while the drag is still going.
  Pause(150);
}

std::string TDriver::WheelAction(const TDrawn& A) {
  int X = 0, Y = 0;
  std::string Where;
  if (!PickPoint(A, X, Y, Where)) return "no window";
  static const int Buttons[] = {4, 4, 5, 5, 6, 7};
  // Buttons 4 and 5 are each twice as likely as 6 or 7.
  const int B = Buttons[(A.P[0] >> 8) % 6];
  const int Notches = 1 + static_cast<int>((A.P[0] >> 16) % 10);
  // One draw in five holds Control, one holds Shift, and three hold nothing.
  const char* Mod = (A.P[0] >> 32) % 5 == 0 ? "Control_L" : (A.P[0] >> 32) % 5 == 1 ? "Shift_L" : nullptr;
  FX.Move(X, Y);
  FX.Sync();
  Pause(30);
  if (Mod) FX.Key(Mod, true);
  for (int I = 0; I < Notches; ++I) {
    FX.Button(B, true);
    FX.Button(B, false);
    FX.Sync();
    Pause(10);
  }
  if (Mod) FX.Key(Mod, false);
  return std::to_string(Notches) + " x button " + std::to_string(B) + (Mod ? std::string(" with ") + Mod : "") +
         " over " + Where;
}

std::string TDriver::KeyAction(const TDrawn& A) {
  const TKey& K = Keys[A.P[0] % std::size(Keys)];
  FocusLast();
  FX.Stroke(K.Sym, K.Modifiers);
  std::string Name;
  for (const std::string& M : K.Modifiers) Name += M + "+";
  return Name + K.Sym;
}

std::string TDriver::TypeAction(const TDrawn& A) {
  std::string Text;
  // Two draws in three type a listed text; otherwise 1 to 12 characters come from a linear
  // congruential sequence seeded with P[2], using its high bits.
  if (A.P[0] % 3 != 0) {
    Text = Texts[A.P[1] % std::size(Texts)];
  } else {
    const size_t N = 1 + A.P[1] % 12;
    uint64_t R = A.P[2];
    for (size_t I = 0; I < N; ++I, R = R * 6364136223846793005ull + 1442695040888963407ull)
      Text += TypedChars[(R >> 33) % (sizeof(TypedChars) - 1)];
  }
  FocusLast();
  FX.Type(Text);
  // Half of the texts end with Return.
  if (A.P[3] % 2) FX.Stroke("Return", {});
  return "'" + Text + "'" + (A.P[3] % 2 ? " and Return" : "");
}

std::string TDriver::DialogKeyAction(const TDrawn& A) {
  // A toolkit dialog: half of the answers are Escape on it, the rest are given in it by the other thread.
  for (const TXWindow& W : FX.Windows()) {
    if (!W.Dialog) continue;
    // Only the first dialog found is used: on an even P[0] the user-interface thread answers it
    // and nothing is noted here.
    if (A.P[0] % 2 == 0) {
      Request(rqAnswerDialog, A);
      return {};
    }
    FX.Focus(W.Id);
    FX.Sync();
    Pause(20);
    FX.Stroke("Escape", {});
    return "Escape on '" + W.Title + "'";
  }
  // Else a modal form: closed as from its title bar, or Escape or Return in it.
  std::vector<std::string> Modal;
  {
    std::lock_guard<std::mutex> G(FShared.Lock);
    // The modal titles are copied under the lock and compared without it.
    Modal = FShared.Modal;
  }
  for (const TXWindow& W : FX.Windows()) {
    if (W.Popup || std::find(Modal.begin(), Modal.end(), W.Title) == Modal.end()) continue;
    // P[0] % 3 chooses the answer: 0 closes the form, 1 presses Escape, 2 presses Return.
    switch (A.P[0] % 3) {
      case 0:
        FX.Close(W.Id);
        return "close '" + W.Title + "'";
      default:
        FX.Focus(W.Id);
        FX.Sync();
        Pause(20);
        FX.Stroke(A.P[0] % 3 == 1 ? "Escape" : "Return", {});
        return std::string(A.P[0] % 3 == 1 ? "Escape" : "Return") + " in '" + W.Title + "'";
    }
  }
  return "no dialog";
}

std::string TDriver::WindowAction(const TDrawn& A) {
  std::vector<TXWindow> Ws = InputWindows();
  Ws.erase(std::remove_if(Ws.begin(), Ws.end(), [](const TXWindow& W) { return W.Popup; }), Ws.end());
  if (Ws.empty()) return "no window";
  // The program's window is closed (and the program started again) far less often than the others.
  if (A.Kind == akClose && A.P[3] % 8 != 0 && Ws.size() > 1)
    Ws.erase(std::remove_if(Ws.begin(), Ws.end(), [](const TXWindow& W) { return W.Title == "Pictavo"; }), Ws.end());
  const TXWindow* W = PickWindow(Ws, A.P[1]);
  switch (A.Kind) {
    case akRaise:
      FX.Raise(W->Id);
      FX.Focus(W->Id);
      FLastWindow = W->Id;
      return "'" + W->Title + "'";
    case akResize: {
      // Sizes range from 150 to 1249 pixels wide and 120 to 999 high.
      const int NW = 150 + static_cast<int>(A.P[2] % 1100), NH = 120 + static_cast<int>(A.P[3] % 880);
      FX.Resize(W->Id, NW, NH);
      return "'" + W->Title + "' to " + std::to_string(NW) + "x" + std::to_string(NH);
    }
    default:
      FX.Close(W->Id);
      return "'" + W->Title + "'";
  }
}

std::string TDriver::ClickNamed(const std::string& Name) {
  // Targets are named "class name".
  const std::string Suffix = " " + Name;
  TSoakTarget T;
  {
    std::lock_guard<std::mutex> G(FShared.Lock);
    // The name has to be longer than the suffix, so an exact match with no class part is skipped;
    // when several targets match, the last one wins.
    for (const TSoakTarget& C : FShared.Targets)
      if (C.Name.size() > Suffix.size() && C.Name.compare(C.Name.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
        T = C;
  }
  if (T.Name.empty()) return Name + " not shown";
  for (const TXWindow& W : InputWindows())
    if (!W.Popup && W.Title == T.Window) {
      FX.Raise(W.Id);
      FLastWindow = W.Id;
    }
  // Clicks the centre of the target, not a random point inside it.
  const int X = T.X + T.W / 2, Y = T.Y + T.H / 2;
  FX.Move(X, Y);
  FX.Sync();
  Pause(40);
  FX.Button(1, true);
  FX.Button(1, false);
  return T.Name + " at " + At(X, Y);
}

void TDriver::Request(TSoakRequestKind Kind, const TDrawn& A) {
  // The request takes FSeq and two draws, so the other thread can tie its work to the logged
  // action.
  TSoakRequest R{Kind, FSeq, A.P[1], A.P[2]};
  PostSoakRequest(R);
}

std::string TDriver::Perform(const TDrawn& A) {
  switch (A.Kind) {
    case akClick:
    case akDoubleClick:
    case akRightClick:
    case akCtrlClick:
    case akHover:
      return PointerAction(A);
    case akDrag:
      return DragAction(A, {}, 1, ctNone);
    case akShiftDrag:
      return DragAction(A, {"shift"}, 1, ctNone);
    case akCutDrag:
      // The interruption comes from bits 8 and up of P[0], one of the seven cuts.
      return DragAction(A, {}, 1, static_cast<int>((A.P[0] >> 8) % ctCount));
    case akOtherDrag: {
      static const char* const Mods[] = {nullptr, "ctrl", "alt"};
      const char* M = Mods[(A.P[0] >> 4) % 3];
      // Bit 0 of P[0] picks button 3 or 2, and bits 4 and up pick no modifier, ctrl or alt.
      return DragAction(A, M ? std::vector<std::string>{M} : std::vector<std::string>{}, A.P[0] % 2 ? 3 : 2, ctNone);
    }
    case akWheel:
      return WheelAction(A);
    case akKey:
      return KeyAction(A);
    case akType:
      return TypeAction(A);
    case akDialog:
      return DialogKeyAction(A);
    case akLoad:
      // The request is posted before the button is clicked.
      Request(rqArmOpen, A);
      return ClickNamed("btnLoad");
    case akSave:
      Request(rqArmSave, A);
      return ClickNamed("btnSave");
    case akEdit:
      Request(rqEdit, A);
      return {};
    case akInspect:
      Request(rqInspect, A);
      return {};
    case akDelete:
      Request(rqDelete, A);
      return {};
    case akRebuild:
      Request(rqRebuild, A);
      return {};
    case akReopen:
      Request(rqReopen, A);
      return {};
    case akRaise:
    case akResize:
    case akClose:
      return WindowAction(A);
    case akPause: {
      // A quiet spell of 200 to 1999 ms, marked for the other thread by the begin and end
      // requests, with hang checks still running during it.
      const int Ms = 200 + static_cast<int>(A.P[0] % 1800);
      const uint64_t End = SoakNow() + static_cast<uint64_t>(Ms);
      Request(rqQuietBegin, A);
      while (SoakNow() < End) {
        CheckHang();
        Pause(20);
      }
      Request(rqQuietEnd, A);
      return std::to_string(Ms) + " ms";
    }
    case akRaiseInHandler:
      Request(rqRaise, A);
      return {};
  }
  return {};
}
