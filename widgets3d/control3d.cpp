/*
 * Implements the base widget, the text widget and the loading of the default style tree. A
 * widget's look arrives lazily: BeforePaint calls ApplyStyle, and FStyle with StyleRules runs
 * LookupStyle (Resource first, then the default styles by class style name). The clone is attached
 * as a locked, unstored child sent to the back, and then ApplyStyleParts runs; text widgets use it
 * to push their caption and font into the "text" part. Mouse handling keeps two states: a drag
 * that reports the pointer's way in parent coordinates, and press tracking that follows whether
 * the captured pointer is over the flat rectangle.
 */
#include "widgets3d/control3d.h"

#include <cmath>

#include "host/resources.h"
#include "host/streams.h"
#include "scene3d/primitives3d.h"

// ---------------------------------------------------------------------------------------------
// The default styles

TolObject* DefaultStyle3D = nullptr;

void LoadDefaultStyle3D() {
  // Loaded at most once; a missing resource leaves DefaultStyle3D nil, so each later call tries
  // the resource again.
  if (DefaultStyle3D) return;
  const TResourceData Data = FindResource("defaultolstyles", "RCDATA");
  if (!Data) return;
  TReadOnlyMemoryStream S(Data.Data, static_cast<int64_t>(Data.Size));
  DefaultStyle3D = LoadObjectFromText3D(nullptr, S);
}

void FreeDefaultStyle3D() { FreeAndNil(DefaultStyle3D); }

// ---------------------------------------------------------------------------------------------
// TolControl

void TolControl::Publish(TPublisher<TolControl>& c) {
  PublishLayoutFields3D(c);
  c.Bool("Enabled", &TolControl::Enabled, &TolControl::SetEnabled).Default(true);
}

TolControl::TolControl(TComponent* AOwner) : TolVisualObject(AOwner) {
  SetZWrite(false);
  SetProjection(olProjectionScreen);
  TolControl::SetDepth(1);
  SetWidth(100);
  SetHeight(30);
}

bool TolControl::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  TolVector P;
  // Intersects the local plane z = 0 (normal +z); a parallel ray or a plane behind the ray gives
  // false.
  if (!RayCastPlaneIntersect3D(RayPos, RayDir, TolVector{0, 0, 0, 1}, TolVector{0, 0, 1, 0}, P)) return false;
  Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(P)), 1);
  // Strict bounds: a 100 x 30 widget hit at y = 15 misses, because 15 < 15 fails. Hit is already
  // written, even on a miss.
  return std::fabs(P.X) < Width() / 2 && std::fabs(P.Y) < Height() / 2;
}

void TolControl::SetDepth(float Value) {
  (void)Value;
  inherited::SetDepth(1);
}

void TolControl::SetEnabled(bool Value) {
  // An unchanged value stops here, which also ends the walk into this widget's subtree.
  if (FEnabled == Value) return;
  FEnabled = Value;
  // The widgets below, also those inside other objects.
  struct TWalk {
    static void Down(TolObject* O, bool Value) {
      for (TolObject* C : O->Children()) {
        // A widget child carries on the walk through its own SetEnabled; other objects are walked
        // through directly.
        if (auto* W = As<TolControl>(C))
          W->SetEnabled(Value);
        else
          Down(C, Value);
      }
    }
  };
  TWalk::Down(this, Value);
  Realign();
}

void TolControl::SetResource(const std::string& Value) {
  FResource = Value;
  // Renewed before the loading check, so a widget read from a stream still gets its lookup at its
  // first paint.
  FStyle.Renew();
  if (IsLoading()) return;
  BeforePaint();
  Realign();
}

// The process-wide list by Resource, then the default styles by the class.
TStyleClone<TolVisualObject> TolControl::LookupStyle() {
  auto Clone = [this](TolObject* Template) -> TStyleClone<TolVisualObject> {
    // A refused or missing template gives an empty clone, which falls back on the class template
    // (Resource "nosuchstyle" on a button gives "buttonstyle").
    if (!UsableStyleTemplate(Template, *this)) return {};
    return {CloneObject3D(Template, this)->AsVisualObject(), Template->AsVisualObject()};
  };
  if (!FResource.empty())
    if (TStyleClone<TolVisualObject> C = Clone(FindStyleResource3D(FResource)); C.Object) return C;
  LoadDefaultStyle3D();
  if (!DefaultStyle3D) return {};
  return Clone(DefaultStyle3D->FindObjectByResourceName(ClassStyleName()));
}

const TStyleRules<TolControl, TolVisualObject> TolControl::StyleRules{
    [](TolControl& C) { return C.LookupStyle(); },
    [](TolControl& C, TolVisualObject& Style) {
      // Set before AddObject, so no layout pass runs; once it is a child, contents alignment gives
      // it the widget's size.
      Style.SetAlign(olContents);  // not a child yet: no layout pass
      C.AddObject(&Style);
      // Not stored, so saving the widget leaves the clone out. SendToBack makes it the first
      // child, and the whole tree is locked.
      Style.SetStored(false);
      Style.SendToBack();
      Style.LockRecursive();
    },
    [](TolControl& C) { C.ApplyStyleParts(); },
};

void TolControl::ApplyStyle() {
  inherited::ApplyStyle();
  FStyle.Apply<TolSceneUpdateGuard>(*this, StyleRules);
}

void TolControl::BeforePaint() {
  inherited::BeforePaint();
  ApplyStyle();
}

void TolControl::TrackMouseOver(const TolVector& RayPos, const TolVector& RayDir) {
  // The scene's own hover handles the pointer unless this widget holds the capture.
  if (!Scene() || Scene()->Captured() != this) return;
  TolVector Hit;
  const bool Over = RayCastIntersect(RayPos, RayDir, Hit);
  if (Over == FIsMouseOver) return;
  FIsMouseOver = Over;
  StartTriggerAnimation(this, "IsMouseOver");
  Repaint();
}

void TolControl::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                           const TolVector& RayDir) {
  inherited::MouseDown(Button, Shift, X, Y, RayPos, RayDir);
  if (Button != mbLeft) return;
  if (FFollowsDrags) {
    // Parent coordinates, because the widget moves under the pointer while dragged and its local
    // coordinates would shift with it.
    FLastPoint = PointInParent(X, Y);
    FDragging = true;
    DragStarted();
  }
  if (!FTracksPress) return;
  FPress.Tracking = true;
  FPress.IsPressed = true;
  StartTriggerAnimation(this, "IsPressed");
}

void TolControl::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                           const TolVector& RayDir) {
  inherited::MouseMove(Shift, X, Y, Dx, Dy, RayPos, RayDir);
  if (FDragging) {
    const TolPoint P = PointInParent(X, Y);
    // A non-finite point keeps FLastPoint, so the next finite move is measured from the last
    // finite one: NaN, then Inf, then +10 widens a 200 window to 220.
    if (!std::isfinite(P.X) || !std::isfinite(P.Y)) return;
    const TolPoint Last = FLastPoint;
    FLastPoint = P;
    Dragged(P.X - Last.X, P.Y - Last.Y);
    return;
  }
  // Presses are followed only while the left button is held.
  if (!FPress.Tracking || !Shift.Contains(ssLeft)) return;
  TrackMouseOver(RayPos, RayDir);
  if (FPress.IsPressed == IsMouseOver()) return;
  FPress.IsPressed = IsMouseOver();
  StartTriggerAnimation(this, "IsPressed");
}

void TolControl::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                         const TolVector& RayDir) {
  FDragging = false;
  inherited::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
}

bool TolControl::PressUp(bool Trigger) {
  if (!FPress.Tracking) return false;
  FPress.Tracking = false;
  FPress.IsPressed = false;
  if (Trigger) StartTriggerAnimation(this, "IsPressed");
  return true;
}

TolPoint TolControl::PointInParent(float X, float Y) {
  // Local point to scene, then into the parent's local space; without a visual parent, the scene
  // point itself.
  const TolPoint A = LocalToAbsolute(MakePoint3D(X, Y, 0));
  TolVisualObject* P = Parent() ? Parent()->AsVisualObject() : nullptr;
  return P ? P->AbsoluteToLocal(A) : A;
}

// ---------------------------------------------------------------------------------------------
// TolTextControl

// Resource first: a stream read sets it before the parts it styles.
void TolTextControl::Publish(TPublisher<TolTextControl>& c) {
  c.String("Resource", &TolTextControl::Resource, &TolTextControl::SetResource);
  c.Object("Font", &TolTextControl::Font, &TolTextControl::SetFont);
  c.WString("Text", &TolTextControl::Text, &TolTextControl::SetText);
}

TolTextControl::TolTextControl(TComponent* AOwner) : TolControl(AOwner) {
  FFont.reset(Create<TolFont>());
  // Every font change is forwarded to the style's text part.
  FFont->OnChange.Bind(this, &TolTextControl::FontChanged);
}

void TolTextControl::SetText(const std::u16string& Value) {
  FText = Value;
  if (auto* T = As<TolText>(FindObjectByResourceName("text")))
    T->SetText(FText);
  else
    Repaint();
}

void TolTextControl::FontChanged(TObject* Sender) {
  (void)Sender;
  if (auto* T = As<TolText>(FindObjectByResourceName("text"))) T->SetFont(FFont.get());
}

void TolTextControl::ApplyStyleParts() {
  // Re-pushes the caption and font into the new clone's "text" part, so values set before the
  // style came reach it.
  SetText(FText);
  FontChanged(this);
}
