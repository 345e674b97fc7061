#include "controls2d/controls2d_module.h"

#include "controls2d/buttons.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "engine2d/animations.h"
#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/effects.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/image_shapes.h"
#include "engine2d/paint_box.h"
#include "engine2d/path_data.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "engine2d/shapes.h"
#include "engine2d/value_types.h"
#include "engine2d/wide_strings.h"

template <class... T>
static void Stream() {
  RegisterClasses({&T::StaticClass()...});
}

template <class... T>
static void Category(const char* Name) {
  RegisterClassesInCategory(Name, {&T::StaticClass()...});
}

// The registry lists the newest registration first, so this order decides the designers' menus.
static void Controls2DInitialize() {
  Stream<TpxWideStrings, TpxWideStringList>();
  Stream<TpxBitmap, TpxPathData, TpxBrush, TpxBounds, TpxPosition, TpxGradient, TpxGradientPoints, TpxGradientPoint,
         TpxVisual>();
  Stream<TpxResources, TpxObject, TpxContent>();
  Category<TpxControl>("Layout");
  Category<TpxBrushObject>("Resources");
  Category<TpxColorAnimation, TpxGradientAnimation, TpxFloatAnimation, TpxRectAnimation, TpxBitmapAnimation,
           TpxColorKeyAnimation, TpxFloatKeyAnimation, TpxPathAnimation>("Animations");
  Category<TpxShadowEffect, TpxBlurEffect, TpxGlowEffect, TpxInnerGlowEffect, TpxBevelEffect, TpxReflectionEffect>(
      "Effects");
  Category<TpxLine, TpxRectangle, TpxBlurRectangle, TpxRoundRect, TpxBlurRoundRect, TpxEllipse, TpxText, TpxPath,
           TpxImage, TpxPaintBox>("Shapes");
  Category<TpxSelection, TpxSelectionPoint>("Design");
  Category<TpxBackground, TpxSizeGrip, TpxCloseButton>("Windows");
  Category<TpxLabel, TpxValueLabel, TpxButton, TpxBitmapButton, TpxPathButton, TpxSpeedButton, TpxCheckBox,
           TpxRadioButton, TpxGroupBox, TpxProgressBar, TpxTrack, TpxThumb, TpxScrollBar, TpxTrackBar, TpxToolButton,
           TpxToolPathButton, TpxSplitter, TpxStatusBar, TpxToolBar, TpxBitmapStateButton>("Controls");
  Category<TpxHudButton, TpxHudSpeedButton, TpxHudTrack, TpxHudTrackBar, TpxHudScrollBar, TpxHudLabel,
           TpxHudCheckBox, TpxHudRadioButton, TpxHudGroupBox, TpxHudCloseButton, TpxHudStatusBar, TpxHudSizeGrip>(
      "HUD");
  Category<TpxLayout, TpxScaledLayout, TpxScrollBox, TpxGrid>("Layout");
  Category<TpxListBox, TpxListBoxSelection, TpxHorzListBox>("Controls");
  Category<TpxListBoxItem>("Items");
  Category<TpxIPhoneButton>("Ext. Controls");
}

const TModuleInfo Controls2DModule = {"ol_pncore_controls", &Controls2DInitialize, nullptr, {&Engine2DModule}};
