// Small pieces the control classes share: the virtual keys they handle, the guard of their re-entry
// flags, and the test that a template part is a visual object.
#pragma once

#include <cstdint>

#include "engine2d/visual_object.h"
#include "host/scoped.h"

constexpr uint16_t VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40;

inline TpxVisualObject* VisualPart(TpxObject* O) { return O ? O->AsVisualObject() : nullptr; }
