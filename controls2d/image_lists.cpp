/*
 * Implements the image list boxes, vertical and horizontal, along with their item, the drop target
 * and the plot grid. Each list box keeps one image size for all its items. When that size changes,
 * it resizes every item inside the aligning flag and then lays the list out once; before clearing,
 * it zeroes each item's Tag. An item looks for its nearest list box ancestor to decide whether its
 * file-name border shows, and fills its text with the last path segment of TagString. The drop
 * target accepts every drag and reports drops through OnDroped. The plot grid paints axis lines
 * through its centre and grid lines every Frequency units.
 */
#include "controls2d/image_lists.h"

#include <cmath>

#include "controls2d/control_helpers.h"
#include "engine2d/canvas.h"
#include "engine2d/shapes.h"
#include "host/controls.h"
#include "host/utf.h"

namespace {

// Runs Work with the list's aligning flag raised, then lays the list out.
template <class L, class F>
void ResizeItems(L* List, bool& Aligning, F&& Work) {
  {
    // Every item, also those that a layout still due has not numbered.
    TFlagGuard Guard(Aligning);
    for (TpxListBoxItem* It : List->Content()->template ChildrenOf<TpxListBoxItem>()) Work(It);
  }
  // Realign runs only after the guard's scope has ended and the flag is down again.
  List->Realign();
}

// Zeroes the Tag of each item that can be reached by index, skipping any index for which GetItem
// returns null.
template <class L>
void ZeroTags(L* List) {
  for (int I = 0; I < List->GetCount(); ++I)
    if (TpxListBoxItem* It = List->GetItem(I)) It->SetTag(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxImageListBoxItem

void TpxImageListBoxItem::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  bool Show = false;
  bool Found = false;
  // Only the nearest list box ancestor decides; if it is neither kind of image list box, the
  // item's parts are left as styled.
  for (TpxObject* A = Parent(); A && !Found; A = A->Parent()) {
    if (!As<TpxListBox>(A)) continue;
    Found = true;
    if (auto* L = As<TpxImageListBox>(A))
      Show = L->ShowFileName();
    else if (auto* H = As<TpxHorzImageListBox>(A))
      Show = H->ShowFileName();
    else
      return;
  }
  // An item outside any list box leaves its border and its text untouched.
  if (!Found) return;
  if (TpxVisualObject* Border = VisualPart(FindResource("textborder"))) Border->SetVisible(Show);
  if (auto* Text = As<TpxText>(FindResource("text"))) {
    // Example: a TagString of "pics/a.png" shows "a.png", and a name without a slash shows whole.
    const size_t Slash = TagString.rfind('/');
    Text->SetText(Utf8ToUtf16(Slash == std::string::npos ? TagString : TagString.substr(Slash + 1)));
  }
}

// ---------------------------------------------------------------------------------------------
// TpxImageListBox

void TpxImageListBox::Publish(TPublisher<TpxImageListBox>& c) {
  c.Bool("ShowFileName", &TpxImageListBox::ShowFileName, &TpxImageListBox::SetShowFileName).NoDefault();
  c.Float("ItemHeight", &TpxImageListBox::ItemHeight, &TpxImageListBox::SetItemHeight);
}

TpxImageListBox::TpxImageListBox(TComponent* AOwner) : TpxListBox(AOwner) {
  // The starting item height is the list's truncated width, for example 120.7 gives 120.
  FImageItemHeight = static_cast<float>(Trunc(Width()));
}

void TpxImageListBox::AfterConstruction() {
  inherited::AfterConstruction();
  // The style resource is chosen after construction, and the HUD subclass takes its own style.
  FResource = Is<TpxHudImageListBox>() ? "HudListBoxStyle" : "listboxstyle";
}

void TpxImageListBox::SetItemHeight(float Value) {
  if (FImageItemHeight == Value) return;
  FImageItemHeight = Value;
  ResizeItems(this, FAligning, [Value](TpxListBoxItem* It) { It->SetHeight(Value); });
}

void TpxImageListBox::Clear() {
  ZeroTags(this);
  inherited::Clear();
}

// ---------------------------------------------------------------------------------------------
// TpxHorzImageListBox

void TpxHorzImageListBox::Publish(TPublisher<TpxHorzImageListBox>& c) {
  c.Bool("ShowFileName", &TpxHorzImageListBox::ShowFileName, &TpxHorzImageListBox::SetShowFileName).NoDefault();
  c.Float("ItemWidth", &TpxHorzImageListBox::ItemWidth, &TpxHorzImageListBox::SetItemWidth);
}

TpxHorzImageListBox::TpxHorzImageListBox(TComponent* AOwner) : TpxHorzListBox(AOwner) {
  // The starting item width is the truncated height plus 10, for example a height of 50 gives 60.
  FImageItemWidth = static_cast<float>(Trunc(Height() + 10));
}

void TpxHorzImageListBox::AfterConstruction() {
  inherited::AfterConstruction();
  FResource = Is<TpxHudHorzImageListBox>() ? "HudListBoxStyle" : "ListBoxStyle";
}

void TpxHorzImageListBox::SetItemWidth(float Value) {
  if (FImageItemWidth == Value) return;
  FImageItemWidth = Value;
  ResizeItems(this, FAligning, [Value](TpxListBoxItem* It) { It->SetWidth(Value); });
}

void TpxHorzImageListBox::Clear() {
  ZeroTags(this);
  inherited::Clear();
}

// ---------------------------------------------------------------------------------------------
// TpxDropTarget

void TpxDropTarget::Publish(TPublisher<TpxDropTarget>& c) {
  c.String("Filter", &TpxDropTarget::Filter, &TpxDropTarget::SetFilter);
  c.Object("Font", &TpxDropTarget::Font, &TpxDropTarget::SetFont);
  c.WString("Text", &TpxDropTarget::GetText, &TpxDropTarget::SetText);
  c.Event("OnDroped", &TpxDropTarget::OnDroped);
}

TpxDropTarget::TpxDropTarget(TComponent* AOwner) : TpxTextControl(AOwner) {
  SetDragDisableHighlight(true);
  SetWidth(120);
  SetHeight(120);
}

void TpxDropTarget::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  // When the scene's component is a host window control, that control is switched to accept
  // dropped files.
  if (auto* W = FScene ? As<TWinControl>(FScene->GetComponent()) : nullptr) W->SetAcceptFiles(true);
}

void TpxDropTarget::DragOver(const TpxDragObject& Data, const TpxPoint& Point, bool& Accept) {
  inherited::DragOver(Data, Point, Accept);
  // Accept is forced to true after the inherited check, whatever the drag data is.
  Accept = true;
}

void TpxDropTarget::DragDrop(const TpxDragObject& Data, const TpxPoint& Point) {
  inherited::DragDrop(Data, Point);
  // OnDroped fires after the inherited drop handling, with the drag data and the drop point.
  OnDroped(this, Data, Point);
}

// ---------------------------------------------------------------------------------------------
// TpxPlotGrid

void TpxPlotGrid::Publish(TPublisher<TpxPlotGrid>& c) {
  c.Object("LineFill", &TpxPlotGrid::LineFill, &TpxPlotGrid::SetLineFill);
  c.Float("Marks", &TpxPlotGrid::Marks, &TpxPlotGrid::SetMarks);
  c.Float("Frequency", &TpxPlotGrid::Frequency, &TpxPlotGrid::SetFrequency);
}

TpxPlotGrid::TpxPlotGrid(TComponent* AOwner) : TpxVisualObject(AOwner) {
  FLineFill.reset(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFF505050)));
  // Any change to the line brush repaints the grid.
  FLineFill->OnChanged = [this](TObject*) { RepaintObject(this); };
}

void TpxPlotGrid::SetMarks(float Value) {
  if (FMarks == Value) return;
  FMarks = Value;
  RepaintObject(this);
}

void TpxPlotGrid::SetFrequency(float Value) {
  if (FFrequency == Value) return;
  // The floor of 0.001 keeps the line loop in Paint finite; for example, 0 is stored as 0.001.
  FFrequency = Value < 0.001f ? 0.001f : Value;
  RepaintObject(this);
}

void TpxPlotGrid::Paint() {
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const float W = Width(), H = Height();
  const float CX = static_cast<float>(Round(W / 2)), CY = static_cast<float>(Round(H / 2));
  const float O = GetAbsoluteOpacity();
  const TpxColor Full = FLineFill->GetSolidColor();
  // The faded colour keeps the low three bytes and takes 40% of the alpha, truncated, so an alpha
  // of 200 gives 80.
  const TpxColor Faded = (Full & 0x00FFFFFF) | (static_cast<TpxColor>(Trunc((Full >> 24) * 0.4)) << 24);
  Canvas->Stroke()->Assign(FLineFill.get());
  auto IsWhole = [](double V) { return V == std::trunc(V); };
  // Axis 0 draws the vertical lines (across X), axis 1 the horizontal ones.
  for (int Axis = 0; Axis < 2; ++Axis) {
    const float Half = Axis == 0 ? W / 2 : H / 2;
    const float C = Axis == 0 ? CX : CY;
    for (int K = 0;; ++K) {
      const float D = static_cast<float>(K) * FFrequency;
      // Lines stop once the offset reaches half the side, and the negated test also ends the loop
      // if Half is NaN.
      if (!(D < Half)) break;
      const float T = K == 0 ? 2.f : 1.f;
      Canvas->SetStrokeThickness(T);
      // The centre line and every Marks-th line at a whole offset use the full colour. With
      // Frequency 10 and Marks 5, K 5 is strong (50/10/5 = 1) and K 3 is faded (0.6).
      const bool Strong = K == 0 || (IsWhole(D) && IsWhole(D / FFrequency / FMarks));
      Canvas->Stroke()->SetSolidColor(Strong ? Full : Faded);
      // Each offset is drawn on both sides of the centre, shifted by half the thickness, and the
      // centre line itself is drawn only once.
      for (const float At : {C + D + T / 2, C - D + T / 2}) {
        if (Axis == 0)
          Canvas->DrawLine(TpxPoint{At, 0}, TpxPoint{At, H}, O);
        else
          Canvas->DrawLine(TpxPoint{0, At}, TpxPoint{W, At}, O);
        if (K == 0) break;
      }
    }
  }
}
