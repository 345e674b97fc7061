/*
 * Keeps one table from forms to the designers attached to them, the base of the property editors
 * and the palette's editor lookup. A property editor reads and writes its property only while its
 * instance and component stand, and the grid's four entry points wrap the virtual calls so that a
 * thrown error becomes a message box. The palette keeps pages, icon-less classes and editor
 * bindings in registration order; FindEditor scans every binding, and CreateEditor calls the
 * factory of the one it picks.
 */
#include "designers/form_designer.h"

#include <algorithm>
#include <map>

#include "designers/typed_text.h"
#include "host/eventloop.h"
#include "host/forms.h"

namespace {

// Forms under design and their designers. A form leaves the table when its designer detaches it; the
// designers detach before either goes.
std::map<const TCustomForm*, IFormDesigner*>& Attached() {
  // A function-local static is built on first use, so attaching works whatever order static
  // objects start in.
  static std::map<const TCustomForm*, IFormDesigner*> Table;
  return Table;
}

// The grid goes on after a failing call: the message is shown as a message box.
template <class F>
void Guarded(F&& Work) {
  try {
    Work();
  } catch (...) {
    MessageDlg(ExceptionMessage(std::current_exception()));
  }
}

// A binding by class needs an object or component property whose class inherits from it; a
// property with no class info fails. Any other binding needs the same kind.
bool TypeMatches(const TPropertyType& T, const TPropInfo& Prop) {
  if (T.Class) {
    if (Prop.Kind != pkObject && Prop.Kind != pkComponent) return false;
    const TClassInfo* C = Prop.PropClass();
    return C && C->InheritsFrom(*T.Class);
  }
  return T.Kind == Prop.Kind;
}

}  // namespace

IFormDesigner* FormDesignerOf(const TComponent* Owner) {
  const auto* Form = As<TCustomForm>(Owner);
  if (!Form) return nullptr;
  auto It = Attached().find(Form);
  return It == Attached().end() ? nullptr : It->second;
}

// Attaching the same form again replaces its designer.
void AttachFormDesigner(TCustomForm* Form, IFormDesigner* Designer) { Attached()[Form] = Designer; }

// Detaching a form that is not attached does nothing.
void DetachFormDesigner(TCustomForm* Form) { Attached().erase(Form); }

// ---------------------------------------------------------------------------------------------
// TPropertyEditor

TObject* TPropertyEditor::GetObjectValue() const {
  // Nil also when the property has no object getter.
  return Stands() && FProp.GetObj ? FProp.GetObj(FInstance) : nullptr;
}

std::string TPropertyEditor::GetStrValue() const { return Stands() ? FProp.GetText(FInstance) : std::string(); }

void TPropertyEditor::SetStrValue(const std::string& Value) {
  if (!Stands()) return;
  // SetTypedText raises on text it does not take, so Modified is skipped and the designer hears of
  // no change.
  SetTypedText(FInstance, FProp, Value);
  Modified();
}

std::string TPropertyEditor::Value() {
  std::string R;
  // R stays empty when GetValue throws.
  Guarded([&] { R = GetValue(); });
  return R;
}

void TPropertyEditor::PutValue(const std::string& Value) {
  Guarded([&] { SetValue(Value); });
}

std::vector<std::string> TPropertyEditor::Values() {
  std::vector<std::string> R;
  // Values added before a throw stay in the result.
  Guarded([&] { GetValues([&](const std::string& S) { R.push_back(S); }); });
  return R;
}

void TPropertyEditor::DoEdit() {
  Guarded([&] { Edit(); });
}

// ---------------------------------------------------------------------------------------------
// TDesignPalette

void TDesignPalette::RegisterComponents(const std::string& Page, std::vector<const TClassInfo*> Classes) {
  auto It = std::find_if(FPages.begin(), FPages.end(), [&](const TPage& P) { return P.Name == Page; });
  // A new page goes at the end; classes are appended and duplicates are kept.
  if (It == FPages.end()) It = FPages.insert(FPages.end(), TPage{Page, {}});
  It->Classes.insert(It->Classes.end(), Classes.begin(), Classes.end());
}

void TDesignPalette::RegisterNoIcon(std::vector<const TClassInfo*> Classes) {
  FNoIcon.insert(FNoIcon.end(), Classes.begin(), Classes.end());
}

void TDesignPalette::RegisterPropertyEditor(TPropertyType Type, const TClassInfo* ComponentClass,
                                            const std::string& PropertyName, const std::string& EditorName,
                                            TPropertyEditorFactory Factory) {
  FEditors.push_back({Type, ComponentClass, PropertyName, EditorName, std::move(Factory)});
}

const TDesignPalette::TEditorBinding* TDesignPalette::FindEditor(const TObject* Instance, const TPropInfo& Prop) const {
  const TEditorBinding* ByType = nullptr;
  const TEditorBinding* ByName = nullptr;
  // Each match overwrites the last, so the latest registration wins in each group.
  for (const TEditorBinding& B : FEditors) {
    if (!TypeMatches(B.Type, Prop)) continue;
    // A binding with neither a property name nor a component class covers the whole type.
    if (B.PropertyName.empty() && !B.ComponentClass) {
      ByType = &B;
      continue;
    }
    if (!SameText(B.PropertyName, Prop.Name)) continue;
    // With a component class given, a nil instance never matches.
    if (B.ComponentClass && !(Instance && Instance->InheritsFrom(*B.ComponentClass))) continue;
    ByName = &B;
  }
  // E.g. a Strings binding by type and a later one named "Caption": Caption gets the named one,
  // Hint the type one.
  return ByName ? ByName : ByType;
}

std::unique_ptr<TPropertyEditor> TDesignPalette::CreateEditor(IFormDesigner& Designer, TComponent* Component,
                                                              TObject* Instance, const TPropInfo& Prop) const {
  const TEditorBinding* B = FindEditor(Instance, Prop);
  return B ? B->Factory(Designer, Component, Instance, Prop) : nullptr;
}
