/*
 * Holds the screen-projected GUI layers: a layout block, an image, a text block, a resizable
 * selection frame, and canvas layers, plus the two modules that register them. The image layer
 * lends its bitmap to the canvas material for a single quad fill, choosing filtering, size and
 * tiling by wrap mode, and then takes it back. The selection frame keeps pressed and hover flags
 * for its four corner grips. A mouse-down sets those flags, each move either drags the whole frame
 * or resizes it through the first pressed grip, and a mouse-up clears them.
 */
#include "render3d/gui_controls.h"

#include <cmath>

#include "render3d/render3d_module.h"
#include "scene3d/canvas3d.h"

namespace {

constexpr TolColor GripColor = 0xFFFFFFFF;
// Grips are filled in this colour while hovered or pressed; outlines always use GripColor.
constexpr TolColor GripActiveColor = 0xFFFF0000;

// What every screen-aligned block starts as.
void MakeScreenBlock(TolVisualObject& O, float Width, float Height) {
  O.SetProjection(olProjectionScreen);
  O.SetWidth(Width);
  O.SetHeight(Height);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TolGUILayout

TolGUILayout::TolGUILayout(TComponent* AOwner) : TolDummy(AOwner) { MakeScreenBlock(*this, 256, 256); }

// ---------------------------------------------------------------------------------------------
// TolGUIImage

void TolGUIImage::Publish(TPublisher<TolGUIImage>& c) {
  PublishLayerAlign3D(c);
  c.Object("Bitmap", &TolGUIImage::Bitmap, &TolGUIImage::SetBitmap);
  c.Enum("WrapMode", &TolGUIImage::WrapMode, &TolGUIImage::SetWrapMode).Default(pnImageStretch);
  c.Republish("HitTest").Default(false);
  c.Republish("ZWrite").Default(false);
}

TolGUIImage::TolGUIImage(TComponent* AOwner) : TolCustomLayer(AOwner) {
  MakeScreenBlock(*this, 256, 256);
  SetZWrite(false);
  SetHitTest(false);
  // The bitmap repaints the layer whenever it changes.
  FBitmap.reset(Create<TolBitmap>(1, 1));
  FBitmap->OnChange = [this](TObject*) { Repaint(); };
  // The quad is built once and reused by every Render.
  FQuad.reset(Create<TolMeshData>());
  BuildScreenQuad3D(*FQuad);
}

void TolGUIImage::SetWrapMode(TpxImageWrapMode Value) {
  if (Value == FWrapMode) return;
  FWrapMode = Value;
  Repaint();
}

void TolGUIImage::Render() {
  const float BW = static_cast<float>(FBitmap->Width()), BH = static_cast<float>(FBitmap->Height());
  // An empty bitmap draws nothing: a size of 0 x 10 gives 0.
  if (BW * BH < 1) return;
  TolCanvas* C = GetCanvas();
  if (!C) return;
  const float Opacity = GetAbsoluteOpacity();
  TolMaterial* M = C->Material();
  // The bitmap is the material's texture only for this fill; the end of Render sets the texture
  // back to null.
  M->Texture = FBitmap.get();
  M->SetDiffuseColor(ApplyOpacity(0xFFFFFFFF, Opacity));
  M->SetLighting(false);
  M->SetBitmapMode(olTexReplace);
  // These defaults stretch the image over the whole layer, centred on it.
  TolVector Center{0, 0, 0, 0}, Size{Width(), Height(), 0, 0};
  switch (FWrapMode) {
    case pnImageOriginal:
      // At its own pixel size, its top-left corner on the layer's, on whole pixels.
      C->SetState(olStateTexNearest);
      // For a 100 x 50 bitmap on a 256 x 256 layer the centre is (50 - 128, 25 - 128) = (-78,
      // -103). That puts the image's top-left corner at the layer's (-128, -128), rounded to whole
      // pixels.
      Center = TolVector{std::nearbyint(BW / 2 - Width() / 2), std::nearbyint(BH / 2 - Height() / 2), 0, 0};
      Size = TolVector{BW, BH, 0, 0};
      break;
    case pnImageFit: {
      C->SetState(olStateTexLinear);
      TpxRect R{0, 0, BW, BH};
      // The centre stays at the layer's centre; only the size comes from the fitted rectangle.
      RectFit(R, TpxRect{0, 0, Width(), Height()});
      Size = TolVector{RectWidth(R), RectHeight(R), 0, 0};
      break;
    }
    case pnImageTile:
      C->SetState(olStateTexNearest);
      // The repeat count is layer size over bitmap size, so a 256-wide layer with a 64-wide bitmap
      // repeats it 4 times.
      M->SetBitmapTileX(Width() / BW);
      M->SetBitmapTileY(Height() / BH);
      break;
    default:
      C->SetState(olStateTexLinear);
      break;
  }
  C->FillMesh(Center, Size, FQuad.get(), Opacity);
  if (FWrapMode == pnImageTile) {
    // Tiling goes back to 1 so that later users of the canvas material do not inherit it.
    M->SetBitmapTileX(1);
    M->SetBitmapTileY(1);
  }
  M->Texture = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TolGUIText

void TolGUIText::Publish(TPublisher<TolGUIText>& c) {
  PublishLayerAlign3D(c);
  c.Object("Font", &TolGUIText::Font, &TolGUIText::SetFont);
  c.Object("Fill", &TolGUIText::Fill, &TolGUIText::SetFill);
  c.WString("Text", &TolGUIText::Text, &TolGUIText::SetText);
  c.Republish("HitTest").Default(false);
  c.Republish("ZWrite").Default(false);
}

TolGUIText::TolGUIText(TComponent* AOwner) : TolCustomObjectLayer(AOwner) {
  MakeScreenBlock(*this, 256, 256);
  SetZWrite(false);
  SetHitTest(false);
  FDesignInteractive = false;
  // The text child is locked and not stored, and is added as one of this layer's objects.
  FText = Create<TpxText>(this);
  FText->SetLocked(true);
  FText->SetStored(false);
  AddObject(FText);
}

// ---------------------------------------------------------------------------------------------
// TolGUISelection

void TolGUISelection::Publish(TPublisher<TolGUISelection>& c) {
  c.Float("GripSize", &TolGUISelection::GripSize, &TolGUISelection::SetGripSize).NoDefault();
  c.Int("MinSize", &TolGUISelection::MinSize, &TolGUISelection::SetMinSize).Default(15);
}

TolGUISelection::TolGUISelection(TComponent* AOwner) : TolCustomLayer(AOwner) {
  SetProjection(olProjectionScreen);
  SetAutoCapture(true);
  SetWidth(100);
  SetHeight(100);
  SetDepth(1);
}

void TolGUISelection::SetGripSize(float Value) {
  if (Value == FGripSize) return;
  FGripSize = Value;
  Repaint();
}

void TolGUISelection::SetMinSize(int32_t Value) {
  if (Value == FMinSize) return;
  FMinSize = Value;
  // Raising the minimum grows a smaller frame up to it, while lowering it never shrinks the frame.
  if (Width() < static_cast<float>(Value)) SetWidth(static_cast<float>(Value));
  if (Height() < static_cast<float>(Value)) SetHeight(static_cast<float>(Value));
}

TpxRect TolGUISelection::GripRect(int I) const {
  // Bit 0 picks the right edge and bit 1 the bottom, so 0 is top-left and 3 is bottom-right. G is
  // half the grip's side; with G = 5 and Width 100, grip 1 is (95, -5, 105, 5).
  const float G = FGripSize, X = (I & 1) ? Width() : 0, Y = (I & 2) ? Height() : 0;
  return TpxRect{X - G, Y - G, X + G, Y + G};
}

bool TolGUISelection::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  // The grips stick out of the frame by their size.
  return RayCastLayerBox(TolVector{Width() + 2 * FGripSize, Height() + 2 * FGripSize, Depth(), 0}, RayPos, RayDir,
                         Hit);
}

void TolGUISelection::LayerMouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::LayerMouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  for (int I = 0; I < 4; ++I)
    if (PointInRect(TpxPoint{X, Y}, GripRect(I))) FGripPressed[static_cast<size_t>(I)] = true;
  FFramePressed = true;
  FDownX = X;
  FDownY = Y;
}

void TolGUISelection::LayerMouseMove(TShiftState Shift, float X, float Y) {
  inherited::LayerMouseMove(Shift, X, Y);
  for (int I = 0; I < 4; ++I) {
    const bool Over = PointInRect(TpxPoint{X, Y}, GripRect(I));
    // A repaint happens only when a grip's hover flag actually changes.
    if (Over == FGripHover[static_cast<size_t>(I)]) continue;
    FGripHover[static_cast<size_t>(I)] = Over;
    Repaint();
  }
  if (!FFramePressed) return;
  const float DX = X - FDownX, DY = Y - FDownY, W = Width(), H = Height(), Min = static_cast<float>(FMinSize);
  TolPosition* P = Position();
  // The down point stays where the layer's origin moves with the dragged edge (left, top) and is
  // renewed where the edge moves away from it (right, bottom).
  // The first pressed grip drags its two edges. The down point stays where the layer's origin moves
  // with the dragged edge (left, top) and is renewed where the edge moves away from it (right, bottom).
  int Grip = 0;
  while (Grip < 4 && !FGripPressed[static_cast<size_t>(Grip)]) ++Grip;
  // With no grip pressed the whole frame moves by the drag, and the down point is kept.
  if (Grip == 4) {
    P->SetX(P->X() + DX);
    P->SetY(P->Y() + DY);
    return;
  }
  const bool Left = Grip == 0 || Grip == 2, Top = Grip == 0 || Grip == 1;
  // A left grip dragged by DX = -10 on width 100 gives 110, and a right grip dragged by +10 also
  // gives 110. Position is the centre, so it shifts by DX / 2 = -5 or +5.
  const float NewW = Left ? W - DX : DX + W, NewH = Top ? H - DY : DY + H;
  // An axis whose new size would fall under MinSize is left as it is, while the other axis may
  // still change.
  if (NewW >= Min) {
    P->SetX(P->X() + DX / 2);
    SetWidth(NewW);
    if (!Left) FDownX = X;
  }
  if (NewH >= Min) {
    P->SetY(P->Y() + DY / 2);
    SetHeight(NewH);
    if (!Top) FDownY = Y;
  }
}

void TolGUISelection::LayerMouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::LayerMouseUp(Button, Shift, X, Y);
  const bool Any = FFramePressed || FGripPressed[0] || FGripPressed[1] || FGripPressed[2] || FGripPressed[3];
  // Nothing was pressed, so no repaint is needed.
  if (!Any) return;
  FFramePressed = false;
  FGripPressed = {};
  Repaint();
}

void TolGUISelection::MouseLeave() {
  inherited::MouseLeave();
  // Leaving the layer clears every hover highlight.
  FGripHover = {};
  Repaint();
}

void TolGUISelection::Render() {
  TolCanvas* C = GetCanvas();
  if (!C) return;
  const float Opacity = GetAbsoluteOpacity(), W2 = Width() / 2, H2 = Height() / 2, G = FGripSize;
  TolMaterial* M = C->Material();
  M->SetLighting(false);
  M->SetBitmap("");
  // The corners sit around the centre and follow GripRect's order: 0 top-left, 1 top-right, 2
  // bottom-left, 3 bottom-right.
  const TolVector Corners[4] = {{-W2, -H2, 0, 1}, {W2, -H2, 0, 1}, {-W2, H2, 0, 1}, {W2, H2, 0, 1}};
  for (size_t I = 0; I < 4; ++I) {
    const TolVector Size{2 * G, 2 * G, 1, 0};
    M->SetDiffuseColor(FGripHover[I] || FGripPressed[I] ? GripActiveColor : GripColor);
    C->FillCube(Corners[I], Size, Opacity);
    M->SetDiffuseColor(GripColor);
    C->DrawCube(Corners[I], Size, Opacity);
  }
  // The lines draw the top, bottom, left and right edges in turn.
  C->DrawLine(Corners[0], Corners[1], Opacity);
  C->DrawLine(Corners[2], Corners[3], Opacity);
  C->DrawLine(Corners[0], Corners[2], Opacity);
  C->DrawLine(Corners[1], Corners[3], Opacity);
}

// ---------------------------------------------------------------------------------------------
// Canvas layers

void TolCustomCanvasLayer::Publish(TPublisher<TolCustomCanvasLayer>& c) {
  c.Event("OnLayerPaint", &TolCustomCanvasLayer::OnLayerPaint);
}

void TolCanvasLayer::Publish(TPublisher<TolCanvasLayer>& c) { PublishLayoutFields3D(c); }

void TolGUICanvasLayer::Publish(TPublisher<TolGUICanvasLayer>& c) { PublishLayerAlign3D(c); }

TolGUICanvasLayer::TolGUICanvasLayer(TComponent* AOwner) : TolCustomCanvasLayer(AOwner) {
  MakeScreenBlock(*this, 256, 256);
}

// ---------------------------------------------------------------------------------------------
// The modules

static void InitializeControls3D() {
  // Puts the four GUI layers into the "GUI" category; the screen image and screen dummy are
  // registered without one.
  RegisterClassesInCategory3D<TolGUILayout, TolGUIImage, TolGUIText, TolGUISelection>("GUI");
  RegisterClasses<TolScreenImage, TolScreenDummy>();
}

const TModuleInfo Controls3DModule = {"ol_controls", &InitializeControls3D, nullptr, {&PnLayer3DModule}};

static void InitializeViewport3D() {
  // Puts the plain canvas layer under "Shapes" and its screen-aligned GUI form under "GUI".
  RegisterClassesInCategory3D<TolCanvasLayer>("Shapes");
  RegisterClassesInCategory3D<TolGUICanvasLayer>("GUI");
}

const TModuleInfo Viewport3DModule = {"ol_viewport", &InitializeViewport3D, nullptr, {&Render3DModule}};
