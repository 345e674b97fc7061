// The main window's camera rig for the icon render (resources/FORMTEXT/TfrmMain.txt): the camera on two
// turning dummies (Z -33, then X 20 degrees) 10 units back, a directional light riding with it, and
// the holder the model loads under, at the root. Root owns everything; freeing it frees the rig.
#pragma once

#include "host/rtti.h"
#include "scene3d/objects3d.h"

struct TIconRig {
  TIconRig() {
    Root = Create<TolDummy>(nullptr);
    auto* CameraZ = Create<TolDummy>(Root);
    CameraZ->SetParent(Root);
    CameraZ->RotateAngle()->SetZ(-33);  // axis setters rotate; SetPoint only stores
    auto* CameraX = Create<TolDummy>(Root);
    CameraX->SetParent(CameraZ);
    CameraX->RotateAngle()->SetX(20);
    Camera = Create<TolCamera>(Root);
    Camera->SetParent(CameraX);
    Camera->Position()->SetPoint(TolPoint{0, -10, 0});
    Light = Create<TolLight>(Root);
    Light->SetParent(Camera);
    Light->Position()->SetPoint(TolPoint{5, 0, 5});
    Light->RotateAngle()->SetX(9.10299f);
    Light->RotateAngle()->SetZ(-20.9171f);
    Light->SetLightType(olLightDirectional);
    Holder = Create<TolDummy>(Root);
    Holder->SetParent(Root);
  }

  TolDummy* Root;
  TolCamera* Camera;
  TolLight* Light;
  TolDummy* Holder;
};
