// The design-time editors in real windows on the default style: driven with the X pointer and keyboard
// (xdotool), read back from the edited objects and from the X server's pixels.
#include <string>
#include <vector>

#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/designers_module.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/style_designer.h"
#include "host/utf.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/scene_form.h"

namespace {

// The form's whole window from the X server.
std::vector<uint32_t> FormShot(TCustomForm* F, const std::string& Name) {
  gdk_display_sync(gdk_display_get_default());
  PumpFor(150);
  const TPoint O = F->ClientToScreen(TPoint{0, 0});
  return Screenshot(O, F->Width(), F->Height(), Name);
}

void ShowAndSettle(TCustomForm* F) {
  F->Show();
  PumpFor(400);
}

TEST(DesignersWindow, Look) {
  REQUIRE_DISPLAY();
  StartModule(DesignersModule);
  TSceneForm Host("host", TRect{20, 20, 220, 220});
  auto* R = Host.Add<TpxRectangle>(20, 20, 100, 100, "#FF3070C0");
  R->Fill()->SetStyle(pnBrushGradient);
  ShowBrushDesigner(R->Fill(), R);
  ShowAndSettle(SharedBrushDesigner());
  FormShot(SharedBrushDesigner(), "brush_designer");
  Free(SharedBrushDesigner());
  TOwned<TpxBitmapEditor> E(Create<TpxBitmapEditor>(nullptr));
  ShowAndSettle(E.get());
  FormShot(E.get(), "bitmap_editor");
  E.reset();
  TOwned<TpxPathDataDesigner> P(Create<TpxPathDataDesigner>(nullptr));
  P->PathData->SetText(u"M0,0 L10,0 L5,10 Z");
  ShowAndSettle(P.get());
  FormShot(P.get(), "path_designer");
  P.reset();
  TOwned<TpxStyleDesigner> S(Create<TpxStyleDesigner>(nullptr));
  S->DesignScene->SetDesignTime(true);
  S->btnLoadDefaultClick(nullptr);
  ShowAndSettle(S.get());
  FormShot(S.get(), "style_designer");
  S.reset();
  TOwned<TfrmMaterialDesign> M(Create<TfrmMaterialDesign>(nullptr));
  ShowAndSettle(M.get());
  PumpFor(500);
  FormShot(M.get(), "material_designer");
}

}  // namespace
