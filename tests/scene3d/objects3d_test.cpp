#include "scene3d/objects3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_scene3d.h"
#include "host/modules.h"
#include "host/streaming.h"
#include "recording_canvas3d.h"
#include "scene3d_test_util.h"
#include "host/scoped.h"
#include "scene3d/primitives3d.h"
#include "tests/reference_draw_counts.h"
#include "tests/reference_scenes.h"

namespace {

// The pixel a scene point lands on through the canvas's view and camera projection.
TpxPoint ToPixel(TolCanvas& C, const TolVector& P) {
  const TolMatrix M = MatrixMultiply3D(C.ViewMatrix(), C.GetProjectionMatrix());
  const float X = P.X * M.m00 + P.Y * M.m10 + P.Z * M.m20 + M.m30;
  const float Y = P.X * M.m01 + P.Y * M.m11 + P.Z * M.m21 + M.m31;
  const float W = P.X * M.m03 + P.Y * M.m13 + P.Z * M.m23 + M.m33;
  return TpxPoint{(X / W + 1) / 2 * float(C.Width()), (1 - Y / W) / 2 * float(C.Height())};
}

TolVector CentreRayDirection(TolCanvas& C) {
  TolVector Pos, Dir;
  C.Pick(false, float(C.Width()) / 2, float(C.Height()) / 2, Pos, Dir);
  return Dir;
}

template <class T>
T* Child(TolObject* Parent, TComponent* Owner = nullptr) {
  T* O = Create<T>(Owner);
  O->SetParent(Parent);
  return O;
}

// ---------------------------------------------------------------------------------------------
// Camera

TEST(TolCamera, ANewCameraLooksFromBehindAtTheOriginInTheCentreOfTheView) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  auto* Camera = Scene.Add(Create<TolCamera>(nullptr));
  EXPECT_EQ(Camera->Position()->GetPoint(), MakePoint3D(0, -10, 0));
  EXPECT_FALSE(Camera->HitTest());
  EXPECT_FALSE(Camera->DesignResizable());
  Scene.Camera = Camera;
  Scene.Render();
  EXPECT_EQ(Canvas->Camera(), Camera);

  TolVector Pos, Dir;
  Canvas->Pick(false, 100, 50, Pos, Dir);
  ExpectPoint(Pos, 0, -10, 0);
  ExpectPoint(Dir, 0, 1, 0);
  const TpxPoint Origin = ToPixel(*Canvas, MakeVector3D(0, 0, 0, 1));
  EXPECT_NEAR(Origin.X, 100, 1e-3f);
  EXPECT_NEAR(Origin.Y, 50, 1e-3f);
  // Z is up: a point above the origin is drawn above the centre.
  EXPECT_LT(ToPixel(*Canvas, MakeVector3D(0, 0, 1, 1)).Y, 50);
}

TEST(TolCamera, ATargetIsLookedAtUntilItIsFreedWhoeverOwnsEither) {
  struct TCase {
    const char* Name;
    bool SameOwner, CameraOwned, TargetOwned;
  } Cases[] = {
      {"same owner", true, true, true},
      {"different owners", false, true, true},
      {"camera owned, target not", false, true, false},
      {"neither owned", false, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOwned<TComponent> OwnerA(Create<TComponent>(nullptr)), OwnerB(Create<TComponent>(nullptr));
    auto* Camera = Create<TolCamera>(C.CameraOwned ? OwnerA.get() : nullptr);
    auto* Target = Create<TolDummy>(C.TargetOwned ? (C.SameOwner ? OwnerA.get() : OwnerB.get()) : nullptr);
    Target->Position()->SetPoint(MakePoint3D(0, 0, 5));
    Camera->RotateAngle()->SetZ(90);  // its own Y axis now points along +X
    Camera->SetTarget(Target);
    auto Canvas = RecordingCanvas();
    Canvas->SetCamera(Camera);
    ExpectPoint(CentreRayDirection(*Canvas), 0, 10 / std::sqrt(125.0f), 5 / std::sqrt(125.0f));

    Free(Target);
    EXPECT_EQ(Camera->Target(), nullptr);
    Canvas->SetCamera(Camera);
    ExpectPoint(CentreRayDirection(*Canvas), 1, 0, 0);
    if (!C.CameraOwned) Free(Camera);
  }
}

// A camera that goes first takes its link out of its target: the target serves on as before (another
// camera looks at it and is told when it goes), and its own free reaches no freed camera, which the
// sanitizer run would see.
TEST(TolCamera, AFreedCameraLeavesItsTargetAlone) {
  TOwned<TolDummy> Target(Create<TolDummy>(nullptr));
  Target->Position()->SetPoint(MakePoint3D(0, 0, 5));
  auto* Camera = Create<TolCamera>(nullptr);
  Camera->SetTarget(Target.get());
  Free(Camera);

  TOwned<TolCamera> Other(Create<TolCamera>(nullptr));
  Other->SetTarget(Target.get());
  auto Canvas = RecordingCanvas();
  Canvas->SetCamera(Other.get());
  // From (0, -10, 0) at the target (0, 0, 5).
  ExpectPoint(CentreRayDirection(*Canvas), 0, 10 / std::sqrt(125.0f), 5 / std::sqrt(125.0f));
  Target.reset();
  EXPECT_EQ(Other->Target(), nullptr);
  Canvas->SetCamera(Other.get());
  ExpectPoint(CentreRayDirection(*Canvas), 0, 1, 0);
}

TEST(TolCamera, DesignClicksAlternateTheDesignersViewAndRepaint) {
  TFakeScene3D Scene;
  Scene.Designing = true;
  auto* Rig = Scene.Add(Create<TolCamera>(nullptr));
  auto* Camera = Scene.Add(Create<TolCamera>(nullptr));
  Scene.SetDesignCamera(Rig);
  for (int Click = 0; Click < 4; ++Click) {
    const int Before = Scene.RepaintRequests;
    Camera->DesignClick();
    const bool Switched = Click % 2 == 0;
    EXPECT_EQ(Scene.DesignCamera(), Switched ? Camera : Rig) << Click;
    EXPECT_EQ(Camera->SavedCamera(), Switched ? Rig : nullptr) << Click;
    EXPECT_GT(Scene.RepaintRequests, Before) << Click;
  }
  Camera->DesignClick();
  Free(Rig);
  EXPECT_EQ(Camera->SavedCamera(), nullptr) << "a freed camera is not remembered";
}

// ---------------------------------------------------------------------------------------------
// Light

TEST(TolLight, EnabledLightsAddThemselvesToTheFrameWhereverTheyStand) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  auto* Lamp = Scene.Add(Create<TolLight>(nullptr));
  auto* Off = Scene.Add(Create<TolLight>(nullptr));
  Off->SetEnabled(false);
  auto* Group = Scene.Add(Create<TolDummy>(nullptr));
  auto* Nested = Child<TolLight>(Group);
  EXPECT_FALSE(Lamp->HitTest());
  EXPECT_TRUE(Lamp->Enabled());
  EXPECT_EQ(Lamp->LightType(), olLightDirectional);
  Scene.Render();
  EXPECT_EQ(Canvas->Lights(), (std::vector<TolLight*>{Lamp, Nested}));
  Scene.Render();
  EXPECT_EQ(Canvas->Lights().size(), 2u) << "collected again for each frame";
}

// ---------------------------------------------------------------------------------------------
// Design-time markers

struct TMarkerCase {
  const char* Name;
  std::function<TolVisualObject*(TolObject* Parent)> Make;
  bool Designing;
  std::vector<std::string> Kinds;
};

TEST(TolSceneObjects, MarkersAreDrawnOnlyAtDesignTime) {
  auto Camera = [](TolObject* P) { return Child<TolCamera>(P); };
  TMarkerCase Cases[] = {
      {"camera", Camera, true, {"FillCube", "FillCube", "DrawLine"}},
      {"camera at run time", Camera, false, {}},
      {"design rig camera", [](TolObject* P) {
         auto* C = Child<TolCamera>(P);
         C->SetTag(SceneAuxiliaryTag3D);
         return C;
       }, true, {}},
      {"light", [](TolObject* P) { return Child<TolLight>(P); }, true, {"FillCube", "DrawLine"}},
      {"light at run time", [](TolObject* P) { return Child<TolLight>(P); }, false, {}},
      {"dummy", [](TolObject* P) { return Child<TolDummy>(P); }, true, {"DrawCube"}},
      {"locked dummy", [](TolObject* P) {
         auto* D = Child<TolDummy>(P);
         D->SetLocked(true);
         return D;
       }, true, {}},
      {"dummy at run time", [](TolObject* P) { return Child<TolDummy>(P); }, false, {}},
  };
  for (const TMarkerCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Canvas = RecordingCanvas();
    TFakeScene3D Scene(Canvas.get());
    Scene.Designing = C.Designing;
    TolVisualObject* Root = Scene.Add(Create<TolVisualObject>(nullptr));
    C.Make(Root);
    Scene.Render();
    std::vector<std::string> Kinds;
    for (const auto& D : Canvas->Draws) Kinds.push_back(D.Kind);
    EXPECT_EQ(Kinds, C.Kinds);
  }
}

TEST(TolSceneObjects, MarkerShapesColoursAndStates) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  Scene.Designing = true;
  TolVisualObject* Root = Scene.Add(Create<TolVisualObject>(nullptr));
  Root->SetOpacity(0.5f);
  Child<TolCamera>(Root);
  auto* Dummy = Child<TolDummy>(Root);
  Dummy->SetWidth(2);
  Dummy->SetDepth(3);
  Scene.Render();
  const auto& D = Canvas->Draws;
  ASSERT_EQ(D.size(), 4u);
  EXPECT_EQ(D[0].Diffuse, 0xFF60A799u);
  EXPECT_EQ(D[0].B, MakeVector3D(0.8f, 0.8f, 0.8f, 1));
  EXPECT_EQ(D[1].Diffuse, 0xFF9C60A7u);
  EXPECT_EQ(D[1].A, MakeVector3D(0, 0.5f, 0, 1));
  EXPECT_EQ(D[1].B, MakeVector3D(0.3f, 1.4f, 0.3f, 1));
  EXPECT_EQ(D[2].B, MakeVector3D(0, 1000, 0, 1)) << "the line of sight";
  EXPECT_EQ(D[0].World.m31, -10) << "drawn where the camera stands";
  EXPECT_EQ(D[3].Diffuse, 0x8060A799u);
  EXPECT_EQ(D[3].B, MakeVector3D(2, 1, 3, 1));
  EXPECT_EQ(D[3].Opacity, 0.5f);
  EXPECT_FALSE(Canvas->Material()->Lighting());
  EXPECT_TRUE(Canvas->GetState(olStateLightingOn)) << "lighting is back on after the camera";

  std::vector<std::string> Log = Canvas->Log;
  auto Off = std::find(Log.begin(), Log.end(), "SetProjection olStateLightingOff");
  auto First = std::find(Log.begin(), Log.end(), "FillCube");
  EXPECT_LT(Off, First);
}

TEST(TolSceneObjects, LightMarkersShowTheirKindOfRays) {
  struct TCase {
    TolLightType Type;
    size_t Lines;
    float Length;
  } Cases[] = {{olLightDirectional, 1, 5}, {olLightPoint, 36, 2}, {olLightSpot, 4, 5}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Type);
    auto Canvas = RecordingCanvas();
    TFakeScene3D Scene(Canvas.get());
    Scene.Designing = true;
    auto* Light = Scene.Add(Create<TolLight>(nullptr));
    Light->SetLightType(C.Type);
    Light->Render();
    ASSERT_EQ(Canvas->Draws.size(), 1 + C.Lines);
    EXPECT_EQ(Canvas->Draws[0].Diffuse, 0xFFFFFFFFu);
    for (size_t I = 1; I < Canvas->Draws.size(); ++I) {
      const TolVector& End = Canvas->Draws[I].B;
      EXPECT_NEAR(VectorLength3D(End), C.Length, 1e-5f);
      if (C.Type != olLightPoint) {
        EXPECT_GT(End.Y, 0) << "towards +Y";
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hit tests

TEST(TolSceneObjects, HitTestsByKindAndDesignState) {
  enum TKind { kDummy, kLight, kProxy, kCamera };
  struct TCase {
    const char* Name;
    TKind Kind;
    bool Designing;
    TolVector From, Dir;
    bool Hit;
    TolVector At;
  } Cases[] = {
      {"dummy at design time", kDummy, true, {0, -5, 0, 1}, {0, 1, 0, 0}, true, {3, -1, 0}},
      {"dummy at run time", kDummy, false, {0, -5, 0, 1}, {0, 1, 0, 0}, false, {}},
      {"dummy behind the ray", kDummy, true, {0, -5, 0, 1}, {0, -1, 0, 0}, false, {}},
      {"dummy beside the ray", kDummy, true, {1.5f, -5, 0, 1}, {0, 1, 0, 0}, false, {}},
      {"dummy edge within tolerance", kDummy, true, {1.001f, -5, 0, 1}, {0, 1, 0, 0}, true, {4.001f, -1, 0}},
      {"dummy from the side", kDummy, true, {-5, 0.5f, 0, 1}, {1, 0, 0, 0}, true, {2, 0.5f, 0}},
      {"light at design time", kLight, true, {0, -5, 0, 1}, {0, 1, 0, 0}, true, {3, -1, 0}},
      {"light at run time", kLight, false, {0, -5, 0, 1}, {0, 1, 0, 0}, false, {}},
      {"proxy at design time", kProxy, true, {0, -5, 0, 1}, {0, 1, 0, 0}, false, {}},
      {"proxy at run time", kProxy, false, {0, -5, 0, 1}, {0, 1, 0, 0}, true, {3, -1, 0}},
      {"camera at design time", kCamera, true, {0, -5, 0, 1}, {0, 1, 0, 0}, true, {3, 0, 0}},
      {"camera missed", kCamera, true, {2, -5, 0, 1}, {0, 1, 0, 0}, false, {}},
      {"camera at run time", kCamera, false, {0, -5, 0, 1}, {0, 1, 0, 0}, false, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeScene3D Scene;
    Scene.Designing = C.Designing;
    TolVisualObject* O = C.Kind == kDummy  ? static_cast<TolVisualObject*>(Create<TolDummy>(nullptr))
                         : C.Kind == kLight ? static_cast<TolVisualObject*>(Create<TolLight>(nullptr))
                         : C.Kind == kProxy ? static_cast<TolVisualObject*>(Create<TolProxyObject>(nullptr))
                                            : static_cast<TolVisualObject*>(Create<TolCamera>(nullptr));
    Scene.Add(O);
    O->Position()->SetPoint(MakePoint3D(3, 0, 0));
    O->SetWidth(2);
    O->SetHeight(2);
    O->SetDepth(2);
    TolVector Hit{-1, -1, -1, -1};
    EXPECT_EQ(O->RayCastIntersect(C.From, C.Dir, Hit), C.Hit);
    if (C.Hit) {
      ExpectPoint(Hit, C.At.X, C.At.Y, C.At.Z);
      EXPECT_EQ(Hit.W, 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Proxy

TEST(TolProxyObject, DrawsItsSourceWithChildrenAtItsOwnPlaceAndSize) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  Scene.Designing = true;  // dummies show their boxes
  TolVisualObject* Root = Scene.Add(Create<TolVisualObject>(nullptr));
  auto* Source = Child<TolDummy>(Root);
  Source->Position()->SetX(3);
  auto* Part = Child<TolDummy>(Source);
  Part->Position()->SetZ(1);
  auto* Proxy = Child<TolProxyObject>(Root);
  Proxy->Position()->SetX(-3);
  Proxy->SetWidth(2);
  Proxy->SetSourceObject(Source);

  struct TBox {
    float X, Z, Width;
    bool operator==(const TBox&) const = default;
  };
  auto Boxes = [&] {
    std::vector<TBox> L;
    for (const auto& D : Canvas->Draws) L.push_back({D.World.m30, D.World.m32, D.B.X});
    Canvas->Draws.clear();
    return L;
  };
  Scene.Render();
  EXPECT_EQ(Boxes(), (std::vector<TBox>{{3, 0, 1}, {3, 1, 1}, {-3, 0, 2}, {-3, 1, 1}}));
  // The source is as it was.
  ExpectPoint(Source->GetAbsolutePosition(), 3, 0, 0, 0);
  ExpectPoint(Part->GetAbsolutePosition(), 3, 0, 1, 0);
  EXPECT_EQ(Source->Width(), 1);

  Proxy->Position()->SetX(-5);
  Scene.Render();
  EXPECT_EQ(Boxes(), (std::vector<TBox>{{3, 0, 1}, {3, 1, 1}, {-5, 0, 2}, {-5, 1, 1}})) << "only the copy moves";
}

TEST(TolProxyObject, AProxyInsideItsSourceDrawsItOnce) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  Scene.Designing = true;
  auto* Source = Scene.Add(Create<TolDummy>(nullptr));
  auto* Proxy = Child<TolProxyObject>(Source);
  Proxy->Position()->SetX(2);
  Proxy->SetSourceObject(Source);
  Scene.Render();
  ASSERT_EQ(Canvas->Draws.size(), 2u);
  EXPECT_EQ(Canvas->Draws[1].World.m30, 2);
  ExpectPoint(Source->GetAbsolutePosition(), 0, 0, 0, 0);
}

// Proxies whose sources hold proxies again, read as a form reads them: drawing every proxy would grow
// with every level. Each frame draws within a budget of its own; scenes that are merely wide draw whole,
// however many proxies stand side by side, and so does instancing however many levels deep, where the
// draws are the product of the fan-outs.
TEST(TolProxyObject, ProxiesThatDrawProxiesDrawWithinTheFramesBudget) {
  namespace rs = reference_scenes;
  StartModule(Objects3DModule);
  // Doubling with every level in the walk: the walk draws level L's two proxies of level L - 1, which
  // need 2 + 4 + ... + 2^(L-1) = 2^L - 2 draws inside each, from level 1 on, then the top proxy of level
  // 14, which needs 2^15 - 2.
  std::vector<long> LevelsInTheWalk;
  for (int L = 1; L <= 14; ++L) LevelsInTheWalk.insert(LevelsInTheWalk.end(), 2, (1L << L) - 2);
  LevelsInTheWalk.push_back((1L << 15) - 2);
  struct TCase {
    const char* What;
    std::string Text;
    size_t Meshes;
    int Refused;  // -1: not looked at
  } Cases[] = {
      // The holder's cube once, and once more through each proxy: inside that drawing the holder is drawn
      // already, so none of its nine proxies draws it again. Every ordering of them would make 986,410 more.
      {"nine proxies inside their own source", rs::ProxiesInTheirSource(9), 1 + 9, 9 * 9},
      // The walk draws the top proxy; every draw of a level shows its cube and holds two draws of the level
      // below: depth first, the levels within the depth limit come until the draws inside the top one are
      // spent, its own and then the pool. Every level would make 32,767.
      {"fourteen levels of two proxies each", rs::ProxyLevels(14),
       static_cast<size_t>(DrawsWithin(DrawLimits, 1, 2, 15)), -1},
      // The library's 15 cubes, and a cube for every draw of a proxy: the pool goes to the first levels
      // that need more than their own allowance, in the walk's order. Every level would make 98,286.
      {"fourteen levels of two proxies each, every level in the walk", rs::ProxyLevels(14, true),
       static_cast<size_t>(15 + DrawsOfWalk(DrawLimits, LevelsInTheWalk)), -1},
      // Every proxy the walk draws draws, and what it draws holds no more than its objects.
      {"5,000 proxies of a cube side by side", rs::ProxyGrid(100, 50), 5000, 0},
      // Nothing culls the proxies out of view: they draw too.
      {"250 proxies behind the camera, then 20 in view", rs::ProxyGrid(5, 4, 250), 270, 0},
      {"a forest of 100 trees, each a trunk and 50 leaves", rs::Forest(100, 50), size_t{100} * 51, 0},
      // Instancing two, three and four levels deep through one proxy of the walk: a house is a body and
      // 12 windows, 12 draws inside; a street 13 draws a house, past the allowance from 20 houses on (260);
      // a city 10 of the street of 30 (3,910 inside, more than the street of 30's 390 ten times).
      {"a house of 12 proxies of a window", rs::Town(2), 1 + 12, 0},
      {"a street of 20 proxies of the house", rs::Town(3, 20), size_t{20} * 13, 0},
      {"a street of 30 proxies of the house", rs::Town(3, 30), size_t{30} * 13, 0},
      {"a city of 10 proxies of the street of 30", rs::Town(4, 30, 10), size_t{10} * 30 * 13, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    auto Canvas = RecordingCanvas();
    Canvas->MaxDraws = 4 * static_cast<size_t>(DrawLimits.Inside + DrawLimits.Pool);
    TFakeScene3D Scene(Canvas.get());
    auto* Root = As<TolVisualObject>(reference_scenes::ReadScene(C.Text));
    ASSERT_NE(Root, nullptr);
    Scene.Add(Root);
    for (int Frame = 1; Frame <= 2; ++Frame) {
      Canvas->Meshes = 0;
      Scene.Render();
      EXPECT_EQ(Canvas->Meshes, C.Meshes) << "frame " << Frame;
      if (C.Refused >= 0) {
        EXPECT_EQ(Canvas->DrawBudget().Refused(), C.Refused) << "frame " << Frame;
      }
    }
  }
  StopModules();
}

TEST(TolProxyObject, AFreedSourceIsClearedAndTheProxyRepaints) {
  for (bool SameOwner : {true, false}) {
    SCOPED_TRACE(SameOwner);
    TOwned<TComponent> Owner(Create<TComponent>(nullptr));
    TFakeScene3D Scene;
    auto* Proxy = Scene.Add(Create<TolProxyObject>(Owner.get()));
    auto* Source = Create<TolDummy>(SameOwner ? Owner.get() : nullptr);
    Proxy->SetSourceObject(Source);
    const int Before = Scene.RepaintRequests;
    Free(Source);
    EXPECT_EQ(Proxy->SourceObject(), nullptr);
    EXPECT_GT(Scene.RepaintRequests, Before);
  }
}

// ---------------------------------------------------------------------------------------------
// Streaming

TEST(TolSceneObjects, DefaultsAreNotWrittenAndPlacesAre) {
  TOwned<TolCamera> Camera(Create<TolCamera>(nullptr));
  const std::string Text = SaveText(Camera.get());
  EXPECT_EQ(Text.find("HitTest"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Position.Point = '(0,-10,0)'"), std::string::npos) << Text;

  TOwned<TolLight> Light(Create<TolLight>(nullptr));
  Light->SetEnabled(false);
  Light->SetLightType(olLightSpot);
  const std::string LightText = SaveText(Light.get());
  EXPECT_NE(LightText.find("Enabled = False"), std::string::npos) << LightText;
  EXPECT_NE(LightText.find("LightType = olLightSpot"), std::string::npos) << LightText;
}

}  // namespace
