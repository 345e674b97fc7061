// UTF-8 <-> UTF-16 conversion. Invalid input never fails: bad sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view S);
std::string Utf16ToUtf8(std::u16string_view S);
// S with each byte that starts no valid UTF-8 sequence read as U+FFFD, as Utf8ToUtf16 reads it; S itself
// when it is valid.
std::string ValidUtf8(std::string_view S);
// The character at S[I], a surrogate pair read as one; I moves past it. A lone surrogate reads as
// U+FFFD. I must be below S's size.
char32_t NextCodePoint(std::u16string_view S, size_t& I);
// Appends a character as one UTF-16 unit or a surrogate pair; a surrogate or a code past U+10FFFF
// appends U+FFFD.
void AppendCodePoint(std::u16string& S, char32_t Cp);
