/*
 * Implements the layout containers. The plain layout ignores the mouse and only draws a design
 * frame. The scaled layout gives its children a matrix that stretches its design size onto its
 * current size and rebuilds it whenever either size changes. The grid lays its children out cell
 * by cell, wrapping into rows or columns. The scroll box sends added children into a clipping
 * content layout; its Realign measures the children, decides which bars are needed, sizes the bars
 * and shifts the content by the bar values, while each bar's OnChange leads back into Realign
 * under the FAligning guard.
 */
#include "controls2d/layouts.h"

#include <algorithm>

#include "controls2d/control_helpers.h"
#include "engine2d/image_shapes.h"

// ---------------------------------------------------------------------------------------------
// TpxLayout

void TpxLayout::Publish(TPublisher<TpxLayout>& c) { c.Republish("HitTest").Default(false); }

// HitTest off lets the mouse reach what lies beneath; the published default of false matches, so
// the value is not stored.
TpxLayout::TpxLayout(TComponent* AOwner) : TpxVisualObject(AOwner) { SetHitTest(false); }

void TpxLayout::Paint() { DrawDesignFrame(this); }

// ---------------------------------------------------------------------------------------------
// TpxScaledLayout

void TpxScaledLayout::Publish(TPublisher<TpxScaledLayout>& c) {
  c.Float("OriginalWidth", &TpxScaledLayout::OriginalWidth, &TpxScaledLayout::SetOriginalWidth);
  c.Float("OriginalHeight", &TpxScaledLayout::OriginalHeight, &TpxScaledLayout::SetOriginalHeight);
}

TpxScaledLayout::TpxScaledLayout(TComponent* AOwner) : TpxVisualObject(AOwner) {
  // The design size starts as the current size, so children start at a scale of 1:1 as long as
  // that size is not zero.
  FOriginalWidth = Width();
  FOriginalHeight = Height();
}

void TpxScaledLayout::SetOriginalWidth(float Value) {
  if (FOriginalWidth == Value) return;
  // Values below 1 are raised to 1, so GetChildrenMatrix divides by at least 1 once a size has
  // been set here: 0.5 stores 1.
  FOriginalWidth = Value < 1 ? 1 : Value;
  // The children's matrix depends on this divisor, so their absolute matrices are rebuilt.
  RecalcAbsoluteMatrix();
}

void TpxScaledLayout::SetOriginalHeight(float Value) {
  if (FOriginalHeight == Value) return;
  FOriginalHeight = Value < 1 ? 1 : Value;
  RecalcAbsoluteMatrix();
}

// Scale only, with no translation: a width of 200 with an OriginalWidth of 100 gives m00 = 2, so
// children are drawn twice as wide.
TpxMatrix TpxScaledLayout::GetChildrenMatrix() {
  TpxMatrix M = IdentityMatrix;
  M.m00 = Width() / FOriginalWidth;
  M.m11 = Height() / FOriginalHeight;
  return M;
}

void TpxScaledLayout::SetWidth(float Value) {
  // A new width changes the scale in GetChildrenMatrix, so the matrices are rebuilt after the
  // inherited setter has stored it.
  inherited::SetWidth(Value);
  RecalcAbsoluteMatrix();
}

void TpxScaledLayout::SetHeight(float Value) {
  inherited::SetHeight(Value);
  RecalcAbsoluteMatrix();
}

void TpxScaledLayout::Paint() { DrawDesignFrame(this); }

// ---------------------------------------------------------------------------------------------
// TpxGrid

void TpxGrid::Publish(TPublisher<TpxGrid>& c) {
  c.Float("ItemWidth", &TpxGrid::ItemWidth, &TpxGrid::SetItemWidth);
  c.Float("ItemHeight", &TpxGrid::ItemHeight, &TpxGrid::SetItemHeight);
  c.Enum("Orientation", &TpxGrid::Orientation, &TpxGrid::SetOrientation).Default(pnHorizontal);
}

TpxGrid::TpxGrid(TComponent* AOwner) : TpxVisualObject(AOwner) {
  FItemWidth = 64;
  FItemHeight = 64;
}

void TpxGrid::SetItemWidth(float Value) {
  if (FItemWidth == Value) return;
  FItemWidth = Value;
  Realign();
}

void TpxGrid::SetItemHeight(float Value) {
  if (FItemHeight == Value) return;
  FItemHeight = Value;
  Realign();
}

void TpxGrid::SetOrientation(TpxOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  Realign();
}

void TpxGrid::Realign() {
  // A nested Realign that starts while children are being placed returns at once; the guard keeps
  // FAligning set until this call ends.
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  TpxBounds* M = Margins();
  TpxPoint P{M->Left(), M->Top()};
  for (TpxVisualObject* C : VisualChildren()) {
    TpxBounds* Pad = C->Padding();
    // The cell keeps its full ItemWidth by ItemHeight; the child's own Padding insets it inside
    // the cell on every side.
    C->SetBounds(P.X + Pad->Left(), P.Y + Pad->Top(), FItemWidth - Pad->Left() - Pad->Right(),
                 FItemHeight - Pad->Top() - Pad->Bottom());
    if (FOrientation == pnHorizontal) {
      P.X += FItemWidth;
      // Wraps when the next cell would pass the inner width. With zero margins, a width of 150 and
      // cells of 64: the cells go at x=0 and x=64, then 128+64 > 150, so the third child starts a
      // new row at y=64.
      if (P.X + FItemWidth > Width() - M->Left() - M->Right()) {
        P.X = M->Left();
        P.Y += FItemHeight;
      }
    } else {
      P.Y += FItemHeight;
      if (P.Y + FItemHeight > Height() - M->Top() - M->Bottom()) {
        P.Y = M->Top();
        P.X += FItemWidth;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TpxScrollLayout

TpxScrollLayout::TpxScrollLayout(TComponent* AOwner) : TpxContent(AOwner) { SetClipChildren(true); }

TpxRect TpxScrollLayout::GetClipRect() {
  // Only a scroll box parent gives a window to clip to; any other parent keeps the inherited
  // rectangle.
  auto* Box = As<TpxScrollBox>(Parent());
  if (!Box) return inherited::GetClipRect();
  TpxRect R{0, 0, Box->Width(), Box->Height()};
  // An enabled bar covers the box's edge, so its thickness comes off the visible window.
  if (TpxScrollBar* V = Box->VScrollBar(); V && V->Enabled()) R.Right -= V->Width();
  if (TpxScrollBar* H = Box->HScrollBar(); H && H->Enabled()) R.Bottom -= H->Height();
  // The content sits at minus the scroll values, so this turns the window into the content's own
  // coordinates: a content position of (0, -40) gives a clip rect that starts at y = 40.
  RectOffset(R, -Position()->X(), -Position()->Y());
  return R;
}

// ---------------------------------------------------------------------------------------------
// TpxScrollBox

void TpxScrollBox::Publish(TPublisher<TpxScrollBox>& c) {
  c.Bool("AutoHide", &TpxScrollBox::AutoHide, &TpxScrollBox::SetAutoHide).Default(true);
  c.Component("HScrollBar", &TpxScrollBox::HScrollBar);
  c.Component("VScrollBar", &TpxScrollBox::VScrollBar);
  c.Bool("DisableMouseWheel", &TpxScrollBox::DisableMouseWheel, &TpxScrollBox::SetDisableMouseWheel);
  c.String("ScrollResource", &TpxScrollBox::ScrollResource, &TpxScrollBox::SetScrollResource);
}

TpxScrollBox::TpxScrollBox(TComponent* AOwner) : TpxControl(AOwner) {
  SetDisableEffects(true);
  FAutoHide = true;
  FContent = Create<TpxScrollLayout>(this);
  // FContent is assigned before it is parented, so AddObject recognises it and keeps it on the box
  // rather than routing it into itself.
  FContent->SetParent(this);
  FContent->SetClipChildren(true);
  // The constructor makes the content anew, so it is neither saved nor editable in the designer.
  FContent->SetStored(false);
  FContent->SetLocked(true);
  auto MakeBar = [this](TWeak<TpxScrollBar>& Link, TpxOrientation O) {
    // Linked before it is parented, so that it joins the box itself rather than the scrolled content.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the box, which frees it
    TpxScrollBar* B = Link = Create<TpxScrollBar>(this);
    B->SetParent(this);
    // The layout under way places the content at the new value.
    B->OnChange = [this](TObject*) {
      // The bar changes that Realign makes itself do not start a second pass.
      if (!FAligning) Realign();
    };
    B->SetOrientation(O);
    B->SetLocked(true);
    B->SetStored(false);
    if (O == pnHorizontal)
      B->SetHeight(16);
    else
      B->SetWidth(16);
  };
  MakeBar(FHScrollBar, pnHorizontal);
  MakeBar(FVScrollBar, pnVertical);
  SetClipChildren(true);
}

// The links are cleared before the base destructor runs, so code reached during that teardown that
// tests them finds no bars or content.
TpxScrollBox::~TpxScrollBox() {
  FHScrollBar = nullptr;
  FVScrollBar = nullptr;
  FContent = nullptr;
}

void TpxScrollBox::SetAutoHide(bool Value) {
  if (FAutoHide == Value) return;
  FAutoHide = Value;
  // When AutoHide is turned off both bars are shown; when it is turned on, the following Realign
  // hides the ones not needed.
  if (!FAutoHide) {
    if (FHScrollBar) FHScrollBar->SetVisible(true);
    if (FVScrollBar) FVScrollBar->SetVisible(true);
  }
  Realign();
}

void TpxScrollBox::SetScrollResource(const std::string& Value) {
  if (FScrollResource == Value) return;
  FScrollResource = Value;
  if (FVScrollBar && FVScrollBar->Visible()) FVScrollBar->SetResource(Value);
  if (FHScrollBar && FHScrollBar->Visible()) FHScrollBar->SetResource(Value);
}

void TpxScrollBox::AddObject(TpxObject* Child) {
  if (FContent && Child != FHScrollBar && Child != FVScrollBar && Child != FContent) {
    FContent->AddObject(Child);
    // A new child can change the scrolled extent, so the bars are settled again.
    Realign();
    return;
  }
  inherited::AddObject(Child);
}

void TpxScrollBox::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  inherited::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || FDisableMouseWheel || !FVScrollBar || !FVScrollBar->Visible()) return;
  // Each wheel step moves against the delta: a WheelDelta of 120 lowers the value by 24.
  FVScrollBar->SetValue(FVScrollBar->Value() - static_cast<float>(WheelDelta) / 5);
  Handled = true;
}

void TpxScrollBox::Realign() {
  if (IsDestroying()) return;
  inherited::Realign();
  if (FAligning) return;
  TFlagGuard Guard(FAligning);
  // Nothing is laid out until the content and both bars exist, as during construction.
  if (!FHScrollBar || !FVScrollBar || !FContent) return;
  const float W = Width(), H = Height();
  // The children's extent, from the origin: the scrolled area is its union with the visible window.
  TpxRect E{0, 0, 0, 0};
  for (TpxVisualObject* O : FContent->VisualChildren()) {
    if (!O->Visible() || O == FHScrollBar || O == FVScrollBar) continue;
    TpxRect R = O->GetLocalRect();
    RectOffset(R, O->Position()->X(), O->Position()->Y());
    E = RectUnion(E, R);
  }
  // The scrolled area always covers the window: children spanning (0,0,300,100) in a 200 by 150
  // box give C = (0,0,300,150), so Cw = 300 and Ch = 150.
  const TpxRect C = RectUnion(TpxRect{0, 0, W, H}, E);
  const float Cw = C.Right - C.Left, Ch = C.Bottom - C.Top;

  TpxScrollBar* Hb = FHScrollBar;
  TpxScrollBar* Vb = FVScrollBar;
  // A bar that shows takes room beside the other one, so a content that fits one way may not fit beside
  // the other bar. Both are settled from the content alone before either is sized: the bars the box
  // showed before have no say.
  auto Wider = [&E](float Room) { return std::max(E.Right, Room) - std::min(E.Left, 0.0f) > Room; };
  auto Taller = [&E](float Room) { return std::max(E.Bottom, Room) - std::min(E.Top, 0.0f) > Room; };
  bool HOn = Wider(W), VOn = Taller(H);
  // Box 200 by 150, children 300 by 140: HOn is true and VOn false, then Taller(150 - 16 = 134) is
  // true because 140 > 134, so both bars show.
  if (HOn && !VOn) VOn = Taller(std::max(H - Hb->Height(), 0.0f));
  if (VOn && !HOn) HOn = Wider(std::max(W - Vb->Width(), 0.0f));

  Hb->SetEnabled(HOn);
  Hb->Position()->SetPoint(TpxPoint{0, H - Hb->Height()});
  // When the vertical bar is hidden under AutoHide the horizontal bar spans the full width;
  // otherwise it stops short of the vertical bar's column.
  Hb->SetWidth(!VOn && FAutoHide ? W : W - Vb->Width());
  // The page is the visible width, less the vertical bar when both bars are on.
  Hb->SetContentRange(C.Left, C.Right, VOn && HOn ? W - Vb->Width() : W);
  Hb->SetSmallChange(5);
  if (FAutoHide) Hb->SetVisible(HOn);
  Hb->BringToFront();

  Vb->SetEnabled(VOn);
  Vb->Position()->SetPoint(TpxPoint{W - Vb->Width(), 0});
  Vb->SetHeight(!HOn && FAutoHide ? H : H - Hb->Height());
  Vb->SetContentRange(Vb->Min(), Ch, HOn && VOn ? H - Hb->Height() : H);
  Vb->SetSmallChange(5);
  if (FAutoHide) Vb->SetVisible(VOn);
  Vb->BringToFront();

  // The content moves opposite to the bar values; a hidden bar leaves that axis at 0.
  FContent->Position()->SetPoint(
      TpxPoint{Hb->Visible() ? -Hb->Value() : 0, Vb->Visible() ? -Vb->Value() : 0});
  // The content takes the whole scrolled area, so children past the window stay inside it and are
  // clipped by GetClipRect.
  FContent->SetWidth(Cw);
  FContent->SetHeight(Ch);
}
