// The OpenGL and OSMesa loaders against Debian's Mesa libraries and an empty folder, the floating-point
// settings of their start-up, and a render through the OpenGL back end after they ran.
#include <gtest/gtest.h>

#include <fenv.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/modules.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "widgets3d/gl_loaders.h"

namespace {

// A folder of its own that holds nothing, removed afterwards.
struct TEmptyFolder {
  std::string Path;
  TEmptyFolder() {
    char Name[] = "/tmp/pictavo-empty-XXXXXX";
    Path = mkdtemp(Name) ? std::string(Name) + "/" : std::string();
  }
  ~TEmptyFolder() { rmdir(Path.c_str()); }
};

TEST(GLLoaders, TheSystemsLibrariesAreFoundAndAnEmptyFolderHasNone) {
  // GLU is there too: both load, and a release leaves no handle.
  EXPECT_TRUE(LoadGLLibraries(GLLibraryName, "libGLU.so.1"));
  EXPECT_NE(GLHandle, nullptr);
  EXPECT_NE(GLUHandle, nullptr);
  UnloadGLLibraries();
  EXPECT_EQ(GLHandle, nullptr);
  EXPECT_EQ(GLUHandle, nullptr);

  BindOSMesa(OSMesaLibraryName);
  EXPECT_NE(OSMesaHandle, nullptr);
  EXPECT_NE(OSMesa.CreateContext, nullptr);
  EXPECT_NE(OSMesa.DestroyContext, nullptr);
  EXPECT_NE(OSMesa.MakeCurrent, nullptr);
  UnbindOSMesa();
  EXPECT_EQ(OSMesaHandle, nullptr);
  EXPECT_EQ(OSMesa.CreateContext, nullptr);

  TEmptyFolder Empty;
  ASSERT_FALSE(Empty.Path.empty());
  // Pointed at the empty folder the loaders find nothing there and say so by their nil handles.
  EXPECT_FALSE(LoadGLLibraries(Empty.Path + GLLibraryName, Empty.Path + "libGLU.so.1"));
  EXPECT_EQ(GLHandle, nullptr);
  BindOSMesa(Empty.Path + OSMesaLibraryName);
  EXPECT_EQ(OSMesaHandle, nullptr);
  EXPECT_EQ(OSMesa.MakeCurrent, nullptr);
  // Released twice without harm.
  UnbindOSMesa();
  UnloadGLLibraries();
  UnloadGLLibraries();

  // The program's folder is looked in first: the empty folder offers nothing, so the system's name is used.
  EXPECT_EQ(LibraryInFolder(Empty.Path, GLLibraryName), GLLibraryName);
  EXPECT_EQ(LibraryInFolder("/usr/lib/x86_64-linux-gnu", GLLibraryName),
            access("/usr/lib/x86_64-linux-gnu/libGL.so.1", F_OK) == 0 ? "/usr/lib/x86_64-linux-gnu/libGL.so.1"
                                                                     : GLLibraryName);
  // An empty name loads nothing (not the program itself).
  EXPECT_FALSE(LoadGLLibraries(GLLibraryName, ""));
  EXPECT_EQ(GLHandle, nullptr);
}

TEST(GLLoaders, StartUpMasksTheFloatingPointFaultsAndLeavesTheRendererWorking) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  // The centre of a frame of a flat green cube.
  auto Render = [] {
    auto* Cube = Create<TolCube>(nullptr);
    Cube->SetWidth(4);
    Cube->SetHeight(4);
    Cube->SetDepth(4);
    Cube->Material()->SetDiffuseColor(0xFF30A050);
    Cube->Material()->SetLighting(false);
    auto* Camera = Create<TolCamera>(nullptr);
    auto* B = Create<TolBitmap>(64, 64);
    Cube->SetCanvas(B->GetCanvas());
    RenderFrame3D(B->GetCanvas(), {Cube}, Camera, false, 0, 0xFF000000);
    const uint32_t Centre = B->Pixels()[32 * 64 + 32];
    Free(B);
    Free(Camera);
    Free(Cube);
    return Centre;
  };
  const uint32_t Before = Render();
  EXPECT_EQ(Before, 0xFF30A050u);

  feenableexcept(FE_DIVBYZERO);
  fesetround(FE_UPWARD);
  StartModule(MesaCanvasModule);
  EXPECT_EQ(fegetexcept(), 0);
  EXPECT_EQ(fegetround(), FE_TONEAREST);
  volatile float Zero = 0;
  EXPECT_TRUE(std::isinf(1 / Zero));  // no signal
  // No GLU library is named: the OpenGL library is loaded and released again at once.
  EXPECT_EQ(GLHandle, nullptr);
  EXPECT_NE(OSMesaHandle, nullptr);

  EXPECT_EQ(Render(), Before);
  StopModules();
  EXPECT_EQ(OSMesaHandle, nullptr);
  EXPECT_EQ(OSMesa.CreateContext, nullptr);
}

}  // namespace
