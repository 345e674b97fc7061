// UTF-16 read a character at a time: a surrogate pair is one character, a lone surrogate U+FFFD; and
// characters written back as one unit or a pair.
#include "host/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf16Characters, PairsAreOneCharacterAndLoneSurrogatesReplaced) {
  const struct {
    std::u16string Text;
    std::vector<char32_t> Read;
  } Cases[] = {
      {u"a\u00e9", {U'a', 0xE9}},
      {u"\U0001F600", {0x1F600}},                                      // D83D DE00
      {std::u16string{char16_t(0xD83D)}, {0xFFFD}},                    // a high one at the end
      {std::u16string{char16_t(0xD83D), u'b'}, {0xFFFD, U'b'}},        // a high one before a letter
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, {0xFFFD, 0xFFFD}},  // low before high
  };
  for (const auto& C : Cases) {
    std::vector<char32_t> Read;
    for (size_t I = 0; I < C.Text.size();) Read.push_back(NextCodePoint(C.Text, I));
    EXPECT_EQ(Read, C.Read) << Utf16ToUtf8(C.Text);
  }
  std::u16string Back;
  for (char32_t Cp : {char32_t(U'a'), char32_t(0x1F600), char32_t(0xD800), char32_t(0x110000)})
    AppendCodePoint(Back, Cp);
  EXPECT_EQ(Back, u"a\U0001F600\uFFFD\uFFFD");
}

}  // namespace
