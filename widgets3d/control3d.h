// TolControl: the base of the styled widgets placed flat in a 3D scene and drawn through its screen
// projection. A widget draws nothing itself: its look is a clone of a template (a tree of 3D objects)
// that becomes its first, locked child. TolTextControl adds a caption and its font, which it pushes
// into the style's "text" part. Also the default widget styles, read on first need from the program's
// resource "defaultolstyles".
#pragma once

#include <string>

#include "core/style_link.h"
#include "host/scoped.h"
#include "scene3d/mesh_data.h"
#include "scene3d/visual_object3d.h"

// Between a left press on a widget and its release: whether the press is being followed, and whether
// the widget shows as pressed (while the pointer stays over it).
struct TolPressTracking {
  bool Tracking = false;
  bool IsPressed = false;
};

class TolControl : public TolVisualObject {
  DECLARE_PUBLISHED(TolControl, TolVisualObject)
 public:
  // Screen projection, no depth writes, Depth 1, 100 x 30 pixels; the style is looked up at the first
  // paint.
  explicit TolControl(TComponent* AOwner);

  // Hit on the widget's own flat rectangle in its plane z = 0, whatever its depth; Hit is the point
  // in scene coordinates.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
  // A widget is flat: Depth stays 1.
  void SetDepth(float Value) override;
  // Once after construction and after every change of Resource: a clone of the template named by
  // Resource, else of the class's template in the default style, replaces the current style object.
  // Errors leave the widget as it was.
  void ApplyStyle() override;
  void BeforePaint() override;
  // A widget that tracks presses: a left press shows it pressed ("IsPressed" triggers); with the left
  // button held it shows pressed while the pointer is over it.
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                 const TolVector& RayDir) override;
  // Ends a drag.
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
               const TolVector& RayDir) override;

  bool Enabled() const { return FEnabled; }
  // Also on every widget below, then realigns.
  void SetEnabled(bool Value);
  const std::string& Resource() const { return FResource; }
  // A new lookup, at once unless the widget is being read from a stream.
  void SetResource(const std::string& Value);
  // The style clone, the first child; nil until a style was applied.
  TolVisualObject* StyleObject() const { return FStyle.Object(*this); }
  // The template that StyleObject was cloned from; nil without one, and once the template is gone.
  TolVisualObject* StyleTemplate() const { return FStyle.Template(*this); }
  // The link to the style object, which the looks nested in this control's own count their objects in.
  TStyleLink<TolVisualObject>& StyleLink() { return FStyle; }
  // The class name without its first three letters, plus "style" (TolButton: "Buttonstyle").
  std::string ClassStyleName() const { return ::ClassStyleName(ClassName()); }

 protected:
  // Binds the parts of a newly attached style object.
  virtual void ApplyStyleParts() {}
  // While the widget holds the capture the scene tracks no hover: the widget tells from the pick ray
  // (local coordinates) whether the pointer is over it, with the same trigger as the scene's hover.
  void TrackMouseOver(const TolVector& RayPos, const TolVector& RayDir);
  // Ends the tracking of a press; false when there was none. Trigger: announce the release.
  bool PressUp(bool Trigger);
  bool FTracksPress = false;  // set by the widgets that show presses
  TolPressTracking FPress;
  // Set by the widgets that the mouse drags: from a left press to the release each move reports the
  // pointer's way in the parent's coordinates, which do not move when the widget does. A move to no
  // finite point is no way.
  bool FFollowsDrags = false;
  virtual void DragStarted() {}
  virtual void Dragged(float DX, float DY) {
    (void)DX;
    (void)DY;
  }

 private:
  TolPoint PointInParent(float X, float Y);
  TStyleClone<TolVisualObject> LookupStyle();
  static const TStyleRules<TolControl, TolVisualObject> StyleRules;

  // In the order of the widget's fields.
  bool FEnabled = true;
  std::string FResource;
  TStyleLink<TolVisualObject> FStyle;
  bool FDragging = false;
  TolPoint FLastPoint{};  // in the parent's coordinates
};

class TolTextControl : public TolControl {
  DECLARE_PUBLISHED(TolTextControl, TolControl)
 public:
  explicit TolTextControl(TComponent* AOwner);

  void Render() override {}

  TolFont* Font() const { return FFont.get(); }
  // Copies.
  void SetFont(TolFont* Value) { FFont->Assign(Value); }
  const std::u16string& Text() const { return FText; }
  // Into the style's "text" part when it is a TolText; otherwise only a repaint.
  void SetText(const std::u16string& Value);

 protected:
  void ApplyStyleParts() override;
  // Gives the style's "text" part the widget's font.
  void FontChanged(TObject* Sender);

 private:
  TOwned<TolFont> FFont;
  std::u16string FText;
};

// The root of the default widget styles; nil until a lookup first needs it, and while the resource
// "defaultolstyles" is missing or unreadable.
extern TolObject* DefaultStyle3D;
// Reads the resource unless the styles are loaded already.
void LoadDefaultStyle3D();
// Module shut-down.
void FreeDefaultStyle3D();
