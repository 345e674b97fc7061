#include "host/object.h"

#include "host/delivery.h"
#include "host/weak.h"

const TClassInfo& TObject::StaticClass() {
  // Lives for the whole process, like the compiler-made class records it stands in for.
  static TClassInfo* Info = [] {
    auto* I = new TClassInfo;
    I->Name = "TObject";
    I->Factory = [](TComponent*) -> TObject* { return new TObject(); };
    return I;
  }();
  return *Info;
}

void Free(TObject* Obj) {
  if (!Obj || Obj->FFreeing) return;
  Obj->FFreeing = true;
  if (Obj->FLinks) Obj->CutLinks();
  Obj->BeforeDestruction();
  DestroyOrDefer(Obj);
}

bool FreeingObject(const TObject* Obj) { return Obj->Freeing(); }

void TObject::CutLinks() noexcept {
  // One link at a time from the head: a handler may drop, set or copy other links meanwhile.
  while (TLinkBase* L = FLinks) {
    FLinks = L->FNext;
    if (FLinks) FLinks->FPrev = nullptr;
    void* Typed = L->FTyped;
    L->FNext = nullptr;
    L->FObject = nullptr;
    L->FTyped = nullptr;
    if (L->FOnCut) L->FOnCut(*L, Typed);
  }
}
