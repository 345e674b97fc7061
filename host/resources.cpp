#include "host/resources.h"

#include <map>
#include <string>

#include "host/sysutils.h"

namespace {
using TKey = std::pair<std::string, std::string>;
// Never destroyed: modules register and read resources while the process starts and ends, in any order.
std::map<TKey, TResourceData>& Table() {
  static auto* T = new std::map<TKey, TResourceData>();
  return *T;
}
TKey KeyOf(std::string_view Name, std::string_view Type) { return {UpperCase(Name), UpperCase(Type)}; }
}  // namespace

void RegisterResource(std::string_view Name, std::string_view Type, const uint8_t* Data, size_t Size) {
  Table()[KeyOf(Name, Type)] = TResourceData{Data, Size};
}

TResourceData FindResource(std::string_view Name, std::string_view Type) {
  auto It = Table().find(KeyOf(Name, Type));
  return It == Table().end() ? TResourceData{} : It->second;
}

void UnregisterAllResources() { Table().clear(); }
