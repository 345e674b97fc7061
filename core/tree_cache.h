// Values a visual object works out from its own and its visual parent's (the absolute matrix, the
// absolute opacity, whether it is enabled after all) and keeps until it or an ancestor changes. Both
// trees keep each as a cache with a stale flag:
// - marking it stale marks every visual descendant's too, theirs being made from it;
// - reading it works it out again only when stale, from the parent's (read, and so worked out, first);
//   a node without a visual parent takes its own value as it is.
// The node types need Parent(), AsVisualObject() and VisualChildren() (the two trees' objects).
#pragma once

#include <algorithm>

// An object's own opacity as both trees keep it: within 0 .. 1, and 0 for NaN.
inline float ClampedOpacity(float Value) { return Value >= 0 ? std::min(Value, 1.0f) : 0.0f; }

// Stale flags the node's value and, through Again (this same marking, which a class may override), each
// visual child's.
template <class TNode>
void MarkStaleBelow(TNode& Node, bool& Stale, void (TNode::*Again)()) {
  Stale = true;
  for (TNode* C : Node.VisualChildren()) (C->*Again)();
}

// When Stale: Cache becomes Own for a node without a visual parent, else FromParent(Parent), and is no
// longer stale. Returns whether it was worked out again, for the steps the tree takes after that.
template <class TNode, class T, class TFromParent>
bool RefreshFromParent(const TNode& Node, T& Cache, bool& Stale, const T& Own, TFromParent&& FromParent) {
  if (!Stale) return false;
  auto* Parent = Node.Parent() ? Node.Parent()->AsVisualObject() : nullptr;
  Cache = Parent ? FromParent(*Parent) : Own;
  Stale = false;
  return true;
}
