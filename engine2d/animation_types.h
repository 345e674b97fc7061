// The easing settings of animations, apart from the animation classes so that the object tree can
// name them.
#pragma once

#include "core/easing.h"
