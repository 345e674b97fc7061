#include "controls2d/popups.h"

#include "controls2d/control_helpers.h"
#include "engine2d/canvas.h"
#include "engine2d/resources.h"
#include "host/application.h"
#include "host/delivery.h"

namespace {

// The form whose window shows Scene, which a popup placed from the scene's points opens from: a window
// control's form, else the first form that owns the scene (a layer's).
TCustomForm* FormShowing(IpnScene* Scene) {
  TComponent* C = Scene ? Scene->GetComponent() : nullptr;
  if (auto* Control = As<TControl>(C))
    if (TCustomForm* F = Control->ParentForm()) return F;
  return C ? OwnerForm(C) : nullptr;
}

// Runs one message, waiting for one when none is queued.
void HandleOneMessage() {
  if (Application)
    Application->HandleMessage();
  else
    EventLoop().RunOnce(true, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxPopupForm

TpxPopupForm::TpxPopupForm(TComponent* AOwner) : TCustomForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesigned);
}

TWindowParams TpxPopupForm::CreateParams() {
  TWindowParams P = inherited::CreateParams();
  P.Popup = true;
  P.PopupStays = FPopup && FPopup->StaysOpen();
  return P;
}

void TpxPopupForm::Deactivated() {
  inherited::Deactivated();
  if (FPopup && !FPopup->StaysOpen()) FPopup->ClosePopup();
}

void TpxPopupForm::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  Action = caFree;
  if (FPopup) {
    FClosingForm = true;
    FPopup->ClosePopup();
  }
}

// ---------------------------------------------------------------------------------------------
// TpxPopup

void TpxPopup::Publish(TPublisher<TpxPopup>& c) {
  c.Bool("IsOpen", &TpxPopup::IsOpen, &TpxPopup::SetIsOpen).NoDefault();
  c.Float("HorizontalOffset", &TpxPopup::HorizontalOffset, &TpxPopup::SetHorizontalOffset);
  c.Float("VerticalOffset", &TpxPopup::VerticalOffset, &TpxPopup::SetVerticalOffset);
  c.Enum("Placement", &TpxPopup::Placement, &TpxPopup::SetPlacement);
  c.Component("PlacementTarget", &TpxPopup::PlacementTarget, &TpxPopup::SetPlacementTarget);
  c.Object("PlacementRectangle", &TpxPopup::PlacementRectangle, &TpxPopup::SetPlacementRectangle);
  c.Bool("StaysOpen", &TpxPopup::StaysOpen, &TpxPopup::SetStaysOpen).Default(false);
  c.Component("Style", &TpxPopup::Style, &TpxPopup::SetStyle);
  c.Bool("DragWithParent", &TpxPopup::DragWithParent, &TpxPopup::SetDragWithParent).Default(false);
  c.Republish("Visible").Default(false);
}

TpxPopup::TpxPopup(TComponent* AOwner) : TpxControl(AOwner) {
  FPlacementRectangle.reset(Create<TpxBounds>(TpxRect{0, 0, 0, 0}));
  SetVisible(false);
}

void TpxPopup::BeforeDestruction() {
  Destroying();
  ClosePopup();
  inherited::BeforeDestruction();
}

void TpxPopup::SetStyle(TpxResources* Value) { FStyle = Value; }

void TpxPopup::SetIsOpen(bool Value) {
  if (FIsOpen == Value) return;
  if (FScene && FScene->GetDesignTime()) return;
  FIsOpen = Value;
  if (FIsOpen)
    Popup();
  else
    ClosePopup();
}

void TpxPopup::Paint() {
  inherited::Paint();
  if (!FScene || !FScene->GetDesignTime()) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const TpxRect R = GetLocalRect();
  Canvas->SetStrokeThickness(1);
  Canvas->SetStrokeDash(pnDashDash);
  Canvas->Stroke()->SetStyle(pnBrushSolid);
  Canvas->Stroke()->SetSolidColor(MakeColor(144, 144, 144, 160));
  Canvas->DrawRect(TpxRect{R.Left + 0.5f, R.Top + 0.5f, R.Right - 0.5f, R.Bottom - 0.5f}, 0, 0, AllCorners,
                   GetAbsoluteOpacity(), pnCornerRound);
}

void TpxPopup::Popup() {
  if (FClosing) {
    FIsOpen = false;
    return;
  }
  if (FPopupForm) {
    ClosePopup();
    return;
  }
  TCustomForm* From = FormShowing(PlacementScene());
  if (!From) From = OwnerForm(this);
  FPopupForm = TCustomForm::CreateNew<TpxPopupForm>(nullptr);
  FPopupForm->SetPopupParent(From);
  FPopupForm->SetBounds(FPopupForm->Left(), FPopupForm->Top(), Round(Width()), Round(Height()));
  ApplyPlacement();
  FPopupForm->FPopup = this;
  FPopupForm->FClosingForm = false;
  FPopupScene = Create<TpxScene>(FPopupForm);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the popup form, which the popup releases as it closes or goes
  FPopupScene->SetTransparency(true);
  FPopupScene->SetParent(FPopupForm);
  FPopupScene->SetAlign(alClient);
  if (FStyle)
    FPopupScene->SetStyle(FStyle);
  else if (FScene)
    FPopupScene->SetStyle(FScene->GetStyle());
  FPopupScene->SetBounds(0, 0, Round(Width()), Round(Height()));
  // Escape closes the popup as a press outside it does.
  FPopupScene->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    if (Key == VkEscape && FPopupForm) FPopupForm->WMDeactivate();
  };
  FSavedParent = Parent();
  FSavedScene = FScene;
  FSavedSceneComponent = FScene ? FScene->GetComponent() : nullptr;
  // The popup scene takes the popup from where it stands once it accepts it; refused (while a paint
  // lends the popup a parent, say), the popup stays there and does not open.
  FPopupScene->AddObject(this);
  if (FScene != FPopupScene) {
    FinishClose(FPopupForm);
    return;
  }
  FPopupScene->RealignRoot();
  SetScene(FPopupScene);
  // Shown only once it stands in its own window: where it stood, it shows nothing.
  SetVisible(true);
  RenewStyle();
  ApplyStyle();
  FPopupForm->Show();
  FPopupScene->SetFocus();
  FIsOpen = true;
  ApplyTriggerEffect(this, "IsOpen");
  StartTriggerAnimation(this, "IsOpen");
  if (FDragWithParent && FStaysOpen) {
    FDragTimer.reset(Create<TTimer>(this));
    FDragTimer->SetInterval(10);
    FDragTimer->OnTimer = [this](TObject*) { ApplyPlacement(); };
    FDragTimer->SetEnabled(true);
  }
}

void TpxPopup::ClosePopup() {
  if (!FPopupForm) return;
  if (FClosing) {
    // Destroyed while the closing animations run: the waiting close finds nothing left to do.
    if (IsDestroying()) FinishClose(FPopupForm);
    return;
  }
  FDragTimer.reset();
  FClosing = true;
  FIsOpen = false;
  if (!IsDestroying()) {
    // The wait runs the message loop: a free meanwhile (or the form going) finishes the close itself.
    TNestedLoop Waiting;
    ApplyTriggerEffect(this, "IsOpen");
    StartTriggerAnimationWait(this, "IsOpen");
    if (!FClosing) return;
  }
  FinishClose(FPopupForm);
}

void TpxPopup::FinishClose(TpxPopupForm* Form) {
  FClosing = false;
  FIsOpen = false;
  FDragTimer.reset();
  SetVisible(false);
  if (FPopupScene) FPopupScene->RemoveObject(this);
  if (!IsDestroying()) {
    if (FSavedParent)
      SetParent(FSavedParent);
    else if (FSavedScene)
      FSavedScene->AddObject(this);
  }
  SetScene(FSavedScene);
  FSavedParent = nullptr;
  FPopupForm = nullptr;
  FPopupScene = nullptr;
  // Its parent or scene went while it was open and it found no place to go back to: with no owner either,
  // nothing else would free it, so it goes as it would have gone with them.
  const bool Orphaned = FLostPlace && !IsDestroying() && !Owner() && !Parent() && !FScene;
  FLostPlace = false;
  if (Form) {
    Form->FPopup = nullptr;
    // A closing form frees itself; any other is freed from the event loop, since the close may come from
    // inside one of its own windows' handlers.
    if (!Form->FClosingForm) Form->Release();
  }
  if (Orphaned) Free(this);
}

TModalResult TpxPopup::PopupModal() {
  TNestedLoop Running;
  return RunModal();
}

TModalResult TpxPopup::RunModal() {
  if (FClosing) {
    FIsOpen = false;
    if (FPopupForm) ClosePopup();
    return mrNone;
  }
  FStaysOpen = true;
  Popup();
  // Runs while the popup is open: closing it, or freeing it (which closes it), ends the run.
  TModalResult Result = mrCancel;
  while (FPopupForm) {
    HandleOneMessage();
    if (!FPopupForm) break;
    if (Application && Application->Terminated()) FPopupForm->SetModalResult(mrCancel);
    if (FPopupForm->ModalResult() != mrNone) {
      Result = FPopupForm->ModalResult();
      break;
    }
    ApplyPlacement();
  }
  ClosePopup();
  return Result;
}

TpxVisualObject* TpxPopup::PlacementObject() const {
  if (FPlacementTarget) return FPlacementTarget;
  TpxObject* P = FPopupForm && !Parent() ? FSavedParent.Get() : Parent();
  return P ? P->AsVisualObject() : nullptr;
}

IpnScene* TpxPopup::PlacementScene() const {
  if (TpxVisualObject* T = PlacementObject(); T && T->Scene()) return T->Scene();
  // While open the popup's own scene is the popup scene: the target's place is in the scene it left.
  return FPopupForm ? FSavedScene : FScene;
}

TpxPoint TpxPopup::PlacedPoint() {
  const float W = Width(), H = Height(), HO = FHorizontalOffset, VO = FVerticalOffset;
  const TpxRect R = FPlacementRectangle->GetRect();
  TpxVisualObject* T = PlacementObject();
  if (!T) {
    switch (FPlacement) {
      case pnPlacementTop: return TpxPoint{R.Left + HO, R.Top - H - VO};
      case pnPlacementLeft: return TpxPoint{R.Left - W - HO, R.Top + VO};
      case pnPlacementRight: return TpxPoint{R.Right + HO, R.Top + VO};
      case pnPlacementCenter:
        return TpxPoint{(R.Right - R.Left - W) / 2 + R.Left + HO, (R.Bottom - R.Top - H) / 2 + R.Top + VO};
      default: return TpxPoint{R.Left + HO, R.Bottom + VO};
    }
  }
  const bool Empty = R.Right - R.Left <= 0 || R.Bottom - R.Top <= 0;
  TpxPoint P;
  switch (FPlacement) {
    case pnPlacementTop: P = Empty ? TpxPoint{HO, -H - VO} : TpxPoint{R.Left + HO, R.Top - H - VO}; break;
    case pnPlacementLeft: P = Empty ? TpxPoint{-W - HO, VO} : TpxPoint{R.Left - W - HO, R.Top + VO}; break;
    case pnPlacementRight: P = Empty ? TpxPoint{T->Width() + HO, VO} : TpxPoint{R.Right + HO, R.Top + VO}; break;
    case pnPlacementCenter:
      P = Empty ? TpxPoint{(T->Width() - W) / 2 + HO, (T->Height() - H) / 2 + VO}
                : TpxPoint{(R.Right - R.Left - W) / 2 + R.Left + HO, (R.Bottom - R.Top - H) / 2 + R.Top + VO};
      break;
    default: P = Empty ? TpxPoint{HO, T->Height() + VO} : TpxPoint{R.Left + HO, R.Bottom + VO}; break;
  }
  P = T->LocalToAbsolute(P);
  TPoint S{Trunc(P.X), Trunc(P.Y)};
  if (IpnScene* Sc = PlacementScene()) S = Sc->ClientToScreen(S);
  return TpxPoint{static_cast<float>(S.X), static_cast<float>(S.Y)};
}

void TpxPopup::ApplyPlacement() {
  if (!FPopupForm) return;
  TPoint P;
  const TpxRect R = FPlacementRectangle->GetRect();
  if (FPlacement == pnPlacementAbsolute) {
    P = TPoint{Round(R.Left), Round(R.Top)};
  } else if (FPlacement == pnPlacementMouse) {
    P = Screen->CursorPos();
  } else {
    const TpxPoint Q = PlacedPoint();
    P = TPoint{Trunc(Q.X), Trunc(Q.Y)};
  }
  if (P.X != FPopupForm->Left() || P.Y != FPopupForm->Top())
    FPopupForm->SetBounds(P.X, P.Y, FPopupForm->Width(), FPopupForm->Height());
}

// ---------------------------------------------------------------------------------------------
// TpxMessagePopup

void TpxMessagePopup::Publish(TPublisher<TpxMessagePopup>& c) {
  c.Republish("StaysOpen").Default(true);
  c.Republish("DragWithParent").Default(true);
}

TpxMessagePopup::TpxMessagePopup(TComponent* AOwner) : TpxPopup(AOwner) {
  FStaysOpen = true;
  FDragWithParent = true;
}

void TpxMessagePopup::ApplyPlacement() {
  if (TpxVisualObject* T = PlacementTarget()) {
    FHorizontalOffset = (T->Width() - Width()) / 2;
  } else if (auto* F = As<TCustomForm>(Owner())) {
    const TPoint P = F->ClientToScreen(TPoint{0, 0});
    const float X = static_cast<float>(P.X), Y = static_cast<float>(P.Y);
    PlacementRectangle()->SetRect(TpxRect{X, Y, X + Width(), Y});
    FHorizontalOffset = (static_cast<float>(F->Width()) - Width()) / 2;
  }
  inherited::ApplyPlacement();
}

TModalResult TpxMessagePopup::RunModal() {
  // The scene the popup left is asked again afterwards: a handler may have given it another root (a scene
  // freed meanwhile has none), or freed the root.
  IpnScene* Scene = FScene;
  TNestedLoop Running;
  auto RootOf = [&]() -> TpxVisualObject* {
    TpxObject* R = Scene ? Scene->GetRoot() : nullptr;
    return R ? R->AsVisualObject() : nullptr;
  };
  TpxVisualObject* Root = RootOf();
  const bool WasEnabled = Root ? Root->Enabled() : true;
  if (Root) Root->SetEnabled(false);
  const TModalResult Result = inherited::RunModal();
  if (TpxVisualObject* R = RootOf(); R && !Going(R)) R->SetEnabled(WasEnabled);
  return Result;
}
