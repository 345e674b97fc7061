// TpxResources: a style on a form. It keeps the style as component text, builds the object tree of
// templates from it, streams that tree in binary form and tells the linked scenes of every change.
#pragma once

#include <memory>

#include <vector>

#include "engine2d/object.h"
#include "host/lists.h"
#include "host/scoped.h"

class TpxResources : public TComponent {
  DECLARE_PUBLISHED(TpxResources, TComponent)
 public:
  explicit TpxResources(TComponent* AOwner);

  TStrings* Resource() const { return FResource.get(); }
  // Copies the lines; the tree is rebuilt and the scenes are told.
  void SetResource(TStrings* Lines);
  // The tree built from the style; nil when there is none. Owned.
  TpxObject* Root() const { return FRoot.get(); }

  // Writes Root as component text into Resource (which rebuilds Root from it).
  void StoreResourceText();
  void UpdateScenes();
  // A scene linked twice is told twice.
  int AddSceneLink(IpnSceneStyle* Scene);
  void RemoveSceneLink(IpnSceneStyle* Scene);

  void DefineProperties(TFiler* Filer) override;

 protected:
  void ResourceChanged();
  void ReadResourcesBin(TStream& Stream);
  void WriteResourcesBin(TStream& Stream);

 private:
  void SetRoot(TpxObject* Value);

  TOwned<TStringList> FResource;
  // Goes after the tree and before the resource list, with the pointer nil from then on: a scene may
  // still unlink itself while the rest of the resources go.
  std::unique_ptr<std::vector<IpnSceneStyle*>> FSceneLinks = std::make_unique<std::vector<IpnSceneStyle*>>();
  TOwned<TpxObject> FRoot;
};
