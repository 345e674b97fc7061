#include "engine2d/designer.h"

namespace {
TpxDesigner* GDesigner = nullptr;
std::string GDesignClipboard;
}  // namespace

TpxDesigner::~TpxDesigner() { ForgetDesigner(GDesigner, this); }

TpxDesigner* Designer() { return GDesigner; }

TpxDesigner* SetDesigner(TpxDesigner* Value) {
  TpxDesigner* Old = GDesigner;
  GDesigner = Value;
  return Old;
}

const std::string& DesignClipboard() { return GDesignClipboard; }
void SetDesignClipboard(const std::string& Text) { GDesignClipboard = Text; }
