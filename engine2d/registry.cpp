#include "engine2d/registry.h"

#include "host/streaming.h"

static std::vector<TpxCategoryClass>* GCategories = nullptr;

void RegisterClassesInCategory(const std::string& Category, std::initializer_list<const TClassInfo*> Classes) {
  if (!GCategories) GCategories = new std::vector<TpxCategoryClass>();
  for (const TClassInfo* C : Classes) {
    GCategories->insert(GCategories->begin(), TpxCategoryClass{Category, C});
    RegisterClass(*C);
  }
}

const std::vector<TpxCategoryClass>& CategoryClasses() {
  static const std::vector<TpxCategoryClass> Empty;
  return GCategories ? *GCategories : Empty;
}

void FreeClassRegistry() {
  delete GCategories;
  GCategories = nullptr;
}

namespace {

// Empties an object's name for the time of a write and puts it back on every path.
class TNameEraser {
 public:
  explicit TNameEraser(TpxObject* Object) : FObject(Object), FName(Object->Name()) { FObject->SetName(""); }
  ~TNameEraser() {
    try {
      FObject->SetName(FName);
    } catch (...) {
      // The old name was valid a moment ago; nothing sensible is left to do if it no longer is.
    }
  }

 private:
  TpxObject* FObject;
  std::string FName;
};

void EmptyNames(TReader& Reader) {
  Reader.OnSetName = [](TReader&, TComponent*, std::string& Name) { Name.clear(); };
}

// Reads the signature and the root's class name, and creates the root; nil for an unknown class.
TpxObject* CreateRoot(TComponent* Owner, TStream& Stream) {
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
  if (!Class || !Class->InheritsFrom(TpxObject::StaticClass())) return nullptr;
  return static_cast<TpxObject*>(Class->Create(Owner));
}

TpxObject* LoadFromBinaryAt(TComponent* Owner, TStream& Stream) {
  TpxObject* Object = nullptr;
  try {
    int64_t Start = Stream.Position();
    Object = CreateRoot(Owner, Stream);
    if (!Object) return nullptr;
    Stream.SetPosition(Start);
    ReadObjectProperties(Object, Stream);
    return Object;
  } catch (const std::exception&) {
    Free(Object);
    return nullptr;
  }
}

}  // namespace

void ReadObjectProperties(TpxObject* Object, TStream& Stream) {
  TReader Reader(Stream, 1024);
  EmptyNames(Reader);
  Reader.OnError = [](TReader&, const std::string&, bool& Handled) { Handled = true; };
  Reader.ReadRootComponent(Object);
}

TpxObject* LoadObjectFromText(TComponent* Owner, TStream& Stream) {
  TMemoryStream Binary;
  try {
    ObjectTextToBinary(Stream, Binary);
  } catch (const std::exception&) {
    return nullptr;
  }
  Binary.SetPosition(0);
  return LoadFromBinaryAt(Owner, Binary);
}

TpxObject* LoadObjectFromBinary(TComponent* Owner, TStream& Stream) { return LoadFromBinaryAt(Owner, Stream); }

void SaveObjectToBinary(TpxObject* Object, TStream& Stream) {
  TNameEraser Eraser(Object);
  TWriter Writer(Stream);
  Writer.WriteDescendent(Object, nullptr);
  Writer.FlushBuffer();
}

void SaveObjectToText(TpxObject* Object, TStream& Stream) {
  TMemoryStream Binary;
  SaveObjectToBinary(Object, Binary);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Stream);
}

TpxObject* CloneObject(TpxObject* Source, TComponent* Owner) {
  TMemoryStream Binary;
  SaveObjectToBinary(Source, Binary);
  Binary.SetPosition(0);
  auto* Clone = static_cast<TpxObject*>(Source->ClassType().Create(Owner));
  try {
    TReader Reader(Binary, 1024);
    EmptyNames(Reader);
    Reader.ReadRootComponent(Clone);
  } catch (...) {
    Free(Clone);
    throw;
  }
  return Clone;
}
