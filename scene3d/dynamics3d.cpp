/*
 * Runs the particle emitter's life cycle. Its private animation calls Update once per tick. Update
 * steps each living particle through StepParticle, frees the old ones and packs the list, then
 * gives birth to the particles due through Emit and CreateParticle. Render turns the list into
 * four vertices and six indices per particle with BuildQuad and draws them in one FillTriangles
 * call, taking colour, size and spin from the key ramp through FindKeys and RampFactor. The
 * emitter owns its keys, particle list, texture rectangle, gravity and dispersion, while the
 * clock, last position and birth accumulator carry state from tick to tick.
 */
#include "scene3d/dynamics3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine2d/object_list.h"
#include "host/sysutils.h"
#include "scene3d/canvas3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/random.h"

namespace {

// Velocity nudge per axis and per step, in scene units per second.
constexpr float JitterRange = 0.002f;
// The ramp's keys count thirtieths of a second.
constexpr float KeysPerSecond = 30;
constexpr int ListGrowth = 64;

// Direction zeroes W so that a matrix transform turns a vector without translating it, while Point
// sets W to 1 so that it is moved; SamePoint compares X, Y and Z only.
TolVector Direction(const TolVector& V) { return TolVector{V.X, V.Y, V.Z, 0}; }
TolVector Point(const TolVector& V) { return TolVector{V.X, V.Y, V.Z, 1}; }
bool SamePoint(const TolVector& A, const TolVector& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }

}  // namespace

// The extent is doubled into a full width per axis, and each draw is shifted by 0.5 so the point
// is centred on the origin: with Scale 1 and an extent X of 2, a draw of 0.25 gives X = -1. The
// extent's W is scaled too, but R.W is set to 1 so the result adds as a point.
TolVector RandomDispersion(float Scale, const TolPosition* Extent) {
  const TolVector E = VectorScale3D(Extent ? Extent->GetVector() : TolVector{1, 1, 1, 1}, 2 * Scale);
  TolVector R;
  R.X = (RandomFloat3D() - 0.5f) * E.X;
  R.Y = (RandomFloat3D() - 0.5f) * E.Y;
  R.Z = (RandomFloat3D() - 0.5f) * E.Z;
  R.W = 1;
  return R;
}

// ---------------------------------------------------------------------------------------------
// TolParticleList

TolParticleList::TolParticleList(TolParticleEmitter* AEmitter) : FEmitter(AEmitter), FList(Create<TpxObjectList>()) {
  FList->Delta = ListGrowth;
}

// Frees the list together with the particles still in it.
TolParticleList::~TolParticleList() { TpxObjectList::FreeWithItems(FList); }

// The back pointer is set before appending, so a particle in the list knows which list holds it.
void TolParticleList::Add(TolParticle* Particle) {
  Particle->ParticleList = this;
  FList->Add(Particle);
}

void TolParticleList::Pack() { FList->Pack(); }

TolParticle* TolParticleList::GetParticle(int Index) const { return static_cast<TolParticle*>(FList->Items[Index]); }

// The entry is set to nil before the free and the count stays the same, so an index loop over the
// list keeps its positions; Pack later drops the nil entries.
void TolParticleList::FreeParticle(int Index) {
  TObject* P = FList->Items[Index];
  FList->Items[Index] = nullptr;
  Free(P);
}

int TolParticleList::Count() const { return FList->Count; }

// ---------------------------------------------------------------------------------------------
// TolParticleKey

void TolParticleKey::Publish(TPublisher<TolParticleKey>& c) {
  c.Float("Spin", &TolParticleKey::Spin, &TolParticleKey::SetSpin);
  c.Float("Scale", &TolParticleKey::Scale, &TolParticleKey::SetScale);
  c.String("Color", &TolParticleKey::GetColor, &TolParticleKey::SetColor);
  c.Int("Key", &TolParticleKey::Key, &TolParticleKey::SetKey);
}

// Copies all four values from another key; any other source goes to the base class.
void TolParticleKey::Assign(TPersistent* Source) {
  if (auto* K = As<TolParticleKey>(Source)) {
    FSpin = K->FSpin;
    FScale = K->FScale;
    FColor = K->FColor;
    FKey = K->FKey;
    return;
  }
  inherited::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TolParticleAnimation

void TolParticleAnimation::ProcessTick(float Time, float DeltaTime) {
  // The base animation advances first; the emitter is updated only while the animation runs and
  // has an emitter, with the tick's length in seconds.
  inherited::ProcessTick(Time, DeltaTime);
  if (Running() && Emitter) Emitter->Update(DeltaTime);
}

// ---------------------------------------------------------------------------------------------
// TolParticleEmitter

// The settings in declaration order, then the ramp's two ends and what the dummy shows otherwise.
void TolParticleEmitter::Publish(TPublisher<TolParticleEmitter>& c) {
  c.Object("Gravity", &TolParticleEmitter::Gravity, &TolParticleEmitter::SetGravity);
  c.Object("PositionDispersion", &TolParticleEmitter::PositionDispersion, &TolParticleEmitter::SetPositionDispersion);
  c.Float("ParticlePerSecond", &TolParticleEmitter::GetParticlePerSecond, &TolParticleEmitter::SetParticlePerSecond)
      .Default(20.0f);
  c.Enum("VelocityMode", &TolParticleEmitter::VelocityMode, &TolParticleEmitter::SetVelocityMode).Default(svmAbsolute);
  c.Enum("DispersionMode", &TolParticleEmitter::DispersionMode, &TolParticleEmitter::SetDispersionMode)
      .Default(sdmFast);
  c.Bool("FollowToOwner", &TolParticleEmitter::FollowToOwner, &TolParticleEmitter::SetFollowToOwner).Default(false);
  c.Float("LifeTime", &TolParticleEmitter::LifeTime, &TolParticleEmitter::SetLifeTime).Default(2.0f);
  c.Float("Friction", &TolParticleEmitter::Friction, &TolParticleEmitter::SetFriction).Default(1.0f);
  c.Float("DirectionAngle", &TolParticleEmitter::DirectionAngle, &TolParticleEmitter::SetDirectionAngle).Default(0.0f);
  c.Float("SpreadAngle", &TolParticleEmitter::SpreadAngle, &TolParticleEmitter::SetSpreadAngle).Default(360.0f);
  c.Float("VelocityMin", &TolParticleEmitter::VelocityMin, &TolParticleEmitter::SetVelocityMin).Default(0.5f);
  c.Float("CentrifugalVelMin", &TolParticleEmitter::CentrifugalVelMin, &TolParticleEmitter::SetCentrifugalVelMin)
      .Default(0.0f);
  c.Float("TangentVelMin", &TolParticleEmitter::TangentVelMin, &TolParticleEmitter::SetTangentVelMin).Default(0.0f);
  c.Float("VelocityMax", &TolParticleEmitter::VelocityMax, &TolParticleEmitter::SetVelocityMax).Default(0.8f);
  c.Float("CentrifugalVelMax", &TolParticleEmitter::CentrifugalVelMax, &TolParticleEmitter::SetCentrifugalVelMax)
      .Default(0.0f);
  c.Float("TangentVelMax", &TolParticleEmitter::TangentVelMax, &TolParticleEmitter::SetTangentVelMax).Default(0.0f);
  c.Event("OnCreateParticle", &TolParticleEmitter::OnCreateParticle);
  c.Object("Rect", &TolParticleEmitter::Rect, &TolParticleEmitter::SetRect);
  c.Enum("BlendingMode", &TolParticleEmitter::BlendingMode, &TolParticleEmitter::SetBlendingMode)
      .Default(olBlendAdditive);
  c.String("Bitmap", &TolParticleEmitter::Bitmap, &TolParticleEmitter::SetBitmap);
  c.Int("Editor", &TolParticleEmitter::Editor, &TolParticleEmitter::SetEditor).Stored(false);
  c.String("ColorBegin", &TolParticleEmitter::GetColorBegin, &TolParticleEmitter::SetColorBegin);
  c.Float("ScaleBegin", &TolParticleEmitter::GetScaleBegin, &TolParticleEmitter::SetScaleBegin);
  c.Float("SpinBegin", &TolParticleEmitter::GetSpinBegin, &TolParticleEmitter::SetSpinBegin);
  c.String("ColorEnd", &TolParticleEmitter::GetColorEnd, &TolParticleEmitter::SetColorEnd);
  c.Float("ScaleEnd", &TolParticleEmitter::GetScaleEnd, &TolParticleEmitter::SetScaleEnd);
  c.Float("SpinEnd", &TolParticleEmitter::GetSpinEnd, &TolParticleEmitter::SetSpinEnd);
  c.Republish("TwoSide").Default(true);
  c.Republish("ZWrite").Default(false);
}

TolParticleEmitter::TolParticleEmitter(TComponent* AOwner) : TolDummy(AOwner) {
  FDesignResizable = false;
  FDesignRotatable = false;
  SetZWrite(false);
  SetTwoSide(true);
  SetWidth(0.3f);
  SetHeight(0.3f);
  SetDepth(0.3f);
  FKeys.reset(Create<TolParticleKeys>(this));
  // The ramp starts with two keys: key 0 at time 0 with edge length 1, and key 10 (a third of a
  // second) with edge length 0.1, until SetLifeTime moves it.
  struct TKeyValues {
    uint32_t Key;
    float Scale;
    TolColor Color;
  };
  for (const TKeyValues& V : {TKeyValues{0, 1, 0xFFFFFFFF}, TKeyValues{10, 0.1f, 0x00000000}}) {
    auto* K = static_cast<TolParticleKey*>(FKeys->Add());
    K->SetKey(V.Key);
    K->SetScale(V.Scale);
    K->SetColorValue(V.Color);
  }
  // The texture rectangle spans the whole texture, from 0 to 1 on both axes.
  FRect.reset(Create<TpxBounds>(TpxRect{0, 0, 1, 1}));
  FRect->SetRect(TpxRect{0, 0, 1, 1});
  FGravity.reset(Create<TolPosition>());
  FPositionDispersion.reset(Create<TolPosition>());
  FParticleList.reset(Create<TolParticleList>(this));
  // The animation is an unstreamed child whose duration is near the float maximum, so its ticks
  // keep driving Update.
  FAnimation = Create<TolParticleAnimation>(this);
  FAnimation->Emitter = this;
  FAnimation->SetParent(this);
  FAnimation->SetStored(false);
  FAnimation->SetDuration(3.4e38f);
  FAnimation->SetEnabled(true);
}

void TolParticleEmitter::BeforeDestruction() {
  // The animation is a child: it goes before the tree takes the children, while it still knows us.
  FreeAndNil(FAnimation);
  inherited::BeforeDestruction();
}

// Copies the settings field by field; LifeTime goes through SetLifeTime so the end key moves with
// it, and only colour, scale and spin of the ramp's two ends are copied. Particles, clock and
// accumulator are not copied.
void TolParticleEmitter::Assign(TPersistent* Source) {
  auto* E = As<TolParticleEmitter>(Source);
  if (!E) {
    inherited::Assign(Source);
    return;
  }
  FBitmap = E->FBitmap;
  FBlendingMode = E->FBlendingMode;
  FGravity->Assign(E->FGravity.get());
  FPositionDispersion->Assign(E->FPositionDispersion.get());
  FParticleInterval = E->FParticleInterval;
  FVelocityMode = E->FVelocityMode;
  FFollowToOwner = E->FFollowToOwner;
  FDispersionMode = E->FDispersionMode;
  FDirectionAngle = E->FDirectionAngle;
  FSpreadAngle = E->FSpreadAngle;
  FFriction = E->FFriction;
  FRect->Assign(E->FRect.get());
  FVelocityMin = E->FVelocityMin;
  FCentrifugalVelMin = E->FCentrifugalVelMin;
  FTangentVelMin = E->FTangentVelMin;
  FVelocityMax = E->FVelocityMax;
  FCentrifugalVelMax = E->FCentrifugalVelMax;
  FTangentVelMax = E->FTangentVelMax;
  SetLifeTime(E->LifeTime());
  SetColorBegin(E->GetColorBegin());
  SetScaleBegin(E->GetScaleBegin());
  SetSpinBegin(E->GetSpinBegin());
  SetColorEnd(E->GetColorEnd());
  SetScaleEnd(E->GetScaleEnd());
  SetSpinEnd(E->GetSpinEnd());
}

// An interval of 0.05 gives 20; for an interval of 0 the division is avoided and 1 is reported.
float TolParticleEmitter::GetParticlePerSecond() const {
  return FParticleInterval == 0 ? 1 : 1 / FParticleInterval;
}

// A rate of 20 gives an interval of 0.05; a negative rate gives interval 0, which Update treats as
// no emission. The accumulator is cut back to the new interval, so that shortening it does not
// release a burst from time already carried over.
void TolParticleEmitter::SetParticlePerSecond(float Value) {
  if (Value == 0) return;
  FParticleInterval = Value < 0 ? 0 : 1 / Value;
  if (FEmitAccumulator > FParticleInterval) FEmitAccumulator = FParticleInterval;
}

// Only with exactly two keys: Value 2.01 becomes key round(60.3) = 60 and a life time of 2.0, and
// a negative value gives key 0. With any other key count the value is kept as given.
void TolParticleEmitter::SetLifeTime(float Value) {
  FLifeTime = Value;
  if (FKeys->Count() != 2) return;
  FKeys->Key(1)->SetKey(static_cast<uint32_t>(std::max(0, Round(Value * KeysPerSecond))));
  FLifeTime = FKeys->Key(1)->KeyTime();
}

void TolParticleEmitter::SetBitmap(const std::string& Value) {
  if (FBitmap == Value) return;
  FBitmap = Value;
  Repaint();
}

// The particle gets the emitter's clock as its birth time and is in the list before
// OnCreateParticle runs.
TolParticle* TolParticleEmitter::CreateParticle() {
  auto* P = Create<TolParticle>();
  P->BirthTime = FTime;
  P->Age = 0;
  FParticleList->Add(P);
  OnCreateParticle(this, P);
  return P;
}

bool TolParticleEmitter::CameraAxes(TolVector& Right, TolVector& Up, TolVector& Dir) {
  TolCanvas* C = GetCanvas();
  TolVisualObject* Camera = C ? C->Camera() : nullptr;
  if (!Camera) return false;
  const TolMatrix Inverse = GetAbsoluteMatrixInverse();
  const TolMatrix M = Camera->GetAbsoluteMatrix();
  // Direction sets W to 0, so the inverse turns each axis without moving it.
  Right = VectorNormalize3D(VectorTransform3D(Direction(M.Row(0)), Inverse));
  Up = VectorNormalize3D(VectorTransform3D(Direction(M.Row(1)), Inverse));
  Dir = VectorNormalize3D(VectorTransform3D(Direction(M.Row(2)), Inverse));
  return true;
}

void TolParticleEmitter::Emit(int N) {
  // With 16380 particles already living, a request for 10 becomes 4; a full list makes N zero and
  // nothing is sent.
  N = std::min(N, MaxParticles3D - FParticleList->Count());
  if (N <= 0) return;
  const TolVector Here = GetAbsolutePosition();
  // The fan's plane is perpendicular to the camera's up axis, in scene coordinates.
  TolVector Axis{0, 1, 0, 1}, Start{1, 0, 0, 1};
  TolCanvas* C = GetCanvas();
  if (TolVisualObject* Camera = C ? C->Camera() : nullptr) {
    Axis = VectorNormalize3D(Camera->GetAbsoluteUp());
    Start = VectorNormalize3D(Camera->GetAbsoluteRight());
  }
  for (int I = 0; I < N; ++I) {
    TolParticle* P = CreateParticle();
    P->Emitter = this;
    // Each particle starts at the emitter's position plus a dispersion within PositionDispersion,
    // and that point stays its Origin for the outward push.
    const TolVector At = Point(VectorAdd3D(Here, RandomDispersion(1, FPositionDispersion.get())));
    P->Origin = At;
    P->Position = At;
    TolVector D = Start;
    // The angle is DirectionAngle plus up to half of SpreadAngle on either side: Direction 90 and
    // Spread 60 give 60 for a draw of 0 and 120 for a draw of 1. Start is turned by it about Axis.
    const float Angle = RandomFloat3D() * FSpreadAngle + (FDirectionAngle - FSpreadAngle / 2);
    RotateVector3D(D, Axis, DegToRad(Angle));
    // Speed lies between VelocityMin and VelocityMax the same way; the defaults 0.5 and 0.8 give
    // 0.65 for a draw of 0.5.
    const float Speed = FVelocityMin + RandomFloat3D() * (FVelocityMax - FVelocityMin);
    P->Velocity = VectorScale3D(D, Speed);
    // In relative mode the velocity is read as a vector in the emitter's frame and turned into
    // scene coordinates; W 0 keeps translation out.
    if (FVelocityMode == svmRelative) P->Velocity = Point(LocalToAbsoluteVector(Direction(P->Velocity)));
    P->CentrifugalVel = FCentrifugalVelMin + RandomFloat3D() * (FCentrifugalVelMax - FCentrifugalVelMin);
    P->TangentVel = FTangentVelMin + RandomFloat3D() * (FTangentVelMax - FTangentVelMin);
    P->BirthTime = FTime;
    P->Age = 0;
  }
}

// The tangential turn's axis in the emitter's frame, found once per tick when a particle first needs
// it; none for a camera projection without a camera.
struct TolParticleEmitter::TTurnAxis {
  // Known marks that the lookup has run this tick, and Present that an axis was found; Matrix and
  // Inverse carry particles into the emitter's frame and back for the turn.
  bool Known = false, Present = false;
  TolVector Axis{};
  TolMatrix Matrix{}, Inverse{};
};

// What a step of Dt seconds does alike to every particle: worked out once per step.
struct TolParticleEmitter::TStep {
  float Dt;
  float Friction;  // the velocity factor
  TolVector Gravity;  // the velocity gained
};

// Friction acts as a rate per second: Friction 0.5 with Dt 0.5 gives a factor of about 0.707, so
// two half-second steps halve the velocity just as one step of a second does. A friction of 1
// skips the power.
TolParticleEmitter::TStep TolParticleEmitter::StepOf(float Dt) const {
  return TStep{Dt, FFriction != 1 ? Power3D(FFriction, Dt) : 1, VectorScale3D(FGravity->GetVector(), Dt)};
}

void TolParticleEmitter::StepParticle(TolParticle* P, const TStep& Step, TTurnAxis& Turn) {
  const float Dt = Step.Dt;
  // A small random nudge per axis, centred on zero and not scaled by Dt, so shorter ticks add more
  // jitter per second.
  P->Velocity.X += RandomFloat3D() * JitterRange - JitterRange / 2;
  P->Velocity.Y += RandomFloat3D() * JitterRange - JitterRange / 2;
  P->Velocity.Z += RandomFloat3D() * JitterRange - JitterRange / 2;
  P->Velocity = VectorAdd3D(P->Velocity, Step.Gravity);
  // The outward push is skipped at the Origin, where the direction to normalise would be zero.
  if (P->CentrifugalVel != 0 && !SamePoint(P->Position, P->Origin))
    P->Velocity = VectorAdd3D(P->Velocity, VectorScale3D(VectorNormalize3D(VectorSubtract3D(P->Position, P->Origin)),
                                                         P->CentrifugalVel * Dt));
  // Position moves after gravity and the push are in the velocity, and before the tangential turn.
  P->Position = VectorAdd3D(P->Position, VectorScale3D(P->Velocity, Dt));
  // The turn rotates both velocity and position by TangentVel degrees per step, not per second,
  // about an axis through the emitter's origin: both are carried into the emitter's frame, turned,
  // and carried back.
  if (P->TangentVel != 0 && !SamePoint(P->Position, P->Origin)) {
    if (!Turn.Known) {
      Turn.Known = true;
      Turn.Matrix = GetAbsoluteMatrix();
      Turn.Inverse = GetAbsoluteMatrixInverse();
      // A screen projection turns about Z; otherwise the camera's up axis is taken into the
      // emitter's frame, and without a camera Present stays false, so no particle turns this tick.
      if (Projection() == olProjectionScreen) {
        Turn.Axis = TolVector{0, 0, 1, 0};
        Turn.Present = true;
      } else if (TolCanvas* C = GetCanvas(); C && C->Camera()) {
        Turn.Axis = VectorNormalize3D(VectorTransform3D(Direction(C->Camera()->GetAbsoluteUp()), Turn.Inverse));
        Turn.Present = true;
      }
    }
    if (Turn.Present) {
      const TolMatrix R = CreateRotationMatrix3D(Turn.Axis, DegToRad(P->TangentVel));
      const TolVector V = VectorTransform3D(VectorTransform3D(Direction(P->Velocity), Turn.Inverse), R);
      const TolVector Pos = VectorTransform3D(VectorTransform3D(Point(P->Position), Turn.Inverse), R);
      P->Velocity = VectorTransform3D(Direction(V), Turn.Matrix);
      P->Position = VectorTransform3D(Point(Pos), Turn.Matrix);
    }
  }
  // Friction comes last, after the move, so it shapes the velocity from the next step on.
  if (FFriction != 1) P->Velocity = VectorScale3D(P->Velocity, Step.Friction);
  P->Age += Dt;
}

void TolParticleEmitter::Update(float Dt) {
  // A tick that is not a finite number of at least 0 is a tick of no time: it would leave the clock,
  // the accumulator and every particle without a number for good, or run them backwards.
  if (!(Dt >= 0 && Dt <= std::numeric_limits<float>::max())) Dt = 0;
  FTime += Dt;
  const TolVector Here = GetAbsolutePosition();
  // Move is how far the emitter travelled since the last update; following particles are shifted
  // by it.
  const TolVector Move = VectorSubtract3D(Here, FLastPosition);
  FLastPosition = Here;
  // One turn lookup and one step serve every particle of the tick, the newborns included.
  TTurnAxis Turn;
  const TStep Step = StepOf(Dt);
  bool Removed = false;
  int Processed = 0;
  // Count is taken once; entries freed in the loop become nil and the list is packed only after
  // it, so the indices stay valid.
  const int Count = FParticleList->Count();
  for (int I = 0; I < Count; ++I) {
    TolParticle* P = FParticleList->GetParticle(I);
    if (!P) continue;
    ++Processed;
    if (FFollowToOwner) {
      P->Position = VectorAdd3D(P->Position, Move);
      // An invisible emitter frees the particles that follow it.
      if (!Visible()) {
        FParticleList->FreeParticle(I);
        Removed = true;
        continue;
      }
    }
    // A particle that would reach its life time within this step is freed now: LifeTime 2 and Dt
    // 0.1 free it at age 1.9 or more.
    if (P->Age >= FLifeTime - Dt) {
      FParticleList->FreeParticle(I);
      Removed = true;
      continue;
    }
    StepParticle(P, Step, Turn);
  }
  if (Removed) FParticleList->Pack();
  // The particles due in this tick are born after the older ones had their step, each at its moment
  // within the tick: the newest when the accumulator last passed a whole interval, each one before it
  // an interval earlier. Those whose life would already be over are not born, so that a long tick
  // shows a stream of the last life rather than a clump at the spout; their count comes from what is
  // left over of the intervals, which stays exact however long the tick. Each newborn then takes one
  // step of what it lived of the tick. The accumulator keeps what is left over, so that the rate holds
  // whatever the ticks' lengths. Without a finite interval nothing is ever due.
  int Born = 0;
  if (FParticleInterval > 0 && FParticleInterval <= std::numeric_limits<float>::max()) {
    // In double no sum of finite ticks overflows, and the counts below stay numbers however large.
    const double Interval = FParticleInterval, Acc = double(FEmitAccumulator) + Dt;
    if (Acc < Interval) {
      FEmitAccumulator = static_cast<float>(Acc);
    } else {
      // Interval 0.05, a carried 0.03 and Dt 0.1 give Acc 0.13, Left 0.03 and Due round(0.10 /
      // 0.05) = 2; the rounding absorbs the small error of fmod and the subtraction.
      const double Left = std::fmod(Acc, Interval);
      const double Due = std::round((Acc - Left) / Interval);
      // The k-th newest (from 0) has lived Left + k x Interval.
      const double Alive = FLifeTime > Left ? std::ceil((FLifeTime - Left) / Interval) : 0;
      // The cap also keeps the double within int range before the cast.
      const int N = static_cast<int>(std::min({Due, Alive, double(MaxParticles3D)}));
      const int First = FParticleList->Count();
      Emit(N);
      // Born counts what Emit actually added, which is fewer than N when the list runs out of
      // room.
      Born = FParticleList->Count() - First;
      for (int I = 0; I < Born; ++I) {
        // In the example, newborn 0 has lived 0.08 and newborn 1 has lived 0.03; the clamp keeps
        // every step between 0 and Dt.
        const float Lived = static_cast<float>(Left + (N - 1 - I) * Interval);
        StepParticle(FParticleList->GetParticle(First + I), StepOf(std::clamp(Lived, 0.0f, Dt)), Turn);
      }
      FEmitAccumulator = static_cast<float>(Left);
    }
  }
  // A tick with no particles before or after needs no repaint.
  if (Processed > 0 || Born > 0) Repaint();
}

bool TolParticleEmitter::FindKeys(float Age, TolParticleKey*& K0, TolParticleKey*& K1) const {
  const int N = FKeys->Count();
  if (N < 2) return false;
  // Past the last key the last pair is returned, so RampFactor gives a value above 1 there; an age
  // before the first key matches no pair.
  if (Age > FKeys->Key(N - 1)->KeyTime()) {
    K0 = FKeys->Key(N - 2);
    K1 = FKeys->Key(N - 1);
    return true;
  }
  for (int I = 0; I + 1 < N; ++I) {
    if (FKeys->Key(I)->KeyTime() <= Age && Age <= FKeys->Key(I + 1)->KeyTime()) {
      K0 = FKeys->Key(I);
      K1 = FKeys->Key(I + 1);
      return true;
    }
  }
  return false;
}

namespace {

// Where Age lies between the keys' times; two keys at one time give the first key's values.
float RampFactor(const TolParticleKey* K0, const TolParticleKey* K1, float Age) {
  // Key 0 at time 0 and key 60 at 2 seconds give 0.25 at age 0.5.
  const float Span = K1->KeyTime() - K0->KeyTime();
  return Span == 0 ? 0 : (Age - K0->KeyTime()) / Span;
}

}  // namespace

float TolParticleEmitter::ScaleAt(float Age) const {
  TolParticleKey *K0, *K1;
  if (!FindKeys(Age, K0, K1)) return 0;
  return InterpolateSingle(K0->Scale(), K1->Scale(), RampFactor(K0, K1, Age));
}

float TolParticleEmitter::SpinAt(float Age) const {
  TolParticleKey *K0, *K1;
  if (!FindKeys(Age, K0, K1)) return 0;
  return InterpolateSingle(K0->Spin(), K1->Spin(), RampFactor(K0, K1, Age));
}

TolColor TolParticleEmitter::ColorAt(float Age) const {
  TolParticleKey *K0, *K1;
  if (!FindKeys(Age, K0, K1)) return 0;
  return InterpolateColor(K0->ColorValue(), K1->ColorValue(), RampFactor(K0, K1, Age));
}

void TolParticleEmitter::BuildQuad(int Index, const TolParticle& P, const TolMatrix& Inverse, const TolVector& Right,
                                   const TolVector& Up, const TolVector& Dir) {
  // Reads the ramp like ScaleAt, SpinAt and ColorAt, but looks up the pair once; without a pair
  // the quad has size 0 and colour 0.
  float S = 0, Spin = 0;
  TolColor Color = 0;
  TolParticleKey *K0, *K1;
  if (FindKeys(P.Age, K0, K1)) {
    const float T = RampFactor(K0, K1, P.Age);
    S = InterpolateSingle(K0->Scale(), K1->Scale(), T);
    Spin = InterpolateSingle(K0->Spin(), K1->Spin(), T);
    Color = InterpolateColor(K0->ColorValue(), K1->ColorValue(), T);
  }
  // The particle's scene position is carried into the emitter's frame, where the camera axes were
  // also expressed; the half edges run along Right and Dir, so S is the full edge length.
  const TolVector C = VectorTransform3D(Point(P.Position), Inverse);
  TolVector R = VectorScale3D(Right, S / 2);
  TolVector U = VectorScale3D(Dir, S / 2);
  if (Spin != 0) {
    // Turning the two half edges turns all four corners about the centre.
    const TolMatrix Turn = CreateRotationMatrix3D(Up, DegToRad(Spin));
    R = VectorTransform3D(Direction(R), Turn);
    U = VectorTransform3D(Direction(U), Turn);
  }
  // The corners go round in order, and the texture coordinates below follow them: corner 0 takes
  // Left and Top, corner 2 takes Right and Bottom.
  const TolVector Corner[4] = {VectorSubtract3D(VectorSubtract3D(C, R), U), VectorSubtract3D(VectorAdd3D(C, R), U),
                               VectorAdd3D(VectorAdd3D(C, R), U), VectorAdd3D(VectorSubtract3D(C, R), U)};
  const TpxRect T = FRect->GetRect();
  const float Us[4] = {T.Left, T.Right, T.Right, T.Left};
  const float Vs[4] = {T.Top, T.Top, T.Bottom, T.Bottom};
  TolColorTexVertexNormal* V = &FVertices[static_cast<size_t>(Index) * 4];
  for (int K = 0; K < 4; ++K) V[K] = MakeColorTexVertexNormal(Corner[K].X, Corner[K].Y, Corner[K].Z, 0, 0, 0, Color, Us[K], Vs[K]);
  // Quad 2 uses vertices 8 to 11 and index entries 12 to 17; the largest index, 16383 x 4 + 3 =
  // 65535, still fits in 16 bits.
  const uint16_t B = static_cast<uint16_t>(Index * 4);
  uint16_t* I = &FIndices[static_cast<size_t>(Index) * 6];
  // Two triangles share the diagonal from vertex 0 to vertex 2.
  I[0] = B;
  I[1] = B + 1;
  I[2] = B + 2;
  I[3] = B;
  I[4] = B + 2;
  I[5] = B + 3;
}

void TolParticleEmitter::Render() {
  inherited::Render();
  // Capped to the quad count the 16-bit indices allow.
  const int Count = std::min(FParticleList->Count(), MaxParticles3D);
  TolCanvas* Canvas = GetCanvas();
  // Nothing is drawn at design time, without a scene or canvas, or with no particles; the buffers
  // then keep the last render.
  if (!Scene() || Designing() || Count == 0 || !Canvas) return;
  // The canvas material is set for unlit, texture-modulated drawing with a white diffuse colour,
  // so each vertex colour tints the bitmap.
  TolMaterial* M = Canvas->Material();
  M->SetLighting(false);
  M->SetDiffuseColor(0xFFFFFFFF);
  M->SetBitmapMode(olTexModulate);
  M->SetBitmap(FBitmap);
  // Resized, not rebuilt: every entry is written below.
  FVertices.resize(static_cast<size_t>(Count) * 4);
  FIndices.resize(static_cast<size_t>(Count) * 6);
  Canvas->SetState(FBlendingMode == olBlendBlend ? olStateBlendAlpha : olStateBlendAdditive);
  TolVector Right, Up, Dir;
  const bool HasCamera = CameraAxes(Right, Up, Dir);
  // Without a camera every quad is zeroed below, so no inverse is needed.
  const TolMatrix Inverse = HasCamera ? GetAbsoluteMatrixInverse() : IdentityMatrix3D;
  for (int I = 0; I < Count; ++I) {
    const TolParticle* P = FParticleList->GetParticle(I);
    if (HasCamera && P) {
      BuildQuad(I, *P, Inverse, Right, Up, Dir);
    } else {
      // A missing camera or a nil entry gives a degenerate quad of zero vertices and indices,
      // keeping the buffers' layout.
      std::fill_n(&FVertices[static_cast<size_t>(I) * 4], 4, TolColorTexVertexNormal{});
      std::fill_n(&FIndices[static_cast<size_t>(I) * 6], 6, uint16_t(0));
    }
  }
  // Depth testing is off for the particles and back on after; alpha blending is restored for what
  // draws next.
  Canvas->SetState(olStateZTestOff);
  Canvas->FillTriangles(FVertices, FIndices, GetAbsoluteOpacity());
  Canvas->SetState(olStateZTestOn);
  Canvas->SetState(olStateBlendAlpha);
}

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeDynamics3D() { RegisterClassesInCategory3D<TolParticleEmitter>("Dynamics"); }

// Initialised after Scene3DModule, its listed dependency; no finalisation is given.
const TModuleInfo Dynamics3DModule = {"ol_dynamics", &InitializeDynamics3D, nullptr, {&Scene3DModule}};
