// The process's locale for one scope, as a user's environment sets it: the program takes it from there at
// its start. The setup script installs the locales the tests name (REQUIRE_LOCALE).
#pragma once

#include <clocale>
#include <string>

#include "tests/display_required.h"

class TScopedLocale {
 public:
  explicit TScopedLocale(const char* Name) : FName(Name), FSaved(std::setlocale(LC_ALL, nullptr)) {
    FSet = std::setlocale(LC_ALL, Name) != nullptr;
  }
  ~TScopedLocale() { std::setlocale(LC_ALL, FSaved.c_str()); }
  TScopedLocale(const TScopedLocale&) = delete;
  TScopedLocale& operator=(const TScopedLocale&) = delete;
  bool Set() const { return FSet; }
  const std::string& Name() const { return FName; }

 private:
  std::string FName;
  std::string FSaved;
  bool FSet = false;
};

#define REQUIRE_LOCALE(Scope) \
  REQUIRE_PROVIDED((Scope).Set(), "No locale " + (Scope).Name(), "scripts/setup.sh installs it")
