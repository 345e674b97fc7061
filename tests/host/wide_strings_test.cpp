/*
 * Tests a UTF-16 string list and its abstract base: text splitting and joining, saving and loading
 * with a byte-order mark, ASCII-only case folding, change events, index checks, capacity growth,
 * sorting and duplicates, and assignment to and from narrow string lists. The helpers turn lists
 * and streams into plain vectors so each expectation compares a whole value. TEventLog hooks a
 * list's two change handlers, and each test takes the record after every step. Lists made with
 * Create are freed with Free by the test; stack and TOwned lists free themselves.
 */
#include "host/basic_strings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/lists.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "tests/scope_guards.h"

namespace {

using W = std::vector<std::u16string>;
using Bytes = std::vector<uint8_t>;

// Reads through Get in index order, so one comparison checks both count and content; it works on
// any descendant, TViewLines included.
W Lines(const TpxWideStrings& L) {
  W R;
  for (int I = 0; I < L.GetCount(); ++I) R.push_back(L.Get(I));
  return R;
}

// The caller owns the returned list and must Free it or wrap it in TOwned.
TpxWideStringList* ListOf(std::initializer_list<const char16_t*> Items) {
  TpxWideStringList* L = Create<TpxWideStringList>();
  for (const char16_t* S : Items) L->Add(S);
  return L;
}

// Copies the whole stream from its start, whatever its Position.
Bytes Contents(TMemoryStream& M) { return Bytes(M.Memory(), M.Memory() + M.Size()); }

// Records the change events of a list as "<" (changing) and ">" (changed).
struct TEventLog {
  std::string Log;
  // Replaces any handlers the list had; the lambdas capture this, so the log must outlive every
  // change made to the list.
  explicit TEventLog(TpxWideStringList* L) {
    L->OnChanging = [this, L](TObject* Sender) {
      EXPECT_EQ(Sender, L);
      Log += '<';
    };
    L->OnChange = [this](TObject*) { Log += '>'; };
  }
  // Returns the record and empties it, so each case sees only its own events.
  std::string Take() {
    std::string R = Log;
    Log.clear();
    return R;
  }
};

// A list that keeps its strings elsewhere and gives only the five basic operations, as a view over
// another object's text does; everything else must work through them.
class TViewLines : public TpxWideStrings {
  DECLARE_CLASS(TViewLines, TpxWideStrings)
 public:
  W Store;
  // Out of range gives an empty string rather than throwing, as the list's own Get does.
  std::u16string Get(int Index) const override {
    return Index >= 0 && Index < GetCount() ? Store[static_cast<size_t>(Index)] : std::u16string();
  }
  int GetCount() const override { return static_cast<int>(Store.size()); }
  // Index equal to the count appends; any other out-of-range index is ignored.
  void Insert(int Index, const std::u16string& S) override {
    if (Index >= 0 && Index <= GetCount()) Store.insert(Store.begin() + Index, S);
  }
  void Delete(int Index) override {
    if (Index >= 0 && Index < GetCount()) Store.erase(Store.begin() + Index);
  }
  void Clear() override { Store.clear(); }
};

// A string added first shows that SetTextStr replaces the contents. In "x\r\r\ny" the lone CR ends
// "x" and CR LF ends an empty line. A final line end adds no empty string.
TEST(WideStrings, TextSplitsAtTheSevenLineEnds) {
  struct Case {
    std::u16string Text;
    W Expected;
  } Cases[] = {
      {u"", {}},
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"x\u2028y", {u"x", u"y"}},
      {u"x\u2029y", {u"x", u"y"}},
      {u"x\ry", {u"x", u"y"}},
      {u"x\r\r\ny", {u"x", u"", u"y"}},
      {u"x\n\ry", {u"x", u"", u"y"}},
      {u"x\vy\fz", {u"x", u"y", u"z"}},
      {u"x\n", {u"x"}},
      {u"\n", {u""}},
      {std::u16string(u"a\0b", 3), {u"a"}},          // U+0000 ends the text
      {u"x\u0085y\u00A0z", {u"x\u0085y\u00A0z"}},  // other separators are content
  };
  for (const Case& K : Cases) {
    TpxWideStringList L;
    L.Add(u"previous");
    L.SetTextStr(K.Text);
    EXPECT_EQ(Lines(L), K.Expected);
  }
  TpxWideStringList L;
  L.SetText(u"p\r\nq");
  EXPECT_EQ(Lines(L), (W{u"p", u"q"}));
  // A null text clears the list.
  L.SetText(nullptr);
  EXPECT_EQ(L.GetCount(), 0);
}

TEST(WideStrings, TextEndsEveryStringWithCrLf) {
  struct Case {
    W Items;
    std::u16string Text;
  } Cases[] = {
      {{}, u""},
      {{u""}, u"\r\n"},
      {{u"a", u"b"}, u"a\r\nb\r\n"},
  };
  for (const Case& K : Cases) {
    TpxWideStringList L;
    for (const std::u16string& S : K.Items) L.Add(S);
    EXPECT_EQ(L.GetTextStr(), K.Text);
  }
}

TEST(WideStrings, SavesTheExactUtf16File) {
  const TOwned<TpxWideStringList> L(ListOf({u"a", u"b"}));
  TMemoryStream M;
  L->SaveToStream(M);
  // The FF FE mark, then each code unit low byte first: 'a' is 0x0061, written 61 00.
  EXPECT_EQ(Contents(M), (Bytes{0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00, 0x0D, 0x00, 0x0A, 0x00}));

  // A file on disk: non-Latin text and a surrogate pair stay as they are; loading gives the strings back.
  char Dir[] = "/tmp/pictavo_wide_XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  // Removes the directory even when a later ASSERT ends the test early.
  const TAtScopeEnd RemoveDir([&Dir] { std::filesystem::remove_all(Dir); });
  std::string File = std::string(Dir) + "/items.txt";
  L->SetTextStr(u"\u00E9\u4E2D\r\n\U0001F600\r\n\r\n");
  L->SaveToFile(File);
  // U+4E2D is written 2D 4E; U+1F600 is the pair D83D DE00, written 3D D8 00 DE; the empty last
  // string still gets its CR LF.
  EXPECT_EQ(ReadFileBytes(File), (Bytes{0xFF, 0xFE, 0xE9, 0x00, 0x2D, 0x4E, 0x0D, 0x00, 0x0A, 0x00, 0x3D, 0xD8, 0x00,
                                        0xDE, 0x0D, 0x00, 0x0A, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
  const TOwned<TpxWideStringList> Back(Create<TpxWideStringList>());
  Back->LoadFromFile(File);
  EXPECT_EQ(Lines(*Back), (W{u"\u00E9\u4E2D", u"\U0001F600", u""}));

  EXPECT_THROW(Back->LoadFromFile(std::string(Dir) + "/missing.txt"), EFOpenError);
  EXPECT_THROW(Back->SaveToFile(std::string(Dir) + "/no/such/dir.txt"), EFCreateError);
  // The failed load and save left the three loaded strings in place.
  EXPECT_EQ(Back->GetCount(), 3);
}

TEST(WideStrings, LoadingNeedsTheMarkAndNeverReadsPastTheStream) {
  struct Case {
    const char* Name;
    Bytes Data;
    W Expected;
    int64_t Consumed;
  } Cases[] = {
      {"mark only", {0xFF, 0xFE}, {}, 2},
      {"no mark", {0x61, 0x00, 0x62, 0x00}, {u"keep"}, 2},
      {"one byte", {0xFF}, {u"keep"}, 0},
      {"empty", {}, {u"keep"}, 0},
      {"odd trailing byte", {0xFF, 0xFE, 0x61, 0x00, 0x62}, {u"a"}, 4},
      {"byte-swapped mark", {0xFE, 0xFF, 0x00, 0x61, 0x00, 0x0A, 0x4E, 0x2D}, {u"a", u"\u4E2D"}, 8},
  };
  for (const Case& K : Cases) {
    TMemoryStream M;
    // Two bytes come first and the position is set past them, so Consumed counts from there.
    M.WriteBuffer("ab", 2);  // loading starts at the stream's position
    if (!K.Data.empty()) M.WriteBuffer(K.Data.data(), static_cast<int64_t>(K.Data.size()));
    M.SetPosition(2);
    TpxWideStringList* L = ListOf({u"keep"});
    TEventLog Events(L);
    L->LoadFromStream(M);
    EXPECT_EQ(Lines(*L), K.Expected) << K.Name;
    EXPECT_EQ(M.Position(), 2 + K.Consumed) << K.Name;
    // A load that leaves the list as it was fires no events; any other result fires one pair.
    EXPECT_EQ(Events.Take(), Lines(*L) == W{u"keep"} ? "" : "<>") << K.Name;
    Free(L);
  }
}

TEST(WideStrings, ComparisonsFoldOnlyAsciiLetters) {
  // Distinct characters outside ASCII stay distinct, whatever an 8-bit code page would make of them.
  TpxWideStringList* L = ListOf({u"\u00E9", u"\u00E8", u"\u00C9", u"\u4E2D", u"\u6587", u"Stra\u00DFe"});
  struct Case {
    std::u16string S;
    int Index;
  } Cases[] = {
      {u"\u00E8", 1}, {u"\u00C9", 2}, {u"\u6587", 4}, {u"STRA\u00DFE", 5}, {u"strasse", -1}, {u"?", -1},
  };
  for (const Case& K : Cases) EXPECT_EQ(L->IndexOf(K.S), K.Index);
  EXPECT_EQ(L->CompareStrings(u"abc", u"ABC"), 0);
  // "ab" equals the first two letters of "ABC" once case is ignored, so the shorter string sorts
  // first.
  EXPECT_LT(L->CompareStrings(u"ab", u"ABC"), 0);
  EXPECT_GT(L->CompareStrings(u"b", u"A"), 0);
  L->SetCaseSensitive(true);
  EXPECT_EQ(L->IndexOf(u"STRA\u00DFE"), -1);
  EXPECT_NE(L->CompareStrings(u"abc", u"ABC"), 0);
  Free(L);
}

// The name is the text before the first '='. "KEY" at index 0 has no '=' and is skipped; "=empty"
// has the empty name.
TEST(WideStrings, IndexOfNameMatchesOnlyNameValuePairs) {
  TpxWideStringList* L = ListOf({u"KEY", u"key=value", u"other=1=2", u"=empty"});
  EXPECT_EQ(L->IndexOfName(u"KEY"), 1);
  EXPECT_EQ(L->IndexOfName(u"Other"), 2);
  EXPECT_EQ(L->IndexOfName(u""), 3);
  EXPECT_EQ(L->IndexOfName(u"value"), -1);
  Free(L);
}

// The cases run in order on one list. Traced: [a], [a,a], [b,a], [a,b], [b], [], [x,y,z], [p,q,r],
// [q,r,p], then Sort gives [p,q,r]. The nested update adds and deletes "1", leaving [p,q,r] for
// the final check.
TEST(WideStrings, ChangeEventsPairPerChangeAndOncePerBulkOperation) {
  TpxWideStringList* L = Create<TpxWideStringList>();
  TEventLog Events(L);
  TpxWideStringList* Other = ListOf({u"p", u"q", u"r"});
  struct Case {
    const char* Name;
    std::function<void()> Do;
    const char* Expected;
  } Cases[] = {
      {"Add", [&] { L->Add(u"a"); }, "<>"},
      {"Add of a duplicate", [&] { L->Add(u"a"); }, "<>"},
      {"Put", [&] { L->Put(0, u"b"); }, "<>"},
      {"PutObject", [&] { L->PutObject(0, L); }, "<>"},
      {"Exchange", [&] { L->Exchange(0, 1); }, "<>"},
      {"Delete", [&] { L->Delete(0); }, "<>"},
      {"Clear", [&] { L->Clear(); }, "<>"},
      {"Clear of an empty list", [&] { L->Clear(); }, ""},
      {"SetTextStr", [&] { L->SetTextStr(u"x\r\ny\r\nz"); }, "<>"},
      {"Assign", [&] { L->Assign(Other); }, "<>"},
      {"Move", [&] { L->Move(0, 2); }, "<>"},
      {"Move to the same index", [&] { L->Move(1, 1); }, ""},
      {"Sort", [&] { L->Sort(); }, "<>"},
      {"nested update",
       [&] {
         // Events wait for the outermost EndUpdate, so the two changes inside give one pair.
         L->BeginUpdate();
         L->BeginUpdate();
         L->Add(u"1");
         L->EndUpdate();
         L->Delete(3);
         L->EndUpdate();
       },
       "<>"},
      {"unmatched EndUpdate", [&] { L->EndUpdate(); }, ""},
  };
  for (const Case& K : Cases) {
    K.Do();
    EXPECT_EQ(Events.Take(), K.Expected) << K.Name;
  }
  EXPECT_EQ(Lines(*L), (W{u"p", u"q", u"r"}));
  Free(Other);
  // Destruction calls no handler, so the log's captured list pointer is not used afterwards.
  Free(L);  // destruction fires nothing
  EXPECT_EQ(Events.Take(), "");
}

// Each call has an index out of range and must return without throwing, changing nothing and
// firing nothing.
TEST(WideStrings, FailedIndexChecksLeaveTheListAlone) {
  TpxWideStringList* L = ListOf({u"a", u"b"});
  TObject X;
  L->PutObject(1, &X);
  TEventLog Events(L);
  std::function<void()> Calls[] = {
      [&] { L->Put(2, u"x"); },     [&] { L->Put(-1, u"x"); },     [&] { L->PutObject(2, nullptr); },
      [&] { L->Delete(2); },        [&] { L->Delete(-1); },        [&] { L->Exchange(0, 2); },
      [&] { L->Exchange(-1, 1); },  [&] { L->Insert(3, u"x"); },   [&] { L->Insert(-1, u"x"); },
      [&] { L->Move(0, 2); },       [&] { L->Move(5, 0); },        [&] { L->InsertObject(3, u"x", &X); },
  };
  for (auto& F : Calls) F();
  EXPECT_EQ(Lines(*L), (W{u"a", u"b"}));
  EXPECT_EQ(L->GetObject(1), &X);
  EXPECT_EQ(L->Get(2), u"");
  EXPECT_EQ(L->Get(-1), u"");
  EXPECT_EQ(L->GetObject(2), nullptr);
  EXPECT_EQ(Events.Take(), "");
  Free(L);
}

TEST(WideStrings, CapacityGrowsInTheListSteps) {
  TpxWideStringList L;
  std::vector<int> Seen;
  for (int I = 0; I < 100; ++I) {
    // Records the capacity each time the list is full. The expected values show steps of 4 up to
    // 12, then 16 up to 76, then a quarter: 76 + 19 = 95.
    if (L.GetCount() == L.GetCapacity()) Seen.push_back(L.GetCapacity());
    L.Add(u"s");
  }
  EXPECT_EQ(Seen, (std::vector<int>{0, 4, 8, 12, 28, 44, 60, 76, 95}));
  // A capacity below the count is raised to the count; Clear releases it back to 0.
  L.SetCapacity(0);  // never below the count
  EXPECT_EQ(L.GetCapacity(), 100);
  EXPECT_EQ(L.Get(99), u"s");
  L.Clear();
  EXPECT_EQ(L.GetCapacity(), 0);
}

TEST(WideStrings, SortedListKeepsOrderAndHandlesDuplicates) {
  struct Case {
    TpxDuplicates Dup;
    int Count;  // after adding "b", "a", "B"
  } Cases[] = {{DuplicatesIgnore, 2}, {DuplicatesAccept, 3}, {DuplicatesError, 3}};  // the error hook does nothing
  for (const Case& K : Cases) {
    TpxWideStringList L;
    L.SetSorted(true);
    L.SetDuplicates(K.Dup);
    EXPECT_EQ(L.Add(u"b"), 0);
    EXPECT_EQ(L.Add(u"a"), 0);
    // "B" equals "b" when case is ignored: Ignore returns the existing index 1 without adding,
    // while Accept and Error both add it.
    int Third = L.Add(u"B");
    EXPECT_EQ(L.GetCount(), K.Count);
    EXPECT_EQ(L.Get(0), u"a");
    if (K.Dup == DuplicatesIgnore) {
      EXPECT_EQ(Third, 1);
      EXPECT_EQ(Lines(L), (W{u"a", u"b"}));
    }
    EXPECT_EQ(L.IndexOf(u"A"), 0);
    EXPECT_EQ(L.IndexOf(u"c"), -1);
    int Index = -1;
    EXPECT_FALSE(L.Find(u"ab", Index));
    // A failed Find still sets Index to the insertion point, between "a" and "b".
    EXPECT_EQ(Index, 1);
  }

  // Turning Sorted on sorts what is there; a sorted list sorts itself again when case starts to count.
  TpxWideStringList* L = ListOf({u"pear", u"Apple", u"fig", u"apple2", u"banana"});
  L->SetSorted(true);
  EXPECT_EQ(Lines(*L), (W{u"Apple", u"apple2", u"banana", u"fig", u"pear"}));
  // Case-sensitive order compares code units, so capital letters come before small ones: "Zoo"
  // lands after "Apple" and before "apple2".
  L->SetCaseSensitive(true);
  EXPECT_EQ(Lines(*L), (W{u"Apple", u"apple2", u"banana", u"fig", u"pear"}));
  L->Add(u"Zoo");
  EXPECT_EQ(L->Get(1), u"Zoo");
  EXPECT_EQ(L->IndexOf(u"zoo"), -1);
  Free(L);
}

TEST(WideStrings, SortByStringOrByObjectValue) {
  TpxWideStringList* L = ListOf({u"pear", u"Apple", u"fig", u"banana", u"apple"});
  L->Sort();
  W S = Lines(*L);
  // "Apple" and "apple" compare equal, so their relative order is not checked.
  EXPECT_EQ(L->CompareStrings(S[0], u"apple"), 0);
  EXPECT_EQ(L->CompareStrings(S[1], u"apple"), 0);
  EXPECT_EQ((W{S[2], S[3], S[4]}), (W{u"banana", u"fig", u"pear"}));

  // By object: from the largest reference to the smallest; FindObject searches that order.
  TObject Objs[4];
  TpxWideStringList* O = Create<TpxWideStringList>();
  for (int I : {1, 3, 0, 2}) O->AddObject(std::u16string(1, static_cast<char16_t>(u'0' + I)), &Objs[I]);
  O->SetSortByObject(true);
  O->Sort();
  EXPECT_EQ(Lines(*O), (W{u"3", u"2", u"1", u"0"}));
  for (int I = 0; I < 4; ++I) {
    int Index = -1;
    EXPECT_TRUE(O->FindObject(&Objs[I], Index));
    EXPECT_EQ(Index, 3 - I);
  }
  int Index = -1;
  EXPECT_FALSE(O->FindObject(nullptr, Index));
  // Null is smaller than every reference, so its insertion point is the end, 4.
  EXPECT_EQ(Index, 4);
  Free(O);
  Free(L);
}

TEST(WideStrings, MoveAndExchangeCarryTheObjects) {
  TObject X;
  TpxWideStringList* L = ListOf({u"a", u"b", u"c"});
  L->PutObject(0, &X);
  // Moving to the same index changes nothing.
  L->Move(0, 0);
  EXPECT_EQ(Lines(*L), (W{u"a", u"b", u"c"}));
  // Move takes the string out and reinserts it at the new index, and its object goes with it.
  L->Move(0, 2);
  EXPECT_EQ(Lines(*L), (W{u"b", u"c", u"a"}));
  EXPECT_EQ(L->GetObject(2), &X);
  L->Exchange(2, 0);
  EXPECT_EQ(Lines(*L), (W{u"a", u"c", u"b"}));
  EXPECT_EQ(L->GetObject(0), &X);
  Free(L);
}

TEST(WideStrings, AssignsToAndFromStringLists) {
  TObject X;
  TStringList* Narrow = Create<TStringList>();
  Narrow->AddObject("\xC3\xA9t\xC3\xA9", &X);
  Narrow->Add("plain");
  TpxWideStringList* L = ListOf({u"old"});
  // UTF-8 strings become UTF-16, and the objects come across with them.
  L->Assign(Narrow);
  EXPECT_EQ(Lines(*L), (W{u"\u00E9t\u00E9", u"plain"}));
  EXPECT_EQ(L->GetObject(0), &X);

  // The other way every string becomes UTF-8; a lone surrogate, which has no UTF-8 form, becomes U+FFFD.
  L->Add(std::u16string(1, char16_t(0xD800)));
  int NarrowChanges = 0;
  Narrow->OnChange = [&](TObject*) { ++NarrowChanges; };
  Narrow->Assign(L);
  // The whole assignment fires OnChange once, not once per string.
  EXPECT_EQ(NarrowChanges, 1);
  EXPECT_EQ(Narrow->Count(), 3);
  EXPECT_EQ(Narrow->Get(0), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Narrow->GetObject(0), &X);
  EXPECT_EQ(Narrow->Get(2), "\xEF\xBF\xBD");

  TpxWideStringList* Copy = Create<TpxWideStringList>();
  Copy->Assign(L);
  EXPECT_TRUE(Copy->Equals(L));
  EXPECT_EQ(Copy->GetObject(0), &X);
  Copy->Assign(Copy);  // onto itself: unchanged
  EXPECT_TRUE(Copy->Equals(L));
  // Adding a list to itself reads only the original three strings, giving six.
  Copy->AddWideStrings(Copy);
  EXPECT_EQ(Copy->GetCount(), 6);

  TPersistent* P = Create<TPersistent>();
  try {
    // Assigning from a type the list cannot read throws EConvertError and leaves the contents
    // unchanged.
    L->Assign(P);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TPersistent to a TpxWideStringList");
  }
  EXPECT_EQ(L->GetCount(), 3);
  Free(P);
  Free(Copy);
  Free(L);
  Free(Narrow);
}

TEST(WideStrings, StringsPropertyIsWrittenOnlyWhenItDiffers) {
  TpxWideStringList* L = Create<TpxWideStringList>();
  TpxWideStringList* Same = Create<TpxWideStringList>();
  TPersistent* Other = Create<TPersistent>();
  // With no ancestor, the strings need writing only when there are some; any ancestor that is not
  // a wide list always needs them.
  EXPECT_FALSE(L->HasStringsData(nullptr));
  EXPECT_TRUE(L->HasStringsData(Other));
  L->Add(u"a");
  Same->Add(u"a");
  EXPECT_TRUE(L->HasStringsData(nullptr));
  EXPECT_FALSE(L->HasStringsData(Same));
  Same->Put(0, u"A");  // the comparison is exact
  EXPECT_TRUE(L->HasStringsData(Same));
  Free(Other);
  Free(Same);
  Free(L);
}

// TViewLines overrides only five operations, and every other call here goes through them. Traced:
// Put gives [one,TWO,three], Move gives [TWO,three,one], Exchange gives [three,TWO,one], then Add
// puts "four" at 3.
TEST(WideStrings, ADescendantWithFiveOperationsGetsTheRest) {
  TViewLines* V = Create<TViewLines>();
  V->SetTextStr(u"one\r\ntwo\r\nthree");
  EXPECT_EQ(V->Store, (W{u"one", u"two", u"three"}));
  V->Put(1, u"TWO");
  V->Move(0, 2);
  EXPECT_EQ(V->Store, (W{u"TWO", u"three", u"one"}));
  V->Exchange(0, 1);
  EXPECT_EQ(V->Add(u"four"), 3);
  // The search ignores case, so "two" finds "TWO" at index 1.
  EXPECT_EQ(V->IndexOf(u"two"), 1);
  EXPECT_EQ(V->GetTextStr(), u"three\r\nTWO\r\none\r\nfour\r\n");

  TMemoryStream M;
  V->SaveToStream(M);
  M.SetPosition(0);
  TpxWideStringList* L = Create<TpxWideStringList>();
  L->LoadFromStream(M);
  EXPECT_EQ(Lines(*L), V->Store);
  L->Clear();
  // Assigning an empty list clears the view through its Clear.
  V->Assign(L);
  EXPECT_EQ(V->GetCount(), 0);
  Free(L);
  Free(V);
}

}  // namespace
