// Controls of the window layer: TControl (bounds, alignment, visibility, cursor, hint), TWinControl (a
// native window with child controls, focus, capture, input and paint messages, drag and drop between
// controls, dropped files) and TCustomControl (a window control that paints itself).
//
// The native window is made on demand (HandleNeeded) once the control sits in a form, and goes with the
// control. Input reaches the control through the WM... handlers the native window calls; each runs the
// control's virtual handler and then its published event.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/input.h"
#include "host/scoped.h"
#include "host/types.h"
#include "host/widgetset.h"

class TWinControl;
class TCustomForm;

PICTAVO_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
PICTAVO_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int32_t, int32_t>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int32_t, int32_t>;
using TKeyEvent = TAnswerEvent<TRefuseKey, TObject*, uint16_t&, TShiftState>;
// Sender, the dragged control, X, Y, state, Accept.
using TDragOverEvent = TAnswerEvent<TRefuseDrop, TObject*, TObject*, int32_t, int32_t, TDragState, bool&>;
using TDragDropEvent = TEvent<TObject*, TObject*, int32_t, int32_t>;
// Sender, the control the drag ended over (nil when none accepted it), X, Y.
using TEndDragEvent = TEvent<TObject*, TObject*, int32_t, int32_t>;
using TDropFilesEvent = TEvent<TObject*, const std::vector<std::string>&>;
// Sender, shift state, wheel delta, the mouse point, and whether the turn was used.
using TMouseWheelEvent = TAnswerEvent<TRefuseWheel, TObject*, TShiftState, int32_t, TPoint, bool&>;

// What a drag from another program carries: the names of a file list, or text; neither for other data.
struct TExternalDragData {
  std::vector<std::string> Files;
  std::string Text;
};

class TControl : public TComponent {
  DECLARE_PUBLISHED(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* Value);
  // The form the control sits on, through its parents; nil when none.
  TCustomForm* ParentForm() const;

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  virtual int32_t ClientWidth() const { return FWidth; }
  virtual int32_t ClientHeight() const { return FHeight; }
  TRect ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Visible, and every parent up to a form is visible.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }

  virtual TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  virtual void Invalidate() {}

  // Starts a drag of this control between the program's controls: the drag follows the mouse until
  // the next release, which drops it on the control under the mouse that accepts it.
  void BeginDrag(bool Immediate);
  bool Dragging() const;
  // The drag's steps over this control and at its end, as the drag manager calls them.
  virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);
  virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);
  TEndDragEvent OnEndDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;

  // Streaming: a control's parent component is its parent control.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  friend class TWinControl;
  // The bounds changed (position or size); after the native window has them.
  virtual void BoundsChanged() {}
  // The control became shown or hidden inside its parent.
  virtual void ShowingChanged() {}
  virtual void VisibleChanged();
  virtual void CursorChanged() {}

  TWinControl* FParent = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
};

class TWinControl : public TControl {
  DECLARE_PUBLISHED(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls[static_cast<size_t>(Index)]; }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Lays out the aligned children over the client area.
  void Realign();

  // The native window; made when the control sits in a form (or is one).
  bool HandleAllocated() const { return FHandle != nullptr; }
  TNativeWindow* Handle();
  void HandleNeeded();
  // Destroys the native windows of this control and its children; they are made again when needed.
  void DestroyHandle();

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  TPoint ClientToScreen(TPoint P) const override;
  void Invalidate() override;
  void InvalidateRect(const TRect& R);
  void Update();
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  void SetFocus();
  bool Focused() const;
  // Mouse capture: all mouse input of the program goes to this control while set.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);
  bool AcceptFiles() const { return FAcceptFiles; }
  void SetAcceptFiles(bool Value);

  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

  // Window messages, called by the native window. Coordinates are client pixels. Each is a delivery
  // (host/delivery.h): a control whose free has begun gets none, and one freed by a handler stays whole
  // until the message has been handled.
  void WMPaint(IPaintTarget& Target, std::span<const TRect> Rects);
  void WMMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void WMMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void WMMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void WMMouseWheel(TShiftState Shift, int32_t Delta, int32_t X, int32_t Y);
  // The pointer left the window (not for a child window or a grab).
  void WMMouseLeave();
  // True when the key was used up (a menu shortcut, or a handler set it to 0 or raised): the native
  // window then types no character for it.
  bool WMKeyDown(uint16_t Key, TShiftState Shift);
  void WMKeyUp(uint16_t Key, TShiftState Shift);
  // One character of text input (a code point); control characters for Ctrl+letter (Ctrl+C is 3).
  void WMChar(char32_t Char);
  void WMSetFocus();
  void WMKillFocus();
  void WMCaptureLost();
  void WMDropFiles(const std::vector<std::string>& Files);
  // A drag from another program over a window that accepts files: each step at a client point, with
  // Accept telling whether a drop there would be taken; it ends with a leave or a drop.
  void WMExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept);
  void WMExternalDragLeave();
  void WMExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data);
  // A form's window was moved or sized by the user or the window system.
  void WMBoundsChanged(const TRect& R);
  // A form's close box.
  void WMClose();
  // The native window went from outside (another program destroyed it): the control lets go of it and
  // of its children's windows, freeing them before the call returns; a shown form then hears, from the
  // loop, a close it cannot refuse.
  void WMNativeWindowGone();
  // A form lost the activation (for a popup form: a press outside it).
  void WMDeactivate();
  // The hint to show for the client point P and the area it stays valid in; false shows none.
  virtual bool HintAt(TPoint P, std::string& Text, TRect& Area);

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TDropFilesEvent OnDropFiles;
  TMouseWheelEvent OnMouseWheel;

 protected:
  virtual TWindowParams CreateParams();
  // After the native window was made, before its children's; and before it is destroyed.
  virtual void CreateWnd() {}
  virtual void DestroyWnd() {}
  virtual void Paint(IPaintTarget& Target, std::span<const TRect> Rects) { (void)Target; (void)Rects; }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseLeave() {}
  // Fires OnMouseWheel; returns whether the turn was used.
  virtual bool DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos);
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  // Clearing Char keeps the character from being typed anywhere else.
  virtual void KeyPress(char32_t& Char) { (void)Char; }
  virtual void DoEnter() {}
  virtual void DoExit() {}
  virtual void DropFiles(const std::vector<std::string>& Files);
  // A file list is accepted and its drop goes to DropFiles; anything else is refused.
  virtual void ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept);
  virtual void ExternalDragLeave() {}
  virtual void ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data);
  // What the window messages of the same names do.
  virtual void BoundsChangedByWindow(const TRect& R);
  virtual void CloseRequested() {}
  // What WMNativeWindowGone does: ends a drag and the capture held in this control's windows, and frees
  // the windows (made again when needed).
  virtual void NativeWindowGone();
  virtual void Deactivated() {}
  // The mouse went elsewhere while this control held it (a modal dialog or a menu took it, or another
  // control): no release ends the press, so what the press began ends here.
  virtual void CaptureLost() {}
  void VisibleChanged() override;
  void CursorChanged() override;

  std::vector<TControl*> FControls;

 private:
  void CreateHandleTree();
  void DestroyHandleTree();
  // Runs Work as a delivery to this control and a dispatch (host/delivery.h); nothing once its free has
  // begun. An exception goes to the loop's handler. False when Work did not run to its end.
  bool Deliver(const std::function<void()>& Work);
  // The same for a message whose Work sets answers for the window system: when it did not run to its end,
  // each answer is Refusal's, as for an event whose handler raised (host/events.h).
  template <class Refusal, class... TAnswer>
  void DeliverAnswer(const std::function<void()>& Work, TAnswer&... Answers) {
    if (!Deliver(Work)) (Refusal{}(Answers), ...);
  }
  bool DragMouseMove(int32_t X, int32_t Y);
  bool DragMouseUp(int32_t X, int32_t Y);

  TOwned<TNativeWindow> FHandle;
  bool FTabStop = false;
  bool FAcceptFiles = false;
  bool FRealigning = false;
};

// A window control that paints itself.
class TCustomControl : public TWinControl {
  DECLARE_CLASS(TCustomControl, TWinControl)
 public:
  using TWinControl::TWinControl;
};

// The control with the mouse capture; nil when none.
TWinControl* GetCaptureControl();
// The control under a screen point among the shown controls of the shown forms; nil when none.
TControl* FindControlAtPos(TPoint ScreenPos);
// Ends a running drag without a drop (a window closing under it).
void CancelDrag();
