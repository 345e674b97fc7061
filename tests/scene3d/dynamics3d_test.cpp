#include "scene3d/dynamics3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fake_scene3d.h"
#include "host/headless/headless_loop.h"
#include "scene3d/random.h"
#include "scene3d_test_util.h"

namespace {

// Emitters in a scene at run time on the manual clock; their animation timer goes with each test.
class ParticleTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeAnimationTimer3D(); }

  TolParticleEmitter* Emitter() { return Scene.Add(Create<TolParticleEmitter>(nullptr)); }
  static void Tick(TolParticleEmitter* E, int Ticks, float Dt) {
    for (int I = 0; I < Ticks; ++I) E->Update(Dt);
  }
  static std::vector<TolVector> Positions(TolParticleEmitter* E) {
    std::vector<TolVector> L;
    for (int I = 0; I < E->ParticleList()->Count(); ++I) L.push_back(E->ParticleList()->GetParticle(I)->Position);
    return L;
  }

  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope{&Loop};
  TOwned<TRecordingCanvas3D> Canvas = RecordingCanvas();
  TFakeScene3D Scene{Canvas.get()};
};

TEST_F(ParticleTest, ANewEmitterHasItsDefaultsAndRunsByItself) {
  TolParticleEmitter* E = Emitter();
  EXPECT_FLOAT_EQ(E->Width(), 0.3f);
  EXPECT_FLOAT_EQ(E->Depth(), 0.3f);
  EXPECT_FALSE(E->DesignResizable());
  EXPECT_FALSE(E->ZWrite());
  EXPECT_TRUE(E->TwoSide());
  EXPECT_FLOAT_EQ(E->GetParticlePerSecond(), 20);
  EXPECT_EQ(E->GetColorBegin(), "#FFFFFFFF");
  EXPECT_EQ(E->GetColorEnd(), "#00000000");
  EXPECT_EQ(E->Keys()->Key(1)->Key(), 10u);
  EXPECT_EQ(E->Rect()->GetRect(), (TpxRect{0, 0, 1, 1}));
  ASSERT_NE(E->Animation(), nullptr);
  EXPECT_FALSE(E->Animation()->Stored());
  EXPECT_TRUE(E->Animation()->Running());
  // The shared 16 ms timer drives it.
  Loop.Advance(1000);
  EXPECT_GT(E->ParticleList()->Count(), 5);
  EXPECT_GT(E->Time(), 0.9f);
}

// The accumulator takes each tick's dt, and the tick emits the whole intervals it holds and keeps the
// rest: with dt and the interval exact in binary, Ticks x Dt x PerSecond particles leave in all.
struct TRateCase {
  float PerSecond, Dt;
  int Ticks;
  int Expected;
};

TEST_F(ParticleTest, TheCountFollowsTheEmissionRate) {
  const TRateCase Cases[] = {
      {32, 1.0f / 64, 30, 15},   // one on every second tick
      {16, 1.0f / 64, 100, 25},  // one on every fourth tick
      {128, 1.0f / 64, 64, 128}, // two on every tick
      {16, 3, 4, 192},           // ticks longer than a particle's life: 48 on every tick
  };
  for (const TRateCase& C : Cases) {
    SCOPED_TRACE(C.PerSecond);
    TolParticleEmitter* E = Emitter();
    E->Animation()->Stop();
    E->SetLifeTime(100);
    E->SetParticlePerSecond(C.PerSecond);
    Tick(E, C.Ticks, C.Dt);
    EXPECT_EQ(E->ParticleList()->Count(), C.Expected);
  }
}

// However slowly the ticks come, the emitter shows what it sent out in the last particle life (2 s):
// 32 particles at 16 a second, born one interval (1/16 s) apart, so their ages spread over the life
// rather than lying in one clump per tick.
TEST_F(ParticleTest, SlowTicksStillShowTheParticlesOfTheLastLife) {
  for (float Dt : {0.25f, 0.5f, 1.5f, 3.0f}) {
    SCOPED_TRACE(Dt);
    TolParticleEmitter* E = Emitter();
    E->Animation()->Stop();
    E->SetParticlePerSecond(16);
    for (int I = 0; I < 12; ++I) {
      E->Update(Dt);
      EXPECT_GT(E->ParticleList()->Count(), 0) << I;
    }
    ASSERT_EQ(E->ParticleList()->Count(), 32);
    float Youngest = 100, Oldest = 0;
    for (int I = 0; I < 32; ++I) {
      Youngest = std::min(Youngest, E->ParticleList()->GetParticle(I)->Age);
      Oldest = std::max(Oldest, E->ParticleList()->GetParticle(I)->Age);
    }
    EXPECT_NEAR(Oldest - Youngest, 2 - 1.0f / 16, 1e-3f);
  }
}

// What a run leaves: the emitter's clock and accumulator, and each particle's place, speed and age.
struct TEmitterState {
  float Time, Accumulator;
  std::vector<TolVector> Positions, Velocities;
  std::vector<float> Ages;
  bool operator==(const TEmitterState&) const = default;
};

TEmitterState StateOf(TolParticleEmitter* E) {
  TEmitterState S{E->Time(), E->EmitAccumulator(), {}, {}, {}};
  for (int I = 0; I < E->ParticleList()->Count(); ++I) {
    const TolParticle* P = E->ParticleList()->GetParticle(I);
    S.Positions.push_back(P->Position);
    S.Velocities.push_back(P->Velocity);
    S.Ages.push_back(P->Age);
  }
  return S;
}

// A tick that is not a finite number of at least 0 is a tick of no time: at 16 particles a second
// and ticks of 1/64 s one particle leaves every fourth tick, before the odd tick and after it.
class ParticleOddTickTest : public ParticleTest, public ::testing::WithParamInterface<float> {};

TEST_P(ParticleOddTickTest, IsATickOfNoTime) {
  auto Run = [&](float Odd, TEmitterState& AtOdd) {
    RandSeed3D(5);
    TolParticleEmitter* E = Emitter();
    E->Animation()->Stop();
    E->SetParticlePerSecond(16);
    Tick(E, 8, 1.0f / 64);
    E->Update(Odd);
    AtOdd = StateOf(E);
    Tick(E, 8, 1.0f / 64);
    return StateOf(E);
  };
  TEmitterState OddAt, NoneAt;
  const TEmitterState Odd = Run(GetParam(), OddAt), None = Run(0, NoneAt);
  EXPECT_EQ(OddAt, NoneAt);
  EXPECT_EQ(Odd, None);
  EXPECT_EQ(Odd.Time, 0.25f);
  EXPECT_EQ(Odd.Accumulator, 0);
  EXPECT_EQ(Odd.Ages.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Ticks, ParticleOddTickTest,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           -std::numeric_limits<float>::quiet_NaN(), -1.0f / 64, -0.0f,
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::max()),
                         [](const auto& Info) {
                           const float T = Info.param;
                           if (std::isnan(T)) return std::string(std::signbit(T) ? "MinusNaN" : "NaN");
                           if (std::isinf(T)) return std::string(T < 0 ? "MinusInfinity" : "Infinity");
                           if (T == 0) return std::string("MinusZero");
                           return std::string(T < -1 ? "MostNegative" : "Negative");
                         });

// A tick far longer than a particle's life: the particles before it are gone, and the emitter shows
// what it sent out in the tick's last life (2 s at 20 a second: 40 particles, one interval apart),
// however long the tick; the ticks after it go on at the same rate.
class ParticleHugeTickTest : public ParticleTest, public ::testing::WithParamInterface<float> {};

TEST_P(ParticleHugeTickTest, LeavesTheParticlesOfItsLastLife) {
  TolParticleEmitter* E = Emitter();
  E->Animation()->Stop();
  Tick(E, 10, 0.016f);
  ASSERT_EQ(E->ParticleList()->Count(), 3);
  E->Update(GetParam());
  ASSERT_EQ(E->ParticleList()->Count(), 40);
  std::vector<float> Ages;
  for (int I = 0; I < 40; ++I) Ages.push_back(E->ParticleList()->GetParticle(I)->Age);
  // Oldest first, each one interval younger than the one before.
  for (size_t I = 1; I < Ages.size(); ++I) EXPECT_NEAR(Ages[I - 1] - Ages[I], 0.05f, 1e-4f) << I;
  EXPECT_LT(Ages.front(), 2);
  EXPECT_GE(Ages.back(), 0);
  EXPECT_LT(E->EmitAccumulator(), 0.05f);
  // One a tick at 20 a second and ticks of 0.05 s, one dying as one is born.
  Tick(E, 100, 0.05f);
  EXPECT_NEAR(E->ParticleList()->Count(), 40, 1);
}

INSTANTIATE_TEST_SUITE_P(Ticks, ParticleHugeTickTest,
                         ::testing::Values(1e5f, 1.2e8f, 1e30f, std::numeric_limits<float>::max()),
                         [](const auto& Info) { return "Tick" + std::to_string(int(std::log10(Info.param))); });

TEST_F(ParticleTest, TheRateSetterKeepsZeroStopsOnNegativeAndLowersTheAccumulator) {
  TolParticleEmitter* E = Emitter();
  E->Animation()->Stop();
  Tick(E, 3, 0.016f);
  EXPECT_FLOAT_EQ(E->EmitAccumulator(), 0.048f);
  E->SetParticlePerSecond(0);
  EXPECT_FLOAT_EQ(E->ParticleInterval(), 0.05f);
  E->SetParticlePerSecond(100);
  EXPECT_FLOAT_EQ(E->EmitAccumulator(), 0.01f);
  E->SetParticlePerSecond(-1);
  EXPECT_EQ(E->ParticleInterval(), 0);
  EXPECT_EQ(E->EmitAccumulator(), 0);
  EXPECT_FLOAT_EQ(E->GetParticlePerSecond(), 1);
  Tick(E, 100, 0.016f);
  EXPECT_EQ(E->ParticleList()->Count(), 0);
}

TEST_F(ParticleTest, AnEndlessRateIsCappedAtWhatOneDrawCanHold) {
  TolParticleEmitter* E = Emitter();
  E->Animation()->Stop();
  E->SetLifeTime(100);
  E->SetParticlePerSecond(1e12f);
  Tick(E, 10, 0.016f);
  EXPECT_EQ(E->ParticleList()->Count(), MaxParticles3D);
  Scene.Camera = Scene.Add(Create<TolCamera>(nullptr));
  Scene.Render();
  EXPECT_EQ(E->Vertices().size(), size_t(MaxParticles3D) * 4);
  EXPECT_EQ(E->Indices().back(), 65535);
}

TEST_F(ParticleTest, AFixedSeedGivesTheSameParticles) {
  auto Run = [&](uint32_t Seed) {
    RandSeed3D(Seed);
    TolParticleEmitter* E = Emitter();
    E->Animation()->Stop();
    E->PositionDispersion()->SetPoint(MakePoint3D(1, 2, 3));
    E->SetCentrifugalVelMax(1);
    Tick(E, 40, 0.016f);
    return Positions(E);
  };
  const std::vector<TolVector> First = Run(7);
  ASSERT_EQ(First.size(), 12u);  // 0.64 s at 20 a second
  EXPECT_EQ(Run(7), First);
  EXPECT_NE(Run(8), First);
}

TEST_F(ParticleTest, LifeTimeRoundsToWholeThirtiethsWithTheEndKeyAtTheEnd) {
  TolParticleEmitter* E = Emitter();
  E->SetLifeTime(1.0f);
  EXPECT_EQ(E->Keys()->Key(1)->Key(), 30u);
  EXPECT_FLOAT_EQ(E->LifeTime(), 1);
  E->SetLifeTime(0.51f);  // Round(15.3) = 15
  EXPECT_EQ(E->Keys()->Key(1)->Key(), 15u);
  EXPECT_FLOAT_EQ(E->LifeTime(), 0.5f);
  // With another number of keys the value is stored as it is.
  E->Keys()->Add();
  E->SetLifeTime(0.51f);
  EXPECT_FLOAT_EQ(E->LifeTime(), 0.51f);
}

TEST_F(ParticleTest, TheRampInterpolatesBetweenKeysAndExtrapolatesPastTheLast) {
  TolParticleEmitter* E = Emitter();
  // Keys: 0 s (scale 1, white) and 10/30 s (scale 0.1, transparent black).
  struct TRampCase {
    float Age, Scale;
    TolColor Color;
  };
  const TRampCase Cases[] = {
      {0, 1, 0xFFFFFFFF},
      {5.0f / 30, 0.55f, 0x80808080},  // halfway; bytes 255 -> 0 halfway round to 0x80
      {10.0f / 30, 0.1f, 0x00000000},
      {20.0f / 30, -0.8f, 0},  // t = 2: 1 + (0.1 - 1) x 2
  };
  for (const TRampCase& C : Cases) {
    SCOPED_TRACE(C.Age);
    EXPECT_NEAR(E->ScaleAt(C.Age), C.Scale, 1e-5f);
    if (C.Age <= 10.0f / 30) {
      EXPECT_EQ(E->ColorAt(C.Age), C.Color);
    }
  }
  // Spin follows its keys the same way.
  E->SetSpinEnd(90);
  EXPECT_NEAR(E->SpinAt(5.0f / 30), 45, 1e-4f);
  // Without two keys there is no ramp: nothing to draw.
  E->Keys()->Delete(1);
  EXPECT_EQ(E->ScaleAt(0), 0);
  EXPECT_EQ(E->ColorAt(0), 0u);
}

TEST_F(ParticleTest, ParticlesAgeMoveAndDie) {
  TolParticleEmitter* E = Emitter();
  E->Animation()->Stop();
  E->SetSpreadAngle(0);
  E->SetVelocityMin(1);
  E->SetVelocityMax(1);
  E->SetParticlePerSecond(-1);
  E->Emit(1);
  TolParticle* P = E->ParticleList()->GetParticle(0);
  // Without a camera the fan lies about Y and starts along X: SpreadAngle 0 sends it along X.
  ExpectPoint(P->Velocity, 1, 0, 0, 1e-6f);
  E->Gravity()->SetPoint(MakePoint3D(0, 0, -10));
  E->Update(0.1f);
  // Velocity first takes the jitter (within 0.001) and gravity, then moves the particle.
  ExpectPoint(P->Velocity, 1, 0, -1, 0.0011f);
  ExpectPoint(P->Position, 0.1f, 0, -0.1f, 0.0002f);
  EXPECT_FLOAT_EQ(P->Age, 0.1f);
  // A particle whose age has reached LifeTime - dt goes before it moves.
  P->Age = E->LifeTime() - 0.1f;
  E->Update(0.1f);
  EXPECT_EQ(E->ParticleList()->Count(), 0);
}

TEST_F(ParticleTest, FrictionSlowsByItsFactorPerSecond) {
  TolParticleEmitter* E = Emitter();
  E->Animation()->Stop();
  E->SetParticlePerSecond(-1);
  E->SetSpreadAngle(0);
  E->SetVelocityMin(2);
  E->SetVelocityMax(2);
  E->SetFriction(0.5f);
  E->SetLifeTime(100);
  E->Emit(1);
  Tick(E, 10, 0.1f);
  EXPECT_NEAR(E->ParticleList()->GetParticle(0)->Velocity.X, 1, 0.01f);
}

TEST_F(ParticleTest, AHiddenEmitterThatParticlesFollowTakesThemAway) {
  for (bool Follow : {false, true}) {
    SCOPED_TRACE(Follow);
    TolParticleEmitter* E = Emitter();
    E->Animation()->Stop();
    E->SetFollowToOwner(Follow);
    E->SetParticlePerSecond(-1);
    E->Emit(3);
    E->Update(0.016f);
    // Moving the emitter carries following particles along.
    const float X = E->ParticleList()->GetParticle(0)->Position.X;
    E->Position()->SetX(5);
    E->Update(0.016f);
    EXPECT_NEAR(E->ParticleList()->GetParticle(0)->Position.X - X, Follow ? 5 : 0, 0.1f);
    E->SetVisible(false);
    E->Update(0.016f);
    EXPECT_EQ(E->ParticleList()->Count(), Follow ? 0 : 3);
  }
}

TEST_F(ParticleTest, AllParticlesDrawInOneCallOfCameraFacingQuads) {
  TolParticleEmitter* E = Emitter();
  E->Animation()->Stop();
  E->SetParticlePerSecond(-1);
  E->SetBitmap("spark");
  E->Rect()->SetRect(TpxRect{0.25f, 0, 0.5f, 1});
  E->Emit(3);
  // Without a camera the quads are there, and empty.
  Scene.Render();
  ASSERT_EQ(E->Vertices().size(), 12u);
  EXPECT_TRUE(std::all_of(E->Vertices().begin(), E->Vertices().end(),
                          [](const TolColorTexVertexNormal& X) { return X == TolColorTexVertexNormal{}; }));
  Scene.Camera = Scene.Add(Create<TolCamera>(nullptr));
  // The second particle at (1, 2, 3), half way through the ramp's first span: scale 0.55.
  TolParticle* P = E->ParticleList()->GetParticle(1);
  P->Position = V(1, 2, 3);
  P->Age = 5.0f / 30;
  Canvas->TakeLog();
  Scene.Render();
  const std::vector<std::string> Log = Canvas->TakeLog();
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "FillTriangles"), 1);
  const auto Fill = std::find(Log.begin(), Log.end(), "FillTriangles");
  ASSERT_NE(Fill, Log.end());
  EXPECT_EQ(*(Fill - 1), "SetProjection olStateZTestOff");
  EXPECT_EQ(*(Fill + 1), "SetProjection olStateZTestOn");
  EXPECT_EQ(*(Fill + 2), "SetProjection olStateBlendAlpha");
  EXPECT_NE(std::find(Log.begin(), Fill, "SetProjection olStateBlendAdditive"), Fill);
  EXPECT_EQ(Canvas->Material()->Bitmap(), "spark");
  EXPECT_FALSE(Canvas->Material()->Lighting());

  ASSERT_EQ(E->Vertices().size(), 12u);
  ASSERT_EQ(E->Indices().size(), 18u);
  // The camera looks along +Y: the quad lies in X and Z around the particle, half its edge each way.
  const TolColorTexVertexNormal* Q = &E->Vertices()[4];
  const float H = 0.55f / 2;
  const float Expected[4][2] = {{1 - H, 3 - H}, {1 + H, 3 - H}, {1 + H, 3 + H}, {1 - H, 3 + H}};
  const float Us[4] = {0.25f, 0.5f, 0.5f, 0.25f}, Vs[4] = {0, 0, 1, 1};
  for (int K = 0; K < 4; ++K) {
    SCOPED_TRACE(K);
    EXPECT_NEAR(Q[K].X, Expected[K][0], 1e-5f);
    EXPECT_NEAR(Q[K].Y, 2, 1e-5f);
    EXPECT_NEAR(Q[K].Z, Expected[K][1], 1e-5f);
    EXPECT_EQ(Q[K].Color, 0x80808080u);
    EXPECT_EQ(Q[K].U, Us[K]);
    EXPECT_EQ(Q[K].V, Vs[K]);
  }
  EXPECT_EQ(std::vector<uint16_t>(E->Indices().begin() + 6, E->Indices().begin() + 12),
            (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));

  // Spin turns the quad about the camera's up axis (Y): a quarter turn swaps its X and Z extents.
  E->SetSpinBegin(180);
  E->SetSpinEnd(180);
  Scene.Render();
  EXPECT_NEAR(Q[0].X, 1 + H, 1e-5f);
  EXPECT_NEAR(Q[0].Z, 3 + H, 1e-5f);

  // Nothing at design time.
  Scene.Designing = true;
  Canvas->TakeLog();
  Scene.Render();
  EXPECT_EQ(std::count(Canvas->Log.begin(), Canvas->Log.end(), "FillTriangles"), 0);
}

TEST_F(ParticleTest, AssignAndStreamingKeepTheSettings) {
  TolParticleEmitter* A = Emitter();
  A->SetBitmap("spark");
  A->SetBlendingMode(olBlendBlend);
  A->Gravity()->SetPoint(MakePoint3D(0, 0, -1));
  A->SetParticlePerSecond(50);
  A->SetVelocityMode(svmRelative);
  A->SetTangentVelMax(3);
  A->SetLifeTime(1);
  A->SetColorEnd("#8000FF00");
  A->SetEditor(4);
  TolParticleEmitter* B = Emitter();
  B->Assign(A);
  EXPECT_EQ(B->Bitmap(), "spark");
  EXPECT_EQ(B->BlendingMode(), olBlendBlend);
  EXPECT_EQ(B->Gravity()->Z(), -1);
  EXPECT_FLOAT_EQ(B->ParticleInterval(), 0.02f);
  EXPECT_EQ(B->TangentVelMax(), 3);
  EXPECT_EQ(B->Keys()->Key(1)->Key(), 30u);
  EXPECT_EQ(B->GetColorEnd(), "#8000FF00");

  const std::string Text = SaveText(A);
  EXPECT_NE(Text.find("ColorEnd = '#8000FF00'"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Editor"), std::string::npos);
  EXPECT_EQ(Text.find("TolParticleAnimation"), std::string::npos);
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  StartModule(Dynamics3DModule);
  auto* C = static_cast<TolParticleEmitter*>(LoadObjectFromText3D(nullptr, S));
  ASSERT_NE(C, nullptr);
  Scene.Add(C);
  EXPECT_EQ(C->VelocityMode(), svmRelative);
  EXPECT_FLOAT_EQ(C->LifeTime(), 1);
  EXPECT_EQ(C->GetColorEnd(), "#8000FF00");
  EXPECT_EQ(C->Gravity()->Z(), -1);
  // One animation of its own, not a second one read from the text.
  int Animations = 0;
  for (int I = 0; I < C->GetChildrenCount(); ++I) Animations += C->GetChild(I)->Is<TolParticleAnimation>();
  EXPECT_EQ(Animations, 1);
}

TEST(ParticleModule, RegistersTheEmitterUnderDynamics) {
  StartModule(Dynamics3DModule);
  const auto& R = ClassRegistry3D();
  EXPECT_TRUE(std::any_of(R.begin(), R.end(), [](const TolCategoryClass& C) {
    return C.Category == "Dynamics" && C.Class == &TolParticleEmitter::StaticClass();
  }));
  StopModules();
}

}  // namespace
