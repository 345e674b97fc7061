// What both back ends share: the device state with the platform's defaults, argument checks,
// state-block recording, resource bookkeeping (ownership, locks, the reset rule) and the call trace.
// A back end supplies storage and drawing through the protected hooks.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/render_states.h"

inline constexpr uint32_t D3DMaxLights = 8;
inline constexpr uint32_t D3DMaxTargetSize = 16384;

// Bytes of one vertex of an FVF, 0 for a format this layer does not read.
uint32_t D3DVertexSize(uint32_t FVF);

struct TD3DDeviceState {
  std::array<uint32_t, D3DRenderStateSlots> RenderStates{};
  TD3DMatrix World, View, Projection, Texture0;
  std::array<uint32_t, 25> Stage{};   // stage 0, by TD3DTextureStageState
  std::array<uint32_t, 8> Sampler{};  // sampler 0, by TD3DSamplerState
  std::array<TD3DLight, D3DMaxLights> Lights{};
  std::array<bool, D3DMaxLights> LightSet{};
  std::array<bool, D3DMaxLights> LightEnabled{};
  TD3DMaterial Material;

  uint32_t RenderState(TD3DRenderState S) const { return RenderStates[uint32_t(S)]; }
  uint32_t StageState(TD3DTextureStageState S) const { return Stage[uint32_t(S)]; }
  uint32_t SamplerState(TD3DSamplerState S) const { return Sampler[uint32_t(S)]; }
  const TD3DMatrix& Transform(TD3DTransform T) const;
  // The platform's defaults; the depth test starts on when the device has an automatic depth buffer.
  void SetDefaults(bool AutoDepthStencil);
};

// The light that LightEnable gives an index that was never set.
TD3DLight D3DDefaultLight();

struct TD3DRenderStateSetting {
  TD3DRenderState State;
  uint32_t Value;
};
struct TD3DTransformSetting {
  TD3DTransform Type;
  TD3DMatrix Matrix;
};
struct TD3DStageSetting {
  TD3DTextureStageState Type;
  uint32_t Value;
};
struct TD3DSamplerSetting {
  TD3DSamplerState Type;
  uint32_t Value;
};
struct TD3DLightSetting {
  uint32_t Index;
  TD3DLight Light;
};
struct TD3DLightEnableSetting {
  uint32_t Index;
  bool Enable;
};
struct TD3DMaterialSetting {
  TD3DMaterial Material;
};
using TD3DSetting = std::variant<TD3DRenderStateSetting, TD3DTransformSetting, TD3DStageSetting, TD3DSamplerSetting,
                                 TD3DLightSetting, TD3DLightEnableSetting, TD3DMaterialSetting>;

// The call that makes the setting, as the trace writes it: "SetRenderState(ZEnable, 1)".
std::string D3DDescribe(const TD3DSetting& S);
const char* D3DName(TD3DRenderState S);
const char* D3DName(TD3DTransform T);

class TD3DDeviceBase;
class TD3DResourceBase;

// Shared by a device and its resources so either may go first.
struct TD3DDeviceLink {
  TD3DDeviceBase* Device = nullptr;
  int LiveDefaultResources = 0;  // what a plain Reset requires to be freed
  int LiveTextures = 0;
};

class TD3DResourceBase {
 public:
  TD3DResourceBase(std::shared_ptr<TD3DDeviceLink> ALink, bool CountsForReset);
  virtual ~TD3DResourceBase();
  TD3DResourceBase(const TD3DResourceBase&) = delete;
  TD3DResourceBase& operator=(const TD3DResourceBase&) = delete;
  const std::shared_ptr<TD3DDeviceLink>& Link() const { return FLink; }
  // Unique in the process; names the resource in traces.
  uint64_t Serial() const { return FSerial; }

 private:
  std::shared_ptr<TD3DDeviceLink> FLink;
  bool FCounts;
  uint64_t FSerial;
};

enum class TD3DSurfaceKind { RenderTarget, DepthStencil, Plain };

class TD3DSurfaceBase : public TD3DSurface, public TD3DResourceBase {
 public:
  // A plain surface has pixels of its own, or Memory's when given.
  TD3DSurfaceBase(std::shared_ptr<TD3DDeviceLink> ALink, TD3DSurfaceKind AKind, const TD3DSurfaceDesc& ADesc,
                  bool CountsForReset, uint32_t* Memory = nullptr);
  TD3DResult GetDesc(TD3DSurfaceDesc& Desc) override;
  TD3DResult LockRect(TD3DLockedRect& Locked, uint32_t Flags) override;
  TD3DResult UnlockRect() override;

  TD3DSurfaceKind Kind() const { return FKind; }
  const TD3DSurfaceDesc& Desc() const { return FDesc; }
  bool Locked() const { return FLocked; }
  // The bytes of pixels the texture keeps beside the device's own copy.
  size_t KeptPixelBytes() const { return FPixels.capacity() * sizeof(uint32_t); }
  // Pixels of a plain surface (the fake keeps its render targets' pixels here too), rows from the top.
  std::vector<uint32_t>& Pixels() { return FPixels; }
  // A plain surface's pixels, its own or the memory it was made over.
  uint32_t* Bits() { return FMemory ? FMemory : FPixels.data(); }
  // A reset gives the implicit surfaces new sizes.
  void SetDesc(const TD3DSurfaceDesc& D) { FDesc = D; }

 private:
  TD3DSurfaceKind FKind;
  TD3DSurfaceDesc FDesc;
  bool FLocked = false;
  std::vector<uint32_t> FPixels;
  uint32_t* FMemory;
};

class TD3DTextureBase : public TD3DTexture, public TD3DResourceBase {
 public:
  TD3DTextureBase(std::shared_ptr<TD3DDeviceLink> ALink, const TD3DSurfaceDesc& ADesc);
  ~TD3DTextureBase() override;
  TD3DResult GetLevelDesc(uint32_t Level, TD3DSurfaceDesc& Desc) override;
  TD3DResult LockRect(uint32_t Level, TD3DLockedRect& Locked, uint32_t Flags,
                      const TD3DRect* Rect = nullptr) override;
  TD3DResult UnlockRect(uint32_t Level) override;
  const TD3DSurfaceDesc& Desc() const { return FDesc; }
  bool Locked() const { return FLocked; }
  // The bytes of pixels the texture keeps beside the device's own copy.
  size_t KeptPixelBytes() const { return FPixels.capacity() * sizeof(uint32_t); }

 protected:
  // The whole texture's pixels between LockRect and UnlockRect, rows from the top; a back end may keep
  // them or drop them after Upload.
  std::vector<uint32_t> FPixels;
  // Fills FPixels with the current contents (a lock that keeps them).
  virtual void Fetch() {}
  // Takes the part of FPixels that the lock was for.
  virtual void Upload(const TD3DRect& Part) { (void)Part; }

 private:
  TD3DSurfaceDesc FDesc;
  bool FLocked = false;
  TD3DRect FLockedPart;
};

// A vertex or index buffer: memory the caller writes, handed to the back end on Unlock.
template <class I>
class TD3DBufferBase : public I, public TD3DResourceBase {
 public:
  TD3DBufferBase(std::shared_ptr<TD3DDeviceLink> ALink, uint32_t ALength, uint32_t AUsage)
      : TD3DResourceBase(std::move(ALink), true), FUsage(AUsage), FLength(ALength), FMemory(NewZeroed(ALength)) {}
  TD3DResult Lock(uint32_t Offset, uint32_t Size, void*& Data, uint32_t Flags) override;
  TD3DResult Unlock() override;
  uint32_t Length() const { return FLength; }
  uint32_t Usage() const { return FUsage; }
  bool Locked() const { return FLocked; }
  const uint8_t* Memory() const { return FMemory.get(); }

 protected:
  virtual void Upload(uint32_t Offset, uint32_t Size, bool Discard) { (void)Offset, (void)Size, (void)Discard; }

 private:
  struct TFree {
    void operator()(uint8_t* P) const { std::free(P); }
  };
  // Zeroed by the allocator: a large block comes as fresh pages that are only mapped when written, and a
  // dynamic ring is mostly not written at first (a value-initialised vector would touch every page).
  static std::unique_ptr<uint8_t[], TFree> NewZeroed(uint32_t Length) {
    auto* P = static_cast<uint8_t*>(std::calloc(Length ? Length : 1, 1));
    if (!P) throw std::bad_alloc();
    return std::unique_ptr<uint8_t[], TFree>(P);
  }
  uint32_t FUsage;
  uint32_t FLength;
  std::unique_ptr<uint8_t[], TFree> FMemory;
  bool FLocked = false;
  uint32_t FLockOffset = 0, FLockSize = 0, FLockFlags = 0;
};

class TD3DVertexBufferBase : public TD3DBufferBase<TD3DVertexBuffer> {
 public:
  TD3DVertexBufferBase(std::shared_ptr<TD3DDeviceLink> ALink, uint32_t ALength, uint32_t AUsage, uint32_t AFVF)
      : TD3DBufferBase(std::move(ALink), ALength, AUsage), FFVF(AFVF) {}
  uint32_t FVF() const { return FFVF; }

 private:
  uint32_t FFVF;
};

class TD3DIndexBufferBase : public TD3DBufferBase<TD3DIndexBuffer> {
 public:
  using TD3DBufferBase::TD3DBufferBase;
};

class TD3DStateBlockBase : public TD3DStateBlock, public TD3DResourceBase {
 public:
  TD3DStateBlockBase(std::shared_ptr<TD3DDeviceLink> ALink, std::vector<TD3DSetting> ASettings);
  TD3DResult Apply() override;
  const std::vector<TD3DSetting>& Settings() const { return FSettings; }

 private:
  std::vector<TD3DSetting> FSettings;
};

// One indexed draw as the back end receives it, checked against the bound buffers.
struct TD3DDrawCall {
  TD3DPrimitiveType Type;
  int32_t BaseVertexIndex;
  uint32_t MinVertexIndex, NumVertices, StartIndex, PrimitiveCount, IndexCount;
};

// Dirty bits a back end receives through Changed.
namespace D3DDirty {
constexpr uint32_t RenderState = 1 << 0;
constexpr uint32_t World = 1 << 1;
constexpr uint32_t View = 1 << 2;
constexpr uint32_t Projection = 1 << 3;
constexpr uint32_t TextureMatrix = 1 << 4;
constexpr uint32_t Lights = 1 << 5;
constexpr uint32_t Material = 1 << 6;
constexpr uint32_t Stage = 1 << 7;
constexpr uint32_t Sampler = 1 << 8;
constexpr uint32_t Texture = 1 << 9;
constexpr uint32_t Target = 1 << 10;
constexpr uint32_t FVF = 1 << 11;
constexpr uint32_t All = (1 << 12) - 1;
}  // namespace D3DDirty

class TD3DDeviceBase : public TD3DDevice {
 public:
  ~TD3DDeviceBase() override;

  TD3DResult TestCooperativeLevel() override;
  TD3DResult Reset(TD3DPresentParameters& Params) override;
  TD3DResult Present() override;
  TD3DResult CheckDeviceState(TD3DWindow Window) override;
  TD3DResult ResetEx(TD3DPresentParameters& Params) override;
  TD3DResult PresentEx(uint32_t Flags) override;

  TD3DResult CreateRenderTarget(uint32_t Width, uint32_t Height, TD3DFormat Format, TD3DMultisample Samples,
                                uint32_t Quality, bool Lockable, std::unique_ptr<TD3DSurface>& Surface) override;
  TD3DResult CreateDepthStencilSurface(uint32_t Width, uint32_t Height, TD3DFormat Format, TD3DMultisample Samples,
                                       uint32_t Quality, bool Discard, std::unique_ptr<TD3DSurface>& Surface) override;
  TD3DResult CreateOffscreenPlainSurface(uint32_t Width, uint32_t Height, TD3DFormat Format, TD3DPool Pool,
                                         std::unique_ptr<TD3DSurface>& Surface, uint32_t* Memory = nullptr) override;
  TD3DResult CreateTexture(uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage, TD3DFormat Format,
                           TD3DPool Pool, std::unique_ptr<TD3DTexture>& Texture) override;
  TD3DResult CreateVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF, TD3DPool Pool,
                                std::unique_ptr<TD3DVertexBuffer>& Buffer) override;
  TD3DResult CreateIndexBuffer(uint32_t Length, uint32_t Usage, TD3DFormat Format, TD3DPool Pool,
                               std::unique_ptr<TD3DIndexBuffer>& Buffer) override;

  TD3DResult SetRenderTarget(uint32_t Index, TD3DSurface* Surface) override;
  TD3DResult SetDepthStencilSurface(TD3DSurface* Surface) override;
  TD3DResult GetBackBuffer(uint32_t SwapChain, uint32_t Index, TD3DBackBufferType Type, TD3DSurface*& Surface) override;
  TD3DResult GetRenderTargetData(TD3DSurface* RenderTarget, TD3DSurface* Destination,
                                 const TD3DRect* Rect = nullptr) override;
  TD3DResult StretchRect(TD3DSurface* Source, const TD3DRect* SourceRect, TD3DSurface* Dest, const TD3DRect* DestRect,
                         TD3DTextureFilter Filter) override;

  TD3DResult BeginScene() override;
  TD3DResult EndScene() override;
  TD3DResult Clear(uint32_t Flags, TD3DColor Color, float Z, uint32_t Stencil) override;
  TD3DResult SetScissorRect(const TD3DRect* Rect) override;

  using TD3DDevice::SetRenderState;
  using TD3DDevice::SetSamplerState;
  using TD3DDevice::SetTextureStageState;
  TD3DResult SetTransform(TD3DTransform Type, const TD3DMatrix& Matrix) override;
  TD3DResult SetRenderState(TD3DRenderState State, uint32_t Value) override;
  TD3DResult SetTextureStageState(uint32_t Stage, TD3DTextureStageState Type, uint32_t Value) override;
  TD3DResult SetSamplerState(uint32_t Sampler, TD3DSamplerState Type, uint32_t Value) override;
  TD3DResult SetLight(uint32_t Index, const TD3DLight& Light) override;
  TD3DResult LightEnable(uint32_t Index, bool Enable) override;
  TD3DResult SetMaterial(const TD3DMaterial& Material) override;
  TD3DResult SetTexture(uint32_t Stage, TD3DTexture* Texture) override;
  TD3DResult BeginStateBlock() override;
  TD3DResult EndStateBlock(std::unique_ptr<TD3DStateBlock>& Block) override;

  TD3DResult SetFVF(uint32_t FVF) override;
  TD3DResult SetStreamSource(uint32_t Stream, TD3DVertexBuffer* Buffer, uint32_t OffsetInBytes,
                             uint32_t Stride) override;
  TD3DResult SetIndices(TD3DIndexBuffer* Buffer) override;
  TD3DResult DrawIndexedPrimitive(TD3DPrimitiveType Type, int32_t BaseVertexIndex, uint32_t MinVertexIndex,
                                  uint32_t NumVertices, uint32_t StartIndex, uint32_t PrimitiveCount) override;

  // --- What tests and back ends read.
  const TD3DDeviceState& State() const { return FState; }
  const TD3DPresentParameters& PresentParameters() const { return FParams; }
  bool InScene() const { return FInScene; }
  // Nil when draws and clears reach the whole target.
  const TD3DRect* ScissorRect() const { return FScissorSet ? &FScissor : nullptr; }
  TD3DSurfaceBase* RenderTarget() const { return FRenderTarget; }
  TD3DSurfaceBase* DepthStencil() const { return FDepthStencil; }
  TD3DTextureBase* Texture() const { return FTexture; }
  uint32_t FVF() const { return FFVF; }
  TD3DVertexBufferBase* StreamSource() const { return FStream; }
  uint32_t StreamOffset() const { return FStreamOffset; }
  uint32_t StreamStride() const { return FStreamStride; }
  TD3DIndexBufferBase* Indices() const { return FIndices; }
  // The textures made on this device and not yet freed.
  int LiveTextures() const { return FLink->LiveTextures; }

  // --- Called by resources.
  void Released(TD3DResourceBase* Resource);
  TD3DResult ApplyBlock(const TD3DStateBlockBase& Block);
  // A resource's own call, for the trace and the fake's failure cues.
  TD3DResult ResourceCall(const TD3DResourceBase& R, const char* Name, const std::string& Args = {});
  virtual void Changed(uint32_t DirtyBits) { (void)DirtyBits; }

 protected:
  TD3DDeviceBase(bool AEx, const TD3DPresentParameters& AParams);
  // Makes the implicit back buffer and depth-stencil surface; the constructor of a back end calls it.
  TD3DResult CreateSwapChain();
  const std::shared_ptr<TD3DDeviceLink>& Link() const { return FLink; }
  // A failed reset leaves the device waiting for one.
  bool NeedsReset() const { return FNeedsReset; }
  TD3DSurfaceBase* BackBufferSurface() const { return FBackBuffer.get(); }
  TD3DSurfaceBase* AutoDepthSurface() const { return FAutoDepth.get(); }

  // --- Hooks.
  virtual bool Tracing() const { return false; }
  virtual void Trace(const std::string& Call) { (void)Call; }
  // Failure cues of the fake: a failure result makes the named call fail before it does anything.
  virtual TD3DResult Injected(const char* Call) {
    (void)Call;
    return TD3DResult::Ok;
  }
  virtual TD3DResult CooperativeLevel() { return FNeedsReset ? TD3DResult::DeviceNotReset : TD3DResult::Ok; }
  // Called on a successful reset, before the state returns to its defaults.
  virtual void ResetDone() {}
  virtual bool SupportsSamples(TD3DMultisample Samples) const = 0;
  virtual uint32_t MaxTextureSize() const = 0;
  virtual TD3DResult NewSurface(TD3DSurfaceKind Kind, const TD3DSurfaceDesc& Desc, bool CountsForReset,
                                std::unique_ptr<TD3DSurfaceBase>& Surface) = 0;
  virtual TD3DResult NewTexture(const TD3DSurfaceDesc& Desc, std::unique_ptr<TD3DTextureBase>& Texture) = 0;
  virtual TD3DResult NewVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF,
                                     std::unique_ptr<TD3DVertexBufferBase>& Buffer) = 0;
  virtual TD3DResult NewIndexBuffer(uint32_t Length, uint32_t Usage, std::unique_ptr<TD3DIndexBufferBase>& Buffer) = 0;
  virtual TD3DResult DoClear(uint32_t Flags, TD3DColor Color, float Z, uint32_t Stencil) = 0;
  virtual TD3DResult DoDraw(const TD3DDrawCall& Call) = 0;
  virtual TD3DResult DoGetRenderTargetData(TD3DSurfaceBase& Source, TD3DSurfaceBase& Dest, const TD3DRect& Rect) = 0;
  virtual TD3DResult DoStretchRect(TD3DSurfaceBase& Source, const TD3DRect& SourceRect, TD3DSurfaceBase& Dest,
                                   const TD3DRect& DestRect, TD3DTextureFilter Filter) = 0;

 private:
  template <class... A>
  void Log(const char* Name, const A&... Args);
  TD3DResult Enter(const char* Name, const std::string& Args);
  TD3DResult Set(const TD3DSetting& S, const char* Name);
  void Store(const TD3DSetting& S);
  TD3DResult DoReset(TD3DPresentParameters& Params, bool Ex);
  TD3DResult CheckTargets() const;

  std::shared_ptr<TD3DDeviceLink> FLink;
  bool FEx;
  TD3DPresentParameters FParams;
  TD3DDeviceState FState;
  bool FNeedsReset = false;
  bool FInScene = false;
  TD3DRect FScissor;
  bool FScissorSet = false;
  std::unique_ptr<std::vector<TD3DSetting>> FRecording;
  std::unique_ptr<TD3DSurfaceBase> FBackBuffer, FAutoDepth;
  TD3DSurfaceBase* FRenderTarget = nullptr;
  TD3DSurfaceBase* FDepthStencil = nullptr;
  TD3DTextureBase* FTexture = nullptr;
  uint32_t FFVF = 0;
  TD3DVertexBufferBase* FStream = nullptr;
  uint32_t FStreamOffset = 0, FStreamStride = 0;
  TD3DIndexBufferBase* FIndices = nullptr;
};

// The object's checks; a back end supplies the adapter and makes devices.
class TD3DObjectBase : public TD3DObject {
 public:
  TD3DResult GetDeviceCaps(uint32_t Adapter, TD3DDevType Type, TD3DCaps& Caps) override;
  TD3DResult CheckDeviceMultiSampleType(uint32_t Adapter, TD3DDevType Type, TD3DFormat Format, bool Windowed,
                                        TD3DMultisample Samples, uint32_t* QualityLevels) override;
  TD3DResult CreateDevice(uint32_t Adapter, TD3DDevType Type, TD3DWindow FocusWindow, uint32_t BehaviorFlags,
                          TD3DPresentParameters& Params, std::unique_ptr<TD3DDevice>& Device) override;
  TD3DResult CreateDeviceEx(uint32_t Adapter, TD3DDevType Type, TD3DWindow FocusWindow, uint32_t BehaviorFlags,
                            TD3DPresentParameters& Params, std::unique_ptr<TD3DDevice>& Device) override;

 protected:
  explicit TD3DObjectBase(bool AEx) : FEx(AEx) {}
  virtual bool Tracing() const { return false; }
  virtual void Trace(const std::string& Call) { (void)Call; }
  virtual TD3DResult Injected(const char* Call) {
    (void)Call;
    return TD3DResult::Ok;
  }
  virtual TD3DCaps Caps() const = 0;
  virtual bool SupportsSamples(TD3DMultisample Samples) const = 0;
  virtual TD3DResult NewDevice(bool Ex, uint32_t BehaviorFlags, const TD3DPresentParameters& Params,
                               std::unique_ptr<TD3DDevice>& Device) = 0;

 private:
  TD3DResult Create(const char* Name, bool Ex, uint32_t Adapter, TD3DDevType Type,
                    uint32_t BehaviorFlags, TD3DPresentParameters& Params, std::unique_ptr<TD3DDevice>& Device);
  bool FEx;
};

// Completes Params (back-buffer count and format) and checks them.
TD3DResult D3DCheckPresentParameters(TD3DPresentParameters& Params, bool SamplesSupported, uint32_t MaxSize);
