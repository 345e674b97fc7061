// The 3D text box: typing, caret and selection by keys and by the mouse through the shape's 2D hooks,
// focus and events, the clipboard menu, password mode, scrolling, and what it draws.
//
// The 2D canvas under test measures every character (a pair as one) half the font size wide and lays
// text out as one box per character: at the default size 12 a character is 6 2D units, 0.6 object units,
// so each position below is worked out by hand; a box 10 wide shows 16 characters.
#include "render3d/text_box3d.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls2d/control_helpers.h"
#include "controls2d/text_editing.h"
#include "host/dialogs.h"
#include "host/headless/headless_loop.h"
#include "host/menus.h"
#include "tests/engine2d/recording_canvas.h"
#include "tests/key_input.h"
#include "tests/scene3d/fake_scene3d.h"
#include "tests/scene3d/scene3d_test_util.h"
#include "tests/scope_guards.h"

namespace {

class THalfEmCanvas : public TRecordingCanvas {
  DECLARE_CLASS(THalfEmCanvas, TRecordingCanvas)
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // Every text laid out as a path.
  static inline std::vector<std::u16string> Laid;

  static int Chars(const std::u16string& Text) {
    int N = 0;
    for (size_t I = 0; I < Text.size(); ++I) N += !SplitsPair(Text, I);
    return N;
  }
  void MeasureText(TpxRect& R, const TpxRect&, const std::u16string& Text, bool, TpxTextAlign, TpxTextAlign) override {
    R.Right = R.Left + Font()->Size() / 2 * float(Chars(Text));
    R.Bottom = R.Top + (Text.empty() ? 0 : Font()->Size());
  }
  // Near and vertically centred in R, as the box asks.
  bool TextToPath(TpxPathData* Path, const TpxRect& R, const std::u16string& Text, bool, TpxTextAlign,
                  TpxTextAlign) override {
    Laid.push_back(Text);
    const float W = Font()->Size() / 2, Mid = (R.Top + R.Bottom) / 2;
    for (int I = 0; I < Chars(Text); ++I)
      Path->AddRectangle(TpxRect{W * float(I) + 1, Mid - W, W * float(I + 1) - 1, Mid + W}, 0, 0, AllCorners,
                         pnCornerRound);
    return true;
  }
};

// Records every polygon with the diffuse colour in effect, and every filled cube.
class TPolygonCanvas : public TRecordingCanvas3D {
  DECLARE_CLASS(TPolygonCanvas, TRecordingCanvas3D)
 public:
  using TRecordingCanvas3D::TRecordingCanvas3D;
  struct TPolygon {
    TolVector Center, Size;
    TpxRect Rect;
    TolColor Diffuse;
  };
  std::vector<TPolygon> Polygons;
  void FillPolygon(const TolVector& Center, const TolVector& Size, const TpxRect& ARect,
                   std::span<const TpxPoint> Polygon, float Opacity) override {
    TRecordingCanvas3D::FillPolygon(Center, Size, ARect, Polygon, Opacity);
    Polygons.push_back({Center, Size, ARect, Material()->DiffuseColor()});
  }
};

const TShiftState Shift{ssShift}, CtrlHeld{ssCtrl};

class TextBox3DTest : public testing::Test {
 protected:
  void SetUp() override {
    THalfEmCanvas::Laid.clear();
    SetHostClipboardText(u"");
  }
  // A box of the scene holding Text, focused, caret at Caret and nothing selected.
  TolTextBox3D* Box(const std::u16string& Text = u"", int32_t Caret = 0) {
    auto* B = Scene->Add(Create<TolTextBox3D>(nullptr));
    B->SetText(Text);
    B->SetFocus();
    B->SetCaretPosition(Caret);
    B->SetSelLength(0);
    return B;
  }
  // A ray that meets the front of the box at the 2D point X (its left edge is X = 0).
  static TolVector RayAt(TolTextBox3D* B, float X) { return V(X - B->Width() / 2, -10, 0); }
  static void Press(TolTextBox3D* B, float X, TMouseButton Button = mbLeft) {
    B->MouseDown(Button, {}, 0, 0, RayAt(B, X), V(0, 1, 0, 0));
  }
  static void Drag(TolTextBox3D* B, float X) { B->MouseMove({ssLeft}, 0, 0, 0, 0, RayAt(B, X), V(0, 1, 0, 0)); }
  static void Release(TolTextBox3D* B, float X) { B->MouseUp(mbLeft, {}, 0, 0, RayAt(B, X), V(0, 1, 0, 0)); }

  // The scene goes before the default class is put back.
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<THalfEmCanvas>()};
  std::unique_ptr<TFakeScene3D> Scene = std::make_unique<TFakeScene3D>();
};

TEST_F(TextBox3DTest, ANewBoxAndItsRegistration) {
  auto B = Make<TolTextBox3D>();
  EXPECT_EQ(B->Width(), 10);
  EXPECT_EQ(B->Height(), 2);
  EXPECT_EQ(B->Depth(), 1);
  EXPECT_EQ(B->Text(), u"");
  EXPECT_EQ(B->GetBackground(), "#B0505050");
  EXPECT_EQ(B->GetSelection(), "#802A8ADF");
  EXPECT_TRUE(B->ShowBackground());
  EXPECT_EQ(B->Cursor(), crIBeam);
  EXPECT_TRUE(B->CanFocused());
  EXPECT_TRUE(B->AutoCapture());
  EXPECT_EQ(B->FirstVisibleChar(), 1);
  EXPECT_EQ(B->Font()->Size(), 12);
  std::string Items;
  for (int I = 0; I < B->EditMenu()->Items()->Count(); ++I) Items += B->EditMenu()->Items()->Items(I)->Caption() + ";";
  EXPECT_EQ(Items, "Cut;Copy;Paste;Delete;Select All;");

  StartModule(TextBox3DModule);
  bool Listed = false;
  for (const TolCategoryClass& C : ClassRegistry3D())
    Listed |= C.Category == "Controls" && C.Class == &TolTextBox3D::StaticClass();
  EXPECT_TRUE(Listed);
  EXPECT_EQ(&FindClass("TolTextBox3D"), &TolTextBox3D::StaticClass());
  StopModules();
}

TEST_F(TextBox3DTest, TheBoxStreamsItsLookAndText) {
  auto B = Make<TolTextBox3D>();
  B->SetName("Box");
  B->SetText(u"héllo");
  B->SetBackground("#FF102030");
  B->SetShowBackground(false);
  B->SetPassword(true);
  B->Font()->SetSize(20);
  const std::string Text = SaveText(B.get());
  TMemoryStream S;
  S.Write(Text.data(), static_cast<int64_t>(Text.size()));
  S.SetPosition(0);
  TOwned<TolObject> Read(LoadObjectFromText3D(nullptr, S));
  auto* R = As<TolTextBox3D>(Read.get());
  ASSERT_NE(R, nullptr) << Text;
  EXPECT_EQ(R->Text(), u"héllo");
  EXPECT_EQ(R->GetBackground(), "#FF102030");
  EXPECT_EQ(R->GetSelection(), "#802A8ADF");
  EXPECT_FALSE(R->ShowBackground());
  EXPECT_TRUE(R->Password());
  EXPECT_EQ(R->Font()->Size(), 20);
  EXPECT_EQ(Text.find("Cursor"), std::string::npos) << "the I-beam is the default";
}

struct TKeyCase {
  const char* Name;
  std::u16string Text;
  int32_t Caret;
  std::function<void(TolTextBox3D*)> Act;
  std::u16string Expected;
  int32_t SelStart, SelLength;
  int Typing;
};

TEST_F(TextBox3DTest, KeysEditMoveAndSelect) {
  auto Keys = [](std::vector<std::pair<uint16_t, TShiftState>> List) {
    return [List](TolTextBox3D* B) {
      for (auto [K, S] : List) Key(B, K, S);
    };
  };
  // SelStart follows the caret; SelLength reaches back to the other end of the selection.
  const TKeyCase Cases[] = {
      {"type", u"ab", 1, [](TolTextBox3D* B) { Type(B, u"xy"); }, u"axyb", 3, 0, 2},
      {"shift left from 5", u"abcdef", 5, Keys({{VkLeft, Shift}}), u"abcdef", 4, 1, 0},
      {"and shift right back", u"abcdef", 5, Keys({{VkLeft, Shift}, {VkRight, Shift}}), u"abcdef", 5, 0, 0},
      {"shift home", u"abcdef", 4, Keys({{VkHome, Shift}}), u"abcdef", 0, 4, 0},
      {"shift end", u"abcdef", 4, Keys({{VkEnd, Shift}}), u"abcdef", 6, -2, 0},
      {"plain key drops it", u"abcdef", 4, Keys({{VkHome, Shift}, {VkEnd, {}}}), u"abcdef", 6, 0, 0},
      {"backspace", u"abc", 2, Keys({{VkBack, {}}}), u"ac", 1, 0, 1},
      {"delete", u"abc", 1, Keys({{VkDelete, {}}}), u"ac", 1, 0, 1},
      {"backspace at 0 removes nothing", u"abc", 0, Keys({{VkBack, {}}}), u"abc", 0, 0, 1},
      {"backspace in an empty box", u"", 0, Keys({{VkBack, {}}}), u"", 0, 0, 1},
      {"delete in an empty box", u"", 0, Keys({{VkDelete, {}}}), u"", 0, 0, 1},
      {"a selection goes without typing", u"abcdef", 4, Keys({{VkLeft, Shift}, {VkLeft, Shift}, {VkDelete, {}}}),
       u"abef", 2, 0, 0},
      {"typing replaces the selection", u"abcdef", 0, [](TolTextBox3D* B) {
         Key(B, VkRight, Shift);
         Type(B, u"X");
       },
       u"Xbcdef", 1, 0, 1},
      {"ctrl right to the next word", u"one two", 0, Keys({{VkRight, CtrlHeld}}), u"one two", 4, 0, 0},
      {"ctrl left to the word start", u"one two", 6, Keys({{VkLeft, CtrlHeld}}), u"one two", 4, 0, 0},
      // The walk never looks at the last character: a letter and two spaces stop one before the end.
      {"ctrl right before two spaces", u"ab  ", 0, Keys({{VkRight, CtrlHeld}}), u"ab  ", 3, 0, 0},
      {"ctrl shift left selects a word", u"one two", 7, Keys({{VkLeft, TShiftState{ssCtrl, ssShift}}}), u"one two",
       4, 3, 0},
      {"ctrl z is swallowed", u"ab", 2, [](TolTextBox3D* B) { EXPECT_EQ(Ctrl(B, u'z'), 0); }, u"ab", 2, 0, 0},
      {"a pair is one character", u"a\U0001F600b", 3, Keys({{VkLeft, {}}, {VkDelete, {}}}), u"ab", 1, 0, 1},
      {"a pair typed in halves", u"ab", 1, [](TolTextBox3D* B) { Type(B, u"\U0001F600"); }, u"a\U0001F600b", 3, 0,
       1},
  };
  for (const TKeyCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TolTextBox3D* B = Box(C.Text, C.Caret);
    int Typing = 0;
    B->OnTyping = [&](TObject*) { ++Typing; };
    C.Act(B);
    EXPECT_EQ(B->Text(), C.Expected);
    EXPECT_EQ(B->SelStart(), C.SelStart);
    EXPECT_EQ(B->SelLength(), C.SelLength);
    EXPECT_EQ(B->CaretPosition(), C.SelStart);
    EXPECT_EQ(Typing, C.Typing);
  }
}

TEST_F(TextBox3DTest, FocusSelectsAllTypingReplacesItAndChangeWaitsForEnterOrTheFocusLeaving) {
  auto* B = Scene->Add(Create<TolTextBox3D>(nullptr));
  auto* Other = Scene->Add(Create<TolTextBox3D>(nullptr));
  B->SetText(u"old");
  int Typing = 0, Changes = 0;
  B->OnTyping = [&](TObject*) { ++Typing; };
  B->OnChange = [&](TObject*) { ++Changes; };
  B->SetFocus();
  EXPECT_EQ(B->GetSelText(), u"old");
  EXPECT_FALSE(B->Modified());
  Type(B, u"n");
  EXPECT_EQ(B->Text(), u"n");
  EXPECT_EQ(Typing, 1);
  EXPECT_EQ(Changes, 0);
  Key(B, VkReturn);
  EXPECT_EQ(Changes, 1);
  // The mark stays: leaving fires again.
  Other->SetFocus();
  EXPECT_EQ(Changes, 2);
  // Focused again and left without a change: nothing.
  B->SetFocus();
  Other->SetFocus();
  EXPECT_EQ(Changes, 2);
}

TEST_F(TextBox3DTest, TheMouseSelectsThroughTheShapesHooks) {
  TolTextBox3D* B = Box(u"hello world");
  // "l" at index 2 spans 1.2 .. 1.8: before its middle the caret goes in front, past it behind.
  Press(B, 1.4f);
  EXPECT_TRUE(B->Selecting());
  EXPECT_EQ(B->CaretPosition(), 2);
  Release(B, 1.4f);
  EXPECT_FALSE(B->Selecting());
  Press(B, 1.6f);
  EXPECT_EQ(B->CaretPosition(), 3);
  EXPECT_EQ(B->GetSelText(), u"");
  Drag(B, 3.1f);
  EXPECT_EQ(B->GetSelText(), u"lo");
  Drag(B, 0.1f);
  EXPECT_EQ(B->GetSelText(), u"hel");
  // Only the left button selects; a release outside the box still ends the selection.
  B->MouseUp(mbLeft, {}, 0, 0, V(50, 50, 50), V(0, 0, 1, 0));
  EXPECT_FALSE(B->Selecting());
  Drag(B, 6);
  EXPECT_EQ(B->GetSelText(), u"hel");
  // Past the end of the text.
  Press(B, 9);
  EXPECT_EQ(B->CaretPosition(), 11);
}

TEST_F(TextBox3DTest, DraggingPastTheRightEdgeScrolls) {
  TolTextBox3D* B = Box(u"abcdefghijklmnopqrstuvwxyz");
  Press(B, 0.1f);
  // Just past the right edge, still on the box: the boundary past the middle of the character there,
  // and one further, so every move scrolls on. 16 characters of 0.6 fit before the caret.
  Drag(B, 10.004f);
  EXPECT_EQ(B->CaretPosition(), 18);
  EXPECT_EQ(B->FirstVisibleChar(), 3);
  Drag(B, 10.004f);
  EXPECT_EQ(B->CaretPosition(), 20);
  EXPECT_EQ(B->FirstVisibleChar(), 5);
  EXPECT_EQ(B->GetSelText(), u"abcdefghijklmnopqrst");
}

TEST_F(TextBox3DTest, LongTextScrollsToTheCaretAndDrawsOnlyWhatTheBoxShows) {
  std::u16string Text;
  for (int I = 0; I < 40; ++I) Text += static_cast<char16_t>(u'a' + I % 26);
  TolTextBox3D* B = Box(Text);
  Key(B, VkEnd);
  // 16 characters of 0.6 fit before the caret: 25 .. 40.
  EXPECT_EQ(B->FirstVisibleChar(), 25);
  EXPECT_FLOAT_EQ(B->TextPos(40), 16 * 0.6f);
  EXPECT_FLOAT_EQ(B->TextPos(24), 0);
  EXPECT_EQ(B->PosAtX(0.7f), 25);
  auto Canvas = RecordingCanvas();
  B->SetCanvas(Canvas.get());
  B->Render();
  ASSERT_EQ(THalfEmCanvas::Laid.size(), 1u);
  EXPECT_EQ(THalfEmCanvas::Laid[0], Text.substr(24));
  Key(B, VkHome);
  EXPECT_EQ(B->FirstVisibleChar(), 1);
  B->Render();
  // The seventeenth character starts at 9.6, inside the box, and is drawn whole.
  EXPECT_EQ(THalfEmCanvas::Laid.back(), Text.substr(0, 17));

  // A shorter text from code keeps the caret and the selection within it.
  Key(B, VkEnd);
  B->SetText(u"short");
  EXPECT_EQ(B->CaretPosition(), 5);
  EXPECT_EQ(B->FirstVisibleChar(), 1);
  Key(B, VkBack);
  EXPECT_EQ(B->Text(), u"shor");
}

TEST_F(TextBox3DTest, AFontChangeMeasuresAgain) {
  TolTextBox3D* B = Box(u"abcd", 4);
  EXPECT_FLOAT_EQ(B->TextWidth(u"abcd"), 2.4f);
  B->Font()->SetSize(20);
  EXPECT_FLOAT_EQ(B->TextWidth(u"abcd"), 4);
  EXPECT_FLOAT_EQ(B->TextPos(4), 4);
}

TEST_F(TextBox3DTest, ClipboardKeysAndReadOnly) {
  TolTextBox3D* B = Box(u"abc", 0);
  int Typing = 0;
  B->OnTyping = [&](TObject*) { ++Typing; };
  // Pasted lines become one.
  SetHostClipboardText(u"one\ntwo\n");
  EXPECT_EQ(Ctrl(B, u'v'), 0);
  EXPECT_EQ(B->Text(), u"one twoabc");
  EXPECT_EQ(B->CaretPosition(), 7);
  Key(B, VkHome, Shift);
  Key(B, VkInsert, CtrlHeld);
  EXPECT_EQ(HostClipboardText(), u"one two");
  // Shift+Delete cuts.
  Key(B, VkDelete, Shift);
  EXPECT_EQ(B->Text(), u"abc");
  Key(B, VkInsert, Shift);
  EXPECT_EQ(B->Text(), u"one twoabc");
  EXPECT_EQ(Typing, 2);

  B->SetReadOnly(true);
  B->SelectAll();
  Type(B, u"x");
  Key(B, VkBack);
  Key(B, VkDelete);
  Ctrl(B, u'x');
  EXPECT_EQ(HostClipboardText(), u"one twoabc");
  Ctrl(B, u'v');
  EXPECT_EQ(B->Text(), u"one twoabc");
  // The read-only box still copies; Backspace and Delete report no typing, Ctrl+V does.
  EXPECT_EQ(Typing, 3);
}

TEST_F(TextBox3DTest, TheClipboardMenuEditsAndOffersWhatApplies) {
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope(&Loop);
  auto Enabled = [](TolTextBox3D* B) {
    std::string On;
    for (int I = 0; I < B->EditMenu()->Items()->Count(); ++I)
      if (TMenuItem* It = B->EditMenu()->Items()->Items(I); It->Enabled()) On += It->Caption() + ";";
    return On;
  };
  auto Choose = [&](TolTextBox3D* B, const char* Item) {
    DialogScript().MenuItem(Item);
    B->ContextMenu(TpxPoint{10.4f, 20.6f});
    Loop.ProcessMessages();
  };
  TolTextBox3D* B = Box(u"abc", 3);
  SetHostClipboardText(u"x\ny");
  Choose(B, "Paste");
  EXPECT_EQ(B->Text(), u"abcx y");
  EXPECT_EQ(Enabled(B), "Paste;Select All;");
  EXPECT_EQ(B->EditMenu()->PopupComponent(), B);
  Choose(B, "Select All");
  EXPECT_EQ(Enabled(B), "Paste;Select All;");
  Choose(B, "Copy");
  EXPECT_EQ(Enabled(B), "Cut;Copy;Paste;Delete;");
  EXPECT_EQ(HostClipboardText(), u"abcx y");
  Choose(B, "Delete");
  EXPECT_EQ(B->Text(), u"");

  // Read-only: "Paste" is off even with text on the clipboard.
  TolTextBox3D* R = Box(u"fixed", 0);
  R->SetReadOnly(true);
  R->SelectAll();
  Choose(R, "Cut");
  EXPECT_EQ(R->Text(), u"fixed");
  EXPECT_EQ(Enabled(R), "Copy;");

  // A menu assigned to the box shows instead of its own.
  auto* Assigned = Create<TPopupMenu>(nullptr);
  auto* Item = Create<TMenuItem>(Assigned);
  Item->SetCaption("Other");
  int Others = 0;
  Item->OnClick = [&](TObject*) { ++Others; };
  Assigned->Items()->Add(Item);
  B->SetPopupMenu(Assigned);
  B->SetText(u"kept");
  Choose(B, "Other");
  EXPECT_EQ(Others, 1);
  EXPECT_EQ(B->Text(), u"kept");
  Free(Assigned);
}

TEST_F(TextBox3DTest, PasswordModeMeasuresAndDrawsSquares) {
  TolTextBox3D* B = Box(u"secret", 0);
  B->SetPassword(true);
  // One square step is the width of "a": 0.6, whatever the text.
  EXPECT_FLOAT_EQ(B->TextWidth(u"WWW"), 0.6f);
  Press(B, 2.5f);
  EXPECT_EQ(B->CaretPosition(), 4);  // Trunc (2.5 / 0.6)
  EXPECT_FLOAT_EQ(B->TextPos(4), 2.4f);

  TOwned<TPolygonCanvas> Canvas(Create<TPolygonCanvas>(nullptr, 200, 100, false, olLowQuality));
  B->SetCanvas(Canvas.get());
  B->SetShowBackground(false);
  Scene->FocusedObject = nullptr;
  B->KillFocus();
  B->Render();
  EXPECT_TRUE(THalfEmCanvas::Laid.empty()) << "no glyphs";
  ASSERT_EQ(Canvas->Polygons.size(), 6u);
  // Squares of 0.4 x font size / 10 on the caret's line, one step apart.
  for (size_t I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    ExpectPoint(Canvas->Polygons[I].Center, 0.6f * float(I) + 0.24f, 1, 0);
    ExpectPoint(Canvas->Polygons[I].Size, 0.48f, 0.48f, 1);
  }
  // The text itself is copied as it is.
  B->SelectAll();
  B->CopyToClipboard();
  EXPECT_EQ(HostClipboardText(), u"secret");
}

TEST_F(TextBox3DTest, RenderDrawsTextBackgroundAndCaretOrSelection) {
  TolTextBox3D* B = Box(u"abc", 1);
  TOwned<TPolygonCanvas> Canvas(Create<TPolygonCanvas>(nullptr, 200, 100, false, olLowQuality));
  B->SetCanvas(Canvas.get());
  B->Font()->SetSize(20);
  B->Render();
  EXPECT_EQ(Canvas->Font()->Size(), 20);
  ASSERT_EQ(THalfEmCanvas::Laid, std::vector<std::u16string>{u"abc"});
  // The glyphs in the layout box (0, 0, 100, 20): three boxes 10 wide, 20 high on its middle line.
  ASSERT_EQ(Canvas->Polygons.size(), 2u);
  EXPECT_EQ(Canvas->Polygons[0].Rect, MakeRect(0, 0, 100, 20));
  ExpectPoint(Canvas->Polygons[0].Center, 5, 1, 0);
  ExpectPoint(Canvas->Polygons[0].Size, 10, 2, 1);
  // The slab in the background colour.
  ASSERT_EQ(Canvas->Draws.size(), 1u);
  EXPECT_EQ(Canvas->Draws[0].Kind, "FillCube");
  EXPECT_EQ(Canvas->Draws[0].Diffuse, 0xB0505050u);
  ExpectPoint(Canvas->Draws[0].A, 5, 1, 0);
  ExpectPoint(Canvas->Draws[0].B, 10, 2, 0.01f);
  // The caret after "a": font size / 100 wide, font size / 10 high, a little deeper than the box.
  EXPECT_EQ(Canvas->Polygons[1].Diffuse, 0x802A8ADFu);
  ExpectPoint(Canvas->Polygons[1].Center, 1 + 0.1f, 1, 0);
  ExpectPoint(Canvas->Polygons[1].Size, 0.2f, 2, 1.002f);

  // A selection instead: across "bc", font size / 10 / 1.8 each way of the middle line.
  Canvas->Polygons.clear();
  Canvas->Draws.clear();
  Key(B, VkEnd, Shift);
  B->SetShowBackground(false);
  B->Render();
  ASSERT_EQ(Canvas->Polygons.size(), 2u);
  EXPECT_TRUE(Canvas->Draws.empty());
  const TpxRect Sel = B->GetSelRect();
  EXPECT_FLOAT_EQ(Sel.Left, 1);
  EXPECT_FLOAT_EQ(Sel.Right, 3);
  EXPECT_NEAR(Sel.Bottom - Sel.Top, 2 * 2 / 1.8f, 1e-5);
  ExpectPoint(Canvas->Polygons[1].Center, 2, 1, 0);

  // Without the focus: the text alone; an empty box draws nothing but its slab.
  Canvas->Polygons.clear();
  Scene->FocusedObject = nullptr;
  B->KillFocus();
  B->Render();
  EXPECT_EQ(Canvas->Polygons.size(), 1u);
  B->SetText(u"");
  B->SetShowBackground(true);
  Canvas->Polygons.clear();
  B->Render();
  EXPECT_TRUE(Canvas->Polygons.empty());
  EXPECT_EQ(Canvas->Draws.size(), 1u);
}

}  // namespace
