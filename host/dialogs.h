// The common dialogs (open and save a file, pick a colour or a font) and the text clipboard, on the
// widget set's native dialogs; and the scripted answers that let tests drive every dialog without a
// user: a queued answer is taken instead of showing the dialog.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/widgetset.h"

PICTAVO_ENUM(TOpenOption, ofOverwritePrompt, ofFileMustExist, ofPathMustExist, ofHideReadOnly)
using TOpenOptions = TSet<TOpenOption>;

class TCommonDialog : public TComponent {
  DECLARE_PUBLISHED(TCommonDialog, TComponent)
 public:
  using TComponent::TComponent;
  // True when the user confirmed the dialog. A dialog whose free began while it ran (its owner's free
  // begins its own) answers false and keeps its values.
  virtual bool Execute() = 0;
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

 private:
  std::string FTitle;
};

class TOpenDialog : public TCommonDialog {
  DECLARE_PUBLISHED(TOpenDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  // "Description|*.a;*.b|Other|*.c".
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  int32_t FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
  // Added, after a ".", to a chosen name without an extension.
  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  // When set, makes the name that is used of the chosen one (after the default extension is added),
  // before the overwrite prompt asks about it.
  std::function<std::string(const std::string&)> NameRule;

 protected:
  bool DoExecute(bool Save);

 private:
  std::string FFileName;
  std::string FFilter;
  int32_t FFilterIndex = 1;
  std::string FDefaultExt;
  std::string FInitialDir;
  TOpenOptions FOptions = {ofHideReadOnly};
};

// Asks before replacing an existing file when ofOverwritePrompt is set; a "no" shows the dialog again.
class TSaveDialog : public TOpenDialog {
  DECLARE_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;
  bool Execute() override;
};

class TColorDialog : public TCommonDialog {
  DECLARE_PUBLISHED(TColorDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  // 0x00BBGGRR.
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t Value) { FColor = Value; }

 private:
  uint32_t FColor = 0;
};

class TFontDialog : public TCommonDialog {
  DECLARE_PUBLISHED(TFontDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  const TFontSpec& Font() const { return FFont; }
  void SetFont(const TFontSpec& Value) { FFont = Value; }
  const std::string& FontName() const { return FFont.Name; }
  void SetFontName(const std::string& Value) { FFont.Name = Value; }
  int32_t FontSize() const { return FFont.Size; }
  void SetFontSize(int32_t Value) { FFont.Size = Value; }

 private:
  TFontSpec FFont{"Sans", 10, false, false};
};

// The text clipboard (UTF-8).
class TClipboard {
 public:
  std::string AsText() const;
  void SetAsText(const std::string& Value);
};
TClipboard& Clipboard();

// Scripted answers, oldest first. A dialog, message box or popup menu takes the first answer when there
// is one; the kinds must match (a mismatch raises EInvalidOperation, so a test cannot drift).
struct TDialogAnswer {
  enum TKind { akCancel, akFile, akColor, akFont, akButton, akMenuItem, akText } Kind = akCancel;
  std::string Text;       // file name, font name, menu item caption (without access-key marks) or typed text
  uint32_t Color = 0;     // 0x00BBGGRR
  int32_t Value = 0;      // button result, font size or filter index (0 keeps the dialog's)
  // Runs when the dialog takes the answer, before it closes: what a timer or another window does while
  // the dialog is up.
  std::function<void()> Meanwhile;
};

class TDialogScript {
 public:
  void Cancel() { Push({TDialogAnswer::akCancel, {}, 0, 0, {}}); }
  void File(const std::string& Name, int32_t FilterIndex = 0) { Push({TDialogAnswer::akFile, Name, 0, FilterIndex, {}}); }
  void Color(uint32_t Value) { Push({TDialogAnswer::akColor, {}, Value, 0, {}}); }
  void Font(const std::string& Name, int32_t Size) { Push({TDialogAnswer::akFont, Name, 0, Size, {}}); }
  void Button(TModalResult Value) { Push({TDialogAnswer::akButton, {}, 0, Value, {}}); }
  void MenuItem(const std::string& Caption) { Push({TDialogAnswer::akMenuItem, Caption, 0, 0, {}}); }
  void Text(const std::string& Value) { Push({TDialogAnswer::akText, Value, 0, 0, {}}); }
  void Push(TDialogAnswer A) { FAnswers.push_back(std::move(A)); }
  // Gives the last queued answer work to run while its dialog is up.
  void Meanwhile(std::function<void()> Work) { FAnswers.back().Meanwhile = std::move(Work); }
  bool Empty() const { return FAnswers.empty(); }
  int Count() const { return static_cast<int>(FAnswers.size()); }
  void Clear() {
    FAnswers.clear();
    Messages.clear();
  }
  // Takes the first answer; false when none is queued. A cancel answers every kind.
  bool Take(TDialogAnswer::TKind Kind, TDialogAnswer& Answer);
  // The texts of the message boxes that took an answer, oldest first.
  std::vector<std::string> Messages;

 private:
  std::deque<TDialogAnswer> FAnswers;
};
TDialogScript& DialogScript();
