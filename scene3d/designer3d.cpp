#include "scene3d/designer3d.h"

TolDesigner* Designer3D = nullptr;
float DesignHandleOffset3D = 1.8f;
float DesignHandleSize3D = 0.18f;

TolDesigner::~TolDesigner() { ForgetDesigner(Designer3D, this); }
