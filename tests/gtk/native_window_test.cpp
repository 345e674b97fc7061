// Native windows under GTK: a window whose control a handler frees while the window passes it a real key
// (through XTEST): the window and the control stay whole until the key's signal has returned, the form
// is gone from then on, and GTK sees nothing of it any more. And the focus asked for again while it
// leaves a control, which the display-free back end gives alike.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "host/forms.h"
#include "host/weak.h"
#include "tests/exiting_control.h"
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

}  // namespace
