// TolNewtonPhysics: the physics interface on the library that ol_newton_intf binds. Every
// TolNewtonPhysics holds the library loaded; the last one to go frees it. Without the library (or
// without its first entry point) every operation does nothing and returns 0, nil or false.
#pragma once

#include <unordered_set>
#include <vector>

#include "host/modules.h"
#include "scene3d/physics3d.h"

class TolNewtonPhysics : public TolPhysics {
  DECLARE_CLASS(TolNewtonPhysics, TolPhysics)
 public:
  explicit TolNewtonPhysics(IolScene* AScene);
  // Destroys the worlds, with every body, before the library may go.
  ~TolNewtonPhysics() override;

  TolPhysicsHandle CreateWorld() override;
  void DestroyWorld(TolPhysicsHandle World) override;
  // Steps only once a dynamic body exists; then destroys the bodies given back.
  void UpdateWorld(TolPhysicsHandle World, float TimeStep) override;
  bool CollideBody(TolVisualObject* Object, TolCollideList& List) override;
  bool CollideBodyContacts(TolVisualObject* Object, TolCollideList& List) override;
  TolVisualObject* GetObjectFromBody(TolPhysicsHandle Body) override;
  TolPhysicsHandle CreateBox(TolVisualObject* Object, const TolVector& Size) override;
  TolPhysicsHandle CreateSphere(TolVisualObject* Object, const TolVector& Size) override;
  TolPhysicsHandle CreateCone(TolVisualObject* Object, const TolVector& Size) override;
  TolPhysicsHandle CreateCylinder(TolVisualObject* Object, const TolVector& Size) override;
  // Parks the body far outside the world; the next UpdateWorld destroys it. A body already waiting
  // only has the handle cleared.
  void DestroyBody(TolPhysicsHandle& Body) override;
  void SetBodyMatrix(TolPhysicsHandle Body, const TolMatrix& Matrix) override;
  void GetBodyMatrix(TolPhysicsHandle Body, TolMatrix& Matrix) override;
  void AddImpulse(TolVisualObject* Object, const TolVector& Impulse) override;
  // A body exactly at the centre stays; every other one in the cube gets the same push.
  void AddRadialImpulse(TolPhysicsHandle World, const TolVector& Centre, float Radius, float Strength) override;

  // The world of the object's projection, made and sized on first use; 0 without the library.
  TolPhysicsHandle GetWorld(TolVisualObject* Object);
  bool LibraryLoaded() const { return FLibraryLoaded; }
  bool Stepping() const { return FStepping; }
  // Bodies waiting for the next step to destroy them, in the order given back.
  const std::vector<TolPhysicsHandle>& PendingBodies() const { return FPendingBodies; }
  size_t BodyCount() const { return FBodies.size(); }

 private:
  template <class MakeShape>
  TolPhysicsHandle CreateShapedBody(TolVisualObject* Object, const TolVector& Size, MakeShape&& Make);
  bool IsPending(TolPhysicsHandle Body) const { return FPendingSet.contains(Body); }
  void DestroyBodyNow(TolPhysicsHandle Body);
  // The bodies of the object's world whose boxes overlap its body's; empty when the object cannot be
  // tested. Appends the object to List when AddToList and it passed the list test.
  std::vector<TolPhysicsHandle> Candidates(TolVisualObject* Object, TolCollideList& List, bool AddToList);
  // Whether the two bodies of the object's world touch: the first contact's point and normal (W 1).
  bool Touch(TolVisualObject* Object, TolPhysicsHandle Own, TolPhysicsHandle Other, TolVector& Point,
             TolVector& Normal);

  bool FStepping = false;
  // Sets beside the lists: a scene that gives back many bodies at once stays linear.
  std::vector<TolPhysicsHandle> FPendingBodies;
  std::unordered_set<TolPhysicsHandle> FPendingSet;
  std::unordered_set<TolPhysicsHandle> FBodies;
  bool FLibraryLoaded = false;
};

// The number of live TolNewtonPhysics objects.
int NewtonLibraryRefCount();

// The module ol_physics_newton: sets DefaultPhysicsClass.
extern const TModuleInfo PhysicsNewtonModule;
