// Popups: 2D content shown above everything in a borderless window of its own, next to a control or at
// a screen point. Opening moves the popup and its children from their scene into a scene on a popup form
// placed on the screen; closing gives everything back. Beside them the message popup that slides in at
// the top of its form, and the plain styled panel.
#pragma once

#include "engine2d/control.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/timer.h"
#include "host/scoped.h"

class TpxPopup;

PICTAVO_ENUM(TpxPlacement, pnPlacementBottom, pnPlacementTop, pnPlacementLeft, pnPlacementRight, pnPlacementCenter,
             pnPlacementAbsolute, pnPlacementMouse)

// The window of an open popup: borderless, above the other windows, closed by a press outside it or
// Escape unless the popup stays open.
class TpxPopupForm : public TCustomForm {
  DECLARE_CLASS(TpxPopupForm, TCustomForm)
 public:
  explicit TpxPopupForm(TComponent* AOwner);

  TpxPopup* Popup() const { return FPopup; }

 protected:
  void Deactivated() override;
  TWindowParams CreateParams() override;
  void DoClose(TCloseAction& Action) override;

 private:
  friend class TpxPopup;
  TWeak<TpxPopup> FPopup;
  bool FClosingForm = false;
};

class TpxPopup : public TpxControl {
  DECLARE_PUBLISHED(TpxPopup, TpxControl)
 public:
  explicit TpxPopup(TComponent* AOwner);
  void BeforeDestruction() override;

  bool IsOpen() const { return FIsOpen; }
  void SetIsOpen(bool Value);
  bool StaysOpen() const { return FStaysOpen; }
  void SetStaysOpen(bool Value) { FStaysOpen = Value; }
  TpxPlacement Placement() const { return FPlacement; }
  void SetPlacement(TpxPlacement Value) { FPlacement = Value; }
  TpxVisualObject* PlacementTarget() const { return FPlacementTarget; }
  void SetPlacementTarget(TpxVisualObject* Value) { FPlacementTarget = Value; }
  TpxBounds* PlacementRectangle() const { return FPlacementRectangle.get(); }
  // The rectangle is changed through its own edges.
  void SetPlacementRectangle(TpxBounds*) {}
  float HorizontalOffset() const { return FHorizontalOffset; }
  void SetHorizontalOffset(float Value) { FHorizontalOffset = Value; }
  float VerticalOffset() const { return FVerticalOffset; }
  void SetVerticalOffset(float Value) { FVerticalOffset = Value; }
  bool DragWithParent() const { return FDragWithParent; }
  void SetDragWithParent(bool Value) { FDragWithParent = Value; }
  TpxResources* Style() const { return FStyle; }
  void SetStyle(TpxResources* Value);

  TpxPopupForm* PopupForm() const { return FPopupForm; }
  TpxScene* PopupScene() const { return FPopupScene; }

  virtual void ApplyPlacement();
  // Opens the popup and runs messages until a control in it sets the form's modal result; StaysOpen is
  // on from then on. The popup stays whole until it returns, also when a handler frees it meanwhile.
  TModalResult PopupModal();
  // Opens a closed popup; closes an open one.
  virtual void Popup();
  // The "IsOpen=false" animations run to their end before the popup goes back to its place.
  virtual void ClosePopup();

  void Paint() override;

 protected:
  // The target of the placement: PlacementTarget, else the visual parent the popup has (or had before
  // it opened).
  TpxVisualObject* PlacementObject() const;
  // The scene whose client points the placement gives, turned into screen points.
  IpnScene* PlacementScene() const;
  TpxPoint PlacedPoint();
  // What PopupModal runs.
  virtual TModalResult RunModal();

  bool FIsOpen = false;
  bool FStaysOpen = false;
  TpxPlacement FPlacement = pnPlacementBottom;
  float FHorizontalOffset = 0;
  float FVerticalOffset = 0;
  bool FDragWithParent = false;

 private:
  friend class TpxPopupForm;
  // Gives the popup back to its place and lets go of Form, the popup's form; the form frees itself when
  // it is the one closing.
  void FinishClose(TpxPopupForm* Form);

  // Where the popup goes back to when it closes: the parent it had, or the scene it was a root of.
  TWeakNotify<TpxObject> FSavedParent{[this](TpxObject*) { FLostPlace = true; }};
  IpnScene* FSavedScene = nullptr;
  // The scene's component: when it goes, the popup has nowhere to go back to.
  TWeakNotify<TComponent> FSavedSceneComponent{[this](TComponent*) {
    FSavedScene = nullptr;
    FSavedParent = nullptr;
    FLostPlace = true;
  }};
  // The parent or scene the popup left when it opened went meanwhile.
  bool FLostPlace = false;
  // The form goes away while the popup is still shown in it: the popup goes back first.
  TWeakNotify<TpxPopupForm> FPopupForm{[this](TpxPopupForm* Gone) {
    Gone->FClosingForm = true;
    FinishClose(Gone);
  }};
  TWeak<TpxScene> FPopupScene;
  TWeak<TpxVisualObject> FPlacementTarget;
  TOwned<TpxBounds> FPlacementRectangle;
  TOwned<TTimer> FDragTimer;
  bool FClosing = false;
  TWeak<TpxResources> FStyle;
};

// A message that slides in at the top of its owner form and stays until the program closes it.
class TpxMessagePopup : public TpxPopup {
  DECLARE_PUBLISHED(TpxMessagePopup, TpxPopup)
 public:
  explicit TpxMessagePopup(TComponent* AOwner);
  void ApplyPlacement() override;

 protected:
  // The rest of the scene takes no input while the message shows.
  TModalResult RunModal() override;
};

class TpxPanel : public TpxControl {
  DECLARE_CLASS(TpxPanel, TpxControl)
 public:
  using TpxControl::TpxControl;
};

class TpxHudPanel : public TpxPanel {
  DECLARE_CLASS(TpxHudPanel, TpxPanel)
 public:
  using TpxPanel::TpxPanel;
};
