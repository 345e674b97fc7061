// What the parts of TpxVisualObject share (construction and layout, painting, input). Private to
// engine2d/visual_object*.cpp.
#pragma once

#include "engine2d/scene_intf.h"
#include "engine2d/visual_object.h"

namespace visual_object_detail {

inline TpxVisualObject* VisualParentOf(TpxObject* O) {
  return O->Parent() ? O->Parent()->AsVisualObject() : nullptr;
}

inline bool InDesign(IpnScene* S) { return S && S->GetDesignTime(); }

}  // namespace visual_object_detail
