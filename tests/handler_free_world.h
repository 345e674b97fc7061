// A small world for tables of handlers that free: a form with a 2D scene window, or a 3D scene window
// with an object layer docked left; in the tree a root (0, 0, 200, 200), a panel in it (10, 10, 180, 180)
// and the subject of a row at (10, 20), 60 x 40 in the panel, so (20, 30) in the window.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "controls2d/controls2d_module.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "render3d/object_layer.h"
#include "resources/resources.h"
#include "scene3d/objects3d.h"

void RegisterProgramResources();  // generated with the program's resources

enum THostKind { InScene, InLayer };

// A list of three items 12 high, owned by ItemsOwner, with the item Selected chosen.
inline TpxListBox* MakeListOfThree(TComponent* Owner, TComponent* ItemsOwner, int Selected) {
  auto* L = Create<TpxListBox>(Owner);
  for (int I = 0; I < 3; ++I) {
    auto* It = Create<TpxListBoxItem>(ItemsOwner);
    It->SetHeight(12);
    It->SetParent(L);
  }
  L->SetItemIndex(Selected);
  return L;
}

inline TpxVisualObject* MakeRectangle(TComponent* Owner) { return Create<TpxRectangle>(Owner); }

// A track bar from 0 to 1 at 0.25.
inline TpxVisualObject* MakeTrack(TComponent* Owner) {
  auto* T = Create<TpxTrackBar>(Owner);
  T->SetValue(0.25f);
  return T;
}

// A 3D scene window over the whole of Form, looking through a camera of its own (Camera()).
inline TolScene* SceneWindow3D(TForm* Form) {
  auto* S = Create<TolScene>(Form);
  S->SetParent(Form);
  S->SetAlign(alClient);
  S->SetUsingDesignCamera(false);
  auto* Camera = Create<TolCamera>(Form);
  S->AddObject(Camera);
  S->SetCamera(Camera);
  return S;
}

struct THandlerFreeWorld {
  TForm* Form = nullptr;
  TWeak<TWinControl> Window;  // the control the input goes to, while it lives
  TComponent* Host = nullptr;  // the scene window or the layer
  TpxVisualObject* Root = nullptr;
  TpxVisualObject* Panel = nullptr;
  TpxVisualObject* Subject = nullptr;
};

class HandlerFreeTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
    StartModule(PnLayer3DModule);
  }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    RegisterProgramResources();
    FreeDefaultStyle();
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    ASSERT_NE(Loop, nullptr);
  }
  void TearDown() override {
    Free(W.Form);
    Settle();
    FreeDefaultStyle();
  }
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }

  // The form and its host; MakeSubject's object placed in the panel and styled.
  void Build(THostKind Kind, const std::function<TpxVisualObject*(TComponent* Owner)>& MakeSubject) {
    W = THandlerFreeWorld{};
    W.Form = TCustomForm::CreateNew<TForm>(nullptr);
    W.Form->SetBounds(100, 100, 400, 300);
    if (Kind == InScene) {
      auto* S = Create<TpxScene>(W.Form);
      S->SetParent(W.Form);
      S->SetAlign(alClient);
      W.Window = S;
      W.Host = S;
    } else {
      TolScene* S = SceneWindow3D(W.Form);
      auto* Layer = Create<TolGUIObjectLayer>(W.Form);
      S->AddObject(Layer);
      Layer->SetWidth(200);
      Layer->SetLayerAlign(olLayerLeft);
      W.Window = S;
      W.Host = Layer;
    }
    W.Root = Create<TpxRectangle>(W.Form);
    W.Root->SetBounds(0, 0, 200, 200);
    if (auto* S = As<TpxScene>(W.Host))
      S->AddObject(W.Root);
    else
      As<TolGUIObjectLayer>(W.Host)->AddObject(W.Root);
    W.Panel = Create<TpxRectangle>(W.Form);
    W.Panel->SetBounds(10, 10, 180, 180);
    W.Root->AddObject(W.Panel);
    W.Subject = MakeSubject(W.Form);
    W.Subject->SetBounds(10, 20, 60, 40);
    W.Panel->AddObject(W.Subject);
    for (int I = 0; I < 4; ++I) W.Subject->ApplyStyle();
    W.Form->Show();
    Settle();
  }

  THeadlessEventLoop* Loop = nullptr;
  THandlerFreeWorld W;
};
