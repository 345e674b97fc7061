// The painting side of TpxVisualObject: repaint requests, the update rectangle, painting children
// and effects, and painting into another canvas.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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

TpxVisualObject::TEffectImage& TpxVisualObject::EffectImageSlot(TpxEffect* Effect) {
  if (TEffectImage* E = FindEffectImage(Effect)) return *E;
  FEffectImages.push_back(TEffectImage{Effect, nullptr});
  return FEffectImages.back();
}

void TpxVisualObject::DrawEffectImage(TpxCanvas* Canvas, TpxBitmap* Image, const TpxRect& R) {
  const TpxRect Src{0, 0, static_cast<float>(Image->Width()), static_cast<float>(Image->Height())};
  Canvas->DrawBitmap(Image, Src, R, GetAbsoluteOpacity(), FRotateAngle == 0);
}

bool TpxVisualObject::MakeEffectImage(TpxCanvas* Canvas, TpxEffect* E, const TReferenceDraw* Within) {
  const TpxPoint S = GetAbsoluteScale();
  const TpxRect Local = E->GetRect(TpxRect{0, 0, FWidth, FHeight});
  TpxRect R = Local;
  RectScale(R, S.X, S.Y);
  const int32_t W = Trunc(RectWidth(R)), H = Trunc(RectHeight(R));
  if (S.X == 0 || S.Y == 0) return true;
  // An image larger than any surface is made of the part the canvas shows, grown by the effect's reach so
  // that the part comes out as in the whole; what it holds changes with the view, so it is made anew at
  // every paint. Nothing sensible to render when even that part cannot be had.
  const bool Whole = BitmapSizeAllowed(W, H);
  TRect Part{0, 0, W, H};
  if (!Whole) {
    Part = Canvas->VisiblePart(Local, W, H, E->Reach(S.X));
    if (Part.Width() <= 0 || Part.Height() <= 0 || !BitmapSizeAllowed(Part.Width(), Part.Height())) return true;
  }
  std::optional<TReferenceDraw> Own;
  if (!Within) Own.emplace(Canvas->DrawBudget(), this);
  const TReferenceDraw& Draw = Within ? *Within : *Own;
  if (!Draw) return false;
  TOwned<TpxBitmap>& Slot = EffectImageSlot(E).Image;
  if (!Slot) {
    Slot.reset(Create<TpxBitmap>(Part.Width(), Part.Height()));
  } else {
    if (Slot->Width() != Part.Width() || Slot->Height() != Part.Height()) Slot->SetSize(Part.Width(), Part.Height());
    Slot->Clear(0);
  }
  TpxBitmap* Image = Slot.get();
  TpxCanvas* ImageCanvas = Image->GetCanvas();
  bool StoodIn = false;
  {
    const TpxSavedCanvas ImageSaved(ImageCanvas);
    ImageCanvas->SetMatrix(IdentityMatrix);
    const TpxPoint Off = E->GetOffset();
    TpxRect D{Off.X, Off.Y, FWidth + Off.X, FHeight + Off.Y};
    RectScale(D, S.X, S.Y);
    RectOffset(D, static_cast<float>(-Part.Left), static_cast<float>(-Part.Top));
    const TDrawPaint ForThisPaint(ImageCanvas->DrawBudget(), Canvas->DrawBudget());
    // Text that stood in is drawn at its own size when the image is made anew at the next paint.
    const uint64_t StandIns = GpTextStandIns();
    PaintTo(ImageCanvas, D, nullptr);
    StoodIn = GpTextStandIns() != StandIns;
    // Looked up again: a handler of the paint may have changed the list.
    if (TEffectImage* Made = FindEffectImage(E)) Made->Draws = Draw.Inside();
  }
  E->ProcessEffect(ImageCanvas, Image, S.X);
  if (Whole) {
    RectScale(R, 1 / S.X, 1 / S.Y);
  } else {
    R = TpxCanvas::PartRect(Local, W, H, Part);
  }
  DrawEffectImage(Canvas, Image, R);
  return Whole && !StoodIn && !Draw.Cut();
}

void TpxVisualObject::PaintEffects() {
  if (!HasChildren() || !FScene || FDisableEffects || !HasEffect()) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const TpxSavedCanvas Saved(Canvas);
  // Effects that replace the painting render on every paint.
  const bool Keep = !FEffectImageStale && FEffectImagesSize.X == FWidth && FEffectImagesSize.Y == FHeight &&
                    !HasDisablePaintEffect();
  bool Again = false;
  for (TpxObject* Child : Children()) {
    auto* E = As<TpxEffect>(Child);
    if (!E || !E->Enabled()) continue;
    if (!Keep) {
      if (!MakeEffectImage(Canvas, E, nullptr)) Again = true;
      continue;
    }
    const TEffectImage* Kept = FindEffectImage(E);
    if (!Kept || !Kept->Image) continue;
    // A kept image is a draw of the object that counts the draws its making made, so that the paint's
    // budget is spent alike whether the images were made before; where this paint would not admit them
    // all, it is made anew.
    TReferenceDraw Draw(Canvas->DrawBudget(), this);
    if (!Draw) continue;
    if (Draw.Kept(Kept->Draws))
      DrawEffectImage(Canvas, Kept->Image.get(), E->GetRect(TpxRect{0, 0, FWidth, FHeight}));
    else if (!MakeEffectImage(Canvas, E, &Draw))
      Again = true;
  }
  if (!Keep || Again) {
    FEffectImageStale = Again;
    FEffectImagesSize = TpxPoint{FWidth, FHeight};
  }
}

void TpxVisualObject::PaintTo(TpxCanvas* Canvas, const TpxRect& R, TpxObject* NewParent, const TpxMatrix& Within) {
  if (!FScene || FWidth * FHeight == 0) return;
  // Drawn for a paint of its own unless Canvas draws for one already.
  const TDrawPaint ThisPaint(Canvas->DrawBudget());
  IpnScene* Scene = FScene;
  const bool WasUpdateDisabled = Scene->GetDisableUpdate();
  Scene->SetDisableUpdate(true);
  const bool WasAlignDisabled = FDisableAlign;
  FDisableAlign = true;
  SetInPaintTo(true);
  TpxCanvas* OldTempCanvas = FTempCanvas;
  SetTempCanvas(Canvas);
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
    SetInPaintTo(false);
    FDisableAlign = WasAlignDisabled;
    Canvas->RestoreCanvas(State);
    SetTempCanvas(OldTempCanvas);
    Scene->SetDisableUpdate(WasUpdateDisabled);
  };

  bool Moved = false;
  try {
    BorrowParent(NewParent);
    Moved = true;
    StorePoint(FPosition.get(), R.Left, R.Top);
    StorePoint(FScale.get(), RectWidth(R) / FWidth, RectHeight(R) / FHeight);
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
