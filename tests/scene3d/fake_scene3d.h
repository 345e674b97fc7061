// A scene for tests: holds roots (and frees them, as the scene window does), counts repaint requests
// and draws a frame the way the scene window does, through whatever canvas it is given.
#pragma once

#include <algorithm>
#include <vector>

#include "scene3d/canvas3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/physics3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/visual_object3d.h"

class TFakeScene3D final : public IolScene {
 public:
  explicit TFakeScene3D(TolCanvas* ACanvas = nullptr) : Canvas(ACanvas) {}
  TFakeScene3D(const TFakeScene3D&) = delete;
  TFakeScene3D& operator=(const TFakeScene3D&) = delete;
  ~TFakeScene3D() {
    while (!Roots.empty()) {
      TolObject* R = Roots.front();
      Roots.erase(Roots.begin());
      R->SetScene(nullptr);
      Free(R);
    }
    // After the roots, as the scene window does: their bodies go back to it.
    Free(FPhysics);
  }

  // Makes AObject a root; the scene reference goes down its subtree at once.
  template <class T>
  T* Add(T* AObject) {
    if (AObject->Parent()) AObject->SetParent(nullptr);
    Roots.push_back(AObject);
    AObject->SetScene(this);
    AObject->UpdateScene();
    if (TolVisualObject* V = AObject->AsVisualObject()) V->Repaint();
    return AObject;
  }

  // One frame as the scene window draws it, unlit, through the design camera while designing.
  void Render() {
    if (FRendering || !Canvas) return;
    FRendering = true;
    ++Frames;
    TolVisualObject* View = Designing && FDesignCamera ? FDesignCamera : Camera;
    RenderFrame3D(Canvas, Roots, View, false, 0, 0xFF303030);
    FRendering = false;
  }

  bool DesignTime() const override { return Designing; }
  bool RealTime() const override { return RealTimeMode; }
  bool Rendering() const override { return FRendering; }
  void RequestRepaint() override { ++RepaintRequests; }
  TolCanvas* GetCanvas() const override { return Canvas; }
  TolCamera* DesignCamera() const override { return FDesignCamera; }
  void SetDesignCamera(TolCamera* Value) override { FDesignCamera = Value; }
  void RemoveObject(TolObject* AObject) override { std::erase(Roots, AObject); }
  TolVisualObject* Captured() const override { return CapturedObject; }
  void SetCaptured(TolVisualObject* Value) override {
    CapturedObject = Value;
    ++CaptureCalls;
  }
  TolVisualObject* Focused() const override { return FocusedObject; }
  void SetFocused(TolVisualObject* Value) override {
    if (Value == FocusedObject) return;
    if (FocusedObject) FocusedObject->KillFocus();
    FocusedObject = Value;
    if (Value) Value->EnterFocus();
  }
  // As the scene window does: the links into a subtree that leaves go.
  bool LetGoOf(TolObject* Subtree) override {
    const bool C = CapturedObject && Subtree->IsInSubtree(CapturedObject);
    const bool F = FocusedObject && Subtree->IsInSubtree(FocusedObject);
    if (C) SetCaptured(nullptr);
    if (F) SetFocused(nullptr);
    return C || F;
  }
  TolPoint MousePos() const override { return Mouse; }
  // The window's top left corner stands at (1000, 2000) on the screen.
  TPoint ClientToScreen(TPoint P) const override { return TPoint{P.X + 1000, P.Y + 2000}; }
  void BeginObjectDrag(TolVisualObject* AObject) override { DragStarted = AObject; }
  bool InvisibleAtRuntime() const override { return Invisible; }
  TolPhysics* Physics() const override { return FPhysics; }
  void CreatePhysics() override {
    if (!FPhysics && DefaultPhysicsClass) FPhysics = DefaultPhysicsClass->Create(this);
  }
  // One real-time frame without drawing: the roots' ticks, then a step of each physics world.
  void Tick(float DeltaTime) {
    Time += DeltaTime;
    for (size_t I = 0; I < Roots.size(); ++I) Roots[I]->ProcessTick(Time, DeltaTime);
    if (!FPhysics) return;
    for (TolPhysicsHandle World : {FPhysics->CameraWorld(), FPhysics->ScreenWorld()})
      if (World) FPhysics->UpdateWorld(World, DeltaTime);
  }
  void DisableUpdate() override { ++UpdateDisables; }
  void EnableUpdate() override { ++UpdateEnables; }

  TolCanvas* Canvas;
  bool Designing = false;
  bool RealTimeMode = false;
  int RepaintRequests = 0;
  int Frames = 0;
  TolVisualObject* Camera = nullptr;
  std::vector<TolObject*> Roots;
  TolVisualObject* CapturedObject = nullptr;
  int CaptureCalls = 0;
  TolVisualObject* FocusedObject = nullptr;
  TolPoint Mouse{};
  TolVisualObject* DragStarted = nullptr;
  bool Invisible = false;
  int UpdateDisables = 0, UpdateEnables = 0;
  float Time = 0;

 private:
  TolPhysics* FPhysics = nullptr;
  bool FRendering = false;
  TolCamera* FDesignCamera = nullptr;
};
