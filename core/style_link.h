// The look of a styled object in either tree (the 2D control, the 3D widget): a clone of a template,
// found by name, that becomes the object's first, locked, unstored child. Both trees keep it alike:
// - a template is usable when it is visual, does not hold the object itself, and the object does not
//   stand inside a clone of it, directly or through the clones of other templates: a clone of it there
//   would hold again what asks for it, and so without end;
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

#include <string>

#include "host/rtti.h"
#include "host/weak.h"

// The name of the template of a class ("TpxButton", "TolButton": "Buttonstyle").
inline std::string ClassStyleName(const std::string& ClassName) {
  return (ClassName.size() > 3 ? ClassName.substr(3) : std::string()) + "style";
}

// Whether Template may give Styled its look. Each styled ancestor whose style object holds Styled says
// which template that clone came from.
template <class TStyled, class TObj>
bool UsableStyleTemplate(const TObj* Template, const TStyled& Styled) {
  if (!Template || !Template->IsVisual() || Template->IsInSubtree(&Styled)) return false;
  for (const TObj* In = &Styled; const TObj* A = In->Parent(); In = A)
    if (const TStyled* S = As<TStyled>(A); S && S->StyleObject() == In && S->StyleTemplate() == Template)
      return false;
  return true;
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
      Rules.Attach(Styled, *New.Object);
      FObject = New.Object;
      FTemplate = New.Template;
      Rules.BindParts(Styled);
    } catch (...) {
      // A style that cannot be had leaves the object as it was.
    }
    return true;
  }

 private:
  TWeak<TVisual> FObject;
  TWeak<TVisual> FTemplate;
  bool FWanted = true;
};
