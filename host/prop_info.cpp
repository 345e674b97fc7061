/*
 * Reads and writes a published property of an object as a variant or as text through the typed
 * getter and setter its record holds for its kind, and converts set values to and from
 * comma-separated names. Text round-trips by kind: booleans as True or False, enums and sets by
 * name, components by a name looked up along the owner chain, events by a method name found in the
 * root owner's class. Every writing path first refuses a read-only property, and a value that
 * cannot be parsed or is out of range raises EPropertyError.
 */
#include "host/prop_info.h"

#include "host/component.h"
#include "host/sysutils.h"
#include "host/utf.h"

std::string SetToString(const TEnumInfo& Info, uint32_t Bits, bool Brackets) {
  std::string S;
  // Only the first 32 names can be bits. With names a, b, c and Bits 5 this gives "a,c", or
  // "[a,c]" with brackets.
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
  // Each bracket is dropped on its own, so " [a, c] " becomes "a, c", which gives 1 | 4 = 5.
  if (!V.empty() && V.front() == '[') V.remove_prefix(1);
  if (!V.empty() && V.back() == ']') V.remove_suffix(1);
  uint32_t Bits = 0;
  while (!V.empty()) {
    size_t Comma = V.find(',');
    std::string Item = Trim(V.substr(0, Comma));
    V = Comma == std::string_view::npos ? std::string_view() : V.substr(Comma + 1);
    // Empty items are skipped, so "a,,c" and "[]" are accepted; an unknown name raises.
    if (Item.empty()) continue;
    int Ord = Info.Find(Item);
    if (Ord < 0 || Ord >= 32) throw EPropertyError("Invalid property value: " + Item);
    Bits |= uint32_t(1) << Ord;
  }
  return Bits;
}

bool TPropInfo::ReadOnly() const {
  switch (Kind) {
    // A kind is read-only when its setter is missing; a kind not listed counts as read-only.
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
  // A stored-function takes precedence over the constant.
  if (StoredFn) return StoredFn(Obj);
  return StoredConst;
}

bool TPropInfo::IsDefaultValue(const TObject* Obj) const {
  switch (Kind) {
    case pkInteger: case pkEnum: case pkBool: case pkSet:
      // An ordinal property without a declared default never counts as default, while float and
      // string kinds without one compare against zero or empty.
      return HasDefault && GetOrd(Obj) == OrdDefault;
    case pkSingle: {
      // Both sides are compared at float precision, so a default such as 0.1 held as a double
      // still matches the single stored.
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
      // Object properties never count as default; component references do only when nil.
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
  switch (Kind) {
    case pkBool: return TVariant(GetOrd(Obj) != 0);
    case pkInteger: case pkSet: return TVariant(GetOrd(Obj));
    // Enums read as their name, sets as their raw bits.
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
      // Text is parsed as set names; any other value is taken as the bits themselves.
      if (Value.Kind() == TVariant::vkString || Value.Kind() == TVariant::vkWString)
        SetOrd(Obj, StringToSet(*Enum, Value.AsString()));
      else
        SetOrd(Obj, Value.AsInteger());
      return;
    case pkEnum:
      // Text goes through SetText, which trims it and looks up the name; a number must be an
      // ordinal from 0 to Count - 1.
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
      // Nil is allowed; any other object must inherit from the property's class.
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
    // Sets are written without brackets.
    case pkSet: return SetToString(*Enum, static_cast<uint32_t>(GetOrd(Obj)));
    case pkSingle: return SingleToStr(static_cast<float>(GetFloat(Obj)));
    case pkDouble: return FloatToStr(GetFloat(Obj));
    case pkString: return GetStr(Obj);
    case pkWString: return Utf16ToUtf8(GetWStr(Obj));
    case pkObject: case pkComponent: {
      TObject* V = GetObj(Obj);
      // "nil" is also what SetText accepts to clear a reference.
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
  // The search starts at the owner, not at the object, and an object that is not a component finds
  // nothing; each owner is matched by its own name first, then through FindComponent.
  auto* C = As<TComponent>(Obj);
  for (TComponent* O = C ? C->Owner() : nullptr; O; O = O->Owner()) {
    if (SameText(O->Name(), Name)) return O;
    if (TComponent* F = O->FindComponent(Name)) return F;
  }
  return nullptr;
}

// The top of the owner chain, whose class holds the event methods; an object that is not a
// component is its own root.
static TObject* MethodRoot(TObject* Obj) {
  auto* C = As<TComponent>(Obj);
  if (!C) return Obj;
  while (C->Owner()) C = C->Owner();
  return C;
}

void TPropInfo::SetText(TObject* Obj, std::string_view Text) const {
  if (ReadOnly()) RaiseReadOnly(*this);
  // The trimmed text is parsed, while string kinds below store Text as given, spaces included.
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
    // An owned object cannot be set from text at all.
    case pkObject: throw EPropertyError("Invalid property value: " + T);
    case pkComponent: {
      // Empty text or "nil" in any case clears the reference.
      if (T.empty() || SameText(T, "nil")) {
        SetObj(Obj, nullptr);
        return;
      }
      TComponent* C = FindReferencedComponent(Obj, T);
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
      // A reference that SetMethod refuses raises the same error as an unknown name.
      if (!SetMethod(Obj, TMethodRef{Root, M})) throw EPropertyError("Invalid property value: " + T);
      return;
    }
  }
}
