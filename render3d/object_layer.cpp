/*
 * Hosts a tree of 2D objects (FTree) inside a buffer layer: the tree paints into a 2D canvas
 * (FCanvas2D), and changed regions of that canvas are then copied into the buffer bitmap that
 * TolBufferLayer draws. A change calls AddUpdateRect, which queues a rectangle and asks the scene
 * to repaint; PaintBuffer paints the queued rectangles and widens FStaleRect; Render copies the
 * stale pixels into the bitmap before drawing, while ShownPixels hands window drawing the canvas
 * pixels directly. Mouse input, already in buffer pixels, drives the tree, except while the layer
 * itself is being dragged or resized, which LayerMouseMove handles first. Drags between all object
 * layers share one drop target, GDropTarget.
 */
#include "render3d/object_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/design_core.h"
#include "engine2d/animation.h"
#include "engine2d/designer.h"
#include "engine2d/object_list.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/visual_object.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/sysutils.h"
#include "host/timer.h"
#include "host/utf.h"
#include "render3d/render3d_module.h"
#include "scene3d/canvas3d.h"

namespace {

// The 2D object the last drag through any object layer is over.
TWeak<TpxVisualObject> GDropTarget;

// Full repaints ask for a rectangle larger than any buffer.
constexpr TpxRect TextRenderingRect{0, 0, 10000, 10000};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

void TolCustomObjectLayer::Publish(TPublisher<TolCustomObjectLayer>& c) {
  // The default true matches the constructor's SetCanFocused(true).
  c.Bool("CanFocused", &TolCustomObjectLayer::CanFocused, &TolCustomObjectLayer::SetCanFocused).Default(true);
}

// Fill, Style and TextRendering, which the two published layers share.
template <class C>
static void PublishObjectLayerLook(TPublisher<C>& c) {
  c.Object("Fill", &TolCustomObjectLayer::Fill, &TolCustomObjectLayer::SetFill);
  c.Component("Style", &TolCustomObjectLayer::Style, &TolCustomObjectLayer::SetStyle);
  c.Enum("TextRendering", &TolCustomObjectLayer::TextRendering, &TolCustomObjectLayer::SetTextRendering)
      .Default(pnAntiAlias);
}

void TolObjectLayer::Publish(TPublisher<TolObjectLayer>& c) {
  // The camera layer publishes layout fields, the GUI layer below publishes LayerAlign instead.
  PublishLayoutFields3D(c);
  PublishObjectLayerLook(c);
}

void TolGUIObjectLayer::Publish(TPublisher<TolGUIObjectLayer>& c) {
  PublishObjectLayerLook(c);
  c.Bool("AllowDrag", &TolGUIObjectLayer::AllowDrag, &TolGUIObjectLayer::SetAllowDrag).Default(false);
  PublishLayerAlign3D(c);
  // Its default false matches the GUI constructor's SetZWrite(false).
  c.Republish("ZWrite").Default(false);
}

TolCustomObjectLayer::TolCustomObjectLayer(TComponent* AOwner)
    : TolBufferLayer(AOwner), TpxTreeHostScene(FTree) {
  const TpxCanvasClass& CanvasClass = ConfiguredClass(DefaultCanvasClass, "canvas");
  SetCanFocused(true);
  // Design time holds when either the layer or its owner is being designed.
  FDesignTime = IsDesigning() || (AOwner && AOwner->IsDesigning());
  // Sized to the 240 x 180 buffer left by the base constructor; SetWidth and SetDepth below change
  // that, and SizeCanvas2D catches the canvas up when painting starts.
  FCanvas2D.reset(CanvasClass.CreateFromWindow(BufferWidth(), BufferHeight()));
  SetShowHint(true);
  SetDragDisableHighlight(true);
  // 8 x 8 units at the default 60 pixels a unit is a 480 x 480 buffer.
  SetWidth(8);
  SetDepth(8);
  SetAutoCapture(true);
  FDesignInteractive = true;
  FFill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF505050)));
  FFill->OnChanged = [this](TObject*) { FillChanged(); };
  // The fill starts with no style, keeping its grey colour for when a style is chosen.
  FFill->SetStyle(pnBrushNone);
  SceneHostCreated();
}

void TolCustomObjectLayer::BeforeDestruction() {
  // Marking destruction first makes AddUpdateRect and RealignRoot, which check IsDestroying, do
  // nothing while the tree is taken down.
  Destroying();
  // The controls let go of the mouse and the keyboard before they go.
  FTree.LetGo();
  SceneHostDestroyed();
  DeleteRootObjects();
  SetStyle(nullptr);
  inherited::BeforeDestruction();
}

void TolCustomObjectLayer::Loaded() {
  inherited::Loaded();
  // Read after the streamed properties are in, as the cursor LayerMouseMove falls back to.
  FSavedCursor = Cursor();
  FTree.Loaded();
}

void TolCustomObjectLayer::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // Stored roots are listed as children so they are written with the layer.
  FTree.StoredRoots(Proc);
}

void TolCustomObjectLayer::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  FTree.Design.DefineSnapProperties(Filer, [this] { return FDesignTime; });
}

// ---------------------------------------------------------------------------------------------
// The hosted tree

void TolCustomObjectLayer::AddObject(TpxObject* AObject) {
  FTree.AddRoot(AObject);
  // A new root is fitted to the buffer at once.
  RealignRoot();
}

void TolCustomObjectLayer::RemoveObject(TpxObject* AObject) { FTree.RemoveRoot(AObject); }

void TolCustomObjectLayer::RealignRoot() {
  TpxObject* R = GetRoot();
  if (!R || !R->IsVisual() || IsDestroying()) return;
  TpxVisualObject* V = R->AsVisualObject();
  const float SX = V->Scale()->X(), SY = V->Scale()->Y();
  // The root's bounds are the buffer divided by its scale, so scaled it fills the buffer: 480
  // pixels at scale 2 gives 240; a zero scale gives 0.
  V->SetBounds(0, 0, SX != 0 ? std::nearbyint(BufferWidth() / SX) : 0,
               SY != 0 ? std::nearbyint(BufferHeight() / SY) : 0);
  AddUpdateRect(BufferRect());
  V->RecalcAbsoluteMatrix();
  V->Realign();
  RepaintObject(V);
}

void TolCustomObjectLayer::SetSelected(TpxObject* AObject) {
  TpxVisualObject* Old = FTree.Design.Selected;
  FTree.Design.SetSelected(AObject);
  // The whole buffer repaints only when the selection really changed.
  if (FTree.Design.Selected != Old) AddUpdateRect(BufferRect());
}

void TolCustomObjectLayer::BeginAutoDrag(TpxObject* AObject) {
  (void)AObject;
  // The 3D drag carries the layer: the 2D object has no place in the 3D drag manager.
  if (Scene()) Scene()->BeginObjectDrag(this);
}

TPoint TolCustomObjectLayer::ClientToScreen(TPoint P) const {
  // Offsets from the layer's top-left: Position X 100 and Width 50 give 75.
  const TPoint Offset{Round(Position()->X() - Width() / 2), Round(Position()->Y() - Height() / 2)};
  const TPoint Client{P.X + Offset.X, P.Y + Offset.Y};
  return Scene() ? Scene()->ClientToScreen(Client) : Client;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TolCustomObjectLayer::SetTextRendering(TpxTextRendering Value) {
  if (Value == FTextRendering) return;
  FTextRendering = Value;
  FCanvas2D->SetTextRendering(Value);
  // Text anywhere may change, so everything is asked for.
  AddUpdateRect(TextRenderingRect);
}

void TolCustomObjectLayer::FillChanged() {
  // The pending rectangles are dropped because the whole buffer, queued next, covers them.
  FTree.UpdateRects.clear();
  AddUpdateRect(BufferRect());
}

void TolCustomObjectLayer::SetVisible(bool Value) {
  inherited::SetVisible(Value);
  // Becoming visible repaints the whole buffer; hiding asks for nothing.
  if (Visible()) AddUpdateRect(BufferRect());
}


// ---------------------------------------------------------------------------------------------
// Painting

TpxRect TolCustomObjectLayer::BufferRect() const {
  return TpxRect{0, 0, static_cast<float>(BufferWidth()), static_cast<float>(BufferHeight())};
}

void TolCustomObjectLayer::AddUpdateRect(const TpxRect& R) {
  // Without canvas pixels there is nothing to paint into, so nothing is queued.
  if (IsDestroying() || !FCanvas2D || !FCanvas2D->BufferBits()) return;
  TpxRect W;
  // Widened gives the rectangle to queue from R and the buffer's rectangle; false queues nothing
  // and asks for no repaint.
  if (!FTree.Widened(R, BufferRect(), W)) return;
  FTree.UpdateRects.push_back(W);
  // A layer on the window's pixels asks only for those it shows the change on.
  TRect Window;
  if (WindowRectOf(FTree.ShownRect(W, BufferRect()), Window))
    RepaintRect(Window);
  else
    Repaint();
}

void TolCustomObjectLayer::EndUpdate() {
  FTree.DisableUpdate = false;
  // Painting at once, outside a frame, is why Render copies FStaleRect even when nothing is
  // pending.
  PaintBuffer();
}

void TolCustomObjectLayer::BeforePaint() {
  TolBitmap* B = GetBuffer();
  // Checked before the inherited call, which would bring the bitmap to the new size and hide the
  // mismatch.
  const bool Resized = B && (B->Width() != BufferWidth() || B->Height() != BufferHeight());
  if (Resized) {
    // A buffer of a new size lost its pixels: it takes the whole 2D canvas over, which is painted anew
    // when it changes size too.
    FStaleRect = TRect{0, 0, BufferWidth(), BufferHeight()};
    FBufferStale = true;
  }
  inherited::BeforePaint();
  // After the bitmap, the 2D canvas follows, so the two sizes match again before Render compares
  // them.
  SizeCanvas2D();
}

void TolCustomObjectLayer::SizeCanvas2D() {
  if (FCanvas2D && (FCanvas2D->Width() != BufferWidth() || FCanvas2D->Height() != BufferHeight())) {
    FCanvas2D->ResizeBuffer(BufferWidth(), BufferHeight());
    // Text rendering is set again on the resized canvas, and RealignRoot refits the root and
    // queues the whole buffer.
    FCanvas2D->SetTextRendering(FTextRendering);
    RealignRoot();
  }
}

const uint32_t* TolCustomObjectLayer::ShownPixels() {
  SizeCanvas2D();
  // Window drawing reads the canvas, so pending rectangles are painted first, with no copy into
  // the bitmap needed.
  PaintBuffer();
  return FCanvas2D && FCanvas2D->Width() == BufferWidth() && FCanvas2D->Height() == BufferHeight()
             ? FCanvas2D->BufferBits()
             : nullptr;
}

void TolCustomObjectLayer::PaintBuffer() {
  std::vector<TpxRect>& Pending = FTree.UpdateRects;
  // A call during painting returns, and so does one with nothing pending.
  if (FPainting || Pending.empty()) return;
  TFlagGuard Painting(FPainting);
  // Also when painting raises, nothing stays pending.
  struct TClearPending {
    std::vector<TpxRect>& Rects;
    ~TClearPending() { Rects.clear(); }
  } ClearPending{Pending};
  // Merging first, the same rectangles serve as clip, clear areas and stale region.
  MergeUpdateRects(Pending);
  TpxCanvas* C = FCanvas2D.get();
  const TDrawPaint Paint(C->DrawBudget());
  {
    const TpxCanvasScene Scene(C);
    // A canvas that cannot draw now returns with the queue cleared and nothing marked stale.
    if (!Scene.Drawn()) return;
    C->ResetClipRect();
    C->SetMatrix(IdentityMatrix);
    C->SetClipRects(Pending);
    if (FillClears(FFill.get())) {
      // The colour bits stay: a filtered texture blends its edges towards them.
      for (const TpxRect& R : Pending) C->ClearRect(R, FFill->GetSolidColor() & 0x00FFFFFF);
    } else {
      C->Fill()->Assign(FFill.get());
      // The fill reaches one pixel past every edge of the buffer.
      C->FillRect(TpxRect{-1, -1, BufferWidth() + 1.0f, BufferHeight() + 1.0f}, 0, 0, AllCorners, 1, pnCornerRound);
    }
    FTree.PaintTree(C);
  }
  // What the buffer bitmap has to take over: the pixels these rectangles touch (a NaN edge counts as 0).
  auto Cut = [](float V, int32_t Most) { return V > 0 ? (V < float(Most) ? int32_t(V) : Most) : 0; };
  for (const TpxRect& R : Pending) {
    const int32_t W = BufferWidth(), H = BufferHeight();
    const TRect P{Cut(std::floor(R.Left), W), Cut(std::floor(R.Top), H), Cut(std::ceil(R.Right), W),
                  Cut(std::ceil(R.Bottom), H)};
    // A rectangle left empty after clamping marks nothing.
    if (P.Right <= P.Left || P.Bottom <= P.Top) continue;
    // The first stale rectangle replaces the old value; the next ones are added by union.
    FStaleRect = FBufferStale ? UnionRect(FStaleRect, P) : P;
    FBufferStale = true;
  }
}

void TolCustomObjectLayer::Render() {
  TolBitmap* B = GetBuffer();
  // Rectangles queued since the last paint are painted before the copy.
  if (B && !FTree.UpdateRects.empty()) PaintBuffer();
  // Pixels painted outside a frame (EndUpdate) are taken over too; only those painted anew.
  uint32_t* Pixels = nullptr;
  // Copying needs bitmap and canvas of one size and a writable mapping; otherwise the region stays
  // stale for a later frame.
  if (B && FBufferStale && B->Width() == FCanvas2D->Width() && B->Height() == FCanvas2D->Height() &&
      FCanvas2D->BufferBits() && B->Map(Pixels, true)) {
    // Right and bottom are clamped to the bitmap; each row copies 4 bytes a pixel from canvas to
    // bitmap.
    const TRect R{FStaleRect.Left, FStaleRect.Top, std::min(FStaleRect.Right, B->Width()),
                  std::min(FStaleRect.Bottom, B->Height())};
    const size_t W = static_cast<size_t>(B->Width());
    for (int32_t Y = R.Top; Y < R.Bottom && R.Right > R.Left; ++Y)
      std::memcpy(Pixels + Y * W + R.Left, FCanvas2D->BufferBits() + Y * W + R.Left,
                  static_cast<size_t>(R.Width()) * 4);
    // Only the copied region is passed to Unmap, and the stale mark goes only after a successful
    // copy.
    B->Unmap(R);
    FBufferStale = false;
  }
  inherited::Render();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TolCustomObjectLayer::TreeHoldMouse(bool Hold) {
  if (Hold) {
    Capture();
  } else if (Scene() && Scene()->Captured() == this) {
    ReleaseCapture();
  }
}

bool TolCustomObjectLayer::StartWindowDrag() {
  // A contents-aligned layer moves its form as well, when the scene allows dragging.
  if (LayerAlign() == olLayerContents)
    if (auto* S = dynamic_cast<TolScene*>(Scene()); S && S->AllowDrag()) S->StartFormMove();
  FWindowDragging = true;
  // The grab point is kept in buffer pixels; LayerMouseMove moves the layer so that point stays
  // under the pointer.
  FTree.Design.DownPos = FTree.Design.SnappedMousePos;
  Capture();
  return true;
}

bool TolCustomObjectLayer::StartWindowResize() {
  if (LayerAlign() == olLayerContents)
    if (auto* S = dynamic_cast<TolScene*>(Scene()); S && S->AllowDrag()) S->StartFormResize();
  FWindowResizing = true;
  FTree.Design.DownPos = FTree.Design.SnappedMousePos;
  // The top-left is held fixed while a screen layer is resized; the size grows from the pointer's
  // moves.
  FResizeTopLeft = TpxPoint{std::nearbyint(Position()->X() - Width() / 2), std::nearbyint(Position()->Y() - Height() / 2)};
  // A camera-projection layer is sized along its X-Z plane.
  FResizeSize = TpxPoint{Width(), Projection() == olProjectionScreen ? Height() : Depth()};
  Capture();
  return true;
}

void TolCustomObjectLayer::LayerMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::LayerMouseDown(Button, Shift, X, Y);
  // Focus is taken only at run time, not while designing.
  if (!FDesignTime) SetFocus();
  FTree.SetMousePos(X, Y);
  FTree.Press(Button, Shift, FAllowDrag);
}

void TolCustomObjectLayer::LayerMouseMove(TShiftState Shift, float X, float Y) {
  inherited::LayerMouseMove(Shift, X, Y);
  TpxDesignEditor& Design = FTree.Design;
  if (FWindowDragging) {
    // The grabbed point, a buffer vector away from the pointer in the layer's plane, comes under it.
    const TolVector Step = BufferVector(X - Design.DownPos.X, Y - Design.DownPos.Y);
    const TolVector V = ParentVector(LocalToAbsoluteVector(Step));
    // Screen layers move only within the window's plane.
    const float DZ = Projection() == olProjectionScreen ? 0 : V.Z;
    Position()->SetPoint(MakePoint3D(Position()->X() + V.X, Position()->Y() + V.Y, Position()->Z() + DZ));
    return;
  }
  if (FWindowResizing && Projection() != olProjectionScreen) {
    ResizeInPlane(X, Y);
    return;
  }
  if (FWindowResizing) {
    // Growth is the pointer's move since the last call: width 256 and a move of 10 gives 266,
    // centred 133 from the held left edge.
    FResizeSize.X += X - Design.SnappedMousePos.X;
    FResizeSize.Y += Y - Design.SnappedMousePos.Y;
    // At least a buffer pixel each way, as in the plane: a layer without area hears no more moves,
    // so the grip could not bring it back.
    SetWidth(std::max(std::nearbyint(FResizeSize.X), 1.0f));
    SetHeight(std::max(std::nearbyint(FResizeSize.Y), 1.0f));
    if (Position()->X() != FResizeTopLeft.X + Width() / 2) Position()->SetX(FResizeTopLeft.X + Width() / 2);
    if (Position()->Y() != FResizeTopLeft.Y + Height() / 2) Position()->SetY(FResizeTopLeft.Y + Height() / 2);
    Design.SnappedMousePos = TpxPoint{X, Y};
    return;
  }
  TCursor Show = FSavedCursor;
  if (FTree.Move(Shift, X, Y, FSavedCursor, Show)) SetCursor(Show);
}

TolVector TolCustomObjectLayer::BufferVector(float DX, float DY) const {
  // On screen one buffer pixel is one unit.
  if (Projection() == olProjectionScreen) return TolVector{DX, DY, 0, 0};
  // The buffer's rows run from the +Z edge towards -Z.
  const float PerX = BufferWidth() > 0 ? Width() / static_cast<float>(BufferWidth()) : 0;
  const float PerY = BufferHeight() > 0 ? Depth() / static_cast<float>(BufferHeight()) : 0;
  return TolVector{DX * PerX, 0, -DY * PerY, 0};
}

TolVector TolCustomObjectLayer::ParentVector(const TolVector& V) {
  TolObject* P = Parent();
  // Converted into the parent's space, the step can be added to Position directly; without a
  // visual parent the absolute vector is used.
  return P && P->AsVisualObject() ? P->AsVisualObject()->AbsoluteToLocalVector(V) : V;
}

void TolCustomObjectLayer::ResizeInPlane(float X, float Y) {
  // The corner of the buffer's first pixel stays where it is; the pointer's buffer point then keeps
  // its distance from the far corner.
  auto Corner = [this] { return LocalToAbsolute(MakePoint3D(-Width() / 2, 0, Depth() / 2)); };
  const TolPoint Before = Corner();
  const TolVector D = BufferVector(X - FTree.Design.SnappedMousePos.X, Y - FTree.Design.SnappedMousePos.Y);
  FResizeSize.X += D.X;
  // D.Z is minus the row step, so subtracting it grows the depth as the pointer moves down the
  // buffer.
  FResizeSize.Y -= D.Z;
  // At least a buffer pixel each way: a layer without area would take no more mouse input.
  const float MinSide = Resolution() > 0 ? 1.0f / static_cast<float>(Resolution()) : 0;
  SetWidth(std::max(FResizeSize.X, MinSide));
  SetDepth(std::max(FResizeSize.Y, MinSide));
  const TolPoint After = Corner();
  // The layer is shifted by however far the held corner moved when the extents changed.
  const TolVector V = ParentVector(TolVector{Before.X - After.X, Before.Y - After.Y, Before.Z - After.Z, 0});
  Position()->SetPoint(MakePoint3D(Position()->X() + V.X, Position()->Y() + V.Y, Position()->Z() + V.Z));
  FTree.Design.SnappedMousePos = TpxPoint{X, Y};
}

void TolCustomObjectLayer::LayerMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::LayerMouseUp(Button, Shift, X, Y);
  // Any release ends a drag or resize of the layer.
  FWindowDragging = false;
  FWindowResizing = false;
  // The scene lost the mouse: so does the layer's tree.
  if (PressLost())
    FTree.LoseMouse();
  else
    FTree.Release(Button, Shift);
}

void TolCustomObjectLayer::MouseLeave() {
  inherited::MouseLeave();
  // A 2D capture is what has the scene capture the layer: once the scene let go of that capture (the
  // layer left the scene), the captured object lets go too, and is left as any other.
  if (FTree.Captured() && (!Scene() || Scene()->Captured() != this)) FTree.SetCaptured(nullptr);
  FTree.Leave();
}

void TolCustomObjectLayer::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  inherited::MouseWheel(Shift, WheelDelta, Handled);
  // The 3D handlers see the wheel first, then the tree, through the same Handled flag.
  FTree.Wheel(Shift, WheelDelta, Handled);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TolCustomObjectLayer::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  FTree.KeyDown(Key, KeyChar, Shift);
}

void TolCustomObjectLayer::KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyUp(Key, KeyChar, Shift);
  FTree.KeyUp(Key, KeyChar, Shift);
}

// ---------------------------------------------------------------------------------------------
// Hints and drags

bool TolCustomObjectLayer::GetHintInfo(TolHintInfo& HintInfo) {
  float BX, BY;
  // A cursor off the layer gives no hint.
  if (!WindowPointToBuffer(static_cast<float>(HintInfo.CursorPos.X), static_cast<float>(HintInfo.CursorPos.Y), BX,
                           BY))
    return false;
  TpxVisualObject* Obj = FTree.HintObject(TpxPoint{BX, BY});
  if (!Obj) return false;
  HintInfo.HintStr = Obj->Hint();
  // The object's buffer area, carried into window pixels through the layer's corners.
  const TpxRect A = Obj->GetAbsoluteRect();
  auto Window = [this](float PX, float PY) {
    // A zero buffer width or height is taken as 1 to avoid dividing by zero.
    const float LX = PX / std::max(1, BufferWidth()) * Width() - Width() / 2;
    const float LY = PY / std::max(1, BufferHeight());
    const TolPoint P = Projection() == olProjectionScreen
                           ? MakePoint3D(LX, LY * Height() - Height() / 2, 0)
                           : MakePoint3D(LX, 0, Depth() / 2 - LY * Depth());
    return LocalToAbsolute(P);
  };
  const TolPoint TL = Window(A.Left, A.Top), BR = Window(A.Right, A.Bottom);
  // In screen projection the object's corners are window pixels; in camera projection the hint
  // area is 8 x 8 pixels around the cursor.
  if (Projection() == olProjectionScreen)
    HintInfo.CursorRect = TRect{Trunc(TL.X), Trunc(TL.Y), Trunc(BR.X), Trunc(BR.Y)};
  else
    HintInfo.CursorRect = TRect{HintInfo.CursorPos.X - 4, HintInfo.CursorPos.Y - 4, HintInfo.CursorPos.X + 4,
                                HintInfo.CursorPos.Y + 4};
  return true;
}

bool TolCustomObjectLayer::TreeLetGoOfDrags(const TpxObject& Subtree) {
  return LetGoOfDropTarget(Subtree, GDropTarget);
}

TpxDragObject TolCustomObjectLayer::MakeDragObject(const TolDragObject& Data) const {
  TpxDragObject D;
  D.Source = As<TpxObject>(Data.Source);
  D.Files = Data.Files;
  D.Data = Data.Data;
  return D;
}

bool TolCustomObjectLayer::LocalToBuffer(const TolPoint& Point, TpxPoint& P) {
  const TolPoint W = LocalToAbsolute(Point);
  return WindowPointToBuffer(W.X, W.Y, P.X, P.Y);
}

void TolCustomObjectLayer::DragOver(const TolDragObject& Data, const TolPoint& Point, bool& Accept) {
  inherited::DragOver(Data, Point, Accept);
  // A drop the 3D handlers accept goes to the layer, and the tree is not asked.
  if (Accept) return;
  TpxPoint P;
  TpxObject* R = GetRoot();
  if (!R || !R->IsVisual() || !LocalToBuffer(Point, P)) return;
  const TpxDragObject D = MakeDragObject(Data);
  TWeak<TpxVisualObject> Target = R->AsVisualObject()->FindDropTarget(P, D);
  // On a change of target the old one hears DragLeave before the new one hears DragEnter.
  if (Target != GDropTarget) {
    if (TpxVisualObject* Old = GDropTarget) Old->DragLeave();
    GDropTarget = Target;
    if (Target) Target->DragEnter(D, P);
  }
  Accept = Target != nullptr;
}

void TolCustomObjectLayer::DragDrop(const TolDragObject& Data, const TolPoint& Point) {
  inherited::DragDrop(Data, Point);
  // When the point misses the buffer the drop goes to (0, 0).
  TpxPoint P{};
  LocalToBuffer(Point, P);
  const TWeak<TpxVisualObject> Target = GDropTarget;
  if (!Target) return;
  // The shared target is cleared before the callbacks, so none of them sees this drag as current.
  GDropTarget = nullptr;
  Target->DragLeave();
  // The weak reference is tested again, so a target gone during DragLeave gets no drop.
  if (Target) Target->DragDrop(MakeDragObject(Data), P);
}

// ---------------------------------------------------------------------------------------------
// TolGUIObjectLayer and the module

TolGUIObjectLayer::TolGUIObjectLayer(TComponent* AOwner) : TolCustomObjectLayer(AOwner) {
  // Screen projection with 256 x 256 gives a 256 x 256 buffer, one pixel per window pixel, with
  // depth writes off.
  SetProjection(olProjectionScreen);
  SetWidth(256);
  SetHeight(256);
  SetZWrite(false);
}

static void InitializePnLayer3D() {
  RegisterClassesInCategory3D<TolObjectLayer>("Shapes");
  RegisterClassesInCategory3D<TolGUIObjectLayer>("GUI");
  RegisterClasses<TolPNLayer, TolScreenPNLayer>();
}

// The shared drop target is dropped when the module unloads.
static void FinalizePnLayer3D() { GDropTarget = nullptr; }

const TModuleInfo PnLayer3DModule = {"ol_pnlayer", &InitializePnLayer3D, &FinalizePnLayer3D, {&Render3DModule}};

// ---------------------------------------------------------------------------------------------
// Design time

void TolCustomObjectLayer::InsertObject(const std::string& ClassName) { FTree.Design.InsertObject(ClassName); }

void TolCustomObjectLayer::ShowDesignPopup() {
  // An object inserted from the menu goes where the mouse was.
  FDesignPlacePos = FTree.Design.SnappedMousePos;
  TPopupMenu* Menu = FTree.NewDesignPopup();
  const TPoint P = Screen->CursorPos();
  Menu->Popup(P.X, P.Y);
}

void TolCustomObjectLayer::DesignCreateRoot() {
  // A layout when the 2D controls are there to make one.
  const TClassInfo* Layout = GetClass("TpxLayout");
  // A plain TpxVisualObject stands in when TpxLayout is not registered or not a visual object
  // class.
  TObject* O = Layout && Layout->InheritsFrom(TpxVisualObject::StaticClass()) ? Layout->Create(Owner())
                                                                              : Create<TpxVisualObject>(Owner());
  auto* Root = static_cast<TpxVisualObject*>(O);
  if (TpxDesigner* D = Designer()) NameInsertedObject(Root, D->UniqueName(Owner(), "Root"));
  AddObject(Root);
}

bool TolCustomObjectLayer::DesignPlacePoint(TpxPoint& P) {
  // Only a TWinControl owner and a recorded X above 0 give a place; otherwise the caller chooses.
  if (!As<TWinControl>(Owner()) || FDesignPlacePos.X <= 0) return false;
  P = FDesignPlacePos;
  return true;
}
