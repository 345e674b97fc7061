/*
 * Holds the 2D value holders for property animations, the key frames and their lookup, a cubic
 * spline through a polygon's points, the path animation that moves its parent along that spline,
 * and the bitmap animation. Key animations find the enclosing pair of keys with FindKeyPair and
 * KeyFraction and let the first key write toward the second.
 */
#include "engine2d/animations.h"

#include <algorithm>
#include <cmath>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/path_data.h"
#include "engine2d/visual_object.h"
#include "engine2d/value_types.h"

// ---------------------------------------------------------------------------------------------
// Property animations

void TpxFloatAnimation::Publish(TPublisher<TpxFloatAnimation>& c) { PublishValues(c); }
void TpxColorAnimation::Publish(TPublisher<TpxColorAnimation>& c) { PublishValues(c); }
void TpxGradientAnimation::Publish(TPublisher<TpxGradientAnimation>& c) { PublishValues(c); }
void TpxRectAnimation::Publish(TPublisher<TpxRectAnimation>& c) { PublishValues(c); }

// Start and stop gradients are owned by the holder.
TGradientValues::TGradientValues() : TOwnedValues(Create<TpxGradient>(), Create<TpxGradient>()) {}
TGradientValues::~TGradientValues() = default;

static TpxGradient* TargetGradient(const TPropertyTarget& Target) {
  const TPropInfo* P = Target.Prop({pkObject});
  return P && P->GetObj ? As<TpxGradient>(P->GetObj(Target.Instance)) : nullptr;
}

void TGradientValues::ReadStart(const TPropertyTarget& Target) {
  if (TpxGradient* G = TargetGradient(Target)) FStart->Assign(G);
}

void TGradientValues::Write(const TPropertyTarget& Target, float T) {
  TpxGradient* G = TargetGradient(Target);
  if (!G) return;
  // Only the points that all three gradients share are animated: with 3, 2 and 4 points N is 2 and
  // the target's third point keeps its colour.
  const int N = std::min({G->Points()->Count(), FStart->Points()->Count(), FStop->Points()->Count()});
  for (int I = 0; I < N; ++I)
    G->Points()->GetPoint(I)->SetIntColor(
        InterpolateColor(FStart->Points()->GetPoint(I)->IntColor(), FStop->Points()->GetPoint(I)->IntColor(), T));
  // Listeners are told once, after every point is written.
  G->OnChanged(G);
}

TBoundsValues::TBoundsValues()
    : TOwnedValues(Create<TpxBounds>(TpxRect{0, 0, 0, 0}), Create<TpxBounds>(TpxRect{0, 0, 0, 0})),
      FCurrent(Create<TpxBounds>(TpxRect{0, 0, 0, 0})) {}
TBoundsValues::~TBoundsValues() = default;

static TPersistent* TargetObject(const TPropertyTarget& Target) {
  const TPropInfo* P = Target.Prop({pkObject});
  return P && P->GetObj ? As<TPersistent>(P->GetObj(Target.Instance)) : nullptr;
}

void TBoundsValues::ReadStart(const TPropertyTarget& Target) {
  if (TPersistent* O = TargetObject(Target)) FStart->Assign(O);
}

// Each edge is mixed on its own: a left edge going from 0 to 100 at T 0.25 is 25. FCurrent is
// reused on every step and copied into the target.
void TBoundsValues::Write(const TPropertyTarget& Target, float T) {
  if (!Target.Instance) return;
  auto Mix = [T](float A, float B) { return A + (B - A) * T; };
  FCurrent->SetLeft(Mix(FStart->Left(), FStop->Left()));
  FCurrent->SetTop(Mix(FStart->Top(), FStop->Top()));
  FCurrent->SetRight(Mix(FStart->Right(), FStop->Right()));
  FCurrent->SetBottom(Mix(FStart->Bottom(), FStop->Bottom()));
  if (TPersistent* O = TargetObject(Target)) O->Assign(FCurrent.get());
}

// ---------------------------------------------------------------------------------------------
// Keys

void TpxKey::Publish(TPublisher<TpxKey>& c) { c.Float("Key", &TpxKey::Key, &TpxKey::SetKey); }

void TpxKey::SetKey(float Value) {
  // NaN becomes 0 and the rest is clamped, so 1.5 becomes 1 and -0.2 becomes 0.
  if (std::isnan(Value)) Value = 0;
  FKey = std::clamp(Value, 0.0f, 1.0f);
}

void TpxKey::Assign(TPersistent* Source) {
  // Another key copies only the key time; any other source goes to the inherited Assign.
  if (auto* K = As<TpxKey>(Source)) {
    FKey = K->FKey;
    return;
  }
  inherited::Assign(Source);
}

void TpxColorKey::Publish(TPublisher<TpxColorKey>& c) {
  c.String("Value", &TpxColorKey::Value, &TpxColorKey::SetValue);
}

void TpxColorKey::Assign(TPersistent* Source) {
  // The value is copied here, then the source still goes to the inherited Assign.
  if (auto* K = As<TpxColorKey>(Source)) FValue = K->FValue;
  inherited::Assign(Source);
}

void TpxFloatKey::Publish(TPublisher<TpxFloatKey>& c) {
  c.Float("Value", &TpxFloatKey::Value, &TpxFloatKey::SetValue);
}

void TpxFloatKey::Assign(TPersistent* Source) {
  if (auto* K = As<TpxFloatKey>(Source)) FValue = K->FValue;
  inherited::Assign(Source);
}

// Returns the first adjacent pair whose key times enclose Time, both ends inclusive: with keys 0,
// 0.5 and 1 and Time 0.5 it gives (0, 0.5). Fewer than two keys, or a time outside every pair,
// gives false with both keys nil.
bool FindKeyPair(const TpxKeys* Keys, float Time, TpxKey*& Key1, TpxKey*& Key2) {
  Key1 = Key2 = nullptr;
  if (!Keys || Keys->Count() < 2) return false;
  for (int I = 0; I + 1 < Keys->Count(); ++I) {
    TpxKey* A = Keys->Key(I);
    TpxKey* B = Keys->Key(I + 1);
    if (Time >= A->Key() && Time <= B->Key()) {
      Key1 = A;
      Key2 = B;
      return true;
    }
  }
  return false;
}

bool KeyFraction(const TpxKeys* Keys, float Time, TpxKey*& Key1, TpxKey*& Key2, float& T) {
  if (!FindKeyPair(Keys, Time, Key1, Key2)) return false;
  const float Span = Key2->Key() - Key1->Key();
  // Two keys at the same time give false, so no division by zero follows; keys 0.2 and 0.6 with
  // Time 0.3 give T = 0.1 / 0.4 = 0.25.
  if (Span == 0) return false;
  T = (Time - Key1->Key()) / Span;
  return true;
}

void TpxColorKey::ReadCurrent(const TPropertyTarget& Target) {
  // A string property is read first; failing that, an integer property is turned into colour text.
  if (const TPropInfo* P = Target.Prop({pkString}); P && P->GetStr)
    SetValue(P->GetStr(Target.Instance));
  else if (const TPropInfo* I = Target.Prop({pkInteger}); I && I->GetOrd)
    SetValue(ColorToString(static_cast<TpxColor>(I->GetOrd(Target.Instance))));
}

void TpxColorKey::WriteToward(const TPropertyTarget& Target, const TpxColorKey& Next, float T) const {
  TColorValues::WriteColor(Target, InterpolateColor(StringToColor(FValue), StringToColor(Next.FValue), T));
}

void TpxFloatKey::ReadCurrent(const TPropertyTarget& Target) { TFloatValues::ReadFloat(Target, FValue); }

void TpxFloatKey::WriteToward(const TPropertyTarget& Target, const TpxFloatKey& Next, float T) const {
  TFloatValues::WriteFloat(Target, FValue + (Next.FValue - FValue) * T);
}

void TpxColorKeyAnimation::Publish(TPublisher<TpxColorKeyAnimation>& c) { PublishKeys(c); }
void TpxFloatKeyAnimation::Publish(TPublisher<TpxFloatKeyAnimation>& c) { PublishKeys(c); }

// ---------------------------------------------------------------------------------------------
// Spline

std::vector<float> SolveSplineSystem(const std::vector<float>& R) {
  // Solves, by a Cholesky factorisation, the slope system with diagonal 2, 4, ..., 4, 2 and ones
  // beside it: L holds the diagonal, U the off-diagonal, Y the forward pass and S the backward
  // pass. R needs at least two entries, which CalcSplineCoefficients ensures. For R = [3, 3] the
  // result is S = [1, 1].
  const size_t N = R.size() - 1;
  std::vector<float> L(N + 1), U(N + 1), Y(N + 1), S(N + 1);
  L[0] = 1.41421354f;
  U[0] = 0.70710683f;
  for (size_t I = 1; I < N; ++I) {
    L[I] = std::sqrt(4 - U[I - 1] * U[I - 1]);
    U[I] = 1 / L[I];
  }
  L[N] = std::sqrt(2 - U[N - 1] * U[N - 1]);
  Y[0] = R[0] / L[0];
  for (size_t I = 1; I <= N; ++I) Y[I] = (R[I] - U[I - 1] * Y[I - 1]) / L[I];
  S[N] = Y[N] / L[N];
  for (size_t I = N; I-- > 0;) S[I] = (Y[I] - U[I] * S[I + 1]) / L[I];
  return S;
}

std::vector<TpxSpline::TSegment> CalcSplineCoefficients(const std::vector<float>& V) {
  std::vector<TpxSpline::TSegment> Result;
  if (V.size() < 2) return Result;
  const size_t N = V.size() - 1;
  std::vector<float> R(N + 1);
  // Right-hand sides of the slope equations: end rows use one difference, inner rows the
  // difference across the two neighbours.
  R[0] = 3 * (V[1] - V[0]);
  R[N] = 3 * (V[N] - V[N - 1]);
  for (size_t I = 1; I < N; ++I) R[I] = 3 * (V[I + 1] - V[I - 1]);
  const std::vector<float> S = SolveSplineSystem(R);
  Result.resize(N);
  for (size_t Seg = 0; Seg < N; ++Seg) {
    const float I = static_cast<float>(Seg);
    // For each segment, a t^3 + b t^2 + c t + d on t from 0 to 1 runs from V[Seg] to V[Seg+1] with
    // slopes S[Seg] and S[Seg+1]; V = [0, 1] gives a = b = 0 and c = 1, a straight line.
    const float a = -2 * (V[Seg + 1] - V[Seg]) + S[Seg] + S[Seg + 1];
    const float b = 3 * (V[Seg + 1] - V[Seg]) - 2 * S[Seg] - S[Seg + 1];
    const float c = S[Seg];
    const float d = V[Seg];
    TpxSpline::TSegment& T = Result[Seg];
    T.A = a;
    // The cubic is re-expanded in X = Seg + t, so EvaluateSplineCubic can use X directly without
    // subtracting the segment start.
    T.B = b - 3 * I * a;
    T.C = (3 * I * a - 2 * b) * I + c;
    T.D = ((b - I * a) * I - c) * I + d;
  }
  return Result;
}

float EvaluateSplineCubic(int Count, float X, const std::vector<TpxSpline::TSegment>& Table) {
  if (Table.empty() || Count < 2) return 0;
  int I;
  if (X <= 0)
    I = 0;
  else if (X > static_cast<float>(Count - 1))
    I = Count - 1;
  else
    I = static_cast<int>(X);
  // The segment is X truncated and then clamped to [0, Count-2]; with Count 4, X 2.5 and X 3 both
  // use segment 2, and X 5 extrapolates that same segment.
  if (I >= Count - 1) I = Count - 2;
  const TpxSpline::TSegment& S = Table[static_cast<size_t>(I)];
  return ((S.A * X + S.B) * X + S.C) * X + S.D;
}

// X and Y each get their own spline over the point index, so the curve runs through every polygon
// point in order.
TpxSpline::TpxSpline(const TpxPolygon& Polygon) : FCount(static_cast<int>(Polygon.size())) {
  std::vector<float> Xs, Ys;
  Xs.reserve(Polygon.size());
  Ys.reserve(Polygon.size());
  for (const TpxPoint& P : Polygon) {
    Xs.push_back(P.X);
    Ys.push_back(P.Y);
  }
  FX = CalcSplineCoefficients(Xs);
  FY = CalcSplineCoefficients(Ys);
}

void TpxSpline::Evaluate(float X, float& OutX, float& OutY) const {
  OutX = EvaluateSplineCubic(FCount, X, FX);
  OutY = EvaluateSplineCubic(FCount, X, FY);
}

// ---------------------------------------------------------------------------------------------
// TpxPathAnimation

void TpxPathAnimation::Publish(TPublisher<TpxPathAnimation>& c) {
  c.Object("Path", &TpxPathAnimation::Path, &TpxPathAnimation::SetPath);
  c.Bool("Rotate", &TpxPathAnimation::Rotate, &TpxPathAnimation::SetRotate).Default(false);
}

TpxPathAnimation::TpxPathAnimation(TComponent* AOwner) : TpxAnimation(AOwner), FPath(Create<TpxPathData>()) {}

// The path is copied into the owned FPath, never adopted.
void TpxPathAnimation::SetPath(TpxPathData* Value) { FPath->Assign(Value); }

void TpxPathAnimation::Start() {
  inherited::Start();
  FSpline.reset();
  FPolygon.clear();
  if (FScene && FScene->GetCanvas()) {
    TpxPoint Size{0, 0};
    // The spline is built only when the scene has a canvas; otherwise FSpline stays empty and
    // ProcessAnimation does nothing.
    FPath->FlattenToPolygon(FPolygon, Size, 0.25f);
    if (FPolygon.size() > 1)
      for (size_t I = 1; I < FPolygon.size(); ++I)
        if (FPolygon[I].X == 65535 && FPolygon[I].Y == 65535) FPolygon[I] = FPolygon[I - 1];
    FSpline = std::make_unique<TpxSpline>(FPolygon);
  }
  FObject = Parent() ? Parent()->AsVisualObject() : nullptr;
  if (FObject) {
    // The path's coordinates are offsets from the parent's position at Start.
    FStartX = FObject->Position()->X();
    FStartY = FObject->Position()->Y();
  }
}

void TpxPathAnimation::ProcessAnimation() {
  if (FPolygon.empty() || !FObject || !FSpline) return;
  const float OldX = FObject->Position()->X();
  const float OldY = FObject->Position()->Y();
  const float NT = NormalizedTime();
  float X, Y;
  // The normalised time is spread over the point indices: with 11 points, NT 0.3 evaluates at
  // index 3.
  FSpline->Evaluate(static_cast<float>(FPolygon.size() - 1) * NT, X, Y);
  FObject->Position()->SetX(FStartX + X);
  FObject->Position()->SetY(FStartY + Y);
  if (!FRotate || NT == 0 || NT == 1) return;
  const float NewX = FObject->Position()->X();
  const float NewY = FObject->Position()->Y();
  // Rotation is skipped at the two ends and whenever either coordinate did not change, including
  // purely horizontal or vertical steps.
  if (NewX == OldX || NewY == OldY) return;
  const TpxVector D{NewX - OldX, NewY - OldY, 0};
  const TpxVector Down{0, 1, 0};
  // Theta is the angle between the step and the downward axis; the sign of the cross product's Z
  // picks Theta or -Theta, and FInverse adds a half turn to both.
  const float Theta = RadToDeg(std::acos(VectorAngleCosine(D, Down)));
  const float S = VectorCrossProductZ(D, Down);
  if (!FInverse)
    FObject->SetRotateAngle(S < 0 ? Theta : -Theta);
  else
    FObject->SetRotateAngle(S < 0 ? Theta + 180 : 180 - Theta);
}

// ---------------------------------------------------------------------------------------------
// TpxBitmapAnimation

void TpxBitmapAnimation::Publish(TPublisher<TpxBitmapAnimation>& c) {
  c.Object("StartValue", &TpxBitmapAnimation::StartValue, &TpxBitmapAnimation::SetStartValue);
  c.Object("StopValue", &TpxBitmapAnimation::StopValue, &TpxBitmapAnimation::SetStopValue);
  c.String("PropertyName", &TpxBitmapAnimation::PropertyName, &TpxBitmapAnimation::SetPropertyName);
}

// One-by-one bitmaps, so the start, stop and work bitmaps are never nil.
TpxBitmapAnimation::TpxBitmapAnimation(TComponent* AOwner)
    : TpxAnimation(AOwner),
      FStartValue(Create<TpxBitmap>(1, 1)),
      FStopValue(Create<TpxBitmap>(1, 1)),
      FCurrent(Create<TpxBitmap>(1, 1)) {}

void TpxBitmapAnimation::SetStartValue(TpxBitmap* Value) { FStartValue->Assign(Value); }
void TpxBitmapAnimation::SetStopValue(TpxBitmap* Value) { FStopValue->Assign(Value); }

void TpxBitmapAnimation::ProcessAnimation() {
  if (!Parent() || FPropertyName.empty()) return;
  // The target is resolved again on every step, so a changed PropertyName takes effect at once.
  FTarget.Resolve(Parent(), FPropertyName);
  TPersistent* Target = TargetObject(FTarget);
  if (!Target) return;
  // Each step starts from a fresh copy of the start bitmap, draws the stop bitmap over it with
  // NormalizedTime passed to the draw, and assigns the result to the target.
  FCurrent->Assign(FStartValue.get());
  // Bitmaps of different sizes: the stop bitmap is stretched over the start bitmap.
  const TpxRect Src{0, 0, static_cast<float>(FStopValue->Width()), static_cast<float>(FStopValue->Height())};
  const TpxRect Dst{0, 0, static_cast<float>(FCurrent->Width()), static_cast<float>(FCurrent->Height())};
  FCurrent->GetCanvas()->DrawBitmap(FStopValue.get(), Src, Dst, NormalizedTime(), false);
  Target->Assign(FCurrent.get());
}
