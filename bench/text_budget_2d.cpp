// Text under the font budget, paint after paint, through the drawing layer's canvas into a bitmap: the
// scenes that zoom, resize, animate and stand still in ordinary use. Each case runs in a process of its own,
// once with the budget as set and once lifted, and prints for each: CPU time a paint (the mean over the
// paints it names, and the longest), the pixels changed from the paint before, those off the look the
// lifted budget gives at the same paint, and what the heap and the resident memory grew by.
// Usage: text_budget_2d [CASE...]   (all cases without one; a case's name as the table prints it)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "bench/run_times.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/engine2d_module.h"
#include "host/modules.h"
#include "platform/gdiplus/text.h"

namespace {

// One text of a paint: its em in pixels, zoom and turn about its place, and whether it is hinted.
struct TText {
  float Em = 12;
  float Zoom = 1;
  float Turn = 0;
  float X = 0, Y = 0;
  bool Hinted = false;
};

// A scene: the texts its paint number N draws.
using TScene = std::function<std::vector<TText>(int N)>;

// Texts in a grid of cells of 64 x 40 pixels, 16 to a row.
TText InCell(int K, float Em) {
  TText T;
  T.Em = Em;
  T.X = float(4 + (K % 16) * 64);
  T.Y = float(4 + (K / 16) * 40);
  return T;
}

class TPainter {
 public:
  TPainter() : FBitmap(Create<TpxBitmap>(1040, 720)) {
    TpxCanvas* C = FBitmap->GetCanvas();
    C->Fill()->SetSolidColor(0xFF000000);
    C->Font()->SetFamily("Arial");
  }
  ~TPainter() { Free(FBitmap); }
  TPainter(const TPainter&) = delete;
  TPainter& operator=(const TPainter&) = delete;

  // A paint of Texts, each laid out (measured) before the paint as a layout pass does; returns its CPU ms.
  double Paint(const std::vector<TText>& Texts) {
    auto* C = static_cast<TpxCanvasGdiPlus*>(FBitmap->GetCanvas());
    const double T0 = ProcessCpuMs();
    for (const TText& T : Texts) {
      C->SetMatrix(IdentityMatrix);
      C->Font()->SetSize(T.Em);
      TpxRect R{0, 0, 0, 0};
      C->MeasureText(R, R, Label, false, pnTextAlignNear, pnTextAlignNear);
    }
    {
      const TpxCanvasScene Scene(C);
      C->SetMatrix(IdentityMatrix);
      C->ClearRect(TpxRect{0, 0, float(FBitmap->Width()), float(FBitmap->Height())}, 0);
      for (const TText& T : Texts) {
        const float A = T.Turn * std::numbers::pi_v<float> / 180;
        const float Co = std::cos(A) * T.Zoom, Si = std::sin(A) * T.Zoom;
        C->SetMatrix(TpxMatrix{Co, Si, 0, -Si, Co, 0, T.X, T.Y, 1});
        C->SetTextRendering(T.Hinted ? pnClearType : pnAntiAlias);
        C->Font()->SetSize(T.Em);
        const TpxRect R{0, 0, 200, 100};
        C->FillText(R, R, Label, false, 1, pnTextAlignNear, pnTextAlignNear);
      }
    }
    return ProcessCpuMs() - T0;
  }
  std::vector<uint32_t> Pixels() const {
    const uint32_t* B = reinterpret_cast<const uint32_t*>(FBitmap->Bits());
    return {B, B + size_t(FBitmap->Width()) * size_t(FBitmap->Height())};
  }

 private:
  static inline const std::u16string Label = u"Label";
  TpxBitmap* FBitmap;
};

long Changed(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  if (A.size() != B.size()) return long(std::max(A.size(), B.size()));
  long N = 0;
  for (size_t I = 0; I < A.size(); ++I) N += A[I] != B[I];
  return N;
}

// What a case measures: the paints it averages over ([From, To)), and the paints whose pixels it compares
// with the lifted budget's at the same paint.
struct TCase {
  std::string Name;
  int Paints;
  int From, To;
  TScene Scene;
  std::vector<int> Compared;
};

struct TResult {
  double MeanMs = 0, LongestMs = 0;
  long MostChanged = 0;   // pixels changed from the paint before, the most over paints 2 .. Paints - 1
  int PaintsChanged = 0;  // of those paints, how many changed any pixel
  double HeapMB = 0, ResidentMB = 0;
  std::vector<long> OffLifted;  // at each compared paint
};

constexpr size_t Lifted = ~size_t(0);

// Runs the case's paints; Shots keeps the pixels of the compared paints.
TResult Run(const TCase& Case, std::vector<std::vector<uint32_t>>* Shots) {
  TResult R;
  TPainter P;
  std::vector<uint32_t> Before;
  double Heap0 = 0, Resident0 = 0, Sum = 0;
  for (int N = 0; N < Case.Paints; ++N) {
    if (N == Case.From) Heap0 = HeapInUseMB(), Resident0 = ResidentMB("VmRSS:");
    const double Ms = P.Paint(Case.Scene(N));
    if (N >= Case.From && N < Case.To) {
      Sum += Ms;
      R.LongestMs = std::max(R.LongestMs, Ms);
    }
    std::vector<uint32_t> Now = P.Pixels();
    if (N >= 2) {
      const long C = Changed(Before, Now);
      R.MostChanged = std::max(R.MostChanged, C);
      R.PaintsChanged += C > 0;
    }
    if (Shots && std::find(Case.Compared.begin(), Case.Compared.end(), N) != Case.Compared.end())
      Shots->push_back(Now);
    Before = std::move(Now);
  }
  R.MeanMs = Sum / std::max(1, Case.To - Case.From);
  R.HeapMB = HeapInUseMB() - Heap0;
  R.ResidentMB = ResidentMB("VmRSS:") - Resident0;
  return R;
}

// Sizes of whole quarters from 8 pixels, the K-th every Off-th moved off them by a tenth.
float QuarterSize(int K, int Off = 0) { return 8 + 0.25f * float(K) + (Off && K % Off == 0 ? 0.1f : 0); }

std::vector<TText> Grid(int Count, const std::function<float(int)>& Em, float Zoom = 1) {
  std::vector<TText> T;
  for (int K = 0; K < Count; ++K) {
    T.push_back(InCell(K, Em(K)));
    T.back().Zoom = Zoom;
  }
  return T;
}

std::vector<TCase> Cases() {
  std::vector<TCase> C;
  // Labels of a scaled layout 300 pixels wide dragged a pixel wider a frame; texts scaled from 1 to 1.3.
  for (const int N : {2, 3}) {
    C.push_back({"zoom, " + std::to_string(N) + " labels at 12 px", 600, 200, 600,
                 [N](int F) { return Grid(N, [](int) { return 12.f; }, float(300 + F) / 300); }, {}});
    C.push_back({"scale 1 to 1.3, " + std::to_string(N) + " texts", 600, 200, 600,
                 [N](int F) { return Grid(N, [](int) { return 12.f; }, 1 + 0.3f * float(F) / 600); }, {}});
  }
  C.push_back({"zoom, 100 labels at 5 sizes", 600, 200, 600,
               [](int F) { return Grid(100, [](int K) { return float(10 + K % 5); }, float(300 + F) / 300); }, {}});
  // Still scenes: nothing changes from paint to paint.
  for (const int N : {128, 129, 140, 200})
    C.push_back({"still, " + std::to_string(N) + " quarter sizes", 13, 4, 13,
                 [N](int) { return Grid(N, [](int K) { return QuarterSize(K); }); }, {12}});
  C.push_back({"still, 140 angles at 12 px", 13, 4, 13,
               [](int) {
                 auto T = Grid(140, [](int) { return 12.f; });
                 for (size_t K = 0; K < T.size(); ++K) T[K].Turn = 360.f * float(K) / 140 + 0.5f;
                 return T;
               },
               {12}});
  C.push_back({"still, hinted, 150 sizes", 13, 4, 13,
               [](int) {
                 auto T = Grid(150, [](int K) { return QuarterSize(K); });
                 for (TText& X : T) X.Hinted = true;
                 return T;
               },
               {12}});
  C.push_back({"still, 140 sizes, 20 off the quarters", 60, 4, 60,
               [](int) { return Grid(140, [](int K) { return QuarterSize(K, 7); }); }, {59}});
  // 40 still texts beside one that turns a degree a paint.
  C.push_back({"40 still, 1 turning", 400, 20, 400,
               [](int F) {
                 auto T = Grid(40, [](int K) { return QuarterSize(K); });
                 TText Turning = InCell(200, 14);
                 Turning.Turn = float(F);
                 T.push_back(Turning);
                 return T;
               },
               {399}});
  // A still scene of 260 sizes off the quarters; one text at a new size on them shows once, at paint 5.
  C.push_back({"260 off the quarters, one new text once", 300, 20, 300,
               [](int F) {
                 auto T = Grid(260, [](int K) { return QuarterSize(K) + 0.1f; });
                 if (F == 5) T.push_back(InCell(270, 90));
                 return T;
               },
               {299}});
  // A zoom animation over a scene of sizes off the quarters, then still: the paints after it ends.
  for (const int N : {20, 50, 100, 150})
    C.push_back({"zoom then still, " + std::to_string(N) + " sizes", 160, 60, 63,
                 [N](int F) {
                   const float Zoom = F < 60 ? 1 + 0.2f * float(F) / 60 : 1.2f;
                   return Grid(N, [](int K) { return QuarterSize(K) + 0.1f; }, Zoom);
                 },
                 {60, 61, 62, 159}});
  // One text, 20,000 paints, each at a new size or a new zoom.
  C.push_back({"20,000 new sizes", 20000, 20, 20000,
               [](int F) { return std::vector<TText>{InCell(0, 10 + 40 * float(F) / 20000)}; }, {}});
  C.push_back({"20,000 new zooms", 20000, 20, 20000,
               [](int F) {
                 TText T = InCell(0, 12);
                 T.Zoom = 0.5f + 2.5f * float(F) / 20000;
                 return std::vector<TText>{T};
               },
               {}});
  return C;
}

struct TClasses {
  TClasses() { DefaultCanvasClass = CanvasClassOf<TpxCanvasGdiPlus>(); }
};

// The case in this process: with the budget as set, Compare also paints it lifted after (on a text layer
// started anew) and counts the pixels of the compared paints off the lifted look.
TResult RunHere(const TCase& Case, bool AsSet) {
  static TClasses Classes;
  StartModule(Engine2DModule);
  if (!AsSet) GpSetFontMapBudget(Lifted);
  std::vector<std::vector<uint32_t>> Set, Free;
  TResult R = Run(Case, AsSet && !Case.Compared.empty() ? &Set : nullptr);
  if (AsSet && !Case.Compared.empty()) {
    GpShutdown();
    GpStartup();
    GpSetFontMapBudget(Lifted);
    Run(Case, &Free);
    for (size_t I = 0; I < Set.size(); ++I) R.OffLifted.push_back(Changed(Set[I], Free[I]));
  }
  return R;
}

// Runs the case in a child process, which hands its result back through a pipe.
bool RunApart(const TCase& Case, bool AsSet, TResult& R) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    const TResult Here = RunHere(Case, AsSet);
    char Head[160];
    std::snprintf(Head, sizeof Head, "%f %f %ld %d %f %f", Here.MeanMs, Here.LongestMs, Here.MostChanged,
                  Here.PaintsChanged, Here.HeapMB, Here.ResidentMB);
    std::string Line = Head;
    for (const long O : Here.OffLifted) Line.append(" ").append(std::to_string(O));
    Line += "\n";
    const ssize_t Written = write(Pipe[1], Line.data(), Line.size());
    _exit(Written == ssize_t(Line.size()) ? 0 : 1);
  }
  close(Pipe[1]);
  std::string Text;
  char Buf[256];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) > 0;) Text.append(Buf, size_t(N));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return false;
  char* P = Text.data();
  R.MeanMs = std::strtod(P, &P);
  R.LongestMs = std::strtod(P, &P);
  R.MostChanged = std::strtol(P, &P, 10);
  R.PaintsChanged = int(std::strtol(P, &P, 10));
  R.HeapMB = std::strtod(P, &P);
  R.ResidentMB = std::strtod(P, &P);
  for (char* End = P; (void)std::strtol(P, &End, 10), End != P; P = End) R.OffLifted.push_back(std::strtol(P, nullptr, 10));
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  std::printf("%-42s %-7s %9s %8s %9s %9s %7s %8s %8s  %s\n", "case", "budget", "ms/paint", "ms/text", "longest",
              "most px", "paints", "heap MB", "rss MB", "px off the lifted look at the compared paints");
  for (const TCase& Case : Cases()) {
    if (Argc > 1 && std::none_of(Argv + 1, Argv + Argc, [&](const char* A) { return Case.Name == A; })) continue;
    for (const bool AsSet : {true, false}) {
      TResult R;
      if (!RunApart(Case, AsSet, R)) {
        std::printf("%-42s failed\n", Case.Name.c_str());
        continue;
      }
      std::string Off;
      for (size_t I = 0; I < R.OffLifted.size(); ++I) {
        if (I) Off += ", ";
        Off.append("#").append(std::to_string(Case.Compared[I])).append(": ").append(std::to_string(R.OffLifted[I]));
      }
      const double Texts = double(Case.Scene(Case.From).size());
      std::printf("%-42s %-7s %9.3f %8.3f %9.3f %9ld %7d %8.1f %8.1f  %s\n", Case.Name.c_str(), AsSet ? "as set" : "lifted",
                  R.MeanMs, R.MeanMs / Texts, R.LongestMs, R.MostChanged, R.PaintsChanged, R.HeapMB, R.ResidentMB,
                  Off.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
