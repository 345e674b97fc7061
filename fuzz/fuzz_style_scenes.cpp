// Style resources from outside (the component text a style file holds) applied to live scenes: a 2D
// scene window and an object layer in a 3D scene window, each holding styled controls of the kinds a
// form shows, painted with the style and without it. The style is taken away by unlinking it, or by
// freeing it while the scenes still use it. No sanitizer fault, and every 3D draw is one the device
// takes with finite vertices (see render_checks.h).
#include "controls2d/buttons.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_box.h"
#include "controls2d/toggles.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "fuzz/render_checks.h"
#include "fuzz/scene_classes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "render3d/object_layer.h"
#include "scene3d/scene3d.h"

namespace {

// One of each kind of styled control a form shows, as roots of Host.
template <class THost>
void AddControls(THost* Host, TComponent* Owner) {
  TpxObject* Controls[] = {Create<TpxButton>(Owner),   Create<TpxCheckBox>(Owner), Create<TpxRadioButton>(Owner),
                           Create<TpxTrackBar>(Owner), Create<TpxScrollBar>(Owner), Create<TpxListBox>(Owner),
                           Create<TpxComboBox>(Owner), Create<TpxTextBox>(Owner),  Create<TpxProgressBar>(Owner)};
  float Y = 0;
  for (TpxObject* C : Controls) {
    Host->AddObject(C);
    C->AsVisualObject()->SetBounds(4, Y, 120, 24);
    Y += 28;
  }
}

struct TLiveScenes {
  TLiveScenes() : Fake(fuzz::Start3DClasses()) {
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    Form2D = TCustomForm::CreateNew<TForm>(nullptr);
    Form2D->SetBounds(0, 0, 200, 300);
    Scene2D = Create<TpxScene>(Form2D);
    Scene2D->SetParent(Form2D);
    Scene2D->SetAlign(alClient);
    AddControls(Scene2D, Form2D);
    Form3D = TCustomForm::CreateNew<TForm>(nullptr);
    Form3D->SetBounds(0, 0, 300, 300);
    Scene3D = Create<TolScene>(Form3D);
    Scene3D->SetParent(Form3D);
    Scene3D->SetAlign(alClient);
    Layer = Create<TolGUIObjectLayer>(Form3D);
    Scene3D->AddObject(Layer);
    Layer->SetWidth(200);
    Layer->SetLayerAlign(olLayerLeft);
    AddControls(Layer, Form3D);
    Form2D->Show();
    Form3D->Show();
    Paint();
  }
  void Settle() {
    while (Loop && Loop->ProcessMessages()) {
    }
  }
  void Paint() {
    Fake->Calls.clear();
    Fake->Draws.clear();
    Scene2D->Invalidate();
    Scene3D->Invalidate();
    Settle();
    fuzz::CheckDraws(Fake);
  }

  TD3DFake& Fake;
  THeadlessEventLoop* Loop = nullptr;
  TForm* Form2D = nullptr;
  TForm* Form3D = nullptr;
  TpxScene* Scene2D = nullptr;
  TolScene* Scene3D = nullptr;
  TolGUIObjectLayer* Layer = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TLiveScenes& Live = *new TLiveScenes;
  auto* Style = Create<TpxResources>(nullptr);
  TOwned<TStringList> Text(Create<TStringList>());
  Text->SetText(std::string(reinterpret_cast<const char*>(Data), Size));
  try {
    Style->SetResource(Text.get());
  } catch (const Exception&) {
    Free(Style);
    DestroyDeferred();
    return 0;
  }
  Live.Scene2D->SetStyle(Style);
  Live.Layer->SetStyle(Style);
  Live.Paint();
  // Taken away in either way, chosen by the input's length.
  if (Size % 2) {
    Free(Style);
  } else {
    Live.Scene2D->SetStyle(nullptr);
    Live.Layer->SetStyle(nullptr);
    Free(Style);
  }
  Live.Paint();
  // The fuzzer owns the stack: what handlers freed while the input was read goes now.
  DestroyDeferred();
  return 0;
}
