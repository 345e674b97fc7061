#include "engine2d/scene.h"

#include <algorithm>
#include <cstring>

#include "engine2d/animation.h"
#include "engine2d/control.h"
#include "engine2d/designer.h"
#include "engine2d/frame.h"
#include "engine2d/resources.h"
#include "engine2d/visual_object.h"
#include "host/eventloop.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/utf.h"

namespace {
TWeak<TpxVisualObject> GDropTarget;

// The window paint's target as the canvas presents to it.
class TPaintTargetAdapter : public IpnBufferTarget {
 public:
  explicit TPaintTargetAdapter(IPaintTarget& T) : FTarget(T) {}
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    FTarget.CopyPixels(X, Y, Bits, Stride, W, H);
  }

 private:
  IPaintTarget& FTarget;
};

TRect IntersectRects(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom)};
}

// Paints of other controls land in the scene's buffer, moved by an origin and clipped to Bounds (buffer
// pixels: the control's own place, inside its parents') and to the pending rectangles; with KeepAlpha
// the buffer's alpha survives what they draw.
class TBufferPaintTarget : public IPaintTarget {
 public:
  TBufferPaintTarget(TpxCanvas* C, int32_t OX, int32_t OY, const TRect& Bounds, const std::vector<TpxRect>& Clip,
                     bool KeepAlpha)
      : FCanvas(C), FOX(OX), FOY(OY), FBounds(IntersectRects(Bounds, TRect{0, 0, C->Width(), C->Height()})),
        FClip(Clip), FKeepAlpha(KeepAlpha) {}
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    uint32_t* Dest = FCanvas->BufferBits();
    const int32_t BW = FCanvas->Width();
    for (int32_t R = 0; R < H; ++R) {
      const int32_t DY = Y + FOY + R;
      if (DY < FBounds.Top || DY >= FBounds.Bottom) continue;
      for (int32_t C = 0; C < W; ++C) {
        const int32_t DX = X + FOX + C;
        if (DX < FBounds.Left || DX >= FBounds.Right || !Clipped(DX, DY)) continue;
        uint32_t& D = Dest[static_cast<size_t>(DY) * BW + DX];
        const uint32_t S = Bits[static_cast<size_t>(R) * Stride + C];
        D = FKeepAlpha ? (S & 0x00FFFFFF) | (D & 0xFF000000) : S;
      }
    }
  }

 private:
  bool Clipped(int32_t X, int32_t Y) const {
    for (const TpxRect& R : FClip)
      if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) return true;
    return false;
  }
  TpxCanvas* FCanvas;
  int32_t FOX, FOY;
  TRect FBounds;
  const std::vector<TpxRect>& FClip;
  bool FKeepAlpha;
};

// The hidden carrier of an automatic drag: its tag is the dragged object.
class TpxAutoDragControl : public TWinControl {
  DECLARE_CLASS(TpxAutoDragControl, TWinControl)
 public:
  using TWinControl::TWinControl;
};

TpxRect WidenToPixels(const TpxRect& R) {
  return TpxRect{static_cast<float>(Trunc(R.Left)), static_cast<float>(Trunc(R.Top)),
                 static_cast<float>(Trunc(R.Right)) + 1, static_cast<float>(Trunc(R.Bottom)) + 1};
}

TpxPoint Local(TpxVisualObject* O, const TpxPoint& P) { return O->AbsoluteToLocal(P); }
}  // namespace

TpxVisualObject* CurrentDropTarget() { return GDropTarget; }

void MergeUpdateRects(std::vector<TpxRect>& Rects) {
  if (Rects.size() <= 20) return;
  for (size_t I = 1; I < Rects.size(); ++I) Rects[0] = RectUnion(Rects[0], Rects[I]);
  Rects.resize(1);
}

bool FillClears(const TpxBrush* Fill) {
  const TpxBrushStyle S = Fill->Style();
  return S == pnBrushNone || (S == pnBrushSolid && (Fill->GetSolidColor() >> 24) == 0);
}

void PaintRootObjects(TpxCanvas* Canvas, TpxObjectList* Roots, const std::vector<TpxRect>& Rects) {
  Canvas->SetStrokeThickness(1);
  Canvas->SetStrokeCap(pnCapFlat);
  Canvas->SetStrokeJoin(pnJoinMiter);
  Canvas->SetStrokeDash(pnDashSolid);
  Canvas->Stroke()->SetStyle(pnBrushSolid);
  Canvas->Fill()->SetStyle(pnBrushSolid);
  // A root may free later roots while it paints: index and count are read afresh.
  for (int I = 0; Roots && I < Roots->Count; ++I) {
    auto* O = static_cast<TpxObject*>(Roots->GetItem(I));
    if (!O || !O->IsVisual()) continue;
    TpxVisualObject* V = O->AsVisualObject();
    if (!V->Visible()) continue;
    const TpxRect U = V->GetUpdateRect();
    if (std::none_of(Rects.begin(), Rects.end(), [&](const TpxRect& R) { return RectsOverlap(R, U); })) continue;
    Canvas->SetMatrix(V->GetAbsoluteMatrix());
    V->BeforePaint();
    V->Paint();
    V->AfterPaint();
    V->PaintChildren();
    if (V->OnPaint) {
      Canvas->SetMatrix(V->GetAbsoluteMatrix());
      V->OnPaint(V, Canvas, V->GetLocalRect());
    }
  }
}

void RelinkStyle(TWeak<TpxResources>& Link, TpxResources* Value, IpnScene* Host) {
  if (Link) Link->RemoveSceneLink(Host);
  Link = Value;
  if (Link) Link->AddSceneLink(Host);
}

void RouteWheel(TpxVisualObject* Captured, TpxVisualObject* Obj, TShiftState Shift, int32_t Delta, bool& Handled) {
  if (Captured) {
    Captured->MouseWheel(Shift, Delta, Handled);
    return;
  }
  for (TWeak<TpxVisualObject> Link = Obj; Link && !Handled;) {
    Link->MouseWheel(Shift, Delta, Handled);
    TpxObject* P = Link ? Link->Parent() : nullptr;
    Link = P ? P->AsVisualObject() : nullptr;
  }
}

void PressObject(IpnScene* Host, TpxVisualObject* Obj, TMouseButton Button, TShiftState Shift, const TpxPoint& P,
                 bool AllowDrag) {
  if (!Obj) {
    if (AllowDrag) Host->StartWindowDrag();
  } else if (dynamic_cast<IpnSizeGrip*>(Obj)) {
    Host->StartWindowResize();
  } else {
    const TpxPoint L = Obj->AbsoluteToLocal(P);
    Obj->MouseDown(Button, Shift, L.X, L.Y);
  }
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

void TpxCustomScene::Publish(TPublisher<TpxCustomScene>&) {}

void TpxScene::Publish(TPublisher<TpxScene>& c) {
  c.Bool("AlignRoot", &TpxScene::AlignRoot, &TpxScene::SetAlignRoot).Default(true);
  c.Bool("AllowDrag", &TpxScene::AllowDrag, &TpxScene::SetAllowDrag).Default(false);
  c.Float("DesignSnapGridSize", &TpxScene::DesignSnapGridSize, &TpxScene::SetDesignSnapGridSize).NoDefault();
  c.Object("Fill", &TpxScene::Fill, &TpxScene::SetFill);
  c.Bool("Transparency", &TpxScene::Transparency, &TpxScene::SetTransparency).Default(false);
  c.Enum("TextRendering", &TpxScene::TextRendering, &TpxScene::SetTextRendering).Default(pnAntiAlias);
  c.Component("Style", &TpxScene::Style, &TpxScene::SetStyle);
}

TpxCustomScene::TpxCustomScene(TComponent* AOwner) : TCustomControl(AOwner) {
  FShowHint = true;
  FDesignTime = IsDesigning();
  FWidth = 100;
  FHeight = 100;
  FCanvas = ConfiguredClass(DefaultCanvasClass, "canvas").CreateFromWindow(FWidth, FHeight);
  FFill = Create<TpxBrush>(pnBrushNone, TpxColor(0xFF000000));
  FFill->OnChanged = [this](TObject*) { FillChanged(); };
  if (TpxDesigner* D = Designer()) D->AddScene(this);
  SceneHostCreated();
}

TpxCustomScene::~TpxCustomScene() {
  Free(FFill);
  Free(FCanvas);
}

void TpxCustomScene::BeforeDestruction() {
  Destroying();
  if (TpxDesigner* D = Designer()) D->RemoveScene(this);
  if (GetEventLoopBackend()) EventLoop().RemovePostedFor(this);
  SceneHostDestroyed();
  if (FFrame) FFrame->SetSceneObject(nullptr);
  DeleteChildren();
  SetStyle(nullptr);
  inherited::BeforeDestruction();
}

void TpxCustomScene::Loaded() {
  inherited::Loaded();
  FDefaultCursor = Cursor();
  if (FDesign.SnapToLines) FDesign.SnapToGrid = false;
  if (!FLoadTimer && GetEventLoopBackend()) {
    FLoadTimer = Create<TTimer>(this);
    FLoadTimer->SetInterval(1);
    FLoadTimer->OnTimer = [this](TObject*) {
      TTimer* T = FLoadTimer;
      FLoadTimer = nullptr;
      Free(T);
      AddUpdateRect(TpxRect{0, 0, 65535, 65535});
    };
  }
}

void TpxCustomScene::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  FDesign.DefineSnapProperties(Filer, [this] { return IsDesigning(); });
}

void TpxCustomScene::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  for (int I = 0; I < RootCount(); ++I)
    if (TpxObject* O = this->Root(I); O && O->Stored()) Proc(O);
}

// ---------------------------------------------------------------------------------------------
// Root objects

void TpxCustomScene::AddObject(TpxObject* AObject) {
  if (!AObject) return;
  if (AObject->Parent()) AObject->SetParent(nullptr);
  if (!FChildren) FChildren = Create<TpxObjectList>();
  TpxObject::AddToList(FChildren, AObject);
  AObject->SetScene(this);
  if (AObject->IsVisual() && !IsDestroying()) RepaintObject(AObject->AsVisualObject());
}

void TpxCustomScene::RemoveObject(TpxObject* AObject) {
  if (!FChildren) return;
  Invalidate();
  AObject->SetScene(nullptr);
  Notification(AObject, opRemove);
  TpxObject::TakeOutOfList(FChildren, AObject);
}

TpxObject* TpxCustomScene::GetRoot() const {
  if (!FChildren || FChildren->Count == 0) return nullptr;
  return static_cast<TpxObject*>(FChildren->GetItem(0));
}

void TpxCustomScene::RealignRoot() {
  TpxObject* R = GetRoot();
  if (!R || !R->IsVisual()) return;
  TpxVisualObject* V = R->AsVisualObject();
  V->Position()->SetPoint(TpxPoint{0, 0});
  const TpxPoint S{V->Scale()->X(), V->Scale()->Y()};
  V->SetSizeWithoutRealign(S.X != 0 ? ClientWidth() / S.X : 0, S.Y != 0 ? ClientHeight() / S.Y : 0);
  V->RecalcAbsoluteMatrix();
  V->RecalcUpdateRect();
  V->Realign();
}

void TpxCustomScene::DeleteChildren() {
  if (!FChildren) return;
  FChildren->TakeAll([](TObject* Item) {
    auto* O = static_cast<TpxObject*>(Item);
    O->SetScene(nullptr);
    Free(O);
  });
  FreeAndNil(FChildren);
}

TpxVisualObject* TpxCustomScene::ObjectAtPoint(float X, float Y) {
  for (int I = RootCount() - 1; I >= 0; --I) {
    TpxObject* O = Root(I);
    if (!O || !O->IsVisual()) break;
    TpxVisualObject* V = O->AsVisualObject();
    if (!V->Visible() && !FDesignTime) continue;
    if (TpxVisualObject* Hit = V->ObjectByPoint(X, Y)) return Hit;
  }
  return nullptr;
}

void TpxCustomScene::SelectObject(TpxObject* AObject) {
  TpxVisualObject* V = AObject ? AObject->AsVisualObject() : nullptr;
  if (V == FDesign.Selected) return;
  if (FDesign.Selected) RepaintObject(FDesign.Selected);
  FDesign.Selected = V;
  if (V) RepaintObject(V);
  OnDesignSelect(this);
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
  Draw();
}

void TpxCustomScene::SetSelected(TpxObject* AObject) {
  TpxVisualObject* Old = FDesign.Selected;
  FDesign.SetSelected(AObject);
  if (FDesign.Selected == Old && Old != AObject) return;
  AddUpdateRect(TpxRect{0, 0, 1000, 1000});
  Draw();
}

void TpxCustomScene::UpdateResource() {
  if (TpxObject* R = GetRoot()) R->UpdateStyle();
}

// ---------------------------------------------------------------------------------------------
// Properties

void TpxCustomScene::SetDesignSnapGridSize(float Value) {
  if (Value == FDesign.GridSize) return;
  FDesign.GridSize = Value < 0.01f ? 0.01f : Value;
  if (FDesign.ShowSnapGrid) {
    Invalidate();
    Update();
  }
}

void TpxCustomScene::SetTransparency(bool Value) {
  if (Value == FTransparency) return;
  FTransparency = Value;
  AddUpdateRect(TpxRect{0, 0, 1000, 1000});
}

void TpxCustomScene::SetTextRendering(TpxTextRendering Value) {
  if (Value == FTextRendering) return;
  FTextRendering = Value;
  FCanvas->SetTextRendering(Value);
  Invalidate();
}

void TpxCustomScene::StyleFreed() {
  // The style takes its links along: it is only forgotten.
  if (!IsDestroying()) UpdateResource();
}

void TpxCustomScene::SetStyle(TpxResources* Value) {
  if (Value == FStyle) return;
  RelinkStyle(FStyle, Value, this);
  if (!IsDestroying()) UpdateResource();
}

void TpxCustomScene::FillChanged() {
  FUpdateRects.clear();
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
}


// ---------------------------------------------------------------------------------------------
// Repainting

bool TpxCustomScene::OnLayeredForm() const {
  return FTransparency && FParent && FParent->Is<TCustomForm>() && !IsDesigning();
}

void TpxCustomScene::EndUpdate() {
  FDisableUpdate = false;
  Invalidate();
}

void TpxCustomScene::AddUpdateRect(const TpxRect& R) {
  if (FDisableUpdate || IsLoading() || (!HandleAllocated() && !OnFlush) || IsDestroying() ||
      (FCanvas->OwnsBuffer() && !FCanvas->BufferBits()))
    return;
  const TpxRect W = WidenToPixels(R);
  if (!RectsOverlap(W, TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())})) return;
  if (OnFlush || (OnLayeredForm() && FLayered)) {
    FUpdateRects.push_back(W);
    // One queued message per scene: the loop merges the posts, so a batch of requests paints once.
    if (TEventLoopBackend* Loop = GetEventLoopBackend())
      Loop->Post([this] { DeferredPaint(); }, TPostKey{this, WM_PXSCENEPAINT});
    else
      Draw();
    return;
  }
  InvalidateRect(TRect{static_cast<int32_t>(W.Left), static_cast<int32_t>(W.Top), static_cast<int32_t>(W.Right),
                       static_cast<int32_t>(W.Bottom)});
}

void TpxCustomScene::DeferredPaint() { Draw(); }

void TpxCustomScene::Paint(IPaintTarget& Target, std::span<const TRect> Rects) {
  FUpdateRects.clear();
  for (const TRect& R : Rects)
    FUpdateRects.push_back(TpxRect{static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
                                   static_cast<float>(R.Bottom)});
  FPaintTarget = &Target;
  try {
    Draw();
  } catch (...) {
    FPaintTarget = nullptr;
    throw;
  }
  FPaintTarget = nullptr;
}

void TpxCustomScene::Draw() {
  if ((!FDesignTime && FFrame) || FDrawing || FUpdateRects.empty()) return;
  // Also when painting raises, the draw ends with nothing pending.
  TFlagGuard Drawing(FDrawing);
  struct TClearPending {
    std::vector<TpxRect>& Rects;
    ~TClearPending() { Rects.clear(); }
  } ClearPending{FUpdateRects};

  MergeUpdateRects(FUpdateRects);
  const bool ParentIsForm = FParent && FParent->Is<TCustomForm>();
  if (FCanvas->BeginScene()) {
    FCanvas->ResetClipRect();
    FCanvas->SetMatrix(IdentityMatrix);
    FCanvas->SetClipRects(FUpdateRects);
    const TpxRect Whole{-1, -1, static_cast<float>(Width()) + 1, static_cast<float>(Height()) + 1};
    const TpxBrushStyle FillStyle = FFill->Style();
    auto PaintFill = [&] {
      FCanvas->Fill()->Assign(FFill);
      FCanvas->FillRect(Whole, 0, 0, AllCorners, 1, pnCornerRound);
    };
    if (!FTransparency || ParentIsForm) {
      if (FillClears(FFill)) {
        const uint32_t Clear = FTransparency ? 0 : (FFill->GetSolidColor() & 0x00FFFFFF);
        for (const TpxRect& R : FUpdateRects) FCanvas->ClearRect(R, Clear);
      } else {
        PaintFill();
      }
    } else if (FillStyle != pnBrushNone) {
      PaintFill();
    } else {
      PaintParentBackground();
    }
    PaintRootObjects(FCanvas, FChildren, FUpdateRects);
    if (FDesignTime) FDesign.Paint(FCanvas);
    FCanvas->EndScene();
  }
  if (OnFlush) {
    OnFlush(this);
  } else {
    if ((!FTransparency || !ParentIsForm || IsDesigning() || !FLayered) && FPaintTarget) {
      TPaintTargetAdapter Target(*FPaintTarget);
      for (const TpxRect& R : FUpdateRects) FCanvas->FlushBufferRect(0, 0, &Target, R);
    }
    if (OnLayeredForm() && FLayered) UpdateLayered();
  }
}

void TpxCustomScene::PaintControlInto(TWinControl* Control, int32_t OriginX, int32_t OriginY, const TRect& Bounds,
                                      bool KeepAlpha) {
  // The control is asked for what is pending inside its place, in its own coordinates.
  std::vector<TRect> Rects;
  for (const TpxRect& R : FUpdateRects) {
    const TRect In = IntersectRects(Bounds, TRect{Trunc(R.Left), Trunc(R.Top), Trunc(R.Right), Trunc(R.Bottom)});
    if (In.Width() > 0 && In.Height() > 0)
      Rects.push_back(TRect{In.Left - OriginX, In.Top - OriginY, In.Right - OriginX, In.Bottom - OriginY});
  }
  if (Rects.empty()) return;
  TBufferPaintTarget Target(FCanvas, OriginX, OriginY, Bounds, FUpdateRects, KeepAlpha);
  Control->WMPaint(Target, Rects);
}

void TpxCustomScene::PaintControlsInto(TWinControl* Parent, int32_t OriginX, int32_t OriginY, const TRect& Clip,
                                       bool KeepAlpha, TControl* StopAt) {
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    if (C == StopAt) break;
    auto* W = As<TWinControl>(C);
    if (!W || !W->Visible()) continue;
    const int32_t OX = OriginX + W->Left(), OY = OriginY + W->Top();
    const TRect Bounds = IntersectRects(Clip, TRect{OX, OY, OX + W->Width(), OY + W->Height()});
    const TRect Seen = IntersectRects(Bounds, TRect{0, 0, FCanvas->Width(), FCanvas->Height()});
    if (Seen.Width() <= 0 || Seen.Height() <= 0) continue;
    PaintControlInto(W, OX, OY, Bounds, KeepAlpha);
    PaintControlsInto(W, OX, OY, Bounds, KeepAlpha, nullptr);
  }
}

void TpxCustomScene::PaintParentBackground() {
  if (!FParent) return;
  const TRect ParentArea{-FLeft, -FTop, -FLeft + FParent->Width(), -FTop + FParent->Height()};
  // The parent's own look: a form shows its window colour; a control paints itself.
  if (FParent->Is<TCustomForm>()) {
    for (const TpxRect& R : FUpdateRects) FCanvas->ClearRect(R, 0xFFF0F0F0);
  } else {
    PaintControlInto(FParent, -FLeft, -FTop, ParentArea, false);
  }
  // The siblings below the scene, with their own children.
  PaintControlsInto(FParent, -FLeft, -FTop, ParentArea, false, this);
}

void TpxCustomScene::UpdateLayered() {
  if (IsDesigning()) return;
  TCustomForm* F = As<TCustomForm>(FParent);
  if (!F || !F->HandleAllocated() || !FCanvas->BufferBits()) return;
  if (ControlCount() > 0) PaintControlsInto(this, 0, 0, TRect{0, 0, Width(), Height()}, true, nullptr);
  // The buffer is the whole picture of the form, which stays where it is.
  F->Handle()->UpdateLayered(F->Left(), F->Top(), Width(), Height(), FCanvas->BufferBits());
}

// ---------------------------------------------------------------------------------------------
// Window life

void TpxCustomScene::CreateWnd() {
  FCanvas->ResizeBuffer(Width(), Height());
  FCanvas->SetTextRendering(FTextRendering);
  RealignRoot();
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
  if (OnLayeredForm()) {
    auto* F = static_cast<TCustomForm*>(FParent);
    FLayered = F->Handle()->SetLayered();
    if (FLayered) {
      UpdateLayered();
      AddUpdateRect(TpxRect{0, 0, 65535, 65535});
    }
  }
}

void TpxCustomScene::BoundsChanged() {
  if (!FCanvas || !HandleAllocated()) return;
  FCanvas->ResizeBuffer(Width(), Height());
  FCanvas->SetTextRendering(FTextRendering);
  if (FAlignRoot) RealignRoot();
  // A layered form shows nothing but the buffer: a new size needs a whole new picture.
  if (OnLayeredForm() && FLayered) AddUpdateRect(TpxRect{0, 0, 65535, 65535});
}

void TpxCustomScene::ShowingChanged() {
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
}

// ---------------------------------------------------------------------------------------------
// Input

bool TpxCustomScene::IsRunning() const { return !FDesignTime && !OnFlush && !IsDesigning(); }

void TpxCustomScene::SetMousePos(int32_t X, int32_t Y) {
  FDesign.MousePos = TpxPoint{static_cast<float>(X), static_cast<float>(Y)};
  FDesign.SnappedMousePos = TpxPoint{SnapToGrid(FDesign.MousePos.X), SnapToGrid(FDesign.MousePos.Y)};
}

void TpxCustomScene::SetCaptured(TpxVisualObject* Value) {
  FCaptured = Value;
  if (!OnFlush) SetMouseCapture(Value != nullptr);
}

void TpxCustomScene::SetFocused(TpxVisualObject* Value) {
  if (Value == FFocused) return;
  const TWeak<TpxVisualObject> Alive = Value;
  if (FFocused) FFocused->KillFocus();
  if (Value && !Alive) return;
  FFocused = Value;
  if (Value) Value->EnterFocus();
}

bool TpxCustomScene::StartWindowDrag() {
  FMovingWindow = true;
  if (auto* F = As<TCustomForm>(Owner())) {
    const TPoint P = F->ScreenToClient(Screen->CursorPos());
    FDesign.DownPos = TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)};
  }
  return MouseCapture();
}

bool TpxCustomScene::StartWindowResize() {
  FResizingWindow = true;
  if (auto* F = As<TCustomForm>(Owner())) {
    const TPoint P = F->ScreenToClient(Screen->CursorPos());
    FDesign.DownPos = TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)};
    FWindowSize = TPoint{F->Width(), F->Height()};
  }
  return MouseCapture();
}

void TpxCustomScene::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The scene takes the mouse on a press, as a window control that captures on press does.
  SetMouseCapture(true);
  inherited::MouseDown(Button, Shift, X, Y);
  if (IsRunning() && HandleAllocated() && !Focused()) SetFocus();
  SetMousePos(X, Y);
  FDesign.DownPos = FDesign.SnappedMousePos;
  FDesign.SnapObjects.clear();
  if (FDesignTime) {
    FDesign.Press(Button, Shift);
    return;
  }
  PressObject(this, ObjectAtPoint(FDesign.SnappedMousePos.X, FDesign.SnappedMousePos.Y), Button, Shift,
              FDesign.SnappedMousePos, FAllowDrag);
}

void TpxCustomScene::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  TCursor NewCursor = FDefaultCursor;
  auto* Form = As<TCustomForm>(Owner());
  if (FMovingWindow) {
    if (Form) {
      const TPoint P = Form->ScreenToClient(ClientToScreen(TPoint{X, Y}));
      Form->SetBounds(Round(P.X - FDesign.DownPos.X + Form->Left()), Round(P.Y - FDesign.DownPos.Y + Form->Top()), Form->Width(),
                      Form->Height());
    }
    return;
  }
  if (FResizingWindow) {
    FWindowSize = TPoint{Round(X - FDesign.MousePos.X + FWindowSize.X), Round(Y - FDesign.MousePos.Y + FWindowSize.Y)};
    if (Form) Form->SetBounds(Form->Left(), Form->Top(), FWindowSize.X, FWindowSize.Y);
    SetCursor(crSizeNWSE);
    FDesign.MousePos = TpxPoint{static_cast<float>(X), static_cast<float>(Y)};
    return;
  }
  const TpxPoint Previous = FDesign.SnappedMousePos;
  SetMousePos(X, Y);
  if (FDesignTime) {
    FDesign.Move(Shift);
    return;
  }
  // The movement goes in the object's own units, as its point does.
  auto MoveObject = [&](TpxVisualObject* Obj) {
    const TpxPoint L = Local(Obj, FDesign.SnappedMousePos);
    const TpxPoint From = Local(Obj, Previous);
    Obj->MouseMove(Shift, L.X, L.Y, L.X - From.X, L.Y - From.Y);
  };
  if (FCaptured) {
    MoveObject(FCaptured);
    return;
  }
  if (TWeak<TpxVisualObject> Obj = ObjectAtPoint(FDesign.SnappedMousePos.X, FDesign.SnappedMousePos.Y)) {
    NewCursor = dynamic_cast<IpnSizeGrip*>(Obj.Get()) ? crSizeNWSE : Obj->Cursor();
    if (Obj != FHovered) {
      if (FHovered) FHovered->MouseLeave();
      FHovered = Obj;
      if (Obj) Obj->MouseEnter();
    }
    // The leave and enter handlers may free the object.
    if (Obj && FHovered == Obj) MoveObject(Obj);
  } else if (FHovered) {
    TpxVisualObject* Old = FHovered;
    FHovered = nullptr;
    Old->MouseLeave();
  }
  SetCursor(NewCursor);
  FDesign.DownPos = FDesign.SnappedMousePos;
}

// The pointer left the window: nothing in it stays hovered.
void TpxCustomScene::MouseLeave() {
  inherited::MouseLeave();
  if (TpxVisualObject* Old = FHovered) {
    FHovered = nullptr;
    Old->MouseLeave();
  }
}

void TpxCustomScene::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!FCaptured) SetMouseCapture(false);
  inherited::MouseUp(Button, Shift, X, Y);
  const TWeak<TpxCustomScene> Alive = this;
  FDesign.Release();
  if (!Alive) return;
  FMovingWindow = false;
  FResizingWindow = false;
  if (FDesignTime) return;
  if (FCaptured) {
    const TpxPoint L = Local(FCaptured, FDesign.SnappedMousePos);
    FCaptured->MouseUp(Button, Shift, L.X, L.Y);
  } else if (TpxVisualObject* Obj = ObjectAtPoint(FDesign.SnappedMousePos.X, FDesign.SnappedMousePos.Y)) {
    const TpxPoint L = Local(Obj, FDesign.SnappedMousePos);
    Obj->MouseUp(Button, Shift, L.X, L.Y);
  }
}

bool TpxCustomScene::DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) {
  bool Handled = inherited::DoMouseWheel(Shift, Delta, MousePos);
  if (FDesignTime) return Handled;
  RouteWheel(FCaptured, FCaptured ? nullptr : ObjectAtPoint(FDesign.SnappedMousePos.X, FDesign.SnappedMousePos.Y), Shift,
             Delta, Handled);
  return Handled;
}

namespace {
// What the user cannot see or use takes no focus.
constexpr TKeyRules<TpxVisualObject> SceneKeyRules{
    1, [](TpxVisualObject& V) { return V.IsParentedVisible() && V.GetAbsoluteEnabled(); }};
}  // namespace

void TpxCustomScene::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  FLastShift = Shift;
  RouteWindowKeyDown(KeyHost(), SceneKeyRules, Key, Shift);
}

void TpxCustomScene::KeyPress(char32_t& Char) {
  inherited::KeyPress(Char);
  RouteWindowTyped(KeyHost(), SceneKeyRules, Char, FLastShift);
}

void TpxCustomScene::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  FLastShift = TShiftState{};
  RouteWindowKeyUp(KeyHost(), Key, Shift);
}

bool TpxCustomScene::KeyDeleteSelection(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
  return FDesignTime && FDesign.DeleteKey();
}

bool TpxCustomScene::HintAt(TPoint P, std::string& Text, TRect& Area) {
  TpxVisualObject* Obj = ObjectAtPoint(static_cast<float>(P.X), static_cast<float>(P.Y));
  if (!Obj || !Obj->ShowHint()) {
    Text.clear();
    return false;
  }
  Text = Utf16ToUtf8(Obj->Hint());
  const TpxRect R = Obj->GetAbsoluteRect();
  Area = TRect{Round(R.Left), Round(R.Top), Round(R.Right), Round(R.Bottom)};
  return !Text.empty();
}

// ---------------------------------------------------------------------------------------------
// Drag and drop between window controls

TpxObject* TpxCustomScene::AutoDragObject() const { return FAutoDragControl ? FAutoDragObject.Get() : nullptr; }

void TpxCustomScene::BeginAutoDrag(TpxObject* AObject) {
  auto* C = Create<TpxAutoDragControl>(this);
  C->SetVisible(false);
  C->SetParent(this);
  FAutoDragObject = AObject;
  FAutoDragControl = C;
  // The carrier is the scene's own: it goes with the scene.
  C->OnEndDrag = [this](TObject*, TObject*, int32_t, int32_t) { FAutoDragObject = nullptr; };
  C->BeginDrag(true);
}

TpxDragObject TpxCustomScene::MakeDragObject(TObject* Source) const {
  TpxDragObject D;
  if (TpxObject* Carried = AutoDragObject())
    D.Source = Carried;
  else
    D.Source = As<TpxObject>(Source);
  return D;
}

void TpxCustomScene::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  (void)State;
  DragOverTarget(MakeDragObject(Source), TpxPoint{static_cast<float>(X), static_cast<float>(Y)}, Accept);
}

void TpxCustomScene::DragOverTarget(const TpxDragObject& D, const TpxPoint& P, bool& Accept) {
  Accept = false;
  TpxObject* RootObj = GetRoot();
  if (!RootObj || !RootObj->IsVisual()) return;
  TpxVisualObject* Target = RootObj->AsVisualObject()->FindDropTarget(P, D);
  if (D.Source && D.Source == Target) return;
  if (GDropTarget) GDropTarget->DragOver(D, P, Accept);
  if (Target != GDropTarget) {
    if (GDropTarget) GDropTarget->DragLeave();
    GDropTarget = Target;
    if (Target) Target->DragEnter(D, P);
  }
  if (!GDropTarget) Accept = false;
}

void TpxCustomScene::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  const TpxDragObject D = MakeDragObject(Source);
  TpxVisualObject* Target = GDropTarget;
  GDropTarget = nullptr;
  FAutoDragObject = nullptr;
  if (Target) Target->DragDrop(D, TpxPoint{static_cast<float>(X), static_cast<float>(Y)});
}

namespace {
TpxDragObject ExternalDragObject(const TExternalDragData& Data) {
  TpxDragObject D;
  for (const std::string& F : Data.Files) D.Files.push_back(Utf8ToUtf16(F));
  if (!Data.Text.empty()) D.Data = TVariant(Utf8ToUtf16(Data.Text));
  return D;
}
}  // namespace

void TpxCustomScene::ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) {
  DragOverTarget(ExternalDragObject(Data), TpxPoint{static_cast<float>(X), static_cast<float>(Y)}, Accept);
}

void TpxCustomScene::ExternalDragLeave() {
  if (GDropTarget) GDropTarget->DragLeave();
  GDropTarget = nullptr;
}

void TpxCustomScene::ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) {
  TpxVisualObject* Target = GDropTarget;
  GDropTarget = nullptr;
  if (Target) Target->DragDrop(ExternalDragObject(Data), TpxPoint{static_cast<float>(X), static_cast<float>(Y)});
}

// ---------------------------------------------------------------------------------------------
// Design time

void TpxCustomScene::InsertObject(const std::string& ClassName) { FDesign.InsertObject(ClassName); }

bool TpxCustomScene::DesignHitTest(TPoint P) {
  return FDesign.WantsMouse(TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)});
}

void TpxCustomScene::ShowDesignPopup() {
  FreeAndNil(FDesignPopup);
  FDesignPopup = Create<TPopupMenu>(this);
  FDesign.FillMenu(FDesignPopup->Items());
  FPopupPos = Screen->CursorPos();
  FDesignPopup->Popup(FPopupPos.X, FPopupPos.Y);
}

void TpxCustomScene::DesignCreateRoot() {
  auto* Root = Create<TpxBackground>(Owner());
  if (TpxDesigner* D = Designer()) NameInsertedObject(Root, D->UniqueName(Owner(), "Root"));
  AddObject(Root);
  RealignRoot();
}

bool TpxCustomScene::DesignPlacePoint(TpxPoint& P) {
  if (!As<TWinControl>(Owner()) || FPopupPos.X <= 0) return false;
  const TPoint C = ScreenToClient(FPopupPos);
  P = TpxPoint{static_cast<float>(C.X), static_cast<float>(C.Y)};
  return true;
}

std::string TpxCustomScene::DesignPickFile() {
  TOwned<TOpenDialog> D(Create<TOpenDialog>(nullptr));
  D->SetFilter("Plenvo Files|*.plenvo;*.pn");
  return D->Execute() ? D->FileName() : std::string();
}
