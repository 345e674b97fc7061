#include "render3d/render3d_module.h"

#include "render3d/filter3d.h"
#include "scene3d/object3d.h"
#include "scene3d/primitives3d.h"

static void InitializeRender3D() {
  RegisterClass(TolFilterGdiPlus::StaticClass());
  DefaultFilterClass3D = &TolFilterGdiPlus::StaticClass();
}

static void FinalizeRender3D() {
  DefaultFilterClass3D = nullptr;
  UnRegisterClass(TolFilterGdiPlus::StaticClass());
}

const TModuleInfo Render3DModule = {"ol_directx", &InitializeRender3D, &FinalizeRender3D, {&Scene3DModule, &Objects3DModule}};
