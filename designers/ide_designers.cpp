/*
 * Forwards the scene designers' selections, change notices and name requests to the form designer
 * attached to the owner's form; each call does nothing, or returns an empty name, when the owner
 * has none. The style hook sends selection and names to the open style designer instead. Names
 * pass through DesignerBaseName so the library prefix turns into "T".
 */
#include "designers/ide_designers.h"

#include "designers/form_designer.h"
#include "designers/style_designer.h"
#include "engine2d/object.h"
#include "scene3d/object3d.h"

namespace {

void SelectInFormDesigner(TComponent* Owner, TPersistent* Object) {
  if (IFormDesigner* D = FormDesignerOf(Owner)) D->SelectComponent(Object);
}

void TellFormDesignerModified(TComponent* Owner) {
  if (IFormDesigner* D = FormDesignerOf(Owner)) D->Modified();
}

// An empty string when no form designer is attached.
std::string FormDesignerName(TComponent* Owner, const std::string& BaseName, std::string_view Prefix) {
  IFormDesigner* D = FormDesignerOf(Owner);
  return D ? D->UniqueName(DesignerBaseName(BaseName, Prefix)) : std::string();
}

}  // namespace

std::string DesignerBaseName(const std::string& ClassName, std::string_view Prefix) {
  // E.g. "TpxButton" with "Tpx": prefixed, so "T" + "Button" gives "TButton"; "Button" gives
  // "TButton".
  const bool Prefixed = ClassName.size() >= Prefix.size() && ClassName.compare(0, Prefix.size(), Prefix) == 0;
  return "T" + (Prefixed ? ClassName.substr(Prefix.size()) : ClassName);
}

// Only the first object is selected; the further ones are ignored.
void TpxIDEDesigner::SelectObject(TComponent* Owner, TpxObject* Object, std::span<TpxObject* const>) {
  SelectInFormDesigner(Owner, Object);
}
void TpxIDEDesigner::Modified(TComponent* Owner) { TellFormDesignerModified(Owner); }
std::string TpxIDEDesigner::UniqueName(TComponent* Owner, const std::string& BaseName) {
  return FormDesignerName(Owner, BaseName, "Tpx");
}

void TolIDEDesigner::SelectObject(TComponent* Owner, TolObject* Object, std::span<TolObject* const>) {
  SelectInFormDesigner(Owner, Object);
}
void TolIDEDesigner::Modified(TComponent* Owner) { TellFormDesignerModified(Owner); }
std::string TolIDEDesigner::UniqueName(TComponent* Owner, const std::string& BaseName) {
  return FormDesignerName(Owner, BaseName, "Tol");
}

void TpxStyleIDEDesigner::SelectObject(TComponent*, TpxObject* Object, std::span<TpxObject* const>) {
  // When no style designer comes back, nothing is selected.
  if (TpxStyleDesigner* F = OpenStyleDesigner()) F->SelectComponent(Object);
}

std::string TpxStyleIDEDesigner::UniqueName(TComponent*, const std::string& BaseName) {
  TpxStyleDesigner* F = OpenStyleDesigner();
  // Empty when no style designer is open.
  return F ? F->UniqueName(BaseName) : std::string();
}
