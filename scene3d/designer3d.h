// TolDesigner: the hook through which 3D scenes edited in a form designer report selections and
// changes and ask for component names. The form designer's bridge installs one as Designer3D; every
// scene registers with it when made and unregisters when it goes. Without one every call is skipped.
#pragma once

#include "core/design_core.h"

class TolObject;
class TolScene;

class TolDesigner : public TDesignerHook<TolObject, TolScene> {
  DECLARE_CLASS(TolDesigner, TComponent)
 public:
  using TDesignerHook::TDesignerHook;
};

// The process-wide 3D designer; nil when none is installed, or once it goes.
extern TWeak<TolDesigner> Designer3D;

// The gizmo's handle offset and handle unit of the last frame drawn; a press tests the handles with them.
extern float DesignHandleOffset3D;
extern float DesignHandleSize3D;
