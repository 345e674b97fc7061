// TTreeNode<N>: the ordered tree both object trees are (TpxObject and TolObject derive from
// TTreeNode<themselves>). A node has a parent, its children in order, and its place in the list that
// holds it.
//
// Two owners. An object of either tree is also a component, and so has two owners that free it: its
// component owner (host/component.h), which frees what it owns when it goes and finds it by name, and
// its tree parent, which frees its subtree when it goes. Whichever goes first frees the object, and the
// free takes it out of the other: a freed node leaves its parent's list (the teardown below), a freed
// component its owner's list. So an object owns neither its children nor its components through a member
// of its own; what it holds in a member and owns through that member alone (a value object, a font, a
// canvas) is an owning member (TOwned, host/scoped.h), never freed by hand.
//
// The node answers for its lists staying in step:
// - a node is in its parent's list exactly when its Parent() names that parent, and then at Place();
// - taking a child out, moving it or exchanging two finds them by their index, without a search;
// - taking a child out moves and renumbers only the shorter side of the list, the children before it or
//   those after it: the list keeps room at its front, which Place() counts from. So children freed one by
//   one from the first (a list's Clear, a loop over GetChild(0)) or from the last cost constant time
//   each, amortised; so do children sent to the back (SendToBack) or brought to the front one by one;
// - freeing the children takes linear time, first to last, each out of the list before it goes.
//
// The acceptance rule (Accepts), which every route that moves a node asks before it changes anything:
// SetParent, AddObject, a host's AddObject, and through them the streaming hook SetParentComponent, so
// every streamed form and clone. A holder (a node, or a host taking the node among its roots) takes the
// node unless
// - the node is nil, or its free has begun;
// - the node is lent another parent (BorrowParent): a paint looks at it as if it stood there, and puts
//   back the parent it had, which must still hold it then;
// - the holder's free has begun (its teardown has already let its children or roots go);
// - the holder is the node itself or one of its descendants (a cycle; a host never is), by the real
//   parents of any node lent another.
// A refused move changes nothing: the node keeps its parent, its place, its host and the scene it names.
//
// A host keeps links into its tree, all named in core/host_links.h: the pointer's capture, hover and
// focus, the design selection, drags. Every way out of a host comes to one place, LetGoIn, where the host
// lets go of its links into the node's subtree (its LetGoOf) with the events its objects' handlers
// expect:
// - a move that takes the node to another host (a parent of another host's tree, another host's roots)
//   or to none has the host let go first (HostLetsGo). The handlers may free anything: what they free
//   stays whole until the rule has been asked again, and a move it now refuses is not made;
// - a removal that takes the node out of the host's tree for no other place (the parent's or an
//   ancestor's RemoveObject, the host's RemoveObject of a root, a free) has the subtree forget the host
//   (the tree's NodeLeftHost) and the host let go once the node is out (TakenOutOf). Nothing is left to
//   ask then: the node already stands nowhere.
// A move within the host keeps the links: the removal it makes on the way (MoveOut) is no way out.
//
// The contract both trees keep, through the steps below (a tree adds only its own reactions):
// - SetParent (MoveUnder): nothing for the current parent or a move the rule refuses; nil takes the node
//   out of where it stands (its parent's list, or its host's roots); else the new parent's AddObject
//   takes it, as a tree may put a child into a part of its own (a control's content), which may refuse
//   it in turn. It answers whether the node moved.
// - AddObject (Adopt): nothing for a move the rule refuses; else the child leaves where it stands and is
//   appended.
// - RemoveObject: the child leaves the list, then the host its subtree left lets go of it; nothing for a
//   node that is not a child.
// - A root is in its host's TRootList (core/tree_lists.h) exactly when it stands there, at Place(); the
//   host's AddObject (TRootList::Join) asks the rule too, and the host's RemoveObject lets go of the root
//   it takes out (TakenOutOf). The roots are kept as children are, with room at the front, so that taking
//   them out from either end costs constant time each.
// - Teardown (TearDownNode): the node leaves where it stands, forgets its host, and frees its children
//   first to last; a freed node never stands anywhere.
//
// The tree hears of changes through hooks it may declare (found on N at compile time; the empty ones
// here stand in for those it does not declare), each called once the list and the indices are right
// again:
//   NodeInserted(N* Child)   on the parent, after Child joined its list (Child's Parent() is the parent);
//   NodeTakenOut(N* Child)   on the former parent, after Child left its list (Child's Parent() is nil);
//   NodeMoved(TTreeMove How) on a child whose place among its siblings was set, whether or not it moved;
//   NodeLeftHost()           on a node taken out of its host's tree for no other place, before the host
//                            lets go of it (its subtree forgets the host, when the tree did not already).
// Freeing the children (TakeAllChildren) calls no hook: the children go, and each goes unseen.
//
// Walks. Children() and ChildrenBackwards() are ranges over the list itself that read it again at every
// step: a step may take children out or free them and the walk never reads past the end (a child
// behind one that left is skipped). LiveChildren() walks weak links to the children there when it
// began: it visits each that is still a child of this node when reached, and stops once this node's free
// begins. A walk whose steps run handlers, which may free anything, takes that one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "host/delivery.h"
#include "host/rtti.h"
#include "host/scoped.h"
#include "host/weak.h"

// Which order operation set a child's place.
enum class TTreeMove { ToFront, ToBack, ToPlace, Exchange };

template <class N>
class TTreeNode {
 public:
  TTreeNode() = default;
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  N* Parent() const { return FParent; }
  // The parent whose list holds the node: Parent(), or while the node is lent another (BorrowParent),
  // the one it was lent from.
  N* RealParent() const { return FLends ? FLentFrom : FParent; }
  // The index in the parent's list, or in a host's list of roots (TRootList); -1 in none.
  int Place() const {
    const N* Real = RealParent();
    if (Real) return FPlace - Node(Real)->FChildren.First();
    return FRoots && FPlace >= 0 ? FPlace - FRoots->First() : FPlace;
  }
  int GetChildrenCount() const { return static_cast<int>(FChildren.size()); }
  // Nil for an index outside 0 .. count - 1.
  N* GetChild(int Index) const {
    return Index >= 0 && Index < GetChildrenCount() ? FChildren[static_cast<size_t>(Index)] : nullptr;
  }
  bool HasChildren() const { return !FChildren.empty(); }
  // True for the node itself and its descendants (by the real parent of a node lent another).
  bool IsInSubtree(const N* Other) const {
    for (const TTreeNode* A = Other; A; A = A->FLends ? A->FLentFrom : A->FParent)
      if (A == this) return true;
    return false;
  }

  class TWalk;
  class TBackwardWalk;
  class TLiveWalk;
  TWalk Children() const { return TWalk(FChildren); }
  TBackwardWalk ChildrenBackwards() const { return TBackwardWalk(FChildren); }
  TLiveWalk LiveChildren() { return TLiveWalk(static_cast<N*>(this), FChildren); }
  // Children() through Pick (a child to what the walk yields, nil to pass it by).
  template <class Pick>
  class TPickWalk;
  template <class Pick>
  TPickWalk<Pick> ChildrenPicked(Pick P) const {
    return TPickWalk<Pick>(FChildren, P);
  }
  // Children() that are a T; the others are passed by.
  template <class T>
  auto ChildrenOf() const {
    return ChildrenPicked([](N* C) { return As<T>(C); });
  }

  // The node, then its subtree, pre-order.
  void AddObjectsToList(std::vector<N*>& List) {
    List.push_back(static_cast<N*>(this));
    for (N* C : Children()) C->AddObjectsToList(List);
  }
  // Depth-first over the descendants in child order, each before its own subtree; the node itself is
  // not tested. Nil when none matches.
  template <class P>
  N* FindDescendant(const P& Matches) const {
    for (N* C : Children()) {
      if (Matches(*C)) return C;
      if (N* F = C->FindDescendant(Matches)) return F;
    }
    return nullptr;
  }

  // The acceptance rule (see the header): whether Parent takes Child into its list.
  static bool Accepts(const N* Parent, const N* Child) {
    return HostAccepts(Parent, Child) && !Child->IsInSubtree(Parent);
  }
  // The same rule for Host (a scene, an object layer) taking Child among its roots, where no cycle
  // can arise.
  static bool HostAccepts(const TObject* Host, const N* Child) {
    return Host && Child && !Host->Freeing() && !Child->Freeing() && !Node(Child)->FLends;
  }

  // Takes the node out of where it stands, through the tree's own removal: its parent's RemoveObject,
  // else, for a root, its host's (N::Scene()). Nothing for a node that stands nowhere.
  void LeaveHost() {
    if (FParent)
      FParent->RemoveObject(Self());
    else if (auto* Host = Self()->Scene())
      Host->RemoveObject(Self());
  }

  // Order among the siblings; nothing without a parent. The hook hears of each, moved or not.
  void BringToFront() { MoveTo(FParent ? FParent->GetChildrenCount() - 1 : 0, TTreeMove::ToFront); }
  void SendToBack() { MoveTo(0, TTreeMove::ToBack); }
  // Clamped to 0 .. count - 1.
  void SetPlace(int Value) { MoveTo(Value, TTreeMove::ToPlace); }
  // Nothing for an index outside 0 .. count - 1; both children hear of it, A first.
  void ExchangeChildren(int A, int B) {
    N* CA = GetChild(A);
    N* CB = GetChild(B);
    if (!CA || !CB) return;
    std::swap(FChildren[static_cast<size_t>(A)], FChildren[static_cast<size_t>(B)]);
    Renumber(static_cast<size_t>(A), static_cast<size_t>(A) + 1);
    Renumber(static_cast<size_t>(B), static_cast<size_t>(B) + 1);
    CA->NodeMoved(TTreeMove::Exchange);
    CB->NodeMoved(TTreeMove::Exchange);
  }

 protected:
  ~TTreeNode() = default;

  // Child joins the list at Index (clamped to 0 .. count) with this node as its parent. How it leaves
  // a former parent is the tree's to decide first; one that still has a parent is taken out of its
  // list here, so that it is never in two.
  void InsertChild(int Index, N* Child) {
    if (N* Former = Node(Child)->FParent) Node(Child)->WhileMoving([&] { Node(Former)->TakeChild(Child); });
    const size_t At = static_cast<size_t>(std::clamp(Index, 0, GetChildrenCount()));
    FChildren.insert(FChildren.begin() + static_cast<std::ptrdiff_t>(At), Child);
    Renumber(At);
    Node(Child)->FParent = static_cast<N*>(this);
    Self()->NodeInserted(Child);
  }
  void AppendChild(N* Child) { InsertChild(GetChildrenCount(), Child); }
  // False, and nothing, for a node that is not a child of this one.
  bool TakeChild(N* Child) {
    if (!Child || !Node(Child)->Listed() || Node(Child)->FParent != static_cast<N*>(this)) return false;
    TTreeNode* C = Node(Child);
    auto* Host = Child->Scene();
    const auto [From, To] = FChildren.Erase(static_cast<size_t>(C->Place()));
    Renumber(From, To);
    C->FParent = nullptr;
    C->FPlace = -1;
    Self()->NodeTakenOut(Child);
    C->TakenOutOf(Host);
    return true;
  }
  // Every child leaves the list, first to last, and is handed to Take once it has left, its parent
  // nil (Take may free it; its destructor may take later children out, or add new ones, which go too).
  // The list's storage is released at the end.
  template <class F>
  void TakeAllChildren(F&& Take) {
    std::reverse(FChildren.begin(), FChildren.end());
    Renumber(0);
    while (!FChildren.empty()) {
      N* Child = FChildren.back();
      FChildren.pop_back();
      Node(Child)->FParent = nullptr;
      Node(Child)->FPlace = -1;
      Take(Child);
    }
    FChildren.Release();
  }
  // SetParent's steps (see the header); false for a move refused or not made, and for a node whose free
  // began meanwhile. The node leaves where it stands only through AddObject, once the parent that takes
  // it in the end has accepted it.
  bool MoveUnder(N* Value) {
    if (Value == FParent || Self()->Freeing() || FLends) return false;
    // What a handler frees on the way stays whole until the answer is read.
    TDelivery Moving;
    if (!Value) {
      if (!HostLetsGo<TObject>(nullptr, [this] { return !Self()->Freeing(); })) return false;
      LeaveHost();
      return !Self()->Freeing();
    }
    if (!Accepts(Value, Self())) return false;
    const N* Was = FParent;
    const int WasPlace = FPlace;
    Value->AddObject(Self());
    return !Self()->Freeing() && (FParent != Was || FPlace != WasPlace);
  }
  // AddObject's steps (see the header); true when Child joined.
  bool Adopt(N* Child) {
    if (!Accepts(Self(), Child)) return false;
    if (!Node(Child)->HostLetsGo(Self()->Scene(), [&] { return Accepts(Self(), Child); })) return false;
    Node(Child)->WhileMoving([&] {
      Node(Child)->LeaveHost();
      AppendChild(Child);
    });
    return true;
  }
  // Before a move that takes the node to the host To (nil: none), the host it stands in, when another,
  // lets go of its links into the subtree (see the header). True when the move goes on: nothing was let
  // go, or StillAccepted (the rule asked again while what the handlers freed is whole) holds. On false
  // nothing that a handler may have freed is to be read.
  template <class H, class F>
  bool HostLetsGo(const H* To, F&& StillAccepted) {
    return LetGoIn(Self()->Scene(), To, StillAccepted);
  }

 public:
  // The node has just been taken out of where it stood in the tree of the host From (a parent's list, or
  // From's roots) for no other place: its subtree forgets From and From lets go of its links into it (see
  // the header). Nothing for a node that a move takes elsewhere, or that stood in no host.
  template <class H>
  void TakenOutOf(H* From) {
    if (FMoving || !From) return;
    Self()->NodeLeftHost();
    LetGoIn(From, static_cast<const H*>(nullptr), [] { return true; });
  }

 protected:
  // The one place every way out of a host comes to (see the header): the subtree under the node leaves
  // the host From for the host To (nil: none). Nothing when it stands in none, or To is From. Else From
  // lets go of its links into the subtree, inside a delivery, so that what the handlers free stays whole
  // until StillAccepted, the route's question whether it goes on, has been asked. True when it goes on;
  // on false nothing that a handler may have freed is to be read.
  template <class H, class T, class F>
  bool LetGoIn(H* From, const T* To, F&& StillAccepted) {
    // One host may be named through different interfaces: compared as whole objects.
    if (!From || (To && dynamic_cast<const void*>(From) == dynamic_cast<const void*>(To))) return true;
    TDelivery Leaving;
    return !From->LetGoOf(Self()) || StillAccepted();
  }
  // The teardown's steps: the node leaves where it stands, forgets its host (ForgetHost, the tree's),
  // then the children go through the tree's DeleteChildren; the host is forgotten again, as a child's
  // teardown may have named it.
  template <class F>
  void TearDownNode(F&& ForgetHost) {
    LeaveHost();
    ForgetHost();
    // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall): Free tears down first, overrides and all; a destructor, only a half-made object
    Self()->DeleteChildren();
    ForgetHost();
  }
  // Names Value as the parent without joining its list, for a moment in which the node is looked at as
  // if it stood there (painting it into another place); returns the parent it had, to be put back with
  // ReturnParent. Meanwhile no removal or order change acts on a list that does not hold the node, the
  // rule refuses every move of it (see the header), and Place() is its place in its real parent's list.
  // Lends may nest.
  N* BorrowParent(N* Value) {
    if (FLends++ == 0) FLentFrom = FParent;
    return std::exchange(FParent, Value);
  }
  void ReturnParent(N* Had) {
    FParent = Had;
    if (--FLends == 0) FLentFrom = nullptr;
  }

  // The hooks' stand-ins.
  void NodeInserted(N* Child) { (void)Child; }
  void NodeTakenOut(N* Child) { (void)Child; }
  void NodeMoved(TTreeMove How) { (void)How; }
  void NodeLeftHost() {}

 private:
  template <class>
  friend class TRootList;
  class TChildList;
  // A root's slot in its host's list (TRootList keeps roots as a parent keeps children), or -1 and nil.
  static void StoreRootPlace(N* Root, int Slot, const TChildList* List) {
    Node(Root)->FPlace = Slot;
    Node(Root)->FRoots = List;
  }
  N* Self() { return static_cast<N*>(this); }
  // Takes the node out of where it stands for a move that places it at once (AddObject, a host's
  // AddObject): the removal is no way out of the host (TakenOutOf lets nothing go), as the move has let
  // go already when it changes hosts.
  void MoveOut() {
    WhileMoving([this] { LeaveHost(); });
  }
  template <class F>
  void WhileMoving(F&& Step) {
    const TFlagGuard Moving(FMoving);
    Step();
  }
  static TTreeNode* Node(N* Item) { return Item; }
  static const TTreeNode* Node(const N* Item) { return Item; }
  // The children's places from From on, or from From up to To.
  void Renumber(size_t From) { Renumber(From, FChildren.size()); }
  void Renumber(size_t From, size_t To) {
    for (size_t I = From; I < To; ++I) Node(FChildren[I])->FPlace = FChildren.First() + static_cast<int>(I);
  }
  // In its parent's list (not merely lent a parent).
  bool Listed() const { return FParent && Node(FParent)->FChildren.Holds(FPlace, static_cast<const N*>(this)); }
  void MoveTo(int Value, TTreeMove How) {
    if (!Listed()) return;
    TTreeNode* P = Node(FParent);
    auto& L = P->FChildren;
    const int Last = static_cast<int>(L.size()) - 1;
    const int To = std::clamp(Value, 0, Last);
    const int From = Place();
    if (To != From && (To == 0 || To == Last)) {
      // To an end: out from the shorter side and in at that end, so that children sent to the back or
      // brought to the front one by one cost constant time each, amortised.
      const auto [A, B] = L.Erase(static_cast<size_t>(From));
      P->Renumber(A, B);
      if (To == Last)
        L.push_back(Self());
      else if (L.PushFront(Self()))
        P->Renumber(1);
      P->Renumber(static_cast<size_t>(To), static_cast<size_t>(To) + 1);
    } else if (To != From) {
      if (To < From)
        std::rotate(L.begin() + To, L.begin() + From, L.begin() + From + 1);
      else
        std::rotate(L.begin() + From, L.begin() + From + 1, L.begin() + To + 1);
      P->Renumber(static_cast<size_t>(std::min(From, To)), static_cast<size_t>(std::max(From, To)) + 1);
    }
    Self()->NodeMoved(How);
  }

  // The children in order, as a vector of them would hold them, in slots with room at the front. A child
  // keeps its slot as its place; Place() counts from the first child's slot. Taking a child out closes the
  // gap from its shorter side, and the room at the front is given back once it outgrows the children.
  class TChildList {
   public:
    size_t size() const { return FSlots.size() - FFirst; }
    bool empty() const { return size() == 0; }
    N* operator[](size_t I) const { return FSlots[FFirst + I]; }
    N*& operator[](size_t I) { return FSlots[FFirst + I]; }
    auto begin() { return FSlots.begin() + static_cast<std::ptrdiff_t>(FFirst); }
    auto end() { return FSlots.end(); }
    auto begin() const { return FSlots.begin() + static_cast<std::ptrdiff_t>(FFirst); }
    auto end() const { return FSlots.end(); }
    N* back() const { return FSlots.back(); }
    auto insert(typename std::vector<N*>::iterator At, N* Child) { return FSlots.insert(At, Child); }
    // Puts Child first, in the room at the front; true when that room had run out and was made anew,
    // which moved every child's slot.
    bool PushFront(N* Child) {
      const bool Made = FFirst == 0;
      if (Made) {
        const size_t Room = std::max<size_t>(size(), 1);
        FSlots.insert(FSlots.begin(), Room, nullptr);
        FFirst = Room;
      }
      FSlots[--FFirst] = Child;
      return Made;
    }
    void push_back(N* Child) { FSlots.push_back(Child); }
    void pop_back() {
      FSlots.pop_back();
      if (empty()) FSlots.clear(), FFirst = 0;
    }
    // The slot of the first child.
    int First() const { return static_cast<int>(FFirst); }
    bool Holds(int Slot, const N* Child) const {
      return Slot >= First() && static_cast<size_t>(Slot) < FSlots.size() && FSlots[static_cast<size_t>(Slot)] == Child;
    }
    // Takes out the child at Index; returns the indices whose slots changed, [first, last).
    std::pair<size_t, size_t> Erase(size_t Index) {
      if (Index >= size() / 2) {
        FSlots.erase(begin() + static_cast<std::ptrdiff_t>(Index));
        if (empty()) FSlots.clear(), FFirst = 0;
        return {Index, size()};
      }
      std::move_backward(begin(), begin() + static_cast<std::ptrdiff_t>(Index),
                         begin() + static_cast<std::ptrdiff_t>(Index) + 1);
      FSlots[FFirst++] = nullptr;
      if (FFirst <= size()) return {0, Index};
      FSlots.erase(FSlots.begin(), begin());
      FFirst = 0;
      return {0, size()};
    }
    void Release() {
      std::vector<N*>().swap(FSlots);
      FFirst = 0;
    }

   private:
    std::vector<N*> FSlots;
    size_t FFirst = 0;  // the room at the front
  };

  N* FParent = nullptr;
  int FPlace = -1;            // the slot in the parent's list, or in a host's list of roots
  const TChildList* FRoots = nullptr;  // while a root: the list of roots that holds it
  int FLends = 0;             // the parents it is lent (BorrowParent), nested
  N* FLentFrom = nullptr;     // while lent: its real parent
  bool FMoving = false;       // a move takes it out of its place to put it elsewhere at once
  TChildList FChildren;       // back to front: painting, drawing and streaming order

 public:
  // A walk over the list itself, front to back (see the header).
  class TWalk {
   public:
    struct TEnd {};
    class TStep {
     public:
      TStep(const TChildList& L, size_t I) : FList(&L), FI(I) {}
      N* operator*() const { return (*FList)[FI]; }
      TStep& operator++() {
        ++FI;
        return *this;
      }
      bool operator!=(TEnd) const { return FI < FList->size(); }

     private:
      const TChildList* FList;
      size_t FI;
    };
    explicit TWalk(const TChildList& L) : FList(L) {}
    TStep begin() const { return TStep(FList, 0); }
    TEnd end() const { return {}; }

   private:
    const TChildList& FList;
  };

  template <class Pick>
  class TPickWalk {
   public:
    struct TEnd {};
    class TStep {
     public:
      TStep(const TChildList& L, Pick P) : FList(&L), FPick(P) { Skip(); }
      auto operator*() const { return FPick((*FList)[FI]); }
      TStep& operator++() {
        ++FI;
        Skip();
        return *this;
      }
      bool operator!=(TEnd) const { return FI < FList->size(); }

     private:
      void Skip() {
        while (FI < FList->size() && !FPick((*FList)[FI])) ++FI;
      }
      const TChildList* FList;
      Pick FPick;
      size_t FI = 0;
    };
    TPickWalk(const TChildList& L, Pick P) : FList(L), FPick(P) {}
    TStep begin() const { return TStep(FList, FPick); }
    TEnd end() const { return {}; }

   private:
    const TChildList& FList;
    Pick FPick;
  };

  // The same, back to front: after a step that took children out, the walk goes on from the last one
  // left before the place it had reached.
  class TBackwardWalk {
   public:
    struct TEnd {};
    class TStep {
     public:
      TStep(const TChildList& L, size_t I) : FList(&L), FI(I) {}
      N* operator*() const { return (*FList)[FI - 1]; }
      TStep& operator++() {
        FI = std::min(FI - 1, FList->size());
        return *this;
      }
      bool operator!=(TEnd) const { return FI > 0; }

     private:
      const TChildList* FList;
      size_t FI;  // one past the child to visit
    };
    explicit TBackwardWalk(const TChildList& L) : FList(L) {}
    TStep begin() const { return TStep(FList, FList.size()); }
    TEnd end() const { return {}; }

   private:
    const TChildList& FList;
  };

  // A walk over weak links to the children there when it began (see the header).
  class TLiveWalk {
   public:
    struct TEnd {};
    class TStep {
     public:
      TStep(TLiveWalk& W, size_t I) : FWalk(&W), FI(I) { Skip(); }
      N* operator*() const { return FWalk->FLinks[FI]; }
      TStep& operator++() {
        ++FI;
        Skip();
        return *this;
      }
      bool operator!=(TEnd) const { return FI < FWalk->FLinks.size(); }

     private:
      void Skip() {
        if (!FWalk->FOwner) {
          FI = FWalk->FLinks.size();
          return;
        }
        while (FI < FWalk->FLinks.size()) {
          N* C = FWalk->FLinks[FI];
          if (C && C->Parent() == FWalk->FOwner) return;
          ++FI;
        }
      }
      TLiveWalk* FWalk;
      size_t FI;
    };
    TLiveWalk(N* Owner, const TChildList& L) : FOwner(Owner) {
      FLinks.reserve(L.size());
      for (N* C : L) FLinks.emplace_back(C);
    }
    TLiveWalk(const TLiveWalk&) = delete;
    TLiveWalk& operator=(const TLiveWalk&) = delete;
    TStep begin() { return TStep(*this, 0); }
    TEnd end() const { return {}; }

   private:
    TWeak<N> FOwner;
    std::vector<TWeak<N>> FLinks;
  };
};
