// TEdges<TOwner, TRect>: four edge distances (left, top, right, bottom) that tell their owner of each
// change, the part that the 2D and 3D bounds (margins, padding) and the 3D texture rectangle share.
// A setter that stores a different value calls the owner's EdgesChanged() once; one that stores the
// same value calls nothing. TRect is the tree's rectangle (Left, Top, Right, Bottom).
#pragma once

template <class TOwner, class TRect>
class TEdges {
 public:
  float Left() const { return FLeft; }
  float Top() const { return FTop; }
  float Right() const { return FRight; }
  float Bottom() const { return FBottom; }
  void SetLeft(float Value) { Store(FLeft, Value); }
  void SetTop(float Value) { Store(FTop, Value); }
  void SetRight(float Value) { Store(FRight, Value); }
  void SetBottom(float Value) { Store(FBottom, Value); }
  TRect GetRect() const { return TRect{FLeft, FTop, FRight, FBottom}; }
  // One change when any edge differs.
  void SetRect(const TRect& Value) {
    if (FLeft == Value.Left && FTop == Value.Top && FRight == Value.Right && FBottom == Value.Bottom) return;
    FLeft = Value.Left;
    FTop = Value.Top;
    FRight = Value.Right;
    FBottom = Value.Bottom;
    Changed();
  }
  bool EdgesZero() const { return FLeft == 0 && FTop == 0 && FRight == 0 && FBottom == 0; }

 protected:
  explicit TEdges(const TRect& R) : FLeft(R.Left), FTop(R.Top), FRight(R.Right), FBottom(R.Bottom) {}
  ~TEdges() = default;
  // Stores Value into Field (an edge of this object or one the owner adds), telling of a difference.
  void Store(float& Field, float Value) {
    if (Field == Value) return;
    Field = Value;
    Changed();
  }
  void Changed() { static_cast<TOwner*>(this)->EdgesChanged(); }

  float FLeft, FTop, FRight, FBottom;
};
