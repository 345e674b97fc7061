// A small scene rig over a device: an offscreen target with depth, streaming buffers, pixel-space
// geometry and read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"

constexpr uint32_t VertexFVF = D3DFvf::XYZ | D3DFvf::Normal | D3DFvf::Diffuse | D3DFvf::Tex1;

struct TVertex {
  float X = 0, Y = 0, Z = 0;
  float NX = 0, NY = 0, NZ = -1;
  TD3DColor Color = 0xFFFFFFFF;
  float U = 0, V = 0;
};
static_assert(sizeof(TVertex) == 36);

inline uint8_t Alpha(uint32_t P) { return uint8_t(P >> 24); }

// Maps target pixels (x right, y down, depth z) to clip space; a point (x, y) lands on the centre of
// pixel (x, y).
inline TD3DMatrix PixelProjection(uint32_t W, uint32_t H) {
  TD3DMatrix M;
  M.M[0][0] = 2.0f / float(W);
  M.M[1][1] = -2.0f / float(H);
  M.M[3][0] = -1;
  M.M[3][1] = 1;
  return M;
}

// An axis-aligned quad from (X0, Y0) to (X1, Y1) at depth Z, drawn clockwise as the target shows it.
inline std::vector<TVertex> Quad(float X0, float Y0, float X1, float Y1, float Z, TD3DColor Color) {
  return {{X0, Y0, Z, 0, 0, -1, Color, 0, 0},
          {X1, Y0, Z, 0, 0, -1, Color, 1, 0},
          {X1, Y1, Z, 0, 0, -1, Color, 1, 1},
          {X0, Y1, Z, 0, 0, -1, Color, 0, 1}};
}
inline const std::vector<uint16_t> QuadIndices = {0, 1, 2, 0, 2, 3};

class TRig {
 public:
  // A bitmap-style set-up: a device whose own targets are W x H colour and D24S8 depth.
  TRig(TD3DObject& Object, uint32_t AW, uint32_t AH, bool Ex = false) : W(AW), H(AH) {
    TD3DPresentParameters P;
    P.BackBufferWidth = W;
    P.BackBufferHeight = H;
    P.BackBufferFormat = TD3DFormat::A8R8G8B8;
    P.EnableAutoDepthStencil = true;
    P.AutoDepthStencilFormat = TD3DFormat::D24S8;
    P.PresentationInterval = D3DPresentInterval::Immediate;
    uint32_t Flags = D3DCreate::HardwareVertexProcessing | D3DCreate::FpuPreserve;
    TD3DResult Result = Ex ? Object.CreateDeviceEx(0, TD3DDevType::HAL, nullptr, Flags, P, Device)
                           : Object.CreateDevice(0, TD3DDevType::HAL, nullptr, Flags, P, Device);
    EXPECT_EQ(Result, TD3DResult::Ok);
    if (!Device) return;
    EXPECT_EQ(Device->CreateRenderTarget(W, H, TD3DFormat::A8R8G8B8, TD3DMultisample::None, 0, false, Target),
              TD3DResult::Ok);
    EXPECT_EQ(Device->CreateDepthStencilSurface(W, H, TD3DFormat::D24S8, TD3DMultisample::None, 0, true, Depth),
              TD3DResult::Ok);
    EXPECT_EQ(Device->CreateOffscreenPlainSurface(W, H, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, Readback),
              TD3DResult::Ok);
    EXPECT_EQ(Device->CreateVertexBuffer(36 * 1024, D3DUsage::Dynamic | D3DUsage::WriteOnly, D3DFvf::XYZ,
                                         TD3DPool::Default, Vertices),
              TD3DResult::Ok);
    EXPECT_EQ(Device->CreateIndexBuffer(2 * 2048, D3DUsage::Dynamic | D3DUsage::WriteOnly, TD3DFormat::Index16,
                                        TD3DPool::Default, Indices),
              TD3DResult::Ok);
    Device->SetRenderTarget(0, Target.get());
    Device->SetDepthStencilSurface(Depth.get());
  }

  // Opens a frame with lighting off, the pixel projection and a transparent, cleared target.
  void Begin(TD3DColor Clear = 0) {
    ASSERT_EQ(Device->BeginScene(), TD3DResult::Ok);
    Device->SetRenderState(TD3DRenderState::Lighting, false);
    Device->SetTransform(TD3DTransform::Projection, PixelProjection(W, H));
    Device->Clear(D3DClear::Target | D3DClear::ZBuffer | D3DClear::Stencil, Clear, 1, 0);
  }
  void End() { ASSERT_EQ(Device->EndScene(), TD3DResult::Ok); }

  // Appends to the rings (wrapping with Discard) and draws from where it appended.
  TD3DResult Draw(const std::vector<TVertex>& V, const std::vector<uint16_t>& I,
                  TD3DPrimitiveType Type = TD3DPrimitiveType::TriangleList) {
    uint32_t VBytes = uint32_t(V.size() * sizeof(TVertex)), IBytes = uint32_t(I.size() * 2);
    uint32_t VFlags = D3DLock::NoOverwrite, IFlags = D3DLock::NoOverwrite;
    if (VertexPos + VBytes > 36 * 1024) VertexPos = 0, VFlags = D3DLock::Discard;
    if (IndexPos + IBytes > 2 * 2048) IndexPos = 0, IFlags = D3DLock::Discard;
    void* P = nullptr;
    if (auto Rs = Vertices->Lock(VertexPos, VBytes, P, VFlags); Rs != TD3DResult::Ok) return Rs;
    std::memcpy(P, V.data(), VBytes);
    Vertices->Unlock();
    if (auto Rs = Indices->Lock(IndexPos, IBytes, P, IFlags); Rs != TD3DResult::Ok) return Rs;
    std::memcpy(P, I.data(), IBytes);
    Indices->Unlock();
    Device->SetFVF(VertexFVF);
    Device->SetStreamSource(0, Vertices.get(), 0, sizeof(TVertex));
    Device->SetIndices(Indices.get());
    uint32_t PerPrimitive = Type == TD3DPrimitiveType::LineList ? 2 : 3;
    TD3DResult Result = Device->DrawIndexedPrimitive(Type, int32_t(VertexPos / sizeof(TVertex)), 0, uint32_t(V.size()),
                                                     IndexPos / 2, uint32_t(I.size()) / PerPrimitive);
    VertexPos += VBytes;
    IndexPos += IBytes;
    return Result;
  }

  TD3DResult DrawQuad(float X0, float Y0, float X1, float Y1, float Z, TD3DColor Color) {
    return Draw(Quad(X0, Y0, X1, Y1, Z, Color), QuadIndices);
  }

  // The target's pixels, rows from the top.
  std::vector<uint32_t> Read(TD3DSurface* Source = nullptr) {
    std::vector<uint32_t> Pixels;
    EXPECT_EQ(Device->GetRenderTargetData(Source ? Source : Target.get(), Readback.get()), TD3DResult::Ok);
    TD3DLockedRect L;
    if (Readback->LockRect(L, 0) != TD3DResult::Ok) return Pixels;
    Pixels.resize(size_t(W) * H);
    for (uint32_t Y = 0; Y < H; ++Y)
      std::memcpy(Pixels.data() + size_t(Y) * W, static_cast<uint8_t*>(L.Bits) + size_t(Y) * size_t(L.Pitch), W * 4);
    Readback->UnlockRect();
    return Pixels;
  }

  uint32_t W, H;
  std::unique_ptr<TD3DDevice> Device;
  std::unique_ptr<TD3DSurface> Target, Depth, Readback;
  std::unique_ptr<TD3DVertexBuffer> Vertices;
  std::unique_ptr<TD3DIndexBuffer> Indices;
  uint32_t VertexPos = 0, IndexPos = 0;
};

// Close channel by channel (bytes B, G, R, A).
inline ::testing::AssertionResult PixelNear(uint32_t Actual, uint32_t Expected, int Tolerance = 2) {
  for (int Shift = 0; Shift < 32; Shift += 8) {
    int D = int((Actual >> Shift) & 0xFF) - int((Expected >> Shift) & 0xFF);
    if (D > Tolerance || D < -Tolerance) {
      char Buf[64];
      std::snprintf(Buf, sizeof Buf, "pixel %08X, expected %08X", Actual, Expected);
      return ::testing::AssertionFailure() << Buf;
    }
  }
  return ::testing::AssertionSuccess();
}
