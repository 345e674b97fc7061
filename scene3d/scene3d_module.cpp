/*
 * Registers the 3D scene core's classes with the host at start-up and frees the 3D class registry,
 * the named-bitmap list and the style list at shut-down, packaged as one module record.
 */
#include "scene3d/scene3d_module.h"

#include "engine2d/engine2d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/class_registry3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/objects3d.h"
#include "scene3d/positions.h"
#include "scene3d/scene3d.h"
#include "scene3d/visual_object3d.h"

static void InitializeScene3D() {
  RegisterClasses<TolBitmap, TolPosition, TolMeshData, TolMaterial, TolBitmapRect, TolBounds>();
  RegisterClasses<TolScene, TolObject>();
  RegisterClasses<TolBitmapStream, TolBitmapCollection, TolBitmapList>();
  RegisterClassesInCategory3D<TolCamera, TolLight, TolDummy, TolProxyObject>("Scene");
  RegisterClassesInCategory3D<TolBitmapObject>("Objects");
}

static void FinalizeScene3D() {
  FreeClassRegistry3D();
  FreeNamedBitmapList();
  FreeStyleList3D();
}

// The record gives the module's name, its start and finish routines, and its dependencies; the 2D
// engine module is the one entry in that list.
const TModuleInfo Scene3DModule = {"ol_scene", &InitializeScene3D, &FinalizeScene3D, {&Engine2DModule}};
