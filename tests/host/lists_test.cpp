/*
 * Tests the untyped pointer list TList and the string list TStringList through their public calls:
 * ordering edits, bounds errors that name the bad index, capacity growth, line and comma text
 * parsing, name=value pairs, sorting and duplicates, change events, owned objects, Assign and
 * UTF-8 streams and files. The helpers Entries and Lines copy a list into a vector in index order
 * so a whole list compares in one check, and ExpectListError checks the exact text of an
 * EListError. Each test builds its own lists, and every heap list made with Create is released
 * with Free.
 */
#include "host/lists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/streams.h"

namespace {

// ---------------------------------------------------------------------------------------------
// TList

int A, B, C, D;

// Reads every entry through Get in index order, so the vector mirrors the list exactly, nil
// entries included.
std::vector<void*> Entries(const TList& L) {
  std::vector<void*> R;
  for (int I = 0; I < L.Count(); ++I) R.push_back(L.Get(I));
  return R;
}

// Records a failure and returns if F raises nothing; any other exception type escapes and fails
// the test. The message must match exactly, including the index in parentheses.
void ExpectListError(const std::function<void()>& F, const std::string& Message) {
  try {
    F();
    ADD_FAILURE() << "no EListError, expected " << Message;
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), Message);
  }
}

TEST(List, EditsKeepOrder) {
  TList* L = Create<TList>();
  EXPECT_EQ(L->Add(&A), 0);
  EXPECT_EQ(L->Add(&B), 1);
  // Inserting at index Count is allowed and appends, so Insert(3, &D) on three entries adds D at
  // the end.
  L->Insert(0, &C);  // C A B
  L->Insert(3, &D);  // C A B D
  EXPECT_EQ(Entries(*L), (std::vector<void*>{&C, &A, &B, &D}));
  EXPECT_EQ(L->First(), &C);
  EXPECT_EQ(L->Last(), &D);

  // Exchange swaps two slots; Move takes the entry out of slot 0 and reinserts it at slot 2, so D
  // A B C becomes A B D C.
  L->Exchange(0, 3);  // D A B C
  L->Move(0, 2);      // A B D C
  EXPECT_EQ(Entries(*L), (std::vector<void*>{&A, &B, &D, &C}));
  L->Move(3, 0);  // C A B D
  EXPECT_EQ(Entries(*L), (std::vector<void*>{&C, &A, &B, &D}));

  // Remove returns the index B had in C A B D, and -1 once B is gone; Extract returns the pointer
  // itself, or nullptr when absent.
  EXPECT_EQ(L->Remove(&B), 2);
  EXPECT_EQ(L->Remove(&B), -1);
  EXPECT_EQ(L->Extract(&C), &C);
  EXPECT_EQ(L->Extract(&C), nullptr);
  // After the removals the list is A D; deleting index 1 leaves A, which Put then overwrites with
  // B.
  L->Delete(1);
  L->Put(0, &B);
  EXPECT_EQ(Entries(*L), (std::vector<void*>{&B}));
  EXPECT_EQ(L->IndexOf(&B), 0);
  EXPECT_EQ(L->IndexOf(&A), -1);

  // Clear releases the storage too, so the capacity drops to 0 along with the count.
  L->Clear();
  EXPECT_EQ(L->Count(), 0);
  EXPECT_EQ(L->Capacity(), 0);
  Free(L);
}

// Every call in Cases must raise and leave the list unchanged, which the check after the loop
// confirms.
TEST(List, BadIndexesRaiseWithTheIndex) {
  TList L;
  L.Add(&A);
  L.Add(&B);
  struct Case {
    std::function<void()> Call;
    std::string Message;
  } Cases[] = {
      {[&] { L.Get(2); }, "List index out of bounds (2)"},
      {[&] { L.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { L.Put(5, &A); }, "List index out of bounds (5)"},
      {[&] { L.Delete(2); }, "List index out of bounds (2)"},
      {[&] { L.Insert(3, &A); }, "List index out of bounds (3)"},
      {[&] { L.Exchange(0, 2); }, "List index out of bounds (2)"},
      {[&] { L.Move(0, 2); }, "List index out of bounds (2)"},
      {[&] { L.SetCapacity(1); }, "List capacity out of bounds (1)"},
      {[&] { L.SetCount(-1); }, "List count out of bounds (-1)"},
  };
  for (const Case& K : Cases) ExpectListError(K.Call, K.Message);
  EXPECT_EQ(Entries(L), (std::vector<void*>{&A, &B}));
  TList Empty;
  // An empty list reports index 0 for First and -1, that is Count - 1, for Last.
  ExpectListError([&] { Empty.First(); }, "List index out of bounds (0)");
  ExpectListError([&] { Empty.Last(); }, "List index out of bounds (-1)");
}

TEST(List, CapacityGrowsInStepsAndCountPadsWithNil) {
  TList L;
  std::vector<int> Seen;
  for (int I = 0; I < 100; ++I) {
    // Capacity is recorded each time the list is full, so Seen holds the growth points: steps of 4
    // up to 12, steps of 16 up to 76, then 19 to reach 95.
    if (L.Count() == L.Capacity()) Seen.push_back(L.Capacity());
    L.Add(&A);
  }
  EXPECT_EQ(Seen, (std::vector<int>{0, 4, 8, 12, 28, 44, 60, 76, 95}));

  TList M;
  M.Add(&A);
  // Growing the count pads with nil entries after the existing ones.
  M.SetCount(3);
  EXPECT_EQ(Entries(M), (std::vector<void*>{&A, nullptr, nullptr}));
  M.Put(2, &B);
  // Shrinking to 1 drops B from slot 2.
  M.SetCount(1);
  M.SetCount(3);  // entries dropped by shrinking come back as nil
  EXPECT_EQ(Entries(M), (std::vector<void*>{&A, nullptr, nullptr}));
}

TEST(List, PackDropsNilsAndSortOrdersByCompare) {
  TList L;
  for (void* P : {static_cast<void*>(nullptr), static_cast<void*>(&A), static_cast<void*>(nullptr),
                  static_cast<void*>(&B), static_cast<void*>(nullptr)})
    L.Add(P);
  // Pack removes every nil entry and keeps the rest in their order.
  L.Pack();
  EXPECT_EQ(Entries(L), (std::vector<void*>{&A, &B}));

  int Values[] = {5, 3, 9, 1, 3, 7, 0, 8};
  TList S;
  for (int& V : Values) S.Add(&V);
  // The compare returns the difference of the ints, so it is negative, zero or positive; both 3s
  // stay in the result.
  S.Sort([](void* X, void* Y) { return *static_cast<int*>(X) - *static_cast<int*>(Y); });
  std::vector<int> Sorted;
  for (int I = 0; I < S.Count(); ++I) Sorted.push_back(*static_cast<int*>(S.Get(I)));
  EXPECT_EQ(Sorted, (std::vector<int>{0, 1, 3, 3, 5, 7, 8, 9}));

  // A compare that is no order at all gives some order, never a read outside the list.
  S.Sort([](void*, void*) { return -1; });
  S.Sort([](void*, void*) { return 1; });
  // The order is unspecified here, so only the count is checked.
  EXPECT_EQ(S.Count(), 8);
}

// ---------------------------------------------------------------------------------------------
// TStringList

std::vector<std::string> Lines(const TStrings& L) {
  // Takes the TStrings base, so it serves any string list.
  std::vector<std::string> R;
  for (int I = 0; I < L.Count(); ++I) R.push_back(L.Get(I));
  return R;
}

using V = std::vector<std::string>;

// Returns a heap list the caller must release with Free.
TStringList* ListOf(std::initializer_list<const char*> Items) {
  TStringList* L = Create<TStringList>();
  for (const char* S : Items) L->Add(S);
  return L;
}

// Counts its destruction.
class TTracked : public TObject {
  DECLARE_CLASS(TTracked, TObject)
 public:
  explicit TTracked(int& Freed) : FFreed(Freed) {}
  ~TTracked() override { ++FFreed; }

 private:
  int& FFreed;
};

// LF, CRLF and a lone CR all end a line; "a\r\r\nb" gives an empty line because the lone CR ends
// "a" before the CRLF. A final break adds no empty line, and multibyte bytes pass through
// unchanged.
TEST(StringList, TextReadsEveryLineBreakAndWritesLf) {
  struct Case {
    const char* Text;
    V Expected;
  } Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {"\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC", {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}},
  };
  for (const Case& K : Cases) {
    TStringList L;
    L.SetText(K.Text);
    EXPECT_EQ(Lines(L), K.Expected) << K.Text;
    // Every line ends in LF, so the text reads back to the same lines.
    TStringList Back;
    // Reading the written text back must give the same lines, which proves each line ends in a
    // break the reader accepts.
    Back.SetText(L.Text());
    EXPECT_EQ(Lines(Back), K.Expected) << K.Text;
  }
  TStringList L;
  L.SetText("a\r\n\r\nb");
  // Text puts an LF after every line, the last included, and the CRLF input comes out as LF.
  EXPECT_EQ(L.Text(), "a\n\nb\n");
}

// A lone empty item is written as two quotes, which reads back as one empty item rather than none,
// while empty items among others are written empty. Items with blanks, commas or quotes are
// quoted, and inner quotes are doubled.
TEST(StringList, CommaTextQuotesWhatNeedsItAndReadsBack) {
  struct Case {
    V Items;
    const char* Comma;
  } Cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c,d", "say \"hi\""}, "\"a b\",\"c,d\",\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
  };
  for (const Case& K : Cases) {
    TStringList L;
    for (const std::string& S : K.Items) L.Add(S);
    EXPECT_EQ(L.CommaText(), K.Comma);
    TStringList Back;
    Back.SetCommaText(K.Comma);
    EXPECT_EQ(Lines(Back), K.Items) << K.Comma;
  }
  // Unquoted blanks separate too; blanks around items are skipped; an open quote runs to the end.
  TStringList L;
  // "one two" splits at the blank; the quoted "three, four" ends at its closing quote, so the
  // "five" that follows is a separate item; "\"open" has no closing quote and keeps the rest.
  L.SetCommaText("  one two , \"three, four\"five,\"open");
  EXPECT_EQ(Lines(L), (V{"one", "two", "three, four", "five", "open"}));
}

TEST(StringList, NamesAndValues) {
  TStringList* L = ListOf({"Width=10", "plain", "=empty name", "Height=20=x"});
  // Names gives the text before the first "=", or "" when there is none; ValueFromIndex gives
  // everything after the first "=", so "Height=20=x" yields "20=x". Values matches names
  // case-insensitively.
  EXPECT_EQ(L->Names(0), "Width");
  EXPECT_EQ(L->Names(1), "");
  EXPECT_EQ(L->ValueFromIndex(3), "20=x");
  EXPECT_EQ(L->Values("WIDTH"), "10");
  EXPECT_EQ(L->Values("plain"), "");  // a string without "=" is no pair
  EXPECT_EQ(L->IndexOfName("plain"), -1);
  // "=empty name" has an empty name, so an empty lookup finds it at index 2.
  EXPECT_EQ(L->IndexOfName(""), 2);

  // SetValues rewrites the whole entry with the name as passed, so "Width" becomes "width". An
  // unknown name is appended, and an empty value deletes the pair.
  L->SetValues("width", "11");
  EXPECT_EQ(L->Get(0), "width=11");
  L->SetValues("Depth", "3");
  EXPECT_EQ(L->Get(4), "Depth=3");
  L->SetValues("Height", "");
  EXPECT_EQ(Lines(*L), (V{"width=11", "plain", "=empty name", "Depth=3"}));
  Free(L);
}

TEST(StringList, UnsortedKeepsInsertionOrderDuplicatesAndObjects) {
  // The class registry's use: every registration inserts its pair at the front.
  TStringList* L = Create<TStringList>();
  TObject X, Y, Z;
  // Each insert goes to the front, so the last registered "Shapes" (with Z) comes first; an
  // unsorted list keeps both duplicates.
  L->InsertObject(0, "Layout", &X);
  L->InsertObject(0, "Shapes", &Y);
  L->InsertObject(0, "Shapes", &Z);
  EXPECT_EQ(Lines(*L), (V{"Shapes", "Shapes", "Layout"}));
  EXPECT_EQ(L->GetObject(0), &Z);
  EXPECT_EQ(L->Objects(1), &Y);
  // IndexOf ignores case and returns the first match.
  EXPECT_EQ(L->IndexOf("SHAPES"), 0);
  EXPECT_EQ(L->IndexOfObject(&X), 2);
  EXPECT_EQ(L->IndexOfObject(nullptr), -1);

  // Put replaces only the string of entry 2.
  L->Put(2, "Layouts");
  EXPECT_EQ(L->GetObject(2), &X);  // the object stays with its entry
  // Z's entry loses its object, then Move brings "Layouts" and X to the front.
  L->PutObject(0, nullptr);
  L->Move(2, 0);
  EXPECT_EQ(Lines(*L), (V{"Layouts", "Shapes", "Shapes"}));
  EXPECT_EQ(L->GetObject(0), &X);
  // Exchange swaps the objects along with the strings.
  L->Exchange(0, 2);
  EXPECT_EQ(L->GetObject(2), &X);
  L->Delete(1);
  EXPECT_EQ(Lines(*L), (V{"Shapes", "Layouts"}));
  Free(L);
}

TEST(StringList, BadIndexesAndSortedEditsRaise) {
  TStringList* L = ListOf({"a", "b"});
  struct Case {
    std::function<void()> Call;
    std::string Message;
  } Unsorted[] = {
      {[&] { L->Get(2); }, "List index out of bounds (2)"},
      {[&] { L->GetObject(-1); }, "List index out of bounds (-1)"},
      {[&] { L->Put(2, "x"); }, "List index out of bounds (2)"},
      {[&] { L->PutObject(7, nullptr); }, "List index out of bounds (7)"},
      {[&] { L->Insert(3, "x"); }, "List index out of bounds (3)"},
      {[&] { L->Delete(-1); }, "List index out of bounds (-1)"},
      {[&] { L->Exchange(0, 2); }, "List index out of bounds (2)"},
      {[&] { L->Move(2, 0); }, "List index out of bounds (2)"},
      {[&] { L->Names(2); }, "List index out of bounds (2)"},
      {[&] { L->SetCapacity(1); }, "List capacity out of bounds (1)"},
  };
  for (const Case& K : Unsorted) ExpectListError(K.Call, K.Message);

  // Once sorted, the position-setting edits are refused because they could break the order, and
  // the list is left as it was.
  L->SetSorted(true);
  const std::string SortedError = "Operation not allowed on sorted list";
  std::function<void()> Refused[] = {
      [&] { L->Insert(0, "x"); }, [&] { L->InsertObject(0, "x", nullptr); },
      [&] { L->Exchange(0, 1); }, [&] { L->Move(0, 1); },
      [&] { L->Put(0, "x"); },
  };
  for (auto& F : Refused) ExpectListError(F, SortedError);
  EXPECT_EQ(Lines(*L), (V{"a", "b"}));
  Free(L);
}

TEST(StringList, SortedListFindsAndHandlesDuplicates) {
  struct Case {
    TDuplicates Dup;
    V Added;
    V Expected;
    std::vector<int> Indexes;  // what each Add returned
  } Cases[] = {
      {dupIgnore, {"b", "a", "B", "c"}, {"a", "b", "c"}, {0, 0, 1, 2}},
      {dupAccept, {"b", "a", "B", "b"}, {"a", "b", "b", "B"}, {0, 0, 1, 1}},
  };
  for (const Case& K : Cases) {
    TStringList L;
    L.SetSorted(true);
    L.SetDuplicates(K.Dup);
    std::vector<int> Indexes;
    for (const std::string& S : K.Added) Indexes.push_back(L.Add(S));
    std::vector<std::string> Got = Lines(L);
    ASSERT_EQ(Got.size(), K.Expected.size());
    for (size_t I = 0; I < Got.size(); ++I) EXPECT_TRUE(SameText(Got[I], K.Expected[I]));
    if (K.Dup == dupIgnore) {
      EXPECT_EQ(Got, K.Expected);
      EXPECT_EQ(Indexes, K.Indexes);
    }
  }

  TStringList L;
  L.SetSorted(true);
  L.SetDuplicates(dupError);
  L.Add("x");
  // "X" matches "x" without case, so dupError raises.
  ExpectListError([&] { L.Add("X"); }, "String list does not allow duplicates");
  int Index = -1;
  EXPECT_TRUE(L.Find("x", Index));
  EXPECT_EQ(Index, 0);
  // A failed Find still sets Index, to where "y" would be inserted, here 1 after "x".
  EXPECT_FALSE(L.Find("y", Index));
  EXPECT_EQ(Index, 1);  // the insertion point
  EXPECT_EQ(L.IndexOf("X"), 0);
  EXPECT_EQ(L.IndexOf("w"), -1);
}

TEST(StringList, CaseFoldsOnlyAsciiAndSwitchingItSortsAgain) {
  // The default comparison folds only ASCII letters, so the two-byte É and é stay different.
  TStringList* L = ListOf({"b", "B", "a", "\xC3\xA9", "\xC3\x89"});  // é, É
  EXPECT_EQ(L->IndexOf("A"), 2);
  EXPECT_EQ(L->IndexOf("\xC3\x89"), 4);  // É is not é
  L->SetCaseSensitive(true);
  EXPECT_EQ(L->IndexOf("A"), -1);
  // Case-sensitive sorting is byte order: uppercase before lowercase, and É (C3 89) before é (C3
  // A9).
  L->SetSorted(true);
  EXPECT_EQ(Lines(*L), (V{"B", "a", "b", "\xC3\x89", "\xC3\xA9"}));
  // Switching case sensitivity on a sorted list sorts it again; with folding, a and A tie, so only
  // the folded order is checked.
  L->SetCaseSensitive(false);
  std::vector<std::string> Folded = Lines(*L);
  EXPECT_TRUE(SameText(Folded[0], "a"));
  EXPECT_TRUE(SameText(Folded[2], "b"));
  EXPECT_EQ(L->IndexOf("A"), 0);
  Free(L);
}

TEST(StringList, SortAndCustomSort) {
  TStringList* L = ListOf({"pear", "Apple", "fig", "apple", "Banana"});
  // Sort ignores case, so the two apples may come in either order, ahead of Banana, fig and pear.
  L->Sort();
  std::vector<std::string> S = Lines(*L);
  EXPECT_TRUE(SameText(S[0], "apple") && SameText(S[1], "apple"));
  EXPECT_EQ((V{S[2], S[3], S[4]}), (V{"Banana", "fig", "pear"}));
  // The compare receives the list and two indexes; ordering by length gives fig (3), pear (4), the
  // two apples (5) and Banana (6).
  L->CustomSort([](TStringList* List, int I, int J) {
    return static_cast<int>(List->Get(I).size()) - static_cast<int>(List->Get(J).size());
  });
  EXPECT_EQ(L->Get(0), "fig");
  EXPECT_EQ(L->Get(4), "Banana");
  Free(L);
}

TEST(StringList, ChangeEventsPairPerChangeAndOncePerUpdate) {
  TStringList* L = Create<TStringList>();
  std::string Log;
  // OnChanging fires before a change and OnChange after it, so each change logs one "<>".
  L->OnChanging = [&](TObject* Sender) {
    EXPECT_EQ(Sender, L);
    Log += '<';
  };
  L->OnChange = [&](TObject*) { Log += '>'; };

  struct Case {
    const char* Name;
    std::function<void()> Do;
    const char* Expected;
  } Cases[] = {
      {"Add", [&] { L->Add("a"); }, "<>"},
      {"Put", [&] { L->Put(0, "b"); }, "<>"},
      {"Delete", [&] { L->Delete(0); }, "<>"},
      {"Clear of an empty list", [&] { L->Clear(); }, ""},
      {"Text", [&] { L->SetText("x\ny\nz"); }, "<>"},
      {"CommaText", [&] { L->SetCommaText("x,y"); }, "<>"},
      {"nested updates",
       [&] {
         // Nested updates fire a single pair, at the outermost EndUpdate; an EndUpdate with no
         // update open fires nothing.
         L->BeginUpdate();
         L->BeginUpdate();
         L->Add("1");
         L->EndUpdate();
         L->Add("2");
         L->EndUpdate();
       },
       "<>"},
      {"unmatched EndUpdate", [&] { L->EndUpdate(); }, ""},
  };
  for (const Case& K : Cases) {
    Log.clear();
    K.Do();
    EXPECT_EQ(Log, K.Expected) << K.Name;
  }

  TStringList* Other = ListOf({"p", "q", "r"});
  Log.clear();
  // Assign fires one pair for the whole copy and leaves no update open.
  L->Assign(Other);
  EXPECT_EQ(Log, "<>");
  EXPECT_EQ(Lines(*L), (V{"p", "q", "r"}));
  EXPECT_EQ(L->UpdateCount(), 0);
  Free(Other);

  Log.clear();
  Free(L);  // destruction fires nothing
  EXPECT_EQ(Log, "");
}

TEST(StringList, UpdateEndsWhenTheWorkRaises) {
  // Src holds "a" twice, so Assign raises on the second under dupError; the update still ends,
  // with the count back at 0 and OnChange fired once.
  TStringList* Src = ListOf({"a", "a"});
  TStringList* L = Create<TStringList>();
  L->SetSorted(true);
  L->SetDuplicates(dupError);
  int Changes = 0;
  L->OnChange = [&](TObject*) { ++Changes; };
  EXPECT_THROW(L->Assign(Src), EListError);
  EXPECT_EQ(L->UpdateCount(), 0);
  EXPECT_EQ(Changes, 1);
  Free(Src);
  Free(L);
}

TEST(StringList, OwnedObjectsAreFreedOnDeleteClearAndDestruction) {
  int Freed = 0;
  TStringList* L = Create<TStringList>();
  L->SetOwnsObjects(true);
  // An owning list frees each object it drops. Delete frees one, Clear frees the other three (the
  // nil object of "e" adds nothing), and freeing the list frees "f", for 5 in all.
  for (const char* S : {"a", "b", "c", "d"}) L->AddObject(S, Create<TTracked>(Freed));
  L->Move(0, 3);  // moving keeps the object
  EXPECT_EQ(Freed, 0);
  L->Delete(0);
  EXPECT_EQ(Freed, 1);
  L->AddObject("e", nullptr);
  L->Clear();
  EXPECT_EQ(Freed, 4);
  L->AddObject("f", Create<TTracked>(Freed));
  Free(L);
  EXPECT_EQ(Freed, 5);

  // A list that does not own its objects leaves them alone.
  TTracked* T = Create<TTracked>(Freed);
  TStringList* M = Create<TStringList>();
  M->AddObject("t", T);
  Free(M);
  EXPECT_EQ(Freed, 5);
  Free(T);
}

TEST(StringList, AssignCopiesStringsAndObjectsOrRefuses) {
  TObject X;
  TStringList* Src = ListOf({"a", "b"});
  Src->PutObject(1, &X);
  TStringList* L = ListOf({"old"});
  L->Assign(Src);
  EXPECT_EQ(Lines(*L), (V{"a", "b"}));
  EXPECT_EQ(L->GetObject(1), &X);
  EXPECT_TRUE(L->Equals(Src));
  // Assigning a list to itself keeps its entries.
  L->Assign(L);  // copying onto itself keeps the list
  EXPECT_EQ(Lines(*L), (V{"a", "b"}));
  // Adding a list to itself appends its two original entries once.
  L->AddStrings(L);
  EXPECT_EQ(Lines(*L), (V{"a", "b", "a", "b"}));
  EXPECT_FALSE(L->Equals(Src));

  // A TPersistent is not a string list, so Assign raises EConvertError naming both classes.
  TPersistent* P = Create<TPersistent>();
  try {
    L->Assign(P);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TPersistent to a TStringList");
  }
  Free(P);
  Free(Src);
  Free(L);
}

TEST(StringList, StreamsAndFilesAreUtf8) {
  TStringList L;
  L.SetText("\xC3\xA9t\xC3\xA9\nline two");
  TMemoryStream M;
  M.WriteBuffer("xy", 2);
  // Saving writes at the stream's position, after "xy", with no byte order mark and an LF after
  // each line.
  L.SaveToStream(M);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(M.Memory()), static_cast<size_t>(M.Size())),
            "xy\xC3\xA9t\xC3\xA9\nline two\n");

  // Loading starts at the stream's position and skips a UTF-8 mark.
  struct Case {
    std::string Bytes;
    V Expected;
  } Cases[] = {
      {"\xEF\xBB\xBFone\r\ntwo", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"", {}},
  };
  // Each case loads from position 4, past "skip"; loading replaces the earlier "previous" entry,
  // and an empty stream gives an empty list.
  for (const Case& K : Cases) {
    TMemoryStream S;
    S.WriteBuffer("skip", 4);
    S.WriteBuffer(K.Bytes.data(), static_cast<int64_t>(K.Bytes.size()));
    S.SetPosition(4);
    TStringList R;
    R.Add("previous");
    R.LoadFromStream(S);
    EXPECT_EQ(Lines(R), K.Expected);
  }

  char Dir[] = "/tmp/pictavo_lists_XXXXXX";
  // mkdtemp replaces the X characters and creates a directory that no other run uses.
  ASSERT_NE(mkdtemp(Dir), nullptr);
  std::string File = std::string(Dir) + "/lines.txt";
  L.SaveToFile(File);
  TStringList R;
  R.LoadFromFile(File);
  EXPECT_EQ(Lines(R), Lines(L));
  // A failed open raises EFOpenError and leaves the loaded lines as they were.
  EXPECT_THROW(R.LoadFromFile(std::string(Dir) + "/missing.txt"), EFOpenError);
  EXPECT_EQ(Lines(R), Lines(L));
  // The file must go first, since rmdir removes only an empty directory.
  std::remove(File.c_str());
  rmdir(Dir);
}

}  // namespace
