// A handler that raises leaves nothing open or half-done. Each row runs the same steps twice through the
// window layer, in a 2D scene window and in an object layer of a 3D scene window: once as it is, once with
// one handler raising once on the way; what the row reads afterwards is the same both times, and the loop
// shows the raise once. A paint whose own drawing raises (library code, no handler) closes what it opened
// likewise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/popups.h"
#include "controls2d/range_controls.h"
#include "engine2d/animations.h"
#include "host/headless/headless_widgets.h"
#include "platform/gdiplus/text.h"
#include "tests/handler_free_world.h"

namespace {

const char* const RaisedMessage = "the handler raised";

// A rectangle whose own paint raises once when told to: a fault of drawing, not of a handler.
class TFailingShape : public TpxRectangle {
  DECLARE_CLASS(TFailingShape, TpxRectangle)
 public:
  using TpxRectangle::TpxRectangle;
  bool Fail = false;

 protected:
  void Paint() override {
    if (std::exchange(Fail, false)) throw EOutOfResources(RaisedMessage);
    TpxRectangle::Paint();
  }
};

class HandlerRaise : public HandlerFreeTest {
 public:
  // Input as the window system gives it, at window pixels, with the screen's pointer placed there.
  void Press(TWinControl* Win, TPoint P) {
    Pointer(Win, P);
    Win->WMMouseDown(mbLeft, {ssLeft}, P.X, P.Y);
  }
  void Drag(TWinControl* Win, TPoint P) {
    Pointer(Win, P);
    Win->WMMouseMove({ssLeft}, P.X, P.Y);
  }
  void Hover(TWinControl* Win, TPoint P) {
    Pointer(Win, P);
    Win->WMMouseMove({}, P.X, P.Y);
  }
  void Release(TWinControl* Win, TPoint P) {
    Pointer(Win, P);
    Win->WMMouseUp(mbLeft, {}, P.X, P.Y);
  }
  TWinControl* Window() const { return W.Window.Get(); }
  // The centre of an object of the tree in the coordinates of the window that shows it.
  static TPoint Centre(TpxVisualObject* O) {
    const TpxPoint P = O->LocalToAbsolute(TpxPoint{O->Width() / 2, O->Height() / 2});
    return TPoint{int32_t(P.X), int32_t(P.Y)};
  }
  static THeadlessWidgetSet& Widgets() { return static_cast<THeadlessWidgetSet&>(WidgetSet()); }
  int WindowPaints() const { return Widgets().WindowOf(W.Window.Get())->PaintCount; }
  // How many pixels of the window differ from a whole repaint of it and its tree.
  int PixelsOffAWholeRepaint() {
    THeadlessWindow* H = Widgets().WindowOf(W.Window.Get());
    const std::vector<uint32_t> Before = H->Pixels;
    RepaintObject(W.Root);
    W.Window->Invalidate();
    Settle();
    int Off = 0;
    for (size_t I = 0; I < Before.size(); ++I) Off += Before[I] != H->Pixels[I];
    return Off;
  }

  // The handler that raises calls this: it raises once after ArmRaise in a run that raises.
  void MaybeRaise() {
    if (std::exchange(Armed, false)) throw EInvalidOperation(RaisedMessage);
  }
  void ArmRaise() { Armed = Raising; }
  // A text size off the whole quarters that no earlier paint of the program showed.
  static float NewTextSize() {
    static int Sizes = 0;
    return 11.37f + 0.5f * static_cast<float>(Sizes++);
  }

  bool Raising = false;
  bool Armed = false;
  TWeak<TWinControl> Other;  // a second window, when a row makes one
  int OpenAfterThePaint = 0;

 private:
  static void Pointer(TWinControl* Win, TPoint P) { Widgets().SetCursorPos(Win->ClientToScreen(P)); }
};

using TReading = std::vector<std::pair<std::string, double>>;

struct TRow {
  const char* Name;
  std::function<TpxVisualObject*(TComponent*)> Make;
  // Sets the handlers up after the world is built; the one that raises calls MaybeRaise.
  std::function<void(HandlerRaise& T)> Arm;
  // The steps, with ArmRaise before the one whose handler raises.
  std::function<void(HandlerRaise& T)> Act;
  // What the row reads afterwards, by name.
  std::function<TReading(HandlerRaise& T)> Read;
};

// Runs each row in each host as it is and with its raise; the readings agree and the raise shows once.
void RunRows(HandlerRaise& T, const std::vector<TRow>& Rows) {
  for (THostKind Kind : {InScene, InLayer}) {
    for (const TRow& R : Rows) {
      SCOPED_TRACE(std::string(R.Name) + (Kind == InScene ? " in a scene" : " in a layer"));
      TReading Readings[2];
      for (const bool Raise : {false, true}) {
        T.Build(Kind, R.Make);
        T.Loop->ClearShownExceptions();
        T.Raising = Raise;
        T.Armed = false;
        R.Arm(T);
        R.Act(T);
        EXPECT_FALSE(T.Armed) << "the handler that raises did not run";
        Readings[Raise] = R.Read(T);
        EXPECT_EQ(T.Loop->ShownExceptions(), std::vector<std::string>(Raise ? 1 : 0, RaisedMessage));
        FreeAndNil(T.W.Form);
        T.Settle();
      }
      EXPECT_EQ(Readings[1], Readings[0]);
    }
  }
}

TpxVisualObject* MakeButton(TComponent* Owner) { return Create<TpxButton>(Owner); }
TpxVisualObject* MakeFailingShape(TComponent* Owner) { return Create<TFailingShape>(Owner); }

TpxVisualObject* MakeCombo(TComponent* Owner) {
  auto* C = Create<TpxStringComboBox>(Owner);
  for (const char16_t* Line : {u"Mac OS X Icon", u"Windows Icon", u"PNG Image"}) C->Items()->Add(Line);
  C->SetItemIndex(0);
  return C;
}

TpxTrackBar* Track(HandlerRaise& T) { return As<TpxTrackBar>(T.W.Subject); }

// The subject's tree painted whole, where Fail makes the raise come; then, in another window, a text takes
// a size off the whole quarters that no paint showed: it stands in, and is painted again at its own size
// once its scene rests.
void RepaintThenResizeText(HandlerRaise& T, const std::function<void()>& Fail) {
  TForm* Other = TCustomForm::CreateNew<TForm>(T.W.Form);
  Other->SetBounds(600, 100, 300, 200);
  auto* Scene = Create<TpxScene>(Other);
  Scene->SetParent(Other);
  Scene->SetAlign(alClient);
  auto* Text = Create<TpxText>(Other);
  Text->SetBounds(10, 10, 280, 40);
  Text->SetText(u"Pictavo at a size of its own");
  Scene->AddObject(Text);
  Other->Show();
  T.Other = Scene;
  T.Settle();
  T.Loop->Advance(2000);
  Fail();
  RepaintObject(T.W.Root);
  T.Settle();
  T.OpenAfterThePaint = GpTextPaintsOpen();
  Text->Font()->SetSize(HandlerRaise::NewTextSize());
  T.Settle();
}

TReading PaintsOfTwoSeconds(HandlerRaise& T) {
  THeadlessWindow* Other = HandlerRaise::Widgets().WindowOf(T.Other.Get());
  const int Before = Other->PaintCount;
  T.Loop->Advance(2000);
  return {{"text paints open after the paint", T.OpenAfterThePaint},
          {"paints of the other window in 2 s", Other->PaintCount - Before},
          {"timers", T.Loop->TimerCount()}};
}

}  // namespace

TEST_F(HandlerRaise, TheCodeThatFiredTheEventGoesOnAsIfTheHandlerHadReturned) {
  auto SceneMouseUpRaises = [](HandlerRaise& T) {
    T.Window()->OnMouseUp = [&T](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { T.MaybeRaise(); };
  };
  auto ChangeRaises = [](HandlerRaise& T) { Track(T)->OnChange = [&T](TObject*) { T.MaybeRaise(); }; };
  // The thumb pressed and dragged right in three steps of 10 pixels; the raise at the last.
  auto DragTheThumb = [](HandlerRaise& T, bool ArmAtTheLastStep) {
    TPoint P = HandlerRaise::Centre(Track(T)->GetThumb());
    T.Press(T.Window(), P);
    for (int I = 0; I < 3; ++I) {
      if (I == 2 && ArmAtTheLastStep) T.ArmRaise();
      P.X += 10;
      T.Drag(T.Window(), P);
    }
    return P;
  };
  auto ThumbPlace = [](HandlerRaise& T) -> TReading {
    TpxThumb* Thumb = Track(T)->GetThumb();
    const double X = Thumb->Position()->X();
    Track(T)->Realign();
    return {{"value", Track(T)->Value()}, {"thumb", X}, {"thumb off its place", X - Thumb->Position()->X()}};
  };
  int Moves = 0, Enters = 0, Finishes = 0;
  TpxVisualObject* Beside = nullptr;
  const std::vector<TRow> Rows = {
      {"an object's OnPaint", MakeRectangle,
       [](HandlerRaise& T) {
         T.W.Subject->OnPaint = [&T](TObject*, TpxCanvas*, const TpxRect&) { T.MaybeRaise(); };
       },
       [](HandlerRaise& T) { RepaintThenResizeText(T, [&T] { T.ArmRaise(); }); }, PaintsOfTwoSeconds},
      {"the scene's OnMouseUp after a press and drag on a button", MakeButton,
       [&](HandlerRaise& T) {
         SceneMouseUpRaises(T);
         Moves = 0;
         T.W.Subject->OnMouseMove = [&Moves](TObject*, TShiftState, float, float, float, float) { ++Moves; };
       },
       [&](HandlerRaise& T) {
         const TPoint P = HandlerRaise::Centre(T.W.Subject);
         T.Press(T.Window(), P);
         T.Drag(T.Window(), TPoint{P.X + 5, P.Y + 3});
         T.ArmRaise();
         T.Release(T.Window(), TPoint{P.X + 5, P.Y + 3});
         Moves = 0;
         for (int I = 1; I <= 5; ++I) T.Hover(T.Window(), TPoint{150 + I, 150});
       },
       [&](HandlerRaise& T) -> TReading {
         return {{"captured", GetCaptureControl() != nullptr},
                 {"pressed", As<TpxButton>(T.W.Subject)->IsPressed()},
                 {"moves the button took", Moves}};
       }},
      {"the scene's OnMouseUp at the end of a window drag", MakeRectangle,
       [&](HandlerRaise& T) {
         SceneMouseUpRaises(T);
         // Empty space: the scene's root fills it, and lets the pointer through.
         T.W.Root->SetHitTest(false);
         if (auto* S = As<TpxScene>(T.Window())) S->SetAllowDrag(true);
         if (auto* S = As<TolScene>(T.Window())) S->SetAllowDrag(true);
       },
       [&](HandlerRaise& T) {
         // Right of the panel (and of the layer), where the scene shows nothing but its fill.
         const TPoint P{300, 150};
         T.Press(T.Window(), P);
         T.Drag(T.Window(), TPoint{P.X + 10, P.Y + 10});
         T.ArmRaise();
         T.Release(T.Window(), TPoint{P.X + 10, P.Y + 10});
         for (int I = 1; I <= 5; ++I) T.Hover(T.Window(), TPoint{P.X + 10 + 30 * I, P.Y + 10 + 30 * I});
       },
       [&](HandlerRaise& T) -> TReading {
         return {{"captured", GetCaptureControl() != nullptr},
                 {"form left", T.W.Form->Left()},
                 {"form top", T.W.Form->Top()}};
       }},
      {"a track's OnChange during a thumb drag", MakeTrack, ChangeRaises,
       [&](HandlerRaise& T) { T.Release(T.Window(), DragTheThumb(T, true)); }, ThumbPlace},
      {"a track's OnChange on the release, Tracking off", MakeTrack,
       [&](HandlerRaise& T) {
         ChangeRaises(T);
         Track(T)->SetTracking(false);
       },
       [&](HandlerRaise& T) {
         TPoint P = DragTheThumb(T, false);
         T.ArmRaise();
         T.Release(T.Window(), P);
         // On over the thumb with no button, in steps it keeps up with were it dragged.
         for (int I = 1; I <= 5; ++I) T.Hover(T.Window(), TPoint{P.X + 2 * I, P.Y});
       },
       ThumbPlace},
      {"a combo list's OnChange on a click", MakeCombo,
       [](HandlerRaise& T) { As<TpxComboBox>(T.W.Subject)->OnChange = [&T](TObject*) { T.MaybeRaise(); }; },
       [](HandlerRaise& T) {
         auto* C = As<TpxComboBox>(T.W.Subject);
         const TPoint Face = HandlerRaise::Centre(C);
         T.Press(T.Window(), Face);
         T.Release(T.Window(), Face);
         T.Settle();
         ASSERT_TRUE(C->Popup()->IsOpen());
         TWinControl* List = C->Popup()->PopupScene();
         const TPoint Item = HandlerRaise::Centre(C->ListBox()->GetItem(2));
         T.Press(List, Item);
         T.ArmRaise();
         T.Release(List, Item);
         T.Settle();
       },
       [](HandlerRaise& T) -> TReading {
         auto* C = As<TpxComboBox>(T.W.Subject);
         return {{"open", C->Popup()->IsOpen()},
                 {"item", C->ItemIndex()},
                 {"pixels off a whole repaint", T.PixelsOffAWholeRepaint()}};
       }},
      {"OnMouseLeave of the object the pointer leaves", MakeRectangle,
       [&](HandlerRaise& T) {
         T.W.Subject->OnMouseLeave = [&T](TObject*) { T.MaybeRaise(); };
         Beside = Create<TpxRectangle>(T.W.Form);
         Beside->SetBounds(80, 20, 60, 40);
         T.W.Panel->AddObject(Beside);
         Moves = Enters = 0;
         Beside->OnMouseEnter = [&Enters](TObject*) { ++Enters; };
         Beside->OnMouseMove = [&Moves](TObject*, TShiftState, float, float, float, float) { ++Moves; };
       },
       [&](HandlerRaise& T) {
         T.Hover(T.Window(), HandlerRaise::Centre(T.W.Subject));
         T.ArmRaise();
         const TPoint P = HandlerRaise::Centre(Beside);
         for (int I = 0; I < 6; ++I) T.Hover(T.Window(), TPoint{P.X + I, P.Y});
       },
       [&](HandlerRaise&) -> TReading {
         return {{"enters", Enters}, {"moves of 6", Moves}, {"hovered", Beside->IsMouseOver()}};
       }},
      {"a track's OnChange at the last step of AnimateFloat", MakeTrack,
       [](HandlerRaise& T) {
         Track(T)->OnChange = [&T](TObject* S) {
           if (As<TpxTrackBar>(S)->Value() == 0.75f) T.MaybeRaise();
         };
       },
       [](HandlerRaise& T) {
         T.ArmRaise();
         Track(T)->AnimateFloat("Value", 0.75f, 0.2f);
         T.Loop->Advance(1000);
       },
       [](HandlerRaise& T) -> TReading {
         return {{"value", Track(T)->Value()},
                 {"children", Track(T)->GetChildrenCount()},
                 {"timers", T.Loop->TimerCount()}};
       }},
      {"a track's OnChange at the last write of Stop", MakeTrack,
       [&](HandlerRaise& T) {
         Track(T)->OnChange = [&T](TObject* S) {
           if (As<TpxTrackBar>(S)->Value() == 0.75f) T.MaybeRaise();
         };
         auto* A = Create<TpxFloatAnimation>(T.W.Form);
         A->SetName("Slide");
         A->SetPropertyName("Value");
         A->SetStopValue(0.75f);
         A->SetDuration(10);
         Finishes = 0;
         A->OnFinish = [&Finishes](TObject*) { ++Finishes; };
         T.W.Subject->AddObject(A);
       },
       [](HandlerRaise& T) {
         auto* A = As<TpxFloatAnimation>(T.W.Form->FindComponent("Slide"));
         A->Start();
         T.Loop->Advance(100);
         T.ArmRaise();
         // Stopped by a call of the loop, as a click's handler would.
         T.Loop->Post([A] { A->Stop(); });
         T.Settle();
         T.Loop->Advance(1000);
       },
       [&](HandlerRaise& T) -> TReading {
         auto* A = As<TpxFloatAnimation>(T.W.Form->FindComponent("Slide"));
         return {{"value", Track(T)->Value()},
                 {"running", A->Running()},
                 {"enabled", A->Enabled()},
                 {"finishes", Finishes},
                 {"timers", T.Loop->TimerCount()}};
       }},
  };
  RunRows(*this, Rows);
}

// A shape whose own drawing raises, no handler: the paint ends its scene and the text layer's paint, so
// that text that stands in later rests as it would have.
TEST_F(HandlerRaise, APaintWhoseDrawingRaisesClosesWhatItOpened) {
  RunRows(*this, {{"a shape's own paint", MakeFailingShape, [](HandlerRaise&) {},
                   [](HandlerRaise& T) {
                     RepaintThenResizeText(T, [&T] { static_cast<TFailingShape*>(T.W.Subject)->Fail = T.Raising; });
                   },
                   PaintsOfTwoSeconds}});
}
