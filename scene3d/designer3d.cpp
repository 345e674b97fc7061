/*
 * Defines the process-wide 3D designer hook and the gizmo handle sizes it starts with.
 */
#include "scene3d/designer3d.h"

TWeak<TolDesigner> Designer3D;
float DesignHandleOffset3D = 1.8f;
float DesignHandleSize3D = 0.18f;
