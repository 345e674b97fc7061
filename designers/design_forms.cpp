#include "designers/design_forms.h"

#include <filesystem>
#include <map>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "engine2d/scene.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/resources.h"
#include "host/utf.h"
#include "host/streaming.h"
#include "host/streams.h"

namespace {
// The resource table holds views of these bytes, so they stay until the module stops.
std::map<std::string, std::vector<uint8_t>>& FormData() {
  static std::map<std::string, std::vector<uint8_t>> Data;
  return Data;
}
}  // namespace

void RegisterFormText(const std::string& Name) {
  const TResourceData Text = FindResource(Name, "FORMTEXT");
  if (!Text) return;
  TReadOnlyMemoryStream In(Text.Data, static_cast<int64_t>(Text.Size));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  std::vector<uint8_t>& Bytes = FormData()[Name];
  Bytes = std::move(Out.Bytes());
  RegisterResource(Name, "FORMDATA", Bytes.data(), Bytes.size());
}

void UnregisterFormTexts() {
  for (auto& [Name, Bytes] : FormData()) RegisterResource(Name, "FORMDATA", nullptr, 0);
  FormData().clear();
}

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  TDialogAnswer A;
  if (DialogScript().Take(TDialogAnswer::akText, A)) {
    if (A.Kind == TDialogAnswer::akCancel) return false;
    Value = A.Text;
    return true;
  }
  TOwned<TForm> F(TCustomForm::CreateNew<TForm>(nullptr));
  F->SetCaption(Caption);
  F->SetBorderStyle(bsDialog);
  F->SetPosition(poScreenCenter);
  F->SetBounds(0, 0, 320, 110);
  auto* Scene = Create<TpxScene>(F.get());
  Scene->SetParent(F.get());
  Scene->SetAlign(alClient);
  auto* Root = Create<TpxBackground>(F.get());
  Scene->AddObject(Root);
  auto* Label = Create<TpxLabel>(F.get());
  Label->SetBounds(10, 8, 300, 20);
  Label->SetTextAlign(pnTextAlignNear);
  Label->SetText(Utf8ToUtf16(Prompt));
  Root->AddObject(Label);
  auto* Edit = Create<TpxTextBox>(F.get());
  // cppcheck-suppress nullPointerRedundantCheck ; just made: the later test is of a weak link the nested run may clear
  Edit->SetBounds(10, 32, 300, 22);
  // cppcheck-suppress nullPointerRedundantCheck ; just made: the later test is of a weak link the nested run may clear
  Edit->SetText(Utf8ToUtf16(Value));
  Root->AddObject(Edit);
  auto* Ok = Create<TpxButton>(F.get());
  Ok->SetBounds(150, 72, 76, 24);
  Ok->SetText(u"OK");
  Ok->SetModalResult(mrOk);
  Root->AddObject(Ok);
  auto* Cancel = Create<TpxButton>(F.get());
  Cancel->SetBounds(234, 72, 76, 24);
  Cancel->SetText(u"Cancel");
  Cancel->SetModalResult(mrCancel);
  Root->AddObject(Cancel);
  // cppcheck-suppress nullPointerRedundantCheck ; just made: the later test is of a weak link the nested run may clear
  Edit->SetFocus();
  const TWeak<TpxTextBox> Typed = Edit;
  if (F->ShowModal() != mrOk || !Typed) return false;
  Value = Utf16ToUtf8(Typed->GetText());
  return true;
}

std::string ExtractFileName(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

void ShowModeless(TCustomForm* Form) {
  Form->Show();
  for (int I = 0; Screen && I < Screen->FormCount(); ++I)
    if (Screen->Forms(I) != Form && Screen->Forms(I)->Modal()) {
      Form->Handle()->SetModal(true);
      return;
    }
}
