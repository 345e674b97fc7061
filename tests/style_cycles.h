// Styles that ask for themselves, and styles whose looks nest in looks without end: the same cases in
// both trees.
//
// A cycle case is a style of templates, each holding at most one test button (whose class's template is
// "TestButtonstyle") that asks for a template, and the looks that a button asking for Resource must end
// with once painted: down the chain of buttons, each the first button inside the look of the one before
// ("ping > pong > (none)").
//
// A nesting case is a style of templates n0, n1 ..., each holding test buttons that ask for the next (the
// last ones for a template that is not there), and what a button asking for n0 makes once every look
// has come that the nesting limits let in.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/style_link.h"
#include "host/object.h"

struct TStyleCycleCase {
  struct TTemplate {
    const char* Name;
    const char* Asks;  // the Resource of its button: empty asks by the class; nil holds no button
  };
  const char* What;
  std::vector<TTemplate> Templates;
  const char* Resource;  // of the painted button
  const char* Looks;
};

// A button inside a clone of a template refuses that template and looks further (by Resource, then by
// the class): with nothing left it is drawn bare, one level below the template that holds it.
inline const std::vector<TStyleCycleCase>& StyleCycleCases() {
  static const std::vector<TStyleCycleCase> Cases = {
      {"a template holding a button that asks for it by Resource", {{"self", "self"}}, "self", "self > (none)"},
      {"a template named after the class, holding a button of that class",
       {{"TestButtonstyle", ""}},
       "",
       "TestButtonstyle > (none)"},
      {"two templates, each holding a button that asks for the other",
       {{"ping", "pong"}, {"pong", "ping"}},
       "ping",
       "ping > pong > (none)"},
      {"refused by Resource, the button takes its class's template",
       {{"self", "self"}, {"TestButtonstyle", nullptr}},
       "self",
       "self > TestButtonstyle"},
      {"a template holding a button that asks for another template",
       {{"outer", "inner"}, {"inner", nullptr}},
       "outer",
       "outer > inner"},
  };
  return Cases;
}

// The style as component text: a root of class Holder whose children are the templates, of class
// Holder too, each with its name also in the property Tag when one is given (a clone found by Resource
// may lose its resource name), and its Buttons buttons of class Button.
inline std::string StyleCycleText(const std::vector<TStyleCycleCase::TTemplate>& Templates, const std::string& Holder,
                                  const std::string& Button, const std::string& Tag = "", int Buttons = 1) {
  std::string Text = "object " + Holder + "\n";
  for (const auto& [Name, Asks] : Templates) {
    Text += "  object " + Holder + "\n    ResourceName = '" + Name + "'\n";
    if (!Tag.empty()) Text += "    " + Tag + " = '" + Name + "'\n";
    for (int I = 0; Asks && I < Buttons; ++I)
      Text += "    object " + Button + "\n      Resource = '" + Asks + "'\n    end\n";
    Text += "  end\n";
  }
  return Text + "end\n";
}

struct TStyleNestingCase {
  const char* What;
  int Templates;
  int Buttons;  // in each template
  int Made;     // the buttons in all, the one asking for n0 included
  int Deepest;  // the most looks around one button; 0: not fixed, as it depends on the order of making
};

inline const std::vector<TStyleNestingCase>& StyleNestingCases() {
  constexpr TStyleNestingLimits L = StyleNestingLimits;
  static const std::vector<TStyleNestingCase> Cases = {
      // Every look below the root look counts its holder and two buttons: Objects / 3 of them come, each
      // with two buttons, beside the first button and the two of the root look. A dozen levels would
      // make 2^13 - 1.
      {"a dozen templates, each holding two buttons that ask for the next", 12, 2, 1 + 2 + 2 * (L.Objects / 3), 0},
      // A look of every level holds a button; the one inside the deepest look is bare.
      {"a chain of templates longer than the levels", L.Levels + 8, 1, 1 + L.Levels, L.Levels},
  };
  return Cases;
}

inline std::string StyleNestingText(const TStyleNestingCase& Case, const std::string& Holder,
                                    const std::string& Button) {
  std::vector<std::string> Names;
  for (int I = 0; I <= Case.Templates; ++I) Names.push_back(std::to_string(I).insert(0, 1, 'n'));
  std::vector<TStyleCycleCase::TTemplate> Templates;
  for (int I = 0; I < Case.Templates; ++I) Templates.push_back({Names[I].c_str(), Names[I + 1].c_str()});
  return StyleCycleText(Templates, Holder, Button, "", Case.Buttons);
}

// The test buttons below B, B included, and how they stand in their looks.
struct TNestedButtons {
  int Count = 0;
  int Deepest = 0;  // the most looks around one
  int Bare = 0;     // without a look, and without any child: nothing kept of a look refused
  int Other = 0;    // with children but no look
};
template <class TButton, class TObj>
void CountNestedButtons(TObj* O, int Looks, TNestedButtons& N) {
  auto* B = As<TButton>(O);
  if (B) {
    ++N.Count;
    N.Deepest = std::max(N.Deepest, Looks);
    if (!B->StyleObject()) ++(B->GetChildrenCount() == 0 ? N.Bare : N.Other);
  }
  for (TObj* C : O->Children()) CountNestedButtons<TButton>(C, Looks + (B && B->StyleObject() == C), N);
}

// How the looks below a styled object nest once they all came: the deepest level (its own look is
// level 1), the objects of the looks below its own, and the styled objects inside its looks that have
// a template (HasTemplate) and yet no look.
struct TLookNesting {
  int Levels = 0;
  int Objects = 0;
  int Missing = 0;
  void KeepMost(const TLookNesting& N) {
    Levels = std::max(Levels, N.Levels);
    Objects = std::max(Objects, N.Objects);
    Missing += N.Missing;
  }
  // At a quarter of either limit at the most.
  bool FarWithinTheLimits() const {
    return Levels * 4 <= StyleNestingLimits.Levels && Objects * 4 <= StyleNestingLimits.Objects;
  }
};
template <class TStyled, class TObj, class F>
void MeasureLookNesting(TObj* O, int Level, const F& HasTemplate, TLookNesting& N) {
  N.Levels = std::max(N.Levels, Level);
  N.Objects += Level >= 2;
  auto* S = As<TStyled>(O);
  if (S && Level >= 1 && !S->StyleObject() && HasTemplate(*S)) ++N.Missing;
  for (TObj* C : O->Children())
    MeasureLookNesting<TStyled>(C, Level + (S && S->StyleObject() == C), HasTemplate, N);
}

// Looks nested deeper than this are a fault the tests report, not a stack to exhaust: a test button
// applies its style only while fewer buttons hold it.
constexpr int StyleNestingLimit = 2 * StyleNestingLimits.Levels;
template <class TButton>
bool WithinStyleNestingLimit(const TButton& B) {
  int Depth = 0;
  for (auto* A = B.Parent(); A; A = A->Parent()) Depth += A->template Is<TButton>();
  return Depth < StyleNestingLimit;
}

// The looks down the chain of buttons from B, each named by LookOf.
template <class TButton, class F>
std::string LookChain(TButton* B, const F& LookOf) {
  std::string Chain;
  for (int I = 0; B && I <= StyleNestingLimit; ++I) {
    Chain += (I ? " > " : "") + LookOf(B);
    auto* S = B->StyleObject();
    B = S ? As<TButton>(S->FindDescendant([](const auto& O) { return O.template Is<TButton>(); })) : nullptr;
  }
  return Chain;
}
