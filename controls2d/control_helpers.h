// Small pieces the control classes share: the virtual keys they handle, a guard for their re-entry
// flags, and the test that a template part is a visual object.
#pragma once

#include <cstdint>

#include "engine2d/visual_object.h"

constexpr uint16_t VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40;

// Sets Flag for the guard's lifetime, also when the guarded code throws.
struct TFlagGuard {
  bool& Flag;
  explicit TFlagGuard(bool& F) : Flag(F) { Flag = true; }
  ~TFlagGuard() { Flag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;
};

inline TpxVisualObject* VisualPart(TpxObject* O) { return O ? O->AsVisualObject() : nullptr; }
