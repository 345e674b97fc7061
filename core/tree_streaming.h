// Object trees apart from their library: the class registry by category that the designers list,
// and reading, writing and cloning a tree in component text or the binary component form. Each
// library keeps its own registry and names the base class its roots must derive from.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/streams.h"

struct TCategoryClass {
  std::string Category;
  const TClassInfo* Class;
};

// (category, class) pairs, newest registration first; duplicates are kept. Classes come in by type,
// so that one lacking its own declaration cannot stand under its parent's record.
class TCategoryRegistry {
 public:
  // Inserts the pair at the front.
  template <OwnClassDeclaration T>
  void Add(const std::string& Category) {
    AddInfo(Category, ClassOf<T>());
  }
  // Each class in list order: Add, then registration with component streaming.
  template <OwnClassDeclaration... T>
  void Register(const std::string& Category) {
    (RegisterInfo(Category, ClassOf<T>()), ...);
  }
  const std::vector<TCategoryClass>& Classes() const;
  // Empties the registry and releases its storage (module shut-down).
  void Free();

 private:
  void AddInfo(const std::string& Category, const TClassInfo& Class);
  void RegisterInfo(const std::string& Category, const TClassInfo& Class);

  std::vector<TCategoryClass> FClasses;
};

// Reads the properties and children of Root from the binary component form: every name read
// becomes empty, and a property that cannot be read (unknown, bad value, a reference that can
// never resolve without names) is skipped.
void ReadTreeProperties(TComponent* Root, TStream& Stream);
// A new root of the class the stream names, read by ReadTreeProperties; nil on any failure (not
// component data, a class that is not registered or does not derive from Base, a read error outside
// a property). A partly read root is freed.
TComponent* LoadTreeFromBinary(TComponent* Owner, TStream& Stream, const TClassInfo& Base);
// The same from component text.
TComponent* LoadTreeFromText(TComponent* Owner, TStream& Stream, const TClassInfo& Base);

// How a root's name is blanked for a write and put back: through SetName, or directly where a
// class's SetName override must not see the temporary name. Putting it back never raises.
using TNameSetter = std::function<void(TComponent*, const std::string&)>;
// The root is written without its name; it keeps its name whatever happens. Exceptions of the
// writer reach the caller.
void SaveTreeToBinary(TComponent* Root, TStream& Stream, const TNameSetter& SetName);
void SaveTreeToText(TComponent* Root, TStream& Stream, const TNameSetter& SetName);
// A new object of Source's class owned by Owner, with Source's stored properties and descendants,
// all with empty names. Exceptions reach the caller; nothing half-made is left behind.
TComponent* CloneTree(TComponent* Source, TComponent* Owner, const TNameSetter& SetName);
// True for CloneTree's writer and reader: what the one writes, the other reads back at once in this
// process, and nothing stores it, so a value may take a form there that costs less than its stored form,
// provided it reads back to what the stored form would.
bool CopiesWithinProcess(const TFiler* Filer);
