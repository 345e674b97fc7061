// TolScene: the window control that shows a 3D object tree. It owns the canvas made for its window
// from DefaultCanvasClass3D and the root objects of its tree, renders on every repaint of the window
// (or, in real-time mode, on every idle cycle of the application), lays out screen layers along the
// window's edges, can make its form a per-pixel transparent window, and routes mouse, wheel, keys,
// hints and drags to its objects.
//
// Showing a frame: the canvas reads each finished frame back into memory and the window's paint copies
// it from there onto the screen; a frame drawn outside a paint (real time) asks the window for a paint
// that only shows it. Without a frame to show (no device, a lost one, a new size not drawn yet) the
// window shows the fill colour. An opaque scene at run time that is told its device still opens on
// another thread (AwaitDevice) does not wait for it: meanwhile its window shows the fill colour with the
// screen layers drawn onto it (which they make ready as soon as the window is shown, while the display
// still maps it), and once told the device is there (DeviceOpened) the scene makes its canvas and shows
// its first whole frame.
//
// Design time (a scene made inside a form designer): the scene renders through its design rig, which
// Alt and the mouse turn, Shift and the mouse pan and the wheel moves closer; a click selects an object,
// which shows a gizmo whose handles resize and turn it, and a drag on it moves it in a plane; the design
// menu adds objects of the 3D class registry, hides, reorders, deletes, copies, pastes and loads them
// and shows the grid. Every change is told to Designer3D.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/host_links.h"
#include "core/key_routing.h"
#include "core/pointer_routing.h"
#include "host/controls.h"
#include "host/eventloop.h"
#include "host/menus.h"
#include "host/scoped.h"
#include "host/timer.h"
#include "scene3d/canvas3d.h"
#include "scene3d/visual_object3d.h"

class TolCamera;
class TolDummy;
class TolGrid;

// Where the scene places a screen layer inside its window.
PICTAVO_ENUM(TolLayerAlign, olLayerNone, olLayerTop, olLayerLeft, olLayerRight, olLayerBottom, olLayerMostTop,
             olLayerMostBottom, olLayerMostLeft, olLayerMostRight, olLayerClient, olLayerCenter, olLayerContents)

// What the scene's layout asks of a layer (TolCustomLayer implements it).
// The gizmo's handles, in the order a press tests them.
enum TolDesignHandle { olHandleSizeWD, olHandleSizeWH, olHandleTurnX, olHandleTurnY, olHandleTurnZ };
inline constexpr int DesignHandleCount3D = 5;

class IolScreenLayer {
 public:
  virtual TolLayerAlign LayerAlign() const = 0;
  // Draws the layer onto its window's paint where the device would show it, for the paints a scene
  // shows while its device opens. A layer that cannot be drawn so draws nothing.
  virtual void DrawOnWindow(IPaintTarget& Target) { (void)Target; }
  // Makes ready what DrawOnWindow shows, ahead of the paint (while the window is still being mapped),
  // so that the paint only shows it.
  virtual void PrepareOnWindow() {}

 protected:
  ~IolScreenLayer() = default;
};

// The scene's own repaint message: a transparent scene's repaint requests merge into one frame.
inline constexpr uint32_t WM_OLSCENEPAINT = 1525;
// The scene's own message that makes its screen layers ready before its first paint while the device opens.
inline constexpr uint32_t WM_OLSCENEPREPARE = 1526;

// The pointer leaving the scene ends the hover, whoever holds the capture.
inline constexpr TPointerRules ScenePointerRules3D{false};

class TolScene : public TCustomControl,
                 public IolScene,
                 private IKeyHost<TolObject, TolVisualObject>,
                 private IPointerHost<TolVisualObject>,
                 private IHostLinks<TolObject> {
  DECLARE_PUBLISHED(TolScene, TCustomControl)
 public:
  explicit TolScene(TComponent* AOwner);
  ~TolScene() override;
  // Tells the designer of the new scene.
  void AfterConstruction() override;
  // Frees the tree, the canvas and the design rig while the scene is still whole.
  void BeforeDestruction() override;
  void Loaded() override;
  // The stored roots follow the inherited children.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // The design camera's pose and the snap settings, always written.
  void DefineProperties(TFiler* Filer) override;

  // --- The tree.

  // Takes AObject from its parent and makes it the last root.
  void AddObject(TolObject* AObject);
  void RemoveObject(TolObject* AObject) override;
  // Frees the roots first to last.
  void DeleteRoots();
  int GetRootCount() const { return FRoots.Count(); }
  // Nil outside 0 .. count - 1.
  TolObject* GetRootObject(int Index) const;
  // The last root that is a visual object and not Locked; nil when none.
  TolVisualObject* GetRoot() const;

  // --- Frames.

  // One frame; returns at once while a frame is drawn, updates are disabled or there is no canvas.
  virtual void Render();
  // After each paint of the window, once it shows the frame (or, without one, the fill colour), but not
  // after those that show the screen layers alone while the device opens: work that may wait until the
  // window has shown the scene starts here. Not streamed.
  TNotifyEvent OnPainted;
  // The device the canvas draws with still opens on another thread: from the window's making, the scene
  // shows its screen layers until DeviceOpened instead of waiting for the device (see above). Otherwise
  // its canvas is made with the window, which waits for the device. A designer's scene and a transparent
  // window wait all the same: they show nothing before a whole frame.
  void AwaitDevice();
  // The device is there: the canvas the scene waited for is made and shows a whole frame.
  void DeviceOpened();
  // A flag, not a count; enabling requests no repaint.
  void DisableUpdate() override { FUpdateDisabled = true; }
  void EnableUpdate() override { FUpdateDisabled = false; }
  // Places the screen layers by their LayerAlign inside the window.
  void Realign();
  // Places the screen layers and makes ready what they show, before the window exists (while GTK still
  // starts): the first paint then only shows them. Layers that the window's own size moves are made
  // ready again.
  void PrepareScreenLayers();
  // At run time a press on empty space moves the form (AllowDrag) and a size grip resizes it, until
  // the release; both return whether the window holds the mouse.
  bool StartFormMove();
  bool StartFormResize();
  // The object that mouse input at the window point (X, Y) goes to: screen layers first, then the
  // camera's view; the root when nothing else is hit.
  TolVisualObject* ObjectByPoint(float X, float Y);
  // The snapped form of a window coordinate.
  float SnapToGrid(float V) const;
  // Frames per second of real-time mode, over the last second of frame time.
  float Fps() const { return FFps; }
  // Seconds from the first real-time frame to the last.
  double Time() const { return FTime; }
  float DeltaTime() const { return FDeltaTime; }
  // One frame of real-time mode: the clock, the ticks of the tree, a step of each physics world,
  // then the frame.
  void RealTimeFrame();

  // --- IolScene.

  bool DesignTime() const override { return FDesignTime; }
  bool RealTime() const override { return FRealTime; }
  bool Rendering() const override { return FRendering; }
  void RequestRepaint() override;
  // The window less what the last frame's opaque screen layers covered (all of it while designing).
  void RequestViewRepaint() override;
  void RequestRepaintRect(const TRect& R) override;
  void TreeChanged() override;
  // What the last frame covered with opaque screen layers drawn after everything beneath them.
  const std::vector<TRect>& Covers() const { return FCovers; }
  TolCanvas* GetCanvas() const override { return FCanvas.get(); }
  TolCamera* DesignCamera() const override { return FDesignCamera; }
  void SetDesignCamera(TolCamera* Value) override;
  TolVisualObject* Captured() const override { return FPointer.Captured(); }
  void SetCaptured(TolVisualObject* Value) override { FPointer.SetCaptured(Value); }
  TolVisualObject* Focused() const override { return FPointer.Focused(); }
  void SetFocused(TolVisualObject* Value) override { FPointer.SetFocused(Value); }
  bool LetGoOf(TolObject* Subtree) override { return LetGoOfLinks<TolObject>(*this, *Subtree); }
  TolPoint MousePos() const override { return FMousePos; }
  TPoint ClientToScreen(TPoint P) const override { return TWinControl::ClientToScreen(P); }
  void BeginObjectDrag(TolVisualObject* AObject) override;
  bool InvisibleAtRuntime() const override { return FInvisibleAtRuntime; }
  TolPhysics* Physics() const override { return FPhysics.get(); }
  void CreatePhysics() override;

  // The hint of the object under the point, when it shows one.
  bool HintAt(TPoint P, std::string& Text, TRect& Area) override;
  // Drags of 3D objects and host controls inside the program.
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int32_t X, int32_t Y) override;

  // --- Input state (window pixels).

  TolVisualObject* Hovered() const { return FPointer.Hovered(); }
  TolVisualObject* Selected() const { return FSelected; }
  bool Moving() const { return FMoving; }
  bool Resizing() const { return FResizing; }
  TolDummy* DesignCameraZ() const { return FDesignCameraZ; }
  TolDummy* DesignCameraX() const { return FDesignCameraX; }
  TolGrid* DesignGrid() const { return FDesignGrid; }

  // --- Published properties.

  bool Transparency() const { return FTransparency; }
  void SetTransparency(bool Value) { FTransparency = Value; }
  bool AllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(bool Value) { FAllowDrag = Value; }
  bool AlignRoot() const { return FAlignRoot; }
  void SetAlignRoot(bool Value) { FAlignRoot = Value; }
  TolCamera* Camera() const { return FCamera; }
  void SetCamera(TolCamera* Value);
  TolColor FillColor() const { return FFillColor; }
  // "#AARRGGBB"; the setter reads the colour forms of StringToColor, and text that does not read leaves
  // the colour as it was.
  std::string GetFillColor() const;
  void SetFillColor(const std::string& Value);
  bool Lighting() const { return FLighting; }
  void SetLighting(bool Value);
  TolColor AmbientColor() const { return FAmbientColor; }
  std::string GetAmbientColor() const;
  void SetAmbientColor(const std::string& Value);
  TolQuality Quality() const { return FQuality; }
  void SetQuality(TolQuality Value);
  // Outside a form designer the application's idle event renders this scene continuously.
  void SetRealTime(bool Value);
  int32_t RealTimeSleep() const { return FRealTimeSleep; }
  void SetRealTimeSleep(int32_t Value) { FRealTimeSleep = Value; }
  void SetInvisibleAtRuntime(bool Value) { FInvisibleAtRuntime = Value; }
  bool UsingDesignCamera() const { return FUsingDesignCamera; }
  void SetUsingDesignCamera(bool Value) { FUsingDesignCamera = Value; }
  bool DesignSnapToGrid() const { return FDesignSnapToGrid; }
  bool DesignSnapToLines() const { return FDesignSnapToLines; }
  bool DesignSnapGridShow() const { return FDesignSnapGridShow; }
  // Shows or hides the design grid (opacity 1 or 0).
  void SetDesignSnapGridShow(bool Value);

  // Kept for the frame object that shows this scene's root inside another scene, and set by it: that
  // frame (nil when none), and the form made so that a second frame could show a copy of a scene
  // (owned through the frame, which frees it; nil when none).
  TWeak<TolVisualObject> FrameObject;
  TWeak<TComponent> FrameForm;

  // --- Design time.

  // Creates an object of a registered 3D class under the selection (or as the first root) and selects it.
  void InsertObject(const std::string& ClassName);
  // Builds the design menu on first use and pops it up at the cursor.
  void ShowDesignMenu();
  TPopupMenu* DesignMenu() const { return FDesignMenu.get(); }
  // The form designer's question: the scene takes every press over it.
  bool DesignHitTest(TPoint P) const {
    (void)P;
    return true;
  }
  bool DesignHandleDragged(TolDesignHandle H) const { return FDesignHandles[H]; }
  TPoint DesignPlacePoint() const { return FDesignPlacePoint; }
  // The menu's commands; Sender is the chosen item.
  void DoAddObject(TObject* Sender);
  void DoHideInDesignTime(TObject* Sender);
  void DoOrder(TObject* Sender);
  void DoDeleteObject(TObject* Sender);
  void DoCopy(TObject* Sender);
  void DoPaste(TObject* Sender);
  void DoLoadFromFile(TObject* Sender);
  void DoShowGrid(TObject* Sender);

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void BoundsChanged() override;
  void Paint(IPaintTarget& Target, std::span<const TRect> Rects) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void CaptureLost() override;
  bool DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) override;
  void MouseLeave() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Char) override;
  // Drags of files and text from other programs.
  void ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) override;
  void ExternalDragLeave() override;
  void ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) override;

 private:
  friend class TolSceneRealTime;
  void SetColorText(TolColor& Field, const std::string& Value);
  void CreateCanvas();
  void FreeCanvas();
  // While the device opens the window shows the layers; else the canvas is made now.
  void CreateCanvasUnlessAwaited();
  // The scene shows its layers while its device opens.
  bool CanvasAwaited() const;
  // The fill colour with the screen layers drawn onto it.
  void ShowLayers(IPaintTarget& Target);
  // The screen layers ShowLayers draws, in its order.
  void ForEachShownLayer(const std::function<void(IolScreenLayer*)>& Proc);
  bool OnForm() const;
  void UpdateTransparentWindow();
  void ShowFrame(IPaintTarget& Target);
  // After a frame is shown: when it drew something in its look for motion (TolCanvas::WantsStillFrame),
  // a frame StillFrameDelayMs later shows its still look, unless real time or another frame comes first.
  void AskForStillFrame();
  static constexpr uint32_t StillFrameDelayMs = 100;
  void ApplicationIdle(TObject* Sender, bool& Done);
  // The window point in the receiver's local coordinates, and the receiver's pick ray there.
  void LocalInput(TolVisualObject* O, float X, float Y, float& LX, float& LY, TolVector& RayPos, TolVector& RayDir);
  void SetMousePoints(int32_t X, int32_t Y);
  // IKeyHost.
  IKeyHost<TolObject, TolVisualObject>& KeyHost() { return *this; }
  TolVisualObject* KeyFocused() const override { return Focused(); }
  TolObject* KeyTabRoot() const override { return GetRoot(); }
  bool KeyDeleteSelection(uint16_t& Key, TShiftState Shift) override { return FDesignTime && DesignKeyUp(Key, Shift); }
  // IPointerHost: a press, move or release at the pointer's point, a wheel turn at its snapped point.
  TolVisualObject* PointerTarget() override { return ObjectByPoint(FCurrentPos.X, FCurrentPos.Y); }
  TolVisualObject* WheelTarget() override { return ObjectByPoint(FMousePos.X, FMousePos.Y); }
  void PointerDown(TolVisualObject& O, TMouseButton Button, TShiftState Shift) override;
  void PointerMove(TolVisualObject& O, TShiftState Shift) override;
  void PointerUp(TolVisualObject& O, TMouseButton Button, TShiftState Shift) override;
  void PointerHold(bool Hold) override;
  // IHostLinks: the selection and the further selection, a drag on the selection ending with it; the
  // drop target of the drag over any scene, and the object it carries.
  bool LetGoOfPointer(const TolObject& Subtree) override { return FPointer.LetGoOf(Subtree); }
  bool LetGoOfDesign(const TolObject& Subtree) override;
  bool LetGoOfDrags(const TolObject& Subtree) override;
  TolVisualObject* FindDropTarget(const TolPoint& Point, const TolDragObject& Data);
  void LayoutLayer(TolVisualObject* L, TolLayerAlign A, float& Left, float& Top, float& Right, float& Bottom);
  // Design time.
  void DesignMouseDown(TMouseButton Button, TShiftState Shift);
  void DesignMouseMove(TShiftState Shift);
  void DesignMouseUp(TMouseButton Button, TShiftState Shift);
  // Delete frees the selection, unless the selection deletes within itself; true when the key was
  // the design's.
  bool DesignKeyUp(uint16_t& Key, TShiftState Shift);
  // The gizmo and the hint lines, drawn into the frame.
  void RenderDesign();
  // The pick ray at a window point for the selection's projection; in the selection's space with Local.
  void DesignRay(const TolPoint& At, bool Local, TolVector& Pos, TolVector& Dir);
  // Where the ray at At meets the plane through Point with Normal; false when it runs parallel.
  bool DesignPlanePoint(const TolPoint& At, bool Screen, const TolVector& Point, const TolVector& Normal,
                        TolVector& Out);
  bool DesignDragging() const;
  void SelectForDesign(TolVisualObject* Obj);

  // In the order of the scene's fields.
  TOwned<TolCanvas> FCanvas;
  bool FUpdateDisabled = false;
  TRootList<TolObject> FRoots;
  // Every object the scene refers to may go first; a drag on the selection ends with it, and the window
  // lets the mouse go with the object that held it.
  TWeakNotify<TolVisualObject> FSelected{[this](TolVisualObject*) {
    FDesignMoving = false;
    FDesignHandles.fill(false);
  }};
  TPointerRouter<TolVisualObject> FPointer{*this, ScenePointerRules3D};
  TolPoint FCurrentPos{}, FMousePos{}, FLastPos{};
  int32_t FFormWidth = 0, FFormHeight = 0;
  bool FMoving = false;
  bool FResizing = false;
  bool FDesignTime = false;
  bool FTransparency = false;
  bool FAllowDrag = false;
  bool FDesignSnapToGrid = false;
  bool FDesignSnapToLines = true;
  bool FDesignSnapGridShow = true;
  float FDesignSnapGridSize = 0.25f;
  bool FAlignRoot = true;
  bool FRendering = false;
  TWeak<TolCamera> FCamera;
  // The design rig, owned; a form designer may still delete a part of it.
  TWeak<TolGrid> FDesignGrid;
  TWeak<TolCamera> FDesignCamera;
  TWeak<TolDummy> FDesignCameraZ;
  TWeak<TolDummy> FDesignCameraX;
  TolColor FFillColor = 0xFF303030;
  bool FLighting = true;
  TolColor FAmbientColor = 0xFF202020;
  TolQuality FQuality = olLowQuality;
  bool FRealTime = false;
  float FFpsTime = 0, FFrameCount = 0, FFps = 0, FDeltaTime = 0;
  // The 64-bit clock, in double: a single's milliseconds lose whole frames after hours of uptime.
  uint64_t FStartTime = 0;
  double FTime = 0;
  TOwned<TolPhysics> FPhysics;
  int32_t FRealTimeSleep = 0;
  bool FInvisibleAtRuntime = false;
  bool FLayoutBusy = false;
  bool FUsingDesignCamera = true;
  TCursor FSavedCursor = crDefault;
  TShiftState FKeyShift;
  bool FLayered = false;       // the form took per-pixel alpha when the window was made
  bool FShowPending = false;   // a frame drawn outside a paint waits for the window to show it
  std::vector<TRect> FCovers;
  IPaintTarget* FPaintTarget = nullptr;  // during a window paint only
  std::vector<uint32_t> FFillFrame;      // the fill colour, when there is no frame to show
  bool FDeviceAwaited = false;  // from AwaitDevice to DeviceOpened
  // The further selection; an entry reads nil once its object goes.
  std::vector<TWeak<TolVisualObject>> FDesignSelection;
  bool FDesignMoving = false;
  std::array<bool, DesignHandleCount3D> FDesignHandles{};
  TPoint FDesignPlacePoint{};
  TOwned<TPopupMenu> FDesignMenu;  // owned; made on the first design right click
  TOwned<TTimer> FStillFrame;      // made with the first frame that asks for one
};

// One frame of a scene's roots through Canvas, as the scene window draws it: the view of Camera (nil
// forgets the canvas's camera), the lights the visible roots set up, the fill colour, then each visible
// root and its subtree; EndScene runs in every case, a raise too. Roots is read afresh at every step, as a paint
// handler may change it (Roots gives them as they stand). False when the canvas could not draw the frame.
// Overlay, when given, draws last, before EndScene.
bool RenderFrame3D(TolCanvas* Canvas, const std::function<std::span<TolObject* const>()>& Roots,
                   TolVisualObject* Camera, bool Lighting, TolColor AmbientColor, TolColor FillColor,
                   const std::function<void()>& Overlay = {});
bool RenderFrame3D(TolCanvas* Canvas, const std::vector<TolObject*>& Roots, TolVisualObject* Camera, bool Lighting,
                   TolColor AmbientColor, TolColor FillColor, const std::function<void()>& Overlay = {});

// The object showing the drag-over state, shared by every scene (one drag runs at a time).
TolVisualObject* CurrentDragTarget3D();
