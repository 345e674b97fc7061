// A rectangle for input tests: logs what reaches it, in a short text a line ("down 30,30", "click",
// "wheel 120", "keydown 0 118 ctrl", ...).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine2d/shapes.h"

// Logs each input event and, except for the wheel and drag-over, then calls the rectangle's own
// handler so its normal behaviour still runs.
class TProbe : public TpxRectangle {
  DECLARE_CLASS(TProbe, TpxRectangle)
 public:
  explicit TProbe(TComponent* AOwner) : TpxRectangle(AOwner) {}
  std::vector<std::string> Log;
  // Passed back as Handled by MouseWheel, which does not call the base handler.
  bool HandlesWheel = false;
  TpxPoint LastMovement;  // the movement the last move carried

  // Turns on the inherited FAutoCapture flag for tests that need mouse capture.
  void AutoCapture() { FAutoCapture = true; }
  bool Saw(const std::string& Entry) const { return std::find(Log.begin(), Log.end(), Entry) != Log.end(); }

  void MouseDown(TMouseButton B, TShiftState S, float X, float Y) override {
    // A double click is logged with " double", as in "down 30,30 double".
    Log.push_back("down " + Pt(X, Y) + (S.Contains(ssDouble) ? " double" : ""));
    TpxRectangle::MouseDown(B, S, X, Y);
  }
  void MouseMove(TShiftState S, float X, float Y, float DX, float DY) override {
    Log.push_back("move " + Pt(X, Y));
    LastMovement = TpxPoint{DX, DY};
    TpxRectangle::MouseMove(S, X, Y, DX, DY);
  }
  void MouseUp(TMouseButton B, TShiftState S, float X, float Y) override {
    Log.push_back("up " + Pt(X, Y));
    TpxRectangle::MouseUp(B, S, X, Y);
  }
  void Click() override {
    Log.push_back("click");
    TpxRectangle::Click();
  }
  void MouseEnter() override {
    Log.push_back("enter");
    TpxRectangle::MouseEnter();
  }
  void MouseLeave() override {
    Log.push_back("leave");
    TpxRectangle::MouseLeave();
  }
  void MouseWheel(TShiftState, int32_t Delta, bool& Handled) override {
    Log.push_back("wheel " + std::to_string(Delta));
    // Tests set HandlesWheel to decide whether the wheel event counts as handled here.
    Handled = HandlesWheel;
  }
  void KeyDown(uint16_t& Key, char16_t& Ch, TShiftState S) override {
    Log.push_back("keydown " + Keys(Key, Ch, S));
    TpxRectangle::KeyDown(Key, Ch, S);
  }
  void KeyUp(uint16_t& Key, char16_t& Ch, TShiftState S) override {
    Log.push_back("keyup " + Keys(Key, Ch, S));
    TpxRectangle::KeyUp(Key, Ch, S);
  }
  void DragEnter(const TpxDragObject& D, const TpxPoint& P) override {
    Log.push_back("dragenter");
    TpxRectangle::DragEnter(D, P);
  }
  void DragOver(const TpxDragObject& D, const TpxPoint& P, bool& Accept) override {
    // Always accepts the drag and logs nothing, so a drag shows up only as "dragenter" and "drop".
    Accept = true;
    TpxRectangle::DragOver(D, P, Accept);
  }
  void DragDrop(const TpxDragObject& D, const TpxPoint& P) override {
    Log.push_back("drop");
    TpxRectangle::DragDrop(D, P);
  }

 private:
  // int() truncates towards zero, so 30.7 is logged as "30".
  static std::string Pt(float X, float Y) { return std::to_string(int(X)) + "," + std::to_string(int(Y)); }
  static std::string Keys(uint16_t Key, char16_t Ch, TShiftState S) {
    // Logs the key code, the character as a number and " ctrl" only when Ctrl is held; other shift
    // states are not logged.
    return std::to_string(Key) + " " + std::to_string(int(Ch)) + (S.Contains(ssCtrl) ? " ctrl" : "");
  }
};
