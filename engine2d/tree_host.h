// TpxTreeHost: what every host of a 2D object tree does alike, the scene window and the 3D object layer.
// A host owns one and answers its objects (IpnScene) through it:
// - the root objects, owned, in paint order; the topmost object under a point;
// - pointer routing (core/pointer_routing.h) in host coordinates, with its weak links to the captured,
//   hovered and focused objects; a press on a size grip or on empty space moves what shows the tree
//   instead; while designing, the design editor takes the mouse;
// - letting go of every link into a subtree that leaves the host (core/host_links.h);
// - key routing (core/key_routing.h) with the design editor's Delete;
// - the design editor with its menu, its snap choices and its reading of a stream;
// - the style link, the pending update rectangles, painting the roots over them, and the hint.
// What differs between the hosts is in TpxTreeHostRules; what only the host can do (take the mouse for
// its window, repaint all of itself) it answers through IpnTreeHostSite.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/host_links.h"
#include "core/key_routing.h"
#include "core/pointer_routing.h"
#include "core/tree_lists.h"
#include "engine2d/design_editor.h"
#include "engine2d/scene_intf.h"
#include "host/controls.h"
#include "host/input.h"
#include "host/scoped.h"
#include "host/types.h"
#include "host/weak.h"

class TpxBrush;
class TpxObjectList;
class TPopupMenu;
class TTimer;

// The ways the hosts of a 2D tree differ.
struct TpxTreeHostRules {
  // Tab, and which objects it passes over.
  TKeyRules<TpxVisualObject> Keys;
  // A mouse move tells the object the step from the last point, in its own units; else a step of 0, 0.
  bool MoveReportsStep;
  // A size grip under the mouse shows the diagonal size cursor.
  bool GripShowsSizeCursor;
  // Whether the mouse leaving the host ends the hover while an object holds the capture.
  TPointerRules Pointer;
  // The file types the design menu loads objects from.
  const char* DesignFileFilter;
  // How many pixels on each side of a changed rectangle show the change too (a layer's buffer is drawn
  // as a filtered texture).
  int32_t ChangeReach;
};

extern const TpxTreeHostRules SceneTreeRules;
extern const TpxTreeHostRules ObjectLayerTreeRules;

// What only the host can do.
class IpnTreeHostSite {
 public:
  // Holds the mouse for the host while an object has the capture; false gives it back.
  virtual void TreeHoldMouse(bool Hold) = 0;
  // A root left: the host repaints all of itself.
  virtual void TreeRepaintAll() = 0;
  // The drags' links into Subtree, which leaves the host, go (core/host_links.h); false when none did.
  virtual bool TreeLetGoOfDrags(const TpxObject& Subtree) = 0;

 protected:
  ~IpnTreeHostSite() = default;
};

class TpxTreeHost : private IKeyHost<TpxObject, TpxVisualObject>,
                    private IPointerHost<TpxVisualObject>,
                    private IHostLinks<TpxObject> {
 public:
  // Scene is the host as its objects see it, Site its own part, DesignHost what the design editor asks.
  TpxTreeHost(IpnScene& Scene, IpnTreeHostSite& Site, IpnDesignHost& DesignHost, const TpxTreeHostRules& Rules);
  ~TpxTreeHost();
  TpxTreeHost(const TpxTreeHost&) = delete;
  TpxTreeHost& operator=(const TpxTreeHost&) = delete;

  // --- Root objects (IpnScene's AddObject, RemoveObject and GetRoot).
  int RootCount() const;
  TpxObject* Root(int Index) const;
  TpxObject* First() const { return RootCount() > 0 ? Root(0) : nullptr; }
  void AddRoot(TpxObject* AObject);
  void RemoveRoot(TpxObject* AObject);
  // Frees every root, first to last, each without parent and scene first.
  void DeleteRoots();
  // The roots a stream stores, for the host's GetChildren.
  void StoredRoots(const std::function<void(TComponent*)>& Proc) const;
  // The topmost object under P: roots from last to first, up to the first that is not visual; a hidden
  // root only while designing.
  TpxVisualObject* ObjectAt(const TpxPoint& P) const;

  // --- Capture, hover and focus.
  TpxVisualObject* Captured() const { return FPointer.Captured(); }
  void SetCaptured(TpxVisualObject* Value);
  TpxVisualObject* Hovered() const { return FPointer.Hovered(); }
  TpxVisualObject* Focused() const { return FPointer.Focused(); }
  void SetFocused(TpxVisualObject* Value);
  // Subtree leaves the host: every link into it goes (core/host_links.h).
  bool LetGoOf(TpxObject* Subtree) { return LetGoOfLinks<TpxObject>(*this, *Subtree); }
  // The host goes: the captured object loses the capture, the focused one the focus, nothing stays
  // hovered, the design menu goes.
  void LetGo();

  // --- Mouse, in host coordinates.
  // Sets the mouse point as reported and snapped.
  void SetMousePos(float X, float Y);
  TpxPoint MousePos() const { return Design.SnappedMousePos; }
  // A press at the last mouse point (SetMousePos first): designing, the design editor's; else to the
  // object under it; empty space moves what shows the tree when AllowDrag.
  void Press(TMouseButton Button, TShiftState Shift, bool AllowDrag);
  // A move to (X, Y). Designing, the design editor's. Else to the captured object, or to the object under
  // the mouse with leave and enter as it changes. Returns whether the host shows Cursor afterwards, the
  // cursor of the object under the mouse or Default; false with the capture held, while designing and
  // when the host went.
  bool Move(TShiftState Shift, float X, float Y, TCursor Default, TCursor& Cursor);
  // The release: ends every design drag, then outside design time tells the captured object, else the
  // object under the last mouse point. False when the host went meanwhile.
  bool Release(TMouseButton Button, TShiftState Shift);
  // The host lost the mouse with no release: every design drag ends, and outside design time the press
  // of the captured object ends as a lost one (core/pointer_routing.h).
  void LoseMouse();
  // The mouse left the host.
  void Leave();
  void Wheel(TShiftState Shift, int32_t Delta, bool& Handled);
  // The object whose hint shows at P: the one under it, when its ShowHint is on; else nil.
  TpxVisualObject* HintObject(const TpxPoint& P) const;

  // --- Keys (core/key_routing.h).
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift);
  void WindowKeyDown(uint16_t& Key, TShiftState Shift);
  void WindowKeyUp(uint16_t& Key, TShiftState Shift);
  void WindowTyped(char32_t& Char, TShiftState Shift);

  // --- Repaints.
  bool DisableUpdate = false;
  // Pending, in host coordinates, widened to whole pixels.
  std::vector<TpxRect> UpdateRects;
  // R widened to whole pixels, when updates are enabled and it meets Area (touching counts).
  bool Widened(const TpxRect& R, const TpxRect& Area, TpxRect& W) const;
  // The whole pixels a widened rectangle W shows its change on: its part within Area, and the rules'
  // reach around it.
  TRect ShownRect(const TpxRect& W, const TpxRect& Area) const;
  // Paints every visible root that meets a pending rectangle, then, designing, the design adornments.
  // Pending rectangles that cover the canvas stand for the whole repaint a load asked for. Where text
  // stood in (GpTextStandIns: a size or zoom no earlier paint showed), the host paints the rectangles
  // again once it rests, SettleDelayMs after the last paint that drew such text: far more than a frame of
  // an animation or a step of a drag, so that text still moving stands in meanwhile.
  void PaintTree(TpxCanvas* Canvas);
  static constexpr uint32_t SettleDelayMs = 100;

  // --- Style.
  TpxResources* Style() const { return FStyle; }
  // Relinks the host to Value and lets the tree look its templates up again (not while the host goes).
  void SetStyle(TpxResources* Value);
  // The tree looks its templates up again.
  void UpdateStyle();

  // --- Design time.
  TpxDesignEditor Design;
  TPopupMenu* DesignPopup() const { return FDesignPopup.get(); }
  // The design menu, built afresh (the one before goes); the host shows it.
  TPopupMenu* NewDesignPopup();
  std::string PickFile() const;
  void DesignDblClick(TpxObject* AObject) { FDesignDblClickObject = AObject; }
  // After a stream is read: a stored snap to lines wins over snapping to the grid, and the whole host
  // repaints once the loop runs (a one-shot timer the host owns), unless a paint of all of it comes first.
  void Loaded();

 private:
  // IKeyHost.
  TpxVisualObject* KeyFocused() const override { return Focused(); }
  TpxObject* KeyTabRoot() const override { return First(); }
  bool KeyDeleteSelection(uint16_t& Key, TShiftState Shift) override;
  bool Designing() const { return FScene.GetDesignTime(); }
  bool HostDestroying() const;
  // IPointerHost.
  TpxVisualObject* PointerTarget() override { return ObjectAt(Design.SnappedMousePos); }
  void PointerDown(TpxVisualObject& O, TMouseButton Button, TShiftState Shift) override;
  void PointerMove(TpxVisualObject& O, TShiftState Shift) override;
  void PointerUp(TpxVisualObject& O, TMouseButton Button, TShiftState Shift) override;
  void PointerHold(bool Hold) override { FSite.TreeHoldMouse(Hold); }
  // IHostLinks.
  bool LetGoOfPointer(const TpxObject& Subtree) override { return FPointer.LetGoOf(Subtree); }
  bool LetGoOfDesign(const TpxObject& Subtree) override;
  bool LetGoOfDrags(const TpxObject& Subtree) override { return FSite.TreeLetGoOfDrags(Subtree); }
  void StyleFreed();
  // The pending rectangles are painted again SettleDelayMs from now.
  void SettleLater();
  // A one-shot timer the host owns, named by Slot until it fires, repaints Area Ms from now.
  void RepaintLater(TWeak<TTimer>& Slot, uint32_t Ms, std::function<TpxRect()> Area);

  IpnScene& FScene;
  IpnTreeHostSite& FSite;
  const TpxTreeHostRules& FRules;
  TRootList<TpxObject> FRoots;
  TPointerRouter<TpxVisualObject> FPointer;
  // The snapped mouse point before the move being routed.
  TpxPoint FPreviousPos{};
  TWeak<TpxObject> FDesignDblClickObject;
  // A style that goes leaves the tree on the default style.
  TWeakNotify<TpxResources> FStyle{[this](TpxResources*) { StyleFreed(); }};
  TOwned<TPopupMenu> FDesignPopup;
  TWeak<TTimer> FLoadTimer;
  TWeak<TTimer> FSettleTimer;
  TpxRect FSettleArea{};
};

// The answers to its objects (IpnScene) that every host of a 2D tree gives alike, each read from or
// handed to its tree host. A host derives from it, passing its own tree host (a member, which the
// base only names), and answers the rest: its roots, repaint requests, canvas, owner, design mode,
// transparency, window drags and screen points.
class TpxTreeHostScene : public IpnScene {
 public:
  void BeginUpdate() override { FHostTree.DisableUpdate = true; }
  void EndUpdateNoDraw() override { FHostTree.DisableUpdate = false; }
  bool GetDisableUpdate() const override { return FHostTree.DisableUpdate; }
  void SetDisableUpdate(bool Value) override { FHostTree.DisableUpdate = Value; }
  int GetUpdateRectsCount() const override { return static_cast<int>(FHostTree.UpdateRects.size()); }
  TpxRect GetUpdateRect(int Index) const override { return FHostTree.UpdateRects[static_cast<size_t>(Index)]; }
  TpxObject* GetRoot() const override { return FHostTree.First(); }
  TpxResources* GetStyle() const override { return FHostTree.Style(); }
  void UpdateResource() override { FHostTree.UpdateStyle(); }
  TpxVisualObject* GetSelected() const override { return FHostTree.Design.Selected; }
  TpxVisualObject* GetDesignPlaceObject() const override { return FHostTree.Design.PlaceObject; }
  void DesignDblClick(TpxObject* AObject) override { FHostTree.DesignDblClick(AObject); }
  // An object with the capture has the host hold the mouse (IpnTreeHostSite::TreeHoldMouse).
  void SetCaptured(TpxVisualObject* Value) override { FHostTree.SetCaptured(Value); }
  TpxVisualObject* GetCaptured() const override { return FHostTree.Captured(); }
  void SetFocused(TpxVisualObject* Value) override { FHostTree.SetFocused(Value); }
  TpxVisualObject* GetFocused() const override { return FHostTree.Focused(); }
  bool LetGoOf(TpxObject* Subtree) override { return FHostTree.LetGoOf(Subtree); }
  TpxPoint GetMousePos() const override { return FHostTree.MousePos(); }

 protected:
  explicit TpxTreeHostScene(TpxTreeHost& Tree) : FHostTree(Tree) {}

 private:
  TpxTreeHost& FHostTree;
};

// What every host of a 2D tree does to paint its pending rectangles: more than 20 merge into their
// union (clipping to many small rectangles costs more than it saves).
void MergeUpdateRects(std::vector<TpxRect>& Rects);
// A fill of style none or a solid colour without alpha clears the rectangles instead of painting.
bool FillClears(const TpxBrush* Fill);
