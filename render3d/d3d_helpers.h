// Small conversions between the 3D library's records and the device layer's.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9.h"
#include "scene3d/vectors.h"

// Each channel byte over 255.
TD3DColorValue ColorToD3DColorValue(TolColor Color);
TD3DVector VectorToD3DVector(const TolVector& V);
TD3DMatrix MatrixToD3DMatrix(const TolMatrix& M);
bool D3DFailed(TD3DResult Result);
// The texture behind a canvas's cached-bitmap handle (TolCanvas::GetCachedBitmapHandle): the canvas made
// it and holds it in the cache's opaque slot, and deletes it when the bitmap leaves the cache or the device
// goes.
inline TD3DTexture* TextureOf(void* Handle) { return static_cast<TD3DTexture*>(Handle); }

// Frees a device resource and leaves the owner empty; nothing when it is empty already.
template <class T>
void ReleaseInterface(std::unique_ptr<T>& Interface) {
  Interface.reset();
}
