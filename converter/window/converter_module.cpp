#include "converter/window/converter_module.h"

#include <utility>
#include <vector>

#include "controls2d/controls2d_module.h"
#include "converter/window/main_form.h"
#include "host/resources.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "render3d/gui_controls.h"
#include "render3d/object_layer.h"
#include "render3d/render3d_module.h"
#include "render3d/text_box3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/physics_newton.h"
#include "scene3d/visual_object3d.h"

namespace {

// The window's form in the binary component form that forms read, made from its component text. Kept
// until the module stops; the resource table holds a view of it.
std::vector<uint8_t>& MainFormData() {
  static std::vector<uint8_t> Data;
  return Data;
}

void RegisterMainForm() {
  const TResourceData Text = FindResource("TfrmMain", "FORMTEXT");
  if (!Text) return;
  TReadOnlyMemoryStream In(Text.Data, static_cast<int64_t>(Text.Size));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  MainFormData() = std::move(Out.Bytes());
  RegisterResource("TfrmMain", "FORMDATA", MainFormData().data(), MainFormData().size());
}

void InitializeConverter() {
  // The form's view root is a plain visual object, which no other stream names.
  RegisterClasses<TfrmMain, TolVisualObject>();
  RegisterMainForm();
}

void FinalizeConverter() {
  UnRegisterClasses<TolVisualObject, TfrmMain>();
  RegisterResource("TfrmMain", "FORMDATA", nullptr, 0);
  MainFormData().clear();
}

}  // namespace

const TModuleInfo ConverterModule = {"converter",
                                     &InitializeConverter,
                                     &FinalizeConverter,
                                     {&Controls2DModule, &Render3DModule, &PhysicsNewtonModule, &Dynamics3DModule,
                                      &PnLayer3DModule, &Controls3DModule, &Viewport3DModule, &TextBox3DModule}};
