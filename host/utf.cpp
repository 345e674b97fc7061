#include "host/utf.h"

#include <cstdint>

std::u16string Utf8ToUtf16(std::string_view S) {
  std::u16string R;
  R.reserve(S.size());
  size_t I = 0, N = S.size();
  while (I < N) {
    uint8_t C = static_cast<uint8_t>(S[I]);
    uint32_t Cp;
    int Len;
    if (C < 0x80) { Cp = C; Len = 1; }
    else if ((C & 0xE0) == 0xC0) { Cp = C & 0x1F; Len = 2; }
    else if ((C & 0xF0) == 0xE0) { Cp = C & 0x0F; Len = 3; }
    else if ((C & 0xF8) == 0xF0) { Cp = C & 0x07; Len = 4; }
    else { R.push_back(0xFFFD); ++I; continue; }
    if (I + Len > N) { R.push_back(0xFFFD); ++I; continue; }
    bool Ok = true;
    for (int K = 1; K < Len; ++K) {
      uint8_t D = static_cast<uint8_t>(S[I + K]);
      if ((D & 0xC0) != 0x80) { Ok = false; break; }
      Cp = (Cp << 6) | (D & 0x3F);
    }
    static const uint32_t MinCp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!Ok || Cp < MinCp[Len] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) {
      R.push_back(0xFFFD);
      ++I;
      continue;
    }
    AppendCodePoint(R, Cp);
    I += Len;
  }
  return R;
}

void AppendCodePoint(std::u16string& S, char32_t Cp) {
  if (Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) Cp = 0xFFFD;
  if (Cp < 0x10000) {
    S.push_back(static_cast<char16_t>(Cp));
    return;
  }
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
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    const uint32_t Cp = NextCodePoint(S, I);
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
  return R;
}
