/*
 * Implements the designer helpers: a scene list allocated only while it holds scenes,
 * collision-free naming of inserted objects, class-name captions and text, grid snapping, and menu
 * building under a parent item.
 */
#include "core/design_core.h"

#include <cmath>

#include "host/sysutils.h"

// A scene already listed keeps its index, so registering twice lists it once.
int TDesignerSceneList::Add(const void* Scene) {
  if (!FScenes) FScenes = std::make_unique<std::vector<const void*>>();
  auto It = std::find(FScenes->begin(), FScenes->end(), Scene);
  if (It != FScenes->end()) return static_cast<int>(It - FScenes->begin());
  FScenes->push_back(Scene);
  return static_cast<int>(FScenes->size()) - 1;
}

void TDesignerSceneList::Remove(const void* Scene) {
  if (!FScenes) return;
  auto It = std::find(FScenes->begin(), FScenes->end(), Scene);
  if (It != FScenes->end()) FScenes->erase(It);
  // Releasing the emptied vector makes Allocated report false again.
  if (FScenes->empty()) FScenes.reset();
}

void NameInsertedObject(TComponent* Object, const std::string& Proposed) {
  if (!Object || Proposed.empty() || !IsValidIdent(Proposed)) return;
  TComponent* Owner = Object->Owner();
  auto Taken = [&](const std::string& N) {
    TComponent* Other = Owner ? Owner->FindComponent(N) : nullptr;
    return Other && Other != Object;
  };
  std::string Name = Proposed;
  // Tries Proposed, then Proposed1, Proposed2 and so on; a name the object itself carries counts
  // as free, and with no owner every name is free.
  for (int N = 1; Taken(Name); ++N) Name = Proposed + std::to_string(N);
  Object->SetName(Name);
}

std::string ClassCaption(const std::string& ClassName, std::string_view Prefix) {
  if (ClassName.size() >= Prefix.size() && std::string_view(ClassName).substr(0, Prefix.size()) == Prefix)
    return ClassName.substr(Prefix.size());
  return ClassName;
}

void SetClassCaptionText(TObject* Object) {
  const TPropInfo* P = Object->ClassType().FindProp("Text");
  if (!P || (P->Kind != pkString && P->Kind != pkWString)) return;
  const std::string& Name = Object->ClassName();
  // Drops the first three characters whatever they are: "TabRect" shows "Rect", and a name of
  // three characters or fewer leaves the text empty.
  P->SetText(Object, Name.size() > 3 ? Name.substr(3) : std::string());
}

float SnapToGridStep(float V, float Step, bool On) {
  if (!On || Step == 0) return V;
  // trunc rounds toward zero: V -7.5 with Step 2 gives -6, not -8.
  return Step * std::trunc(V / Step);
}

TMenuItem* CategorySubmenu(TMenuItem* Parent, const std::string& Category) {
  // Captions must match exactly, case included; the first match wins.
  for (int I = 0; I < Parent->Count(); ++I)
    if (Parent->Items(I)->Caption() == Category) return Parent->Items(I);
  auto* Item = Create<TMenuItem>(Parent);
  Item->SetCaption(Category);
  Parent->Add(Item);
  return Item;
}

TMenuItem* AddMenuEntry(TMenuItem* Parent, const std::string& Caption, std::function<void(TObject*)> OnClick) {
  auto* Item = Create<TMenuItem>(Parent);
  Item->SetCaption(Caption);
  if (OnClick) Item->OnClick = std::move(OnClick);
  Parent->Add(Item);
  return Item;
}
