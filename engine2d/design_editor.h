// TpxDesignEditor: design-time editing of a 2D object tree with the mouse, for any host of the tree (the
// scene window, a 3D object layer). A press selects the object under the mouse; the selection shows a
// dashed frame with eight resize grips and a rotation grip; dragging moves, resizes or turns it;
// positions snap to a grid or to the edges and centres of the siblings, with guide lines; an Alt-drag
// re-parents the selection into the object under the mouse. The design menu inserts objects of every
// registered class, deletes, hides, reorders, copies, pastes and loads them and sets the snapping.
// Every change is told to the current TpxDesigner.
//
// The host keeps the mouse points current (MousePos as reported, SnappedMousePos after SnapToGrid,
// DownPos at the press) and calls Press, Move and Release from a delivery (host/delivery.h);
// the editor calls back through IpnDesignHost. A selection, target or snap sibling that is freed is
// forgotten (the editor's links read nil); a selection that goes ends a drag that runs on it, and a host
// whose free a handler began ends the step that ran the handler.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine2d/conversions.h"
#include "host/input.h"
#include "host/weak.h"

class IpnScene;
class TComponent;
class TFiler;
class TMenuItem;
class TpxCanvas;
class TpxObject;
class TpxVisualObject;

// The handles of the selection in the order a press tests them; pnDragMove has no grip.
enum TpxDesignDrag {
  pnGripRotate,
  pnGripTopLeft,
  pnGripTopRight,
  pnGripBottomLeft,
  pnGripBottomRight,
  pnGripTop,
  pnGripBottom,
  pnGripLeft,
  pnGripRight,
  pnDragMove
};
inline constexpr int GripCount = 9;

// What the editor asks of the host of the tree.
class IpnDesignHost {
 public:
  virtual IpnScene* DesignScene() = 0;
  // The object under a point in scene coordinates.
  virtual TpxVisualObject* DesignObjectAt(const TpxPoint& P) = 0;
  // A press into a host without a root makes one.
  virtual void DesignCreateRoot() = 0;
  virtual void DesignRealignRoot() = 0;
  virtual void DesignShowPopup() = 0;
  virtual void DesignSelectionChanged() = 0;
  // The pending place of an object inserted from the menu, in scene coordinates; false when none.
  virtual bool DesignPlacePoint(TpxPoint& P) = 0;
  virtual void DesignPlaceUsed() = 0;
  // The file the user picks to load an object from; empty when cancelled.
  virtual std::string DesignPickFile() = 0;

 protected:
  ~IpnDesignHost() = default;
};

class TpxDesignEditor {
 public:
  explicit TpxDesignEditor(IpnDesignHost& Host) : FHost(Host) {}

  // --- State (read by the host's painting and streaming).
  TWeakNotify<TpxVisualObject> Selected{[this](TpxVisualObject*) { EndGripDrag(); }};
  std::vector<TWeak<TpxVisualObject>> MultiSelection;
  TWeak<TpxVisualObject> PlaceObject;
  std::vector<TWeak<TpxVisualObject>> SnapObjects;
  TpxPoint MousePos{}, SnappedMousePos{}, DownPos{};
  std::array<bool, GripCount + 1> DragModes{};
  std::array<bool, GripCount> HotGrips{};
  bool SnapToGrid = false;
  bool SnapToLines = true;
  bool ShowSnapGrid = false;
  float GridSize = 1;

  float Snap(float V) const;
  bool Dragging() const;
  // The stored snap choices; a shown grid reads back as off where Designed says the host is not designed.
  void DefineSnapProperties(TFiler* Filer, std::function<bool()> Designed);

  // --- Mouse and keys, while designing.
  void Press(TMouseButton Button, TShiftState Shift);
  void Move(TShiftState Shift);
  // Ends every drag (also outside design time).
  void Release();
  // Frees the selection; false when there is none, and the key is not used.
  bool DeleteKey();

  // Selects Object when it is a visual object of this host's tree, with DesignSelect.
  void SetSelected(TpxObject* Object);
  // Subtree leaves the host (core/host_links.h): the selection, the further selection, the Alt-drag
  // target and the snap siblings let go of what stands in it, a drag on the selection ends, and the host
  // repaints where the frame showed. The designer is not told. False when none stood there.
  bool LetGoOf(const TpxObject& Subtree);
  // Whether a form designer should leave a press at P (scene coordinates) to the host.
  bool WantsMouse(const TpxPoint& P);

  // --- Snapping.
  // The local point P of the selection, moved onto the siblings' edges within 4.
  TpxPoint SnapPointToLines(TpxPoint P);
  // Lines the selection up with its siblings (within 2); with Apply it moves there.
  void CollectSnapObjects(bool Apply);
  void InvalidateSnapLines();

  // --- Painting: frame and grips, guide lines, the Alt-drag target; the canvas's matrix is left set.
  void Paint(TpxCanvas* Canvas);

  // --- The design menu.
  // Adds the entries under Root (which the caller owns and shows).
  void FillMenu(TMenuItem* Root);
  // Creates and inserts an object of a registered 2D class.
  void InsertObject(const std::string& ClassName);
  void DeleteSelected();
  void ToggleHide();
  void Copy();
  void Paste();
  void LoadFromFile();
  void BringToFront();
  void SendToBack();
  // Grid entries: 1 show grid, 2 snap to grid, 3 snap to lines, 4 no snapping.
  void SetGridOption(int Tag, bool Checked);

 private:
  TComponent* Owner();
  TComponent* HostComponent();
  // A handler the editor ran has begun to free the host (or its form): the step ends there.
  bool HostGoing();
  void RepaintAll();
  void TellSelected(TpxVisualObject* Object, const std::vector<TWeak<TpxVisualObject>>& Further);
  void TellModified();
  void ChangeSelection(TpxVisualObject* Obj);
  // Selects Obj (or nothing) and repaints where the old and the new selection show.
  void MoveSelection(TpxVisualObject* Obj);
  void EndGripDrag();
  // The snap siblings, without those that went.
  const std::vector<TWeak<TpxVisualObject>>& LiveSnapObjects();
  // What a paste or a load goes into: the selection, else the root; nil when the tree has none.
  TpxObject* LoadTarget();
  // O goes under Into, or is the host's root when Into is nil; the designer names it.
  void AdoptLoaded(TpxObject* O, TpxObject* Into);
  TpxRect GripRect(TpxVisualObject* O, int Grip) const;

  IpnDesignHost& FHost;
};
