// The widget set without a display, for tests: windows live in memory with a pixel surface that paints
// land in, input is given by calling the controls' WM... handlers, dialogs take only scripted answers
// (one without an answer raises instead of blocking), and the clipboard and shown menus are kept.
//
// A window holds itself and its control while it sends a message it reads itself after (its paint, a
// change of focus), as the delivery rule has it (host/widgetset.h). What stays beside the rule: a paint
// posted for later is keyed by its window and taken back when the window goes, since it runs after every
// delivery that could hold the window has returned.
#pragma once

#include <string>
#include <vector>

#include "host/widgetset.h"

class THeadlessWidgetSet;

class THeadlessWindow : public TNativeWindow {
 public:
  THeadlessWindow(THeadlessWidgetSet& Set, TWinControl* Control, THeadlessWindow* Parent, const TWindowParams& Params);
  // Leaves the widget set's windows and its focus, and takes its posted paint back.
  void BeforeDestruction() override;

  void SetBounds(const TRect& R) override;
  void SetVisible(bool Value) override { Visible = Value; }
  void SetCaption(const std::string& Value) override { Caption = Value; }
  void SetMinSize(int32_t W, int32_t H) override { MinSize = TPoint{W, H}; }
  void SetModal(bool Value) override { Modal = Value; }
  void SetMenu(TMenu* Value) override { Menu = Value; }
  void Invalidate(const TRect* R) override;
  void Update() override;
  void SetCursor(TCursor Value) override { Cursor = Value; }
  void SetCapture(bool Value) override { Captured = Value; }
  void SetFocus() override;
  bool Focused() const override;
  TPoint ClientToScreen(TPoint P) const override;
  void SetAcceptFiles(bool Value) override { AcceptFiles = Value; }
  bool SetLayered() override;
  void UpdateLayered(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Bits) override;

  // The client area's pixels as the last paints left them (B, G, R, A premultiplied, top row first).
  uint32_t Pixel(int32_t X, int32_t Y) const;
  // The window goes as when another program destroys it: its control hears it and frees the window.
  void DestroyFromOutside();

  TWinControl* const Control;
  THeadlessWindow* const Parent;
  const TWindowParams Params;
  TRect Bounds;
  bool Visible = false;
  std::string Caption;
  TPoint MinSize;
  bool Modal = false;
  TMenu* Menu = nullptr;
  TCursor Cursor = 0;
  bool Captured = false;
  bool AcceptFiles = false;
  bool Layered = false;
  std::vector<uint32_t> Pixels;
  std::vector<TRect> Invalid;   // waiting for the next paint
  int PaintCount = 0;
  std::vector<TRect> LastPaintRects;

 private:
  void Paint();
  THeadlessWidgetSet& FSet;
};

class THeadlessWidgetSet : public TWidgetSet {
 public:
  ~THeadlessWidgetSet() override;
  TNativeWindow* CreateNativeWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params) override;
  void PopupMenu(TPopupMenu* Menu, int32_t X, int32_t Y) override;
  bool RunFileDialog(TFileDialogParams& Params) override;
  bool RunColorDialog(uint32_t& Color) override;
  bool RunFontDialog(TFontSpec& Font) override;
  TModalResult MessageBox(const std::string& Caption, const std::string& Text, TMsgButtons Buttons) override;
  std::string ClipboardText() override { return FClipboard; }
  void SetClipboardText(const std::string& Text) override { FClipboard = Text; }
  bool OpenDocument(const std::string& Target) override;
  TRect ScreenRect() override { return TRect{0, 0, 1920, 1080}; }
  TRect WorkArea() override { return TRect{0, 0, 1920, 1040}; }
  TPoint CursorPos() override { return FCursorPos; }
  void SetScreenCursor(TCursor Cursor) override { ScreenCursor = Cursor; }
  uint32_t DoubleClickTime() override { return 400; }
  int32_t DoubleClickDistance() override { return 5; }
  // No pointer of its own: a press given to a window stands until its release is given.
  bool MouseButtonHeld() override { return true; }

  void SetCursorPos(TPoint P) { FCursorPos = P; }
  // The native window of a control; nil when it has none made here.
  THeadlessWindow* WindowOf(const TWinControl* Control) const;
  struct TShownPopup {
    TPopupMenu* Menu;
    TPoint Pos;
  };
  std::vector<TShownPopup> Popups;
  std::vector<std::string> Opened;
  std::vector<std::string> Messages;
  TCursor ScreenCursor = crDefault;

 private:
  friend class THeadlessWindow;
  std::vector<THeadlessWindow*> FWindows;
  THeadlessWindow* FFocused = nullptr;
  std::string FClipboard;
  TPoint FCursorPos;
};
