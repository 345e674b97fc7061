// Class declaration macros: every class that takes part in streaming, the class registry or property
// access by name declares itself with DECLARE_CLASS (no published members of its own) or
// DECLARE_PUBLISHED (then it defines `static void Publish(TPublisher<Class>& c)` in its source file,
// listing its properties in stream order).
//
// Either macro gives the class its own record (StaticClass, ClassType), names its parent `inherited`,
// and leaves the class body in private access. A class without its own macro would answer with its
// parent's record: Create<T>, ClassOf<T> and registration by type refuse it at compile time.
#pragma once

#include "host/publisher.h"

#define PICTAVO_CLASS_COMMON(Class, ParentClass)                              \
 public:                                                                      \
  using inherited = ParentClass;                                              \
  using DeclaredClass_ = Class;                                               \
  static const TClassInfo& StaticClass() {                                    \
    static const TClassInfo& Info = MakeClassInfo<Class>(#Class, &ParentClass::StaticClass()); \
    return Info;                                                              \
  }                                                                           \
  const TClassInfo& ClassType() const override { return StaticClass(); }

// A class with no published members of its own.
#define DECLARE_CLASS(Class, ParentClass)    \
  PICTAVO_CLASS_COMMON(Class, ParentClass)   \
  using PublishClass_ = void;                \
                                             \
 private:

// A class that publishes properties, events or methods in `Publish`.
#define DECLARE_PUBLISHED(Class, ParentClass) \
  PICTAVO_CLASS_COMMON(Class, ParentClass)    \
  using PublishClass_ = Class;                \
  static void Publish(TPublisher<Class>& c);  \
                                              \
 private:
