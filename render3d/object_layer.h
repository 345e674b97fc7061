// Object layers: buffer layers that host a tree of 2D objects inside the 3D scene. For its 2D objects
// the layer is their scene (IpnScene): they ask it for repaints, the mouse capture and the focus as in a
// 2D scene window, and the layer answers through the same tree host (engine2d/tree_host.h) under the
// object layer's rules. The layer paints the 2D tree into a 2D canvas of its buffer's size where something
// changed, copies that canvas into its buffer bitmap in the frame after a change, and routes the mouse
// (in buffer pixels), the wheel and the keys (after a press gave it the 3D focus) to its 2D objects.
// Inside a form designer the mouse edits the 2D tree instead, as in a 2D scene being designed: the 3D
// scene hands presses on the selected layer to it.
//
// TolObjectLayer stands in the scene like any 3D object (camera projection); TolGUIObjectLayer lies in
// the window's pixel plane, laid out by LayerAlign. TolPNLayer and TolScreenPNLayer are their names
// in older streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/scene_intf.h"
#include "engine2d/tree_host.h"
#include "host/menus.h"
#include "host/scoped.h"
#include "render3d/layers.h"

class TpxObjectList;
class TTimer;

class TolCustomObjectLayer : public TolBufferLayer,
                             public TpxTreeHostScene,
                             private IpnDesignHost,
                             private IpnTreeHostSite {
  DECLARE_PUBLISHED(TolCustomObjectLayer, TolBufferLayer)
 public:
  // 8 x 1 x 8 (a 480 x 480 buffer), focusable, capturing the mouse on a press; a fill of style none.
  explicit TolCustomObjectLayer(TComponent* AOwner);
  // Lets go of the 2D capture and focus and frees the hosted tree while the layer is whole.
  void BeforeDestruction() override;
  // Repaints the whole buffer once the stream is read (from a one-shot timer).
  void Loaded() override;
  // The 3D children, then the stored root objects.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // "DesignSnapGridShow" (read as off outside a form designer), "DesignSnapToGrid", "DesignSnapToLines",
  // always written.
  void DefineProperties(TFiler* Filer) override;
  // Only the component notification: every 2D object the layer refers to is a link that reads nil once
  // the object goes, and one that held the capture gives it back.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TolBufferLayer::Notification(AComponent, Operation);
  }

  void SetVisible(bool Value) override;
  // Sizes the 2D canvas and the root with the buffer.
  void BeforePaint() override;
  // Paints what changed, takes it into the buffer bitmap, then draws the quad.
  void Render() override;
  // Tab moves the 2D focus; other keys go to the focused 2D object. At design time Delete frees the 2D
  // selection, when there is one, and is used up (Key 0).
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  // To the captured 2D object, else up the parents of the object under the mouse until one uses it.
  void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) override;
  // The pointer left the layer: the hovered 2D object is left too, unless it holds a capture that the
  // scene's capture of the layer still stands for.
  void MouseLeave() override;
  // The hint of the 2D object under the pointer, over that object's window area.
  bool GetHintInfo(TolHintInfo& HintInfo) override;
  // Drags reach the 2D drop target under the point.
  void DragOver(const TolDragObject& Data, const TolPoint& Point, bool& Accept) override;
  void DragDrop(const TolDragObject& Data, const TolPoint& Point) override;

  void LayerMouseMove(TShiftState Shift, float X, float Y) override;
  void LayerMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void LayerMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  // Paints the pending update rectangles of the 2D tree into the 2D canvas and empties them.
  virtual void PaintBuffer();

  // --- IpnScene (what every host answers alike comes from TpxTreeHostScene): its forms of AddObject and
  // RemoveObject stand beside the 3D object's own; its owner is the component's, one answer for both.

  using TolBufferLayer::AddObject;
  using TolBufferLayer::RemoveObject;
  void AddObject(TpxObject* AObject) override;
  void RemoveObject(TpxObject* AObject) override;
  void EndUpdate() override;
  bool StartWindowDrag() override;
  bool StartWindowResize() override;
  void AddUpdateRect(const TpxRect& R) override;
  void InsertObject(const std::string& ClassName) override;
  bool GetDesignTime() const override { return FDesignTime; }
  TpxCanvas* GetCanvas() const override { return FCanvas2D.get(); }
  TComponent* GetOwner() const override { return Owner(); }
  TComponent* GetComponent() const override { return const_cast<TolCustomObjectLayer*>(this); }
  bool GetTransparency() const override { return false; }
  // Buffer pixels to screen pixels, for screen-projection layers.
  TPoint ClientToScreen(TPoint P) const override;
  void BeginAutoDrag(TpxObject* AObject) override;
  void SetSelected(TpxObject* AObject) override;

  // --- Hosted tree and state.

  int RootCount() const { return FTree.RootCount(); }
  TpxObject* Root(int Index) const { return FTree.Root(Index); }
  // Sizes the first root to the buffer and lays it out.
  void RealignRoot();
  TpxVisualObject* Hovered() const { return FTree.Hovered(); }
  bool WindowDragging() const { return FWindowDragging; }
  bool WindowResizing() const { return FWindowResizing; }
  bool DesignSnapToGrid() const { return FTree.Design.SnapToGrid; }
  bool DesignSnapToLines() const { return FTree.Design.SnapToLines; }
  bool DesignSnapGridShow() const { return FTree.Design.ShowSnapGrid; }
  // Design time: the editing state of the 2D tree, and its menu, built afresh at each right click.
  TpxDesignEditor& DesignEditor() { return FTree.Design; }
  void ShowDesignPopup();
  TPopupMenu* DesignPopup() const { return FTree.DesignPopup(); }

  // --- Published.

  TpxBrush* Fill() const { return FFill.get(); }
  void SetFill(TpxBrush* Value) { FFill->Assign(Value); }
  TpxResources* Style() const { return FTree.Style(); }
  void SetStyle(TpxResources* Value) { FTree.SetStyle(Value); }
  TpxTextRendering TextRendering() const { return FTextRendering; }
  void SetTextRendering(TpxTextRendering Value);
  bool AllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(bool Value) { FAllowDrag = Value; }

 protected:
  // The 2D canvas, sized and painted where it changed; the buffer bitmap takes it at the next frame.
  const uint32_t* ShownPixels() override;

 private:
  // The 2D canvas at the buffer's size, laid out and marked for a whole paint when that changed.
  void SizeCanvas2D();
  void FillChanged();
  void DeleteRootObjects() { FTree.DeleteRoots(); }
  TpxRect BufferRect() const;
  // Buffer pixels of a point given in the layer's local coordinates (drags); false off the layer.
  bool LocalToBuffer(const TolPoint& Point, TpxPoint& P);
  TpxDragObject MakeDragObject(const TolDragObject& Data) const;
  // A step of DX, DY buffer pixels as a vector in the layer's own coordinates, in its plane.
  TolVector BufferVector(float DX, float DY) const;
  // An absolute vector in the coordinates of the layer's parent (absolute without a visual parent).
  TolVector ParentVector(const TolVector& V);
  // A resize step of a layer standing in the scene: Width and Depth, in its own plane.
  void ResizeInPlane(float X, float Y);
  float SnapToGrid(float V) const { return FTree.Design.Snap(V); }
  // IpnDesignHost.
  IpnScene* DesignScene() override { return this; }
  TpxVisualObject* DesignObjectAt(const TpxPoint& P) override { return FTree.ObjectAt(P); }
  void DesignCreateRoot() override;
  void DesignRealignRoot() override { RealignRoot(); }
  void DesignShowPopup() override { ShowDesignPopup(); }
  void DesignSelectionChanged() override {}
  bool DesignPlacePoint(TpxPoint& P) override;
  void DesignPlaceUsed() override { FDesignPlacePos = TpxPoint{-1, -1}; }
  std::string DesignPickFile() override { return FTree.PickFile(); }
  // IpnTreeHostSite: a 2D object with the capture gives the layer the 3D mouse capture.
  void TreeHoldMouse(bool Hold) override;
  void TreeRepaintAll() override { Repaint(); }
  // The 2D drop target the drag over any layer shows.
  bool TreeLetGoOfDrags(const TpxObject& Subtree) override;

  TOwned<TpxCanvas> FCanvas2D;
  // The hosted tree: roots, capture, hover and focus, the mouse points, the design editor, the style.
  TpxTreeHost FTree{*this, *this, *this, ObjectLayerTreeRules};
  TpxPoint FDesignPlacePos{-1, -1};
  bool FWindowDragging = false;
  bool FWindowResizing = false;
  TpxPoint FResizeSize{};
  TpxPoint FResizeTopLeft{};
  bool FDesignTime = false;
  TOwned<TpxBrush> FFill;
  bool FAllowDrag = false;
  bool FPainting = false;
  TpxTextRendering FTextRendering = pnAntiAlias;
  TCursor FSavedCursor = crDefault;
  // The 2D canvas holds pixels the buffer bitmap has not taken yet: those inside FStaleRect.
  bool FBufferStale = false;
  TRect FStaleRect;
};

class TolObjectLayer : public TolCustomObjectLayer {
  DECLARE_PUBLISHED(TolObjectLayer, TolCustomObjectLayer)
 public:
  using TolCustomObjectLayer::TolCustomObjectLayer;
};

class TolGUIObjectLayer : public TolCustomObjectLayer {
  DECLARE_PUBLISHED(TolGUIObjectLayer, TolCustomObjectLayer)
 public:
  // Screen projection, 256 x 256, not writing depth.
  explicit TolGUIObjectLayer(TComponent* AOwner);
};

class TolPNLayer : public TolCustomObjectLayer {
  DECLARE_CLASS(TolPNLayer, TolCustomObjectLayer)
 public:
  using TolCustomObjectLayer::TolCustomObjectLayer;
};

class TolScreenPNLayer : public TolGUIObjectLayer {
  DECLARE_CLASS(TolScreenPNLayer, TolGUIObjectLayer)
 public:
  using TolGUIObjectLayer::TolGUIObjectLayer;
};

// The module ol_pnlayer: the object layers under "Shapes" and "GUI", the old names for streaming.
extern const TModuleInfo PnLayer3DModule;
