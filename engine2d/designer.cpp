#include "engine2d/designer.h"

namespace {
TWeak<TpxDesigner> GDesigner;  // a designer that goes stops being the current one
std::string GDesignClipboard;
}  // namespace

TpxDesigner* Designer() { return GDesigner; }

TpxDesigner* SetDesigner(TpxDesigner* Value) {
  TpxDesigner* Old = GDesigner;
  GDesigner = Value;
  return Old;
}

const std::string& DesignClipboard() { return GDesignClipboard; }
void SetDesignClipboard(const std::string& Text) { GDesignClipboard = Text; }
