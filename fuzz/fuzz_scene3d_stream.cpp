// Component streams from outside read into every 3D class the modules register (widgets, the layers
// that hold 2D trees with those trees, the GUI and canvas layers among them), as text
// (LoadObjectFromText3D) and as the binary form read into a dummy (ReadRootObject3D): each gives nil or
// an error of our own, or an object tree that saves, loads and saves again to the same text. The
// streams reach the binary "Mesh" and "PNG" data and the "Point", "Rect" and "Quanternion" text; the
// seeds class_<name> name each class.
#include "fuzz/scene_classes.h"
#include "host/delivery.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"

namespace {

TolObject* LoadText(TStream& S) { return LoadObjectFromText3D(nullptr, S); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::Start3DClasses();
  TReadOnlyMemoryStream Text(Data, static_cast<int64_t>(Size));
  if (TolObject* Object = LoadText(Text)) {
    fuzz::CheckTextStable<TolObject>(Object, SaveObjectToText3D, LoadText);
    Free(Object);
  }
  TReadOnlyMemoryStream Binary(Data, static_cast<int64_t>(Size));
  TolObject* Dummy = Create<TolDummy>(nullptr);
  bool Read = true;
  try {
    ReadRootObject3D(Dummy, Binary);
  } catch (const Exception&) {
    Read = false;
  }
  if (Read) fuzz::CheckTextStable<TolObject>(Dummy, SaveObjectToText3D, LoadText);
  Free(Dummy);
  // The fuzzer owns the stack: what handlers freed while the input was read goes now.
  DestroyDeferred();
  return 0;
}
