// The window the 3D scene benchmarks draw: a form of W x H at (0, 0) whose client area is a scene that
// looks through a camera of its own, with a root dummy to carry the objects; nothing shown yet.
#pragma once

#include "host/forms.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"

struct TSceneForm3D {
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolDummy* Root = nullptr;
};

inline TSceneForm3D MakeSceneForm3D(int32_t W, int32_t H) {
  TSceneForm3D S;
  S.Form = TCustomForm::CreateNew<TForm>(nullptr);
  S.Form->SetBounds(0, 0, W, H);
  S.Scene = Create<TolScene>(S.Form);
  S.Scene->SetParent(S.Form);
  S.Scene->SetAlign(alClient);
  S.Scene->SetUsingDesignCamera(false);
  auto* Camera = Create<TolCamera>(S.Form);
  S.Scene->AddObject(Camera);
  S.Scene->SetCamera(Camera);
  S.Root = Create<TolDummy>(S.Form);
  S.Scene->AddObject(S.Root);
  return S;
}
