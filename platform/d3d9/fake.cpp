/*
 * Implements a recording fake of the runtime for tests. TD3DFake owns one TD3DFakeRecord and
 * shares it through shared_ptr with the entry-point closures, every object they create and every
 * device those objects make, so the record stays alive as long as any of them does. Each of these
 * appends call text to Calls and looks up injected failures in Cues.Failing, and each device stays
 * listed in Devices while it lives. The Do overrides work on plain pixel vectors, and every draw
 * is stored in Draws with copies of its vertex and index bytes.
 */
#include "platform/d3d9/fake.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr TD3DResult Ok = TD3DResult::Ok;
constexpr TD3DResult Invalid = TD3DResult::InvalidCall;

// A failure is injected only when the call name matches an entry of the Failing set exactly;
// prefixes do not count.
bool Fails(const TD3DFakeRecord& R, const char* Call) { return R.Cues.Failing.count(Call) != 0; }

bool Supports(const TD3DFakeCues& C, TD3DMultisample S) {
  return S == TD3DMultisample::None || (S == TD3DMultisample::Samples2 && C.Samples2) ||
         (S == TD3DMultisample::Samples4 && C.Samples4);
}

// Keeps what the caller uploaded, for tests to look at.
class TFakeTexture : public TD3DTextureBase {
 public:
  using TD3DTextureBase::TD3DTextureBase;
  const std::vector<uint32_t>& Uploaded() const { return FUploaded; }

 protected:
  // Fetch restores the last uploaded pixels and Upload stores the current ones, so FUploaded holds
  // what TexturePixels reports.
  void Fetch() override { FPixels = FUploaded; }
  void Upload(const TD3DRect&) override { FUploaded = FPixels; }

 private:
  std::vector<uint32_t> FUploaded;
};

void Fill(TD3DSurfaceBase& S) { S.Pixels().assign(size_t(S.Desc().Width) * S.Desc().Height, 0); }

}  // namespace

class TD3DFakeObject : public TD3DObjectBase {
 public:
  TD3DFakeObject(std::shared_ptr<TD3DFakeRecord> ARecord, bool Ex) : TD3DObjectBase(Ex), FRecord(std::move(ARecord)) {}

 protected:
  bool Tracing() const override { return true; }
  void Trace(const std::string& Call) override { FRecord->Calls.push_back(Call); }
  TD3DResult Injected(const char* Call) override { return Fails(*FRecord, Call) ? Invalid : Ok; }

  // Capabilities come from the cues: the device-capability bits from HardwareTnL and PureDevice,
  // and the texture size from MaxTextureSize. The rest are fixed, with one texture stage.
  TD3DCaps Caps() const override {
    const TD3DFakeCues& Q = FRecord->Cues;
    TD3DCaps C;
    C.DevCaps = (Q.HardwareTnL ? D3DDevCaps::HWTransformAndLight : 0) | (Q.PureDevice ? D3DDevCaps::PureDevice : 0);
    C.MaxActiveLights = D3DMaxLights;
    C.MaxTextureWidth = C.MaxTextureHeight = Q.MaxTextureSize;
    C.MaxTextureBlendStages = C.MaxSimultaneousTextures = 1;
    C.MaxPrimitiveCount = 0xFFFFF;
    C.MaxVertexIndex = 0xFFFF;
    return C;
  }

  bool SupportsSamples(TD3DMultisample S) const override { return Supports(FRecord->Cues, S); }

  // When the swap chain fails, its result is returned and Device is left as it was. The new device
  // is destroyed, which removes it from Devices again.
  TD3DResult NewDevice(bool Ex, uint32_t BehaviorFlags, const TD3DPresentParameters& Params,
                       std::unique_ptr<TD3DDevice>& Device) override {
    auto D = std::make_unique<TD3DFakeDevice>(FRecord, Ex, Params, BehaviorFlags);
    if (auto R = D->CreateSwapChain(); R != Ok) return R;
    Device = std::move(D);
    return Ok;
  }

 private:
  std::shared_ptr<TD3DFakeRecord> FRecord;
};

std::vector<TD3DFakeVertex> TD3DFakeDraw::Vertices() const {
  constexpr uint32_t Full = D3DFvf::XYZ | D3DFvf::Normal | D3DFvf::Diffuse | D3DFvf::Tex1;
  std::vector<TD3DFakeVertex> V;
  // Only the full 36-byte layout is decoded; VertexData then holds exactly NumVertices * 36 bytes,
  // the size V was resized to.
  if (FVF != Full || Stride != sizeof(TD3DFakeVertex)) return V;
  V.resize(NumVertices);
  std::memcpy(V.data(), VertexData.data(), VertexData.size());
  return V;
}

TD3DFake::TD3DFake() : FRecord(std::make_shared<TD3DFakeRecord>()) {}

TD3DEntryPoints TD3DFake::EntryPoints() const {
  TD3DEntryPoints E;
  auto Record = FRecord;
  // Each closure holds its own copy of the shared record. The call is logged before the failure
  // check, so a failed creation still appears in Calls.
  E.Create = [Record]() -> std::unique_ptr<TD3DObject> {
    Record->Calls.push_back("CreateD3DObject()");
    if (Fails(*Record, "CreateD3DObject")) return nullptr;
    return std::make_unique<TD3DFakeObject>(Record, false);
  };
  if (FRecord->Cues.OfferEx) {
    E.CreateEx = [Record](std::unique_ptr<TD3DObject>& Object) {
      Record->Calls.push_back("CreateD3DObjectEx()");
      // Object is emptied before the check, so on an injected failure the caller gets NotAvailable
      // and no object.
      Object.reset();
      if (Fails(*Record, "CreateD3DObjectEx")) return TD3DResult::NotAvailable;
      Object = std::make_unique<TD3DFakeObject>(Record, true);
      return Ok;
    };
  }
  return E;
}

std::vector<std::string> TD3DFake::CallsOf(const std::string& Prefix) const {
  std::vector<std::string> R;
  for (const std::string& C : FRecord->Calls)
    if (C.compare(0, Prefix.size(), Prefix) == 0) R.push_back(C);
  return R;
}

TD3DFakeDevice::TD3DFakeDevice(std::shared_ptr<TD3DFakeRecord> ARecord, bool Ex, const TD3DPresentParameters& Params,
                               uint32_t ABehaviorFlags)
    : TD3DDeviceBase(Ex, Params), FRecord(std::move(ARecord)), FBehaviorFlags(ABehaviorFlags) {
  // Together with the erase in the destructor, this keeps Devices to the live devices in creation
  // order.
  FRecord->Devices.push_back(this);
}

TD3DFakeDevice::~TD3DFakeDevice() { std::erase(FRecord->Devices, this); }

const std::vector<uint32_t>& TD3DFakeDevice::TexturePixels(TD3DTexture* Texture) {
  // The reference dynamic_cast throws std::bad_cast for a texture not made by this fake.
  return dynamic_cast<TFakeTexture&>(*Texture).Uploaded();
}

TD3DResult TD3DFakeDevice::Injected(const char* Call) {
  std::string_view C(Call);
  // While the cue says DeviceLost, Reset and ResetEx fail with DeviceLost even when they are not
  // in Failing.
  if ((C == "Reset" || C == "ResetEx") && FRecord->Cues.CooperativeLevel == TD3DResult::DeviceLost)
    return TD3DResult::DeviceLost;
  return Fails(*FRecord, Call) ? Invalid : Ok;
}

TD3DResult TD3DFakeDevice::CooperativeLevel() {
  if (NeedsReset()) return TD3DResult::DeviceNotReset;
  return FRecord->Cues.CooperativeLevel;
}

void TD3DFakeDevice::ResetDone() {
  // A successful reset clears the loss cue and zeroes the back buffer.
  FRecord->Cues.CooperativeLevel = Ok;
  Fill(*BackBufferSurface());
}

bool TD3DFakeDevice::SupportsSamples(TD3DMultisample S) const { return Supports(FRecord->Cues, S); }

TD3DResult TD3DFakeDevice::NewSurface(TD3DSurfaceKind Kind, const TD3DSurfaceDesc& Desc, bool CountsForReset,
                                      std::unique_ptr<TD3DSurfaceBase>& Surface) {
  Surface = std::make_unique<TD3DSurfaceBase>(Link(), Kind, Desc, CountsForReset);
  // Render targets get zeroed pixels at once, so they can be cleared and read back; other kinds
  // keep whatever the base constructor gives them.
  if (Kind == TD3DSurfaceKind::RenderTarget) Fill(*Surface);
  return Ok;
}

TD3DResult TD3DFakeDevice::NewTexture(const TD3DSurfaceDesc& Desc, std::unique_ptr<TD3DTextureBase>& Texture) {
  Texture = std::make_unique<TFakeTexture>(Link(), Desc);
  return Ok;
}

TD3DResult TD3DFakeDevice::NewVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF,
                                           std::unique_ptr<TD3DVertexBufferBase>& Buffer) {
  Buffer = std::make_unique<TD3DVertexBufferBase>(Link(), Length, Usage, FVF);
  return Ok;
}

TD3DResult TD3DFakeDevice::NewIndexBuffer(uint32_t Length, uint32_t Usage,
                                          std::unique_ptr<TD3DIndexBufferBase>& Buffer) {
  Buffer = std::make_unique<TD3DIndexBufferBase>(Link(), Length, Usage);
  return Ok;
}

// The depth and stencil arguments are ignored; only the Target flag changes pixels.
TD3DResult TD3DFakeDevice::DoClear(uint32_t Flags, TD3DColor Color, float, uint32_t) {
  if (!(Flags & D3DClear::Target)) return Ok;
  std::vector<uint32_t>& P = RenderTarget()->Pixels();
  const int32_t W = int32_t(RenderTarget()->Desc().Width), H = int32_t(RenderTarget()->Desc().Height);
  const TD3DRect All{0, 0, W, H};
  const TD3DRect& R = ScissorRect() ? *ScissorRect() : All;
  // When the pixel count differs from Width * Height, the whole vector takes the colour and the
  // scissor plays no part.
  if (P.size() != size_t(W) * size_t(H)) {
    P.assign(P.size(), Color);
    return Ok;
  }
  // The rectangle is clamped to the surface: with W 4, H 2 and scissor {1,0,3,5}, X runs over 1..2
  // and Y over 0..1, four pixels in all.
  for (int32_t Y = std::max(R.Top, 0); Y < std::min(R.Bottom, H); ++Y)
    for (int32_t X = std::max(R.Left, 0); X < std::min(R.Right, W); ++X) P[size_t(Y) * size_t(W) + size_t(X)] = Color;
  return Ok;
}

TD3DResult TD3DFakeDevice::DoDraw(const TD3DDrawCall& Call) {
  TD3DFakeDraw D{Call.Type,
                 Call.BaseVertexIndex,
                 Call.MinVertexIndex,
                 Call.NumVertices,
                 Call.StartIndex,
                 Call.PrimitiveCount,
                 FVF(),
                 StreamStride(),
                 0,
                 {},
                 {},
                 State(),
                 Texture(),
                 RenderTarget()};
  // Byte offset of the first vertex used: StreamOffset 0, base 2, min 1 and stride 36 give 108.
  D.VertexOffset = StreamOffset() + uint32_t(Call.BaseVertexIndex + int32_t(Call.MinVertexIndex)) * StreamStride();
  const uint8_t* V = StreamSource()->Memory() + D.VertexOffset;
  D.VertexData.assign(V, V + size_t(Call.NumVertices) * StreamStride());
  D.Indices.resize(Call.IndexCount);
  // Indices are 16-bit, so StartIndex and IndexCount are doubled to get byte counts.
  std::memcpy(D.Indices.data(), Indices()->Memory() + size_t(Call.StartIndex) * 2, size_t(Call.IndexCount) * 2);
  FRecord->Draws.push_back(std::move(D));
  return Ok;
}

TD3DResult TD3DFakeDevice::DoGetRenderTargetData(TD3DSurfaceBase& Source, TD3DSurfaceBase& Dest, const TD3DRect& Rect) {
  const size_t W = Source.Desc().Width;
  // Copies row by row inside Rect; source and destination rows are both addressed with the source
  // width.
  for (int32_t Y = Rect.Top; Y < Rect.Bottom; ++Y) {
    const uint32_t* Row = Source.Pixels().data() + size_t(Y) * W;
    std::copy(Row + Rect.Left, Row + Rect.Right, Dest.Bits() + size_t(Y) * W + size_t(Rect.Left));
  }
  return Ok;
}

TD3DResult TD3DFakeDevice::DoStretchRect(TD3DSurfaceBase& Source, const TD3DRect& SR, TD3DSurfaceBase& Dest,
                                         const TD3DRect& DR, TD3DTextureFilter) {
  uint32_t SW = Source.Desc().Width, DW = Dest.Desc().Width;
  int32_t W = DR.Right - DR.Left, H = DR.Bottom - DR.Top;
  for (int32_t Y = 0; Y < H; ++Y) {
    for (int32_t X = 0; X < W; ++X) {
      // Nearest-neighbour mapping, with the filter argument unused: a 4-pixel source row mapped
      // onto 2 destination pixels samples source X 0 and 2.
      int32_t SX = SR.Left + X * (SR.Right - SR.Left) / W, SY = SR.Top + Y * (SR.Bottom - SR.Top) / H;
      Dest.Pixels()[size_t(DR.Top + Y) * DW + size_t(DR.Left + X)] = Source.Pixels()[size_t(SY) * SW + size_t(SX)];
    }
  }
  return Ok;
}
