/*
 * Reads and writes properties named by dotted paths. Every public call resolves the path through
 * ResolveOrRaise, which raises EPropertyError on failure, then hands the holder object to the
 * property record's own accessor.
 */
#include "host/property_access.h"

#include "host/object.h"
#include "host/sysutils.h"

const TPropInfo* ResolvePropPath(TObject* Obj, std::string_view Path, TObject*& Target) {
  Target = nullptr;
  TObject* Cur = Obj;
  // For "Fill.Color" the first pass reads Fill's object from Obj and the second finds Color on it;
  // a nil Obj or a nil sub-object leaves the loop with nil.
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
