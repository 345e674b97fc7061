// What the device's parts share (the device and its resources, the names and defaults): the
// trace text of a call and its values, and the checks that turn a bad value into an invalid call
// before it reaches the back end. Private to platform/d3d9.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "platform/d3d9/device_base.h"

namespace d3d9_detail {

// Short names for the two results every check here produces, so callers can return Ok or Invalid
// directly.
inline constexpr TD3DResult Ok = TD3DResult::Ok;
inline constexpr TD3DResult Invalid = TD3DResult::InvalidCall;
inline constexpr uint32_t Any = 0xFFFFFFFFu;

// Process-wide counter that starts at 1; being atomic, it can be read and advanced from several
// threads without a lock.
inline std::atomic<uint64_t> NextSerial{1};

// --- Trace formatting.

inline std::string Fmt(uint32_t V) { return std::to_string(V); }
inline std::string Fmt(int32_t V) { return std::to_string(V); }
inline std::string Fmt(bool V) { return V ? "true" : "false"; }
// %g gives six significant digits in fixed or exponent form, so 0.5 prints as "0.5" and 1e7 as
// "1e+07"; 32 bytes hold any such text.
inline std::string Fmt(float V) {
  char B[32];
  std::snprintf(B, sizeof B, "%g", double(V));
  return B;
}
inline std::string Fmt(const char* V) { return V; }
inline std::string Fmt(const std::string& V) { return V; }

// Wraps a number so overload resolution picks the hexadecimal form, e.g. Fmt(THex{255}) gives
// "0xFF".
struct THex {
  uint32_t V;
};
inline std::string Fmt(THex V) {
  char B[16];
  std::snprintf(B, sizeof B, "0x%X", V.V);
  return B;
}

inline std::string Fmt(TD3DRenderState S) { return D3DName(S); }
inline std::string Fmt(TD3DTransform T) { return D3DName(T); }

// Named formats print their name; a value outside the switch falls through to its number, so an
// unexpected argument still shows in the trace.
inline std::string Fmt(TD3DFormat F) {
  switch (F) {
    case TD3DFormat::Unknown:
      return "Unknown";
    case TD3DFormat::A8R8G8B8:
      return "A8R8G8B8";
    case TD3DFormat::D24S8:
      return "D24S8";
    case TD3DFormat::Index16:
      return "Index16";
  }
  return Fmt(uint32_t(F));
}
inline std::string Fmt(TD3DPool P) {
  switch (P) {
    case TD3DPool::Default:
      return "Default";
    case TD3DPool::SystemMem:
      return "SystemMem";
  }
  return Fmt(uint32_t(P));
}
inline std::string Fmt(TD3DPrimitiveType T) {
  switch (T) {
    case TD3DPrimitiveType::LineList:
      return "LineList";
    case TD3DPrimitiveType::TriangleList:
      return "TriangleList";
  }
  return Fmt(uint32_t(T));
}
// Any other enumeration prints as its number; the non-template overloads above win over this one
// for the types they name.
template <class E>
requires std::is_enum_v<E> std::string Fmt(E V) { return Fmt(uint32_t(V)); }

inline std::string Fmt(const TD3DColorValue& C) {
  return '(' + Fmt(C.R) + " " + Fmt(C.G) + " " + Fmt(C.B) + " " + Fmt(C.A) + ")";
}
inline std::string Fmt(const TD3DVector& V) { return '(' + Fmt(V.X) + " " + Fmt(V.Y) + " " + Fmt(V.Z) + ")"; }
// Rows are separated by ", " and entries within a row by a space: entry 0 of row 0 gets no
// separator, a later column gets " " and column 0 of a later row gets ", ".
inline std::string Fmt(const TD3DMatrix& M) {
  std::string S = "[";
  for (int R = 0; R < 4; ++R) {
    for (int C = 0; C < 4; ++C) {
      if (R || C) S += C ? " " : ", ";
      S += Fmt(M.M[R][C]);
    }
  }
  return S + "]";
}

// A null pointer prints as nil, an object deriving from TD3DResourceBase as its serial, and any
// other object as "Surface?"; the texture and buffer overloads below follow the same rule.
inline std::string Fmt(const TD3DSurface* S) {
  auto* R = dynamic_cast<const TD3DResourceBase*>(S);
  return S ? (R ? "Surface#" + std::to_string(R->Serial()) : "Surface?") : "nil";
}
inline std::string Fmt(const TD3DTexture* S) {
  auto* R = dynamic_cast<const TD3DResourceBase*>(S);
  return S ? (R ? "Texture#" + std::to_string(R->Serial()) : "Texture?") : "nil";
}
inline std::string Fmt(const TD3DVertexBuffer* S) {
  auto* R = dynamic_cast<const TD3DResourceBase*>(S);
  return S ? (R ? "VertexBuffer#" + std::to_string(R->Serial()) : "VertexBuffer?") : "nil";
}
inline std::string Fmt(const TD3DIndexBuffer* S) {
  auto* R = dynamic_cast<const TD3DResourceBase*>(S);
  return S ? (R ? "IndexBuffer#" + std::to_string(R->Serial()) : "IndexBuffer?") : "nil";
}
inline std::string Fmt(const TD3DRect* R) {
  if (!R) return "nil";
  return "(" + Fmt(R->Left) + " " + Fmt(R->Top) + " " + Fmt(R->Right) + " " + Fmt(R->Bottom) + ")";
}

// The comma fold formats each argument in order and puts ", " before all but the first, so
// Join(1u, true) gives "1, true" and Join() gives an empty string.
template <class... A>
inline std::string Join(const A&... Args) {
  std::string S;
  bool First = true;
  ((S += (First ? "" : ", ") + Fmt(Args), First = false), ...);
  return S;
}

template <class... A>
inline std::string TraceCall(const char* Name, const A&... Args) {
  return std::string(Name) + "(" + Join(Args...) + ")";
}

// --- Value checks.

struct TRange {
  // Inclusive bounds: Holds is true when Min <= V <= Max.
  uint32_t Min, Max;
  bool Holds(uint32_t V) const { return V >= Min && V <= Max; }
};
inline constexpr TRange Bool{0, 1};
// Min is above Max, so Holds is false for every value; it stands for a state with no known range.
inline constexpr TRange Nothing{1, 0};

inline TRange RenderStateRange(TD3DRenderState S) {
  const TD3DRenderStateInfo* I = D3DRenderStateInfo(S);
  // A state missing from the render-state table gets Nothing, so any value set on it fails Valid.
  return I ? TRange{I->Min, I->Max} : Nothing;
}

inline TRange StageRange(TD3DTextureStageState S) {
  using T = TD3DTextureStageState;
  switch (S) {
    case T::ColorOp:
    case T::AlphaOp:
      return {1, 4};
    // NOLINTNEXTLINE(bugprone-branch-clone): two enumerations, texture arguments and transform flags, both span 0 to 2
    case T::ColorArg1:
    case T::ColorArg2:
    case T::AlphaArg1:
    case T::AlphaArg2:
      return {0, 2};
    // Valid also rejects 1 for this state, so only 0 and 2 pass.
    case T::TextureTransformFlags:
      return {0, 2};
  }
  return Nothing;
}

inline TRange SamplerRange(TD3DSamplerState S) {
  switch (S) {
    case TD3DSamplerState::MagFilter:
    case TD3DSamplerState::MinFilter:
      return {1, 2};
    case TD3DSamplerState::MipFilter:
      return {0, 2};
  }
  return Nothing;
}

inline bool ValidTransform(TD3DTransform T) {
  return T == TD3DTransform::World || T == TD3DTransform::View || T == TD3DTransform::Projection ||
         T == TD3DTransform::Texture0;
}

inline bool Finite(const TD3DVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// Only Point, Spot and Directional lights pass. Each test is written as !(x >= 0), so a NaN range,
// attenuation or angle fails just as a negative one does. Directional and Spot lights need a
// non-zero direction, only non-directional lights have range and attenuation checked, and a spot
// needs 0 <= Theta <= Phi <= pi, so Theta 0.5 with Phi 0.3 is rejected.
inline bool ValidLight(const TD3DLight& L) {
  bool Directed = L.Type == TD3DLightType::Directional || L.Type == TD3DLightType::Spot;
  if (L.Type != TD3DLightType::Point && !Directed) return false;
  if (!Finite(L.Position) || !Finite(L.Direction)) return false;
  if (Directed && L.Direction == TD3DVector{}) return false;
  if (L.Type != TD3DLightType::Directional) {
    if (!(L.Range >= 0) || !(L.Attenuation0 >= 0) || !(L.Attenuation1 >= 0) || !(L.Attenuation2 >= 0)) return false;
  }
  if (L.Type == TD3DLightType::Spot && !(L.Theta >= 0 && L.Phi >= L.Theta && L.Phi <= std::numbers::pi_v<float>))
    return false;
  return true;
}

// Dispatches on the setting's alternative; a material is always accepted, and both light settings
// also need Index below D3DMaxLights.
inline bool Valid(const TD3DSetting& S) {
  struct TCheck {
    bool operator()(const TD3DRenderStateSetting& X) const { return RenderStateRange(X.State).Holds(X.Value); }
    bool operator()(const TD3DTransformSetting& X) const { return ValidTransform(X.Type); }
    bool operator()(const TD3DStageSetting& X) const {
      return StageRange(X.Type).Holds(X.Value) &&
             (X.Type != TD3DTextureStageState::TextureTransformFlags || X.Value != 1);
    }
    bool operator()(const TD3DSamplerSetting& X) const { return SamplerRange(X.Type).Holds(X.Value); }
    bool operator()(const TD3DLightSetting& X) const { return X.Index < D3DMaxLights && ValidLight(X.Light); }
    bool operator()(const TD3DLightEnableSetting& X) const { return X.Index < D3DMaxLights; }
    bool operator()(const TD3DMaterialSetting&) const { return true; }
  };
  return std::visit(TCheck{}, S);
}

// A type outside the switch gives 0; for a known type, 10 triangles take 30 indices.
inline uint32_t IndicesPerPrimitive(TD3DPrimitiveType T) {
  switch (T) {
    case TD3DPrimitiveType::LineList:
      return 2;
    case TD3DPrimitiveType::TriangleList:
      return 3;
  }
  return 0;
}

inline bool ValidSamples(TD3DMultisample S) {
  return S == TD3DMultisample::None || S == TD3DMultisample::Samples2 || S == TD3DMultisample::Samples4;
}

// Needs a non-empty rectangle with a non-negative origin that ends within the surface; the
// unsigned casts are exact because Right > Left >= 0. On a 640x480 surface {0,0,640,480} passes,
// while {0,0,641,480} and {5,0,5,10} fail.
inline bool RectInside(const TD3DRect& R, const TD3DSurfaceDesc& D) {
  return R.Left >= 0 && R.Top >= 0 && R.Left < R.Right && R.Top < R.Bottom && uint32_t(R.Right) <= D.Width &&
         uint32_t(R.Bottom) <= D.Height;
}

// The rectangle covering the whole surface; for a surface with non-zero sides it always passes
// RectInside.
inline TD3DRect Whole(const TD3DSurfaceDesc& D) { return {0, 0, int32_t(D.Width), int32_t(D.Height)}; }

}  // namespace d3d9_detail
