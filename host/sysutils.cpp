/*
 * Number and text helpers. Rounding and truncation saturate at the integer bounds instead of
 * overflowing. Float and integer text is formatted and parsed with <charconv>, which ignores the
 * locale, and the special float values are spelled NAN and INF. Case conversion and comparison
 * affect ASCII letters only. GLib converts file names and system error texts into UTF-8 for
 * display.
 */
#include "host/sysutils.h"

#include <glib.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/utf.h"

namespace {

template <class I>
I SaturatingCast(double X) {
  // NaN becomes 0, and values at or beyond either bound clamp to that bound.
  if (std::isnan(X)) return 0;
  // The bounds are exact powers of two, so the compares are exact.
  const double Lo = static_cast<double>(std::numeric_limits<I>::min());
  // Hi is max + 1, for example 2^31 for int32_t, so 3e9 clamps to 2147483647 while 2147483647.0
  // itself converts exactly.
  const double Hi = -Lo;
  if (X <= Lo) return std::numeric_limits<I>::min();
  if (X >= Hi) return std::numeric_limits<I>::max();
  return static_cast<I>(X);
}

}  // namespace

// nearbyint follows the current rounding mode. In the default mode, halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double X) { return SaturatingCast<int32_t>(std::nearbyint(X)); }
int64_t Round64(double X) { return SaturatingCast<int64_t>(std::nearbyint(X)); }
int32_t Trunc(double X) { return SaturatingCast<int32_t>(std::trunc(X)); }
int64_t Trunc64(double X) { return SaturatingCast<int64_t>(std::trunc(X)); }

std::string FloatToStr(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  char Buf[64];
  // to_chars writes the shortest text that reads back to the same value, so 0.1 gives "0.1". The
  // special values above use names that TryStrToFloat accepts back.
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, R.ptr);
}

std::string SingleToStr(float Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, R.ptr);
}

bool TryStrToFloat(std::string_view S, double& Value) {
  std::string T = Trim(S);
  std::string_view V = T;
  if (V.empty()) return false;
  // The special names match ignoring case. A leading '+' is removed because from_chars rejects it.
  // The whole trimmed text must parse, so "1.5x" fails, and out-of-range input such as "1e999"
  // fails through the error code.
  if (SameText(V, "NAN")) { Value = std::numeric_limits<double>::quiet_NaN(); return true; }
  if (SameText(V, "INF") || SameText(V, "+INF")) { Value = std::numeric_limits<double>::infinity(); return true; }
  if (SameText(V, "-INF")) { Value = -std::numeric_limits<double>::infinity(); return true; }
  if (V.front() == '+') V.remove_prefix(1);
  double D = 0;
  auto R = std::from_chars(V.data(), V.data() + V.size(), D);
  if (R.ec != std::errc() || R.ptr != V.data() + V.size()) return false;
  Value = D;
  return true;
}

double StrToFloat(std::string_view S) {
  double D;
  if (!TryStrToFloat(S, D)) throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  return D;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) {
  std::string T = Trim(S);
  std::string_view V = T;
  bool Neg = false;
  // Accepts an optional sign and then a '$' or 0x/0X prefix for hex, so "-$10" gives -16. The
  // digits are parsed unsigned, which allows a magnitude of 2^63 only when the sign is negative.
  if (!V.empty() && (V.front() == '+' || V.front() == '-')) {
    Neg = V.front() == '-';
    V.remove_prefix(1);
  }
  int Base = 10;
  if (!V.empty() && V.front() == '$') {
    Base = 16;
    V.remove_prefix(1);
  } else if (V.size() > 1 && V[0] == '0' && (V[1] == 'x' || V[1] == 'X')) {
    Base = 16;
    V.remove_prefix(2);
  }
  if (V.empty()) return false;
  uint64_t U = 0;
  auto R = std::from_chars(V.data(), V.data() + V.size(), U, Base);
  if (R.ec != std::errc() || R.ptr != V.data() + V.size()) return false;
  if (U > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    if (!(Neg && U == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1)) return false;
  }
  // Negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes the int64 minimum
  // without signed overflow.
  Value = Neg ? static_cast<int64_t>(0 - U) : static_cast<int64_t>(U);
  return true;
}

bool TryStrToInt(std::string_view S, int32_t& Value) {
  int64_t V;
  if (!TryStrToInt64(S, V)) return false;
  std::string T = Trim(S);
  bool Hex = T.find('$') != std::string::npos || T.find("0x") != std::string::npos ||
             T.find("0X") != std::string::npos;
  // Hex text up to 0xFFFFFFFF is taken as a 32-bit pattern, so "$FFFFFFFF" gives -1. Decimal text
  // must fit in int32_t.
  if (Hex && V >= 0 && V <= 0xFFFFFFFFLL) {
    Value = static_cast<int32_t>(static_cast<uint32_t>(V));
    return true;
  }
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max()) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

int32_t StrToInt(std::string_view S) {
  int32_t V;
  if (!TryStrToInt(S, V)) throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return V;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

std::string IntToHex(uint64_t Value, int Digits) {
  static const char* H = "0123456789ABCDEF";
  std::string S;
  do {
    S.insert(S.begin(), H[Value & 15]);
    Value >>= 4;
  } while (Value != 0);
  while (static_cast<int>(S.size()) < Digits) S.insert(S.begin(), '0');
  return S;
}

std::string UpperCase(std::string_view S) {
  std::string R(S);
  // Only ASCII letters change. Bytes of 0x80 and above pass through unchanged, so UTF-8 sequences
  // stay intact.
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return R;
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return R;
}

static inline unsigned char FoldAscii(unsigned char C) { return (C >= 'a' && C <= 'z') ? C - 32 : C; }

// Lowercase ASCII folds to uppercase before an unsigned byte compare, and a shorter common prefix
// sorts first. Because of the fold, "a_" sorts after "ab": '_' (95) is above 'B' (66).
int CompareText(std::string_view A, std::string_view B) {
  size_t N = A.size() < B.size() ? A.size() : B.size();
  for (size_t I = 0; I < N; ++I) {
    unsigned char X = FoldAscii(static_cast<unsigned char>(A[I]));
    unsigned char Y = FoldAscii(static_cast<unsigned char>(B[I]));
    if (X != Y) return X < Y ? -1 : 1;
  }
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

// The length check first lets strings of different lengths return without a scan.
bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

std::string Trim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
  return std::string(S.substr(B, E - B));
}

bool IsValidIdent(std::string_view S) {
  // Requires an ASCII letter or underscore first, then only letters, digits and underscores. The
  // empty string fails.
  if (S.empty()) return false;
  auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
  if (!Alpha(S[0])) return false;
  for (char C : S)
    if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
  return true;
}

std::string ProgramFolder() {
  std::array<char, PATH_MAX + 1> Buf{};
  // readlink does not add a terminator, so N gives the length. The folder keeps its trailing
  // slash, and any failure yields an empty string.
  const ssize_t N = readlink("/proc/self/exe", Buf.data(), PATH_MAX);
  if (N <= 0) return {};
  const std::string Exe(Buf.data(), static_cast<size_t>(N));
  const size_t Slash = Exe.rfind('/');
  return Slash == std::string::npos ? std::string() : Exe.substr(0, Slash + 1);
}

std::string DisplayFileName(std::string_view FileName) {
  const std::string Name(FileName);
  // GLib returns newly allocated UTF-8, which is copied and then freed with g_free.
  gchar* Shown = g_filename_display_name(Name.c_str());
  std::string R(Shown);
  g_free(Shown);
  return R;
}

// GLib's own g_strerror would do, but it keeps the first text it made for each number whatever the locale
// is later; this follows the locale in force.
std::string SystemErrorText(int Error) {
  char Buffer[256];
  // The GNU form of strerror_r returns the text, which may be a static string rather than Buffer,
  // so its return value is the one used.
  const char* Local = strerror_r(Error, Buffer, sizeof Buffer);
  gchar* Utf8 = g_locale_to_utf8(Local, -1, nullptr, nullptr, nullptr);
  // The text is converted from the locale's encoding to UTF-8. If the conversion fails, the raw
  // text goes through ValidUtf8 instead.
  std::string R = Utf8 ? std::string(Utf8) : ValidUtf8(Local);
  g_free(Utf8);
  return R;
}
