// Forms: top-level windows whose layout comes from an embedded "FORMDATA" resource (binary component
// form, "TPF0"), shown modelessly or modally; and the screen with its facts.
//
// A form class other than TForm itself reads the resource named after its class when it is created
// (after construction, so the final class is known) and then fires OnCreate; a resource that is missing
// or cannot be read raises, and the half-built form is freed before the exception leaves the creation.
#pragma once

#include <string>
#include <vector>

#include "host/controls.h"
#include "host/scoped.h"

class TMainMenu;

PICTAVO_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
             poMainFormCenter, poOwnerFormCenter)
PICTAVO_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
PICTAVO_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
// TCloseAction stands beside its refusal (host/events.h).
using TCloseEvent = TAnswerEvent<TRefuseClose, TObject*, TCloseAction&>;
using TCloseQueryEvent = TAnswerEvent<TRefuseClose, TObject*, bool&>;

// The size limits of a form; 0 is no limit.
class TSizeConstraints : public TPersistent {
  DECLARE_PUBLISHED(TSizeConstraints, TPersistent)
 public:
  int32_t MinWidth() const { return FMinWidth; }
  void SetMinWidth(int32_t Value);
  int32_t MinHeight() const { return FMinHeight; }
  void SetMinHeight(int32_t Value);
  void Assign(TPersistent* Source) override;
  TEvent<> OnChange;

 private:
  int32_t FMinWidth = 0;
  int32_t FMinHeight = 0;
};

class TCustomForm : public TWinControl {
  DECLARE_PUBLISHED(TCustomForm, TWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // A form of class T without reading its resource (a form built in code).
  template <class T>
  static T* CreateNew(TComponent* AOwner) {
    NextFormIsNew() = true;
    return Create<T>(AOwner);
  }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  // The form a popup form opens from: it shows with that form's window, at points read from it. Taken
  // when the window is made.
  TCustomForm* PopupParent() const { return FPopupParent; }
  void SetPopupParent(TCustomForm* Value) { FPopupParent = Value; }
  // The client area is the whole window: the menu bar, when there is one, lies above it.
  void SetClientWidth(int32_t Value) { SetWidth(Value); }
  void SetClientHeight(int32_t Value) { SetHeight(Value); }

  void Show();
  void Hide();
  // Shows the form modally and runs a message loop until ModalResult is set or the form goes away;
  // returns ModalResult (mrCancel when the form went away). The handlers the run calls itself (OnShow,
  // OnCloseQuery, OnClose, OnHide) run inside dispatches of its own (host/delivery.h): their raises show
  // at once, while the form stands, in the order raised, not once the code that showed the form returns.
  TModalResult ShowModal();
  bool Modal() const { return FModal; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  // A modal form gets mrCancel; otherwise CloseQuery, OnClose and the chosen action (hide or free).
  // Closing the main form ends the application. A shown form whose window went from outside closes
  // unasked: OnCloseQuery is not asked and OnClose's caNone keeps it no more than caHide would.
  void Close();
  // OnCloseQuery's answer.
  bool CloseQuery();
  // Frees the form from the event loop, after the current handler returned; nothing once its free has
  // begun.
  void Release();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  TWindowParams CreateParams() override;
  void CreateWnd() override;
  void CloseRequested() override;
  void NativeWindowGone() override;
  void BoundsChangedByWindow(const TRect& R) override;
  void BoundsChanged() override;
  void VisibleChanged() override;
  void Loaded() override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  virtual void DoClose(TCloseAction& Action);
  // Moves the form to its place by Position before it is first shown.
  void PlaceForm();

 private:
  static bool& NextFormIsNew();
  void ReadFormResource();
  // OnClose and the action it chose; caNone keeps the form only when it may stay.
  void Closing(bool MayStay);
  void ApplyMenu();
  void ConstraintsChanged();

  std::string FCaption;
  TPosition FPosition = poDesigned;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
  TOwned<TSizeConstraints> FConstraints;
  // The window shows no menu once it goes.
  TWeakNotify<TMainMenu> FMenu{[this](TMainMenu*) { ApplyMenu(); }};
  TWeak<TCustomForm> FPopupParent;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  // The window of the modal run went: the run ends with a close that cannot be refused.
  bool FWindowWent = false;
  bool FPlaced = false;
  bool FCreatedNew = false;
};

class TForm : public TCustomForm {
  DECLARE_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};

class TScreen;
extern TScreen* Screen;

// The screen: its forms and the facts the controls use.
class TScreen {
 public:
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const { return FForms[static_cast<size_t>(Index)]; }
  TRect WorkAreaRect() const;
  int32_t Width() const;
  int32_t Height() const;
  TPoint CursorPos() const;
  uint32_t DoubleClickTime() const;
  int32_t DoubleClickDistance() const;
  // The cursor every window of the program shows over its own while it is not crDefault (crHourGlass
  // while a long task holds the user-interface thread); shown at once.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

 private:
  friend class TCustomForm;
  std::vector<TCustomForm*> FForms;  // newest first
  TCursor FCursor = crDefault;
};

// Screen's cursor for the life of the scope; the one before comes back however the scope is left.
class TScreenCursorScope {
 public:
  explicit TScreenCursorScope(TCursor Cursor) : FBefore(Screen->Cursor()) { Screen->SetCursor(Cursor); }
  ~TScreenCursorScope() { Screen->SetCursor(FBefore); }
  TScreenCursorScope(const TScreenCursorScope&) = delete;
  TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

 private:
  TCursor FBefore;
};


// Host module start-up and shut-down: the window layer's classes that forms name.
void RegisterFormClasses();
void UnregisterFormClasses();
// The first form on the owner chain that starts at Component (Component itself included); nil when none.
TCustomForm* OwnerForm(TComponent* Component);
// The main form: the first form made through CreateForm. Closing it ends the application.
TCustomForm* MainForm();
// Creates a form of the class (reading its resource) as the application's; the first becomes the main
// form. Exceptions pass to the caller with nothing left behind.
TCustomForm* CreateForm(const TClassInfo& FormClass);
// A message box through the widget set (or the scripted answers); returns mrOk, mrYes or mrNo.
TModalResult MessageDlg(const std::string& Text, TMsgButtons Buttons = mbOKOnly);
// Opens a web link or a document with the desktop's default handler.
bool ShellOpen(const std::string& Target);

// The component named Name among the form's, which must be of the class Class or one derived from it: a
// form without it is broken, and EReadError says which form, which name and which class.
TComponent* FindFormPart(TComponent* Form, const char* Name, const TClassInfo& Class);
template <OwnClassDeclaration T>
T* FormPart(TComponent* Form, const char* Name) {
  return static_cast<T*>(FindFormPart(Form, Name, T::StaticClass()));
}

// The parts of a form that its code uses, each named once with its class in one list: a macro that
// applies its argument to every part,
//   #define MY_FORM_PARTS(X) X(TpxButton, btnOk) X(TpxLabel, labelScale)
// DECLARE_FORM_PARTS(MY_FORM_PARTS) in the class declares a field of each name, nil until bound;
// BIND_FORM_PARTS(MY_FORM_PARTS) in Loaded finds them all (FormPart), so a form read without one of
// them, or with one of another class, raises before OnCreate and is not created.
#define PICTAVO_FORM_PART_FIELD_(Class, Name) Class* Name = nullptr;
#define PICTAVO_BIND_FORM_PART_(Class, Name) Name = FormPart<Class>(this, #Name);
#define DECLARE_FORM_PARTS(List) List(PICTAVO_FORM_PART_FIELD_)
#define BIND_FORM_PARTS(List) List(PICTAVO_BIND_FORM_PART_)
