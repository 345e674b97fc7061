/*
 * Moves floats to and from the target's single or double property, doing nothing when it has none
 * or lacks the needed accessor.
 */
#include "core/property_animation.h"

void TFloatValues::ReadFloat(const TPropertyTarget& Target, float& Value) {
  if (const TPropInfo* P = Target.Prop({pkSingle, pkDouble}); P && P->GetFloat)
    Value = static_cast<float>(P->GetFloat(Target.Instance));
}

void TFloatValues::WriteFloat(const TPropertyTarget& Target, float Value) {
  if (const TPropInfo* P = Target.Prop({pkSingle, pkDouble}); P && P->SetFloat) P->SetFloat(Target.Instance, Value);
}
