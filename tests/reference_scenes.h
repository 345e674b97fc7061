// Scenes whose references draw other references, as component text that a form reads: each draw of what a
// reference refers to holds several more, so that drawing everything grows by that factor with every
// level. Shared by the tests, which paint them within the budget, and the benchmark that times them.
#pragma once

#include <string>

#include "host/forms.h"
#include "host/streaming.h"
#include "host/streams.h"

namespace reference_scenes {

// "(X,Y,Z)" with whole numbers or tenths, as component text writes a point.
inline std::string Point(int X10, int Y10, int Z10 = 0) {
  auto N = [](int V) {
    const int A = V < 0 ? -V : V;
    return (V < 0 ? "-" : "") + std::to_string(A / 10) + (A % 10 ? "." + std::to_string(A % 10) : "");
  };
  return "'(" + N(X10) + "," + N(Y10) + "," + N(Z10) + ")'";
}

// 3D: the dummy Holder holds a cube and K proxies of itself, each a third of its size, in a row above it.
inline std::string ProxiesInTheirSource(int K) {
  std::string T = "object Holder: TolDummy\n  object Mark: TolCube\n  end\n";
  for (int I = 0; I < K; ++I)
    T += "  object P" + std::to_string(I) + ": TolProxyObject\n    Position.Point = " + Point(I * 12 - 6 * K, 0, 12) +
         "\n    Scale.Point = " + Point(3, 3, 3) + "\n    SourceObject = Holder\n  end\n";
  return T + "end\n";
}

// 3D: L0 is a cube; each further level a dummy holding a cube and two proxies of the level below, side by
// side. The levels stand in a hidden library; the scene shows a proxy of the last.
inline std::string ProxyLevels(int Levels) {
  std::string T = "object Shown: TolDummy\n  object Library: TolDummy\n    Visible = False\n"
                  "    object L0: TolCube\n    end\n";
  for (int L = 1; L <= Levels; ++L) {
    const std::string Below = "L" + std::to_string(L - 1);
    T += "    object L" + std::to_string(L) + ": TolDummy\n      object C" + std::to_string(L) +
         ": TolCube\n        Scale.Point = " + Point(2, 2, 2) + "\n      end\n";
    for (int Side : {-1, 1})
      T += "      object L" + std::to_string(L) + (Side < 0 ? "a" : "b") +
           ": TolProxyObject\n        Position.Point = " + Point(Side * 5, 0) + "\n        Scale.Point = " +
           Point(5, 5, 5) + "\n        SourceObject = " + Below + "\n      end\n";
    T += "    end\n";
  }
  return T + "  end\n  object Top: TolProxyObject\n    SourceObject = L" + std::to_string(Levels) + "\n  end\nend\n";
}

// 2D: the objects O1 ... O<Levels> of 120 x 120, each holding K rectangles in a row filled with a visual
// brush of the next; the last one's are solid. O1 is shown, the others stand in a hidden library.
inline std::string BrushFan(int Levels, int K) {
  auto Object = [K, Levels](int I) {
    std::string T = "  object O" + std::to_string(I) + ": TpxRectangle\n    Width = 120\n    Height = 120\n";
    for (int R = 0; R < K; ++R) {
      T += "    object R" + std::to_string(I) + "_" + std::to_string(R) + ": TpxRectangle\n      Position.Point = '(" +
           std::to_string(R * 120 / K) + ",0)'\n      Width = " + std::to_string(120 / K) + "\n      Height = 120\n";
      T += I < Levels ? "      Fill.Style = pnBrushVisual\n      Fill.Visual.VisualObject = O" +
                            std::to_string(I + 1) + "\n"
                      : "      Fill.Color = '#FF2060C0'\n";
      T += "    end\n";
    }
    return T + "  end\n";
  };
  std::string T = "object Shown: TpxRectangle\n  Width = 120\n  Height = 120\n" + Object(1) +
                  "  object Library: TpxRectangle\n    Visible = False\n";
  for (int I = 2; I <= Levels; ++I) T += Object(I);
  return T + "  end\nend\n";
}

// 2D: Levels rectangles, each inside the one before and 4 px smaller on every side, and each with a blur
// and a bevel, effects that make their picture of it on every paint.
inline std::string EffectLevels(int Levels) {
  std::string T, End;
  for (int L = 0; L < Levels; ++L) {
    const std::string In(static_cast<size_t>(2 * L), ' ');
    const int Size = 8 * Levels + 40 - 8 * L;
    T += In + "object E" + std::to_string(L) + ": TpxRectangle\n" + In + "  Position.Point = '(" +
         (L ? "4,4" : "0,0") + ")'\n" + In + "  Width = " + std::to_string(Size) + "\n" + In +
         "  Height = " + std::to_string(Size) + "\n" + In + "  Fill.Color = '#FF" + (L % 2 ? "C04020" : "20A040") +
         "'\n" + In + "  object Blur" + std::to_string(L) + ": TpxBlurEffect\n" + In + "  end\n" + In +
         "  object Bevel" + std::to_string(L) + ": TpxBevelEffect\n" + In + "    Size = 3\n" + In + "  end\n";
    End = In + "end\n" + End;
  }
  return T + End;
}

// A form of class Form with three scenes of class Scene, each holding a root of class Root 100 x 100 with
// a frame of class Frame on it: the first scene's frame shows the second scene, the second's the third,
// and the third's the second again. That last frame stands inside the second scene's root, which the
// first frame shows: it waits, and at its first paint would make a new instance of the form, whose
// second scene it would show, holding such a frame again.
inline std::string FramesShowingEachOther(const std::string& Form, const std::string& Scene, const std::string& Root,
                                          const std::string& Frame) {
  std::string T = "object Loop: " + Form + "\n";
  const char* Shows[] = {"Scene2", "Scene3", "Scene2"};
  for (int I = 0; I < 3; ++I) {
    const std::string N = std::to_string(I + 1);
    T += "  object Scene" + N + ": " + Scene + "\n    object Root" + N + ": " + Root +
         "\n      Width = 100\n      Height = 100\n      object Frame" + N + ": " + Frame +
         "\n        Width = 100\n        Height = 100\n        SceneObject = " + Shows[I] +
         "\n      end\n    end\n  end\n";
  }
  return T + "end\n";
}

// The class of the form FramesShowingEachOther describes. One instance more than any paint needs fails, so
// that a paint that would make instances without end fails rather than runs out of stack.
class TLoopForm : public TForm {
  DECLARE_CLASS(TLoopForm, TForm)
 public:
  using TForm::TForm;
  static inline int Made = 0;
  void AfterConstruction() override {
    if (++Made > 20) throw Exception("more instances of the form than any paint needs");
    TForm::AfterConstruction();
  }
};

// The root component a form reads from Text, created by the reader.
inline TComponent* ReadScene(const std::string& Text) {
  TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Binary;
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  return TReader(Binary).ReadRootComponent(nullptr);
}

}  // namespace reference_scenes
