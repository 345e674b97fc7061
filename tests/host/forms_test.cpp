// Forms, menus, dialogs and the drag and capture bookkeeping of the window layer, on the headless widget
// set: forms read from their "FORMDATA" resource, failures that leave nothing behind, modal loops that
// end whatever happens to the form, and the scripted answers of the common dialogs.
#include "host/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/application.h"
#include "host/delivery.h"
#include "host/dialogs.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/menus.h"
#include "host/modules.h"
#include "host/resources.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "host/weak.h"
#include "tests/exiting_control.h"

namespace {

class TTestForm : public TForm {
  DECLARE_PUBLISHED(TTestForm, TForm)
 public:
  using TForm::TForm;
  void FormCreate(TObject*) { ++Created; }
  void Save1Click(TObject*) { ++Saved; }
  int Created = 0;
  int Saved = 0;
};

void TTestForm::Publish(TPublisher<TTestForm>& c) {
  c.Method("FormCreate", &TTestForm::FormCreate);
  c.Method("Save1Click", &TTestForm::Save1Click);
}

// Tells its destruction.
class TDestroyProbe : public TComponent {
  DECLARE_CLASS(TDestroyProbe, TComponent)
 public:
  TDestroyProbe(TComponent* AOwner, bool* Destroyed) : TComponent(AOwner), FDestroyed(Destroyed) {}
  ~TDestroyProbe() override { *FDestroyed = true; }

 private:
  bool* FDestroyed;
};

// Forms whose resources are broken in different ways.
class TBrokenForm : public TForm {
  DECLARE_CLASS(TBrokenForm, TForm)
 public:
  using TForm::TForm;
};
class TUnknownPropForm : public TForm {
  DECLARE_CLASS(TUnknownPropForm, TForm)
 public:
  using TForm::TForm;
};
class TRaisingForm : public TForm {
  DECLARE_PUBLISHED(TRaisingForm, TForm)
 public:
  using TForm::TForm;
  void FormCreate(TObject*) { throw EInvalidOperation("create failed"); }
};
void TRaisingForm::Publish(TPublisher<TRaisingForm>& c) { c.Method("FormCreate", &TRaisingForm::FormCreate); }

class TMissingForm : public TForm {
  DECLARE_CLASS(TMissingForm, TForm)
 public:
  using TForm::TForm;
};

// A form whose code names two of its parts, a menu and a control of any kind; the two forms after it
// read layouts that lack the control or hold a menu under its name.
#define PARTS_FORM_PARTS(X) \
  X(TMainMenu, MainMenu1)   \
  X(TControl, Panel1)
class TPartsForm : public TForm {
  DECLARE_CLASS(TPartsForm, TForm)
 public:
  using TForm::TForm;
  DECLARE_FORM_PARTS(PARTS_FORM_PARTS)

 protected:
  void Loaded() override {
    inherited::Loaded();
    BIND_FORM_PARTS(PARTS_FORM_PARTS)
  }
};
class TPartMissingForm : public TPartsForm {
  DECLARE_CLASS(TPartMissingForm, TPartsForm)
 public:
  using TPartsForm::TPartsForm;
};
class TPartMistypedForm : public TPartsForm {
  DECLARE_CLASS(TPartMistypedForm, TPartsForm)
 public:
  using TPartsForm::TPartsForm;
};

// Resources live as long as the process, as the program's own data does.
void RegisterFormText(const char* Name, const std::string& Text) {
  static std::vector<std::unique_ptr<TMemoryStream>> Kept;
  auto* Bin = Kept.emplace_back(std::make_unique<TMemoryStream>()).get();
  TMemoryStream In;
  In.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  In.SetPosition(0);
  ObjectTextToBinary(In, *Bin);
  RegisterResource(Name, "FORMDATA", Bin->Memory(), static_cast<size_t>(Bin->Size()));
}

const char* const TestFormText =
    "object TestForm: TTestForm\n"
    "  Width = 300\n"
    "  Height = 200\n"
    "  Caption = 'Test form'\n"
    "  Position = poScreenCenter\n"
    "  Constraints.MinWidth = 120\n"
    "  Menu = MainMenu1\n"
    "  OnCreate = FormCreate\n"
    "  object MainMenu1: TMainMenu\n"
    "    object File1: TMenuItem\n"
    "      Caption = '&File'\n"
    "      object Save1: TMenuItem\n"
    "        Caption = '&Save...'\n"
    "        ShortCut = 16467\n"  // Ctrl+S: scCtrl + 'S'
    "        OnClick = Save1Click\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  object Panel1: TCustomControl\n"
    "    Align = alClient\n"
    "  end\n"
    "end\n";

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    StartModule(HostModule);
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Widgets = dynamic_cast<THeadlessWidgetSet*>(&WidgetSet());
    ASSERT_TRUE(Loop && Widgets);
    RegisterClasses<TTestForm, TBrokenForm, TUnknownPropForm, TRaisingForm>();
    static bool Registered = false;
    if (!Registered) {
      Registered = true;
      RegisterFormText("TTestForm", TestFormText);
      RegisterFormText("TRaisingForm", "object F: TRaisingForm\n  Caption = 'raising'\n  OnCreate = FormCreate\nend\n");
      RegisterFormText("TUnknownPropForm", "object F: TUnknownPropForm\n  Colour = 5\nend\n");
      static const uint8_t Garbage[] = {'T', 'P', 'F', '0', 0xF0, 200, 'X'};
      RegisterResource("TBrokenForm", "FORMDATA", Garbage, sizeof(Garbage));
    }
    Loop->ClearShownExceptions();
    DialogScript().Clear();
  }
  void TearDown() override {
    EXPECT_TRUE(DialogScript().Empty()) << "every scripted answer is used";
    DialogScript().Clear();
    while (Screen->FormCount() > 0) Free(Screen->Forms(0));
    StopModules();  // a fresh application for the next test: one test ends it
  }

  THeadlessEventLoop* Loop = nullptr;
  THeadlessWidgetSet* Widgets = nullptr;
};

// A centred form larger than the headless work area (1920 x 1040) starts at its edge on that axis, so
// that its caption and menu stay on the screen.
TEST_F(Forms, ACentredFormLargerThanTheWorkAreaKeepsItsTopLeftOnIt) {
  struct TCase {
    int32_t Width, Height;
    TPoint Placed;
  } Cases[] = {
      {2400, 1200, {0, 0}},
      {300, 1200, {(1920 - 300) / 2, 0}},
      {2400, 200, {0, (1040 - 200) / 2}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height));
    auto* F = static_cast<TTestForm*>(CreateForm(TTestForm::StaticClass()));
    F->SetBounds(0, 0, C.Width, C.Height);
    F->Show();
    EXPECT_EQ((TPoint{F->Left(), F->Top()}), C.Placed);
    Free(F);
  }
}

TEST_F(Forms, AFormReadsItsResourceBindsItsEventsAndIsCentredWhenShown) {
  auto* F = static_cast<TTestForm*>(CreateForm(TTestForm::StaticClass()));
  EXPECT_EQ(MainForm(), F);
  EXPECT_EQ(F->Caption(), "Test form");
  EXPECT_EQ(F->Created, 1) << "OnCreate is bound by method name and runs once the form is read";
  EXPECT_EQ(F->Constraints()->MinWidth(), 120);
  ASSERT_NE(F->Menu(), nullptr);
  ASSERT_EQ(F->ControlCount(), 1);
  F->Show();
  // The headless work area is 1920 x 1040.
  EXPECT_EQ(F->Left(), (1920 - 300) / 2);
  EXPECT_EQ(F->Top(), (1040 - 200) / 2);
  EXPECT_EQ(F->Controls(0)->BoundsRect(), (TRect{0, 0, 300, 200}));
  THeadlessWindow* W = Widgets->WindowOf(F);
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->Visible);
  EXPECT_EQ(W->Caption, "Test form");
  EXPECT_EQ(W->MinSize.X, 120);
  // A menu shortcut pressed in any control of the form clicks its item.
  static_cast<TWinControl*>(F->Controls(0))->WMKeyDown('S', {ssCtrl});
  EXPECT_EQ(F->Saved, 1);
  // Closing the main form ends the application.
  F->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(F->Visible());
}

// Closing the main form ends the application, also when its close handler frees it.
TEST_F(Forms, ClosingTheMainFormEndsTheApplicationWhenItsCloseHandlerFreesIt) {
  auto* F = static_cast<TTestForm*>(CreateForm(TTestForm::StaticClass()));
  ASSERT_EQ(MainForm(), F);
  const TWeak<TTestForm> Link = F;
  F->OnClose = [](TObject* Sender, TCloseAction&) { Free(Sender); };
  F->Show();
  EventLoop().Post([F] { F->Close(); });
  Loop->ProcessMessages();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Link.Get(), nullptr);
  EXPECT_EQ(Loop->PostedCount(), 0);
}

TEST_F(Forms, AFormThatCannotBeReadRaisesAndLeavesNothingBehind) {
  RegisterClasses<TMissingForm>();
  struct {
    const TClassInfo& Class;
    const char* Message;
  } Cases[] = {
      {TMissingForm::StaticClass(), "TMissingForm"},
      {TBrokenForm::StaticClass(), ""},
      {TUnknownPropForm::StaticClass(), "Colour"},
  };
  const int Forms = Screen->FormCount(), Owned = Application->ComponentCount();
  for (const auto& C : Cases) {
    try {
      CreateForm(C.Class);
      ADD_FAILURE() << C.Class.Name << " was created";
    } catch (const Exception& E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
    EXPECT_EQ(Screen->FormCount(), Forms);
    EXPECT_EQ(Application->ComponentCount(), Owned);
    EXPECT_EQ(MainForm(), nullptr);
  }
  // From the event loop the failure reaches the application's handler, and the loop goes on.
  bool After = false;
  EventLoop().Post([] { CreateForm(TBrokenForm::StaticClass()); });
  EventLoop().Post([&] { After = true; });
  Loop->ProcessMessages();
  EXPECT_EQ(Loop->ShownExceptions().size(), 1u);
  EXPECT_TRUE(After);
  UnRegisterClasses<TMissingForm>();
}

TEST_F(Forms, AFormBindsTheListOfItsPartsOrIsNotCreated) {
  RegisterClasses<TPartsForm, TPartMissingForm, TPartMistypedForm>();
  static bool Registered = false;
  if (!Registered) {
    Registered = true;
    RegisterFormText("TPartsForm",
                     "object F: TPartsForm\n  object MainMenu1: TMainMenu\n  end\n"
                     "  object Panel1: TCustomControl\n  end\nend\n");
    RegisterFormText("TPartMissingForm", "object F: TPartMissingForm\n  object MainMenu1: TMainMenu\n  end\nend\n");
    RegisterFormText("TPartMistypedForm",
                     "object F: TPartMistypedForm\n  object MainMenu1: TMainMenu\n  end\n"
                     "  object Panel1: TMainMenu\n  end\nend\n");
  }
  // A part of a class derived from the listed one is bound: the list names what the code needs.
  auto* F = static_cast<TPartsForm*>(CreateForm(TPartsForm::StaticClass()));
  EXPECT_EQ(F->MainMenu1, F->FindComponent("MainMenu1"));
  ASSERT_NE(F->Panel1, nullptr);
  EXPECT_EQ(F->Panel1->ClassName(), "TCustomControl");

  struct {
    const TClassInfo& Class;
    const char* Message;
  } Cases[] = {
      {TPartMissingForm::StaticClass(), "TPartMissingForm has no TControl named Panel1"},
      {TPartMistypedForm::StaticClass(), "TPartMistypedForm's Panel1 is a TMainMenu, not a TControl"},
  };
  const int Forms = Screen->FormCount(), Owned = Application->ComponentCount();
  for (const auto& C : Cases) {
    try {
      CreateForm(C.Class);
      ADD_FAILURE() << C.Class.Name << " was created";
    } catch (const EReadError& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
    EXPECT_EQ(Screen->FormCount(), Forms) << C.Class.Name;
    EXPECT_EQ(Application->ComponentCount(), Owned) << C.Class.Name;
  }
  UnRegisterClasses<TPartsForm, TPartMissingForm, TPartMistypedForm>();
}

TEST_F(Forms, AnOnCreateHandlerThatRaisesIsShownAndTheFormStays) {
  TCustomForm* F = CreateForm(TRaisingForm::StaticClass());
  ASSERT_EQ(Loop->ShownExceptions().size(), 1u);
  EXPECT_EQ(Loop->ShownExceptions()[0], "create failed");
  EXPECT_EQ(F->Caption(), "raising") << "the form was read whole before its handler ran";
}

TEST_F(Forms, ShowModalEndsWithTheResultOrWhenTheFormGoes) {
  // A query that raises has not said yes: the form stays, as for a no, and the loop shows the raise.
  enum TEnd { SetResult, CloseBox, Freed, RefusedOnce, RaisedOnce };
  struct {
    TEnd How;
    TModalResult Expected;
    size_t Shown;
  } Cases[] = {{SetResult, mrOk, 0}, {CloseBox, mrCancel, 0}, {Freed, mrCancel, 0}, {RefusedOnce, mrYes, 0},
               {RaisedOnce, mrYes, 1}};
  for (const auto& C : Cases) {
    Loop->ClearShownExceptions();
    TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
    int Queries = 0;
    F->OnCloseQuery = [&](TObject*, bool& CanClose) {
      if (C.How == RaisedOnce && ++Queries == 1) {
        CanClose = true;
        throw EInvalidOperation("not saved");
      }
      CanClose = C.How != RefusedOnce || ++Queries > 1;
    };
    switch (C.How) {
      case SetResult: EventLoop().Post([F] { F->SetModalResult(mrOk); }); break;
      case CloseBox: EventLoop().Post([F] { F->WMClose(); }); break;
      case Freed: EventLoop().Post([F] { Free(F); }); break;
      case RefusedOnce:
      case RaisedOnce:
        EventLoop().Post([F] { F->SetModalResult(mrNo); });
        EventLoop().Post([F] { F->SetModalResult(mrYes); });
        break;
    }
    // Shown from a handler, as a program shows it.
    TModalResult Result = mrNone;
    Dispatch([&] { Result = F->ShowModal(); });
    EXPECT_EQ(Result, C.Expected) << C.How;
    EXPECT_EQ(Loop->ShownExceptions().size(), C.Shown) << C.How;
    if (C.How == Freed) continue;
    EXPECT_FALSE(F->Visible());
    EXPECT_FALSE(F->Modal());
    EXPECT_FALSE(Widgets->WindowOf(F)->Modal);
    Free(F);
  }
}

// A modal form's run calls the form's handlers between its turns: OnShow as it shows, OnCloseQuery and
// OnClose at each press that would close it (OK, or the close box). Shown from a click, as a program shows
// it, the form shows each of their raises at once, while it stands, in the order raised among those of the
// loop's own calls (one raises after each press); a query or close that raised keeps the form, and the
// press after the last raise closes it. The loop's record is read at each press.
TEST_F(Forms, AModalFormShowsItsHandlersRaisesWhileItStands) {
  enum TRaiser { OnShowRaises, OnCloseQueryRaises, OnCloseRaises };
  const char* const Names[] = {"show", "query", "close"};
  constexpr int Raising = 3;  // the presses at which the query or the close raises
  for (const TRaiser R : {OnShowRaises, OnCloseQueryRaises, OnCloseRaises})
    for (const bool CloseBox : {false, true}) {
      SCOPED_TRACE(std::string(Names[R]) + (CloseBox ? " raises, the close box pressed" : " raises, OK pressed"));
      Loop->ClearShownExceptions();
      TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
      int Calls = 0;
      auto RaiseAt = [&](TRaiser At) {
        if (R == At && ++Calls <= Raising) throw EInvalidOperation(std::string(Names[R]) + " " + std::to_string(Calls));
      };
      F->OnShow = [&](TObject*) { RaiseAt(OnShowRaises); };
      F->OnCloseQuery = [&](TObject*, bool&) { RaiseAt(OnCloseQueryRaises); };
      F->OnClose = [&](TObject*, TCloseAction&) { RaiseAt(OnCloseRaises); };
      std::vector<size_t> Seen;
      std::function<void()> Press = [&] {
        if (!F->Modal()) return;
        EXPECT_TRUE(F->Visible());
        Seen.push_back(Loop->ShownExceptions().size());
        if (CloseBox)
          F->WMClose();
        else
          F->SetModalResult(mrOk);
        EventLoop().Post([&] {
          if (F->Modal()) throw EInvalidOperation("a call of the loop");
        });
        EventLoop().Post(Press);
      };
      EventLoop().Post(Press);
      TModalResult Result = mrNone;
      Dispatch([&] { Result = F->ShowModal(); });
      Loop->ProcessMessages();

      // OnShow raises once, before the first press, which closes the form. The query or the close raises
      // at each of the first presses, and the loop's call after it: the next press sees both.
      std::vector<std::string> Expected;
      std::vector<size_t> ExpectedSeen;
      if (R == OnShowRaises) {
        Expected = {"show 1"};
        ExpectedSeen = {1};
      } else {
        for (int P = 1; P <= Raising + 1; ++P) {
          ExpectedSeen.push_back(Expected.size());
          if (P > Raising) break;
          Expected.push_back(std::string(Names[R]) + " " + std::to_string(P));
          Expected.push_back("a call of the loop");
        }
      }
      EXPECT_EQ(Seen, ExpectedSeen);
      EXPECT_EQ(Loop->ShownExceptions(), Expected);
      EXPECT_EQ(Result, CloseBox ? mrCancel : mrOk);
      EXPECT_FALSE(F->Visible());
      Free(F);
    }
}

TEST_F(Forms, ReleaseFreesTheFormFromTheLoop) {
  TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
  F->OnClose = [](TObject*, TCloseAction& A) { A = caFree; };
  TWeak<TForm> Link = F;
  CreateForm(TForm::StaticClass());  // the main form is another one
  F->Show();
  F->Close();
  EXPECT_NE(Link.Get(), nullptr) << "the form lives until the current handler returns";
  Loop->ProcessMessages();
  EXPECT_EQ(Link.Get(), nullptr);
}

// Every way a form closes, with an OnClose handler that frees the form, asks for caFree, or both. The
// close is called from the loop, as a click's handler would call it, and the loop then runs what the
// close posted: once the free has begun nothing is released or posted for the form any more, and a
// form that was only released goes from the loop.
TEST_F(Forms, AFormFreedByItsCloseHandlerIsNotReleasedAgain) {
  enum TRoute { CloseCalled, CloseBox, ModalResultSet, ModalClosed };
  enum THandler { FreesTheForm, AsksCaFree, FreesAndAsksCaFree };
  const char* const RouteNames[] = {"Close", "close box", "ShowModal ended by its result", "ShowModal ended by Close"};
  const char* const HandlerNames[] = {"frees the form", "asks caFree", "frees the form and asks caFree"};
  for (const TRoute Route : {CloseCalled, CloseBox, ModalResultSet, ModalClosed})
    for (const THandler Handler : {FreesTheForm, AsksCaFree, FreesAndAsksCaFree}) {
      SCOPED_TRACE(std::string(RouteNames[Route]) + ", the handler " + HandlerNames[Handler]);
      TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
      const TWeak<TForm> Link = F;
      int Closes = 0;
      F->OnClose = [&](TObject* Sender, TCloseAction& A) {
        ++Closes;
        if (Handler != FreesTheForm) A = caFree;
        if (Handler != AsksCaFree) Free(Sender);
      };
      switch (Route) {
        case CloseCalled: EventLoop().Post([F] { F->Close(); }); break;
        case CloseBox: EventLoop().Post([F] { F->WMClose(); }); break;
        case ModalResultSet: EventLoop().Post([F] { F->SetModalResult(mrOk); }); break;
        case ModalClosed: EventLoop().Post([F] { F->Close(); }); break;
      }
      if (Route == ModalResultSet || Route == ModalClosed) {
        // A form its handler freed ends its run with mrCancel; a released one with what ended the run.
        const TModalResult Expected = Handler == AsksCaFree && Route == ModalResultSet ? mrOk : mrCancel;
        EXPECT_EQ(F->ShowModal(), Expected);
      } else {
        F->Show();
        Loop->ProcessMessages();
      }
      EXPECT_EQ(Closes, 1);
      EXPECT_EQ(Link.Get() == nullptr, Handler != AsksCaFree) << "a free asked for goes at once";
      Loop->ProcessMessages();
      EXPECT_EQ(Link.Get(), nullptr);
      EXPECT_EQ(Loop->PostedCount(), 0) << "nothing is left posted for the form";
    }
}

TEST_F(Forms, CaptureAndDragsEndWithTheControlThatHeldThem) {
  TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
  auto* A = Create<TCustomControl>(F);
  auto* B = Create<TCustomControl>(F);
  auto* Target = Create<TCustomControl>(F);
  for (TControl* C : {static_cast<TControl*>(A), static_cast<TControl*>(B), static_cast<TControl*>(Target)}) C->SetParent(F);
  Target->SetBounds(100, 0, 50, 50);
  F->Show();
  A->SetMouseCapture(true);
  ASSERT_EQ(GetCaptureControl(), A);
  Free(A);
  EXPECT_EQ(GetCaptureControl(), nullptr);

  // A drag whose source goes away ends quietly; the target hears that the drag left it.
  std::vector<TDragState> States;
  Target->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState S, bool& Accept) {
    States.push_back(S);
    Accept = true;
  };
  B->BeginDrag(true);
  ASSERT_TRUE(B->Dragging());
  B->WMMouseMove({ssLeft}, 120, 10);
  Free(B);
  EXPECT_EQ(States, (std::vector<TDragState>{dsDragEnter, dsDragLeave}));
  EXPECT_EQ(GetCaptureControl(), nullptr);
  Free(F);
}

// A form's window destroyed from outside (another program, through the window system), with a control
// of the form dragging (so holding the capture). The form lets go at once: its window and its control's
// are freed and the drag and the capture end. Then, from the loop, it hears a close it cannot refuse:
// OnCloseQuery is not asked (it would say no), OnClose runs once, and caNone keeps the form no more than
// caHide. A secondary form hides or goes as OnClose says and shows again in a new window; the main form
// ends the application; a modal form ends its run with mrCancel; a hidden form only lets go. Handlers may
// free the form: OnClose, or OnEndDrag as the drag ends.
TEST_F(Forms, AFormWhoseWindowGoesFromOutsideLetsGoAndClosesUnasked) {
  enum TKind { Hides, AsksCaFree, WouldStay, FreedByOnClose, FreedAsTheDragEnds, Modal, Hidden, Main };
  struct TCase {
    TKind Kind;
    const char* Name;
    int Closes;     // OnClose runs
    bool Freed;     // the form is gone once the loop has run
  } Cases[] = {
      {Hides, "a secondary form that hides", 1, false},
      {AsksCaFree, "a secondary form that asks caFree", 1, true},
      {WouldStay, "a secondary form that would stay", 1, false},
      {FreedByOnClose, "a form that OnClose frees", 1, true},
      {FreedAsTheDragEnds, "a form that OnEndDrag frees", 0, true},
      {Modal, "a modal form", 1, false},
      {Hidden, "a hidden form", 0, false},
      {Main, "the main form", 1, false},  // last: the application stays ended
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* F = C.Kind == Main ? static_cast<TForm*>(CreateForm(TForm::StaticClass()))
                              : TCustomForm::CreateNew<TForm>(nullptr);
    ASSERT_EQ(MainForm() == F, C.Kind == Main);
    const TWeak<TForm> Link = F;
    auto* A = Create<TCustomControl>(F);
    A->SetParent(F);
    int Queries = 0, Closes = 0, DragsEnded = 0;
    F->OnCloseQuery = [&](TObject*, bool& CanClose) {
      ++Queries;
      CanClose = false;
    };
    F->OnClose = [&](TObject* Sender, TCloseAction& Action) {
      ++Closes;
      if (C.Kind == AsksCaFree) Action = caFree;
      if (C.Kind == WouldStay) Action = caNone;
      if (C.Kind == FreedByOnClose) Free(Sender);
    };
    A->OnEndDrag = [&](TObject*, TObject* Target, int32_t, int32_t) {
      ++DragsEnded;
      EXPECT_EQ(Target, nullptr);
      if (C.Kind == FreedAsTheDragEnds) Free(F);
    };
    auto GoFromOutside = [&] {
      F->Show();
      A->BeginDrag(true);
      ASSERT_EQ(GetCaptureControl(), A);
      if (C.Kind == Hidden) F->Hide();
      THeadlessWindow* W = Widgets->WindowOf(F);
      ASSERT_NE(W, nullptr);
      W->DestroyFromOutside();
      EXPECT_EQ(Widgets->WindowOf(F), nullptr) << "the form's window is freed at once";
      EXPECT_EQ(Widgets->WindowOf(A), nullptr) << "and its control's";
      EXPECT_EQ(GetCaptureControl(), nullptr);
      EXPECT_EQ(DragsEnded, 1);
      if (Link) {
        EXPECT_FALSE(A->Dragging());
      }
      EXPECT_EQ(Closes, 0) << "the close comes from the loop";
    };
    if (C.Kind == Modal) {
      EventLoop().Post(GoFromOutside);
      EXPECT_EQ(F->ShowModal(), mrCancel);
    } else {
      GoFromOutside();
    }
    // The close, then what it posted (a release).
    Loop->ProcessMessages();
    Loop->ProcessMessages();
    EXPECT_EQ(Queries, 0);
    EXPECT_EQ(Closes, C.Closes);
    EXPECT_EQ(Link.Get() == nullptr, C.Freed);
    EXPECT_EQ(Application->Terminated(), C.Kind == Main);
    EXPECT_EQ(Loop->PostedCount(), 0) << "nothing is left posted for the form";
    if (!Link) continue;
    EXPECT_FALSE(F->Visible());
    EXPECT_FALSE(F->Modal());
    EXPECT_FALSE(F->HandleAllocated());
    F->Show();
    ASSERT_NE(Widgets->WindowOf(F), nullptr) << "shown again, in a new window";
    EXPECT_TRUE(Widgets->WindowOf(F)->Visible);
    Free(F);
  }
}

// The focus moves from A to B, and A's exit frees B (or the whole form) while B's window is giving B the
// focus: that window and B stay whole until it is done, and B, being freed, takes no focus.
TEST_F(Forms, AControlFreedAsTheFocusLeavesAnotherTakesNoFocus) {
  for (const bool FreeTheForm : {false, true}) {
    SCOPED_TRACE(FreeTheForm ? "the form freed" : "the control taking the focus freed");
    TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
    auto* A = Create<TExitingControl>(F);
    auto* B = Create<TExitingControl>(F);
    A->SetParent(F);
    B->SetParent(F);
    F->Show();
    A->SetFocus();
    ASSERT_TRUE(A->Focused());
    const TWeak<TWinControl> Taking = B;
    A->Exit = [&] { Free(FreeTheForm ? static_cast<TObject*>(F) : B); };
    B->SetFocus();
    EXPECT_EQ(Taking.Get(), nullptr);
    if (!FreeTheForm) {
      EXPECT_FALSE(A->Focused());
      A->Exit = nullptr;
      Free(F);
    }
  }
}

// The focus moves from A to B, and A's exit asks for it elsewhere: that last request wins, B's is
// dropped, and each control hears its exit only after its enter, so that one control alone believes it
// has the focus, the one that has it (as GTK has it).
TEST_F(Forms, AFocusRequestFromAnExitHandlerWins) {
  struct TCase {
    char AskedByExit;
    const char* Heard;
  } Cases[] = {{'A', "-A +A"}, {'B', "-A +B"}, {'C', "-A +C"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string("A's exit asks for ") + C.AskedByExit);
    TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
    TExitingControl* Controls[3];
    std::string Heard;
    for (TExitingControl*& Ctl : Controls) {
      Ctl = Create<TExitingControl>(F);
      Ctl->SetParent(F);
      Ctl->Heard = [&](TExitingControl* Who, bool Entered) {
        const char Letter = char('A' + (std::find(std::begin(Controls), std::end(Controls), Who) - Controls));
        Heard += std::string(Heard.empty() ? "" : " ") + (Entered ? '+' : '-') + Letter;
      };
    }
    F->Show();
    Controls[0]->SetFocus();
    Heard.clear();
    Controls[0]->Exit = [&] { Controls[C.AskedByExit - 'A']->SetFocus(); };
    Controls[1]->SetFocus();
    EXPECT_EQ(Heard, C.Heard);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Controls[I]->Focused(), 'A' + I == C.AskedByExit) << char('A' + I);
    Free(F);
  }
}

TEST_F(Forms, FilesDroppedOnAWindowReachItsControl) {
  TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
  F->SetAcceptFiles(true);
  F->Show();
  EXPECT_TRUE(Widgets->WindowOf(F)->AcceptFiles);
  std::vector<std::string> Got;
  F->OnDropFiles = [&](TObject*, const std::vector<std::string>& Files) { Got = Files; };
  F->WMDropFiles({"/tmp/a.3ds", "/tmp/b c.md3"});
  EXPECT_EQ(Got, (std::vector<std::string>{"/tmp/a.3ds", "/tmp/b c.md3"}));
  Free(F);
}

TEST_F(Forms, SaveDialogAddsTheExtensionAndAsksBeforeReplacing) {
  const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "pictavo_forms_test";
  std::filesystem::create_directories(Dir);
  std::ofstream((Dir / "taken.png").string()) << "x";
  auto* D = Create<TSaveDialog>(nullptr);
  D->SetDefaultExt("png");
  D->SetFilter("PNG picture|*.png|All files|*");
  D->SetOptions(TOpenOptions{ofOverwritePrompt});
  // Refused replacement shows the dialog again.
  DialogScript().File((Dir / "taken").string());
  DialogScript().Button(mrNo);
  DialogScript().File((Dir / "fresh").string(), 2);
  ASSERT_TRUE(D->Execute());
  EXPECT_EQ(D->FileName(), (Dir / "fresh.png").string());
  EXPECT_EQ(D->FilterIndex(), 2);
  // Accepted replacement, and a name with its own extension.
  DialogScript().File((Dir / "taken.png").string());
  DialogScript().Button(mrYes);
  ASSERT_TRUE(D->Execute());
  EXPECT_EQ(D->FileName(), (Dir / "taken.png").string());
  DialogScript().Cancel();
  EXPECT_FALSE(D->Execute());
  EXPECT_EQ(D->FileName(), (Dir / "taken.png").string()) << "a cancelled dialog keeps the old name";
  // An answer for another dialog is an error of the test, not a silent pass.
  DialogScript().Color(0x123456);
  EXPECT_THROW(D->Execute(), EInvalidOperation);
  DialogScript().Clear();
  // Without an answer the headless dialog raises instead of waiting for a user.
  EXPECT_THROW(D->Execute(), EInvalidOperation);
  Free(D);
  std::filesystem::remove_all(Dir);
}

// A dialog or message box run from plain code runs a nested loop for a caller that reads on: what the
// loop frees meanwhile (a posted call here) begins to go at once and is destroyed only with
// DestroyDeferred, as a real box's loop would leave it.
TEST_F(Forms, WhatADialogsLoopFreesFromPlainCodeWaitsForTheCaller) {
  struct TRow {
    const char* Name;
    std::function<void()> Queue;    // the answer
    std::function<void()> Run;
  };
  const TRow Rows[] = {
      {"message box", [] { DialogScript().Button(mrOk); }, [] { MessageDlg("Shown"); }},
      {"open dialog", [] { DialogScript().File("/tmp/picked.png"); },
       [] { TOwned<TOpenDialog> D(Create<TOpenDialog>(nullptr)); D->Execute(); }},
      {"colour dialog", [] { DialogScript().Color(0x123456); },
       [] { TOwned<TColorDialog> D(Create<TColorDialog>(nullptr)); D->Execute(); }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    bool Destroyed = false;
    auto* Gone = Create<TDestroyProbe>(nullptr, &Destroyed);
    const TWeak<TComponent> Link = Gone;
    R.Queue();
    DialogScript().Meanwhile([this, Gone] {
      Loop->Post([Gone] { Free(Gone); });
      Loop->ProcessMessages();
    });
    R.Run();
    EXPECT_FALSE(Link) << "the free began in the loop";
    EXPECT_FALSE(Destroyed) << "the caller still reads on";
    DestroyDeferred();
    EXPECT_TRUE(Destroyed);
  }
}

TEST_F(Forms, ColourAndFontDialogsTakeTheirAnswers) {
  auto* C = Create<TColorDialog>(nullptr);
  auto* Fd = Create<TFontDialog>(nullptr);
  DialogScript().Color(0xFF00FF80);
  DialogScript().Font("DejaVu Sans", 14);
  DialogScript().Cancel();
  EXPECT_TRUE(C->Execute());
  EXPECT_EQ(C->Color(), 0x0000FF80u) << "the top byte is not part of a colour";
  EXPECT_TRUE(Fd->Execute());
  EXPECT_EQ(Fd->FontName(), "DejaVu Sans");
  EXPECT_EQ(Fd->FontSize(), 14);
  EXPECT_FALSE(C->Execute());
  EXPECT_EQ(C->Color(), 0x0000FF80u);
  Free(C);
  Free(Fd);
}

TEST_F(Forms, APopupMenuClickComesFromTheLoopAfterPopupReturned) {
  auto* M = Create<TPopupMenu>(nullptr);
  auto* Cut = Create<TMenuItem>(M);
  Cut->SetCaption("Cu&t");
  auto* Paste = Create<TMenuItem>(M);
  Paste->SetCaption("&Paste");
  Paste->SetShortCut(scCtrl | 'V');
  M->Items()->Add(Cut);
  M->Items()->Add(Paste);
  std::vector<std::string> Clicks;
  Paste->OnClick = [&](TObject*) { Clicks.push_back("paste"); };
  DialogScript().MenuItem("Paste");
  M->Popup(10, 20);
  EXPECT_TRUE(Clicks.empty());
  Loop->ProcessMessages();
  EXPECT_EQ(Clicks, std::vector<std::string>{"paste"});
  // Unscripted, the menu is shown by the widget set at the point.
  M->Popup(30, 40);
  ASSERT_EQ(Widgets->Popups.size(), 1u);
  EXPECT_EQ(Widgets->Popups[0].Pos, (TPoint{30, 40}));
  Widgets->Popups.clear();
  EXPECT_EQ(M->FindItem(scCtrl | 'V'), Paste);
  EXPECT_EQ(StripHotkey("Cu&t && &Paste"), "Cut & Paste");
  EXPECT_EQ(ShortCutToText(scCtrl | scShift | 'S'), "Shift+Ctrl+S");
  Free(M);
}

}  // namespace
