// The device on OpenGL: EGL's surfaceless platform, a compatibility-profile context per device, a
// framebuffer object per render target, the fixed-function pipeline set from the device state just
// before each draw. Where the two platforms differ, the difference is undone here:
// - matrices are row-vector matrices; loaded as they are they act on column vectors identically;
// - depth runs 0..1 in clip space (clip control, else z' = 2z - w in the projection);
// - pixel centres lie on integer coordinates: the projection moves everything half a pixel right
//   and down, less a sub-pixel step so that ties go to top and left edges;
// - the image is stored bottom-up, so what the viewer sees keeps its winding; the read-back flips it;
// - flat shading takes the first vertex; a directional light travels along its direction; every
//   light and material value is set explicitly; the alpha reference compares 8-bit alpha.
#include "platform/d3d9/gl_backend.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "host/dynamic_library.h"
#include "platform/d3d9/device_base.h"

namespace {

constexpr TD3DResult Ok = TD3DResult::Ok;
constexpr TD3DResult Invalid = TD3DResult::InvalidCall;
constexpr TD3DResult NoMemory = TD3DResult::OutOfVideoMemory;

bool ForceDepthRemap = false;

bool HasWord(const char* List, std::string_view Word) {
  if (!List) return false;
  std::string_view L(List);
  for (size_t P = L.find(Word); P != std::string_view::npos; P = L.find(Word, P + 1)) {
    bool Start = P == 0 || L[P - 1] == ' ';
    bool End = P + Word.size() == L.size() || L[P + Word.size()] == ' ';
    if (Start && End) return true;
  }
  return false;
}

// --- Entry points. EGL and OpenGL are bound when the display first opens, on the thread that opens it
// (at the program's start a background one), instead of being linked: the program's start does not
// load them. Where they cannot be loaded, no display opens, as where they offer no usable one.

#define D3D9_EGL_CALLS(X) \
  X(eglBindAPI) X(eglChooseConfig) X(eglCreateContext) X(eglDestroyContext) X(eglGetCurrentContext) \
  X(eglGetProcAddress) X(eglInitialize) X(eglMakeCurrent) X(eglQueryAPI) X(eglQueryString) X(eglReleaseThread) \
  X(eglTerminate)
#define D3D9_GL_CALLS(X) \
  X(glActiveTexture) X(glAlphaFunc) X(glBindBuffer) X(glBindFramebuffer) X(glBindRenderbuffer) X(glBindSampler) \
  X(glBindTexture) X(glBlendFunc) X(glBlendFuncSeparate) X(glBlitFramebuffer) X(glBufferData) X(glBufferSubData) \
  X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glClearDepth) X(glClearStencil) X(glClientActiveTexture) \
  X(glClipControl) X(glColor4f) X(glColorMask) X(glColorMaterial) X(glColorPointer) X(glCullFace) \
  X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteRenderbuffers) X(glDeleteSamplers) X(glDeleteTextures) \
  X(glDepthFunc) X(glDepthMask) X(glDisable) X(glDisableClientState) X(glDrawRangeElementsBaseVertex) X(glEnable) \
  X(glEnableClientState) X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) \
  X(glGenFramebuffers) X(glGenRenderbuffers) X(glGenSamplers) X(glGenTextures) X(glGetError) X(glGetIntegerv) \
  X(glGetString) X(glGetStringi) X(glGetTexImage) X(glHint) X(glLightModelfv) X(glLightModeli) X(glLightf) \
  X(glLightfv) X(glLoadIdentity) X(glLoadMatrixf) X(glMaterialf) X(glMaterialfv) X(glMatrixMode) X(glMultMatrixf) \
  X(glMultiTexCoord2f) X(glNormal3f) X(glNormalPointer) X(glPixelStorei) X(glPolygonMode) X(glProvokingVertex) \
  X(glReadBuffer) X(glReadPixels) X(glRenderbufferStorageMultisample) X(glSamplerParameteri) X(glScissor) \
  X(glShadeModel) X(glStencilFunc) X(glStencilMask) X(glStencilOp) X(glTexCoordPointer) X(glTexEnvi) \
  X(glTexImage2D) X(glTexParameteri) X(glTexSubImage2D) X(glVertexPointer) X(glViewport)
D3D9_EGL_CALLS(PICTAVO_ENTRY_POINT)
D3D9_GL_CALLS(PICTAVO_ENTRY_POINT)

// True when both libraries are bound.
bool BindLibraries() {
  return BindLibrary("libEGL.so.1", PICTAVO_BIND_ALL(D3D9_EGL_CALLS)) &&
         BindLibrary("libOpenGL.so.0", PICTAVO_BIND_ALL(D3D9_GL_CALLS));
}

// --- EGL. The display opens once and stays open for the process, like the one Direct3D object
// of the process: terminating it unloads Mesa's driver, whose own caches would then be lost, and
// reloading the driver for every object costs time. Contexts are destroyed one by one; a thread's
// EGL state is released with the last of the contexts it made (an object may be opened on a worker
// thread, while its devices make theirs on the main thread).

struct TEglDisplay {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLConfig Config = EGL_NO_CONFIG_KHR;
};

TEglDisplay Open() {
  TEglDisplay D;
  if (!BindLibraries()) return D;
  const char* Client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasWord(Client, "EGL_EXT_platform_base") || !HasWord(Client, "EGL_MESA_platform_surfaceless")) return D;
  auto GetPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!GetPlatformDisplay) return D;
  EGLDisplay Display = GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (Display == EGL_NO_DISPLAY || !eglInitialize(Display, nullptr, nullptr)) return D;
  const char* Ext = eglQueryString(Display, EGL_EXTENSIONS);
  bool Usable = HasWord(Ext, "EGL_KHR_surfaceless_context") && HasWord(Ext, "EGL_KHR_create_context");
  if (Usable && !HasWord(Ext, "EGL_KHR_no_config_context")) {
    const EGLint Want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint Count = 0;
    Usable = eglChooseConfig(Display, Want, &D.Config, 1, &Count) && Count > 0;
  }
  if (!Usable) {
    eglTerminate(Display);
    return D;
  }
  D.Display = Display;
  return D;
}

// Nil when the process has no usable display.
const TEglDisplay* OpenDisplay() {
  static const TEglDisplay D = Open();
  return D.Display != EGL_NO_DISPLAY ? &D : nullptr;
}

thread_local int LiveContexts = 0;

struct TGLInfo {
  std::string Renderer;
  GLint MaxSize = 0;  // of textures and renderbuffers alike
  GLint MaxSamples = 0;
  bool ClipControl = false;
  bool PackInvert = false;
};

class TGLContext {
 public:
  static std::shared_ptr<TGLContext> Create(const TEglDisplay& Display, TGLInfo* Info) {
    if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
    const EGLint Attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext C = eglCreateContext(Display.Display, Display.Config, EGL_NO_CONTEXT, Attribs);
    if (C == EGL_NO_CONTEXT) return nullptr;
    auto Result = std::shared_ptr<TGLContext>(new TGLContext(Display.Display, C));
    if (!Result->MakeCurrent() || !Result->Check(Info)) return nullptr;
    return Result;
  }

  ~TGLContext() {
    if (eglGetCurrentContext() == FContext) eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(FDisplay, FContext);
    if (--LiveContexts == 0) eglReleaseThread();
  }

  bool MakeCurrent() {
    if (eglGetCurrentContext() == FContext) return true;
    if (eglQueryAPI() != EGL_OPENGL_API) eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, FContext) == EGL_TRUE;
  }

 private:
  TGLContext(EGLDisplay D, EGLContext C) : FDisplay(D), FContext(C) { ++LiveContexts; }

  // A compatibility context of 3.3 or later: framebuffer objects, samplers, base-vertex draws and
  // the first-vertex convention.
  static bool Check(TGLInfo* Info) {
    GLint Major = 0, Minor = 0, Profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &Major);
    glGetIntegerv(GL_MINOR_VERSION, &Minor);
    if (Major * 10 + Minor < 33) return false;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &Profile);
    if (!(Profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)) return false;
    if (!Info) return true;
    const char* R = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Info->Renderer = R ? R : "";
    GLint Tex = 0, Rb = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &Tex);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &Rb);
    Info->MaxSize = std::min({Tex, Rb, GLint(D3DMaxTargetSize)});
    glGetIntegerv(GL_MAX_SAMPLES, &Info->MaxSamples);
    GLint N = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &N);
    for (GLint I = 0; I < N; ++I) {
      std::string_view E(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(I))));
      if (E == "GL_ARB_clip_control") Info->ClipControl = true;
      if (E == "GL_MESA_pack_invert") Info->PackInvert = true;
    }
    if (Major * 10 + Minor >= 45) Info->ClipControl = true;
    return true;
  }

  EGLDisplay FDisplay;
  EGLContext FContext;
};

void ClearErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

// --- Resources.

// Colour storage for pixels given and read back as BGRA bytes. The unsized format lets the driver keep
// them in that order (Mesa picks its storage by the format and type of the first data), so that uploads
// and read-backs are copies; GL_RGBA8 would have llvmpipe store RGBA and reorder every pixel both ways.
constexpr GLint BgraStorage = GL_RGBA;

class TGLSurface : public TD3DSurfaceBase {
 public:
  TGLSurface(std::shared_ptr<TD3DDeviceLink> ALink, TD3DSurfaceKind AKind, const TD3DSurfaceDesc& ADesc,
             bool CountsForReset, std::shared_ptr<TGLContext> AContext)
      : TD3DSurfaceBase(std::move(ALink), AKind, ADesc, CountsForReset), FContext(std::move(AContext)) {}

  ~TGLSurface() override {
    if ((FFramebuffer || FRenderbuffer || FTexture) && FContext->MakeCurrent()) {
      glDeleteFramebuffers(1, &FFramebuffer);
      glDeleteRenderbuffers(1, &FRenderbuffer);
      glDeleteTextures(1, &FTexture);
    }
  }

  // Storage comes with the first use, so the implicit surfaces of a device that renders into its own
  // targets cost nothing. Framebuffers are set up through the read binding; the draw binding is the
  // device's. A single-sample target's colour is a texture in BGRA storage, so that a read-back is a
  // copy: a renderbuffer's colour format is the driver's choice alone. A multisampled one has the same
  // internal format, which resolving it into a single-sample target asks.
  bool EnsureStorage() {
    if (FAllocated) return true;
    const GLsizei W = GLsizei(Desc().Width), H = GLsizei(Desc().Height);
    const bool Colour = Kind() == TD3DSurfaceKind::RenderTarget;
    ClearErrors();
    if (Colour && Desc().MultiSampleType == TD3DMultisample::None) {
      if (!FTexture) glGenTextures(1, &FTexture);
      glBindTexture(GL_TEXTURE_2D, FTexture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, BgraStorage, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      // The binding was the device's, for its stages.
      if (Link()->Device) Link()->Device->Changed(D3DDirty::Texture);
    } else {
      if (!FRenderbuffer) glGenRenderbuffers(1, &FRenderbuffer);
      glBindRenderbuffer(GL_RENDERBUFFER, FRenderbuffer);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(Desc().MultiSampleType),
                                       Colour ? BgraStorage : GL_DEPTH24_STENCIL8, W, H);
    }
    if (glGetError() != GL_NO_ERROR) return false;
    if (Colour && !FFramebuffer) {
      glGenFramebuffers(1, &FFramebuffer);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, FFramebuffer);
      if (FTexture)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FTexture, 0);
      else
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FRenderbuffer);
    }
    FAllocated = true;
    return true;
  }

  // After a reset: the next use allocates the new size.
  void DropStorage() { FAllocated = false; }

  GLuint Framebuffer() const { return FFramebuffer; }
  GLuint Renderbuffer() const { return FRenderbuffer; }
  uint64_t AttachedDepth = 0;  // serial of the depth-stencil surface attached to the framebuffer

 private:
  std::shared_ptr<TGLContext> FContext;
  GLuint FFramebuffer = 0, FRenderbuffer = 0, FTexture = 0;
  bool FAllocated = false;
};

class TGLTexture : public TD3DTextureBase {
 public:
  TGLTexture(std::shared_ptr<TD3DDeviceLink> ALink, const TD3DSurfaceDesc& ADesc, std::shared_ptr<TGLContext> AContext)
      : TD3DTextureBase(std::move(ALink), ADesc), FContext(std::move(AContext)) {}

  ~TGLTexture() override {
    if (FTexture && FContext->MakeCurrent()) glDeleteTextures(1, &FTexture);
  }

  bool Create() {
    glGenTextures(1, &FTexture);
    glBindTexture(GL_TEXTURE_2D, FTexture);
    // One level: complete whatever the minification filter asks of mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ClearErrors();
    glTexImage2D(GL_TEXTURE_2D, 0, BgraStorage, GLsizei(Desc().Width), GLsizei(Desc().Height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    Touched();
    return glGetError() == GL_NO_ERROR;
  }

  GLuint Name() const { return FTexture; }

 protected:
  void Fetch() override {
    if (!FContext->MakeCurrent()) return;
    glBindTexture(GL_TEXTURE_2D, FTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, FPixels.data());
    Touched();
  }

  void Upload(const TD3DRect& Part) override {
    if (!FContext->MakeCurrent()) return;
    glBindTexture(GL_TEXTURE_2D, FTexture);
    const GLsizei W = GLsizei(Desc().Width);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, W);
    glTexSubImage2D(GL_TEXTURE_2D, 0, Part.Left, Part.Top, Part.Right - Part.Left, Part.Bottom - Part.Top, GL_BGRA,
                    GL_UNSIGNED_BYTE, FPixels.data() + size_t(Part.Top) * size_t(W) + size_t(Part.Left));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // A texture refilled in parts keeps its pixels, so that the next part needs no fetch; one refilled
    // whole (a model's texture, filled once) lets them go.
    // (Assigning an empty list would keep the vector's memory.)
    if (Part.Left == 0 && Part.Top == 0 && Part.Right == W && Part.Bottom == GLsizei(Desc().Height) && !FKeep)
      std::vector<uint32_t>().swap(FPixels);
    else
      FKeep = true;
    Touched();
  }

 private:
  void Touched() {
    if (Link()->Device) Link()->Device->Changed(D3DDirty::Texture);
  }

  std::shared_ptr<TGLContext> FContext;
  GLuint FTexture = 0;
  bool FKeep = false;
};

// A buffer object that takes what was written on Unlock. A ring that wraps (Discard) goes on in a second
// buffer object, the two taking turns: appending does not wait for draws still reading the one before,
// and their storage, once had, is written again rather than given up for fresh storage that the driver
// would zero every time.
template <class Base, GLenum Target>
class TGLBuffer : public Base {
 public:
  template <class... A>
  TGLBuffer(std::shared_ptr<TGLContext> AContext, A&&... Args)
      : Base(std::forward<A>(Args)...), FContext(std::move(AContext)) {}

  ~TGLBuffer() override {
    if ((FBuffers[0] || FBuffers[1]) && FContext->MakeCurrent())
      for (GLuint& B : FBuffers)
        if (B) glDeleteBuffers(1, &B);
  }

  bool Create() { return MakeStorage(FBuffers[0]); }

  GLuint Name() const { return FBuffers[FCurrent]; }

 protected:
  void Upload(uint32_t Offset, uint32_t Size, bool Discard) override {
    if (!FContext->MakeCurrent()) return;
    if (Discard && (FBuffers[1 - FCurrent] || MakeStorage(FBuffers[1 - FCurrent]))) FCurrent = 1 - FCurrent;
    glBindBuffer(Target, Name());
    glBufferSubData(Target, GLintptr(Offset), GLsizeiptr(Size), this->Memory() + Offset);
  }

 private:
  bool MakeStorage(GLuint& Buffer) {
    glGenBuffers(1, &Buffer);
    glBindBuffer(Target, Buffer);
    ClearErrors();
    glBufferData(Target, GLsizeiptr(this->Length()), nullptr, GL_STREAM_DRAW);
    if (glGetError() == GL_NO_ERROR) return true;
    glDeleteBuffers(1, &Buffer);
    Buffer = 0;
    return false;
  }

  std::shared_ptr<TGLContext> FContext;
  GLuint FBuffers[2] = {0, 0};
  int FCurrent = 0;
};

using TGLVertexBuffer = TGLBuffer<TD3DVertexBufferBase, GL_ARRAY_BUFFER>;
using TGLIndexBuffer = TGLBuffer<TD3DIndexBufferBase, GL_ELEMENT_ARRAY_BUFFER>;

// --- Value mappings: tables indexed by the platform's value (0 is no value).

GLenum Compare(uint32_t F) {
  static const GLenum Map[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return F < 9 ? Map[F] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t B) {
  static const GLenum Map[] = {GL_ONE,
                               GL_ZERO,
                               GL_ONE,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA_SATURATE};
  return B < 12 ? Map[B] : GL_ONE;
}

GLenum StencilOp(uint32_t O) {
  static const GLenum Map[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                               GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return O < 9 ? Map[O] : GL_KEEP;
}

// The reference compares with 8-bit alpha. A quarter step toward the passing side keeps that exact
// where GL rounds the reference to the target's 8 bits (llvmpipe) and where it compares floats
// (an interpolated 1/255 may come out a little below).
float AlphaThreshold(uint32_t Func, uint32_t Ref) {
  switch (TD3DCmp(Func)) {
    case TD3DCmp::Less:
    case TD3DCmp::GreaterEqual:
      return (float(Ref) - 0.25f) / 255.0f;
    case TD3DCmp::Greater:
    case TD3DCmp::LessEqual:
      return (float(Ref) + 0.25f) / 255.0f;
    default:
      return float(Ref) / 255.0f;
  }
}

void ColorOf(TD3DColor C, float Out[4]) {
  Out[0] = float((C >> 16) & 0xFF) / 255.0f;
  Out[1] = float((C >> 8) & 0xFF) / 255.0f;
  Out[2] = float(C & 0xFF) / 255.0f;
  Out[3] = float(C >> 24) / 255.0f;
}

void Enable(GLenum Cap, bool On) {
  if (On)
    glEnable(Cap);
  else
    glDisable(Cap);
}

const float* Floats(const TD3DColorValue& C) { return &C.R; }
const float* Floats(const TD3DMatrix& M) { return &M.M[0][0]; }

// --- Device.

class TGLDevice : public TD3DDeviceBase {
 public:
  static TD3DResult Create(const TEglDisplay& Display, bool Ex, const TD3DPresentParameters& Params,
                           std::unique_ptr<TD3DDevice>& Device) {
    TGLInfo Info;
    auto Context = TGLContext::Create(Display, &Info);
    if (!Context) return TD3DResult::NotAvailable;
    auto D = std::unique_ptr<TGLDevice>(new TGLDevice(std::move(Context), Info, Ex, Params));
    if (auto R = D->CreateSwapChain(); R != Ok) return R;
    Device = std::move(D);
    return Ok;
  }

  ~TGLDevice() override {
    if (FContext->MakeCurrent()) glDeleteSamplers(1, &FSampler);
  }

  void Changed(uint32_t DirtyBits) override { FDirty |= DirtyBits; }

 protected:
  bool SupportsSamples(TD3DMultisample S) const override {
    return S == TD3DMultisample::None || FInfo.MaxSamples >= GLint(S);
  }
  uint32_t MaxTextureSize() const override { return uint32_t(FInfo.MaxSize); }

  TD3DResult NewSurface(TD3DSurfaceKind Kind, const TD3DSurfaceDesc& Desc, bool CountsForReset,
                        std::unique_ptr<TD3DSurfaceBase>& Surface) override {
    auto S = std::make_unique<TGLSurface>(Link(), Kind, Desc, CountsForReset, FContext);
    // Explicit surfaces get their storage now, so a failure shows at creation.
    if (CountsForReset && (!FContext->MakeCurrent() || !S->EnsureStorage())) return NoMemory;
    Surface = std::move(S);
    return Ok;
  }

  TD3DResult NewTexture(const TD3DSurfaceDesc& Desc, std::unique_ptr<TD3DTextureBase>& Texture) override {
    if (!FContext->MakeCurrent()) return Invalid;
    auto T = std::make_unique<TGLTexture>(Link(), Desc, FContext);
    if (!T->Create()) return NoMemory;
    Texture = std::move(T);
    return Ok;
  }

  TD3DResult NewVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF,
                             std::unique_ptr<TD3DVertexBufferBase>& Buffer) override {
    if (!FContext->MakeCurrent()) return Invalid;
    auto B = std::make_unique<TGLVertexBuffer>(FContext, Link(), Length, Usage, FVF);
    if (!B->Create()) return NoMemory;
    Buffer = std::move(B);
    return Ok;
  }

  TD3DResult NewIndexBuffer(uint32_t Length, uint32_t Usage, std::unique_ptr<TD3DIndexBufferBase>& Buffer) override {
    if (!FContext->MakeCurrent()) return Invalid;
    auto B = std::make_unique<TGLIndexBuffer>(FContext, Link(), Length, Usage);
    if (!B->Create()) return NoMemory;
    Buffer = std::move(B);
    return Ok;
  }

  void ResetDone() override {
    if (auto* B = static_cast<TGLSurface*>(BackBufferSurface())) B->DropStorage();
    if (auto* D = static_cast<TGLSurface*>(AutoDepthSurface())) D->DropStorage();
    FBoundTarget = FBoundDepth = 0;
  }

  TD3DResult DoClear(uint32_t Flags, TD3DColor Color, float Z, uint32_t Stencil) override {
    if (!FContext->MakeCurrent()) return Invalid;
    if (auto R = BindTarget(); R != Ok) return R;
    GLbitfield Bits = 0;
    if (Flags & D3DClear::Target) {
      float C[4];
      ColorOf(Color, C);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(C[0], C[1], C[2], C[3]);
      Bits |= GL_COLOR_BUFFER_BIT;
    }
    if (Flags & D3DClear::ZBuffer) {
      glDepthMask(GL_TRUE);
      glClearDepth(Z);
      Bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (Flags & D3DClear::Stencil) {
      glStencilMask(0xFF);
      glClearStencil(GLint(Stencil & 0xFF));
      Bits |= GL_STENCIL_BUFFER_BIT;
    }
    ApplyScissor();
    glClear(Bits);
    // The write masks opened for the clear are the device's again at the next draw.
    FDirty |= D3DDirty::RenderState;
    return Ok;
  }

  TD3DResult DoDraw(const TD3DDrawCall& Call) override {
    if (!FContext->MakeCurrent()) return Invalid;
    if (auto R = BindTarget(); R != Ok) return R;
    ApplyState();
    SetVertexArrays();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<TGLIndexBuffer*>(Indices())->Name());
    GLenum Mode = Call.Type == TD3DPrimitiveType::LineList ? GL_LINES : GL_TRIANGLES;
    glDrawRangeElementsBaseVertex(Mode, Call.MinVertexIndex, Call.MinVertexIndex + Call.NumVertices - 1,
                                  GLsizei(Call.IndexCount), GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(uintptr_t(Call.StartIndex) * 2), Call.BaseVertexIndex);
    // Colour tracking has written vertex colours into the material.
    if (FColorMaterial) FDirty |= D3DDirty::Material;
    return Ok;
  }

  TD3DResult DoGetRenderTargetData(TD3DSurfaceBase& Source, TD3DSurfaceBase& Dest, const TD3DRect& Rect) override {
    if (!FContext->MakeCurrent()) return Invalid;
    auto& S = static_cast<TGLSurface&>(Source);
    if (!S.EnsureStorage()) return NoMemory;
    const GLsizei W = GLsizei(S.Desc().Width), H = GLsizei(S.Desc().Height);
    const GLsizei RW = Rect.Right - Rect.Left, RH = Rect.Bottom - Rect.Top;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, S.Framebuffer());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    ClearErrors();
    // The rectangle's first row as the image is seen is its last as GL stores it.
    uint32_t* Out = Dest.Bits() + size_t(Rect.Top) * size_t(W) + size_t(Rect.Left);
    if (FInfo.PackInvert) {
      glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
      glPixelStorei(GL_PACK_ROW_LENGTH, W);
      glReadPixels(Rect.Left, H - Rect.Bottom, RW, RH, GL_BGRA, GL_UNSIGNED_BYTE, Out);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
      glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    } else {
      std::vector<uint32_t> Rows(size_t(RW) * size_t(RH));
      glReadPixels(Rect.Left, H - Rect.Bottom, RW, RH, GL_BGRA, GL_UNSIGNED_BYTE, Rows.data());
      for (GLsizei Y = 0; Y < RH; ++Y)
        std::memcpy(Out + size_t(Y) * size_t(W), Rows.data() + size_t(RH - 1 - Y) * size_t(RW), size_t(RW) * 4);
    }
    return glGetError() == GL_NO_ERROR ? Ok : Invalid;
  }

  TD3DResult DoStretchRect(TD3DSurfaceBase& Source, const TD3DRect& SR, TD3DSurfaceBase& Dest, const TD3DRect& DR,
                           TD3DTextureFilter Filter) override {
    if (!FContext->MakeCurrent()) return Invalid;
    auto& S = static_cast<TGLSurface&>(Source);
    auto& D = static_cast<TGLSurface&>(Dest);
    if (!S.EnsureStorage() || !D.EnsureStorage()) return NoMemory;
    GLint SH = GLint(S.Desc().Height), DH = GLint(D.Desc().Height);
    bool Resolve = S.Desc().MultiSampleType != TD3DMultisample::None;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, S.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, D.Framebuffer());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(SR.Left, SH - SR.Bottom, SR.Right, SH - SR.Top, DR.Left, DH - DR.Bottom, DR.Right, DH - DR.Top,
                      GL_COLOR_BUFFER_BIT, !Resolve && Filter == TD3DTextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
    FBoundTarget = FBoundDepth = 0;
    FDirty |= D3DDirty::RenderState;
    return Ok;
  }

 private:
  TGLDevice(std::shared_ptr<TGLContext> AContext, const TGLInfo& AInfo, bool Ex, const TD3DPresentParameters& Params)
      : TD3DDeviceBase(Ex, Params), FContext(std::move(AContext)), FInfo(AInfo) {
    FRemapDepth = !FInfo.ClipControl || ForceDepthRemap;
    if (!FRemapDepth) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glDisable(GL_DITHER);
    glDisable(GL_FOG);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glGenSamplers(1, &FSampler);
    glBindSampler(0, FSampler);
    glSamplerParameteri(FSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(FSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  TD3DResult BindTarget() {
    auto* RT = static_cast<TGLSurface*>(RenderTarget());
    auto* DS = static_cast<TGLSurface*>(DepthStencil());
    uint64_t Depth = DS ? DS->Serial() : 0;
    if (!(FDirty & D3DDirty::Target) && FBoundTarget == RT->Serial() && FBoundDepth == Depth)
      return FTargetComplete ? Ok : Invalid;
    FDirty &= ~D3DDirty::Target;
    FBoundTarget = FBoundDepth = 0;
    if (!RT->EnsureStorage() || (DS && !DS->EnsureStorage())) return NoMemory;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, RT->Framebuffer());
    if (RT->AttachedDepth != Depth) {
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                DS ? DS->Renderbuffer() : 0);
      RT->AttachedDepth = Depth;
    }
    FTargetComplete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, GLsizei(RT->Desc().Width), GLsizei(RT->Desc().Height));
    FBoundTarget = RT->Serial();
    FBoundDepth = Depth;
    FDirty |= D3DDirty::Projection;  // the half-pixel offset depends on the size
    return FTargetComplete ? Ok : Invalid;
  }

  void ApplyState() {
    uint32_t D = FDirty;
    FDirty &= D3DDirty::Target;
    if (D & D3DDirty::RenderState) ApplyRenderStates();
    if (D & D3DDirty::Material) ApplyMaterial();
    if (D & (D3DDirty::World | D3DDirty::View | D3DDirty::Lights)) {
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(Floats(State().View));
      // Light positions and directions are taken in the space of the modelview at this moment.
      if (D & (D3DDirty::View | D3DDirty::Lights)) ApplyLights();
      glMultMatrixf(Floats(State().World));
    }
    if (D & D3DDirty::Projection) ApplyProjection();
    if (D & D3DDirty::TextureMatrix) ApplyTextureMatrix();
    if (D & D3DDirty::Sampler) ApplySampler();
    if (D & (D3DDirty::Stage | D3DDirty::Texture)) ApplyStage();
  }

  uint32_t RS(TD3DRenderState S) const { return State().RenderState(S); }

  // The target is stored bottom-up: the rectangle's rows count from its last row.
  void ApplyScissor() {
    const TD3DRect* S = ScissorRect();
    Enable(GL_SCISSOR_TEST, S != nullptr);
    if (S)
      glScissor(S->Left, GLint(RenderTarget()->Desc().Height) - S->Bottom, S->Right - S->Left, S->Bottom - S->Top);
  }

  void ApplyRenderStates() {
    using R = TD3DRenderState;
    Enable(GL_DEPTH_TEST, RS(R::ZEnable) != 0);
    glDepthFunc(Compare(RS(R::ZFunc)));
    glDepthMask(RS(R::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    uint32_t Fill = RS(R::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, Fill == uint32_t(TD3DFill::Point)       ? GL_POINT
                                     : Fill == uint32_t(TD3DFill::Wireframe) ? GL_LINE
                                                                             : GL_FILL);
    glShadeModel(RS(R::ShadeMode) == uint32_t(TD3DShade::Flat) ? GL_FLAT : GL_SMOOTH);
    Enable(GL_ALPHA_TEST, RS(R::AlphaTestEnable) != 0);
    glAlphaFunc(Compare(RS(R::AlphaFunc)), AlphaThreshold(RS(R::AlphaFunc), RS(R::AlphaRef)));
    Enable(GL_BLEND, RS(R::AlphaBlendEnable) != 0);
    if (RS(R::SeparateAlphaBlendEnable))
      glBlendFuncSeparate(BlendFactor(RS(R::SrcBlend)), BlendFactor(RS(R::DestBlend)),
                          BlendFactor(RS(R::SrcBlendAlpha)), BlendFactor(RS(R::DestBlendAlpha)));
    else
      glBlendFunc(BlendFactor(RS(R::SrcBlend)), BlendFactor(RS(R::DestBlend)));
    // Culling names the winding that disappears as the image is seen; GL sees the same image.
    uint32_t Cull = RS(R::CullMode);
    Enable(GL_CULL_FACE, Cull != uint32_t(TD3DCull::None));
    glFrontFace(Cull == uint32_t(TD3DCull::CW) ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    Enable(GL_STENCIL_TEST, RS(R::StencilEnable) != 0);
    glStencilFunc(Compare(RS(R::StencilFunc)), GLint(RS(R::StencilRef) & 0xFF), RS(R::StencilMask));
    glStencilOp(StencilOp(RS(R::StencilFail)), StencilOp(RS(R::StencilZFail)), StencilOp(RS(R::StencilPass)));
    glStencilMask(RS(R::StencilWriteMask));
    uint32_t Mask = RS(R::ColorWriteEnable);
    glColorMask(Mask & D3DColorWrite::Red ? GL_TRUE : GL_FALSE, Mask & D3DColorWrite::Green ? GL_TRUE : GL_FALSE,
                Mask & D3DColorWrite::Blue ? GL_TRUE : GL_FALSE, Mask & D3DColorWrite::Alpha ? GL_TRUE : GL_FALSE);
    Enable(GL_NORMALIZE, RS(R::NormalizeNormals) != 0);
    Enable(GL_LIGHTING, RS(R::Lighting) != 0);
    float Ambient[4];
    ColorOf(RS(R::Ambient), Ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Ambient);
    ApplyScissor();
  }

  // The material components that follow the vertex colour; GL tracks at most ambient and diffuse
  // together, the rest come from the material.
  GLenum TrackedColor() const {
    using R = TD3DRenderState;
    if (!RS(R::ColorVertex) || !(FVF() & D3DFvf::Diffuse)) return 0;
    auto FromVertex = [this](R S) { return RS(S) == uint32_t(TD3DMaterialSource::Color1); };
    bool Diffuse = FromVertex(R::DiffuseMaterialSource), Ambient = FromVertex(R::AmbientMaterialSource);
    if (Diffuse && Ambient) return GL_AMBIENT_AND_DIFFUSE;
    if (Diffuse) return GL_DIFFUSE;
    if (Ambient) return GL_AMBIENT;
    if (FromVertex(R::EmissiveMaterialSource)) return GL_EMISSION;
    if (RS(R::SpecularEnable) && FromVertex(R::SpecularMaterialSource)) return GL_SPECULAR;
    return 0;
  }

  void ApplyMaterial() {
    const TD3DMaterial& M = State().Material;
    bool Specular = RS(TD3DRenderState::SpecularEnable) != 0;
    static const TD3DColorValue None{0, 0, 0, 1};
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, Floats(M.Ambient));
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, Floats(M.Diffuse));
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, Floats(M.Emissive));
    // Without the specular switch no highlight is added, whatever the material says.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, Floats(Specular ? M.Specular : None));
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(M.Power, 0.0f, 128.0f));
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, Specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    GLenum Track = TrackedColor();
    if (Track) {
      glColorMaterial(GL_FRONT_AND_BACK, Track);
      glEnable(GL_COLOR_MATERIAL);
    }
    FColorMaterial = Track != 0;
  }

  void ApplyLights() {
    const TD3DDeviceState& S = State();
    for (uint32_t I = 0; I < D3DMaxLights; ++I) {
      GLenum L = GL_LIGHT0 + I;
      if (!S.LightEnabled[I]) {
        glDisable(L);
        continue;
      }
      const TD3DLight& Li = S.Lights[I];
      glLightfv(L, GL_AMBIENT, Floats(Li.Ambient));
      glLightfv(L, GL_DIFFUSE, Floats(Li.Diffuse));
      glLightfv(L, GL_SPECULAR, Floats(Li.Specular));
      if (Li.Type == TD3DLightType::Directional) {
        // GL's direction points toward the light.
        const float Position[4] = {-Li.Direction.X, -Li.Direction.Y, -Li.Direction.Z, 0};
        glLightfv(L, GL_POSITION, Position);
        glLightf(L, GL_CONSTANT_ATTENUATION, 1);
        glLightf(L, GL_LINEAR_ATTENUATION, 0);
        glLightf(L, GL_QUADRATIC_ATTENUATION, 0);
        glLightf(L, GL_SPOT_CUTOFF, 180);
        glLightf(L, GL_SPOT_EXPONENT, 0);
      } else {
        // GL has no range: a point or spot light also reaches beyond Range.
        const float Position[4] = {Li.Position.X, Li.Position.Y, Li.Position.Z, 1};
        glLightfv(L, GL_POSITION, Position);
        glLightf(L, GL_CONSTANT_ATTENUATION, Li.Attenuation0);
        glLightf(L, GL_LINEAR_ATTENUATION, Li.Attenuation1);
        glLightf(L, GL_QUADRATIC_ATTENUATION, Li.Attenuation2);
        if (Li.Type == TD3DLightType::Spot) {
          // GL has one cone: the outer one, lit evenly.
          glLightfv(L, GL_SPOT_DIRECTION, &Li.Direction.X);
          glLightf(L, GL_SPOT_CUTOFF, std::min(90.0f, Li.Phi * 0.5f * (180.0f / std::numbers::pi_v<float>)));
        } else {
          glLightf(L, GL_SPOT_CUTOFF, 180);
        }
        glLightf(L, GL_SPOT_EXPONENT, 0);
      }
      glEnable(L);
    }
  }

  void ApplyProjection() {
    auto* RT = RenderTarget();
    float W = float(RT->Desc().Width), H = float(RT->Desc().Height);
    // Column-major: x += w / W and y -= w / H move the image half a pixel right and down. GL's tie
    // rule takes pixel centres on left and (as the image is seen) bottom edges; one sub-pixel step
    // (1/256 pixel, llvmpipe's grid) upward makes it take top edges instead. The remap turns depth
    // 0..1 into GL's -1..1.
    constexpr float Up = 2.0f / 256;
    float Fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1 / W, (Up - 1) / H, 0, 1};
    if (FRemapDepth) Fix[10] = 2, Fix[14] = -1;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(Fix);
    glMultMatrixf(Floats(State().Projection));
  }

  void ApplyTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    if (State().StageState(TD3DTextureStageState::TextureTransformFlags) !=
        uint32_t(TD3DTextureTransformFlags::Count2)) {
      glLoadIdentity();
      return;
    }
    // (u, v, 1, 0) x M gives u' and v'; GL feeds (s, t, 0, 1) and divides by q, kept at 1.
    const auto& M = State().Texture0.M;
    const float G[16] = {M[0][0], M[0][1], 0, 0, M[1][0], M[1][1], 0, 0, 0, 0, 0, 0, M[2][0], M[2][1], 0, 1};
    glLoadMatrixf(G);
  }

  void ApplySampler() {
    auto Filter = [](uint32_t F) { return F == uint32_t(TD3DTextureFilter::Linear) ? GL_LINEAR : GL_NEAREST; };
    // Textures have one level, so the mip filter has nothing to choose between.
    glSamplerParameteri(FSampler, GL_TEXTURE_MIN_FILTER, Filter(State().SamplerState(TD3DSamplerState::MinFilter)));
    glSamplerParameteri(FSampler, GL_TEXTURE_MAG_FILTER, Filter(State().SamplerState(TD3DSamplerState::MagFilter)));
  }

  void ApplyStage() {
    using T = TD3DTextureStageState;
    const TD3DDeviceState& S = State();
    uint32_t ColorOp = S.StageState(T::ColorOp), AlphaOp = S.StageState(T::AlphaOp);
    auto Uses = [](uint32_t Op, uint32_t A1, uint32_t A2) {
      constexpr uint32_t Tex = uint32_t(TD3DTextureArg::Texture);
      switch (TD3DTextureOp(Op)) {
        case TD3DTextureOp::SelectArg1:
          return A1 == Tex;
        case TD3DTextureOp::SelectArg2:
          return A2 == Tex;
        case TD3DTextureOp::Modulate:
          return A1 == Tex || A2 == Tex;
        default:
          return false;
      }
    };
    bool Disabled = ColorOp == uint32_t(TD3DTextureOp::Disable);
    bool Sampled = Uses(ColorOp, S.StageState(T::ColorArg1), S.StageState(T::ColorArg2)) ||
                   Uses(AlphaOp, S.StageState(T::AlphaArg1), S.StageState(T::AlphaArg2));
    // Without a texture, or when the stage reads none, the diffuse colour passes unchanged.
    auto* Tex = static_cast<TGLTexture*>(Texture());
    if (Disabled || !Sampled || !Tex) {
      glDisable(GL_TEXTURE_2D);
      return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Tex->Name());
    auto Source = [](uint32_t Arg) { return Arg == uint32_t(TD3DTextureArg::Texture) ? GL_TEXTURE : GL_PRIMARY_COLOR; };
    auto Combine = [&](GLenum Mode, GLenum Src0, GLenum Src1, GLenum Operand0, GLenum Operand1, uint32_t Op,
                       uint32_t A1, uint32_t A2, GLenum Operand) {
      switch (TD3DTextureOp(Op)) {
        case TD3DTextureOp::SelectArg1:
          glTexEnvi(GL_TEXTURE_ENV, Mode, GL_REPLACE);
          glTexEnvi(GL_TEXTURE_ENV, Src0, Source(A1));
          break;
        case TD3DTextureOp::SelectArg2:
          glTexEnvi(GL_TEXTURE_ENV, Mode, GL_REPLACE);
          glTexEnvi(GL_TEXTURE_ENV, Src0, Source(A2));
          break;
        case TD3DTextureOp::Modulate:
          glTexEnvi(GL_TEXTURE_ENV, Mode, GL_MODULATE);
          glTexEnvi(GL_TEXTURE_ENV, Src0, Source(A1));
          glTexEnvi(GL_TEXTURE_ENV, Src1, Source(A2));
          break;
        default:  // disabled alpha: the diffuse alpha
          glTexEnvi(GL_TEXTURE_ENV, Mode, GL_REPLACE);
          glTexEnvi(GL_TEXTURE_ENV, Src0, GL_PRIMARY_COLOR);
          break;
      }
      glTexEnvi(GL_TEXTURE_ENV, Operand0, GLint(Operand));
      glTexEnvi(GL_TEXTURE_ENV, Operand1, GLint(Operand));
    };
    Combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, GL_OPERAND0_RGB, GL_OPERAND1_RGB, ColorOp,
            S.StageState(T::ColorArg1), S.StageState(T::ColorArg2), GL_SRC_COLOR);
    Combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, AlphaOp,
            S.StageState(T::AlphaArg1), S.StageState(T::AlphaArg2), GL_SRC_ALPHA);
  }

  void SetVertexArrays() {
    uint32_t Format = FVF();
    auto Stride = GLsizei(StreamStride());
    uintptr_t Offset = StreamOffset();
    auto At = [&Offset](uint32_t Size) {
      const void* P = reinterpret_cast<const void*>(Offset);
      Offset += Size;
      return P;
    };
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<TGLVertexBuffer*>(StreamSource())->Name());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, Stride, At(12));
    if (Format & D3DFvf::Normal) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, Stride, At(12));
    } else {
      glDisableClientState(GL_NORMAL_ARRAY);
      glNormal3f(0, 0, 0);
    }
    if (Format & D3DFvf::Diffuse) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, Stride, At(4));
    } else {
      // Colour tracking is off without vertex colours, so this touches no material.
      glDisableClientState(GL_COLOR_ARRAY);
      glColor4f(1, 1, 1, 1);
    }
    if (Format & D3DFvf::Tex1) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, Stride, At(8));
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
    }
  }

  std::shared_ptr<TGLContext> FContext;
  TGLInfo FInfo;
  bool FRemapDepth = false;
  GLuint FSampler = 0;
  uint32_t FDirty = D3DDirty::All;
  uint64_t FBoundTarget = 0, FBoundDepth = 0;
  bool FTargetComplete = false;
  bool FColorMaterial = false;
};

// --- Object.

class TGLObject : public TD3DObjectBase {
 public:
  TGLObject(bool Ex, const TEglDisplay& ADisplay, const TGLInfo& AInfo)
      : TD3DObjectBase(Ex), FDisplay(ADisplay), FInfo(AInfo) {}

 protected:
  TD3DCaps Caps() const override {
    TD3DCaps C;
    C.DevCaps = D3DDevCaps::HWTransformAndLight | D3DDevCaps::PureDevice;
    C.MaxActiveLights = D3DMaxLights;
    C.MaxTextureWidth = C.MaxTextureHeight = uint32_t(FInfo.MaxSize);
    C.MaxTextureBlendStages = C.MaxSimultaneousTextures = 1;
    C.MaxPrimitiveCount = 0xFFFFF;
    C.MaxVertexIndex = 0xFFFF;
    return C;
  }

  bool SupportsSamples(TD3DMultisample S) const override {
    return S == TD3DMultisample::None || FInfo.MaxSamples >= GLint(S);
  }

  TD3DResult NewDevice(bool Ex, uint32_t BehaviorFlags, const TD3DPresentParameters& Params,
                       std::unique_ptr<TD3DDevice>& Device) override {
    (void)BehaviorFlags;
    return TGLDevice::Create(FDisplay, Ex, Params, Device);
  }

 private:
  const TEglDisplay& FDisplay;
  TGLInfo FInfo;
};

// The display and a first context prove that devices can be made, and tell the adapter's limits.
std::unique_ptr<TD3DObject> OpenObject(bool Ex) {
  const TEglDisplay* Display = OpenDisplay();
  TGLInfo Info;
  if (!Display || !TGLContext::Create(*Display, &Info)) return nullptr;
  return std::make_unique<TGLObject>(Ex, *Display, Info);
}

}  // namespace

std::unique_ptr<TD3DObject> CreateD3DObject() { return OpenObject(false); }

TD3DResult CreateD3DObjectEx(std::unique_ptr<TD3DObject>& Object) {
  Object = OpenObject(true);
  return Object ? Ok : TD3DResult::NotAvailable;
}

TD3DEntryPoints D3DEntryPoints() { return {CreateD3DObject, CreateD3DObjectEx}; }

std::string D3DGLRenderer() {
  const TEglDisplay* Display = OpenDisplay();
  TGLInfo Info;
  if (!Display || !TGLContext::Create(*Display, &Info)) return {};
  return Info.Renderer;
}

void D3DGLForceDepthRemap(bool Force) { ForceDepthRemap = Force; }
