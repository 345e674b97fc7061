// The small visual objects of a scene: the camera (the point of view), the light, the dummy (an
// invisible group) and the proxy (draws another object at its own place and size). Cameras, lights
// and dummies draw nothing at run time; at design time each shows a marker so that it can be picked.
#pragma once

#include <cstdint>

#include "scene3d/visual_object3d.h"

// The Tag the scene gives its own auxiliary objects (the design rig); they show no design marker.
inline constexpr intptr_t SceneAuxiliaryTag3D = 65534;

PICTAVO_ENUM(TolLightType, olLightDirectional, olLightPoint, olLightSpot)

// Looks along its own Y axis with its Z axis up, or at Target when one is set.
class TolCamera : public TolVisualObject {
  DECLARE_PUBLISHED(TolCamera, TolVisualObject)
 public:
  // Stands at (0, -10, 0): looking along +Y it sees the origin in the centre.
  explicit TolCamera(TComponent* AOwner);

  // Nil once the target goes (the camera's matrix changes then).
  TolVisualObject* Target() const { return FTarget; }
  void SetTarget(TolVisualObject* Value);
  // The design camera this camera replaced; nil when it is not the design camera.
  TolCamera* SavedCamera() const { return FSavedCamera; }

  // Switches the designer's view to this camera, and back on the next click.
  void DesignClick() override;
  void Render() override;
  // Only at design time: a unit sphere around the camera, hit at the camera's position.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

 private:
  TWeak<TolCamera> FSavedCamera;
  TWeakNotify<TolVisualObject> FTarget{[this](TolVisualObject*) { MatrixChanged(this); }};
};

// Shines along its own Y axis; adds itself to the canvas's lights for each frame while Enabled.
class TolLight : public TolVisualObject {
  DECLARE_PUBLISHED(TolLight, TolVisualObject)
 public:
  explicit TolLight(TComponent* AOwner);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TolLightType LightType() const { return FLightType; }
  void SetLightType(TolLightType Value) { FLightType = Value; }

  void SetupLights() override;
  void Render() override;
  // Only at design time, on its box.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

 private:
  bool FEnabled = true;
  TolLightType FLightType = olLightDirectional;
};

// An invisible object that transforms, aligns and carries its children.
class TolDummy : public TolVisualObject {
  DECLARE_PUBLISHED(TolDummy, TolVisualObject)
 public:
  explicit TolDummy(TComponent* AOwner);

  // The edges of its box, at design time.
  void Render() override;
  // Only at design time, on its box.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
};

// Draws SourceObject, with its children, as if it stood at the proxy's place with the proxy's size;
// the source itself is not changed. It draws within the frame's budget (core/draw_budget.h): nothing of
// a source drawn already, as by a proxy inside it, nor past the budget's limits.
class TolProxyObject : public TolVisualObject {
  DECLARE_PUBLISHED(TolProxyObject, TolVisualObject)
 public:
  explicit TolProxyObject(TComponent* AOwner);

  // Nil once the source goes (the proxy repaints then).
  TolVisualObject* SourceObject() const { return FSourceObject; }
  void SetSourceObject(TolVisualObject* Value);

  void Render() override;
  // Only at run time, on its own box (not on the source's shape).
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

 private:
  TWeakNotify<TolVisualObject> FSourceObject{[this](TolVisualObject*) { Repaint(); }};
};
