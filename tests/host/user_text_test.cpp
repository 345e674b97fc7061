// What a user reads is UTF-8 whatever the locale's character set and whatever the bytes of a file's name:
// the system's reasons, names in their display form, and any exception's message.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/eventloop.h"
#include "host/sysutils.h"
#include "host/utf.h"
#include "tests/scoped_locale.h"

namespace {

// Each bad byte reads as U+FFFD, as Utf8ToUtf16 reads it; valid text stays as it is.
TEST(UserText, ValidUtf8ReplacesEachByteThatStartsNothingValid) {
  const struct {
    std::string In, Out;
  } Cases[] = {
      {"caf\u00E9 \U0001F600 \uFFFD", "caf\u00E9 \U0001F600 \uFFFD"},  // valid: kept
      {"caf\xE9", "caf\uFFFD"},                                        // Latin-1 é
      {"\x80\xBF", "\uFFFD\uFFFD"},                                    // stray continuations
      {"\xE2\x82", "\uFFFD\uFFFD"},                                    // a sequence cut short
      {"\xC0\xAF", "\uFFFD\uFFFD"},                                    // overlong "/"
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},                          // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},                // past U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},                // NUL is a character
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ValidUtf8(C.In), C.Out) << C.In;
    EXPECT_EQ(ValidUtf8(C.In), Utf16ToUtf8(Utf8ToUtf16(C.In))) << C.In;
  }
}

// EACCES in each locale's words, whatever the locale's character set (the C library gives "accord\xE9e"
// under fr_FR and EUC-JP bytes under ja_JP.eucJP).
TEST(UserText, TheSystemsReasonIsUtf8InTheLocalesLanguage) {
  const struct {
    const char* Locale;
    const char* Denied;
  } Cases[] = {
      {"C", "Permission denied"},
      {"de_DE.UTF-8", "Keine Berechtigung"},
      {"fr_FR", "Permission non accord\u00E9e"},
      {"tr_TR.UTF-8", "Eri\u015Fim engellendi"},
      {"ja_JP.eucJP", "\u8A31\u53EF\u304C\u3042\u308A\u307E\u305B\u3093"},
  };
  for (const auto& C : Cases) {
    const TScopedLocale Users(C.Locale);
    REQUIRE_LOCALE(Users);
    EXPECT_EQ(SystemErrorText(EACCES), C.Denied) << C.Locale;
  }
}

// A name's bytes read in the file-name encoding, UTF-8 unless G_FILENAME_ENCODING names another; a byte
// that reads as nothing shows as U+FFFD.
TEST(UserText, AFileNameShowsInItsDisplayForm) {
  const struct {
    const char* Encoding;  // nil: unset
    const char* Name;
    const char* Shown;
  } Cases[] = {
      {nullptr, "/models/vid\xC3\xA9o.3ds", "/models/vid\u00E9o.3ds"},
      {nullptr, "/models/vid\xE9.3ds", "/models/vid\uFFFD.3ds"},
      {"ISO-8859-1", "/models/vid\xE9.3ds", "/models/vid\u00E9.3ds"},
  };
  for (const auto& C : Cases) {
    const char* Before = std::getenv("G_FILENAME_ENCODING");
    const std::string Saved = Before ? Before : "";
    if (C.Encoding)
      ::setenv("G_FILENAME_ENCODING", C.Encoding, 1);
    else
      ::unsetenv("G_FILENAME_ENCODING");
    // GLib reads the encoding when a thread first asks, as the program's one thread does at its start.
    std::string Shown;
    std::thread([&] { Shown = DisplayFileName(C.Name); }).join();
    if (Before)
      ::setenv("G_FILENAME_ENCODING", Saved.c_str(), 1);
    else
      ::unsetenv("G_FILENAME_ENCODING");
    EXPECT_EQ(Shown, C.Shown) << C.Name << " under " << (C.Encoding ? C.Encoding : "UTF-8");
  }
}

// What an exception carries from outside (a name read from a file) reaches the user as UTF-8.
TEST(UserText, AnExceptionsMessageIsUtf8) {
  const std::string Shown = ExceptionMessage(std::make_exception_ptr(EReadError("Mesh \"Bo\xEEte\" has no faces")));
  EXPECT_EQ(Shown, "Mesh \"Bo\uFFFDte\" has no faces");
  EXPECT_EQ(ExceptionMessage(std::make_exception_ptr(std::runtime_error("d\xE9j\xE0"))), "d\uFFFDj\uFFFD");
}

}  // namespace
