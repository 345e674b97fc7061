// What a test changes outside itself, undone when its scope ends however it ends: a failing assertion
// or an exception leaves the next test the world it expects.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

// A process-wide setting (the default canvas or filter class, the designer hook, the application) set
// for one scope and put back.
template <class T>
class TScopedGlobal {
 public:
  TScopedGlobal(T& Global, T Value) : FGlobal(Global), FSaved(std::exchange(Global, std::move(Value))) {}
  ~TScopedGlobal() { FGlobal = std::move(FSaved); }
  TScopedGlobal(const TScopedGlobal&) = delete;
  TScopedGlobal& operator=(const TScopedGlobal&) = delete;

 private:
  T& FGlobal;
  T FSaved;
};

template <class T, class V>
TScopedGlobal(T&, V) -> TScopedGlobal<T>;

// Runs Undo when the scope ends: for a change that no single setting holds (a runtime swapped for a
// fake, and the objects that must go before the fake does).
template <class F>
class TAtScopeEnd {
 public:
  explicit TAtScopeEnd(F Undo) : FUndo(std::move(Undo)) {}
  ~TAtScopeEnd() { FUndo(); }
  TAtScopeEnd(const TAtScopeEnd&) = delete;
  TAtScopeEnd& operator=(const TAtScopeEnd&) = delete;

 private:
  F FUndo;
};

// A file the test makes at Path, removed at the end of the scope (nothing when it was never made).
class TScopedFile {
 public:
  explicit TScopedFile(std::filesystem::path Path) : FPath(std::move(Path)) {}
  ~TScopedFile() {
    std::error_code Ignored;
    std::filesystem::remove(FPath, Ignored);
  }
  TScopedFile(const TScopedFile&) = delete;
  TScopedFile& operator=(const TScopedFile&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// This thread opens files as an ordinary user (nobody) for the life of the scope when the tests run as
// root, for whom no permission bit counts; the process's own user and its other threads stay as they
// are. Nothing when the tests run as an ordinary user, or when the system does not let root change it
// (a test checks what it needs, a file it cannot read, and skips without).
class TScopedOrdinaryFileUser {
 public:
  TScopedOrdinaryFileUser() {
    if (::geteuid() != 0) return;
    FGroup = ::setfsgid(Nobody);
    FUser = ::setfsuid(Nobody);
    FChanged = true;
  }
  ~TScopedOrdinaryFileUser() {
    if (!FChanged) return;
    ::setfsuid(FUser);
    ::setfsgid(FGroup);
  }
  TScopedOrdinaryFileUser(const TScopedOrdinaryFileUser&) = delete;
  TScopedOrdinaryFileUser& operator=(const TScopedOrdinaryFileUser&) = delete;

 private:
  static constexpr unsigned Nobody = 65534;
  int FUser = 0;
  int FGroup = 0;
  bool FChanged = false;
};
