/*
 * Paints images and paths. TpxImage draws its bitmap by WrapMode, or in nine pieces once
 * BitmapMargins are set; TpxPath fills and strokes its path data unscaled, fitted, stretched or
 * tiled within its shape rect. The unscaled and tiled modes are clipped to the local rectangle.
 * Tiling is handed to the canvas's DrawTiles, which calls back for each tile with its column, row
 * and opacity. DrawDesignFrame marks objects in the designer.
 */
#include "engine2d/image_shapes.h"

#include <cmath>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "host/delivery.h"
#include "host/utf.h"

namespace {

// Draws through the canvas clipped to the object's local rectangle.
template <class F>
void Clipped(TpxCanvas* C, const TpxRect& L, F&& Draw) {
  const TpxSavedCanvas Saved(C);
  // The clip is narrowed only while Saved holds the canvas state from before it.
  C->IntersectClipRect(L);
  Draw();
}

// How many tiles a side beyond the first: Extent / Tile rounded, as Round does it, in a double, which
// holds any such count.
double TilesBeyondFirst(float Extent, float Tile) {
  const float Q = Extent / Tile;
  // Example: 250 / 100 = 2.5 gives 2 and 350 / 100 = 3.5 gives 4 under the default
  // round-half-to-even mode; 0 / 0 gives 0.
  return std::isnan(Q) ? 0 : std::nearbyint(double(Q));
}

// A stroke reaches half its thickness past the path, a mitred corner up to the miter limit (10) times that.
constexpr float MiterReach = 5;

}  // namespace

// The dashed grey frame that lets an empty or transparent object be found in the designer.
void DrawDesignFrame(TpxVisualObject* O) {
  IpnScene* S = O->Scene();
  TpxCanvas* C = O->GetCanvas();
  // Nothing is drawn outside design time, for a locked object, or during InPaintTo.
  if (!C || !S || !S->GetDesignTime() || O->Locked() || O->InPaintTo()) return;
  C->SetStrokeThickness(1);
  C->SetStrokeDash(pnDashDash);
  C->Stroke()->SetStyle(pnBrushSolid);
  C->Stroke()->SetSolidColor(MakeColor(144, 144, 144, 160));
  TpxRect R = O->GetLocalRect();
  // The half-pixel inset keeps the 1-pixel stroke wholly inside the local rectangle.
  RectInflate(R, -0.5f, -0.5f);
  C->DrawRect(R, 0, 0, AllCorners, O->GetAbsoluteOpacity(), pnCornerRound);
  // The dash goes back to solid so that later strokes on this canvas are not dashed.
  C->SetStrokeDash(pnDashSolid);
}

// ---------------------------------------------------------------------------------------------
// TpxImage

void TpxImage::Publish(TPublisher<TpxImage>& c) {
  c.Object("Bitmap", &TpxImage::Bitmap, &TpxImage::SetBitmap);
  c.Object("BitmapMargins", &TpxImage::BitmapMargins, &TpxImage::SetBitmapMargins);
  c.Enum("WrapMode", &TpxImage::WrapMode, &TpxImage::SetWrapMode).NoDefault();
  c.Bool("DisableInterpolation", &TpxImage::DisableInterpolation, &TpxImage::SetDisableInterpolation)
      .Default(false);
  c.Event("OnBitmapLoaded", &TpxImage::OnBitmapLoaded);
}

TpxImage::TpxImage(TComponent* AOwner) : TpxVisualObject(AOwner) {
  // The bitmap starts at 1 x 1 and belongs to the image; its change and load events repaint the
  // image.
  FBitmap.reset(Create<TpxBitmap>(1, 1));
  FBitmap->OnChange.Bind(this, &TpxImage::BitmapChanged);
  FBitmap->OnLoaded.Bind(this, &TpxImage::BitmapLoaded);
  FBitmap->OnResize = [](TObject*) {};
  FBitmapMargins.reset(Create<TpxBounds>(TpxRect{0, 0, 0, 0}));
  FBitmapMargins->OnChange = [this](TObject*) { RepaintObject(this); };
  FWrapMode = pnImageFit;
}

void TpxImage::SetBitmap(TpxBitmap* Value) {
  // The owned bitmap stays; Value only goes to its Assign and is not kept.
  FBitmap->Assign(Value);
  RepaintObject(this);
}

void TpxImage::SetWrapMode(TpxImageWrapMode Value) {
  if (FWrapMode == Value) return;
  FWrapMode = Value;
  RepaintObject(this);
}

void TpxImage::SetDisableInterpolation(bool Value) {
  if (FDisableInterpolation == Value) return;
  FDisableInterpolation = Value;
  RepaintObject(this);
}

void TpxImage::BitmapChanged(TObject*) {
  LookChanged();
  RepaintObject(this);
}

void TpxImage::BitmapLoaded(TObject*) {
  const TFinishFirst Finish;
  OnBitmapLoaded(this);
  // The handler may have started destroying the image, and then no repaint is asked for.
  if (!IsDestroying()) RepaintObject(this);
}

TVariant TpxImage::GetData() { return TVariant(std::string()); }

// The value is taken as a string and passed to the bitmap's LoadFromFile as a file name.
void TpxImage::SetData(const TVariant& Value) { FBitmap->LoadFromFile(Value.AsString(), 0); }

void TpxImage::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  DrawDesignFrame(this);
  const float O = GetAbsoluteOpacity();
  const float W = Width(), H = Height();
  const float bw = static_cast<float>(FBitmap->Width()), bh = static_cast<float>(FBitmap->Height());
  // P is the bitmap's full rectangle in its own pixels.
  const TpxRect P{0, 0, bw, bh};
  const TpxRect L = GetLocalRect();
  auto Draw = [&](const TpxRect& Src, const TpxRect& Dst, bool HighSpeed) {
    C->DrawBitmap(FBitmap.get(), Src, Dst, O, HighSpeed);
  };
  if (FBitmapMargins->MarginEmpty()) {
    switch (FWrapMode) {
      case pnImageOriginal:
        // The image is drawn at pixel size from the top-left, clipped to the object.
        Clipped(C, L, [&] { Draw(P, P, true); });
        break;
      case pnImageFit: {
        TpxRect D = P;
        RectFit(D, L);
        // DisableInterpolation goes to DrawBitmap as its HighSpeed argument.
        Draw(P, D, FDisableInterpolation);
        break;
      }
      case pnImageStretch:
        Draw(P, L, FDisableInterpolation);
        break;
      case pnImageTile:
        Clipped(C, L, [&] {
          // Each tile is drawn at full pixel size at (Col * bw, Row * bh). Example: a width of 250
          // over a 100-pixel bitmap gives 2 columns beyond the first, and the clip cuts the last
          // one off.
          C->DrawTiles(P, TpxPoint{bw, bh}, TilesBeyondFirst(W, bw), TilesBeyondFirst(H, bh), O, std::nullopt,
                       [&](TpxCanvas* On, double Col, double Row, float Opacity) {
                         const float X = float(Col) * bw, Y = float(Row) * bh;
                         On->DrawBitmap(FBitmap.get(), P, TpxRect{X, Y, X + bw, Y + bh}, Opacity, true);
                       });
        });
        break;
    }
    return;
  }
  // Corners keep their pixel size, edge pieces stretch along one axis and the centre along both.
  // Example: a 30 x 30 bitmap with margins of 10 in a 100 x 60 object draws source 10..20 of the
  // top edge into 10..90.
  const float ml = FBitmapMargins->Left(), mt = FBitmapMargins->Top();
  const float mr = FBitmapMargins->Right(), mb = FBitmapMargins->Bottom();
  Draw({0, 0, ml, mt}, {0, 0, ml, mt}, true);
  Draw({ml, 0, bw - mr, mt}, {ml, 0, W - mr, mt}, true);
  Draw({bw - mr, 0, bw, mt}, {W - mr, 0, W, mt}, true);
  Draw({0, mt, ml, bh - mb}, {0, mt, ml, H - mb}, true);
  Draw({ml, mt, bw - mr, bh - mb}, {ml, mt, W - mr, H - mb}, true);
  Draw({bw - mr, mt, bw, bh - mb}, {W - mr, mt, W, H - mb}, true);
  Draw({0, bh - mb, ml, bh}, {0, H - mb, ml, H}, true);
  Draw({ml, bh - mb, bw - mr, bh}, {ml, H - mb, W - mr, H}, true);
  Draw({bw - mr, bh - mb, bw, bh}, {W - mr, H - mb, W, H}, true);
}

// ---------------------------------------------------------------------------------------------
// TpxPath

void TpxPath::Publish(TPublisher<TpxPath>& c) {
  c.Object("Data", &TpxPath::Data, static_cast<void (TpxPath::*)(TpxPathData*)>(&TpxPath::SetData));
  c.Object("Fill", &TpxShape::Fill, &TpxShape::SetFill);
  c.Object("Stroke", &TpxShape::Stroke, &TpxShape::SetStroke);
  c.Enum("StrokeCap", &TpxShape::StrokeCap, &TpxShape::SetStrokeCap).Default(pnCapFlat);
  c.Enum("StrokeDash", &TpxShape::StrokeDash, &TpxShape::SetStrokeDash).Default(pnDashSolid);
  c.Enum("StrokeJoin", &TpxShape::StrokeJoin, &TpxShape::SetStrokeJoin).Default(pnJoinMiter);
  c.Float("StrokeThickness", &TpxShape::StrokeThickness, &TpxShape::SetStrokeThickness).Default(1.0f);
  c.Enum("WrapMode", &TpxPath::WrapMode, &TpxPath::SetWrapMode).Default(pnPathStretch);
}

TpxPath::TpxPath(TComponent* AOwner) : TpxShape(AOwner) {
  FData.reset(Create<TpxPathData>());
  FData->OnChanged.Bind(this, &TpxPath::DataChanged);
}

void TpxPath::DataChanged(TObject*) { RepaintObject(this); }

void TpxPath::SetWrapMode(TpxPathWrapMode Value) {
  if (FWrapMode == Value) return;
  FWrapMode = Value;
  RepaintObject(this);
}

bool TpxPath::PointInObject(float X, float Y) {
  TpxCanvas* C = GetCanvas();
  // With more than one point, the path itself is hit-tested in local coordinates; otherwise the
  // inherited test is used.
  if (C && FData->Count() > 1) return C->PtInPath(AbsoluteToLocal(TpxPoint{X, Y}), GetShapeRect(), FData.get());
  return inherited::PointInObject(X, Y);
}

void TpxPath::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  const float O = GetAbsoluteOpacity();
  const TpxRect S = GetShapeRect();
  const TpxRect L = GetLocalRect();
  // B is the path's own bounds, in the path's coordinates.
  const TpxRect B = FData->GetBounds();
  auto DrawOn = [&](TpxCanvas* On, const TpxRect& R, float Opacity) {
    On->FillPath(FData.get(), R, Opacity);
    On->DrawPath(FData.get(), R, Opacity);
  };
  auto Draw = [&](const TpxRect& R) { DrawOn(C, R, O); };
  auto Shifted = [&](float Dx, float Dy) {
    // The path's bounds are moved by the shape rect's top-left plus (Dx, Dy), so the path is drawn
    // unscaled there.
    TpxRect R = B;
    RectOffset(R, S.Left + Dx, S.Top + Dy);
    return R;
  };
  if (!FData->IsEmpty()) {
    switch (FWrapMode) {
      case pnPathOriginal:
        Clipped(C, L, [&] { Draw(Shifted(0, 0)); });
        break;
      case pnPathFit: {
        TpxRect R = B;
        RectFit(R, S);
        Draw(R);
        break;
      }
      case pnPathStretch:
        Draw(S);
        break;
      case pnPathTile: {
        const float BW = RectWidth(B), BH = RectHeight(B);
        // Flat bounds give no tile size: nothing to repeat.
        if (!(BW > 0) || !(BH > 0)) break;
        // Between tiles, the pitch adds the shape rect's left and top inset twice. Example: bounds
        // of 20 x 10 with an inset of 0.5 repeat every 21 x 11.
        const TpxPoint Pitch{BW + 2 * S.Left, BH + 2 * S.Top};
        TpxRect Tile = Shifted(0, 0);
        // The tile grows by the stroke's reach so that its stroke is not cut at the tile's edge.
        // Example: a thickness of 2 adds 5 * 2 = 10 on each side; with no stroke brush it adds
        // nothing.
        const float Reach = Stroke()->Style() != pnBrushNone ? MiterReach * std::fabs(StrokeThickness()) : 0;
        RectInflate(Tile, Reach, Reach);
        Clipped(C, L, [&] {
          C->DrawTiles(Tile, Pitch, TilesBeyondFirst(Width(), BW), TilesBeyondFirst(Height(), BH), O, Shifted(0, 0),
                       [&](TpxCanvas* On, double Col, double Row, float Opacity) {
                         DrawOn(On, Shifted(Pitch.X * float(Col), Pitch.Y * float(Row)), Opacity);
                       });
        });
        break;
      }
    }
  }
  // The design frame is drawn after the path, and so lies on top of it; TpxImage draws it before
  // the bitmap.
  DrawDesignFrame(this);
}
