/*
 * Defines the converter module's descriptor: the name "converter", two null entries, and eight
 * listed modules for 2D controls, 3D rendering, physics, dynamics, layers, controls, viewports and
 * text boxes.
 */
#include "converter/converter_module.h"

#include "controls2d/controls2d_module.h"
#include "render3d/gui_controls.h"
#include "render3d/render3d_module.h"
#include "render3d/text_box3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/physics_newton.h"

const TModuleInfo ConverterModule = {"converter",
                                     nullptr,
                                     nullptr,
                                     {&Controls2DModule, &Render3DModule, &PhysicsNewtonModule, &Dynamics3DModule,
                                      &PnLayer3DModule, &Controls3DModule, &Viewport3DModule, &TextBox3DModule}};
