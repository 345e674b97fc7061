#include "engine2d/effect.h"

#include "engine2d/visual_object.h"

void TpxEffect::Publish(TPublisher<TpxEffect>& c) {
  c.Bool("Enabled", &TpxEffect::Enabled, &TpxEffect::SetEnabled).Default(true);
  c.String("Trigger", &TpxEffect::Trigger, &TpxEffect::SetTrigger);
}

void TpxEffect::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (FEnabled && FParent && FParent->IsVisual()) FParent->FHasEffectsStale = true;
  EffectChanged();
}

void TpxEffect::SetTrigger(const std::string& Value) {
  if (FTrigger == Value) return;
  FTrigger = Value;
  // A triggered effect counts as present even while disabled: the parent's cached answer may change.
  if (FParent) FParent->FHasEffectsStale = true;
}

void TpxEffect::EffectChanged() {
  if (IsLoading() || !FParent || !FParent->IsVisual()) return;
  TpxVisualObject* P = FParent->AsVisualObject();
  P->FEffectImageStale = true;
  P->FUpdateRectStale = true;
  // The repainted area must include the effect's, also when the change disables it.
  const bool WasEnabled = FEnabled;
  FEnabled = true;
  try {
    RepaintObject(P);
  } catch (...) {
    FEnabled = WasEnabled;
    throw;
  }
  FEnabled = WasEnabled;
}

void TpxEffect::ApplyTrigger(TpxObject* AObject, const std::string& PropertyName) {
  if (FTrigger.empty() || !AObject) return;
  if (LowerCase(FTrigger).find(LowerCase(PropertyName)) == std::string::npos) return;
  bool Result = false;
  const std::string_view Text = FTrigger;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find(';', Start);
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Condition = Text.substr(Start, End - Start);
    Start = End + 1;
    const size_t Eq = Condition.find('=');
    const std::string Name = Trim(Condition.substr(0, Eq));
    const std::string Value = Eq == std::string_view::npos ? std::string() : Trim(Condition.substr(Eq + 1));
    const TPropInfo* Prop = AObject->ClassType().FindProp(Name);
    if (!Prop || Prop->Kind != pkBool || !Prop->GetOrd) continue;
    const bool State = Prop->GetOrd(AObject) != 0;
    Result = (SameText(Value, "true") && State) || (SameText(Value, "false") && !State);
  }
  SetEnabled(Result);
}
