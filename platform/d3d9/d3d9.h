// The Direct3D 9 stand-in: the object of the process with its adapter, devices with render targets,
// fixed-function state, state blocks, textures, streaming buffers and read-back. Two back ends:
// OpenGL through EGL on Mesa (gl_backend.cpp) and a recording fake (fake.h). The numeric values of
// the enumerations are those of the platform, so recorded calls and constants read the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

// Result codes; failures have the sign bit set.
enum class TD3DResult : int32_t {
  Ok = 0,
  InvalidCall = int32_t(0x8876086C),
  DeviceLost = int32_t(0x88760868),
  DeviceNotReset = int32_t(0x88760869),
  NotAvailable = int32_t(0x8876086A),
  OutOfVideoMemory = int32_t(0x8876017C),
};
constexpr bool D3DSucceeded(TD3DResult R) { return int32_t(R) >= 0; }

// A colour as one 32-bit value 0xAARRGGBB (in memory bytes B, G, R, A).
using TD3DColor = uint32_t;
// The window a device draws for; only kept, never drawn into (every target renders offscreen).
using TD3DWindow = void*;

enum class TD3DFormat : uint32_t { Unknown = 0, A8R8G8B8 = 21, D24S8 = 75, Index16 = 101 };
enum class TD3DPool : uint32_t { Default = 0, SystemMem = 2 };
enum class TD3DMultisample : uint32_t { None = 0, Samples2 = 2, Samples4 = 4 };
enum class TD3DDevType : uint32_t { HAL = 1 };
enum class TD3DSwapEffect : uint32_t { Discard = 1 };
enum class TD3DBackBufferType : uint32_t { Mono = 0 };
enum class TD3DPrimitiveType : uint32_t { LineList = 2, TriangleList = 4 };
enum class TD3DLightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

namespace D3DUsage {
constexpr uint32_t WriteOnly = 0x8;
constexpr uint32_t Dynamic = 0x200;
}  // namespace D3DUsage

namespace D3DLock {
constexpr uint32_t NoOverwrite = 0x1000;
constexpr uint32_t Discard = 0x2000;
}  // namespace D3DLock

namespace D3DClear {
constexpr uint32_t Target = 1;
constexpr uint32_t ZBuffer = 2;
constexpr uint32_t Stencil = 4;
}  // namespace D3DClear

namespace D3DPresentInterval {
constexpr uint32_t Immediate = 0x80000000u;
}

// Behaviour flags of device creation.
namespace D3DCreate {
constexpr uint32_t FpuPreserve = 0x2;
constexpr uint32_t Multithreaded = 0x4;
constexpr uint32_t PureDevice = 0x10;
constexpr uint32_t SoftwareVertexProcessing = 0x20;
constexpr uint32_t HardwareVertexProcessing = 0x40;
}  // namespace D3DCreate

// Bits of TD3DCaps::DevCaps.
namespace D3DDevCaps {
constexpr uint32_t HWTransformAndLight = 0x10000;
constexpr uint32_t PureDevice = 0x100000;
}  // namespace D3DDevCaps

// Flexible vertex format bits; fields follow each other in this order.
namespace D3DFvf {
constexpr uint32_t XYZ = 0x2;
constexpr uint32_t Normal = 0x10;
constexpr uint32_t Diffuse = 0x40;
constexpr uint32_t Tex1 = 0x100;
}  // namespace D3DFvf

namespace D3DColorWrite {
constexpr uint32_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 0xF;
}

enum class TD3DRenderState : uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  StencilEnable = 52,
  StencilFail = 53,
  StencilZFail = 54,
  StencilPass = 55,
  StencilFunc = 56,
  StencilRef = 57,
  StencilMask = 58,
  StencilWriteMask = 59,
  Clipping = 136,
  Lighting = 137,
  Ambient = 139,
  ColorVertex = 141,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  ClipPlaneEnable = 152,
  ColorWriteEnable = 168,
  SeparateAlphaBlendEnable = 206,
  SrcBlendAlpha = 207,
  DestBlendAlpha = 208,
};

enum class TD3DZBuffer : uint32_t { False = 0, True = 1 };
enum class TD3DFill : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class TD3DShade : uint32_t { Flat = 1, Gouraud = 2 };
// Which winding is culled, as seen on the target (rows from the top).
enum class TD3DCull : uint32_t { None = 1, CW = 2, CCW = 3 };
enum class TD3DCmp : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class TD3DBlend : uint32_t {
  Zero = 1,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor,
  SrcAlphaSat
};
enum class TD3DStencilOp : uint32_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
enum class TD3DMaterialSource : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };

enum class TD3DTransform : uint32_t { View = 2, Projection = 3, Texture0 = 16, World = 256 };

enum class TD3DTextureStageState : uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  TextureTransformFlags = 24
};
enum class TD3DTextureOp : uint32_t { Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4 };
enum class TD3DTextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2 };
// Count2: the texture matrix transforms (u, v, 1, 0), so its third row translates.
enum class TD3DTextureTransformFlags : uint32_t { Disable = 0, Count2 = 2 };

enum class TD3DSamplerState : uint32_t { MagFilter = 5, MinFilter = 6, MipFilter = 7 };
enum class TD3DTextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };

struct TD3DColorValue {
  float R = 0, G = 0, B = 0, A = 0;
  friend bool operator==(const TD3DColorValue&, const TD3DColorValue&) = default;
};

struct TD3DVector {
  float X = 0, Y = 0, Z = 0;
  friend bool operator==(const TD3DVector&, const TD3DVector&) = default;
};

// Applied to row vectors: p' = p x M, translation in the fourth row; M[row][column].
struct TD3DMatrix {
  float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  friend bool operator==(const TD3DMatrix&, const TD3DMatrix&) = default;
};

struct TD3DMaterial {
  TD3DColorValue Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
  friend bool operator==(const TD3DMaterial&, const TD3DMaterial&) = default;
};

// Position and Direction are in world space; a directional light travels along Direction.
struct TD3DLight {
  TD3DLightType Type = TD3DLightType::Directional;
  TD3DColorValue Diffuse, Specular, Ambient;
  TD3DVector Position, Direction;
  float Range = 0, Falloff = 0;
  float Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
  float Theta = 0, Phi = 0;  // full cone angles in radians
  friend bool operator==(const TD3DLight&, const TD3DLight&) = default;
};

struct TD3DPresentParameters {
  uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
  TD3DFormat BackBufferFormat = TD3DFormat::Unknown;
  uint32_t BackBufferCount = 0;  // 0 is taken as 1 and written back
  TD3DMultisample MultiSampleType = TD3DMultisample::None;
  uint32_t MultiSampleQuality = 0;
  TD3DSwapEffect SwapEffect = TD3DSwapEffect::Discard;
  TD3DWindow DeviceWindow = nullptr;
  bool Windowed = true;
  bool EnableAutoDepthStencil = false;
  TD3DFormat AutoDepthStencilFormat = TD3DFormat::Unknown;
  uint32_t Flags = 0;
  uint32_t FullScreenRefreshRateInHz = 0;
  uint32_t PresentationInterval = 0;
};

struct TD3DCaps {
  uint32_t DevCaps = 0;
  uint32_t MaxActiveLights = 0;
  uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
  uint32_t MaxTextureBlendStages = 0, MaxSimultaneousTextures = 0;
  uint32_t MaxPrimitiveCount = 0, MaxVertexIndex = 0;
};

struct TD3DSurfaceDesc {
  TD3DFormat Format = TD3DFormat::Unknown;
  TD3DPool Pool = TD3DPool::Default;
  uint32_t Usage = 0;
  TD3DMultisample MultiSampleType = TD3DMultisample::None;
  uint32_t Width = 0, Height = 0;
};

struct TD3DLockedRect {
  int32_t Pitch = 0;  // bytes from one row to the next
  void* Bits = nullptr;
};

struct TD3DRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TD3DDevice;
class TD3DObject;
class TD3DSurface;
class TD3DTexture;
class TD3DVertexBuffer;
class TD3DIndexBuffer;
class TD3DStateBlock;

// The Direct3D object of the process: the one adapter (0, HAL), its capabilities and devices.
class TD3DObject {
 public:
  virtual ~TD3DObject() = default;
  virtual TD3DResult GetDeviceCaps(uint32_t Adapter, TD3DDevType Type, TD3DCaps& Caps) = 0;
  // Ok when the adapter renders Format with Samples; QualityLevels (optional) receives 1 then.
  virtual TD3DResult CheckDeviceMultiSampleType(uint32_t Adapter, TD3DDevType Type, TD3DFormat Format, bool Windowed,
                                                TD3DMultisample Samples, uint32_t* QualityLevels) = 0;
  // Params may be completed (BackBufferCount). The device's implicit back buffer and, when asked
  // for, its depth-stencil surface are the current targets.
  virtual TD3DResult CreateDevice(uint32_t Adapter, TD3DDevType Type, TD3DWindow FocusWindow, uint32_t BehaviorFlags,
                                  TD3DPresentParameters& Params, std::unique_ptr<TD3DDevice>& Device) = 0;
  // Only on an object made through the extended entry point; the device then offers
  // CheckDeviceState, ResetEx and PresentEx. No fullscreen display mode.
  virtual TD3DResult CreateDeviceEx(uint32_t Adapter, TD3DDevType Type, TD3DWindow FocusWindow, uint32_t BehaviorFlags,
                                    TD3DPresentParameters& Params, std::unique_ptr<TD3DDevice>& Device) = 0;
};

// A device. Resources it creates belong to it (a resource of another device is refused) and may be
// freed before or after it. Set* calls between BeginStateBlock and EndStateBlock are recorded, not
// applied. Values outside the enumerations above are refused with InvalidCall.
class TD3DDevice {
 public:
  virtual ~TD3DDevice() = default;

  // Ok, DeviceLost (skip frames), or DeviceNotReset (Reset, then go on).
  virtual TD3DResult TestCooperativeLevel() = 0;
  // A plain device must have freed every default-pool resource and state block, else the reset
  // fails and the device reports DeviceNotReset until a reset succeeds. Device state returns to the
  // defaults; the targets are the implicit ones again.
  virtual TD3DResult Reset(TD3DPresentParameters& Params) = 0;
  // No rectangles, no override window, no dirty region.
  virtual TD3DResult Present() = 0;
  // The extended calls (devices from CreateDeviceEx only; InvalidCall elsewhere). ResetEx keeps
  // the resources.
  virtual TD3DResult CheckDeviceState(TD3DWindow Window) = 0;
  virtual TD3DResult ResetEx(TD3DPresentParameters& Params) = 0;
  virtual TD3DResult PresentEx(uint32_t Flags) = 0;

  // A8R8G8B8, not lockable.
  virtual TD3DResult CreateRenderTarget(uint32_t Width, uint32_t Height, TD3DFormat Format, TD3DMultisample Samples,
                                        uint32_t Quality, bool Lockable, std::unique_ptr<TD3DSurface>& Surface) = 0;
  virtual TD3DResult CreateDepthStencilSurface(uint32_t Width, uint32_t Height, TD3DFormat Format,
                                               TD3DMultisample Samples, uint32_t Quality, bool Discard,
                                               std::unique_ptr<TD3DSurface>& Surface) = 0;
  // Lockable memory (system-memory pool): the destination of GetRenderTargetData. Given Memory, the
  // surface's pixels are that memory (Width x Height, rows from the top, no padding), which must outlive
  // the surface; otherwise the surface has pixels of its own.
  virtual TD3DResult CreateOffscreenPlainSurface(uint32_t Width, uint32_t Height, TD3DFormat Format, TD3DPool Pool,
                                                 std::unique_ptr<TD3DSurface>& Surface,
                                                 uint32_t* Memory = nullptr) = 0;
  // One level, A8R8G8B8, default pool; lockable when Usage has Dynamic.
  virtual TD3DResult CreateTexture(uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage, TD3DFormat Format,
                                   TD3DPool Pool, std::unique_ptr<TD3DTexture>& Texture) = 0;
  virtual TD3DResult CreateVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF, TD3DPool Pool,
                                        std::unique_ptr<TD3DVertexBuffer>& Buffer) = 0;
  virtual TD3DResult CreateIndexBuffer(uint32_t Length, uint32_t Usage, TD3DFormat Format, TD3DPool Pool,
                                       std::unique_ptr<TD3DIndexBuffer>& Buffer) = 0;

  // Index 0 only. Setting a render target makes the viewport the whole target.
  virtual TD3DResult SetRenderTarget(uint32_t Index, TD3DSurface* Surface) = 0;
  virtual TD3DResult SetDepthStencilSurface(TD3DSurface* Surface) = 0;
  // The implicit back buffer; owned by the device and valid as long as it.
  virtual TD3DResult GetBackBuffer(uint32_t SwapChain, uint32_t Index, TD3DBackBufferType Type,
                                   TD3DSurface*& Surface) = 0;
  // Copies a render target that is not multisampled into a system-memory surface of its size:
  // premultiplied pixels as blending left them, bytes B, G, R, A, rows from the top. Given Rect (not
  // empty, inside both), only that part, to the same place; the rest of the destination stays.
  virtual TD3DResult GetRenderTargetData(TD3DSurface* RenderTarget, TD3DSurface* Destination,
                                         const TD3DRect* Rect = nullptr) = 0;
  // Between render targets; resolves a multisampled source (then both rectangles are equal).
  // Nil rectangles mean the whole surface.
  virtual TD3DResult StretchRect(TD3DSurface* Source, const TD3DRect* SourceRect, TD3DSurface* Dest,
                                 const TD3DRect* DestRect, TD3DTextureFilter Filter) = 0;

  virtual TD3DResult BeginScene() = 0;
  virtual TD3DResult EndScene() = 0;
  // The whole target, or the scissor rectangle's part of it; colour, depth and stencil write masks do not
  // apply to a clear.
  virtual TD3DResult Clear(uint32_t Flags, TD3DColor Color, float Z, uint32_t Stencil) = 0;
  // Draws and clears change only the pixels inside Rect (rows from the top) until it is set again; nil
  // lets them reach the whole target. The rectangle must not be empty. A reset sets nil. Not part of
  // state blocks; copies between surfaces never see it.
  virtual TD3DResult SetScissorRect(const TD3DRect* Rect) = 0;

  virtual TD3DResult SetTransform(TD3DTransform Type, const TD3DMatrix& Matrix) = 0;
  virtual TD3DResult SetRenderState(TD3DRenderState State, uint32_t Value) = 0;
  virtual TD3DResult SetTextureStageState(uint32_t Stage, TD3DTextureStageState Type, uint32_t Value) = 0;
  virtual TD3DResult SetSamplerState(uint32_t Sampler, TD3DSamplerState Type, uint32_t Value) = 0;
  // Indices 0 to 7. Enabling a light that was never set enables the default light: directional,
  // white diffuse, along +Z.
  virtual TD3DResult SetLight(uint32_t Index, const TD3DLight& Light) = 0;
  virtual TD3DResult LightEnable(uint32_t Index, bool Enable) = 0;
  virtual TD3DResult SetMaterial(const TD3DMaterial& Material) = 0;
  // Stage 0 only; nil unbinds.
  virtual TD3DResult SetTexture(uint32_t Stage, TD3DTexture* Texture) = 0;
  virtual TD3DResult BeginStateBlock() = 0;
  virtual TD3DResult EndStateBlock(std::unique_ptr<TD3DStateBlock>& Block) = 0;

  virtual TD3DResult SetFVF(uint32_t FVF) = 0;
  virtual TD3DResult SetStreamSource(uint32_t Stream, TD3DVertexBuffer* Buffer, uint32_t OffsetInBytes,
                                     uint32_t Stride) = 0;
  virtual TD3DResult SetIndices(TD3DIndexBuffer* Buffer) = 0;
  // Inside BeginScene/EndScene; 16-bit indices from StartIndex, each within [MinVertexIndex,
  // MinVertexIndex + NumVertices) and taken relative to BaseVertexIndex. Anything out of the
  // buffers' bounds is refused and nothing is drawn.
  virtual TD3DResult DrawIndexedPrimitive(TD3DPrimitiveType Type, int32_t BaseVertexIndex, uint32_t MinVertexIndex,
                                          uint32_t NumVertices, uint32_t StartIndex, uint32_t PrimitiveCount) = 0;

  template <class E>
  requires std::is_enum_v<E> TD3DResult SetRenderState(TD3DRenderState State, E Value) {
    return SetRenderState(State, static_cast<uint32_t>(Value));
  }
  template <class E>
  requires std::is_enum_v<E> TD3DResult SetTextureStageState(uint32_t Stage, TD3DTextureStageState Type, E Value) {
    return SetTextureStageState(Stage, Type, static_cast<uint32_t>(Value));
  }
  template <class E>
  requires std::is_enum_v<E> TD3DResult SetSamplerState(uint32_t Sampler, TD3DSamplerState Type, E Value) {
    return SetSamplerState(Sampler, Type, static_cast<uint32_t>(Value));
  }
};

// Render targets, depth-stencil surfaces and system-memory surfaces. Only the last can be locked.
class TD3DSurface {
 public:
  virtual ~TD3DSurface() = default;
  virtual TD3DResult GetDesc(TD3DSurfaceDesc& Desc) = 0;
  // The whole surface.
  virtual TD3DResult LockRect(TD3DLockedRect& Locked, uint32_t Flags) = 0;
  virtual TD3DResult UnlockRect() = 0;
};

class TD3DTexture {
 public:
  virtual ~TD3DTexture() = default;
  virtual TD3DResult GetLevelDesc(uint32_t Level, TD3DSurfaceDesc& Desc) = 0;
  // Level 0, the whole texture or, given Rect (not empty, inside), that part of it: Bits point at its
  // first pixel, rows from the top, Pitch apart. With Discard (whole texture only) the old contents
  // are not kept.
  virtual TD3DResult LockRect(uint32_t Level, TD3DLockedRect& Locked, uint32_t Flags,
                              const TD3DRect* Rect = nullptr) = 0;
  virtual TD3DResult UnlockRect(uint32_t Level) = 0;
};

// Size 0 locks from Offset to the end. Discard and NoOverwrite need a dynamic buffer.
class TD3DVertexBuffer {
 public:
  virtual ~TD3DVertexBuffer() = default;
  virtual TD3DResult Lock(uint32_t Offset, uint32_t Size, void*& Data, uint32_t Flags) = 0;
  virtual TD3DResult Unlock() = 0;
};

class TD3DIndexBuffer {
 public:
  virtual ~TD3DIndexBuffer() = default;
  virtual TD3DResult Lock(uint32_t Offset, uint32_t Size, void*& Data, uint32_t Flags) = 0;
  virtual TD3DResult Unlock() = 0;
};

// Settings recorded between BeginStateBlock and EndStateBlock, replayed in order by Apply.
class TD3DStateBlock {
 public:
  virtual ~TD3DStateBlock() = default;
  virtual TD3DResult Apply() = 0;
};

// The two entry points of a runtime, as a module binds them at start-up. CreateEx is empty when the
// runtime offers no extended object; Create returns nil when no object can be had.
struct TD3DEntryPoints {
  std::function<std::unique_ptr<TD3DObject>()> Create;
  std::function<TD3DResult(std::unique_ptr<TD3DObject>& Object)> CreateEx;
};

// The OpenGL back end: EGL's surfaceless platform on Mesa (llvmpipe without a GPU), one
// compatibility-profile context per device. Nil when no usable display or context can be had.
std::unique_ptr<TD3DObject> CreateD3DObject();
TD3DResult CreateD3DObjectEx(std::unique_ptr<TD3DObject>& Object);
TD3DEntryPoints D3DEntryPoints();
