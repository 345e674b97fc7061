/*
 * Extrudes flat 2D outlines into solids on the 3D canvas. TolShape3D holds the shared pipeline:
 * BeforePaint shifts the world by half the box, and a subclass's Render builds a TpxPathData in
 * the 2D space 0..Width by 0..Height. Flattened then turns that path into a polygon, which
 * FillOutline, FillLaidOutText or a direct FillPolygon call extrudes through Depth. Mouse events
 * go to TolVisualObject first; then the ray's hit on the box becomes a 2D point for the Shape*
 * hooks. Most setters repaint on a real change, and the owned font and path repaint through their
 * change callbacks.
 */
#include "scene3d/extrusions3d.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/sysutils.h"
#include "scene3d/canvas3d.h"
#include "host/scoped.h"

namespace {

// Every vector built here carries W = 1, as Hit does in ShapePoint before it is taken into local
// space.
TolVector Vec(float X, float Y, float Z) { return MakeVector3D(X, Y, Z, 1); }

// A box read from outside data may hold NaN or infinities, which must not reach the canvas.
bool FiniteBox(TolVisualObject& O) {
  return std::isfinite(O.Width()) && std::isfinite(O.Height()) && std::isfinite(O.Depth());
}

}  // namespace

// Each value is handed over as it is: no size or family conversion happens between the 3D and the
// 2D font.
void AssignFont2D(TpxFont* Dest, const TolFont& Source) {
  Dest->SetFamily(Source.Family());
  // The 3D font styles are the first four 2D ones, in the same order.
  Dest->SetStyle(static_cast<TpxFontStyle>(Source.Style()));
  Dest->SetSize(Source.Size());
}

// ---------------------------------------------------------------------------------------------
// TolShape3D

void TolShape3D::Publish(TPublisher<TolShape3D>& c) {
  c.Float("Flatness", &TolShape3D::Flatness, &TolShape3D::SetFlatness);
}

TolShape3D::TolShape3D(TComponent* AOwner) : TolShape(AOwner) {
  // A new shape is a 4 by 4 by 1 box drawn from both sides, with flattening step 1.
  FFlatness = 1;
  SetTwoSide(true);
  SetWidth(4);
  SetHeight(4);
  SetDepth(1);
}

TolShape3D::~TolShape3D() = default;

void TolShape3D::SetFlatness(float Value) {
  // The check sees the raw value, so setting 0.1 twice repaints both times, because the stored
  // 0.25 never equals 0.1.
  if (Value == FFlatness) return;
  // NaN is refused along with values below the floor: flattening steps derive from it.
  FFlatness = Value >= 0.25f ? Value : 0.25f;
  Repaint();
}

void TolShape3D::BeforePaint() {
  inherited::BeforePaint();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  TolMatrix T = IdentityMatrix3D;
  // Translating by (-W/2, -H/2) ahead of the absolute matrix puts the outline's 2D centre on the
  // origin: W = 4, H = 4 takes local (2, 2) to (0, 0).
  T.m30 = -Width() / 2;
  T.m31 = -Height() / 2;
  C->SetMatrix(MatrixMultiply3D(T, GetAbsoluteMatrix()));
}

// Draws nothing itself; each subclass calls it first and then draws its own outline.
void TolShape3D::Render() {}

bool TolShape3D::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  // Hit testing is handed to RayCastBoxIntersect3D with this object, and the outline itself is not
  // consulted.
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

bool TolShape3D::ShapePoint(const TolVector& RayPos, const TolVector& RayDir, float& X2, float& Y2) {
  TolVector Hit;
  if (!RayCastIntersect(RayPos, RayDir, Hit)) return false;
  // W is set to 1 so that the hit is converted as a point.
  Hit.W = 1;
  const TolVector P = AbsoluteToLocalVector(Hit);
  // Width 4, Depth 1 and a local hit at (-1, 0, 0.25) give X2 = 2 - 1 = 1 and Y2 = 0.5 - 0.25 =
  // 0.25.
  X2 = Width() / 2 + P.X;
  Y2 = Depth() / 2 - P.Z;
  return true;
}

void TolShape3D::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                           const TolVector& RayDir) {
  TolVisualObject::MouseMove(Shift, X, Y, Dx, Dy, RayPos, RayDir);
  float X2, Y2;
  if (ShapePoint(RayPos, RayDir, X2, Y2)) ShapeMouseMove(Shift, X2, Y2);
}

void TolShape3D::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                           const TolVector& RayDir) {
  TolVisualObject::MouseDown(Button, Shift, X, Y, RayPos, RayDir);
  float X2, Y2;
  if (ShapePoint(RayPos, RayDir, X2, Y2)) ShapeMouseDown(Button, Shift, X2, Y2);
}

void TolShape3D::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                         const TolVector& RayDir) {
  TolVisualObject::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
  // A release outside the box must still end what a press inside began.
  float X2 = X, Y2 = Y;
  // On a hit ShapePoint overwrites X2 and Y2; on a miss it returns before writing, so the hook
  // gets X and Y unchanged.
  ShapePoint(RayPos, RayDir, X2, Y2);
  ShapeMouseUp(Button, Shift, X2, Y2);
}

// Empty hooks that subclasses override to react in the shape's 2D coordinates.
void TolShape3D::ShapeMouseMove(TShiftState, float, float) {}
void TolShape3D::ShapeMouseDown(TMouseButton, TShiftState, float, float) {}
void TolShape3D::ShapeMouseUp(TMouseButton, TShiftState, float, float) {}

TolCanvas* TolShape3D::Flattened(const TpxPathData& Path, float Flatness, TpxPolygon& Polygon, TpxPoint& Size) {
  TolCanvas* C = GetCanvas();
  // Size is written by FlattenToPolygon, and the canvas comes back only when that extent has
  // positive width and height, so an outline with no area draws nothing.
  if (!C || !FiniteBox(*this)) return nullptr;
  Path.FlattenToPolygon(Polygon, Size, Flatness);
  return Size.X > 0 && Size.Y > 0 ? C : nullptr;
}

void TolShape3D::FillOutline(const TpxPathData& Path) {
  TpxPolygon Polygon;
  TpxPoint Size;
  // The polygon is centred on the box's middle at its own extent with an empty source rectangle,
  // always at full opacity.
  if (TolCanvas* C = Flattened(Path, FFlatness, Polygon, Size))
    C->FillPolygon(Vec(Width() / 2, Height() / 2, 0), Vec(Size.X, Size.Y, Depth()), TpxRect{}, Polygon, 1);
}

void TolShape3D::FillLaidOutText(const TpxPathData& Path, const TpxRect& Layout, float Flatness, float Opacity) {
  TpxPolygon Polygon;
  TpxPoint Size;
  TolCanvas* C = Flattened(Path, Flatness, Polygon, Size);
  if (!C) return;
  // The layout box widened by the glyphs that overflow it: the canvas fits exactly this rectangle into
  // Size, so every glyph keeps its 2D place at a tenth of its size, also when the text overflows.
  const TpxRect R = RectUnion(Path.GetBounds(), Layout);
  // Width 3 and Height 1 give Layout 0..30 by 0..10; with every glyph inside, R equals Layout, CX
  // = 30 / 20 = 1.5 and CY = 10 / 20 = 0.5, the box's centre, and the size passed is 3 by 1.
  const float CX = (R.Left + R.Right) / 20, CY = (R.Top + R.Bottom) / 20;
  // For other projections CY is mirrored about Height, as the tile code does: CY 0.2 with Height 1
  // gives Y 0.8.
  const float Y = Projection() == olProjectionScreen ? CY : Height() - CY;
  C->FillPolygon(Vec(CX, Y, 0), Vec(RectWidth(R) / 10, RectHeight(R) / 10, Depth()), R, Polygon, Opacity);
}

// ---------------------------------------------------------------------------------------------
// TolRectangle3D

void TolRectangle3D::Publish(TPublisher<TolRectangle3D>& c) {
  c.Float("xRadius", &TolRectangle3D::xRadius, &TolRectangle3D::SetxRadius).Default(0.0f);
  c.Float("yRadius", &TolRectangle3D::yRadius, &TolRectangle3D::SetyRadius).Default(0.0f);
  c.Set("Corners", &TolRectangle3D::Corners, &TolRectangle3D::SetCorners).Default(AllCorners);
  c.Enum("CornerType", &TolRectangle3D::CornerType, &TolRectangle3D::SetCornerType).Default(pnCornerRound);
}

TolRectangle3D::TolRectangle3D(TComponent* AOwner) : TolShape3D(AOwner) { FCorners = AllCorners; }

TolRectangle3D::~TolRectangle3D() = default;

void TolRectangle3D::SetxRadius(float Value) {
  if (Value == FxRadius) return;
  FxRadius = Value;
  Repaint();
}

void TolRectangle3D::SetyRadius(float Value) {
  if (Value == FyRadius) return;
  FyRadius = Value;
  Repaint();
}

void TolRectangle3D::SetCorners(TpxCorners Value) {
  if (Value == FCorners) return;
  FCorners = Value;
  Repaint();
}

void TolRectangle3D::SetCornerType(TpxCornerType Value) {
  if (Value == FCornerType) return;
  FCornerType = Value;
  Repaint();
}

void TolRectangle3D::Render() {
  inherited::Render();
  TOwned<TpxPathData> Path(Create<TpxPathData>());
  // The rectangle covers the whole 2D box; the radii, the corner set and the corner type shape
  // only its corners.
  Path->AddRectangle(MakeRect(0, 0, Width(), Height()), FxRadius, FyRadius, FCorners, FCornerType);
  FillOutline(*Path);
}

// ---------------------------------------------------------------------------------------------
// TolEllipse3D

void TolEllipse3D::Publish(TPublisher<TolEllipse3D>&) {}

void TolEllipse3D::Render() {
  inherited::Render();
  TOwned<TpxPathData> Path(Create<TpxPathData>());
  // The ellipse takes the whole 2D box as its bounds.
  Path->AddEllipse(MakeRect(0, 0, Width(), Height()));
  FillOutline(*Path);
}

// ---------------------------------------------------------------------------------------------
// TolText3D

void TolText3D::Publish(TPublisher<TolText3D>& c) {
  c.Object("Font", &TolText3D::Font, &TolText3D::SetFont);
  c.WString("Text", &TolText3D::Text, &TolText3D::SetText);
  c.Bool("WordWrap", &TolText3D::WordWrap, &TolText3D::SetWordWrap).Default(true);
  c.Bool("Stretch", &TolText3D::Stretch, &TolText3D::SetStretch).Default(false);
  c.Enum("VertTextAlign", &TolText3D::VertTextAlign, &TolText3D::SetVertTextAlign).Default(pnTextAlignCenter);
  c.Enum("HorzTextAlign", &TolText3D::HorzTextAlign, &TolText3D::SetHorzTextAlign).Default(pnTextAlignCenter);
}

TolText3D::TolText3D(TComponent* AOwner) : TolShape3D(AOwner) {
  // The font is owned and freed in the destructor. Its OnChange repaints, and TolFont::Assign
  // fires OnChange, so SetFont repaints without a call of its own.
  FFont = Create<TolFont>();
  FFont->OnChange = [this](TObject*) { Repaint(); };
  FFlatness = 1;
  // Text starts as a 3 by 1 box, 0.3 deep, with ZWrite set.
  SetDepth(0.3f);
  SetWidth(3);
  SetHeight(1);
  SetZWrite(true);
  FWordWrap = true;
}

TolText3D::~TolText3D() { FreeAndNil(FFont); }

void TolText3D::SetFont(TolFont* Value) { FFont->Assign(Value); }

void TolText3D::SetText(const std::u16string& Value) {
  if (Value == FText) return;
  FText = Value;
  Repaint();
}

void TolText3D::SetWordWrap(bool Value) { FWordWrap = Value; }

void TolText3D::SetStretch(bool Value) {
  if (Value == FStretch) return;
  FStretch = Value;
  Repaint();
}

void TolText3D::SetVertTextAlign(TpxTextAlign Value) {
  if (Value == FVertTextAlign) return;
  FVertTextAlign = Value;
  Repaint();
}

void TolText3D::SetHorzTextAlign(TpxTextAlign Value) {
  if (Value == FHorzTextAlign) return;
  FHorzTextAlign = Value;
  Repaint();
}

void TolText3D::Render() {
  inherited::Render();
  if (FText.empty()) return;
  TolCanvas* C = GetCanvas();
  // Without a default 2D canvas class the text cannot be laid out, so nothing is drawn.
  if (!C || !DefaultCanvasClass || !FiniteBox(*this)) return;
  // A 1 by 1 canvas is enough: only its font and TextToPath are used.
  TOwned<TpxCanvas> Canvas2D(DefaultCanvasClass->CreateFromWindow(1, 1));
  if (!Canvas2D) return;
  AssignFont2D(Canvas2D->Font(), *FFont);
  TOwned<TpxPathData> Path(Create<TpxPathData>());
  // Laying out at ten times the size keeps font sizes in their 2D meaning: Width 3 and Height 1
  // give a 30 by 10 layout box, in which a size-12 font is taller than the box.
  const float W10 = 10 * Width(), H10 = 10 * Height();
  const TpxRect L = MakeRect(0, 0, W10, H10);
  // A failed layout leaves nothing drawn.
  if (!Canvas2D->TextToPath(Path.get(), L, FText, FWordWrap, FHorzTextAlign, FVertTextAlign)) return;
  // Without Stretch the glyphs keep their layout place; with it the flattened glyphs are drawn at
  // the box's size.
  if (!FStretch) {
    FillLaidOutText(*Path, L, FFlatness, GetAbsoluteOpacity());
    return;
  }
  TpxPolygon Polygon;
  TpxPoint Size;
  Path->FlattenToPolygon(Polygon, Size, FFlatness);
  if (!(Size.X > 0 && Size.Y > 0)) return;
  // L / 10 is Width by Height again, passed with an empty rectangle, which matches the call
  // TolPath3D makes for pnPathStretch.
  C->FillPolygon(Vec(Width() / 2, Height() / 2, 0), Vec(RectWidth(L) / 10, RectHeight(L) / 10, Depth()), TpxRect{},
                 Polygon, GetAbsoluteOpacity());
}

// ---------------------------------------------------------------------------------------------
// TolPath3D

void TolPath3D::Publish(TPublisher<TolPath3D>& c) {
  c.Object("Path", &TolPath3D::Path, &TolPath3D::SetPath);
  c.Enum("WrapMode", &TolPath3D::WrapMode, &TolPath3D::SetWrapMode).Default(pnPathStretch);
}

TolPath3D::TolPath3D(TComponent* AOwner) : TolShape3D(AOwner) {
  // The path is owned and freed in the destructor, and edits to it repaint through OnChanged.
  FPath = Create<TpxPathData>();
  FPath->OnChanged = [this](TObject*) { Repaint(); };
  // Paths start with Flatness 2 rather than the shape default of 1.
  FFlatness = 2;
  FWrapMode = pnPathStretch;
}

TolPath3D::~TolPath3D() { FreeAndNil(FPath); }

void TolPath3D::SetPath(TpxPathData* Value) { FPath->Assign(Value); }

void TolPath3D::SetWrapMode(TpxPathWrapMode Value) {
  if (Value == FWrapMode) return;
  FWrapMode = Value;
  Repaint();
}

void TolPath3D::Render() {
  inherited::Render();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  const float W = Width(), H = Height(), D = Depth();
  const TolVector Center = Vec(W / 2, H / 2, 0);
  TpxPolygon Polygon;
  TpxPoint S;
  // An empty path or a non-finite box skips flattening; the fill below needs S to have area.
  if (!FPath->IsEmpty() && FiniteBox(*this)) FPath->FlattenToPolygon(Polygon, S, FFlatness);
  if (S.X > 0 && S.Y > 0) {
    switch (FWrapMode) {
      case pnPathOriginal:
        // The path keeps its own 2D size whatever the box.
        C->FillPolygon(Center, Vec(S.X, S.Y, D), TpxRect{}, Polygon, 1);
        break;
      case pnPathFit: {
        // The path's extent is fitted into the box by RectFit, and the fitted size is drawn.
        TpxRect R = MakeRect(0, 0, S.X, S.Y);
        RectFit(R, MakeRect(0, 0, W, H));
        C->FillPolygon(Center, Vec(RectWidth(R), RectHeight(R), D), TpxRect{}, Polygon, 1);
        break;
      }
      case pnPathStretch:
        // The path fills the whole box, whatever its aspect.
        C->FillPolygon(Center, Vec(W, H, D), TpxRect{}, Polygon, 1);
        break;
      case pnPathTile: {
        // W = 4 and H = 4 with a 2 by 2 path give NX = NY = 2 and tiles I, J = 0..2. That makes
        // nine tiles, with centres at 1, 3 and 5 on each axis.
        const int NX = std::min(Round(W / S.X), PathMaxTilesPerSide);
        const int NY = std::min(Round(H / S.Y), PathMaxTilesPerSide);
        // Tile (i, j) covers its own cell from the 2D top-left; the 2D y axis runs down, which the
        // camera projection turns upwards.
        const bool Screen = Projection() == olProjectionScreen;
        for (int I = 0; I <= NX; ++I)
          for (int J = 0; J <= NY; ++J) {
            TpxRect Tile = MakeRect(0, 0, S.X, S.Y);
            RectOffset(Tile, float(I) * S.X, float(J) * S.Y);
            const float CX = (Tile.Left + Tile.Right) / 2, CY = (Tile.Top + Tile.Bottom) / 2;
            // Every tile is drawn at the path's own size; only its centre moves.
            C->FillPolygon(Vec(CX, Screen ? CY : H - CY, 0), Vec(RectWidth(Tile), RectHeight(Tile), D), TpxRect{},
                           Polygon, 1);
          }
        break;
      }
    }
  }
  if (Designing() && !Locked()) {
    // The world is shifted by half the box (BeforePaint), so the box's centre is (W/2, H/2) here.
    C->Material()->SetDiffuseColor(0x8060A799);
    // The cube is drawn after any fill and also when nothing was filled, in the colour set just
    // before.
    C->DrawCube(Center, Vec(W, H, D), GetAbsoluteOpacity());
  }
}
