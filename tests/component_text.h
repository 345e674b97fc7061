// The component text a root component writes, as the tests compare it.
#pragma once

#include <string>

#include "host/streaming.h"

inline std::string ComponentText(TComponent* Root) {
  TMemoryStream Binary;
  {
    TWriter Writer(Binary);
    Writer.WriteRootComponent(Root);
    Writer.FlushBuffer();
  }
  Binary.SetPosition(0);
  TMemoryStream Text;
  ObjectBinaryToText(Binary, Text);
  return std::string(reinterpret_cast<const char*>(Text.Memory()), static_cast<size_t>(Text.Size()));
}
