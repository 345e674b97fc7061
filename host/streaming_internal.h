// What the four parts of component streaming share (reader, writer, binary to text, text to
// binary): the signature, the one nesting count of them all, little-endian fields, the 80-bit
// extended type and the error that has already been reported. Private to host/streaming_*.cpp.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "host/streaming.h"

namespace streaming_detail {

constexpr char Signature[4] = {'T', 'P', 'F', '0'};
constexpr int MaxShortStr = 255;

// An error already reported to the error hook (or beyond its reach): outer properties pass it on.
PICTAVO_EXCEPTION(EReadErrorReported, EReadError)

[[noreturn]] inline void InvalidValue() { throw EReadError("Invalid property value"); }

constexpr const char* TooDeep = "Objects, lists or collections nested too deeply";

// The nesting of everything that streams on this thread. A reader that a setter or a defined
// property starts while another reads (a style held in a binary property, or given as text) runs on
// the same stack, and so do the writers and conversions it starts: each continues the count of the
// one running, and the limit bounds the whole. A refused level refuses the outermost operation too,
// even where code in between took the error for a failed inner load and went on: the level count
// refuses every further level, and the reader checks once more before it finishes.
struct TNesting {
  int Depth = 0;
  bool Refused = false;  // since a level was refused; cleared when the outermost level ends
};
inline thread_local TNesting Nesting;

template <class E>
[[noreturn]] void RaiseTooDeep() {
  throw E(TooDeep);
}

inline uint64_t LoadLE(const uint8_t* P, int N) {
  uint64_t V = 0;
  for (int I = N - 1; I >= 0; --I) V = (V << 8) | P[I];
  return V;
}

inline void StoreLE(uint8_t* P, uint64_t V, int N) {
  for (int I = 0; I < N; ++I) {
    P[I] = static_cast<uint8_t>(V & 0xFF);
    V >>= 8;
  }
}

// The 80-bit extended type: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
inline double DecodeExtended(const uint8_t* P) {
  uint64_t Mant = LoadLE(P, 8);
  unsigned SignExp = static_cast<unsigned>(LoadLE(P + 8, 2));
  bool Neg = (SignExp & 0x8000) != 0;
  int Exp = static_cast<int>(SignExp & 0x7FFF);
  double V;
  if (Exp == 0x7FFF)
    V = (Mant << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  else if (Mant == 0)
    V = 0;
  else
    V = std::ldexp(static_cast<double>(Mant), (Exp == 0 ? 1 : Exp) - 16383 - 63);
  return Neg ? -V : V;
}

// Rounds through the shortest decimal text of D: a single written as text and read back as a double
// then comes back exactly, even where rounding the double directly would round twice.
inline float DoubleToSingle(double D) {
  if (std::isnan(D)) return std::numeric_limits<float>::quiet_NaN();
  if (std::isinf(D)) return D > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  constexpr double Max = std::numeric_limits<float>::max();
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, D);
  float F = 0;
  auto P = std::from_chars(Buf, R.ptr, F);
  if (P.ec == std::errc()) return F;
  if (D > Max) return std::numeric_limits<float>::infinity();
  if (D < -Max) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(D);
}

inline bool IsDottedIdent(std::string_view S) {
  if (S.empty()) return false;
  while (true) {
    size_t Dot = S.find('.');
    if (!IsValidIdent(S.substr(0, Dot))) return false;
    if (Dot == std::string_view::npos) return true;
    S.remove_prefix(Dot + 1);
  }
}

inline bool IsIntType(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }
inline bool IsFloatType(TValueType T) { return T == vaSingle || T == vaDouble || T == vaExtended; }

inline std::string DescribeComponent(const TComponent* C) {
  if (!C) return std::string();
  return C->Name().empty() ? C->ClassName() : C->Name();
}

}  // namespace streaming_detail
