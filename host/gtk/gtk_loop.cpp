#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "host/gtk/gtk_host.h"
#include "host/gtk/gtk_internal.h"
#include "host/sysutils.h"

void GtkPrepareProcess() {
  static const bool Prepared = [] {
    // GIO loads the MIME database once from folders of its own and again when a caller first asks for its
    // folders, freeing the first load: a file chooser's background read guessing a file's type meanwhile
    // reads freed data. Asked here, before any window, the folders are settled and the database loads once.
    g_content_type_get_mime_dirs();
    // GDK keeps the launcher's startup notification id from its load and clears it from the environment
    // when the display opens, for programs started later not to take it; cleared here, before other
    // threads read the environment, the opening finds nothing to change.
    g_unsetenv("DESKTOP_STARTUP_ID");
    // GTK's start without the display: it sets the locale and reads GDK's environment.
    gtk_parse_args(nullptr, nullptr);
    return true;
  }();
  (void)Prepared;
}

bool GtkDisplayAvailable() {
  static const bool Available = [] {
    GtkPrepareProcess();
    if (!gtk_init_check(nullptr, nullptr)) return false;
    PrepareX11Display();
    // GTK makes its tooltip window from a template when the pointer first enters a window, and looks the
    // template's widget types up as library symbols unless they are registered: registered here, no such
    // lookup comes at a window's first paint (see the program's start sequence for why that matters).
    g_type_ensure(GTK_TYPE_IMAGE);
    g_type_ensure(GTK_TYPE_LABEL);
    return true;
  }();
  return Available;
}

void GtkLoadTheme() { gtk_settings_get_default(); }

namespace {
struct TPostSource {
  GSource Base;
  TPostQueue* Queue;
  int* Suspended;
};

gboolean PostReady(GSource* S) {
  auto* P = reinterpret_cast<TPostSource*>(S);
  return *P->Suspended == 0 && P->Queue->HasReady();
}

gboolean PostPrepare(GSource* S, gint* Timeout) {
  *Timeout = -1;
  return PostReady(S);
}

gboolean PostDispatch(GSource* S, GSourceFunc, gpointer) {
  reinterpret_cast<TPostSource*>(S)->Queue->DispatchOne();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs PostFuncs = {PostPrepare, PostReady, PostDispatch, nullptr, nullptr, nullptr};

struct TTimerRec {
  TLoopProc Proc;
};

gboolean TimerFire(gpointer Data) {
  // A copy: the callback may remove its own timer.
  TLoopProc Proc = static_cast<TTimerRec*>(Data)->Proc;
  DispatchLoopProc(Proc);
  return G_SOURCE_CONTINUE;
}

// The record belongs to its GLib source, which hands it here when it goes.
void TimerFree(gpointer Data) { delete static_cast<TTimerRec*>(Data); }
}  // namespace

struct TGtkEventLoop::TImpl {
  TPostQueue Posted;
  int Suspended = 0;  // while ProcessMessages iterates GLib, posted callbacks wait for the next call
  GSource* Source = nullptr;
  std::map<TTimerId, guint> Timers;
  bool Woken = false;
};

TGtkEventLoop::TGtkEventLoop() : FImpl(std::make_unique<TImpl>()), FThread(std::this_thread::get_id()) {
  GSource* S = g_source_new(&PostFuncs, sizeof(TPostSource));
  auto* P = reinterpret_cast<TPostSource*>(S);
  P->Queue = &FImpl->Posted;
  P->Suspended = &FImpl->Suspended;
  g_source_set_priority(S, G_PRIORITY_DEFAULT);
  g_source_set_can_recurse(S, TRUE);
  g_source_attach(S, nullptr);
  FImpl->Source = S;
}

TGtkEventLoop::~TGtkEventLoop() {
  for (const auto& [Id, Tag] : FImpl->Timers) g_source_remove(Tag);
  FImpl->Timers.clear();
  g_source_destroy(FImpl->Source);
  g_source_unref(FImpl->Source);
  // Closures may own objects whose destructors look at the loop: let them go while it is still whole.
  FImpl->Posted.Clear();
}

uint64_t TGtkEventLoop::Now() const { return static_cast<uint64_t>(g_get_monotonic_time() / 1000) + 1; }

TTimerId TGtkEventLoop::AddTimer(uint32_t Interval, TLoopProc Proc) {
  const TTimerId Id = NewTimerId();
  auto* Rec = new TTimerRec{std::move(Proc)};  // owned by the GLib source from here on (TimerFree)
  FImpl->Timers[Id] = g_timeout_add_full(G_PRIORITY_DEFAULT, Interval == 0 ? 1 : Interval, &TimerFire, Rec, &TimerFree);
  return Id;
}

void TGtkEventLoop::RemoveTimer(TTimerId Id) {
  auto It = FImpl->Timers.find(Id);
  if (It == FImpl->Timers.end()) return;
  const guint Tag = It->second;
  FImpl->Timers.erase(It);
  g_source_remove(Tag);
}

bool TGtkEventLoop::Post(TLoopProc Proc, TPostKey Key) {
  const bool Queued = FImpl->Posted.Post(std::move(Proc), Key);
  g_main_context_wakeup(nullptr);
  return Queued;
}

void TGtkEventLoop::PostFromThread(TLoopProc Proc, TPostKey Key) {
  FImpl->Posted.PostFromThread(std::move(Proc), Key);
  g_main_context_wakeup(nullptr);
}

int TGtkEventLoop::RemovePosted(TPostKey Key) { return FImpl->Posted.Remove(Key); }

int TGtkEventLoop::RemovePostedFor(const void* Target) { return FImpl->Posted.RemoveFor(Target); }

bool TGtkEventLoop::DoProcessMessages() {
  bool Ran = false;
  const uint64_t Mark = FImpl->Posted.Mark();
  while (FImpl->Posted.DispatchOne(Mark)) Ran = true;
  ++FImpl->Suspended;
  // Bounded: a source that is always ready must not keep the caller here.
  for (int I = 0; I < 256 && g_main_context_iteration(nullptr, FALSE); ++I) Ran = true;
  --FImpl->Suspended;
  return Ran;
}

bool TGtkEventLoop::DoRunOnce(bool MayBlock, const TIdleProc& Idle) {
  if (g_main_context_iteration(nullptr, FALSE)) return true;
  if (!RunIdleProc(Idle) || !MayBlock) return false;
  if (FImpl->Woken) {
    FImpl->Woken = false;
    return false;
  }
  if (FImpl->Posted.HasReady()) return false;
  g_main_context_iteration(nullptr, TRUE);
  return true;
}

void TGtkEventLoop::Wake() {
  FImpl->Woken = true;
  g_main_context_wakeup(nullptr);
}

void TGtkEventLoop::ShowException(const std::string& Caption, const std::string& Message) {
  std::fprintf(stderr, "%s%s%s\n", Caption.c_str(), Caption.empty() ? "" : ": ", Message.c_str());
  if (std::this_thread::get_id() == FThread) return ShowExceptionHere(Caption, Message);
  try {
    PostFromThread([this, Caption, Message] { ShowExceptionHere(Caption, Message); });
  } catch (...) {
    // Out of memory: the message was printed, the dialog is lost.
  }
}

void TGtkEventLoop::ShowExceptionHere(const std::string& Caption, const std::string& Message) {
  try {
    FShown.push_back(Message);
  } catch (...) {
    // Only the record for tests is lost (out of memory); the message is still printed and shown.
  }
  if (FQuiet) return;
  GtkWidget* D = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                        GtkText(Message).c_str());
  gtk_window_set_title(GTK_WINDOW(D), GtkText(Caption).c_str());
  gtk_window_set_position(GTK_WINDOW(D), GTK_WIN_POS_CENTER);
  RunDialog(D);
  gtk_widget_destroy(D);
}
