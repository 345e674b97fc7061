// What the narrow and the wide string list share, run over both instances of the one template; what
// they do differently on purpose (faults, line breaks, file encoding) is expected per character type.
#include "host/basic_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/streams.h"
#include "host/sysutils.h"

namespace {

using V = std::vector<std::string>;

// ASCII test text in the list's character type, and back.
template <class C>
std::basic_string<C> Str(std::string_view A) {
  return std::basic_string<C>(A.begin(), A.end());
}
template <class C>
std::string Ascii(const std::basic_string<C>& S) {
  return std::string(S.begin(), S.end());
}
template <class C>
V Lines(const TBasicStrings<C>& L) {
  V R;
  for (int I = 0; I < L.GetCount(); ++I) R.push_back(Ascii(L.Get(I)));
  return R;
}
template <class C>
void AddAll(TBasicStrings<C>& L, const V& Items) {
  for (const std::string& S : Items) L.Add(Str<C>(S));
}

template <class C>
class BasicStrings : public ::testing::Test {
 protected:
  static constexpr bool Raises = std::is_same_v<C, char>;  // narrow faults raise, wide ones do nothing
  using Dup = typename TStringsTraits<C>::Duplicates;
};
using CharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(BasicStrings, CharTypes);

TYPED_TEST(BasicStrings, SortOrdersCodeUnitsWithAsciiLettersFolded) {
  using C = TypeParam;
  // Folded, the small letters compare as capitals (0x41..0x5A), so '_' (0x5F) comes after them all;
  // case-sensitive, it sits between the capitals and the small letters (0x61..).
  struct Case {
    bool CaseSensitive;
    V Expected;
  } Cases[] = {
      {false, {"A", "a1", "b", "z", "_"}},
      {true, {"A", "_", "a1", "b", "z"}},
  };
  for (const Case& K : Cases) {
    TBasicStringList<C> L;
    L.SetCaseSensitive(K.CaseSensitive);
    AddAll(L, {"b", "_", "A", "z", "a1"});
    L.Sort();
    EXPECT_EQ(Lines(L), K.Expected) << K.CaseSensitive;
    // A sorted list keeps the same order as it takes strings one by one.
    TBasicStringList<C> Sorted;
    Sorted.SetCaseSensitive(K.CaseSensitive);
    Sorted.SetSorted(true);
    AddAll(Sorted, {"z", "a1", "_", "b", "A"});
    EXPECT_EQ(Lines(Sorted), K.Expected) << K.CaseSensitive;
  }
}

TYPED_TEST(BasicStrings, FindGivesTheFirstMatchOrTheInsertionPoint) {
  using C = TypeParam;
  using Dup = typename TestFixture::Dup;
  TBasicStringList<C> L;
  L.SetSorted(true);
  L.SetDuplicates(Dup(1));  // accept
  AddAll(L, {"d", "b", "a", "b", "b"});
  ASSERT_EQ(Lines(L), (V{"a", "b", "b", "b", "d"}));
  struct Case {
    const char* Key;
    bool Found;
    int Index;
  } Cases[] = {
      {"b", true, 1},  // the first of the three
      {"B", true, 1},  // folded
      {"c", false, 4}, {"0", false, 0}, {"e", false, 5}, {"", false, 0},
  };
  for (const Case& K : Cases) {
    int Index = -1;
    EXPECT_EQ(L.Find(Str<C>(K.Key), Index), K.Found) << K.Key;
    EXPECT_EQ(Index, K.Index) << K.Key;
    EXPECT_EQ(L.IndexOf(Str<C>(K.Key)), K.Found ? K.Index : -1) << K.Key;
  }
}

TYPED_TEST(BasicStrings, DuplicatesInASortedList) {
  using C = TypeParam;
  using Dup = typename TestFixture::Dup;
  struct Case {
    int Mode;  // ignore, accept, error
    V Expected;
    bool Raised;
  } Cases[] = {
      {0, {"a", "b"}, false},
      {1, {"a", "b", "B"}, false},
      // A narrow list raises and keeps its strings; the wide list's fault has no effect, so it adds.
      {2, TestFixture::Raises ? V{"a", "b"} : V{"a", "b", "B"}, TestFixture::Raises},
  };
  for (const Case& K : Cases) {
    TBasicStringList<C> L;
    L.SetSorted(true);
    L.SetDuplicates(Dup(K.Mode));
    AddAll(L, {"b", "a"});
    bool Raised = false;
    try {
      L.Add(Str<C>("B"));
    } catch (const EListError&) {
      Raised = true;
    }
    EXPECT_EQ(Raised, K.Raised) << K.Mode;
    ASSERT_EQ(L.GetCount(), static_cast<int>(K.Expected.size())) << K.Mode;
    for (int I = 0; I < L.GetCount(); ++I)
      EXPECT_EQ(L.CompareStrings(L.Get(I), Str<C>(K.Expected[static_cast<size_t>(I)])), 0) << K.Mode;
  }
}

TYPED_TEST(BasicStrings, TextStreamsAndTheOtherTypeRoundTrip) {
  using C = TypeParam;
  using Other = std::conditional_t<std::is_same_v<C, char>, char16_t, char>;
  const V Items = {"", "a b", " ", "x=1", ""};
  TObject Tag;
  TBasicStringList<C> L;
  AddAll(L, Items);
  L.PutObject(2, &Tag);

  // Every line ends in the type's line break, the last one too.
  const std::string Break = Ascii(std::basic_string<C>(TStringsTraits<C>::LineBreak));
  std::string Joined;
  for (const std::string& S : Items) Joined += S + Break;
  EXPECT_EQ(Ascii(L.GetTextStr()), Joined);

  TBasicStringList<C> FromText;
  FromText.SetTextStr(L.GetTextStr());
  EXPECT_EQ(Lines(FromText), Items);

  TMemoryStream Stream;
  L.SaveToStream(Stream);
  Stream.SetPosition(0);
  TBasicStringList<C> FromStream;
  FromStream.LoadFromStream(Stream);
  EXPECT_EQ(Lines(FromStream), Items);

  // Through the other character type and back: strings and objects arrive.
  TBasicStringList<Other> Across;
  Across.Assign(&L);
  TBasicStringList<C> Back;
  Back.Assign(&Across);
  EXPECT_EQ(Lines(Back), Items);
  EXPECT_EQ(Back.GetObject(2), &Tag);
  EXPECT_TRUE(Back.Equals(&L));
}

TYPED_TEST(BasicStrings, CommaTextAndNameValuePairs) {
  using C = TypeParam;
  TBasicStringList<C> L;
  AddAll(L, {"a", "b c", "say \"hi\"", "", "k=v"});
  EXPECT_EQ(Ascii(L.CommaText()), "a,\"b c\",\"say \"\"hi\"\"\",,k=v");
  TBasicStringList<C> Back;
  Back.SetCommaText(L.CommaText());
  EXPECT_EQ(Lines(Back), Lines(L));

  EXPECT_EQ(Ascii(L.Values(Str<C>("K"))), "v");
  L.SetValues(Str<C>("k"), Str<C>("w"));
  EXPECT_EQ(Ascii(L.Get(4)), "k=w");
  L.SetValues(Str<C>("k"), {});
  EXPECT_EQ(L.IndexOfName(Str<C>("k")), -1);
  EXPECT_EQ(L.GetCount(), 4);
}

}  // namespace
