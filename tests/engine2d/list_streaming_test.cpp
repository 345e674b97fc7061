/*
 * Registers a class that owns a wide string list and a narrow string list, saves an instance as
 * component text and loads it back. The checks confirm that both lists keep their strings and
 * order, that empty lists are left out of the text, and that a list entry holding a non-string
 * value is dropped whole. Each test registers the class only for its own scope and unregisters it
 * when the scope ends.
 */
#include <gtest/gtest.h>

#include "engine2d/registry.h"
#include "host/basic_strings.h"
#include "host/lists.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// A list box-like object with a wide list of items and a narrow list of notes.
class TTestItems : public TpxObject {
  DECLARE_PUBLISHED(TTestItems, TpxObject)
 public:
  // Both lists are created here and freed in the destructor, so Items() and Notes() never return
  // null while the object lives.
  explicit TTestItems(TComponent* AOwner) : TpxObject(AOwner) {
    FItems = Create<TpxWideStringList>();
    FNotes = Create<TStringList>();
  }
  ~TTestItems() override {
    Free(FItems);
    Free(FNotes);
  }
  TpxWideStringList* Items() const { return FItems; }
  // Assign copies V's strings into the owned list and keeps no pointer to V, so FItems stays owned
  // by this object.
  void SetItems(TpxWideStringList* V) { FItems->Assign(V); }
  TStringList* Notes() const { return FNotes; }
  void SetNotes(TStringList* V) { FNotes->Assign(V); }

 private:
  TpxWideStringList* FItems;
  TStringList* FNotes;
};
void TTestItems::Publish(TPublisher<TTestItems>& c) {
  // These names become the key prefixes in the saved text, as in "Items.strings".
  c.Object("Items", &TTestItems::Items, &TTestItems::SetItems);
  c.Object("Notes", &TTestItems::Notes, &TTestItems::SetNotes);
}

TEST(ListStreaming, StringListsRoundTripThroughComponentText) {
  RegisterClasses<TTestItems>();
  // The guard unregisters the class even when an ASSERT ends the test early.
  const TAtScopeEnd Unregister([] { UnRegisterClasses<TTestItems>(); });
  const TOwned<TTestItems> O(Create<TTestItems>(nullptr));
  O->Items()->Add(u"caf\u00e9");
  O->Items()->Add(u"it's");
  O->Notes()->Add("one");
  TMemoryStream S;
  SaveObjectToText(O.get(), S);
  // The stream's bytes are copied into a string so the property keys can be searched.
  std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  // The wide list's key is spelled with "strings" and the narrow list's with "Strings"; both
  // spellings are checked as written.
  EXPECT_NE(Text.find("Items.strings = ("), std::string::npos) << Text;
  EXPECT_NE(Text.find("Notes.Strings = ("), std::string::npos) << Text;

  // Saving left the position at the end, so the stream is rewound before it is read.
  S.SetPosition(0);
  const TOwned<TTestItems> Back(As<TTestItems>(LoadObjectFromText(nullptr, S)));
  ASSERT_NE(Back, nullptr);
  ASSERT_EQ(Back->Items()->GetCount(), 2);
  // The non-ASCII character has to survive the round trip through the wide list.
  EXPECT_EQ(Back->Items()->Get(0), u"caf\u00e9");
  EXPECT_EQ(Back->Items()->Get(1), u"it's");
  ASSERT_EQ(Back->Notes()->Count(), 1);
  EXPECT_EQ(Back->Notes()->Strings(0), "one");

  // Empty lists are not written.
  const TOwned<TTestItems> Empty(Create<TTestItems>(nullptr));
  TMemoryStream E;
  SaveObjectToText(Empty.get(), E);
  // A fresh object with both lists empty writes only its header and "end".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(E.Memory()), static_cast<size_t>(E.Size())),
            "object TTestItems\nend\n");
}

// A list's strings go in once all are read: one that fails half-way is skipped whole.
TEST(ListStreaming, AListThatFailsHalfWayKeepsTheStringsItHad) {
  RegisterClasses<TTestItems>();
  const TAtScopeEnd Unregister([] { UnRegisterClasses<TTestItems>(); });
  // The second Items entry has the integer 1 between two strings, so that entry fails part-way
  // through.
  const std::string Text =
      "object TTestItems\n"
      "  Items.strings = ('a' 'b')\n"
      "  Items.strings = ('c' 1 'd')\n"
      "end\n";
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  const TOwned<TTestItems> O(As<TTestItems>(LoadObjectFromText(nullptr, S)));
  ASSERT_NE(O, nullptr);
  // Only 'a' and 'b' from the first entry remain; the 'c' read before the failure is not kept.
  ASSERT_EQ(O->Items()->GetCount(), 2);
  EXPECT_EQ(O->Items()->Get(0), u"a");
  EXPECT_EQ(O->Items()->Get(1), u"b");
}

}  // namespace
