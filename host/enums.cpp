/*
 * Builds an enumeration's name table from its stringised value list, and maps names to ordinals
 * and ordinals back to names.
 */
#include "host/enums.h"

#include "host/sysutils.h"

TEnumInfo::TEnumInfo(const char* TypeName, const char* ValueList) : Name(TypeName) {
  std::string Cur;
  for (const char* P = ValueList;; ++P) {
    // A comma or the terminating zero ends a name; blank pieces, such as the one after a trailing
    // comma, are skipped.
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

int TEnumInfo::Find(std::string_view ValueName) const {
  for (size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], ValueName)) return static_cast<int>(I);
  return -1;
}

std::string TEnumInfo::NameOf(int64_t Value) const {
  if (Value >= 0 && Value < static_cast<int64_t>(Names.size())) return Names[static_cast<size_t>(Value)];
  return IntToStr(Value);
}
