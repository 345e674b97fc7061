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
  if (!TriggerMentions(FTrigger, PropertyName)) return;
  bool Result = false;
  for (const TpxTriggerCondition& C : ParseTrigger(FTrigger)) {
    const int Holds = TriggerConditionHolds(AObject, C.Name, Trim(C.Value));
    if (Holds >= 0) Result = Holds > 0;
  }
  SetEnabled(Result);
}

std::vector<TpxTriggerCondition> ParseTrigger(std::string_view Trigger) {
  std::vector<TpxTriggerCondition> Result;
  size_t Start = 0;
  while (Start <= Trigger.size()) {
    size_t End = Trigger.find(';', Start);
    if (End == std::string_view::npos) End = Trigger.size();
    const std::string Condition = Trim(Trigger.substr(Start, End - Start));
    Start = End + 1;
    const size_t Eq = Condition.find('=');
    TpxTriggerCondition C;
    C.Name = Trim(std::string_view(Condition).substr(0, Eq));
    if (Eq != std::string::npos) C.Value = Condition.substr(Eq + 1);
    Result.push_back(std::move(C));
  }
  return Result;
}

bool TriggerMentions(std::string_view Trigger, std::string_view PropertyName) {
  return LowerCase(Trigger).find(LowerCase(PropertyName)) != std::string::npos;
}

int TriggerConditionHolds(const TObject* Obj, const std::string& Name, std::string_view Value) {
  const TPropInfo* Prop = Obj ? Obj->ClassType().FindProp(Name) : nullptr;
  if (!Prop || Prop->Kind != pkBool || !Prop->GetOrd) return -1;
  const bool State = Prop->GetOrd(Obj) != 0;
  return ((SameText(Value, "true") && State) || (SameText(Value, "false") && !State)) ? 1 : 0;
}
