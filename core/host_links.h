// The links a host of an object tree keeps into its tree for input and design editing (the 2D scene
// window, the 3D object layer that hosts a 2D tree, the 3D scene window), named here once: a host keeps
// no such link that is not on this list. Every way out of a host comes to one place (TTreeNode::LetGoIn,
// core/tree_node.h): a move to another host or to none, a removal by the parent, an ancestor or the host
// itself, a free. There the host lets go of each link whose target stands in the subtree that leaves,
// kind by kind in this order, with the events a user's handlers expect:
// - the pointer (core/pointer_routing.h): the capture goes back and the window's mouse with it, the
//   focused object is told that it lost the focus, the hovered one that the pointer left it;
// - the design selection: the selected object, with the grip or handle drag that runs on it and the
//   frame drawn around it, the further (Ctrl+click) selection, the Alt-drag target, the snap siblings and
//   the object last double-clicked. They are forgotten without a word to the form designer, as a freed
//   selection is, and the host repaints where the frame showed;
// - drags: the drop target is told that the drag left it, and the dragged object is carried no more
//   (the drop names no source).
// Kept by no host, so there is nothing of them to let go: the hint (each one shown is asked of the host
// afresh, for the object under the pointer then) and the key route's target (every key goes to the object
// focused then: the focus above is that link).
// Not let go, as they are no such link: the 3D scene's camera and design camera, the view it shows, which
// a camera keeps wherever it stands until it is freed.
// A host nested in the subtree (an object layer leaving its scene) keeps its own links into its own tree,
// but for those the scene's links held: a 2D capture lasts only while the scene captures the layer.
//
// A link is let go of when its target stands in the subtree, found by walking up from the target, never
// down the subtree: letting go costs what the depths of the linked objects do, however large the subtree
// that leaves or the host it leaves. The handlers these events run may free anything; the route that
// called asks again before it goes on (core/tree_node.h).
#pragma once

#include <vector>

#include "host/delivery.h"
#include "host/weak.h"

// What a host answers for each kind of link above. TNode is the tree's node class.
template <class TNode>
class IHostLinks {
 public:
  // Each lets go of the links of its kind into Subtree; false when there were none (and nothing ran).
  virtual bool LetGoOfPointer(const TNode& Subtree) = 0;
  virtual bool LetGoOfDesign(const TNode& Subtree) = 0;
  virtual bool LetGoOfDrags(const TNode& Subtree) = 0;

 protected:
  ~IHostLinks() = default;
};

// Subtree leaves Host: every link into it goes, kind by kind. False when there was none.
template <class TNode>
bool LetGoOfLinks(IHostLinks<TNode>& Host, const TNode& Subtree) {
  const bool Pointer = Host.LetGoOfPointer(Subtree);
  const bool Design = Host.LetGoOfDesign(Subtree);
  const bool Drags = Host.LetGoOfDrags(Subtree);
  return Pointer || Design || Drags;
}

// Whether O stands in Subtree; false for nil.
template <class TNode, class T>
bool InSubtree(const TNode& Subtree, const T* O) {
  return O && Subtree.IsInSubtree(O);
}

// A link into Subtree reads nil afterwards; true when it pointed there.
template <class TNode, class T>
bool LetGoOfLink(const TNode& Subtree, TWeak<T>& Link) {
  if (!InSubtree(Subtree, Link.Get())) return false;
  Link = nullptr;
  return true;
}

// The links of a list that point into Subtree leave it; true when one did.
template <class TNode, class T>
bool LetGoOfEach(const TNode& Subtree, std::vector<TWeak<T>>& Links) {
  return std::erase_if(Links, [&Subtree](const TWeak<T>& L) { return InSubtree(Subtree, L.Get()); }) > 0;
}

// A drop target in Subtree is forgotten, then told that the drag left it.
template <class TNode, class T>
bool LetGoOfDropTarget(const TNode& Subtree, TWeak<T>& Target) {
  T* Old = Target;
  if (!LetGoOfLink(Subtree, Target)) return false;
  AsDelivery([Old] { Old->DragLeave(); });
  return true;
}
