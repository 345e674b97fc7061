// What the editors need of a visual form designer, as a small interface of our own: the designer's
// services (first selected component, selection, modified notification, unique names), the property
// editors it shows in its property grid (value text and setter, object value, value list, attributes,
// Edit), and the palette registration (components on a page, classes without an icon, property editors
// bound to types and property names).
//
// A form designer attaches itself to the form it designs; the designer bridges act only for such forms.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/weak.h"

class TCustomForm;

PICTAVO_ENUM(TPropertyAttribute, paValueList, paSubProperties, paDialog, paMultiSelect, paAutoUpdate, paSortList,
             paReadOnly, paRevertable)
using TPropertyAttributes = TSet<TPropertyAttribute>;

class IFormDesigner {
 public:
  virtual ~IFormDesigner() = default;
  // The first component of the designer's selection; nil when nothing is selected.
  virtual TComponent* FirstSelected() = 0;
  // Makes the object the designer's only selection.
  virtual void SelectComponent(TPersistent* Instance) = 0;
  // The designed form changed.
  virtual void Modified() = 0;
  // A component name, free on the designed form, built from the base name.
  virtual std::string UniqueName(const std::string& BaseName) = 0;
};

// The form designer attached to a form; nil when none (a running program).
IFormDesigner* FormDesignerOf(const TComponent* Owner);
void AttachFormDesigner(TCustomForm* Form, IFormDesigner* Designer);
void DetachFormDesigner(TCustomForm* Form);

// One property of one component in the designer's property grid: a property of the component itself, or
// of one of its value objects (its fill, its material, its font) that the grid shows as sub-properties.
// The editor's dialog runs a nested loop, which may free the component, an owner or a parent above it, or
// what holds the property: the editor then reads nothing more of it, writes nothing into it and tells the
// designer of no change.
class TPropertyEditor {
 public:
  // Component: the component whose property this is; Instance: that component, or its value object that
  // holds the property.
  TPropertyEditor(IFormDesigner& Designer, TComponent* Component, TObject* Instance, const TPropInfo& Prop)
      : FDesigner(Designer), FComponent(Component), FInstance(Instance), FProp(Prop), FEdited{Instance, Component} {}
  virtual ~TPropertyEditor() = default;

  virtual TPropertyAttributes GetAttributes() { return {}; }
  // The value text the grid shows.
  virtual std::string GetValue() { return GetStrValue(); }
  virtual void SetValue(const std::string& Value) { SetStrValue(Value); }
  virtual void GetValues(const std::function<void(const std::string&)>& Proc) { (void)Proc; }
  // The dialog behind the grid's "..." button.
  virtual void Edit() {}

  // The grid's calls: a failure shows its message in a message box and the grid goes on.
  std::string Value();
  void PutValue(const std::string& Value);
  std::vector<std::string> Values();
  void DoEdit();

  // What holds the property and its component; nil once they went.
  TObject* Instance() const { return FInstance; }
  TComponent* Component() const { return FComponent; }
  const TPropInfo& Prop() const { return FProp; }
  // True while the instance and its component stand: neither went nor is going (host/component.h).
  bool Stands() const { return FEdited.Stands(); }

 protected:
  IFormDesigner& Designer() const { return FDesigner; }
  TObject* GetObjectValue() const;
  std::string GetStrValue() const;
  // Stores the text as typed text is taken (designers/typed_text.h) and reports the modification; text
  // that is not taken raises and the property keeps its value. A property whose holder went takes nothing.
  void SetStrValue(const std::string& Value);
  TComponent* FirstSelected() const { return FDesigner.FirstSelected(); }
  void Modified() { FDesigner.Modified(); }
  // A value object of the property's, with what holds it: it stands while they all do.
  TEditedObject Edited(TObject* Value) const { return TEditedObject{Value, FInstance, FComponent}; }

 private:
  IFormDesigner& FDesigner;
  TWeak<TComponent> FComponent;
  TWeak<TObject> FInstance;
  const TPropInfo& FProp;
  TEditedObject FEdited;
};

using TPropertyEditorFactory =
    std::function<std::unique_ptr<TPropertyEditor>(IFormDesigner&, TComponent*, TObject*, const TPropInfo&)>;

// What a registration binds: properties of a class (that class or a descendant), or of a plain kind.
struct TPropertyType {
  TPropKind Kind = pkObject;
  const TClassInfo* Class = nullptr;
  static TPropertyType Of(const TClassInfo& C) { return {pkObject, &C}; }
  static TPropertyType Strings() { return {pkString, nullptr}; }
};

// The form designer's palette and property-editor table, filled by the registration procedure.
class TDesignPalette {
 public:
  struct TPage {
    std::string Name;
    std::vector<const TClassInfo*> Classes;
  };
  struct TEditorBinding {
    TPropertyType Type;
    const TClassInfo* ComponentClass = nullptr;  // nil: every component
    std::string PropertyName;                    // empty: every property of the type
    std::string EditorName;
    TPropertyEditorFactory Factory;
  };

  void RegisterComponents(const std::string& Page, std::vector<const TClassInfo*> Classes);
  void RegisterNoIcon(std::vector<const TClassInfo*> Classes);
  void RegisterPropertyEditor(TPropertyType Type, const TClassInfo* ComponentClass, const std::string& PropertyName,
                              const std::string& EditorName, TPropertyEditorFactory Factory);

  const std::vector<TPage>& Pages() const { return FPages; }
  const std::vector<const TClassInfo*>& NoIcon() const { return FNoIcon; }
  const std::vector<TEditorBinding>& Editors() const { return FEditors; }
  // The binding for the property of the instance: one that names the property wins over one by type
  // alone, and the later registration over the earlier; nil when none applies.
  const TEditorBinding* FindEditor(const TObject* Instance, const TPropInfo& Prop) const;
  std::unique_ptr<TPropertyEditor> CreateEditor(IFormDesigner& Designer, TComponent* Component, TObject* Instance,
                                                const TPropInfo& Prop) const;

 private:
  std::vector<TPage> FPages;
  std::vector<const TClassInfo*> FNoIcon;
  std::vector<TEditorBinding> FEditors;
};
