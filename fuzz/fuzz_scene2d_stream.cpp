// Component streams from outside read into the real 2D classes, as text (LoadObjectFromText) and as
// the binary form (LoadObjectFromBinary), and into a style resources component: each gives nil or an
// error of our own, or a tree that saves, loads and saves again to the same text. The streams reach
// every published property of those classes, the binary "PNG", "Path" and "ResourcesBin" data and the
// "Rect" and "Point" text among them.
#include "engine2d/registry.h"
#include "fuzz/scene_classes.h"
#include "host/delivery.h"
#include "host/streaming.h"

namespace {

TpxObject* LoadText(TStream& S) { return LoadObjectFromText(nullptr, S); }

// Style resources as a form reads them: whatever property fails is skipped.
TpxResources* LoadResources(TStream& Binary) {
  auto* Resources = Create<TpxResources>(nullptr);
  try {
    TReader Reader(Binary);
    Reader.OnError = [](TReader&, const std::string&, bool& Handled) { Handled = true; };
    Reader.ReadRootComponent(Resources);
  } catch (const Exception&) {
    Free(Resources);
    return nullptr;
  }
  return Resources;
}

void SaveResourcesText(TpxResources* Resources, TStream& Text) {
  TMemoryStream Binary;
  TWriter(Binary).WriteRootComponent(Resources);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Text);
}

TpxResources* LoadResourcesText(TStream& Text) {
  TMemoryStream Binary;
  ObjectTextToBinary(Text, Binary);
  Binary.SetPosition(0);
  return LoadResources(Binary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::Start2DClasses();
  for (bool Text : {true, false}) {
    TReadOnlyMemoryStream In(Data, static_cast<int64_t>(Size));
    TpxObject* Object = Text ? LoadText(In) : LoadObjectFromBinary(nullptr, In);
    if (!Object) continue;
    fuzz::CheckTextStable<TpxObject>(Object, SaveObjectToText, LoadText);
    Free(Object);
  }

  TMemoryStream Binary;
  TReadOnlyMemoryStream In(Data, static_cast<int64_t>(Size));
  try {
    ObjectTextToBinary(In, Binary);
  } catch (const Exception&) {
    Binary.Clear();
    Binary.WriteBuffer(Data, static_cast<int64_t>(Size));
  }
  Binary.SetPosition(0);
  if (TpxResources* Resources = LoadResources(Binary)) {
    fuzz::CheckTextStable<TpxResources>(Resources, SaveResourcesText, LoadResourcesText);
    Free(Resources);
  }
  // The fuzzer owns the stack: what handlers freed while the input was read goes now.
  DestroyDeferred();
  return 0;
}
