#include "core/property_path.h"

#include <algorithm>

#include "host/object.h"
#include "host/sysutils.h"

void TPropertyTarget::Resolve(TObject* Root, const std::string& PropertyName, bool TrimLast) {
  if (Resolved || !Root || PropertyName.empty()) return;
  Resolved = true;
  Instance = Root;
  Path = PropertyName;
  size_t Dot;
  while ((Dot = Path.find('.')) != std::string::npos) {
    const std::string Segment = Trim(std::string_view(Path).substr(0, Dot));
    Path.erase(0, Dot + 1);
    if (!Instance) continue;
    const TPropInfo* P = Instance->ClassType().FindProp(Segment);
    if (P && (P->Kind == pkObject || P->Kind == pkComponent) && P->GetObj) Instance = P->GetObj(Instance);
  }
  if (TrimLast) Path = Trim(Path);
}

const TPropInfo* TPropertyTarget::Prop(std::initializer_list<TPropKind> Kinds) const {
  if (!Instance) return nullptr;
  const TPropInfo* P = Instance->ClassType().FindProp(Path);
  if (!P || std::find(Kinds.begin(), Kinds.end(), P->Kind) == Kinds.end()) return nullptr;
  return P;
}
