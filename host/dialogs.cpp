/*
 * Runs the common file, color and font dialogs and reaches the clipboard through the widget set. A
 * process-wide script of answers, while it holds any, is used in place of the window system's
 * dialogs. Each Execute declares a nested loop, gets a scripted answer or runs the native dialog,
 * and writes its result into the component only on success and only when its free has not begun
 * meanwhile.
 */
#include "host/dialogs.h"

#include <filesystem>

#include "host/delivery.h"
#include "host/forms.h"

// ---------------------------------------------------------------------------------------------
// Scripted answers

bool TDialogScript::Take(TDialogAnswer::TKind Kind, TDialogAnswer& Answer) {
  // An empty script returns false, so the caller runs the real dialog; a cancel answer matches any
  // kind of dialog, and any other mismatch throws.
  if (FAnswers.empty()) return false;
  const TDialogAnswer& A = FAnswers.front();
  if (A.Kind != Kind && A.Kind != TDialogAnswer::akCancel)
    throw EInvalidOperation("The next scripted answer is not for this kind of dialog");
  Answer = A;
  FAnswers.pop_front();
  // Meanwhile runs only after the answer is popped, so a dialog it opens takes the next answer in
  // the script.
  if (Answer.Meanwhile) Answer.Meanwhile();
  return true;
}

TDialogScript& DialogScript() {
  static TDialogScript Script;
  return Script;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void TCommonDialog::Publish(TPublisher<TCommonDialog>& c) {
  c.String("Title", &TCommonDialog::Title, &TCommonDialog::SetTitle);
}

void TOpenDialog::Publish(TPublisher<TOpenDialog>& c) {
  c.String("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  c.String("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  c.String("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  c.Int("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
  c.String("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  c.Set("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions).Default(TOpenOptions{ofHideReadOnly});
}

namespace {
// Splits on every bar and pairs the parts as description and pattern; an odd last part is dropped.
// For example "Text|*.txt|All" gives the single pair ("Text", "*.txt"), and an empty filter gives
// no pairs.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& Filter) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    size_t Bar = Filter.find('|', Start);
    Parts.push_back(Filter.substr(Start, Bar == std::string::npos ? std::string::npos : Bar - Start));
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  std::vector<std::pair<std::string, std::string>> R;
  for (size_t I = 0; I + 1 < Parts.size(); I += 2) R.emplace_back(Parts[I], Parts[I + 1]);
  return R;
}

bool FileExists(const std::string& Name) {
  std::error_code E;
  // The error_code overload gives false for a missing or unreadable path instead of throwing.
  return std::filesystem::is_regular_file(Name, E);
}
}  // namespace

bool TOpenDialog::Execute() { return DoExecute(false); }

bool TOpenDialog::DoExecute(bool Save) {
  // What the dialog's loop frees waits until this call returns, so the fields below are still
  // whole memory; IsDestroying tells whether this dialog's free began meanwhile.
  TNestedLoop Running;
  TFileDialogParams P;
  P.Save = Save;
  P.Title = Title();
  P.FileName = FFileName;
  P.InitialDir = FInitialDir;
  P.Filters = SplitFilter(FFilter);
  P.FilterIndex = FFilterIndex;
  for (;;) {
    TDialogAnswer A;
    bool Ok;
    if (DialogScript().Take(TDialogAnswer::akFile, A)) {
      // A scripted cancel is the only other kind Take returns here, and it counts as a refusal; a
      // Value of zero or less keeps the current filter index.
      Ok = A.Kind == TDialogAnswer::akFile;
      if (Ok) {
        P.FileName = A.Text;
        if (A.Value > 0) P.FilterIndex = A.Value;
      }
    } else {
      Ok = WidgetSet().RunFileDialog(P);
    }
    if (!Ok || P.FileName.empty() || IsDestroying()) return false;
    std::string Name = P.FileName;
    // With DefaultExt "txt", "notes" becomes "notes.txt" while "notes.md" is kept.
    if (!FDefaultExt.empty() && std::filesystem::path(Name).extension().empty()) Name += "." + FDefaultExt;
    if (NameRule) Name = NameRule(Name);
    if (Save && FOptions.Contains(ofOverwritePrompt) && FileExists(Name)) {
      const bool Replace =
          MessageDlg(DisplayFileName(Name) + " already exists.\nDo you want to replace it?", mbYesNo) == mrYes;
      if (IsDestroying()) return false;
      if (!Replace) {
        // A refused overwrite reopens the dialog starting from the completed name.
        P.FileName = Name;
        continue;
      }
    }
    if (!Save && FOptions.Contains(ofFileMustExist) && !FileExists(Name)) {
      MessageDlg(DisplayFileName(Name) + "\nFile not found.\nPlease verify the correct file name was given.");
      if (IsDestroying()) return false;
      continue;
    }
    // The name and filter index are stored only once every check has passed.
    FFileName = Name;
    FFilterIndex = P.FilterIndex;
    return true;
  }
}

bool TSaveDialog::Execute() { return DoExecute(true); }

void TColorDialog::Publish(TPublisher<TColorDialog>& c) {
  c.Int("Color", &TColorDialog::Color, &TColorDialog::SetColor).Default(0);
}

bool TColorDialog::Execute() {
  TNestedLoop Running;
  TDialogAnswer A;
  uint32_t C = FColor;
  if (DialogScript().Take(TDialogAnswer::akColor, A)) {
    if (A.Kind != TDialogAnswer::akColor) return false;
    C = A.Color;
  } else if (!WidgetSet().RunColorDialog(C)) {
    return false;
  }
  if (IsDestroying()) return false;
  // Keeps the low 24 bits, dropping any top byte the answer carried.
  FColor = C & 0xFFFFFF;
  return true;
}

void TFontDialog::Publish(TPublisher<TFontDialog>& c) {
  c.String("FontName", &TFontDialog::FontName, &TFontDialog::SetFontName);
  c.Int("FontSize", &TFontDialog::FontSize, &TFontDialog::SetFontSize).Default(10);
}

bool TFontDialog::Execute() {
  TNestedLoop Running;
  TDialogAnswer A;
  TFontSpec F = FFont;
  if (DialogScript().Take(TDialogAnswer::akFont, A)) {
    if (A.Kind != TDialogAnswer::akFont) return false;
    F.Name = A.Text;
    // A Value of zero or less keeps the current size.
    if (A.Value > 0) F.Size = A.Value;
  } else if (!WidgetSet().RunFontDialog(F)) {
    return false;
  }
  if (IsDestroying()) return false;
  FFont = F;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

std::string TClipboard::AsText() const { return WidgetSet().ClipboardText(); }
void TClipboard::SetAsText(const std::string& Value) { WidgetSet().SetClipboardText(Value); }

TClipboard& Clipboard() {
  static TClipboard C;
  return C;
}
