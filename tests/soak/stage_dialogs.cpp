// The stage's answers to the toolkit's dialogs, and the controls it publishes for the input thread.
#include <algorithm>
#include <filesystem>
#include <string>

#include "engine2d/control.h"
#include "engine2d/scene_intf.h"
#include "host/forms.h"
#include "tests/soak/stage.h"

namespace {

// The fonts a user picks in the font chooser: families the set-up installs, odd sizes among them.
const char* const Fonts[] = {"DejaVu Sans 12", "Liberation Serif Bold 20", "DejaVu Sans Mono Italic 7",
                             "Liberation Sans 1", "DejaVu Serif Bold Italic 48"};

// Every button a message dialog may have.
const GtkResponseType Responses[] = {GTK_RESPONSE_OK,    GTK_RESPONSE_YES,    GTK_RESPONSE_NO,    GTK_RESPONSE_CANCEL,
                                     GTK_RESPONSE_CLOSE, GTK_RESPONSE_ACCEPT, GTK_RESPONSE_REJECT};

// Each call of StepAnswer counts a try, and on the 81st try the dialog is cancelled instead of
// answered.
constexpr int MaxTries = 80;            // ticks an answer is repeated before the dialog is cancelled
// RespondAt is set to this on the first try and Due needs Tries > RespondAt, so the first call
// leaves Tries at 1 and only the ninth call (Tries 9 > 8) gives the response.
constexpr int ReadTicks = 8;            // ticks a user reads a dialog before answering it
// A dialog first seen at time t is cancelled once SoakNow() reaches t + 5000, unless it is the one
// being answered; Since is then reset, so a dialog that stays is cancelled again only every 5000
// ms.
constexpr uint64_t PatienceMs = 5000;   // a dialog nobody answers is cancelled after this

template <class F>
void ForEachToplevel(F&& Do) {
  // The list is new but its windows are not referenced, so only the list itself is freed.
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next) Do(GTK_WIDGET(I->data));
  g_list_free(L);
}

bool DialogMapped(GtkWidget* W) { return GTK_IS_DIALOG(W) && gtk_widget_get_mapped(W); }

std::string Title(GtkWidget* W) {
  const char* T = gtk_window_get_title(GTK_WINDOW(W));
  return T ? T : "";
}

// Records each visible control that has a scene, at any depth down to 8 under C, with its screen
// rectangle clipped to the form's client area. For example, a control spanning screen x 90..200 in
// a form from 100 to 150 gives L 100, Rt 150 and width 50.
void CollectTargets(TComponent* C, const std::string& Window, const TRect& Form, std::vector<TSoakTarget>& Out,
                    int Depth) {
  for (int I = 0; I < C->ComponentCount(); ++I) {
    TComponent* K = C->Components(I);
    if (auto* V = As<TpxControl>(K); V && V->Scene() && V->IsParentedVisible()) {
      const TpxRect R = V->GetAbsoluteRect();
      // The absolute rectangle is in the scene's client coordinates, as floats truncated to int32,
      // so both corners go through the scene to reach the screen.
      const TPoint A = V->Scene()->ClientToScreen(TPoint{static_cast<int32_t>(R.Left), static_cast<int32_t>(R.Top)});
      const TPoint B =
          V->Scene()->ClientToScreen(TPoint{static_cast<int32_t>(R.Right), static_cast<int32_t>(R.Bottom)});
      const int L = std::max(A.X, Form.Left), T = std::max(A.Y, Form.Top), Rt = std::min(B.X, Form.Right),
                Bt = std::min(B.Y, Form.Bottom);
      // Clipped sizes below 3 pixels, including negative ones for a control wholly outside the
      // form, are dropped.
      if (Rt - L >= 3 && Bt - T >= 3)
        Out.push_back({K->ClassName() + " " + K->Name(), Window, L, T, Rt - L, Bt - T});
    }
    // The walk goes on under every component, control or not; the form itself is depth 0.
    if (Depth < 8) CollectTargets(K, Window, Form, Out, Depth + 1);
  }
}

}  // namespace

// The targets are gathered outside the lock and swapped in whole. The guard is declared after T
// and Modal, so it is released first and the previous vectors are freed outside the lock.
void TStage::PublishTargets() {
  std::vector<TSoakTarget> T;
  std::vector<std::string> Modal;
  for (int I = 0; I < Screen->FormCount(); ++I) {
    TCustomForm* F = Screen->Forms(I);
    if (!F->Visible() || !F->HandleAllocated()) continue;
    if (F->Modal()) Modal.push_back(F->Caption());
    const TPoint O = F->ClientToScreen(TPoint{0, 0});
    CollectTargets(F, F->Caption(), TRect{O.X, O.Y, O.X + F->ClientWidth(), O.Y + F->ClientHeight()}, T, 0);
  }
  std::lock_guard<std::mutex> G(FShared.Lock);
  FShared.Targets.swap(T);
  FShared.Modal.swap(Modal);
}

// ---------------------------------------------------------------------------------------------
// Dialogs

std::string TStage::PickFile(GtkFileChooser* FC, uint64_t B) const {
  // These are pointers into FFiles.Files, which this method only reads.
  std::vector<const std::string*> Listed;
  for (const std::string& F : FFiles.Files)
    if (ChooserLists(FC, F)) Listed.push_back(&F);
  // Now and then a file the filter does not list, as a user types a name.
  if (Listed.empty() || B % 8 == 0) {
    Listed.clear();
    for (const std::string& F : FFiles.Files) Listed.push_back(&F);
  }
  // The low three bits choose whether the list widens, and the bits above them choose the index: B
  // = 43 keeps the filtered list (43 % 8 = 3) and takes index 5 modulo its size. The result is
  // empty only when FFiles.Files is.
  return Listed.empty() ? std::string() : *Listed[(B >> 3) % Listed.size()];
}

// FSeen holds dialogs in the order they were first seen, so the last mapped one is the newest. The
// toplevel list is used only when FSeen has no mapped dialog.
void TStage::AnswerTop(uint64_t Seq, uint64_t A, uint64_t B) {
  GtkWidget* Top = nullptr;
  // The newest dialog: the last one seen.
  for (const auto& S : FSeen)
    if (S->Dialog && gtk_widget_get_mapped(S->Dialog)) Top = S->Dialog;
  if (!Top) ForEachToplevel([&](GtkWidget* W) { Top = DialogMapped(W) ? W : Top; });
  if (!Top) {
    FLog.Note(Seq, "no dialog to answer");
    return;
  }
  Answer(GTK_DIALOG(Top), Seq, A, B);
}

void TStage::Answer(GtkDialog* D, uint64_t Seq, uint64_t A, uint64_t B) {
  // Replacing FAnswer drops any answer still pending, and its weak pointer goes with it.
  FAnswer = std::make_unique<TPendingAnswer>(GTK_WIDGET(D));
  FAnswer->Seq = Seq;
  FAnswer->A = A;
  FAnswer->B = B;
  StepAnswer();
}

// Each call counts one try. The choice comes from A and B and is set up on the first try; the
// response is given only once the try is Due.
void TStage::StepAnswer() {
  if (!FAnswer) return;
  GtkWidget* W = FAnswer->Dialog;
  // The weak pointer is cleared when the dialog is destroyed. An unmapped dialog also ends the
  // answer.
  if (!W || !gtk_widget_get_mapped(W)) {
    FAnswer.reset();
    return;
  }
  GtkDialog* D = GTK_DIALOG(W);
  TPendingAnswer& P = *FAnswer;
  const uint64_t A = P.A, B = P.B;
  const bool First = P.Tries++ == 0;
  if (First) P.RespondAt = ReadTicks;
  // Only the first try logs, so repeated tries do not flood the log.
  auto Note = [&](const std::string& Text) {
    if (First) FLog.Note(P.Seq, "'" + Title(W) + "': " + Text);
  };
  if (P.Tries > MaxTries) {
    FLog.Note(P.Seq, "'" + Title(W) + "' did not take the answer: cancelled");
    gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
    return;
  }
  const bool Due = P.Tries > P.RespondAt;
  if (GTK_IS_FILE_CHOOSER(W)) {
    GtkFileChooser* FC = GTK_FILE_CHOOSER(W);
    if (A % 4 == 0) {
      Note("cancel");
      if (Due) gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
    } else if (gtk_file_chooser_get_action(FC) == GTK_FILE_CHOOSER_ACTION_SAVE) {
      // The name is Names[B % 6] followed by (B >> 8) % 20. For example, B = 0x305 (773) gives
      // index 5 and the number 3, so the name is "style3".
      if (First) {
        static const char* const Names[] = {"icon", "soak icon", "icon.png", "icon.ico", "icon.icns", "style"};
        const std::string Name = Names[B % std::size(Names)] + std::to_string((B >> 8) % 20);
        Note("save as " + Name);
        gtk_file_chooser_set_current_folder(FC, (FFiles.Dir + "/saved").c_str());
        gtk_file_chooser_set_current_name(FC, Name.c_str());
      } else if (Due && ChooserIn(FC, FFiles.Dir + "/saved")) {
        gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
      }
    } else {
      // The file is picked once and kept across tries. Accepting waits until the chooser shows it
      // selected.
      if (First) P.Pick.emplace(PickFile(FC, B));
      Note("open " + std::filesystem::path(P.Pick->Path()).filename().string());
      if (P.Pick->Selected(FC) && Due) gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
    }
  } else if (GTK_IS_COLOR_CHOOSER(W)) {
    // The colour comes from the three low bytes of B. For example, 0x0080FF gives red 1.0, green
    // 128/255 and blue 0.
    const GdkRGBA C{(B & 0xFF) / 255.0, ((B >> 8) & 0xFF) / 255.0, ((B >> 16) & 0xFF) / 255.0, 1.0};
    Note(A % 3 == 0 ? "cancel" : "colour #" + std::to_string(B & 0xFFFFFF));
    if (First && A % 3 != 0) gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(W), &C);
    if (Due) gtk_dialog_response(D, A % 3 == 0 ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  } else if (GTK_IS_FONT_CHOOSER(W)) {
    const char* F = Fonts[B % std::size(Fonts)];
    Note(A % 3 == 0 ? std::string("cancel") : std::string("font ") + F);
    if (First && A % 3 != 0) gtk_font_chooser_set_font(GTK_FONT_CHOOSER(W), F);
    if (Due) gtk_dialog_response(D, A % 3 == 0 ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  } else {
    // A picks among the buttons the dialog actually has. With none of them, DELETE_EVENT answers
    // it as if its window were closed.
    std::vector<GtkResponseType> Have;
    for (GtkResponseType R : Responses)
      if (gtk_dialog_get_widget_for_response(D, R)) Have.push_back(R);
    const GtkResponseType R = Have.empty() ? GTK_RESPONSE_DELETE_EVENT : Have[A % Have.size()];
    Note("response " + std::to_string(static_cast<int>(R)));
    if (Due) gtk_dialog_response(D, R);
  }
}

// Entries whose dialogs are gone are dropped first. Newly mapped dialogs are recorded with the
// current time, and those seen longer than PatienceMs are cancelled.
void TStage::CancelStaleDialogs() {
  const uint64_t Now = SoakNow();
  FSeen.erase(std::remove_if(FSeen.begin(), FSeen.end(), [](const auto& S) { return !S->Dialog; }), FSeen.end());
  ForEachToplevel([&](GtkWidget* W) {
    if (!DialogMapped(W)) return;
    auto It = std::find_if(FSeen.begin(), FSeen.end(), [&](const auto& S) { return S->Dialog == W; });
    if (It == FSeen.end()) {
      FSeen.push_back(std::make_unique<TSeenDialog>(W));
      FSeen.back()->Since = Now;
      return;
    }
    if (Now < (*It)->Since + PatienceMs || (FAnswer && FAnswer->Dialog == W)) return;
    (*It)->Since = Now;
    FLog.Note(FShared.Acked, "'" + Title(W) + "' left unanswered: cancelled");
    gtk_dialog_response(GTK_DIALOG(W), GTK_RESPONSE_CANCEL);
  });
}
