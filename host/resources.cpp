#include "host/resources.h"

#include <map>
#include <string>

#include "host/sysutils.h"

namespace {
using TKey = std::pair<std::string, std::string>;
struct TEntry {
  TResourceData Data, BinaryForm;
};
// Never destroyed: modules register and read resources while the process starts and ends, in any order.
std::map<TKey, TEntry>& Table() {
  static auto* T = new std::map<TKey, TEntry>();
  return *T;
}
TKey KeyOf(std::string_view Name, std::string_view Type) { return {UpperCase(Name), UpperCase(Type)}; }
}  // namespace

void RegisterResource(std::string_view Name, std::string_view Type, const uint8_t* Data, size_t Size) {
  Table()[KeyOf(Name, Type)] = TEntry{TResourceData{Data, Size}, {}};
}

TResourceData FindResource(std::string_view Name, std::string_view Type) {
  auto It = Table().find(KeyOf(Name, Type));
  return It == Table().end() ? TResourceData{} : It->second.Data;
}

void UnregisterAllResources() { Table().clear(); }

void RegisterResourceBinaryForm(std::string_view Name, std::string_view Type, const uint8_t* Data, size_t Size) {
  auto It = Table().find(KeyOf(Name, Type));
  if (It != Table().end() && It->second.Data) It->second.BinaryForm = TResourceData{Data, Size};
}

TResourceData FindResourceBinaryForm(std::string_view Name, std::string_view Type) {
  auto It = Table().find(KeyOf(Name, Type));
  return It == Table().end() ? TResourceData{} : It->second.BinaryForm;
}
