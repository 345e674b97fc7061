// Data embedded in the program at build time, found by name and type (both case-insensitive).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct TResourceData {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  explicit operator bool() const { return Data != nullptr; }
};

// The bytes must live as long as the process (they are the program's own constant data).
void RegisterResource(std::string_view Name, std::string_view Type, const uint8_t* Data, size_t Size);
TResourceData FindResource(std::string_view Name, std::string_view Type);
void UnregisterAllResources();

// A resource of component text may carry its binary form, made from it when the program was built, which
// spares the reader converting the text. It belongs to the text it was made from: registering the name
// and type anew drops it, and one given for a name and type with no resource is not kept.
void RegisterResourceBinaryForm(std::string_view Name, std::string_view Type, const uint8_t* Data, size_t Size);
// The binary form of the resource's text, empty when it has none.
TResourceData FindResourceBinaryForm(std::string_view Name, std::string_view Type);
