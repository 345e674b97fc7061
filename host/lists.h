// Lists of the class library: the plain pointer list and the string lists (UTF-8 text with an
// object reference per string).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/scoped.h"

class TStream;

// The binary search of the sorted lists: CompareAt(I) is the sign of item I against the key. Index
// receives the first match (FirstMatch) or the first one met, else the place where the key would go.
template <class CompareWith>
bool ListBinaryFind(int Count, const CompareWith& CompareAt, bool FirstMatch, int& Index) {
  bool Found = false;
  int L = 0, H = Count - 1;
  while (L <= H) {
    int I = L + (H - L) / 2;
    int C = CompareAt(I);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Found = true;
        if (!FirstMatch) L = I;
      }
    }
  }
  Index = L;
  return Found;
}

// The middle-pivot quicksort shared by the lists: sorts positions L .. R through Compare(I, J) (sign of
// item I against item J) and Exchange(I, J). The scans are bounded by the range, so a compare that is
// not a consistent order gives a wrong order but never reaches outside it; recursing into the smaller
// part keeps the stack shallow.
template <class Compare, class Exchange>
void ListQuickSort(int L, int R, const Compare& Cmp, const Exchange& Swap) {
  while (L < R) {
    int I = L, J = R, P = L + (R - L) / 2;
    do {
      while (I < R && Cmp(I, P) < 0) ++I;
      while (J > L && Cmp(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) Swap(I, J);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) ListQuickSort(L, J, Cmp, Swap);
      L = I;
    } else {
      if (I < R) ListQuickSort(I, R, Cmp, Swap);
      R = J;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TList: a growable array of untyped pointers; it owns nothing. Bad indexes raise EListError.

using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
  DECLARE_CLASS(TList, TObject)
 public:
  TList() = default;
  ~TList() override = default;

  int Add(void* Item);
  void Insert(int Index, void* Item);  // Index 0 .. Count
  void Delete(int Index);
  // Removes the first occurrence; returns its former index, -1 when absent.
  int Remove(void* Item);
  int IndexOf(const void* Item) const;
  // Removes the first occurrence and returns it; nil when absent.
  void* Extract(void* Item);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  virtual void Clear();  // also releases the array

  int Count() const { return FCount; }
  // Grows with nil entries or drops trailing ones.
  void SetCount(int NewCount);
  int Capacity() const { return static_cast<int>(FItems.size()); }
  // Raises EListError "List capacity out of bounds (N)" below Count.
  void SetCapacity(int NewCapacity);

  void* Get(int Index) const;
  void Put(int Index, void* Item);
  void* Items(int Index) const { return Get(Index); }
  void* First() const { return Get(0); }
  void* Last() const { return Get(FCount - 1); }

  // Drops every nil entry, keeping the order of the others.
  void Pack();
  void Sort(const TListSortCompare& Compare);

 private:
  void CheckIndex(int Index) const;
  void Grow();

  std::vector<void*> FItems;  // size = capacity
  int FCount = 0;
};

// ---------------------------------------------------------------------------------------------
// TStrings: the abstract string list. Comparisons go through CompareStrings (ASCII letters fold by
// default). Text is split at CR LF, LF or CR and joined with LF after every line.

class TStrings : public TPersistent, public TUpdateCounter {
  DECLARE_CLASS(TStrings, TPersistent)
 public:
  TStrings() = default;

  virtual std::string Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;  // nil
  // Replaces the string and keeps the object (Delete, then InsertObject).
  virtual void Put(int Index, const std::string& S);
  virtual void PutObject(int Index, TObject* AObject);  // nothing
  virtual int GetCapacity() const { return GetCount(); }
  virtual void SetCapacity(int NewCapacity) { (void)NewCapacity; }

  virtual int Add(const std::string& S);
  virtual int AddObject(const std::string& S, TObject* AObject);
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);

  virtual int CompareStrings(std::string_view S1, std::string_view S2) const;
  virtual int IndexOf(std::string_view S) const;
  virtual int IndexOfName(std::string_view Name) const;
  int IndexOfObject(const TObject* AObject) const;

  virtual std::string GetTextStr() const;
  virtual void SetTextStr(std::string_view Value);
  std::string Text() const { return GetTextStr(); }
  void SetText(std::string_view Value) { SetTextStr(Value); }
  // Comma-separated: strings with blanks, control characters, commas or quotes are quoted with '"'
  // (inner quotes doubled). Reading also splits at unquoted blanks.
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);

  // Name=value pairs. Names(i) is the part before the first '=' ("" without one).
  std::string Names(int Index) const;
  std::string Values(std::string_view Name) const;
  // An empty value removes the pair.
  void SetValues(std::string_view Name, std::string_view Value);
  std::string ValueFromIndex(int Index) const;

  int Count() const { return GetCount(); }
  std::string Strings(int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void AddStrings(TStrings* Strings);
  // Same count and the same strings, byte for byte; objects are not compared.
  bool Equals(const TStrings* Strings) const;

  // UTF-8; a leading byte-order mark is skipped. Reading starts at the stream's position.
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);
  // SaveToStream's bytes through WriteFileAtomically: a failure leaves the file as it was.
  void SaveToFile(const std::string& FileName) const;

  // BeginUpdate / EndUpdate nest; the change events of a list are held back until the outermost end.

  // Copies strings and objects from another string list (other sources: the source's AssignTo).
  void Assign(TPersistent* Source) override;
  // The strings stream as the list property "Strings"; objects are not streamed.
  void DefineProperties(TFiler* Filer) override;

 protected:
  [[noreturn]] static void IndexError(int Index);
};

// ---------------------------------------------------------------------------------------------
// TStringList: the concrete string list.

PICTAVO_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)

class TStringList;
// Sign of the item at Index1 against the item at Index2.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
  DECLARE_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  ~TStringList() override;

  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, TObject* AObject) override;
  int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
  void SetCapacity(int NewCapacity) override;

  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* AObject) override;
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;

  int CompareStrings(std::string_view S1, std::string_view S2) const override;
  int IndexOf(std::string_view S) const override;
  // Binary search of a sorted list: true when found; Index is the first match (with dupAccept, a
  // match) or the insertion point.
  virtual bool Find(std::string_view S, int& Index) const;
  // Nothing on a sorted list.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  // What Add does with a string already present in a sorted list.
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // The list frees the objects of deleted and cleared entries, and all of them when it is freed.
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  TEvent<TObject*> OnChange;    // after every change
  TEvent<TObject*> OnChanging;  // before every change

 protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool Updating) override;

 private:
  struct TStringItem {
    std::string S;
    TObject* Obj = nullptr;
  };
  void CheckIndex(int Index) const;
  void CheckUnsorted() const;
  void InsertItem(int Index, const std::string& S, TObject* AObject);
  void SortItems(const TStringListSortCompare& Compare);

  std::vector<TStringItem> FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
};
