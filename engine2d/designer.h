// TpxDesigner: the hook through which 2D scenes talk to the form designer that edits them. A form
// designer's bridge (or the style designer) makes its own hook current; scenes register with the
// current hook when they are made and unregister when they go. Without a current hook every call is
// skipped.
#pragma once

#include <string>

#include "core/design_core.h"
#include "engine2d/scene_intf.h"

class TpxObject;

class TpxDesigner : public TDesignerHook<TpxObject, IpnScene> {
  DECLARE_CLASS(TpxDesigner, TComponent)
 public:
  using TDesignerHook::TDesignerHook;
};

// The current designer; nil when none is set, or once it goes.
TpxDesigner* Designer();
// Makes Value current and returns the one it replaces.
TpxDesigner* SetDesigner(TpxDesigner* Value);

// The process-wide design clipboard: the component text of the last copied 2D object.
const std::string& DesignClipboard();
void SetDesignClipboard(const std::string& Text);
