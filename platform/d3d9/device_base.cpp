// The device and its resources: creation and reset with the rule that default-pool resources must
// be gone first, locks, state blocks, argument checks before every call reaches the back end's
// hooks, and the trace of every accepted call.
#include "platform/d3d9/device_base.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "platform/d3d9/device_internal.h"

using namespace d3d9_detail;

// --- Resources.

TD3DResourceBase::TD3DResourceBase(std::shared_ptr<TD3DDeviceLink> ALink, bool CountsForReset)
    : FLink(std::move(ALink)), FCounts(CountsForReset), FSerial(NextSerial++) {
  // Counted resources are tallied on the shared link, not on the device. DoReset refuses a plain
  // Reset while this tally is above zero. The link is held by a shared_ptr, so the tally stays
  // reachable after the device is destroyed.
  if (FCounts) ++FLink->LiveDefaultResources;
}

// The count is undone through the link, which every resource keeps alive, so a resource freed
// after its device still decrements safely. Device is nil once the device is gone, so Released is
// then skipped. While the device lives, Released drops any binding that points at this resource.
TD3DResourceBase::~TD3DResourceBase() {
  if (FCounts) --FLink->LiveDefaultResources;
  if (FLink->Device) FLink->Device->Released(this);
}

// Only a plain surface without caller memory gets pixels of its own: Width x Height 32-bit values,
// all zero. For example, 640 x 480 gives 307200 entries. Render targets and depth-stencil surfaces
// keep no pixels here.
TD3DSurfaceBase::TD3DSurfaceBase(std::shared_ptr<TD3DDeviceLink> ALink, TD3DSurfaceKind AKind,
                                 const TD3DSurfaceDesc& ADesc, bool CountsForReset, uint32_t* Memory)
    : TD3DResourceBase(std::move(ALink), CountsForReset), FKind(AKind), FDesc(ADesc), FMemory(Memory) {
  if (FKind == TD3DSurfaceKind::Plain && !FMemory) FPixels.assign(size_t(FDesc.Width) * FDesc.Height, 0);
}

// Returns the stored description as it is, with no trace and no injected failure.
TD3DResult TD3DSurfaceBase::GetDesc(TD3DSurfaceDesc& Desc) {
  Desc = FDesc;
  return Ok;
}

// While the device lives, the call is traced first and an injected failure returns before any
// check. Once the device is gone, only the local checks below run. The pitch is four bytes per
// pixel with no padding: a surface 100 wide gives 400.
TD3DResult TD3DSurfaceBase::LockRect(TD3DLockedRect& Locked, uint32_t Flags) {
  if (Link()->Device) {
    if (auto R = Link()->Device->ResourceCall(*this, "LockRect", Fmt(THex{Flags})); R != Ok) return R;
  }
  if (FKind != TD3DSurfaceKind::Plain || FLocked || Flags != 0) return Invalid;
  FLocked = true;
  Locked.Pitch = int32_t(FDesc.Width * 4);
  Locked.Bits = Bits();
  return Ok;
}

// An unlock without a matching lock is refused. Plain surfaces need no upload, so only the flag is
// cleared.
TD3DResult TD3DSurfaceBase::UnlockRect() {
  if (Link()->Device) {
    if (auto R = Link()->Device->ResourceCall(*this, "UnlockRect"); R != Ok) return R;
  }
  if (!FLocked) return Invalid;
  FLocked = false;
  return Ok;
}

// Textures count toward the reset rule and also toward the link's separate LiveTextures tally.
TD3DTextureBase::TD3DTextureBase(std::shared_ptr<TD3DDeviceLink> ALink, const TD3DSurfaceDesc& ADesc)
    : TD3DResourceBase(std::move(ALink), true), FDesc(ADesc) {
  ++Link()->LiveTextures;
}

TD3DTextureBase::~TD3DTextureBase() { --Link()->LiveTextures; }

// Only level 0 exists, since CreateTexture accepts Levels == 1 only.
TD3DResult TD3DTextureBase::GetLevelDesc(uint32_t Level, TD3DSurfaceDesc& Desc) {
  if (Level != 0) return Invalid;
  Desc = FDesc;
  return Ok;
}

// The checks run in order: trace and injection, then level, double lock and dynamic usage, then
// flags, where Discard is the only flag allowed.
TD3DResult TD3DTextureBase::LockRect(uint32_t Level, TD3DLockedRect& Locked, uint32_t Flags, const TD3DRect* Rect) {
  if (Link()->Device) {
    std::string Args = Fmt(Level) + ", " + Fmt(THex{Flags});
    if (Rect) Args += ", " + Fmt(Rect);
    if (auto R = Link()->Device->ResourceCall(*this, "LockRect", Args); R != Ok) return R;
  }
  // A texture of the default pool is lockable only when it is dynamic.
  if (Level != 0 || FLocked || !(FDesc.Usage & D3DUsage::Dynamic)) return Invalid;
  if (Flags & ~D3DLock::Discard) return Invalid;
  // A nil Rect means the whole texture. The part is then checked for being non-empty and lying
  // inside the texture.
  const TD3DRect Part = Rect ? *Rect : Whole(FDesc);
  if (Part.Right <= Part.Left || Part.Bottom <= Part.Top || !RectInside(Part, FDesc)) return Invalid;
  // Discard throws away the old contents, so it is allowed only when the whole texture is locked.
  if (Rect && (Flags & D3DLock::Discard)) return Invalid;
  // The CPU copy of the pixels is made on the first lock only. It is filled from the back end
  // unless that lock discards. Later locks reuse the copy as it is and fetch nothing.
  size_t Count = size_t(FDesc.Width) * FDesc.Height;
  if (FPixels.size() != Count) {
    FPixels.assign(Count, 0);
    if (!(Flags & D3DLock::Discard)) Fetch();
  }
  FLocked = true;
  FLockedPart = Part;
  Locked.Pitch = int32_t(FDesc.Width * 4);
  // Bits point into the full-width copy at the part's top-left pixel, so Pitch stays the full row
  // width. For example, width 256 with Left 16 and Top 8 gives an offset of 8 * 256 + 16 = 2064
  // pixels, which is 8256 bytes.
  Locked.Bits = FPixels.data() + size_t(Part.Top) * FDesc.Width + size_t(Part.Left);
  return Ok;
}

// Only the part that was locked is uploaded. Marking the texture dirty makes the back end pick up
// the new contents when the texture is bound.
TD3DResult TD3DTextureBase::UnlockRect(uint32_t Level) {
  if (Link()->Device) {
    if (auto R = Link()->Device->ResourceCall(*this, "UnlockRect", Fmt(Level)); R != Ok) return R;
  }
  if (Level != 0 || !FLocked) return Invalid;
  FLocked = false;
  Upload(FLockedPart);
  if (Link()->Device) Link()->Device->Changed(D3DDirty::Texture);
  return Ok;
}

// Flags may hold Discard or NoOverwrite, never both, and either one needs a dynamic buffer. An
// Offset equal to Length is allowed. Size 0 then takes the rest, which is 0 bytes. The size test
// subtracts rather than adds, so Offset + Size cannot overflow. For example, with Length 1024 and
// Offset 1000, Size 0 becomes 24 and Size 32 is refused.
template <class I>
TD3DResult TD3DBufferBase<I>::Lock(uint32_t Offset, uint32_t Size, void*& Data, uint32_t Flags) {
  if (Link()->Device) {
    std::string Args = Fmt(Offset) + ", " + Fmt(Size) + ", " + Fmt(THex{Flags});
    if (auto R = Link()->Device->ResourceCall(*this, "Lock", Args); R != Ok) return R;
  }
  constexpr uint32_t Both = D3DLock::Discard | D3DLock::NoOverwrite;
  if (FLocked || (Flags & ~Both) || (Flags & Both) == Both) return Invalid;
  if ((Flags & Both) && !(FUsage & D3DUsage::Dynamic)) return Invalid;
  if (Offset > Length()) return Invalid;
  if (Size == 0) Size = Length() - Offset;
  if (Size > Length() - Offset) return Invalid;
  FLocked = true;
  FLockOffset = Offset;
  FLockSize = Size;
  FLockFlags = Flags;
  // The caller writes straight into the buffer's CPU memory. Unlock then hands the locked range to
  // the back end.
  Data = FMemory.get() + Offset;
  return Ok;
}

// Passes the locked range and whether the lock discarded, so the back end can upload only that
// span.
template <class I>
TD3DResult TD3DBufferBase<I>::Unlock() {
  if (Link()->Device) {
    if (auto R = Link()->Device->ResourceCall(*this, "Unlock"); R != Ok) return R;
  }
  if (!FLocked) return Invalid;
  FLocked = false;
  Upload(FLockOffset, FLockSize, FLockFlags & D3DLock::Discard);
  return Ok;
}

// The member templates are defined in this file, so both buffer kinds are instantiated here
// explicitly.
template class TD3DBufferBase<TD3DVertexBuffer>;
template class TD3DBufferBase<TD3DIndexBuffer>;

// A state block counts toward the reset rule just as default-pool resources do, so a plain Reset
// fails while any block is alive.
TD3DStateBlockBase::TD3DStateBlockBase(std::shared_ptr<TD3DDeviceLink> ALink, std::vector<TD3DSetting> ASettings)
    : TD3DResourceBase(std::move(ALink), true), FSettings(std::move(ASettings)) {}

// Replay goes through the device. A block that outlives its device returns InvalidCall.
TD3DResult TD3DStateBlockBase::Apply() { return Link()->Device ? Link()->Device->ApplyBlock(*this) : Invalid; }

// --- Device.

TD3DDeviceBase::TD3DDeviceBase(bool AEx, const TD3DPresentParameters& AParams)
    : FLink(std::make_shared<TD3DDeviceLink>()), FEx(AEx), FParams(AParams) {
  // Resources reach this device through the link. The destructor clears the pointer again.
  FLink->Device = this;
  // The default state depends on whether an automatic depth-stencil surface was asked for.
  FState.SetDefaults(FParams.EnableAutoDepthStencil);
}

TD3DDeviceBase::~TD3DDeviceBase() {
  // The implicit surfaces go with the device; what the caller still holds outlives it harmlessly.
  FRenderTarget = FDepthStencil = nullptr;
  // From here on, resources still held skip tracing, injection and Released, and run only their
  // local checks.
  FLink->Device = nullptr;
}

// The implicit surfaces are created with CountsForReset false, so they never block a plain Reset.
// Their Usage values 1 and 2 match those given by CreateRenderTarget and
// CreateDepthStencilSurface. The back buffer is made and bound first. If the depth surface then
// fails, the back buffer stays as the target.
TD3DResult TD3DDeviceBase::CreateSwapChain() {
  TD3DSurfaceDesc D;
  D.Format = FParams.BackBufferFormat;
  D.Usage = 1;  // render target
  D.MultiSampleType = FParams.MultiSampleType;
  D.Width = FParams.BackBufferWidth;
  D.Height = FParams.BackBufferHeight;
  if (auto R = NewSurface(TD3DSurfaceKind::RenderTarget, D, false, FBackBuffer); R != Ok) return R;
  FRenderTarget = FBackBuffer.get();
  if (FParams.EnableAutoDepthStencil) {
    D.Format = FParams.AutoDepthStencilFormat;
    D.Usage = 2;  // depth-stencil
    if (auto R = NewSurface(TD3DSurfaceKind::DepthStencil, D, false, FAutoDepth); R != Ok) return R;
    FDepthStencil = FAutoDepth.get();
  }
  return Ok;
}

// Traces a call with no injected failure. It is used where the call cannot fail before its own
// checks.
template <class... A>
void TD3DDeviceBase::Log(const char* Name, const A&... Args) {
  if (Tracing()) Trace(TraceCall(Name, Args...));
}

// Every public device call starts here. The call is traced, and an injected failure returns before
// any argument check runs.
TD3DResult TD3DDeviceBase::Enter(const char* Name, const std::string& Args) {
  if (Tracing()) Trace(std::string(Name) + "(" + Args + ")");
  return Injected(Name);
}

// The resource kind is found from the dynamic type, and anything that is none of the four is named
// a state block. The trace line has the form Kind#Serial.Name(Args), where the serial is taken
// from NextSerial when the resource is built.
TD3DResult TD3DDeviceBase::ResourceCall(const TD3DResourceBase& R, const char* Name, const std::string& Args) {
  if (Tracing()) {
    const char* Kind = dynamic_cast<const TD3DSurface*>(&R)        ? "Surface"
                       : dynamic_cast<const TD3DTexture*>(&R)      ? "Texture"
                       : dynamic_cast<const TD3DVertexBuffer*>(&R) ? "VertexBuffer"
                       : dynamic_cast<const TD3DIndexBuffer*>(&R)  ? "IndexBuffer"
                                                                   : "StateBlock";
    Trace(std::string(Kind) + "#" + std::to_string(R.Serial()) + "." + Name + "(" + Args + ")");
  }
  return Injected(Name);
}

namespace {
// The resource behind an interface pointer when it belongs to the device of Link.
template <class T, class P>
T* Owned(P* Interface, const std::shared_ptr<TD3DDeviceLink>& Link) {
  // dynamic_cast yields nil for a null pointer or a foreign type. Comparing links refuses a
  // resource of another device, because each device makes its own link.
  auto* R = dynamic_cast<T*>(Interface);
  return R && R->Link() == Link ? R : nullptr;
}
}  // namespace

// Called from a resource's destructor. Each binding equal to that resource is cleared so no
// pointer dangles. The target, depth and texture changes also mark the back end's state dirty.
void TD3DDeviceBase::Released(TD3DResourceBase* R) {
  if (static_cast<TD3DResourceBase*>(FRenderTarget) == R) FRenderTarget = nullptr, Changed(D3DDirty::Target);
  if (static_cast<TD3DResourceBase*>(FDepthStencil) == R) FDepthStencil = nullptr, Changed(D3DDirty::Target);
  if (static_cast<TD3DResourceBase*>(FTexture) == R) FTexture = nullptr, Changed(D3DDirty::Texture);
  if (static_cast<TD3DResourceBase*>(FStream) == R) FStream = nullptr;
  if (static_cast<TD3DResourceBase*>(FIndices) == R) FIndices = nullptr;
}

// Logged without injection. The result comes straight from the back end's CooperativeLevel.
TD3DResult TD3DDeviceBase::TestCooperativeLevel() {
  Log("TestCooperativeLevel");
  return CooperativeLevel();
}

// The call is logged before the extended check, so a plain device's refused call still appears in
// the trace.
TD3DResult TD3DDeviceBase::CheckDeviceState(TD3DWindow Window) {
  (void)Window;
  Log("CheckDeviceState");
  if (!FEx) return Invalid;
  return CooperativeLevel();
}

TD3DResult TD3DDeviceBase::Reset(TD3DPresentParameters& Params) {
  // An injected failure leaves the device reporting that it needs a reset, as a refused reset
  // does.
  if (auto R = Enter("Reset", {}); R != Ok) {
    FNeedsReset = true;
    return R;
  }
  return DoReset(Params, false);
}

TD3DResult TD3DDeviceBase::ResetEx(TD3DPresentParameters& Params) {
  // The injected failure is handled before the extended check, matching the order in Reset.
  if (auto R = Enter("ResetEx", {}); R != Ok) {
    FNeedsReset = true;
    return R;
  }
  if (!FEx) return Invalid;
  return DoReset(Params, true);
}

// The parameters are checked and completed on a copy, for example BackBufferCount 0 becoming 1.
// They are written back to the caller only once the reset is accepted. ResetEx skips the
// live-resource rule because it keeps resources.
TD3DResult TD3DDeviceBase::DoReset(TD3DPresentParameters& Params, bool Ex) {
  TD3DPresentParameters P = Params;
  if (auto R = D3DCheckPresentParameters(P, SupportsSamples(P.MultiSampleType), MaxTextureSize()); R != Ok) return R;
  if (!Ex && FLink->LiveDefaultResources > 0) {
    FNeedsReset = true;
    return Invalid;
  }
  Params = P;
  FParams = P;
  // The back buffer keeps its identity and only its description changes, so a pointer from
  // GetBackBuffer stays valid across resets.
  TD3DSurfaceDesc D = FBackBuffer->Desc();
  D.MultiSampleType = P.MultiSampleType;
  D.Width = P.BackBufferWidth;
  D.Height = P.BackBufferHeight;
  FBackBuffer->SetDesc(D);
  // A state block still being recorded is dropped, and any open scene ends.
  FRecording.reset();
  FInScene = false;
  FRenderTarget = FBackBuffer.get();
  FDepthStencil = nullptr;
  // The automatic depth surface is reused when it exists, created when it is newly asked for, and
  // freed when it is no longer wanted.
  if (P.EnableAutoDepthStencil) {
    D.Format = P.AutoDepthStencilFormat;
    D.Usage = 2;
    if (FAutoDepth) {
      FAutoDepth->SetDesc(D);
    } else if (auto R = NewSurface(TD3DSurfaceKind::DepthStencil, D, false, FAutoDepth); R != Ok) {
      FNeedsReset = true;
      return R;
    }
    FDepthStencil = FAutoDepth.get();
  } else {
    FAutoDepth.reset();
  }
  // Every binding returns to nothing. ResetDone then lets the back end clear its own state before
  // the defaults are restored and everything is marked dirty.
  FTexture = nullptr;
  FFVF = 0;
  FStream = nullptr;
  FStreamOffset = FStreamStride = 0;
  FIndices = nullptr;
  ResetDone();
  FState.SetDefaults(P.EnableAutoDepthStencil);
  FScissorSet = false;
  FNeedsReset = false;
  Changed(D3DDirty::All);
  return Ok;
}

// Refused inside a scene. Otherwise any level other than Ok, including DeviceNotReset, is reported
// as DeviceLost.
TD3DResult TD3DDeviceBase::Present() {
  if (auto R = Enter("Present", {}); R != Ok) return R;
  if (FInScene) return Invalid;
  return CooperativeLevel() == Ok ? Ok : TD3DResult::DeviceLost;
}

TD3DResult TD3DDeviceBase::PresentEx(uint32_t Flags) {
  if (auto R = Enter("PresentEx", Fmt(THex{Flags})); R != Ok) return R;
  if (!FEx || FInScene) return Invalid;
  return CooperativeLevel() == Ok ? Ok : TD3DResult::DeviceLost;
}

// The output is cleared first, so every failure leaves nil. Only non-lockable A8R8G8B8 targets
// with quality 0 are made, and a multisampled one only with a count the back end supports. These
// surfaces count toward the reset rule.
TD3DResult TD3DDeviceBase::CreateRenderTarget(uint32_t Width, uint32_t Height, TD3DFormat Format,
                                              TD3DMultisample Samples, uint32_t Quality, bool Lockable,
                                              std::unique_ptr<TD3DSurface>& Surface) {
  Surface.reset();
  if (auto R = Enter("CreateRenderTarget", Join(Width, Height, Format, Samples, Quality, Lockable)); R != Ok) return R;
  if (Width < 1 || Height < 1 || Width > MaxTextureSize() || Height > MaxTextureSize()) return Invalid;
  if (Format != TD3DFormat::A8R8G8B8 || !ValidSamples(Samples) || Quality != 0 || Lockable) return Invalid;
  if (Samples != TD3DMultisample::None && !SupportsSamples(Samples)) return Invalid;
  std::unique_ptr<TD3DSurfaceBase> S;
  if (auto R =
          NewSurface(TD3DSurfaceKind::RenderTarget, {Format, TD3DPool::Default, 1, Samples, Width, Height}, true, S);
      R != Ok)
    return R;
  Surface = std::move(S);
  return Ok;
}

// Same checks as render targets, but with D24S8. Discard is only traced.
TD3DResult TD3DDeviceBase::CreateDepthStencilSurface(uint32_t Width, uint32_t Height, TD3DFormat Format,
                                                     TD3DMultisample Samples, uint32_t Quality, bool Discard,
                                                     std::unique_ptr<TD3DSurface>& Surface) {
  Surface.reset();
  if (auto R = Enter("CreateDepthStencilSurface", Join(Width, Height, Format, Samples, Quality, Discard)); R != Ok)
    return R;
  if (Width < 1 || Height < 1 || Width > MaxTextureSize() || Height > MaxTextureSize()) return Invalid;
  if (Format != TD3DFormat::D24S8 || !ValidSamples(Samples) || Quality != 0) return Invalid;
  if (Samples != TD3DMultisample::None && !SupportsSamples(Samples)) return Invalid;
  std::unique_ptr<TD3DSurfaceBase> S;
  if (auto R =
          NewSurface(TD3DSurfaceKind::DepthStencil, {Format, TD3DPool::Default, 2, Samples, Width, Height}, true, S);
      R != Ok)
    return R;
  Surface = std::move(S);
  return Ok;
}

// Memory is not part of the trace. Plain surfaces do not count toward the reset rule, so they may
// stay alive across a plain Reset.
TD3DResult TD3DDeviceBase::CreateOffscreenPlainSurface(uint32_t Width, uint32_t Height, TD3DFormat Format,
                                                       TD3DPool Pool, std::unique_ptr<TD3DSurface>& Surface,
                                                       uint32_t* Memory) {
  Surface.reset();
  if (auto R = Enter("CreateOffscreenPlainSurface", Join(Width, Height, Format, Pool)); R != Ok) return R;
  if (Width < 1 || Height < 1 || Width > MaxTextureSize() || Height > MaxTextureSize()) return Invalid;
  if (Format != TD3DFormat::A8R8G8B8 || Pool != TD3DPool::SystemMem) return Invalid;
  // Plain surfaces are memory only, the same on every back end.
  Surface = std::make_unique<TD3DSurfaceBase>(Link(), TD3DSurfaceKind::Plain,
                                              TD3DSurfaceDesc{Format, Pool, 0, TD3DMultisample::None, Width, Height},
                                              false, Memory);
  return Ok;
}

// Usage may hold Dynamic and nothing else. Dynamic is what later makes LockRect possible.
TD3DResult TD3DDeviceBase::CreateTexture(uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage,
                                         TD3DFormat Format, TD3DPool Pool, std::unique_ptr<TD3DTexture>& Texture) {
  Texture.reset();
  if (auto R = Enter("CreateTexture", Join(Width, Height, Levels, THex{Usage}, Format, Pool)); R != Ok) return R;
  if (Width < 1 || Height < 1 || Width > MaxTextureSize() || Height > MaxTextureSize()) return Invalid;
  if (Levels != 1 || (Usage & ~D3DUsage::Dynamic) || Format != TD3DFormat::A8R8G8B8 || Pool != TD3DPool::Default)
    return Invalid;
  std::unique_ptr<TD3DTextureBase> T;
  if (auto R = NewTexture({Format, Pool, Usage, TD3DMultisample::None, Width, Height}, T); R != Ok) return R;
  Texture = std::move(T);
  return Ok;
}

// FVF 0 is accepted. A nonzero FVF must describe a known vertex layout, and the buffer must hold
// at least one such vertex.
TD3DResult TD3DDeviceBase::CreateVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF, TD3DPool Pool,
                                              std::unique_ptr<TD3DVertexBuffer>& Buffer) {
  Buffer.reset();
  if (auto R = Enter("CreateVertexBuffer", Join(Length, THex{Usage}, THex{FVF}, Pool)); R != Ok) return R;
  constexpr uint32_t Usages = D3DUsage::Dynamic | D3DUsage::WriteOnly;
  if (Length < 1 || (Usage & ~Usages) || Pool != TD3DPool::Default) return Invalid;
  if (FVF != 0 && (D3DVertexSize(FVF) == 0 || Length < D3DVertexSize(FVF))) return Invalid;
  std::unique_ptr<TD3DVertexBufferBase> B;
  if (auto R = NewVertexBuffer(Length, Usage, FVF, B); R != Ok) return R;
  Buffer = std::move(B);
  return Ok;
}

// Length must hold at least one 16-bit index, which is 2 bytes.
TD3DResult TD3DDeviceBase::CreateIndexBuffer(uint32_t Length, uint32_t Usage, TD3DFormat Format, TD3DPool Pool,
                                             std::unique_ptr<TD3DIndexBuffer>& Buffer) {
  Buffer.reset();
  if (auto R = Enter("CreateIndexBuffer", Join(Length, THex{Usage}, Format, Pool)); R != Ok) return R;
  constexpr uint32_t Usages = D3DUsage::Dynamic | D3DUsage::WriteOnly;
  if (Length < 2 || (Usage & ~Usages) || Format != TD3DFormat::Index16 || Pool != TD3DPool::Default) return Invalid;
  std::unique_ptr<TD3DIndexBufferBase> B;
  if (auto R = NewIndexBuffer(Length, Usage, B); R != Ok) return R;
  Buffer = std::move(B);
  return Ok;
}

// A nil surface is refused here, unlike the depth-stencil call. Both the target and the projection
// are marked dirty.
TD3DResult TD3DDeviceBase::SetRenderTarget(uint32_t Index, TD3DSurface* Surface) {
  if (auto R = Enter("SetRenderTarget", Join(Index, Surface)); R != Ok) return R;
  auto* S = Owned<TD3DSurfaceBase>(Surface, FLink);
  if (Index != 0 || !S || S->Kind() != TD3DSurfaceKind::RenderTarget) return Invalid;
  FRenderTarget = S;
  Changed(D3DDirty::Target | D3DDirty::Projection);
  return Ok;
}

// Nil unbinds the depth-stencil surface. A non-nil surface must be a depth-stencil surface of this
// device.
TD3DResult TD3DDeviceBase::SetDepthStencilSurface(TD3DSurface* Surface) {
  if (auto R = Enter("SetDepthStencilSurface", Fmt(Surface)); R != Ok) return R;
  auto* S = Owned<TD3DSurfaceBase>(Surface, FLink);
  if (Surface && (!S || S->Kind() != TD3DSurfaceKind::DepthStencil)) return Invalid;
  FDepthStencil = S;
  Changed(D3DDirty::Target);
  return Ok;
}

// Returns the device-owned back buffer. The caller must not free it.
TD3DResult TD3DDeviceBase::GetBackBuffer(uint32_t SwapChain, uint32_t Index, TD3DBackBufferType Type,
                                         TD3DSurface*& Surface) {
  Surface = nullptr;
  if (auto R = Enter("GetBackBuffer", Join(SwapChain, Index, Type)); R != Ok) return R;
  if (SwapChain != 0 || Index != 0 || Type != TD3DBackBufferType::Mono) return Invalid;
  Surface = FBackBuffer.get();
  return Ok;
}

// The destination must be an unlocked plain surface of the same size and format as the source.
// Because the sizes match, a Rect checked against the source is also inside the destination.
TD3DResult TD3DDeviceBase::GetRenderTargetData(TD3DSurface* RenderTarget, TD3DSurface* Destination,
                                               const TD3DRect* Rect) {
  const std::string Args = Rect ? Join(RenderTarget, Destination, Rect) : Join(RenderTarget, Destination);
  if (auto R = Enter("GetRenderTargetData", Args); R != Ok) return R;
  auto* S = Owned<TD3DSurfaceBase>(RenderTarget, FLink);
  auto* D = Owned<TD3DSurfaceBase>(Destination, FLink);
  if (!S || !D || S->Kind() != TD3DSurfaceKind::RenderTarget || D->Kind() != TD3DSurfaceKind::Plain) return Invalid;
  if (S->Desc().MultiSampleType != TD3DMultisample::None || D->Locked()) return Invalid;
  if (S->Desc().Width != D->Desc().Width || S->Desc().Height != D->Desc().Height ||
      S->Desc().Format != D->Desc().Format)
    return Invalid;
  const TD3DRect Part = Rect ? *Rect : Whole(S->Desc());
  if (Part.Right <= Part.Left || Part.Bottom <= Part.Top || !RectInside(Part, S->Desc())) return Invalid;
  return DoGetRenderTargetData(*S, *D, Part);
}

// Source and destination must be different render targets of this device, and the destination must
// not be multisampled. Rectangles must lie inside their surfaces. A multisampled source also needs
// rectangles of equal width and height. Filters above Linear are refused.
TD3DResult TD3DDeviceBase::StretchRect(TD3DSurface* Source, const TD3DRect* SourceRect, TD3DSurface* Dest,
                                       const TD3DRect* DestRect, TD3DTextureFilter Filter) {
  if (auto R = Enter("StretchRect", Join(Source, SourceRect, Dest, DestRect, Filter)); R != Ok) return R;
  auto* S = Owned<TD3DSurfaceBase>(Source, FLink);
  auto* D = Owned<TD3DSurfaceBase>(Dest, FLink);
  if (!S || !D || S == D || S->Kind() != TD3DSurfaceKind::RenderTarget || D->Kind() != TD3DSurfaceKind::RenderTarget)
    return Invalid;
  if (uint32_t(Filter) > uint32_t(TD3DTextureFilter::Linear)) return Invalid;
  TD3DRect SR = SourceRect ? *SourceRect : Whole(S->Desc());
  TD3DRect DR = DestRect ? *DestRect : Whole(D->Desc());
  if (!RectInside(SR, S->Desc()) || !RectInside(DR, D->Desc())) return Invalid;
  if (D->Desc().MultiSampleType != TD3DMultisample::None) return Invalid;
  if (S->Desc().MultiSampleType != TD3DMultisample::None &&
      (SR.Right - SR.Left != DR.Right - DR.Left || SR.Bottom - SR.Top != DR.Bottom - DR.Top))
    return Invalid;
  return DoStretchRect(*S, SR, *D, DR, Filter);
}

// Scenes do not nest. A second BeginScene is refused.
TD3DResult TD3DDeviceBase::BeginScene() {
  if (auto R = Enter("BeginScene", {}); R != Ok) return R;
  if (FInScene) return Invalid;
  FInScene = true;
  return Ok;
}

TD3DResult TD3DDeviceBase::EndScene() {
  if (auto R = Enter("EndScene", {}); R != Ok) return R;
  if (!FInScene) return Invalid;
  FInScene = false;
  return Ok;
}

// The render target may be nil after it was freed. A depth surface must be at least as large as
// the target and use the same sample count. For example, an 800 x 600 target with a 1024 x 768
// depth surface passes; the reverse is refused.
TD3DResult TD3DDeviceBase::CheckTargets() const {
  if (!FRenderTarget) return Invalid;
  if (FDepthStencil) {
    const TD3DSurfaceDesc& R = FRenderTarget->Desc();
    const TD3DSurfaceDesc& D = FDepthStencil->Desc();
    if (D.Width < R.Width || D.Height < R.Height || D.MultiSampleType != R.MultiSampleType) return Invalid;
  }
  return Ok;
}

// Flags must be nonzero and contain only the three known bits. Depth or stencil needs a bound
// depth surface. Z must lie in [0, 1], and a NaN fails because every comparison with it is false.
TD3DResult TD3DDeviceBase::Clear(uint32_t Flags, TD3DColor Color, float Z, uint32_t Stencil) {
  if (auto R = Enter("Clear", Join(THex{Flags}, THex{Color}, Z, Stencil)); R != Ok) return R;
  constexpr uint32_t All = D3DClear::Target | D3DClear::ZBuffer | D3DClear::Stencil;
  if (!Flags || (Flags & ~All)) return Invalid;
  if ((Flags & (D3DClear::ZBuffer | D3DClear::Stencil)) && !FDepthStencil) return Invalid;
  if ((Flags & D3DClear::ZBuffer) && !(Z >= 0 && Z <= 1)) return Invalid;
  if (auto R = CheckTargets(); R != Ok) return R;
  return DoClear(Flags, Color, Z, Stencil);
}

// Stored on the device even while a state block records, so it never enters a block. It is marked
// dirty as render state.
TD3DResult TD3DDeviceBase::SetScissorRect(const TD3DRect* Rect) {
  if (auto R = Enter("SetScissorRect", Join(Rect)); R != Ok) return R;
  if (Rect && (Rect->Right <= Rect->Left || Rect->Bottom <= Rect->Top)) return Invalid;
  FScissorSet = Rect != nullptr;
  if (Rect) FScissor = *Rect;
  Changed(D3DDirty::RenderState);
  return Ok;
}

// Each setting is traced before injection and validation, so refused settings show up too. While
// recording, an accepted setting is queued and the device state stays unchanged.
TD3DResult TD3DDeviceBase::Set(const TD3DSetting& S, const char* Name) {
  if (Tracing()) Trace(D3DDescribe(S));
  if (auto R = Injected(Name); R != Ok) return R;
  if (!Valid(S)) return Invalid;
  if (FRecording) {
    FRecording->push_back(S);
    return Ok;
  }
  Store(S);
  return Ok;
}

// Each case writes the state and returns the dirty bits it touches. Render states also dirty the
// material. A view change dirties the lights, which are given in world space. Stage states dirty
// the texture matrix, which TextureTransformFlags controls. The indices used here were checked by
// Valid.
void TD3DDeviceBase::Store(const TD3DSetting& S) {
  struct TStore {
    TD3DDeviceBase& D;
    uint32_t operator()(const TD3DRenderStateSetting& X) const {
      D.FState.RenderStates[uint32_t(X.State)] = X.Value;
      return D3DDirty::RenderState | D3DDirty::Material;
    }
    uint32_t operator()(const TD3DTransformSetting& X) const {
      switch (X.Type) {
        case TD3DTransform::World:
          D.FState.World = X.Matrix;
          return D3DDirty::World;
        case TD3DTransform::View:
          D.FState.View = X.Matrix;
          return D3DDirty::View | D3DDirty::Lights;
        case TD3DTransform::Projection:
          D.FState.Projection = X.Matrix;
          return D3DDirty::Projection;
        case TD3DTransform::Texture0:
          D.FState.Texture0 = X.Matrix;
          return D3DDirty::TextureMatrix;
      }
      return 0;
    }
    uint32_t operator()(const TD3DStageSetting& X) const {
      D.FState.Stage[uint32_t(X.Type)] = X.Value;
      return D3DDirty::Stage | D3DDirty::TextureMatrix;
    }
    uint32_t operator()(const TD3DSamplerSetting& X) const {
      D.FState.Sampler[uint32_t(X.Type)] = X.Value;
      return D3DDirty::Sampler;
    }
    uint32_t operator()(const TD3DLightSetting& X) const {
      D.FState.Lights[X.Index] = X.Light;
      D.FState.LightSet[X.Index] = true;
      return D3DDirty::Lights;
    }
    uint32_t operator()(const TD3DLightEnableSetting& X) const {
      // Enabling a light that was never set installs the default light first, so an enabled slot
      // always holds a light.
      if (X.Enable && !D.FState.LightSet[X.Index]) {
        D.FState.Lights[X.Index] = D3DDefaultLight();
        D.FState.LightSet[X.Index] = true;
      }
      D.FState.LightEnabled[X.Index] = X.Enable;
      return D3DDirty::Lights;
    }
    uint32_t operator()(const TD3DMaterialSetting& X) const {
      D.FState.Material = X.Material;
      return D3DDirty::Material;
    }
  };
  Changed(std::visit(TStore{*this}, S));
}

// Refused while recording. The settings are stored in recorded order, so a later setting of the
// same state wins.
TD3DResult TD3DDeviceBase::ApplyBlock(const TD3DStateBlockBase& Block) {
  if (Tracing()) Trace("StateBlock#" + std::to_string(Block.Serial()) + ".Apply()");
  if (auto R = Injected("Apply"); R != Ok) return R;
  if (FRecording) return Invalid;
  for (const TD3DSetting& S : Block.Settings()) Store(S);
  return Ok;
}

TD3DResult TD3DDeviceBase::SetTransform(TD3DTransform Type, const TD3DMatrix& Matrix) {
  return Set(TD3DTransformSetting{Type, Matrix}, "SetTransform");
}

TD3DResult TD3DDeviceBase::SetRenderState(TD3DRenderState State, uint32_t Value) {
  return Set(TD3DRenderStateSetting{State, Value}, "SetRenderState");
}

// Stages other than 0 are logged and refused without an injection check.
TD3DResult TD3DDeviceBase::SetTextureStageState(uint32_t Stage, TD3DTextureStageState Type, uint32_t Value) {
  if (Stage != 0) {
    Log("SetTextureStageState", Stage, uint32_t(Type), Value);
    return Invalid;
  }
  return Set(TD3DStageSetting{Type, Value}, "SetTextureStageState");
}

TD3DResult TD3DDeviceBase::SetSamplerState(uint32_t Sampler, TD3DSamplerState Type, uint32_t Value) {
  if (Sampler != 0) {
    Log("SetSamplerState", Sampler, uint32_t(Type), Value);
    return Invalid;
  }
  return Set(TD3DSamplerSetting{Type, Value}, "SetSamplerState");
}

TD3DResult TD3DDeviceBase::SetLight(uint32_t Index, const TD3DLight& Light) {
  return Set(TD3DLightSetting{Index, Light}, "SetLight");
}

TD3DResult TD3DDeviceBase::LightEnable(uint32_t Index, bool Enable) {
  return Set(TD3DLightEnableSetting{Index, Enable}, "LightEnable");
}

TD3DResult TD3DDeviceBase::SetMaterial(const TD3DMaterial& Material) {
  return Set(TD3DMaterialSetting{Material}, "SetMaterial");
}

// Refused while recording, because bindings cannot be part of a state block.
TD3DResult TD3DDeviceBase::SetTexture(uint32_t Stage, TD3DTexture* Texture) {
  if (auto R = Enter("SetTexture", Join(Stage, Texture)); R != Ok) return R;
  auto* T = Owned<TD3DTextureBase>(Texture, FLink);
  // Resource bindings are not recorded into state blocks.
  if (Stage != 0 || (Texture && !T) || FRecording) return Invalid;
  FTexture = T;
  Changed(D3DDirty::Texture);
  return Ok;
}

// Recording does not nest. The empty list also marks that recording is active.
TD3DResult TD3DDeviceBase::BeginStateBlock() {
  if (auto R = Enter("BeginStateBlock", {}); R != Ok) return R;
  if (FRecording) return Invalid;
  FRecording = std::make_unique<std::vector<TD3DSetting>>();
  return Ok;
}

// An injected failure also ends the recording and discards it. The new block counts toward the
// reset rule.
TD3DResult TD3DDeviceBase::EndStateBlock(std::unique_ptr<TD3DStateBlock>& Block) {
  Block.reset();
  if (auto R = Enter("EndStateBlock", {}); R != Ok) {
    FRecording.reset();
    return R;
  }
  if (!FRecording) return Invalid;
  auto B = std::make_unique<TD3DStateBlockBase>(FLink, std::move(*FRecording));
  FRecording.reset();
  if (Tracing()) Trace("-> StateBlock#" + std::to_string(B->Serial()));
  Block = std::move(B);
  return Ok;
}

// A vertex size of 0 marks a layout the device does not know.
TD3DResult TD3DDeviceBase::SetFVF(uint32_t FVF) {
  if (auto R = Enter("SetFVF", Fmt(THex{FVF})); R != Ok) return R;
  if (D3DVertexSize(FVF) == 0 || FRecording) return Invalid;
  FFVF = FVF;
  Changed(D3DDirty::FVF | D3DDirty::Material);
  return Ok;
}

// The offset must fall inside the buffer. Nil unbinds and zeroes the offset and stride, so a stale
// stride cannot pass the draw checks.
TD3DResult TD3DDeviceBase::SetStreamSource(uint32_t Stream, TD3DVertexBuffer* Buffer, uint32_t OffsetInBytes,
                                           uint32_t Stride) {
  if (auto R = Enter("SetStreamSource", Join(Stream, Buffer, OffsetInBytes, Stride)); R != Ok) return R;
  auto* B = Owned<TD3DVertexBufferBase>(Buffer, FLink);
  if (Stream != 0 || (Buffer && !B) || FRecording) return Invalid;
  if (B && (Stride == 0 || OffsetInBytes >= B->Length())) return Invalid;
  FStream = B;
  FStreamOffset = B ? OffsetInBytes : 0;
  FStreamStride = B ? Stride : 0;
  return Ok;
}

TD3DResult TD3DDeviceBase::SetIndices(TD3DIndexBuffer* Buffer) {
  if (auto R = Enter("SetIndices", Fmt(Buffer)); R != Ok) return R;
  auto* B = Owned<TD3DIndexBufferBase>(Buffer, FLink);
  if ((Buffer && !B) || FRecording) return Invalid;
  FIndices = B;
  return Ok;
}

TD3DResult TD3DDeviceBase::DrawIndexedPrimitive(TD3DPrimitiveType Type, int32_t BaseVertexIndex,
                                                uint32_t MinVertexIndex, uint32_t NumVertices, uint32_t StartIndex,
                                                uint32_t PrimitiveCount) {
  if (auto R = Enter("DrawIndexedPrimitive",
                     Join(Type, BaseVertexIndex, MinVertexIndex, NumVertices, StartIndex, PrimitiveCount));
      R != Ok)
    return R;
  // An unknown primitive type yields 0 indices per primitive and is refused below. Neither buffer
  // may be locked while drawing.
  uint32_t PerPrimitive = IndicesPerPrimitive(Type);
  if (!FInScene || !PerPrimitive || !FStream || !FIndices || FStream->Locked() || FIndices->Locked()) return Invalid;
  uint32_t Size = D3DVertexSize(FFVF);
  if (!Size || FStreamStride < Size || PrimitiveCount == 0 || NumVertices == 0) return Invalid;
  if (auto R = CheckTargets(); R != Ok) return R;
  uint64_t Count = uint64_t(PrimitiveCount) * PerPrimitive;
  // Each index is 2 bytes. For example, StartIndex 6 with 4 triangles needs 12 indices, so (6 +
  // 12) * 2 = 36 bytes. The sums are 64-bit so they cannot wrap.
  if ((uint64_t(StartIndex) + Count) * 2 > FIndices->Length()) return Invalid;
  // The first vertex read is Base + Min. A negative base that reaches below 0 is refused.
  int64_t First = int64_t(BaseVertexIndex) + MinVertexIndex;
  if (First < 0) return Invalid;
  // The last vertex read must lie inside the buffer: (first + count - 1) * stride + size.
  uint64_t End = uint64_t(FStreamOffset) + (uint64_t(First) + NumVertices - 1) * FStreamStride + Size;
  // For example, offset 0, First 10, 20 vertices, stride 24 and size 24 give 0 + 29 * 24 + 24 =
  // 720 bytes.
  if (End > FStream->Length()) return Invalid;
  uint16_t Index;
  const uint8_t* Indices = FIndices->Memory() + size_t(StartIndex) * 2;
  // Every index is read from the CPU copy and must fall in [Min, Min + Num). For example, Min 10
  // and Num 20 accept 10 to 29. The subtraction cannot wrap because Index >= Min has already been
  // checked.
  for (uint64_t I = 0; I < Count; ++I) {
    std::memcpy(&Index, Indices + I * 2, 2);
    if (Index < MinVertexIndex || Index - MinVertexIndex >= NumVertices) return Invalid;
  }
  return DoDraw({Type, BaseVertexIndex, MinVertexIndex, NumVertices, StartIndex, PrimitiveCount, uint32_t(Count)});
}

// --- Object.

TD3DResult TD3DObjectBase::GetDeviceCaps(uint32_t Adapter, TD3DDevType Type, TD3DCaps& Caps) {
  // Traced before injection, like the device calls.
  if (Tracing()) Trace(TraceCall("GetDeviceCaps", Adapter, Type));
  if (auto R = Injected("GetDeviceCaps"); R != Ok) return R;
  if (Adapter != 0 || Type != TD3DDevType::HAL) return Invalid;
  Caps = this->Caps();
  return Ok;
}

TD3DResult TD3DObjectBase::CheckDeviceMultiSampleType(uint32_t Adapter, TD3DDevType Type, TD3DFormat Format,
                                                      bool Windowed, TD3DMultisample Samples, uint32_t* QualityLevels) {
  if (Tracing()) Trace(TraceCall("CheckDeviceMultiSampleType", Adapter, Type, Format, Windowed, Samples));
  // QualityLevels is zeroed first, so every failure leaves 0. A known but unsupported sample count
  // gives NotAvailable rather than InvalidCall.
  if (QualityLevels) *QualityLevels = 0;
  if (auto R = Injected("CheckDeviceMultiSampleType"); R != Ok) return R;
  if (Adapter != 0 || Type != TD3DDevType::HAL || !ValidSamples(Samples)) return Invalid;
  if (Format != TD3DFormat::A8R8G8B8 && Format != TD3DFormat::D24S8) return Invalid;
  if (Samples != TD3DMultisample::None && !SupportsSamples(Samples)) return TD3DResult::NotAvailable;
  if (QualityLevels) *QualityLevels = 1;
  return Ok;
}

// Frames are drawn offscreen and handed over by the canvas, so no device needs its window.
TD3DResult TD3DObjectBase::CreateDevice(uint32_t Adapter, TD3DDevType Type, TD3DWindow,
                                        uint32_t BehaviorFlags, TD3DPresentParameters& Params,
                                        std::unique_ptr<TD3DDevice>& Device) {
  return Create("CreateDevice", false, Adapter, Type, BehaviorFlags, Params, Device);
}

TD3DResult TD3DObjectBase::CreateDeviceEx(uint32_t Adapter, TD3DDevType Type, TD3DWindow,
                                          uint32_t BehaviorFlags, TD3DPresentParameters& Params,
                                          std::unique_ptr<TD3DDevice>& Device) {
  return Create("CreateDeviceEx", true, Adapter, Type, BehaviorFlags, Params, Device);
}

// Exactly one of software or hardware vertex processing must be set. Hardware processing needs the
// transform-and-light capability. A pure device needs both hardware processing and its own
// capability. The parameters are checked on a copy against the maximum texture width and are
// written back only when they pass.
TD3DResult TD3DObjectBase::Create(const char* Name, bool Ex, uint32_t Adapter, TD3DDevType Type,
                                  uint32_t BehaviorFlags, TD3DPresentParameters& Params,
                                  std::unique_ptr<TD3DDevice>& Device) {
  Device.reset();
  if (Tracing()) {
    Trace(TraceCall(Name, Adapter, Type, THex{BehaviorFlags}, Params.BackBufferWidth, Params.BackBufferHeight,
                    Params.MultiSampleType, Params.EnableAutoDepthStencil));
  }
  if (auto R = Injected(Name); R != Ok) return R;
  if (Ex && !FEx) return Invalid;
  if (Adapter != 0 || Type != TD3DDevType::HAL) return Invalid;
  using namespace D3DCreate;
  constexpr uint32_t Known =
      FpuPreserve | Multithreaded | PureDevice | SoftwareVertexProcessing | HardwareVertexProcessing;
  uint32_t Processing = BehaviorFlags & (SoftwareVertexProcessing | HardwareVertexProcessing);
  if ((BehaviorFlags & ~Known) || (Processing != SoftwareVertexProcessing && Processing != HardwareVertexProcessing))
    return Invalid;
  TD3DCaps C = Caps();
  if (Processing == HardwareVertexProcessing && !(C.DevCaps & D3DDevCaps::HWTransformAndLight)) return Invalid;
  if ((BehaviorFlags & PureDevice) && (Processing != HardwareVertexProcessing || !(C.DevCaps & D3DDevCaps::PureDevice)))
    return Invalid;
  TD3DPresentParameters P = Params;
  if (auto R = D3DCheckPresentParameters(P, SupportsSamples(P.MultiSampleType), C.MaxTextureWidth); R != Ok) return R;
  Params = P;
  return NewDevice(Ex, BehaviorFlags, P, Device);
}
