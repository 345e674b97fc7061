// The memo: its line table and the Lines view, editing by keys, mouse and clipboard, the undo history,
// layout and scrolling, and texts and lines far larger than a screen.
#include "controls2d/memo.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "controls2d/range_controls.h"
#include "engine2d/registry.h"
#include "host/dialogs.h"
#include "host/headless/headless_loop.h"
#include "host/headless/headless_widgets.h"
#include "host/streams.h"
#include "host/widgetset.h"
#include "tests/controls2d/edit_fixture.h"

namespace {

using P = TpxTextPos;
const std::u16string Smile = u"\U0001F600";  // one character, two UTF-16 units

class MemoTest : public EditTest {
 protected:
  // A focused 200 x 100 memo (its content 194 x 96, 27 characters a line) holding Text, caret at Caret.
  TpxMemo* Memo(const std::u16string& Text = u"", P Caret = {}) {
    auto* M = Make<TpxMemo>(200, 100);
    M->SetFocus();
    M->SetText(Text);
    M->SetCaretPos(Caret);
    M->SelectTo(Caret);
    Key(M, VkRightKey);  // a plain key drops the selection focusing made
    M->SetCaretPos(Caret);
    return M;
  }
  static std::vector<int32_t> Table(TpxMemo* M) {
    std::vector<int32_t> T;
    for (int I = 0; I < M->LinesCount(); ++I) {
      int32_t S, L;
      M->LineRange(I, S, L);
      T.push_back(S);
    }
    return T;
  }
};

// ---------------------------------------------------------------------------------------------
// The text model

TEST_F(MemoTest, LineTableDescribesTheText) {
  TpxMemo* M = Memo();
  EXPECT_EQ(M->LinesCount(), 0);
  EXPECT_EQ(M->Lines()->GetCount(), 0);
  EXPECT_EQ(M->TextIndex(P{3, 4}), 0);

  M->SetText(u"ab\r\ncd");
  EXPECT_EQ(Table(M), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(M->Lines()->Get(0), u"ab");
  EXPECT_EQ(M->RawLine(0), u"ab\r\n");
  EXPECT_EQ(M->Lines()->Get(1), u"cd");
  EXPECT_EQ(M->TextIndex(P{0, 9}), 4);  // past the line: the end of the raw line, after its break
  EXPECT_EQ(M->TextIndexToPos(4), (P{1, 0}));
  EXPECT_EQ(M->Lines()->Get(7), u"");

  // A final break leaves an empty last line; a lone CR is a break, a lone LF is a character.
  M->SetText(u"ab\r\ncd\r\n");
  EXPECT_EQ(M->Lines()->GetCount(), 3);
  M->SetText(u"a\rb\nc");
  EXPECT_EQ(Table(M), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(M->Lines()->Get(1), u"b\nc");
}

TEST_F(MemoTest, MovePosStepsOverLineBreaksAndPairsAsOneCharacter) {
  TpxMemo* M = Memo(u"ab\r\ncd\ra" + Smile + u"b");
  // Lines: "ab" CR LF, "cd" CR, "a😀b".
  struct Case {
    P From;
    int32_t Count;
    P To;
  } Cases[] = {
      {{0, 1}, 1, {0, 2}},  {{0, 2}, 1, {1, 0}},  // over CR LF: one step
      {{1, 0}, -1, {0, 2}}, {{1, 2}, 1, {2, 0}},  // a lone CR
      {{2, 0}, -1, {1, 2}}, {{2, 1}, 1, {2, 3}},  // over the pair
      {{2, 3}, -1, {2, 1}}, {{0, 0}, -1, {0, 0}}, {{2, 4}, 1, {2, 4}},  // the ends of the text
      {{0, 2}, 2, {1, 0}},                        // an inserted CR LF counts two
      {{0, 0}, 14, {2, 4}},                       // 14 and more: by index, at most the end
  };
  for (const Case& C : Cases) EXPECT_EQ(M->MovePos(C.From, C.Count), C.To) << C.From.Line << "," << C.From.Column << " " << C.Count;
  M->SetText(std::u16string(20, u'x') + Smile);
  EXPECT_EQ(M->MovePos(P{0, 0}, 21), (P{0, 22}));  // never inside the pair
}

TEST_F(MemoTest, LinesViewEditsTheText) {
  TpxMemo* M = Memo(u"one");
  M->Lines()->Add(u"two");
  EXPECT_EQ(M->GetText(), u"one\r\ntwo");
  M->Lines()->Insert(0, u"zero");
  EXPECT_EQ(M->GetText(), u"zero\r\none\r\ntwo");
  M->Lines()->Delete(0);
  EXPECT_EQ(M->GetText(), u"one\r\ntwo");
  M->Lines()->Delete(1);
  EXPECT_EQ(M->GetText(), u"one");
  M->Lines()->Add(u"two");
  M->Lines()->Delete(0);
  EXPECT_EQ(M->GetText(), u"two");
  M->Lines()->Delete(0);
  EXPECT_EQ(M->GetText(), u"");
  M->Lines()->Add(u"first");
  EXPECT_EQ(M->GetText(), u"first");
  M->Lines()->Delete(5);
  EXPECT_EQ(M->GetText(), u"first");

  // A whole text: split as a list splits it, joined with CR LF, without a final break.
  M->Lines()->SetTextStr(u"a\nb\r\nc\rd\r\n");
  EXPECT_EQ(M->GetText(), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(M->Lines()->GetTextStr(), u"a\r\nb\r\nc\r\nd\r\n");
  // A file: UTF-16 little-endian after its mark.
  const std::u16string File = u"\xFEFFx\r\ny";
  TMemoryStream S;
  S.WriteBuffer(File.data(), static_cast<int64_t>(File.size() * 2));
  S.SetPosition(0);
  M->Lines()->LoadFromStream(S);
  EXPECT_EQ(M->GetText(), u"x\r\ny");
}

TEST_F(MemoTest, ReadOnlyRefusesTextExceptWhileLoading) {
  TpxMemo* M = Memo(u"keep");
  M->SetReadOnly(true);
  M->SetText(u"new");
  M->Lines()->Add(u"more");
  EXPECT_EQ(M->GetText(), u"keep");
  const std::string Text = "object TpxMemo\n  ReadOnly = True\n  Text = 'loaded'\nend\n";
  TReadOnlyMemoryStream Stream(Text.data(), static_cast<int64_t>(Text.size()));
  TpxObject* Loaded = LoadObjectFromText(nullptr, Stream);
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(static_cast<TpxMemo*>(Loaded)->GetText(), u"loaded");
  EXPECT_EQ(static_cast<TpxMemo*>(Loaded)->LinesCount(), 1);
  Free(Loaded);
}

TEST_F(MemoTest, PropertiesStreamAndReadBack) {
  TpxMemo* M = Memo(u"first\r\nsecond \u00E9" + Smile);
  M->SetWordWrap(true);
  M->SetScrollBars(ssVertical);
  M->SetPasswordChar(u'*');
  M->SetMaxLength(50);
  M->SetTextAlignment(taCenter);
  TMemoryStream S;
  SaveObjectToText(M, S);
  const std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  EXPECT_EQ(Text.find("Lines"), std::string::npos) << Text;  // the text goes through Text only
  S.SetPosition(0);
  auto* Back = static_cast<TpxMemo*>(LoadObjectFromText(nullptr, S));
  ASSERT_NE(Back, nullptr) << Text;
  EXPECT_EQ(Back->GetText(), M->GetText());
  EXPECT_EQ(Back->LinesCount(), 2);
  EXPECT_TRUE(Back->WordWrap());
  EXPECT_EQ(Back->ScrollBars(), ssVertical);
  EXPECT_EQ(Back->PasswordChar(), u'*');
  EXPECT_EQ(Back->MaxLength(), 50);
  EXPECT_EQ(Back->TextAlignment(), taCenter);
  EXPECT_EQ(Back->Cursor(), crIBeam);
  Free(Back);
}

// ---------------------------------------------------------------------------------------------
// Editing

struct EditCase {
  const char* Name;
  std::u16string Text;
  P Caret;
  std::function<void(TpxMemo*)> Act;
  std::u16string Expected;
  P ExpectedCaret;
  std::u16string Selected;
};

TEST_F(MemoTest, KeysEditTheText) {
  auto Keys = [](std::vector<std::pair<uint16_t, TShiftState>> List) {
    return [List](TpxMemo* M) {
      for (auto [K, S] : List) Key(M, K, S);
    };
  };
  auto Typing = [](std::u16string S) { return [S](TpxMemo* M) { Type(M, S); }; };
  const TShiftState Shift{ssShift}, CtrlKey{ssCtrl};
  const EditCase Cases[] = {
      {"type", u"", {0, 0}, Typing(u"abc"), u"abc", {0, 3}, u""},
      {"backspace twice", u"abc", {0, 3}, Keys({{VkBack, {}}, {VkBack, {}}}), u"a", {0, 1}, u""},
      {"enter splits a line", u"abcd", {0, 2}, Keys({{VkEnter, {}}}), u"ab\r\ncd", {1, 0}, u""},
      {"enter as a character", u"abcd", {0, 2}, Typing(u"\r"), u"ab\r\ncd", {1, 0}, u""},
      {"backspace joins lines", u"ab\r\ncd", {1, 0}, Keys({{VkBack, {}}}), u"abcd", {0, 2}, u""},
      {"delete joins lines", u"ab\r\ncd", {0, 2}, Keys({{VkDeleteKey, {}}}), u"abcd", {0, 2}, u""},
      {"backspace at the start", u"ab", {0, 0}, Keys({{VkBack, {}}}), u"ab", {0, 0}, u""},
      {"shift right selects", u"abcdef", {0, 0}, Keys({{VkRightKey, Shift}, {VkRightKey, Shift}, {VkRightKey, Shift}}),
       u"abcdef", {0, 3}, u"abc"},
      {"left drops it", u"abcdef", {0, 0}, Keys({{VkRightKey, Shift}, {VkRightKey, Shift}, {VkLeftKey, {}}}), u"abcdef",
       {0, 1}, u""},
      {"shift end", u"ab\r\ncd", {0, 1}, Keys({{VkEndKey, Shift}}), u"ab\r\ncd", {0, 2}, u"b"},
      {"shift ctrl end", u"ab\r\ncd", {0, 1}, Keys({{VkEndKey, Shift + CtrlKey}}), u"ab\r\ncd", {1, 2}, u"b\r\ncd"},
      {"typing replaces the selection", u"abcdef", {0, 1}, [](TpxMemo* M) {
         Key(M, VkRightKey, {ssShift});
         Key(M, VkRightKey, {ssShift});
         Type(M, u"X");
       },
       u"aXdef", {0, 2}, u""},
      {"ctrl right", u"hello world", {0, 0}, Keys({{VkRightKey, CtrlKey}}), u"hello world", {0, 6}, u""},
      {"ctrl right twice", u"hello world", {0, 0}, Keys({{VkRightKey, CtrlKey}, {VkRightKey, CtrlKey}}), u"hello world",
       {0, 11}, u""},
      {"ctrl right at the line end", u"ab\r\ncd", {0, 2}, Keys({{VkRightKey, CtrlKey}}), u"ab\r\ncd", {1, 0}, u""},
      {"ctrl left", u"hello world", {0, 11}, Keys({{VkLeftKey, CtrlKey}}), u"hello world", {0, 6}, u""},
      {"ctrl left at the line start", u"ab\r\ncd", {1, 0}, Keys({{VkLeftKey, CtrlKey}}), u"ab\r\ncd", {0, 2}, u""},
      {"home end", u"ab\r\ncd", {1, 1}, Keys({{VkHomeKey, {}}}), u"ab\r\ncd", {1, 0}, u""},
      {"ctrl home", u"ab\r\ncd", {1, 1}, Keys({{VkHomeKey, CtrlKey}}), u"ab\r\ncd", {0, 0}, u""},
      {"ctrl end of nothing", u"", {0, 0}, Keys({{VkEndKey, CtrlKey}}), u"", {0, 0}, u""},
      {"down keeps the x", u"abcdef\r\nxy\r\nabcdef", {0, 4}, Keys({{VkDownKey, {}}, {VkDownKey, {}}}),
       u"abcdef\r\nxy\r\nabcdef", {2, 2}, u""},
      {"page keys do nothing", u"ab\r\ncd", {0, 1}, Keys({{VkPageDown, {}}, {VkPageUp, {}}}), u"ab\r\ncd", {0, 1}, u""},
      {"ctrl z changes nothing", u"", {0, 0}, [](TpxMemo* M) {
         Type(M, u"ab");
         Ctrl(M, u'z');
       },
       u"ab", {0, 2}, u""},
      {"right over a pair", u"a" + Smile + u"b", {0, 1}, Keys({{VkRightKey, {}}}), u"a" + Smile + u"b", {0, 3}, u""},
      {"backspace over a pair", u"a" + Smile + u"b", {0, 3}, Keys({{VkBack, {}}}), u"ab", {0, 1}, u""},
      {"delete over a pair", u"a" + Smile + u"b", {0, 1}, Keys({{VkDeleteKey, {}}}), u"ab", {0, 1}, u""},
      {"shift left over a pair", u"a" + Smile, {0, 3}, Keys({{VkLeftKey, Shift}}), u"a" + Smile, {0, 1}, Smile},
      {"a pair typed in halves", u"ab", {0, 1}, Typing(Smile), u"a" + Smile + u"b", {0, 3}, u""},
      {"a lone half is not typed", u"ab", {0, 1}, Typing(std::u16string(1, Smile[0]) + u"x"), u"axb", {0, 2}, u""},
      {"control characters are not typed", u"ab", {0, 1}, Typing(u"\x01\t\x1b"), u"ab", {0, 1}, u""},
  };
  for (const EditCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TpxMemo* M = Memo(C.Text, C.Caret);
    C.Act(M);
    EXPECT_EQ(M->GetText(), C.Expected);
    EXPECT_EQ(M->CaretPos(), C.ExpectedCaret);
    EXPECT_EQ(M->GetSelText(), C.Selected);
  }
}

TEST_F(MemoTest, ReadOnlyBlocksEditsButNotCaretOrCopy) {
  TpxMemo* M = Memo(u"abc\r\ndef", P{0, 1});
  M->SetReadOnly(true);
  Type(M, u"x\r");
  Key(M, VkEnter);
  Key(M, VkBack);
  Key(M, VkDeleteKey);
  SetHostClipboardText(u"pasted");
  Ctrl(M, u'v');
  Key(M, VkRightKey, {ssShift});
  Ctrl(M, u'x');
  EXPECT_EQ(M->GetText(), u"abc\r\ndef");
  EXPECT_EQ(M->CaretPos(), (P{0, 2}));
  Ctrl(M, u'c');
  EXPECT_EQ(HostClipboardText(), u"b");
}

TEST_F(MemoTest, ClipboardKeepsLineEndsOfItsHost) {
  TpxMemo* M = Memo(u"ab\r\ncd", P{0, 1});
  M->SelectTo(M->CaretPos());
  M->SetCaretPos(P{1, 1});
  M->SelectTo(M->CaretPos());
  Ctrl(M, u'c');
  EXPECT_EQ(HostClipboardText(), u"b\nc");
  // Pasted: LF line ends become breaks, the paste is selected with the caret at its end.
  SetHostClipboardText(u"X\nY");
  Key(M, VkInsertKey, {ssShift});
  EXPECT_EQ(M->GetText(), u"aX\r\nYd");
  EXPECT_EQ(M->GetSelText(), u"X\r\nY");
  EXPECT_EQ(M->CaretPos(), (P{1, 1}));
  // Cut with Shift+Delete; with a password character nothing is copied, cut still deletes.
  Key(M, VkDeleteKey, {ssShift});
  EXPECT_EQ(M->GetText(), u"ad");
  EXPECT_EQ(HostClipboardText(), u"X\nY");
  M->SetPasswordChar(u'*');
  M->SelectAll();
  Ctrl(M, u'x');
  EXPECT_EQ(M->GetText(), u"");
  EXPECT_EQ(HostClipboardText(), u"X\nY");
}

TEST_F(MemoTest, MaxLengthCutsInsertions) {
  TpxMemo* M = Memo(u"abcd", P{0, 4});
  M->SetMaxLength(5);
  SetHostClipboardText(u"xyz");
  M->PasteFromClipboard();
  EXPECT_EQ(M->GetText(), u"abcdx");
  EXPECT_EQ(M->GetSelText(), u"x");
  // No room: a typed character over a selection still deletes the selection.
  Key(M, VkHomeKey);
  Key(M, VkRightKey, {ssShift});
  Type(M, u"Q");
  EXPECT_EQ(M->GetText(), u"Qbcdx");
  Type(M, u"R");
  EXPECT_EQ(M->GetText(), u"Qbcdx");
  // A pair never goes in by half.
  M->SetText(u"abcd");
  M->SetCaretPos(P{0, 4});
  Type(M, Smile);
  EXPECT_EQ(M->GetText(), u"abcd");
}

TEST_F(MemoTest, OnChangeFiresOncePerEditAfterTheLinesAreLaidOut) {
  TpxMemo* M = Memo(u"ab", P{0, 2});
  std::vector<int> Counts;
  M->OnChange = [&](TObject*) { Counts.push_back(M->Lines()->GetCount()); };
  Key(M, VkEnter);
  Type(M, u"c");
  Key(M, VkBack);
  M->SetText(M->GetText());  // the same text: no change
  EXPECT_EQ(Counts, (std::vector<int>{2, 2, 2}));
  // A handler may replace the whole text.
  M->OnChange = [&](TObject*) {
    if (M->GetText().size() > 4) M->SetText(u"reset");
  };
  Type(M, u"xyz");
  EXPECT_EQ(M->GetText(), u"reset");
  EXPECT_EQ(M->LinesCount(), 1);
}

TEST_F(MemoTest, ContextMenuOffersTheEditsThatApply) {
  THeadlessEventLoop Loop;
  TEventLoopScope Scope(&Loop);
  TpxMemo* M = Memo(u"one two", P{0, 7});
  auto Enabled = [&] {
    std::string On;
    for (int I = 0; I < M->EditMenu()->Items()->Count(); ++I)
      if (TMenuItem* It = M->EditMenu()->Items()->Items(I); It->Enabled()) On += It->Caption() + ";";
    return On;
  };
  auto Choose = [&](const char* Caption) {
    DialogScript().MenuItem(Caption);
    M->MouseDown(mbRight, {ssRight}, 20, 8);  // the right button opens the menu
    Loop.ProcessMessages();
  };
  SetHostClipboardText(u"");
  M->ContextMenu(TpxPoint{0, 0});
  EXPECT_EQ(Enabled(), "Select All;");
  Type(M, u"!");
  M->SetCaretPos(P{0, 0});
  M->SelectWord();
  Choose("Cut");
  EXPECT_EQ(M->GetText(), u"two!");
  EXPECT_EQ(HostClipboardText(), u"one ");
  M->ContextMenu(TpxPoint{0, 0});
  EXPECT_EQ(Enabled(), "Undo;Paste;Select All;");
  Choose("Undo");
  EXPECT_EQ(M->GetText(), u"one two!");
  Choose("Select All");
  EXPECT_EQ(M->GetSelText(), u"one two!");
  M->SetPasswordChar(u'*');
  M->ContextMenu(TpxPoint{0, 0});
  EXPECT_EQ(Enabled(), "Undo;Paste;Delete;");
  M->SetReadOnly(true);
  M->ContextMenu(TpxPoint{0, 0});
  EXPECT_EQ(Enabled(), "");
  // A menu of its own given to the memo is the one a right click shows.
  auto& Widgets = static_cast<THeadlessWidgetSet&>(WidgetSet());
  Widgets.Popups.clear();
  auto* Own = Create<TPopupMenu>(M);
  M->SetPopupMenu(Own);
  M->ContextMenu(TpxPoint{5, 6});
  ASSERT_EQ(Widgets.Popups.size(), 1u);
  EXPECT_EQ(Widgets.Popups[0].Menu, Own);
  EXPECT_EQ(Own->PopupComponent(), M);
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(MemoTest, MousePlacesTheCaretAndSelects) {
  TpxMemo* M = Memo(u"hello world\r\nxy");
  // The content part starts at (3, 2): characters are 7 wide, lines 14 high.
  M->MouseDown(mbLeft, {ssLeft}, 3 + 7 * 2 + 2, 2 + 3);
  EXPECT_EQ(M->CaretPos(), (P{0, 2}));
  M->MouseMove({ssLeft}, 3 + 7 * 4 + 5, 2 + 3, 0, 0);  // past the middle of "o"
  M->MouseUp(mbLeft, {}, 3 + 7 * 4 + 5, 2 + 3);
  EXPECT_EQ(M->GetSelText(), u"llo");
  M->MouseDown(mbLeft, {ssLeft}, 190, 2 + 3);  // right of the line's end
  M->MouseUp(mbLeft, {}, 190, 2 + 3);
  EXPECT_EQ(M->CaretPos(), (P{0, 11}));
  EXPECT_FALSE(M->SelActive());
  M->MouseDown(mbLeft, {ssLeft}, 3 + 7 + 2, 90);  // below the last line
  EXPECT_EQ(M->CaretPos(), (P{1, 1}));
  M->MouseUp(mbLeft, {}, 3 + 7 + 2, 90);
  // A double click selects the word and the spaces after it, also on the word's first letter.
  for (float X : {3 + 7 * 2.0f, 3 + 1.0f}) {
    M->MouseDown(mbLeft, {ssLeft}, X, 5);
    M->MouseUp(mbLeft, {}, X, 5);
    M->MouseDown(mbLeft, {ssLeft, ssDouble}, X, 5);
    M->MouseUp(mbLeft, {}, X, 5);
    EXPECT_EQ(M->GetSelText(), u"hello ");
  }
  M->SetCaretPos(P{0, 6});
  M->SelectWord();
  EXPECT_EQ(M->GetSelText(), u"world");
}

// ---------------------------------------------------------------------------------------------
// Undo

TEST_F(MemoTest, UndoRollsBackRunsOfTyping) {
  TpxMemo* M = Memo();
  EXPECT_FALSE(M->ActionStack()->RollBackAction());
  Type(M, u"abc");
  Key(M, VkBack);
  Key(M, VkBack);
  EXPECT_EQ(M->GetText(), u"a");
  M->Undo();
  EXPECT_EQ(M->GetText(), u"abc");
  M->Undo();
  EXPECT_EQ(M->GetText(), u"");

  // A line break typed is undone whole; one deleted comes back selected.
  M->SetText(u"ab");
  M->SetCaretPos(P{0, 1});
  Key(M, VkEnter);
  EXPECT_EQ(M->ActionStack()->Count(), 1u);
  M->Undo();
  EXPECT_EQ(M->GetText(), u"ab");
  M->SetText(u"ab\r\ncd");
  M->SetCaretPos(P{1, 0});
  Key(M, VkBack);
  M->Undo();
  EXPECT_EQ(M->GetText(), u"ab\r\ncd");
  EXPECT_EQ(M->GetSelText(), u"\r\n");
  EXPECT_EQ(M->CaretPos(), (P{1, 0}));

  // Typing over a selected word: one undo brings the word back.
  M->SetText(u"one two");
  M->SetCaretPos(P{0, 4});
  M->SelectWord();
  Type(M, u"xy");
  EXPECT_EQ(M->GetText(), u"one xy");
  M->Undo();
  EXPECT_EQ(M->GetText(), u"one two");

  // Typing in two places takes two undos.
  M->SetText(u"ab");
  M->SetCaretPos(P{0, 0});
  Type(M, u"1");
  Key(M, VkRightKey);
  Type(M, u"2");
  M->Undo();
  EXPECT_EQ(M->GetText(), u"1ab");
  M->Undo();
  EXPECT_EQ(M->GetText(), u"ab");
}

TEST_F(MemoTest, UndoWalksBackToTheStartThroughEveryKindOfEdit) {
  TpxMemo* M = Memo(u"The first line\r\nsecond line\r\n" + Smile + u" third", P{1, 3});
  const std::u16string Start = M->GetText();
  std::mt19937 Rng(20);
  std::vector<std::u16string> Seen{Start};
  for (int Step = 0; Step < 300; ++Step) {
    const int32_t N = M->LinesCount();
    M->SetCaretPos(P{static_cast<int32_t>(Rng() % static_cast<unsigned>(std::max(N, 1))), static_cast<int32_t>(Rng() % 20)});
    switch (Rng() % 7) {
      case 0: Type(M, u"xy"); break;
      case 1: Key(M, VkEnter); break;
      case 2: Key(M, VkBack); break;
      case 3: Key(M, VkDeleteKey); break;
      case 4:
        Key(M, VkRightKey, {ssShift});
        Key(M, VkDownKey, {ssShift});
        Type(M, Smile);
        break;
      case 5:
        SetHostClipboardText(u"p\nq");
        M->PasteFromClipboard();
        break;
      default:
        M->SelectWord();
        Key(M, VkDeleteKey);
        break;
    }
  }
  int Undos = 0;
  while (M->ActionStack()->RollBackAction()) ++Undos;
  EXPECT_GT(Undos, 50);
  EXPECT_EQ(M->GetText(), Start);
}

TEST_F(MemoTest, ReplacingTheTextDropsTheHistory) {
  TpxMemo* M = Memo(u"abc", P{0, 3});
  Type(M, u"def");
  M->SetText(u"x");
  EXPECT_EQ(M->ActionStack()->Count(), 0u);
  Type(M, u"yz");
  M->Lines()->Add(u"line");
  EXPECT_EQ(M->ActionStack()->Count(), 0u);
  M->Undo();
  EXPECT_EQ(M->GetText(), u"xyz\r\nline");
}

TEST_F(MemoTest, HistoryIsBoundedAndDropsWholeGroups) {
  TEdtActionStack* S = Memo()->ActionStack();
  // Insertions that do not continue each other are records of their own.
  for (int32_t I = 0; I < static_cast<int32_t>(TEdtActionStack::MaxActions) + 50; ++I) S->FragmentInserted(2 * I, 1, false);
  EXPECT_EQ(S->Count(), TEdtActionStack::MaxActions);
  EXPECT_EQ(S->Peek().StartIndex, 2 * static_cast<int32_t>(TEdtActionStack::MaxActions + 49));
  S->Clear();
  // Deleted text counts by its characters. A deletion and the insertion typed over it go together.
  const std::u16string Half(TEdtActionStack::MaxStoredChars / 2 + 1, u'b');
  S->FragmentDeleted(1, Half);
  S->FragmentInserted(0, 1, true);
  S->FragmentInserted(10, 1, false);
  EXPECT_EQ(S->Count(), 3u);
  S->FragmentDeleted(100, Half);
  EXPECT_EQ(S->Count(), 2u);
  EXPECT_EQ(S->StoredChars(), Half.size());
  // The newest record stays whatever its size.
  S->FragmentDeleted(1000, Half + Half);
  EXPECT_EQ(S->Count(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Layout, scrolling and painting

TEST_F(MemoTest, WrapsByCharacterAndScrollsSideways) {
  TpxMemo* M = Memo(std::u16string(60, u'a'));
  // 27 characters fill 189 of 194 pixels; the 28th would reach 196.
  EXPECT_EQ(M->LinesCount(), 1);
  TpxScrollBar* H = M->GetHScrollBar();
  EXPECT_TRUE(H->Visible());
  EXPECT_FLOAT_EQ(H->Max(), 60 * 7 + 5);
  M->SetWordWrap(true);
  EXPECT_FALSE(H->Visible());
  EXPECT_EQ(Table(M), (std::vector<int32_t>{1, 28, 55}));
  EXPECT_EQ(M->TextIndexToPos(27), (P{1, 0}));  // a wrap boundary belongs to the next line
  M->SetWordWrap(false);
  M->SetTextAlignment(taCenter);
  EXPECT_EQ(M->LinesCount(), 1);  // alignment takes effect at the next layout
  M->SetText(M->GetText());
  EXPECT_EQ(M->LinesCount(), 3);
}

TEST_F(MemoTest, PositionsMapToPointsAndBackInEveryAlignment) {
  for (TAlignment A : {taLeftJustify, taCenter, taRightJustify}) {
    SCOPED_TRACE(A);
    TpxMemo* M = Memo();
    M->SetTextAlignment(A);
    M->SetText(u"abcd\r\nxy");
    const float Offset = A == taLeftJustify ? 0 : A == taCenter ? (194 - 14) / 2.0f : 194 - 14;
    EXPECT_FLOAT_EQ(M->PosToPoint(P{1, 1}).X, Offset + 7);
    EXPECT_FLOAT_EQ(M->PosToPoint(P{1, 1}).Y, 14);
    for (int32_t C = 0; C <= 2; ++C) {
      const TpxPoint Pt = M->PosToPoint(P{1, C});
      EXPECT_EQ(M->PointToPos(Pt.X + 1, Pt.Y + 1), (P{1, C}));
    }
  }
}

TEST_F(MemoTest, ScrollBarsFollowTheContent) {
  std::u16string Ten;
  for (int I = 0; I < 10; ++I) Ten += u"line\r\n";
  Ten.resize(Ten.size() - 2);
  auto* M = Make<TpxMemo>(200, 144);  // content 140 high: exactly 10 lines
  M->SetText(Ten);
  TpxScrollBar* V = M->GetVScrollBar();
  EXPECT_FLOAT_EQ(M->VisibleLineCount(), 10);
  EXPECT_TRUE(V->Visible());  // 10 < 10 - 0 + 1
  M->SetText(Ten + u"\r\n" + Ten + u"\r\n" + Ten);
  bool Handled = false;
  M->MouseWheel({}, -120, Handled);
  EXPECT_FLOAT_EQ(M->FirstVisibleLine(), 4);
  for (int I = 0; I < 10; ++I) M->MouseWheel({}, -120, Handled);
  EXPECT_FLOAT_EQ(M->FirstVisibleLine(), 30 - 10);
  // Moving the caret scrolls it into view.
  M->SetCaretPos(P{2, 0});
  EXPECT_FLOAT_EQ(M->FirstVisibleLine(), 2);
  M->SetCaretPos(P{25, 0});
  EXPECT_FLOAT_EQ(M->FirstVisibleLine(), 16);
}

TEST_F(MemoTest, PaintsVisibleLinesSelectionAndCaret) {
  TpxMemo* M = Memo(u"ab\r\ncd\r\nef", P{1, 1});
  M->SelectTo(P{1, 1});
  M->SetCaretPos(P{2, 1});
  M->SelectTo(P{2, 1});
  Canvas->Drawn.clear();
  Canvas->Filled.clear();
  M->PaintTo(Canvas, TpxRect{0, 0, 200, 100}, nullptr);
  ASSERT_EQ(Canvas->Drawn.size(), 3u);
  EXPECT_EQ(Canvas->Drawn[1].Text, u"cd");
  EXPECT_FLOAT_EQ(Canvas->Drawn[1].Rect.Top, 14);
  // The selection: "d" and the line break after it, then "e"; then the caret after "e".
  const std::vector<TpxRect> Expected = {{7, 14, 14, 28}, {0, 28, 7, 42}, {7, 28, 9, 28 + 11 + 2}};
  ASSERT_GE(Canvas->Filled.size(), 3u);
  EXPECT_EQ(std::vector<TpxRect>(Canvas->Filled.end() - 3, Canvas->Filled.end()), Expected);
}

TEST_F(MemoTest, EditsLayOutLikeAFullLayout) {
  // After any edit the table equals the one a layout of the whole text gives, wrapped or not.
  for (bool Wrap : {false, true}) {
    SCOPED_TRACE(Wrap);
    TpxMemo* M = Memo();
    M->SetWordWrap(Wrap);
    std::mt19937 Rng(7);
    const std::u16string Pieces[] = {u"word ", u"\r\n", u"\r", u"\n", std::u16string(40, u'w'), Smile, u"x"};
    for (int Step = 0; Step < 400; ++Step) {
      const auto Size = static_cast<int32_t>(M->GetText().size());
      const P At = M->TextIndexToPos(Size == 0 ? 0 : static_cast<int32_t>(Rng() % static_cast<unsigned>(Size + 1)));
      if (Rng() % 3 == 0 && Size > 0)
        M->DeleteText(At, static_cast<int32_t>(Rng() % 6) + 1, {doMoveCaret});
      else
        M->InsertText(At, Pieces[Rng() % std::size(Pieces)], {});
      const std::vector<int32_t> Incremental = Table(M);
      const int32_t Widest = M->LongestLine();
      M->RebuildLines();
      ASSERT_EQ(Incremental, Table(M)) << "step " << Step << " " << ::testing::PrintToString(M->GetText());
      EXPECT_FLOAT_EQ(M->LineWidth(Widest), M->LineWidth(M->LongestLine()));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Large texts

TEST_F(MemoTest, TenMegabytesLoadEditAndUndo) {
  std::u16string Text;
  const std::u16string Line = u"0123456789 abcdefghij 0123456789 abcdefghij\r\n";
  while (Text.size() < 5'000'000) Text += Line;  // 10 MB of UTF-16
  TpxMemo* M = Memo();
  M->SetText(Text);
  const int32_t Lines = M->LinesCount();
  EXPECT_EQ(Lines, static_cast<int32_t>(Text.size() / Line.size()) + 1);
  M->SetCaretPos(P{Lines / 2, 5});
  Type(M, u"typed");
  Key(M, VkEnter);
  EXPECT_EQ(M->LinesCount(), Lines + 1);
  EXPECT_EQ(M->GetLine(Lines / 2 + 1), Line.substr(5, Line.size() - 7));
  // Only the visible lines are drawn.
  Canvas->Drawn.clear();
  M->PaintTo(Canvas, TpxRect{0, 0, 200, 100}, nullptr);
  EXPECT_LE(Canvas->Drawn.size(), 7u);
  M->Undo();
  M->Undo();
  EXPECT_EQ(M->GetText(), Text);
  // Pasting it all over a selection, and undoing that.
  M->SelectAll();
  SetHostClipboardText(ToClipboardLineEnds(Text));
  M->PasteFromClipboard();
  EXPECT_EQ(M->GetText(), Text);
  EXPECT_EQ(M->LinesCount(), Lines);
}

TEST_F(MemoTest, AMillionCharacterLine) {
  const std::u16string Long(1'000'000, u'm');
  TpxMemo* M = Memo(u"first\r\n" + Long + u"\r\nlast");
  M->SetCaretPos(P{1, 0});
  Key(M, VkEndKey);
  M->UpdateCaretPos(true);
  Type(M, u"!");
  EXPECT_EQ(M->GetLine(1).size(), Long.size() + 1);
  EXPECT_EQ(M->CaretPos(), (P{1, 1'000'001}));
  // The caret is scrolled into view and only the characters around it are drawn.
  EXPECT_TRUE(M->CaretShown());
  Canvas->Drawn.clear();
  M->PaintTo(Canvas, TpxRect{0, 0, 200, 100}, nullptr);
  for (const auto& D : Canvas->Drawn) EXPECT_LT(D.Text.size(), 100u);
  Key(M, VkHomeKey);
  M->UpdateCaretPos(true);
  EXPECT_FLOAT_EQ(M->HorzScrollOffset(), 0);
  // Wrapped, it becomes lines of as many characters as fit.
  M->SetWordWrap(true);
  EXPECT_EQ(M->LinesCount(), 2 + (1'000'001 + 24) / 25);  // 25 a line beside the vertical bar
}

}  // namespace
