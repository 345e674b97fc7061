// Binary component streams from outside: the reader and the conversion to text must succeed or raise
// the stream's errors; text made from binary must convert back stably, and whatever reads must write,
// read and write again to the same bytes (see CheckReader).
#include "fuzz/component_fuzz_classes.h"
#include "host/delivery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::RegisterFuzzClasses();
  TMemoryStream Bin;
  Bin.WriteBuffer(Data, static_cast<int64_t>(Size));
  fuzz::CheckConversion(Bin);
  fuzz::CheckReader(Bin);
  // The fuzzer owns the stack: what handlers freed while the input was read goes now.
  DestroyDeferred();
  return 0;
}
