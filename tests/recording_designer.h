// What the design-time tests share: a form designer's hook for either library, which records what the
// scenes tell it, names components as a form designer does (the class name without "T" and the
// library's prefix, then the first number free in the owner), and can be told to answer with a fixed
// name, to run a handler when a selection or a change is reported, or to free the form at the selection
// a press makes; a form in a form designer with a scene over its client area; and the entries of a
// design menu by caption.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/forms.h"
#include "host/menus.h"

// A form in a form designer at Bounds, and a scene of class T over its client area.
template <class T>
T* DesignedScene(TForm*& Form, TRect Bounds) {
  Form = TCustomForm::CreateNew<TForm>(nullptr);
  Form->SetDesigning(true);
  Form->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  T* Scene = Create<T>(Form);
  Scene->SetParent(Form);
  Scene->SetAlign(alClient);
  return Scene;
}

// The entry of a menu captioned Caption; nil when there is none.
inline TMenuItem* MenuEntry(TMenuItem* Parent, const std::string& Caption) {
  for (int I = 0; Parent && I < Parent->Count(); ++I)
    if (Parent->Items(I)->Caption() == Caption) return Parent->Items(I);
  return nullptr;
}

template <class THook, class TObj>
class TRecordingDesigner : public THook {
 public:
  TRecordingDesigner() : THook(nullptr) {}
  std::vector<std::string> Log;
  // When set, UniqueName answers it as it is.
  std::string FixedName;
  std::vector<TObj*> Selected;
  std::function<void()> OnModified;
  std::function<void()> OnSelected;

  void SelectObject(TComponent*, TObj* Object, std::span<TObj* const> Further) override {
    std::string E = "select " + NameOf(Object) + " [";
    for (size_t I = 0; I < Further.size(); ++I) E += (I ? "," : "") + NameOf(Further[I]);
    Log.push_back(E + "]");
    Selected.assign(Further.begin(), Further.end());
    Selected.insert(Selected.begin(), Object);
    if (OnSelected) OnSelected();
  }
  void Modified(TComponent*) override {
    Log.push_back("modified");
    if (OnModified) OnModified();
  }
  std::string UniqueName(TComponent* Owner, const std::string& BaseName) override {
    Log.push_back("name " + BaseName);
    if (!FixedName.empty()) return FixedName;
    std::string Base = BaseName;
    if (Base.size() > 3 && (Base.rfind("Tpx", 0) == 0 || Base.rfind("Tol", 0) == 0)) Base = Base.substr(3);
    for (int N = 1;; ++N) {
      const std::string Name = Base + std::to_string(N);
      if (!Owner || !Owner->FindComponent(Name)) return Name;
    }
  }
  bool IsSelected(TComponent*, TObj* Object) override {
    return std::find(Selected.begin(), Selected.end(), Object) != Selected.end();
  }
  bool Saw(const std::string& E) const { return std::find(Log.begin(), Log.end(), E) != Log.end(); }
  // Presses at the client point (X, Y) of Scene, and frees Form (which then reads nil) when told of a
  // selection meanwhile.
  void PressFreeingFormOnSelect(TWinControl* Scene, TForm*& Form, int X, int Y) {
    Log.clear();
    OnSelected = [this, &Form] {
      OnSelected = nullptr;
      FreeAndNil(Form);
    };
    Scene->WMMouseMove({}, X, Y);
    Scene->WMMouseDown(mbLeft, {ssLeft}, X, Y);
  }

 private:
  static std::string NameOf(TObj* O) {
    if (!O) return "nil";
    return O->Name().empty() ? O->ClassName() : O->Name();
  }
};
