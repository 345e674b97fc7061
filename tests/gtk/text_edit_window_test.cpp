// The text editors in a real window: typing through XTEST and GTK's input method (dead keys, compose
// sequences, a character beyond the basic plane), Enter, copy in one editor and paste in the other
// through the X clipboard; and a screenshot of a memo with a selection.
#include <string>
#include <vector>

#include "controls2d/memo.h"
#include "controls2d/text_box.h"
#include "host/utf.h"
#include "tests/gtk/extra_keys.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

struct TEditForm : TSceneForm {
  TpxTextBox* Box = nullptr;
  TpxMemo* Memo = nullptr;

  TEditForm() : TSceneForm("editors", TRect{100, 80, 100 + 400, 80 + 260}) {
    Box = Create<TpxTextBox>(Form);
    Box->SetBounds(20, 20, 240, 24);
    Root->AddObject(Box);
    Memo = Create<TpxMemo>(Form);
    Memo->SetBounds(20, 60, 300, 160);
    Root->AddObject(Memo);
  }
  // The pointer's aim at a point of an object's own.
  TAim At(TpxVisualObject* O, float X, float Y) const {
    const TpxPoint A = O->LocalToAbsolute(TpxPoint{X, Y});
    return TAim{GTK_WIDGET(Toplevel()), Scene->ClientToScreen(TPoint{static_cast<int32_t>(A.X), static_cast<int32_t>(A.Y)})};
  }
  // Clicks an object at a point of its own, with the real pointer.
  ::testing::AssertionResult Click(TpxVisualObject* O, float X, float Y) const { return ClickAt(At(O, X, Y)); }
};

TEST(TextEditWindow, TypedTextDeadKeysComposeAndClipboard) {
  REQUIRE_DISPLAY();
  // dead_acute, Multi_key and U+1F600.
  const TExtraKeys Keys({0xFE51, 0xFF20, 0x101F600});
  ASSERT_TRUE(Keys.Bound(3));
  PumpFor(100);  // GTK reads the new map
  TEditForm F;
  F.ShowAndWait();
  ASSERT_TRUE(XDoTool("search --name '^editors$' windowfocus --sync"));
  PumpFor(50);

  ASSERT_TRUE(F.Click(F.Box, 10, 12));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->IsFocused(); }));
  ASSERT_TRUE(XDoTool("type --delay 20 'Hello wor'"));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->GetText() == u"Hello wor"; })) << Utf16ToUtf8(F.Box->GetText());
  // A dead key and then a letter; a compose sequence; a character of two UTF-16 units.
  ASSERT_TRUE(XDoTool("key --delay 30 dead_acute e Multi_key apostrophe a"));
  ASSERT_TRUE(XDoTool("type \U0001F600"));
  const std::u16string Typed = u"Hello wor\u00E9\u00E1\U0001F600";
  ASSERT_TRUE(PumpUntil([&] { return F.Box->GetText() == Typed; })) << Utf16ToUtf8(F.Box->GetText());
  ASSERT_TRUE(XDoTool("key BackSpace BackSpace"));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->GetText() == u"Hello wor\u00E9"; })) << Utf16ToUtf8(F.Box->GetText());

  // The memo: Enter makes one line break.
  ASSERT_TRUE(F.Click(F.Memo, 20, 20));
  ASSERT_TRUE(PumpUntil([&] { return F.Memo->IsFocused(); }));
  ASSERT_TRUE(XDoTool("type --delay 20 'first line'"));
  ASSERT_TRUE(XDoTool("key Return"));
  ASSERT_TRUE(XDoTool("type --delay 20 'second'"));
  ASSERT_TRUE(PumpUntil([&] { return F.Memo->GetText() == u"first line\r\nsecond"; })) << Utf16ToUtf8(F.Memo->GetText());
  EXPECT_EQ(F.Memo->LinesCount(), 2);

  // Copy both lines from the memo: the X clipboard holds them with a line feed.
  ASSERT_TRUE(XDoTool("key ctrl+Home shift+ctrl+End ctrl+c"));
  ASSERT_TRUE(PumpUntil([&] { return F.Memo->GetSelText() == F.Memo->GetText(); }));
  gchar* Clip = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(Clip, nullptr);
  EXPECT_EQ(std::string(Clip), "first line\nsecond");
  g_free(Clip);
  // Pasted into the one-line box the two lines become one.
  ASSERT_TRUE(F.Click(F.Box, 10, 12));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->IsFocused(); }));
  ASSERT_TRUE(XDoTool("key End ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->GetText() == u"Hello wor\u00E9first line second"; }))
      << Utf16ToUtf8(F.Box->GetText());
  // And back: the box's word into the memo.
  ASSERT_TRUE(XDoTool("key shift+ctrl+Left ctrl+c"));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->SelText() == u"second"; }));
  ASSERT_TRUE(F.Click(F.Memo, 290, 150));
  ASSERT_TRUE(PumpUntil([&] { return F.Memo->IsFocused() && !F.Memo->SelActive(); }));
  ASSERT_TRUE(XDoTool("key ctrl+End Return ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return F.Memo->GetText() == u"first line\r\nsecond\r\nsecond"; }))
      << Utf16ToUtf8(F.Memo->GetText());
}

// A box whose key handler raises for every key: each key counts as used, so nothing is typed, and its
// raise is shown once. A key typed once the handler is gone shows that every earlier key was handled.
TEST(TextEditWindow, ABoxWhoseKeyHandlerRaisesTypesNothingAndShowsEachRaiseOnce) {
  REQUIRE_DISPLAY();
  TEditForm F;
  F.Box->OnKeyDown = [](uint16_t& Key, char16_t& KeyChar, TShiftState) {
    if (Key != 0 || KeyChar != 0) throw EInvalidOperation("no keys");
  };
  F.ShowAndWait();
  ASSERT_TRUE(XDoTool("search --name '^editors$' windowfocus --sync"));
  PumpFor(50);
  ASSERT_TRUE(F.Click(F.Box, 10, 12));
  ASSERT_TRUE(PumpUntil([&] { return F.Box->IsFocused(); }));
  GtkHost()->Loop().ClearShownExceptions();
  ASSERT_TRUE(XDoTool("type --delay 20 'abc'"));
  ASSERT_TRUE(PumpUntil([&] { return GtkHost()->Loop().ShownExceptions().size() >= 3; }));
  F.Box->OnKeyDown = nullptr;
  ASSERT_TRUE(XDoTool("type d"));
  ASSERT_TRUE(PumpUntil([&] { return !F.Box->GetText().empty(); }));
  EXPECT_EQ(Utf16ToUtf8(F.Box->GetText()), "d");
  EXPECT_EQ(GtkHost()->Loop().ShownExceptions(), std::vector<std::string>(3, "no keys"));
}

TEST(TextEditWindow, MemoWithASelectionOnScreen) {
  REQUIRE_DISPLAY();
  TEditForm F;
  F.Memo->SetText(u"The memo shows its text,\r\na selection over lines\r\nand the caret at its end.");
  F.ShowAndWait();
  ASSERT_TRUE(XDoTool("search --name '^editors$' windowfocus --sync"));
  PumpFor(50);
  // Drag from inside the first line to inside the second.
  ASSERT_TRUE(DragThrough({F.At(F.Memo, 60, 8), F.At(F.Memo, 100, 22)}));
  ASSERT_TRUE(PumpUntil([&] { return !F.Memo->GetSelText().empty() && F.Memo->GetSelText().find(u'\n') != std::u16string::npos; }))
      << Utf16ToUtf8(F.Memo->GetSelText());
  PumpFor(100);
  // The selection colour shows over the memo's dark background where the selection is.
  const TpxPoint Sel = F.Memo->LocalToAbsolute(TpxPoint{30, 22});
  const std::vector<uint32_t> Shot = Screenshot(F.Scene->ClientToScreen(TPoint{0, 0}), 400, 260);
  const uint32_t Px = Shot[static_cast<size_t>(Sel.Y) * 400 + static_cast<size_t>(Sel.X)];
  EXPECT_GT(int(Px & 0xFF), int((Px >> 16) & 0xFF) + 40) << std::hex << Px << ": blue over the dark background";
}

}  // namespace
