// What the 2D and 3D trees share in being edited inside a form designer: the form designer's hook and
// the scenes it knows, the names it gives, the Ctrl+click selection list, grid snapping, and the
// "Add object" menu built from a category registry.
//
// The designer hook is abstract: a form designer (or a test) implements the four questions; every
// caller asks the current hook only when one is set, and a scene registers with the hook that is
// current when the scene is made and unregisters from the one current when it goes.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/tree_streaming.h"
#include "host/component.h"
#include "host/menus.h"

// The scenes registered with a designer hook, not owned; the list exists only while it holds one.
class TDesignerSceneList {
 public:
  // Appends Scene unless it is listed; its index either way.
  int Add(const void* Scene);
  // Removes the first occurrence; the list goes with its last scene.
  void Remove(const void* Scene);
  int Count() const { return FScenes ? static_cast<int>(FScenes->size()) : 0; }
  bool Allocated() const { return FScenes != nullptr; }

 private:
  std::unique_ptr<std::vector<const void*>> FScenes;
};

// The designer hook of one library: TObj is its object base class, TSceneRef what a scene registers as.
// The four questions come first, in the order a form designer's bridge implements them.
template <class TObj, class TSceneRef>
class TDesignerHook : public TComponent {
 public:
  using TObjectType = TObj;
  using TComponent::TComponent;
  virtual void SelectObject(TComponent* Owner, TObj* Object, std::span<TObj* const> Further) = 0;
  virtual void Modified(TComponent* Owner) = 0;
  virtual std::string UniqueName(TComponent* Owner, const std::string& BaseName) = 0;
  virtual bool IsSelected(TComponent* Owner, TObj* Object) = 0;
  virtual int AddScene(TSceneRef* Scene) { return FScenes.Add(Scene); }
  virtual void RemoveScene(TSceneRef* Scene) { FScenes.Remove(Scene); }
  const TDesignerSceneList& Scenes() const { return FScenes; }

 private:
  TDesignerSceneList FScenes;
};

// Tells Hook (when there is one) that Object is selected with Further besides (links that went are
// left out).
template <class THook, class TItem>
void TellSelection(THook* Hook, TComponent* Owner, typename THook::TObjectType* Object,
                   const std::vector<TWeak<TItem>>& Further) {
  if (!Hook) return;
  std::vector<typename THook::TObjectType*> List;
  for (TItem* F : Further)
    if (F) List.push_back(F);
  Hook->SelectObject(Owner, Object, List);
}

// Names Object with what the designer proposes. A proposal that another component of the owner
// already carries would make the form unreadable (or the rename raise half-way through an
// insertion): it gets the lowest number that makes it free. An empty proposal leaves the name empty.
void NameInsertedObject(TComponent* Object, const std::string& Proposed);

// The menu caption of a class: its name without the library's prefix when it starts with it.
std::string ClassCaption(const std::string& ClassName, std::string_view Prefix);

// An inserted object whose class publishes a string "Text" shows its class name without the library's
// prefix there.
void SetClassCaptionText(TObject* Object);

// A Ctrl+click on Hit while Primary is selected: an entry already naming Hit is replaced by Primary
// (so Hit leaves the list and Primary may appear twice), otherwise Hit is appended.
template <class T>
void CtrlClickSelect(std::vector<TWeak<T>>& Further, T* Hit, T* Primary) {
  std::erase_if(Further, [](const TWeak<T>& F) { return !F; });
  auto It = std::find(Further.begin(), Further.end(), Hit);
  if (It != Further.end())
    *It = Primary;
  else
    Further.push_back(Hit);
}

// Design-time grid snapping: V rounded toward zero to a multiple of Step; V itself when snapping is
// off or the step is 0.
float SnapToGridStep(float V, float Step, bool On);

// The submenu of Parent captioned Category, made at the end when there is none.
TMenuItem* CategorySubmenu(TMenuItem* Parent, const std::string& Category);

// Adds a menu entry with a click handler under Parent and returns it.
TMenuItem* AddMenuEntry(TMenuItem* Parent, const std::string& Caption, std::function<void(TObject*)> OnClick);


