/*
 * Keeps a style's component text in a string list and rebuilds the template tree from it whenever
 * the list changes, then tells every linked scene. The binary property ResourcesBin carries the
 * same tree directly. StoreResourceText works the other way: it writes the tree back as text, and
 * the list's change handler then rebuilds the tree from that text.
 */
#include "engine2d/resources.h"

#include <algorithm>

#include "engine2d/registry.h"
#include "engine2d/visual_object.h"
#include "host/streams.h"

void TpxResources::Publish(TPublisher<TpxResources>& c) {
  c.Object("Resource", &TpxResources::Resource, &TpxResources::SetResource).Stored(false);
}

TpxResources::TpxResources(TComponent* AOwner) : TComponent(AOwner) {
  FResource.reset(Create<TStringList>());
  // Every change to the lines runs ResourceChanged, including Assign from SetResource and
  // LoadFromStream from StoreResourceText.
  FResource->OnChange = [this](TObject*) { ResourceChanged(); };
}

void TpxResources::SetResource(TStrings* Lines) { FResource->Assign(Lines); }

void TpxResources::SetRoot(TpxObject* Value) {
  // The old tree goes first, and FRoot is already nil while it is being freed.
  FRoot.reset();
  FRoot.reset(Value);
  // Templates are hidden in the designer's view of the style, not in the controls that clone them.
  if (TpxVisualObject* V = FRoot ? FRoot->AsVisualObject() : nullptr) V->SetDesignHideRecursive(false);
}

void TpxResources::ResourceChanged() {
  FRoot.reset();
  const std::string Text = FResource->Text();
  // Empty text leaves no tree, but the scenes are still told.
  if (!Text.empty()) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    SetRoot(LoadObjectFromText(nullptr, S));
  }
  UpdateScenes();
}

void TpxResources::ReadResourcesBin(TStream& Stream) {
  FRoot.reset();
  SetRoot(LoadObjectFromBinary(nullptr, Stream));
  // Unlike ResourceChanged, a binary load that gives no tree tells no scene.
  if (FRoot) UpdateScenes();
}

void TpxResources::WriteResourcesBin(TStream& Stream) {
  if (FRoot) SaveObjectToBinary(FRoot.get(), Stream);
}

void TpxResources::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "ResourcesBin", [this](TStream& S) { ReadResourcesBin(S); }, [this](TStream& S) { WriteResourcesBin(S); },
      FRoot != nullptr);
}

void TpxResources::StoreResourceText() {
  if (!FRoot) return;
  TMemoryStream S;
  SaveObjectToText(FRoot.get(), S);
  S.SetPosition(0);
  FResource->LoadFromStream(S);
}

void TpxResources::UpdateScenes() {
  // A scene may link or unlink itself while it updates.
  for (size_t I = 0; FSceneLinks && I < FSceneLinks->size(); ++I) (*FSceneLinks)[I]->UpdateResource();
}

int TpxResources::AddSceneLink(IpnSceneStyle* Scene) {
  FSceneLinks->push_back(Scene);
  return static_cast<int>(FSceneLinks->size()) - 1;
}

void TpxResources::RemoveSceneLink(IpnSceneStyle* Scene) {
  if (!FSceneLinks) return;
  auto It = std::find(FSceneLinks->begin(), FSceneLinks->end(), Scene);
  if (It != FSceneLinks->end()) FSceneLinks->erase(It);
}
