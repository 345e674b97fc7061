#include "host/lists.h"

#include <algorithm>
#include <utility>

#include "host/file_writer.h"
#include "host/list_streaming.h"
#include "host/streaming.h"
#include "host/streams.h"

namespace {

[[noreturn]] void ListError(const char* What, int Value) {
  throw EListError(std::string(What) + " (" + IntToStr(Value) + ")");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TList

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= FCount) ListError("List index out of bounds", Index);
}

void TList::Grow() {
  int C = Capacity();
  SetCapacity(C + (C > 64 ? C / 4 : C > 8 ? 16 : 4));
}

int TList::Add(void* Item) {
  if (FCount == Capacity()) Grow();
  FItems[static_cast<size_t>(FCount)] = Item;
  return FCount++;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > FCount) ListError("List index out of bounds", Index);
  if (FCount == Capacity()) Grow();
  auto Pos = FItems.begin() + Index;
  std::move_backward(Pos, FItems.begin() + FCount, FItems.begin() + FCount + 1);
  *Pos = Item;
  ++FCount;
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  std::move(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
  FItems[static_cast<size_t>(--FCount)] = nullptr;
}

int TList::Remove(void* Item) {
  int I = IndexOf(Item);
  if (I >= 0) Delete(I);
  return I;
}

int TList::IndexOf(const void* Item) const {
  for (int I = 0; I < FCount; ++I)
    if (FItems[static_cast<size_t>(I)] == Item) return I;
  return -1;
}

void* TList::Extract(void* Item) {
  int I = IndexOf(Item);
  if (I < 0) return nullptr;
  Delete(I);
  return Item;
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  auto B = FItems.begin();
  if (CurIndex < NewIndex)
    std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else
    std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
}

void TList::Clear() {
  FCount = 0;
  SetCapacity(0);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) ListError("List count out of bounds", NewCount);
  if (NewCount > Capacity()) SetCapacity(NewCount);
  std::fill(FItems.begin() + std::min(NewCount, FCount), FItems.begin() + std::max(NewCount, FCount), nullptr);
  FCount = NewCount;
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < FCount) ListError("List capacity out of bounds", NewCapacity);
  if (NewCapacity == 0)
    std::vector<void*>().swap(FItems);
  else
    FItems.resize(static_cast<size_t>(NewCapacity), nullptr);
}

void* TList::Get(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = Item;
}

void TList::Pack() {
  auto End = std::remove(FItems.begin(), FItems.begin() + FCount, nullptr);
  FCount = static_cast<int>(End - FItems.begin());
}

void TList::Sort(const TListSortCompare& Compare) {
  if (FCount < 2 || !Compare) return;
  auto Cmp = [&](int I, int J) { return Compare(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]); };
  auto Swap = [&](int I, int J) { std::swap(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]); };
  ListQuickSort(0, FCount - 1, Cmp, Swap);
}

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int Index) { ListError("List index out of bounds", Index); }

TObject* TStrings::GetObject(int Index) const {
  (void)Index;
  return nullptr;
}

void TStrings::Put(int Index, const std::string& S) {
  Updating([&] {
    TObject* O = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, O);
  });
}

void TStrings::PutObject(int Index, TObject* AObject) {
  (void)Index;
  (void)AObject;
}

int TStrings::Add(const std::string& S) {
  int Index = GetCount();
  Insert(Index, S);
  return Index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
  int Index = Add(S);
  PutObject(Index, AObject);
  return Index;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2) {
  Updating([&] {
    std::string S1 = Get(Index1), S2 = Get(Index2);
    TObject* O1 = GetObject(Index1);
    TObject* O2 = GetObject(Index2);
    Put(Index1, S2);
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
  });
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked first: a failure after Delete would lose the string.
  if (NewIndex < 0 || NewIndex >= GetCount()) IndexError(NewIndex);
  Updating([&] {
    std::string S = Get(CurIndex);
    TObject* O = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, S, O);
  });
}

int TStrings::CompareStrings(std::string_view S1, std::string_view S2) const { return CompareText(S1, S2); }

int TStrings::IndexOf(std::string_view S) const {
  for (int I = 0, N = GetCount(); I < N; ++I)
    if (CompareStrings(Get(I), S) == 0) return I;
  return -1;
}

int TStrings::IndexOfName(std::string_view Name) const {
  for (int I = 0, N = GetCount(); I < N; ++I) {
    std::string S = Get(I);
    size_t P = S.find('=');
    if (P != std::string::npos && CompareStrings(std::string_view(S).substr(0, P), Name) == 0) return I;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
  for (int I = 0, N = GetCount(); I < N; ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

std::string TStrings::GetTextStr() const {
  std::string R;
  for (int I = 0, N = GetCount(); I < N; ++I) {
    R += Get(I);
    R += '\n';
  }
  return R;
}

void TStrings::SetTextStr(std::string_view Value) {
  Updating([&] {
    Clear();
    size_t P = 0, N = Value.size();
    while (P < N) {
      size_t Start = P;
      while (P < N && Value[P] != '\n' && Value[P] != '\r') ++P;
      Add(std::string(Value.substr(Start, P - Start)));
      if (P < N) P += (Value[P] == '\r' && P + 1 < N && Value[P + 1] == '\n') ? 2 : 1;
    }
  });
}

namespace {

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

}  // namespace

std::string TStrings::CommaText() const {
  int N = GetCount();
  if (N == 1 && Get(0).empty()) return "\"\"";
  std::string R;
  for (int I = 0; I < N; ++I) {
    std::string S = Get(I);
    if (std::any_of(S.begin(), S.end(), [](char C) { return IsBlank(C) || C == '"' || C == ','; })) {
      std::string Q = "\"";
      for (char C : S) {
        if (C == '"') Q += '"';
        Q += C;
      }
      S = Q + '"';
    }
    if (I > 0) R += ',';
    R += S;
  }
  return R;
}

void TStrings::SetCommaText(std::string_view Value) {
  Updating([&] {
    Clear();
    size_t P = 0, N = Value.size();
    auto SkipBlanks = [&] {
      while (P < N && IsBlank(Value[P])) ++P;
    };
    SkipBlanks();
    while (P < N) {
      std::string S;
      if (Value[P] == '"') {
        ++P;
        while (P < N) {
          if (Value[P] == '"') {
            if (P + 1 < N && Value[P + 1] == '"') {
              S += '"';
              P += 2;
              continue;
            }
            ++P;
            break;
          }
          S += Value[P++];
        }
      } else {
        size_t Start = P;
        while (P < N && !IsBlank(Value[P]) && Value[P] != ',') ++P;
        S = Value.substr(Start, P - Start);
      }
      Add(S);
      SkipBlanks();
      if (P < N && Value[P] == ',') {
        ++P;
        SkipBlanks();
        if (P == N) Add(std::string());
      }
    }
  });
}

std::string TStrings::Names(int Index) const {
  std::string S = Get(Index);
  size_t P = S.find('=');
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStrings::ValueFromIndex(int Index) const {
  std::string S = Get(Index);
  size_t P = S.find('=');
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

std::string TStrings::Values(std::string_view Name) const {
  int I = IndexOfName(Name);
  return I < 0 ? std::string() : ValueFromIndex(I);
}

void TStrings::SetValues(std::string_view Name, std::string_view Value) {
  int I = IndexOfName(Name);
  if (Value.empty()) {
    if (I >= 0) Delete(I);
    return;
  }
  std::string S = std::string(Name) + "=" + std::string(Value);
  if (I < 0)
    Add(S);
  else
    Put(I, S);
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  Updating([&] {
    // Counted once, so that adding a list to itself doubles it instead of running on.
    for (int I = 0, N = Strings->GetCount(); I < N; ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
  });
}

bool TStrings::Equals(const TStrings* Strings) const {
  if (!Strings) return false;
  int N = GetCount();
  if (N != Strings->GetCount()) return false;
  for (int I = 0; I < N; ++I)
    if (Get(I) != Strings->Get(I)) return false;
  return true;
}

void TStrings::LoadFromStream(TStream& Stream) {
  int64_t Left = Stream.Size() - Stream.Position();
  std::string Data;
  if (Left > 0) {
    Data.resize(static_cast<size_t>(Left));
    Data.resize(static_cast<size_t>(std::max<int64_t>(0, Stream.Read(Data.data(), Left))));
  }
  std::string_view V = Data;
  if (V.substr(0, 3) == "\xEF\xBB\xBF") V.remove_prefix(3);
  SetTextStr(V);
}

void TStrings::SaveToStream(TStream& Stream) const {
  std::string S = GetTextStr();
  Stream.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead);
  LoadFromStream(Stream);
}

void TStrings::SaveToFile(const std::string& FileName) const {
  TMemoryStream Stream;
  SaveToStream(Stream);
  WriteFileAtomically(FileName, Stream.Bytes());
}

void TStrings::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* S = As<TStrings>(Source)) {
    Updating([&] {
      Clear();
      AddStrings(S);
    });
    return;
  }
  inherited::Assign(Source);
}

void TStrings::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  bool HasData = Count() > 0;
  if (auto* A = As<TStrings>(Filer->Ancestor())) HasData = !Equals(A);
  DefineStringListProperty(Filer, "Strings", this, HasData);
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  OnChange.Clear();
  OnChanging.Clear();
  std::vector<TStringItem> Items;
  Items.swap(FList);
  if (FOwnsObjects)
    for (TStringItem& It : Items) Free(It.Obj);
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

void TStringList::CheckUnsorted() const {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
}

std::string TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].S;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].Obj;
}

void TStringList::Put(int Index, const std::string& S) {
  CheckUnsorted();
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].S = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].Obj = AObject;
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) ListError("List capacity out of bounds", NewCapacity);
  FList.reserve(static_cast<size_t>(NewCapacity));
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int Index = GetCount();
  if (FSorted && Find(S, Index)) {
    if (FDuplicates == dupIgnore) return Index;
    if (FDuplicates == dupError) throw EListError("String list does not allow duplicates");
  }
  InsertItem(Index, S, AObject);
  return Index;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
  CheckUnsorted();
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  TObject* O = FList[static_cast<size_t>(Index)].Obj;
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) Free(O);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  // Taken out first: an object being freed sees the list already empty.
  std::vector<TStringItem> Items;
  Items.swap(FList);
  if (FOwnsObjects)
    for (TStringItem& It : Items) Free(It.Obj);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckUnsorted();
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckUnsorted();
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // Moved in place: going through Delete would free an owned object.
  Changing();
  auto B = FList.begin();
  if (CurIndex < NewIndex)
    std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else
    std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
  Changed();
}

int TStringList::CompareStrings(std::string_view S1, std::string_view S2) const {
  if (!FCaseSensitive) return CompareText(S1, S2);
  int C = S1.compare(S2);
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

int TStringList::IndexOf(std::string_view S) const {
  if (!FSorted) return inherited::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

bool TStringList::Find(std::string_view S, int& Index) const {
  return ListBinaryFind(
      GetCount(), [&](int I) { return CompareStrings(FList[static_cast<size_t>(I)].S, S); },
      FDuplicates == dupAccept, Index);
}

void TStringList::SortItems(const TStringListSortCompare& Compare) {
  auto Cmp = [&](int I, int J) { return Compare(this, I, J); };
  auto Swap = [&](int I, int J) { std::swap(FList[static_cast<size_t>(I)], FList[static_cast<size_t>(J)]); };
  ListQuickSort(0, GetCount() - 1, Cmp, Swap);
}

void TStringList::Sort() {
  CustomSort([](TStringList* List, int I, int J) {
    return List->CompareStrings(List->FList[static_cast<size_t>(I)].S, List->FList[static_cast<size_t>(J)].S);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (FSorted || GetCount() < 2 || !Compare) return;
  Changing();
  SortItems(Compare);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The order depends on the comparison: a sorted list sorts itself again.
  if (FSorted) {
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

void TStringList::Changed() {
  if (UpdateCount() == 0) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}
