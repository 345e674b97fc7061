#include "host/class_registry.h"

#include <map>
#include <string>

#include "host/sysutils.h"

namespace {
struct TextLess {
  bool operator()(std::string_view A, std::string_view B) const { return CompareText(A, B) < 0; }
};
// Keyed by the records' own names, which live as long as the records: the whole process. Never
// destroyed: modules unregister their classes while the process ends, in any order.
std::map<std::string_view, const TClassInfo*, TextLess>& Registry() {
  static auto* R = new std::map<std::string_view, const TClassInfo*, TextLess>();
  return *R;
}
}  // namespace

void RegisterClassInfo(const TClassInfo& Info) {
  // A record that takes another's place brings its own name as the key.
  auto [It, Added] = Registry().try_emplace(Info.Name, &Info);
  if (!Added) {
    Registry().erase(It);
    Registry().emplace(Info.Name, &Info);
  }
}

void UnRegisterClassInfo(const TClassInfo& Info) {
  auto It = Registry().find(Info.Name);
  if (It != Registry().end() && It->second == &Info) Registry().erase(It);
}

const TClassInfo* GetClass(std::string_view Name) {
  auto It = Registry().find(Name);
  return It == Registry().end() ? nullptr : It->second;
}

const TClassInfo& FindClass(std::string_view Name) {
  const TClassInfo* C = GetClass(Name);
  if (!C) throw EClassNotFound("Class " + std::string(Name) + " not found");
  return *C;
}
