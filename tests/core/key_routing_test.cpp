// The key routing of the three hosts of an object tree, one key sequence a row: the 2D scene window, the
// 3D scene window, and an object layer holding the 3D focus in a 3D scene window. Each host holds a root
// ("parent") with a focused child ("focused") and a focusable sibling ("other"); the window receives the
// sequence. A row says what the objects received, whether the window was told a key press was used, and
// which object has the focus afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine2d/engine2d_module.h"
#include "engine2d/scene.h"
#include "engine2d/visual_object.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "render3d/object_layer.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"

namespace {

using TLog = std::vector<std::string>;

// What the focused object does with a key press of its own.
enum TReaction { Nothing, UsesTheKey, FocusesOther };

std::string KeyText(const std::string& Id, const char* What, uint16_t Key, char16_t Ch, TShiftState S) {
  return Id + " " + What + " " + std::to_string(Key) + " " + std::to_string(int(Ch)) +
         (S.Contains(ssCtrl) ? " ctrl" : "");
}

// The probes of both trees: they log the keys they receive and react as the row says.
template <class TBase>
struct TKeyProbeBase : TBase {
  using TBase::TBase;
  TLog* Log = nullptr;
  std::string Id;
  TReaction Reaction = Nothing;
  std::function<void()> FocusOther;
  void KeyDown(uint16_t& Key, char16_t& Ch, TShiftState S) override {
    Log->push_back(KeyText(Id, "keydown", Key, Ch, S));
    if (Reaction == UsesTheKey && Key != 0) Key = 0;
    if (Reaction == FocusesOther) FocusOther();
  }
  void KeyUp(uint16_t& Key, char16_t& Ch, TShiftState S) override {
    Log->push_back(KeyText(Id, "keyup", Key, Ch, S));
  }
};

class TKeyProbe2D : public TKeyProbeBase<TpxVisualObject> {
  DECLARE_CLASS(TKeyProbe2D, TpxVisualObject)
 public:
  explicit TKeyProbe2D(TComponent* AOwner) : TKeyProbeBase(AOwner) {}
};

class TKeyProbe3D : public TKeyProbeBase<TolDummy> {
  DECLARE_CLASS(TKeyProbe3D, TolDummy)
 public:
  explicit TKeyProbe3D(TComponent* AOwner) : TKeyProbeBase(AOwner) {}
};

enum THost { Scene2D, Scene3D, Layer, HostCount };
const char* const HostNames[] = {"2D scene", "3D scene", "object layer"};

// What the window receives.
struct TStep {
  enum { Down, Up, Char } Kind;
  char32_t Code;
  TShiftState Shift;
};

struct THostResult {
  TLog Log;
  bool Used;  // a key press of the sequence was used (its Key left 0)
  std::string Focus;
};

struct TRow {
  const char* Name;
  std::vector<TStep> Steps;
  TReaction Reaction;
  // The tree is the root and its one child only, with nothing focused.
  bool LoneChild;
  THostResult Expected[HostCount];
};

// One host with its tree, in a form of its own.
class THostTree {
 public:
  THostTree(THost Kind, const TRow& Row) {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    if (Kind == Scene2D) {
      auto* S = Create<TpxScene>(Form);
      S->SetParent(Form);
      S->SetAlign(alClient);
      Window = S;
      auto [Root, Child, Sibling] = Tree<TKeyProbe2D>(Row);
      S->AddObject(Root);
      Focus = [S, Child, Sibling] { return Name(S->GetFocused(), Child, Sibling); };
    } else {
      auto* S = Create<TolScene>(Form);
      S->SetParent(Form);
      S->SetAlign(alClient);
      Window = S;
      if (Kind == Scene3D) {
        auto [Root, Child, Sibling] = Tree<TKeyProbe3D>(Row);
        S->AddObject(Root);
        Focus = [S, Child, Sibling] { return Name(S->Focused(), Child, Sibling); };
      } else {
        auto* L = Create<TolGUIObjectLayer>(Form);
        S->AddObject(L);
        L->SetFocus();
        auto [Root, Child, Sibling] = Tree<TKeyProbe2D>(Row);
        L->AddObject(Root);
        Focus = [S, L, Child, Sibling] {
          return S->Focused() == L ? Name(L->GetFocused(), Child, Sibling) : std::string("the layer lost it");
        };
      }
    }
    Form->Show();
    if (!Row.LoneChild) FocusChild();
  }
  ~THostTree() { Free(Form); }

  bool Send(const std::vector<TStep>& Steps) {
    bool Used = false;
    for (const TStep& S : Steps) {
      switch (S.Kind) {
        case TStep::Down: Used = Window->WMKeyDown(static_cast<uint16_t>(S.Code), S.Shift) || Used; break;
        case TStep::Up: Window->WMKeyUp(static_cast<uint16_t>(S.Code), S.Shift); break;
        case TStep::Char: Window->WMChar(S.Code); break;
      }
    }
    return Used;
  }

  TLog Log;
  std::function<std::string()> Focus;

 private:
  template <class TProbe>
  std::tuple<TProbe*, TProbe*, TProbe*> Tree(const TRow& Row) {
    auto Make = [&](const char* Id, bool CanFocus) {
      auto* P = Create<TProbe>(Form);
      P->Log = &Log;
      P->Id = Id;
      P->SetCanFocused(CanFocus);
      return P;
    };
    TProbe* Root = Make("parent", false);
    TProbe* Child = Make("focused", true);
    Root->AddObject(Child);
    TProbe* Sibling = nullptr;
    if (!Row.LoneChild) {
      Sibling = Make("other", true);
      Root->AddObject(Sibling);
    }
    Child->Reaction = Row.Reaction;
    Child->FocusOther = [Sibling] {
      if (Sibling) Sibling->SetFocus();
    };
    FocusChild = [Child] { Child->SetFocus(); };
    return {Root, Child, Sibling};
  }
  static std::string Name(const void* Focused, const void* Child, const void* Sibling) {
    return !Focused ? "none" : Focused == Child ? "focused" : Focused == Sibling ? "other" : "another object";
  }

  TForm* Form = nullptr;
  TWinControl* Window = nullptr;
  std::function<void()> FocusChild;
};

class KeyRouting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(Engine2DModule);
    StartModule(PnLayer3DModule);
  }
  static void TearDownTestSuite() { StopModules(); }
  void TearDown() override {
    auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    while (Loop && Loop->ProcessMessages()) {
    }
  }
};

constexpr TStep Down(char32_t Key, TShiftState S = {}) { return {TStep::Down, Key, S}; }
constexpr TStep Up(char32_t Key, TShiftState S = {}) { return {TStep::Up, Key, S}; }
constexpr TStep Typed(char32_t Ch) { return {TStep::Char, Ch, {}}; }

// Expectations written once where the three hosts agree.
TRow Alike(const char* Name, std::vector<TStep> Steps, TReaction Reaction, const THostResult& R) {
  return TRow{Name, std::move(Steps), Reaction, false, {R, R, R}};
}

TEST_F(KeyRouting, EachHostRoutesASequenceAsItsRowSays) {
  const TLog KeyA{"focused keydown 65 0", "focused keyup 65 0"};
  const TRow Rows[] = {
      // The focused object takes what it leaves of a key; its parent never sees it.
      Alike("a key", {Down('A'), Up('A')}, Nothing, {KeyA, false, "focused"}),
      Alike("a key the focused object uses", {Down(VK_RETURN), Up(VK_RETURN)}, UsesTheKey,
            {{"focused keydown 13 0", "focused keyup 13 0"}, true, "focused"}),
      // A typed character comes between its key's press and release, as a key 0 with the character.
      Alike("a typed letter", {Down('A'), Typed(U'a'), Up('A')}, Nothing,
            {{"focused keydown 65 0", "focused keydown 0 97", "focused keyup 0 97", "focused keyup 65 0"}, false,
             "focused"}),
      // Ctrl+V types control character 22, which arrives as "v" (118) with the Ctrl of the press.
      Alike("Ctrl+V", {Down('V', {ssCtrl}), Typed(22), Up('V', {ssCtrl})}, Nothing,
            {{"focused keydown 86 0 ctrl", "focused keydown 0 118 ctrl", "focused keyup 0 118 ctrl",
              "focused keyup 86 0 ctrl"},
             false, "focused"}),
      // Meta+C is copy: "c" (99) with Ctrl, and the key itself goes on to the window.
      Alike("Meta+C", {Down('C', {ssMeta})}, Nothing,
            {{"focused keydown 0 99 ctrl", "focused keyup 0 99 ctrl"}, false, "focused"}),
      // U+1F600 goes as its surrogates 0xD83D (55357) and 0xDE00 (56832), one pair each.
      Alike("a character beyond the basic plane", {Typed(0x1F600)}, Nothing,
            {{"focused keydown 0 55357", "focused keyup 0 55357", "focused keydown 0 56832", "focused keyup 0 56832"},
             false, "focused"}),
      Alike("Delete at run time", {Down(VK_DELETE), Up(VK_DELETE)}, Nothing,
            {{"focused keydown 46 0", "focused keyup 46 0"}, false, "focused"}),
      // Tab is the window's: a layer is one object of the 3D tree, whose Tab finds no other 3D object to
      // focus (one of fewer than three) and leaves the 2D focus where it was; the release goes to whoever
      // has the focus then.
      TRow{"Tab",
           {Down(VK_TAB), Up(VK_TAB)},
           Nothing,
           false,
           {{{"other keyup 9 0"}, true, "other"},
            {{"other keyup 9 0"}, true, "other"},
            {{"focused keyup 9 0"}, true, "focused"}}},
      // With nothing focused in a root and its one child, only the 2D scene moves the focus.
      TRow{"Tab with a root and its one child",
           {Down(VK_TAB)},
           Nothing,
           true,
           {{{}, true, "focused"}, {{}, true, "none"}, {{}, true, "none"}}},
      // A character whose press moves the focus is not released to either object: the release would
      // reach an object that never saw the press. The layer takes the pair from its 3D scene, whose focus
      // stays on the layer, and hands the release to the 2D object focused then.
      TRow{"a typed letter whose press moves the focus",
           {Typed(U'a')},
           FocusesOther,
           false,
           {{{"focused keydown 0 97"}, false, "other"},
            {{"focused keydown 0 97"}, false, "other"},
            {{"focused keydown 0 97", "other keyup 0 97"}, false, "other"}}},
  };
  for (const TRow& Row : Rows) {
    for (int H = 0; H < HostCount; ++H) {
      SCOPED_TRACE(std::string(Row.Name) + " in the " + HostNames[H]);
      THostTree Host(static_cast<THost>(H), Row);
      const bool Used = Host.Send(Row.Steps);
      const THostResult& E = Row.Expected[H];
      EXPECT_EQ(Host.Log, E.Log);
      EXPECT_EQ(Used, E.Used);
      EXPECT_EQ(Host.Focus(), E.Focus);
    }
  }
}

}  // namespace
