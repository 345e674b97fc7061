// One 1024 x 1024 frame of a lit 50,000-triangle mesh, read back into memory: through the device
// layer the way the canvas streams meshes (rings, state blocks' worth of states, two batches because
// a batch holds at most 65,535 vertices), and the same triangles drawn with plain OpenGL as the
// baseline of the performance budget.
#include <benchmark/benchmark.h>

// Defined before glext.h so that it declares functions such as glGenFramebuffers and
// glBlendFuncSeparate directly, without fetching pointers at run time.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl_backend.h"

namespace {

constexpr uint32_t Size = 1024;

// 6 floats, a uint32 and 2 floats make 36 bytes. That is the stride both paths use, in the field
// order of XYZ | Normal | Diffuse | Tex1, with the normal at offset 12.
struct TVertex {
  float X, Y, Z, NX, NY, NZ;
  uint32_t Color;
  float U, V;
};

// The indices are 16-bit, so one mesh may hold at most 65,536 vertices.
struct TMesh {
  std::vector<TVertex> Vertices;
  std::vector<uint16_t> Indices;
};

// A hemisphere of Rows x Columns quads (two triangles each), upper or lower.
TMesh Hemisphere(int Rows, int Columns, bool Upper) {
  TMesh M;
  constexpr float Pi = std::numbers::pi_v<float>;
  // The upper half runs its latitude from 0 to pi/2 and the lower from -pi/2 to 0. A grid of (Rows
  // + 1) x (Columns + 1) = 126 x 101 gives 12,726 vertices. The column at 2 pi repeats the one at
  // 0 so that U can reach 1.
  for (int R = 0; R <= Rows; ++R) {
    float Lat = (Upper ? 0.0f : -0.5f * Pi) + 0.5f * Pi * float(R) / float(Rows);
    for (int C = 0; C <= Columns; ++C) {
      float Lon = 2 * Pi * float(C) / float(Columns);
      // On a unit sphere the position is also the unit normal.
      float X = std::cos(Lat) * std::cos(Lon), Y = std::sin(Lat), Z = std::cos(Lat) * std::sin(Lon);
      M.Vertices.push_back({X, Y, Z, X, Y, Z, 0xFFFFFFFF, float(C) / float(Columns), float(R) / float(Rows)});
    }
  }
  for (int R = 0; R < Rows; ++R) {
    for (int C = 0; C < Columns; ++C) {
      // The row stride is Columns + 1. With Columns 100, the quad R 0, C 0 gives triangles (0,
      // 101, 1) and (1, 101, 102).
      auto I = [&](int RR, int CC) { return uint16_t(RR * (Columns + 1) + CC); };
      M.Indices.insert(M.Indices.end(), {I(R, C), I(R + 1, C), I(R, C + 1), I(R, C + 1), I(R + 1, C), I(R + 1, C + 1)});
    }
  }
  return M;
}

// 2 x 125 x 100 x 2 = 50,000 triangles.
const std::vector<TMesh>& Model() {
  // Built once on the first call; both benchmarks draw the same data. Each mesh holds 12,726
  // vertices and 75,000 indices.
  static const std::vector<TMesh> M = {Hemisphere(125, 100, true), Hemisphere(125, 100, false)};
  return M;
}

// Row-vector perspective (vertical field of view, aspect 1, near 1, far 1000) and a view that moves
// the model 3 units in front of the camera.
void Camera(float P[16], float V[16]) {
  // F = 1 / tan(pi / 8), about 2.414, gives a 45-degree vertical view. Q = far / (far - near),
  // about 1.001, maps z 1 to depth 0 and z 1000 to 1, because w takes z from the 1 in the third
  // row.
  float F = 1 / std::tan(std::numbers::pi_v<float> / 8), Q = 1000.0f / (1000 - 1);
  const float Proj[16] = {F, 0, 0, 0, 0, F, 0, 0, 0, 0, Q, 1, 0, 0, -Q, 0};
  // The last row translates by z + 3, so the unit sphere spans z 2 to 4, beyond the near plane at
  // 1.
  const float View[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
  // Row-vector matrices stored row by row have the same 16 floats as column-major OpenGL matrices,
  // so both paths load these arrays unchanged.
  std::memcpy(P, Proj, sizeof Proj);
  std::memcpy(V, View, sizeof View);
}

void DeviceFrame(benchmark::State& State) {
  auto Object = CreateD3DObject();
  // A null object means there is no EGL display, and the benchmark is skipped rather than failed.
  if (!Object) {
    State.SkipWithError("no EGL display");
    return;
  }
  State.SetLabel(D3DGLRenderer());
  TD3DPresentParameters P;
  P.BackBufferWidth = P.BackBufferHeight = Size;
  P.EnableAutoDepthStencil = true;
  P.AutoDepthStencilFormat = TD3DFormat::D24S8;
  std::unique_ptr<TD3DDevice> D;
  Object->CreateDevice(0, TD3DDevType::HAL, nullptr, D3DCreate::HardwareVertexProcessing, P, D);
  std::unique_ptr<TD3DSurface> Target, Depth, Readback;
  std::unique_ptr<TD3DVertexBuffer> VB;
  std::unique_ptr<TD3DIndexBuffer> IB;
  D->CreateRenderTarget(Size, Size, TD3DFormat::A8R8G8B8, TD3DMultisample::None, 0, false, Target);
  D->CreateDepthStencilSurface(Size, Size, TD3DFormat::D24S8, TD3DMultisample::None, 0, true, Depth);
  D->CreateOffscreenPlainSurface(Size, Size, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, Readback);
  // The ring lengths are 65,535 vertices x 36 bytes and 131,070 indices x 2 bytes. One mesh takes
  // 458,136 vertex bytes and 150,000 index bytes, so the index ring wraps at every second mesh and
  // the vertex ring at every sixth, when 2,290,680 + 458,136 exceeds 2,359,260.
  constexpr uint32_t VBLength = 65535 * 36, IBLength = 131070 * 2;
  D->CreateVertexBuffer(VBLength, D3DUsage::Dynamic | D3DUsage::WriteOnly, D3DFvf::XYZ, TD3DPool::Default, VB);
  D->CreateIndexBuffer(IBLength, D3DUsage::Dynamic | D3DUsage::WriteOnly, TD3DFormat::Index16, TD3DPool::Default, IB);
  D->SetRenderTarget(0, Target.get());
  D->SetDepthStencilSurface(Depth.get());
  std::vector<uint32_t> Pixels(size_t(Size) * Size);
  // The ring positions carry over between frames, so each frame appends after the data of the
  // last.
  uint32_t VPos = 0, IPos = 0;
  TD3DMatrix Proj, View;
  Camera(&Proj.M[0][0], &View.M[0][0]);
  TD3DLight Light;
  Light.Diffuse = Light.Specular = {1, 1, 1, 1};
  Light.Ambient = {0.41f, 0.41f, 0.41f, 1};
  // In the GL path this same light is given as the opposite direction (-0.3, 0.5, -1), the
  // direction towards the light.
  Light.Direction = {0.3f, -0.5f, 1};
  TD3DMaterial Material;
  Material.Diffuse = Material.Ambient = {0.8f, 0.5f, 0.3f, 1};

  for (auto _ : State) {
    D->BeginScene();
    D->SetRenderState(TD3DRenderState::AlphaBlendEnable, true);
    D->SetRenderState(TD3DRenderState::SrcBlend, TD3DBlend::SrcAlpha);
    D->SetRenderState(TD3DRenderState::DestBlend, TD3DBlend::InvSrcAlpha);
    D->SetRenderState(TD3DRenderState::SeparateAlphaBlendEnable, true);
    D->SetRenderState(TD3DRenderState::DestBlendAlpha, TD3DBlend::InvSrcAlpha);
    // With AlphaRef 1 and GreaterEqual, only pixels with alpha 0 fail the alpha test.
    D->SetRenderState(TD3DRenderState::AlphaTestEnable, true);
    D->SetRenderState(TD3DRenderState::AlphaFunc, TD3DCmp::GreaterEqual);
    D->SetRenderState(TD3DRenderState::AlphaRef, 1u);
    D->SetRenderState(TD3DRenderState::NormalizeNormals, true);
    // The diffuse colour comes from the material, so the vertices' white Diffuse field does not
    // tint the mesh; the GL path sends no colours either.
    D->SetRenderState(TD3DRenderState::DiffuseMaterialSource, TD3DMaterialSource::Material);
    D->SetRenderState(TD3DRenderState::ShadeMode, TD3DShade::Gouraud);
    D->SetLight(0, Light);
    D->LightEnable(0, true);
    D->SetTransform(TD3DTransform::Projection, Proj);
    D->SetTransform(TD3DTransform::View, View);
    D->SetMaterial(Material);
    // The target is cleared to colour 0, the depth to 1 and the stencil to 0.
    D->Clear(D3DClear::Target | D3DClear::ZBuffer, 0, 1, 0);
    for (const TMesh& M : Model()) {
      uint32_t VBytes = uint32_t(M.Vertices.size() * 36), IBytes = uint32_t(M.Indices.size() * 2);
      uint32_t VFlags = D3DLock::NoOverwrite, IFlags = D3DLock::NoOverwrite;
      // NoOverwrite appends beside data earlier draws may still read. When a mesh does not fit,
      // the position goes back to 0 and Discard tells the device the old contents may go.
      if (VPos + VBytes > VBLength) VPos = 0, VFlags = D3DLock::Discard;
      if (IPos + IBytes > IBLength) IPos = 0, IFlags = D3DLock::Discard;
      void* Data;
      VB->Lock(VPos, VBytes, Data, VFlags);
      std::memcpy(Data, M.Vertices.data(), VBytes);
      VB->Unlock();
      IB->Lock(IPos, IBytes, Data, IFlags);
      std::memcpy(Data, M.Indices.data(), IBytes);
      IB->Unlock();
      D->SetFVF(D3DFvf::XYZ | D3DFvf::Normal | D3DFvf::Diffuse | D3DFvf::Tex1);
      D->SetIndices(IB.get());
      D->SetStreamSource(0, VB.get(), 0, 36);
      // The base vertex VPos / 36 lets each mesh's 0-based indices address its own vertices. Each
      // mesh's draw takes 12,726 vertices from index IPos / 2 and draws 25,000 triangles.
      D->DrawIndexedPrimitive(TD3DPrimitiveType::TriangleList, int32_t(VPos / 36), 0, uint32_t(M.Vertices.size()),
                              IPos / 2, uint32_t(M.Indices.size() / 3));
      VPos += VBytes;
      IPos += IBytes;
    }
    D->EndScene();
    // The render target is copied into the system-memory surface, then locked and copied out: 1024
    // x 1024 x 4 bytes per frame.
    D->GetRenderTargetData(Target.get(), Readback.get());
    TD3DLockedRect L;
    Readback->LockRect(L, 0);
    std::memcpy(Pixels.data(), L.Bits, Pixels.size() * 4);
    Readback->UnlockRect();
    benchmark::DoNotOptimize(Pixels.data());
  }
  State.counters["triangles"] = 50000;
}
// Real time, since the GPU's work is not counted in the thread's CPU time.
BENCHMARK(DeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with plain OpenGL: the vertices uploaded per frame, fixed-function lighting,
// glReadPixels into memory.
void PlainGLFrame(benchmark::State& State) {
  // eglGetPlatformDisplayEXT is an extension, so it is fetched at run time. The surfaceless Mesa
  // platform needs no window.
  auto GetDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay Dpy = GetDisplay ? GetDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : nullptr;
  if (!Dpy || !eglInitialize(Dpy, nullptr, nullptr)) {
    State.SkipWithError("no EGL display");
    return;
  }
  eglBindAPI(EGL_OPENGL_API);
  // A compatibility profile keeps the fixed-function matrices, lighting and client arrays used
  // below.
  const EGLint Attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // The context has no config and no surface; drawing goes to the framebuffer object made below.
  EGLContext Ctx = eglCreateContext(Dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, Attribs);
  eglMakeCurrent(Dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, Ctx);
  GLuint Fbo, Rb[2], Buf[2];
  glGenFramebuffers(1, &Fbo);
  glGenRenderbuffers(2, Rb);
  glBindRenderbuffer(GL_RENDERBUFFER, Rb[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Size, Size);
  glBindRenderbuffer(GL_RENDERBUFFER, Rb[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
  // The RGBA8 colour and depth-stencil renderbuffers match the A8R8G8B8 target and D24S8 depth of
  // the device path.
  glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Rb[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Rb[1]);
  glViewport(0, 0, Size, Size);
  glGenBuffers(2, Buf);
  float Proj[16], View[16];
  Camera(Proj, View);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(Proj);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(View);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // Clockwise triangles count as front faces, the Direct3D convention; the counter-clockwise ones
  // are culled.
  glFrontFace(GL_CW);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, and alpha as ONE over ONE_MINUS_SRC_ALPHA.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // w = 0 makes Pos a direction, so the view's translation, current when glLightfv runs, leaves it
  // unchanged. Dif is used as both the ambient and the diffuse material.
  const float Pos[4] = {-0.3f, 0.5f, -1, 0}, Amb[4] = {0.41f, 0.41f, 0.41f, 1}, Dif[4] = {0.8f, 0.5f, 0.3f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, Pos);
  glLightfv(GL_LIGHT0, GL_AMBIENT, Amb);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, Dif);
  std::vector<uint32_t> Pixels(size_t(Size) * Size);
  for (auto _ : State) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const TMesh& M : Model()) {
      glBindBuffer(GL_ARRAY_BUFFER, Buf[0]);
      // Buffer storage is given anew each frame, so the upload is timed with the draw.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(M.Vertices.size() * 36), M.Vertices.data(), GL_STREAM_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buf[1]);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(M.Indices.size() * 2), M.Indices.data(), GL_STREAM_DRAW);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_NORMAL_ARRAY);
      // A stride of 36 with the position at offset 0 and the normal at offset 12 matches TVertex.
      // Colour and texture coordinates are not enabled.
      glVertexPointer(3, GL_FLOAT, 36, nullptr);
      glNormalPointer(GL_FLOAT, 36, reinterpret_cast<void*>(12));
      glDrawRangeElements(GL_TRIANGLES, 0, GLuint(M.Vertices.size() - 1), GLsizei(M.Indices.size()), GL_UNSIGNED_SHORT,
                          nullptr);
    }
    // GL_BGRA with unsigned bytes gives the same byte order as the A8R8G8B8 surface on a
    // little-endian machine.
    glReadPixels(0, 0, Size, Size, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
    benchmark::DoNotOptimize(Pixels.data());
  }
  glDeleteBuffers(2, Buf);
  glDeleteRenderbuffers(2, Rb);
  glDeleteFramebuffers(1, &Fbo);
  eglMakeCurrent(Dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Dpy, Ctx);
}
BENCHMARK(PlainGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
