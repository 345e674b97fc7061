// The host toolkit's input types as the 2D objects receive them, and the record a drag carries.
#pragma once

#include <string>
#include <vector>

#include "engine2d/conversions.h"
#include "host/input.h"
#include "host/rtti.h"
#include "host/variant.h"

class TpxObject;

// What a drag carries: the dragged object (or nil), the names of dropped files, and free data.
struct TpxDragObject {
  TpxObject* Source = nullptr;
  std::vector<std::u16string> Files;
  TVariant Data;
};
