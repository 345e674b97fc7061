// Native windows under GTK: a window whose control a handler frees while the window passes it a real key
// (through XTEST): the window and the control stay whole until the key's signal has returned, the form
// is gone from then on, and GTK sees nothing of it any more. The focus asked for again while it leaves a
// control, which the display-free back end gives alike. And a form's X window destroyed by another
// program.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "controls2d/controls2d_module.h"
#include "host/application.h"
#include "host/forms.h"
#include "host/modules.h"
#include "host/timer.h"
#include "host/weak.h"
#include "resources/resources.h"
#include "tests/exiting_control.h"
#include "tests/gtk/foreign_client.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/scene_form.h"

namespace {

// A form that frees itself from its key-down handler, or from its handler of typed characters.
class TSelfFreeingForm : public TForm {
  DECLARE_CLASS(TSelfFreeingForm, TForm)
 public:
  using TForm::TForm;
  bool FreeOnKeyDown = true;

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    inherited::KeyDown(Key, Shift);
    if (FreeOnKeyDown) Free(this);
  }
  void KeyPress(char32_t& Char) override {
    inherited::KeyPress(Char);
    if (!FreeOnKeyDown) Free(this);
  }
};

TEST(NativeWindow, AFormFreedByItsOwnKeyHandlerGoesOnceTheKeyIsDone) {
  REQUIRE_DISPLAY();
  struct TCase {
    const char* Handler;
    bool FreeOnKeyDown;
  };
  // "a" reaches the form as a key down, then through the input method as the character 'a'.
  for (const TCase& C : {TCase{"key down", true}, TCase{"typed character", false}}) {
    SCOPED_TRACE(C.Handler);
    auto* F = TCustomForm::CreateNew<TSelfFreeingForm>(nullptr);
    F->FreeOnKeyDown = C.FreeOnKeyDown;
    F->SetCaption("freed by its key");
    F->SetBounds(100, 100, 240, 160);
    const TWeak<TForm> Form = F;
    ShowFormAndWait(F, 50);
    F->SetFocus();
    ASSERT_TRUE(XDoTool("search --name '^freed by its key$' windowfocus --sync"));
    PumpFor(50);
    ASSERT_TRUE(XDoTool("key a"));
    ASSERT_TRUE(PumpUntil([&] { return !Form; }));
    // The window went with the form: no top-level window of that title is left.
    PumpFor(50);
    bool Left = false;
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (const char* T = gtk_window_get_title(GTK_WINDOW(I->data)); T && std::string(T) == "freed by its key")
        Left = true;
    g_list_free(L);
    EXPECT_FALSE(Left);
  }
}

// The focus moves from A to B, and A's exit asks for it elsewhere: that last request wins and B's is
// dropped (as in the display-free back end's test of the same cases).
TEST(NativeWindow, AFocusRequestFromAnExitHandlerWins) {
  REQUIRE_DISPLAY();
  struct TCase {
    char AskedByExit;
    const char* Heard;
  } Cases[] = {{'A', "-A +A"}, {'B', "-A +B"}, {'C', "-A +C"}};
  auto* F = TCustomForm::CreateNew<TForm>(nullptr);
  F->SetCaption("focus asked again");
  F->SetBounds(100, 100, 240, 160);
  TExitingControl* Controls[3];
  std::string Heard;
  for (int I = 0; I < 3; ++I) {
    Controls[I] = Create<TExitingControl>(F);
    Controls[I]->SetParent(F);
    Controls[I]->SetBounds(60 * I, 0, 50, 50);
    Controls[I]->Heard = [&](TExitingControl* Who, bool Entered) {
      const char Letter = char('A' + (std::find(std::begin(Controls), std::end(Controls), Who) - Controls));
      Heard += std::string(Heard.empty() ? "" : " ") + (Entered ? '+' : '-') + Letter;
    };
  }
  ShowFormAndWait(F, 50);
  // GTK tells a control of the focus only while its window has the X focus.
  ASSERT_TRUE(XDoTool("search --name '^focus asked again$' windowfocus --sync"));
  PumpFor(50);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string("A's exit asks for ") + C.AskedByExit);
    Controls[0]->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return Controls[0]->Focused(); }));
    Heard.clear();
    Controls[0]->Exit = [&] { Controls[C.AskedByExit - 'A']->SetFocus(); };
    Controls[1]->SetFocus();
    Controls[0]->Exit = nullptr;
    PumpFor(50);
    EXPECT_EQ(Heard, C.Heard);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Controls[I]->Focused(), 'A' + I == C.AskedByExit) << char('A' + I);
  }
  Free(F);
}

// When another program destroys a form's X window: at once after the form was shown (the window made,
// its map not yet seen), or once it has painted.
enum TDestroyMoment { AtOnceAfterShow, OncePainted };
const char* const MomentNames[] = {"at once after the form was shown", "once it has painted"};

// A form that counts what it hears of its close, with a control that holds the mouse capture.
struct TClosingForm {
  TForm* Form;
  std::string Title;
  TWeak<TForm> Link;
  TCustomControl* Holder;
  int Queries = 0, Closes = 0;

  TClosingForm(TForm* F, const std::string& ATitle, TCloseAction Action) : Form(F), Title(ATitle), Link(F) {
    F->SetCaption(Title);
    F->SetBounds(120, 100, 260, 180);
    Holder = Create<TCustomControl>(F);
    Holder->SetParent(F);
    Holder->SetBounds(0, 0, 100, 100);
    // Asked, it would keep the form.
    F->OnCloseQuery = [this](TObject*, bool& CanClose) {
      ++Queries;
      CanClose = false;
    };
    F->OnClose = [this, Action](TObject*, TCloseAction& A) {
      ++Closes;
      A = Action;
    };
  }
  void Show(TDestroyMoment Moment) {
    if (Moment == OncePainted)
      ShowFormAndWait(Form, 20);
    else
      Form->Show();
    Holder->SetMouseCapture(true);
  }
};

// Another program destroys a form's X window, as `xdotool windowclose` does. The form hears a close it
// cannot refuse: OnCloseQuery is not asked, OnClose runs once and its caNone keeps nothing. It lets go of
// the window (the capture its control held ends, no window is left for it) and hides or goes as OnClose
// says; a hidden one shows again in a window of its own. GDK and GTK say nothing of the window's end (a
// warning of theirs fails the test), and no X error ends the program.
TEST(NativeWindow, AFormWhoseXWindowAnotherProgramDestroysCloses) {
  REQUIRE_DISPLAY();
  struct TCase {
    const char* Name;
    TCloseAction Action;
  } Cases[] = {{"hides", caHide}, {"frees itself", caFree}, {"would stay", caNone}};
  for (const TDestroyMoment Moment : {AtOnceAfterShow, OncePainted})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string("a form that ") + C.Name + ", its window destroyed " + MomentNames[Moment]);
      TClosingForm F(TCustomForm::CreateNew<TForm>(nullptr), std::string("destroyed outside: ") + C.Name, C.Action);
      F.Show(Moment);
      ASSERT_TRUE(DestroyFromAnotherClient(F.Title));
      EXPECT_TRUE(PumpUntil([&] { return F.Closes > 0 && (C.Action != caFree || !F.Link); }));
      EXPECT_EQ(F.Queries, 0);
      EXPECT_EQ(F.Closes, 1);
      EXPECT_EQ(GetCaptureControl(), nullptr);
      if (C.Action == caFree) {
        EXPECT_FALSE(F.Link);
        continue;
      }
      if (!F.Link) continue;
      EXPECT_FALSE(F.Form->Visible());
      EXPECT_FALSE(F.Form->HandleAllocated());
      // Shown again, in a new window that takes paints.
      ShowFormAndWait(F.Form, 20);
      EXPECT_TRUE(F.Form->HandleAllocated());
      Free(F.Form);
    }
}

// A modal form whose X window another program destroys ends its run with mrCancel; OnCloseQuery is not
// asked and OnClose runs once.
TEST(NativeWindow, AModalFormWhoseXWindowAnotherProgramDestroysEndsItsRun) {
  REQUIRE_DISPLAY();
  for (const TDestroyMoment Moment : {AtOnceAfterShow, OncePainted}) {
    SCOPED_TRACE(std::string("its window destroyed ") + MomentNames[Moment]);
    TClosingForm F(TCustomForm::CreateNew<TForm>(nullptr), "destroyed outside: modal", caNone);
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    bool Destroyed = false;
    // Looks from the modal run's loop, once it shows the form.
    TTimer* Destroyer = Create<TTimer>(nullptr);
    Destroyer->SetInterval(5);
    Destroyer->OnTimer = [&](TObject*) {
      if (Moment == OncePainted && TGtkWidgetSet::PaintCount() == Before) return;
      Destroyer->SetEnabled(false);
      Destroyed = DestroyFromAnotherClient(F.Title);
    };
    // A run that would not end fails the test instead of holding it.
    bool TimedOut = false;
    TTimer* Guard = Create<TTimer>(nullptr);
    Guard->SetInterval(10000);
    Guard->OnTimer = [&](TObject*) {
      TimedOut = true;
      Free(F.Form);
    };
    EXPECT_EQ(F.Form->ShowModal(), mrCancel);
    Free(Guard);
    Free(Destroyer);
    EXPECT_TRUE(Destroyed);
    EXPECT_FALSE(TimedOut);
    EXPECT_EQ(F.Queries, 0);
    EXPECT_EQ(F.Closes, 1);
    if (!F.Link) continue;
    EXPECT_FALSE(F.Form->Visible());
    EXPECT_FALSE(F.Form->Modal());
    Free(F.Form);
  }
}

// The main form's X window destroyed by another program ends the application's run; OnClose ran once.
TEST(NativeWindow, TheMainFormsXWindowDestroyedByAnotherProgramEndsTheRun) {
  REQUIRE_DISPLAY();
  for (const TDestroyMoment Moment : {AtOnceAfterShow, OncePainted}) {
    SCOPED_TRACE(std::string("its window destroyed ") + MomentNames[Moment]);
    ASSERT_EQ(MainForm(), nullptr);
    TClosingForm F(static_cast<TForm*>(CreateForm(TForm::StaticClass())), "destroyed outside: main", caHide);
    ASSERT_EQ(MainForm(), F.Form);
    F.Show(Moment);
    ASSERT_TRUE(DestroyFromAnotherClient(F.Title));
    EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }));
    if (Application->Terminated()) Application->Run();  // ends at once
    EXPECT_EQ(F.Queries, 0);
    EXPECT_EQ(F.Closes, 1);
    if (F.Link) Free(F.Form);
    // A fresh application for the tests that follow, with the program's resources as the environment has
    // them.
    StopModules();
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
  }
}

}  // namespace
