// The defaults as a user sees them, drawn on the display-free loop and kept as pixels: every template of
// the default 2D style as the look of a control in four states, with the controls that draw their items
// into their faces; each designer's form; and the program's window. They draw through the default canvas
// classes in effect, so that a caller may draw them through classes of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "controls2d/expanders.h"
#include "converter/window/main_form.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/style_designer.h"
#include "engine2d/bitmap.h"
#include "engine2d/control.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/scoped.h"
#include "render3d/object_layer.h"
#include "scene3d/scene3d.h"
#include "tests/engine2d/fake_scene.h"

namespace default_pictures {

struct TPicture {
  std::string What;
  int Width = 0;
  std::vector<uint32_t> Pixels;
};

inline void Settle(THeadlessEventLoop& Loop) {
  for (int I = 0; I < 50 && Loop.ProcessMessages(); ++I) {
  }
}

// What every scene of Form last drew: the buffers of its 2D scene windows and object layers, and the
// frames of its 3D scene windows.
inline void AddFormPictures(const std::string& What, TComponent* Form, std::vector<TPicture>& Out) {
  auto Buffer = [&](const std::string& Name, TpxCanvas* C) {
    if (!C || !C->BufferBits()) return;
    const uint32_t* B = C->BufferBits();
    const size_t Pixels = size_t(C->Width()) * size_t(C->Height());
    Out.push_back({What + " " + Name, C->Width(), std::vector<uint32_t>(B, B + Pixels)});
  };
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    TComponent* C = Form->Components(I);
    if (auto* S = As<TpxCustomScene>(C)) Buffer(C->Name(), S->GetCanvas());
    if (auto* L = As<TolCustomObjectLayer>(C)) Buffer(C->Name(), L->GetCanvas());
    if (auto* S = As<TolScene>(C); S && S->GetCanvas()) {
      const uint32_t* Bits = nullptr;
      int32_t Stride = 0;
      if (!S->GetCanvas()->LockFrame(Bits, Stride)) continue;
      std::vector<uint32_t> P;
      for (int Y = 0; Y < S->GetCanvas()->Height(); ++Y)
        P.insert(P.end(), Bits + Y * Stride, Bits + Y * Stride + S->GetCanvas()->Width());
      S->GetCanvas()->UnlockFrame();
      Out.push_back({What + " " + C->Name(), S->GetCanvas()->Width(), std::move(P)});
    }
  }
}

// Every visual template of the default 2D style as the look of a control of its own, normal, under the
// mouse, pressed and disabled; and the boxes that draw their selected items into their faces.
inline std::vector<TPicture> StylePictures(THeadlessEventLoop& Loop) {
  LoadDefaultStyle();
  TFakeScene Scene;
  auto* Root = Create<TpxBackground>(nullptr);
  Scene.AddObject(Root);
  std::vector<TpxControl*> Controls;
  for (TpxObject* T : DefaultStyle->Children())
    if (T->IsVisual())
      for (int S = 0; S < 4; ++S) {
        auto* C = Create<TpxControl>(nullptr);
        C->SetParent(Root);
        C->SetBounds(float(S) * 160, float(Controls.size() / 4) * 60, 150, 50);
        C->SetResource(T->ResourceName());
        Controls.push_back(C);
      }
  const float Bottom = float(Controls.size() / 4) * 60;
  std::vector<TpxStringComboBox*> Combos;
  for (int I = 0; I < 2; ++I) {
    TpxStringComboBox* Combo = I ? Create<TpxHudStringComboBox>(nullptr) : Create<TpxStringComboBox>(nullptr);
    Combo->SetParent(Root);
    Combo->SetBounds(float(I) * 160, Bottom, 150, 23);
    Combo->Items()->SetTextStr(u"Rounded Cube\nTeapot");
    Combos.push_back(Combo);
    auto* Pop = Create<TpxPopupBox>(nullptr);
    Pop->SetParent(Root);
    Pop->SetBounds(320 + float(I) * 160, Bottom, 150, 21);
    Pop->Items()->SetTextStr(u"Windows Icon\nPNG Image");
    Pop->SetItemIndex(1);
  }
  Root->SetBounds(0, 0, 640, Bottom + 30);
  for (int I = 0; I < 5; ++I) Root->ApplyStyle();
  // After their looks: the rebuild that comes with one clears the selection.
  for (TpxStringComboBox* Combo : Combos) Combo->SetItemIndex(1);
  for (size_t I = 0; I < Controls.size(); ++I) {
    TpxControl* C = Controls[I];
    if (I % 4 >= 1) C->MouseEnter();
    if (I % 4 == 2) C->MouseDown(mbLeft, {ssLeft}, C->Width() / 2, C->Height() / 2);
    if (I % 4 == 3) C->SetEnabled(false);
  }
  for (int I = 0; I < 40; ++I) Loop.Advance(25);
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(int32_t(Root->Width()), int32_t(Root->Height())));
  Scene.Canvas = Target->GetCanvas();
  Scene.PaintRoot(Root);
  const uint32_t* Bits = Target->Bits();
  std::vector<TPicture> Out{{"default style", Target->Width(),
                             std::vector<uint32_t>(Bits, Bits + Target->Width() * Target->Height())}};
  Scene.RemoveObject(Root);
  Free(Root);
  return Out;
}

// Each designer's form as it opens, the style designer with the default style loaded.
inline std::vector<TPicture> DesignerPictures(THeadlessEventLoop& Loop) {
  std::vector<TPicture> Out;
  const TClassInfo* Forms[] = {&TpxBrushDesign::StaticClass(), &TpxBitmapEditor::StaticClass(),
                               &TpxPathDataDesigner::StaticClass(), &TpxStyleDesigner::StaticClass(),
                               &TfrmMaterialDesign::StaticClass()};
  for (const TClassInfo* Class : Forms) {
    TOwned<TForm> F(static_cast<TForm*>(Class->Create(nullptr)));
    F->Show();
    if (auto* S = As<TpxStyleDesigner>(F.get())) S->btnLoadDefaultClick(nullptr);
    Settle(Loop);
    AddFormPictures(Class->Name, F.get(), Out);
  }
  return Out;
}

// The program's window once it rendered its first previews, and with its about box open, the mouse over
// the link that glows then.
inline std::vector<TPicture> MainWindowPictures(THeadlessEventLoop& Loop) {
  std::vector<TPicture> Out;
  TOwned<TfrmMain> F(static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass())));
  F->Show();
  for (int I = 0; I < 10 && F->RenderCount() == 0; ++I) Loop.ProcessMessages();
  Settle(Loop);
  AddFormPictures("main window", F.get(), Out);
  F->btnAboutClick(nullptr);
  Settle(Loop);
  if (auto* Link = As<TpxVisualObject>(F->FindComponent("Label6"))) Link->MouseEnter();
  Settle(Loop);
  AddFormPictures("about box", F.get(), Out);
  return Out;
}

}  // namespace default_pictures
