/*
 * Implements enumeration, property and class records and a process-wide class registry. Property
 * records switch on their kind to the accessors the publisher stored, converting values to and
 * from variants and text; reference and event text is resolved through the owner chain. Class
 * records gather their properties once, walk the parent chain for methods and ancestry, and make
 * instances through their factory. Free cuts an object's links and runs BeforeDestruction before
 * handing it to DestroyOrDefer.
 */
#include "host/rtti.h"

#include <map>

#include "host/component.h"
#include "host/delivery.h"
#include "host/utf.h"
#include "host/weak.h"

// ---------------------------------------------------------------------------------------------
// Enumerations

TEnumInfo::TEnumInfo(const char* TypeName, const char* ValueList) : Name(TypeName) {
  // Splits at commas, trims each piece and drops empty ones, so ordinals count only the kept
  // names: "A, B ,,C" gives A=0, B=1, C=2.
  std::string Cur;
  for (const char* P = ValueList;; ++P) {
    if (*P == ',' || *P == 0) {
      std::string T = Trim(Cur);
      if (!T.empty()) Names.push_back(T);
      Cur.clear();
      if (*P == 0) break;
    } else {
      Cur.push_back(*P);
    }
  }
}

// Case-insensitive linear search; -1 when no name matches.
int TEnumInfo::Find(std::string_view ValueName) const {
  for (size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], ValueName)) return static_cast<int>(I);
  return -1;
}

std::string TEnumInfo::NameOf(int64_t Value) const {
  // Out-of-range ordinals come back as decimal text: with three names, 5 gives "5" rather than
  // failing.
  if (Value >= 0 && Value < static_cast<int64_t>(Names.size())) return Names[static_cast<size_t>(Value)];
  return IntToStr(Value);
}

std::string SetToString(const TEnumInfo& Info, uint32_t Bits, bool Brackets) {
  std::string S;
  // Only the first 32 values can have a bit. With names {a,b,c} and Bits 5 (binary 101), the loop
  // emits "a,c", wrapped as "[a,c]".
  for (int I = 0; I < Info.Count() && I < 32; ++I) {
    if (Bits & (uint32_t(1) << I)) {
      if (!S.empty()) S += ',';
      S += Info.Names[static_cast<size_t>(I)];
    }
  }
  return Brackets ? "[" + S + "]" : S;
}

uint32_t StringToSet(const TEnumInfo& Info, std::string_view Text) {
  std::string T = Trim(Text);
  std::string_view V = T;
  // One bracket is stripped at each end, so brackets are optional.
  if (!V.empty() && V.front() == '[') V.remove_prefix(1);
  if (!V.empty() && V.back() == ']') V.remove_suffix(1);
  uint32_t Bits = 0;
  while (!V.empty()) {
    size_t Comma = V.find(',');
    std::string Item = Trim(V.substr(0, Comma));
    V = Comma == std::string_view::npos ? std::string_view() : V.substr(Comma + 1);
    // Empty items are skipped: "[a, ,c]" gives bits 5 over names {a,b,c}.
    if (Item.empty()) continue;
    int Ord = Info.Find(Item);
    // An ordinal past 31 cannot fit the 32-bit mask and raises just as an unknown name does.
    if (Ord < 0 || Ord >= 32) throw EPropertyError("Invalid property value: " + Item);
    Bits |= uint32_t(1) << Ord;
  }
  return Bits;
}

// ---------------------------------------------------------------------------------------------
// Properties

bool TPropInfo::ReadOnly() const {
  // A kind is read-only when the setter for its value family was never published.
  switch (Kind) {
    case pkInteger: case pkEnum: case pkBool: case pkSet: return !SetOrd;
    case pkSingle: case pkDouble: return !SetFloat;
    case pkString: return !SetStr;
    case pkWString: return !SetWStr;
    case pkObject: case pkComponent: return !SetObj;
    case pkEvent: return !SetMethod;
  }
  return true;
}

bool TPropInfo::IsStored(const TObject* Obj) const {
  // A Stored function, when present, overrides the constant; Stored(bool) in the publisher clears
  // the function again.
  if (StoredFn) return StoredFn(Obj);
  return StoredConst;
}

bool TPropInfo::IsDefaultValue(const TObject* Obj) const {
  switch (Kind) {
    case pkInteger: case pkEnum: case pkBool: case pkSet:
      return HasDefault && GetOrd(Obj) == OrdDefault;
    case pkSingle: {
      // Compared at float precision: a default of 0.1 held as double differs from the float value
      // 0.1f widened back, but both round to the same float.
      float V = static_cast<float>(GetFloat(Obj));
      return V == static_cast<float>(HasDefault ? FloatDefault : 0.0);
    }
    case pkDouble:
      return GetFloat(Obj) == (HasDefault ? FloatDefault : 0.0);
    case pkString:
      return GetStr(Obj) == (HasDefault ? StrDefault : std::string());
    case pkWString:
      return GetWStr(Obj) == (HasDefault ? WStrDefault : std::u16string());
    case pkObject:
      return false;
    case pkComponent:
      return GetObj(Obj) == nullptr;
    case pkEvent:
      return !GetMethod(Obj).Assigned();
  }
  return false;
}

static void RaiseReadOnly(const TPropInfo& P) { throw EPropertyError("Property " + P.Name + " is read-only"); }

TVariant TPropInfo::GetValue(const TObject* Obj) const {
  // Sets come back as their raw bit mask, enumerations as their value name, events as the bound
  // method's name or empty text.
  switch (Kind) {
    case pkBool: return TVariant(GetOrd(Obj) != 0);
    case pkInteger: case pkSet: return TVariant(GetOrd(Obj));
    case pkEnum: return TVariant(Enum->NameOf(GetOrd(Obj)));
    case pkSingle: case pkDouble: return TVariant(GetFloat(Obj));
    case pkString: return TVariant(GetStr(Obj));
    case pkWString: return TVariant(GetWStr(Obj));
    case pkObject: case pkComponent: return TVariant(GetObj(Obj));
    case pkEvent: {
      TMethodRef R = GetMethod(Obj);
      return TVariant(R.Assigned() ? R.Method->Name : std::string());
    }
  }
  return TVariant();
}

void TPropInfo::SetValue(TObject* Obj, const TVariant& Value) const {
  if (ReadOnly()) RaiseReadOnly(*this);
  switch (Kind) {
    case pkBool: SetOrd(Obj, Value.AsBool() ? 1 : 0); return;
    case pkInteger: SetOrd(Obj, Value.AsInteger()); return;
    case pkSet:
      // A text value is parsed as set names, any other kind as a bit mask.
      if (Value.Kind() == TVariant::vkString || Value.Kind() == TVariant::vkWString)
        SetOrd(Obj, StringToSet(*Enum, Value.AsString()));
      else
        SetOrd(Obj, Value.AsInteger());
      return;
    case pkEnum:
      // Text goes through SetText for name lookup; a number must be a valid ordinal, e.g. 0 to 2
      // for three names.
      if (Value.Kind() == TVariant::vkString || Value.Kind() == TVariant::vkWString) {
        SetText(Obj, Value.AsString());
      } else {
        int64_t V = Value.AsInteger();
        if (V < 0 || V >= Enum->Count()) throw EPropertyError("Invalid property value");
        SetOrd(Obj, V);
      }
      return;
    case pkSingle: case pkDouble: SetFloat(Obj, Value.AsFloat()); return;
    case pkString: SetStr(Obj, Value.AsString()); return;
    case pkWString: SetWStr(Obj, Value.AsWString()); return;
    case pkObject: case pkComponent: {
      TObject* V = Value.AsObject();
      // Nil is accepted; any other object must belong to the declared class or a descendant.
      if (V && !V->InheritsFrom(*PropClass())) throw EPropertyError("Invalid property value");
      SetObj(Obj, V);
      return;
    }
    case pkEvent: SetText(Obj, Value.AsString()); return;
  }
}

std::string TPropInfo::GetText(const TObject* Obj) const {
  switch (Kind) {
    case pkBool: return GetOrd(Obj) ? "True" : "False";
    case pkInteger: return IntToStr(GetOrd(Obj));
    case pkEnum: return Enum->NameOf(GetOrd(Obj));
    case pkSet: return SetToString(*Enum, static_cast<uint32_t>(GetOrd(Obj)));
    case pkSingle: return SingleToStr(static_cast<float>(GetFloat(Obj)));
    case pkDouble: return FloatToStr(GetFloat(Obj));
    case pkString: return GetStr(Obj);
    case pkWString: return Utf16ToUtf8(GetWStr(Obj));
    case pkObject: case pkComponent: {
      // Objects that are not components have no name, so their class name stands in; nil reads as
      // "nil".
      TObject* V = GetObj(Obj);
      if (!V) return "nil";
      if (auto* C = As<TComponent>(V)) return C->Name();
      return V->ClassName();
    }
    case pkEvent: {
      TMethodRef R = GetMethod(Obj);
      return R.Assigned() ? R.Method->Name : std::string();
    }
  }
  return std::string();
}

// Finds a component by name for a reference property: first among the components of the object's
// own owner chain, up to the root.
static TComponent* FindReferencedComponent(TObject* Obj, std::string_view Name) {
  auto* C = As<TComponent>(Obj);
  // The object itself is not searched; each owner is matched by its own name before its owned
  // components.
  for (TComponent* O = C ? C->Owner() : nullptr; O; O = O->Owner()) {
    if (SameText(O->Name(), Name)) return O;
    if (TComponent* F = O->FindComponent(Name)) return F;
  }
  return nullptr;
}

// Events bind to methods of the topmost owner; an object that is not a component supplies its own
// methods.
static TObject* MethodRoot(TObject* Obj) {
  auto* C = As<TComponent>(Obj);
  if (!C) return Obj;
  while (C->Owner()) C = C->Owner();
  return C;
}

void TPropInfo::SetText(TObject* Obj, std::string_view Text) const {
  if (ReadOnly()) RaiseReadOnly(*this);
  // Every kind but the two string kinds parses the trimmed text; strings keep Text as given,
  // spaces included.
  std::string T = Trim(Text);
  switch (Kind) {
    case pkBool:
      if (SameText(T, "True")) SetOrd(Obj, 1);
      else if (SameText(T, "False")) SetOrd(Obj, 0);
      else throw EPropertyError("Invalid property value: " + T);
      return;
    case pkInteger: {
      int64_t V;
      if (!TryStrToInt64(T, V)) throw EPropertyError("Invalid property value: " + T);
      SetOrd(Obj, V);
      return;
    }
    case pkEnum: {
      int V = Enum->Find(T);
      if (V < 0) throw EPropertyError("Invalid property value: " + T);
      SetOrd(Obj, V);
      return;
    }
    case pkSet: SetOrd(Obj, StringToSet(*Enum, T)); return;
    case pkSingle: case pkDouble: {
      double V;
      if (!TryStrToFloat(T, V)) throw EPropertyError("Invalid property value: " + T);
      SetFloat(Obj, V);
      return;
    }
    case pkString: SetStr(Obj, std::string(Text)); return;
    case pkWString: SetWStr(Obj, Utf8ToUtf16(Text)); return;
    // Owned sub-objects have no text form to read; they are written through their dotted
    // sub-properties.
    case pkObject: throw EPropertyError("Invalid property value: " + T);
    case pkComponent: {
      // Empty text and "nil" in any case both clear the reference.
      if (T.empty() || SameText(T, "nil")) {
        SetObj(Obj, nullptr);
        return;
      }
      TComponent* C = FindReferencedComponent(Obj, T);
      // A name that is found but belongs to another class is refused like an unknown one.
      if (!C || !C->InheritsFrom(*PropClass())) throw EPropertyError("Invalid property value: " + T);
      SetObj(Obj, C);
      return;
    }
    case pkEvent: {
      if (T.empty()) {
        SetMethod(Obj, TMethodRef());
        return;
      }
      TObject* Root = MethodRoot(Obj);
      const TMethodInfo* M = Root->ClassType().FindMethod(T);
      if (!M) throw EPropertyError("Invalid property value: " + T);
      // SetMethod answers false when it does not accept the method, which raises as well.
      if (!SetMethod(Obj, TMethodRef{Root, M})) throw EPropertyError("Invalid property value: " + T);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Class information

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

const std::vector<const TPropInfo*>& TClassInfo::Props() const {
  // Built on first call and cached in FAll: parent properties keep their order, a same-named own
  // property takes the parent's slot, and new ones are appended. Parent {Left, Top} with own {Top,
  // Width} gives {Left, Top (own), Width}.
  if (!FAllBuilt) {
    if (Parent) FAll = Parent->Props();
    for (const TPropInfo& P : OwnProps) {
      bool Replaced = false;
      for (auto& Q : FAll) {
        if (SameText(Q->Name, P.Name)) {
          Q = &P;
          Replaced = true;
          break;
        }
      }
      if (!Replaced) FAll.push_back(&P);
    }
    FAllBuilt = true;
  }
  return FAll;
}

const TPropInfo* TClassInfo::FindProp(std::string_view PropName) const {
  for (const TPropInfo* P : Props())
    if (SameText(P->Name, PropName)) return P;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view MethodName) const {
  // Searches this class before its parents, so a method of the same name in a subclass hides the
  // inherited one.
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TMethodInfo& M : C->Methods)
      if (SameText(M.Name, MethodName)) return &M;
  return nullptr;
}

TObject* TClassInfo::Create(TComponent* Owner) const {
  // A missing factory and one that returns nil, as for an abstract class, both raise.
  TObject* Obj = Factory ? Factory(Owner) : nullptr;
  if (!Obj) throw EInvalidOperation("Cannot create an instance of the abstract class " + Name);
  try {
    // If AfterConstruction raises, the half-made object is freed before the exception goes on.
    Obj->AfterConstruction();
  } catch (...) {
    Free(Obj);
    throw;
  }
  return Obj;
}

const TClassInfo& TObject::StaticClass() {
  // Lives for the whole process, like the compiler-made class records it stands in for.
  static TClassInfo* Info = [] {
    auto* I = new TClassInfo;
    I->Name = "TObject";
    I->Factory = [](TComponent*) -> TObject* { return new TObject(); };
    return I;
  }();
  return *Info;
}

void Free(TObject* Obj) {
  // FFreeing makes a second Free of the same object, including one from a cut-link handler or
  // BeforeDestruction, do nothing.
  if (!Obj || Obj->FFreeing) return;
  Obj->FFreeing = true;
  if (Obj->FLinks) Obj->CutLinks();
  Obj->BeforeDestruction();
  DestroyOrDefer(Obj);
}

bool FreeingObject(const TObject* Obj) { return Obj->Freeing(); }

void TObject::CutLinks() noexcept {
  // One link at a time from the head: a handler may drop, set or copy other links meanwhile.
  while (TLinkBase* L = FLinks) {
    // The link is detached and its fields cleared before its handler runs, so the handler sees it
    // already unlinked; Typed keeps the pointer the handler is given.
    FLinks = L->FNext;
    if (FLinks) FLinks->FPrev = nullptr;
    void* Typed = L->FTyped;
    L->FNext = nullptr;
    L->FObject = nullptr;
    L->FTyped = nullptr;
    if (L->FOnCut) L->FOnCut(*L, Typed);
  }
}

// ---------------------------------------------------------------------------------------------
// Class registry

namespace {
struct TextLess {
  // Case-insensitive ordering, so class names differing only in case share one registry slot.
  bool operator()(const std::string& A, const std::string& B) const { return CompareText(A, B) < 0; }
};
// Never destroyed: modules unregister their classes while the process ends, in any order.
std::map<std::string, const TClassInfo*, TextLess>& Registry() {
  static auto* R = new std::map<std::string, const TClassInfo*, TextLess>();
  return *R;
}
}  // namespace

// A later registration under the same name replaces the earlier record.
void RegisterClassInfo(const TClassInfo& Info) { Registry()[Info.Name] = &Info; }

void UnRegisterClassInfo(const TClassInfo& Info) {
  auto It = Registry().find(Info.Name);
  // Only the record that holds the slot is removed, so unregistering a replaced record leaves its
  // successor in place.
  if (It != Registry().end() && It->second == &Info) Registry().erase(It);
}

const TClassInfo* GetClass(std::string_view Name) {
  auto It = Registry().find(std::string(Name));
  return It == Registry().end() ? nullptr : It->second;
}

const TClassInfo& FindClass(std::string_view Name) {
  const TClassInfo* C = GetClass(Name);
  if (!C) throw EClassNotFound("Class " + std::string(Name) + " not found");
  return *C;
}

// ---------------------------------------------------------------------------------------------
// Property paths

const TPropInfo* ResolvePropPath(TObject* Obj, std::string_view Path, TObject*& Target) {
  Target = nullptr;
  TObject* Cur = Obj;
  // For "Position.Y" the first pass finds Position on Obj and follows its getter, the second finds
  // Y on that object; component-reference segments are followed the same way.
  while (Cur) {
    size_t Dot = Path.find('.');
    std::string_view Seg = Path.substr(0, Dot);
    const TPropInfo* P = Cur->ClassType().FindProp(Seg);
    if (!P) return nullptr;
    if (Dot == std::string_view::npos) {
      Target = Cur;
      return P;
    }
    if (P->Kind != pkObject && P->Kind != pkComponent) return nullptr;
    Cur = P->GetObj(Cur);
    Path = Path.substr(Dot + 1);
  }
  return nullptr;
}

static const TPropInfo& ResolveOrRaise(TObject* Obj, std::string_view Path, TObject*& Target) {
  const TPropInfo* P = ResolvePropPath(Obj, Path, Target);
  // One message covers an unknown segment, a middle segment that is not an object, and a nil link.
  if (!P) throw EPropertyError("Unknown property: " + std::string(Path));
  return *P;
}

TVariant GetPropValue(TObject* Obj, std::string_view Path) {
  TObject* T;
  const TPropInfo& P = ResolveOrRaise(Obj, Path, T);
  return P.GetValue(T);
}

void SetPropValue(TObject* Obj, std::string_view Path, const TVariant& Value) {
  TObject* T;
  const TPropInfo& P = ResolveOrRaise(Obj, Path, T);
  P.SetValue(T, Value);
}

std::string GetPropText(TObject* Obj, std::string_view Path) {
  TObject* T;
  const TPropInfo& P = ResolveOrRaise(Obj, Path, T);
  return P.GetText(T);
}

void SetPropText(TObject* Obj, std::string_view Path, std::string_view Text) {
  TObject* T;
  const TPropInfo& P = ResolveOrRaise(Obj, Path, T);
  P.SetText(T, Text);
}
