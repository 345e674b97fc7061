#include "core/property_path.h"

#include <algorithm>
#include <string_view>

#include "host/object.h"
#include "host/sysutils.h"

void TPropertyTarget::Resolve(TObject* Root, const std::string& PropertyName, bool TrimLast) {
  // A path that ended on nil stands as one whose object lives.
  const bool Stands = FResolved && (Instance || !FFound);
  if (Stands || !Root || PropertyName.empty()) return;
  FResolved = true;
  TObject* Found = Root;
  // Walked by index, so that each segment costs its own length whatever the path's.
  const std::string_view Name = PropertyName;
  size_t Start = 0, Dot;
  while ((Dot = Name.find('.', Start)) != std::string_view::npos) {
    if (Found) {
      const TPropInfo* P = Found->ClassType().FindProp(Trim(Name.substr(Start, Dot - Start)));
      if (P && (P->Kind == pkObject || P->Kind == pkComponent) && P->GetObj) Found = P->GetObj(Found);
    }
    Start = Dot + 1;
  }
  Path = TrimLast ? Trim(Name.substr(Start)) : std::string(Name.substr(Start));
  Instance = Found;
  // One whose free has begun reads nil at once, and counts as gone.
  FFound = Found != nullptr;
}

const TPropInfo* TPropertyTarget::Prop(std::initializer_list<TPropKind> Kinds) const {
  if (!Instance) return nullptr;
  const TPropInfo* P = Instance->ClassType().FindProp(Path);
  if (!P || std::find(Kinds.begin(), Kinds.end(), P->Kind) == Kinds.end()) return nullptr;
  return P;
}
