/*
 * Wraps the generic tree streaming for 3D objects: loading passes TolObject as the required root
 * class, and saving and cloning blank and restore the root's name through ChangeNameQuietly, which
 * bypasses SetName overrides.
 */
#include "scene3d/object_text3d.h"

#include "core/tree_streaming.h"
#include "scene3d/object3d.h"

void ReadRootObject3D(TolObject* Object, TStream& Stream) { ReadTreeProperties(Object, Stream); }

TolObject* LoadObjectFromText3D(TComponent* Owner, TStream& Stream) {
  return static_cast<TolObject*>(LoadTreeFromText(Owner, Stream, TolObject::StaticClass()));
}

void SaveObjectToText3D(TolObject* Object, TStream& Stream) {
  SaveTreeToText(Object, Stream, &TolObject::ChangeNameQuietly);
}

TolObject* CloneObject3D(TolObject* Source, TComponent* Owner) {
  return static_cast<TolObject*>(CloneTree(Source, Owner, &TolObject::ChangeNameQuietly));
}
