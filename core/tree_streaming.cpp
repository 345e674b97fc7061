/*
 * Keeps a per-library list of (category, class) pairs and moves component trees to and from the
 * binary and text streaming forms. Loading reads the stream once to create the root of the named
 * class, rewinds, and reads the whole tree into that root with names emptied and property errors
 * skipped. Saving blanks the root's name through a guard that restores it. Cloning uses private
 * writer and reader subclasses, which CopiesWithinProcess recognises by type. Text goes through a
 * memory stream holding the binary form.
 */
#include "core/tree_streaming.h"

#include "host/streaming.h"

// ---------------------------------------------------------------------------------------------
// The registry

void TCategoryRegistry::AddInfo(const std::string& Category, const TClassInfo& Class) {
  // Inserting at the front keeps the newest pair first; no existing pair is looked for, so
  // duplicates stay.
  FClasses.insert(FClasses.begin(), TCategoryClass{Category, &Class});
}

void TCategoryRegistry::RegisterInfo(const std::string& Category, const TClassInfo& Class) {
  AddInfo(Category, Class);
  // The pair is added before streaming registration, so it remains in the list if
  // RegisterClassInfo raises.
  RegisterClassInfo(Class);
}

const std::vector<TCategoryClass>& TCategoryRegistry::Classes() const { return FClasses; }

// Swapping with an empty temporary also releases the capacity, which clear() would keep.
void TCategoryRegistry::Free() { std::vector<TCategoryClass>().swap(FClasses); }

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

void EmptyNames(TReader& Reader) {
  Reader.OnSetName = [](TReader&, TComponent*, std::string& Name) { Name.clear(); };
}

// Reads the signature and the root's class name, and creates the root; nil for an unknown class.
TComponent* CreateRoot(TComponent* Owner, TStream& Stream, const TClassInfo& Base) {
  std::string ClassName;
  {
    TReader Reader(Stream, 4096);
    Reader.ReadSignature();
    TFilerFlags Flags;
    int ChildPos = 0;
    Reader.ReadPrefix(Flags, ChildPos);
    ClassName = Reader.ReadStr();
  }
  const TClassInfo* Class = GetClass(ClassName);
  // An unknown class name and a registered class outside Base both give nil, with nothing created.
  if (!Class || !Class->InheritsFrom(Base)) return nullptr;
  return static_cast<TComponent*>(Class->Create(Owner));
}

// These subclasses add nothing; their types alone let CopiesWithinProcess tell a clone's filers
// from others.
class TCopyWriter final : public TWriter {
 public:
  using TWriter::TWriter;
};

class TCopyReader final : public TReader {
 public:
  using TReader::TReader;
};

// Empties a root's name for the time of a write and puts it back on every path.
class TNameBlank {
 public:
  TNameBlank(TComponent* Root, const TNameSetter& SetName) : FRoot(Root), FName(Root->Name()), FSetName(SetName) {
    FSetName(FRoot, std::string());
  }
  ~TNameBlank() {
    try {
      FSetName(FRoot, FName);
    } catch (...) {
      // The old name was valid a moment ago; nothing sensible is left to do if it no longer is.
    }
  }

 private:
  TComponent* FRoot;
  std::string FName;
  // Held by reference, so the setter passed in must outlive the guard.
  const TNameSetter& FSetName;
};

}  // namespace

void ReadTreeProperties(TComponent* Root, TStream& Stream) {
  TReader Reader(Stream, 1024);
  EmptyNames(Reader);
  // Marking every error handled makes the reader skip a property it cannot read instead of
  // raising.
  Reader.OnError = [](TReader&, const std::string&, bool& Handled) { Handled = true; };
  Reader.ReadRootComponent(Root);
}

TComponent* LoadTreeFromBinary(TComponent* Owner, TStream& Stream, const TClassInfo& Base) {
  TComponent* Root = nullptr;
  try {
    // CreateRoot consumes the signature and class name; rewinding to Start lets ReadTreeProperties
    // read from the signature again.
    const int64_t Start = Stream.Position();
    Root = CreateRoot(Owner, Stream, Base);
    if (!Root) return nullptr;
    Stream.SetPosition(Start);
    ReadTreeProperties(Root, Stream);
    return Root;
  } catch (const std::exception&) {
    Free(Root);
    return nullptr;
  }
}

TComponent* LoadTreeFromText(TComponent* Owner, TStream& Stream, const TClassInfo& Base) {
  TMemoryStream Binary;
  try {
    ObjectTextToBinary(Stream, Binary);
  } catch (const std::exception&) {
    return nullptr;
  }
  Binary.SetPosition(0);
  return LoadTreeFromBinary(Owner, Binary, Base);
}

// ---------------------------------------------------------------------------------------------
// Writing and cloning

namespace {
// Root and its descendants through a writer of class W, Root's name empty meanwhile.
template <class W>
void WriteTree(TComponent* Root, TStream& Stream, const TNameSetter& SetName) {
  // Declared before the writer, so the name comes back after the writer is destroyed, and also
  // when writing raises.
  TNameBlank Blank(Root, SetName);
  W Writer(Stream);
  Writer.WriteDescendent(Root, nullptr);
  Writer.FlushBuffer();
}
}  // namespace

void SaveTreeToBinary(TComponent* Root, TStream& Stream, const TNameSetter& SetName) {
  WriteTree<TWriter>(Root, Stream, SetName);
}

void SaveTreeToText(TComponent* Root, TStream& Stream, const TNameSetter& SetName) {
  TMemoryStream Binary;
  SaveTreeToBinary(Root, Binary, SetName);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Stream);
}

TComponent* CloneTree(TComponent* Source, TComponent* Owner, const TNameSetter& SetName) {
  TMemoryStream Binary;
  WriteTree<TCopyWriter>(Source, Binary, SetName);
  Binary.SetPosition(0);
  // The clone takes Source's class directly, not the class recorded in the stream.
  auto* Clone = static_cast<TComponent*>(Source->ClassType().Create(Owner));
  try {
    TCopyReader Reader(Binary, 1024);
    EmptyNames(Reader);
    // Unlike ReadTreeProperties there is no error handler here, so a read error raises, the clone
    // is freed and the exception rethrown.
    Reader.ReadRootComponent(Clone);
  } catch (...) {
    Free(Clone);
    throw;
  }
  return Clone;
}

bool CopiesWithinProcess(const TFiler* Filer) {
  // A plain TWriter or TReader, or nil, gives false.
  return dynamic_cast<const TCopyWriter*>(Filer) || dynamic_cast<const TCopyReader*>(Filer);
}
