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
//   inside that draw, at any depth, have an allowance of DrawLimits.Inside of their own, and past it are
//   taken from the paint's pool of DrawLimits.Pool, which the walk's references draw from in the walk's
//   order until it is empty. A frame's borrowed root is part of the walk: a frame keeps the first two
//   rules, and the references in what it shows are the walk's own.
// Allowance and pool bound what the draws cost, not how many there are: a draw counts one, and a picture
// made of what it draws (an effect's image, whose making works on every pixel) one more for every
// PixelsADraw pixels it holds.
// Instancing, whose draws are the product of its fan-outs over a few levels (a proxy of a city of 10
// streets of 30 houses of 12 windows makes 3,910 inside it), draws whole: a scene draws whole when the
// draws its walk's references make past their allowances number no more than Pool together, and then
// what a reference of the walk shows depends on it alone, not on what the walk drew before it. A scene
// that empties the pool is one whose draws multiply with every level: a paint of it makes at most
// Inside + 1 draws for each reference its walk draws and Pool more, and what shows past the allowances
// follows the walk's order. An effect's image counts once in a paint, however many draws show it (the
// walk, and the makings of the images that hold it): one kept from an earlier paint costs what its making
// cost, and is made anew where this paint would not admit that or its making found the pool empty, so that
// every paint of a scene draws the same. A 2D paint of a part of a scene (its update rectangles)
// walks only the references that reach it: of a scene that draws whole it draws there what a whole paint
// draws; of one that empties the pool, those it walks take what those it leaves out would have taken, so
// that a part painted alone may show more of it there than a whole paint.
// A reference refused draws nothing of what it refers to; the rest of the paint is drawn as ever, as a
// control whose look would pass the looks' limits is drawn bare (core/style_link.h). A look needs no
// budget: its objects are its control's children, drawn once a paint like any child, and bounded where
// they are made.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

// How far references draw in one paint or frame. Of the defaults, the program's window reaches a depth of
// 2 (its about box's shadow around a title's shadow) and a cost of 4 inside a reference of its walk, the
// designers 1 and 0, and a sheet of every template of the default 2D style in four states 1 and 0; the 3D
// widgets hold no references. Inside lets a tree of up to 256 proxies of a leaf show through a proxy, in a
// forest of any size, or a visual brush show a panel of 256 combo boxes, whatever else the paint draws.
// Pool lets a reference of the walk draw up to 4,352 inside it, a city of 10 streets of 30 houses of 12
// windows (3,910) with a tenth to spare, or several such draw as many together. Scenes whose every draw
// holds two or more further draws stop there, where every level more multiplied their paint: the slowest
// of bench/reference_scenes.cpp, proxies two a level over 14 levels with every level in the walk, draws
// 8,456 meshes a frame, 1.9 times the 4,360 of its references' allowances alone. Effects inside effects do
// not multiply: each image is made at most once a paint however many hold it (engine2d/visual_object.h).
struct TDrawLimits {
  int Depth;
  int Inside;
  int Pool;
};
inline constexpr TDrawLimits DrawLimits{16, 256, 4096};

// The pixels of a picture that cost as much as a draw: a blur and a bevel of 8,192 px take about 0.14 ms
// (bench/reference_scenes.cpp), so that an allowance and the pool spent on pictures alone make a paint of
// about 0.6 s, while a tower of 14 such images nested in one another, each with a twin, draws whole at 800
// px.
inline constexpr long PixelsADraw = 8192;
// What a draw that makes a picture of Pixels counts.
constexpr int PictureCost(long Pixels) {
  return 1 + static_cast<int>(std::min<long>(std::max<long>(Pixels, 0) / PixelsADraw, 1 << 24));
}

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
  // another, the draws made, what those inside the walk's draws cost, the most that cost inside one draw of
  // the walk, what was taken from the pool, and the draws refused, each a reference that drew nothing of
  // what it refers to.
  int Deepest() const { return Of().FDeepest; }
  int Draws() const { return Of().FDraws; }
  int Counted() const { return Of().FCounted; }
  int MostInside() const { return Of().FMostInside; }
  int Pooled() const { return Of().FPooled; }
  int Refused() const { return Of().FRefused; }
  // The paint this canvas draws for, or its last one: a number that no other paint or frame of the process
  // takes, so that a picture kept for later paints can tell the paint it was made in.
  uint64_t Paint() const { return Of().FPaint; }
  // Whether a reference to Target would draw now; when it would not, the reference draws nothing and
  // counts as refused. A reference that draws takes a TReferenceDraw instead.
  bool Admits(const void* Target, TDrawn How) { return Of().Admit(Target, How, 1); }

 private:
  friend class TDrawPaint;
  friend class TReferenceDraw;
  const TDrawBudget& Of() const { return FFor ? *FFor : *this; }
  TDrawBudget& Of() { return FFor ? *FFor : *this; }
  // What the draws that the walk's draw under way still makes inside it may cost: what is left of its own
  // allowance and of the pool.
  long Left() const {
    return static_cast<long>(std::max(0, FLimits.Inside - FInside)) + std::max(0, FLimits.Pool - FPooled);
  }
  // Admits, for this budget itself, a draw that costs Cost.
  bool Admit(const void* Target, TDrawn How, int Cost) {
    if (FPaints == 0) return true;
    const bool Placed = static_cast<int>(FDrawing.size()) < FLimits.Depth &&
                        std::find(FDrawing.begin(), FDrawing.end(), Target) == FDrawing.end();
    const bool Allowed = How == TDrawn::Borrowed || FShared == 0 || Left() >= Cost;
    if (Placed && Allowed) return true;
    ++FRefused;
    if (Placed) {
      ++FCut;
    } else {
      // What was drawn around the draws under way refused it: the object, or the depth.
      const auto At = std::find(FDrawing.begin(), FDrawing.end(), Target);
      FAround = std::min(FAround, At == FDrawing.end() ? -1 : static_cast<int>(At - FDrawing.begin()));
    }
    return false;
  }
  // Counts the cost N of draws made inside the walk's draw under way.
  void Spend(int N) {
    FPooled += std::max(0, FInside + N - std::max(FInside, FLimits.Inside));
    FInside += N;
    FCounted += N;
    FMostInside = std::max(FMostInside, FInside);
  }

  TDrawLimits FLimits = DrawLimits;
  int FPaints = 0;
  TDrawBudget* FFor = nullptr;
  // What the draws under way draw, outermost first; of them, those of shared objects. With none, the walk
  // draws, and FInside counts the draws made inside its last shared draw.
  std::vector<const void*> FDrawing;
  int FShared = 0;
  int FInside = 0;
  // What was taken from the pool, and the draws refused for want of allowance alone.
  int FPooled = 0;
  int FCut = 0;
  // Of the draws refused by their place since the innermost draw under way began, the lowest place in
  // FDrawing of the object refused, -1 for the depth.
  int FAround = INT_MAX;
  uint64_t FPaint = 0;
  int FDeepest = 0;
  int FDraws = 0;
  int FCounted = 0;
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
      static std::atomic<uint64_t> Paints{0};
      B.FPaint = ++Paints;
      B.FAround = INT_MAX;
      B.FDrawing.clear();
      B.FShared = B.FInside = B.FPooled = B.FCut = 0;
      B.FDeepest = B.FDraws = B.FCounted = B.FMostInside = B.FRefused = 0;
    }
    return B;
  }

  TDrawBudget& FCanvas;
  TDrawBudget* FWasFor;
  TDrawBudget& FBudget;
};

// One draw of Target by a reference drawn through the canvas Canvas, for its lifetime; it converts to
// false when refused, and then must draw nothing of Target. Outside every paint it is a paint of its own.
// Inside a draw of the walk it costs Cost: one, a picture's (PictureCost), or nothing for a picture this paint
// counted already.
class TReferenceDraw {
 public:
  TReferenceDraw(TDrawBudget& Canvas, const void* Target, TDrawn How = TDrawn::Shared, int Cost = 1)
      : FPaint(Canvas), FBudget(Canvas.Of()), FShared(How == TDrawn::Shared) {
    FAllowed = FBudget.Admit(Target, How, Cost);
    if (!FAllowed) return;
    FPlace = static_cast<int>(FBudget.FDrawing.size());
    FAroundAt = std::exchange(FBudget.FAround, INT_MAX);
    FBudget.FDrawing.push_back(Target);
    ++FBudget.FDraws;
    FBudget.FDeepest = std::max(FBudget.FDeepest, static_cast<int>(FBudget.FDrawing.size()));
    if (FShared) {
      if (FBudget.FShared++ == 0)
        FBudget.FInside = 0;
      else
        FBudget.Spend(Cost);
    }
    FInsideAt = FBudget.FInside;
    FDrawsAt = FBudget.FDraws;
    FCutAt = FBudget.FCut;
  }
  ~TReferenceDraw() {
    if (!FAllowed) return;
    FBudget.FAround = std::min(FBudget.FAround, FAroundAt);
    FBudget.FDrawing.pop_back();
    if (FShared) --FBudget.FShared;
  }
  TReferenceDraw(const TReferenceDraw&) = delete;
  TReferenceDraw& operator=(const TReferenceDraw&) = delete;
  explicit operator bool() const { return FAllowed; }

  // For a picture of what this shared draw drew, kept for later paints: the draws made inside it so far,
  // what they cost, and whether one was refused for want of allowance, so that another paint might draw
  // more of it.
  int Made() const { return FBudget.FDraws - FDrawsAt; }
  int Inside() const { return FBudget.FInside - FInsideAt; }
  bool Cut() const { return FBudget.FCut != FCutAt; }
  // Whether a draw inside it so far was refused for what was drawn around this one (an object a draw
  // outside it is drawing, or the depth): drawn elsewhere, it might draw more.
  bool RefusedAround() const { return FBudget.FAround < FPlace; }
  // Counts Draws made inside this shared draw, which such a picture stands for, at their Cost, when this
  // paint would admit them all now (depth and objects aside, as when they were made); false, counting
  // none, if not.
  bool Kept(int Draws, int Cost) {
    if (!FAllowed || !FShared || Cost > FBudget.Left()) return false;
    FBudget.FDraws += Draws;
    FBudget.Spend(Cost);
    return true;
  }

 private:
  TDrawPaint FPaint;
  TDrawBudget& FBudget;
  bool FShared;
  bool FAllowed = false;
  int FInsideAt = 0;
  int FDrawsAt = 0;
  int FCutAt = 0;
  int FPlace = 0;
  int FAroundAt = INT_MAX;
};
