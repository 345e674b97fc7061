// Small pieces the control classes share: the virtual keys they handle, the exact-modifier test, the
// guard of their re-entry flags, the test that a template part is a visual object, the parts a control
// makes for itself, and work done with the scene's repainting suspended.
#pragma once

#include <cstdint>

#include "engine2d/scene_intf.h"
#include "engine2d/visual_object.h"
#include "host/scoped.h"

constexpr uint16_t VkBack = 8, VkReturn = 13, VkEscape = 27, VkPrior = 33, VkNext = 34, VkEnd = 35, VkHome = 36,
                   VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40, VkInsert = 45, VkDelete = 46;

// Shift holds Item and no other of Shift, Alt and Ctrl (held mouse buttons do not count).
inline bool ExactlyShift(TShiftState Shift, TShiftStateItem Item) {
  return Shift * TShiftState{ssShift, ssAlt, ssCtrl} == TShiftState{Item};
}

inline TpxVisualObject* VisualPart(TpxObject* O) { return O ? O->AsVisualObject() : nullptr; }

// A part a control makes for itself: owned and parented by it, locked and not stored.
template <class T>
T* AddOwnPart(TpxObject* Control) {
  T* P = Create<T>(Control);
  P->SetParent(Control);
  P->SetLocked(true);
  P->SetStored(false);
  return P;
}

// Runs Work with the scene's repainting suspended (when it was not already) and resumes it without a
// redraw, also when Work raises; true when it did the suspending.
template <class F>
bool WithRepaintSuspended(IpnSceneRepaint* S, F&& Work) {
  if (S && S->GetDisableUpdate()) S = nullptr;
  if (S) S->BeginUpdate();
  try {
    Work();
  } catch (...) {
    if (S) S->EndUpdateNoDraw();
    throw;
  }
  if (S) S->EndUpdateNoDraw();
  return S != nullptr;
}
