// The range controls: the progress bar, the track with its draggable thumb, the track bar (a track whose
// thumb covers a sixth of its length) and the scroll bar that composes its template's tracks and arrow
// buttons. Values are singles; a NaN or infinite value, minimum, maximum or viewport is refused, since
// no clamp could place it.
#pragma once

#include "controls2d/buttons.h"
#include "engine2d/control.h"

PICTAVO_ENUM(TpxOrientation, pnHorizontal, pnVertical)

// A range control's data is its value as a number. Data that reads as no number leaves the value as it
// was. Range, the control, has Value() and SetValue(float).
template <class Range>
class TpxRangeData : public TpxControl {
 public:
  using TpxControl::TpxControl;
  TVariant GetData() override { return TVariant(static_cast<double>(static_cast<Range*>(this)->Value())); }
  void SetData(const TVariant& Value) override {
    double V;
    try {
      V = Value.AsFloat();
    } catch (const EConvertError&) {
      return;
    }
    static_cast<Range*>(this)->SetValue(static_cast<float>(V));
  }
};

class TpxProgressBar : public TpxRangeData<TpxProgressBar> {
  DECLARE_PUBLISHED(TpxProgressBar, TpxControl)
 public:
  explicit TpxProgressBar(TComponent* AOwner);

  float Min() const { return FMin; }
  void SetMin(float Value);
  float Max() const { return FMax; }
  void SetMax(float Value);
  // Not clamped: above Max the indicator outgrows the track, below Min it hides.
  float Value() const { return FValue; }
  void SetValue(float Value);
  TpxOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TpxOrientation Value);

  void Realign() override;

 protected:
  void ApplyStyleParts() override;

 private:
  float FMin = 0;
  float FValue = 0;
  float FMax = 100;
  TpxOrientation FOrientation = pnHorizontal;
  bool FRealigning = false;
};

class TpxCustomTrack;

// The draggable part of a track; bound to its track whenever the track looks it up.
class TpxThumb : public TpxControl {
  DECLARE_CLASS(TpxThumb, TpxControl)
 public:
  explicit TpxThumb(TComponent* AOwner);

  TpxCustomTrack* Track() const { return FTrack; }
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

 private:
  friend class TpxCustomTrack;
  TWeak<TpxCustomTrack> FTrack;
  float FDownX = 0;
  float FDownY = 0;
  bool FPressed = false;
};

class TpxCustomTrack : public TpxRangeData<TpxCustomTrack> {
  DECLARE_CLASS(TpxCustomTrack, TpxControl)
 public:
  explicit TpxCustomTrack(TComponent* AOwner);
  ~TpxCustomTrack() override;

  float Value() const { return FValue; }
  void SetValue(float Value);
  float Min() const { return FMin; }
  virtual void SetMin(float Value);
  float Max() const { return FMax; }
  virtual void SetMax(float Value);
  float ViewportSize() const { return FViewportSize; }
  void SetViewportSize(float Value);
  TpxOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TpxOrientation Value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }
  float Frequency() const { return FFrequency; }
  void SetFrequency(float Value);

  // The "thumb" part when it is a thumb; binds it to this track.
  TpxThumb* GetThumb();
  // In the track's local coordinates.
  TpxRect GetThumbRect();

  void Realign() override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;

  TNotifyEvent OnChange;
  // Every accepted change of Value, whatever Tracking says.
  TNotifyEvent OnTracking;

 protected:
  friend class TpxScrollBar;  // pushes its range into the track's fields without events
  friend class TpxThumb;
  float FValue = 0;
  float FMin = 0;
  float FMax = 1;
  float FViewportSize = 0.1f;
  TpxOrientation FOrientation = pnHorizontal;
  bool FTracking = true;
  float FFrequency = 0;
};

class TpxTrack : public TpxCustomTrack {
  DECLARE_PUBLISHED(TpxTrack, TpxCustomTrack)
 public:
  using TpxCustomTrack::TpxCustomTrack;
};

// Keeps its viewport at a fifth of its range, so the thumb is a sixth of the length.
class TpxTrackBar : public TpxCustomTrack {
  DECLARE_PUBLISHED(TpxTrackBar, TpxCustomTrack)
 public:
  explicit TpxTrackBar(TComponent* AOwner);
  void Loaded() override;
  void SetMax(float Value) override;
  void SetMin(float Value) override;
};

class TpxScrollBar : public TpxRangeData<TpxScrollBar> {
  DECLARE_PUBLISHED(TpxScrollBar, TpxControl)
 public:
  explicit TpxScrollBar(TComponent* AOwner);

  // Kept in Min..Max - ViewportSize; fires OnChange on every accepted change.
  float Value() const { return FValue; }
  void SetValue(float Value);
  float Min() const { return FMin; }
  void SetMin(float Value);
  float Max() const { return FMax; }
  void SetMax(float Value);
  float ViewportSize() const { return FViewportSize; }
  void SetViewportSize(float Value);
  // The setters of the range leave the value where it was, also past the new end. A scrolled container
  // gives its content's extent here instead: the range as those setters make it, and the value moved
  // back inside it (firing OnChange), so that the content never scrolls past its ends.
  void SetContentRange(float AMin, float AMax, float AViewportSize);
  TpxOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TpxOrientation Value);
  float SmallChange() const { return FSmallChange; }
  void SetSmallChange(float Value) { FSmallChange = Value; }

  void Realign() override;

  TNotifyEvent OnChange;

 private:
  void TrackChanged(TObject* Sender);
  void BindTrack(const char* Part, TpxOrientation Orientation);
  void BindButton(const char* Part, bool Visible, float Direction);

  float FValue = 0;
  float FMin = 0;
  float FMax = 1;
  float FViewportSize = 0.1f;
  TpxOrientation FOrientation = pnHorizontal;
  float FSmallChange = 0.05f;
  bool FRealigning = false;
};

class TpxHudTrack : public TpxTrack {
  DECLARE_CLASS(TpxHudTrack, TpxTrack)
 public:
  using TpxTrack::TpxTrack;
};

class TpxHudTrackBar : public TpxTrackBar {
  DECLARE_CLASS(TpxHudTrackBar, TpxTrackBar)
 public:
  using TpxTrackBar::TpxTrackBar;
};

class TpxHudScrollBar : public TpxScrollBar {
  DECLARE_CLASS(TpxHudScrollBar, TpxScrollBar)
 public:
  using TpxScrollBar::TpxScrollBar;
};
