/*
 * Serves two kinds of editing with one form: path text with a live preview, and the lines of a
 * wide string list with the preview hidden. Each edit call makes its own designer, shows it
 * through ShowDesigner, and writes the text back only on OK and only while the target still
 * stands. Current names the designer during ShowModal. Button2 accepts the text, checking path
 * text first when the preview shows, Button3 cancels, and Button1 pastes text from the clipboard.
 */
#include "designers/path_designer.h"

#include <string_view>

#include "designers/design_forms.h"
#include "host/dialogs.h"
#include "host/utf.h"

namespace {

TWeak<TpxPathDataDesigner> Current;

void RepaintComponent(TComponent* Component) {
  if (auto* V = As<TpxVisualObject>(Component)) RepaintObject(V);
}

// Shows the designer modally and frees it; the open-designer reference covers the showing.
TModalResult ShowDesigner(TpxPathDataDesigner* D) {
  Current = D;
  // TClear's destructor resets Current however ShowModal is left, including when an exception
  // unwinds the stack.
  struct TClear {
    ~TClear() { Current = nullptr; }
  } Clear;
  return D->ShowModal();
}

}  // namespace

TpxPathDataDesigner* OpenPathDesigner() { return Current; }

bool PathTextReadable(const std::string& Text) {
  // Any character outside this set rejects the text at once. For example, "M0,0 X" fails at X.
  // Text that is empty or only whitespace reads as an empty path. Other text is parsed, and it
  // reads only if the parsed path is not empty.
  constexpr std::string_view Allowed = "MmLlHhVvCcSsQqTtAaZz0123456789+-.,eE \t\r\n";
  bool Blank = true;
  for (char C : Text) {
    if (Allowed.find(C) == std::string_view::npos) return false;
    if (C != ' ' && C != '\t' && C != '\r' && C != '\n') Blank = false;
  }
  if (Blank) return true;
  TOwned<TpxPathData> P(Create<TpxPathData>());
  P->SetData(Text);
  return !P->IsEmpty();
}

bool EditPathData(TpxPathData* Path, TComponent* Component) {
  TOwned<TpxPathDataDesigner> D(Create<TpxPathDataDesigner>(nullptr));
  D->PathData->SetText(Utf8ToUtf16(Path->GetData()));
  const TEditedObject Target{Path, Component};
  // The text is written back only on OK, and only if both the path and its component still stand.
  if (ShowDesigner(D.get()) != mrOk || !Target.Stands()) return false;
  Path->SetData(Utf16ToUtf8(D->PathData->GetText()));
  RepaintComponent(Component);
  return true;
}

bool EditWideStrings(TpxWideStrings* Strings, TComponent* Component) {
  TOwned<TpxPathDataDesigner> D(Create<TpxPathDataDesigner>(nullptr));
  // Word wrap is off so that each line of the memo is one item. Hiding the preview also makes
  // PathDataChange and Button2's check skip.
  D->PathData->SetWordWrap(false);
  D->PathData->SetText(Strings->GetTextStr());
  D->previewLayout->SetVisible(false);
  D->labelMemo->SetText(u"Type items:");
  const TEditedObject Target{Strings, Component};
  if (ShowDesigner(D.get()) != mrOk || !Target.Stands()) return false;
  Strings->SetTextStr(D->PathData->GetText());
  RepaintComponent(Component);
  return true;
}

void TpxPathDataDesigner::Publish(TPublisher<TpxPathDataDesigner>& c) {
  c.Method("PathDataChange", &TpxPathDataDesigner::PathDataChange);
  c.Method("Button1Click", &TpxPathDataDesigner::Button1Click);
  c.Method("Button2Click", &TpxPathDataDesigner::Button2Click);
  c.Method("Button3Click", &TpxPathDataDesigner::Button3Click);
}

void TpxPathDataDesigner::Loaded() {
  inherited::Loaded();
  BIND_FORM_PARTS(PICTAVO_PATH_DESIGNER_PARTS)
}

void TpxPathDataDesigner::PathDataChange(TObject*) {
  // Returns before the memo is bound, and whenever the preview is hidden.
  if (!PathData || !previewLayout->Visible()) return;
  previewPath->Data()->SetData(Utf16ToUtf8(PathData->GetText()));
  RepaintObject(previewPath);
}

// The designer may go while the clipboard's owner answers.
void TpxPathDataDesigner::Button1Click(TObject*) {
  const TWeak<TpxMemo> Memo = PathData;
  const std::u16string Text = Utf8ToUtf16(Clipboard().AsText());
  // When the memo is nil the pasted text is dropped.
  if (Memo) Memo->Lines()->SetTextStr(Text);
}

// A path whose text does not read is not taken: the designer says so and stays open.
void TpxPathDataDesigner::Button2Click(TObject*) {
  // The check runs only when the preview shows, so list editing accepts any text.
  if (previewLayout->Visible() && !PathTextReadable(Utf16ToUtf8(PathData->GetText()))) {
    MessageDlg("The path data cannot be read. Use the commands M, L, H, V, C, S, Q, T, A and Z with numbers.");
    return;
  }
  SetModalResult(mrOk);
}

void TpxPathDataDesigner::Button3Click(TObject*) { SetModalResult(mrCancel); }
