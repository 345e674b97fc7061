// The real 2D and 3D classes that component streams may name, registered once per fuzz process.
#pragma once

#include "controls2d/controls2d_module.h"
#include "engine2d/resources.h"
#include "fuzz/fuzz_checks.h"
#include "host/modules.h"
#include "host/streams.h"
#include "render3d/filter3d.h"
#include "render3d/text_box3d.h"
#include "scene3d/animation3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/extrusions3d.h"
#include "scene3d/primitives3d.h"

namespace fuzz {

// Every class that 2D component text may name, as the 2D library's start-up registers them.
inline void Start2DClasses() {
  static const bool Done = [] {
    StartModule(Controls2DModule);
    return true;
  }();
  (void)Done;
}

// The 3D scene's classes as its modules register them (objects, extruded shapes, animations,
// particles, the text box), with the image filter that bitmaps in streams decode through; no render
// device.
inline void Start3DClasses() {
  static const bool Done = [] {
    StartModule(Objects3DModule);
    StartModule(Animation3DModule);
    StartModule(Dynamics3DModule);
    StartModule(TextBox3DModule);
    RegisterClasses<TolFilterGdiPlus>();
    DefaultFilterClass3D = &TolFilterGdiPlus::StaticClass();
    return true;
  }();
  (void)Done;
}

}  // namespace fuzz
