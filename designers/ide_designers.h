// The designer hooks of both libraries on the form designer's side. The bridges pass a scene's
// selections, changes and name requests to the form designer attached to the scene's owner form and do
// nothing for any other owner, so in a running program they are silent. The style designer's hook
// stands in for the 2D bridge while the style designer is open and answers with its own views.
#pragma once

#include "engine2d/designer.h"
#include "scene3d/designer3d.h"

class TpxIDEDesigner : public TpxDesigner {
  DECLARE_CLASS(TpxIDEDesigner, TpxDesigner)
 public:
  using TpxDesigner::TpxDesigner;
  void SelectObject(TComponent* Owner, TpxObject* Object, std::span<TpxObject* const> Further) override;
  void Modified(TComponent* Owner) override;
  std::string UniqueName(TComponent* Owner, const std::string& BaseName) override;
  bool IsSelected(TComponent*, TpxObject*) override { return false; }
};

class TolIDEDesigner : public TolDesigner {
  DECLARE_CLASS(TolIDEDesigner, TolDesigner)
 public:
  using TolDesigner::TolDesigner;
  void SelectObject(TComponent* Owner, TolObject* Object, std::span<TolObject* const> Further) override;
  void Modified(TComponent* Owner) override;
  std::string UniqueName(TComponent* Owner, const std::string& BaseName) override;
  bool IsSelected(TComponent*, TolObject*) override { return false; }
};

class TpxStyleIDEDesigner : public TpxDesigner {
  DECLARE_CLASS(TpxStyleIDEDesigner, TpxDesigner)
 public:
  using TpxDesigner::TpxDesigner;
  // Anything but the design scene's root shows in the style designer's inspector and tree.
  void SelectObject(TComponent* Owner, TpxObject* Object, std::span<TpxObject* const> Further) override;
  void Modified(TComponent*) override {}
  // No name: style objects go unnamed. The tree is rebuilt so that an inserted object shows at once.
  std::string UniqueName(TComponent* Owner, const std::string& BaseName) override;
  bool IsSelected(TComponent*, TpxObject*) override { return false; }
};

// The name the form designer proposes for a class: the library prefix gives way to "T" (TpxButton asks
// for TButton); a base name without the prefix gets the "T" all the same.
std::string DesignerBaseName(const std::string& ClassName, std::string_view Prefix);
