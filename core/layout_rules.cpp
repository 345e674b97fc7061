/*
 * Gives the 2D and 3D trees their TLayoutRules: each sets the axis count, origin, minimum extent,
 * centre rounding, kept-padding sign and the pass order RealignChildren walks.
 */
#include "core/layout_rules.h"

#include <cmath>

#include "host/sysutils.h"

namespace {

// laNone and laTopLeft have no pass here, so such children are never placed.
constexpr TLayoutAlign Passes2D[] = {laMostLeft,   laMostRight,  laTop,      laBottom,   laLeft,       laRight,
                                     laClient,     laHorizontal, laVertical, laContents, laCenter,     laHorzCenter,
                                     laVertCenter, laScale,      laFit,      laTopRight, laBottomLeft, laBottomRight};

constexpr TLayoutAlign Passes3D[] = {laScale,  laContents,   laMostLeft, laMostRight, laTop,      laBottom,
                                     laLeft,   laRight,      laClient,   laHorizontal, laVertical, laContents,
                                     laCenter, laTopLeft,    laTopRight, laBottomLeft, laBottomRight};

}  // namespace

constinit const TLayoutRules LayoutRules2D{
    2, 0, 2, [](float Room) { return static_cast<float>(Trunc(Room / 2)); }, 1, Passes2D};
// A room of 5.2 centres at nearbyint(2.6) = 3 here, while 2D gives Trunc(2.6) = 2.
constinit const TLayoutRules LayoutRules3D{
    3, 0.5f, 0.2f, [](float Room) { return std::nearbyint(Room / 2); }, -1, Passes3D};
