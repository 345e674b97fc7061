/*
 * Checks typed property text before it reaches the property. SetTypedText sends colour texts
 * through TypedColor and float properties through CheckNumber, then hands the text to the
 * property; TakeTypedColor wraps TypedColor for the designers' colour boxes. Every refusal goes
 * through Refuse, which throws EPropertyError before the property is written.
 */
#include "designers/typed_text.h"

#include <cctype>
#include <cfloat>
#include <cmath>

#include "controls2d/text_box.h"
#include "designers/property_editors.h"
#include "engine2d/visual_object.h"
#include "host/forms.h"
#include "host/utf.h"
#include "scene3d/visual_object3d.h"

namespace {

// The sizes: properties that hold the extent of an object's box.
struct TSizeProperty {
  // A function pointer, because StaticClass is a function; calling it yields the class to test
  // against.
  const TClassInfo& (*Class)();
  const char* Name;
};
constexpr TSizeProperty Sizes[] = {{&TpxVisualObject::StaticClass, "Width"},
                                   {&TpxVisualObject::StaticClass, "Height"},
                                   {&TolVisualObject::StaticClass, "Width"},
                                   {&TolVisualObject::StaticClass, "Height"},
                                   {&TolVisualObject::StaticClass, "Depth"}};

// The name is matched case-insensitively and the instance must inherit the listed class: "width"
// on a TolVisualObject descendant is a size.
bool IsSize(const TObject* Instance, const TPropInfo& Prop) {
  for (const TSizeProperty& S : Sizes)
    if (SameText(Prop.Name, S.Name) && Instance->InheritsFrom(S.Class())) return true;
  return false;
}

[[noreturn]] void Refuse(const std::string& Why, const std::string& Name, const char* Takes, const std::string& Kept) {
  // Refuse("No number was typed.", "Width", T, "50") throws "No number was typed. Width takes T;
  // it keeps 50."
  throw EPropertyError(Why + " " + Name + " takes " + Takes + "; it keeps " + Kept + ".");
}

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

constexpr const char* ColourForm =
    "# and eight hexadecimal digits for alpha, red, green and blue, such as #FF0000FF for opaque blue";

// A float property's typed text: refused as not a number, below 0 (a size) or beyond what it holds.
void CheckNumber(const TObject* Instance, const TPropInfo& Prop, const std::string& Text) {
  const bool Size = IsSize(Instance, Prop);
  const char* Takes = Size ? "a size of 0 or more, such as 50 or 12.5" : "a number, such as 50 or 12.5";
  // The kept value is read before anything is refused, so every message can name it.
  const std::string Kept = Prop.GetText(Instance);
  double V = 0;
  if (Text.empty()) Refuse("No number was typed.", Prop.Name, Takes, Kept);
  // NaN is refused here as not a number.
  if (!TryStrToFloat(Text, V) || std::isnan(V)) Refuse(Quoted(Text) + " is not a number.", Prop.Name, Takes, Kept);
  if (Size && V < 0) Refuse(Quoted(Text) + " is below 0.", Prop.Name, Takes, Kept);
  const double Most = Prop.Kind == pkSingle ? FLT_MAX : DBL_MAX;
  // Written as !(x <= Most) so infinity is also refused: "1e39" is too large for a pkSingle
  // property but passes on a pkDouble one.
  if (!(std::fabs(V) <= Most)) Refuse(Quoted(Text) + " is too large.", Prop.Name, Takes, Kept);
}

}  // namespace

TpxColor TypedColor(std::string_view Text, const std::string& Name, const std::string& Kept) {
  // Leading and trailing blanks are trimmed before any form is chosen.
  const std::string T = Trim(Text);
  if (T.empty()) Refuse("No colour was typed.", Name, ColourForm, Kept);
  if (T[0] == '#') {
    const std::string Digits = T.substr(1);
    bool Hex = !Digits.empty();
    for (char C : Digits) Hex = Hex && std::isxdigit(static_cast<unsigned char>(C));
    if (!Hex) Refuse(Quoted(T) + " is not a colour.", Name, ColourForm, Kept);
    // "#FF00" is hexadecimal but has 4 digits, so it is refused with that count.
    if (Digits.size() != 8)
      Refuse(Quoted(T) + " has " + IntToStr(static_cast<int64_t>(Digits.size())) + " hexadecimal digits, not 8.", Name,
             ColourForm, Kept);
    // Exactly eight hexadecimal digits always fit the unsigned long that stoul returns.
    return static_cast<TpxColor>(std::stoul(Digits, nullptr, 16));
  }
  int32_t V = 0;
  // Any other text must read as a 32-bit integer, which is taken as the colour value.
  if (!TryStrToInt(T, V)) Refuse(Quoted(T) + " is not a colour.", Name, ColourForm, Kept);
  return static_cast<TpxColor>(V);
}

bool TakeTypedColor(TpxTextBox* Box, const std::string& Name, TpxColor Kept, TpxColor& Color) {
  try {
    Color = TypedColor(Utf16ToUtf8(Box->GetText()), Name, ColorToString(Kept));
    return true;
  } catch (const EPropertyError& E) {
    // A box that is going gets neither its text restored nor a message; the caller still receives
    // false.
    if (Going(Box)) return false;
    Box->SetText(Utf8ToUtf16(ColorToString(Kept)));
    MessageDlg(E.Message());
    return false;
  }
}

void SetTypedText(TObject* Instance, const TPropInfo& Prop, std::string_view Text) {
  // Read-only properties skip every check and go straight to the property's own SetText.
  if (!Prop.ReadOnly()) {
    // A colour text is stored in the form ColorToString gives, not as typed.
    if (Prop.Kind == pkString && IsColorText(Instance, Prop)) {
      Prop.SetText(Instance, ColorToString(TypedColor(Text, Prop.Name, Prop.GetText(Instance))));
      return;
    }
    // CheckNumber sees the trimmed text; the property then receives Text as typed.
    if (Prop.Kind == pkSingle || Prop.Kind == pkDouble) CheckNumber(Instance, Prop, Trim(Text));
  }
  Prop.SetText(Instance, Text);
}
