// The host of a 2D object tree as its objects see it: a scene window or a 3D object layer. Every object
// of a tree holds the same host (TpxObject::Scene) and reaches it through these interfaces only; IpnScene
// is all of them together. None is reference counted: a host is a component and outlives the objects it
// holds (it frees its roots before it goes).
//
// Coordinates are the host's own: client pixels of a scene window, buffer pixels of a layer. Queries are
// const and change nothing; a host answers them at any moment of its life, also while it is being freed.
#pragma once

#include <string>

#include "engine2d/conversions.h"
#include "host/component.h"

class TpxObject;
class TpxVisualObject;
class TpxCanvas;
class TpxResources;

// The root objects and the component the tree lives in.
class IpnSceneRoots {
 public:
  // Makes AObject a root, last in paint order, taking it from its parent first; the host owns it from
  // then on and sets the object's own scene reference (its subtree's are the tree's business). Nil
  // does nothing.
  virtual void AddObject(TpxObject* AObject) = 0;
  // Takes a root out of the list without freeing it, clears its scene reference and repaints where it
  // was; any other object is left alone.
  virtual void RemoveObject(TpxObject* AObject) = 0;
  // The first root, which a host sizes to its whole area; nil when there is none.
  virtual TpxObject* GetRoot() const = 0;
  // The component that owns the host (its form), which also owns the objects a designer inserts.
  virtual TComponent* GetOwner() const = 0;
  // The host itself as a component.
  virtual TComponent* GetComponent() const = 0;
  // The host's component notification; an object tells it that it goes.
  virtual void Notification(TComponent* AComponent, TOperation Operation) = 0;

 protected:
  ~IpnSceneRoots() = default;
};

// Repaints. An object asks for every repaint it needs; the host collects the requests as update
// rectangles and paints them later, each root whose update rectangle meets one, in one pass.
class IpnSceneRepaint {
 public:
  // Asks for a repaint of R. The host widens it to whole pixels, drops it when it lies outside its area
  // or while updates are disabled, and paints it later (requests merge; none paints at once).
  virtual void AddUpdateRect(const TpxRect& R) = 0;
  // Disables updates: requests are dropped, not deferred.
  virtual void BeginUpdate() = 0;
  // Enables updates and repaints the whole host.
  virtual void EndUpdate() = 0;
  // Enables updates; the old picture stays until the next request.
  virtual void EndUpdateNoDraw() = 0;
  virtual bool GetDisableUpdate() const = 0;
  // Sets the flag alone; nothing is repainted.
  virtual void SetDisableUpdate(bool Value) = 0;
  // The rectangles pending, while a paint runs too: an object paints a child only where one meets it.
  virtual int GetUpdateRectsCount() const = 0;
  // Index below GetUpdateRectsCount (not checked).
  virtual TpxRect GetUpdateRect(int Index) const = 0;
  // The canvas the tree is painted on, also for measuring text; it lives as long as the host.
  virtual TpxCanvas* GetCanvas() const = 0;
  // The host shows what lies behind it where the tree paints nothing.
  virtual bool GetTransparency() const = 0;

 protected:
  ~IpnSceneRepaint() = default;
};

// Drops a scene's repaint requests for the guard's lifetime, then puts the flag back as it was; nothing
// for a nil scene.
class TpxSceneUpdateGuard {
 public:
  explicit TpxSceneUpdateGuard(IpnSceneRepaint* Scene) : FScene(Scene) {
    if (!FScene) return;
    FWasDisabled = FScene->GetDisableUpdate();
    FScene->SetDisableUpdate(true);
  }
  ~TpxSceneUpdateGuard() {
    if (FScene) FScene->SetDisableUpdate(FWasDisabled);
  }
  TpxSceneUpdateGuard(const TpxSceneUpdateGuard&) = delete;
  TpxSceneUpdateGuard& operator=(const TpxSceneUpdateGuard&) = delete;

 private:
  IpnSceneRepaint* FScene;
  bool FWasDisabled = false;
};

// The mouse and the keyboard. The host keeps its links to the capture and the focus as weak links: an
// object that goes is forgotten (and one that held the capture gives the mouse back) without telling.
class IpnSceneInput {
 public:
  // The object that receives every mouse move, release and wheel turn, whatever lies under the mouse
  // (a press still goes to the object under it). Setting it takes the mouse for the host's window, nil
  // gives it back.
  virtual void SetCaptured(TpxVisualObject* Value) = 0;
  virtual TpxVisualObject* GetCaptured() const = 0;
  // The object keys go to. Nothing for the object that has it; else KillFocus on the old one, then
  // EnterFocus on Value (unless the old one's KillFocus freed it).
  virtual void SetFocused(TpxVisualObject* Value) = 0;
  virtual TpxVisualObject* GetFocused() const = 0;
  // Subtree leaves the host for another host or for none (core/tree_node.h): every link the host keeps
  // into it goes (core/host_links.h). False when the host had none there.
  virtual bool LetGoOf(TpxObject* Subtree) = 0;
  // The last mouse point, snapped to the design grid when snapping is on.
  virtual TpxPoint GetMousePos() const = 0;
  // A point of the host (its client pixels) in screen pixels, to place popups.
  virtual TPoint ClientToScreen(TPoint P) const = 0;
  // A press on a window frame or a size grip: the host moves or resizes what shows it (its form, or a
  // layer itself) with the mouse until the release. True when the host holds the mouse for it.
  virtual bool StartWindowDrag() = 0;
  virtual bool StartWindowResize() = 0;
  // Starts a drag that carries AObject at once; it ends with the next release.
  virtual void BeginAutoDrag(TpxObject* AObject) = 0;

 protected:
  ~IpnSceneInput() = default;
};

// Editing the tree inside a form designer. Outside design time the queries read nil and false and the
// commands change nothing that shows.
class IpnSceneDesign {
 public:
  // The host edits its tree: the mouse selects, moves and resizes objects instead of operating them.
  virtual bool GetDesignTime() const = 0;
  virtual TpxVisualObject* GetSelected() const = 0;
  // The object an Alt-drag would place the selection into; nil when none.
  virtual TpxVisualObject* GetDesignPlaceObject() const = 0;
  // Selects AObject (a visual object of this tree) and repaints; anything else leaves the selection.
  virtual void SetSelected(TpxObject* AObject) = 0;
  // Creates an object of a registered 2D class and inserts it into the selection (or as a root).
  virtual void InsertObject(const std::string& ClassName) = 0;
  // A double click on AObject while designing.
  virtual void DesignDblClick(TpxObject* AObject) = 0;

 protected:
  ~IpnSceneDesign() = default;
};

// The style the tree's controls take their looks from.
class IpnSceneStyle {
 public:
  // Nil: the default style.
  virtual TpxResources* GetStyle() const = 0;
  // The style changed: every control of the tree looks its template up again.
  virtual void UpdateResource() = 0;

 protected:
  ~IpnSceneStyle() = default;
};

// Everything a 2D object asks of its host.
class IpnScene : public IpnSceneRoots,
                 public IpnSceneRepaint,
                 public IpnSceneInput,
                 public IpnSceneDesign,
                 public IpnSceneStyle {
 public:
  virtual ~IpnScene() = default;
};

// Marks an object whose press lets the host resize what shows it.
class IpnSizeGrip {
 public:
  virtual ~IpnSizeGrip() = default;
};
