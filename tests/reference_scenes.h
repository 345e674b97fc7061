// Scenes whose references draw other objects, as component text that a form reads. In some, each draw of
// what a reference refers to holds several more, so that drawing everything grows by that factor with every
// level; others are merely wide, with many references side by side. Shared by the tests, which paint them
// within the budget, and the benchmark that times them.
#pragma once

#include <algorithm>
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
// side. The levels stand in a library; the scene shows a proxy of the last. With the library hidden, that
// proxy is the only reference the walk draws; with it shown, the walk draws every level's two as well.
inline std::string ProxyLevels(int Levels, bool LibraryShown = false) {
  std::string T = std::string("object Shown: TolDummy\n  object Library: TolDummy\n") +
                  (LibraryShown ? "" : "    Visible = False\n") + "    object L0: TolCube\n    end\n";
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

// The effects each level of EffectLevels holds, as component text writes them: a blur and a bevel, which
// replace the painting of what they hold, or a shadow and a glow, drawn around it.
inline const std::string BlurAndBevel =
    "object Blur: TpxBlurEffect\nend\nobject Bevel: TpxBevelEffect\n  Size = 3\nend\n";
inline const std::string ShadowAndGlow = "object Shadow: TpxShadowEffect\nend\nobject Glow: TpxGlowEffect\nend\n";

// The outermost rectangle's side in EffectLevels, unless given: 40 px around the levels inside it.
inline int EffectLevelsSide(int Levels) { return 8 * Levels + 40; }

// 2D: Levels rectangles, each inside the one before and 4 px smaller on every side, and each holding
// Effects (each name followed by the level's number), the outermost Outer px wide. Given a Copy number, the
// names are those of that copy, and the outermost stands that many times its width to the right. With
// Twins, every level below the outermost has a twin before it, of its size and place and with its effects,
// that holds nothing.
inline std::string EffectLevels(int Levels, int Copy = -1, const std::string& Effects = BlurAndBevel, int Outer = 0,
                                bool Twins = false) {
  if (Outer <= 0) Outer = EffectLevelsSide(Levels);
  const std::string Of = Copy < 0 ? "" : "C" + std::to_string(Copy) + "_";
  // The text T with every line indented by Depth levels, and given a Tag, every name N written Of N Tag.
  auto In = [&Of](const std::string& T, int Depth, const std::string& Tag) {
    std::string Out;
    for (size_t At = 0; At < T.size();) {
      const size_t End = T.find('\n', At);
      std::string Line = T.substr(At, End - At);
      if (!Tag.empty() && Line.rfind("object ", 0) == 0) Line.insert(Line.find(':'), Tag).insert(7, Of);
      Out += std::string(static_cast<size_t>(2 * Depth), ' ') + Line + "\n";
      At = End + 1;
    }
    return Out;
  };
  auto Rect = [&](const std::string& Tag, int Colour, int X, int Y, int Size) {
    return In("object E: TpxRectangle\n  Position.Point = '(" + std::to_string(X) + "," + std::to_string(Y) +
                  ")'\n  Width = " + std::to_string(Size) + "\n  Height = " + std::to_string(Size) +
                  "\n  Fill.Color = '#FF" + (Colour % 2 ? "C04020" : "20A040") + "'\n",
              0, Tag) +
           In(Effects, 1, Tag);
  };
  std::string T, End;
  for (int L = 0; L < Levels; ++L) {
    const int Size = Outer - 8 * L;
    if (Twins && L) T += In(Rect("T" + std::to_string(L), L + 1, 4, 4, Size) + "end\n", L, "");
    T += In(Rect(std::to_string(L), L, L ? 4 : std::max(Copy, 0) * Outer, L ? 4 : 0, Size), L, "");
    End = In("end\n", L, "") + End;
  }
  return T + End;
}

// 2D: Copies of EffectLevels side by side on a root, which draws the effects of every level.
inline std::string EffectLevelsSideBySide(int Levels, int Copies, const std::string& Effects = BlurAndBevel,
                                          int Outer = 0, bool Twins = false) {
  if (Outer <= 0) Outer = EffectLevelsSide(Levels);
  std::string T = "object Shown: TpxRectangle\n  Width = " + std::to_string(Copies * Outer) +
                  "\n  Height = " + std::to_string(Outer) + "\n";
  for (int C = 0; C < Copies; ++C) T += EffectLevels(Levels, C, Effects, Outer, Twins);
  return T + "end\n";
}

// Scenes that are merely wide: their references draw no more than the objects they hold, side by side.
// Every object of them draws, whatever their size.

// The camera Eye on the Y axis, looking along it, which sees W x H units about the origin of the plane y = 0
// in a target twice as wide as high, with a tenth to spare.
inline std::string Eye(int W, int H) {
  // The view's height at distance D is 2 D tan(22.5 degrees), 0.8284 D.
  return "  object Eye: TolCamera\n    Position.Point = " + Point(0, -std::max(H, W / 2) * 1328 / 100) + "\n  end\n";
}

// 3D: a grid of Columns x Rows proxies of the cube Cube, which stands in a hidden library: each a unit wide,
// two apart, in the plane y = 0 about the origin, which the camera Eye sees. Before them come Behind proxies
// of it far behind that camera. With Copies, cubes of their own stand in the proxies' places.
inline std::string ProxyGrid(int Columns, int Rows, int Behind = 0, bool Copies = false) {
  std::string T = "object Shown: TolDummy\n" + Eye(2 * Columns, 2 * Rows) +
                  "  object Library: TolDummy\n    Visible = False\n    object Cube: TolCube\n    end\n  end\n";
  auto Proxy = [&T, Copies](int I, const std::string& At) {
    T += "  object P" + std::to_string(I) + (Copies ? ": TolCube" : ": TolProxyObject") +
         "\n    Position.Point = " + At + (Copies ? "" : "\n    SourceObject = Cube") + "\n  end\n";
  };
  for (int I = 0; I < Behind; ++I) Proxy(I, Point(I % 20 * 20, -20000 - I / 20 * 20));
  for (int I = 0; I < Columns * Rows; ++I)
    Proxy(Behind + I, Point((2 * (I % Columns) - Columns + 1) * 10, 0, (2 * (I / Columns) - Rows + 1) * 10));
  return T + "end\n";
}

// 3D: Trees proxies of the dummy Tree in rows of ten, 22 units apart across, about the origin of the plane
// y = 0, which the camera Eye sees. A tree is its trunk, a cube, and above it Leaves proxies of the cube Leaf
// in rows of ten, two units apart; trees stand 4 units above one another. Tree and Leaf stand in a hidden
// library.
inline std::string Forest(int Trees, int Leaves) {
  const int Rows = (Leaves + 9) / 10, Tall = 2 * Rows, Up = Tall + 4, TreeRows = (Trees + 9) / 10;
  std::string T = "object Shown: TolDummy\n" + Eye(220, Up * TreeRows) +
                  "  object Library: TolDummy\n    Visible = False\n    object Leaf: TolCube\n    end\n" +
                  "    object Tree: TolDummy\n      object Trunk: TolCube\n      end\n";
  for (int I = 0; I < Leaves; ++I)
    T += "      object L" + std::to_string(I) + ": TolProxyObject\n        Position.Point = " +
         Point((2 * (I % 10) - 9) * 10, 0, (2 + 2 * (I / 10)) * 10) + "\n        SourceObject = Leaf\n      end\n";
  T += "    end\n  end\n";
  for (int I = 0; I < Trees; ++I)
    T += "  object T" + std::to_string(I) + ": TolProxyObject\n    Position.Point = " +
         Point((2 * (I % 10) - 9) * 110, 0, ((2 * (I / 10) - TreeRows + 1) * Up - Tall) * 5) +
         "\n    SourceObject = Tree\n  end\n";
  return T + "end\n";
}

// 3D: instancing in levels, as a town is built, in flat colours. A window is a blue cube; a house a dummy
// of a body, a brown cube 4 wide, 2 deep and 3 high, and 12 proxies of the window in three rows of four
// on its front (y < 0); a street a dummy of Houses proxies of the house in a row along x, 6 apart; a city
// a dummy of Streets proxies of the street, one above another, 5 apart. They stand in a hidden library;
// the walk draws one proxy of the house (Levels 2), the street (3) or the city (4), which the camera Eye
// sees whole. Inside that proxy's draw, a house is 12 draws, a street Houses x 13 and a city
// Streets x (Houses x 13 + 1).
inline std::string Town(int Levels, int Houses = 30, int Streets = 10) {
  const int Wide = Levels > 2 ? 6 * Houses : 6, High = Levels > 3 ? 5 * Streets : 5;
  std::string T = "object Shown: TolDummy\n" + Eye(Wide, High) +
                  "  object Library: TolDummy\n    Visible = False\n"
                  "    object Window: TolCube\n      Material.Diffuse = '#FF60A0FF'\n"
                  "      Material.Lighting = False\n    end\n"
                  "    object House: TolDummy\n      object Body: TolCube\n        Scale.Point = " +
                  Point(40, 20, 30) + "\n        Material.Diffuse = '#FFC08050'\n"
                  "        Material.Lighting = False\n      end\n";
  for (int I = 0; I < 12; ++I)
    T += "      object W" + std::to_string(I) + ": TolProxyObject\n        Position.Point = " +
         Point(10 * (I % 4) - 15, -10, 9 * (I / 4) - 9) + "\n        Scale.Point = " + Point(5, 2, 5) +
         "\n        SourceObject = Window\n      end\n";
  T += "    end\n    object Street: TolDummy\n";
  for (int I = 0; I < Houses; ++I)
    T += "      object H" + std::to_string(I) + ": TolProxyObject\n        Position.Point = " +
         Point(60 * I - 30 * (Houses - 1), 0) + "\n        SourceObject = House\n      end\n";
  T += "    end\n    object City: TolDummy\n";
  for (int I = 0; I < Streets; ++I)
    T += "      object S" + std::to_string(I) + ": TolProxyObject\n        Position.Point = " +
         Point(0, 0, 50 * I - 25 * (Streets - 1)) + "\n        SourceObject = Street\n      end\n";
  const char* Shows = Levels == 2 ? "House" : Levels == 3 ? "Street" : "City";
  return T + "    end\n  end\n  object Top: TolProxyObject\n    SourceObject = " + Shows + "\n  end\nend\n";
}

// 2D: N rectangles of 10 x 10 on a grey root, in rows of Columns, 20 px apart, each holding an effect of
// class Effect (TpxShadowEffect draws behind the rectangle; TpxBevelEffect replaces its painting).
inline std::string EffectGrid(int N, int Columns, const std::string& Effect) {
  const int Rows = (N + Columns - 1) / Columns;
  std::string T = "object Shown: TpxRectangle\n  Width = " + std::to_string(20 * Columns) +
                  "\n  Height = " + std::to_string(20 * Rows) + "\n  Fill.Color = '#FFC0C0C0'\n" +
                  "  Stroke.Style = pnBrushNone\n";
  for (int I = 0; I < N; ++I)
    T += "  object R" + std::to_string(I) + ": TpxRectangle\n    Position.Point = '(" +
         std::to_string(20 * (I % Columns) + 4) + "," + std::to_string(20 * (I / Columns) + 4) +
         ")'\n    Width = 10\n    Height = 10\n    Fill.Color = '#FF2060C0'\n    Stroke.Style = pnBrushNone\n" +
         "    object E" + std::to_string(I) + ": " + Effect + "\n    end\n  end\n";
  return T + "end\n";
}

// 2D: instancing through visual brushes. Window is a blue rectangle of 4 x 4; House a brown one of 30 x 24
// holding 12 rectangles of 4 x 4 in three rows of four, 7 apart, each filled with a visual brush of
// Window; Street one of Houses x 36 by 24 holding Houses rectangles of 30 x 24, 36 apart, each filled with
// a visual brush of House. They stand in a hidden library; the root shows a rectangle of the street's size
// filled with a visual brush of Street. Inside that brush's draw, Houses x 13 draws.
// The middle of the window in Column and Row of House, in the root.
inline int BrushStreetWindowX(int House, int Column) { return 36 * House + 3 + 3 + 7 * Column + 2; }
inline int BrushStreetWindowY(int Row) { return 4 + 7 * Row + 2; }
inline std::string BrushStreet(int Houses) {
  auto Rect = [](const std::string& Name, int X, int Y, int W, int H, const std::string& Fill) {
    return "object " + Name + ": TpxRectangle\n  Position.Point = '(" + std::to_string(X) + "," + std::to_string(Y) +
           ")'\n  Width = " + std::to_string(W) + "\n  Height = " + std::to_string(H) +
           "\n  Stroke.Style = pnBrushNone\n" + Fill;
  };
  auto Brush = [](const std::string& Of) {
    return "  Fill.Style = pnBrushVisual\n  Fill.Visual.VisualObject = " + Of + "\n";
  };
  // Nested one level further: each line indented by two more.
  auto In = [](std::string T) {
    std::string Out;
    for (size_t At = 0; At < T.size();) {
      const size_t End = std::min(T.find('\n', At), T.size() - 1) + 1;
      Out += "  " + T.substr(At, End - At);
      At = End;
    }
    return Out;
  };
  const int Wide = 36 * Houses;
  std::string House = Rect("House", 0, 0, 30, 24, "  Fill.Color = '#FFA06030'\n");
  for (int I = 0; I < 12; ++I)
    House += In(Rect(std::string("W").append(std::to_string(I)), 3 + 7 * (I % 4), 4 + 7 * (I / 4), 4, 4,
                     Brush("Window")) +
                "end\n");
  std::string Street = Rect("Street", 0, 0, Wide, 24, "  Fill.Style = pnBrushNone\n");
  for (int I = 0; I < Houses; ++I)
    Street += In(Rect(std::string("H").append(std::to_string(I)), 36 * I + 3, 0, 30, 24, Brush("House")) + "end\n");
  const std::string Library = Rect("Library", 0, 0, Wide, 24, "  Visible = False\n") +
                              In(Rect("Window", 0, 0, 4, 4, "  Fill.Color = '#FF2060C0'\n") + "end\n") +
                              In(House + "end\n") + In(Street + "end\n") + "end\n";
  return Rect("Shown", 0, 0, Wide, 24, "  Fill.Style = pnBrushNone\n") +
         In(Rect("Top", 0, 0, Wide, 24, Brush("Street")) + "end\n") + In(Library) + "end\n";
}

// Where the box I of a ComboGrid of rows of Columns stands.
inline int ComboGridX(int I, int Columns) { return 110 * (I % Columns) + 5; }
inline int ComboGridY(int I, int Columns) { return 30 * (I / Columns) + 4; }

// 2D: N string combo boxes of 100 x 23 on a grey root, in rows of Columns, 110 x 30 px apart, each with one
// item, chosen (a look applied later clears the choice).
inline std::string ComboGrid(int N, int Columns) {
  const int Rows = (N + Columns - 1) / Columns;
  std::string T = "object Shown: TpxRectangle\n  Width = " + std::to_string(110 * Columns) +
                  "\n  Height = " + std::to_string(30 * Rows) + "\n  Fill.Color = '#FFC0C0C0'\n";
  for (int I = 0; I < N; ++I)
    T += "  object C" + std::to_string(I) + ": TpxStringComboBox\n    Position.Point = '(" +
         std::to_string(ComboGridX(I, Columns)) + "," + std::to_string(ComboGridY(I, Columns)) +
         ")'\n    Width = 100\n    Height = 23\n    Items.Strings = (\n      'Item')\n    ItemIndex = 0\n  end\n";
  return T + "end\n";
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
