/*
 * Keeps an ordered list of UTF-16 strings, each with an object reference, and converts it to and
 * from CR LF text, UTF-16 files and streams, UTF-8 string lists and the "strings" streamed
 * property. TpxWideStrings builds every general operation (text, files, moving, exchanging,
 * assigning) on a few primitives: Get, GetCount, Insert, Delete, GetObject and PutObject.
 * TpxWideStringList supplies those primitives over a vector with spare capacity. It also keeps the
 * list sorted through binary search and reports each change through OnChanging and OnChange.
 * Compound operations run inside Updating, and Changed and Changing stay silent while FUpdateCount
 * is above zero.
 */
#include "engine2d/wide_strings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/file_writer.h"
#include "host/lists.h"
#include "host/list_streaming.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "host/utf.h"

namespace {

constexpr const char* SListIndexError = "list index error";
constexpr const char* SSortedListError = "sorted list error";
constexpr const char* SDuplicateString = "Doublicate string";

// Folds only a to z. For example, "abc" against "ABD" becomes A B C against A B D and gives -1,
// while letters outside ASCII still compare by their unit values.
char16_t FoldAscii(char16_t C) { return (C >= u'a' && C <= u'z') ? static_cast<char16_t>(C - 32) : C; }

bool IsLineEnd(char16_t C) {
  // U+0000 counts as a line end so that SetTextStr can stop a line at it, and then stop the whole
  // text there.
  return C == 0 || (C >= 0x0A && C <= 0x0D) || C == 0x2028 || C == 0x2029;
}

// Orders from the largest reference to the smallest: 1 when Item is the smaller one.
int CompareObjectValues(const TObject* Item, const TObject* Value) {
  // Comparing the addresses as integers gives every object reference one fixed place in the order.
  auto A = reinterpret_cast<uintptr_t>(Item), B = reinterpret_cast<uintptr_t>(Value);
  return A == B ? 0 : A < B ? 1 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxWideStrings

int TpxWideStrings::CompareStrings(const std::u16string& S1, const std::u16string& S2) const {
  size_t N = std::min(S1.size(), S2.size());
  for (size_t I = 0; I < N; ++I) {
    char16_t A = S1[I], B = S2[I];
    if (!FCaseSensitive) {
      A = FoldAscii(A);
      B = FoldAscii(B);
    }
    if (A != B) return A < B ? -1 : 1;
  }
  // When one string is a prefix of the other, the shorter one sorts first: "ab" against "abc"
  // gives -1.
  return S1.size() == S2.size() ? 0 : S1.size() < S2.size() ? -1 : 1;
}

TObject* TpxWideStrings::GetObject(int Index) const {
  (void)Index;
  // This list has no object slots, so Put, Move and Exchange carry nil as the object unless a
  // subclass overrides this.
  return nullptr;
}

std::u16string TpxWideStrings::GetTextStr() const {
  int N = GetCount();
  // Each string is fetched once and the total length is summed first, so the result is allocated a
  // single time. For example, "a" and "bc" give (1+2)+(2+2) = 7 units: "a\r\nbc\r\n".
  std::vector<std::u16string> Lines;
  Lines.reserve(static_cast<size_t>(std::max(N, 0)));
  size_t Length = 0;
  for (int I = 0; I < N; ++I) {
    Lines.push_back(Get(I));
    Length += Lines.back().size() + 2;
  }
  std::u16string R;
  R.reserve(Length);
  for (const std::u16string& S : Lines) {
    R += S;
    R += u"\r\n";
  }
  return R;
}

void TpxWideStrings::Put(int Index, const std::u16string& S) {
  // The object has to be read before Delete, which removes it along with the string.
  TObject* O = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, O);
}

void TpxWideStrings::PutObject(int Index, TObject* AObject) {
  (void)Index;
  (void)AObject;
}

void TpxWideStrings::SetTextStr(const std::u16string& Value) {
  // Clearing and all the Adds run as one update, so listeners see one change rather than one per
  // line.
  Updating([&] {
    Clear();
    size_t P = 0, N = Value.size();
    while (P < N && Value[P] != 0) {
      size_t Start = P;
      while (P < N && !IsLineEnd(Value[P])) ++P;
      Add(Value.substr(Start, P - Start));
      // CR LF is consumed as one break and every other line end as a single unit. For example,
      // "a\r\nb\n" gives "a" and "b", and "a\r\rb" gives "a", "", and "b".
      if (P < N && Value[P] != 0) P += (Value[P] == u'\r' && P + 1 < N && Value[P + 1] == u'\n') ? 2 : 1;
    }
  });
}

int TpxWideStrings::AddObject(const std::u16string& S, TObject* AObject) {
  int Index = Add(S);
  PutObject(Index, AObject);
  return Index;
}

void TpxWideStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  Updating([&] {
    for (int I = 0, N = Strings->GetCount(); I < N; ++I)
      AddObject(Utf8ToUtf16(Strings->Get(I)), Strings->GetObject(I));
  });
}

void TpxWideStrings::AddWideStrings(TpxWideStrings* Strings) {
  if (!Strings) return;
  Updating([&] {
    // Counted once, so that adding a list to itself doubles it instead of running on.
    for (int I = 0, N = Strings->GetCount(); I < N; ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
  });
}

void TpxWideStrings::Exchange(int Index1, int Index2) {
  int N = GetCount();
  // Both indexes are checked before anything is touched, so a bad second index cannot leave the
  // first slot already overwritten.
  for (int I : {Index1, Index2})
    if (I < 0 || I >= N) {
      Error(SListIndexError, I);
      return;
    }
  Updating([&] {
    // Both strings and both objects are saved before the first Put replaces anything.
    std::u16string S1 = Get(Index1), S2 = Get(Index2);
    TObject* O1 = GetObject(Index1);
    TObject* O2 = GetObject(Index2);
    Put(Index1, S2);
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
  });
}

int TpxWideStrings::IndexOf(const std::u16string& S) const {
  for (int I = 0, N = GetCount(); I < N; ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

int TpxWideStrings::IndexOfName(const std::u16string& Name) const {
  for (int I = 0, N = GetCount(); I < N; ++I) {
    std::u16string S = Get(I);
    size_t P = S.find(u'=');
    // Only the first "=" splits the string. For "a=b=c", the name that is compared is "a".
    if (P != std::u16string::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

void TpxWideStrings::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead);
  LoadFromStream(Stream);
}

void TpxWideStrings::LoadFromStream(TStream& Stream) {
  // Only the bytes from the current position to the end are read.
  int64_t Left = Stream.Size() - Stream.Position();
  uint8_t Mark[2];
  if (Left < 2 || Stream.Read(Mark, 2) != 2) return;
  bool Little = Mark[0] == 0xFF && Mark[1] == 0xFE;
  bool Big = Mark[0] == 0xFE && Mark[1] == 0xFF;
  if (!Little && !Big) return;
  // A trailing odd byte is dropped. For example, 7 bytes left gives 5 after the mark, and then 4
  // bytes, which is 2 units.
  std::vector<uint8_t> Bytes(static_cast<size_t>((Left - 2) / 2 * 2));
  int64_t Got = Bytes.empty() ? 0 : Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // The byte count that was actually read is used, so a short read yields fewer units instead of
  // trailing zeros.
  size_t Units = static_cast<size_t>(std::max<int64_t>(Got, 0)) / 2;
  std::u16string Text(Units, u'\0');
  for (size_t I = 0; I < Units; ++I) {
    // With the FF FE mark the low byte comes first. For example, 41 00 gives U+0041; after FE FF,
    // the bytes 00 41 give the same unit.
    unsigned Lo = Bytes[2 * I + (Little ? 0 : 1)], Hi = Bytes[2 * I + (Little ? 1 : 0)];
    Text[I] = static_cast<char16_t>(Lo | (Hi << 8));
  }
  SetTextStr(Text);
}

void TpxWideStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  int N = GetCount();
  for (int I : {CurIndex, NewIndex})
    if (I < 0 || I >= N) {
      Error(SListIndexError, I);
      return;
    }
  Updating([&] {
    // NewIndex is applied after the deletion. For example, Move(0, 2) on a, b, c gives b, c, a.
    std::u16string S = Get(CurIndex);
    TObject* O = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, S, O);
  });
}

void TpxWideStrings::SaveToFile(const std::string& FileName) {
  // The whole file is built in memory first, so it can be handed to WriteFileAtomically in one
  // call.
  TMemoryStream Stream;
  SaveToStream(Stream);
  WriteFileAtomically(FileName, Stream.Bytes());
}

void TpxWideStrings::SaveToStream(TStream& Stream) {
  std::u16string Text = GetTextStr();
  std::vector<uint8_t> Bytes;
  Bytes.reserve(2 + 2 * Text.size());
  // The FF FE mark is written, followed by each unit low byte first, which is the layout
  // LoadFromStream reads as little-endian.
  Bytes.push_back(0xFF);
  Bytes.push_back(0xFE);
  for (char16_t C : Text) {
    Bytes.push_back(static_cast<uint8_t>(C & 0xFF));
    Bytes.push_back(static_cast<uint8_t>(C >> 8));
  }
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// A null pointer clears the list.
void TpxWideStrings::SetText(const char16_t* Text) { SetTextStr(Text ? std::u16string(Text) : std::u16string()); }

int TpxWideStrings::Add(const std::u16string& S) {
  int Index = GetCount();
  Insert(Index, S);
  return Index;
}

bool TpxWideStrings::Equals(const TpxWideStrings* Strings) const {
  if (!Strings) return false;
  int N = GetCount();
  if (N != Strings->GetCount()) return false;
  for (int I = 0; I < N; ++I)
    if (Get(I) != Strings->Get(I)) return false;
  return true;
}

void TpxWideStrings::InsertObject(int Index, const std::u16string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TpxWideStrings::Error(const char* Message, int Value) const {
  (void)Message;
  (void)Value;
}

void TpxWideStrings::Assign(TPersistent* Source) {
  if (Source == this) return;
  // A wide source is copied without any conversion. A string-list source goes through UTF-8
  // conversion in AddStrings. Any other source falls through to the inherited Assign.
  if (auto* W = As<TpxWideStrings>(Source)) {
    Updating([&] {
      Clear();
      AddWideStrings(W);
    });
    return;
  }
  if (auto* S = As<TStrings>(Source)) {
    Updating([&] {
      Clear();
      AddStrings(S);
    });
    return;
  }
  inherited::Assign(Source);
}

void TpxWideStrings::AssignTo(TPersistent* Dest) {
  if (auto* D = As<TStrings>(Dest)) {
    // WithUpdate groups the destination's clearing and adding into one update on that list.
    WithUpdate(*D, [&] {
      D->Clear();
      for (int I = 0, N = GetCount(); I < N; ++I) D->AddObject(Utf16ToUtf8(Get(I)), GetObject(I));
    });
    return;
  }
  if (auto* W = As<TpxWideStrings>(Dest)) {
    // Without this check, Clear would empty the list before AddWideStrings copied from it, leaving
    // it empty.
    if (W == this) return;
    W->Updating([&] {
      W->Clear();
      W->AddWideStrings(this);
    });
    return;
  }
  inherited::AssignTo(Dest);
}

bool TpxWideStrings::HasStringsData(const TPersistent* Ancestor) const {
  // With no ancestor, the strings are written only when there are any. A wide ancestor causes a
  // write only when its strings differ. Any other ancestor always causes a write.
  if (!Ancestor) return GetCount() > 0;
  if (auto* W = As<TpxWideStrings>(Ancestor)) return !Equals(W);
  return true;
}

void TpxWideStrings::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  DefineStringListProperty(Filer, "strings", this, HasStringsData(Filer->Ancestor()));
}

// ---------------------------------------------------------------------------------------------
// TpxWideStringList

TpxWideStringList::~TpxWideStringList() {
  // Handlers are dropped first so that none of them is called while the list is being torn down.
  OnChange.Clear();
  OnChanging.Clear();
  FCount = 0;
  FCapacity = 0;
}

bool TpxWideStringList::CheckIndex(int Index) const {
  if (Index >= 0 && Index < FCount) return true;
  Error(SListIndexError, Index);
  return false;
}

int TpxWideStringList::CompareStrings(const std::u16string& S1, const std::u16string& S2) const {
  return inherited::CompareStrings(S1, S2);
}

std::u16string TpxWideStringList::Get(int Index) const {
  // A bad index yields an empty string, because Error has no effect.
  if (!CheckIndex(Index)) return {};
  return FList[static_cast<size_t>(Index)].S;
}

TObject* TpxWideStringList::GetObject(int Index) const {
  if (!CheckIndex(Index)) return nullptr;
  return FList[static_cast<size_t>(Index)].Obj;
}

void TpxWideStringList::Put(int Index, const std::u16string& S) {
  if (Sorted()) Error(SSortedListError, 0);
  if (!CheckIndex(Index)) return;
  Changing();
  FList[static_cast<size_t>(Index)].S = S;
  Changed();
}

void TpxWideStringList::PutObject(int Index, TObject* AObject) {
  if (!CheckIndex(Index)) return;
  Changing();
  FList[static_cast<size_t>(Index)].Obj = AObject;
  Changed();
}

void TpxWideStringList::SetCapacity(int NewCapacity) {
  // For example, asking for 0 while 5 items are held gives capacity 5.
  NewCapacity = std::max(NewCapacity, FCount);
  // Swapping with an empty vector releases the storage, which resize alone would keep.
  if (NewCapacity == 0)
    std::vector<TItem>().swap(FList);
  else
    FList.resize(static_cast<size_t>(NewCapacity));
  FCapacity = NewCapacity;
}

void TpxWideStringList::SetUpdateState(bool Updating) {
  // Entering an update announces a change; leaving it reports the change once.
  if (Updating)
    Changing();
  else
    Changed();
}

void TpxWideStringList::Grow() {
  int C = FCapacity;
  // The growth steps are: 0 goes to 4, 8 to 12, any capacity from 9 to 64 grows by 16, and 100
  // goes to 125.
  SetCapacity(C + (C > 64 ? C / 4 : C > 8 ? 16 : 4));
}

void TpxWideStringList::InsertItem(int Index, const std::u16string& S) {
  Changing();
  // Growing when the list is full guarantees that slot FCount exists for the shift below.
  if (FCount == FCapacity) Grow();
  auto B = FList.begin();
  // The items from Index up are shifted one place. For example, with 3 items and an insert at 1,
  // items 1 and 2 move to 2 and 3.
  std::move_backward(B + Index, B + FCount, B + FCount + 1);
  FList[static_cast<size_t>(Index)] = TItem{S, nullptr};
  ++FCount;
  Changed();
}

void TpxWideStringList::Insert(int Index, const std::u16string& S) {
  if (Sorted()) Error(SSortedListError, 0);
  if (Index < 0 || Index > FCount) {
    Error(SListIndexError, Index);
    return;
  }
  InsertItem(Index, S);
}

int TpxWideStringList::Add(const std::u16string& S) {
  int Index = FCount;
  // In a sorted list, Find supplies the insertion point, so the new string keeps the order. Add
  // calls InsertItem directly because Insert reports an error on sorted lists.
  if (Sorted() && !FSortByObject && Find(S, Index)) {
    // When a match is found under DuplicatesIgnore, nothing is added and the existing index is
    // returned.
    if (FDuplicates == DuplicatesIgnore) return Index;
    if (FDuplicates == DuplicatesError) Error(SDuplicateString, 0);
  }
  InsertItem(Index, S);
  return Index;
}

void TpxWideStringList::Delete(int Index) {
  if (!CheckIndex(Index)) return;
  Changing();
  auto B = FList.begin();
  std::move(B + Index + 1, B + FCount, B + Index);
  // The freed last slot is reset so that it holds no string and no object.
  FList[static_cast<size_t>(--FCount)] = TItem{};
  Changed();
}

void TpxWideStringList::ExchangeItems(int Index1, int Index2) {
  // No notifications are sent here, so SortItems can make many swaps inside a single Changing and
  // Changed pair.
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TpxWideStringList::Exchange(int Index1, int Index2) {
  bool Ok1 = CheckIndex(Index1), Ok2 = CheckIndex(Index2);
  if (!Ok1 || !Ok2) return;
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

void TpxWideStringList::Clear() {
  if (FCount == 0) return;
  Changing();
  // Each used slot is reset before the storage is released.
  for (int I = 0; I < FCount; ++I) FList[static_cast<size_t>(I)] = TItem{};
  FCount = 0;
  SetCapacity(0);
  Changed();
}

int TpxWideStringList::IndexOf(const std::u16string& S) const {
  if (!Sorted()) return inherited::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

bool TpxWideStringList::Find(const std::u16string& S, int& Index) const {
  return ListBinaryFind(
      FCount, [&](int I) { return CompareStrings(FList[static_cast<size_t>(I)].S, S); }, FDuplicates == DuplicatesAccept, Index);
}

bool TpxWideStringList::FindObject(TObject* Value, int& Index) const {
  return ListBinaryFind(
      FCount, [&](int I) { return CompareObjectValues(FList[static_cast<size_t>(I)].Obj, Value); }, FDuplicates == DuplicatesAccept, Index);
}

void TpxWideStringList::SortItems() {
  auto Swap = [this](int I, int J) { ExchangeItems(I, J); };
  if (FSortByObject) {
    auto Cmp = [this](int I, int J) {
      return CompareObjectValues(FList[static_cast<size_t>(I)].Obj, FList[static_cast<size_t>(J)].Obj);
    };
    ListQuickSort(0, FCount - 1, Cmp, Swap);
  } else {
    auto Cmp = [this](int I, int J) {
      return CompareStrings(FList[static_cast<size_t>(I)].S, FList[static_cast<size_t>(J)].S);
    };
    ListQuickSort(0, FCount - 1, Cmp, Swap);
  }
}

void TpxWideStringList::Sort() {
  // Sort does nothing when the flag is already on, so a sorted list is kept in order by Add
  // instead.
  if (Sorted() || FCount < 2) return;
  Changing();
  SortItems();
  Changed();
}

void TpxWideStringList::SetSorted(bool Value) {
  if (Value == Sorted()) return;
  // The list is sorted before the flag is set, because Sort returns early once Sorted() is true.
  if (Value) Sort();
  inherited::SetSorted(Value);
}

void TpxWideStringList::SetCaseSensitive(bool Value) {
  if (Value == CaseSensitive()) return;
  // The flag is changed first so that SortItems compares under the new setting. SortItems is
  // called directly because Sort skips lists that are already sorted.
  inherited::SetCaseSensitive(Value);
  if (Sorted() && !FSortByObject && FCount > 1) {
    Changing();
    SortItems();
    Changed();
  }
}

void TpxWideStringList::Changed() {
  // While an update is counted, notifications are held back, and SetUpdateState sends a single one
  // when the update ends.
  if (FUpdateCount == 0) OnChange(this);
}

void TpxWideStringList::Changing() {
  if (FUpdateCount == 0) OnChanging(this);
}
