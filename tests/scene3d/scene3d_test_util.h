// What the tests of 3D objects share: a recording canvas of a given size, new objects owned by the
// test, points compared with a tolerance, and an object tree as component text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "host/scoped.h"
#include "host/streams.h"
#include "recording_canvas3d.h"
#include "scene3d/object3d.h"

inline TOwned<TRecordingCanvas3D> RecordingCanvas(int W = 200, int H = 100) {
  TolCanvas* C = CanvasClassOf3D<TRecordingCanvas3D>()->CreateFromWindow(nullptr, W, H, false, olLowQuality);
  return TOwned<TRecordingCanvas3D>(static_cast<TRecordingCanvas3D*>(C));
}

// A component without owner, or a value object.
template <class T>
TOwned<T> Make() {
  if constexpr (std::is_base_of_v<TComponent, T>)
    return TOwned<T>(Create<T>(nullptr));
  else
    return TOwned<T>(Create<T>());
}

inline TolVector V(float X, float Y, float Z, float W = 1) { return MakeVector3D(X, Y, Z, W); }

inline void ExpectPoint(const TolVector& P, float X, float Y, float Z, float Tol = 1e-5f) {
  EXPECT_NEAR(P.X, X, Tol);
  EXPECT_NEAR(P.Y, Y, Tol);
  EXPECT_NEAR(P.Z, Z, Tol);
}

inline std::string SaveText(TolObject* O) {
  TMemoryStream S;
  SaveObjectToText3D(O, S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}
