// Styles that ask for themselves, the same cases in both trees. A case is a style of templates, each
// holding at most one test button (whose class's template is "TestButtonstyle") that asks for a
// template, and the looks that a button asking for Resource must end with once painted: down the chain
// of buttons, each the first button inside the look of the one before ("ping > pong > (none)").
#pragma once

#include <string>
#include <vector>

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
// may lose its resource name), and its button of class Button.
inline std::string StyleCycleText(const std::vector<TStyleCycleCase::TTemplate>& Templates, const std::string& Holder,
                                  const std::string& Button, const std::string& Tag = "") {
  std::string Text = "object " + Holder + "\n";
  for (const auto& [Name, Asks] : Templates) {
    Text += "  object " + Holder + "\n    ResourceName = '" + Name + "'\n";
    if (!Tag.empty()) Text += "    " + Tag + " = '" + Name + "'\n";
    if (Asks) Text += "    object " + Button + "\n      Resource = '" + Asks + "'\n    end\n";
    Text += "  end\n";
  }
  return Text + "end\n";
}

// Looks nested deeper than this are a fault the tests report, not a stack to exhaust: a test button
// applies its style only while fewer buttons hold it.
constexpr int StyleNestingLimit = 8;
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
