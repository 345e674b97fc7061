// The component kernel's run-time type information, whole: includers of this header get every part.
// A header that needs one part names that part's header instead.
//
//   host/enums.h              enumerations and sets with their value names
//   host/events.h             events, bound to closures or published methods by name
//   host/prop_info.h          what a published property is, its value and text forms
//   host/class_info.h         the class record: parent, factory, properties, methods
//   host/object.h             the object root, Create, Free, As
//   host/publisher.h          building a class record from its Publish
//   host/class_declaration.h  DECLARE_CLASS and DECLARE_PUBLISHED
//   host/class_registry.h     the classes component text may name
//   host/property_access.h    property access by name and dotted path
#pragma once

#include "host/class_declaration.h"
#include "host/class_info.h"
#include "host/class_registry.h"
#include "host/enums.h"
#include "host/events.h"
#include "host/object.h"
#include "host/prop_info.h"
#include "host/property_access.h"
#include "host/publisher.h"
