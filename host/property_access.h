// Property access by name and by dotted path ("Fill.Color", "Position.Y") from an object.
//
// Every segment of a path but the last names an object property; the last names the property read or
// written. The value forms are those of host/prop_info.h; an unknown path raises EPropertyError.
#pragma once

#include <string>
#include <string_view>

#include "host/prop_info.h"

class TObject;

// Resolves the path from Obj: every segment but the last must name an object property; Target is set
// to the object that holds the last one. Nil when any segment is unknown or a sub-object is nil.
const TPropInfo* ResolvePropPath(TObject* Obj, std::string_view Path, TObject*& Target);
// Raise EPropertyError for an unknown path.
TVariant GetPropValue(TObject* Obj, std::string_view Path);
void SetPropValue(TObject* Obj, std::string_view Path, const TVariant& Value);
std::string GetPropText(TObject* Obj, std::string_view Path);
void SetPropText(TObject* Obj, std::string_view Path, std::string_view Text);
