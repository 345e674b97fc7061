// Particles: an emitter (a dummy in the tree) sends out particles at a steady rate, moves and ages
// them on every tick of its own animation, and draws the living ones as camera-facing textured
// quads in one FillTriangles call, their colour, size and spin following a ramp of keys over age.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine2d/value_types.h"
#include "host/collection.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "scene3d/animation3d.h"
#include "scene3d/objects3d.h"

class TpxObjectList;
class TolParticleEmitter;
class TolParticleList;

PICTAVO_ENUM(TolParticleVelocityMode, svmAbsolute, svmRelative)
PICTAVO_ENUM(TolParticleDispersionMode, sdmFast, sdmIsotropic)
PICTAVO_ENUM(TolBlendingMode, olBlendAdditive, olBlendBlend)

// One living particle; positions are in scene coordinates.
class TolParticle : public TPersistent {
  DECLARE_CLASS(TolParticle, TPersistent)
 public:
  TolParticle() = default;

  TolVector Position{};
  // Scene units per second.
  TolVector Velocity{};
  // Degrees turned about the view axis per tick.
  float TangentVel = 0;
  // Scene units per second squared, away from Origin.
  float CentrifugalVel = 0;
  // The emitter's running time at creation.
  float BirthTime = 0;
  // Seconds since creation.
  float Age = 0;
  TolVector Origin{};
  TolParticleList* ParticleList = nullptr;
  TolParticleEmitter* Emitter = nullptr;
};

// The living particles of one emitter in creation order; owns them. Destroyed particles leave nil
// entries until Pack.
class TolParticleList : public TPersistent {
  DECLARE_CLASS(TolParticleList, TPersistent)
 public:
  explicit TolParticleList(TolParticleEmitter* AEmitter);
  ~TolParticleList() override;

  void Add(TolParticle* Particle);
  void Pack();
  // Nil for a destroyed entry. No range check: the update and render loops read every entry.
  TolParticle* GetParticle(int Index) const;
  // Frees the particle and leaves nil in its place.
  void FreeParticle(int Index);
  int Count() const;
  TolParticleEmitter* Emitter() const { return FEmitter; }

 private:
  TolParticleEmitter* FEmitter;
  TpxObjectList* FList;
};

// One key of the ramp: at Key thirtieths of a second the quad has this colour, edge length and spin.
class TolParticleKey : public TCollectionItem {
  DECLARE_PUBLISHED(TolParticleKey, TCollectionItem)
 public:
  TolParticleKey() = default;

  float Spin() const { return FSpin; }
  void SetSpin(float Value) { FSpin = Value; }
  float Scale() const { return FScale; }
  void SetScale(float Value) { FScale = Value; }
  TolColor ColorValue() const { return FColor; }
  void SetColorValue(TolColor Value) { FColor = Value; }
  std::string GetColor() const { return ColorToString(FColor); }
  void SetColor(const std::string& Value) { FColor = StringToColorOr(Value, FColor); }
  uint32_t Key() const { return FKey; }
  void SetKey(uint32_t Value) { FKey = Value; }
  float KeyTime() const { return static_cast<float>(FKey) * (1.0f / 30); }
  void Assign(TPersistent* Source) override;

 private:
  float FSpin = 0;
  float FScale = 0;
  TolColor FColor = 0;
  uint32_t FKey = 0;
};

// The keys in ascending time order.
class TolParticleKeys : public TCollection {
  DECLARE_CLASS(TolParticleKeys, TCollection)
 public:
  explicit TolParticleKeys(TolParticleEmitter* AEmitter)
      : TCollection(TolParticleKey::StaticClass()), FEmitter(AEmitter) {}
  TolParticleKey* Key(int Index) const { return static_cast<TolParticleKey*>(Items(Index)); }
  TolParticleEmitter* Emitter() const { return FEmitter; }

 private:
  TolParticleEmitter* FEmitter;
};

// The emitter's private animation: endless, and each of its steps is one update of the emitter.
class TolParticleAnimation : public TolAnimation {
  DECLARE_CLASS(TolParticleAnimation, TolAnimation)
 public:
  using TolAnimation::TolAnimation;
  TolParticleEmitter* Emitter = nullptr;
  void ProcessTick(float Time, float DeltaTime) override;
};

using TolCreateParticleEvent = TEvent<TObject*, TolParticle*>;

// The most particles an emitter keeps alive: every quad takes four vertices, and the indices of one
// FillTriangles call are 16-bit. A full emitter sends out nothing until particles die.
inline constexpr int MaxParticles3D = 65536 / 4;

class TolParticleEmitter : public TolDummy {
  DECLARE_PUBLISHED(TolParticleEmitter, TolDummy)
 public:
  explicit TolParticleEmitter(TComponent* AOwner);
  void BeforeDestruction() override;

  // A new particle born now, already in the list; OnCreateParticle sees it before Emit places it.
  virtual TolParticle* CreateParticle();
  // From another emitter: its settings and the two ends of its ramp.
  void Assign(TPersistent* Source) override;
  void Render() override;

  // One tick of Dt seconds: move, age and remove the particles, then give birth to those due in the
  // tick, each moved on by the part of the tick it has lived.
  void Update(float Dt);
  // Sends out N particles from the emitter's position (at most as many as the list has room for).
  void Emit(int N);
  // The keys around Age: the first pair that holds it, or the last two past the end. False with
  // fewer than two keys or no such pair.
  bool FindKeys(float Age, TolParticleKey*& K0, TolParticleKey*& K1) const;
  // The ramp at Age; 0 without a pair of keys.
  float ScaleAt(float Age) const;
  float SpinAt(float Age) const;
  TolColor ColorAt(float Age) const;

  // --- Properties.

  TolParticleAnimation* Animation() const { return FAnimation; }
  float Time() const { return FTime; }
  TolParticleKeys* Keys() const { return FKeys.get(); }
  TolPosition* Gravity() const { return FGravity.get(); }
  void SetGravity(TolPosition* Value) { FGravity->Assign(Value); }
  TolPosition* PositionDispersion() const { return FPositionDispersion.get(); }
  void SetPositionDispersion(TolPosition* Value) { FPositionDispersion->Assign(Value); }
  float ParticleInterval() const { return FParticleInterval; }
  // 1 / ParticleInterval (1 for an interval of 0). Setting 0 changes nothing; a negative rate stops
  // the emission.
  float GetParticlePerSecond() const;
  void SetParticlePerSecond(float Value);
  TolParticleVelocityMode VelocityMode() const { return FVelocityMode; }
  void SetVelocityMode(TolParticleVelocityMode Value) { FVelocityMode = Value; }
  TolParticleDispersionMode DispersionMode() const { return FDispersionMode; }
  void SetDispersionMode(TolParticleDispersionMode Value) { FDispersionMode = Value; }
  bool FollowToOwner() const { return FFollowToOwner; }
  void SetFollowToOwner(bool Value) { FFollowToOwner = Value; }
  float LifeTime() const { return FLifeTime; }
  // With the two keys of the ramp, puts the end key at the end of life and rounds the life time
  // to whole thirtieths of a second.
  void SetLifeTime(float Value);
  float Friction() const { return FFriction; }
  void SetFriction(float Value) { FFriction = Value; }
  float DirectionAngle() const { return FDirectionAngle; }
  void SetDirectionAngle(float Value) { FDirectionAngle = Value; }
  float SpreadAngle() const { return FSpreadAngle; }
  void SetSpreadAngle(float Value) { FSpreadAngle = Value; }
  float VelocityMin() const { return FVelocityMin; }
  void SetVelocityMin(float Value) { FVelocityMin = Value; }
  float CentrifugalVelMin() const { return FCentrifugalVelMin; }
  void SetCentrifugalVelMin(float Value) { FCentrifugalVelMin = Value; }
  float TangentVelMin() const { return FTangentVelMin; }
  void SetTangentVelMin(float Value) { FTangentVelMin = Value; }
  float VelocityMax() const { return FVelocityMax; }
  void SetVelocityMax(float Value) { FVelocityMax = Value; }
  float CentrifugalVelMax() const { return FCentrifugalVelMax; }
  void SetCentrifugalVelMax(float Value) { FCentrifugalVelMax = Value; }
  float TangentVelMax() const { return FTangentVelMax; }
  void SetTangentVelMax(float Value) { FTangentVelMax = Value; }
  TolParticleList* ParticleList() const { return FParticleList.get(); }
  float EmitAccumulator() const { return FEmitAccumulator; }
  // The texture rectangle of every quad, in texture coordinates.
  TpxBounds* Rect() const { return FRect.get(); }
  void SetRect(TpxBounds* Value) { FRect->Assign(Value); }
  TolBlendingMode BlendingMode() const { return FBlendingMode; }
  void SetBlendingMode(TolBlendingMode Value) { FBlendingMode = Value; }
  // The named bitmap used as texture.
  const std::string& Bitmap() const { return FBitmap; }
  void SetBitmap(const std::string& Value);
  // Kept for the design-time editor; never streamed.
  int32_t Editor() const { return FEditor; }
  void SetEditor(int32_t Value) { FEditor = Value; }
  // Keys 0 and 1 of the ramp; they need both keys.
  std::string GetColorBegin() const { return FKeys->Key(0)->GetColor(); }
  void SetColorBegin(const std::string& Value) { FKeys->Key(0)->SetColor(Value); }
  float GetScaleBegin() const { return FKeys->Key(0)->Scale(); }
  void SetScaleBegin(float Value) { FKeys->Key(0)->SetScale(Value); }
  float GetSpinBegin() const { return FKeys->Key(0)->Spin(); }
  void SetSpinBegin(float Value) { FKeys->Key(0)->SetSpin(Value); }
  std::string GetColorEnd() const { return FKeys->Key(1)->GetColor(); }
  void SetColorEnd(const std::string& Value) { FKeys->Key(1)->SetColor(Value); }
  float GetScaleEnd() const { return FKeys->Key(1)->Scale(); }
  void SetScaleEnd(float Value) { FKeys->Key(1)->SetScale(Value); }
  float GetSpinEnd() const { return FKeys->Key(1)->Spin(); }
  void SetSpinEnd(float Value) { FKeys->Key(1)->SetSpin(Value); }
  // The buffers of the last render: four vertices and six indices per particle.
  const std::vector<TolColorTexVertexNormal>& Vertices() const { return FVertices; }
  const std::vector<uint16_t>& Indices() const { return FIndices; }

  TolCreateParticleEvent OnCreateParticle;

 private:
  // The camera's axes (rows 0 to 2 of its absolute matrix) in the emitter's frame, normalised; false
  // without a camera.
  bool CameraAxes(TolVector& Right, TolVector& Up, TolVector& Direction);
  struct TTurnAxis;
  struct TStep;
  TStep StepOf(float Dt) const;
  // One step for one particle: jitter, gravity, the outward and tangential speeds, friction, and its
  // age.
  void StepParticle(TolParticle* P, const TStep& Step, TTurnAxis& Turn);
  void BuildQuad(int Index, const TolParticle& P, const TolMatrix& Inverse, const TolVector& Right,
                 const TolVector& Up, const TolVector& Direction);

  TolParticleAnimation* FAnimation = nullptr;
  float FTime = 0;
  TOwned<TolParticleKeys> FKeys;
  TOwned<TolPosition> FGravity;
  TOwned<TolPosition> FPositionDispersion;
  float FParticleInterval = 0.05f;
  TolParticleVelocityMode FVelocityMode = svmAbsolute;
  TolParticleDispersionMode FDispersionMode = sdmFast;
  bool FFollowToOwner = false;
  float FLifeTime = 2;
  float FFriction = 1;
  float FDirectionAngle = 0;
  float FSpreadAngle = 360;
  float FVelocityMin = 0.5f, FCentrifugalVelMin = 0, FTangentVelMin = 0;
  float FVelocityMax = 0.8f, FCentrifugalVelMax = 0, FTangentVelMax = 0;
  TOwned<TolParticleList> FParticleList;
  TolVector FLastPosition{};
  float FEmitAccumulator = 0;
  TOwned<TpxBounds> FRect;
  TolBlendingMode FBlendingMode = olBlendAdditive;
  std::string FBitmap;
  int32_t FEditor = 0;
  std::vector<TolColorTexVertexNormal> FVertices;
  std::vector<uint16_t> FIndices;
};

// A random point in the box of half-extent Extent x Scale around the origin ((1, 1, 1) for nil); W 1.
TolVector RandomDispersion(float Scale, const TolPosition* Extent);

// The module ol_dynamics: registers the emitter under "Dynamics".
extern const TModuleInfo Dynamics3DModule;
