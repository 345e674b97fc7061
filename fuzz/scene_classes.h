// The real 2D and 3D classes that component streams may name, registered once per fuzz process.
#pragma once

#include "controls2d/controls2d_module.h"
#include "engine2d/resources.h"
#include "fuzz/fuzz_checks.h"
#include "host/modules.h"
#include "host/streams.h"
#include "platform/d3d9/fake.h"
#include "render3d/canvas_directx.h"
#include "render3d/gui_controls.h"
#include "render3d/object_layer.h"
#include "render3d/text_box3d.h"
#include "resources/resources.h"
#include "scene3d/animation3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/extrusions3d.h"
#include "scene3d/primitives3d.h"
#include "widgets3d/widgets3d.h"

void RegisterProgramResources();  // generated with the program's resources

namespace fuzz {

// Every class that 2D component text may name, as the 2D library's start-up registers them.
inline void Start2DClasses() {
  static const bool Done = [] {
    StartModule(Controls2DModule);
    return true;
  }();
  (void)Done;
}

// The program's embedded resources (the default styles) and every class the 3D library's modules
// register: objects, extruded shapes, animations, particles, the text box, the layers that hold 2D
// trees, the GUI building blocks, the canvas layers and the widgets, with the 2D classes their trees
// name. The render device is the recording runtime, which draws nothing and keeps every draw.
inline TD3DFake& Start3DClasses() {
  static TD3DFake* Fake = [] {
    RegisterProgramResources();
    StartModule(ResourcesModule);
    Start2DClasses();
    for (const TModuleInfo* M : {&Objects3DModule, &Animation3DModule, &Dynamics3DModule, &TextBox3DModule,
                                 &PnLayer3DModule, &Controls3DModule, &Viewport3DModule, &Widgets3DModule})
      StartModule(*M);
    auto* F = new TD3DFake;
    ReleaseDirect3D();
    CreateDirect3D(F->EntryPoints());
    return F;
  }();
  return *Fake;
}

}  // namespace fuzz
