/*
 * Implements the string list base TBasicStrings and the deque-backed TBasicStringList for UTF-8
 * (char) and UTF-16 (char16_t) strings. Per-type traits raise list faults and read and write
 * stream text. The base's generic methods are built on the subclass's Get, Put, Insert, Delete and
 * object accessors, with multi-step edits wrapped in Updating. TBasicStringList stores each string
 * with an object pointer, sends OnChanging and OnChange only when no update is pending, keeps
 * sorted lists in order through binary search and quicksort, and frees the objects it owns.
 */
#include "host/basic_strings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "host/file_writer.h"
#include "host/list_streaming.h"
#include "host/lists.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "host/sysutils.h"
#include "host/utf.h"

namespace {

// What a narrow list raises for each failed check, in TListFault's order.
constexpr struct {
  const char* Text;
  bool WithValue;  // the index or capacity in parentheses
} NarrowFaults[] = {
    {"List index out of bounds", true},
    {"Operation not allowed on sorted list", false},
    {"String list does not allow duplicates", false},
    {"List capacity out of bounds", true},
};
// Fault indexes this table by the enum's value, so it needs exactly one entry per TListFault up to
// Capacity.
static_assert(std::size(NarrowFaults) == static_cast<size_t>(TListFault::Capacity) + 1);

template <class C>
auto Unit(C Ch) {
  // Treats code units as unsigned: as a signed char the UTF-8 byte 0xC3 is -61 and would count as
  // blank, but as unsigned it is 195.
  return static_cast<std::make_unsigned_t<C>>(Ch);
}

template <class C>
bool IsBlank(C Ch) {
  // Every code unit up to the space counts as blank, control characters included; a tab (9) is
  // one.
  return Unit(Ch) <= ' ';
}

// A string of one character type from one of the other: UTF-8 and UTF-16 convert.
template <class To, class From>
std::basic_string<To> Recode(const std::basic_string<From>& S) {
  if constexpr (std::is_same_v<To, From>)
    return S;
  else if constexpr (std::is_same_v<To, char16_t>)
    return Utf8ToUtf16(S);
  else
    return Utf16ToUtf8(S);
}

// Orders from the largest reference to the smallest: 1 when Item is the smaller one.
int CompareObjectValues(const TObject* Item, const TObject* Value) {
  // Orders by address, largest first: an item at a lower address than Value compares as 1 and
  // sorts after it.
  auto A = reinterpret_cast<uintptr_t>(Item), B = reinterpret_cast<uintptr_t>(Value);
  return A == B ? 0 : A < B ? 1 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the character types do differently

void TStringsTraits<char>::Fault(TListFault Kind, int Value) {
  // Both branches throw: Error throws with the value appended, so a narrow Fault never returns.
  const auto& F = NarrowFaults[static_cast<size_t>(Kind)];
  if (F.WithValue) Error(F.Text, Value);
  throw EListError(F.Text);
}

void TStringsTraits<char>::Error(const char* Message, int Value) {
  // For example "List index out of bounds (5)".
  throw EListError(std::string(Message) + " (" + IntToStr(Value) + ")");
}

bool TStringsTraits<char>::ReadText(TStream& Stream, std::string& Text) {
  // Reads from the current position to the end; when nothing is left, the text is empty.
  int64_t Left = Stream.Size() - Stream.Position();
  Text.clear();
  if (Left > 0) {
    Text.resize(static_cast<size_t>(Left));
    // Shrinks to the bytes Read actually returned, treating a negative result as none.
    Text.resize(static_cast<size_t>(std::max<int64_t>(0, Stream.Read(Text.data(), Left))));
  }
  // Drops a UTF-8 byte order mark. Always returns true, so a narrow load always replaces the list.
  if (Text.starts_with("\xEF\xBB\xBF")) Text.erase(0, 3);
  return true;
}

void TStringsTraits<char>::WriteText(TStream& Stream, const std::string& Text) {
  Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

bool TStringsTraits<char16_t>::ReadText(TStream& Stream, std::u16string& Text) {
  int64_t Left = Stream.Size() - Stream.Position();
  uint8_t Mark[2];
  // UTF-16 text needs a byte order mark; with fewer than two bytes or no mark, the load returns
  // false and the list is left as it was.
  if (Left < 2 || Stream.Read(Mark, 2) != 2) return false;
  bool Little = Mark[0] == 0xFF && Mark[1] == 0xFE;
  bool Big = Mark[0] == 0xFE && Mark[1] == 0xFF;
  if (!Little && !Big) return false;
  // An odd trailing byte is dropped: with Left = 7 there are 5 bytes after the mark, so 4 are
  // read, giving 2 units.
  std::vector<uint8_t> Bytes(static_cast<size_t>((Left - 2) / 2 * 2));
  int64_t Got = Bytes.empty() ? 0 : Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  size_t Units = static_cast<size_t>(std::max<int64_t>(Got, 0)) / 2;
  Text.assign(Units, u'\0');
  for (size_t I = 0; I < Units; ++I) {
    // With the bytes 0x41 0x00, a little-endian stream gives 'A'; a big-endian stream needs 0x00
    // 0x41 for the same unit.
    unsigned Lo = Bytes[2 * I + (Little ? 0 : 1)], Hi = Bytes[2 * I + (Little ? 1 : 0)];
    Text[I] = static_cast<char16_t>(Lo | (Hi << 8));
  }
  return true;
}

void TStringsTraits<char16_t>::WriteText(TStream& Stream, const std::u16string& Text) {
  std::vector<uint8_t> Bytes;
  Bytes.reserve(2 + 2 * Text.size());
  // Always writes little-endian with the FF FE mark, low byte first, which ReadText reads back as
  // Little.
  Bytes.push_back(0xFF);
  Bytes.push_back(0xFE);
  for (char16_t C : Text) {
    Bytes.push_back(static_cast<uint8_t>(C & 0xFF));
    Bytes.push_back(static_cast<uint8_t>(C >> 8));
  }
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// TBasicStrings

template <class C>
bool TBasicStrings<C>::ValidIndex(int Index) const {
  // An index outside 0..Count-1 goes to Fault; false comes back only when Fault returns.
  if (Index >= 0 && Index < GetCount()) return true;
  Traits::Fault(TListFault::Index, Index);
  return false;
}

template <class C>
TObject* TBasicStrings<C>::GetObject(int Index) const {
  (void)Index;
  // The base stores no objects; subclasses that do override this and PutObject.
  return nullptr;
}

template <class C>
void TBasicStrings<C>::Put(int Index, const String& S) {
  // Replaces the string by deleting and reinserting it with its old object, inside one Updating
  // bracket.
  Updating([&] {
    TObject* O = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, O);
  });
}

// Does nothing here, so on a list without object storage AddObject and InsertObject keep only the
// string.
template <class C>
void TBasicStrings<C>::PutObject(int Index, TObject* AObject) {
  (void)Index;
  (void)AObject;
}

template <class C>
int TBasicStrings<C>::Add(const String& S) {
  int Index = GetCount();
  Insert(Index, S);
  return Index;
}

template <class C>
int TBasicStrings<C>::AddObject(const String& S, TObject* AObject) {
  int Index = Add(S);
  PutObject(Index, AObject);
  return Index;
}

template <class C>
void TBasicStrings<C>::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

template <class C>
void TBasicStrings<C>::Exchange(int Index1, int Index2) {
  // Both indices are checked before anything changes.
  if (!ValidIndex(Index1) || !ValidIndex(Index2)) return;
  Updating([&] {
    // Both strings and objects are copied before the first Put replaces one of them.
    String S1 = Get(Index1), S2 = Get(Index2);
    TObject* O1 = GetObject(Index1);
    TObject* O2 = GetObject(Index2);
    // Put reinserts with the object already at that index, so PutObject afterwards sets the
    // exchanged one.
    Put(Index1, S2);
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
  });
}

template <class C>
void TBasicStrings<C>::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked first: a failure after Delete would lose the string.
  if (!ValidIndex(NewIndex) || !ValidIndex(CurIndex)) return;
  Updating([&] {
    String S = Get(CurIndex);
    TObject* O = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, S, O);
  });
}

template <class C>
int TBasicStrings<C>::CompareStrings(Arg S1, Arg S2) const {
  const std::basic_string_view<C> A = S1, B = S2;
  auto Fold = [this](C Ch) {
    auto U = Unit(Ch);
    // Without case sensitivity only ASCII a to z fold to upper case; other letters compare by code
    // unit. For example "abc" against "ABD" folds to C against D and gives -1.
    return !FCaseSensitive && U >= 'a' && U <= 'z' ? static_cast<decltype(U)>(U - 32) : U;
  };
  for (size_t I = 0, N = std::min(A.size(), B.size()); I < N; ++I) {
    auto X = Fold(A[I]), Y = Fold(B[I]);
    if (X != Y) return X < Y ? -1 : 1;
  }
  // When one string is a prefix of the other, the shorter comes first: "ab" sorts before "abc".
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

template <class C>
int TBasicStrings<C>::IndexOf(Arg S) const {
  for (int I = 0, N = GetCount(); I < N; ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

template <class C>
int TBasicStrings<C>::IndexOfName(Arg Name) const {
  for (int I = 0, N = GetCount(); I < N; ++I) {
    String S = Get(I);
    // The name is the text before the first '=', so "a=b=c" has the name "a"; a line without '='
    // never matches.
    size_t P = S.find(C('='));
    if (P != String::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

template <class C>
int TBasicStrings<C>::IndexOfObject(const TObject* AObject) const {
  for (int I = 0, N = GetCount(); I < N; ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

template <class C>
auto TBasicStrings<C>::GetTextStr() const -> String {
  // First collects the lines and their total length so the result is reserved once. Every line,
  // the last one included, is followed by Traits::LineBreak.
  int N = GetCount();
  std::vector<String> Lines;
  Lines.reserve(static_cast<size_t>(std::max(N, 0)));
  size_t Length = 0;
  for (int I = 0; I < N; ++I) {
    Lines.push_back(Get(I));
    Length += Lines.back().size() + Traits::LineBreak.size();
  }
  String R;
  R.reserve(Length);
  for (const String& S : Lines) {
    R += S;
    R += Traits::LineBreak;
  }
  return R;
}

template <class C>
void TBasicStrings<C>::SetTextStr(Arg Text) {
  const std::basic_string_view<C> Value = Text;
  Updating([&] {
    Clear();
    size_t P = 0, N = Value.size();
    // A character for which Traits::EndsText holds ends the whole text, and everything after it is
    // ignored.
    while (P < N && !Traits::EndsText(Value[P])) {
      size_t Start = P;
      while (P < N && !Traits::IsLineEnd(Value[P])) ++P;
      Add(String(Value.substr(Start, P - Start)));
      // A CR LF pair counts as one break. Text that ends in a break adds no empty last line: "a\n"
      // gives one line, "a\n\nb" gives three.
      if (P < N && !Traits::EndsText(Value[P]))
        P += (Value[P] == C('\r') && P + 1 < N && Value[P + 1] == C('\n')) ? 2 : 1;
    }
  });
}

template <class C>
auto TBasicStrings<C>::CommaText() const -> String {
  int N = GetCount();
  const C Quote = C('"'), Comma = C(',');
  // A single empty string is written as two quotes so it differs from an empty list, which gives
  // an empty string.
  if (N == 1 && Get(0).empty()) return String(2, Quote);
  String R;
  for (int I = 0; I < N; ++I) {
    String S = Get(I);
    // A string holding a blank, quote or comma is quoted and its quotes are doubled: a"b becomes
    // "a""b". An empty item among others is written as nothing, so {"", "x"} gives ",x".
    if (std::any_of(S.begin(), S.end(), [&](C Ch) { return IsBlank(Ch) || Ch == Quote || Ch == Comma; })) {
      String Q(1, Quote);
      for (C Ch : S) {
        if (Ch == Quote) Q += Quote;
        Q += Ch;
      }
      S = Q + Quote;
    }
    if (I > 0) R += Comma;
    R += S;
  }
  return R;
}

template <class C>
void TBasicStrings<C>::SetCommaText(std::basic_string_view<C> Value) {
  const C Quote = C('"'), Comma = C(',');
  Updating([&] {
    // The old items go first; empty or all-blank text leaves the list empty.
    Clear();
    size_t P = 0, N = Value.size();
    auto SkipBlanks = [&] {
      while (P < N && IsBlank(Value[P])) ++P;
    };
    SkipBlanks();
    while (P < N) {
      String S;
      // Inside quotes a doubled quote gives one quote; a quote that is never closed takes the rest
      // of the text.
      if (Value[P] == Quote) {
        ++P;
        while (P < N) {
          if (Value[P] == Quote) {
            if (P + 1 < N && Value[P + 1] == Quote) {
              S += Quote;
              P += 2;
              continue;
            }
            ++P;
            break;
          }
          S += Value[P++];
        }
      } else {
        // An unquoted item ends at a blank or a comma, so "a b" gives the two items "a" and "b".
        size_t Start = P;
        while (P < N && !IsBlank(Value[P]) && Value[P] != Comma) ++P;
        S = Value.substr(Start, P - Start);
      }
      Add(S);
      SkipBlanks();
      if (P < N && Value[P] == Comma) {
        ++P;
        SkipBlanks();
        // A trailing comma adds an empty last item: "a," gives "a" and "".
        if (P == N) Add(String());
      }
    }
  });
}

template <class C>
auto TBasicStrings<C>::Names(int Index) const -> String {
  String S = Get(Index);
  size_t P = S.find(C('='));
  // A line without '=' has an empty name; ValueFromIndex likewise gives an empty value.
  return P == String::npos ? String() : S.substr(0, P);
}

template <class C>
auto TBasicStrings<C>::ValueFromIndex(int Index) const -> String {
  String S = Get(Index);
  size_t P = S.find(C('='));
  return P == String::npos ? String() : S.substr(P + 1);
}

template <class C>
auto TBasicStrings<C>::Values(Arg Name) const -> String {
  int I = IndexOfName(Name);
  return I < 0 ? String() : ValueFromIndex(I);
}

template <class C>
void TBasicStrings<C>::SetValues(Arg Name, std::basic_string_view<C> Value) {
  int I = IndexOfName(Name);
  // An empty value removes the first line with that name. Otherwise that whole line becomes
  // "Name=Value", or such a line is added when the name is absent.
  if (Value.empty()) {
    if (I >= 0) Delete(I);
    return;
  }
  String S = String(Name) + C('=') + String(Value);
  if (I < 0)
    Add(S);
  else
    Put(I, S);
}

template <class C>
template <class D>
void TBasicStrings<C>::AddFrom(TBasicStrings<D>& Source) {
  Updating([&] {
    // Counted once, so that adding a list to itself doubles it instead of running on.
    for (int I = 0, N = Source.GetCount(); I < N; ++I) AddObject(Recode<C>(Source.Get(I)), Source.GetObject(I));
  });
}

template <class C>
void TBasicStrings<C>::AddStrings(TBasicStrings<char>* Strings) {
  if (Strings) AddFrom(*Strings);
}

template <class C>
void TBasicStrings<C>::AddWideStrings(TBasicStrings<char16_t>* Strings) {
  if (Strings) AddFrom(*Strings);
}

template <class C>
bool TBasicStrings<C>::Equals(const TBasicStrings* Strings) const {
  // Compares strings exactly with !=, so case always matters here, whatever CaseSensitive says.
  if (!Strings) return false;
  int N = GetCount();
  if (N != Strings->GetCount()) return false;
  for (int I = 0; I < N; ++I)
    if (Get(I) != Strings->Get(I)) return false;
  return true;
}

template <class C>
void TBasicStrings<C>::LoadFromStream(TStream& Stream) {
  String Text;
  // When ReadText fails, the list is left unchanged.
  if (Traits::ReadText(Stream, Text)) SetTextStr(Text);
}

template <class C>
void TBasicStrings<C>::SaveToStream(TStream& Stream) const {
  Traits::WriteText(Stream, GetTextStr());
}

template <class C>
void TBasicStrings<C>::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead);
  LoadFromStream(Stream);
}

template <class C>
void TBasicStrings<C>::SaveToFile(const std::string& FileName) const {
  TMemoryStream Stream;
  SaveToStream(Stream);
  // The whole text is built in memory first, then written with WriteFileAtomically.
  WriteFileAtomically(FileName, Stream.Bytes());
}

template <class C>
void TBasicStrings<C>::Assign(TPersistent* Source) {
  // Assigning a list to itself does nothing, since Clear would also empty the source.
  if (Source == this) return;
  auto CopyFrom = [this](auto& From) {
    Updating([&] {
      Clear();
      AddFrom(From);
    });
  };
  // A list of either character type is copied, its strings recoded; any other source goes to the
  // inherited Assign.
  if (auto* S = As<TBasicStrings<char>>(Source)) return CopyFrom(*S);
  if (auto* W = As<TBasicStrings<char16_t>>(Source)) return CopyFrom(*W);
  inherited::Assign(Source);
}

template <class C>
bool TBasicStrings<C>::HasStringsData(const TPersistent* Ancestor) const {
  // Decides whether the strings are stored: without an ancestor only when the list has items,
  // against a list ancestor only when the two differ, and against any other ancestor always.
  if (!Ancestor) return GetCount() > 0;
  if (auto* A = As<TBasicStrings>(Ancestor)) return !Equals(A);
  return true;
}

template <class C>
void TBasicStrings<C>::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  DefineStringListProperty(Filer, Traits::PropertyName, this, HasStringsData(Filer->Ancestor()));
}

// ---------------------------------------------------------------------------------------------
// TBasicStringList

template <class C>
TBasicStringList<C>::~TBasicStringList() {
  // Handlers are cleared first so destruction fires no events. Items are swapped out before being
  // freed, as in Clear.
  OnChange.Clear();
  OnChanging.Clear();
  std::deque<TItem> Items;
  Items.swap(FList);
  FCapacity = 0;
  if (FOwnsObjects)
    for (TItem& It : Items) Free(It.Obj);
}

template <class C>
auto TBasicStringList<C>::Get(int Index) const -> String {
  // Returns an empty string for a bad index only if Fault returns.
  if (!this->ValidIndex(Index)) return {};
  return FList[static_cast<size_t>(Index)].S;
}

template <class C>
TObject* TBasicStringList<C>::GetObject(int Index) const {
  if (!this->ValidIndex(Index)) return nullptr;
  return FList[static_cast<size_t>(Index)].Obj;
}

template <class C>
void TBasicStringList<C>::Put(int Index, const String& S) {
  // A sorted list refuses Put, since a new string could break its order.
  if (this->Sorted()) Traits::Fault(TListFault::Sorted, 0);
  if (!this->ValidIndex(Index)) return;
  Changing();
  FList[static_cast<size_t>(Index)].S = S;
  Changed();
}

template <class C>
void TBasicStringList<C>::PutObject(int Index, TObject* AObject) {
  if (!this->ValidIndex(Index)) return;
  Changing();
  FList[static_cast<size_t>(Index)].Obj = AObject;
  Changed();
}

template <class C>
void TBasicStringList<C>::SetCapacity(int NewCapacity) {
  // A capacity below the count faults; if Fault returns, it is raised to the count.
  if (NewCapacity < GetCount()) {
    Traits::Fault(TListFault::Capacity, NewCapacity);
    NewCapacity = GetCount();
  }
  // FCapacity is only a number that Grow and InsertItem compare with the count; the deque is never
  // reserved, and a capacity of zero releases its storage.
  if (NewCapacity == 0) std::deque<TItem>().swap(FList);
  FCapacity = NewCapacity;
}

template <class C>
void TBasicStringList<C>::Grow() {
  int N = FCapacity;
  // Grows by 4 up to 8, then by 16 up to 64, then by a quarter: 8 becomes 12, 12 becomes 28, 80
  // becomes 100.
  SetCapacity(N + (N > 64 ? N / 4 : N > 8 ? 16 : 4));
}

template <class C>
void TBasicStringList<C>::InsertItem(int Index, const String& S, TObject* AObject) {
  Changing();
  if (GetCount() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, TItem{S, AObject});
  Changed();
}

template <class C>
int TBasicStringList<C>::Add(const String& S) {
  return AddObject(S, nullptr);
}

template <class C>
int TBasicStringList<C>::AddObject(const String& S, TObject* AObject) {
  int Index = GetCount();
  // In a sorted list ordered by string, Find sets Index to the place to insert, so the new item
  // goes in order. Otherwise Index stays at the count and the item is appended.
  if (this->Sorted() && !FSortByObject && Find(S, Index)) {
    if (FDuplicates == DuplicatesKind(0)) return Index;                            // ignore
    if (FDuplicates == DuplicatesKind(2)) Traits::Fault(TListFault::Duplicate, 0);  // error
  }
  InsertItem(Index, S, AObject);
  return Index;
}

template <class C>
void TBasicStringList<C>::Insert(int Index, const String& S) {
  InsertObject(Index, S, nullptr);
}

template <class C>
void TBasicStringList<C>::InsertObject(int Index, const String& S, TObject* AObject) {
  // Insert is refused on a sorted list; Index may equal the count, which appends.
  if (this->Sorted()) Traits::Fault(TListFault::Sorted, 0);
  if (Index < 0 || Index > GetCount()) {
    Traits::Fault(TListFault::Index, Index);
    return;
  }
  InsertItem(Index, S, AObject);
}

template <class C>
void TBasicStringList<C>::Delete(int Index) {
  if (!this->ValidIndex(Index)) return;
  Changing();
  // The object is taken before the erase and freed after it, but only when the list owns its
  // objects.
  TObject* O = FList[static_cast<size_t>(Index)].Obj;
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) Free(O);
  Changed();
}

template <class C>
void TBasicStringList<C>::Clear() {
  // Clearing an empty list sends no events.
  if (FList.empty()) return;
  Changing();
  // Taken out first: an object being freed sees the list already empty.
  std::deque<TItem> Items;
  Items.swap(FList);
  FCapacity = 0;
  if (FOwnsObjects)
    for (TItem& It : Items) Free(It.Obj);
  Changed();
}

template <class C>
void TBasicStringList<C>::Exchange(int Index1, int Index2) {
  if (this->Sorted()) Traits::Fault(TListFault::Sorted, 0);
  bool Ok1 = this->ValidIndex(Index1), Ok2 = this->ValidIndex(Index2);
  if (!Ok1 || !Ok2) return;
  Changing();
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

template <class C>
void TBasicStringList<C>::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (this->Sorted()) Traits::Fault(TListFault::Sorted, 0);
  bool Ok1 = this->ValidIndex(CurIndex), Ok2 = this->ValidIndex(NewIndex);
  if (!Ok1 || !Ok2) return;
  Changing();
  auto B = FList.begin();
  // Rotates the single item into place. On [a,b,c,d], moving 1 to 3 gives [a,c,d,b], and moving 3
  // to 1 gives [a,d,b,c].
  if (CurIndex < NewIndex)
    std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else
    std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
  Changed();
}

template <class C>
int TBasicStringList<C>::IndexOf(Arg S) const {
  // A sorted list uses binary search; an unsorted one uses the base's linear search.
  if (!this->Sorted()) return Base::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

template <class C>
bool TBasicStringList<C>::Find(Arg S, int& Index) const {
  // AddObject uses the Index left here as the insertion point when no match is found.
  return ListBinaryFind(
      GetCount(), [&](int I) { return this->CompareStrings(FList[static_cast<size_t>(I)].S, S); },
      FDuplicates == DuplicatesKind(1), Index);
}

template <class C>
bool TBasicStringList<C>::FindObject(TObject* Value, int& Index) const {
  // Uses the same descending-address order as the object sort in SortByCurrentOrder, so it only
  // works on lists sorted that way.
  return ListBinaryFind(
      GetCount(), [&](int I) { return CompareObjectValues(FList[static_cast<size_t>(I)].Obj, Value); },
      FDuplicates == DuplicatesKind(1), Index);
}

template <class C>
template <class Compare>
void TBasicStringList<C>::SortItems(const Compare& Cmp) {
  auto Swap = [this](int I, int J) { std::swap(FList[static_cast<size_t>(I)], FList[static_cast<size_t>(J)]); };
  // Every caller makes sure there are at least two items first, so the upper bound is never below
  // 1.
  ListQuickSort(0, GetCount() - 1, Cmp, Swap);
}

template <class C>
void TBasicStringList<C>::SortByCurrentOrder() {
  if (FSortByObject)
    SortItems([this](int I, int J) {
      return CompareObjectValues(FList[static_cast<size_t>(I)].Obj, FList[static_cast<size_t>(J)].Obj);
    });
  else
    SortItems([this](int I, int J) {
      return this->CompareStrings(FList[static_cast<size_t>(I)].S, FList[static_cast<size_t>(J)].S);
    });
}

template <class C>
void TBasicStringList<C>::Sort() {
  // A sorted list is already kept in order by AddObject, so there is nothing to do.
  if (this->Sorted() || GetCount() < 2) return;
  Changing();
  SortByCurrentOrder();
  Changed();
}

template <class C>
void TBasicStringList<C>::CustomSort(const SortCompare& Compare) {
  // Only unsorted lists with at least two items and a non-empty Compare are sorted.
  if (this->Sorted() || GetCount() < 2 || !Compare) return;
  Changing();
  SortItems([&](int I, int J) { return Compare(this, I, J); });
  Changed();
}

template <class C>
void TBasicStringList<C>::SetSorted(bool Value) {
  if (Value == this->Sorted()) return;
  // Sort runs before the flag is set, because Sort does nothing once Sorted() is true.
  if (Value) Sort();
  Base::SetSorted(Value);
}

template <class C>
void TBasicStringList<C>::SetCaseSensitive(bool Value) {
  if (Value == this->CaseSensitive()) return;
  // The flag is set first so the re-sort uses the new folding; lists sorted by object keep their
  // order.
  Base::SetCaseSensitive(Value);
  if (this->Sorted() && !FSortByObject && GetCount() > 1) {
    Changing();
    SortByCurrentOrder();
    Changed();
  }
}

template <class C>
void TBasicStringList<C>::Changed() {
  // Events are held back while an update is pending; SetUpdateState sends one Changing when an
  // update starts and one Changed when it ends.
  if (this->UpdateCount() == 0) OnChange(this);
}

template <class C>
void TBasicStringList<C>::Changing() {
  if (this->UpdateCount() == 0) OnChanging(this);
}

template <class C>
void TBasicStringList<C>::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

// Both character types are instantiated here, since the member definitions live only in this file.
template class TBasicStrings<char>;
template class TBasicStrings<char16_t>;
template class TBasicStringList<char>;
template class TBasicStringList<char16_t>;
