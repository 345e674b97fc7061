// Lists of UTF-16 strings with an object reference per string: the items of list, combo and popup
// boxes and the memo's lines. Text files are UTF-16 little-endian after the mark FF FE, every line
// ending in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/scoped.h"

class TStream;
class TStrings;

PICTAVO_ENUM(TpxDuplicates, DuplicatesIgnore, DuplicatesAccept, DuplicatesError)

class TpxWideStrings : public TPersistent, public TUpdateCounter {
  DECLARE_CLASS(TpxWideStrings, TPersistent)
 public:
  TpxWideStrings() = default;

  // Sign of S1 against S2: UTF-16 units compared as numbers, ASCII letters folded unless
  // CaseSensitive. Every search and sort of the lists uses it.
  virtual int CompareStrings(const std::u16string& S1, const std::u16string& S2) const;
  virtual std::u16string Get(int Index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;  // nil
  // Every string followed by CR LF, the last one too.
  virtual std::u16string GetTextStr() const;
  // Replaces the string and keeps the object (Delete, then InsertObject).
  virtual void Put(int Index, const std::u16string& S);
  virtual void PutObject(int Index, TObject* AObject);  // nothing
  virtual void SetCapacity(int NewCapacity) { (void)NewCapacity; }
  // Splits at U+0000 (which also ends the text), LF, VT, FF, CR, CR LF, U+2028 and U+2029; a final
  // line end gives no empty last string.
  virtual void SetTextStr(const std::u16string& Value);
  virtual int AddObject(const std::u16string& S, TObject* AObject);
  virtual void AddStrings(TStrings* Strings);
  virtual void AddWideStrings(TpxWideStrings* Strings);
  virtual void Exchange(int Index1, int Index2);
  virtual int IndexOf(const std::u16string& S) const;
  // The first string whose part before its first "=" compares equal to Name; strings without "="
  // never match.
  virtual int IndexOfName(const std::u16string& Name) const;
  virtual void Insert(int Index, const std::u16string& S) = 0;
  virtual void LoadFromFile(const std::string& FileName);
  // Reads the rest of the stream: a UTF-16 mark (FF FE, or byte-swapped FE FF) and the text. Without
  // a mark the list stays as it was.
  virtual void LoadFromStream(TStream& Stream);
  virtual void Move(int CurIndex, int NewIndex);
  // SaveToStream's bytes through WriteFileAtomically: a failure leaves the file as it was.
  virtual void SaveToFile(const std::string& FileName);
  virtual void SaveToStream(TStream& Stream);
  virtual void SetText(const char16_t* Text);
  virtual void Sort() {}
  virtual int Add(const std::u16string& S);
  virtual void Delete(int Index) { (void)Index; }
  virtual void Clear() {}

  // Same count and the same strings, unit for unit; objects are not compared.
  bool Equals(const TpxWideStrings* Strings) const;
  void InsertObject(int Index, const std::u16string& S, TObject* AObject);
  // The list's error hook: it has no effect, the caller decides what a failed check means.
  void Error(const char* Message, int Value) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  virtual void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
  bool Sorted() const { return FSorted; }
  virtual void SetSorted(bool Value) { FSorted = Value; }

  // From another wide list, or from a string list (UTF-8 converted); self-assignment keeps the list.
  void Assign(TPersistent* Source) override;
  // Whether the "strings" property is to be written, against the ancestor (nil when none).
  bool HasStringsData(const TPersistent* Ancestor) const;
  // The texts stream as the list property "strings"; objects are not streamed.
  void DefineProperties(TFiler* Filer) override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  bool FCaseSensitive = false;
  bool FSorted = false;
};

// The concrete list. A failed index check goes through Error and then leaves the list alone: reads
// give an empty string or nil, changes are skipped.
class TpxWideStringList : public TpxWideStrings {
  DECLARE_CLASS(TpxWideStringList, TpxWideStrings)
 public:
  TpxWideStringList() = default;
  ~TpxWideStringList() override;

  int CompareStrings(const std::u16string& S1, const std::u16string& S2) const override;
  std::u16string Get(int Index) const override;
  int GetCapacity() const override { return FCapacity; }
  int GetCount() const override { return FCount; }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const std::u16string& S) override;
  void PutObject(int Index, TObject* AObject) override;
  // Never drops items: a capacity below the count is raised to the count.
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const std::u16string& S) const override;
  void Insert(int Index, const std::u16string& S) override;
  void Sort() override;
  int Add(const std::u16string& S) override;
  void Delete(int Index) override;
  void Clear() override;

  virtual void Changed();
  virtual void Changing();
  // Binary search of a sorted list: true when found; Index is the first match (with
  // DuplicatesAccept, a match) or the insertion point.
  virtual bool Find(const std::u16string& S, int& Index) const;
  // The same over the object references of a list ordered from the largest reference to the smallest.
  virtual bool FindObject(TObject* Value, int& Index) const;

  // Turning it on sorts the list.
  void SetSorted(bool Value) override;
  // A sorted list sorts itself again under the new comparison.
  void SetCaseSensitive(bool Value) override;
  TpxDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TpxDuplicates Value) { FDuplicates = Value; }
  bool SortByObject() const { return FSortByObject; }
  void SetSortByObject(bool Value) { FSortByObject = Value; }

  TEvent<TObject*> OnChange;    // after every change
  TEvent<TObject*> OnChanging;  // before every change

 private:
  struct TItem {
    std::u16string S;
    TObject* Obj = nullptr;
  };
  bool CheckIndex(int Index) const;
  void InsertItem(int Index, const std::u16string& S);
  void ExchangeItems(int Index1, int Index2);
  void Grow();
  void SortItems();

  std::vector<TItem> FList;  // FCapacity entries, the first FCount in use
  int FCount = 0;
  int FCapacity = 0;
  TpxDuplicates FDuplicates = DuplicatesIgnore;
  bool FSortByObject = false;
};
