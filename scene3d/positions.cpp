/*
 * Implements three persistent geometry holders for the streaming system. TolPosition keeps a point
 * together with the value it had before its last change, and it reports changes through OnChange
 * or through per-axis handlers. TolBounds and TolBitmapRect keep rectangles. Each type streams its
 * whole value as one string property, Point or Rect, and only when that value differs from the
 * default given at construction.
 */
#include "scene3d/positions.h"

#include "host/streaming.h"

// ---------------------------------------------------------------------------------------------
// TolPosition

void TolPosition::Publish(TPublisher<TolPosition>& c) {
  // The axes are not stored one by one, because the Point property in DefineProperties streams
  // them together.
  c.Float("X", &TolPosition::X, &TolPosition::SetX).Stored(false);
  c.Float("Y", &TolPosition::Y, &TolPosition::SetY).Stored(false);
  c.Float("Z", &TolPosition::Z, &TolPosition::SetZ).Stored(false);
}

TolPosition::TolPosition(const TolPoint& APoint)
    : OldValue{APoint.X, APoint.Y, APoint.Z, 1}, DefaultValue(APoint), FY(APoint.Y), FX(APoint.X), FZ(APoint.Z) {}

void TolPosition::SetPointNoChange(const TolPoint& Value) {
  // The whole previous point is kept as OldValue before the three axes are overwritten, and no
  // handler is told.
  OldValue = GetVector();
  FX = Value.X;
  FY = Value.Y;
  FZ = Value.Z;
}

void TolPosition::SetPoint(const TolPoint& Value) {
  SetPointNoChange(Value);
  Tell(OnChange);
}

void TolPosition::SetVector(const TolVector& Value) { SetPoint(VectorToPoint3D(Value)); }

void TolPosition::SetX(float Value) {
  // Setting the same value does nothing and tells no handler.
  if (Value == FX) return;
  // Only this axis of OldValue is updated; the other two keep whatever values they held.
  OldValue.X = FX;
  FX = Value;
  // The per-axis handler wins when it is set; otherwise the general OnChange is told.
  Tell(OnChangeX ? OnChangeX : OnChange);
}

void TolPosition::SetY(float Value) {
  if (Value == FY) return;
  OldValue.Y = FY;
  FY = Value;
  Tell(OnChangeY ? OnChangeY : OnChange);
}

void TolPosition::SetZ(float Value) {
  if (Value == FZ) return;
  OldValue.Z = FZ;
  FZ = Value;
  Tell(OnChangeZ ? OnChangeZ : OnChange);
}

void TolPosition::Assign(TPersistent* Source) {
  if (auto* P = As<TolPosition>(Source)) {
    SetPoint(P->GetPoint());
    // After the copy, OldValue equals the new point, so the assignment does not show up as a
    // movement.
    OldValue = GetVector();
    return;
  }
  inherited::Assign(Source);
}

void TolPosition::DefineProperties(TFiler* Filer) {
  // Point is written only when some axis differs from the default given at construction.
  const bool HasData = FX != DefaultValue.X || FY != DefaultValue.Y || FZ != DefaultValue.Z;
  Filer->DefineProperty(
      "Point",
      [this](TReader& Reader) {
        TolPoint P;
        StringToPoint3D(Reader.ReadString(), P);
        SetPoint(P);
      },
      [this](TWriter& Writer) { Writer.WriteString(PointToString3D(GetPoint())); }, HasData);
}

// ---------------------------------------------------------------------------------------------
// TolBounds

void TolBounds::Publish(TPublisher<TolBounds>& c) {
  // The edges are not stored one by one, because the Rect property streams them together.
  c.Float("left", &TolBounds::Left, &TolBounds::SetLeft).Stored(false);
  c.Float("top", &TolBounds::Top, &TolBounds::SetTop).Stored(false);
  c.Float("znear", &TolBounds::ZNear, &TolBounds::SetZNear).Stored(false);
  c.Float("right", &TolBounds::Right, &TolBounds::SetRight).Stored(false);
  c.Float("bottom", &TolBounds::Bottom, &TolBounds::SetBottom).Stored(false);
  c.Float("zfar", &TolBounds::ZFar, &TolBounds::SetZFar).Stored(false);
  c.Bool("marginEmpty", &TolBounds::marginEmpty).Stored(false);
  c.Bool("empty", &TolBounds::empty).Stored(false);
}

TolBounds::TolBounds(const TolRect& ARect) : TEdges(ARect), DefaultValue(ARect) {}

void TolBounds::Assign(TPersistent* Source) {
  if (auto* B = As<TolBounds>(Source)) {
    SetRect(B->GetRect());
    return;
  }
  inherited::Assign(Source);
}

void TolBounds::DefineProperties(TFiler* Filer) {
  // Rect is written only when one of the four edges differs from the default; ZNear and ZFar are
  // not part of this check.
  const bool HasData = FLeft != DefaultValue.Left || FTop != DefaultValue.Top || FRight != DefaultValue.Right ||
                       FBottom != DefaultValue.Bottom;
  Filer->DefineProperty(
      "Rect",
      [this](TReader& Reader) {
        TolRect R;
        StringToRect3D(Reader.ReadString(), R);
        SetRect(R);
      },
      [this](TWriter& Writer) { Writer.WriteString(RectToString3D(GetRect())); }, HasData);
}

// ---------------------------------------------------------------------------------------------
// TolBitmapRect

void TolBitmapRect::Publish(TPublisher<TolBitmapRect>& c) {
  c.Float("left", &TolBitmapRect::Left, &TolBitmapRect::SetLeft);
  c.Float("top", &TolBitmapRect::Top, &TolBitmapRect::SetTop);
  c.Float("right", &TolBitmapRect::Right, &TolBitmapRect::SetRight);
  c.Float("bottom", &TolBitmapRect::Bottom, &TolBitmapRect::SetBottom);
}

void TolBitmapRect::Assign(TPersistent* Source) {
  if (auto* R = As<TolBitmapRect>(Source)) {
    // The four fields are copied directly, and listeners are told once by EdgesChanged instead of
    // once for each setter.
    FLeft = R->FLeft;
    FTop = R->FTop;
    FRight = R->FRight;
    FBottom = R->FBottom;
    EdgesChanged();
    return;
  }
  inherited::Assign(Source);
}
