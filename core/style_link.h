// The look of a styled object in either tree (the 2D control, the 3D widget): a clone of a template,
// found by name, that becomes the object's first, locked, unstored child. Both trees keep it alike:
// - a template is usable when it is visual, does not hold the object itself, and the object does not
//   stand inside a clone of it, directly or through the clones of other templates: a clone of it there
//   would hold again what asks for it, and so without end;
// - looks nest in looks within bounds (StyleNestingLimits): a template is usable only while the look it
//   would make stays within them, so past them a control is drawn as one without a usable template;
// - a template is named by Resource, or by the class: the class name without its first three letters,
//   plus "style";
// - a new lookup is asked for (Renew) and made once, at the next Apply: the clone found replaces the
//   current style object (which is freed) while the scene draws nothing, and the object binds the
//   named parts of its new style. No usable template leaves the object as it was; so does an error.
// - the link to the style object is weak: a style object freed, or taken out of the object, is no
//   longer its style.
// The trees differ only in what TStyleRules says: where templates are looked for, and how the clone
// takes its place among the children.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "host/rtti.h"
#include "host/weak.h"

// The name of the template of a class ("TpxButton", "TolButton": "Buttonstyle").
inline std::string ClassStyleName(const std::string& ClassName) {
  return (ClassName.size() > 3 ? ClassName.substr(3) : std::string()) + "style";
}

// How far looks nest in looks. A control inside N looks (those of the styled ancestors whose style
// objects hold it) makes a look of level N + 1; the outermost look around it, of level 1, is its root
// look. A template whose look would pass either limit is not usable:
// - Levels, the deepest level a look may have. The default 2D style reaches 4 (a memo's scroll bar's
//   track's thumb), the 3D widget styles 1.
// - Objects, what all the looks below one root look were cloned with, counted as each is attached and
//   let go as it goes. The default 2D style reaches 84 (the memo's), the 3D widget styles 0.
// Levels is 8 times and Objects 12 times what the default styles reach. At them, templates whose
// controls ask for further templates without end (doubling at every level, or a chain as long as its
// names go on) make a few hundred controls in hundredths of a second, not a number that doubles with
// every template.
struct TStyleNestingLimits {
  int Levels;
  int Objects;
};
inline constexpr TStyleNestingLimits StyleNestingLimits{32, 1024};

// The objects of O's subtree, O included; counted up to Most + 1 at the most.
template <class TObj>
int CountStyleObjects(const TObj& O, int Most = std::numeric_limits<int>::max() - 1) {
  int Count = 1;
  if (Count <= Most) O.FindDescendant([&Count, Most](const auto&) { return ++Count > Most; });
  return Count;
}

// Calls Visit(S) for each styled ancestor S whose look holds Styled, innermost first, while Visit
// returns true; false when it stopped. An object lent another parent for a paint stands where its real
// parent holds it.
template <class TStyled, class F>
bool VisitLooksAround(TStyled& Styled, const F& Visit) {
  using TObj = std::remove_pointer_t<decltype(Styled.RealParent())>;
  for (TObj* In = &Styled; TObj* A = In->RealParent(); In = A)
    if (TStyled* S = As<TStyled>(A); S && S->StyleObject() == In && !Visit(*S)) return false;
  return true;
}

// Whether Template may give Styled its look: not while a look around Styled came from it, nor once the
// look it would make passes the nesting limits.
template <class TStyled, class TObj>
bool UsableStyleTemplate(const TObj* Template, TStyled& Styled) {
  if (!Template || !Template->IsVisual() || Template->IsInSubtree(&Styled)) return false;
  int Around = 0;
  TStyled* Root = nullptr;
  if (!VisitLooksAround(Styled, [&](TStyled& S) {
        ++Around;
        Root = &S;
        return S.StyleTemplate() != Template;
      }))
    return false;
  if (!Root) return true;
  const int Room = StyleNestingLimits.Objects - Root->StyleLink().NestedObjects();
  return Around < StyleNestingLimits.Levels && CountStyleObjects(*Template, Room) <= Room;
}

// A clone, owned by the styled object and not yet its child, and the template it was made from.
template <class TVisual>
struct TStyleClone {
  TVisual* Object = nullptr;
  TVisual* Template = nullptr;
};

// What the trees differ by. TStyled is the tree's styled class, TVisual its visual object class.
template <class TStyled, class TVisual>
struct TStyleRules {
  // A clone of the first usable template; an empty one when none is.
  TStyleClone<TVisual> (*Lookup)(TStyled& Styled);
  // Makes the clone Styled's first, locked, unstored child, laid out over all of it.
  void (*Attach)(TStyled& Styled, TVisual& Style);
  // Binds the named parts of the style just attached.
  void (*BindParts)(TStyled& Styled);
};

template <class TVisual>
class TStyleLink {
 public:
  TStyleLink() = default;
  TStyleLink(const TStyleLink&) = delete;
  TStyleLink& operator=(const TStyleLink&) = delete;
  ~TStyleLink() { LetGo(); }

  // The style object while it is a child of Styled; nil before a style was applied, and once it was
  // freed or taken out.
  template <class TStyled>
  TVisual* Object(const TStyled& Styled) const {
    TVisual* S = FObject;
    return S && S->Parent() == &Styled ? S : nullptr;
  }
  // The template the style object was cloned from; nil without a style object, and once the template
  // is gone.
  template <class TStyled>
  TVisual* Template(const TStyled& Styled) const {
    return Object(Styled) ? FTemplate.Get() : nullptr;
  }
  void Renew() { FWanted = true; }
  bool Wanted() const { return FWanted; }
  // The objects of the looks below this object's own, while it holds a root look.
  int NestedObjects() const { return FNested ? *FNested : 0; }

  // The lookup asked for, if one is: false when none was. TGuard, made from &Styled, holds the scene's
  // drawing for its lifetime.
  template <class TGuard, class TStyled>
  bool Apply(TStyled& Styled, const TStyleRules<TStyled, TVisual>& Rules) {
    if (!FWanted) return false;
    FWanted = false;
    try {
      const TStyleClone<TVisual> New = Rules.Lookup(Styled);
      if (!New.Object) return true;
      TGuard Guard(&Styled);
      if (TVisual* Old = Object(Styled)) {
        FObject = nullptr;
        Free(Old);
      }
      LetGo();
      Rules.Attach(Styled, *New.Object);
      FObject = New.Object;
      FTemplate = New.Template;
      Count(Styled, *New.Object);
      Rules.BindParts(Styled);
    } catch (...) {
      // A style that cannot be had leaves the object as it was.
    }
    return true;
  }

 private:
  // A look below a root look counts its objects there. The count is shared with the root's link, as
  // either may go first.
  template <class TStyled>
  void Count(TStyled& Styled, const TVisual& Look) {
    TStyled* Root = nullptr;
    VisitLooksAround(Styled, [&Root](TStyled& S) {
      Root = &S;
      return true;
    });
    if (!Root) return;
    std::shared_ptr<int>& Nested = Root->StyleLink().FNested;
    if (!Nested) Nested = std::make_shared<int>(0);
    FCountedIn = Nested;
    FCounted = CountStyleObjects(Look);
    *FCountedIn += FCounted;
  }
  void LetGo() {
    if (FCountedIn) *FCountedIn -= FCounted;
    FCountedIn.reset();
    FCounted = 0;
  }

  TWeak<TVisual> FObject;
  TWeak<TVisual> FTemplate;
  bool FWanted = true;
  // Of the looks below this object's, while it holds a root look.
  std::shared_ptr<int> FNested;
  // Where this object's look is counted, and how many objects it counts there.
  std::shared_ptr<int> FCountedIn;
  int FCounted = 0;
};
