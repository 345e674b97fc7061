/*
 * Publishes and sets an effect's Enabled and Trigger, and repaints the visual parent when the
 * effect changes. Both setters mark the parent's cached effect answer stale, and EffectChanged
 * then marks its look and update area changed before repainting.
 */
#include "engine2d/effect.h"

#include "engine2d/visual_object.h"

void TpxEffect::Publish(TPublisher<TpxEffect>& c) {
  c.Bool("Enabled", &TpxEffect::Enabled, &TpxEffect::SetEnabled).Default(true);
  c.String("Trigger", &TpxEffect::Trigger, &TpxEffect::SetTrigger);
}

// Only switching on marks the parent stale. Switching off still repaints through EffectChanged.
void TpxEffect::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (FEnabled && Parent() && Parent()->IsVisual()) Parent()->FHasEffectsStale = true;
  EffectChanged();
}

void TpxEffect::SetTrigger(const std::string& Value) {
  if (FTrigger == Value) return;
  FTrigger = Value;
  // A triggered effect counts as present even while disabled: the parent's cached answer may change.
  if (Parent()) Parent()->FHasEffectsStale = true;
}

// Does nothing while loading, and nothing when the parent is missing or not visual.
void TpxEffect::EffectChanged() {
  if (IsLoading() || !Parent() || !Parent()->IsVisual()) return;
  TpxVisualObject* P = Parent()->AsVisualObject();
  P->LookChanged();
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
  // A negative answer leaves Result alone, so the last condition that decides wins. For example,
  // answers 1, -1, 0 give false. When no condition decides, the effect is disabled.
  for (const TpxTriggerCondition& C : ParseTrigger(FTrigger)) {
    const int Holds = TriggerConditionHolds(AObject, C.Name, Trim(C.Value));
    if (Holds >= 0) Result = Holds > 0;
  }
  SetEnabled(Result);
}
