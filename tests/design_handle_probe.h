// Where a 3D scene being designed shows a handle of its selection's gizmo: the first window point whose
// pick ray, taken as a design press takes it, meets the handle's sphere.
#pragma once

#include "host/types.h"
#include "scene3d/designer3d.h"
#include "scene3d/scene3d.h"

inline bool FindDesignHandle(TolScene* Scene, TolVisualObject* Sel, const TolVector& Centre, TPoint& At) {
  for (int Y = 0; Y < Scene->Height(); ++Y)
    for (int X = 0; X < Scene->Width(); ++X) {
      TolVector Pos, Dir;
      Scene->GetCanvas()->Pick(false, static_cast<float>(X), static_cast<float>(Y), Pos, Dir);
      if (RayCastSphereTest3D(Sel->AbsoluteToLocalVector(Pos), Sel->AbsoluteToLocalVector(Dir), Centre,
                              DesignHandleSize3D)) {
        At = TPoint{X, Y};
        return true;
      }
    }
  return false;
}
