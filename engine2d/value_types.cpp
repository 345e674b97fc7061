/*
 * Value objects that 2D objects and brushes hold, and how each one is published and streamed.
 * TpxBounds and TpxPosition publish their parts as unstored values and stream the whole value as a
 * single string property, written only when it differs from DefaultValue. TpxTransform owns four
 * TpxPosition objects. A change to any of them, through its OnChange, rebuilds the matrix and
 * passes the change on through OnChanged. TpxVisual keeps a weak link to an object and calls
 * OnChange only when that link is set to a different object.
 */
#include "engine2d/value_types.h"

#include "engine2d/visual_object.h"
#include "host/streaming.h"

// ---------------------------------------------------------------------------------------------
// TpxBounds

void TpxBounds::Publish(TPublisher<TpxBounds>& c) {
  // The four edges and the two flags are published for editing but not stored; the stream carries
  // them all as the single "Rect" value from DefineProperties.
  c.Float("left", &TpxBounds::Left, &TpxBounds::SetLeft).Stored(false);
  c.Float("top", &TpxBounds::Top, &TpxBounds::SetTop).Stored(false);
  c.Float("right", &TpxBounds::Right, &TpxBounds::SetRight).Stored(false);
  c.Float("bottom", &TpxBounds::Bottom, &TpxBounds::SetBottom).Stored(false);
  c.Bool("marginEmpty", &TpxBounds::MarginEmpty).Stored(false);
  c.Bool("empty", &TpxBounds::Empty).Stored(false);
}

TpxBounds::TpxBounds(const TpxRect& ADefaultValue) : TEdges(ADefaultValue), DefaultValue(ADefaultValue) {}

// Shrinks R by each edge: R {0, 0, 100, 50} with edges 4, 2, 4, 2 gives {4, 2, 96, 48}.
TpxRect TpxBounds::MarginRect(const TpxRect& R) const {
  return TpxRect{R.Left + FLeft, R.Top + FTop, R.Right - FRight, R.Bottom - FBottom};
}

bool TpxBounds::Empty() const { return RectIsEmpty(GetRect()); }

// Copying goes through SetRect, so the owner hears about it through EdgesChanged like any other
// edit.
void TpxBounds::Assign(TPersistent* Source) {
  if (auto* B = As<TpxBounds>(Source)) {
    SetRect(B->GetRect());
    return;
  }
  inherited::Assign(Source);
}

void TpxBounds::DefineProperties(TFiler* Filer) {
  TpxRect R = GetRect();
  // The rect is written only when some edge differs from DefaultValue. With the default {0, 0, 0,
  // 0} and a left edge of 4, the stream gets one "Rect" string; with every edge at its default,
  // nothing is written.
  bool HasData = R.Left != DefaultValue.Left || R.Top != DefaultValue.Top || R.Right != DefaultValue.Right ||
                 R.Bottom != DefaultValue.Bottom;
  Filer->DefineProperty(
      "Rect", [this](TReader& Reader) { SetRect(StringToRect(Reader.ReadString())); },
      [this](TWriter& Writer) { Writer.WriteString(RectToString(GetRect())); }, HasData);
}

// ---------------------------------------------------------------------------------------------
// TpxPosition

void TpxPosition::Publish(TPublisher<TpxPosition>& c) {
  c.Float("X", &TpxPosition::X, &TpxPosition::SetX).Stored(false);
  c.Float("Y", &TpxPosition::Y, &TpxPosition::SetY).Stored(false);
}

TpxPosition::TpxPosition(const TpxPoint& ADefaultValue)
    : DefaultValue(ADefaultValue), FX(ADefaultValue.X), FY(ADefaultValue.Y) {}

// Sets both coordinates and reports once, even when neither coordinate changed, unlike SetX and
// SetY, which return early on an equal value.
void TpxPosition::SetPoint(const TpxPoint& Value) {
  FX = Value.X;
  FY = Value.Y;
  Changed();
}

void TpxPosition::SetX(float Value) {
  if (FX == Value) return;
  FX = Value;
  Changed();
}

void TpxPosition::SetY(float Value) {
  if (FY == Value) return;
  FY = Value;
  Changed();
}

void TpxPosition::Assign(TPersistent* Source) {
  if (auto* P = As<TpxPosition>(Source)) {
    SetPoint(P->GetPoint());
    return;
  }
  inherited::Assign(Source);
}

void TpxPosition::DefineProperties(TFiler* Filer) {
  // Written only when the point differs from DefaultValue, so a scale still at {1, 1} leaves
  // nothing in the stream.
  bool HasData = FX != DefaultValue.X || FY != DefaultValue.Y;
  Filer->DefineProperty(
      "Point", [this](TReader& Reader) { SetPoint(StringToPoint(Reader.ReadString())); },
      [this](TWriter& Writer) { Writer.WriteString(PointToString(GetPoint())); }, HasData);
}

// ---------------------------------------------------------------------------------------------
// TpxTransform

void TpxTransform::Publish(TPublisher<TpxTransform>& c) {
  c.Object("Position", &TpxTransform::Position, &TpxTransform::SetPosition);
  c.Object("Scale", &TpxTransform::Scale, &TpxTransform::SetScale);
  c.Object("RotateCenter", &TpxTransform::RotateCenter, &TpxTransform::SetRotateCenter);
  c.Float("RotateAngle", &TpxTransform::RotateAngle, &TpxTransform::SetRotateAngle);
}

// Each part's OnChange rebuilds the matrix, so any setter on Position, Scale, Skew or RotateCenter
// keeps Matrix current.
TpxTransform::TpxTransform() : FMatrix(IdentityMatrix) {
  auto Make = [this](TpxPoint P) {
    auto* Pos = Create<TpxPosition>(P);
    Pos->OnChange = [this](TObject*) { MatrixChanged(); };
    return Pos;
  };
  FPosition.reset(Make({0, 0}));
  FScale.reset(Make({1, 1}));
  FSkew.reset(Make({0, 0}));
  FRotateCenter.reset(Make({0.5f, 0.5f}));
}

void TpxTransform::SetRotateAngle(float Value) {
  // The matrix picks the angle up at its next rebuild.
  if (FRotateAngle != Value) FRotateAngle = Value;
}

// Built from the identity matrix each time, so no earlier value carries over. Translation goes in
// m20/m21, skew in m02/m12 and scale on the diagonal. A non-zero angle is multiplied in on the
// left, so the turn about the origin comes before scale and offset.
void TpxTransform::MatrixChanged() {
  FMatrix = IdentityMatrix;
  FMatrix.m20 = FPosition->X();
  FMatrix.m21 = FPosition->Y();
  FMatrix.m02 = FSkew->X();
  FMatrix.m12 = FSkew->Y();
  FMatrix.m00 = FScale->X();
  FMatrix.m11 = FScale->Y();
  if (FRotateAngle != 0) FMatrix = MatrixMultiply(RotationMatrix(DegToRad(FRotateAngle)), FMatrix);
  if (OnChanged) OnChanged(this);
}

void TpxTransform::Assign(TPersistent* Source) {
  if (auto* T = As<TpxTransform>(Source)) {
    // Writes the fields directly, through the friend access, so the parts' OnChange does not fire
    // four times; a single MatrixChanged afterwards rebuilds the matrix and notifies the owner.
    auto Copy = [](TOwned<TpxPosition>& D, const TOwned<TpxPosition>& S) {
      D->FX = S->FX;
      D->FY = S->FY;
    };
    Copy(FPosition, T->FPosition);
    Copy(FScale, T->FScale);
    Copy(FSkew, T->FSkew);
    Copy(FRotateCenter, T->FRotateCenter);
    MatrixChanged();
    return;
  }
  inherited::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TpxVisual

void TpxVisual::Publish(TPublisher<TpxVisual>& c) {
  c.Component("VisualObject", &TpxVisual::VisualObject, &TpxVisual::SetVisualObject);
}

// FVisualObject is weak, so the stored link reads nil once its object goes; OnChange fires only
// for a real change of target.
void TpxVisual::SetVisualObject(TpxVisualObject* Value) {
  if (Value == FVisualObject) return;
  FVisualObject = Value;
  if (OnChange) OnChange(this);
}

void TpxVisual::Assign(TPersistent* Source) {
  if (auto* V = As<TpxVisual>(Source)) {
    SetVisualObject(V->VisualObject());
    return;
  }
  inherited::Assign(Source);
}
