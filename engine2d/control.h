// TpxControl: the base of every styled 2D control, whose look is a clone of a named template found in
// the scene's style resources, the default style or the process-wide list of objects. Beside it the
// content area of a style (TpxContent) and the brush-filled root control (TpxBackground).
#pragma once

#include <string>

#include "core/style_link.h"
#include "engine2d/brushes.h"
#include "engine2d/visual_object.h"
#include "host/scoped.h"

class TpxControl : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxControl, TpxVisualObject)
 public:
  explicit TpxControl(TComponent* AOwner);
  ~TpxControl() override;

  const std::string& Resource() const { return FResource; }
  // Always forces a new lookup, even with the same name; at once unless the control is loading.
  void SetResource(const std::string& Value);

  void ApplyStyle() override;
  void BeforePaint() override;
  void Paint() override {}

  // The clone that gives the control its look; nil until a lookup succeeded.
  TpxObject* StyleObject() const { return FStyle.Object(*this); }
  // The template that StyleObject was cloned from; nil without one, and once the template is gone.
  TpxObject* StyleTemplate() const { return FStyle.Template(*this); }
  // The link to the style object, which the looks nested in this control's own count their objects in.
  TStyleLink<TpxVisualObject>& StyleLink() { return FStyle; }
  // The class name without its first three letters, plus "style".
  std::string ClassStyleName() const { return ::ClassStyleName(ClassName()); }

 protected:
  // Binds the named parts of the style object; parts are found with FindResource on the control.
  virtual void ApplyStyleParts() {}
  // Stores a changed value that the parts show and binds them again; while the control loads, the
  // style binds them once it is applied.
  template <class T>
  void SetPartValue(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    if (!IsLoading()) ApplyStyleParts();
  }
  // Clears or sets the visible flag of an object without repaint, layout or trigger.
  static void SetVisibleField(TpxVisualObject* O, bool Value) { O->FVisible = Value; }

  // Looks the style up anew, under the same resource name.
  void ReapplyStyle() override { SetResource(std::string(FResource)); }
  // Asks for a new lookup at the next ApplyStyle; StyleWanted until it is made.
  void RenewStyle() { FStyle.Renew(); }
  bool StyleWanted() const { return FStyle.Wanted(); }

  std::string FResource;

 private:
  TStyleClone<TpxVisualObject> LookupStyle();
  static const TStyleRules<TpxControl, TpxVisualObject> StyleRules;
  TStyleLink<TpxVisualObject> FStyle;
};

// The content area of a control's style: a change inside it lets the control lay out its style first.
class TpxContent : public TpxVisualObject {
  DECLARE_CLASS(TpxContent, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  TComponent* GetParentComponent() const override { return inherited::GetParentComponent(); }
  bool PassesParentComponent() const override { return true; }
  bool HoldsContent() const override { return true; }
  void Realign() override;
  void Paint() override {}

 private:
  bool FParentRealigning = false;
};

// A control that fills itself with a brush; the usual root object of a scene.
class TpxBackground : public TpxControl {
  DECLARE_PUBLISHED(TpxBackground, TpxControl)
 public:
  explicit TpxBackground(TComponent* AOwner);
  TpxBrush* Fill() const { return FFill.get(); }
  void SetFill(TpxBrush* Value) { FFill->Assign(Value); }
  void Paint() override;
  void PaintChildren() override;

 protected:
  virtual void FillChanged();

 private:
  TOwned<TpxBrush> FFill;
};

// The root object of the default style; nil until a lookup first needs it, and while the embedded
// resource is missing or unreadable.
extern TpxObject* DefaultStyle;
// Reads the embedded resource "default" of type "PXSTYLE" unless the style is already loaded.
void LoadDefaultStyle();
// Module shut-down.
void FreeDefaultStyle();
