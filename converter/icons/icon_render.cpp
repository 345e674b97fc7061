#include "converter/icons/icon_render.h"

#include <algorithm>
#include <memory>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/effects.h"
#include "host/scoped.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"
#include "scene3d/objects3d.h"

namespace {
constexpr int IconSize = 256;
const TpxRect IconRect{0, 0, IconSize, IconSize};

TpxRect WholeOf(const TpxBitmap* B) { return TpxRect{0, 0, float(B->Width()), float(B->Height())}; }
}  // namespace

bool RenderModelFrame(TolBitmap* Target, TolVisualObject* Holder, TolVisualObject* Camera, TolLight* Light) {
  // The holder is drawn at twice its size and through this canvas for this frame only, whatever happens.
  struct TRestore {
    TolVisualObject* H;
    ~TRestore() {
      H->SetCanvas(nullptr);
      H->Scale()->SetPoint(TolPoint{1, 1, 1});
    }
  } Restore{Holder};
  TolCanvas* C = Target->GetCanvas();
  const TDrawPaint Frame(C->DrawBudget());
  C->ResetScene();
  C->SetLighting(true);
  Holder->Scale()->SetPoint(TolPoint{2, 2, 2});
  C->SetCamera(Camera);
  C->AddLight(Light);
  const TolCanvasScene Scene(C);
  if (!Scene.Drawn()) return false;
  C->Clear(0);
  for (TolCanvasState S : {olStateGouraud, olStateCameraProjection, olStateZWriteOn, olStateLightingOn})
    C->SetState(S);
  C->SetMatrix(Holder->GetAbsoluteMatrix());
  Holder->SetCanvas(C);
  Holder->BeforePaint();
  Holder->Render();
  Holder->RenderChildren();
  return true;
}

void MakeIconImage(TpxBitmap* Frame, const TIconShadow* Shadow, TpxBitmap* Result) {
  Result->SetSize(IconSize, IconSize);
  Result->Clear(0);
  Result->GetCanvas()->DrawBitmap(Frame, WholeOf(Frame), IconRect, 1, false);
  if (!Shadow) return;

  TOwned<TpxShadowEffect> E(Create<TpxShadowEffect>(nullptr));
  E->SetDirection(Shadow->Direction);
  E->SetDistance(Shadow->Distance);
  E->SetShadowColor(Shadow->Color);
  E->SetOpacity(Shadow->Opacity);
  E->SetSoftness(Shadow->Softness);

  TpxRect R = E->GetRect(IconRect);
  const TpxRect U = RectUnion(R, IconRect);
  // A shadow reaching past the left or top edge moves everything right or down; past the right or
  // bottom edge it is cut.
  TpxPoint O{0, 0};
  if (R.Left < 0) O.X = float(-Round(U.Left));
  if (R.Top < 0) O.Y = float(-Round(U.Top));
  RectOffset(R, O.X, O.Y);

  // The icon goes over its shadow again: copied as it is, not reduced from the frame a second time.
  TOwned<TpxBitmap> Plain(Create<TpxBitmap>(IconSize, IconSize));
  Plain->Assign(Result);

  TOwned<TpxBitmap> T(Create<TpxBitmap>(Trunc(R.Right - R.Left), Trunc(R.Bottom - R.Top)));
  T->GetCanvas()->Fill()->SetStyle(pnBrushSolid);
  T->GetCanvas()->Fill()->SetSolidColor(0xFF000000u);
  const TpxPoint P = E->GetOffset();
  T->GetCanvas()->DrawBitmap(Result, IconRect, TpxRect{P.X, P.Y, IconSize + P.X, IconSize + P.Y}, 1, false);
  E->ProcessEffect(T->GetCanvas(), T.get(), 1);

  Result->Clear(0);
  Result->GetCanvas()->DrawBitmap(T.get(), WholeOf(T.get()), R, 1, false);
  Result->GetCanvas()->DrawBitmap(Plain.get(), IconRect, TpxRect{O.X, O.Y, IconSize + O.X, IconSize + O.Y}, 1, false);
}

void DrawPreview(TpxBitmap* Image, int Size, TpxBitmap* Preview) {
  Preview->SetSize(Size, Size);
  Preview->Clear(0);
  Preview->GetCanvas()->DrawBitmap(Image, WholeOf(Image), TpxRect{0, 0, float(Size), float(Size)}, 1, false);
}
