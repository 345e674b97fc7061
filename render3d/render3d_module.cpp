#include "render3d/render3d_module.h"

#include "render3d/canvas_directx.h"
#include "render3d/filter3d.h"
#include "render3d/layers.h"
#include "scene3d/animation3d.h"
#include "scene3d/object3d.h"
#include "scene3d/primitives3d.h"

static void InitializeRender3D() {
  // Component text may name the layer bases; they live with the drawing, out of the scene core's reach.
  RegisterClasses<TolCustomLayer, TolBufferLayer>();
  RegisterClasses<TolFilterGdiPlus>();
  DefaultFilterClass3D = &TolFilterGdiPlus::StaticClass();
  DefaultCanvasClass3D = CanvasClassOf3D<TolDirectXCanvas>();
  // The driver loads at the object's first use, unless a caller opens it elsewhere (AdoptDirect3D).
  CreateDirect3DAtFirstUse(D3DEntryPoints());
}

static void FinalizeRender3D() {
  ReleaseDirect3D();
  DefaultCanvasClass3D = nullptr;
  DefaultFilterClass3D = nullptr;
  UnRegisterClasses<TolFilterGdiPlus>();
  UnRegisterClasses<TolBufferLayer, TolCustomLayer>();
}

const TModuleInfo Render3DModule = {"ol_directx", &InitializeRender3D, &FinalizeRender3D, {&Scene3DModule, &Animation3DModule, &Objects3DModule}};
