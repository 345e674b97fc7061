// The painting side of TpxVisualObject: repaint requests, the update rectangle, painting children
// and effects, and painting into another canvas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "core/draw_budget.h"
#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/designer.h"
#include "engine2d/effect.h"
#include "engine2d/visual_object.h"
#include "engine2d/visual_object_internal.h"
#include "platform/gdiplus/text.h"

using visual_object_detail::VisualParentOf;

// ---------------------------------------------------------------------------------------------
// Repaint requests and the update rectangle.

void RepaintObject(TpxVisualObject* O) {
  // What a paint lends the object it draws elsewhere is no change of it.
  if (!O->FInPaintTo) O->LookChanged();
  IpnScene* S = O->Scene();
  if (!S) return;
  for (TpxObject* A = O->Parent(); A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject()) V->InnerRepainted(O);
  const bool Design = S->GetDesignTime();
  if (!O->Visible() && !Design) return;
  if (Design && O->DesignHide()) return;
  if (S->GetDisableUpdate()) return;
  if (!Design && !O->IsParentedVisible()) return;
  S->AddUpdateRect(O->GetUpdateRect());
}

TpxRect TpxVisualObject::GetUpdateRect() {
  if (!FUpdateRectStale) return FUpdateRect;
  FUpdateRectStale = false;
  FUpdateRect = GetAbsoluteRect();
  if (!FScene || FScene->GetDisableUpdate() || IsLoading()) {
    // Clips, marks, effects and children are left out here: not a value to keep.
    FUpdateRectStale = true;
    return FUpdateRect;
  }
  for (TpxObject* A = Parent(); A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject(); V && V->FClipChildren)
      FUpdateRect = RectIntersect(FUpdateRect, V->GetUpdateRect());
  if (FScene->GetSelected() == this) {
    RectInflate(FUpdateRect, 4, 4);
    FUpdateRect.Top = FUpdateRect.Top - 13;
  }
  if (FScene->GetDesignPlaceObject() == this) {
    RectInflate(FUpdateRect, 1, 1);
    FUpdateRect.Top = FUpdateRect.Top - 20;
    if (RectWidth(FUpdateRect) < 160) FUpdateRect.Right = FUpdateRect.Left + 160;
  }
  if (HasEffect() && !FClipChildren) {
    const TpxRect E = GetEffectsRect();
    const TpxPoint Corners[4] = {LocalToAbsolute({E.Left, E.Top}), LocalToAbsolute({E.Right, E.Top}),
                                 LocalToAbsolute({E.Right, E.Bottom}), LocalToAbsolute({E.Left, E.Bottom})};
    FUpdateRect = RectUnion(FUpdateRect, PolygonBounds(Corners));
  }
  if (!FClipChildren)
    for (TpxVisualObject* C : VisualChildren()) FUpdateRect = RectUnion(FUpdateRect, C->GetUpdateRect());
  return FUpdateRect;
}

// The parent's area holds this one's; the descendants' follow this one's matrix. Descendants are
// marked even below an object already stale, since a stale object may have fresh children.
void TpxVisualObject::RecalcUpdateRect() {
  MarkUpdateRectStale();
  if (TpxVisualObject* P = VisualParentOf(this)) P->FUpdateRectStale = true;
}

void TpxVisualObject::MarkUpdateRectStale() {
  FUpdateRectStale = true;
  for (TpxVisualObject* C : VisualChildren()) C->MarkUpdateRectStale();
}

TpxRect TpxVisualObject::GetChildrenRect() {
  TpxRect R = GetUpdateRect();
  if (FClipChildren) return R;
  for (TpxVisualObject* C : VisualChildren())
    if (C->FVisible) R = RectUnion(R, C->GetChildrenRect());
  return R;
}

TpxRect TpxVisualObject::GetEffectsRect() {
  const TpxRect Local = GetLocalRect();
  TpxRect R = Local;
  for (TpxObject* C : Children())
    if (auto* E = As<TpxEffect>(C); E && E->Enabled()) R = RectUnion(R, E->GetRect(Local));
  return R;
}

// ---------------------------------------------------------------------------------------------
// Painting.

TpxCanvas* TpxVisualObject::GetCanvas() const {
  if (FTempCanvas) return FTempCanvas;
  return FScene ? FScene->GetCanvas() : nullptr;
}

void TpxVisualObject::ApplyStyle() {
  for (TpxVisualObject* C : VisualChildren()) C->ApplyStyle();
}

TpxVisualObject* TpxVisualObject::FindClipParentChild() const {
  for (TpxVisualObject* C : VisualChildren())
    if (C->FClipParent) return C;
  return nullptr;
}

void TpxVisualObject::SetInPaintTo(bool Value) {
  FInPaintTo = Value;
  for (TpxVisualObject* C : VisualChildren()) C->SetInPaintTo(Value);
}

void TpxVisualObject::SetTempCanvas(TpxCanvas* Canvas) {
  FTempCanvas = Canvas;
  for (TpxVisualObject* C : VisualChildren()) C->SetTempCanvas(Canvas);
}

void TpxVisualObject::PaintChildren() {
  if (!FScene || !HasChildren()) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const bool Design = FScene->GetDesignTime();
  for (TpxVisualObject* C : VisualChildren()) {
    // Hidden objects are drawn in the designer, hidden style parts are not.
    if (!C->FVisible && !(Design && !C->FLocked)) continue;
    if (Design && C->FDesignHide) continue;
    C->FScene = FScene;
    if (FClipChildren && !RectsOverlap(GetUpdateRect(), C->GetUpdateRect())) continue;
    if (std::fabs(C->FScale->X()) < 0.01f || std::fabs(C->FScale->Y()) < 0.01f) continue;

    bool Wanted = Design || C->FInPaintTo;
    if (!Wanted) {
      const TpxRect U = RectUnion(C->GetUpdateRect(), C->GetChildrenRect());
      for (int K = 0, N = FScene->GetUpdateRectsCount(); K < N && !Wanted; ++K)
        Wanted = RectsOverlap(U, FScene->GetUpdateRect(K));
    }
    if (Wanted) {
      std::optional<TpxSavedCanvas> Clipped;
      if (FClipChildren && C->FCanClipped) {
        Clipped.emplace(Canvas);
        Canvas->SetMatrix(GetAbsoluteMatrix());
        Canvas->IntersectClipRect(GetClipRect());
      }
      Canvas->SetMatrix(C->GetAbsoluteMatrix());
      C->BeforePaint();
      if (!C->HasAfterPaintEffect()) C->PaintEffects();
      Canvas->SetMatrix(C->GetAbsoluteMatrix());
      if (!C->HasDisablePaintEffect()) {
        if (TpxVisualObject* K = C->FindClipParentChild()) {
          {
            const TpxSavedCanvas Saved(Canvas);
            Canvas->SetMatrix(GetAbsoluteMatrix());
            Canvas->ExcludeClipRect(K->GetBoundsRect());
            Canvas->SetMatrix(C->GetAbsoluteMatrix());
            C->Paint();
          }
          C->PaintChildren();
        } else {
          C->Paint();
          C->PaintChildren();
        }
        if (C->OnPaint) {
          Canvas->SetMatrix(C->GetAbsoluteMatrix());
          C->OnPaint(C, Canvas, C->GetLocalRect());
        }
      }
      C->AfterPaint();
      // Marks over the object: a frame just inside its edges.
      auto Mark = [&](TpxColor Color, TpxStrokeDash Dash, float Thickness) {
        Canvas->SetMatrix(C->GetAbsoluteMatrix());
        Canvas->Stroke()->SetStyle(pnBrushSolid);
        Canvas->Stroke()->SetSolidColor(Color);
        Canvas->SetStrokeDash(Dash);
        Canvas->SetStrokeThickness(Thickness);
        TpxRect R{0, 0, C->FWidth, C->FHeight};
        RectInflate(R, -1, -1);
        Canvas->DrawRect(R, 1, 1, AllCorners, 1, pnCornerRound);
        Canvas->SetStrokeDash(pnDashSolid);
      };
      // Objects the form designer has selected besides the scene's own selection.
      if (TpxDesigner* D = Designer(); D && Owner() && C != FScene->GetSelected() && D->IsSelected(FScene->GetOwner(), C))
        Mark(0xB200CC5A, pnDashDash, 1);
      if (C->FIsDragOver && !C->FDragDisableHighlight) Mark(0xB2005ACC, pnDashSolid, 3);
    }
    if (C->HasAfterPaintEffect()) {
      Canvas->SetMatrix(C->GetAbsoluteMatrix());
      C->PaintEffects();
    }
  }
}

const TpxVisualObject::TEffectImage* TpxVisualObject::FindEffectImage(const TpxEffect* Effect) const {
  for (const TEffectImage& E : FEffectImages)
    if (E.Effect == Effect) return &E;
  return nullptr;
}

TpxVisualObject::TEffectImage* TpxVisualObject::FindEffectImage(const TpxEffect* Effect) {
  return const_cast<TEffectImage*>(std::as_const(*this).FindEffectImage(Effect));
}

TpxBitmap* TpxVisualObject::EffectImage(const TpxEffect* Effect) const {
  const TEffectImage* E = FindEffectImage(Effect);
  return E ? E->Image.get() : nullptr;
}

bool TpxVisualObject::EffectImageStale() const {
  return FEffectImageStale || std::any_of(FEffectImages.begin(), FEffectImages.end(),
                                          [](const TEffectImage& E) { return E.Image && !E.Serves(); });
}

TpxVisualObject::TEffectImage& TpxVisualObject::EffectImageSlot(TpxEffect* Effect) {
  if (TEffectImage* E = FindEffectImage(Effect)) return *E;
  TEffectImage& Slot = FEffectImages.emplace_back();
  Slot.Effect = Effect;
  return Slot;
}

void TpxVisualObject::DrawEffectImage(TpxCanvas* Canvas, TpxBitmap* Image, const TpxRect& R) {
  const TpxRect Src{0, 0, static_cast<float>(Image->Width()), static_cast<float>(Image->Height())};
  Canvas->DrawBitmap(Image, Src, R, GetAbsoluteOpacity(), FRotateAngle == 0);
}

struct TpxVisualObject::TEffectPlace {
  // The area the image covers in local units, and at the absolute scale S in pixels.
  TpxRect Local;
  TpxPoint S;
  int32_t W, H;
  // An image larger than any surface is made of the part the canvas shows (Part, of W x H), grown by the
  // effect's reach so that the part comes out as in the whole.
  bool Whole;
  TRect Part;
};

namespace {

// The effect image whose making is under way on this thread, innermost: the images drawn into it count
// as part of its draws.
struct TMaking {
  TpxVisualObject* Object;
  const TpxEffect* Effect;
  uint64_t Made;
  // Cleared when an image drawn into it is not lasting.
  bool Lasting = true;
  TMaking* Outer = nullptr;
};
thread_local TMaking* Making = nullptr;

// Makes This the innermost making for its lifetime.
struct TMakingNow {
  explicit TMakingNow(TMaking& This) { This.Outer = std::exchange(Making, &This); }
  ~TMakingNow() { Making = Making->Outer; }
  TMakingNow(const TMakingNow&) = delete;
  TMakingNow& operator=(const TMakingNow&) = delete;
};

}  // namespace

void TpxVisualObject::TEffectImage::CountIn(uint64_t Paint) {
  CountedIn = Paint;
  Host = Making ? Making->Object : nullptr;
  HostEffect = Making ? Making->Effect : nullptr;
  HostMade = Making ? Making->Made : 0;
}

void TpxVisualObject::TEffectImage::DrawnIn(uint64_t Paint) {
  if (CountedIn != Paint) CountIn(Paint);
  if (Making && !Serves()) Making->Lasting = false;
}

bool TpxVisualObject::EffectImageHolds(const TEffectImage& Kept, TpxPoint S, uint64_t Paint, bool Stale,
                                       bool Replaced) const {
  if (!Kept.Image || !Kept.Whole || Kept.Around || Stale || Kept.Scale.X != S.X || Kept.Scale.Y != S.Y ||
      Kept.Size.X != FWidth || Kept.Size.Y != FHeight)
    return false;
  // An effect that replaces the painting shows whatever its object draws now, however that changed: its
  // image is made once in every paint.
  return Kept.MadeIn == Paint || (Kept.Lasting && !Replaced);
}

bool TpxVisualObject::EffectImageCounted(TEffectImage& Kept, uint64_t Paint) {
  if (Kept.CountedIn == Paint) return true;
  // Each step goes out one making; a host that made its image anew since no longer holds these draws.
  const TEffectImage* Inner = &Kept;
  for (int Step = 0; Step < DrawLimits.Depth * 4; ++Step) {
    const TpxVisualObject* O = Inner->Host.Get();
    const TEffectImage* Host = O ? O->FindEffectImage(Inner->HostEffect) : nullptr;
    if (!Host || Host->Made != Inner->HostMade) return false;
    if (Host->CountedIn == Paint) {
      Kept.CountedIn = Paint;
      return true;
    }
    Inner = Host;
  }
  return false;
}

void TpxVisualObject::MakeEffectImage(TpxCanvas* Canvas, TpxEffect* E, const TEffectPlace& Place,
                                      const TReferenceDraw& Draw) {
  const uint64_t Paint = Canvas->DrawBudget().Paint();
  const TpxPoint Size{FWidth, FHeight};
  TEffectImage& Slot = EffectImageSlot(E);
  // Not to be drawn again unless the making ends.
  Slot.Whole = false;
  Slot.Made = ++FMakings;
  if (!Slot.Image) {
    Slot.Image.reset(Create<TpxBitmap>(Place.Part.Width(), Place.Part.Height()));
  } else {
    if (Slot.Image->Width() != Place.Part.Width() || Slot.Image->Height() != Place.Part.Height())
      Slot.Image->SetSize(Place.Part.Width(), Place.Part.Height());
    Slot.Image->Clear(0);
  }
  TpxBitmap* Image = Slot.Image.get();
  TpxCanvas* ImageCanvas = Image->GetCanvas();
  TMaking This{this, E, Slot.Made};
  bool StoodIn = false;
  {
    const TMakingNow Now(This);
    const TpxSavedCanvas ImageSaved(ImageCanvas);
    ImageCanvas->SetMatrix(IdentityMatrix);
    const TpxPoint Off = E->GetOffset();
    const TDrawPaint ForThisPaint(ImageCanvas->DrawBudget(), Canvas->DrawBudget());
    // Text that stood in is drawn at its own size when the image is made anew at the next paint.
    const uint64_t StandIns = GpTextStandIns();
    // At the very scale it has here, so that what is drawn into it holds the scales it has here as well.
    PaintAt(ImageCanvas, TpxPoint{Off.X * Place.S.X - static_cast<float>(Place.Part.Left),
                                  Off.Y * Place.S.Y - static_cast<float>(Place.Part.Top)},
            Place.S, nullptr, IdentityMatrix);
    StoodIn = GpTextStandIns() != StandIns;
  }
  // Looked up again: a handler of the paint may have changed the list, and then what holds this one is
  // made anew for that change.
  if (TEffectImage* Made = FindEffectImage(E); Made && Made->Made == This.Made) {
    Made->Draws = Draw.Made();
    Made->Cost = Draw.Inside();
    Made->Scale = Place.S;
    Made->Size = Size;
    Made->Whole = Place.Whole;
    Made->Around = Draw.RefusedAround();
    Made->Lasting = !StoodIn && !Draw.Cut() && This.Lasting;
    Made->MadeIn = Paint;
    Made->CountIn(Paint);
    Made->DrawnIn(Paint);
  } else if (Making) {
    Making->Lasting = false;
  }
  E->ProcessEffect(ImageCanvas, Image, Place.S.X);
  DrawEffectImage(Canvas, Image,
                  Place.Whole ? Place.Local : TpxCanvas::PartRect(Place.Local, Place.W, Place.H, Place.Part));
}

void TpxVisualObject::PaintEffects() {
  if (!HasChildren() || !FScene || FDisableEffects || !HasEffect()) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const TpxSavedCanvas Saved(Canvas);
  const TpxPoint S = GetAbsoluteScale();
  if (S.X == 0 || S.Y == 0) return;
  const bool Replaced = HasDisablePaintEffect();
  // Drawn for a paint of its own unless the canvas draws for one already.
  const TDrawPaint ThisPaint(Canvas->DrawBudget());
  const uint64_t Paint = Canvas->DrawBudget().Paint();
  // Unmarked for the images below, so that a change while they are drawn marks them again; an image left
  // as it was (refused, or of no part that shows), or a raise, leaves the mark as it was.
  struct TUnmarked {
    bool& Flag;
    const bool Was = Flag;
    bool Left = false;
    const int Raises = std::uncaught_exceptions();
    explicit TUnmarked(bool& F) : Flag(F) { Flag = false; }
    ~TUnmarked() {
      if (Left || std::uncaught_exceptions() > Raises) Flag = Flag || Was;
    }
    TUnmarked(const TUnmarked&) = delete;
    TUnmarked& operator=(const TUnmarked&) = delete;
  } Unmarked(FEffectImageStale);
  for (TpxObject* Child : Children()) {
    auto* E = As<TpxEffect>(Child);
    if (!E || !E->Enabled()) continue;
    TEffectPlace Place{E->GetRect(TpxRect{0, 0, FWidth, FHeight}), S, 0, 0, true, {}};
    TpxRect R = Place.Local;
    RectScale(R, S.X, S.Y);
    Place.W = Trunc(RectWidth(R));
    Place.H = Trunc(RectHeight(R));
    Place.Whole = BitmapSizeAllowed(Place.W, Place.H);
    Place.Part = TRect{0, 0, Place.W, Place.H};
    if (!Place.Whole) {
      Place.Part = Canvas->VisiblePart(Place.Local, Place.W, Place.H, E->Reach(S.X));
      // Nothing sensible to render when even that part cannot be had.
      if (Place.Part.Width() <= 0 || Place.Part.Height() <= 0 ||
          !BitmapSizeAllowed(Place.Part.Width(), Place.Part.Height())) {
        Unmarked.Left = true;
        continue;
      }
    }
    // An image costs once in a paint, with its pixels, and a kept one what its making cost as well, so that
    // a paint draws alike whether the images were made before: where this paint would not admit that, it is
    // made anew. Drawn again in the same paint, it costs nothing.
    TEffectImage* Kept = FindEffectImage(E);
    const bool Holds = Kept && EffectImageHolds(*Kept, S, Paint, Unmarked.Was || FEffectImageStale, Replaced);
    const bool Counted = Holds && EffectImageCounted(*Kept, Paint);
    TReferenceDraw Draw(Canvas->DrawBudget(), this, TDrawn::Shared,
                        Counted ? 0 : PictureCost(long{Place.Part.Width()} * Place.Part.Height()));
    if (!Draw) {
      Unmarked.Left = true;
      continue;
    }
    if (Counted || (Holds && Draw.Kept(Kept->Draws, Kept->Cost))) {
      Kept->DrawnIn(Paint);
      DrawEffectImage(Canvas, Kept->Image.get(), Place.Local);
    } else {
      MakeEffectImage(Canvas, E, Place, Draw);
    }
  }
}

void TpxVisualObject::PaintTo(TpxCanvas* Canvas, const TpxRect& R, TpxObject* NewParent, const TpxMatrix& Within) {
  if (!FScene || FWidth * FHeight == 0) return;
  PaintAt(Canvas, TpxPoint{R.Left, R.Top}, TpxPoint{RectWidth(R) / FWidth, RectHeight(R) / FHeight}, NewParent,
          Within);
}

struct TpxVisualObject::TPaintState {
  TpxVisualObject* Object;
  bool InPaintTo;
  TpxCanvas* Canvas;
};

void TpxVisualObject::LendPaintState(TpxCanvas* Canvas, std::vector<TPaintState>& Found) {
  Found.push_back(TPaintState{this, FInPaintTo, FTempCanvas});
  FInPaintTo = true;
  FTempCanvas = Canvas;
  for (TpxVisualObject* C : VisualChildren()) C->LendPaintState(Canvas, Found);
}

void TpxVisualObject::PaintAt(TpxCanvas* Canvas, TpxPoint Position, TpxPoint Scale, TpxObject* NewParent,
                              const TpxMatrix& Within) {
  if (!FScene || FWidth * FHeight == 0) return;
  // Drawn for a paint of its own unless Canvas draws for one already.
  const TDrawPaint ThisPaint(Canvas->DrawBudget());
  IpnScene* Scene = FScene;
  const bool WasUpdateDisabled = Scene->GetDisableUpdate();
  Scene->SetDisableUpdate(true);
  const bool WasAlignDisabled = FDisableAlign;
  FDisableAlign = true;
  // Each object gets back what it had: a paint inside another (an effect's image holding a visual brush
  // of what holds the effect) finds part of the subtree painting for the outer one.
  std::vector<TPaintState> Found;
  LendPaintState(Canvas, Found);
  const int32_t State = Canvas->SaveCanvas();

  const TpxPoint OldPosition = FPosition->GetPoint();
  const TpxPoint OldScale = FScale->GetPoint();
  TpxObject* OldParent = Parent();
  const float OldAngle = FRotateAngle;
  auto PutBack = [&] {
    FRotateAngle = OldAngle;
    StorePoint(FPosition.get(), OldPosition.X, OldPosition.Y);
    StorePoint(FScale.get(), OldScale.X, OldScale.Y);
    ReturnParent(OldParent);
    // Freed by a handler of the paint, the node left the borrowed place, which never held it.
    if (Freeing()) LeaveHost();
    MatrixChanged();
    // Everything computed for the borrowed place is wrong for the real one.
    MarkUpdateRectStale();
    if (TpxVisualObject* P = VisualParentOf(this)) P->FUpdateRectStale = true;
    UpdateAbsoluteMatrices();
    RecalcOpacity();
    RecalcAbsoluteEnabled();
  };
  auto Finish = [&] {
    for (const TPaintState& F : Found) {
      F.Object->FInPaintTo = F.InPaintTo;
      F.Object->FTempCanvas = F.Canvas;
    }
    FDisableAlign = WasAlignDisabled;
    Canvas->RestoreCanvas(State);
    Scene->SetDisableUpdate(WasUpdateDisabled);
  };

  bool Moved = false;
  try {
    BorrowParent(NewParent);
    Moved = true;
    StorePoint(FPosition.get(), Position.X, Position.Y);
    StorePoint(FScale.get(), Scale.X, Scale.Y);
    FRotateAngle = 0;
    MatrixChanged();
    // The children's matrices, stale now, follow this one.
    FLocalMatrix = MatrixMultiply(FLocalMatrix, Within);
    Canvas->SetMatrix(GetAbsoluteMatrix());
    BeforePaint();
    Paint();
    AfterPaint();
    PaintChildren();
    Moved = false;
    PutBack();
  } catch (...) {
    if (Moved) {
      try {
        PutBack();
      } catch (...) {
        // The first failure is the one to report; this one would only hide it.
      }
    }
    Finish();
    throw;
  }
  Finish();
}
