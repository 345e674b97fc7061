// The input vocabulary of the window layer: shift states, mouse buttons, cursors, virtual-key codes
// and modal results, with the numbers the rest of the system was written against.
#pragma once

#include <cstdint>

#include "host/rtti.h"

PICTAVO_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssMeta)
// Modifier keys and held buttons; ssDouble marks the second press of a double click.
using TShiftState = TSet<TShiftStateItem>;

PICTAVO_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)

using TNotifyEvent = TEvent<TObject*>;

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crNo = -18, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;

// Virtual-key codes as the controls test them.
constexpr uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                   VK_PAUSE = 19, VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                   VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                   VK_INSERT = 45, VK_DELETE = 46, VK_LWIN = 91, VK_APPS = 93, VK_NUMPAD0 = 96, VK_MULTIPLY = 106,
                   VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112;

// A menu shortcut: a virtual-key code with modifier bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7;
