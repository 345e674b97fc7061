#include "core/layout.h"

#include <iterator>
#include <vector>

#include "host/scoped.h"

namespace {

enum : int { X = 0, Y = 1, Z = 2 };

// Per mode: the axes whose cell is the child's own outer extent rather than the box's.
struct TModeCell {
  bool OwnWidth, OwnHeight;
};
constexpr TModeCell ModeCells[] = {
    /* laNone        */ {false, false}, /* laTopLeft    */ {true, true},   /* laTopRight    */ {true, true},
    /* laBottomLeft  */ {true, true},   /* laBottomRight*/ {true, true},   /* laTop         */ {false, true},
    /* laLeft        */ {true, false},  /* laRight      */ {true, false},  /* laBottom      */ {false, true},
    /* laMostLeft    */ {true, false},  /* laMostRight  */ {true, false},  /* laClient      */ {false, false},
    /* laContents    */ {false, false}, /* laCenter     */ {false, false}, /* laVertCenter  */ {false, false},
    /* laHorzCenter  */ {false, false}, /* laHorizontal */ {false, true},  /* laVertical    */ {true, false},
    /* laScale       */ {false, false}, /* laFit        */ {false, false}};
static_assert(std::size(ModeCells) == laFit + 1, "one entry per mode");

// The corner a corner-anchored child keeps its distance to: 0 low edge, 1 high edge, per axis.
struct TCorner {
  float X, Y;
};
constexpr TCorner CornerOf(TLayoutAlign A) {
  switch (A) {
    case laTopLeft: return {0, 0};
    case laTopRight: return {1, 0};
    case laBottomLeft: return {0, 1};
    default: return {1, 1};
  }
}

// Whether a pass orders its children by place rather than keeping list order.
bool Sorted(TLayoutAlign A) {
  switch (A) {
    case laTop: case laLeft: case laMostLeft: case laRight: case laMostRight: case laBottom: return true;
    default: return false;
  }
}

// Whether Child goes before an already collected Entry of its pass: top and left stacks keep list
// order among equal keys, right and bottom stacks put the later child first.
bool PlacedBefore(TLayoutAlign A, const ILayoutItem* Child, const ILayoutItem* Entry) {
  switch (A) {
    case laTop:
      return Child->LayoutPosition(Y) < Entry->LayoutPosition(Y);
    case laLeft:
    case laMostLeft:
      return Child->LayoutPosition(X) < Entry->LayoutPosition(X);
    case laRight:
    case laMostRight:
      return Entry->LayoutPosition(X) + Entry->LayoutSize(X) <= Child->LayoutPosition(X) + Child->LayoutSize(X);
    case laBottom:
      return Entry->LayoutPosition(Y) + Entry->LayoutSize(Y) <= Child->LayoutPosition(Y) + Child->LayoutSize(Y);
    default:
      return false;
  }
}

class TLayoutPass {
 public:
  TLayoutPass(ILayoutHost& Host, const TLayoutRules& Rules) : FHost(Host), FRules(Rules), FBox(Host.LayoutBox()) {
    for (int A = 0; A < Rules.Axes; ++A) {
      FSize[A] = Host.LayoutSize(A);
      FGrowth[A] = Host.LayoutSize(A) - Host.LastLayoutSize(A);
      FLastSize[A] = Host.LastLayoutSize(A);
    }
  }

  void Run() {
    std::vector<ILayoutItem*> Group;
    for (TLayoutAlign A : FRules.Passes) {
      Group.clear();
      for (int I = 0, N = FHost.LayoutChildCount(); I < N; ++I) {
        ILayoutItem* C = FHost.LayoutChild(I);
        if (!C || C->LayoutAlign() != A || !C->LayoutCollected()) continue;
        // A pass in list order appends: many scaled children are not each walked past all the others.
        auto At = Group.end();
        if (Sorted(A))
          for (At = Group.begin(); At != Group.end() && !PlacedBefore(A, C, *At);) ++At;
        Group.insert(At, C);
      }
      for (ILayoutItem* C : Group) Place(*C, A);
    }
  }

 private:
  float Outer(const ILayoutItem& C, int A) const {
    return C.LayoutSize(A) + C.LayoutPadding(A, false) + C.LayoutPadding(A, true);
  }

  // Places one child; the box loses the room the child takes.
  void Place(ILayoutItem& C, TLayoutAlign A) {
    if (!C.LayoutVisible()) return;
    TLayoutVec Cell = CellOf(C, A);
    TLayoutVec Start = StartOf(C, A);
    if (!TakeCell(C, A, Cell, Start)) return;
    PlaceInCell(C, Cell, Start);
    GiveBackRest(C, A, Cell);
  }

  // The room the child is given: the box, or its own outer extent along the axes its mode keeps.
  TLayoutVec CellOf(const ILayoutItem& C, TLayoutAlign A) const {
    TLayoutVec Cell{};
    for (int Ax = 0; Ax < FRules.Axes; ++Ax) {
      const bool Own = (Ax == X && ModeCells[A].OwnWidth) || (Ax == Y && ModeCells[A].OwnHeight);
      Cell[Ax] = FBox.Hi[Ax] - FBox.Lo[Ax];
      if (Own || Cell[Ax] < 0) Cell[Ax] = Outer(C, Ax);
    }
    return Cell;
  }

  // Where the cell starts (as a position, before padding), from the child's size before the mode
  // changes it. A stretched child keeps its place along the axis it is not stretched in.
  TLayoutVec StartOf(const ILayoutItem& C, TLayoutAlign A) const {
    const float O = FRules.Origin;
    TLayoutVec Start{};
    for (int Ax = 0; Ax < FRules.Axes; ++Ax) Start[Ax] = FBox.Lo[Ax] + O * C.LayoutSize(Ax);
    const float Keep = FRules.KeptPlacePaddingSign;
    if (A == laVertical) Start[X] = C.LayoutPosition(X) + Keep * C.LayoutPadding(X, false);
    if (A == laHorizontal) Start[Y] = C.LayoutPosition(Y) + Keep * C.LayoutPadding(Y, false);
    return Start;
  }

  // The mode's share of the box: a stacked child takes its cell from the box's edge, a centred one
  // a cell of its own size in the middle. False when the mode has placed the child itself.
  bool TakeCell(ILayoutItem& C, TLayoutAlign A, TLayoutVec& Cell, TLayoutVec& Start) {
    const float O = FRules.Origin;
    switch (A) {
      case laTopLeft:
      case laTopRight:
      case laBottomLeft:
      case laBottomRight:
        KeepCorner(C, A);
        return false;
      case laTop:
        FBox.Lo[Y] += Cell[Y];
        break;
      case laLeft:
      case laMostLeft:
        FBox.Lo[X] += Cell[X];
        break;
      case laRight:
      case laMostRight:
        FBox.Hi[X] -= Cell[X];
        Start[X] = FBox.Hi[X] + O * C.LayoutSize(X);
        break;
      case laBottom:
        FBox.Hi[Y] -= Cell[Y];
        Start[Y] = FBox.Hi[Y] + O * C.LayoutSize(Y);
        break;
      case laContents:
        FillContents(C);
        return false;
      case laCenter:
      case laHorzCenter:
      case laVertCenter:
        for (int Ax = 0; Ax < FRules.Axes; ++Ax) {
          if ((A == laHorzCenter && Ax != X) || (A == laVertCenter && Ax != Y)) continue;
          const float Own = Outer(C, Ax);
          Start[Ax] = FBox.Lo[Ax] + FRules.CentreOffset(Cell[Ax] - Own) + O * C.LayoutSize(Ax);
          Cell[Ax] = Own;
        }
        break;
      case laScale:
        ScaleWithHost(C);
        return false;
      case laFit:
        FHost.FitLayoutChild(C);
        return false;
      default:  // laClient, laHorizontal, laVertical
        break;
    }
    return true;
  }

  // A corner-anchored child moves with the growth of the host along the axes its corner is far on.
  void KeepCorner(ILayoutItem& C, TLayoutAlign A) const {
    const float O = FRules.Origin;
    const TCorner K = CornerOf(A);
    C.ShiftLayoutPosition(TLayoutVec{FGrowth[X] * (K.X - O), FGrowth[Y] * (K.Y - O), 0}, {K.X != O, K.Y != O});
  }

  // The parent's whole area, ignoring its margins and the box.
  void FillContents(ILayoutItem& C) const {
    const float O = FRules.Origin;
    TLayoutVec P{}, S{};
    for (int Ax = 0; Ax < FRules.Axes; ++Ax) {
      const float Lo = C.LayoutPadding(Ax, false), Hi = C.LayoutPadding(Ax, true);
      S[Ax] = FSize[Ax] - Lo - Hi;
      P[Ax] = Lo * (1 - O) - Hi * O;  // the padded area's low edge, or its centre
    }
    Resize(C, P, S);
  }

  // Place and size scaled by the host's growth since the last pass; nothing while a size is not positive.
  void ScaleWithHost(ILayoutItem& C) const {
    const int N = FRules.Axes;
    bool Positive = true;
    for (int Ax = 0; Ax < N; ++Ax) Positive = Positive && FLastSize[Ax] > 0 && FSize[Ax] > 0;
    if (!Positive) return;
    TLayoutVec P{}, S{};
    for (int Ax = 0; Ax < N; ++Ax) {
      const float F = FSize[Ax] / FLastSize[Ax];
      P[Ax] = C.LayoutPosition(Ax) * F;
      S[Ax] = C.LayoutSize(Ax) * F;
    }
    Resize(C, P, S);
  }

  // The child fills its cell inside its padding; only a changed size lays out its own children.
  void PlaceInCell(ILayoutItem& C, const TLayoutVec& Cell, const TLayoutVec& Start) const {
    TLayoutVec P{}, S{};
    bool Changed = false;
    for (int Ax = 0; Ax < FRules.Axes; ++Ax) {
      P[Ax] = Start[Ax] + C.LayoutPadding(Ax, false);
      S[Ax] = Cell[Ax] - C.LayoutPadding(Ax, false) - C.LayoutPadding(Ax, true);
      Changed = Changed || S[Ax] != C.LayoutSize(Ax);
    }
    C.StoreLayoutPosition(P);
    if (Changed) {
      C.StoreLayoutSize(S);
      C.LayoutRealign();
    }
    C.LayoutMatrixChanged();
  }

  // A child that keeps another size gives the rest back to the box, or takes it.
  void GiveBackRest(const ILayoutItem& C, TLayoutAlign A, const TLayoutVec& Cell) {
    const int N = FRules.Axes;
    TLayoutVec Rest{};
    bool Any = false;
    for (int Ax = 0; Ax < N; ++Ax) {
      Rest[Ax] = Cell[Ax] - Outer(C, Ax);
      Any = Any || Rest[Ax] != 0;
    }
    if (!Any) return;
    switch (A) {
      case laTop:
        FBox.Lo[Y] -= Rest[Y];
        break;
      case laLeft:
        FBox.Lo[X] -= Rest[X];
        break;
      case laRight:
        FBox.Hi[X] += Rest[X];
        break;
      case laBottom:
        FBox.Hi[Y] += Rest[Y];
        break;
      case laClient:
        for (int Ax = 0; Ax < N; ++Ax) FBox.Hi[Ax] += Rest[Ax];
        break;
      default:
        break;
    }
  }

  // Stores a new place and size, then lets the child lay out its own children.
  static void Resize(ILayoutItem& C, const TLayoutVec& P, const TLayoutVec& S) {
    C.StoreLayoutPosition(P);
    C.StoreLayoutSize(S);
    C.LayoutMatrixChanged();
    C.LayoutRealign();
  }

  ILayoutHost& FHost;
  const TLayoutRules& FRules;
  TLayoutBox FBox;
  TLayoutVec FSize{};
  TLayoutVec FGrowth{};  // the change of size since the last layout
  TLayoutVec FLastSize{};
};

}  // namespace

void RealignChildren(ILayoutHost& Host, const TLayoutRules& Rules) {
  if (Host.LayoutDisabled()) return;
  const float M = Rules.MinExtent;
  for (int Ax : {X, Y})
    if (Host.LayoutSize(Ax) > -M && Host.LayoutSize(Ax) < M) return;
  bool& Guard = Host.LayoutGuard();
  if (Guard) return;
  if (Host.LayoutLoading()) {
    Host.RememberLayoutSize();
    return;
  }
  if (Host.LayoutChildCount() == 0) return;
  TFlagGuard Lower(Guard);

  // Decided by this object's children alone, so that one layout never depends on earlier ones.
  if (!Host.LayoutAnyAligned()) return;

  TLayoutPass(Host, Rules).Run();
  Host.LayoutDone();
}
