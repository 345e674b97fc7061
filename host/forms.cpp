#include "host/forms.h"

#include <algorithm>

#include "host/application.h"
#include "host/delivery.h"
#include "host/dialogs.h"
#include "host/menus.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "host/sysutils.h"

namespace {
TScreen TheScreen;
TCustomForm* TheMainForm = nullptr;
// Posted to free a released form; keyed by the form, so a second Release merges.
constexpr uint32_t CM_RELEASE = 0xB000 + 33;
// Posted to close a form whose window went.
constexpr uint32_t CM_WINDOWWENT = 0xB000 + 34;
}  // namespace

TScreen* Screen = &TheScreen;

// ---------------------------------------------------------------------------------------------
// TSizeConstraints

void TSizeConstraints::Publish(TPublisher<TSizeConstraints>& c) {
  c.Int("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
  c.Int("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
}

void TSizeConstraints::SetMinWidth(int32_t Value) {
  if (Value == FMinWidth) return;
  FMinWidth = std::max(Value, 0);
  OnChange();
}

void TSizeConstraints::SetMinHeight(int32_t Value) {
  if (Value == FMinHeight) return;
  FMinHeight = std::max(Value, 0);
  OnChange();
}

void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* S = As<TSizeConstraints>(Source)) {
    FMinWidth = S->FMinWidth;
    FMinHeight = S->FMinHeight;
    OnChange();
    return;
  }
  inherited::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TCustomForm

void TCustomForm::Publish(TPublisher<TCustomForm>& c) {
  c.Republish("Visible").Default(false);
  c.String("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
  c.Int("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth).Stored(false);
  c.Int("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight).Stored(false);
  c.Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  c.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  c.Enum("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  c.Object("Constraints", &TCustomForm::Constraints, &TCustomForm::SetConstraints);
  c.Component("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  c.Event("OnCreate", &TCustomForm::OnCreate);
  c.Event("OnDestroy", &TCustomForm::OnDestroy);
  c.Event("OnResize", &TCustomForm::OnResize);
  c.Event("OnShow", &TCustomForm::OnShow);
  c.Event("OnHide", &TCustomForm::OnHide);
  c.Event("OnClose", &TCustomForm::OnClose);
  c.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
}

bool& TCustomForm::NextFormIsNew() {
  static bool Flag = false;
  return Flag;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FConstraints(Create<TSizeConstraints>()) {
  FCreatedNew = NextFormIsNew();
  NextFormIsNew() = false;
  FVisible = false;
  FWidth = 320;
  FHeight = 240;
  FConstraints->OnChange = [this] { ConstraintsChanged(); };
  Screen->FForms.insert(Screen->FForms.begin(), this);
}

void TCustomForm::AfterConstruction() {
  inherited::AfterConstruction();
  if (!FCreatedNew && ClassType().Name != "TForm" && ClassType().Name != "TCustomForm") ReadFormResource();
  // The form is whole: a failing handler is reported and the form stays.
  Dispatch([this] { OnCreate(this); });
}

void TCustomForm::ReadFormResource() {
  TResourceStream Stream(ClassName(), "FORMDATA");
  TReader Reader(Stream);
  // A second instance of a form class gets a name of its own ("Form1_1") beside the first.
  Reader.OnSetName = [this](TReader&, TComponent* C, std::string& Name) {
    if (C != this || !Owner()) return;
    const std::string Base = Name;
    for (int I = 1; Owner()->FindComponent(Name) && Owner()->FindComponent(Name) != this; ++I)
      Name = Base + "_" + std::to_string(I);
  };
  Reader.ReadRootComponent(this);
}

void TCustomForm::BeforeDestruction() {
  Destroying();
  Dispatch([this] { OnDestroy.WhileGoing(this); });
  if (TheMainForm == this) TheMainForm = nullptr;
  std::erase(Screen->FForms, this);
  inherited::BeforeDestruction();
}

void TCustomForm::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (HandleAllocated()) Handle()->SetCaption(Value);
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (Value == FMenu) return;
  FMenu = Value;
  ApplyMenu();
}

void TCustomForm::ApplyMenu() {
  if (HandleAllocated() && !IsDestroying()) Handle()->SetMenu(FMenu);
}

void TCustomForm::ConstraintsChanged() {
  if (HandleAllocated()) Handle()->SetMinSize(FConstraints->MinWidth(), FConstraints->MinHeight());
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // Components without a parent (menus, dialogs, timers) first, then the controls.
  if (Root == this)
    for (int I = 0; I < ComponentCount(); ++I)
      if (TComponent* C = Components(I); !C->HasParent()) Proc(C);
  inherited::GetChildren(Proc, Root);
}

TWindowParams TCustomForm::CreateParams() {
  TWindowParams P;
  P.Kind = wkForm;
  P.Bounds = BoundsRect();
  P.Borderless = FBorderStyle == bsNone;
  P.Sizeable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
  P.StayOnTop = FFormStyle == fsStayOnTop;
  if (FPopupParent && FPopupParent->HandleAllocated()) P.PopupParent = FPopupParent->Handle();
  return P;
}

void TCustomForm::CreateWnd() {
  TNativeWindow* H = Handle();
  H->SetCaption(FCaption);
  H->SetMinSize(FConstraints->MinWidth(), FConstraints->MinHeight());
  if (FMenu) H->SetMenu(FMenu);
}

void TCustomForm::BoundsChanged() {
  Dispatch([this] { OnResize(this); });
}

void TCustomForm::BoundsChangedByWindow(const TRect& R) {
  const bool Sized = R.Width() != FWidth || R.Height() != FHeight;
  if (!Sized) {
    FLeft = R.Left;
    FTop = R.Top;
    return;
  }
  inherited::BoundsChangedByWindow(R);
}

void TCustomForm::PlaceForm() {
  if (FPlaced) return;
  FPlaced = true;
  if (FPosition != poScreenCenter && FPosition != poDesktopCenter && FPosition != poMainFormCenter &&
      FPosition != poOwnerFormCenter)
    return;
  const TRect W = Screen->WorkAreaRect();
  // A form larger than the work area starts at its top left: centred, its caption and menu would lie
  // beyond the screen's edge, out of reach.
  SetBounds(W.Left + std::max(0, (W.Width() - FWidth) / 2), W.Top + std::max(0, (W.Height() - FHeight) / 2), FWidth,
            FHeight);
}

void TCustomForm::Show() {
  SetVisible(true);
  if (HandleAllocated()) Handle()->SetVisible(true);  // raises a form that was shown already
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::VisibleChanged() {
  if (IsLoading() || IsDestroying()) return;
  if (FVisible) {
    PlaceForm();
    HandleNeeded();
    Handle()->SetVisible(true);
    OnShow(this);
  } else if (HandleAllocated()) {
    Handle()->SetVisible(false);
    OnHide(this);
  }
}

void TCustomForm::Loaded() {
  inherited::Loaded();
  if (FVisible) VisibleChanged();
}

void TCustomForm::SetModalResult(TModalResult Value) { FModalResult = Value; }

bool TCustomForm::CloseQuery() {
  bool CanClose = true;
  OnCloseQuery(this, CanClose);
  return CanClose;
}

void TCustomForm::DoClose(TCloseAction& Action) { OnClose(this, Action); }

TModalResult TCustomForm::ShowModal() {
  if (FModal || FVisible) throw EInvalidOperation("Cannot make a visible window modal");
  CancelDrag();
  if (TWinControl* C = GetCaptureControl()) C->SetMouseCapture(false);
  TNestedLoop Running;
  FModal = true;
  FModalResult = mrNone;
  FWindowWent = false;
  // The run ends, answering mrCancel, once a handler has begun to free the form. What the run does between
  // its turns is a dispatch of its own, so that the raises of the handlers it calls show there, while the
  // form stands; a raise of its own work goes on to the caller.
  try {
    {
      TDispatch Showing;
      Show();
      if (!Freeing()) Handle()->SetModal(true);
    }
    while (!Freeing()) {
      if (Application)
        Application->HandleMessage();
      else
        EventLoop().RunOnce(true, nullptr);
      if (Freeing()) break;
      if (Application && Application->Terminated()) FModalResult = mrCancel;
      if (FModalResult == mrNone) continue;
      // The close handlers may refuse (caNone, or CanClose false): the loop goes on. Not when the window
      // went.
      bool Closes = false;
      {
        TDispatch Closing;
        TCloseAction Action = caHide;
        if (FWindowWent || CloseQuery()) {
          DoClose(Action);
          Closes = Action != caNone || FWindowWent;
          if (Closes && Action == caFree) Release();
        }
      }
      if (Closes) break;
      FModalResult = mrNone;
    }
  } catch (...) {
    if (!Freeing()) {
      FModal = false;
      FWindowWent = false;
      if (HandleAllocated()) Handle()->SetModal(false);
      Hide();
    }
    throw;
  }
  if (Freeing()) return mrCancel;
  FModal = false;
  if (FWindowWent && TheMainForm == this && Application) Application->Terminate();
  FWindowWent = false;
  TDispatch Hiding;
  if (HandleAllocated()) Handle()->SetModal(false);
  Hide();
  return FModalResult;
}

void TCustomForm::Close() {
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (CloseQuery()) Closing(true);
}

void TCustomForm::Closing(bool MayStay) {
  // Asked first: a close handler that frees the main form takes it out of that place.
  const bool Main = TheMainForm == this;
  TCloseAction Action = caHide;
  DoClose(Action);
  if (Action == caNone && MayStay) return;
  if (Main) {
    if (Application) Application->Terminate();
    if (!Freeing()) Hide();
    return;
  }
  if (Action == caFree)
    Release();
  else
    Hide();
}

void TCustomForm::CloseRequested() { Close(); }

void TCustomForm::NativeWindowGone() {
  inherited::NativeWindowGone();
  // A hidden form has nothing to close; one its drag's handlers freed is gone.
  if (!FVisible || Freeing()) return;
  if (FModal) {
    FWindowWent = true;
    FModalResult = mrCancel;
    return;
  }
  // From the loop: the window layer tells of the window from inside its own event handling.
  EventLoop().Post(
      [this] {
        if (FVisible) Closing(false);
      },
      TPostKey{this, CM_WINDOWWENT});
}

void TCustomForm::Release() {
  // A form whose free has begun (its close handler freed it) has had its posted calls taken back
  // already: a free posted now would run after it is gone.
  if (Freeing()) return;
  Hide();
  EventLoop().Post([this] { Free(this); }, TPostKey{this, CM_RELEASE});
}

// ---------------------------------------------------------------------------------------------
// Class registration

// The window layer's classes that forms may name.
void RegisterFormClasses() {
  RegisterClasses<TControl, TWinControl, TCustomControl, TCustomForm, TForm, TMenuItem, TMainMenu, TPopupMenu,
                  TOpenDialog, TSaveDialog, TColorDialog, TFontDialog>();
}

void UnregisterFormClasses() {
  UnRegisterClasses<TControl, TWinControl, TCustomControl, TCustomForm, TForm, TMenuItem, TMainMenu, TPopupMenu,
                    TOpenDialog, TSaveDialog, TColorDialog, TFontDialog>();
}

// ---------------------------------------------------------------------------------------------
// Screen and application helpers

TRect TScreen::WorkAreaRect() const { return WidgetSet().WorkArea(); }
int32_t TScreen::Width() const { return WidgetSet().ScreenRect().Width(); }
int32_t TScreen::Height() const { return WidgetSet().ScreenRect().Height(); }
TPoint TScreen::CursorPos() const { return WidgetSet().CursorPos(); }
uint32_t TScreen::DoubleClickTime() const { return WidgetSet().DoubleClickTime(); }

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  WidgetSet().SetScreenCursor(Value);
}
int32_t TScreen::DoubleClickDistance() const { return WidgetSet().DoubleClickDistance(); }

TCustomForm* OwnerForm(TComponent* Component) {
  for (TComponent* C = Component; C; C = C->Owner())
    if (auto* F = As<TCustomForm>(C)) return F;
  return nullptr;
}

TCustomForm* MainForm() { return TheMainForm; }

TComponent* FindFormPart(TComponent* Form, const char* Name, const TClassInfo& Class) {
  TComponent* Part = Form->FindComponent(Name);
  if (!Part) throw EReadError(Form->ClassName() + " has no " + Class.Name + " named " + Name);
  if (!Part->InheritsFrom(Class))
    throw EReadError(Form->ClassName() + "'s " + Name + " is a " + Part->ClassName() + ", not a " + Class.Name);
  return Part;
}

TCustomForm* CreateForm(const TClassInfo& FormClass) {
  if (!FormClass.InheritsFrom(TCustomForm::StaticClass()))
    throw EInvalidOperation(FormClass.Name + " is not a form class");
  auto* F = static_cast<TCustomForm*>(FormClass.Create(Application));
  if (!TheMainForm) TheMainForm = F;
  return F;
}

TModalResult MessageDlg(const std::string& Text, TMsgButtons Buttons) {
  // A scripted answer's work runs as the box's loop would.
  TNestedLoop Run;
  TDialogAnswer A;
  if (DialogScript().Take(TDialogAnswer::akButton, A)) {
    DialogScript().Messages.push_back(Text);
    return A.Kind == TDialogAnswer::akCancel ? (Buttons == mbYesNo ? mrNo : mrOk) : A.Value;
  }
  return WidgetSet().MessageBox(Application ? Application->Title() : std::string(), Text, Buttons);
}

bool ShellOpen(const std::string& Target) { return WidgetSet().OpenDocument(Target); }
