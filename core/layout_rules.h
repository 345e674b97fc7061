// The two trees' layout rules side by side (TLayoutRules, core/layout.h): all that differs between
// the layouts of the 2D and the 3D tree.
#pragma once

#include "core/layout.h"

// 2D: positions are top-left corners; a centred child's offset is truncated; a stretched child starts
// its kept axis at its position plus its padding, so the padding counts twice there; laNone and
// laTopLeft children are never moved.
extern const TLayoutRules LayoutRules2D;
// 3D: positions are centres, in a box with depth; a centred child's offset is half the room, rounded
// to the nearest whole number; a stretched child keeps its place exactly; laContents runs twice,
// laVertCenter, laHorzCenter and laFit never.
extern const TLayoutRules LayoutRules3D;
