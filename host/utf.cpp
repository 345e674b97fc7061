/*
 * Converts between UTF-8 and UTF-16 without ever failing. NextUtf8 decodes one UTF-8 character,
 * reading a byte that starts no valid sequence as U+FFFD and moving past that byte only;
 * AppendUtf8 encodes a code point. Utf8ToUtf16 and ValidUtf8 both walk with NextUtf8, so they
 * agree on which bytes are bad. NextCodePoint and AppendCodePoint handle the UTF-16 side, joining
 * and splitting surrogate pairs.
 */
#include "host/utf.h"

#include <cstdint>

namespace {

// The character of the UTF-8 sequence at S[I], I moved past it; a byte that starts no valid sequence
// (a stray continuation, a cut or overlong sequence, a surrogate, a code past U+10FFFF) reads as
// U+FFFD and moves I by one.
char32_t NextUtf8(std::string_view S, size_t& I) {
  const uint8_t C = static_cast<uint8_t>(S[I]);
  uint32_t Cp;
  size_t Len;
  if (C < 0x80) { ++I; return C; }
  else if ((C & 0xE0) == 0xC0) { Cp = C & 0x1F; Len = 2; }
  else if ((C & 0xF0) == 0xE0) { Cp = C & 0x0F; Len = 3; }
  else if ((C & 0xF8) == 0xF0) { Cp = C & 0x07; Len = 4; }
  else { ++I; return 0xFFFD; }
  // A sequence cut off by the end of S reads as U+FFFD, and only its lead byte is used up, so the
  // bytes after it are decoded on their own.
  if (I + Len > S.size()) { ++I; return 0xFFFD; }
  for (size_t K = 1; K < Len; ++K) {
    const uint8_t D = static_cast<uint8_t>(S[I + K]);
    if ((D & 0xC0) != 0x80) { ++I; return 0xFFFD; }
    Cp = (Cp << 6) | (D & 0x3F);
  }
  // MinCp[Len] is the smallest code that needs Len bytes: C0 80 decodes to 0, below 0x80, so this
  // overlong form gives U+FFFD.
  static const uint32_t MinCp[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (Cp < MinCp[Len] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) { ++I; return 0xFFFD; }
  I += Len;
  return Cp;
}

void AppendUtf8(std::string& R, uint32_t Cp) {
  if (Cp < 0x80) {
    R.push_back(static_cast<char>(Cp));
  } else if (Cp < 0x800) {
    R.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
    R.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else if (Cp < 0x10000) {
    R.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
    R.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    R.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else {
    R.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
    R.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
    R.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    R.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view S) {
  std::u16string R;
  // Each UTF-8 byte gives at most one UTF-16 unit (four bytes give two), so S.size() is an upper
  // bound.
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) AppendCodePoint(R, NextUtf8(S, I));
  return R;
}

std::string ValidUtf8(std::string_view S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    const size_t Start = I;
    const char32_t Cp = NextUtf8(S, I);
    if (Cp < 0x80 || I - Start > 1)
      R.append(S.substr(Start, I - Start));
    else
      AppendUtf8(R, Cp);  // the replacement of a byte that starts nothing valid
  }
  return R;
}

void AppendCodePoint(std::u16string& S, char32_t Cp) {
  if (Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) Cp = 0xFFFD;
  if (Cp < 0x10000) {
    S.push_back(static_cast<char16_t>(Cp));
    return;
  }
  // For U+1F600, 0xF600 is left; the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is
  // 0xDC00 + 0x200 = 0xDE00.
  Cp -= 0x10000;
  S.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
  S.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
}

char32_t NextCodePoint(std::u16string_view S, size_t& I) {
  const char32_t Cp = S[I++];
  if (Cp >= 0xD800 && Cp <= 0xDBFF && I < S.size() && S[I] >= 0xDC00 && S[I] <= 0xDFFF)
    return 0x10000 + ((Cp - 0xD800) << 10) + (S[I++] - 0xDC00);
  return Cp >= 0xD800 && Cp <= 0xDFFF ? 0xFFFD : Cp;
}

std::string Utf16ToUtf8(std::u16string_view S) {
  std::string R;
  // Only a starting size: one unit can need up to three bytes.
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) AppendUtf8(R, NextCodePoint(S, I));
  return R;
}
