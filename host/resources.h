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
