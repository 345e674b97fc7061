// The layout pass of both trees: a parent places its aligned children pass by pass inside a box
// that each placed child takes room from. The trees differ only in what TLayoutRules says:
// - how many axes there are (a 3D box has depth);
// - where a position lies in its box (a 2D position is the top-left corner, a 3D one the centre),
//   which decides how corner-anchored children follow a resize and where a stretched child lands;
// - how a centred child's offset is rounded;
// - which padding a stretched child keeps its place with;
// - the order of the passes, and which modes run at all.
// The parent and its children take part through ILayoutHost and ILayoutItem; sizes and places are
// stored directly, so a pass starts no nested layout of the parent.
#pragma once

#include <array>
#include <span>

// The alignment modes of both trees; each tree maps its own enumeration onto these.
enum TLayoutAlign {
  laNone, laTopLeft, laTopRight, laBottomLeft, laBottomRight, laTop, laLeft, laRight, laBottom, laMostLeft,
  laMostRight, laClient, laContents, laCenter, laVertCenter, laHorzCenter, laHorizontal, laVertical, laScale, laFit
};

using TLayoutVec = std::array<float, 3>;  // x, y, z; z is unused with two axes

struct TLayoutBox {
  TLayoutVec Lo{};
  TLayoutVec Hi{};
};

struct TLayoutRules {
  int Axes;
  // Where a position lies between the low (0) and the high (1) edge of its box.
  float Origin;
  // A parent whose width or height lies strictly within this distance of 0 lays out nothing.
  float MinExtent;
  // The offset of a centred child in the room left beside it.
  float (*CentreOffset)(float Room);
  // A stretched child (laHorizontal, laVertical) starts its kept axis at Position + Sign x padding.
  float KeptPlacePaddingSign;
  std::span<const TLayoutAlign> Passes;
};

class ILayoutItem {
 public:
  virtual TLayoutAlign LayoutAlign() const = 0;
  // Collected into its pass at all; placed only when also visible.
  virtual bool LayoutCollected() const = 0;
  virtual bool LayoutVisible() const = 0;
  virtual float LayoutPosition(int Axis) const = 0;
  virtual float LayoutSize(int Axis) const = 0;
  // The padding at the low (Left, Top, near) or high (Right, Bottom, far) edge of an axis.
  virtual float LayoutPadding(int Axis, bool High) const = 0;
  // Stored without change notifications.
  virtual void StoreLayoutPosition(const TLayoutVec& Position) = 0;
  virtual void StoreLayoutSize(const TLayoutVec& Size) = 0;
  // A corner-anchored child follows its parent's resize through its position's setters; Move
  // tells which axes move.
  virtual void ShiftLayoutPosition(const TLayoutVec& Delta, const std::array<bool, 2>& Move) = 0;
  virtual void LayoutMatrixChanged() = 0;
  virtual void LayoutRealign() = 0;

 protected:
  ~ILayoutItem() = default;
};

class ILayoutHost {
 public:
  // Destroying: nothing is laid out.
  virtual bool LayoutDisabled() const = 0;
  virtual bool LayoutLoading() const = 0;
  // Raised for the time of a pass; a raised flag stops a nested one.
  virtual bool& LayoutGuard() = 0;
  virtual float LayoutSize(int Axis) const = 0;
  virtual float LastLayoutSize(int Axis) const = 0;
  // Remembers the current size as the last laid-out one.
  virtual void RememberLayoutSize() = 0;
  virtual int LayoutChildCount() const = 0;
  // Nil for a child that takes no part (not visual).
  virtual ILayoutItem* LayoutChild(int Index) const = 0;
  // The box the passes share.
  virtual TLayoutBox LayoutBox() const = 0;
  // laFit, for a tree that has it.
  virtual void FitLayoutChild(ILayoutItem& Child) { (void)Child; }
  // Whether any child takes part with a mode other than laNone; a tree answers from its TAlignedCount.
  virtual bool LayoutAnyAligned() const = 0;
  // After a complete layout: remember the size and repaint.
  virtual void LayoutDone() = 0;

 protected:
  ~ILayoutHost() = default;
};

// A host's count of the children that take part with a mode other than laNone, kept as the tree tells of
// each child's arrival, departure and change of mode, so that a layout asked for at every change of a
// long list of unaligned children (each one freed, each one sent to the back) knows without a walk that it
// has no work. Each child carries its mark: the count it is in, if any, so that a count never loses a
// child it did not take (one asked about a child that only borrows it as its parent for a paint).
class TAlignedCount {
 public:
  struct TMark {
    TAlignedCount* In = nullptr;
  };
  // Counts the child that carries Mark in or out of this count, as it now stands: Aligned when it is
  // one of the host's children with a mode other than laNone.
  void Recount(TMark& Mark, bool Aligned) {
    if (Aligned && Mark.In != this) {
      if (Mark.In) --Mark.In->FCount;
      ++FCount;
      Mark.In = this;
    } else if (!Aligned && Mark.In == this) {
      --FCount;
      Mark.In = nullptr;
    }
  }
  bool Any() const { return FCount > 0; }

 private:
  int FCount = 0;
};

// Lays out Host's children; see TLayoutRules for what the trees choose.
void RealignChildren(ILayoutHost& Host, const TLayoutRules& Rules);
