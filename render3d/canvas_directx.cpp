#include "render3d/canvas_directx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

#include "host/sysutils.h"
#include "render3d/canvas_states.h"
#include "render3d/d3d_helpers.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"

namespace {

TD3DEntryPoints GEntryPoints;
std::unique_ptr<TD3DObject> GObject;

// The opening the first use takes over; the globals above are the first user's thread's alone.
std::future<TOpenedDirect3D> GPending;
// The object is made from GEntryPoints at its first use.
bool GCreateAtFirstUse = false;

void TakeOpened(TOpenedDirect3D R) {
  GEntryPoints = std::move(R.EntryPoints);
  GObject = std::move(R.Object);
}

// Every use of the object or the entry points goes through here.
TD3DObject* Direct3D() {
  if (GPending.valid()) TakeOpened(GPending.get());
  if (GCreateAtFirstUse) {
    GCreateAtFirstUse = false;
    TakeOpened(OpenDirect3D(std::move(GEntryPoints)));
  }
  return GObject.get();
}

constexpr uint32_t BufferUsage = D3DUsage::Dynamic | D3DUsage::WriteOnly;
constexpr uint32_t DefaultMaxLights = 8;

// Copies a rectangle of a locked surface into the same place of Dest, Width pixels a row, honouring the
// surface's pitch.
void CopyRows(const TD3DLockedRect& Locked, uint32_t* Dest, int32_t Width, const TD3DRect& R) {
  const auto* Src = static_cast<const uint8_t*>(Locked.Bits);
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
    std::memcpy(Dest + static_cast<size_t>(Y) * Width + R.Left,
                Src + static_cast<ptrdiff_t>(Y) * Locked.Pitch + static_cast<ptrdiff_t>(R.Left) * 4,
                static_cast<size_t>(R.Right - R.Left) * 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The process's Direct3D object

TOpenedDirect3D OpenDirect3D(TD3DEntryPoints EntryPoints) {
  TOpenedDirect3D R{std::move(EntryPoints), nullptr};
  if (R.EntryPoints.CreateEx) {
    if (D3DFailed(R.EntryPoints.CreateEx(R.Object)) || !R.Object) {
      R.Object.reset();
      R.EntryPoints.CreateEx = nullptr;
    }
  }
  if (!R.Object && R.EntryPoints.Create) R.Object = R.EntryPoints.Create();
  return R;
}

void CreateDirect3D(const TD3DEntryPoints& EntryPoints) {
  ReleaseDirect3D();
  TakeOpened(OpenDirect3D(EntryPoints));
}

void CreateDirect3DAtFirstUse(TD3DEntryPoints EntryPoints) {
  ReleaseDirect3D();
  GEntryPoints = std::move(EntryPoints);
  GCreateAtFirstUse = true;
}

void AdoptDirect3D(std::future<TOpenedDirect3D> Opening) {
  ReleaseDirect3D();
  GPending = std::move(Opening);
}

void ReleaseDirect3D() {
  GCreateAtFirstUse = false;
  // An opening under way is waited for, for its object to go here.
  if (GPending.valid()) {
    try {
      TakeOpened(GPending.get());
    } catch (...) {
      // Never used, so nothing was reported: the object is only let go.
    }
  }
  GObject.reset();
  GEntryPoints = TD3DEntryPoints{};
}

TD3DObject* Direct3D9Object() { return Direct3D(); }

bool Direct3D9ExActive() { return Direct3D() && GEntryPoints.CreateEx; }

// ---------------------------------------------------------------------------------------------
// Construction

TolDirectXCanvas::TolDirectXCanvas(TolWindowHandle AHandle, int32_t AWidth, int32_t AHeight, bool ATransparency,
                                   TolQuality AQuality)
    : TolCanvas(AHandle, AWidth, AHeight, ATransparency, AQuality) {
  TD3DObject* D3D = Direct3D();
  if (!D3D) return;
  const uint32_t Flags = BehaviorFlags();
  FMultisample2 = D3DSucceeded(D3D->CheckDeviceMultiSampleType(0, TD3DDevType::HAL, TD3DFormat::A8R8G8B8, true,
                                                               TD3DMultisample::Samples2, nullptr));
  FMultisample4 = D3DSucceeded(D3D->CheckDeviceMultiSampleType(0, TD3DDevType::HAL, TD3DFormat::A8R8G8B8, true,
                                                               TD3DMultisample::Samples4, nullptr));
  FPresentParameters = BuildPresentParameters(Handle());
  if (GEntryPoints.CreateEx) {
    if (D3DSucceeded(D3D->CreateDeviceEx(0, TD3DDevType::HAL, Handle(), Flags, FPresentParameters, FDevice)) &&
        FDevice) {
      FDeviceEx = true;
    } else {
      FDevice.reset();
      GEntryPoints.CreateEx = nullptr;
      FPresentParameters = BuildPresentParameters(Handle());
      D3D->CreateDevice(0, TD3DDevType::HAL, Handle(), Flags, FPresentParameters, FDevice);
    }
  } else {
    D3D->CreateDevice(0, TD3DDevType::HAL, Handle(), Flags, FPresentParameters, FDevice);
  }
  if (!FDevice) return;
  // Every window canvas reads its frames back: the window shows them from there.
  CreateReadback();
  CreateBuffers();
  RecordStates();
}

TolDirectXCanvas::TolDirectXCanvas(TolBitmap* ABitmap) : TolCanvas(ABitmap) {
  TD3DObject* D3D = Direct3D();
  if (!D3D) return;
  const uint32_t Flags = BehaviorFlags();
  FPresentParameters = BuildPresentParameters(nullptr);
  D3D->CreateDevice(0, TD3DDevType::HAL, nullptr, Flags, FPresentParameters, FDevice);
  if (!FDevice) return;
  CreateReadback();
  CreateBuffers();
  RecordStates();
}

TolDirectXCanvas::~TolDirectXCanvas() = default;

uint32_t TolDirectXCanvas::BehaviorFlags() {
  TD3DCaps Caps;
  uint32_t Flags = D3DCreate::SoftwareVertexProcessing;
  if (D3DSucceeded(GObject->GetDeviceCaps(0, TD3DDevType::HAL, Caps))) {
    FMaxLights = Caps.MaxActiveLights;
    if (Caps.DevCaps & D3DDevCaps::HWTransformAndLight) {
      Flags = D3DCreate::HardwareVertexProcessing;
      if (Caps.DevCaps & D3DDevCaps::PureDevice) Flags |= D3DCreate::PureDevice;
    }
  }
  if (FMaxLights == 0) FMaxLights = DefaultMaxLights;
  return Flags | D3DCreate::Multithreaded | D3DCreate::FpuPreserve;
}

TD3DPresentParameters TolDirectXCanvas::BuildPresentParameters(TolWindowHandle Window) const {
  TD3DPresentParameters P;
  P.BackBufferWidth = static_cast<uint32_t>(Width());
  P.BackBufferHeight = static_cast<uint32_t>(Height());
  P.BackBufferFormat = TD3DFormat::A8R8G8B8;
  P.BackBufferCount = 0;
  P.MultiSampleType = TD3DMultisample::None;
  if (!Bitmap()) {
    if (Quality() == olSuperHighQuality && FMultisample4)
      P.MultiSampleType = TD3DMultisample::Samples4;
    else if ((Quality() == olHighQuality || Quality() == olSuperHighQuality) && FMultisample2)
      P.MultiSampleType = TD3DMultisample::Samples2;
  }
  P.MultiSampleQuality = 0;
  P.SwapEffect = TD3DSwapEffect::Discard;
  P.DeviceWindow = Window;
  P.Windowed = true;
  P.EnableAutoDepthStencil = true;
  P.AutoDepthStencilFormat = TD3DFormat::D24S8;
  P.Flags = 0;
  P.FullScreenRefreshRateInHz = 0;
  P.PresentationInterval = D3DPresentInterval::Immediate;
  return P;
}

bool TolDirectXCanvas::WantsResolve() const {
  return !Bitmap() && (Quality() == olHighQuality || Quality() == olSuperHighQuality) &&
         (FMultisample2 || FMultisample4);
}

// The read-back surface, and what a target of this kind needs besides: a bitmap canvas its own
// render target and depth buffer, a multisampled window canvas a surface to resolve into.
void TolDirectXCanvas::CreateReadback() {
  const uint32_t W = static_cast<uint32_t>(Width()), H = static_cast<uint32_t>(Height());
  if (Bitmap()) {
    FDevice->CreateRenderTarget(W, H, TD3DFormat::A8R8G8B8, TD3DMultisample::None, 0, false, FTargetSurface);
    FDevice->CreateDepthStencilSurface(W, H, TD3DFormat::D24S8, TD3DMultisample::None, 0, true, FDepthSurface);
    FDevice->SetRenderTarget(0, FTargetSurface.get());
    FDevice->SetDepthStencilSurface(FDepthSurface.get());
  }
  // A bitmap's frames are read back straight into its pixels, which outlive the canvas: the bitmap drops
  // its canvas before it lets them go.
  uint32_t* Memory = Bitmap() ? Bitmap()->Pixels() : nullptr;
  FDevice->CreateOffscreenPlainSurface(W, H, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, FReadbackSurface, Memory);
  if (WantsResolve())
    FDevice->CreateRenderTarget(W, H, TD3DFormat::A8R8G8B8, TD3DMultisample::None, 0, false, FResolveSurface);
}

void TolDirectXCanvas::CreateBuffers() {
  FDevice->CreateVertexBuffer(VertexBufferSize, BufferUsage, D3DFvf::XYZ, TD3DPool::Default, FVertexBuffer);
  FDevice->CreateIndexBuffer(IndexBufferSize, BufferUsage, TD3DFormat::Index16, TD3DPool::Default, FIndexBuffer);
  FVertexWritePos = 0;
  FIndexWritePos = 0;
}

void TolDirectXCanvas::RecordStates() {
  // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall): no class derives from TolDirectXCanvas
  for (int S = 0; S < CanvasStateCount3D; ++S) ApplyState(static_cast<TolCanvasState>(S));
}

void TolDirectXCanvas::ReleaseStates() {
  for (int S = 0; S < CanvasStateCount3D; ++S) {
    ReleaseInterface(FStateBlocks[S]);
    StateBlocks[S] = nullptr;
  }
}

bool TolDirectXCanvas::ExPath() const { return FDeviceEx && GEntryPoints.CreateEx; }

// ---------------------------------------------------------------------------------------------
// Buffers, quality, reset

void TolDirectXCanvas::SetQuality(TolQuality Value) {
  TolCanvas::SetQuality(Value);
  ResizeBuffer(Width(), Height());
}

void TolDirectXCanvas::ResizeBuffer(int32_t AWidth, int32_t AHeight) {
  // A bitmap canvas keeps its bitmap's size and has no back buffer: here it only resets its device.
  if (!Bitmap()) TolCanvas::ResizeBuffer(AWidth, AHeight);
  if (!FDevice) return;
  FFrameValid = FFrameKept = false;
  if (ExPath()) {
    ReleaseInterface(FReadbackSurface);
    ReleaseInterface(FResolveSurface);
    FPresentParameters = BuildPresentParameters(Handle());
    FDevice->ResetEx(FPresentParameters);
    ApplyState(olStateCameraProjection);
    ApplyState(olStateScreenProjection);
    CreateReadback();
    return;
  }
  ReleaseInterface(FReadbackSurface);
  ReleaseInterface(FResolveSurface);
  ReleaseInterface(FTargetSurface);
  ReleaseInterface(FDepthSurface);
  const std::vector<TolCachedBitmap> Cache = CachedBitmaps();
  for (const TolCachedBitmap& C : Cache) {
    delete TextureOf(C.Handle);
    RemoveCachedBitmap(C.Bitmap);
  }
  ReleaseInterface(FIndexBuffer);
  ReleaseInterface(FVertexBuffer);
  FVertexWritePos = 0;
  FIndexWritePos = 0;
  ReleaseStates();
  FPresentParameters = BuildPresentParameters(Bitmap() ? nullptr : Handle());
  FDevice->Reset(FPresentParameters);
  CreateReadback();
  CreateBuffers();
  RecordStates();
}

void TolDirectXCanvas::FreeBuffer() {
  FFrameValid = FFrameKept = FScissorOn = false;
  ReleaseStates();
  ReleaseInterface(FReadbackSurface);
  ReleaseInterface(FResolveSurface);
  ReleaseInterface(FTargetSurface);
  ReleaseInterface(FDepthSurface);
  ReleaseInterface(FIndexBuffer);
  ReleaseInterface(FVertexBuffer);
  FVertexWritePos = 0;
  FIndexWritePos = 0;
  ReleaseInterface(FDevice);
  TolCanvas::FreeBuffer();
}

// ---------------------------------------------------------------------------------------------
// The frame

bool TolDirectXCanvas::BeginScene() {
  // The sizes the frame before asked for tell a still text from an animation's (GetFont); the atlases
  // that no text drew from in the frame before may go.
  ++FFrame;
  FAskedBefore.swap(FAsked);
  FAsked.clear();
  FMovedBefore = FMoved;
  FMoved = false;
  FMotionShown = false;
  TrimAtlases();
  // Until this frame is finished the window has nothing to show.
  FFrameValid = false;
  FPartialFrame = false;
  const bool Kept = FFrameKept;
  FFrameKept = false;
  if (!FDevice) return false;
  auto Check = [this] { return ExPath() ? FDevice->CheckDeviceState(Handle()) : FDevice->TestCooperativeLevel(); };
  TD3DResult R = Check();
  if (R == TD3DResult::DeviceLost) return false;
  if (R == TD3DResult::DeviceNotReset) {
    ResizeBuffer(Width(), Height());
    if (D3DFailed(Check())) return false;
  }
  if (D3DFailed(FDevice->BeginScene()) || !FVertexBuffer || !FIndexBuffer) return true;
  // Outside the clip the back buffer keeps the frame before, which the window showed.
  FFrameParts.clear();
  // A clip with nothing inside draws nothing new, under a scissor of one pixel: the frame is the one before.
  TRect Box{0, 0, 1, 1};
  if (Kept && !Bitmap())
    for (const TRect& C : FrameClip()) {
      const TRect R{std::max(C.Left, 0), std::max(C.Top, 0), std::min(C.Right, Width()), std::min(C.Bottom, Height())};
      if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
      Box = FFrameParts.empty() ? R : UnionRect(Box, R);
      FFrameParts.push_back(TD3DRect{R.Left, R.Top, R.Right, R.Bottom});
    }
  if (FFrameParts.empty() && Kept && !Bitmap() && !FrameClip().empty()) FFrameParts.push_back(TD3DRect{0, 0, 1, 1});
  FPartialFrame = !FFrameParts.empty();
  // The frame draws once under the parts' bounding box. Between the parts it draws pixels over the back
  // buffer that no read-back takes: the read-back surface, which the window shows, keeps the frame before
  // there, and a later frame reads back only pixels it drew itself.
  if (FPartialFrame) {
    const TD3DRect Scissor{Box.Left, Box.Top, Box.Right, Box.Bottom};
    FDevice->SetScissorRect(&Scissor);
  } else if (FScissorOn) {
    FDevice->SetScissorRect(nullptr);
  }
  FScissorOn = FPartialFrame;
  SetFrameStates();
  SetState(olStateCameraProjection);
  return true;
}

void TolDirectXCanvas::SetFrameStates() {
  TD3DDevice& D = *FDevice;
  // Whether this frame is of each case, in the order of TFrameCase.
  const bool Holds[] = {true, Transparency(), Lighting(), !Lighting()};
  for (const canvas_states::TFrameSetting& S : FrameSettings)
    if (Holds[size_t(S.When)]) D.SetRenderState(S.State, S.Value);
  if (Lighting()) {
    D.SetRenderState(TD3DRenderState::Ambient, AmbientColor());
    SetLights();
  }
}

void TolDirectXCanvas::SetLights() {
  const std::vector<TolLight*>& List = Lights();
  for (size_t I = 0; I < List.size(); ++I) {
    TolLight* Source = List[I];
    TD3DLight L;
    L.Ambient = ColorToD3DColorValue(0xFF696969);
    L.Diffuse = ColorToD3DColorValue(0xFFFFFFFF);
    L.Specular = ColorToD3DColorValue(0xFFFFFFFF);
    L.Range = 100.0f;
    L.Direction = VectorToD3DVector(Source->GetAbsoluteUp());
    L.Position = VectorToD3DVector(Source->GetAbsolutePosition());
    switch (Source->LightType()) {
      case olLightDirectional:
        L.Type = TD3DLightType::Directional;
        break;
      case olLightPoint:
        L.Type = TD3DLightType::Point;
        L.Attenuation1 = 0.2f;
        break;
      case olLightSpot:
        L.Type = TD3DLightType::Spot;
        L.Theta = 0.5f;
        L.Phi = 1.0f;
        L.Falloff = 1.0f;
        L.Attenuation0 = 1.0f;
        break;
    }
    FDevice->SetLight(static_cast<uint32_t>(I), L);
    FDevice->LightEnable(static_cast<uint32_t>(I), true);
  }
  // A light removed or disabled since an earlier frame must not keep lighting.
  for (uint32_t I = static_cast<uint32_t>(List.size()); I < FMaxLights; ++I) FDevice->LightEnable(I, false);
}

void TolDirectXCanvas::EndScene() {
  if (!FDevice) return;
  // A lost device has nothing worth copying: the target keeps its pixels.
  if (D3DFailed(FDevice->TestCooperativeLevel())) return;
  FDevice->EndScene();
  if (Bitmap()) {
    // A frame read back into the bitmap's pixels is a change of them, which every canvas that textures
    // the bitmap takes up. Last: the change's handler may free the bitmap and with it this canvas.
    if (ReadBack()) Bitmap()->Changed();
    return;
  }
  if (ExPath())
    FDevice->PresentEx(0);
  else
    FDevice->Present();
  // The read-back is the presentation: the window shows the frame from the read-back surface, which
  // outside the parts a partial frame drew still holds the frame before, as the back buffer does.
  std::span<const TD3DRect> Parts;
  if (FPartialFrame) Parts = FFrameParts;
  FFrameValid = ReadBack(Parts);
  FFrameKept = FFrameValid;
  if (FFrameValid && BufferBits()) CopyReadback(BufferBits(), Parts);
}

bool TolDirectXCanvas::ReadBack(std::span<const TD3DRect> Parts) {
  if (!FDevice || !FReadbackSurface) return false;
  const TD3DRect All{0, 0, Width(), Height()};
  if (Parts.empty()) Parts = std::span<const TD3DRect>(&All, 1);
  TD3DSurface* Source = FTargetSurface.get();
  if (!Bitmap()) {
    if (D3DFailed(FDevice->GetBackBuffer(0, 0, TD3DBackBufferType::Mono, Source)) || !Source) return false;
    if (FResolveSurface) {
      for (const TD3DRect& R : Parts)
        if (D3DFailed(FDevice->StretchRect(Source, &R, FResolveSurface.get(), &R, TD3DTextureFilter::Linear)))
          return false;
      Source = FResolveSurface.get();
    }
  }
  if (!Source) return false;
  // The whole frame as the call without a rectangle.
  if (Parts.size() == 1 && Parts.front().Left == 0 && Parts.front().Top == 0 && Parts.front().Right == All.Right &&
      Parts.front().Bottom == All.Bottom)
    return D3DSucceeded(FDevice->GetRenderTargetData(Source, FReadbackSurface.get()));
  for (const TD3DRect& R : Parts)
    if (D3DFailed(FDevice->GetRenderTargetData(Source, FReadbackSurface.get(), &R))) return false;
  return true;
}

void TolDirectXCanvas::CopyReadback(uint32_t* Bits, std::span<const TD3DRect> Parts) {
  TD3DLockedRect Locked;
  if (D3DFailed(FReadbackSurface->LockRect(Locked, 0))) return;
  const TD3DRect All{0, 0, Width(), Height()};
  if (Locked.Bits != Bits)
    for (const TD3DRect& R : Parts.empty() ? std::span<const TD3DRect>(&All, 1) : Parts)
      CopyRows(Locked, Bits, Width(), R);
  FReadbackSurface->UnlockRect();
}

void TolDirectXCanvas::CopyBits(int32_t X, int32_t Y, uint32_t* Bits) {
  (void)X;
  (void)Y;
  if (!Bits || !ReadBack()) return;
  CopyReadback(Bits);
}

bool TolDirectXCanvas::LockFrame(const uint32_t*& Bits, int32_t& Stride) {
  if (!FFrameValid || !FReadbackSurface) return false;
  TD3DLockedRect Locked;
  if (D3DFailed(FReadbackSurface->LockRect(Locked, 0))) return false;
  Bits = static_cast<const uint32_t*>(Locked.Bits);
  Stride = Locked.Pitch / 4;
  return true;
}

void TolDirectXCanvas::UnlockFrame() {
  if (FReadbackSurface) FReadbackSurface->UnlockRect();
}

void TolDirectXCanvas::Clear(TolColor AColor) {
  if (!FDevice) return;
  CountDraw();
  FDevice->Clear(D3DClear::Target | D3DClear::ZBuffer, AColor, 1.0f, 0);
}

// ---------------------------------------------------------------------------------------------
// States and matrices

void TolDirectXCanvas::ApplyState(TolCanvasState State) {
  if (!FDevice || State < 0 || State >= CanvasStateCount3D) return;
  ReleaseInterface(FStateBlocks[State]);
  StateBlocks[State] = nullptr;
  TD3DDevice& D = *FDevice;
  if (D3DFailed(D.BeginStateBlock())) return;
  const TCanvasStateInfo& Info = CanvasStates[State];
  if (Info.Projection != TCanvasProjection::None) {
    const TolMatrix P =
        Info.Projection == TCanvasProjection::Screen ? GetScreenProjectionMatrix() : GetProjectionMatrix();
    D.SetTransform(TD3DTransform::Projection, MatrixToD3DMatrix(P));
    D.SetTransform(TD3DTransform::World, TD3DMatrix{});
    D.SetTransform(TD3DTransform::View, TD3DMatrix{});
  }
  for (size_t I = 0; I < Info.Count; ++I) {
    const TD3DSetting& S = Info.Settings[I];
    switch (S.Kind) {
      case TD3DSetting::Render: D.SetRenderState(TD3DRenderState(S.Type), S.Value); break;
      case TD3DSetting::Stage: D.SetTextureStageState(0, TD3DTextureStageState(S.Type), S.Value); break;
      case TD3DSetting::Sampler: D.SetSamplerState(0, TD3DSamplerState(S.Type), S.Value); break;
    }
  }
  if (D3DSucceeded(D.EndStateBlock(FStateBlocks[State]))) StateBlocks[State] = FStateBlocks[State].get();
}

void TolDirectXCanvas::SetProjection(TolCanvasState State) {
  if (!FDevice || State < 0 || State >= CanvasStateCount3D) return;
  if (FStateBlocks[State]) FStateBlocks[State]->Apply();
  if (State == olStateScreenProjection)
    FDevice->SetTransform(TD3DTransform::View, TD3DMatrix{});
  else if (State == olStateCameraProjection)
    FDevice->SetTransform(TD3DTransform::View, MatrixToD3DMatrix(ViewMatrix()));
}

TolMatrix TolDirectXCanvas::GetProjectionMatrix() { return CameraProjectionMatrix3D(float(Width()), float(Height())); }

TolMatrix TolDirectXCanvas::GetScreenProjectionMatrix() {
  return ScreenProjectionMatrix3D(float(Width()), float(Height()));
}

void TolDirectXCanvas::SetMatrix(const TolMatrix& M) {
  TolCanvas::SetMatrix(M);
  if (FDevice) FDevice->SetTransform(TD3DTransform::World, MatrixToD3DMatrix(M));
}

bool TolDirectXCanvas::InScreenProjection() const {
  return GetState(olStateScreenProjection) && !GetState(olStateCameraProjection);
}

// ---------------------------------------------------------------------------------------------
// Materials and textures

void TolDirectXCanvas::MaterialChanged(TObject* Sender) {
  (void)Sender;
  TolMaterial* M = Material();
  if (!FDevice || !M) return;
  TD3DMaterial DM;
  DM.Diffuse = ColorToD3DColorValue(M->DiffuseColor());
  DM.Ambient = DM.Diffuse;
  DM.Specular = ColorToD3DColorValue(0xFFFFFFFF);
  FDevice->SetMaterial(DM);
  TolBitmap* B = M->FindBitmap();
  UpdateBitmap(B);
  TD3DTexture* T = B ? TextureOf(GetCachedBitmapHandle(B)) : nullptr;
  using TS = TD3DTextureStageState;
  if (T) {
    const TolBitmapRect* R = M->BitmapRect();
    if (M->BitmapTileX() == 1.0f && M->BitmapTileY() == 1.0f && R->IsEmpty()) {
      FDevice->SetTextureStageState(0, TS::TextureTransformFlags, TD3DTextureTransformFlags::Disable);
    } else {
      TD3DMatrix TM;
      TM.M[0][0] = M->BitmapTileX();
      TM.M[1][1] = M->BitmapTileY();
      if (!R->IsEmpty()) {
        const float W = float(B->Width()), H = float(B->Height());
        TM.M[0][0] = (R->Right() - R->Left()) / W;
        TM.M[1][1] = (R->Bottom() - R->Top()) / H;
        TM.M[2][0] = R->Left() / W;
        TM.M[2][1] = R->Top() / H;
      }
      FDevice->SetTextureStageState(0, TS::TextureTransformFlags, TD3DTextureTransformFlags::Count2);
      FDevice->SetTransform(TD3DTransform::Texture0, TM);
    }
    SetState(M->BitmapMode() == olTexReplace ? olStateTexReplace : olStateTexModulate);
    FDevice->SetTexture(0, T);
  } else {
    FDevice->SetTextureStageState(0, TS::TextureTransformFlags, TD3DTextureTransformFlags::Disable);
    SetState(olStateTexDisable);
  }
  SetState(M->ShadeMode() == olFlat ? olStateFlat : olStateGouraud);
  SetState(M->FillMode() == olSolid ? olStateSolid : olStateWireframe);
  SetState(M->Lighting() ? olStateLightingOn : olStateLightingOff);
}

void TolDirectXCanvas::UpdateBitmap(TolBitmap* ABitmap) {
  TolCanvas::UpdateBitmap(ABitmap);
  if (!ABitmap) return;
  if (ABitmap->Width() <= 0 || ABitmap->Height() <= 0) {
    ABitmap->SetNeedUpdate(false);
    return;
  }
  if (!FDevice) return;
  const uint32_t W = static_cast<uint32_t>(ABitmap->Width()), H = static_cast<uint32_t>(ABitmap->Height());
  TD3DTexture* T = TextureOf(GetCachedBitmapHandle(ABitmap));
  if (T) {
    TD3DSurfaceDesc Desc;
    if (D3DFailed(T->GetLevelDesc(0, Desc)) || Desc.Width != W || Desc.Height != H) {
      delete T;
      T = nullptr;
      RemoveCachedBitmap(ABitmap);
    }
  }
  if (!T) {
    std::unique_ptr<TD3DTexture> New;
    if (D3DFailed(FDevice->CreateTexture(W, H, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, New)) ||
        !New)
      return;
    T = New.release();
    AddCachedBitmap(ABitmap, T);
  }
  // Refilled when the pixels changed since this canvas filled it, whatever other canvases did since: only
  // the part that changed when the bitmap knows it, else the whole texture.
  if (!CachedBitmapCurrent(ABitmap) && ABitmap->Pixels()) {
    TRect Changed;
    const uint64_t Filled = CachedBitmapFilled(ABitmap);
    const bool Part = Filled != 0 && ABitmap->ChangedSince(Filled, Changed) &&
                      (Changed.Width() < int32_t(W) || Changed.Height() < int32_t(H));
    const TD3DRect R = Part ? TD3DRect{Changed.Left, Changed.Top, Changed.Right, Changed.Bottom}
                            : TD3DRect{0, 0, int32_t(W), int32_t(H)};
    TD3DLockedRect Locked;
    if (D3DSucceeded(Part ? T->LockRect(0, Locked, 0, &R) : T->LockRect(0, Locked, D3DLock::Discard))) {
      auto* Dest = static_cast<uint8_t*>(Locked.Bits);
      for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        std::memcpy(Dest + static_cast<ptrdiff_t>(Y - R.Top) * Locked.Pitch,
                    ABitmap->Pixels() + static_cast<size_t>(Y) * W + static_cast<size_t>(R.Left),
                    static_cast<size_t>(R.Right - R.Left) * 4);
      T->UnlockRect(0);
    }
  }
  SetCachedBitmapCurrent(ABitmap);
  ABitmap->SetNeedUpdate(false);
}

void TolDirectXCanvas::FreeBitmap(TolBitmap* ABitmap) {
  if (!ABitmap) return;
  delete TextureOf(GetCachedBitmapHandle(ABitmap));
  TolCanvas::FreeBitmap(ABitmap);
}
