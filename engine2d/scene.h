// TpxCustomScene: the window control that hosts a tree of 2D objects on a form. It owns the canvas
// that draws into the window and the tree host (engine2d/tree_host.h) that keeps the root objects, the
// capture, hover and focus, the design editor and the style, and routes mouse, wheel and keys to the
// objects as every host of a 2D tree does. The scene adds what a window does: it collects the objects'
// repaint requests as update rectangles and paints them in one buffered pass, moves and resizes its form
// for a window frame or a size grip, carries drags between controls and from other programs, and
// presents a transparent scene's buffer on its form with per-pixel alpha. TpxScene publishes it for forms.
//
// Repaint scheme. AddUpdateRect widens a request to whole pixels and drops it unless it touches the
// client area. Normally it invalidates the window, whose paint hands the invalid rectangles to Draw; a
// scene with a flush handler, or a transparent scene on a form, queues the rectangles and posts one
// deferred paint (message 1147, merged in the event loop) that runs Draw. Draw paints every visible root
// object whose update rectangle meets a pending one, at most once, then copies the pending rectangles to
// the window (or calls the flush handler, or updates the layered form). More than 20 pending rectangles
// are merged into their union first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/design_editor.h"
#include "engine2d/input_types.h"
#include "engine2d/object.h"
#include "engine2d/tree_host.h"
#include "host/controls.h"
#include "host/menus.h"
#include "host/scoped.h"
#include "host/timer.h"

class TpxFrame;
class TpxResources;
class TpxVisualObject;

// The deferred paint message (WM_USER + 123).
constexpr uint32_t WM_PXSCENEPAINT = 1147;

class TpxCustomScene : public TCustomControl,
                       public TpxTreeHostScene,
                       private IpnDesignHost,
                       private IpnTreeHostSite {
  DECLARE_PUBLISHED(TpxCustomScene, TCustomControl)
 public:
  explicit TpxCustomScene(TComponent* AOwner);
  void BeforeDestruction() override;
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

  // IpnScene (what every host answers alike comes from TpxTreeHostScene).
  void AddObject(TpxObject* AObject) override;
  void RemoveObject(TpxObject* AObject) override;
  void EndUpdate() override;
  bool StartWindowDrag() override;
  bool StartWindowResize() override;
  void AddUpdateRect(const TpxRect& R) override;
  void InsertObject(const std::string& ClassName) override;
  bool GetDesignTime() const override { return FDesignTime; }
  // Design mode for a scene that an editor of its own designs (a form designer's scenes take it from
  // their form).
  void SetDesignTime(bool Value) { FDesignTime = Value; }
  TpxCanvas* GetCanvas() const override { return FCanvas.get(); }
  // The host's owner is the component's: the one answer serves both.
  TComponent* GetOwner() const override { return Owner(); }
  TComponent* GetComponent() const override { return const_cast<TpxCustomScene*>(this); }
  bool GetTransparency() const override { return FTransparency; }
  // Only the component notification: every link the scene keeps reads nil once its object goes.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TCustomControl::Notification(AComponent, Operation);
  }
  // The window's own mapping answers for the host too.
  TPoint ClientToScreen(TPoint P) const override { return TWinControl::ClientToScreen(P); }
  void BeginAutoDrag(TpxObject* AObject) override;
  void SetSelected(TpxObject* AObject) override;

  // Root objects, in paint order; the scene owns them.
  int RootCount() const { return FTree.RootCount(); }
  TpxObject* Root(int Index) const { return FTree.Root(Index); }
  void RealignRoot();
  void SelectObject(TpxObject* AObject);
  void DeleteChildren() { FTree.DeleteRoots(); }
  virtual void Draw();
  // Presents the buffer on a layered form.
  void UpdateLayered();
  // Paints what the parent and the sibling controls below the scene show into the canvas's buffer,
  // clipped to the pending rectangles.
  void PaintParentBackground();
  // Design-time grid snapping of a coordinate (the coordinate itself unless snapping to the grid).
  float SnapToGrid(float Value) const { return FTree.Design.Snap(Value); }
  // Builds the design menu afresh and shows it at the cursor.
  void ShowDesignPopup();
  // The form designer's question: does the scene take a press at the client point itself?
  bool DesignHitTest(TPoint P);
  // The design-time editing state: selection, further selection, drags, snapping.
  TpxDesignEditor& DesignEditor() { return FTree.Design; }
  TPopupMenu* DesignPopup() const { return FTree.DesignPopup(); }

  // Published.
  bool AlignRoot() const { return FAlignRoot; }
  void SetAlignRoot(bool Value) { FAlignRoot = Value; }
  bool AllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(bool Value) { FAllowDrag = Value; }
  float DesignSnapGridSize() const { return FTree.Design.GridSize; }
  void SetDesignSnapGridSize(float Value);
  TpxBrush* Fill() const { return FFill.get(); }
  void SetFill(TpxBrush* Value) { FFill->Assign(Value); }
  bool Transparency() const { return FTransparency; }
  void SetTransparency(bool Value);
  TpxTextRendering TextRendering() const { return FTextRendering; }
  void SetTextRendering(TpxTextRendering Value);
  TpxResources* Style() const { return FTree.Style(); }
  void SetStyle(TpxResources* Value) { FTree.SetStyle(Value); }
  bool DesignSnapToGrid() const { return FTree.Design.SnapToGrid; }
  bool DesignSnapToLines() const { return FTree.Design.SnapToLines; }
  bool DesignSnapGridShow() const { return FTree.Design.ShowSnapGrid; }

  // When assigned, the host presents the finished buffer itself.
  TNotifyEvent OnFlush;
  TNotifyEvent OnDesignSelect;

  // The frame that shows this scene's root elsewhere, and the form made for a frame (owned).
  TpxFrame* Frame() const { return FFrame; }

  bool ResizingWindow() const { return FResizingWindow; }
  TpxVisualObject* Hovered() const { return FTree.Hovered(); }
  // Drags between window controls reach the 2D drop target under the point.
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int32_t X, int32_t Y) override;
  // The scene's hint at a client point: the hint of the object under it.
  bool HintAt(TPoint P, std::string& Text, TRect& Area) override;
  // The object carried by the last automatic drag; nil when none runs.
  TpxObject* AutoDragObject() const;

 protected:
  void CreateWnd() override;
  void BoundsChanged() override;
  void ShowingChanged() override;
  void Paint(IPaintTarget& Target, std::span<const TRect> Rects) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseLeave() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void CaptureLost() override;
  bool DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Char) override;
  // Drags from other programs reach the 2D drop target under their point, as drags between controls do.
  void ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) override;
  void ExternalDragLeave() override;
  void ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) override;

 private:
  friend class TpxFrame;
  void FillChanged();
  void DeferredPaint();
  bool OnLayeredForm() const;
  bool IsRunning() const;
  TpxDragObject MakeDragObject(TObject* Source) const;
  // One step of a drag over the scene: the drop target under P takes over and says whether it accepts.
  void DragOverTarget(const TpxDragObject& D, const TpxPoint& P, bool& Accept);
  // Paints of other window controls into the buffer, each at its origin in buffer pixels and kept inside
  // its own place (Bounds, within its parents'), where updates are pending.
  void PaintControlInto(TWinControl* Control, int32_t OriginX, int32_t OriginY, const TRect& Bounds, bool KeepAlpha);
  void PaintControlsInto(TWinControl* Parent, int32_t OriginX, int32_t OriginY, const TRect& Clip, bool KeepAlpha,
                         TControl* StopAt);
  // IpnDesignHost.
  IpnScene* DesignScene() override { return this; }
  TpxVisualObject* DesignObjectAt(const TpxPoint& P) override { return FTree.ObjectAt(P); }
  void DesignCreateRoot() override;
  void DesignRealignRoot() override { RealignRoot(); }
  void DesignShowPopup() override { ShowDesignPopup(); }
  void DesignSelectionChanged() override { OnDesignSelect(this); }
  bool DesignPlacePoint(TpxPoint& P) override;
  void DesignPlaceUsed() override { FPopupPos = TPoint{-1, -1}; }
  std::string DesignPickFile() override { return FTree.PickFile(); }
  // IpnTreeHostSite: the window takes the mouse while an object holds it, unless a flush handler
  // presents the scene.
  void TreeHoldMouse(bool Hold) override;
  void TreeRepaintAll() override { Invalidate(); }
  // The drop target the drag over any scene shows, and the object this scene's automatic drag carries.
  bool TreeLetGoOfDrags(const TpxObject& Subtree) override;

  TShiftState FLastShift;
  TpxTreeHost FTree{*this, *this, *this, SceneTreeRules};
  TPoint FPopupPos{-1, -1};
  TPoint FWindowSize;
  bool FMovingWindow = false;
  bool FResizingWindow = false;
  bool FDesignTime = false;
  // The tree goes after these, as its objects may still reach the scene's canvas.
  TOwned<TpxCanvas> FCanvas;
  TOwned<TpxBrush> FFill;
  bool FTransparency = false;
  bool FLayered = false;  // the form took per-pixel alpha when the window was made
  bool FAllowDrag = false;
  bool FAlignRoot = true;
  TWeak<TpxFrame> FFrame;
  TWeak<TComponent> FFrameForm;
  bool FDrawing = false;
  TpxTextRendering FTextRendering = pnAntiAlias;
  TCursor FDefaultCursor = crDefault;
  // The hidden control that carries an automatic drag, and the object it carries.
  TWeak<TWinControl> FAutoDragControl;
  TWeak<TpxObject> FAutoDragObject;
  IPaintTarget* FPaintTarget = nullptr;  // during a window paint only
};

class TpxScene : public TpxCustomScene {
  DECLARE_PUBLISHED(TpxScene, TpxCustomScene)
 public:
  using TpxCustomScene::TpxCustomScene;
};

// The 2D drop target shared by every scene: the object a drag is over; nil when none.
TpxVisualObject* CurrentDropTarget();

