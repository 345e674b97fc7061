// Component text from outside: conversion to the binary form must succeed or raise the parser's
// error; what converts must convert back to the same text, and must read, write and read again
// without surprises (see CheckReader).
#include "fuzz/component_fuzz_classes.h"
#include "host/delivery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::RegisterFuzzClasses();
  TReadOnlyMemoryStream In(Data, static_cast<int64_t>(Size));
  TMemoryStream Bin;
  try {
    ObjectTextToBinary(In, Bin);
  } catch (const Exception&) {
    return 0;
  }
  std::string T1 = fuzz::ToText(Bin);
  TMemoryStream B1;
  fuzz::ToBinary(T1, B1);
  fuzz::Require(fuzz::ToText(B1) == T1);
  fuzz::CheckReader(Bin);
  // The fuzzer owns the stack: what handlers freed while the input was read goes now.
  DestroyDeferred();
  return 0;
}
