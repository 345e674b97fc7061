// TolPhysics: what a scene and its visual objects ask of a rigid-body simulation. A scene makes one
// from DefaultPhysicsClass when its first body is built and frees it with itself. Objects of the
// camera projection and of the screen projection live in two worlds, each made by its first body.
#pragma once

#include <cstdint>
#include <vector>

#include "host/component.h"
#include "scene3d/vectors.h"

class IolScene;
class TolVisualObject;

// A world or body of the physics library; 0 is none.
using TolPhysicsHandle = intptr_t;
// Objects already tested for collisions in one pass.
using TolCollideList = std::vector<TolVisualObject*>;

class TolPhysics : public TPersistent {
  DECLARE_CLASS(TolPhysics, TPersistent)
 public:
  // Stores the scene.
  explicit TolPhysics(IolScene* AScene) : FScene(AScene) {}

  // A new world; 0 when none can be made.
  virtual TolPhysicsHandle CreateWorld() = 0;
  virtual void DestroyWorld(TolPhysicsHandle World) = 0;
  // Advances the world by TimeStep seconds; bodies given back meanwhile are destroyed after the step.
  virtual void UpdateWorld(TolPhysicsHandle World, float TimeStep) = 0;
  // Fires the object's DoCollision once for each visible body of its world that its body touches.
  // Always false; List is not changed.
  virtual bool CollideBody(TolVisualObject* Object, TolCollideList& List) = 0;
  // The same search without events; appends the object to List.
  virtual bool CollideBodyContacts(TolVisualObject* Object, TolCollideList& List) = 0;
  // Nil when the body was made for no object.
  virtual TolVisualObject* GetObjectFromBody(TolPhysicsHandle Body) = 0;
  // A body for the object in the world of its projection, at its absolute matrix: dynamic (mass 1)
  // when the object is Dynamic, fixed otherwise. 0 when the object has a body or none can be made.
  virtual TolPhysicsHandle CreateBox(TolVisualObject* Object, const TolVector& Size) = 0;
  virtual TolPhysicsHandle CreateSphere(TolVisualObject* Object, const TolVector& Size) = 0;
  virtual TolPhysicsHandle CreateCone(TolVisualObject* Object, const TolVector& Size) = 0;
  virtual TolPhysicsHandle CreateCylinder(TolVisualObject* Object, const TolVector& Size) = 0;
  // Gives the body back and clears the caller's handle; nothing for 0.
  virtual void DestroyBody(TolPhysicsHandle& Body) = 0;
  // The matrix in TolMatrix's layout, copied as it is.
  virtual void SetBodyMatrix(TolPhysicsHandle Body, const TolMatrix& Matrix) = 0;
  // The identity when nothing is simulated.
  virtual void GetBodyMatrix(TolPhysicsHandle Body, TolMatrix& Matrix) = 0;
  // Pushes the object's body at the object's absolute position.
  virtual void AddImpulse(TolVisualObject* Object, const TolVector& Impulse) = 0;
  // Pushes every body of the world within the cube of half-size Radius around Centre away from it.
  virtual void AddRadialImpulse(TolPhysicsHandle World, const TolVector& Centre, float Radius, float Strength) = 0;

  TolPhysicsHandle CameraWorld() const { return FCameraWorld; }
  TolPhysicsHandle ScreenWorld() const { return FScreenWorld; }
  IolScene* Scene() const { return FScene; }

 protected:
  TolPhysicsHandle FCameraWorld = 0;
  TolPhysicsHandle FScreenWorld = 0;
  IolScene* FScene;
};

// A class reference to a physics class: its constructor followed by AfterConstruction.
struct TolPhysicsClass {
  const TClassInfo* ClassInfo;
  TolPhysics* (*Create)(IolScene* AScene);
};

template <class C>
const TolPhysicsClass* PhysicsClassOf3D() {
  static const TolPhysicsClass Info{&C::StaticClass(), [](IolScene* S) -> TolPhysics* { return Create<C>(S); }};
  return &Info;
}

// Set by the physics module's start-up; while it is nil a scene makes no physics object, and bodies
// stay 0.
extern const TolPhysicsClass* DefaultPhysicsClass;
