// Drawing that draws other objects, alike in both trees. A reference draws, each time it is drawn,
// objects that are not its own children in the tree's walk:
// - a 3D proxy draws its source;
// - a 2D visual brush draws its object into the area it fills;
// - an effect draws its object into the image it makes;
// - a combo box draws its selected item into its face;
// - a frame, in either tree, draws the root of the scene it shows, which it borrows as its child, and first
//   makes a new instance of that scene's form when another frame shows the scene.
// What a reference draws may hold references again, to what holds them among others, so that drawing all
// of it could multiply a paint's work with every level. Each draw is made within the budget of the 2D
// paint or the 3D frame that asks for it, one budget shared by every reference of that paint
// (TDrawBudget):
// - a reference draws nothing of an object that a reference is drawing already: that would draw it again
//   without end;
// - at most DrawLimits.Depth draws stand inside one another;
// - a reference that the tree's walk draws, inside no other reference's draw, always draws; the draws made
//   inside that draw, at any depth, number at most DrawLimits.Inside. A frame's borrowed root is part of
//   the walk: a frame keeps the two rules above, and the references in what it shows are the walk's own.
// So what a reference of the walk shows depends on it alone, not on what stands beside it, what the walk
// drew before or what part a paint covers; an effect's image kept from an earlier paint counts as a draw of
// its object, so every paint draws the same. A scene draws whole when no reference of its walk draws more
// than DrawLimits.Inside inside it, and a paint makes at most Inside + 1 draws for each one its walk draws.
// A reference refused draws nothing of what it refers to; the rest of the paint is drawn as ever, as a
// control whose look would pass the looks' limits is drawn bare (core/style_link.h). A look needs no
// budget: its objects are its control's children, drawn once a paint like any child, and bounded where
// they are made.
#pragma once

#include <algorithm>
#include <vector>

// How far references draw in one paint or frame. Of the defaults, the program's window reaches a depth of
// 2 (its about box's shadow around a title's shadow) and 1 draw inside a reference of its walk, the
// designers 1 and 0, and a sheet of every template of the default 2D style in four states 1 and 0; the 3D
// widgets hold no references. Inside lets a tree of up to 256 proxies of a leaf show through a proxy, in a
// forest of any size, or a visual brush show a panel of 256 combo boxes. Scenes whose every draw holds two
// or more further draws stop there, in a few hundredths of a second for each reference of the walk that
// draws them (bench/reference_scenes.cpp), where every level more multiplied their paint.
struct TDrawLimits {
  int Depth;
  int Inside;
};
inline constexpr TDrawLimits DrawLimits{16, 256};

// What a reference draws: an object drawn elsewhere too (Shared), or the root a frame borrows, which it
// alone draws, as the walk draws a child (Borrowed).
enum class TDrawn { Shared, Borrowed };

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
  // another, the draws made, the most made inside one draw of the walk, and the draws refused, each a
  // reference that drew nothing of what it refers to.
  int Deepest() const { return Of().FDeepest; }
  int Draws() const { return Of().FDraws; }
  int MostInside() const { return Of().FMostInside; }
  int Refused() const { return Of().FRefused; }
  // Whether a reference to Target would draw now; when it would not, the reference draws nothing and
  // counts as refused. A reference that draws takes a TReferenceDraw instead.
  bool Admits(const void* Target, TDrawn How) { return Of().Admit(Target, How); }

 private:
  friend class TDrawPaint;
  friend class TReferenceDraw;
  const TDrawBudget& Of() const { return FFor ? *FFor : *this; }
  TDrawBudget& Of() { return FFor ? *FFor : *this; }
  // Admits, for this budget itself.
  bool Admit(const void* Target, TDrawn How) {
    const bool Yes = FPaints == 0 ||
                     (static_cast<int>(FDrawing.size()) < FLimits.Depth &&
                      (How == TDrawn::Borrowed || FShared == 0 || FInside < FLimits.Inside) &&
                      std::find(FDrawing.begin(), FDrawing.end(), Target) == FDrawing.end());
    if (!Yes) ++FRefused;
    return Yes;
  }

  TDrawLimits FLimits = DrawLimits;
  int FPaints = 0;
  TDrawBudget* FFor = nullptr;
  // What the draws under way draw, outermost first; of them, those of shared objects. With none, the walk
  // draws, and FInside counts the draws made inside its last shared draw.
  std::vector<const void*> FDrawing;
  int FShared = 0;
  int FInside = 0;
  int FDeepest = 0;
  int FDraws = 0;
  int FMostInside = 0;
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
      B.FShared = B.FInside = 0;
      B.FDeepest = B.FDraws = B.FMostInside = B.FRefused = 0;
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
  TReferenceDraw(TDrawBudget& Canvas, const void* Target, TDrawn How = TDrawn::Shared)
      : FPaint(Canvas), FBudget(Canvas.Of()), FShared(How == TDrawn::Shared) {
    FAllowed = FBudget.Admit(Target, How);
    if (!FAllowed) return;
    FBudget.FDrawing.push_back(Target);
    ++FBudget.FDraws;
    FBudget.FDeepest = std::max(FBudget.FDeepest, static_cast<int>(FBudget.FDrawing.size()));
    if (!FShared) return;
    if (FBudget.FShared++ == 0)
      FBudget.FInside = 0;
    else
      FBudget.FMostInside = std::max(FBudget.FMostInside, ++FBudget.FInside);
  }
  ~TReferenceDraw() {
    if (!FAllowed) return;
    FBudget.FDrawing.pop_back();
    if (FShared) --FBudget.FShared;
  }
  TReferenceDraw(const TReferenceDraw&) = delete;
  TReferenceDraw& operator=(const TReferenceDraw&) = delete;
  explicit operator bool() const { return FAllowed; }

 private:
  TDrawPaint FPaint;
  TDrawBudget& FBudget;
  bool FShared;
  bool FAllowed = false;
};
