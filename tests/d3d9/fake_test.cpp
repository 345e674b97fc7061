// The recording fake: its cues for the canvas's state machine, and the checks it shares with the
// OpenGL back end (which therefore hold for both).
#include "platform/d3d9/fake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "d3d9_test_util.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using RS = TD3DRenderState;
// Short names for the two results the tests compare against most often.
constexpr TD3DResult Ok = TD3DResult::Ok;
constexpr TD3DResult Invalid = TD3DResult::InvalidCall;

// Builds present parameters for a W x H back buffer, 8 x 8 by default, with an automatic D24S8
// depth buffer; other fields keep their defaults, so device creation and reset can fill them in.
// Reset calls reuse the same struct, which is how a changed width reaches the new back buffer.
TD3DPresentParameters Params(uint32_t W = 8, uint32_t H = 8) {
  TD3DPresentParameters P;
  P.BackBufferWidth = W;
  P.BackBufferHeight = H;
  P.EnableAutoDepthStencil = true;
  P.AutoDepthStencilFormat = TD3DFormat::D24S8;
  return P;
}

// These flags ask for a pure device, so they succeed only while the fake's PureDevice cue allows
// one; AdapterAnswersFromItsCues turns that cue off and expects creation with these flags to fail.
constexpr uint32_t Flags = D3DCreate::HardwareVertexProcessing | D3DCreate::PureDevice;

// How a module binds the runtime: the extended object when offered and made, else the plain one.
std::unique_ptr<TD3DObject> Bind(TD3DEntryPoints& E) {
  std::unique_ptr<TD3DObject> O;
  // A failed extended creation clears E.CreateEx, so a caller that later checks the entry points
  // sees a plain runtime; a missing or failed extended object leaves O null and falls through to
  // the plain Create.
  if (E.CreateEx && E.CreateEx(O) != Ok) E.CreateEx = nullptr;
  return O ? std::move(O) : E.Create();
}

TEST(Fake, ExtendedObjectWhenOfferedAndMade) {
  struct TCase {
    bool Offer;
    const char* Failing;
    bool Object, Extended;
    std::vector<std::string> Calls;
  };
  // Each row gives the cues, whether an object results, whether the extended switch survives, and
  // the exact call log. In the third row the extended call fails, so both calls are logged and the
  // switch is off; in the last row the plain call fails with nothing offered, so no object
  // results.
  const TCase Cases[] = {
      {true, "", true, true, {"CreateD3DObjectEx()"}},
      {false, "", true, false, {"CreateD3DObject()"}},
      {true, "CreateD3DObjectEx", true, false, {"CreateD3DObjectEx()", "CreateD3DObject()"}},
      {false, "CreateD3DObject", false, false, {"CreateD3DObject()"}},
  };
  for (const TCase& C : Cases) {
    TD3DFake Fake;
    Fake->Cues.OfferEx = C.Offer;
    Fake->Cues.Failing = {C.Failing};
    TD3DEntryPoints E = Fake.EntryPoints();
    auto O = Bind(E);
    EXPECT_EQ(O != nullptr, C.Object) << C.Failing;
    EXPECT_EQ(bool(E.CreateEx), C.Extended) << "the extended switch only goes off";
    EXPECT_EQ(Fake->Calls, C.Calls);
    if (!O) continue;
    TD3DPresentParameters P = Params();
    std::unique_ptr<TD3DDevice> D;
    // Only an object made by the extended entry point accepts CreateDeviceEx; a plain object
    // answers InvalidCall, which ties this check to the Extended column.
    EXPECT_EQ(O->CreateDeviceEx(0, TD3DDevType::HAL, nullptr, Flags, P, D), C.Extended ? Ok : Invalid);
  }
}

TEST(Fake, FailingExtendedDeviceLeavesThePlainDevice) {
  TD3DFake Fake;
  // Only CreateDeviceEx is made to fail, so the same extended object must still hand out a plain
  // device afterwards.
  Fake->Cues.Failing = {"CreateDeviceEx"};
  std::unique_ptr<TD3DObject> O;
  ASSERT_EQ(Fake.EntryPoints().CreateEx(O), Ok);
  TD3DPresentParameters P = Params();
  std::unique_ptr<TD3DDevice> D;
  EXPECT_EQ(O->CreateDeviceEx(0, TD3DDevType::HAL, nullptr, Flags, P, D), Invalid);
  EXPECT_FALSE(D);
  ASSERT_EQ(O->CreateDevice(0, TD3DDevType::HAL, nullptr, Flags, P, D), Ok);
  // A successful creation writes back into P, filling the back-buffer count that Params left
  // unset.
  EXPECT_EQ(P.BackBufferCount, 1u) << "completed";
  EXPECT_EQ(D->CheckDeviceState(nullptr), Invalid) << "a plain device has no extended calls";
  EXPECT_EQ(D->ResetEx(P), Invalid);
}

TEST(Fake, AdapterAnswersFromItsCues) {
  TD3DFake Fake;
  // With both cues off, caps report hardware transform and lighting without the pure-device bit,
  // and 4-sample multisampling is unavailable while 2 samples still are.
  Fake->Cues.PureDevice = false;
  Fake->Cues.Samples4 = false;
  auto O = Fake.EntryPoints().Create();
  TD3DCaps Caps;
  ASSERT_EQ(O->GetDeviceCaps(0, TD3DDevType::HAL, Caps), Ok);
  EXPECT_EQ(Caps.DevCaps, D3DDevCaps::HWTransformAndLight);
  EXPECT_EQ(Caps.MaxActiveLights, 8u);
  auto Check = [&](TD3DMultisample S) {
    return O->CheckDeviceMultiSampleType(0, TD3DDevType::HAL, TD3DFormat::A8R8G8B8, true, S, nullptr);
  };
  EXPECT_EQ(Check(TD3DMultisample::Samples2), Ok);
  EXPECT_EQ(Check(TD3DMultisample::Samples4), TD3DResult::NotAvailable);
  TD3DPresentParameters P = Params();
  std::unique_ptr<TD3DDevice> D;
  EXPECT_EQ(O->CreateDevice(0, TD3DDevType::HAL, nullptr, Flags, P, D), Invalid) << "no pure device";
  P.MultiSampleType = TD3DMultisample::Samples4;
  // Dropping the pure-device flag isolates the multisample check: 4 samples is refused at creation
  // as well as by CheckDeviceMultiSampleType.
  EXPECT_EQ(O->CreateDevice(0, TD3DDevType::HAL, nullptr, D3DCreate::HardwareVertexProcessing, P, D), Invalid);
  P.MultiSampleType = TD3DMultisample::Samples2;
  EXPECT_EQ(O->CreateDevice(0, TD3DDevType::HAL, nullptr, D3DCreate::HardwareVertexProcessing, P, D), Ok);
}

// Lost: skip frames. Not reset: reset, then usable again.
TEST(Fake, LostThenNotResetThenUsable) {
  // Runs the same lost and reset sequence through a plain and an extended device; Check and Reset
  // pick the call that matches the device kind.
  for (bool Ex : {false, true}) {
    TD3DFake Fake;
    TD3DEntryPoints E = Fake.EntryPoints();
    auto O = Bind(E);
    TD3DPresentParameters P = Params();
    std::unique_ptr<TD3DDevice> D;
    ASSERT_EQ(Ex ? O->CreateDeviceEx(0, TD3DDevType::HAL, nullptr, Flags, P, D)
                 : O->CreateDevice(0, TD3DDevType::HAL, nullptr, Flags, P, D),
              Ok);
    auto Check = [&] { return Ex ? D->CheckDeviceState(nullptr) : D->TestCooperativeLevel(); };
    auto Reset = [&] { return Ex ? D->ResetEx(P) : D->Reset(P); };

    // While the cue reports the device as lost, checking, resetting and presenting all return
    // DeviceLost, so a caller can only skip frames.
    Fake->Cues.CooperativeLevel = TD3DResult::DeviceLost;
    EXPECT_EQ(Check(), TD3DResult::DeviceLost);
    EXPECT_EQ(Reset(), TD3DResult::DeviceLost);
    EXPECT_EQ(Ex ? D->PresentEx(0) : D->Present(), TD3DResult::DeviceLost);

    // Once the cue says not reset, a reset succeeds, sets the cue back to Ok, and rebuilds the
    // back buffer at the new width of 5.
    Fake->Cues.CooperativeLevel = TD3DResult::DeviceNotReset;
    EXPECT_EQ(Check(), TD3DResult::DeviceNotReset);
    P.BackBufferWidth = 5;
    ASSERT_EQ(Reset(), Ok);
    EXPECT_EQ(Check(), Ok);
    EXPECT_EQ(Fake->Cues.CooperativeLevel, Ok);
    TD3DSurface* Back;
    ASSERT_EQ(D->GetBackBuffer(0, 0, TD3DBackBufferType::Mono, Back), Ok);
    TD3DSurfaceDesc Desc;
    Back->GetDesc(Desc);
    EXPECT_EQ(Desc.Width, 5u);
  }
}

// A plain Reset is refused while any default-pool resource or state block made on the device is
// alive. The steps free them in turn, and only the last one lets Reset succeed; after each refusal
// the device reports DeviceNotReset.
TEST(Fake, PlainResetWaitsForDefaultPoolResourcesToGo) {
  TD3DFake Fake;
  auto O = Fake.EntryPoints().Create();
  TRig Rig(*O, 4, 4);
  std::unique_ptr<TD3DStateBlock> Block;
  // An empty recorded state block still counts as a live object, which is why only freeing it in
  // the last step unblocks the reset.
  Rig.Device->BeginStateBlock();
  Rig.Device->EndStateBlock(Block);
  TD3DPresentParameters P = Params(4, 4);
  struct TStep {
    std::function<void()> Free;
    TD3DResult Reset;
  };
  const TStep Steps[] = {{[] {}, Invalid},
                         {[&] { Rig.Target.reset(), Rig.Depth.reset(), Rig.Vertices.reset(); }, Invalid},
                         {[&] { Rig.Indices.reset(); }, Invalid},
                         {[&] { Block.reset(); }, Ok}};  // the system-memory surface may stay
  for (const TStep& S : Steps) {
    S.Free();
    EXPECT_EQ(Rig.Device->Reset(P), S.Reset);
    EXPECT_EQ(Rig.Device->TestCooperativeLevel(), S.Reset == Ok ? Ok : TD3DResult::DeviceNotReset);
  }
}

TEST(Fake, RecordsCallsAndDrawsWithTheirState) {
  TD3DFake Fake;
  auto O = Fake.EntryPoints().Create();
  TRig Rig(*O, 8, 8);
  std::unique_ptr<TD3DTexture> Tex;
  // A 2 x 1 dynamic texture: after a discard lock only the second texel is written, and the
  // untouched first texel reads back as 0.
  ASSERT_EQ(Rig.Device->CreateTexture(2, 1, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, Tex), Ok);
  TD3DLockedRect L;
  ASSERT_EQ(Tex->LockRect(0, L, D3DLock::Discard), Ok);
  static_cast<uint32_t*>(L.Bits)[1] = 0xFF00FF00;
  Tex->UnlockRect(0);
  EXPECT_THAT(TD3DFakeDevice::TexturePixels(Tex.get()), ElementsAre(0u, 0xFF00FF00u));

  // Clearing the log keeps the resource set-up out of the checks below, leaving only the frame's
  // calls.
  Fake->Calls.clear();
  Rig.Begin(0xFF112233);
  Rig.Device->SetRenderState(RS::CullMode, TD3DCull::None);
  Rig.Device->SetTexture(0, Tex.get());
  ASSERT_EQ(Rig.DrawQuad(1, 2, 3, 4, 0.5f, 0x80FF0000), Ok);
  Rig.End();

  EXPECT_THAT(Fake->Calls, Contains("SetRenderState(CullMode, 1)"));
  // The rig's rings start at offset 0 on a fresh device, so the quad draws from base vertex 0 and
  // start index 0 with 4 vertices and 6 / 3 = 2 triangles.
  EXPECT_THAT(Fake->Calls, Contains("DrawIndexedPrimitive(TriangleList, 0, 0, 4, 0, 2)"));
  // Begin clears target, depth and stencil together, and the recorded flags show that combination.
  EXPECT_THAT(Fake.CallsOf("Clear"), ElementsAre("Clear(0x7, 0xFF112233, 1, 0)"));
  ASSERT_EQ(Fake->Draws.size(), 1u);
  // Each recorded draw keeps a snapshot of the state at draw time: render states, the bound
  // texture and target, and the indices and vertices it used.
  const TD3DFakeDraw& D = Fake->Draws[0];
  EXPECT_EQ(D.State.RenderState(RS::CullMode), uint32_t(TD3DCull::None));
  EXPECT_EQ(D.State.RenderState(RS::Lighting), 0u);
  EXPECT_EQ(D.Texture, Tex.get());
  EXPECT_EQ(D.RenderTarget, Rig.Target.get());
  EXPECT_THAT(D.Indices, ElementsAre(0, 1, 2, 0, 2, 3));
  auto V = D.Vertices();
  ASSERT_EQ(V.size(), 4u);
  EXPECT_EQ(V[2].X, 3);
  EXPECT_EQ(V[2].Y, 4);
  EXPECT_EQ(V[2].Color, 0x80FF0000u);
  // Pixel (0, 0) lies outside the quad at (1, 2)-(3, 4), so it holds the clear colour from Begin.
  EXPECT_EQ(Rig.Read()[0], 0xFF112233u) << "render targets take their clear colour";
}

TEST(Fake, StateBlocksRecordWithoutApplying) {
  TD3DFake Fake;
  auto O = Fake.EntryPoints().Create();
  TRig Rig(*O, 4, 4);
  // The fake's own record of the rig's device, through which applied state can be read without
  // going through the device interface.
  auto* Device = Fake->Devices.at(0);
  TD3DMatrix M;
  M.M[3][0] = 7;
  ASSERT_EQ(Rig.Device->BeginStateBlock(), Ok);
  Rig.Device->SetRenderState(RS::ZEnable, TD3DZBuffer::True);
  Rig.Device->SetRenderState(RS::ZFunc, TD3DCmp::LessEqual);
  Rig.Device->SetTransform(TD3DTransform::World, M);
  // Refused calls are left out of the block, which is why it later holds three settings and not
  // five.
  EXPECT_EQ(Rig.Device->SetTexture(0, nullptr), Invalid) << "bindings are not recorded";
  EXPECT_EQ(Rig.Device->SetRenderState(RS::CullMode, 9u), Invalid) << "values are checked while recording too";
  std::unique_ptr<TD3DStateBlock> Block;
  ASSERT_EQ(Rig.Device->EndStateBlock(Block), Ok);
  // Recording does not apply: World still equals a default matrix after the block ends.
  EXPECT_EQ(Device->State().World, TD3DMatrix{});

  Rig.Device->SetRenderState(RS::ZEnable, TD3DZBuffer::False);
  Fake->Calls.clear();
  // Apply replays ZEnable, ZFunc and World in recorded order, overriding the ZEnable set after
  // recording, and is logged as one call on the block rather than one call per setting.
  ASSERT_EQ(Block->Apply(), Ok);
  EXPECT_EQ(Device->State().RenderState(RS::ZEnable), 1u);
  EXPECT_EQ(Device->State().World, M);
  ASSERT_EQ(Fake->Calls.size(), 1u);
  EXPECT_THAT(Fake->Calls[0], ::testing::MatchesRegex("StateBlock#[0-9]+\\.Apply\\(\\)"));
  EXPECT_EQ(static_cast<TD3DStateBlockBase&>(*Block).Settings().size(), 3u);
  EXPECT_EQ(D3DDescribe(static_cast<TD3DStateBlockBase&>(*Block).Settings()[1]), "SetRenderState(ZFunc, 4)");
}

// Each case runs on a fresh fake after one valid preparing draw; the refused draw must return
// InvalidCall and leave the draw log at one entry.
TEST(Fake, RefusesDrawsOutsideTheirBuffers) {
  struct TCase {
    const char* Name;
    std::function<TD3DResult(TRig&)> Draw;
  };
  auto Prepared = [](TRig& R) {
    R.Draw(Quad(0, 0, 1, 1, 0, 0), QuadIndices);  // fills the first 4 vertices and 6 indices
    return R.Device.get();
  };
  constexpr auto List = TD3DPrimitiveType::TriangleList;
  // The rig's buffers hold 36 * 1024 / 36 = 1024 vertices and 2 * 2048 / 2 = 2048 indices. So base
  // vertex 1022 plus 4 vertices reaches 1026, and start index 2046 plus 6 indices reaches 2052,
  // both past the end. A vertex count of 3 excludes index 3, and a minimum index of 1 excludes
  // index 0.
  const TCase Cases[] = {
      {"index beyond NumVertices", [&](TRig& R) { return Prepared(R)->DrawIndexedPrimitive(List, 0, 0, 3, 0, 2); }},
      {"index below MinVertexIndex", [&](TRig& R) { return Prepared(R)->DrawIndexedPrimitive(List, 0, 1, 3, 0, 2); }},
      {"vertices past the buffer", [&](TRig& R) { return Prepared(R)->DrawIndexedPrimitive(List, 1022, 0, 4, 0, 2); }},
      {"indices past the buffer", [&](TRig& R) { return Prepared(R)->DrawIndexedPrimitive(List, 0, 0, 4, 2046, 2); }},
      {"stride below the format",
       [&](TRig& R) {
         // A 32-byte stride is shorter than the 36-byte vertex format the rig sets.
         Prepared(R)->SetStreamSource(0, R.Vertices.get(), 0, 32);
         return R.Device->DrawIndexedPrimitive(List, 0, 0, 4, 0, 2);
       }},
      {"buffer locked",
       [&](TRig& R) {
         void* P;
         Prepared(R);
         R.Vertices->Lock(0, 36, P, D3DLock::NoOverwrite);
         return R.Device->DrawIndexedPrimitive(List, 0, 0, 4, 0, 2);
       }},
      {"outside a scene",
       [&](TRig& R) {
         Prepared(R);
         // Closes the scene the loop opened with Begin, so the draw comes after EndScene.
         R.End();
         return R.Device->DrawIndexedPrimitive(List, 0, 0, 4, 0, 2);
       }},
  };
  for (const TCase& C : Cases) {
    TD3DFake Fake;
    auto O = Fake.EntryPoints().Create();
    TRig Rig(*O, 4, 4);
    Rig.Begin();
    EXPECT_EQ(C.Draw(Rig), Invalid) << C.Name;
    EXPECT_EQ(Fake->Draws.size(), 1u) << C.Name << ": only the preparing draw";
  }
}

TEST(Fake, BufferLocksFollowTheUsage) {
  TD3DFake Fake;
  auto O = Fake.EntryPoints().Create();
  TRig Rig(*O, 4, 4);
  std::unique_ptr<TD3DVertexBuffer> Static;
  // Created without the dynamic usage, so discard locks are refused on it.
  ASSERT_EQ(Rig.Device->CreateVertexBuffer(64, D3DUsage::WriteOnly, 0, TD3DPool::Default, Static), Ok);
  void* P;
  EXPECT_EQ(Static->Lock(0, 0, P, D3DLock::Discard), Invalid) << "discard needs a dynamic buffer";
  EXPECT_EQ(Static->Lock(0, 0, P, 0), Ok);
  EXPECT_EQ(Static->Lock(0, 0, P, 0), Invalid) << "locked already";
  EXPECT_EQ(Static->Unlock(), Ok);
  EXPECT_EQ(Static->Unlock(), Invalid);
  // On the dynamic ring, discard and no-overwrite together are refused.
  EXPECT_EQ(Rig.Vertices->Lock(0, 0, P, D3DLock::Discard | D3DLock::NoOverwrite), Invalid);
  // Offset 36 * 1024 - 8 plus 16 bytes runs 8 bytes past the end, while 8 bytes ends exactly at it
  // and is accepted.
  EXPECT_EQ(Rig.Vertices->Lock(36 * 1024 - 8, 16, P, 0), Invalid) << "past the end";
  EXPECT_EQ(Rig.Vertices->Lock(36 * 1024 - 8, 8, P, D3DLock::NoOverwrite), Ok);
  Rig.Vertices->Unlock();
}

TEST(Fake, ReadBackRules) {
  TD3DFake Fake;
  auto O = Fake.EntryPoints().Create();
  TRig Rig(*O, 4, 4);
  // Read-back needs a destination of the same size, a source that is not multisampled, the copy
  // going from render target to system memory, and an unlocked destination.
  std::unique_ptr<TD3DSurface> Small, Multi;
  ASSERT_EQ(Rig.Device->CreateOffscreenPlainSurface(2, 2, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, Small), Ok);
  ASSERT_EQ(Rig.Device->CreateRenderTarget(4, 4, TD3DFormat::A8R8G8B8, TD3DMultisample::Samples2, 0, false, Multi), Ok);
  EXPECT_EQ(Rig.Device->GetRenderTargetData(Rig.Target.get(), Small.get()), Invalid) << "size differs";
  EXPECT_EQ(Rig.Device->GetRenderTargetData(Multi.get(), Rig.Readback.get()), Invalid) << "multisampled";
  EXPECT_EQ(Rig.Device->GetRenderTargetData(Rig.Readback.get(), Rig.Target.get()), Invalid) << "the wrong way";
  TD3DLockedRect L;
  ASSERT_EQ(Rig.Readback->LockRect(L, 0), Ok);
  EXPECT_EQ(Rig.Device->GetRenderTargetData(Rig.Target.get(), Rig.Readback.get()), Invalid) << "locked";
  Rig.Readback->UnlockRect();
  EXPECT_EQ(Rig.Target->LockRect(L, 0), Invalid) << "render targets are not lockable";

  // A second fake gives an independent device, whose surfaces the first device refuses to bind.
  TD3DFake Other;
  auto O2 = Other.EntryPoints().Create();
  TRig Foreign(*O2, 4, 4);
  EXPECT_EQ(Rig.Device->SetRenderTarget(0, Foreign.Target.get()), Invalid) << "another device's surface";
}

TEST(Fake, NamedCallsFailOnCue) {
  TD3DFake Fake;
  auto O = Fake.EntryPoints().Create();
  TRig Rig(*O, 4, 4);
  // Failing names a call, so "Lock" hits the first lock inside the rig's Draw, which returns that
  // failure before drawing.
  Fake->Cues.Failing = {"CreateTexture", "Lock", "Reset"};
  std::unique_ptr<TD3DTexture> Tex;
  EXPECT_EQ(Rig.Device->CreateTexture(4, 4, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, Tex),
            Invalid);
  EXPECT_FALSE(Tex);
  EXPECT_EQ(Rig.Draw(Quad(0, 0, 1, 1, 0, 0), QuadIndices), Invalid);
  TD3DPresentParameters P = Params(4, 4);
  EXPECT_EQ(Rig.Device->Reset(P), Invalid);
  EXPECT_EQ(Rig.Device->TestCooperativeLevel(), TD3DResult::DeviceNotReset) << "a failed reset leaves it waiting";
}

}  // namespace
