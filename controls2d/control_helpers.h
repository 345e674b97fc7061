// Small pieces the control classes share: the virtual keys they handle, the exact-modifier test, the
// guard of their re-entry flags, and the test that a template part is a visual object.
#pragma once

#include <cstdint>

#include "engine2d/visual_object.h"
#include "host/scoped.h"

constexpr uint16_t VkBack = 8, VkReturn = 13, VkPrior = 33, VkNext = 34, VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38,
                   VkRight = 39, VkDown = 40, VkInsert = 45, VkDelete = 46;

// Shift holds Item and no other of Shift, Alt and Ctrl (held mouse buttons do not count).
inline bool ExactlyShift(TShiftState Shift, TShiftStateItem Item) {
  return Shift * TShiftState{ssShift, ssAlt, ssCtrl} == TShiftState{Item};
}

inline TpxVisualObject* VisualPart(TpxObject* O) { return O ? O->AsVisualObject() : nullptr; }
