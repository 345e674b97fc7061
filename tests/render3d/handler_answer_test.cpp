// A handler that raises allows nothing. Every event that carries an answer, in the window layer, the 2D
// tree (in a 2D scene window and in an object layer of a 3D scene window) and the 3D tree, is given input
// through the window layer three times: its handler answers, raises after answering, or raises before
// answering. A row says what follows when the handler's answer stands and what follows when the event's
// refusal does; a raise, before or after the answer, gives the refusal, and the loop shows each raise once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls2d/layouts.h"
#include "controls2d/memo.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_box.h"
#include "host/application.h"
#include "host/delivery.h"
#include "host/headless/headless_widgets.h"
#include "host/utf.h"
#include "render3d/text_box3d.h"
#include "tests/handler_free_world.h"

namespace {

enum THow { Answers, RaisesAfterAnswering, RaisesBeforeAnswering };
const char* const HowNames[] = {"answers", "raises after answering", "raises before answering"};

class HandlerAnswers : public HandlerFreeTest {
 public:
  // The handler of a row gives its answer through this; as the run goes, it raises after or before.
  void Answer(const std::function<void()>& Give) {
    ++Calls;
    if (How == RaisesBeforeAnswering) Raise();
    Give();
    if (How == RaisesAfterAnswering) Raise();
  }

  // Input as the window system gives it: the pointer placed at window pixels; a key press, the character
  // of a key nothing used, and the release.
  static void Hover(TWinControl* Win, TPoint P) {
    static_cast<THeadlessWidgetSet&>(WidgetSet()).SetCursorPos(Win->ClientToScreen(P));
    Win->WMMouseMove({}, P.X, P.Y);
  }
  static void Wheel(TWinControl* Win, TPoint P) {
    Hover(Win, P);
    Win->WMMouseWheel({}, -120, P.X, P.Y);
  }
  static void Type(TWinControl* Win, std::u16string_view Text) {
    for (char16_t C : Text) {
      const uint16_t Key = C >= u'a' && C <= u'z' ? static_cast<uint16_t>(C - u'a' + 'A') : static_cast<uint16_t>(C);
      if (!Win->WMKeyDown(Key, {})) Win->WMChar(C);
      Win->WMKeyUp(Key, {});
    }
  }
  static void Press(TWinControl* Win, uint16_t Key) {
    Win->WMKeyDown(Key, {});
    Win->WMKeyUp(Key, {});
  }
  // The centre of an object of the 2D tree in the coordinates of the window that shows it.
  static TPoint Centre(TpxVisualObject* O) {
    const TpxPoint P = O->LocalToAbsolute(TpxPoint{O->Width() / 2, O->Height() / 2});
    return TPoint{int32_t(P.X), int32_t(P.Y)};
  }
  TWinControl* Window() const { return W.Window.Get(); }
  TolGUIObjectLayer* Layer() const { return As<TolGUIObjectLayer>(W.Host); }
  // A second form of the world's, beside its own.
  TForm* OtherForm() {
    TForm* F = TCustomForm::CreateNew<TForm>(W.Form);
    F->SetBounds(600, 100, 300, 200);
    return F;
  }

  THow How = Answers;
  int Calls = 0;   // the handler's answers asked for
  int Raised = 0;  // its raises
  int Count = 0;   // what a row counts
  std::u16string Log;
  TWeak<TComponent> Link;

 private:
  void Raise() {
    ++Raised;
    throw EInvalidOperation("the handler raised");
  }
};

// The kind of world a row runs in: the 2D tree's rows run in both hosts.
enum TWorld { Tree2D, Scene2D, Tree3D };

struct TRow {
  const char* Name;  // the event and the handler's answer
  TWorld World;
  std::function<TpxVisualObject*(TComponent*)> Make;
  // Sets the handler up, once the world is built.
  std::function<void(HandlerAnswers& T)> Arm;
  std::function<void(HandlerAnswers& T)> Act;
  std::function<std::string(HandlerAnswers& T)> Read;
  std::string Answered;  // what Read gives when the handler's answer stands
  std::string Refused;   // what Read gives when the event's refusal stands
};

// A box 60 x 40 whose content is 200 high: the wheel scrolls it.
TpxVisualObject* MakeScrollBox(TComponent* Owner) {
  auto* B = Create<TpxScrollBox>(Owner);
  auto* Content = Create<TpxRectangle>(Owner);
  Content->SetBounds(0, 0, 40, 200);
  B->AddObject(Content);
  return B;
}

TpxVisualObject* MakeTextBox(TComponent* Owner) { return Create<TpxTextBox>(Owner); }
TpxVisualObject* MakeMemo(TComponent* Owner) { return Create<TpxMemo>(Owner); }

TpxVisualObject* MakeNumberBox(TComponent* Owner) {
  auto* B = Create<TpxNumberBox>(Owner);
  B->SetMax(100);
  return B;
}

std::string Number(double V) {
  std::string S = std::to_string(V);
  S.erase(S.find_last_not_of('0') + 1);
  if (S.back() == '.') S.pop_back();
  return S;
}

// The subject focused, in the layer too.
void FocusSubject(HandlerAnswers& T) {
  if (TolGUIObjectLayer* L = T.Layer()) L->SetFocus();
  T.W.Subject->SetCanFocused(true);
  T.W.Subject->SetFocus();
  ASSERT_TRUE(T.W.Subject->IsFocused());
}

// The subject's text as the box or memo holds it.
std::string TextOf(HandlerAnswers& T) {
  if (auto* M = As<TpxMemo>(T.W.Subject)) return Utf16ToUtf8(M->GetText());
  return Utf16ToUtf8(As<TpxTextBox>(T.W.Subject)->GetText());
}

// A key handler of the 2D tree that puts Put for the character Of.
void TypedCharacterBecomes(HandlerAnswers& T, char16_t Of, char16_t Put) {
  FocusSubject(T);
  T.W.Subject->OnKeyDown = [&T, Of, Put](uint16_t&, char16_t& KeyChar, TShiftState) {
    if (KeyChar == Of) T.Answer([&KeyChar, Put] { KeyChar = Put; });
  };
}

// An external drag of a file over the point, and its drop.
void DragAFileTo(TWinControl* Win, TPoint P) {
  const TExternalDragData Data{{"/tmp/model.3ds"}, ""};
  bool Accept = false;
  Win->WMExternalDragOver(P.X, P.Y, Data, Accept);
  Win->WMExternalDrop(P.X, P.Y, Data);
}

std::string Drops(HandlerAnswers& T) { return std::to_string(T.Count) + " drops"; }
std::string Asked(HandlerAnswers& T) { return T.Count ? "asked" : "not asked"; }
void WheelOverSubject(HandlerAnswers& T) { HandlerAnswers::Wheel(T.Window(), HandlerAnswers::Centre(T.W.Subject)); }
void DragAFileToSubject(HandlerAnswers& T) { DragAFileTo(T.Window(), HandlerAnswers::Centre(T.W.Subject)); }

// Handlers of either tree, or of the window layer where the arguments agree: one that answers, and one
// that counts.
auto AcceptsTheDrop(HandlerAnswers& T) {
  return [&T](TObject*, const auto&, const auto&, bool& Accept) { T.Answer([&Accept] { Accept = true; }); };
}
auto CountsTheDrop(HandlerAnswers& T) {
  return [&T](TObject*, const auto&, const auto&) { ++T.Count; };
}
auto LeavesTheWheel(HandlerAnswers& T) {
  return [&T](TObject*, TShiftState, int32_t, const auto&, bool& Handled) {
    T.Answer([&Handled] { Handled = false; });
  };
}
auto CountsTheWheel(HandlerAnswers& T) {
  return [&T](TObject*, TShiftState, int32_t, const auto&, bool&) { ++T.Count; };
}

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> Table = {
      // The window layer.
      {"a control's OnDragOver, Accept := true", Scene2D, MakeRectangle,
       [](HandlerAnswers& T) {
         TForm* F = T.OtherForm();
         auto* Source = Create<TCustomControl>(F);
         auto* Target = Create<TCustomControl>(F);
         Source->SetParent(F);
         Target->SetParent(F);
         Source->SetBounds(0, 0, 50, 50);
         Target->SetBounds(100, 0, 50, 50);
         Target->OnDragOver = [&T](TObject*, TObject*, int32_t, int32_t, TDragState, bool& Accept) {
           T.Answer([&Accept] { Accept = true; });
         };
         Target->OnDragDrop = [&T](TObject*, TObject*, int32_t, int32_t) { ++T.Count; };
         F->Show();
         T.Link = Source;
       },
       [](HandlerAnswers& T) {
         auto* Source = As<TCustomControl>(T.Link.Get());
         Source->BeginDrag(true);
         Source->WMMouseMove({ssLeft}, 120, 10);
         Source->WMMouseUp(mbLeft, {}, 120, 10);
       },
       Drops, "1 drops", "0 drops"},
      {"a form's OnCloseQuery, CanClose := true", Scene2D, MakeRectangle,
       [](HandlerAnswers& T) {
         TForm* F = T.OtherForm();
         F->OnCloseQuery = [&T](TObject*, bool& CanClose) { T.Answer([&CanClose] { CanClose = true; }); };
         F->Show();
         T.Link = F;
       },
       [](HandlerAnswers& T) { As<TForm>(T.Link.Get())->WMClose(); },
       [](HandlerAnswers& T) -> std::string { return As<TForm>(T.Link.Get())->Visible() ? "stays" : "hidden"; },
       "hidden", "stays"},
      {"a form's OnClose, Action := caFree", Scene2D, MakeRectangle,
       [](HandlerAnswers& T) {
         TForm* F = T.OtherForm();
         F->OnClose = [&T](TObject*, TCloseAction& Action) { T.Answer([&Action] { Action = caFree; }); };
         F->Show();
         T.Link = F;
       },
       [](HandlerAnswers& T) {
         As<TForm>(T.Link.Get())->WMClose();
         T.Settle();
       },
       [](HandlerAnswers& T) -> std::string {
         if (!T.Link) return "freed";
         return As<TForm>(T.Link.Get())->Visible() ? "stays" : "hidden";
       },
       "freed", "stays"},
      {"the main form's OnClose, Action := caHide", Scene2D, MakeRectangle,
       [](HandlerAnswers& T) {
         ASSERT_EQ(MainForm(), nullptr);
         TCustomForm* F = CreateForm(TForm::StaticClass());
         F->OnClose = [&T](TObject*, TCloseAction& Action) { T.Answer([&Action] { Action = caHide; }); };
         F->Show();
         T.Link = F;
       },
       [](HandlerAnswers& T) { As<TForm>(T.Link.Get())->WMClose(); },
       [](HandlerAnswers&) -> std::string { return Application->Terminated() ? "ends" : "runs on"; }, "ends",
       "runs on"},
      // Shown from a click; OK pressed, and then Cancel: the first close that is not refused ends the run.
      {"a modal form's OnClose, Action := caHide", Scene2D, MakeRectangle,
       [](HandlerAnswers& T) {
         TForm* F = T.OtherForm();
         F->OnClose = [&T](TObject*, TCloseAction& Action) {
           if (T.Count++ == 0)
             T.Answer([&Action] { Action = caHide; });
           else
             Action = caHide;
         };
         T.Link = F;
       },
       [](HandlerAnswers& T) {
         auto* F = As<TForm>(T.Link.Get());
         for (TModalResult Pressed : {mrOk, mrCancel})
           EventLoop().Post([Form = TWeak<TForm>(F), Pressed] {
             if (Form) Form->SetModalResult(Pressed);
           });
         TModalResult Result = mrNone;
         Dispatch([&] { Result = F->ShowModal(); });
         T.Log = Result == mrOk ? u"OK" : Result == mrCancel ? u"Cancel" : u"?";
       },
       [](HandlerAnswers& T) { return Utf16ToUtf8(T.Log); }, "OK", "Cancel"},
      {"a window's OnMouseWheel, Handled := false", Tree2D, MakeRectangle,
       [](HandlerAnswers& T) {
         T.Window()->OnMouseWheel = LeavesTheWheel(T);
         T.W.Subject->OnMouseWheel = CountsTheWheel(T);
       },
       WheelOverSubject, Asked, "asked", "not asked"},
      // The key goes on to the focused object, which logs what it receives: the key, then its character.
      {"a window's OnKeyDown, Key kept", Tree2D, MakeRectangle,
       [](HandlerAnswers& T) {
         FocusSubject(T);
         T.Window()->OnKeyDown = [&T](TObject*, uint16_t& Key, TShiftState) {
           if (Key == 'A') T.Answer([] {});
         };
         T.W.Subject->OnKeyDown = [&T](uint16_t& Key, char16_t& KeyChar, TShiftState) {
           if (Key) T.Log += static_cast<char16_t>(Key);
           if (KeyChar) T.Log += KeyChar;
         };
       },
       [](HandlerAnswers& T) { HandlerAnswers::Type(T.Window(), u"a"); },
       [](HandlerAnswers& T) { return Utf16ToUtf8(T.Log); }, "Aa", ""},
      {"a window's OnKeyUp, Key kept", Tree2D, MakeRectangle,
       [](HandlerAnswers& T) {
         FocusSubject(T);
         T.Window()->OnKeyUp = [&T](TObject*, uint16_t& Key, TShiftState) {
           if (Key == 'A') T.Answer([] {});
         };
         T.W.Subject->OnKeyUp = [&T](uint16_t& Key, char16_t&, TShiftState) {
           if (Key) T.Log += static_cast<char16_t>(Key);
         };
       },
       [](HandlerAnswers& T) { HandlerAnswers::Press(T.Window(), 'A'); },
       [](HandlerAnswers& T) { return Utf16ToUtf8(T.Log); }, "A", ""},

      // The 2D tree.
      {"an object's OnDragOver, Accept := true", Tree2D, MakeRectangle,
       [](HandlerAnswers& T) {
         T.W.Subject->OnDragOver = AcceptsTheDrop(T);
         T.W.Subject->OnDragDrop = CountsTheDrop(T);
       },
       DragAFileToSubject, Drops, "1 drops", "0 drops"},
      {"an object's OnMouseWheel, Handled := false: its parent", Tree2D, MakeRectangle,
       [](HandlerAnswers& T) {
         T.W.Subject->OnMouseWheel = LeavesTheWheel(T);
         T.W.Panel->OnMouseWheel = CountsTheWheel(T);
       },
       WheelOverSubject, Asked, "asked", "not asked"},
      // One notch down moves the view by 120 / 5.
      {"a scroll box's OnMouseWheel, Handled := false", Tree2D, MakeScrollBox,
       [](HandlerAnswers& T) { T.W.Subject->OnMouseWheel = LeavesTheWheel(T); }, WheelOverSubject,
       [](HandlerAnswers& T) { return Number(As<TpxScrollBox>(T.W.Subject)->VScrollBar()->Value()); },
       Number(120 / 5), "0"},
      {"a text box's OnKeyDown, KeyChar := X for a", Tree2D, MakeTextBox,
       [](HandlerAnswers& T) { TypedCharacterBecomes(T, u'a', u'X'); },
       [](HandlerAnswers& T) { HandlerAnswers::Type(T.Window(), u"ab"); }, TextOf, "Xb", "b"},
      {"a memo's OnKeyDown, KeyChar := X for a", Tree2D, MakeMemo,
       [](HandlerAnswers& T) { TypedCharacterBecomes(T, u'a', u'X'); },
       [](HandlerAnswers& T) { HandlerAnswers::Type(T.Window(), u"ab"); }, TextOf, "Xb", "b"},
      // Return takes the typed number.
      {"a number box's OnKeyDown, KeyChar := 8 for 7", Tree2D, MakeNumberBox,
       [](HandlerAnswers& T) { TypedCharacterBecomes(T, u'7', u'8'); },
       [](HandlerAnswers& T) {
         HandlerAnswers::Type(T.Window(), u"37");
         HandlerAnswers::Press(T.Window(), VK_RETURN);
       },
       [](HandlerAnswers& T) { return Number(As<TpxNumberBox>(T.W.Subject)->Value()); }, "38", "3"},
      // From 0.25 in steps of 1 between 0 and 1: Right would go to 1.
      {"a track's OnKeyDown, Key := Left for Right", Tree2D, MakeTrack,
       [](HandlerAnswers& T) {
         FocusSubject(T);
         T.W.Subject->OnKeyDown = [&T](uint16_t& Key, char16_t&, TShiftState) {
           if (Key == VK_RIGHT) T.Answer([&Key] { Key = VK_LEFT; });
         };
       },
       [](HandlerAnswers& T) { HandlerAnswers::Press(T.Window(), VK_RIGHT); },
       [](HandlerAnswers& T) { return Number(As<TpxTrackBar>(T.W.Subject)->Value()); }, "0", "0.25"},
      // The window types the character of a key nothing used.
      {"an object's OnKeyDown, Key kept", Tree2D, MakeRectangle,
       [](HandlerAnswers& T) {
         FocusSubject(T);
         T.W.Subject->OnKeyDown = [&T](uint16_t& Key, char16_t& KeyChar, TShiftState) {
           if (KeyChar) T.Log += KeyChar;
           if (Key == 'A') T.Answer([] {});
         };
       },
       [](HandlerAnswers& T) { HandlerAnswers::Type(T.Window(), u"a"); },
       [](HandlerAnswers& T) { return Utf16ToUtf8(T.Log); }, "a", ""},

      // The 3D tree: the object layer is one of its objects.
      {"a 3D object's OnDragOver, Accept := true", Tree3D, MakeRectangle,
       [](HandlerAnswers& T) {
         T.Layer()->OnDragOver = AcceptsTheDrop(T);
         T.Layer()->OnDragDrop = CountsTheDrop(T);
       },
       DragAFileToSubject, Drops, "1 drops", "0 drops"},
      // What the layer does with a turn not handled: its own tree's object under the pointer is asked.
      {"a 3D object's OnMouseWheel, Handled := false", Tree3D, MakeRectangle,
       [](HandlerAnswers& T) {
         T.Layer()->OnMouseWheel = LeavesTheWheel(T);
         T.W.Subject->OnMouseWheel = CountsTheWheel(T);
       },
       WheelOverSubject, Asked, "asked", "not asked"},
      {"a 3D text box's OnKeyDown, KeyChar := X for a", Tree3D, MakeRectangle,
       [](HandlerAnswers& T) {
         auto* Box = Create<TolTextBox3D>(T.W.Form);
         As<TolScene>(T.Window())->AddObject(Box);
         Box->SetFocus();
         ASSERT_TRUE(Box->IsFocused());
         Box->OnKeyDown = [&T](uint16_t&, char16_t& KeyChar, TShiftState) {
           if (KeyChar == u'a') T.Answer([&KeyChar] { KeyChar = u'X'; });
         };
         T.Link = Box;
       },
       [](HandlerAnswers& T) { HandlerAnswers::Type(T.Window(), u"ab"); },
       [](HandlerAnswers& T) { return Utf16ToUtf8(As<TolTextBox3D>(T.Link.Get())->Text()); }, "Xb", "b"},
  };
  return Table;
}

TEST_F(HandlerAnswers, AHandlerThatRaisesGivesTheRefusalWhateverItAnsweredBefore) {
  for (const TRow& R : Rows()) {
    std::vector<THostKind> Hosts{InScene, InLayer};
    if (R.World == Scene2D) Hosts = {InScene};
    if (R.World == Tree3D) Hosts = {InLayer};
    for (THostKind Kind : Hosts)
      for (THow H : {Answers, RaisesAfterAnswering, RaisesBeforeAnswering}) {
        SCOPED_TRACE(std::string(R.Name) + (Kind == InScene ? " in a 2D scene" : " in a 3D scene") + ", the handler " +
                     HowNames[H]);
        ASSERT_NE(R.Answered, R.Refused) << "the row tells the answer from the refusal";
        Build(Kind, R.Make);
        Loop->ClearShownExceptions();
        How = H;
        Calls = Raised = Count = 0;
        Log.clear();
        R.Arm(*this);
        R.Act(*this);
        EXPECT_GT(Calls, 0) << "the handler was not asked";
        EXPECT_EQ(R.Read(*this), H == Answers ? R.Answered : R.Refused);
        EXPECT_EQ(Loop->ShownExceptions().size(), static_cast<size_t>(Raised)) << "each raise is shown once";
        Link = nullptr;
        FreeAndNil(W.Form);
        Settle();
        // The main form's close ended the application: the next row has one that runs.
        if (TCustomForm* Main = MainForm()) Free(Main);
        if (Application->Terminated()) {
          FreeAndNil(Application);
          Application = Create<TApplication>(nullptr);
        }
        Settle();
      }
  }
}

}  // namespace
