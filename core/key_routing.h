// Key routing, written once for every host of an object tree: the 2D scene window, the 3D scene window
// and the 3D object layer that hosts a 2D tree. A key goes to the focused object of the host's tree (one
// that leaves the host, alone or in a subtree, loses that focus on the way: core/pointer_routing.h):
// - Tab, when the host has a root, is used up (Key 0) and moves the focus along the tree's pre-order;
// - released while designing, Delete frees the design selection when there is one and is used up;
// - any other key goes to the focused object's KeyDown or KeyUp, with no character;
// - a typed character reaches the focused object as a KeyDown and a KeyUp with Key 0 and the character;
//   a character beyond the basic plane as its two UTF-16 units, one pair each;
// - in a window, the Meta key with C, V, X or Z is copy, paste, cut or undo: the focused object gets
//   the lower-case letter as a character with Ctrl (as Ctrl with the letter types it).
// A pair of KeyDown and KeyUp goes to one object only: when the KeyDown moves the focus or frees its
// object, the KeyUp is not sent (nor the rest of the character). What the focused object leaves of a key
// goes on to the host, not to the object's parents: a window is told whether the key was used (Key 0),
// a layer leaves the key to its 3D scene. The hosts differ only in what TKeyRules says.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/delivery.h"
#include "host/input.h"
#include "host/weak.h"

// The index, in a tree's pre-order list, of the object Tab moves the focus to: the first focusable one
// after Focused (from the start when nothing is focused), else the first one before it; -1 when none,
// and always in a tree of fewer than MinCount objects.
template <class T, class F>
int NextTabStop(const std::vector<T*>& List, const void* Focused, F CanFocus, size_t MinCount = 3) {
  if (List.size() < MinCount) return -1;
  const int Count = static_cast<int>(List.size());
  int Start = 0;
  if (Focused) {
    auto It = std::find(List.begin(), List.end(), Focused);
    if (It != List.end()) Start = static_cast<int>(It - List.begin()) + 1;
  }
  for (int I = Start; I < Count; ++I)
    if (CanFocus(List[static_cast<size_t>(I)])) return I;
  for (int I = 0; I < Start; ++I)
    if (CanFocus(List[static_cast<size_t>(I)])) return I;
  return -1;
}

// The letter a key stands for with the Meta key when it is copy, paste, cut or undo ('C' gives 'c');
// 0 for any other key.
inline char16_t MetaEditLetter(uint16_t Key) {
  return Key == 'C' || Key == 'V' || Key == 'X' || Key == 'Z' ? static_cast<char16_t>(Key - 'A' + 'a') : u'\0';
}

// A typed character as the objects receive it: its UTF-16 units, one after the other (two for a
// character beyond the basic plane: the first alone would leave half a surrogate pair in a text; 0 in
// Units[1] otherwise), the control characters of Ctrl+C, V, X and Z turned into those letters. EditKey
// tells whether it was one of them: those go on to the host, other typed characters stop at the scene.
inline void TypedUnits(char32_t Char, char16_t (&Units)[2], bool& EditKey) {
  Units[0] = static_cast<char16_t>(Char);
  Units[1] = 0;
  if (Char >= 0x10000 && Char <= 0x10FFFF) {
    Units[0] = static_cast<char16_t>(0xD800 + ((Char - 0x10000) >> 10));
    Units[1] = static_cast<char16_t>(0xDC00 + ((Char - 0x10000) & 0x3FF));
  }
  EditKey = true;
  switch (Units[0]) {
    case 3: Units[0] = u'c'; break;
    case 22: Units[0] = u'v'; break;
    case 24: Units[0] = u'x'; break;
    case 26: Units[0] = u'z'; break;
    default: EditKey = false; break;
  }
}

// What the hosts differ by. TVisual is the tree's visual object class.
template <class TVisual>
struct TKeyRules {
  // Tab moves the focus only in a tree of at least this many objects: the 3D scene and the object layers
  // leave a root and its one child as they are (3), the 2D scene moves it in any (1).
  size_t TabMinCount;
  // Whether a visual object that can be focused takes the focus from Tab (what cannot be seen or used
  // may be passed over); nil: every one does.
  bool (*TakesTab)(TVisual& V);
};

// What the routine asks of a host. TObj is the tree's object class, TVisual its visual object class.
template <class TObj, class TVisual>
class IKeyHost {
 public:
  virtual TVisual* KeyFocused() const = 0;
  // Where Tab starts its pre-order walk; nil: Tab goes to the focused object as any key.
  virtual TObj* KeyTabRoot() const = 0;
  // A Delete released: while designing, frees the design selection; false when it did nothing (outside
  // design time, or with nothing selected), and the key goes on to the focused object.
  virtual bool KeyDeleteSelection(uint16_t& Key, TShiftState Shift) = 0;

 protected:
  ~IKeyHost() = default;
};

// Moves the focus from the focused object to the next one that takes it.
template <class TObj, class TVisual>
void TabToNextStop(IKeyHost<TObj, TVisual>& Host, const TKeyRules<TVisual>& Rules, TObj* Root) {
  std::vector<TObj*> List;
  Root->AddObjectsToList(List);
  const int Next = NextTabStop(
      List, Host.KeyFocused(),
      [&Rules](TObj* O) {
        TVisual* V = O->AsVisualObject();
        return V && V->CanFocused() && (!Rules.TakesTab || Rules.TakesTab(*V));
      },
      Rules.TabMinCount);
  if (Next >= 0) List[static_cast<size_t>(Next)]->AsVisualObject()->SetFocus();
}

// A key press (Key set) or a character (Key 0, KeyChar set), as an object of a tree receives it.
template <class TObj, class TVisual>
void RouteKeyDown(IKeyHost<TObj, TVisual>& Host, const TKeyRules<TVisual>& Rules, uint16_t& Key, char16_t& KeyChar,
                  TShiftState Shift) {
  if (Key == VK_TAB) {
    if (TObj* Root = Host.KeyTabRoot()) {
      Key = 0;
      TabToNextStop(Host, Rules, Root);
      return;
    }
  }
  if (TVisual* F = Host.KeyFocused()) AsDelivery([&] { F->KeyDown(Key, KeyChar, Shift); });
}

template <class TObj, class TVisual>
void RouteKeyUp(IKeyHost<TObj, TVisual>& Host, uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  // A Delete that freed the selection is used up: passed on, one press could free two things.
  if (Key == VK_DELETE && Host.KeyDeleteSelection(Key, Shift)) {
    Key = 0;
    return;
  }
  if (TVisual* F = Host.KeyFocused()) AsDelivery([&] { F->KeyUp(Key, KeyChar, Shift); });
}

// One character as a KeyDown and a KeyUp with Key 0 to the focused object; false when there is none,
// or when the KeyDown moved the focus or freed its object (no KeyUp is then sent).
template <class TObj, class TVisual>
bool RouteCharacter(IKeyHost<TObj, TVisual>& Host, const TKeyRules<TVisual>& Rules, char16_t Char,
                    TShiftState Shift) {
  const TWeak<TVisual> Pressed = Host.KeyFocused();
  if (!Pressed) return false;
  uint16_t K = 0;
  char16_t C = Char;
  RouteKeyDown(Host, Rules, K, C, Shift);
  // cppcheck-suppress identicalConditionAfterEarlyExit ; a weak link that the KeyDown may clear, tested again
  if (!Pressed || Host.KeyFocused() != Pressed.Get()) return false;
  K = 0;
  C = Char;
  RouteKeyUp(Host, K, C, Shift);
  return true;
}

// A key press of a window that hosts a tree; Key 0 afterwards tells the window the key was used.
template <class TObj, class TVisual>
void RouteWindowKeyDown(IKeyHost<TObj, TVisual>& Host, const TKeyRules<TVisual>& Rules, uint16_t& Key,
                        TShiftState Shift) {
  if (const char16_t Letter = MetaEditLetter(Key); Letter && Shift.Contains(ssMeta)) {
    RouteCharacter(Host, Rules, Letter, TShiftState{ssCtrl});
    return;
  }
  char16_t C = 0;
  RouteKeyDown(Host, Rules, Key, C, Shift);
}

template <class TObj, class TVisual>
void RouteWindowKeyUp(IKeyHost<TObj, TVisual>& Host, uint16_t& Key, TShiftState Shift) {
  char16_t C = 0;
  RouteKeyUp(Host, Key, C, Shift);
}

// A character typed into a window that hosts a tree, with the modifiers of the key that typed it. Char
// is left for the host only when it is copy, paste, cut or undo.
template <class TObj, class TVisual>
void RouteWindowTyped(IKeyHost<TObj, TVisual>& Host, const TKeyRules<TVisual>& Rules, char32_t& Char,
                      TShiftState Shift) {
  if (Char == 0) return;
  char16_t Units[2];
  bool EditKey = false;
  TypedUnits(Char, Units, EditKey);
  for (char16_t U : Units)
    if (U == 0 || !RouteCharacter(Host, Rules, U, Shift)) break;
  if (!EditKey) Char = 0;
}
