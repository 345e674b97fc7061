/*
 * Moves a colour between an animation and its target property: ReadStart takes the start colour
 * from a string property as colour text, or else from an integer property; WriteColor prefers the
 * string property the same way.
 */
#include "engine2d/color_values.h"

void TColorValues::ReadStart(const TPropertyTarget& Target) {
  if (const TPropInfo* P = Target.Prop({pkString}); P && P->GetStr)
    FStart = StringToColor(P->GetStr(Target.Instance));
  else if (const TPropInfo* I = Target.Prop({pkInteger}); I && I->GetOrd)
    FStart = static_cast<TpxColor>(I->GetOrd(Target.Instance));
}

void TColorValues::WriteColor(const TPropertyTarget& Target, TpxColor Color) {
  if (const TPropInfo* P = Target.Prop({pkString}); P && P->SetStr)
    P->SetStr(Target.Instance, ColorToString(Color));
  else if (const TPropInfo* I = Target.Prop({pkInteger}); I && I->SetOrd)
    I->SetOrd(Target.Instance, static_cast<int64_t>(Color));
}
