// The soak's user-interface side of one session of the program: beside the program's window, two forms
// under a form designer (a 2D and a 3D scene holding one object of each kind the editors edit), a
// property inspector that follows the designer's selection, and a running form of the controls that link
// to others (splitter, combo and popup boxes, tabs, tree, lists, animations on hover). It opens the
// registered property editors as the designer's grid opens them, frees designed objects as the designer
// does, makes a drawn handler of its forms raise once, answers the toolkit's dialogs (files from the
// soak's folder, colours, fonts, message buttons) or cancels them, repaints when nothing else did so that
// a hang shows, and publishes where the controls are. After each action it looks that nothing was left
// open: no capture without a button held (or a modal window, a dialog or a grab holding the input), no
// paint of the text layer open, no animation running that no clock steps, and, while the input rests, no
// repaint asked for with nothing animating.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designers/form_designer.h"
#include "tests/chooser_pick.h"
#include "tests/soak/soak_shared.h"

class TComponent;
class TCustomForm;
class TForm;
class TpxInspector;

// The files the dialogs are answered with, all inside the soak's own folder.
struct TSoakFiles {
  std::string Dir;                  // the soak's folder; saves go to Dir/saved
  std::vector<std::string> Files;   // models (good and broken), pictures, styles
};

class TStage : public IFormDesigner {
 public:
  TStage(TSoakShared& Shared, TActionLog& Log, const TSoakFiles& Files);
  ~TStage() override;
  TStage(const TStage&) = delete;
  TStage& operator=(const TStage&) = delete;

  // The stage of the running session; nil between sessions.
  static TStage* Current();
  void Handle(const TSoakRequest& R);

  // IFormDesigner, for the designed forms, the inspector and the editors.
  TComponent* FirstSelected() override;
  void SelectComponent(TPersistent* Instance) override;
  void Modified() override { ++FModified; }
  std::string UniqueName(const std::string& BaseName) override;

  // The selection's component went: the inspector lets go of it first.
  void SelectionFreed();

 private:
  // A property and its editor, or (no property) a material dialog's material for the material designer.
  struct TEditTarget {
    TComponent* Owner;
    TObject* Instance;
    const TPropInfo* Prop;
    std::string Editor;
    std::string Label;
  };
  // A toolkit dialog, followed by a weak reference: the toolkit clears it when the dialog goes.
  struct TDialogRef {
    GtkWidget* Dialog = nullptr;
    explicit TDialogRef(GtkWidget* D) : Dialog(D) {
      g_object_add_weak_pointer(G_OBJECT(D), reinterpret_cast<gpointer*>(&Dialog));
    }
    ~TDialogRef() {
      if (Dialog) g_object_remove_weak_pointer(G_OBJECT(Dialog), reinterpret_cast<gpointer*>(&Dialog));
    }
    TDialogRef(const TDialogRef&) = delete;
    TDialogRef& operator=(const TDialogRef&) = delete;
  };
  // The answer being given: repeated until the dialog goes, since a chooser may pass over an answer
  // while it still reads its folder.
  struct TPendingAnswer : TDialogRef {
    using TDialogRef::TDialogRef;
    uint64_t Seq = 0, A = 0, B = 0;
    int Tries = 0;
    int RespondAt = 0;                // the tick after which the answer is given
    std::optional<TChooserPick> Pick;  // the file an open chooser is answered with, named once
  };
  struct TSeenDialog : TDialogRef {
    using TDialogRef::TDialogRef;
    uint64_t Since = 0;
  };

  void Tick();
  void Heartbeat();
  void PublishTargets();
  void StopSession();

  void BuildDesigns();
  void BuildControls();
  void FreeDesigns();
  std::vector<TComponent*> DesignedComponents() const;
  // What a free takes from: the designed components and the running form's.
  std::vector<TComponent*> FreeableComponents() const;
  std::vector<TEditTarget> EditTargets();
  void CollectEditTargets(TComponent* Owner, TObject* Instance, const std::string& Path, int Depth,
                          std::vector<TEditTarget>& Out);
  void RunEdit(uint64_t Seq, uint64_t Pick);
  void ArmRaise(uint64_t Seq, uint64_t Pick);
  // What the program left open, as the fault's text; empty when nothing.
  std::string LeftOpen() const;
  void Check(uint64_t Seq);
  void QuietBegin(uint64_t Seq);
  void QuietEnd(uint64_t Seq);
  void Select(TComponent* C);
  // What holds the input (a modal form, a toolkit dialog, a grab): a form designer's grid is out of
  // reach then. Empty when nothing does.
  std::string Blocked() const;

  // Dialogs.
  void AnswerTop(uint64_t Seq, uint64_t A, uint64_t B);
  void Answer(GtkDialog* D, uint64_t Seq, uint64_t A, uint64_t B);
  void StepAnswer();
  void CancelStaleDialogs();
  std::string PickFile(GtkFileChooser* FC, uint64_t B) const;

  TSoakShared& FShared;
  TActionLog& FLog;
  const TSoakFiles& FFiles;
  TDesignPalette FPalette;
  guint FTimer = 0;
  uint64_t FTicks = 0;
  uint64_t FLastPaintCount = 0;
  size_t FMessages = 0;  // the messages the loop had shown when the stage last looked
  int FModified = 0;

  TForm* FDesign2D = nullptr;
  TForm* FDesign3D = nullptr;
  TForm* FControls = nullptr;
  TForm* FInspectorForm = nullptr;
  TpxInspector* FInspector = nullptr;
  int FBuilds = 0;
  // The designer's selection, which hears when its component goes.
  TWeakNotify<TComponent> FSelection{[this](TComponent*) { SelectionFreed(); }};

  std::unique_ptr<TPendingAnswer> FAnswer;
  struct TArmed {
    bool Save = false;
    uint64_t Seq = 0, B = 0, Until = 0;
  };
  std::unique_ptr<TArmed> FArmed;
  // A rest of the input: from Since on (once the program settled after the last action) no repaint may
  // be asked of a form in which nothing animates.
  struct TQuiet {
    struct TResting {
      TWeak<TCustomForm> Form;
      uint64_t Asked = 0;  // the repaints asked of its windows
    };
    uint64_t Seq = 0;
    uint64_t Since = 0;  // 0 until the rest began
    std::vector<TResting> Forms;
  };
  std::unique_ptr<TQuiet> FQuiet;
  // The forms in which nothing animates, with the repaints asked of them; none while a dialog or a modal
  // window is open or an answer is under way.
  std::vector<TQuiet::TResting> RestingForms() const;
  static constexpr guint QuietSettleMs = 500;
  // Dialogs as first seen, for the ones left unanswered too long.
  std::vector<std::unique_ptr<TSeenDialog>> FSeen;
};
