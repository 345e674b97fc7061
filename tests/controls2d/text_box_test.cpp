// The text box and the number box: editing by keys, mouse and clipboard, events, scrolling of long
// texts, password dots; the number box's range, its drag steps and the text it refuses.
#include "controls2d/text_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine2d/registry.h"
#include "host/dialogs.h"
#include "host/streams.h"
#include "host/headless/headless_loop.h"
#include "tests/controls2d/edit_fixture.h"

namespace {

// A character outside the Basic Multilingual Plane, held as two UTF-16 code units (a surrogate
// pair). The cases below expect the caret, deletions and password dots to treat the pair as one
// character.
const std::u16string Smile = u"\U0001F600";

class TextBoxTest : public EditTest {
 protected:
  // A focused 100 x 21 box (its content 94 wide from x = 3: 13 characters fit) holding Text, caret at
  // Caret and nothing selected.
  TpxTextBox* Box(const std::u16string& Text = u"", int32_t Caret = 0) {
    auto* B = Make<TpxTextBox>(100, 21);
    // Focusing a box that holds text selects all of it (see FocusSelectsAll...). So the caret is
    // placed after focusing, and the selection is then cut to zero. Otherwise every case would
    // start with the whole text selected.
    B->SetText(Text);
    B->SetFocus();
    B->SetCaretPosition(Caret);
    B->SetSelLength(0);
    return B;
  }
};

// One row of the key table: start text and caret, an action on the box, then the expected text,
// caret and selected text.
struct BoxCase {
  const char* Name;
  std::u16string Text;
  int32_t Caret;
  std::function<void(TpxTextBox*)> Act;
  std::u16string Expected;
  int32_t ExpectedCaret;
  std::u16string Selected;
};

TEST_F(TextBoxTest, KeysEditTheText) {
  // Builds an action that presses each key with its shift state, in list order. The list is
  // captured by value so the action outlives the braced initializer it came from.
  auto Keys = [](std::vector<std::pair<uint16_t, TShiftState>> List) {
    return [List](TpxTextBox* B) {
      for (auto [K, S] : List) Key(B, K, S);
    };
  };
  const TShiftState Shift{ssShift}, CtrlKey{ssCtrl};
  // Worked rows: "then shift right" selects 0 .. 5 with the caret at 0, and Shift+Right moves the
  // caret to 1, leaving "bcde". "ctrl right and left" on "hello world" goes 0 → 6 → 11 → 6. "right
  // over a pair" goes from 1 to 3, past both code units of Smile.
  const BoxCase Cases[] = {
      {"type", u"ab", 1, [](TpxTextBox* B) { Type(B, u"xy"); }, u"axyb", 3, u""},
      {"backspace", u"abc", 2, Keys({{VkBack, {}}}), u"ac", 1, u""},
      {"delete", u"abc", 1, Keys({{VkDeleteKey, {}}}), u"ac", 1, u""},
      {"delete at the end", u"abc", 3, Keys({{VkDeleteKey, {}}}), u"abc", 3, u""},
      {"shift home", u"abcde", 5, Keys({{VkHomeKey, Shift}}), u"abcde", 0, u"abcde"},
      {"then shift right", u"abcde", 5, Keys({{VkHomeKey, Shift}, {VkRightKey, Shift}}), u"abcde", 1, u"bcde"},
      {"plain keys drop it", u"abcde", 5, Keys({{VkHomeKey, Shift}, {VkEndKey, {}}}), u"abcde", 5, u""},
      {"typing replaces the selection", u"abcde", 0, [](TpxTextBox* B) {
         Key(B, VkRightKey, {ssShift});
         Key(B, VkRightKey, {ssShift});
         // The two Shift+Right presses select "ab", and the typed "X" replaces it, leaving the
         // caret just after it at 1.
         Type(B, u"X");
       },
       u"Xcde", 1, u""},
      {"ctrl right and left", u"hello world", 0, Keys({{VkRightKey, CtrlKey}, {VkRightKey, CtrlKey}, {VkLeftKey, CtrlKey}}),
       u"hello world", 6, u""},
      {"up and page keys do nothing", u"abc", 1, Keys({{VkUpKey, {}}, {VkDownKey, {}}, {VkPageUp, {}}}), u"abc", 1, u""},
      {"right over a pair", u"a" + Smile + u"b", 1, Keys({{VkRightKey, {}}}), u"a" + Smile + u"b", 3, u""},
      {"left over a pair", u"a" + Smile + u"b", 3, Keys({{VkLeftKey, {}}}), u"a" + Smile + u"b", 1, u""},
      {"backspace over a pair", u"a" + Smile + u"b", 3, Keys({{VkBack, {}}}), u"ab", 1, u""},
      {"delete over a pair", u"a" + Smile + u"b", 1, Keys({{VkDeleteKey, {}}}), u"ab", 1, u""},
      {"a pair typed in halves", u"ab", 1, [](TpxTextBox* B) { Type(B, Smile); }, u"a" + Smile + u"b", 3, u""},
      {"ctrl z does nothing", u"ab", 2, [](TpxTextBox* B) { Ctrl(B, u'z'); }, u"ab", 2, u""},
  };
  // Each case gets a fresh box, so no state leaks between rows. SCOPED_TRACE adds the case's name
  // to any failure.
  for (const BoxCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TpxTextBox* B = Box(C.Text, C.Caret);
    C.Act(B);
    EXPECT_EQ(B->GetText(), C.Expected);
    EXPECT_EQ(B->CaretPosition(), C.ExpectedCaret);
    EXPECT_EQ(B->SelText(), C.Selected);
  }
}

TEST_F(TextBoxTest, FocusSelectsAllAndMousePlacesTheCaret) {
  auto* B = Make<TpxTextBox>(100, 21);
  B->SetText(u"hello");
  B->SetFocus();
  EXPECT_EQ(B->SelText(), u"hello");
  // The content starts at x = 3; "l" spans 17 .. 24 in the box.
  B->MouseDown(mbLeft, {ssLeft}, 3 + 14 + 2, 10);
  B->MouseUp(mbLeft, {}, 3 + 14 + 2, 10);
  // The point x = 19 is 16 into the content. That lies in the left half of the "l" at 14 .. 21, so
  // the caret lands before it, at 2, and a plain click selects nothing.
  EXPECT_EQ(B->CaretPosition(), 2);
  EXPECT_EQ(B->SelText(), u"");
  B->MouseDown(mbLeft, {ssLeft}, 3 + 14 + 5, 10);  // past the middle of "l"
  EXPECT_EQ(B->CaretPosition(), 3);
  // The point x = 39 is past the end of the five-character text at 3 + 35. The drag therefore ends
  // at caret 5, and the selection runs from the press at 3: "lo".
  B->MouseMove({ssLeft}, 3 + 7 * 5 + 1, 10, 0, 0);
  B->MouseUp(mbLeft, {}, 3 + 7 * 5 + 1, 10);
  EXPECT_EQ(B->SelText(), u"lo");
  B->MouseDown(mbLeft, {ssLeft}, 90, 10);  // past the end of the text
  EXPECT_EQ(B->CaretPosition(), 5);
}

TEST_F(TextBoxTest, TypingFiresOnTypingAndChangeWaitsForEnterOrFocus) {
  TpxTextBox* B = Box(u"old");
  int Typing = 0, Changes = 0;
  B->OnTyping = [&](TObject*) { ++Typing; };
  B->OnChange = [&](TObject*) { ++Changes; };
  // With all of "old" selected, the typed "n" replaces it.
  B->SelectAll();
  Type(B, u"n");
  EXPECT_EQ(B->GetText(), u"n");
  EXPECT_EQ(Typing, 1);
  EXPECT_EQ(Changes, 0);
  // Enter commits the typing: OnChange fires once, while OnTyping has already fired for the key.
  Key(B, VkEnter);
  EXPECT_EQ(Changes, 1);
  B->SetCaretPosition(0);
  Key(B, VkBack);  // nothing to remove, still typing
  EXPECT_EQ(Typing, 2);
  auto* Other = Make<TpxTextBox>(100, 21);
  Other->SetFocus();
  // The Backspace left "n" unchanged but still counted as typing, so losing focus to Other fires
  // OnChange. The event follows typing since the last commit, not a difference in the text.
  EXPECT_EQ(Changes, 2);
  // Focused again and left without a change: no event.
  B->SetFocus();
  Other->SetFocus();
  EXPECT_EQ(Changes, 2);
}

TEST_F(TextBoxTest, ClipboardAndReadOnly) {
  TpxTextBox* B = Box(u"abc", 0);
  int Typing = 0;
  B->OnTyping = [&](TObject*) { ++Typing; };
  // Pasted lines become one: line ends at the end go, the others become spaces.
  SetHostClipboardText(u"one\r\ntwo\nthree\n");
  // The paste goes in at caret 0. "one two three" is 13 units long, so the caret ends at 13,
  // before "abc".
  Ctrl(B, u'v');
  EXPECT_EQ(B->GetText(), u"one two threeabc");
  EXPECT_EQ(B->CaretPosition(), 13);
  // Shift+Home selects 0 .. 13. Ctrl+Insert then copies it, and Shift+Delete cuts it.
  Key(B, VkHomeKey, {ssShift});
  Key(B, VkInsertKey, {ssCtrl});
  EXPECT_EQ(HostClipboardText(), u"one two three");
  Key(B, VkDeleteKey, {ssShift});
  EXPECT_EQ(B->GetText(), u"abc");
  // The paste and the cut each count as typing; the copy does not.
  EXPECT_EQ(Typing, 2);

  B->SetReadOnly(true);
  Type(B, u"x");
  Key(B, VkBack);
  Key(B, VkDeleteKey);
  Ctrl(B, u'v');
  Key(B, VkInsertKey, {ssShift});
  B->SelectAll();
  Ctrl(B, u'x');
  EXPECT_EQ(B->GetText(), u"abc");
  EXPECT_EQ(Typing, 6);  // Backspace, Delete, Ctrl+V and Shift+Insert still report typing
  // The cut left "one two three" on the clipboard. "abc" here shows that Ctrl+X in a read-only box
  // still copies the selection, while the text is kept.
  EXPECT_EQ(HostClipboardText(), u"abc");
}

TEST_F(TextBoxTest, ContextMenuEdits) {
  // A headless loop is installed for this scope. The test processes its messages after each
  // context menu before reading the result.
  THeadlessEventLoop Loop;
  TEventLoopScope Scope(&Loop);
  TpxTextBox* B = Box(u"abc", 3);
  SetHostClipboardText(u"x\ny");
  DialogScript().MenuItem("Paste");
  B->ContextMenu(TpxPoint{0, 0});
  Loop.ProcessMessages();
  // The clipboard's "x\ny" is pasted at the caret at the end, with its inner line end turned into
  // a space.
  EXPECT_EQ(B->GetText(), u"abcx y");
  std::string On;
  // The caret is at the end with nothing selected, so only Paste and Select All are enabled.
  // Delete is used below only after Select All has made a selection.
  for (int I = 0; I < B->EditMenu()->Items()->Count(); ++I)
    if (TMenuItem* It = B->EditMenu()->Items()->Items(I); It->Enabled()) On += It->Caption() + ";";
  EXPECT_EQ(On, "Paste;Select All;");
  DialogScript().MenuItem("Select All");
  B->ContextMenu(TpxPoint{0, 0});
  Loop.ProcessMessages();
  DialogScript().MenuItem("Delete");
  B->ContextMenu(TpxPoint{0, 0});
  Loop.ProcessMessages();
  EXPECT_EQ(B->GetText(), u"");
}

TEST_F(TextBoxTest, LongTextScrollsToTheCaret) {
  std::u16string Text;
  // Forty characters cycling a .. z: three times as many as the 13 that fit.
  for (int I = 0; I < 40; ++I) Text += static_cast<char16_t>(u'a' + I % 26);
  TpxTextBox* B = Box(Text, 0);
  Key(B, VkEndKey);
  // 13 characters fit before the caret: 28 .. 40.
  EXPECT_EQ(B->FirstVisibleChar(), 28);
  EXPECT_FLOAT_EQ(B->CaretToX(40), 13 * 7);
  // FirstVisibleChar counts from 1, so 28 puts the character at index 27 at the content's left.
  // The point x = 18 is 15 into the content, nearest the boundary after two characters: caret 27 +
  // 2 = 29.
  EXPECT_EQ(B->PointToCaret(3 + 7 * 2 + 1), 29);
  Key(B, VkHomeKey);
  // Home scrolls back to the first character, which is reported as 1.
  EXPECT_EQ(B->FirstVisibleChar(), 1);
  // A shorter text set from code shows from its start.
  Key(B, VkEndKey);
  B->SetText(u"short");
  EXPECT_EQ(B->CaretPosition(), 5);
  EXPECT_EQ(B->FirstVisibleChar(), 1);

  // A million characters: the end is reached, and only what fits is drawn.
  const std::u16string Long(1'000'000, u'x');
  B->SetText(Long);
  Key(B, VkEndKey);
  // The count of 1'000'000 - 12 is 999 988, counted from 1, so the last 13 characters fill the
  // content.
  EXPECT_EQ(B->FirstVisibleChar(), 1'000'000 - 12);
  Canvas->Drawn.clear();
  B->PaintTo(Canvas, TpxRect{0, 0, 100, 21}, nullptr);
  ASSERT_FALSE(Canvas->Drawn.empty());
  // Every drawn run is under 20 code units, so only the visible slice of the million reaches the
  // canvas.
  for (const auto& D : Canvas->Drawn) EXPECT_LT(D.Text.size(), 20u);
}

TEST_F(TextBoxTest, AlignmentPlacesTextAndCaretAlike) {
  for (TpxTextAlign A : {pnTextAlignNear, pnTextAlignCenter, pnTextAlignFar}) {
    SCOPED_TRACE(A);
    TpxTextBox* B = Box(u"abcd", 4);
    B->SetTextAlign(A);
    // The content is 94 wide and "abcd" is 4 × 7 = 28. Centre places it at (94 - 28) / 2 = 33, and
    // far at 66.
    const float Offset = A == pnTextAlignNear ? 0 : A == pnTextAlignCenter ? (94 - 28) / 2.0f : 94 - 28;
    EXPECT_FLOAT_EQ(B->CaretToX(1), Offset + 7);
    // The point adds the 3 px border and one pixel past the boundary after "a", which must map
    // back to caret 1.
    EXPECT_EQ(B->PointToCaret(3 + Offset + 7 + 1), 1);
    Canvas->Drawn.clear();
    B->PaintTo(Canvas, TpxRect{0, 0, 100, 21}, nullptr);
    ASSERT_EQ(Canvas->Drawn.size(), 1u);
    // The drawn run starts at the offset without the border, so text and caret use the same
    // content-relative origin.
    EXPECT_FLOAT_EQ(Canvas->Drawn[0].Rect.Left, Offset);
  }
}

TEST_F(TextBoxTest, PasswordShowsOneDotPerCharacterAndStillCopies) {
  TpxTextBox* B = Box(u"se" + Smile + u"t", 0);
  B->SetPassword(true);
  Canvas->Log.clear();
  Canvas->Drawn.clear();
  B->PaintTo(Canvas, TpxRect{0, 0, 100, 21}, nullptr);
  // "se" + Smile + "t" is five code units but four characters, and four dots are filled.
  EXPECT_EQ(std::count(Canvas->Log.begin(), Canvas->Log.end(), "FillEllipse"), 4);
  EXPECT_TRUE(Canvas->Drawn.empty());
  B->SelectAll();
  Ctrl(B, u'c');
  // The copy yields the real text, pair included, not the dots.
  EXPECT_EQ(HostClipboardText(), u"se" + Smile + u"t");
}

// ---------------------------------------------------------------------------------------------
// Number box

class NumberBoxTest : public EditTest {
 protected:
  TpxNumberBox* Number() {
    auto* N = Make<TpxNumberBox>(100, 21);
    N->SetFocus();
    return N;
  }
  // Select All makes the typed text replace everything, and Enter commits it through the same path
  // as a user's edit.
  static void TypeAndEnter(TpxNumberBox* N, const std::u16string& Text) {
    N->SelectAll();
    Type(N, Text);
    Key(N, VkEnter);
  }
};

TEST_F(NumberBoxTest, ValueStaysInRangeAndShowsByType) {
  TpxNumberBox* N = Number();
  EXPECT_EQ(N->GetText(), u"0");
  N->SetValue(12);
  // 12 is held to the default range, whose top is 10.
  EXPECT_EQ(N->Value(), 10);
  EXPECT_EQ(N->GetText(), u"10");
  N->SetValueType(pnValueFloat);
  N->SetValue(0.5f);
  EXPECT_EQ(N->GetText(), u"0.5");
  N->SetValueType(pnValueInteger);
  N->SetValue(2.7f);
  // As an integer the box shows "2" for 2.7, but Value keeps the unrounded 2.7.
  EXPECT_EQ(N->GetText(), u"2");
  EXPECT_FLOAT_EQ(N->Value(), 2.7f);
  N->SetValue(-3);
  // -3 is raised to the default minimum of 0.
  EXPECT_EQ(N->Value(), 0);
  // A new minimum above the value waits for the next change.
  N->SetValue(1);
  N->SetMin(5);
  EXPECT_EQ(N->Value(), 1);
  N->SetValue(2);
  EXPECT_EQ(N->Value(), 5);
  // Min wins over Max.
  N->SetMax(3);
  N->SetValue(4);
  // With Min 5 above Max 3, 4 is first held under 3 and then raised to 5, so the minimum wins.
  EXPECT_EQ(N->Value(), 5);
  N->SetData(TVariant(7.0));
  // Data goes through the same clamp: 7.0 becomes 5.
  EXPECT_EQ(N->GetData().AsFloat(), 5);
}

TEST_F(NumberBoxTest, RangeStreamsBeforeTheValue) {
  TpxNumberBox* N = Number();
  N->SetMax(100);
  N->SetValueType(pnValueFloat);
  N->SetValue(42.5f);
  TMemoryStream S;
  SaveObjectToText(N, S);
  // The stream is rewound before loading. LoadObjectFromText with no owner makes a new box, which
  // the test frees itself.
  S.SetPosition(0);
  auto* Back = static_cast<TpxNumberBox*>(LoadObjectFromText(nullptr, S));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->Max(), 100);
  EXPECT_FLOAT_EQ(Back->Value(), 42.5f);  // not held to the default maximum of 10 on the way in
  EXPECT_EQ(Back->GetText(), u"42.5");
  Free(Back);
}

TEST_F(NumberBoxTest, TextThatIsNoFiniteNumberKeepsTheLastValue) {
  TpxNumberBox* N = Number();
  N->SetMax(1000);
  N->SetValueType(pnValueFloat);
  TypeAndEnter(N, u"12.5");
  EXPECT_FLOAT_EQ(N->Value(), 12.5f);
  // Each entry is rejected, and the shown text returns to "12.5". "1e39" is beyond float range,
  // "1,5" uses a comma, and "12abc" has trailing letters.
  for (const char16_t* Bad : {u"word", u"", u"nan", u"NaN", u"inf", u"-INF", u"1e39", u"1,5", u"12abc"}) {
    TypeAndEnter(N, Bad);
    EXPECT_FLOAT_EQ(N->Value(), 12.5f) << ::testing::PrintToString(std::u16string(Bad));
    EXPECT_EQ(N->GetText(), u"12.5");
  }
  TypeAndEnter(N, u"5000");
  // A valid number above Max is clamped: 5000 becomes 1000.
  EXPECT_EQ(N->Value(), 1000);
  // From code too: no NaN or infinity gets in.
  N->SetValue(std::numeric_limits<float>::quiet_NaN());
  N->SetValue(std::numeric_limits<float>::infinity());
  N->SetMin(-std::numeric_limits<float>::infinity());
  N->SetMax(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(N->Value(), 1000);
  EXPECT_EQ(N->Min(), 0);
  // NaN and infinite values and bounds are all ignored, so Min stays 0 and Max stays 1000.
  EXPECT_EQ(N->Max(), 1000);
}

TEST_F(NumberBoxTest, DragStepsOncePerMoveAndReportsOnRelease) {
  TpxNumberBox* N = Number();
  N->SetMax(100);
  N->SetValue(50);
  int Changes = 0, Typing = 0;
  N->OnChange = [&](TObject*) { ++Changes; };
  N->OnTyping = [&](TObject*) { ++Typing; };
  N->SetValue(40);
  EXPECT_EQ(Changes + Typing, 0);  // code fires nothing
  N->MouseDown(mbLeft, {ssLeft}, 50, 10);
  N->MouseMove({ssLeft}, 51, 10, 1, 0);  // right: + HorzIncrement
  EXPECT_EQ(N->Value(), 41);
  for (float Y : {9.0f, 8.0f, 7.0f}) N->MouseMove({ssLeft}, 51, Y, 0, -1);  // up: + VertIncrement each
  // The first move gave 40 + 1 = 41, so HorzIncrement is 1. Three upward moves then add 15, so
  // VertIncrement is 5: 41 + 15 = 56.
  EXPECT_EQ(N->Value(), 56);
  // The bar shows the last direction: along the right edge after vertical steps.
  Canvas->Filled.clear();
  N->PaintChildren();
  ASSERT_FALSE(Canvas->Filled.empty());
  // After vertical steps the bar fills x 94 .. 99 along the right edge, 1 in from the top and the
  // bottom.
  EXPECT_EQ(Canvas->Filled.back(), (TpxRect{94, 1, 99, 20}));
  N->MouseMove({ssLeft}, 51, 7, 0, 0);  // no movement: down by HorzIncrement
  // A move of zero counts as a step down by HorzIncrement: 56 - 1 = 55.
  EXPECT_EQ(N->Value(), 55);
  EXPECT_EQ(Changes, 0);
  N->MouseUp(mbLeft, {}, 51, 7);
  // During the drag OnChange is held back; the release reports it once and ends the drag.
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(N->Dragging());
}

}  // namespace
