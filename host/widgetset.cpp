#include "host/widgetset.h"

#include "host/headless/headless_widgets.h"

namespace {
TWidgetSet* Installed = nullptr;

TWidgetSet& HeadlessDefault() {
  static THeadlessWidgetSet Set;
  return Set;
}
}  // namespace

TWidgetSet& WidgetSet() { return Installed ? *Installed : HeadlessDefault(); }

TWidgetSet* SetWidgetSet(TWidgetSet* Value) {
  TWidgetSet* Old = Installed;
  Installed = Value;
  return Old;
}
