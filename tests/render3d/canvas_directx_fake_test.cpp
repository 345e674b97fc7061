// The Direct3D canvas on the recording fake runtime: device creation paths, lost devices, presenting,
// multisampling, and what the drawing operations hand to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/fake.h"
#include "render3d/canvas_directx.h"
#include "render3d/d3d_helpers.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"

namespace {

// Every pixel of a bitmap canvas's target starts as this value, so BitmapKept can tell whether any
// frame was copied back into it.
constexpr uint32_t Sentinel = 0x12345678;
// A fixed handle value that window canvases are created for; MakeWindowCanvas pairs it with a 16
// by 8 buffer.
TolWindowHandle const Window = reinterpret_cast<TolWindowHandle>(0x1000);

// Shared fixture: a recording fake runtime plus at most one canvas and one target bitmap, which
// TearDown releases.
class DirectXFakeTest : public ::testing::Test {
 protected:
  // The canvas is freed before the bitmap it renders into, and the module's Direct3D object is
  // released last, so each test starts with no object.
  void TearDown() override {
    if (Canvas) Free(Canvas);
    if (Bitmap) Free(Bitmap);
    ReleaseDirect3D();
  }
  // Installs the fake's entry points; cues that steer creation, such as Failing or OfferEx, are
  // set on Fake before this call.
  void Start() { CreateDirect3D(Fake.EntryPoints()); }
  // The default 8 by 4 size gives 32 pixels, the count the offscreen test checks.
  TolDirectXCanvas* MakeBitmapCanvas(int W = 8, int H = 4) {
    Bitmap = Create<TolBitmap>(W, H);
    std::fill(Bitmap->Pixels(), Bitmap->Pixels() + W * H, Sentinel);
    return Canvas = Create<TolDirectXCanvas>(Bitmap);
  }
  TolDirectXCanvas* MakeWindowCanvas(bool Transparent, TolQuality Quality = olLowQuality) {
    return Canvas = Create<TolDirectXCanvas>(Window, 16, 8, Transparent, Quality);
  }
  // Number of recorded calls whose text starts with Prefix; the tests pass "Present(" or "Reset("
  // with the parenthesis to tell them apart from PresentEx and ResetEx.
  size_t Count(const std::string& Prefix) const { return Fake.CallsOf(Prefix).size(); }
  // True when no pixel was overwritten since MakeBitmapCanvas filled them all with Sentinel.
  bool BitmapKept() const {
    return std::all_of(Bitmap->Pixels(), Bitmap->Pixels() + Bitmap->Width() * Bitmap->Height(),
                       [](uint32_t P) { return P == Sentinel; });
  }
  // Starts a frame and fails the test if BeginScene refuses; ResetScene comes first, as in every
  // test here that begins a frame.
  void Frame() {
    Canvas->ResetScene();
    ASSERT_TRUE(Canvas->BeginScene());
  }

  // Its cues steer what the runtime answers, and it logs the calls and draws that the tests then
  // read.
  TD3DFake Fake;
  TolBitmap* Bitmap = nullptr;
  TolDirectXCanvas* Canvas = nullptr;
};

// Colours convert from ARGB: 0x80FF0000 is full red with alpha 128 of 255. A vector's fourth
// component is dropped.
TEST(D3DHelpersTest, ColourAndVectorConversions) {
  EXPECT_EQ(ColorToD3DColorValue(0x80FF0000), (TD3DColorValue{1.0f, 0.0f, 0.0f, float(128.0 / 255.0)}));
  EXPECT_EQ(VectorToD3DVector(TolVector{1, -2, 3, 7}), (TD3DVector{1, -2, 3}));
  // In these samples a result fails when its top bit is set: 0x80000000 and 0xFFFFFFFF fail, while
  // 0, 1 and 0x7FFFFFFF succeed.
  for (uint32_t Code : {0x80000000u, 0x88760868u, 0xFFFFFFFFu}) EXPECT_TRUE(D3DFailed(TD3DResult(Code))) << Code;
  for (uint32_t Code : {0u, 1u, 0x7FFFFFFFu}) EXPECT_FALSE(D3DFailed(TD3DResult(Code))) << Code;
  // ReleaseInterface empties the pointer it is given, and a second call on the emptied pointer
  // must pass without effect.
  auto P = std::make_unique<int>(1);
  ReleaseInterface(P);
  EXPECT_EQ(P, nullptr);
  ReleaseInterface(P);
}

// One way of leaving the canvas without a device, given as the names of the fake's entry points
// made to fail.
struct TNoDeviceCase {
  const char* Name;
  std::set<std::string> Failing;
};

class DirectXNoDeviceTest : public DirectXFakeTest, public ::testing::WithParamInterface<TNoDeviceCase> {};

// Without a device the canvas is still created: BeginScene refuses, the drawing calls after it do
// nothing, the sentinel pixels stay, and the fake records no draw.
TEST_P(DirectXNoDeviceTest, NothingIsDrawnAndTheBitmapKeepsItsPixels) {
  Fake->Cues.Failing = GetParam().Failing;
  Start();
  MakeBitmapCanvas();
  EXPECT_EQ(Canvas->Device(), nullptr);
  Canvas->ResetScene();
  EXPECT_FALSE(Canvas->BeginScene());
  Canvas->Clear(0xFF00FF00);
  Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
  Canvas->EndScene();
  EXPECT_TRUE(BitmapKept());
  EXPECT_TRUE(Fake->Draws.empty());
}

// NoObject fails both the plain and the extended object creation; NoDevice gets an object but no
// device. The last argument names each instance after its Name field.
INSTANTIATE_TEST_SUITE_P(Cases, DirectXNoDeviceTest,
                         ::testing::Values(TNoDeviceCase{"NoObject", {"CreateD3DObject", "CreateD3DObjectEx"}},
                                           TNoDeviceCase{"NoDevice", {"CreateDevice"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DirectXFakeTest, BitmapCanvasRendersOffscreenAndCopiesEveryFrame) {
  Start();
  MakeBitmapCanvas();
  ASSERT_NE(Canvas->Device(), nullptr);
  EXPECT_EQ(Count("CreateDeviceEx"), 0u);  // a bitmap canvas never takes the extended path
  Frame();
  Canvas->Clear(0xFF00FF00);
  Canvas->EndScene();
  // 32 pixels cover the whole 8 by 4 bitmap, so the cleared frame is copied back over every
  // sentinel pixel, while nothing is presented.
  EXPECT_TRUE(std::all_of(Bitmap->Pixels(), Bitmap->Pixels() + 32, [](uint32_t P) { return P == 0xFF00FF00; }));
  EXPECT_EQ(Count("Present"), 0u);
}

TEST_F(DirectXFakeTest, LostDeviceSkipsFramesAndANotResetDeviceIsResetAndDraws) {
  Start();
  MakeBitmapCanvas();
  // A lost device makes BeginScene refuse, so the clear never reaches the bitmap and it keeps its
  // sentinels.
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceLost;
  Canvas->ResetScene();
  EXPECT_FALSE(Canvas->BeginScene());
  Canvas->Clear(0xFF00FF00);
  Canvas->EndScene();
  EXPECT_TRUE(BitmapKept());

  // A device that is not yet reset is reset once inside BeginScene, and that frame then draws and
  // copies back normally.
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceNotReset;
  Canvas->ResetScene();
  EXPECT_TRUE(Canvas->BeginScene());
  EXPECT_EQ(Count("Reset("), 1u);
  Canvas->Clear(0xFF0000FF);
  Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
  Canvas->EndScene();
  EXPECT_EQ(Fake->Draws.size(), 1u);
  // Pixel 0 holds the clear colour, so the frame drawn after the reset reached the bitmap.
  EXPECT_EQ(Bitmap->Pixels()[0], 0xFF0000FFu);
}

// Which creation paths the fake offers and fails, and whether the extended path should end up
// active.
struct TPathCase {
  const char* Name;
  bool OfferEx;
  std::set<std::string> Failing;
  bool ExpectEx;
};

class DirectXDevicePathTest : public DirectXFakeTest, public ::testing::WithParamInterface<TPathCase> {};

TEST_P(DirectXDevicePathTest, WindowCanvasChecksResetsAndPresentsOnItsPath) {
  const TPathCase& T = GetParam();
  Fake->Cues.OfferEx = T.OfferEx;
  Fake->Cues.Failing = T.Failing;
  Start();
  MakeWindowCanvas(false);
  ASSERT_NE(Canvas->Device(), nullptr);
  // The extended mode is active only when both the extended object and the extended device come
  // up; if either fails, the canvas falls back to the plain path.
  EXPECT_EQ(Direct3D9ExActive(), T.ExpectEx);
  // Failures and the call log are cleared, so the counts below cover only one frame and one
  // resize.
  Fake->Cues.Failing.clear();
  Fake->Calls.clear();
  Frame();
  Canvas->EndScene();
  Canvas->ResizeBuffer(32, 16);
  // On the extended path the frame checks the device state before drawing, then presents and
  // resets with the Ex calls. The plain path uses Present and Reset and never calls
  // CheckDeviceState.
  EXPECT_EQ(Count("CheckDeviceState"), T.ExpectEx ? 1u : 0u);
  EXPECT_EQ(Count("PresentEx"), T.ExpectEx ? 1u : 0u);
  EXPECT_EQ(Count("Present("), T.ExpectEx ? 0u : 1u);
  EXPECT_EQ(Count("ResetEx"), T.ExpectEx ? 1u : 0u);
  EXPECT_EQ(Count("Reset("), T.ExpectEx ? 0u : 1u);
  // The resize rebuilds the present parameters at the new 32 by 16 size.
  EXPECT_EQ(Canvas->PresentParameters().BackBufferWidth, 32u);
  // The canvas still draws after the reset.
  Frame();
  Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
  Canvas->EndScene();
  // The first frame only cleared, so the cube after the reset is the one recorded draw.
  EXPECT_EQ(Fake->Draws.size(), 1u);
}

// ExtendedDeviceFails shows that a failed CreateDeviceEx turns the extended mode off even though
// the extended object was created.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectXDevicePathTest,
    ::testing::Values(TPathCase{"Extended", true, {}, true}, TPathCase{"Plain", false, {}, false},
                      TPathCase{"ExtendedObjectFails", true, {"CreateD3DObjectEx"}, false},
                      TPathCase{"ExtendedDeviceFails", true, {"CreateDeviceEx"}, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The object opened on a worker thread: its first use finds what the creation on the calling thread
// leaves, with the same calls to the runtime, however the runtime answers.
struct TStartCase {
  const char* Name;
  bool OfferEx;
  std::set<std::string> Failing;
  bool ExpectObject, ExpectEx;
};

class DirectXStartTest : public DirectXFakeTest, public ::testing::WithParamInterface<TStartCase> {};

TEST_P(DirectXStartTest, TheFirstUseFindsWhatCreationLeaves) {
  const TStartCase& T = GetParam();
  Fake->Cues.OfferEx = T.OfferEx;
  Fake->Cues.Failing = T.Failing;
  CreateDirect3D(Fake.EntryPoints());
  // The calls of the run on the calling thread are kept as the sequence that the worker's run must
  // reproduce exactly.
  const std::vector<std::string> Calls = Fake->Calls;
  EXPECT_EQ(Direct3D9Object() != nullptr, T.ExpectObject);
  EXPECT_EQ(Direct3D9ExActive(), T.ExpectEx);
  ReleaseDirect3D();

  Fake->Calls.clear();
  TD3DEntryPoints E = Fake.EntryPoints();
  std::thread::id Ran;
  // The wrapper records the thread the creator runs on; it captures the original creator by value,
  // so it calls that creator and not itself.
  E.Create = [&Ran, Create = E.Create] {
    Ran = std::this_thread::get_id();
    return Create();
  };
  // CreateEx is wrapped only when the fake offers it; a wrapper around an empty function would
  // itself be non-empty and would then be called.
  if (E.CreateEx)
    E.CreateEx = [&Ran, CreateEx = E.CreateEx](std::unique_ptr<TD3DObject>& Object) {
      Ran = std::this_thread::get_id();
      return CreateEx(Object);
    };
  // OpenDirect3D runs on a worker thread. The queries below are the first use, which takes the
  // opening's result before Ran is read.
  AdoptDirect3D(std::async(std::launch::async, [E] { return OpenDirect3D(E); }));
  EXPECT_EQ(Direct3D9Object() != nullptr, T.ExpectObject);
  EXPECT_EQ(Direct3D9ExActive(), T.ExpectEx);
  EXPECT_EQ(Fake->Calls, Calls);
  // Ran is set, so a creator did run, and not on the test's own thread.
  EXPECT_NE(Ran, std::thread::id());
  EXPECT_NE(Ran, std::this_thread::get_id());
  MakeBitmapCanvas();
  // The canvas gets a device exactly when an object came up.
  EXPECT_EQ(Canvas->Device() != nullptr, T.ExpectObject);
}

// ExtendedObjectFails still yields an object through the plain path; NoObject fails both creators,
// and the canvas is then left without a device.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectXStartTest,
    ::testing::Values(TStartCase{"Extended", true, {}, true, true}, TStartCase{"Plain", false, {}, true, false},
                      TStartCase{"ExtendedObjectFails", true, {"CreateD3DObjectEx"}, true, false},
                      TStartCase{"NoObject", true, {"CreateD3DObject", "CreateD3DObjectEx"}, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DirectXFakeTest, AnErrorOfTheOpeningComesOutOfTheFirstUseOrIsDroppedOnRelease) {
  TD3DEntryPoints E;
  // Only Create is set. The opening throws on the worker, and std::async keeps the exception in
  // the future.
  E.Create = []() -> std::unique_ptr<TD3DObject> { throw std::runtime_error("no driver"); };
  AdoptDirect3D(std::async(std::launch::async, [E] { return OpenDirect3D(E); }));
  // The first use rethrows the opening's error once; after that the module holds no object and
  // returns null without throwing.
  EXPECT_THROW(Direct3D9Object(), std::runtime_error);
  EXPECT_EQ(Direct3D9Object(), nullptr);
  // A second failing opening is adopted and then released unused, and ReleaseDirect3D drops its
  // error instead of throwing it.
  AdoptDirect3D(std::async(std::launch::async, [E] { return OpenDirect3D(E); }));
  EXPECT_NO_THROW(ReleaseDirect3D());
  EXPECT_EQ(Direct3D9Object(), nullptr);
}

// The module's own opening loads nothing until the object's first use, and nothing at all when the
// object is released first or another opening takes its place.
TEST_F(DirectXFakeTest, AnOpeningAtTheFirstUseRunsThenAndIsDroppedUnopenedOtherwise) {
  int Opened = 0;
  TD3DEntryPoints E = Fake.EntryPoints();
  // Counts plain creations. CreateEx is emptied, so every opening from E goes through this
  // counter.
  E.Create = [&Opened, Create = E.Create] {
    ++Opened;
    return Create();
  };
  E.CreateEx = nullptr;
  // A deferred opening that is released before any use never calls the creator.
  CreateDirect3DAtFirstUse(E);
  ReleaseDirect3D();
  CreateDirect3DAtFirstUse(E);
  // Adopting another opening replaces the pending deferred one, so using the object opens nothing
  // through E.
  AdoptDirect3D(std::async(std::launch::async, [E = Fake.EntryPoints()] { return OpenDirect3D(E); }));
  EXPECT_NE(Direct3D9Object(), nullptr);
  EXPECT_EQ(Opened, 0);
  // A deferred opening set while an object is open waits for the next use: Opened stays 0 until
  // Direct3D9Object runs, then becomes 1.
  CreateDirect3DAtFirstUse(E);
  EXPECT_EQ(Opened, 0);
  EXPECT_NE(Direct3D9Object(), nullptr);
  EXPECT_EQ(Opened, 1);
}

// A quality, the sample counts the fake supports, and the multisample type the canvas should
// choose.
struct TSampleCase {
  const char* Name;
  TolQuality Quality;
  bool Samples2, Samples4;
  TD3DMultisample Expected;
};

class DirectXMultisampleTest : public DirectXFakeTest, public ::testing::WithParamInterface<TSampleCase> {};

TEST_P(DirectXMultisampleTest, QualityChoosesSamplesAndTheFrameReachesTheBackBuffer) {
  const TSampleCase& T = GetParam();
  Fake->Cues.Samples2 = T.Samples2;
  Fake->Cues.Samples4 = T.Samples4;
  Start();
  MakeWindowCanvas(true, T.Quality);
  ASSERT_NE(Canvas->Device(), nullptr);
  EXPECT_EQ(Canvas->PresentParameters().MultiSampleType, T.Expected);
  // A resolve surface exists only while the back buffer is multisampled.
  EXPECT_EQ(Canvas->ResolveSurface() != nullptr, T.Expected != TD3DMultisample::None);
  Frame();
  Canvas->Clear(0xFF112233);
  Canvas->EndScene();
  // The read-back buffer has the 16 by 8 window size, so index 16 * 8 - 1 = 127 is its last pixel;
  // both ends carry the clear colour.
  ASSERT_NE(Canvas->BufferBits(), nullptr);
  EXPECT_EQ(Canvas->BufferBits()[0], 0xFF112233u);
  EXPECT_EQ(Canvas->BufferBits()[16 * 8 - 1], 0xFF112233u);

  // Lowering the quality rebuilds the device setup without multisampling and drops the resolve
  // surface.
  Canvas->SetQuality(olLowQuality);
  EXPECT_EQ(Canvas->PresentParameters().MultiSampleType, TD3DMultisample::None);
  EXPECT_EQ(Canvas->ResolveSurface(), nullptr);
}

// Super quality takes 4 samples when they are supported, else 2, else none. High quality takes 2
// even where 4 are offered, and low never multisamples.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectXMultisampleTest,
    ::testing::Values(TSampleCase{"SuperFour", olSuperHighQuality, true, true, TD3DMultisample::Samples4},
                      TSampleCase{"SuperFallsBackToTwo", olSuperHighQuality, true, false, TD3DMultisample::Samples2},
                      TSampleCase{"SuperWithoutSupport", olSuperHighQuality, false, false, TD3DMultisample::None},
                      TSampleCase{"HighTwo", olHighQuality, true, true, TD3DMultisample::Samples2},
                      TSampleCase{"Low", olLowQuality, true, true, TD3DMultisample::None}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// What a window shows: the frame read back, until anything makes it stale.
TEST_F(DirectXFakeTest, AWindowCanvasOffersEachFinishedFrameUntilItCannotDrawOne) {
  Start();
  MakeWindowCanvas(false, olHighQuality);
  // Returns the bottom-right pixel of the shown frame, or 0 when LockFrame offers no frame; rows
  // are Width pixels apart.
  auto Shown = [this]() -> uint32_t {
    const uint32_t* Bits = nullptr;
    int32_t Stride = 0;
    if (!Canvas->LockFrame(Bits, Stride)) return 0;
    EXPECT_EQ(Stride, Canvas->Width());
    const uint32_t P = Bits[Stride * (Canvas->Height() - 1) + Canvas->Width() - 1];
    Canvas->UnlockFrame();
    return P;
  };
  // Draws one cleared frame and returns whether BeginScene accepted it.
  auto Draw = [this](TolColor C) {
    Canvas->ResetScene();
    const bool Began = Canvas->BeginScene();
    Canvas->Clear(C);
    Canvas->EndScene();
    return Began;
  };
  EXPECT_EQ(Shown(), 0u);  // nothing drawn yet
  ASSERT_TRUE(Draw(0xFF112233));
  EXPECT_EQ(Shown(), 0xFF112233u);
  EXPECT_EQ(Count("StretchRect"), 1u);  // the multisampled frame is resolved first

  // A lost device refuses the frame, and the previous frame is no longer offered either.
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceLost;
  EXPECT_FALSE(Draw(0xFF445566));
  EXPECT_EQ(Shown(), 0u);
  // After the reset inside BeginScene, the next frame is drawn and offered again.
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceNotReset;
  ASSERT_TRUE(Draw(0xFF445566));
  EXPECT_EQ(Shown(), 0xFF445566u);

  // A resize makes the offered frame stale until a frame at the new size is drawn.
  Canvas->ResizeBuffer(40, 30);
  EXPECT_EQ(Shown(), 0u);
  ASSERT_TRUE(Draw(0xFF778899));
  EXPECT_EQ(Shown(), 0xFF778899u);
}

TEST_F(DirectXFakeTest, LightsBeyondTheFramesCountAreDisabled) {
  Start();
  MakeBitmapCanvas();
  // The lights are owned by no component and freed at the end; B is a spot light, so its slot can
  // be told apart.
  TolLight* A = Create<TolLight>(nullptr);
  TolLight* B = Create<TolLight>(nullptr);
  B->SetLightType(olLightSpot);
  // Two lights and then one: the second frame must disable slot 1, which the first frame left
  // enabled.
  for (size_t Lights : {2u, 1u}) {
    Canvas->ResetScene();
    Canvas->SetLighting(true);
    Canvas->AddLight(A);
    if (Lights == 2) Canvas->AddLight(B);
    ASSERT_TRUE(Canvas->BeginScene());
    Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
    Canvas->EndScene();
    const TD3DDeviceState& S = Fake->Draws.back().State;
    EXPECT_TRUE(S.LightEnabled[0]);
    EXPECT_EQ(S.LightEnabled[1], Lights == 2);
    // Every slot from 2 up stays disabled in both frames.
    for (size_t I = 2; I < S.LightEnabled.size(); ++I) EXPECT_FALSE(S.LightEnabled[I]) << I;
  }
  // In the first frame's draw, slot 1 held B's spot light.
  EXPECT_EQ(Fake->Draws[0].State.Lights[1].Type, TD3DLightType::Spot);
  Free(A);
  Free(B);
}

// The render states a frame starts from, in the order they are set. The enum values are the device's:
// GreaterEqual 7, SrcAlpha 5, InvSrcAlpha 6, One 2, Flat 1, Solid 3, CCW 3. A transparent target adds
// its separate alpha blend; lighting is set either way, and a lit frame then takes its ambient colour.
struct FrameStatesCase {
  bool Transparent, Lit;
};
class DirectXFrameStatesTest : public DirectXFakeTest, public ::testing::WithParamInterface<FrameStatesCase> {};

TEST_P(DirectXFrameStatesTest, EachFrameStartsFromTheSameRenderStates) {
  const FrameStatesCase C = GetParam();
  Start();
  MakeWindowCanvas(C.Transparent);
  Canvas->ResetScene();
  Canvas->SetLighting(C.Lit);
  Canvas->SetAmbientColor(0xFF203040);
  Fake->Calls.clear();
  ASSERT_TRUE(Canvas->BeginScene());
  std::vector<std::string> Set;
  // Gathers the first unbroken run of SetRenderState calls after BeginScene; substr drops the 15
  // characters of "SetRenderState(" and the closing parenthesis, leaving "Name, value".
  for (const std::string& Call : Fake->Calls)
    if (Call.rfind("SetRenderState(", 0) == 0)
      Set.push_back(Call.substr(15, Call.size() - 16));
    else if (!Set.empty())
      break;
  std::vector<std::string> Expected = {"StencilEnable, 0",
                                       "AlphaBlendEnable, 1",
                                       "AlphaTestEnable, 1",
                                       "AlphaFunc, 7",
                                       "AlphaRef, 1",
                                       "SpecularEnable, 0",
                                       "ColorVertex, 1",
                                       "DiffuseMaterialSource, 0",
                                       "AmbientMaterialSource, 0",
                                       "SpecularMaterialSource, 0",
                                       "SrcBlend, 5",
                                       "DestBlend, 6"};
  // Only a transparent target appends these three alpha-blend states, between the blend pair and
  // the clipping states.
  if (C.Transparent)
    Expected.insert(Expected.end(), {"SeparateAlphaBlendEnable, 1", "SrcBlendAlpha, 2", "DestBlendAlpha, 6"});
  Expected.insert(Expected.end(), {"Clipping, 1", "ClipPlaneEnable, 0", "FogEnable, 0", "ShadeMode, 1", "FillMode, 3",
                                   "CullMode, 3", "NormalizeNormals, 1"});
  // The ambient colour is written in decimal, as std::to_string prints 0xFF203040.
  if (C.Lit)
    Expected.insert(Expected.end(), {"Lighting, 1", "Ambient, " + std::to_string(0xFF203040u)});
  else
    Expected.push_back("Lighting, 0");
  // Comparing whole vectors also checks the order and that no other state is set within the run.
  EXPECT_EQ(Set, Expected);
  Canvas->EndScene();
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectXFrameStatesTest,
                         ::testing::Values(FrameStatesCase{false, false}, FrameStatesCase{false, true},
                                           FrameStatesCase{true, false}, FrameStatesCase{true, true}));

TEST_F(DirectXFakeTest, FillPolygonRestoresTheStatesItChanges) {
  Start();
  MakeBitmapCanvas();
  Frame();
  // These are the caller's states, which must still be in force after the polygon.
  Canvas->SetState(olStateZWriteOff);
  Canvas->SetState(olStateCullNone);
  const std::vector<TpxPoint> Square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {65535, 65535}};
  Canvas->FillPolygon(TolVector{2, 2, 0, 1}, TolVector{4, 4, 1, 0}, TpxRect{}, Square, 1);
  EXPECT_EQ(Fake->Draws.size(), 5u);  // two passes for each cap, then the walls
  // The cube after the polygon shows the device state the polygon left behind: the caller's Z
  // write and cull settings again, stencil off, and all colour channels writable.
  Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
  const TD3DDeviceState& S = Fake->Draws.back().State;
  EXPECT_EQ(S.RenderState(TD3DRenderState::ZWriteEnable), 0u);
  EXPECT_EQ(S.RenderState(TD3DRenderState::CullMode), uint32_t(TD3DCull::None));
  EXPECT_EQ(S.RenderState(TD3DRenderState::StencilEnable), 0u);
  EXPECT_EQ(S.RenderState(TD3DRenderState::ColorWriteEnable), D3DColorWrite::All);
  Canvas->EndScene();
}

TEST_F(DirectXFakeTest, OutlinesWithoutAreaDrawNothing) {
  Start();
  MakeBitmapCanvas();
  Frame();
  // None of these outlines encloses any area: a vertical line that doubles back, a horizontal line
  // that doubles back, a lone {65535, 65535} point, and an empty list.
  const std::vector<std::vector<TpxPoint>> Outlines = {
      {{3, 0}, {3, 5}, {3, 9}, {3, 0}}, {{0, 2}, {7, 2}, {0, 2}}, {{65535, 65535}}, {}};
  for (const auto& O : Outlines) Canvas->FillPolygon(TolVector{}, TolVector{4, 4, 1, 0}, TpxRect{}, O, 1);
  EXPECT_TRUE(Fake->Draws.empty());
  Canvas->EndScene();
}

TEST_F(DirectXFakeTest, TrianglesWithIndicesOutOfRangeAreSkipped) {
  Start();
  MakeBitmapCanvas();
  Frame();
  TolMeshData Mesh;
  Mesh.Vertices.resize(3);
  // Eight indices: the first triangle is valid, the second uses vertex 7 of only 3 and is skipped,
  // and the last two indices make no whole triangle.
  Mesh.Indices = {0, 1, 2, 0, 1, 7, 2, 1};
  Canvas->FillMesh(TolVector{}, TolVector{1, 1, 1, 0}, &Mesh, 1);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  EXPECT_EQ(Fake->Draws[0].PrimitiveCount, 1u);
  // Only the valid triangle's indices reach the device.
  EXPECT_EQ(Fake->Draws[0].Indices, (std::vector<uint16_t>{0, 1, 2}));

  const std::vector<TolColorTexVertexNormal> V(3);
  // Index 3 lies past the three vertices, so the whole call draws nothing.
  const std::vector<uint16_t> Bad = {0, 3, 1};
  Canvas->FillTriangles(V, Bad, 1);
  EXPECT_EQ(Fake->Draws.size(), 1u);
  Canvas->EndScene();
}

// Meshes at and past what the rings hold (65,535 vertices, 131,070 indices = 43,690 triangles): every
// triangle is drawn once, in order, in as few draws as fit. Vertex k lies at X = k, so each drawn corner
// names the mesh vertex it came from.
struct TBigMeshCase {
  const char* Name;
  uint32_t Vertices;
  uint32_t Triangles;  // triangle t uses vertices 2t, 2t + 1, 2t + 2 (modulo the vertex count)
  size_t Draws;        // expected
};

class DirectXBigMeshTest : public DirectXFakeTest, public ::testing::WithParamInterface<TBigMeshCase> {};

TEST_P(DirectXBigMeshTest, IsDrawnWholeInBatchesThatFitTheRings) {
  const TBigMeshCase& C = GetParam();
  Start();
  MakeBitmapCanvas();
  Frame();
  TolMeshData Mesh;
  Mesh.Vertices.resize(C.Vertices);
  // X = K lets every drawn vertex be traced back to its mesh index.
  for (uint32_t K = 0; K < C.Vertices; ++K) Mesh.Vertices[K].X = float(K);
  for (uint32_t T = 0; T < C.Triangles; ++T)
    for (uint32_t K = 0; K < 3; ++K) Mesh.Indices.push_back(uint16_t((2 * T + K) % C.Vertices));
  Canvas->FillMesh(TolVector{}, TolVector{1, 1, 1, 0}, &Mesh, 1);
  ASSERT_EQ(Fake->Draws.size(), C.Draws);
  std::vector<uint16_t> Drawn;
  for (const TD3DFakeDraw& D : Fake->Draws) {
    // Each draw stays within the ring limits, and its primitive count matches its indices.
    EXPECT_LE(D.NumVertices, 65535u);
    EXPECT_LE(D.Indices.size(), 131070u);
    EXPECT_EQ(D.PrimitiveCount * 3, D.Indices.size());
    const std::vector<TD3DFakeVertex> V = D.Vertices();
    // Maps each drawn index through that draw's own vertices back to X, which is the mesh index;
    // at() fails on an index outside the draw's vertices.
    for (uint16_t I : D.Indices) Drawn.push_back(uint16_t(V.at(I).X));
  }
  // Equal sequences mean every triangle was drawn once, whole, and in mesh order across the
  // batches.
  EXPECT_TRUE(Drawn == Mesh.Indices);
  Canvas->EndScene();
}

// OneTriangleMore needs 43691 * 3 = 131073 indices, three more than the index ring holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectXBigMeshTest,
    // Two new vertices a triangle: 32,767 triangles fill 65,535 vertices, and 150,000 need 5 runs.
    ::testing::Values(TBigMeshCase{"FitsOneDraw", 65535, 43690, 1},      // both rings full
                      TBigMeshCase{"OneTriangleMore", 65535, 43691, 2},  // the indices overflow
                      TBigMeshCase{"OneVertexMore", 65536, 32768, 2},    // the vertices overflow
                      TBigMeshCase{"ManyOfBoth", 65536, 150000, 5}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TRingCase {
  const char* Name;
  uint32_t Before;  // vertices drawn before the line
  int32_t LineBase;
};

class DirectXRingTest : public DirectXFakeTest, public ::testing::WithParamInterface<TRingCase> {};

TEST_P(DirectXRingTest, TheVertexRingWrapsOnlyWhenABatchDoesNotFit) {
  Start();
  MakeBitmapCanvas();
  Frame();
  const std::vector<TolColorTexVertexNormal> V(GetParam().Before);
  const uint16_t I[3] = {0, 1, 2};
  // FillTriangles writes the Before vertices for one triangle, leaving the ring's write position
  // at Before times 36.
  Canvas->FillTriangles(V, I, 1);
  EXPECT_EQ(Canvas->VertexWritePos(), int32_t(GetParam().Before * 36));
  // A line takes two vertices, 72 more. From 65533 it ends exactly at 65535 and fits; from 65534
  // it would pass the ring's end, so the ring wraps and the line starts at 0.
  Canvas->DrawLine(TolVector{}, TolVector{1, 1, 1, 1}, 1);
  ASSERT_EQ(Fake->Draws.size(), 2u);
  EXPECT_EQ(Fake->Draws[1].BaseVertexIndex, GetParam().LineBase);
  EXPECT_EQ(Fake->Draws[1].Type, TD3DPrimitiveType::LineList);
  EXPECT_EQ(Canvas->VertexWritePos(), GetParam().LineBase * 36 + 72);
  Canvas->EndScene();
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectXRingTest,
                         ::testing::Values(TRingCase{"FitsExactly", 65533, 65533}, TRingCase{"Wraps", 65534, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DirectXFakeTest, TiledMaterialGetsATextureMatrix) {
  Start();
  MakeBitmapCanvas();
  Frame();
  TolBitmap* Texture = Create<TolBitmap>(4, 4);
  Canvas->Material()->Texture = Texture;
  // Tiling 2 across and 3 down shows up as a texture matrix with 2 and 3 on its first two diagonal
  // entries, applied to two coordinates.
  Canvas->Material()->SetBitmapTileX(2);
  Canvas->Material()->SetBitmapTileY(3);
  Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
  const TD3DDeviceState& S = Fake->Draws.back().State;
  EXPECT_EQ(S.StageState(TD3DTextureStageState::TextureTransformFlags), uint32_t(TD3DTextureTransformFlags::Count2));
  TD3DMatrix Expected;
  Expected.M[0][0] = 2;
  Expected.M[1][1] = 3;
  EXPECT_EQ(S.Transform(TD3DTransform::Texture0), Expected);
  EXPECT_NE(Fake->Draws.back().Texture, nullptr);
  Canvas->EndScene();
  // The material lets go of the texture before the bitmap is freed.
  Canvas->Material()->Texture = nullptr;
  Free(Texture);  // drops its texture from the canvas
  EXPECT_TRUE(Canvas->CachedBitmaps().empty());
}


TEST_F(DirectXFakeTest, BoxEdgesAreTwelveLinesAndABoxIsOneDraw) {
  Start();
  MakeBitmapCanvas();
  Frame();
  Canvas->Material()->SetDiffuseColor(0xFF336699);
  Canvas->DrawCube(TolVector{}, TolVector{2, 4, 6, 0}, 0.5f);
  // DrawCube makes 12 separate line draws, each coloured with the diffuse colour at half opacity.
  ASSERT_EQ(Fake->Draws.size(), 12u);
  for (const TD3DFakeDraw& D : Fake->Draws) {
    EXPECT_EQ(D.Type, TD3DPrimitiveType::LineList);
    EXPECT_EQ(D.Vertices()[0].Color, ApplyOpacity(0xFF336699, 0.5f));
  }
  Fake->Draws.clear();
  Canvas->FillCube(TolVector{1, 2, 3, 1}, TolVector{2, 4, 6, 0}, 1);
  ASSERT_EQ(Fake->Draws.size(), 1u);
  const TD3DFakeDraw& D = Fake->Draws[0];
  // Four vertices for each of the six faces, with 36 indices making 12 triangles.
  EXPECT_EQ(D.NumVertices, 24u);
  EXPECT_EQ(D.Indices.size(), 36u);
  EXPECT_EQ(D.PrimitiveCount, 12u);
  // Each face's normal points outward from the centre.
  const std::vector<TD3DFakeVertex> V = D.Vertices();
  // For each face, its first vertex minus the centre (1, 2, 3) has a positive dot product with the
  // face's normal.
  for (int F = 0; F < 6; ++F) {
    const TD3DFakeVertex& P = V[4 * F];
    EXPECT_GT((P.X - 1) * P.NX + (P.Y - 2) * P.NY + (P.Z - 3) * P.NZ, 0) << F;
  }
  Canvas->EndScene();
}

TEST_F(DirectXFakeTest, TexturesAreRefreshedWhenTheBitmapChangesAndReplacedWhenItsSizeDoes) {
  Start();
  MakeBitmapCanvas();
  TolBitmap* Texture = Create<TolBitmap>(2, 2);
  Texture->Pixels()[3] = 0xFF010203;
  // The first update creates the texture and clears the bitmap's NeedUpdate flag.
  Canvas->UpdateBitmap(Texture);
  auto* T = static_cast<TD3DTexture*>(Canvas->GetCachedBitmapHandle(Texture));
  ASSERT_NE(T, nullptr);
  EXPECT_FALSE(Texture->NeedUpdate());
  EXPECT_EQ(TD3DFakeDevice::TexturePixels(T)[3], 0xFF010203u);

  Texture->Pixels()[3] = 0xFF040506;
  Canvas->UpdateBitmap(Texture);  // unchanged as far as the canvas knows
  EXPECT_EQ(TD3DFakeDevice::TexturePixels(T)[3], 0xFF010203u);
  // Flagging the bitmap makes the next update upload the new pixel.
  Texture->SetNeedUpdate(true);
  Canvas->UpdateBitmap(Texture);
  EXPECT_EQ(TD3DFakeDevice::TexturePixels(T)[3], 0xFF040506u);

  // The new size gets a new 3 by 1 texture in place of the old one, not a second cache entry.
  Texture->SetSize(3, 1);
  Canvas->UpdateBitmap(Texture);
  auto* T2 = static_cast<TD3DTexture*>(Canvas->GetCachedBitmapHandle(Texture));
  ASSERT_NE(T2, nullptr);
  TD3DSurfaceDesc Desc;
  ASSERT_EQ(T2->GetLevelDesc(0, Desc), TD3DResult::Ok);
  EXPECT_EQ(Desc.Width, 3u);
  EXPECT_EQ(Desc.Height, 1u);
  EXPECT_EQ(Canvas->CachedBitmaps().size(), 1u);
  Free(Texture);
}

TEST_F(DirectXFakeTest, EveryCanvasThatTexturesABitmapSeesEachChangeOfIt) {
  Start();
  MakeBitmapCanvas();
  TolBitmap* Second = Create<TolBitmap>(8, 4);
  auto* Other = Create<TolDirectXCanvas>(Second);
  TolBitmap* Texture = Create<TolBitmap>(2, 2);
  // Updates C's texture from the bitmap and returns pixel 3 of it.
  auto Shown = [&](TolDirectXCanvas* C) {
    C->UpdateBitmap(Texture);
    return TD3DFakeDevice::TexturePixels(static_cast<TD3DTexture*>(C->GetCachedBitmapHandle(Texture)))[3];
  };
  // One change, seen by the canvas that refreshes first and by the other after it.
  for (uint32_t Pixel : {0xFF010203u, 0xFF040506u}) {
    uint32_t* Pixels = nullptr;
    // Writing through Map and Unmap records the change for every canvas, so the second canvas
    // still sees it after the first has refreshed.
    ASSERT_TRUE(Texture->Map(Pixels, true));
    Pixels[3] = Pixel;
    Texture->Unmap();
    EXPECT_EQ(Shown(Canvas), Pixel);
    EXPECT_EQ(Shown(Other), Pixel);
  }
  Free(Texture);
  Free(Other);
  Free(Second);
}

// A frame read back into a bitmap is a change of it, as a write through Map is: every canvas that textures
// the bitmap takes the new frame. No frame drawn (a lost device) and no frame at all change nothing, and
// then nothing is uploaded again.
TEST_F(DirectXFakeTest, AFrameRenderedIntoABitmapIsAChangeOfIt) {
  Start();
  MakeBitmapCanvas();
  TolBitmap* Second = Create<TolBitmap>(8, 4);
  auto* Other = Create<TolDirectXCanvas>(Second);
  int Changes = 0;
  // Counts each change notification of the target bitmap.
  Bitmap->OnChange = [&](TObject*) { ++Changes; };
  auto Render = [&](TolColor Color) {
    Canvas->ResetScene();
    // The clear happens only when the frame began, so a lost device leaves the frame undrawn.
    if (Canvas->BeginScene()) Canvas->Clear(Color);
    Canvas->EndScene();
  };
  auto Shown = [&] {
    Other->UpdateBitmap(Bitmap);
    return TD3DFakeDevice::TexturePixels(static_cast<TD3DTexture*>(Other->GetCachedBitmapHandle(Bitmap)))[0];
  };
  for (uint32_t Color : {0xFF010203u, 0xFF040506u}) {
    Render(Color);
    EXPECT_EQ(Shown(), Color);
  }
  // One change for each rendered frame.
  EXPECT_EQ(Changes, 2);

  // The log is cleared so that the LockRect count covers only the refresh with no change and the
  // lost-device frame.
  Fake->Calls.clear();
  EXPECT_EQ(Shown(), 0xFF040506u);
  Fake->Cues.CooperativeLevel = TD3DResult::DeviceLost;
  Render(0xFF070809);
  EXPECT_EQ(Shown(), 0xFF040506u);
  // No upload took place, because neither refresh had a change to take.
  EXPECT_EQ(Count("LockRect"), 0u);
  EXPECT_EQ(Changes, 2);
  // The handler is cleared before the objects are freed, since its lambda captures this test's
  // locals.
  Bitmap->OnChange = nullptr;
  Free(Other);
  Free(Second);
}

// What each state records into its block. Colour and alpha of stage 0 take the same operation over
// (Arg1, diffuse); with the texture off, diffuse passes through as the second argument. The projection
// states set their projection (its values are the projection tests' business) and reset world and view.
TEST_F(DirectXFakeTest, EachStateRecordsItsDeviceSetUp) {
  Start();
  Fake->Calls.clear();
  MakeBitmapCanvas();
  // The canvas builds one block per state, in state order.
  std::vector<std::vector<std::string>> Blocks;
  // Calls before the first block are ignored. Projection transforms keep only their name, since
  // their matrices are not checked here.
  for (const std::string& C : Fake->Calls)
    if (C == "BeginStateBlock()")
      Blocks.emplace_back();
    else if (!Blocks.empty() && C.rfind("SetTransform(Projection", 0) == 0)
      Blocks.back().push_back("SetTransform(Projection)");
    else if (!Blocks.empty() && C.rfind("Set", 0) == 0)
      Blocks.back().push_back(C);
  // One block per canvas state; indexing Blocks by State below relies on the blocks being built in
  // state order.
  ASSERT_EQ(Blocks.size(), size_t(CanvasStateCount3D));

  auto N = [](auto E) { return std::to_string(uint32_t(E)); };
  // Stage 0 setup: colour and then alpha, each given the operation, Arg1, and diffuse as Arg2.
  auto Stage = [&](TD3DTextureOp Op, TD3DTextureArg Arg1) {
    std::vector<std::string> R;
    for (const char* Part : {"Color", "Alpha"}) {
      R.push_back("SetTextureStageState(0, " + std::string(Part) + "Op, " + N(Op) + ")");
      R.push_back("SetTextureStageState(0, " + std::string(Part) + "Arg1, " + N(Arg1) + ")");
      R.push_back("SetTextureStageState(0, " + std::string(Part) + "Arg2, " + N(TD3DTextureArg::Diffuse) + ")");
    }
    return R;
  };
  // Mip filtering is always linear; only minification and magnification follow the state.
  auto Filter = [&](TD3DTextureFilter MinMag) {
    return std::vector<std::string>{"SetSamplerState(0, MipFilter, " + N(TD3DTextureFilter::Linear) + ")",
                                    "SetSamplerState(0, MinFilter, " + N(MinMag) + ")",
                                    "SetSamplerState(0, MagFilter, " + N(MinMag) + ")"};
  };
  auto Render = [&](const char* State, auto Value) {
    return std::vector<std::string>{"SetRenderState(" + std::string(State) + ", " + N(Value) + ")"};
  };
  auto Blend = [&](TD3DBlend Src, TD3DBlend Dest) {
    return std::vector<std::string>{"SetRenderState(SrcBlend, " + N(Src) + ")", "SetRenderState(DestBlend, " + N(Dest) + ")"};
  };
  const std::string Identity = "[1 0 0 0, 0 1 0 0, 0 0 1 0, 0 0 0 1]";
  // Both projection states set a projection and put world and view back to identity.
  const std::vector<std::string> Projection{"SetTransform(Projection)", "SetTransform(World, " + Identity + ")",
                                            "SetTransform(View, " + Identity + ")"};
  const std::pair<TolCanvasState, std::vector<std::string>> Cases[] = {
      {olStateScreenProjection, Projection},
      {olStateCameraProjection, Projection},
      {olStateLightingOn, Render("Lighting", 1)},
      {olStateLightingOff, Render("Lighting", 0)},
      {olStateZTestOn, {"SetRenderState(ZEnable, 1)", "SetRenderState(ZFunc, " + N(TD3DCmp::LessEqual) + ")"}},
      {olStateZTestOff, Render("ZEnable", 0)},
      {olStateZWriteOn, Render("ZWriteEnable", 1)},
      {olStateZWriteOff, Render("ZWriteEnable", 0)},
      {olStateCullCCW, Render("CullMode", TD3DCull::CCW)},
      {olStateCullCW, Render("CullMode", TD3DCull::CW)},
      {olStateCullNone, Render("CullMode", TD3DCull::None)},
      {olStateBlendAdditive, Blend(TD3DBlend::SrcAlpha, TD3DBlend::One)},
      {olStateBlendAlpha, Blend(TD3DBlend::SrcAlpha, TD3DBlend::InvSrcAlpha)},
      {olStateWireframe, Render("FillMode", TD3DFill::Wireframe)},
      {olStateSolid, Render("FillMode", TD3DFill::Solid)},
      {olStateFlat, Render("ShadeMode", TD3DShade::Flat)},
      {olStateGouraud, Render("ShadeMode", TD3DShade::Gouraud)},
      {olStateTexDisable, Stage(TD3DTextureOp::SelectArg2, TD3DTextureArg::Diffuse)},
      {olStateTexReplace, Stage(TD3DTextureOp::SelectArg1, TD3DTextureArg::Texture)},
      {olStateTexModulate, Stage(TD3DTextureOp::Modulate, TD3DTextureArg::Texture)},
      {olStateTexNearest, Filter(TD3DTextureFilter::Point)},
      {olStateTexLinear, Filter(TD3DTextureFilter::Linear)},
  };
  // Each state's block is looked up by the state's value, and the state is printed on a mismatch.
  for (const auto& [State, Expected] : Cases) EXPECT_EQ(Blocks[State], Expected) << State;
}

// A frame drawn in parts runs each draw once, under the scissor of the parts' bounding box, and reads
// back only the parts: the rest of the shown frame is the frame before, as the back buffer keeps it, also
// between the parts where the box let the frame draw. A frame without parts after it draws and reads back
// whole; so does a frame after a resize, whose frame before is gone.
TEST_F(DirectXFakeTest, AFrameDrawnInPartsDrawsOnceUnderTheirBoxAndReadsBackOnlyThoseParts) {
  Start();
  MakeWindowCanvas(false);
  // A clear and a cube (one draw).
  auto Draw = [this](TolColor C) {
    Canvas->ResetScene();
    ASSERT_TRUE(Canvas->BeginScene());
    Canvas->Clear(C);
    Canvas->FillCube(TolVector{}, TolVector{1, 1, 1, 0}, 1);
    Canvas->EndScene();
  };
  // The last frame's calls that start with Prefix.
  auto FrameCalls = [this](const std::string& Prefix) {
    const std::vector<std::string>& All = Fake->Calls;
    // Searches backward for the last "BeginScene()"; base() points just past it, so the copy
    // starts with the frame's first call after it.
    auto Begin = std::find(All.rbegin(), All.rend(), "BeginScene()").base();
    std::vector<std::string> R;
    std::copy_if(Begin, All.end(), std::back_inserter(R), [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; });
    return R;
  };
  auto Shown = [this](int32_t X, int32_t Y) {
    const uint32_t* Bits = nullptr;
    int32_t Stride = 0;
    if (!Canvas->LockFrame(Bits, Stride)) return 0u;
    const uint32_t P = Bits[Y * Stride + X];
    Canvas->UnlockFrame();
    return P;
  };
  // A read-back of a part names its rectangle: "GetRenderTargetData(Surface#1, Surface#2, (2 1 5 3))".
  auto LastReadIsWhole = [this] {
    // A whole read has only the call's own parenthesis, while a part adds its rectangle's.
    const std::string Call = Fake.CallsOf("GetRenderTargetData").back();
    return std::count(Call.begin(), Call.end(), '(') == 1;
  };
  Draw(0xFF110000);
  EXPECT_TRUE(LastReadIsWhole()) << "the first frame";

  const std::vector<TRect> Parts = {TRect{2, 1, 5, 3}, TRect{10, 4, 16, 8}};
  // Two parts, (2 1 5 3) and (10 4 16 8), each given as left, top, right and bottom.
  Canvas->SetFrameClip(Parts);
  Draw(0xFF002200);
  // The box from the first part's top left to the second's bottom right.
  EXPECT_EQ(FrameCalls("SetScissorRect"), std::vector<std::string>{"SetScissorRect((2 1 16 8))"});
  // The clear and the cube each run once, not once per part.
  EXPECT_EQ(FrameCalls("Clear").size(), 1u);
  EXPECT_EQ(FrameCalls("DrawIndexedPrimitive").size(), 1u);
  const std::vector<std::string> Reads = FrameCalls("GetRenderTargetData");
  ASSERT_EQ(Reads.size(), 2u);
  EXPECT_NE(Reads[0].find("(2 1 5 3)"), std::string::npos) << Reads[0];
  EXPECT_NE(Reads[1].find("(10 4 16 8)"), std::string::npos) << Reads[1];
  // Pixel by pixel as a whole frame would show it.
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 16; ++X) {
      // Inside the parts the new colour shows, elsewhere the previous frame's, including points
      // inside the box but outside the parts, such as (6, 2).
      const bool Inside = (X >= 2 && X < 5 && Y >= 1 && Y < 3) || (X >= 10 && Y >= 4);
      EXPECT_EQ(Shown(X, Y), Inside ? 0xFF002200u : 0xFF110000u) << X << ", " << Y;
    }

  // Without parts the frame is drawn and read back whole, so even (0, 0), outside the old box,
  // takes the new colour.
  Canvas->SetFrameClip({});
  Draw(0xFF000033);
  EXPECT_TRUE(LastReadIsWhole()) << "without parts";
  EXPECT_EQ(Shown(0, 0), 0xFF000033u) << "outside the box of the parts before";

  Canvas->SetFrameClip(Parts);
  // Resizing, even to the same 16 by 8, drops the frame before, so the next frame is read back
  // whole despite the parts.
  Canvas->ResizeBuffer(16, 8);
  Draw(0xFF003300);
  EXPECT_TRUE(LastReadIsWhole()) << "after a resize";
  EXPECT_EQ(Shown(0, 0), 0xFF003300u);
  Canvas->SetFrameClip({});
}

// A texture takes only the part of its bitmap that changed since its canvas last filled it, when the
// bitmap knows that part (the last changes, each of a rectangle); otherwise it is filled whole. Each
// canvas takes what it missed.
TEST_F(DirectXFakeTest, ATextureTakesOnlyThePartOfItsBitmapThatChanged) {
  Start();
  MakeBitmapCanvas();
  TolBitmap* Second = Create<TolBitmap>(8, 4);
  auto* Other = Create<TolDirectXCanvas>(Second);
  TolBitmap* Texture = Create<TolBitmap>(8, 4);
  // Writes one pixel through Map, then reports the given rectangle as changed, or reports no
  // rectangle.
  auto Set = [Texture](int32_t X, int32_t Y, uint32_t Pixel, const TRect* Changed) {
    uint32_t* Pixels = nullptr;
    ASSERT_TRUE(Texture->Map(Pixels, true));
    Pixels[Y * 8 + X] = Pixel;
    if (Changed)
      Texture->Unmap(*Changed);
    else
      Texture->Unmap();
  };
  // The texture's lock as the fake records it ("Texture#7.LockRect(0, 0x0, (1 1 3 2))"); "none" without one.
  auto Lock = [this, Texture](TolDirectXCanvas* C) {
    // Scans only the calls this update added, from the last one backward, for the texture's lock.
    const size_t Before = Fake->Calls.size();
    C->UpdateBitmap(Texture);
    for (size_t I = Fake->Calls.size(); I-- > Before;)
      if (Fake->Calls[I].find(".LockRect(") != std::string::npos) return Fake->Calls[I];
    return std::string("none");
  };
  auto Pixel = [Texture](TolDirectXCanvas* C, int32_t X, int32_t Y) {
    return TD3DFakeDevice::TexturePixels(static_cast<TD3DTexture*>(C->GetCachedBitmapHandle(Texture)))[Y * 8 + X];
  };
  // Both canvases fill their new textures whole.
  EXPECT_NE(Lock(Canvas).find("0x2000"), std::string::npos) << "a new texture is filled whole";
  EXPECT_NE(Lock(Other).find("0x2000"), std::string::npos);

  const TRect A{1, 1, 3, 2}, B{5, 2, 6, 4};
  // Canvas takes A alone and then B alone, each right after its change.
  Set(1, 1, 0xFF0000AA, &A);
  EXPECT_NE(Lock(Canvas).find("(1 1 3 2)"), std::string::npos);
  EXPECT_EQ(Pixel(Canvas, 1, 1), 0xFF0000AAu);
  Set(5, 3, 0xFF0000BB, &B);
  EXPECT_NE(Lock(Canvas).find("(5 2 6 4)"), std::string::npos);
  // Other missed both changes, and the union of (1 1 3 2) and (5 2 6 4) is (1 1 6 4).
  EXPECT_NE(Lock(Other).find("(1 1 6 4)"), std::string::npos) << "both changes it missed, as one";
  EXPECT_EQ(Pixel(Other, 1, 1), 0xFF0000AAu);
  EXPECT_EQ(Pixel(Other, 5, 3), 0xFF0000BBu);
  EXPECT_EQ(Lock(Canvas), "none") << "nothing changed since";

  // An Unmap without a rectangle leaves no known part, so the next fill is whole.
  Set(0, 0, 0xFF0000CC, nullptr);
  EXPECT_NE(Lock(Canvas).find("0x2000"), std::string::npos) << "a change of no known part fills whole";
  EXPECT_EQ(Pixel(Canvas, 0, 0), 0xFF0000CCu);
  const TRect Row{0, 0, 8, 1};
  // Nine row changes follow; I = 8 writes X = 0 last, so pixel (0, 0) ends as 0xFF000008.
  for (uint32_t I = 0; I < 9; ++I) Set(int32_t(I % 8), 0, 0xFF000000 | I, &Row);
  EXPECT_NE(Lock(Other).find("0x2000"), std::string::npos) << "more changes missed than the bitmap remembers";
  EXPECT_EQ(Pixel(Other, 0, 0), 0xFF000008u);
  Free(Texture);
  Free(Other);
  Free(Second);
}

}  // namespace
