// The module ol_scene, start-up and shut-down of the 3D scene core.
//
// Its start-up registers the classes of the scene core (bitmaps, positions, mesh data, materials, the
// scene and its objects) with component streaming, and the cameras, lights, dummies, proxies and
// bitmap objects in the 3D class registry; its shut-down frees the class registry, the named-bitmap
// list and the list of named style objects. It needs the 2D engine's module.
#pragma once

#include "host/modules.h"

extern const TModuleInfo Scene3DModule;
