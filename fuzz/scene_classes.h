// The real 2D and 3D classes that component streams may name, registered once per fuzz process.
#pragma once

#include <initializer_list>

#include "controls2d/buttons.h"
#include "controls2d/text_control.h"
#include "engine2d/animations.h"
#include "engine2d/brushes.h"
#include "engine2d/control.h"
#include "engine2d/effects.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/image_shapes.h"
#include "engine2d/paint_box.h"
#include "engine2d/resources.h"
#include "engine2d/shapes.h"
#include "fuzz/fuzz_checks.h"
#include "host/modules.h"
#include "host/streams.h"
#include "render3d/filter3d.h"
#include "scene3d/animation3d.h"
#include "scene3d/extrusions3d.h"
#include "scene3d/primitives3d.h"

namespace fuzz {

// Every 2D object class there is; the 2D library's start-up registers none of them by itself.
inline void Start2DClasses() {
  static const bool Done = [] {
    StartModule(Engine2DModule);
    for (const TClassInfo* C : std::initializer_list<const TClassInfo*>{
             &TpxObject::StaticClass(), &TpxVisualObject::StaticClass(), &TpxControl::StaticClass(),
             &TpxBackground::StaticClass(), &TpxContent::StaticClass(), &TpxBrushObject::StaticClass(),
             &TpxResources::StaticClass(), &TpxLine::StaticClass(), &TpxEllipse::StaticClass(),
             &TpxRectangle::StaticClass(), &TpxRoundRect::StaticClass(), &TpxBlurRectangle::StaticClass(),
             &TpxBlurRoundRect::StaticClass(), &TpxText::StaticClass(), &TpxImage::StaticClass(),
             &TpxPath::StaticClass(), &TpxPaintBox::StaticClass(), &TpxSelection::StaticClass(),
             &TpxSelectionPoint::StaticClass(), &TpxFloatAnimation::StaticClass(), &TpxColorAnimation::StaticClass(),
             &TpxGradientAnimation::StaticClass(), &TpxRectAnimation::StaticClass(),
             &TpxColorKeyAnimation::StaticClass(), &TpxFloatKeyAnimation::StaticClass(),
             &TpxPathAnimation::StaticClass(), &TpxBitmapAnimation::StaticClass(), &TpxShadowEffect::StaticClass(),
             &TpxBlurEffect::StaticClass(), &TpxGlowEffect::StaticClass(), &TpxInnerGlowEffect::StaticClass(),
             &TpxBevelEffect::StaticClass(), &TpxReflectionEffect::StaticClass(), &TpxButton::StaticClass(),
             &TpxSpeedButton::StaticClass(), &TpxBitmapButton::StaticClass(), &TpxToolButton::StaticClass(),
             &TpxPathButton::StaticClass(), &TpxToolPathButton::StaticClass(), &TpxIPhoneButton::StaticClass(),
             &TpxBitmapStateButton::StaticClass(), &TpxCloseButton::StaticClass(), &TpxHudButton::StaticClass(),
             &TpxHudSpeedButton::StaticClass(), &TpxHudCloseButton::StaticClass(), &TpxTextControl::StaticClass(),
             &TpxLabel::StaticClass(), &TpxValueLabel::StaticClass(), &TpxStatusBar::StaticClass(),
             &TpxToolBar::StaticClass(), &TpxHudLabel::StaticClass(), &TpxHudStatusBar::StaticClass()})
      RegisterClass(*C);
    return true;
  }();
  (void)Done;
}

// The 3D scene's classes, the extruded shapes and the 3D animations, with the image filter that
// bitmaps in streams decode through; no render device.
inline void Start3DClasses() {
  static const bool Done = [] {
    StartModule(Objects3DModule);
    for (const TClassInfo* C : std::initializer_list<const TClassInfo*>{
             &TolRectangle3D::StaticClass(), &TolEllipse3D::StaticClass(), &TolText3D::StaticClass(),
             &TolPath3D::StaticClass(), &TolFloatAnimation::StaticClass(), &TolColorAnimation::StaticClass(),
             &TolFilterGdiPlus::StaticClass()})
      RegisterClass(*C);
    DefaultFilterClass3D = &TolFilterGdiPlus::StaticClass();
    return true;
  }();
  (void)Done;
}

}  // namespace fuzz
