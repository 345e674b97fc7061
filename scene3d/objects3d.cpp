/*
 * Implements four small scene objects: a camera, a light, a dummy and a proxy. The camera, the
 * light and the dummy draw flat-colour markers on the canvas only while Designing, and their ray
 * casts hit only then, so the designer can pick them. DesignClick makes a camera the scene's
 * design camera and keeps the previous one in FSavedCamera; the next click puts that one back. The
 * proxy's Render temporarily gives its source object the proxy's absolute matrix and size, draws
 * the source and its children, and then puts the source's own values back.
 */
#include "scene3d/objects3d.h"

#include <cmath>
#include <string>

#include "scene3d/canvas3d.h"
#include "scene3d/mesh_data.h"

namespace {

// W is 1, so every vector built here is a point and not a direction.
TolVector Vec(float X, float Y, float Z) { return MakeVector3D(X, Y, Z, 1); }

// The marker material: a flat colour, no texture.
void MarkerMaterial(TolMaterial* M, TolColor Diffuse) {
  M->SetBitmap(std::string());
  M->SetLighting(false);
  M->SetDiffuseColor(Diffuse);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TolCamera

void TolCamera::Publish(TPublisher<TolCamera>& c) {
  // The default matches the SetHitTest(false) in the constructor, so HitTest is only stored when
  // it is switched on.
  c.Republish("HitTest").Default(false);
  c.Component("Target", &TolCamera::Target, &TolCamera::SetTarget);
}

TolCamera::TolCamera(TComponent* AOwner) : TolVisualObject(AOwner) {
  SetHitTest(false);
  FDesignResizable = false;
  Position()->SetPoint(MakePoint3D(0, -10, 0));
}

void TolCamera::SetTarget(TolVisualObject* Value) {
  // Setting the same target again costs no repaint.
  if (FTarget == Value) return;
  FTarget = Value;
  Repaint();
}

void TolCamera::DesignClick() {
  inherited::DesignClick();
  IolScene* S = Scene();
  if (!S) return;
  // The two clicks alternate. On the first click FSavedCamera is nil, so the scene's current
  // design camera is saved and this camera takes its place. On the second click the saved camera
  // is restored and FSavedCamera goes back to nil.
  if (FSavedCamera) {
    S->SetDesignCamera(FSavedCamera);
    FSavedCamera = nullptr;
  } else {
    FSavedCamera = S->DesignCamera();
    S->SetDesignCamera(this);
  }
  // Switching back changes the view as much as switching over.
  Repaint();
}

void TolCamera::Render() {
  // Objects that carry the scene's auxiliary Tag belong to the design rig and show no marker.
  if (!Designing() || Tag() == SceneAuxiliaryTag3D) return;
  TolCanvas* C = GetCanvas();
  if (!C) return;
  // Lighting is off while the marker is drawn, so it keeps its flat colours; it is switched back
  // on at the end for the objects drawn after it.
  C->SetState(olStateLightingOff);
  MarkerMaterial(C->Material(), 0xFF60A799);
  C->FillCube(Vec(0, 0, 0), Vec(0.8f, 0.8f, 0.8f), 1);
  C->Material()->SetDiffuseColor(0xFF9C60A7);
  // Centred at Y 0.5 with a length of 1.4, this box runs from Y -0.2 to Y 1.2, so it sticks out of
  // the 0.8 body on the +Y side only.
  C->FillCube(Vec(0, 0.5f, 0), Vec(0.3f, 1.4f, 0.3f), 1);  // along the viewing direction
  C->DrawLine(Vec(0, 0, 0), Vec(0, 1000, 0), 1);            // the line of sight
  C->SetState(olStateLightingOn);
}

bool TolCamera::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  if (!Designing()) return false;
  // Hit is always the camera's own position, whatever point of the sphere the ray meets.
  Hit = GetAbsolutePosition();
  return RayCastSphereTest3D(RayPos, RayDir, Vec(0, 0, 0), 1);
}

// ---------------------------------------------------------------------------------------------
// TolLight

void TolLight::Publish(TPublisher<TolLight>& c) {
  c.Republish("HitTest").Default(false);
  c.Bool("Enabled", &TolLight::Enabled, &TolLight::SetEnabled).Default(true);
  c.Enum("LightType", &TolLight::LightType, &TolLight::SetLightType).Default(olLightDirectional);
}

TolLight::TolLight(TComponent* AOwner) : TolVisualObject(AOwner) {
  SetHitTest(false);
  FDesignResizable = false;
}

void TolLight::SetupLights() {
  inherited::SetupLights();
  // The base class runs first. A disabled light skips only its own AddLight; it still goes through
  // the inherited setup.
  if (!FEnabled) return;
  if (TolCanvas* C = GetCanvas()) C->AddLight(this);
}

void TolLight::Render() {
  if (!Designing()) return;
  TolCanvas* C = GetCanvas();
  if (!C) return;
  C->SetState(olStateLightingOff);
  C->Material()->SetDiffuseColor(0xFFFFFFFF);
  C->Material()->SetBitmap(std::string());
  C->Material()->SetLighting(false);
  C->FillCube(Vec(0, 0, 0), Vec(0.8f, 0.8f, 0.8f), 1);
  const TolVector O = Vec(0, 0, 0);
  switch (FLightType) {
    case olLightDirectional:
      C->DrawLine(O, Vec(0, 5, 0), 1);
      break;
    case olLightPoint:
      // 36 rays in two planes.
      for (int Plane = 0; Plane < 2; ++Plane)
        for (int K = 1; K <= 18; ++K) {
          float S, Co;
          // K runs from 1 to 18, so the angles are 20, 40, … 360 degrees: 18 rays of length 2 in
          // each plane. For example, K = 9 gives 180 degrees, and plane 0 draws to (-2, 0, 0).
          SinCos3D(DegToRad(20.0f * float(K)), S, Co);
          C->DrawLine(O, Plane == 0 ? Vec(Co * 2, S * 2, 0) : Vec(Co * 2, 0, S * 2), 1);
        }
      break;
    case olLightSpot:
      // A cone around +Y.
      for (const TolVector& D : {Vec(0.2f, 1, -0.2f), Vec(0.2f, 1, 0.2f), Vec(-0.2f, 1, 0.2f), Vec(-0.2f, 1, -0.2f)}) {
        // Each corner direction is scaled to a length of 5. For example, (0.2, 1, -0.2) has a
        // length of about 1.039 and ends near (0.96, 4.81, -0.96). W is then set back to 1 so the
        // end stays a point.
        TolVector E = VectorScale3D(VectorNormalize3D(D), 5);
        E.W = 1;
        C->DrawLine(O, E, 1);
      }
      break;
  }
  C->SetState(olStateLightingOn);
}

bool TolLight::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  // A light is picked on its box, and only at design time.
  return Designing() && RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// TolDummy

void TolDummy::Publish(TPublisher<TolDummy>& c) {
  PublishLayoutFields3D(c);
  c.Republish("HitTest").Default(false);
}

TolDummy::TolDummy(TComponent* AOwner) : TolVisualObject(AOwner) { SetHitTest(false); }

void TolDummy::Render() {
  // A locked dummy also shows no outline.
  if (!Designing() || Tag() == SceneAuxiliaryTag3D || Locked()) return;
  TolCanvas* C = GetCanvas();
  if (!C) return;
  C->Material()->SetDiffuseColor(0x8060A799);
  // The outline has the dummy's own size, and the absolute opacity fades it together with its
  // parents.
  C->DrawCube(Vec(0, 0, 0), Vec(Width(), Height(), Depth()), GetAbsoluteOpacity());
}

bool TolDummy::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return Designing() && RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// TolProxyObject

void TolProxyObject::Publish(TPublisher<TolProxyObject>& c) {
  PublishLayoutFields3D(c);
  // The source is a component reference, so it can point to any visual object.
  c.Component("SourceObject", &TolProxyObject::SourceObject, &TolProxyObject::SetSourceObject);
}

TolProxyObject::TolProxyObject(TComponent* AOwner) : TolVisualObject(AOwner) {}

void TolProxyObject::SetSourceObject(TolVisualObject* Value) {
  if (FSourceObject == Value) return;
  FSourceObject = Value;
  Repaint();
}

void TolProxyObject::Render() {
  // Without a source or a canvas there is nothing to draw.
  TolVisualObject* S = FSourceObject;
  TolCanvas* C = GetCanvas();
  if (!S || !C) return;
  const TReferenceDraw Draw(C->DrawBudget(), S);
  // The budget refuses a source that this frame has already drawn, for example through a proxy
  // inside it, and it refuses once its limits are reached.
  if (!Draw) return;
  // The source may draw on a canvas of its own scene: that canvas draws for this frame meanwhile.
  TolCanvas* On = S->GetCanvas();
  // When the source has no canvas of its own, the proxy's canvas stands in for it.
  const TDrawPaint ForThisFrame((On ? On : C)->DrawBudget(), C->DrawBudget());
  // The source draws with the proxy's absolute matrix and size in its place; its children follow
  // because their cached matrices are marked stale around the drawing.
  struct TSwap {
    TolVisualObject& Source;
    TolMatrix Matrix;
    bool Recalc;
    float Width, Height, Depth;
    TSwap(TolProxyObject& P, TolVisualObject& S)
        : Source(S),
          Matrix(S.FAbsoluteMatrix),
          Recalc(S.FAbsMatrixStale),
          Width(S.FWidth),
          Height(S.FHeight),
          Depth(S.FDepth) {
      Source.FAbsoluteMatrix = P.GetAbsoluteMatrix();
      // Clearing the flag keeps the source from recalculating its matrix from its own position,
      // which would overwrite the borrowed one.
      Source.FAbsMatrixStale = false;
      Source.FWidth = P.FWidth;
      Source.FHeight = P.FHeight;
      Source.FDepth = P.FDepth;
      StaleChildren();
    }
    ~TSwap() {
      Source.FAbsoluteMatrix = Matrix;
      Source.FAbsMatrixStale = Recalc;
      Source.FWidth = Width;
      Source.FHeight = Height;
      Source.FDepth = Depth;
      StaleChildren();
    }
    void StaleChildren() {
      for (TolVisualObject* C : Source.VisualChildren()) C->RecalcAbsoluteMatrix();
    }
  } Swap(*this, *S);
  // The source paints in the usual order: BeforePaint, Render, AfterPaint, then its children. All
  // of this happens while the swap is still in force.
  S->BeforePaint();
  S->Render();
  S->AfterPaint();
  S->RenderChildren();
}

bool TolProxyObject::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  // Unlike the design markers, a proxy is hit only at run time. The test uses the proxy's own box,
  // not the shape of its source.
  return !Designing() && RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}
