// TolVisualObject: the base of every 3D object with a place, a size and a look. It keeps a position,
// a scale and a rotation (edited as angles, applied as a quaternion), the local and the lazily
// computed absolute matrix, an opacity that multiplies down the tree, the layout of aligned children
// and the drawing walk. IolScene is what these objects ask of the scene that holds their tree.
#pragma once

#include <cstdint>
#include <string>

#include "core/layout.h"
#include "core/pointer_routing.h"
#include "engine2d/input_types.h"
#include "host/scoped.h"
#include "host/types.h"
#include "scene3d/object3d.h"
#include "scene3d/positions.h"
#include "scene3d/vectors.h"

class TolCamera;
class TolCanvas;
class TolPhysics;
class TolProxyObject;
class TolVisualObject;
class TPopupMenu;

PICTAVO_ENUM(TolAlign, olNone, olScale, olContents, olTopLeft, olTopRight, olBottomLeft, olBottomRight, olTop, olLeft,
             olRight, olBottom, olMostLeft, olMostRight, olClient, olCenter, olVertCenter, olHorzCenter, olHorizontal,
             olVertical)
PICTAVO_ENUM(TolDragMode, olDragManual, olDragAutomatic)
// Camera: perspective through the scene's camera, Z up. Screen: window pixels, Y down, origin at the
// view centre.
PICTAVO_ENUM(TolProjection, olProjectionCamera, olProjectionScreen)

// Sender, canvas; the canvas's world matrix is the sender's absolute matrix.
using TolPaintEvent = TEvent<TObject*, TolCanvas*>;

// What a drag carries: the dragged 3D object or host control (nil for data from other programs), the
// names of a dragged file list, and the first of them or the dragged text.
struct TolDragObject {
  TObject* Source = nullptr;
  std::vector<std::u16string> Files;
  TVariant Data;
};

// Mouse points are the window point in the receiver's local coordinates; the pick ray (rayPos, rayDir)
// is in local coordinates too.
using TolMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, float, float, const TolVector&, const TolVector&>;
using TolMouseMoveEvent = TEvent<TObject*, TShiftState, float, float, const TolVector&, const TolVector&>;
// Sender, shift state, wheel delta, the scene's mouse point, and whether the turn was used.
using TolMouseWheelEvent = TAnswerEvent<TRefuseWheel, TObject*, TShiftState, int32_t, const TolPoint&, bool&>;
// Virtual key and character, both changeable by the handler; no sender.
using TolKeyEvent = TAnswerEvent<TRefuseKey, uint16_t&, char16_t&, TShiftState>;
using TolDragEnterEvent = TEvent<TObject*, const TolDragObject&, const TolPoint&>;
using TolDragOverEvent = TAnswerEvent<TRefuseDrop, TObject*, const TolDragObject&, const TolPoint&, bool&>;
using TolDragDropEvent = TEvent<TObject*, const TolDragObject&, const TolPoint&>;
using TolDragLeaveEvent = TEvent<TObject*>;
// Sender, the other object, the contact point and its normal.
using TolCollisionEvent = TEvent<TObject*, TolVisualObject*, const TolVector&, const TolVector&>;

// What a hint shows: its text and the window area (pixels) within which it stays up.
struct TolHintInfo {
  std::u16string HintStr;
  TRect CursorRect;
  // The window point the hint is asked for.
  TPoint CursorPos;
};

// The scene window that holds a tree of 3D objects, as its objects see it. Not reference counted:
// the scene outlives the objects it holds (it frees its roots).
class IolScene {
 public:
  // The scene edits its tree inside a form designer.
  virtual bool DesignTime() const = 0;
  // The scene renders continuously; objects then do not ask for repaints.
  virtual bool RealTime() const = 0;
  // A frame is being drawn.
  virtual bool Rendering() const = 0;
  // Asks for a frame; requests merge, none draws directly.
  virtual void RequestRepaint() = 0;
  // The same for a change of an object drawn through the camera: the scene may leave out what the last
  // frame covered with opaque screen layers.
  virtual void RequestViewRepaint() { RequestRepaint(); }
  // The same for a change that shows only on the window pixels R.
  virtual void RequestRepaintRect(const TRect& R) {
    (void)R;
    RequestRepaint();
  }
  // The objects drawn, or their order, changed: asks for a whole frame.
  virtual void TreeChanged() { RequestRepaint(); }
  // Nil while the scene has no window.
  virtual TolCanvas* GetCanvas() const = 0;
  // The camera the designer looks through.
  virtual TolCamera* DesignCamera() const = 0;
  virtual void SetDesignCamera(TolCamera* Value) = 0;
  // Takes a root out of the scene's root list (nothing for any other object); the scene lets go of its
  // subtree, which names the scene no longer (core/tree_node.h).
  virtual void RemoveObject(TolObject* AObject) = 0;

  // Input. The object that receives all mouse input; setting it captures the mouse for the window,
  // nil releases it.
  virtual TolVisualObject* Captured() const = 0;
  virtual void SetCaptured(TolVisualObject* Value) = 0;
  virtual TolVisualObject* Focused() const = 0;
  // KillFocus on the object that had the focus, EnterFocus on the new one.
  virtual void SetFocused(TolVisualObject* Value) = 0;
  // Subtree leaves the scene for another scene or for none (core/tree_node.h): every link the scene
  // keeps into it goes (core/host_links.h). False when the scene had none there.
  virtual bool LetGoOf(TolObject* Subtree) = 0;
  // The last mouse point in window pixels, snapped to the design grid; Z 0.
  virtual TolPoint MousePos() const = 0;
  // A point of the window in screen coordinates.
  virtual TPoint ClientToScreen(TPoint P) const = 0;
  // Starts a drag of the object at once; it ends with the next release.
  virtual void BeginObjectDrag(TolVisualObject* AObject) = 0;
  // At run time such a scene has no canvas and keeps no physics bodies.
  virtual bool InvisibleAtRuntime() const = 0;
  // The scene's simulation, owned by the scene; nil until its first body is built.
  virtual TolPhysics* Physics() const = 0;
  // Makes it from DefaultPhysicsClass when there is none (and a class is set).
  virtual void CreatePhysics() = 0;
  // Suspend and resume drawing around a change of many objects (a model load); resuming draws
  // nothing by itself.
  virtual void DisableUpdate() = 0;
  virtual void EnableUpdate() = 0;

 protected:
  ~IolScene() = default;
};

// Suspends the drawing of an object's scene, when it has one, for the guard's lifetime.
class TolSceneUpdateGuard {
 public:
  explicit TolSceneUpdateGuard(TolObject* Object) : FScene(Object ? Object->Scene() : nullptr) {
    if (FScene) FScene->DisableUpdate();
  }
  ~TolSceneUpdateGuard() {
    if (FScene) FScene->EnableUpdate();
  }
  TolSceneUpdateGuard(const TolSceneUpdateGuard&) = delete;
  TolSceneUpdateGuard& operator=(const TolSceneUpdateGuard&) = delete;

 private:
  IolScene* FScene;
};

class TolVisualObject : public TolObject, private ILayoutHost, private ILayoutItem {
  DECLARE_PUBLISHED(TolVisualObject, TolObject)
 public:
  explicit TolVisualObject(TComponent* AOwner);
  ~TolVisualObject() override;
  // Rebuilds the matrix from the streamed values and lays out the children.
  void Loaded() override;
  // Adds "Quanternion", the rotation actually used.
  void DefineProperties(TFiler* Filer) override;

  // --- Virtual operations, in the order subclasses know them.

  // Requests a repaint on a change.
  virtual void SetVisible(bool Value);
  // At design time a negative size becomes positive and mirrors the object along that axis.
  virtual void SetHeight(float Value);
  virtual void SetWidth(float Value);
  virtual void SetDepth(float Value);
  // LocalMatrix times the visual parent's absolute matrix, cached until RecalcAbsoluteMatrix.
  virtual TolMatrix GetAbsoluteMatrix();
  // Opacity times the visual parent's absolute opacity, cached until RecalcOpacity.
  virtual float GetAbsoluteOpacity();
  // Marks the cached opacity of the object and its visual subtree stale.
  virtual void RecalcOpacity();
  // The object became the design selection.
  virtual void DesignSelect() {}
  // A design-time double click on the object.
  virtual void DesignClick() {}
  // Input from the scene window. X, Y and the pick ray are in local coordinates. A handler may free
  // the object: nothing of it is touched after an event that can.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                         const TolVector& RayDir);
  // Dx and Dy are always 0 and go to no event.
  virtual void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                         const TolVector& RayDir);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                       const TolVector& RayDir);
  // Whether the release being told ends a press that the scene lost (core/pointer_routing.h): it gives no
  // click.
  bool PressLost() const { return FPressEnd.Lost(); }
  TPressEnd& PressEnd() { return FPressEnd; }
  virtual void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled);
  // A character arrives as a KeyDown with Key 0 and the character, then the same KeyUp.
  virtual void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void EnterFocus();
  virtual void KillFocus();
  virtual void Click();
  virtual void DblClick();
  // Pops up PopupMenu, when set, at a point in screen coordinates.
  virtual void ContextMenu(const TpxPoint& ScreenPoint);
  // Point: the window point in local coordinates.
  virtual void DragEnter(const TolDragObject& Data, const TolPoint& Point);
  // Accept stays as the caller set it (false) unless OnDragOver changes it.
  virtual void DragOver(const TolDragObject& Data, const TolPoint& Point, bool& Accept);
  virtual void DragDrop(const TolDragObject& Data, const TolPoint& Point);
  virtual void DragLeave();
  // False: the scene shows Hint. A class that fills HintInfo itself returns true.
  virtual bool GetHintInfo(TolHintInfo& HintInfo);
  // On every visual child, in list order.
  virtual void ApplyStyle();
  // On every visual child, in list order; a light adds itself to the canvas here.
  virtual void SetupLights();
  virtual void BeforePaint() {}
  virtual void AfterPaint() {}
  // Draws the object in its local coordinates: the canvas's world matrix is its absolute matrix.
  virtual void Render() {}
  // Draws the children in list order with their render states and matrices.
  virtual void RenderChildren();
  // The render states the object is drawn with, as a root or as a child: its depth writing, its
  // projection and its culling.
  void SetRenderStates(TolCanvas& Canvas) const;
  // Rebuilds LocalMatrix from Scale, Quaternion and Position: p x S x R x T.
  virtual void MatrixChanged(TObject* Sender);
  // Apply the change of one angle as an incremental rotation (about X and Z by the negated change,
  // about Y by the change), then keep the angle within [-180, 360).
  virtual void RotateXChanged(TObject* Sender);
  virtual void RotateYChanged(TObject* Sender);
  virtual void RotateZChanged(TObject* Sender);
  // Marks the cached absolute matrix of the object and its visual subtree stale.
  virtual void RecalcAbsoluteMatrix();
  virtual TolPoint AbsoluteToLocal(const TolPoint& Point);
  virtual TolPoint LocalToAbsolute(const TolPoint& Point);
  // V's own W decides whether the translation applies; the result's W is 1.
  virtual TolVector AbsoluteToLocalVector(const TolVector& V);
  virtual TolVector LocalToAbsoluteVector(const TolVector& V);
  // A ray in local coordinates; Hit receives the hit point in scene coordinates. The base is always
  // hit, at its origin.
  virtual bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit);
  // Lays out the visual children whose Align is not olNone inside the object's box; while the layout is
  // disabled it waits for EnableAlign.
  virtual void Realign();
  // DisableAlign holds the layout back: children put in, sized and aligned meanwhile are laid out once,
  // at the outermost EnableAlign, and only when something asked for it. Nested.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  virtual void DoCollision(TolVisualObject* CollisionObject, const TolVector& Point, const TolVector& Normal);
  // A box body of the object's size when it is a Collider or Dynamic, in a scene that keeps bodies;
  // the scene makes its physics object first. An object that has a body keeps it.
  virtual void CreateBody();
  // Gives the body back to the scene's physics object; Body is 0 afterwards.
  virtual void DestroyBody();
  // CreateBody here, then in every visual child in list order.
  virtual void BuildBodies();
  // The children and OnTick; then a dynamic body's matrix read back, the movement by Velocity (scene
  // coordinates per second) and, with ColliseTrack, the collisions of the body.
  void ProcessTick(float Time, float DeltaTime) override;

  // --- Non-virtual operations.

  // The rows of GetAbsoluteMatrix: the object's X, Y and Z axes and its origin in scene coordinates.
  TolVector GetAbsoluteRight() { return GetAbsoluteMatrix().Row(0); }
  TolVector GetAbsoluteUp() { return GetAbsoluteMatrix().Row(1); }
  TolVector GetAbsoluteDirection() { return GetAbsoluteMatrix().Row(2); }
  TolVector GetAbsolutePosition() { return GetAbsoluteMatrix().Row(3); }
  // A singular matrix inverts to the identity.
  TolMatrix GetAbsoluteMatrixInverse();
  // Canvas when set, else the scene's canvas; nil outside a scene.
  TolCanvas* GetCanvas() const;
  // Sets Canvas here and in the whole visual subtree (offscreen rendering through a bitmap's canvas).
  void SetCanvas(TolCanvas* Value);
  // Asks the scene for a frame when the object is visible, the scene is designing or not in real-time
  // mode, no frame is being drawn and the object is not being destroyed. An object drawn through the
  // camera, and all its parents too, asks only for the view that the screen layers leave.
  void Repaint();
  // The same for a change that shows only on the window pixels R.
  void RepaintRect(const TRect& R);
  // The same for a change of what is drawn or in what order: always the whole window.
  void RepaintWhole();
  // Whether the object's scene is designing.
  bool Designing() const;

  // Input, called by the object itself and the scene.
  // The object receives all mouse input of its scene until ReleaseCapture; neither checks which
  // object holds the capture. Nothing outside a scene.
  void Capture();
  void ReleaseCapture();
  // Through the scene, when the object can take the focus and does not have it.
  void SetFocus();
  // HitTest; while the scene designs: anything not Locked or DesignHide.
  bool IsHitTestable() const;
  // The nearest object of projection kind P in the subtree along the pick ray of the window point
  // (X, Y). Distance carries the nearest distance found so far (start at 65535); a child's hit is
  // returned before the object itself is tried.
  TolVisualObject* ObjectByPoint(TolProjection P, float& Distance, float X, float Y);
  // The same walk, where an object counts only when its DragOver accepts Data. A nearer object that
  // refuses still lowers Distance.
  TolVisualObject* ObjectByDragPoint(const TolPoint& Point, TolProjection P, float& Distance,
                                     const TolDragObject& Data);
  // DestroyBody, then CreateBody; only at run time in a scene that keeps bodies.
  void RebuildBody();

  // --- Properties.

  bool Visible() const { return FVisible; }
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool Value) { FHitTest = Value; }
  TolAlign Align() const { return FAlign; }
  // Realigns the visual parent.
  void SetAlign(TolAlign Value);
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  // Locks the object and its whole visual subtree.
  void LockRecursive();
  TolCanvas* Canvas() const { return FCanvas; }
  TolPosition* Position() const { return FPosition.get(); }
  void SetPosition(TolPosition* Value) { FPosition->Assign(Value); }
  // Degrees. Only the axis setters rotate; assigning the whole value changes the angles alone.
  TolPosition* RotateAngle() const { return FRotateAngle.get(); }
  void SetRotateAngle(TolPosition* Value) { FRotateAngle->Assign(Value); }
  TolPosition* Scale() const { return FScale.get(); }
  void SetScale(TolPosition* Value) { FScale->Assign(Value); }
  const TolQuaternion& Quaternion() const { return FQuaternion; }
  bool CanFocused() const { return FCanFocused; }
  bool IsMouseOver() const { return FIsMouseOver; }
  bool IsFocused() const { return FIsFocused; }
  bool ZWrite() const { return FZWrite; }
  void SetZWrite(bool Value);
  TolProjection Projection() const { return FProjection; }
  // Also in the whole visual subtree.
  void SetProjection(TolProjection Value);
  TolPosition* Velocity() const { return FVelocity.get(); }
  void SetVelocity(TolPosition* Value) { FVelocity->Assign(Value); }
  bool Dynamic() const { return FDynamic; }
  // Both rebuild the body on a change.
  void SetDynamic(bool Value);
  bool Collider() const { return FCollider; }
  void SetCollider(bool Value);
  bool ColliseTrack() const { return FColliseTrack; }
  void SetColliseTrack(bool Value) { FColliseTrack = Value; }
  // Read by nothing in the layout; a change realigns the object.
  TolBounds* Margins() const { return FMargins.get(); }
  void SetMargins(TolBounds* Value) { FMargins->Assign(Value); }
  // Read by the parent's layout; a change realigns the visual parent.
  TolBounds* Padding() const { return FPadding.get(); }
  void SetPadding(TolBounds* Value) { FPadding->Assign(Value); }
  bool DesignHide() const { return FDesignHide; }
  void SetDesignHide(bool Value);
  bool TwoSide() const { return FTwoSide; }
  void SetTwoSide(bool Value);
  TolDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TolDragMode Value) { FDragMode = Value; }
  bool DragDisableHighlight() const { return FDragDisableHighlight; }
  void SetDragDisableHighlight(bool Value) { FDragDisableHighlight = Value; }
  bool IsDragOver() const { return FIsDragOver; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& Value) { FHint = Value; }
  bool Pressed() const { return FPressed; }
  bool DoubleClicked() const { return FDoubleClicked; }
  int16_t Cursor() const { return FCursor; }
  void SetCursor(int16_t Value) { FCursor = Value; }
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  float Depth() const { return FDepth; }
  // The size at the end of the last layout pass.
  float LastWidth() const { return FLastWidth; }
  float LastHeight() const { return FLastHeight; }
  const TolMatrix& LocalMatrix() const { return FLocalMatrix; }
  bool DesignResizable() const { return FDesignResizable; }
  bool DesignRotatable() const { return FDesignRotatable; }
  bool DesignInteractive() const { return FDesignInteractive; }
  // The physics body handle; 0 without a body.
  intptr_t Body() const { return FBody; }
  float Opacity() const { return FOpacity; }
  // Kept within [0, 1].
  void SetOpacity(float Value);

  bool AutoCapture() const { return FAutoCapture; }
  void SetAutoCapture(bool Value) { FAutoCapture = Value; }
  void SetCanFocused(bool Value) { FCanFocused = Value; }
  // Shown by a right press; not owned, nil once it is freed.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  TolMouseEvent OnMouseUp;
  TolMouseEvent OnMouseDown;
  TolMouseMoveEvent OnMouseMove;
  TolMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TolKeyEvent OnKeyUp;
  TolKeyEvent OnKeyDown;
  TolPaintEvent OnPaint;
  TolDragEnterEvent OnDragEnter;
  TolDragDropEvent OnDragDrop;
  TolDragLeaveEvent OnDragLeave;
  TolDragOverEvent OnDragOver;
  TolCollisionEvent OnCollision;

 protected:
  bool FAutoCapture = false;
  bool FCanFocused = false;
  bool FIsMouseOver = false;
  bool FIsFocused = false;
  bool FIsDragOver = false;
  bool FPressed = false;
  bool FDoubleClicked = false;
  TPressEnd FPressEnd;
  bool FDesignResizable = true;
  bool FDesignRotatable = true;
  bool FDesignInteractive = false;
  intptr_t FBody = 0;

  // The body operation of CreateBody with the physics object's maker of one shape. The scene's
  // InvisibleAtRuntime keeps the box from being made, and not the other shapes.
  using TolBodyMaker = intptr_t (TolPhysics::*)(TolVisualObject*, const TolVector&);
  void CreateShapedBody(TolBodyMaker Make, bool HonourInvisible);
  // A body does not outlive the object's membership of a scene.
  void LeavingScene() override;
  // The scene's physics object when the object has a body; nil otherwise.
  TolPhysics* BodyPhysics() const;
  // Takes the simulated matrix as the object's own.
  void ReadBackBody(TolPhysics* P);

 private:
  friend class TolProxyObject;
  // The layout pass's view of the object, as a parent and as a child.
  bool LayoutDisabled() const override { return IsDestroying(); }
  bool LayoutLoading() const override { return IsLoading(); }
  bool& LayoutGuard() override { return FRealigning; }
  float LayoutSize(int Axis) const override { return Axis == 0 ? FWidth : Axis == 1 ? FHeight : FDepth; }
  float LastLayoutSize(int Axis) const override { return Axis == 0 ? FLastWidth : Axis == 1 ? FLastHeight : FLastDepth; }
  void RememberLayoutSize() override;
  int LayoutChildCount() const override { return GetChildrenCount(); }
  ILayoutItem* LayoutChild(int Index) const override;
  bool LayoutAnyAligned() const override { return FAlignedChildren.Any(); }
  TLayoutBox LayoutBox() const override;
  void LayoutDone() override;
  TLayoutAlign LayoutAlign() const override;
  bool LayoutCollected() const override { return FVisible || Designing(); }
  bool LayoutVisible() const override { return FVisible; }
  float LayoutPosition(int Axis) const override;
  float LayoutPadding(int Axis, bool High) const override;
  void StoreLayoutPosition(const TLayoutVec& Position) override;
  void StoreLayoutSize(const TLayoutVec& Size) override;
  void ShiftLayoutPosition(const TLayoutVec& Delta, const std::array<bool, 2>& Move) override;
  void LayoutMatrixChanged() override { MatrixChanged(Parent()); }
  void LayoutRealign() override { Realign(); }
  void SetSize(float& Field, float Value, float (TolPosition::*GetScale)() const,
               void (TolPosition::*SetScale)(float));
  void RotateChanged(int Axis);
  // Whether the scene may take the request now.
  IolScene* SceneToRepaint() const;
  void PaddingChanged(TObject* Sender);
  void ReadQuaternion(TReader& Reader);
  void WriteQuaternion(TWriter& Writer);
  // Starts the trigger animations of a state property that changed.
  void TriggerChanged(const char* PropertyName);
  template <class TAccept>
  TolVisualObject* FindByRay(TolProjection P, float& Distance, float X, float Y, const TAccept& Accept);

  bool FVisible = true;
  bool FHitTest = true;
  TolAlign FAlign = olNone;
  bool FLocked = false;
  TolCanvas* FCanvas = nullptr;
  TOwned<TolPosition> FPosition;
  TOwned<TolPosition> FRotateAngle;
  TOwned<TolPosition> FScale;
  TolQuaternion FQuaternion = IdentityQuaternion3D;
  bool FZWrite = true;
  TolProjection FProjection = olProjectionCamera;
  TOwned<TolPosition> FVelocity;
  bool FDynamic = false;
  bool FCollider = false;
  bool FColliseTrack = false;
  TOwned<TolBounds> FMargins;
  TOwned<TolBounds> FPadding;
  bool FDesignHide = false;
  bool FTwoSide = false;
  TolDragMode FDragMode = olDragManual;
  bool FDragDisableHighlight = false;
  bool FShowHint = false;
  std::u16string FHint;
  TWeak<TPopupMenu> FPopupMenu;
  int16_t FCursor = 0;
  float FHeight = 1, FLastHeight = 1;
  float FWidth = 1, FLastWidth = 1;
  float FDepth = 1, FLastDepth = 1;
  TolMatrix FLocalMatrix = IdentityMatrix3D;
  TolMatrix FAbsoluteMatrix = IdentityMatrix3D;
  bool FAbsMatrixStale = true;
  bool FRealigning = false;
  int FAlignLevel = 0;
  bool FRealignDue = false;  // a layout was asked for while disabled
  float FOpacity = 1;
  float FAbsoluteOpacity = 1;
  bool FAbsOpacityStale = true;
};

// What the dummy, the proxy, shapes, the grid and layers publish beyond the visual object: the
// layout and physics fields.
template <class C>
void PublishLayoutFields3D(TPublisher<C>& c) {
  c.Enum("Align", &TolVisualObject::Align, &TolVisualObject::SetAlign).Default(olNone);
  c.Int("Body", &TolVisualObject::Body);
  c.Bool("Collider", &TolVisualObject::Collider, &TolVisualObject::SetCollider).Default(false);
  c.Bool("ColliseTrack", &TolVisualObject::ColliseTrack, &TolVisualObject::SetColliseTrack).Default(false);
  c.Bool("Dynamic", &TolVisualObject::Dynamic, &TolVisualObject::SetDynamic).Default(false);
  c.Object("Velocity", &TolVisualObject::Velocity, &TolVisualObject::SetVelocity);
  c.Event("OnCollision", static_cast<TolCollisionEvent C::*>(&TolVisualObject::OnCollision));
  c.Object("Margins", &TolVisualObject::Margins, &TolVisualObject::SetMargins);
  c.Object("Padding", &TolVisualObject::Padding, &TolVisualObject::SetPadding);
}

// The ray (local coordinates) against a box of Size (X, Y, Z extents) centred on the origin. The faces
// are tried in the order +X, +Y, +Z, -X, -Y, -Z and the first one entered wins, where its point lies
// within Margin x each extent of the centre (a little above 0.5 keeps grazing rays). LocalHit is
// written only on a hit.
bool RayCastBoxFace3D(const TolVector& Size, float Margin, const TolVector& RayPos, const TolVector& RayDir,
                      TolVector& LocalHit);
// The same against the object's Width x Height x Depth box with the margin 0.501; Hit is in scene
// coordinates.
bool RayCastBoxIntersect3D(TolVisualObject& Object, const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit);
