// What the 2D and 3D scene windows share in routing keys to their objects: the Tab order over a tree,
// and how the copy, paste, cut and undo keys and typed characters reach the focused object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The index, in a tree's pre-order list, of the object Tab moves the focus to: the first focusable one
// after Focused (from the start when nothing is focused), else the first one before it; -1 when none,
// and always in a tree of fewer than MinCount objects. The 3D scene and the object layers move the focus
// only in trees of three or more (a root and its one child stay as they are); the 2D scene in any.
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
