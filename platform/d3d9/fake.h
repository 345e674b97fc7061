// A runtime that draws nothing and records everything, for tests of the code above the device
// layer. It checks arguments, locks, scenes and the reset rule exactly as the OpenGL back end does,
// answers device loss and failures on cue, clears render targets to their colour (so read-back has
// something to copy) and keeps every draw with the vertices, indices and state it was made with.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/device_base.h"

struct TD3DFakeCues {
  bool OfferEx = true;  // the runtime has the extended entry point
  bool HardwareTnL = true;
  bool PureDevice = true;
  bool Samples2 = true, Samples4 = true;
  uint32_t MaxTextureSize = 4096;
  // What TestCooperativeLevel and CheckDeviceState answer: Ok, DeviceLost or DeviceNotReset. A reset
  // while DeviceLost fails with DeviceLost; a reset that succeeds makes it Ok again.
  TD3DResult CooperativeLevel = TD3DResult::Ok;
  // Calls named here fail with InvalidCall before doing anything: "CreateD3DObject" (no object then),
  // "CreateD3DObjectEx", "CreateDevice", "CreateDeviceEx", "Reset", "CreateTexture", "LockRect",
  // "Lock", ...: any name the trace shows.
  std::set<std::string> Failing;
};

// The vertex layout XYZ | Normal | Diffuse | Tex1, 36 bytes.
struct TD3DFakeVertex {
  float X, Y, Z, NX, NY, NZ;
  TD3DColor Color;
  float U, V;
};

struct TD3DFakeDraw {
  TD3DPrimitiveType Type;
  int32_t BaseVertexIndex;
  uint32_t MinVertexIndex, NumVertices, StartIndex, PrimitiveCount;
  uint32_t FVF, Stride;
  uint32_t VertexOffset;            // byte offset of vertex BaseVertexIndex + MinVertexIndex in the buffer
  std::vector<uint8_t> VertexData;  // NumVertices vertices from there
  std::vector<uint16_t> Indices;    // as read from StartIndex
  TD3DDeviceState State;
  TD3DTexture* Texture;
  TD3DSurface* RenderTarget;
  // VertexData in the 36-byte layout; empty for another format.
  std::vector<TD3DFakeVertex> Vertices() const;
};

class TD3DFakeDevice;

// What a fake runtime shares with everything it made.
struct TD3DFakeRecord {
  TD3DFakeCues Cues;
  std::vector<std::string> Calls;  // every call in order, as "Name(arguments)"
  std::vector<TD3DFakeDraw> Draws;
  std::vector<TD3DFakeDevice*> Devices;  // the live devices, oldest first
};

class TD3DFake {
 public:
  TD3DFake();
  // Entry points bound to this runtime; CreateEx is empty unless Cues.OfferEx.
  TD3DEntryPoints EntryPoints() const;
  TD3DFakeRecord* operator->() const { return FRecord.get(); }
  // The calls whose text starts with Prefix.
  std::vector<std::string> CallsOf(const std::string& Prefix) const;

 private:
  std::shared_ptr<TD3DFakeRecord> FRecord;
};

class TD3DFakeDevice : public TD3DDeviceBase {
 public:
  TD3DFakeDevice(std::shared_ptr<TD3DFakeRecord> ARecord, bool Ex, const TD3DPresentParameters& Params,
                 uint32_t ABehaviorFlags);
  ~TD3DFakeDevice() override;
  uint32_t BehaviorFlags() const { return FBehaviorFlags; }
  // The pixels a texture received through its last UnlockRect.
  static const std::vector<uint32_t>& TexturePixels(TD3DTexture* Texture);

 protected:
  bool Tracing() const override { return true; }
  void Trace(const std::string& Call) override { FRecord->Calls.push_back(Call); }
  TD3DResult Injected(const char* Call) override;
  TD3DResult CooperativeLevel() override;
  void ResetDone() override;
  bool SupportsSamples(TD3DMultisample Samples) const override;
  uint32_t MaxTextureSize() const override { return FRecord->Cues.MaxTextureSize; }
  TD3DResult NewSurface(TD3DSurfaceKind Kind, const TD3DSurfaceDesc& Desc, bool CountsForReset,
                        std::unique_ptr<TD3DSurfaceBase>& Surface) override;
  TD3DResult NewTexture(const TD3DSurfaceDesc& Desc, std::unique_ptr<TD3DTextureBase>& Texture) override;
  TD3DResult NewVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF,
                             std::unique_ptr<TD3DVertexBufferBase>& Buffer) override;
  TD3DResult NewIndexBuffer(uint32_t Length, uint32_t Usage, std::unique_ptr<TD3DIndexBufferBase>& Buffer) override;
  TD3DResult DoClear(uint32_t Flags, TD3DColor Color, float Z, uint32_t Stencil) override;
  TD3DResult DoDraw(const TD3DDrawCall& Call) override;
  TD3DResult DoGetRenderTargetData(TD3DSurfaceBase& Source, TD3DSurfaceBase& Dest, const TD3DRect& Rect) override;
  TD3DResult DoStretchRect(TD3DSurfaceBase& Source, const TD3DRect& SourceRect, TD3DSurfaceBase& Dest,
                           const TD3DRect& DestRect, TD3DTextureFilter Filter) override;

 private:
  friend class TD3DFakeObject;
  std::shared_ptr<TD3DFakeRecord> FRecord;
  uint32_t FBehaviorFlags;
};
