// 3D object trees as component text: a tree read from and written to the text form, its root read from
// the binary form, and a tree cloned through the stream.
//
// What is read never keeps a name: every name read becomes empty, so a tree can be read next to the
// one it came from. A root is a 3D object (TolObject); what fails to read leaves nothing half-made.
#pragma once

#include "host/streams.h"

class TComponent;
class TolObject;

// Nil on any failure: text that is not component text, a class that is not registered or not a
// 3D object, a reading error outside a property. A partly read root is freed. Every name read
// becomes empty.
TolObject* LoadObjectFromText3D(TComponent* Owner, TStream& Stream);
// The root is written without its name; the object keeps its name whatever happens. Exceptions of
// the writer reach the caller.
void SaveObjectToText3D(TolObject* Object, TStream& Stream);
// Reads the properties and children of Object from the binary component form, every name read
// replaced by an empty one; a property that cannot be read (unknown, bad value, a reference) is
// skipped.
void ReadRootObject3D(TolObject* Object, TStream& Stream);
// A new object of Source's class owned by Owner, with Source's stored properties and descendants, all
// with empty names; Source keeps its name. Exceptions reach the caller; nothing half-made is left.
TolObject* CloneObject3D(TolObject* Source, TComponent* Owner);
