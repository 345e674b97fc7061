#include "core/property_path.h"

#include <algorithm>

#include "host/object.h"
#include "host/sysutils.h"

void TPropertyTarget::Resolve(TObject* Root, const std::string& PropertyName, bool TrimLast) {
  // A path that ended on nil stands as one whose object lives.
  const bool Stands = FResolved && (Instance || !FFound);
  if (Stands || !Root || PropertyName.empty()) return;
  FResolved = true;
  TObject* Found = Root;
  Path = PropertyName;
  size_t Dot;
  while ((Dot = Path.find('.')) != std::string::npos) {
    const std::string Segment = Trim(std::string_view(Path).substr(0, Dot));
    Path.erase(0, Dot + 1);
    if (!Found) continue;
    const TPropInfo* P = Found->ClassType().FindProp(Segment);
    if (P && (P->Kind == pkObject || P->Kind == pkComponent) && P->GetObj) Found = P->GetObj(Found);
  }
  if (TrimLast) Path = Trim(Path);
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
