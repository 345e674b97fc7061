// The tree node both object trees are: sequences of insertions, removals, exchanges and order changes
// with the order and the notifications each leaves, the teardown, and walks whose steps free children.
#include "core/tree_node.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A node named by one letter that writes each hook into a shared log: "+x" x joined this node's list,
// "-x" x left it, "x>front", "x>back", "x>place", "x~" x was brought to the front, sent to the back,
// given a place, exchanged. Freeing a node takes it from its parent and frees its children, as both
// trees do.
class TNode : public TObject, public TTreeNode<TNode> {
 public:
  TNode(char AName, std::string& ALog) : Name(AName), Log(ALog) {}
  ~TNode() override {
    if (Parent()) Parent()->Take(this);
    TakeAllChildren([this](TNode* C) {
      Log += std::string("free ") + C->Name + " ";
      Free(C);
    });
  }
  // The steps of SetParent and AddObject, a holder with a Part handing what it takes on to the part.
  bool SetParent(TNode* Value) { return MoveUnder(Value); }
  void AddObject(TNode* Child) {
    if (Part)
      Part->AddObject(Child);
    else
      Adopt(Child);
  }
  void RemoveObject(TNode* Child) { TakeChild(Child); }
  struct TNoHost {
    virtual ~TNoHost() = default;
    void RemoveObject(TNode*) {}
    bool LetGoOf(TNode*) { return false; }
  };
  TNoHost* Scene() const { return nullptr; }
  void Insert(int Index, TNode* Child) { InsertChild(Index, Child); }
  void Append(TNode* Child) { AppendChild(Child); }
  bool Take(TNode* Child) { return TakeChild(Child); }
  void FreeChildren() {
    TakeAllChildren([](TNode* C) { Free(C); });
  }
  // The children's names, each checked to know its parent and its place.
  std::string Order() const {
    std::string S;
    for (TNode* C : Children()) {
      S += C->Name;
      if (C->Parent() != this || GetChild(C->Place()) != C) S += '!';
    }
    return S;
  }

  const char Name;
  std::string& Log;
  std::function<void()> OnFree;
  TNode* Part = nullptr;

 private:
  friend class TTreeNode<TNode>;
  void NodeInserted(TNode* Child) { Log += std::string("+") + Child->Name + " "; }
  void NodeTakenOut(TNode* Child) { Log += std::string("-") + Child->Name + " "; }
  void NodeMoved(TTreeMove How) {
    static const char* const Words[] = {">front", ">back", ">place", "~"};
    Log += std::string(1, Name) + Words[static_cast<int>(How)] + " ";
  }
  void BeforeDestruction() override {
    if (OnFree) OnFree();
  }
};

// P with the children a, b, c, d; x and y free; Q with the child q. What is left without a parent at
// the end is freed with its subtree.
struct TFixture {
  std::string Log;
  std::map<char, TWeak<TNode>> K;
  TFixture() {
    for (char C : std::string("PQabcdxyq")) K[C] = new TNode(C, Log);
    for (char C : std::string("abcd")) K['P']->Append(K[C]);
    K['Q']->Append(K['q']);
    Log.clear();
  }
  ~TFixture() {
    for (auto& [Name, Link] : K)
      if (Link && !Link->Parent()) Free(Link);
  }
  TNode* operator[](char C) { return K[C]; }
};

TEST(TreeNode, EachSequenceLeavesItsOrderAndTellsEachChange) {
  // Start: P holds a b c d at places 0 1 2 3.
  const struct {
    const char* Steps;
    std::function<void(TFixture&)> Do;
    const char* Order;  // P's children after the steps
    const char* Log;    // the hooks, in the order they ran
  } Cases[] = {
      // Appending goes after the last: x at place 4.
      {"append x", [](TFixture& F) { F['P']->Append(F['x']); }, "abcdx", "+x "},
      // Place 1 pushes b c d one up.
      {"insert x at 1", [](TFixture& F) { F['P']->Insert(1, F['x']); }, "axbcd", "+x "},
      // Places outside 0 .. count are clamped: -3 is 0, 99 is 4.
      {"insert x at -3, y at 99", [](TFixture& F) { F['P']->Insert(-3, F['x']); F['P']->Insert(99, F['y']); },
       "xabcdy", "+x +y "},
      // b leaves place 1; c and d move down to 1 and 2.
      {"take b", [](TFixture& F) { EXPECT_TRUE(F['P']->Take(F['b'])); }, "acd", "-b "},
      // x is nobody's child, q is Q's: P takes neither and tells nothing.
      {"take x, take q",
       [](TFixture& F) {
         EXPECT_FALSE(F['P']->Take(F['x']));
         EXPECT_FALSE(F['P']->Take(F['q']));
       },
       "abcd", ""},
      // Taking the first and the last, then putting one back at the front: every place renumbered.
      {"take a, take d, insert d at 0",
       [](TFixture& F) { F['P']->Take(F['a']); F['P']->Take(F['d']); F['P']->Insert(0, F['d']); }, "dbc",
       "-a -d +d "},
      // q is taken from Q (Q hears it leave) before it joins P: never a child of two.
      {"insert q, Q's child, at 2",
       [](TFixture& F) {
         F['P']->Insert(2, F['q']);
         EXPECT_EQ(F['Q']->GetChildrenCount(), 0);
       },
       "abqcd", "-q +q "},
      // b from place 1 to the last place 3.
      {"b to the front", [](TFixture& F) { F['b']->BringToFront(); }, "acdb", "b>front "},
      // Already in front: the order stays, the hook still hears of it.
      {"d to the front", [](TFixture& F) { F['d']->BringToFront(); }, "abcd", "d>front "},
      // c from place 2 to 0.
      {"c to the back", [](TFixture& F) { F['c']->SendToBack(); }, "cabd", "c>back "},
      // c from 2 to 1: b moves up to 2.
      {"c to place 1", [](TFixture& F) { F['c']->SetPlace(1); }, "acbd", "c>place "},
      // Clamped: 99 is the last place 3, -5 the first.
      {"a to place 99, then d to place -5",
       [](TFixture& F) {
         F['a']->SetPlace(99);
         F['d']->SetPlace(-5);
       },
       "dbca", "a>place d>place "},
      // Without a parent nothing moves and nothing is told.
      {"x to the front, to the back, to place 0",
       [](TFixture& F) {
         F['x']->BringToFront();
         F['x']->SendToBack();
         F['x']->SetPlace(0);
       },
       "abcd", ""},
      // Places 0 and 3 swap; the child that was at 0 hears first.
      {"exchange 0 and 3", [](TFixture& F) { F['P']->ExchangeChildren(0, 3); }, "dbca", "a~ d~ "},
      // Exchanging a place with itself is a move all the same.
      {"exchange 1 and 1", [](TFixture& F) { F['P']->ExchangeChildren(1, 1); }, "abcd", "b~ b~ "},
      // A place outside 0 .. 3 exchanges nothing.
      {"exchange 0 and 4", [](TFixture& F) { F['P']->ExchangeChildren(0, 4); }, "abcd", ""},
      // Freeing c takes it from P first.
      {"free c", [](TFixture& F) { Free(F['c']); }, "abd", "-c "},
      // Freeing the children: first to last, none told as leaving.
      {"free the children", [](TFixture& F) { F['P']->FreeChildren(); }, "", ""},
  };
  for (const auto& C : Cases) {
    TFixture F;
    C.Do(F);
    EXPECT_EQ(F['P']->Order(), C.Order) << C.Steps;
    EXPECT_EQ(F.Log, C.Log) << C.Steps;
  }
}

// SetParent's steps answer whether the node moved, also when the new parent hands it on to a part of its
// own that refuses it (the part lies in the node's subtree).
TEST(TreeNode, AMoveAnswersWhetherTheNodeMoved) {
  const struct {
    const char* Move;
    std::function<bool(TFixture&)> Do;
    bool Moved;
    const char* Order;  // P's children afterwards
  } Cases[] = {
      {"a under x", [](TFixture& F) { return F['a']->SetParent(F['x']); }, true, "bcd"},
      {"a under x, whose part y takes it",
       [](TFixture& F) {
         F['x']->Part = F['y'];
         return F['a']->SetParent(F['x']);
       },
       true, "bcd"},
      {"P under x, whose part b refuses it",
       [](TFixture& F) {
         F['x']->Part = F['b'];
         return F['P']->SetParent(F['x']);
       },
       false, "abcd"},
      {"a under P, its parent", [](TFixture& F) { return F['a']->SetParent(F['P']); }, false, "abcd"},
      {"P under a, its child", [](TFixture& F) { return F['P']->SetParent(F['a']); }, false, "abcd"},
      {"a out of P", [](TFixture& F) { return F['a']->SetParent(nullptr); }, true, "bcd"},
      {"x, parentless, out of none", [](TFixture& F) { return F['x']->SetParent(nullptr); }, false, "abcd"},
  };
  for (const auto& C : Cases) {
    TFixture F;
    EXPECT_EQ(C.Do(F), C.Moved) << C.Move;
    EXPECT_EQ(F['P']->Order(), C.Order) << C.Move;
    EXPECT_EQ(F['P']->Parent(), nullptr) << C.Move;
  }
}

TEST(TreeNode, FreeingTheChildrenGoesFirstToLastAndSurvivesDestructorsThatTakeSiblings) {
  // b's free takes d from P (P hears it); c's free adds y at the end of P's list, which goes too.
  TFixture F;
  TNode* P = F['P'];  // the links read nil once its free begins
  TNode* D = F['d'];
  TNode* Y = F['y'];
  F['b']->OnFree = [P, D] { P->Take(D); };
  F['c']->OnFree = [P, Y] { P->Append(Y); };
  Free(P);
  // d, taken out by b, is free and still whole: it was never handed over.
  EXPECT_EQ(F.Log, "free a free b -d free c +y free y ");
  EXPECT_EQ(F['d']->Parent(), nullptr);
  EXPECT_EQ(F['d']->Place(), -1);
}

// Step on each of P's children through the walk named Kind: "front to back", "back to front" or "live".
template <class F>
void Walk(TNode* P, const std::string& Kind, F Step) {
  if (Kind == "front to back")
    for (TNode* N : P->Children()) Step(N);
  else if (Kind == "back to front")
    for (TNode* N : P->ChildrenBackwards()) Step(N);
  else
    for (TNode* N : P->LiveChildren()) Step(N);
}

TEST(TreeNode, WalksSurviveStepsThatFreeChildren) {
  // Each walk frees the child it is told to when it reaches the trigger; what it visits shows how it
  // read the list afterwards.
  const struct {
    const char* Walk;
    char Trigger;
    const char* Freed;
    const char* Visited;
  } Cases[] = {
      // The list is read again: freeing b moves c to b's place 1, which the walk has passed.
      {"front to back", 'b', "b", "abd"},
      // Freeing a later child: it is not reached.
      {"front to back", 'a', "c", "abd"},
      // Backwards from d: freeing c and d at c goes on from b.
      {"back to front", 'c', "cd", "dcba"},
      // Backwards: freeing everything after a walk began at d ends it.
      {"back to front", 'd', "abcd", "d"},
      // Live: the children there at the start that are still children when reached.
      {"live", 'b', "b", "abcd"},
      {"live", 'a', "c", "abd"},
      // Live: freeing the parent ends the walk.
      {"live", 'b', "P", "ab"},
  };
  for (const auto& C : Cases) {
    TFixture F;
    std::string Visited;
    auto Step = [&](TNode* N) {
      Visited += N->Name;
      if (N->Name != C.Trigger) return;
      for (const char* G = C.Freed; *G; ++G) Free(F[*G]);
    };
    Walk(F['P'], C.Walk, Step);
    EXPECT_EQ(Visited, C.Visited) << C.Walk << ", freeing " << C.Freed << " at " << C.Trigger;
  }
}

TEST(TreeNode, LiveWalkPassesByChildrenThatMovedAwayOrCameLater) {
  TFixture F;
  std::string Visited;
  for (TNode* N : F['P']->LiveChildren()) {
    Visited += N->Name;
    if (N->Name == 'a') {
      F['Q']->Append(F['b']);  // now Q's
      F['P']->Append(F['x']);  // came after the walk began
    }
  }
  EXPECT_EQ(Visited, "acd");
  EXPECT_EQ(F['P']->Order(), "acdx");
}

// P with the children named by Names, in order.
struct TLongList {
  std::string Log;
  TNode* P = new TNode('P', Log);
  explicit TLongList(const std::string& Names) {
    for (char C : Names) P->Append(new TNode(C, Log));
  }
  ~TLongList() { Free(P); }
  // Frees the child at Index and takes it out of Model too.
  void FreeAt(int Index, std::string& Model) {
    Free(P->GetChild(Index));
    Model.erase(static_cast<size_t>(Index), 1);
  }
};

const std::string FortyNames = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

TEST(TreeNode, PlacesStayRightWhileChildrenAreFreedOneByOne) {
  // Which child goes next, of Count: every step checks each child's place (Order marks a wrong one).
  const struct {
    const char* Where;
    std::function<int(int Count, int Step)> Next;
  } Cases[] = {
      {"the first (a list's Clear)", [](int, int) { return 0; }},
      {"the last", [](int Count, int) { return Count - 1; }},
      {"the middle", [](int Count, int) { return Count / 2; }},
      {"the second", [](int Count, int) { return Count > 1 ? 1 : 0; }},
      {"a quarter in", [](int Count, int) { return Count / 4; }},
      {"the first and the last in turn", [](int Count, int Step) { return Step % 2 ? Count - 1 : 0; }},
  };
  for (const auto& C : Cases) {
    TLongList L(FortyNames);
    std::string Model = FortyNames;
    for (int Step = 0; !Model.empty(); ++Step) {
      L.FreeAt(C.Next(static_cast<int>(Model.size()), Step), Model);
      ASSERT_EQ(L.P->Order(), Model) << C.Where << ", step " << Step;
    }
    EXPECT_FALSE(L.P->HasChildren());
    // The emptied list takes children again from place 0.
    L.P->Append(new TNode('x', L.Log));
    L.P->Insert(0, new TNode('y', L.Log));
    EXPECT_EQ(L.P->Order(), "yx") << C.Where;
  }
}

TEST(TreeNode, PlacesStayRightWhileChildrenGoToTheEndsOneByOne) {
  // Each step moves the child at a place (of Count) to the back or the front; a few steps also free the
  // first child or append one, so that the room at the front is used, runs out and is made again. Every
  // step checks each child's place (Order marks a wrong one) and the hook's word.
  const struct {
    const char* Moves;
    std::function<int(int Count, int Step)> From;
    std::function<bool(int Step)> ToBack;
    std::function<char(int Step)> Extra;  // 'a'ppend one, 'f'ree the first, or nothing
  } Cases[] = {
      {"appended ones to the back (insert at the front)", [](int Count, int) { return Count - 1; },
       [](int) { return true; }, [](int) { return 'a'; }},
      {"the last to the back", [](int Count, int) { return Count - 1; }, [](int) { return true; },
       [](int) { return ' '; }},
      {"the first to the front", [](int, int) { return 0; }, [](int) { return false; }, [](int) { return ' '; }},
      {"the middle to the back", [](int Count, int) { return Count / 2; }, [](int) { return true; },
       [](int) { return ' '; }},
      {"the second to the front", [](int, int) { return 1; }, [](int) { return false; }, [](int) { return ' '; }},
      {"back and front in turn", [](int Count, int Step) { return Step % 3 == 0 ? 0 : Count - 1; },
       [](int Step) { return Step % 2 == 0; }, [](int) { return ' '; }},
      {"the last to the back, the first freed now and then", [](int Count, int) { return Count - 1; },
       [](int) { return true; }, [](int Step) { return Step % 5 == 0 ? 'f' : Step % 5 == 2 ? 'a' : ' '; }},
  };
  for (const auto& C : Cases) {
    TLongList L(FortyNames);
    std::string Model = FortyNames;
    for (int Step = 0; Step < 120; ++Step) {
      if (C.Extra(Step) == 'a') {
        const char Name = static_cast<char>('0' + Step % 10);
        L.P->Append(new TNode(Name, L.Log));
        Model += Name;
      } else if (C.Extra(Step) == 'f') {
        L.FreeAt(0, Model);
      }
      const int From = C.From(static_cast<int>(Model.size()), Step);
      TNode* N = L.P->GetChild(From);
      const char Name = Model[static_cast<size_t>(From)];
      Model.erase(static_cast<size_t>(From), 1);
      L.Log.clear();
      if (C.ToBack(Step)) {
        N->SendToBack();
        Model.insert(0, 1, Name);
        EXPECT_EQ(L.Log, std::string(1, Name) + ">back ") << C.Moves << ", step " << Step;
      } else {
        N->BringToFront();
        Model += Name;
        EXPECT_EQ(L.Log, std::string(1, Name) + ">front ") << C.Moves << ", step " << Step;
      }
      ASSERT_EQ(L.P->Order(), Model) << C.Moves << ", step " << Step;
    }
  }
}

TEST(TreeNode, OrderChangesAndInsertionsAfterTheFirstChildrenWentKeepPlacesRight) {
  TLongList L(FortyNames);
  std::string Model = FortyNames;
  for (int I = 0; I < 15; ++I) L.FreeAt(0, Model);
  ASSERT_EQ(L.P->Order(), Model);
  EXPECT_EQ(L.P->GetChild(0)->Name, 'p');
  EXPECT_EQ(L.P->GetChild(0)->Place(), 0);
  EXPECT_EQ(L.P->GetChild(25), nullptr);
  const struct {
    const char* Step;
    std::function<void(TLongList&)> Do;
    std::function<void(std::string&)> Model;
  } Steps[] = {
      {"insert 1 at 0", [](TLongList& L) { L.P->Insert(0, new TNode('1', L.Log)); },
       [](std::string& M) { M.insert(0, "1"); }},
      {"insert 2 at 5", [](TLongList& L) { L.P->Insert(5, new TNode('2', L.Log)); },
       [](std::string& M) { M.insert(5, "2"); }},
      {"append 3", [](TLongList& L) { L.P->Append(new TNode('3', L.Log)); }, [](std::string& M) { M += "3"; }},
      {"exchange 0 and 10", [](TLongList& L) { L.P->ExchangeChildren(0, 10); },
       [](std::string& M) { std::swap(M[0], M[10]); }},
      {"the first to the front", [](TLongList& L) { L.P->GetChild(0)->BringToFront(); },
       [](std::string& M) { M = M.substr(1) + M[0]; }},
      {"the last to the back", [](TLongList& L) { L.P->GetChild(L.P->GetChildrenCount() - 1)->SendToBack(); },
       [](std::string& M) { M = M.back() + M.substr(0, M.size() - 1); }},
      {"place 3 to place 7", [](TLongList& L) { L.P->GetChild(3)->SetPlace(7); },
       [](std::string& M) {
         const char C = M[3];
         M.erase(3, 1);
         M.insert(7, 1, C);
       }},
      {"free the second", [](TLongList& L) { Free(L.P->GetChild(1)); }, [](std::string& M) { M.erase(1, 1); }},
  };
  for (const auto& S : Steps) {
    S.Do(L);
    S.Model(Model);
    ASSERT_EQ(L.P->Order(), Model) << S.Step;
  }
}

TEST(TreeNode, AListUsedAsAQueueKeepsItsPlaces) {
  // In at the back, out at the front, many times the list's length.
  TLongList L("abcd");
  std::string Model = "abcd";
  for (int I = 0; I < 200; ++I) {
    const char C = static_cast<char>('a' + I % 26);
    L.P->Append(new TNode(C, L.Log));
    Model += C;
    L.FreeAt(0, Model);
    ASSERT_EQ(L.P->Order(), Model) << "round " << I;
  }
}

TEST(TreeNode, WalksThatFreeChildrenFromTheFrontSeeTheListAsItIs) {
  // Each step frees what the row says; the walk reads the list again at the next step.
  const struct {
    const char* Walk;
    const char* Frees;  // "visited", "first", or both
    const char* Visited;
    const char* Left;
  } Cases[] = {
      // Freeing the child visited: the one behind it moves into its place, which the walk has passed.
      {"front to back", "visited", "aceg", "bdfh"},
      // Freeing the first at each step moves them all down by one, the walk up by one.
      {"front to back", "first", "aceg", "efgh"},
      {"back to front", "visited first", "hgfe", ""},
      {"live", "first", "abcdefgh", ""},
  };
  for (const auto& C : Cases) {
    TLongList L("abcdefgh");
    std::string Visited;
    const std::string Frees = C.Frees;
    auto Step = [&](TNode* N) {
      Visited += N->Name;
      if (Frees.find("visited") != std::string::npos) Free(N);
      if (Frees.find("first") != std::string::npos && L.P->HasChildren()) Free(L.P->GetChild(0));
      EXPECT_EQ(L.P->Order().find('!'), std::string::npos) << C.Walk << " at " << Visited.back();
    };
    Walk(L.P, C.Walk, Step);
    EXPECT_EQ(Visited, C.Visited) << C.Walk << ", freeing " << C.Frees;
    EXPECT_EQ(L.P->Order(), C.Left) << C.Walk << ", freeing " << C.Frees;
  }
}

TEST(TreeNode, SubtreeSearchAndPreOrder) {
  TFixture F;
  F['b']->Append(F['x']);
  F['x']->Append(F['y']);
  std::vector<TNode*> All;
  F['P']->AddObjectsToList(All);
  std::string S;
  for (TNode* N : All) S += N->Name;
  EXPECT_EQ(S, "Pabxycd");  // each node before its subtree, children in order
  EXPECT_EQ(F['P']->FindDescendant([](const TNode& N) { return N.Name == 'y'; }), F['y']);
  EXPECT_EQ(F['b']->FindDescendant([](const TNode& N) { return N.Name == 'b'; }), nullptr);  // not itself
  EXPECT_TRUE(F['P']->IsInSubtree(F['y']));
  EXPECT_TRUE(F['P']->IsInSubtree(F['P']));
  EXPECT_FALSE(F['x']->IsInSubtree(F['b']));
}

}  // namespace
