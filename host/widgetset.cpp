/*
 * Keeps the installed widget set in one global and falls back to a headless set that is built on
 * first use. Fills a rectangle by copying one row per line.
 */
#include "host/widgetset.h"

#include "host/headless/headless_widgets.h"

#include <algorithm>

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

void IPaintTarget::FillPixels(const TRect& R, uint32_t Color) {
  // An empty or inverted rectangle paints nothing.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  const std::vector<uint32_t> Row(static_cast<size_t>(R.Width()), Color);
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y) CopyPixels(R.Left, Y, Row.data(), R.Width(), R.Width(), 1);
}
