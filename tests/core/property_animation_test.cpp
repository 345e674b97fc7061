// The property animations of both trees, one row a kind and tree: each passes its target from the start
// value through the eased midpoint to the stop value, backwards with Inverse and round again with Loop,
// and keeps its target no longer than the object that holds the property lives.
#include "core/property_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/animations.h"
#include "engine2d/brushes.h"
#include "engine2d/shapes.h"
#include "engine2d/value_types.h"
#include "host/headless/headless_loop.h"
#include "scene3d/animation3d.h"
#include "scene3d/shapes3d.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

// A colour kept as text, a number, and (2D) a gradient and four edges: what the animations write.
class TTarget2D : public TpxVisualObject {
  DECLARE_PUBLISHED(TTarget2D, TpxVisualObject)
 public:
  explicit TTarget2D(TComponent* AOwner) : TpxVisualObject(AOwner) {}
  TpxGradient* Gradient() const { return FGradient.get(); }
  void SetGradient(TpxGradient* Value) { FGradient->Assign(Value); }
  TpxBounds* Edges() const { return FEdges.get(); }
  void SetEdges(TpxBounds* Value) { FEdges->Assign(Value); }
  std::string Tint = "#FF000000";
  float Amount = 0;

 private:
  TOwned<TpxGradient> FGradient{Create<TpxGradient>()};
  TOwned<TpxBounds> FEdges{Create<TpxBounds>()};
};

class TTarget3D : public TolDummy {
  DECLARE_PUBLISHED(TTarget3D, TolDummy)
 public:
  using TolDummy::TolDummy;
  std::string Tint = "#FF000000";
  float Amount = 0;
};

}  // namespace

void TTarget2D::Publish(TPublisher<TTarget2D>& c) {
  c.String("Tint", &TTarget2D::Tint, &TTarget2D::Tint);
  c.Float("Amount", &TTarget2D::Amount, &TTarget2D::Amount);
  c.Object("Gradient", &TTarget2D::Gradient, &TTarget2D::SetGradient);
  c.Object("Edges", &TTarget2D::Edges, &TTarget2D::SetEdges);
}

void TTarget3D::Publish(TPublisher<TTarget3D>& c) {
  c.String("Tint", &TTarget3D::Tint, &TTarget3D::Tint);
  c.Float("Amount", &TTarget3D::Amount, &TTarget3D::Amount);
}

namespace {

// Both trees at run time, each with its target as a root; the clocks go at the end.
struct TTrees {
  TTrees() {
    SceneHostCreated();
    Scene2D.AddObject(Root2D);
    Scene3D.Add(Root3D);
  }
  ~TTrees() {
    Free(Root2D);
    SceneHostDestroyed();
    FreeAnimationTimer3D();
  }
  THeadlessEventLoop Loop;
  TEventLoopScope Scope{&Loop};
  TFakeScene Scene2D;
  TFakeScene3D Scene3D;
  TTarget2D* Root2D = Create<TTarget2D>(nullptr);
  TTarget3D* Root3D = Create<TTarget3D>(nullptr);
};

// A 1 s pass, quadratic in: half way through, the eased fraction is 0.25.
template <class A, class P>
A* Animation(P* Parent, const char* PropertyName) {
  auto* Anim = Create<A>(nullptr);
  Anim->SetParent(Parent);
  Anim->SetPropertyName(PropertyName);
  Anim->SetDuration(1);
  Anim->SetInterpolation(pnInterpolationQuadratic);
  Anim->SetAnimationType(pnAnimationIn);
  return Anim;
}

template <class A>
A* Colors(A* Anim) {
  Anim->SetStartValue(0xFF000000);
  Anim->SetStopValue(0xFFFFFFFF);
  return Anim;
}

template <class A>
A* Numbers(A* Anim) {
  Anim->SetStartValue(10);
  Anim->SetStopValue(20);
  return Anim;
}

std::string GradientColors(const TpxGradient* G) {
  std::string S;
  for (int I = 0; I < G->Points()->Count(); ++I)
    S += (I ? "," : "") + ColorToString(G->Points()->GetPoint(I)->IntColor());
  return S;
}

struct TKindCase {
  const char* Name;
  TAnimationCore* (*Make)(TTrees&);  // duration 1 s, quadratic in
  std::string (*Read)(const TTrees&);  // the target property as text
  // What the target shows at the start, half way through (eased fraction 0.25) and at the end.
  const char* Start;
  const char* Mid;
  const char* Stop;
  // Colour text that does not parse, written to StartValue, keeps the value it had (the start's).
  bool ColorText;
};

const TKindCase KindCases[] = {
    {"2D float", [](TTrees& T) -> TAnimationCore* { return Numbers(Animation<TpxFloatAnimation>(T.Root2D, "Amount")); },
     [](const TTrees& T) { return GetPropText(T.Root2D, "Amount"); }, "10", "12.5", "20", false},
    {"3D float", [](TTrees& T) -> TAnimationCore* { return Numbers(Animation<TolFloatAnimation>(T.Root3D, "Amount")); },
     [](const TTrees& T) { return GetPropText(T.Root3D, "Amount"); }, "10", "12.5", "20", false},
    // Each channel moves by the truncated share: 255 x 0.25 = 63.75, so 0x3F.
    {"2D colour", [](TTrees& T) -> TAnimationCore* { return Colors(Animation<TpxColorAnimation>(T.Root2D, "Tint")); },
     [](const TTrees& T) { return T.Root2D->Tint; }, "#FF000000", "#FF3F3F3F", "#FFFFFFFF", true},
    {"3D colour", [](TTrees& T) -> TAnimationCore* { return Colors(Animation<TolColorAnimation>(T.Root3D, "Tint")); },
     [](const TTrees& T) { return T.Root3D->Tint; }, "#FF000000", "#FF3F3F3F", "#FFFFFFFF", true},
    // Both points of the new gradients, black to white.
    {"2D gradient",
     [](TTrees& T) -> TAnimationCore* {
       auto* A = Animation<TpxGradientAnimation>(T.Root2D, "Gradient");
       A->StartValue()->Points()->GetPoint(1)->SetIntColor(0xFF000000);
       A->StopValue()->Points()->GetPoint(0)->SetIntColor(0xFFFFFFFF);
       return A;
     },
     [](const TTrees& T) { return GradientColors(T.Root2D->Gradient()); }, "#FF000000,#FF000000",
     "#FF3F3F3F,#FF3F3F3F", "#FFFFFFFF,#FFFFFFFF", false},
    // A quarter of each stop edge half way through.
    {"2D rectangle",
     [](TTrees& T) -> TAnimationCore* {
       auto* A = Animation<TpxRectAnimation>(T.Root2D, "Edges");
       A->StopValue()->SetRect(TpxRect{4, 8, 12, 16});
       return A;
     },
     [](const TTrees& T) { return RectToString(T.Root2D->Edges()->GetRect()); }, "(0,0,0,0)", "(1,2,3,4)",
     "(4,8,12,16)", false},
};

// The finish event of either tree's animation.
TEvent<TObject*>& OnFinish(TAnimationCore* A) {
  if (auto* A2 = dynamic_cast<TpxAnimation*>(A)) return A2->OnFinish;
  return dynamic_cast<TolAnimation*>(A)->OnFinish;
}

// Starts A and steps it by half a second Steps times: what the target shows after the start and
// after each step.
std::vector<std::string> Pass(const TKindCase& C, const TTrees& T, TAnimationCore* A, int Steps) {
  A->Start();
  std::vector<std::string> Seen{C.Read(T)};
  for (int I = 0; I < Steps; ++I) {
    A->ClockStep(0, 0.5f);
    Seen.push_back(C.Read(T));
  }
  return Seen;
}

TEST(PropertyAnimation, EveryKindOfBothTreesRunsThroughTheEasedMidpointBackwardsAndRound) {
  for (const TKindCase& C : KindCases) {
    SCOPED_TRACE(C.Name);
    TTrees T;
    int Finished = 0;
    TAnimationCore* Forward = C.Make(T);
    OnFinish(Forward) = [&](TObject*) { ++Finished; };
    EXPECT_EQ(Pass(C, T, Forward, 2), (std::vector<std::string>{C.Start, C.Mid, C.Stop}));
    EXPECT_FALSE(Forward->Running());
    EXPECT_EQ(Finished, 1);

    TAnimationCore* Back = C.Make(T);
    Back->SetInverse(true);
    EXPECT_EQ(Pass(C, T, Back, 2), (std::vector<std::string>{C.Stop, C.Mid, C.Start}));
    EXPECT_FALSE(Back->Running());

    // At the end of the pass it starts again from the start value, and never finishes.
    TAnimationCore* Round = C.Make(T);
    Round->SetLoop(true);
    OnFinish(Round) = [&](TObject*) { ++Finished; };
    EXPECT_EQ(Pass(C, T, Round, 3), (std::vector<std::string>{C.Start, C.Mid, C.Start, C.Mid}));
    EXPECT_TRUE(Round->Running());
    EXPECT_EQ(Finished, 1);
  }
}

TEST(PropertyAnimation, ColourTextThatDoesNotParseKeepsTheColourInBothTrees) {
  for (const TKindCase& C : KindCases) {
    if (!C.ColorText) continue;
    SCOPED_TRACE(C.Name);
    TTrees T;
    auto* A = dynamic_cast<TObject*>(C.Make(T));
    for (const char* Text : {"", "#GG000000", "white", "#FF00000000"}) {
      SetPropText(A, "StartValue", Text);
      EXPECT_EQ(GetPropText(A, "StartValue"), C.Start) << Text;
    }
    // Text that parses, in each form it may take.
    SetPropText(A, "StartValue", "$80102030");
    EXPECT_EQ(GetPropText(A, "StartValue"), "#80102030");
    SetPropText(A, "StartValue", "255");
    EXPECT_EQ(GetPropText(A, "StartValue"), "#000000FF");
  }
}

// An animation moved from parent A to parent C, in one tree; its property is the parent's own or one of
// a value object the parent owns (a shape's brush, a cube's material), which goes with A.
struct TMoveCase {
  const char* Name;
  const char* PropertyName;
  TComponent* (*MakeParent)(TTrees&);  // a child of the tree's root
  TComponent* (*MakeAnimation)();
  // What each parent's property is given first, and what it shows at the eased fraction 0, 0.25 and 1
  // of a 1 s quadratic pass.
  const char* Initial;
  const char* Start;
  const char* Mid;
  const char* Stop;
};

template <class P>
TComponent* ChildOf(TComponent* Root) {
  auto* Obj = Create<P>(nullptr);
  Obj->SetParentComponent(Root);
  return Obj;
}

template <class A>
TComponent* MakeAnimation() {
  return Create<A>(nullptr);
}

const TMoveCase MoveCases[] = {
    {"2D float", "Amount", [](TTrees& T) { return ChildOf<TTarget2D>(T.Root2D); }, &MakeAnimation<TpxFloatAnimation>,
     "0", "10", "12.5", "20"},
    {"3D float", "Amount", [](TTrees& T) { return ChildOf<TTarget3D>(T.Root3D); }, &MakeAnimation<TolFloatAnimation>,
     "0", "10", "12.5", "20"},
    // 255 x 0.25 = 63.75, so 0x3F.
    {"2D colour of the fill", "Fill.Color", [](TTrees& T) { return ChildOf<TpxRectangle>(T.Root2D); },
     &MakeAnimation<TpxColorAnimation>, "#FF808080", "#FF000000", "#FF3F3F3F", "#FFFFFFFF"},
    {"3D colour of the material", "Material.Diffuse", [](TTrees& T) { return ChildOf<TolCube>(T.Root3D); },
     &MakeAnimation<TolColorAnimation>, "#FF808080", "#FF000000", "#FF3F3F3F", "#FFFFFFFF"},
};

TEST(PropertyAnimation, KeepsItsTargetWhileItLivesAndFindsItAgainFromTheNewParentOnceItWent) {
  for (const TMoveCase& Row : MoveCases) {
    SCOPED_TRACE(Row.Name);
    TTrees T;
    TComponent* A = Row.MakeParent(T);
    TComponent* C = Row.MakeParent(T);
    for (TComponent* P : {A, C}) SetPropText(P, Row.PropertyName, Row.Initial);
    TComponent* Anim = Row.MakeAnimation();
    SetPropText(Anim, "PropertyName", Row.PropertyName);
    SetPropText(Anim, "StartValue", Row.Start);
    SetPropText(Anim, "StopValue", Row.Stop);
    auto* Core = dynamic_cast<TAnimationCore*>(Anim);
    Core->SetDuration(1);
    Core->SetInterpolation(pnInterpolationQuadratic);
    Anim->SetParentComponent(A);

    std::vector<std::string> Seen;
    auto See = [&](bool WithA) {
      Seen.push_back((WithA ? "A " + GetPropText(A, Row.PropertyName) + ", " : std::string()) + "C " +
                     GetPropText(C, Row.PropertyName));
    };
    Core->Start();
    See(true);
    Core->ClockStep(0, 0.5f);
    See(true);
    // Moved, it still writes the property it found first, for as long as that lives.
    Anim->SetParentComponent(C);
    Core->ClockStep(0, 0.5f);
    See(true);
    Core->Start();
    See(true);
    // The object that held the property goes under the running animation: no step writes anywhere.
    Free(A);
    Core->ClockStep(0, 0.5f);
    See(false);
    Core->Stop();
    See(false);
    // The next start finds the property from the parent the animation has now.
    Core->Start();
    See(false);
    Core->ClockStep(0, 0.5f);
    See(false);
    Core->ClockStep(0, 0.5f);
    See(false);
    EXPECT_FALSE(Core->Running());

    const std::string I = Row.Initial, S = Row.Start, M = Row.Mid, E = Row.Stop;
    EXPECT_EQ(Seen, (std::vector<std::string>{"A " + S + ", C " + I, "A " + M + ", C " + I, "A " + E + ", C " + I,
                                              "A " + S + ", C " + I, "C " + I, "C " + I, "C " + S, "C " + M,
                                              "C " + E}));
  }
}

}  // namespace
