// Drawing that draws other objects, alike in both trees. A reference draws, each time it is drawn,
// objects that are not its own children in the tree's walk:
// - a 3D proxy draws its source;
// - a 2D visual brush draws its object into the area it fills;
// - an effect draws its object into the image it makes;
// - a combo box draws its selected item into its face;
// - a frame draws the root of the scene it shows, in either tree, and first makes a new instance of that
//   scene's form when another frame shows the scene.
// What a reference draws may hold references again, to what holds them among others. Each such draw is
// made within the budget of the 2D paint or the 3D frame that asks for it, one budget shared by every
// reference of that paint (TDrawBudget):
// - a reference draws nothing of an object that a reference is drawing already: that would draw it again
//   without end;
// - at most DrawLimits.Depth such draws stand inside one another, and DrawLimits.Draws are made in all.
// A reference refused draws nothing of what it refers to; the rest of the paint is drawn as ever, as a
// control whose look would pass the looks' limits is drawn bare (core/style_link.h). A look needs no
// budget: its objects are its control's children, drawn once a paint like any child, and bounded where
// they are made.
#pragma once

#include <algorithm>
#include <vector>

// How far references draw in one paint or frame. Of the defaults, the program's window reaches a depth
// of 2 (its about box's shadow around a title's shadow) and 3 draws in one paint, the designers 1 and 4,
// and a sheet of every template of the default 2D style in four states 1 and 24; the 3D widgets hold no
// references. Depth is 8 times and Draws over 10 times the most of them. At them, scenes whose every draw
// holds two or more further draws paint in a few hundredths of a second at most (bench/reference_scenes.cpp),
// where every level more multiplied their paint.
struct TDrawLimits {
  int Depth;
  int Draws;
};
inline constexpr TDrawLimits DrawLimits{16, 256};

// What a canvas keeps of the paints through it: the budget of the paint under way, or of the last one.
// A canvas may draw for another's paint (an effect's image, drawn for the paint of its object's canvas):
// the draws made through it then count in that paint's budget.
class TDrawBudget {
 public:
  TDrawBudget() = default;
  TDrawBudget(const TDrawBudget&) = delete;
  TDrawBudget& operator=(const TDrawBudget&) = delete;

  // Those of the paints that start through this canvas; tests lift them to compare pictures.
  TDrawLimits Limits() const { return FLimits; }
  void SetLimits(TDrawLimits Value) { FLimits = Value; }
  // What the paint this canvas draws for reached so far, or its last one: the most draws inside one
  // another, the draws made and those refused.
  int Deepest() const { return Of().FDeepest; }
  int Draws() const { return Of().FDraws; }
  int Refused() const { return Of().FRefused; }
  // Whether a reference to Target would draw now.
  bool Allows(const void* Target) const {
    const TDrawBudget& B = Of();
    return B.FPaints == 0 ||
           (static_cast<int>(B.FDrawing.size()) < B.FLimits.Depth && B.FDraws < B.FLimits.Draws &&
            std::find(B.FDrawing.begin(), B.FDrawing.end(), Target) == B.FDrawing.end());
  }

 private:
  friend class TDrawPaint;
  friend class TReferenceDraw;
  const TDrawBudget& Of() const { return FFor ? *FFor : *this; }
  TDrawBudget& Of() { return FFor ? *FFor : *this; }

  TDrawLimits FLimits = DrawLimits;
  int FPaints = 0;
  TDrawBudget* FFor = nullptr;
  // What the draws under way draw, outermost first.
  std::vector<const void*> FDrawing;
  int FDeepest = 0;
  int FDraws = 0;
  int FRefused = 0;
};

// A paint or frame through a canvas, for its lifetime: the outermost one starts the canvas's budget anew,
// one inside it shares it. Given For, the canvas draws for For's paint meanwhile.
class TDrawPaint {
 public:
  explicit TDrawPaint(TDrawBudget& Canvas) : FCanvas(Canvas), FWasFor(Canvas.FFor), FBudget(Open(Canvas.Of())) {}
  TDrawPaint(TDrawBudget& Canvas, TDrawBudget& For)
      : FCanvas(Canvas), FWasFor(Canvas.FFor), FBudget(Lend(Canvas, For)) {}
  ~TDrawPaint() {
    --FBudget.FPaints;
    FCanvas.FFor = FWasFor;
  }
  TDrawPaint(const TDrawPaint&) = delete;
  TDrawPaint& operator=(const TDrawPaint&) = delete;

 private:
  static TDrawBudget& Lend(TDrawBudget& Canvas, TDrawBudget& For) {
    TDrawBudget& Paint = For.Of();
    Canvas.FFor = &Paint == &Canvas ? nullptr : &Paint;
    return Open(Paint);
  }
  static TDrawBudget& Open(TDrawBudget& B) {
    if (B.FPaints++ == 0) {
      B.FDrawing.clear();
      B.FDeepest = B.FDraws = B.FRefused = 0;
    }
    return B;
  }

  TDrawBudget& FCanvas;
  TDrawBudget* FWasFor;
  TDrawBudget& FBudget;
};

// One draw of Target by a reference drawn through the canvas Canvas, for its lifetime; it converts to
// false when refused, and then must draw nothing of Target. Outside every paint it is a paint of its own.
class TReferenceDraw {
 public:
  TReferenceDraw(TDrawBudget& Canvas, const void* Target) : FPaint(Canvas), FBudget(Canvas.Of()) {
    FAllowed = FBudget.Allows(Target);
    if (!FAllowed) {
      ++FBudget.FRefused;
      return;
    }
    FBudget.FDrawing.push_back(Target);
    ++FBudget.FDraws;
    FBudget.FDeepest = std::max(FBudget.FDeepest, static_cast<int>(FBudget.FDrawing.size()));
  }
  ~TReferenceDraw() {
    if (FAllowed) FBudget.FDrawing.pop_back();
  }
  TReferenceDraw(const TReferenceDraw&) = delete;
  TReferenceDraw& operator=(const TReferenceDraw&) = delete;
  explicit operator bool() const { return FAllowed; }

 private:
  TDrawPaint FPaint;
  TDrawBudget& FBudget;
  bool FAllowed = false;
};
