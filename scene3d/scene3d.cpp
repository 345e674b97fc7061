#include "scene3d/scene3d.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "engine2d/animation.h"
#include "engine2d/conversions.h"
#include "host/application.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "scene3d/animation3d.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/physics3d.h"
#include "scene3d/shapes3d.h"

namespace {

int GSceneCount3D = 0;
// The scene whose ApplicationIdle the application's idle event calls; one at a time.
TolScene* GIdleScene = nullptr;

// The passes of the screen-layer layout, in order.
constexpr TolLayerAlign LayerPasses[] = {olLayerMostTop, olLayerMostBottom, olLayerMostLeft, olLayerMostRight,
                                         olLayerTop,     olLayerBottom,     olLayerLeft,     olLayerRight,
                                         olLayerClient,  olLayerCenter,     olLayerContents};

// Whether layer L goes before the already listed layer E of the same pass: stacks keep the order of
// the edges they grow from.
bool LayerBefore(TolVisualObject* L, TolVisualObject* E, TolLayerAlign A) {
  const float LX = L->Position()->X(), LY = L->Position()->Y(), EX = E->Position()->X(), EY = E->Position()->Y();
  switch (A) {
    case olLayerTop:
    case olLayerMostTop:
      return EY - E->Height() / 2 > LY - L->Height() / 2;
    case olLayerLeft:
    case olLayerMostLeft:
      return EX - E->Width() / 2 > LX - L->Width() / 2;
    case olLayerRight:
    case olLayerMostRight:
      return EX + E->Width() / 2 <= LX + L->Width() / 2;
    case olLayerBottom:
    case olLayerMostBottom:
      return EY + E->Height() / 2 <= LY + L->Height() / 2;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

// Declared in the order of the scene's fields.
void TolScene::Publish(TPublisher<TolScene>& c) {
  c.Bool("Transparency", &TolScene::Transparency, &TolScene::SetTransparency).Default(false);
  c.Bool("AllowDrag", &TolScene::AllowDrag, &TolScene::SetAllowDrag).Default(false);
  c.Bool("AlignRoot", &TolScene::AlignRoot, &TolScene::SetAlignRoot).Default(true);
  c.Component("Camera", &TolScene::Camera, &TolScene::SetCamera);
  c.String("FillColor", &TolScene::GetFillColor, &TolScene::SetFillColor);
  c.Bool("Lighting", &TolScene::Lighting, &TolScene::SetLighting).Default(true);
  c.String("AmbientColor", &TolScene::GetAmbientColor, &TolScene::SetAmbientColor);
  c.Enum("Quality", &TolScene::Quality, &TolScene::SetQuality).Default(olLowQuality);
  c.Bool("RealTime", &TolScene::RealTime, &TolScene::SetRealTime).Default(false);
  c.Int("RealTimeSleep", &TolScene::RealTimeSleep, &TolScene::SetRealTimeSleep).Default(0);
  c.Bool("InvisibleAtRuntime", &TolScene::InvisibleAtRuntime, &TolScene::SetInvisibleAtRuntime).Default(false);
  c.Bool("UsingDesignCamera", &TolScene::UsingDesignCamera, &TolScene::SetUsingDesignCamera).Default(true);
}

TolScene::TolScene(TComponent* AOwner) : TCustomControl(AOwner) {
  FShowHint = true;
  FWidth = 100;
  FHeight = 100;
  FDesignTime = IsDesigning() || (AOwner && AOwner->IsDesigning());
  // The design rig: the scene's own objects, locked, never stored, never drawn as design markers.
  auto Rig = [](TolVisualObject* O) {
    O->SetTag(SceneAuxiliaryTag3D);
    O->SetLocked(true);
    O->SetStored(false);
  };
  FDesignCameraZ = Create<TolDummy>(this);
  Rig(FDesignCameraZ);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the scene, which frees it
  AddObject(FDesignCameraZ);
  FDesignCameraX = Create<TolDummy>(this);
  Rig(FDesignCameraX);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the scene, which frees it
  FDesignCameraX->SetParent(FDesignCameraZ);
  FDesignCameraX->RotateAngle()->SetX(20);
  FDesignCamera = Create<TolCamera>(this);
  Rig(FDesignCamera);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the scene, which frees it
  FDesignCamera->SetParent(FDesignCameraX);
  FDesignCamera->Position()->SetPoint(MakePoint3D(0, -20, 0));
  FDesignGrid = Create<TolGrid>(this);
  FDesignGrid->SetWidth(50);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the scene, which frees it
  FDesignGrid->SetHeight(50);
  FDesignGrid->SetFrequency(1);
  FDesignGrid->SetMarks(4);
  Rig(FDesignGrid);
  FDesignGrid->SetVisible(FDesignTime);
  AddObject(FDesignGrid);
  ++GSceneCount3D;
  // The scene hosts 2D trees on its layers: it keeps the 2D animation timer alive too.
  SceneHostCreated();
}

// Once the scene is whole: a designer that refuses it fails the creation, and the scene is freed as a
// whole, its roots through its own teardown.
void TolScene::AfterConstruction() {
  inherited::AfterConstruction();
  if (Designer3D) Designer3D->AddScene(this);
}

TolScene::~TolScene() = default;

void TolScene::BeforeDestruction() {
  Destroying();
  if (Designer3D) Designer3D->RemoveScene(this);
  FDesignMenu.reset();
  FStillFrame.reset();
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemovePostedFor(this);
  if (--GSceneCount3D == 0) FreeAnimationTimer3D();
  SceneHostDestroyed();
  // A scene that installed the idle handler takes it away, whatever RealTime says now.
  if (GIdleScene == this) {
    if (Application) Application->OnIdle.Clear();
    GIdleScene = nullptr;
  }
  SetCaptured(nullptr);
  DeleteRoots();
  // After the roots: their bodies are given back to it as they go.
  FPhysics.reset();
  FreeCanvas();
  inherited::BeforeDestruction();
}

void TolScene::Loaded() {
  inherited::Loaded();
  FSavedCursor = Cursor();
  if (FDesignSnapToLines) FDesignSnapToGrid = false;
}

void TolScene::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  for (TolObject* R : FRoots)
    if (R->Stored()) Proc(R);
}

void TolScene::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  auto Angle = [Filer](const char* Name, auto Get, auto Set) {
    Filer->DefineProperty(
        Name, [Set](TReader& R) { Set(static_cast<float>(R.ReadFloat())); },
        [Get](TWriter& W) { W.WriteFloat(Get()); }, true);
  };
  Angle(
      "DesignCameraPos", [this] { return FDesignCamera ? FDesignCamera->Position()->Y() : 0.0f; },
      [this](float V) {
        if (FDesignCamera) FDesignCamera->Position()->SetY(V);
      });
  Angle(
      "DesignCameraZAngle", [this] { return FDesignCameraZ ? FDesignCameraZ->RotateAngle()->Z() : 0.0f; },
      [this](float V) {
        if (FDesignCameraZ) FDesignCameraZ->RotateAngle()->SetZ(V);
      });
  Angle(
      "DesignCameraXAngle", [this] { return FDesignCameraX ? FDesignCameraX->RotateAngle()->X() : 0.0f; },
      [this](float V) {
        if (FDesignCameraX) FDesignCameraX->RotateAngle()->SetX(V);
      });
  Filer->DefineProperty(
      "DesignSnapGridShow", [this](TReader& R) { SetDesignSnapGridShow(R.ReadBoolean() && FDesignTime); },
      [this](TWriter& W) { W.WriteBoolean(FDesignSnapGridShow); }, true);
  Filer->DefineProperty(
      "DesignSnapToGrid", [this](TReader& R) { FDesignSnapToGrid = R.ReadBoolean(); },
      [this](TWriter& W) { W.WriteBoolean(FDesignSnapToGrid); }, true);
  Filer->DefineProperty(
      "DesignSnapToLines", [this](TReader& R) { FDesignSnapToLines = R.ReadBoolean(); },
      [this](TWriter& W) { W.WriteBoolean(FDesignSnapToLines); }, true);
}

// ---------------------------------------------------------------------------------------------
// The tree

void TolScene::AddObject(TolObject* AObject) {
  if (!FRoots.Join(this, AObject)) return;
  AObject->SetScene(this);
  AObject->UpdateScene();
  if (TolVisualObject* V = AObject->AsVisualObject(); V && !IsDestroying()) V->Repaint();
  if (FDesignTime && AObject->Tag() != SceneAuxiliaryTag3D)
    if (auto* C = As<TolCamera>(AObject)) SetCamera(C);
}

void TolScene::RemoveObject(TolObject* AObject) {
  // Only a root is the scene's: the parent of any other object has asked for the paint.
  if (!FRoots.TakeOut(AObject)) return;
  Invalidate();
  AObject->TakenOutOf(static_cast<IolScene*>(this));
}

void TolScene::CreatePhysics() {
  if (!FPhysics && DefaultPhysicsClass) FPhysics.reset(DefaultPhysicsClass->Create(this));
}

void TolScene::DeleteRoots() {
  FRoots.TakeAll([](TolObject* R) {
    R->SetScene(nullptr);
    Free(R);
  });
}

TolObject* TolScene::GetRootObject(int Index) const {
  if (Index < 0 || Index >= GetRootCount()) return nullptr;
  return FRoots[Index];
}

TolVisualObject* TolScene::GetRoot() const {
  for (int I = FRoots.Count(); I-- > 0;)
    if (TolVisualObject* V = FRoots[I]->AsVisualObject(); V && !V->Locked()) return V;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TolScene::SetCamera(TolCamera* Value) { FCamera = Value; }

void TolScene::SetDesignCamera(TolCamera* Value) {
  FDesignCamera = Value;
  Invalidate();
}

std::string TolScene::GetFillColor() const { return ColorToString(FFillColor); }

void TolScene::SetColorText(TolColor& Field, const std::string& Value) {
  const TolColor C = StringToColorOr(Value, Field);
  if (C == Field) return;
  Field = C;
  Invalidate();
}

void TolScene::SetFillColor(const std::string& Value) { SetColorText(FFillColor, Value); }

std::string TolScene::GetAmbientColor() const { return ColorToString(FAmbientColor); }

void TolScene::SetAmbientColor(const std::string& Value) { SetColorText(FAmbientColor, Value); }

void TolScene::SetLighting(bool Value) {
  if (Value == FLighting) return;
  FLighting = Value;
  Invalidate();
}

void TolScene::SetQuality(TolQuality Value) {
  if (Value == FQuality) return;
  FQuality = Value;
  if (FCanvas) FCanvas->SetQuality(Value);
}

void TolScene::SetDesignSnapGridShow(bool Value) {
  FDesignSnapGridShow = Value;
  if (FDesignGrid) FDesignGrid->SetOpacity(Value ? 1 : 0);
}

float TolScene::SnapToGrid(float V) const {
  if (!FDesignSnapToGrid || FDesignSnapGridSize == 0) return V;
  return FDesignSnapGridSize * static_cast<float>(Trunc(V / FDesignSnapGridSize));
}

// ---------------------------------------------------------------------------------------------
// Window life

bool TolScene::OnForm() const { return FParent && FParent->Is<TCustomForm>(); }

void TolScene::CreateCanvas() {
  if (FCanvas || !DefaultCanvasClass3D) return;
  try {
    FCanvas.reset(DefaultCanvasClass3D->CreateFromWindow(Handle(), Width(), Height(), FTransparency, FQuality));
  } catch (const std::exception&) {
    // A back buffer that cannot be had: the window shows its fill colour.
    return;
  }
  FCanvas->SetScene(this);
}

void TolScene::FreeCanvas() { FCanvas.reset(); }

bool TolScene::CanvasAwaited() const {
  return FDeviceAwaited && !FCanvas && !FDesignTime && !FTransparency && !FInvisibleAtRuntime && HandleAllocated();
}

void TolScene::AwaitDevice() { FDeviceAwaited = true; }

void TolScene::DeviceOpened() {
  if (!FDeviceAwaited) return;
  const bool Awaited = CanvasAwaited();
  FDeviceAwaited = false;
  if (!Awaited) return;
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemovePosted(TPostKey{this, WM_OLSCENEPREPARE});
  CreateCanvas();
  Realign();
  RequestRepaint();
}

void TolScene::CreateCanvasUnlessAwaited() {
  TEventLoopBackend* Loop = GetEventLoopBackend();
  if (!CanvasAwaited() || !Loop) return CreateCanvas();
  // The layers paint their 2D trees while the window is mapped, which the first paint would wait for.
  Loop->Post(
      [this] {
        if (CanvasAwaited()) ForEachShownLayer([](IolScreenLayer* L) { L->PrepareOnWindow(); });
      },
      TPostKey{this, WM_OLSCENEPREPARE});
}

void TolScene::PrepareScreenLayers() {
  Realign();
  ForEachShownLayer([](IolScreenLayer* L) { L->PrepareOnWindow(); });
}

void TolScene::CreateWnd() {
  inherited::CreateWnd();
  if (FDesignTime || !FInvisibleAtRuntime) CreateCanvasUnlessAwaited();
  if (FTransparency && !FDesignTime && OnForm()) {
    FLayered = FParent->Handle()->SetLayered();
    UpdateTransparentWindow();
    // The form shows the frames it is given, and asks for none.
    RequestRepaint();
  }
  // Files and text dragged in from other programs reach the objects.
  SetAcceptFiles(true);
  Realign();
}

void TolScene::DestroyWnd() {
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemovePosted(TPostKey{this, WM_OLSCENEPREPARE});
  FreeCanvas();
  FLayered = false;
  FShowPending = false;
  inherited::DestroyWnd();
}

void TolScene::BoundsChanged() {
  inherited::BoundsChanged();
  if (!HandleAllocated() || (!FCanvas && !CanvasAwaited())) return;
  if (FCanvas) {
    FCanvas->SetTransparency(FTransparency);
    FCanvas->ResizeBuffer(Width(), Height());
    FShowPending = false;
  }
  Realign();
  if (FLayered) RequestRepaint();
}

// ---------------------------------------------------------------------------------------------
// Frames

namespace {

// Whether a request for part of the window can be taken as it is; else the whole window is asked for.
bool TakesParts(const TolScene& S) { return !S.DesignTime() && !S.Transparency(); }

// Few rectangles over the same pixels and a few more: each costs the frame a read-back of its own.
// Pairs merge while their box wastes little, or while there are too many. However many the window asks
// for, the work stays linear: they are gathered into a few as they come, each one past the few merging
// the pair that wastes least.
std::vector<TRect> MergeClip(std::span<const TRect> Rects) {
  constexpr size_t MostParts = 4, MostGathered = 16;
  constexpr int64_t LittleWaste = int64_t{64} * 64;
  std::vector<TRect> R;
  auto Area = [](const TRect& A) { return int64_t(A.Width()) * A.Height(); };
  size_t BestI = 0, BestJ = 1;
  auto LeastWaste = [&] {
    int64_t BestWaste = INT64_MAX;
    for (size_t I = 0; I < R.size(); ++I)
      for (size_t J = I + 1; J < R.size(); ++J) {
        const int64_t Waste = Area(UnionRect(R[I], R[J])) - Area(R[I]) - Area(R[J]);
        if (Waste < BestWaste) BestWaste = Waste, BestI = I, BestJ = J;
      }
    return BestWaste;
  };
  auto MergeBest = [&] {
    R[BestI] = UnionRect(R[BestI], R[BestJ]);
    R.erase(R.begin() + std::ptrdiff_t(BestJ));
  };
  for (const TRect& A : Rects) {
    R.push_back(A);
    if (R.size() <= MostGathered) continue;
    LeastWaste();
    MergeBest();
  }
  while (R.size() > 1) {
    if (LeastWaste() > LittleWaste && R.size() <= MostParts) break;
    MergeBest();
  }
  return R;
}

}  // namespace

void TolScene::RequestRepaint() {
  if (FUpdateDisabled || IsLoading() || IsDestroying() || !HandleAllocated()) return;
  if (FTransparency && OnForm() && FLayered) {
    // Requests merge in the queue: a batch of them draws one frame.
    if (TEventLoopBackend* Loop = GetEventLoopBackend()) {
      Loop->Post([this] { Render(); }, TPostKey{this, WM_OLSCENEPAINT});
      return;
    }
  }
  Invalidate();
}

void TolScene::RequestViewRepaint() {
  if (FUpdateDisabled || IsLoading() || IsDestroying() || !HandleAllocated()) return;
  if (!TakesParts(*this) || FCovers.empty()) return RequestRepaint();
  std::vector<TRect> Parts{TRect{0, 0, Width(), Height()}}, Next;
  for (const TRect& C : FCovers) {
    Next.clear();
    for (const TRect& P : Parts) SubtractRect(P, C, Next);
    Parts.swap(Next);
  }
  for (const TRect& P : Parts) Handle()->Invalidate(&P);
}

void TolScene::RequestRepaintRect(const TRect& R) {
  if (FUpdateDisabled || IsLoading() || IsDestroying() || !HandleAllocated()) return;
  if (!TakesParts(*this)) return RequestRepaint();
  Handle()->Invalidate(&R);
}

void TolScene::TreeChanged() {
  FCovers.clear();
  RequestRepaint();
}

bool RenderFrame3D(TolCanvas* Canvas, const std::vector<TolObject*>& Roots, TolVisualObject* Camera, bool Lighting,
                   TolColor AmbientColor, TolColor FillColor, const std::function<void()>& Overlay) {
  return RenderFrame3D(
      Canvas, [&Roots] { return std::span<TolObject* const>(Roots); }, Camera, Lighting, AmbientColor, FillColor,
      Overlay);
}

bool RenderFrame3D(TolCanvas* Canvas, const std::function<std::span<TolObject* const>()>& Roots,
                   TolVisualObject* Camera, bool Lighting, TolColor AmbientColor, TolColor FillColor,
                   const std::function<void()>& Overlay) {
  TolCanvas* C = Canvas;
  const TDrawPaint Frame(C->DrawBudget());
  C->ResetScene();
  C->SetLighting(Lighting);
  C->SetAmbientColor(AmbientColor);
  C->SetCamera(Camera);
  auto VisibleRoot = [&Roots](size_t I) -> TolVisualObject* {
    const std::span<TolObject* const> R = Roots();
    if (I >= R.size()) return nullptr;
    TolVisualObject* V = R[I]->AsVisualObject();
    return V && V->Visible() ? V : nullptr;
  };
  for (size_t I = 0; I < Roots().size(); ++I)
    if (TolVisualObject* V = VisibleRoot(I)) {
      C->SetMatrix(V->GetAbsoluteMatrix());
      V->SetupLights();
    }
  const TolCanvasScene Scene(C);
  if (Scene.Drawn()) {
    for (TolCanvasState S : {olStateGouraud, olStateCameraProjection, olStateZWriteOn, olStateLightingOn,
                             olStateTexLinear, olStateCullCCW})
      C->SetState(S);
    C->Clear(FillColor);
    for (size_t I = 0; I < Roots().size(); ++I)
      if (TolVisualObject* V = VisibleRoot(I)) {
        // A root is drawn as it would be as a child: a screen layer in window pixels, whatever the root
        // before it left set.
        V->SetRenderStates(*C);
        C->SetMatrix(V->GetAbsoluteMatrix());
        V->BeforePaint();
        V->Render();
        V->RenderChildren();
      }
    if (Overlay) Overlay();
  }
  return Scene.Drawn();
}

void TolScene::Render() {
  if (FRendering || FUpdateDisabled || !FCanvas) return;
  TFlagGuard Guard(FRendering);
  // The canvas's camera is set afresh every frame, also to none: it must not outlive its object.
  TolVisualObject* View = FCamera;
  if (FDesignTime || FUsingDesignCamera) {
    View = FDesignCamera;
    if (FDesignGrid) FDesignGrid->SetVisible(FDesignTime);
  }
  const bool Drawn = RenderFrame3D(FCanvas.get(), [this] { return FRoots.Items(); }, View, FLighting, FAmbientColor, FFillColor, [this] {
    if (FDesignTime) RenderDesign();
  });
  // A paint handler that freed the scene took its canvas with it.
  FCovers = Drawn && FCanvas ? FCanvas->FrameCovers() : std::vector<TRect>{};
  if (FTransparency && OnForm() && FLayered) {
    UpdateTransparentWindow();
    AskForStillFrame();
  } else if (!FPaintTarget && HandleAllocated()) {
    // Drawn outside a paint (real time): the window is asked for a paint that shows this frame.
    FShowPending = true;
    Handle()->Invalidate(nullptr);
  }
}

void TolScene::Paint(IPaintTarget& Target, std::span<const TRect> Rects) {
  const bool LayersOnly = CanvasAwaited();
  FPaintTarget = &Target;
  struct TReset {
    TolScene* S;
    ~TReset() { S->FPaintTarget = nullptr; }
  } Reset{this};
  if (!FShowPending) {
    // Only the parts the window asks for are drawn anew; the rest of the frame before stays.
    const std::vector<TRect> Clip = MergeClip(Rects);
    const bool Whole = Clip.empty() || (Clip.size() == 1 && Clip[0].Left <= 0 && Clip[0].Top <= 0 &&
                                        Clip[0].Right >= Width() && Clip[0].Bottom >= Height());
    if (FCanvas && !Whole) FCanvas->SetFrameClip(Clip);
    struct TWholeAgain {
      TolCanvas* C;
      ~TWholeAgain() {
        if (C) C->SetFrameClip({});
      }
    } WholeAgain{FCanvas.get()};
    Render();
  }
  FShowPending = false;
  ShowFrame(Target);
  AskForStillFrame();
  if (!LayersOnly) OnPainted(this);
}

void TolScene::AskForStillFrame() {
  const bool Wanted = FCanvas && FCanvas->WantsStillFrame() && !FRealTime && GetEventLoopBackend();
  if (!Wanted) {
    if (FStillFrame) FStillFrame->SetEnabled(false);
    return;
  }
  if (!FStillFrame) {
    FStillFrame.reset(Create<TTimer>(nullptr));
    FStillFrame->SetInterval(StillFrameDelayMs);
    FStillFrame->OnTimer = [this](TObject*) {
      FStillFrame->SetEnabled(false);
      RequestRepaint();
    };
  }
  // Each frame in motion puts it off: while frames come, the next one may move on again.
  FStillFrame->SetEnabled(false);
  FStillFrame->SetEnabled(true);
}

void TolScene::ShowFrame(IPaintTarget& Target) {
  const int32_t W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  const uint32_t* Bits = nullptr;
  int32_t Stride = 0;
  if (FCanvas && FCanvas->LockFrame(Bits, Stride)) {
    Target.CopyPixels(0, 0, Bits, Stride, std::min(W, FCanvas->Width()), std::min(H, FCanvas->Height()));
    FCanvas->UnlockFrame();
    return;
  }
  if (CanvasAwaited()) return ShowLayers(Target);
  const uint32_t Fill = PremultiplyColor(FFillColor);
  const size_t N = static_cast<size_t>(W) * static_cast<size_t>(H);
  if (FFillFrame.size() != N || FFillFrame.front() != Fill) FFillFrame.assign(N, Fill);
  Target.CopyPixels(0, 0, FFillFrame.data(), W, W, H);
}

void TolScene::ShowLayers(IPaintTarget& Target) {
  Target.FillPixels(TRect{0, 0, Width(), Height()}, PremultiplyColor(FFillColor));
  ForEachShownLayer([&Target](IolScreenLayer* L) { L->DrawOnWindow(Target); });
}

void TolScene::ForEachShownLayer(const std::function<void(IolScreenLayer*)>& Proc) {
  // In the order a frame draws them; what lies in the camera's space waits for the device.
  std::function<void(TolVisualObject*)> Visit = [&](TolVisualObject* V) {
    if (!V->Visible() || std::fabs(V->Scale()->X()) < 0.01f || std::fabs(V->Scale()->Y()) < 0.01f) return;
    if (auto* L = dynamic_cast<IolScreenLayer*>(V); L && V->Projection() == olProjectionScreen) Proc(L);
    for (TolVisualObject* C : V->VisualChildren()) Visit(C);
  };
  for (TolObject* R : FRoots)
    if (TolVisualObject* V = R->AsVisualObject()) Visit(V);
}

void TolScene::UpdateTransparentWindow() {
  if (!HandleAllocated() || !FCanvas || FDesignTime || !FLayered || !FCanvas->BufferBits()) return;
  auto* F = As<TCustomForm>(FParent);
  if (!F || !F->HandleAllocated()) return;
  // The frame's alpha becomes the form's per-pixel transparency.
  F->Handle()->UpdateLayered(F->Left() + Left(), F->Top() + Top(), Width(), Height(), FCanvas->BufferBits());
}

// ---------------------------------------------------------------------------------------------
// Real time

void TolScene::SetRealTime(bool Value) {
  if (Value == FRealTime) return;
  FRealTime = Value;
  // The frames carried the animations started in real time; from now on the timer carries them.
  if (!Value) {
    std::vector<TolObject*> All;
    for (TolObject* R : FRoots) R->AddObjectsToList(All);
    for (TolObject* O : All)
      if (auto* A = As<TolAnimation>(O)) A->ResumeOnTimer();
  }
  if (FDesignTime || !Application) return;
  // The application has one idle event: the last scene that set it gets the idle cycles.
  Application->OnIdle.Bind(this, &TolScene::ApplicationIdle);
  GIdleScene = this;
}

void TolScene::ApplicationIdle(TObject* Sender, bool& Done) {
  (void)Sender;
  Done = true;
  if (!FRealTime) return;
  RealTimeFrame();
  Done = false;
}

void TolScene::RealTimeFrame() {
  const uint64_t Now = TimeGetTime64();
  if (FStartTime == 0) FStartTime = Now;
  const double T = static_cast<double>(static_cast<int64_t>(Now - FStartTime)) / 1000;
  FDeltaTime = static_cast<float>(T - FTime);
  if (FDeltaTime < 0) FDeltaTime = 0.001f;
  FTime = T;
  FFpsTime += FDeltaTime;
  FFrameCount += 1;
  if (FFpsTime > 1) {
    FFps = FFrameCount / FFpsTime;
    FFpsTime = 0;
    FFrameCount = 0;
  }
  const float Time = static_cast<float>(FTime);
  // A tick handler that frees the scene empties its roots and takes its physics and canvas with it.
  for (int I = 0; I < FRoots.Count(); ++I) FRoots[I]->ProcessTick(Time, FDeltaTime);
  if (FPhysics) {
    for (TolPhysicsHandle World : {FPhysics->CameraWorld(), FPhysics->ScreenWorld()})
      if (World) FPhysics->UpdateWorld(World, FDeltaTime);
  }
  Render();
  if (FRealTimeSleep > 0) std::this_thread::sleep_for(std::chrono::milliseconds(FRealTimeSleep));
}

// ---------------------------------------------------------------------------------------------
// Screen layers

void TolScene::Realign() {
  if (FLayoutBusy) return;
  TFlagGuard Guard(FLayoutBusy);
  TolVisualObject* Root = GetRoot();
  if (!Root) return;
  std::vector<TolObject*> All;
  All.reserve(50);
  Root->AddObjectsToList(All);
  float Left = 0, Top = 0, Right = static_cast<float>(Width()), Bottom = static_cast<float>(Height());
  for (TolLayerAlign A : LayerPasses) {
    std::vector<TolVisualObject*> Pass;
    for (TolObject* O : All) {
      auto* Layer = dynamic_cast<IolScreenLayer*>(O);
      TolVisualObject* V = O->AsVisualObject();
      if (!Layer || !V || Layer->LayerAlign() != A || V->Projection() != olProjectionScreen) continue;
      if (!V->Visible() && !FDesignTime) continue;
      auto At = Pass.begin();
      while (At != Pass.end() && !LayerBefore(V, *At, A)) ++At;
      Pass.insert(At, V);
    }
    for (TolVisualObject* V : Pass) LayoutLayer(V, A, Left, Top, Right, Bottom);
  }
}

void TolScene::LayoutLayer(TolVisualObject* L, TolLayerAlign A, float& Left, float& Top, float& Right,
                           float& Bottom) {
  if (!L->Visible() && !FDesignTime) return;
  const bool Vertical = A == olLayerLeft || A == olLayerRight || A == olLayerMostLeft || A == olLayerMostRight;
  const bool Horizontal = A == olLayerTop || A == olLayerBottom || A == olLayerMostTop || A == olLayerMostBottom;
  float W = Right - Left;
  if (W < 0 || Vertical) W = L->Width();
  float H = Bottom - Top;
  if (H < 0 || Horizontal) H = L->Height();
  float X0 = Left, Y0 = Top;
  switch (A) {
    case olLayerTop:
    case olLayerMostTop:
      Top += H;
      break;
    case olLayerLeft:
    case olLayerMostLeft:
      Left += W;
      break;
    case olLayerRight:
    case olLayerMostRight:
      Right -= W;
      X0 = Right;
      break;
    case olLayerBottom:
    case olLayerMostBottom:
      Bottom -= H;
      Y0 = Bottom;
      break;
    case olLayerCenter: {
      const float AvailW = Right - Left, AvailH = Bottom - Top;
      W = L->Width();
      H = L->Height();
      Y0 = Top + (AvailH - H) / 2;
      X0 = Left + (AvailW - W) / 2;
      break;
    }
    case olLayerContents:
      W = static_cast<float>(Width());
      H = static_cast<float>(Height());
      X0 = 0;
      Y0 = 0;
      break;
    default:
      break;
  }
  if (L->Width() != W || L->Height() != H) {
    L->SetWidth(W);
    L->SetHeight(H);
  }
  L->Position()->SetPointNoChange(MakePoint3D(W / 2 + X0, H / 2 + Y0, L->Position()->Z()));
  L->MatrixChanged(this);
  // A layer that kept another size gives the difference back to the edge it took.
  const float DW = W - L->Width(), DH = H - L->Height();
  if (DW == 0 && DH == 0) return;
  switch (A) {
    case olLayerTop:
    case olLayerMostTop:
      Top -= DH;
      break;
    case olLayerLeft:
    case olLayerMostLeft:
      Left -= DW;
      break;
    case olLayerRight:
    case olLayerMostRight:
      Right += DW;
      break;
    case olLayerBottom:
    case olLayerMostBottom:
      Bottom += DH;
      break;
    case olLayerClient:
      Right += DW;
      Bottom += DH;
      break;
    default:
      break;
  }
}
