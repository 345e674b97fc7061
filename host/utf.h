// UTF-8 <-> UTF-16 conversion. Invalid input never fails: bad sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view S);
std::string Utf16ToUtf8(std::u16string_view S);
