/*
 * Hosts a tree of 2D objects in a window control. AddUpdateRect collects pending rectangles, and
 * Draw paints the fill or the parent's background plus the tree into an off-screen canvas. It then
 * copies those rectangles to the window's paint target, hands them to OnFlush, or pushes the whole
 * buffer to a layered form. Mouse, keyboard, wheel and hint requests go to the tree, while moving
 * and resizing the owning form are handled here. Drags from other controls and from outside go
 * through one drop target shared by all scenes, and design-time selection, insertion and popup
 * placement go through the tree's design editor.
 */
#include "engine2d/scene.h"

#include <algorithm>
#include <cstring>

#include "engine2d/animation.h"
#include "engine2d/control.h"
#include "engine2d/designer.h"
#include "engine2d/frame.h"
#include "engine2d/resources.h"
#include "engine2d/visual_object.h"
#include "host/delivery.h"
#include "host/eventloop.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/utf.h"

namespace {
// The current drop target of every scene; TreeLetGoOfDrags clears it when its subtree goes.
TWeak<TpxVisualObject> GDropTarget;

// The window paint's target as the canvas presents to it.
class TPaintTargetAdapter : public IpnBufferTarget {
 public:
  // Forwards each CopyPixels call unchanged to the window's paint target.
  explicit TPaintTargetAdapter(IPaintTarget& T) : FTarget(T) {}
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    FTarget.CopyPixels(X, Y, Bits, Stride, W, H);
  }

 private:
  IPaintTarget& FTarget;
};

// The overlap of two rectangles. When they do not overlap, the result has a width or height of
// zero or less, and callers check for that.
TRect IntersectRects(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom)};
}

// Paints of other controls land in the scene's buffer, moved by an origin and clipped to Bounds (buffer
// pixels: the control's own place, inside its parents') and to the pending rectangles; with KeepAlpha
// the buffer's alpha survives what they draw.
class TBufferPaintTarget : public TPixelBufferTarget<TBufferPaintTarget> {
 public:
  // Bounds is cut to the canvas, so Buffer never reaches outside the canvas pixels.
  TBufferPaintTarget(TpxCanvas* C, int32_t OX, int32_t OY, const TRect& Bounds, const std::vector<TpxRect>& Clip,
                     bool KeepAlpha)
      : FCanvas(C), FOrigin{OX, OY}, FBounds(IntersectRects(Bounds, TRect{0, 0, C->Width(), C->Height()})),
        FClip(Clip), FKeepAlpha(KeepAlpha) {}
  TPixelBuffer Buffer() const {
    return TPixelBuffer{FCanvas->BufferBits(), FCanvas->Width(), FBounds, FOrigin, FKeepAlpha};
  }
  // A pixel is drawn only when it lies in some pending rectangle, with the right and bottom edges
  // excluded. With no pending rectangles nothing shows.
  bool Shows(int32_t X, int32_t Y) const {
    for (const TpxRect& R : FClip)
      if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) return true;
    return false;
  }

 private:
  TpxCanvas* FCanvas;
  TPoint FOrigin;
  TRect FBounds;
  // This refers to the scene's pending list, so the target must not outlive the draw that built
  // it.
  const std::vector<TpxRect>& FClip;
  bool FKeepAlpha;
};

// The hidden carrier of an automatic drag: its tag is the dragged object.
class TpxAutoDragControl : public TWinControl {
  DECLARE_CLASS(TpxAutoDragControl, TWinControl)
 public:
  using TWinControl::TWinControl;
};

}  // namespace

// Nil when no drag is over any scene.
TpxVisualObject* CurrentDropTarget() { return GDropTarget; }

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

// TpxTreeHostScene receives FTree before that member is constructed, because bases are built
// before members.
TpxCustomScene::TpxCustomScene(TComponent* AOwner) : TCustomControl(AOwner), TpxTreeHostScene(FTree) {
  FShowHint = true;
  // FDesignTime is fixed here; Draw and IsRunning read it.
  FDesignTime = IsDesigning();
  FWidth = 100;
  FHeight = 100;
  // The canvas starts at 100 by 100. CreateWnd and BoundsChanged resize it to the control.
  FCanvas.reset(ConfiguredClass(DefaultCanvasClass, "canvas").CreateFromWindow(FWidth, FHeight));
  FFill.reset(Create<TpxBrush>(pnBrushNone, TpxColor(0xFF000000)));
  // Any change of the fill marks the whole scene for repaint through FillChanged.
  FFill->OnChanged = [this](TObject*) { FillChanged(); };
  if (TpxDesigner* D = Designer()) D->AddScene(this);
  SceneHostCreated();
}

// Designer, posted paints and host links are dropped first, so no late paint or designer call
// reaches a scene being destroyed. Then the frame forgets the scene, the tree lets go, the
// children are deleted and the style is unlinked.
void TpxCustomScene::BeforeDestruction() {
  Destroying();
  if (TpxDesigner* D = Designer()) D->RemoveScene(this);
  // A merged WM_PXSCENEPAINT post still waiting would otherwise call DeferredPaint on a freed
  // scene.
  if (GetEventLoopBackend()) EventLoop().RemovePostedFor(this);
  SceneHostDestroyed();
  if (FFrame) FFrame->SetSceneObject(nullptr);
  // The objects let go of the mouse and the keyboard before they go.
  FTree.LetGo();
  DeleteChildren();
  SetStyle(nullptr);
  inherited::BeforeDestruction();
}

void TpxCustomScene::Loaded() {
  inherited::Loaded();
  // The cursor read from the stream becomes the one MouseMove falls back to.
  FDefaultCursor = Cursor();
  FTree.Loaded();
}

void TpxCustomScene::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  FTree.Design.DefineSnapProperties(Filer, [this] { return IsDesigning(); });
}

void TpxCustomScene::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // The root objects the tree stores are streamed as children after those of the base class.
  FTree.StoredRoots(Proc);
}

// ---------------------------------------------------------------------------------------------
// Root objects

void TpxCustomScene::AddObject(TpxObject* AObject) { FTree.AddRoot(AObject); }

void TpxCustomScene::RemoveObject(TpxObject* AObject) { FTree.RemoveRoot(AObject); }

// The root fills the client area in its own units. For example, a client width of 200 with scale 2
// gives a width of 100, and a zero scale gives 0 instead of dividing by zero.
void TpxCustomScene::RealignRoot() {
  TpxObject* R = GetRoot();
  if (!R || !R->IsVisual()) return;
  TpxVisualObject* V = R->AsVisualObject();
  V->Position()->SetPoint(TpxPoint{0, 0});
  const TpxPoint S{V->Scale()->X(), V->Scale()->Y()};
  V->SetSizeWithoutRealign(S.X != 0 ? ClientWidth() / S.X : 0, S.Y != 0 ? ClientHeight() / S.Y : 0);
  // The size was set without realigning, so the matrix and update rectangle are recomputed by
  // hand; Realign then lays out the children once.
  V->RecalcAbsoluteMatrix();
  V->RecalcUpdateRect();
  V->Realign();
}

// Only visual objects can be selected; a non-visual object or nil clears the selection. The old
// and new selections are repainted before the handler runs.
void TpxCustomScene::SelectObject(TpxObject* AObject) {
  TpxVisualObject* V = AObject ? AObject->AsVisualObject() : nullptr;
  TpxDesignEditor& Design = FTree.Design;
  if (V == Design.Selected) return;
  if (Design.Selected) RepaintObject(Design.Selected);
  Design.Selected = V;
  if (V) RepaintObject(V);
  // The selection shows whatever the handler raises.
  const TFinishFirst Finish;
  OnDesignSelect(this);
  // The whole scene is marked and drawn at once, not left for the next paint.
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
  Draw();
}

void TpxCustomScene::SetSelected(TpxObject* AObject) {
  TpxDesignEditor& Design = FTree.Design;
  TpxVisualObject* Old = Design.Selected;
  Design.SetSelected(AObject);
  // Returns early only when the editor refused a different object and kept the old selection.
  // Selecting the same object again still redraws.
  if (Design.Selected == Old && Old != AObject) return;
  // A fixed 1000 by 1000 rectangle, whatever the scene's size.
  AddUpdateRect(TpxRect{0, 0, 1000, 1000});
  Draw();
}

// ---------------------------------------------------------------------------------------------
// Properties

void TpxCustomScene::SetDesignSnapGridSize(float Value) {
  TpxDesignEditor& Design = FTree.Design;
  if (Value == Design.GridSize) return;
  // Values below 0.01 are raised to it, so 0 or -5 become 0.01.
  Design.GridSize = Value < 0.01f ? 0.01f : Value;
  // Repaints at once only while the grid is shown.
  if (Design.ShowSnapGrid) {
    Invalidate();
    Update();
  }
}

void TpxCustomScene::SetTransparency(bool Value) {
  if (Value == FTransparency) return;
  FTransparency = Value;
  // Only marks a repaint; FLayered is decided again only when the window is created.
  AddUpdateRect(TpxRect{0, 0, 1000, 1000});
}

void TpxCustomScene::SetTextRendering(TpxTextRendering Value) {
  if (Value == FTextRendering) return;
  FTextRendering = Value;
  // The canvas keeps its own copy of the mode, which CreateWnd and BoundsChanged set again after
  // each resize.
  FCanvas->SetTextRendering(Value);
  Invalidate();
}

void TpxCustomScene::FillChanged() {
  // Pending rectangles are dropped because the full-scene rectangle added next covers them.
  FTree.UpdateRects.clear();
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
}


// ---------------------------------------------------------------------------------------------
// Repainting

bool TpxCustomScene::OnLayeredForm() const {
  // Layering applies only at run time, with transparency on, in a scene whose parent is a form.
  // FLayered records whether the form accepted it.
  return FTransparency && FParent && FParent->Is<TCustomForm>() && !IsDesigning();
}

void TpxCustomScene::EndUpdate() {
  FTree.DisableUpdate = false;
  // Ends the update lock and asks for a repaint of the whole window.
  Invalidate();
}

void TpxCustomScene::AddUpdateRect(const TpxRect& R) {
  // Requests are ignored while loading or destroying, when there is neither a window nor a flush
  // handler, and while the canvas owns a buffer that has no pixels yet.
  if (IsLoading() || (!HandleAllocated() && !OnFlush) || IsDestroying() ||
      (FCanvas->OwnsBuffer() && !FCanvas->BufferBits()))
    return;
  TpxRect W;
  // When Widened gives false, nothing is marked.
  if (!FTree.Widened(R, TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())}, W)) return;
  // With a flush handler or a layered form there is no window paint to wait for, so the scene
  // keeps the rectangles and draws them itself. Otherwise the window region is invalidated and
  // Paint later supplies the rectangles.
  if (OnFlush || (OnLayeredForm() && FLayered)) {
    FTree.UpdateRects.push_back(W);
    // One queued message per scene: the loop merges the posts, so a batch of requests paints once.
    if (TEventLoopBackend* Loop = GetEventLoopBackend())
      Loop->Post([this] { DeferredPaint(); }, TPostKey{this, WM_PXSCENEPAINT});
    else
      Draw();
    return;
  }
  InvalidateRect(FTree.ShownRect(W, TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())}));
}

void TpxCustomScene::DeferredPaint() { Draw(); }

void TpxCustomScene::Paint(IPaintTarget& Target, std::span<const TRect> Rects) {
  // The window's rectangles replace anything pending, so a paint draws exactly what the window
  // asks for.
  FTree.UpdateRects.clear();
  for (const TRect& R : Rects)
    FTree.UpdateRects.push_back(TpxRect{static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
                                   static_cast<float>(R.Bottom)});
  // FPaintTarget is set only for this call. Draw copies to it, and it is cleared again whether or
  // not drawing raises.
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
  // Nothing is drawn while a frame shows the scene outside design time, while a draw is already
  // under way, or when nothing is pending.
  if ((!FDesignTime && FFrame) || FDrawing || FTree.UpdateRects.empty()) return;
  // Also when painting raises, the draw ends with nothing pending.
  TFlagGuard Drawing(FDrawing);
  struct TClearPending {
    std::vector<TpxRect>& Rects;
    ~TClearPending() { Rects.clear(); }
  } ClearPending{FTree.UpdateRects};

  MergeUpdateRects(FTree.UpdateRects);
  const bool ParentIsForm = FParent && FParent->Is<TCustomForm>();
  const TDrawPaint Paint(FCanvas->DrawBudget());
  // When the canvas cannot begin a scene, nothing is painted, but the flush below still runs with
  // the pending rectangles.
  if (const TpxCanvasScene Scene(FCanvas.get()); Scene.Drawn()) {
    FCanvas->ResetClipRect();
    FCanvas->SetMatrix(IdentityMatrix);
    FCanvas->SetClipRects(FTree.UpdateRects);
    // Reaches one pixel past each edge, so the fill's own edges fall outside the scene.
    const TpxRect Whole{-1, -1, static_cast<float>(Width()) + 1, static_cast<float>(Height()) + 1};
    const TpxBrushStyle FillStyle = FFill->Style();
    auto PaintFill = [&] {
      FCanvas->Fill()->Assign(FFill.get());
      FCanvas->FillRect(Whole, 0, 0, AllCorners, 1, pnCornerRound);
    };
    // There are three cases. An opaque scene, or a transparent one directly on a form, is cleared
    // with a colour when FillClears allows it, and otherwise the fill is painted. A transparent
    // scene in a control paints its fill if it has one, and otherwise copies what lies beneath it.
    if (!FTransparency || ParentIsForm) {
      if (FillClears(FFill.get())) {
        // A transparent scene on a form clears to zero. Otherwise it clears to the solid colour
        // with its alpha bits removed: 0xFF336699 gives 0x00336699.
        const uint32_t Clear = FTransparency ? 0 : (FFill->GetSolidColor() & 0x00FFFFFF);
        for (const TpxRect& R : FTree.UpdateRects) FCanvas->ClearRect(R, Clear);
      } else {
        PaintFill();
      }
    } else if (FillStyle != pnBrushNone) {
      PaintFill();
    } else {
      PaintParentBackground();
    }
    FTree.PaintTree(FCanvas.get());
  }
  // A flush handler takes the buffer instead of the window.
  if (OnFlush) {
    OnFlush(this);
  } else {
    // Copying to the window happens only inside Paint, where FPaintTarget is set. A draw for a
    // layered form reaches the screen through UpdateLayered instead.
    if ((!FTransparency || !ParentIsForm || IsDesigning() || !FLayered) && FPaintTarget) {
      TPaintTargetAdapter Target(*FPaintTarget);
      for (const TpxRect& R : FTree.UpdateRects) FCanvas->FlushBufferRect(0, 0, &Target, R);
    }
    if (OnLayeredForm() && FLayered) UpdateLayered();
  }
}

// Pending rectangles are cut to the control's place, truncated to whole pixels and moved to its
// origin. With origin (10,20), a pending 0,0,50,50 and bounds 10,20,30,40, the control gets
// 0,0,20,20.
void TpxCustomScene::PaintControlInto(TWinControl* Control, int32_t OriginX, int32_t OriginY, const TRect& Bounds,
                                      bool KeepAlpha) {
  // The control is asked for what is pending inside its place, in its own coordinates.
  std::vector<TRect> Rects;
  for (const TpxRect& R : FTree.UpdateRects) {
    const TRect In = IntersectRects(Bounds, TRect{Trunc(R.Left), Trunc(R.Top), Trunc(R.Right), Trunc(R.Bottom)});
    if (In.Width() > 0 && In.Height() > 0)
      Rects.push_back(TRect{In.Left - OriginX, In.Top - OriginY, In.Right - OriginX, In.Bottom - OriginY});
  }
  // With no overlap the control is not asked to paint at all.
  if (Rects.empty()) return;
  // The target clips each pixel to Bounds and to the pending list, so the control cannot draw
  // outside them.
  TBufferPaintTarget Target(FCanvas.get(), OriginX, OriginY, Bounds, FTree.UpdateRects, KeepAlpha);
  Control->WMPaint(Target, Rects);
}

// Visits controls in list order, painting each visible window control and then its own children
// into the same buffer, so later controls cover earlier ones. The walk ends at StopAt, which keeps
// it and every control after it out.
void TpxCustomScene::PaintControlsInto(TWinControl* Parent, int32_t OriginX, int32_t OriginY, const TRect& Clip,
                                       bool KeepAlpha, TControl* StopAt) {
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    if (C == StopAt) break;
    auto* W = As<TWinControl>(C);
    if (!W || !W->Visible()) continue;
    const int32_t OX = OriginX + W->Left(), OY = OriginY + W->Top();
    // Bounds narrows at each level, so a child is cut to the visible part of its parent.
    const TRect Bounds = IntersectRects(Clip, TRect{OX, OY, OX + W->Width(), OY + W->Height()});
    const TRect Seen = IntersectRects(Bounds, TRect{0, 0, FCanvas->Width(), FCanvas->Height()});
    // A control entirely outside the canvas is skipped together with its children.
    if (Seen.Width() <= 0 || Seen.Height() <= 0) continue;
    PaintControlInto(W, OX, OY, Bounds, KeepAlpha);
    PaintControlsInto(W, OX, OY, Bounds, KeepAlpha, nullptr);
  }
}

void TpxCustomScene::PaintParentBackground() {
  if (!FParent) return;
  // The origin -FLeft,-FTop maps parent coordinates into the buffer. For a scene at 30,40, parent
  // pixel 30,40 lands on buffer pixel 0,0.
  const TRect ParentArea{-FLeft, -FTop, -FLeft + FParent->Width(), -FTop + FParent->Height()};
  // The parent's own look: a form shows its window colour; a control paints itself.
  if (FParent->Is<TCustomForm>()) {
    for (const TpxRect& R : FTree.UpdateRects) FCanvas->ClearRect(R, 0xFFF0F0F0);
  } else {
    PaintControlInto(FParent, -FLeft, -FTop, ParentArea, false);
  }
  // The siblings below the scene, with their own children.
  PaintControlsInto(FParent, -FLeft, -FTop, ParentArea, false, this);
}

// Before the buffer goes to the form, the window controls inside the scene are painted into it
// with the buffer's alpha kept, because a layered form shows only the buffer.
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
  // The buffer takes the control's size and the root is aligned to it before the first rectangle
  // is marked.
  FCanvas->ResizeBuffer(Width(), Height());
  FCanvas->SetTextRendering(FTextRendering);
  RealignRoot();
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
  // The form is made layered once the window exists. If the form refuses, FLayered stays false and
  // the scene paints through the window as usual.
  if (OnLayeredForm()) {
    auto* F = static_cast<TCustomForm*>(FParent);
    FLayered = F->Handle()->SetLayered();
    if (FLayered) {
      UpdateLayered();
      // A rectangle large enough for any scene marks the whole buffer.
      AddUpdateRect(TpxRect{0, 0, 65535, 65535});
    }
  }
}

void TpxCustomScene::BoundsChanged() {
  // Before the window exists there is nothing to resize; CreateWnd does it later.
  if (!FCanvas || !HandleAllocated()) return;
  FCanvas->ResizeBuffer(Width(), Height());
  FCanvas->SetTextRendering(FTextRendering);
  // Unlike CreateWnd, here the root follows the new size only when AlignRoot is set.
  if (FAlignRoot) RealignRoot();
  // A layered form shows nothing but the buffer: a new size needs a whole new picture.
  if (OnLayeredForm() && FLayered) AddUpdateRect(TpxRect{0, 0, 65535, 65535});
}

void TpxCustomScene::ShowingChanged() {
  // Showing or hiding marks the whole scene; AddUpdateRect ignores this when there is no window.
  AddUpdateRect(TpxRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())});
}

// ---------------------------------------------------------------------------------------------
// Input

bool TpxCustomScene::IsRunning() const { return !FDesignTime && !OnFlush && !IsDesigning(); }

void TpxCustomScene::TreeHoldMouse(bool Hold) {
  // Under a flush handler the scene does not take the window's mouse capture.
  if (!OnFlush) SetMouseCapture(Hold);
}

// Keeps the press point in form client coordinates. MouseMove then moves the form so that this
// point stays under the pointer: with a press at x 10 and the pointer now at 25, the form moves 15
// pixels right.
bool TpxCustomScene::StartWindowDrag() {
  FMovingWindow = true;
  if (auto* F = As<TCustomForm>(Owner())) {
    const TPoint P = F->ScreenToClient(Screen->CursorPos());
    FTree.Design.DownPos = TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)};
  }
  return MouseCapture();
}

// The resize steps from the tree's last mouse position, not from DownPos. Each move adds its step
// to FWindowSize: a width of 300, a last x of 50 and a new x of 60 give 310.
bool TpxCustomScene::StartWindowResize() {
  FResizingWindow = true;
  if (auto* F = As<TCustomForm>(Owner())) {
    const TPoint P = F->ScreenToClient(Screen->CursorPos());
    FTree.Design.DownPos = TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)};
    FWindowSize = TPoint{F->Width(), F->Height()};
  }
  return MouseCapture();
}

void TpxCustomScene::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The scene takes the mouse on a press, as a window control that captures on press does.
  SetMouseCapture(true);
  inherited::MouseDown(Button, Shift, X, Y);
  // A press takes keyboard focus only at run time.
  if (IsRunning() && HandleAllocated() && !Focused()) SetFocus();
  FTree.SetMousePos(static_cast<float>(X), static_cast<float>(Y));
  FTree.Press(Button, Shift, FAllowDrag);
}

void TpxCustomScene::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  TpxDesignEditor& Design = FTree.Design;
  auto* Form = As<TCustomForm>(Owner());
  // While the form is being moved, no move reaches the tree.
  if (FMovingWindow) {
    if (Form) {
      const TPoint P = Form->ScreenToClient(ClientToScreen(TPoint{X, Y}));
      Form->SetBounds(Round(P.X - Design.DownPos.X + Form->Left()), Round(P.Y - Design.DownPos.Y + Form->Top()),
                      Form->Width(), Form->Height());
    }
    return;
  }
  if (FResizingWindow) {
    FWindowSize = TPoint{Round(X - Design.MousePos.X + FWindowSize.X), Round(Y - Design.MousePos.Y + FWindowSize.Y)};
    if (Form) Form->SetBounds(Form->Left(), Form->Top(), FWindowSize.X, FWindowSize.Y);
    SetCursor(crSizeNWSE);
    Design.MousePos = TpxPoint{static_cast<float>(X), static_cast<float>(Y)};
    return;
  }
  TCursor Show = FDefaultCursor;
  // The tree decides whether the cursor changes and which one to show; the default cursor is
  // offered first.
  if (FTree.Move(Shift, static_cast<float>(X), static_cast<float>(Y), FDefaultCursor, Show)) SetCursor(Show);
}

// The pointer left the window: nothing in it stays hovered.
void TpxCustomScene::MouseLeave() {
  inherited::MouseLeave();
  FTree.Leave();
}

// No release comes: a move or resize of the window ends, and so does the press of the object holding the
// capture, with no click.
void TpxCustomScene::CaptureLost() {
  FMovingWindow = false;
  FResizingWindow = false;
  FTree.LoseMouse();
}

void TpxCustomScene::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The capture stays while an object in the tree still holds the mouse.
  if (!FTree.Captured()) SetMouseCapture(false);
  inherited::MouseUp(Button, Shift, X, Y);
  FMovingWindow = false;
  FResizingWindow = false;
  FTree.Release(Button, Shift);
}

bool TpxCustomScene::DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) {
  bool Handled = inherited::DoMouseWheel(Shift, Delta, MousePos);
  // The tree sees whether the base class handled the wheel, and it may set Handled itself.
  FTree.Wheel(Shift, Delta, Handled);
  return Handled;
}

void TpxCustomScene::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The shift state of the last key down goes with each typed character, because KeyPress carries
  // none; a key up clears it.
  FLastShift = Shift;
  FTree.WindowKeyDown(Key, Shift);
}

void TpxCustomScene::KeyPress(char32_t& Char) {
  inherited::KeyPress(Char);
  FTree.WindowTyped(Char, FLastShift);
}

void TpxCustomScene::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  FLastShift = TShiftState{};
  FTree.WindowKeyUp(Key, Shift);
}

// Gives false when nothing is under P, and also when the object's hint is empty. Area is the
// object's absolute rectangle rounded to pixels.
bool TpxCustomScene::HintAt(TPoint P, std::string& Text, TRect& Area) {
  TpxVisualObject* Obj = FTree.HintObject(TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)});
  if (!Obj) {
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
  // A carrier goes once its drag has ended (a drop, a refusal, a cancel, the next drag), so that a scene
  // holds one at most; the kernel keeps it whole while its drag events still run.
  C->OnEndDrag = [this](TObject* Sender, TObject*, int32_t, int32_t) {
    FAutoDragObject = nullptr;
    Free(Sender);
  };
  // A drag under way ends first, and its carrier clears what it carried: the new one is set after.
  C->BeginDrag(true);
  FAutoDragControl = C;
  FAutoDragObject = AObject;
}

bool TpxCustomScene::TreeLetGoOfDrags(const TpxObject& Subtree) {
  // Computed first so that the || below cannot skip dropping the carried object. The result is
  // true when either link lay in Subtree.
  const bool Carried = LetGoOfLink(Subtree, FAutoDragObject);
  return LetGoOfDropTarget(Subtree, GDropTarget) || Carried;
}

// During an automatic drag the carried object is the source, not the carrier control. Otherwise
// Source counts only when it is itself a 2D object.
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
  // A drag over its own source is refused, and the current target stays as it is.
  if (D.Source && D.Source == Target) return;
  // Accept comes from the target held before this move. When the pointer enters a new object, that
  // answer stands until the next move asks the new object; with no target it is false.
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
  // Both links are cleared before the handler runs, so they stay clear whatever the handler does
  // or raises.
  GDropTarget = nullptr;
  FAutoDragObject = nullptr;
  if (Target) Target->DragDrop(D, TpxPoint{static_cast<float>(X), static_cast<float>(Y)});
}

namespace {
TpxDragObject ExternalDragObject(const TExternalDragData& Data) {
  TpxDragObject D;
  // Files and text from outside are carried as UTF-16. Empty text leaves Data unset.
  for (const std::string& F : Data.Files) D.Files.push_back(Utf8ToUtf16(F));
  if (!Data.Text.empty()) D.Data = TVariant(Utf8ToUtf16(Data.Text));
  return D;
}
}  // namespace

void TpxCustomScene::ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) {
  DragOverTarget(ExternalDragObject(Data), TpxPoint{static_cast<float>(X), static_cast<float>(Y)}, Accept);
}

void TpxCustomScene::ExternalDragLeave() {
  // When an outside drag leaves, the current target is told and then forgotten.
  if (GDropTarget) GDropTarget->DragLeave();
  GDropTarget = nullptr;
}

void TpxCustomScene::ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) {
  // The target is forgotten before its drop handler runs, just as in DragDrop.
  TpxVisualObject* Target = GDropTarget;
  GDropTarget = nullptr;
  if (Target) Target->DragDrop(ExternalDragObject(Data), TpxPoint{static_cast<float>(X), static_cast<float>(Y)});
}

// ---------------------------------------------------------------------------------------------
// Design time

void TpxCustomScene::InsertObject(const std::string& ClassName) { FTree.Design.InsertObject(ClassName); }

bool TpxCustomScene::DesignHitTest(TPoint P) {
  // Asks the design editor whether a press at P belongs to the scene.
  return FTree.Design.WantsMouse(TpxPoint{static_cast<float>(P.X), static_cast<float>(P.Y)});
}

void TpxCustomScene::ShowDesignPopup() {
  TPopupMenu* Menu = FTree.NewDesignPopup();
  // An object inserted from the menu goes where it opened.
  FPopupPos = Screen->CursorPos();
  Menu->Popup(FPopupPos.X, FPopupPos.Y);
}

void TpxCustomScene::DesignCreateRoot() {
  // The root is owned by the scene's owner and gets a unique name under it when a designer exists.
  // It is sized to the client area at once.
  auto* Root = Create<TpxBackground>(Owner());
  if (TpxDesigner* D = Designer()) NameInsertedObject(Root, D->UniqueName(Owner(), "Root"));
  AddObject(Root);
  RealignRoot();
}

bool TpxCustomScene::DesignPlacePoint(TpxPoint& P) {
  // Gives false without a window-control owner, or when no popup position was recorded (x at or
  // below 0).
  if (!As<TWinControl>(Owner()) || FPopupPos.X <= 0) return false;
  const TPoint C = ScreenToClient(FPopupPos);
  P = TpxPoint{static_cast<float>(C.X), static_cast<float>(C.Y)};
  return true;
}
