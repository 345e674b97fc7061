// Keys and characters as a scene delivers them to a 2D or a 3D object: a key press with no character,
// then each typed character as a KeyDown with key 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/input.h"

template <class O>
void Key(O* Obj, uint16_t K, TShiftState Shift = {}) {
  char16_t C = 0;
  Obj->KeyDown(K, C, Shift);
}

template <class O>
void Type(O* Obj, std::u16string_view Text, TShiftState Shift = {}) {
  for (char16_t Ch : Text) {
    uint16_t K = 0;
    char16_t C = Ch;
    Obj->KeyDown(K, C, Shift);
  }
}

// The character as it comes with Ctrl held; returns what the object left of it.
template <class O>
char16_t Ctrl(O* Obj, char16_t Letter) {
  uint16_t K = 0;
  Obj->KeyDown(K, Letter, TShiftState{ssCtrl});
  return Letter;
}
