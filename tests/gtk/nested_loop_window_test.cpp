// Nested loops of GTK itself, started by a handler of the loop: a paste and an edit menu that wait for
// the clipboard of another X client which answers late, the 3D design menu's paste and its load from a
// file through GTK's file chooser, and a real modal form. A timer inside the nested loop frees the code's
// own object, what it goes on to write into, or its form; then the clipboard's owner answers (with text,
// or refusing), or the user ends the chooser or the form. The code after the loop reads whole memory (the
// sanitizers watch) and writes nothing into what went: nothing is pasted, loaded or shown.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls2d/memo.h"
#include "controls2d/text_box.h"
#include "host/dialogs.h"
#include "host/menus.h"
#include "host/streams.h"
#include "host/timer.h"
#include "host/utf.h"
#include "render3d/canvas_directx.h"
#include "render3d/text_box3d.h"
#include "scene3d/object_text3d.h"
#include "scene3d/primitives3d.h"
#include "tests/arriving_objects.h"
#include "tests/chooser_pick.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/foreign_client.h"
#include "tests/gtk/scene_form.h"
#include "tests/loop_rows.h"
#include "tests/recording_designer.h"

namespace {

enum TVictim { Nothing, TheCaller, TheTarget, TheForm };
const char* NameOf(TVictim V) {
  const char* const Names[] = {"NothingFreed", "CallerFreed", "TargetFreed", "FormFreed"};
  return Names[V];
}
// Answered and Refused: the clipboard's owner gives text, or none.
enum TEnd { Answered, Refused, Ok, Cancel, Closed };
const char* NameOf(TEnd E) {
  const char* const Names[] = {"Answered", "Refused", "Ok", "Cancel", "Closed"};
  return Names[E];
}

struct TWorld {
  TForm* Form = nullptr;
  TComponent* Caller = nullptr;
  TComponent* Target = nullptr;
};

TComponent* ObjectOf(const TWorld& W, TVictim V) {
  return V == TheCaller ? W.Caller : V == TheTarget ? W.Target : V == TheForm ? W.Form : nullptr;
}

const std::string Pasted = "pasted";

// --- Worlds.

TForm* NewForm(const std::string& Caption, bool Designing = false) {
  TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
  F->SetDesigning(Designing);
  F->SetCaption(Caption);
  F->SetBounds(120, 100, 420, 300);
  return F;
}

TpxBackground* AddScene2D(TForm* Form) {
  auto* S = Create<TpxScene>(Form);
  S->SetParent(Form);
  S->SetAlign(alClient);
  auto* Root = Create<TpxBackground>(Form);
  S->AddObject(Root);
  return Root;
}

TolScene* AddScene3D(TForm* Form) {
  auto* S = Create<TolScene>(Form);
  S->SetParent(Form);
  S->SetAlign(alClient);
  if (!Form->IsDesigning()) {
    S->SetUsingDesignCamera(false);
    auto* Camera = Create<TolCamera>(Form);
    S->AddObject(Camera);
    S->SetCamera(Camera);
  }
  return S;
}

template <class T>
void EditorInAScene2D(TWorld& W) {
  W.Form = NewForm("nested loop");
  auto* E = Create<T>(W.Form);
  E->SetBounds(20, 20, 240, 80);
  E->SetText(u"kept");
  AddScene2D(W.Form)->AddObject(E);
  W.Caller = E;
}

void TextBoxInAScene3D(TWorld& W) {
  W.Form = NewForm("nested loop");
  auto* Box = Create<TolTextBox3D>(W.Form);
  Box->SetWidth(8);
  Box->SetText(u"kept");
  AddScene3D(W.Form)->AddObject(Box);
  W.Caller = Box;
}

// A 3D scene in a form designer, its root the selection.
void DesignedScene3D(TWorld& W) {
  W.Form = NewForm("nested loop", true);
  TolScene* S = AddScene3D(W.Form);
  W.Caller = S;
  S->InsertObject("TolCube");
  W.Target = S->Selected();
  if (W.Target) W.Target->SetName("Target");
}

void OpenerAndModalForm(TWorld& W) {
  W.Form = NewForm("opener");
  W.Caller = TCustomForm::CreateNew<TForm>(W.Form);
  static_cast<TForm*>(W.Caller)->SetCaption("modal");
  static_cast<TForm*>(W.Caller)->SetBounds(200, 160, 200, 120);
}

// --- The code that runs a nested loop and goes on after it, and what it sees.

TMenuItem* EditEntry(TPopupMenu* Menu, const std::string& Caption) {
  return Menu ? MenuEntry(Menu->Items(), Caption) : nullptr;
}

std::string RunTextBoxPaste(TWorld& W) {
  auto* Box = static_cast<TpxTextBox*>(W.Caller);
  Box->SetSelStart(4);
  EditEntry(Box->EditMenu(), "Paste")->Click();
  return Utf16ToUtf8(Box->GetText());
}

std::string RunMemoPaste(TWorld& W) {
  auto* Memo = static_cast<TpxMemo*>(W.Caller);
  EditEntry(Memo->EditMenu(), "Paste")->Click();
  return Utf16ToUtf8(Memo->GetText());
}

std::string RunTextBox3DPaste(TWorld& W) {
  auto* Box = static_cast<TolTextBox3D*>(W.Caller);
  Box->SetSelStart(4);
  EditEntry(Box->EditMenu(), "Paste")->Click();
  return Utf16ToUtf8(Box->Text());
}

// The edit menu, opened as a right click opens it: it asks the clipboard whether to offer "Paste".
std::string ShownMenu() {
  GtkWidget* Entry = ShownMenuEntry("Paste");
  if (!Entry) return "no menu";
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(gtk_widget_get_parent(Entry)));
  return "menu shown";
}

std::string RunEditMenu2D(TWorld& W) {
  static_cast<TpxVisualObject*>(W.Caller)->ContextMenu(TpxPoint{200, 200});
  return ShownMenu();
}

std::string RunEditMenu3D(TWorld& W) {
  static_cast<TolVisualObject*>(W.Caller)->ContextMenu(TpxPoint{200, 200});
  return ShownMenu();
}

std::string RunDesignPaste(TWorld& W) {
  auto* S = static_cast<TolScene*>(W.Caller);
  // The menu is made without showing it.
  DialogScript().Cancel();
  S->ShowDesignMenu();
  MenuEntry(EditEntry(S->DesignMenu(), "Edit"), "Paste from clipboard")->Click();
  return Arrivals();
}

std::string RunDesignLoad(TWorld& W) {
  auto* S = static_cast<TolScene*>(W.Caller);
  DialogScript().Cancel();
  S->ShowDesignMenu();
  EditEntry(S->DesignMenu(), "Load From File...")->Click();
  return Arrivals();
}

std::string RunShowModal(TWorld& W) {
  const TModalResult R = static_cast<TForm*>(W.Caller)->ShowModal();
  if (R == mrOk) W.Form->SetCaption("confirmed");
  return R == mrOk ? "mrOk" : R == mrCancel ? "mrCancel" : std::to_string(R);
}

// --- The sites.

// What the nested loop waits for: the clipboard (holding text, or a 3D object's text), GTK's file chooser
// (to pick a file of a 3D object), or a modal form.
enum TWait { TextInTheClipboard, AModelInTheClipboard, AChooser, AModalForm };

struct TSite {
  const char* Name;
  std::vector<TVictim> Victims;
  std::vector<TEnd> Ends;
  TWait Wait;
  std::function<void(TWorld&)> Build;
  std::function<std::string(TWorld&)> Run;
  std::function<std::string(TVictim, TEnd)> Expected;
};

// A paste into what stands takes the owner's text; into what went, nothing.
std::function<std::string(TVictim, TEnd)> PasteAnswer(std::string Kept, std::string Taken) {
  return [Kept, Taken](TVictim V, TEnd End) { return V == Nothing && End == Answered ? Taken : Kept; };
}

std::string MenuAnswer(TVictim V, TEnd) { return V == Nothing ? "menu shown" : "no menu"; }

std::string ArrivedAnswer(TVictim V, TEnd End) {
  return V == Nothing && (End == Answered || End == Ok) ? "arrived in Target" : "nothing arrived";
}

std::string ModalAnswer(TVictim V, TEnd End) { return V == Nothing && End == Ok ? "mrOk" : "mrCancel"; }

const std::vector<TSite>& Sites() {
  const std::vector<TEnd> Clipboard = {Answered, Refused}, User = {Ok, Cancel, Closed};
  static const std::vector<TSite> Table = {
      {"TextBoxPaste", {Nothing, TheCaller, TheForm}, Clipboard, TextInTheClipboard, EditorInAScene2D<TpxTextBox>,
       RunTextBoxPaste, PasteAnswer("kept", "kept" + Pasted)},
      {"MemoPaste", {Nothing, TheCaller, TheForm}, Clipboard, TextInTheClipboard, EditorInAScene2D<TpxMemo>,
       RunMemoPaste, PasteAnswer("kept", Pasted + "kept")},
      {"TextBox3DPaste", {Nothing, TheCaller, TheForm}, Clipboard, TextInTheClipboard, TextBoxInAScene3D,
       RunTextBox3DPaste, PasteAnswer("kept", "kept" + Pasted)},
      {"TextBoxEditMenu", {Nothing, TheCaller, TheForm}, Clipboard, TextInTheClipboard, EditorInAScene2D<TpxTextBox>,
       RunEditMenu2D, MenuAnswer},
      {"MemoEditMenu", {Nothing, TheCaller, TheForm}, Clipboard, TextInTheClipboard, EditorInAScene2D<TpxMemo>,
       RunEditMenu2D, MenuAnswer},
      {"TextBox3DEditMenu", {Nothing, TheCaller, TheForm}, Clipboard, TextInTheClipboard, TextBoxInAScene3D,
       RunEditMenu3D, MenuAnswer},
      {"SceneDesignMenuPaste3D", {Nothing, TheCaller, TheTarget, TheForm}, Clipboard, AModelInTheClipboard,
       DesignedScene3D, RunDesignPaste, ArrivedAnswer},
      {"SceneDesignMenuLoad3D", {Nothing, TheCaller, TheTarget, TheForm}, User, AChooser, DesignedScene3D,
       RunDesignLoad, ArrivedAnswer},
      {"ShowModal", {Nothing, TheCaller, TheForm}, User, AModalForm, OpenerAndModalForm, RunShowModal,
       ModalAnswer},
  };
  return Table;
}

using TRow = TLoopRow<TSite>;

// The user's end of the chooser once Freed holds: Open with the model picked, Cancel, or the close box.
void AnswerChooser(TEnd End, const std::string& Model, const bool& Freed) {
  AnswerNextDialog([End, &Freed, Pick = TChooserPick(Model)](GtkDialog* D) mutable {
    if (!Freed) return false;
    if (End == Ok) {
      if (!Pick.Selected(GTK_FILE_CHOOSER(D))) return false;
      gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
    } else if (End == Cancel) {
      gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
    } else {
      GdkEvent* Close = gdk_event_new(GDK_DELETE);
      Close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(D))));
      gtk_main_do_event(Close);
      gdk_event_free(Close);
    }
    return true;
  });
}

// The user's end of a modal form: OK, Cancel, or the close box as the window manager sends it.
void EndModalForm(TEnd End, TForm* M) {
  if (End == Ok) {
    M->SetModalResult(mrOk);
  } else if (End == Cancel) {
    M->SetModalResult(mrCancel);
  } else {
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (const char* T = gtk_window_get_title(GTK_WINDOW(I->data)); T && M->Caption() == T) {
        GdkEvent* Close = gdk_event_new(GDK_DELETE);
        Close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(I->data))));
        gtk_main_do_event(Close);
        gdk_event_free(Close);
      }
    g_list_free(L);
  }
}

class NestedLoopWindow : public ::testing::TestWithParam<TRow> {
 protected:
  static void SetUpTestSuite() { RegisterClasses<TArriving3D>(); }
  static void TearDownTestSuite() { UnRegisterClasses<TArriving3D>(); }
  void SetUp() override {
    if (!GtkHost()) return;
    GArrivals = TArrivals{};
    Model = (std::filesystem::temp_directory_path() / ("nested_loop_" + std::to_string(::getpid()) + ".plenvo")).string();
  }
  void TearDown() override {
    if (!GtkHost()) return;
    Free(FormLink.Get());
    GArrivals = TArrivals{};
    EXPECT_TRUE(PumpUntil([] { return !AnyChooserLeft(); }));
    DialogScript().Clear();
    std::filesystem::remove(Model);
  }
  // The 3D component text of an arriving cube.
  std::string ModelText() {
    TMemoryStream Text;
    auto* C = Create<TArriving3D>(nullptr);
    SaveObjectToText3D(C, Text);
    Free(C);
    GArrivals = TArrivals{};
    return std::string(reinterpret_cast<const char*>(Text.Memory()), static_cast<size_t>(Text.Size()));
  }

  std::string Model;
  TWeak<TForm> FormLink;
};

TEST_P(NestedLoopWindow, TheCodeAfterGtksLoopReadsWholeMemoryAndWritesNothingIntoWhatWent) {
  REQUIRE_DISPLAY();
  const TRow& R = GetParam();
  StartModule(Render3DModule);
  StartModule(TextBox3DModule);
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  TWorld W;
  R.Site->Build(W);
  FormLink = W.Form;
  ShowFormAndWait(W.Form, 50);
  const TWait Wait = R.Site->Wait;
  std::optional<TLateClipboard> Clip;
  if (Wait == TextInTheClipboard || Wait == AModelInTheClipboard) {
    Clip.emplace(R.End != Answered ? std::string() : Wait == AModelInTheClipboard ? ModelText() : Pasted);
    ASSERT_TRUE(Clip->Owns());
  }
  if (Wait == AChooser) {
    const std::string T = ModelText();
    TFileStream(Model, fmCreate).Write(T.data(), static_cast<int64_t>(T.size()));
  }

  const TWeak<TComponent> Victim = ObjectOf(W, R.Victim);
  const TWeak<TForm> Modal = Wait == AModalForm ? static_cast<TForm*>(W.Caller) : nullptr;
  bool Freed = false, Done = false;
  if (Wait == AChooser) AnswerChooser(R.End, Model, Freed);
  std::string Seen = "not run";
  TWeak<TTimer> Timer;
  // A click's handler, from the loop; the timer it arms fires in the nested loop it starts.
  EventLoop().Post([&] {
    Timer = Create<TTimer>(nullptr);
    Timer->SetInterval(1);
    Timer->OnTimer = [&](TObject* Self) {
      Free(Victim.Get());
      Freed = true;
      if (Clip) Clip->Answer();
      if (Modal) EndModalForm(R.End, Modal);
      Free(Self);
    };
    Seen = R.Site->Run(W);
    Done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return Done; }, 30000));
  Free(Timer.Get());
  EXPECT_TRUE(Freed) << "the timer fired inside the nested loop";
  EXPECT_EQ(Victim.Get(), nullptr);
  if (Clip) {
    EXPECT_GE(Clip->Answered(), 1) << "the code asked the other client";
  }
  EXPECT_EQ(Seen, R.Site->Expected(R.Victim, R.End));
}

INSTANTIATE_TEST_SUITE_P(Rows, NestedLoopWindow, ::testing::ValuesIn(LoopRows(Sites())), LoopRowName<TSite>);

}  // namespace
