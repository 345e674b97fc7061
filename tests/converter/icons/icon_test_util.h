// What the icon writer tests share: test bitmaps, a fresh folder per test, byte readers and a way to run
// the outside readers of icon files without a shell.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/filter_gdiplus.h"
#include "platform/gdiplus/codec.h"
#include "platform/gdiplus/types.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

extern char** environ;

namespace icontest {

using TBitmapPtr = TOwned<TpxBitmap>;

// The pixel every test bitmap has at its top-left corner: red at half opacity, straight and premultiplied.
constexpr uint32_t HalfRedStraight = 0x80FF0000u;
constexpr uint32_t HalfRedPremultiplied = 0x80800000u;

// A W x H bitmap whose straight pixels mix transparent, half-transparent and opaque areas, gradients
// and flat runs; the Seed tells bitmaps of the same size apart. Its top-left pixel is HalfRed.
inline TBitmapPtr MakeTestBitmap(int32_t W, int32_t H, uint32_t Seed = 0) {
  TBitmapPtr B(Create<TpxBitmap>(W, H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint32_t A, R, G, Bl;
      if (Y >= H / 2) {  // flat opaque bands: long runs
        A = 255;
        R = (X / 8 * 40 + Seed) & 0xFF;
        G = 200;
        Bl = (Y / 4 * 30) & 0xFF;
      } else {
        A = (X + Y) % 7 == 0 ? 0 : 255 - (uint32_t(X + Y) * 255 / uint32_t(W + H));
        R = uint32_t(X) * 255 / uint32_t(W);
        G = uint32_t(Y) * 255 / uint32_t(H);
        Bl = (uint32_t(X * Y) + Seed * 17) & 0xFF;
      }
      B->Bits()[size_t(Y) * W + X] = GpPremultiply((A << 24) | (R << 16) | (G << 8) | Bl);
    }
  B->Bits()[0] = HalfRedPremultiplied;
  return B;
}

// The engine's filter, made to fail when asked to encode.
class TFailingFilter : public TpxFilterGdiPlus {
  DECLARE_CLASS(TFailingFilter, TpxFilterGdiPlus)
 public:
  void SaveToStream(TStream&, TpxBitmap*, const std::string&, const std::string&) override {
    throw EWriteError("test filter failure");
  }
};

// Sets the default canvas and filter classes and gives each test a fresh, private folder.
class TIconFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Template = (std::filesystem::temp_directory_path() / "pictavo-icon-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Dir = Template;
  }
  void TearDown() override {
    std::error_code E;
    std::filesystem::remove_all(Dir, E);
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  std::filesystem::path Dir;
  const TScopedGlobal<const TpxCanvasClass*> CanvasClass{DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>()};
  const TScopedGlobal<const TClassInfo*> FilterClass{DefaultFilterClass, &TpxFilterGdiPlus::StaticClass()};
};

inline std::vector<uint8_t> ReadAll(const std::string& FileName) {
  std::ifstream F(FileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& FileName, const uint8_t* Data, size_t Size) {
  std::ofstream F(FileName, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
}

inline uint32_t LE16(const std::vector<uint8_t>& D, size_t P) { return D.at(P) | uint32_t(D.at(P + 1)) << 8; }
inline uint32_t LE32(const std::vector<uint8_t>& D, size_t P) { return LE16(D, P) | LE16(D, P + 2) << 16; }
inline uint32_t BE32(const std::vector<uint8_t>& D, size_t P) {
  return uint32_t(D.at(P)) << 24 | uint32_t(D.at(P + 1)) << 16 | uint32_t(D.at(P + 2)) << 8 | D.at(P + 3);
}
inline uint32_t BE16(const std::vector<uint8_t>& D, size_t P) { return uint32_t(D.at(P)) << 8 | D.at(P + 1); }
inline std::string Text4(const std::vector<uint8_t>& D, size_t P) {
  return std::string(reinterpret_cast<const char*>(&D.at(P)), 4);
}

// The premultiplied pixels of a decoded PNG file; empty when it does not decode.
inline std::vector<uint32_t> DecodePng(const std::string& FileName, int32_t& W, int32_t& H) {
  const std::vector<uint8_t> Bytes = ReadAll(FileName);
  std::optional<TGpBitmap> B = GpLoadImage(Bytes);
  if (!B) return {};
  W = B->Width();
  H = B->Height();
  const auto* P = reinterpret_cast<const uint32_t*>(B->Bits());
  return {P, P + size_t(W) * size_t(H)};
}

inline std::vector<uint32_t> PixelsOf(const TpxBitmap& B) {
  return {B.Bits(), B.Bits() + size_t(B.Width()) * size_t(B.Height())};
}

// Two pictures of one closed shape, one drawn from both sides: the same coverage everywhere (no hole,
// no pixel more), and the same colour but for a few pixels on edges, where a back face may tie in
// depth with the front face beside it.
inline bool SameSolid(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  if (A.size() != B.size()) return false;
  size_t Covered = 0, Differ = 0;
  for (size_t I = 0; I < A.size(); ++I) {
    if (A[I] >> 24 != B[I] >> 24) return false;
    Covered += A[I] >> 24 != 0;
    Differ += A[I] != B[I];
  }
  return Differ * 500 <= Covered;
}

inline bool ToolInstalled(const std::string& Name) {
  const char* PathVar = std::getenv("PATH");
  std::string Paths = PathVar ? PathVar : "/usr/bin:/bin";
  size_t Start = 0;
  while (Start <= Paths.size()) {
    const size_t End = std::min(Paths.find(':', Start), Paths.size());
    const std::string Candidate = Paths.substr(Start, End - Start) + "/" + Name;
    if (End > Start && ::access(Candidate.c_str(), X_OK) == 0) return true;
    Start = End + 1;
  }
  return false;
}

// Runs a program with fixed arguments, without a shell; Output receives what it printed (standard output
// and error). The exit status, or -1 when it could not be run.
inline int RunTool(const std::vector<std::string>& Args, std::string* Output = nullptr) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const int Err = ::posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  std::string Text;
  char Buf[4096];
  ssize_t N;
  while ((N = ::read(Pipe[0], Buf, sizeof Buf)) > 0) Text.append(Buf, size_t(N));
  ::close(Pipe[0]);
  if (Output) *Output = Text;
  if (Err != 0) return -1;
  int Status = 0;
  if (::waitpid(Pid, &Status, 0) != Pid) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

#define SKIP_WITHOUT(Tool)                                                          \
  do {                                                                              \
    if (!icontest::ToolInstalled(Tool)) GTEST_SKIP() << Tool " is not installed"; \
  } while (0)

}  // namespace icontest
