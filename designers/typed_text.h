// Text that a user types for a property in an editor (the property grid, the inspector, the designers'
// colour boxes) is read here before it reaches the property:
// - a colour is "#" and eight hexadecimal digits for alpha, red, green and blue (the form the editors
//   show), "$" and hexadecimal digits, or a whole number; "#" with another count of digits would read as
//   a colour the user did not mean (#FF00 as transparent green) and is not taken;
// - a number is finite and within what its property holds;
// - a size (the width, height and depth of an object's box) is not below 0.
// Text that is not taken raises EPropertyError, whose message says why in the user's words, what the
// property takes and the value it keeps; the property is not touched.
#pragma once

#include <string>
#include <string_view>

#include "engine2d/conversions.h"
#include "host/prop_info.h"

// The colour of typed text; Name (the colour's name) and Kept (its value now) word the message.
TpxColor TypedColor(std::string_view Text, const std::string& Name, const std::string& Kept);

class TpxTextBox;
// The colour typed into a designer's colour box, as TypedColor reads it. Text that is not taken shows the
// message, puts the kept colour back into the box and gives false; a box that is going (its designer
// closing) gives false without a word.
bool TakeTypedColor(TpxTextBox* Box, const std::string& Name, TpxColor Kept, TpxColor& Color);

// The property takes the typed text, read as above for colours and numbers and as the property reads
// it for anything else.
void SetTypedText(TObject* Instance, const TPropInfo& Prop, std::string_view Text);
