// Combo boxes on the default style and the headless window layer: the drop-down's size, choosing with
// the mouse and the keys, the selected item drawn into the face, rebuilding, and items that go while the
// list is open.
#include "controls2d/combo_boxes.h"

#include <functional>
#include <vector>

#include "controls2d/string_lists.h"
#include "controls2d/text_control.h"
#include "engine2d/registry.h"
#include "host/streams.h"
#include "host/weak.h"
#include "tests/controls2d/popup_fixture.h"

namespace {

class ComboBoxTest : public PopupFixture {
 protected:
  // A string combo box under a root control, as forms have it.
  TpxStringComboBox* MakeCombo(std::vector<std::u16string> Lines) {
    auto* Root = Make<TpxControl>(400, 300);
    auto* C = Create<TpxStringComboBox>(nullptr);
    C->SetParent(Root);
    C->SetBounds(10, 10, 120, 23);
    ApplyStyles(C);
    for (const auto& L : Lines) C->Items()->Add(L);
    C->OnChange = [this, C](TObject* S) {
      EXPECT_EQ(S, C);
      ++Changes;
    };
    return C;
  }
  int Changes = 0;
};

TEST_F(ComboBoxTest, AnEmptyComboBoxShowsNothingAndFiresOnEveryIndexWrite) {
  auto* Plain = Make<TpxComboBox>();
  EXPECT_EQ(Plain->ItemIndex(), 0);  // the list box's initial value
  EXPECT_EQ(Plain->ListBox()->GetSelected(), nullptr);
  // A string combo box's rebuild moves an index past its (no) items onto the last one.
  TpxStringComboBox* C = MakeCombo({});
  EXPECT_EQ(C->ItemIndex(), -1);
  EXPECT_EQ(C->Popup()->Parent(), C->Parent());
  C->SetItemIndex(0);
  C->SetItemIndex(0);
  EXPECT_EQ(Changes, 2);
  // An index without an item selects nothing.
  C->Items()->Add(u"one");
  C->SetItemIndex(5);
  EXPECT_EQ(C->ListBox()->GetSelected(), nullptr);
}

TEST_F(ComboBoxTest, TheDropDownIsSizedByItemHeightOrByTheBox) {
  TpxStringComboBox* C = MakeCombo({u"a"});
  // The defaults: no list item height, so 8 x (23 - 4).
  C->DropDown();
  EXPECT_FLOAT_EQ(C->Popup()->Height(), 152);
  EXPECT_FLOAT_EQ(C->Popup()->Width(), 120);
  C->DropDown();  // a second click closes
  EXPECT_FALSE(C->Popup()->IsOpen());
  C->ListBox()->SetItemHeight(20);
  C->SetDropDownCount(5);
  C->DropDown();
  EXPECT_FLOAT_EQ(C->Popup()->Height(), 100);
  C->DropDown();
  C->ListBox()->SetItemHeight(0);
  C->SetDropDownCount(8);
  C->SetHeight(30);
  C->DropDown();
  EXPECT_FLOAT_EQ(C->Popup()->Height(), 208);
  C->DropDown();
}

TEST_F(ComboBoxTest, AReleaseOverAnItemChoosesItAndClosesTheList) {
  TpxStringComboBox* C = MakeCombo({u"Mac OS X Icon", u"Windows Icon", u"PNG Image"});
  C->MouseDown(mbLeft, {ssLeft}, 5, 5);
  ASSERT_TRUE(C->Popup()->IsOpen());
  EXPECT_EQ(C->Popup()->PopupScene()->GetFocused(), C->ListBox());
  EXPECT_EQ(Changes, 0);
  TpxComboListBox* L = C->ListBox();
  const float Y = L->GetItem(2)->Position()->Y() + L->Content()->Position()->Y() + 5;
  L->MouseDown(mbLeft, {ssLeft}, 20, Y);
  L->MouseUp(mbLeft, {}, 20, Y);
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(C->Popup()->IsOpen());
  // Released outside every item: closed without a change.
  C->DropDown();
  L->MouseUp(mbLeft, {}, 20, 500);
  EXPECT_FALSE(C->Popup()->IsOpen());
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_EQ(Changes, 1);
}

TEST_F(ComboBoxTest, ArrowsInTheOpenListMoveTheIndexWithoutTheBoxsEvent) {
  TpxStringComboBox* C = MakeCombo({u"a", u"b", u"c"});
  C->SetItemIndex(0);
  Changes = 0;
  C->DropDown();
  uint16_t Key = 40;
  char16_t Ch = 0;
  C->ListBox()->KeyDown(Key, Ch, {});
  EXPECT_EQ(C->ItemIndex(), 1);
  EXPECT_EQ(Changes, 0);
  C->Popup()->PopupScene()->WMKeyDown(27, {});  // Escape closes; the choice stays
  EXPECT_FALSE(C->Popup()->IsOpen());
  EXPECT_EQ(C->ItemIndex(), 1);
}

TEST_F(ComboBoxTest, RebuildingKeepsTheIndexInsideTheNewItemsSilently) {
  TpxStringComboBox* C = MakeCombo({u"a", u"b", u"c", u"d", u"e"});
  C->SetItemIndex(4);
  Changes = 0;
  C->Items()->SetTextStr(u"x\ny\nz");
  EXPECT_EQ(C->ListBox()->GetCount(), 3);
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_EQ(Changes, 0);
  EXPECT_FLOAT_EQ(C->ListBox()->GetItem(0)->Height(), 19);
  // A line added at the end is one more item: the others stay, and so does the index, moved as a rebuild
  // moves it when it lies past the end.
  TWeak<TpxListBoxItem> First = C->ListBox()->GetItem(0);
  C->Items()->Add(u"w");
  EXPECT_EQ(C->ListBox()->GetItem(0), First.Get());
  EXPECT_EQ(C->ListBox()->GetCount(), 4);
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_FLOAT_EQ(C->ListBox()->GetItem(3)->Position()->Y(), 57);
  C->SetItemIndex(9);
  Changes = 0;
  C->Items()->Add(u"v");
  EXPECT_EQ(C->ItemIndex(), 4);
  EXPECT_EQ(Changes, 0);
  EXPECT_NE(First.Get(), nullptr);
}

// A line put in or taken out ends as a rebuild ends: the items' texts and places, the index (kept, moved
// onto the last item when past the end, silently) and the open list, closed by a rebuild that frees its
// selected item; against a combo box that rebuilds for the same change (made inside an update of the lines).
TEST_F(ComboBoxTest, ALinePutInOrTakenOutEndsAsARebuildEnds) {
  struct TCase {
    const char* Name;
    int Selected;
    bool Open;
    std::function<void(TpxWideStrings*)> Change;
  };
  const TCase Cases[] = {
      {"first deleted, the last selected", 4, false, [](TpxWideStrings* S) { S->Delete(0); }},
      {"last deleted, the last selected", 4, false, [](TpxWideStrings* S) { S->Delete(4); }},
      {"middle deleted, past the end selected", 9, false, [](TpxWideStrings* S) { S->Delete(2); }},
      {"inserted at the front, 1 selected", 1, false, [](TpxWideStrings* S) { S->Insert(0, u"n"); }},
      {"inserted in the middle, none selected", -1, false, [](TpxWideStrings* S) { S->Insert(3, u"n"); }},
      {"another line deleted while open", 1, true, [](TpxWideStrings* S) { S->Delete(3); }},
      {"inserted at the front while open", 1, true, [](TpxWideStrings* S) { S->Insert(0, u"n"); }},
  };
  for (const TCase& C : Cases) {
    std::vector<std::u16string> Texts[2];
    std::vector<float> Places[2];
    int Index[2];
    bool Open[2];
    for (bool Rebuilt : {false, true}) {
      TpxStringComboBox* B = MakeCombo({u"a", u"b", u"c", u"d", u"e"});
      B->SetItemIndex(C.Selected);
      if (C.Open) B->DropDown();
      Changes = 0;
      if (Rebuilt) B->Items()->BeginUpdate();
      C.Change(B->Items());
      if (Rebuilt) B->Items()->EndUpdate();
      Pump();
      for (int I = 0; I < B->ListBox()->GetCount(); ++I) {
        TpxListBoxItem* It = B->ListBox()->GetItem(I);
        Texts[Rebuilt].push_back(As<TpxTextControl>(It->GetChild(It->GetChildrenCount() - 1))->GetText());
        Places[Rebuilt].push_back(It->Position()->Y());
      }
      Index[Rebuilt] = B->ItemIndex();
      Open[Rebuilt] = B->Popup()->IsOpen();
      EXPECT_EQ(Changes, 0) << C.Name;
      if (Open[Rebuilt]) B->DropDown();
    }
    EXPECT_EQ(Texts[0], Texts[1]) << C.Name;
    EXPECT_EQ(Places[0], Places[1]) << C.Name;
    EXPECT_EQ(Index[0], Index[1]) << C.Name;
    EXPECT_EQ(Open[0], Open[1]) << C.Name;
  }
}

TEST_F(ComboBoxTest, RemovingTheSelectedItemWhileOpenClosesTheListCleanly) {
  TpxStringComboBox* C = MakeCombo({u"a", u"b", u"c"});
  C->SetItemIndex(1);
  C->DropDown();
  Free(C->ListBox()->GetItem(1));
  Pump();
  EXPECT_FALSE(C->Popup()->IsOpen());
  EXPECT_EQ(C->ListBox()->GetCount(), 2);
  // All items go at once while open; then the combo box itself while open.
  C->DropDown();
  C->Items()->Clear();
  Pump();
  EXPECT_FALSE(C->Popup()->IsOpen());
  C->Items()->Add(u"again");
  C->DropDown();
  const int Forms = Screen->FormCount();
  Free(C);
  Pump();
  EXPECT_EQ(Screen->FormCount(), Forms - 1);
}

TEST_F(ComboBoxTest, TheFaceDrawsTheSelectedItemAndHudBoxesTakeTheirLooks) {
  TpxStringComboBox* C = MakeCombo({u"a", u"b"});
  C->SetItemIndex(1);
  TpxBitmap* B = Create<TpxBitmap>(200, 60);
  Scene.Canvas = B->GetCanvas();
  ASSERT_TRUE(Scene.Canvas->BeginScene());
  C->PaintTo(Scene.Canvas, TpxRect{0, 0, 120, 23}, nullptr);
  Scene.Canvas->EndScene();
  Scene.Canvas = nullptr;
  // The item keeps its own size and place in the list.
  TpxListBoxItem* Sel = C->ListBox()->GetSelected();
  EXPECT_FLOAT_EQ(Sel->Height(), 19);
  Free(B);
  auto* Hud = Make<TpxHudStringComboBox>();
  EXPECT_EQ(Hud->Resource(), "hudcomboboxstyle");
  EXPECT_EQ(Hud->ListBox()->Resource(), "hudcombolistboxstyle");
  EXPECT_NE(Hud->StyleObject(), nullptr);
  EXPECT_EQ(Make<TpxHudComboBox>()->ListBox()->Resource(), "hudcombolistboxstyle");
}

// An item drawn into the face stands there only for the paint: the looks it takes meanwhile are its
// own, not looks nested in the box's, however many items come to be drawn there first. Each brings
// three objects (the item's look, its text's holder and text): half the objects' limit in items would
// pass it.
TEST_F(ComboBoxTest, ItemsFirstStyledInTheFaceAreNotCountedInTheBoxsLook) {
  TpxStringComboBox* C = MakeCombo({});
  const int Nested = C->StyleLink().NestedObjects();
  for (int I = 0; I < StyleNestingLimits.Objects / 2; ++I) C->Items()->Add(u"line");
  TpxBitmap* B = Create<TpxBitmap>(200, 60);
  Scene.Canvas = B->GetCanvas();
  for (int I = 0; I < C->ListBox()->GetCount(); ++I) {
    C->SetItemIndex(I);
    ASSERT_TRUE(Scene.Canvas->BeginScene());
    C->PaintTo(Scene.Canvas, TpxRect{0, 0, 120, 23}, nullptr);
    Scene.Canvas->EndScene();
    ASSERT_NE(C->ListBox()->GetSelected()->StyleObject(), nullptr) << I;
  }
  Scene.Canvas = nullptr;
  Free(B);
  EXPECT_EQ(C->StyleLink().NestedObjects(), Nested);
}

TEST_F(ComboBoxTest, AStoredComboBoxWritesItsItemsAsItsOwnChildren) {
  auto* C = Make<TpxComboBox>();
  for (int I = 0; I < 2; ++I) {
    auto* It = Create<TpxListBoxItem>(nullptr);
    It->SetParent(C);
    It->SetHeight(25);
  }
  C->SetItemIndex(1);
  // The form designer looks through the list: its parts name the popup that holds it.
  EXPECT_EQ(C->ListBox()->Content()->GetParentComponent(), C->Popup());
  TMemoryStream M;
  SaveObjectToText(C, M);
  const std::string Saved(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
  EXPECT_NE(Saved.find("  object TpxListBoxItem"), std::string::npos) << Saved;
  EXPECT_EQ(Saved.find("TpxPopup"), std::string::npos) << Saved;
  TReadOnlyMemoryStream In(Saved.data(), static_cast<int64_t>(Saved.size()));
  auto* Back = As<TpxComboBox>(LoadObjectFromText(nullptr, In));
  ASSERT_NE(Back, nullptr);
  Roots.push_back(Back);
  EXPECT_EQ(Back->ListBox()->GetCount(), 2);
  EXPECT_EQ(Back->ItemIndex(), 1);
  EXPECT_FLOAT_EQ(Back->ListBox()->GetItem(1)->Height(), 25);
}

}  // namespace
