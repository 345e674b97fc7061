// How both trees pass a trigger to the children of an object: each child of the class asked for (an
// animation, an effect) takes it, and each style part passes it on to its own children. A style part
// is a visual child that is locked and not hit-tested: a part of a control's cloned style template.
// The walk visits the children there when it began that are still children when reached
// (TTreeNode::LiveChildren): starting or stopping an animation runs handlers, which may free any.
#pragma once

#include "host/object.h"

template <class N>
bool IsStylePart(const N* Child) {
  const auto* V = Child->AsVisualObject();
  return V && V->Locked() && !V->HitTest();
}

template <class TTaker, class N, class FTake, class FPass>
void PassTrigger(N& Node, FTake&& Take, FPass&& PassOn) {
  for (N* C : Node.LiveChildren()) {
    if (auto* T = As<TTaker>(C))
      Take(T);
    else if (IsStylePart(C))
      PassOn(C);
  }
}
