#include "host/class_registry.h"

#include <map>
#include <string>

#include "host/sysutils.h"

namespace {
struct TextLess {
  bool operator()(const std::string& A, const std::string& B) const { return CompareText(A, B) < 0; }
};
// Never destroyed: modules unregister their classes while the process ends, in any order.
std::map<std::string, const TClassInfo*, TextLess>& Registry() {
  static auto* R = new std::map<std::string, const TClassInfo*, TextLess>();
  return *R;
}
}  // namespace

void RegisterClassInfo(const TClassInfo& Info) { Registry()[Info.Name] = &Info; }

void UnRegisterClassInfo(const TClassInfo& Info) {
  auto It = Registry().find(Info.Name);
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
