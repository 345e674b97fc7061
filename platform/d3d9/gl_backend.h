// What the OpenGL back end reveals beyond the device interface: its renderer and a test switch.
#pragma once

#include <string>

// "GL_RENDERER" of the contexts the back end makes, empty when it has none.
std::string D3DGLRenderer();

// Devices created from now on emulate the 0..1 depth range in the projection (z' = 2z - w) even
// where clip control exists, so both paths can be checked.
void D3DGLForceDepthRemap(bool Force);
