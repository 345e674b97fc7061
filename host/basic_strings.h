// The string lists, one class template over the character type: a string with an object reference
// per string, the abstract list (TBasicStrings) and the concrete one (TBasicStringList).
//   char      TStrings / TStringList: UTF-8 text. A failed check raises EListError. Text is split at
//             CR LF, LF or CR and joined with LF after every line; files are the text's bytes (a
//             leading UTF-8 mark is skipped); the list property streams as "Strings".
//   char16_t  TpxWideStrings / TpxWideStringList: UTF-16, the items of list, combo and popup boxes
//             and the memo's lines. A failed check goes through the error hook, which has no effect:
//             reads give an empty string or nil, a bad index skips the change, a change the order
//             forbids is made anyway. Text is split at U+0000 (which also ends the text), LF, VT, FF,
//             CR, CR LF, U+2028 and U+2029 and joined with CR LF after every line; files are UTF-16
//             little-endian after the mark FF FE; the list property streams as "strings".
// Everything else is one behaviour: comparisons fold ASCII letters unless CaseSensitive and order
// code units as unsigned numbers; sorted lists search by halves and keep duplicates as Duplicates
// says; change events come in pairs, once per change or per outermost update.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/scoped.h"

class TStream;

PICTAVO_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)
PICTAVO_ENUM(TpxDuplicates, DuplicatesIgnore, DuplicatesAccept, DuplicatesError)

// A check a list makes; what a failure does is the character type's to say.
enum class TListFault { Index, Sorted, Duplicate, Capacity };

template <class C>
struct TStringsTraits;

// UTF-8, raising on every failed check.
template <>
struct TStringsTraits<char> {
  using Arg = std::string_view;  // how lookups and text take a string
  using Duplicates = TDuplicates;
  static constexpr const char* StringsName = "TStrings";
  static constexpr const char* ListName = "TStringList";
  static constexpr const char* PropertyName = "Strings";
  static constexpr std::string_view LineBreak = "\n";
  static constexpr bool EndsText(char) { return false; }
  static constexpr bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }
  [[noreturn]] static void Fault(TListFault Kind, int Value);
  [[noreturn]] static void Error(const char* Message, int Value);
  // The rest of the stream as text; false leaves the list as it was.
  static bool ReadText(TStream& Stream, std::string& Text);
  static void WriteText(TStream& Stream, const std::string& Text);
};

// UTF-16, whose failed checks have no effect.
template <>
struct TStringsTraits<char16_t> {
  using Arg = const std::u16string&;
  using Duplicates = TpxDuplicates;
  static constexpr const char* StringsName = "TpxWideStrings";
  static constexpr const char* ListName = "TpxWideStringList";
  static constexpr const char* PropertyName = "strings";
  static constexpr std::u16string_view LineBreak = u"\r\n";
  static constexpr bool EndsText(char16_t C) { return C == 0; }
  static constexpr bool IsLineEnd(char16_t C) {
    return C == 0 || (C >= 0x0A && C <= 0x0D) || C == 0x2028 || C == 0x2029;
  }
  static void Fault(TListFault, int) {}
  static void Error(const char*, int) {}
  // A UTF-16 mark (FF FE, or byte-swapped FE FF) and the text; without a mark, false.
  static bool ReadText(TStream& Stream, std::u16string& Text);
  static void WriteText(TStream& Stream, const std::u16string& Text);
};

// ---------------------------------------------------------------------------------------------
// The abstract list. A list gives Get, GetCount and Insert (and Delete and Clear, which do nothing
// here); everything else works through them.

template <class C>
class TBasicStrings : public TPersistent, public TUpdateCounter {
 public:
  using Traits = TStringsTraits<C>;
  using String = std::basic_string<C>;
  using Arg = typename Traits::Arg;

  // DECLARE_CLASS, with the instance's class name from the traits.
  using inherited = TPersistent;
  using DeclaredClass_ = TBasicStrings;
  using PublishClass_ = void;
  static const TClassInfo& StaticClass() {
    static const TClassInfo& Info = MakeClassInfo<TBasicStrings>(Traits::StringsName, &TPersistent::StaticClass());
    return Info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TBasicStrings() = default;

  virtual String Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;  // nil
  // Replaces the string and keeps the object (Delete, then InsertObject).
  virtual void Put(int Index, const String& S);
  virtual void PutObject(int Index, TObject* AObject);  // nothing
  virtual int GetCapacity() const { return GetCount(); }
  virtual void SetCapacity(int NewCapacity) { (void)NewCapacity; }

  virtual int Add(const String& S);
  virtual int AddObject(const String& S, TObject* AObject);
  virtual void Insert(int Index, const String& S) = 0;
  virtual void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Delete(int Index) { (void)Index; }
  virtual void Clear() {}
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  virtual void Sort() {}

  // Sign of S1 against S2: code units compared as unsigned numbers, ASCII letters folded unless
  // CaseSensitive. Every search and sort of the lists uses it.
  virtual int CompareStrings(Arg S1, Arg S2) const;
  virtual int IndexOf(Arg S) const;
  // The first string whose part before its first "=" compares equal to Name; strings without "="
  // never match.
  virtual int IndexOfName(Arg Name) const;
  int IndexOfObject(const TObject* AObject) const;

  // Every string followed by the line break, the last one too.
  virtual String GetTextStr() const;
  // A final line end gives no empty last string.
  virtual void SetTextStr(Arg Value);
  String Text() const { return GetTextStr(); }
  void SetText(std::basic_string_view<C> Value) { SetTextStr(String(Value)); }
  void SetText(const C* Text) { SetTextStr(Text ? String(Text) : String()); }  // nil: no text
  // Comma-separated: strings with blanks, control characters, commas or quotes are quoted with '"'
  // (inner quotes doubled). Reading also splits at unquoted blanks.
  String CommaText() const;
  void SetCommaText(std::basic_string_view<C> Value);

  // Name=value pairs. Names(i) is the part before the first '=' ("" without one).
  String Names(int Index) const;
  String Values(Arg Name) const;
  // An empty value removes the pair.
  void SetValues(Arg Name, std::basic_string_view<C> Value);
  String ValueFromIndex(int Index) const;

  int Count() const { return GetCount(); }
  String Strings(int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  // Counted once, so that adding a list to itself doubles it instead of running on. Strings of the
  // other character type are converted between UTF-8 and UTF-16.
  virtual void AddStrings(TBasicStrings<char>* Strings);
  virtual void AddWideStrings(TBasicStrings<char16_t>* Strings);
  // Same count and the same strings, unit for unit; objects are not compared.
  bool Equals(const TBasicStrings* Strings) const;

  // Reading starts at the stream's position and takes the rest of it.
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream) const;
  virtual void LoadFromFile(const std::string& FileName);
  // SaveToStream's bytes through WriteFileAtomically: a failure leaves the file as it was, but for a file
  // that its folder lets only be written over in place.
  virtual void SaveToFile(const std::string& FileName) const;

  bool Sorted() const { return FSorted; }
  virtual void SetSorted(bool Value) { FSorted = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  virtual void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }

  // The list's error hook: a narrow list raises EListError "Message (Value)"; a wide one's has no
  // effect, the caller decides what a failed check means.
  void Error(const char* Message, int Value) const { Traits::Error(Message, Value); }

  // BeginUpdate / EndUpdate nest; the change events of a list are held back until the outermost end.

  // Copies strings and objects from another string list of either character type (converted
  // between UTF-8 and UTF-16); self-assignment keeps the list.
  void Assign(TPersistent* Source) override;
  // Whether the strings property is to be written, against the ancestor (nil when none).
  bool HasStringsData(const TPersistent* Ancestor) const;
  // The strings stream as a list property; objects are not streamed.
  void DefineProperties(TFiler* Filer) override;

 protected:
  static void IndexError(int Index) { Traits::Fault(TListFault::Index, Index); }
  // Whether Index names a string; a failure goes through the fault first.
  bool ValidIndex(int Index) const;

 private:
  template <class D>
  void AddFrom(TBasicStrings<D>& Source);

  bool FSorted = false;
  bool FCaseSensitive = false;
};

// ---------------------------------------------------------------------------------------------
// The concrete list.

template <class C>
class TBasicStringList : public TBasicStrings<C> {
  using Base = TBasicStrings<C>;

 public:
  using typename Base::Arg;
  using typename Base::String;
  using typename Base::Traits;
  using DuplicatesKind = typename Traits::Duplicates;
  // Sign of the item at Index1 against the item at Index2.
  using SortCompare = std::function<int(TBasicStringList* List, int Index1, int Index2)>;

  // DECLARE_CLASS, with the instance's class name from the traits.
  using inherited = Base;
  using DeclaredClass_ = TBasicStringList;
  using PublishClass_ = void;
  static const TClassInfo& StaticClass() {
    static const TClassInfo& Info = MakeClassInfo<TBasicStringList>(Traits::ListName, &Base::StaticClass());
    return Info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TBasicStringList() = default;
  ~TBasicStringList() override;

  String Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const String& S) override;
  void PutObject(int Index, TObject* AObject) override;
  int GetCapacity() const override { return FCapacity; }
  // A capacity below the count is a fault; where faults have no effect it is raised to the count.
  void SetCapacity(int NewCapacity) override;

  int Add(const String& S) override;
  int AddObject(const String& S, TObject* AObject) override;
  void Insert(int Index, const String& S) override;
  void InsertObject(int Index, const String& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  // In place: going through Delete would free an owned object.
  void Move(int CurIndex, int NewIndex) override;

  int IndexOf(Arg S) const override;
  // Binary search of a sorted list: true when found; Index is the first match (with duplicates
  // accepted, a match) or the insertion point.
  virtual bool Find(Arg S, int& Index) const;
  // The same over the object references of a list ordered from the largest reference to the smallest.
  virtual bool FindObject(TObject* Value, int& Index) const;
  // Nothing on a sorted list.
  void Sort() override;
  virtual void CustomSort(const SortCompare& Compare);

  // Turning it on sorts the list.
  void SetSorted(bool Value) override;
  // A sorted list sorts itself again under the new comparison.
  void SetCaseSensitive(bool Value) override;
  // What Add does with a string already present in a sorted list.
  DuplicatesKind Duplicates() const { return FDuplicates; }
  void SetDuplicates(DuplicatesKind Value) { FDuplicates = Value; }
  // Sort orders by object reference; Add then appends.
  void SetSortByObject(bool Value) { FSortByObject = Value; }
  // The list frees the objects of deleted and cleared entries, and all of them when it is freed.
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  virtual void Changed();
  virtual void Changing();

  TEvent<TObject*> OnChange;    // after every change
  TEvent<TObject*> OnChanging;  // before every change

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  struct TItem {
    String S;
    TObject* Obj = nullptr;
  };
  void InsertItem(int Index, const String& S, TObject* AObject);
  void Grow();
  template <class Compare>
  void SortItems(const Compare& Cmp);
  void SortByCurrentOrder();

  // Items go in and out at either end without moving the others: a list emptied from its first line, or
  // filled at its front, costs constant time a line. FCapacity is the capacity the list reports; the
  // storage grows as it needs.
  std::deque<TItem> FList;
  int FCapacity = 0;
  DuplicatesKind FDuplicates = DuplicatesKind(0);  // ignore
  bool FSortByObject = false;
  bool FOwnsObjects = false;
};

extern template class TBasicStrings<char>;
extern template class TBasicStrings<char16_t>;
extern template class TBasicStringList<char>;
extern template class TBasicStringList<char16_t>;

using TStrings = TBasicStrings<char>;
using TStringList = TBasicStringList<char>;
using TStringListSortCompare = TStringList::SortCompare;
using TpxWideStrings = TBasicStrings<char16_t>;
using TpxWideStringList = TBasicStringList<char16_t>;
