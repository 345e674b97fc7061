/*
 * Registers the 2D library's classes with the class registry when the module starts, so that
 * component text can name them and the designers can group them. Controls2DInitialize makes one
 * registration call after another, and classes from the engine and from the controls are mixed in
 * a single sequence. A category named in several calls takes classes at each of those points. The
 * module record names the initializer and lists the engine module beside it.
 */
#include "controls2d/controls2d_module.h"

#include "controls2d/angle_button.h"
#include "controls2d/ani_indicator.h"
#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/compound.h"
#include "controls2d/dock_bar.h"
#include "controls2d/expanders.h"
#include "controls2d/image_lists.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/popups.h"
#include "controls2d/range_controls.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "controls2d/tree_view.h"
#include "controls2d/window_frames.h"
#include "engine2d/animations.h"
#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/effects.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/frame.h"
#include "engine2d/image_shapes.h"
#include "engine2d/paint_box.h"
#include "engine2d/path_data.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "engine2d/value_types.h"
#include "host/basic_strings.h"

// The registry lists the newest registration first, so this order decides the designers' menus.
static void Controls2DInitialize() {
  // The string lists, the engine's value classes and the scene classes are registered without a
  // category, the same call that TpxDockBar gets at the end.
  RegisterClasses<TpxWideStrings, TpxWideStringList>();
  RegisterClasses<TpxBitmap, TpxPathData, TpxBrush, TpxBounds, TpxPosition, TpxGradient, TpxGradientPoints,
                  TpxGradientPoint, TpxVisual>();
  // Forms name the published scene class beside the scene base.
  RegisterClasses<TpxCustomScene, TpxScene, TpxResources, TpxObject, TpxContent>();
  // "Layout" comes back further down for TpxPanel and for the layout containers; each call adds
  // its classes at its own place in the sequence.
  RegisterClassesInCategory<TpxFrame, TpxControl>("Layout");
  RegisterClassesInCategory<TpxBrushObject>("Resources");
  RegisterClassesInCategory<TpxColorAnimation, TpxGradientAnimation, TpxFloatAnimation, TpxRectAnimation,
                            TpxBitmapAnimation, TpxColorKeyAnimation, TpxFloatKeyAnimation, TpxPathAnimation>(
      "Animations");
  RegisterClassesInCategory<TpxShadowEffect, TpxBlurEffect, TpxGlowEffect, TpxInnerGlowEffect, TpxBevelEffect,
                            TpxReflectionEffect>("Effects");
  RegisterClassesInCategory<TpxLine, TpxRectangle, TpxBlurRectangle, TpxRoundRect, TpxBlurRoundRect, TpxEllipse,
                            TpxText, TpxPath, TpxImage, TpxPaintBox>("Shapes");
  RegisterClassesInCategory<TpxSelection, TpxSelectionPoint>("Design");
  RegisterClassesInCategory<TpxPopup, TpxMessagePopup>("Popup");
  RegisterClassesInCategory<TpxBackground, TpxWindow, TpxLayerWindow, TpxSizeGrip, TpxCloseButton>("Windows");
  // The plain controls of a group are registered here, and their HUD variants separately under
  // "HUD", so a new control with a HUD variant belongs in both lists.
  RegisterClassesInCategory<TpxLabel, TpxValueLabel, TpxButton, TpxBitmapButton, TpxPathButton, TpxSpeedButton,
                            TpxCheckBox, TpxRadioButton, TpxGroupBox, TpxProgressBar, TpxTrack, TpxThumb, TpxScrollBar,
                            TpxAniIndicator, TpxExpanderButton, TpxExpander, TpxTrackBar, TpxToolButton,
                            TpxToolPathButton, TpxAngleButton, TpxPopupBox, TpxSplitter, TpxStatusBar, TpxToolBar,
                            TpxBitmapStateButton>("Controls");
  RegisterClassesInCategory<TpxPanel>("Layout");
  RegisterClassesInCategory<TpxHudPanel, TpxHudWindow, TpxHudButton, TpxHudSpeedButton, TpxHudAngleButton,
                            TpxHudTrack, TpxHudTrackBar, TpxHudScrollBar, TpxHudPopupBox, TpxHudLabel, TpxHudCheckBox,
                            TpxHudRadioButton, TpxHudGroupBox, TpxHudCloseButton, TpxHudStatusBar, TpxHudSizeGrip>(
      "HUD");
  RegisterClassesInCategory<TpxLayout, TpxScaledLayout, TpxScrollBox, TpxGrid>("Layout");
  RegisterClassesInCategory<TpxListBox, TpxListBoxSelection, TpxComboBox, TpxStringListBox, TpxStringComboBox,
                            TpxHorzListBox>("Controls");
  // Item classes get their own "Items" category, registered right after the container that holds
  // them.
  RegisterClassesInCategory<TpxListBoxItem>("Items");
  RegisterClassesInCategory<TpxHudListBox, TpxHudHorzListBox, TpxHudComboBox, TpxHudStringListBox,
                            TpxHudStringComboBox>("HUD");
  // The tree view and its item follow the same pairing of container first, then item.
  RegisterClassesInCategory<TpxTreeView>("Controls");
  RegisterClassesInCategory<TpxTreeViewItem>("Items");
  RegisterClassesInCategory<TpxTextBox, TpxNumberBox>("Controls");
  RegisterClassesInCategory<TpxHudTextBox, TpxHudNumberBox>("HUD");
  RegisterClassesInCategory<TpxMemo>("Controls");
  RegisterClassesInCategory<TpxHudMemo>("HUD");
  RegisterClassesInCategory<TpxColorQuad, TpxColorPicker, TpxGradientEdit, TpxColorBox>("Colors");
  RegisterClassesInCategory<TpxTabControl>("Controls");
  RegisterClassesInCategory<TpxHudTabControl>("HUD");
  RegisterClassesInCategory<TpxTabItem, TpxHudTabItem>("Items");
  RegisterClassesInCategory<TpxIPhoneButton, TpxImageListBox, TpxHorzImageListBox, TpxDropTarget>("Ext. Controls");
  RegisterClassesInCategory<TpxPlotGrid>("Math");
  RegisterClassesInCategory<TpxHudImageListBox, TpxHudHorzImageListBox>("HUD");
  RegisterClassesInCategory<TpxImageListBoxItem>("Items");
  // These are the last categorised classes, so the compound controls are the newest entries and
  // head the listing.
  RegisterClassesInCategory<TpxCompoundTrackBar, TpxCompoundAngleBar, TpxCompoundTextBox, TpxCompoundNumberBox,
                            TpxCompoundPopupBox>("Compound");
  // Listed in no menu of the library's own, but component text may name it.
  RegisterClasses<TpxDockBar>();
}

// The record carries the module's name and its initializer, leaves the third field null, and lists
// in braces the engine module whose classes the registrations above name.
const TModuleInfo Controls2DModule = {"ol_pncore_controls", &Controls2DInitialize, nullptr, {&Engine2DModule}};
