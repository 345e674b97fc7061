// The property editors that open this folder's editors from a form designer's property grid, and the
// registration procedure that puts both libraries' components on the designer's palette and binds the
// editors to types and property names.
#pragma once

#include "designers/form_designer.h"

// Objects: the grid shows a fixed text and Edit opens a dialog.
class TpxBrushProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paSubProperties, paDialog, paMultiSelect, paReadOnly}; }
  std::string GetValue() override { return "(Brush)"; }
  void Edit() override;
};

class TpxBitmapProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Bitmap)"; }
  void Edit() override;
};

class TpxPathDataProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(PathData)"; }
  void Edit() override;
};

class TpxResourceProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Resource)"; }
  void Edit() override;
};

class TpxWideStringsProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(WideStrings)"; }
  void Edit() override;
};

class TpxFontProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paSubProperties, paDialog, paMultiSelect, paReadOnly}; }
  std::string GetValue() override { return "(Font)"; }
  void Edit() override;
};

class TpxGradientProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Gradient)"; }
  void Edit() override;
};

class TolMeshProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paSubProperties, paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Mesh)"; }
};

class TolMaterialProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paSubProperties, paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Material)"; }
  void Edit() override;
};

class TolParticleProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Particle Designer)"; }
};

class TolBitmapProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  std::string GetValue() override { return "(Bitmap)"; }
  void Edit() override;
};

// Texts: the grid shows and stores the text.
class TpxTriggerProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect, paRevertable}; }
  void GetValues(const std::function<void(const std::string&)>& Proc) override;
};

class TolBitmapNameProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect, paRevertable}; }
  void GetValues(const std::function<void(const std::string&)>& Proc) override;
};

class TolColorProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() override { return {paDialog, paMultiSelect}; }
  void Edit() override;
};

// Puts the components on the palette, declares the other classes and binds the property editors.
void Register(TDesignPalette& Palette);

// True when the property is one of the colour texts that the registration binds to the colour editor.
bool IsColorText(const TObject* Instance, const TPropInfo& Prop);
