#include "engine2d/control.h"

#include "engine2d/canvas.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "host/resources.h"
#include "host/streams.h"

// ---------------------------------------------------------------------------------------------
// The default style

TpxObject* DefaultStyle = nullptr;

void LoadDefaultStyle() {
  if (DefaultStyle) return;
  const TResourceData Data = FindResource("default", "PXSTYLE");
  if (!Data) return;
  TReadOnlyMemoryStream S(Data.Data, static_cast<int64_t>(Data.Size));
  DefaultStyle = LoadObjectFromText(nullptr, S);
}

void FreeDefaultStyle() { FreeAndNil(DefaultStyle); }

// ---------------------------------------------------------------------------------------------
// TpxControl

void TpxControl::Publish(TPublisher<TpxControl>& c) {
  c.String("Resource", &TpxControl::Resource, &TpxControl::SetResource);
}

TpxControl::TpxControl(TComponent* AOwner) : TpxVisualObject(AOwner) { FNeedStyleLookup = true; }

TpxControl::~TpxControl() = default;

void TpxControl::SetResource(const std::string& Value) {
  FResource = Value;
  FNeedStyleLookup = true;
  if (IsLoading()) return;
  for (TpxObject* A = Parent(); A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject(); V && V->LooksWaitForPaint()) return;
  ApplyStyle();
}

std::string TpxControl::ClassStyleName() const {
  const std::string& N = ClassName();
  return (N.size() > 3 ? N.substr(3) : std::string()) + "style";
}

void TpxControl::RemoveObject(TpxObject* Child) {
  if (Child && Child == FStyleObject) FStyleObject = nullptr;
  inherited::RemoveObject(Child);
}

void TpxControl::DeleteChildren() {
  FStyleObject = nullptr;
  inherited::DeleteChildren();
}

// A template that holds the control itself would clone the control into its own look, again at every
// lookup: such a candidate counts as not found.
TpxObject* TpxControl::LookupStyle() {
  TpxResources* Res = FScene ? FScene->GetStyle() : nullptr;
  TpxObject* SceneRoot = Res ? Res->Root() : nullptr;
  auto Usable = [this](TpxObject* O) { return O && O->IsVisual() && !O->IsInSubtree(this); };

  if (!FResource.empty()) {
    TpxObject* Candidate = nullptr;
    if (SceneRoot) Candidate = SceneRoot->FindResource(FResource);
    if (!Candidate && DefaultStyle) Candidate = DefaultStyle->FindResource(FResource);
    if (!Candidate) Candidate = FindStyleResource(FResource);
    if (Usable(Candidate)) {
      TpxObject* Clone = CloneObject(Candidate, this);
      Clone->SetResourceName(std::string());
      return Clone;
    }
  }

  LoadDefaultStyle();
  const std::string ClassName = ClassStyleName();
  for (TpxObject* Root : {SceneRoot, DefaultStyle}) {
    if (!Root) continue;
    if (!FResource.empty())
      if (TpxObject* F = Root->FindResource(FResource); Usable(F)) return CloneObject(F, this);
    if (TpxObject* F = Root->FindResource(ClassName); Usable(F)) return CloneObject(F, this);
  }
  return nullptr;
}

void TpxControl::ApplyStyle() {
  inherited::ApplyStyle();
  if (!FNeedStyleLookup) return;
  FNeedStyleLookup = false;
  IpnScene* Scene = nullptr;
  bool OldDisableUpdate = false;
  bool Restore = false;
  try {
    TpxObject* NewStyle = LookupStyle();
    if (!NewStyle) return;
    Scene = FScene;
    if (Scene && IsLoading()) {
      OldDisableUpdate = Scene->GetDisableUpdate();
      Scene->SetDisableUpdate(true);
      Restore = true;
    }
    if (TpxObject* Old = FStyleObject) {
      FStyleObject = nullptr;
      Free(Old);
    }
    TpxVisualObject* V = NewStyle->AsVisualObject();
    V->SetAlign(vaContents);  // not yet a child: no layout pass
    V->SetDesignHide(false);
    AddObject(V);
    V->SetPlace(0);  // painted first, under the control's own children
    V->SetStored(false);
    V->SetLockedRecursive(true);
    FStyleObject = V;
    ApplyStyleParts();
  } catch (...) {
  }
  if (Restore) Scene->SetDisableUpdate(OldDisableUpdate);
  FEffectImageStale = true;
}

void TpxControl::BeforePaint() {
  inherited::BeforePaint();
  ApplyStyle();
}

// ---------------------------------------------------------------------------------------------
// TpxContent

void TpxContent::Realign() {
  if (!FParentRealigning) {
    FParentRealigning = true;
    if (TpxVisualObject* P = Parent() ? Parent()->AsVisualObject() : nullptr) P->Realign();
    FParentRealigning = false;
  }
  inherited::Realign();
}

// ---------------------------------------------------------------------------------------------
// TpxBackground

void TpxBackground::Publish(TPublisher<TpxBackground>& c) {
  c.Object("Fill", &TpxBackground::Fill, &TpxBackground::SetFill);
}

TpxBackground::TpxBackground(TComponent* AOwner) : TpxControl(AOwner) {
  FFill = Create<TpxBrush>(pnBrushNone, TpxColor(0xFFE0E0E0));
  FFill->OnChanged = [this](TObject*) { FillChanged(); };
}

TpxBackground::~TpxBackground() { FreeAndNil(FFill); }

void TpxBackground::FillChanged() { RepaintObject(this); }

void TpxBackground::Paint() {
  if (FFill->Style() == pnBrushNone) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  Canvas->Fill()->Assign(FFill);
  Canvas->FillRect(GetLocalRect(), 0, 0, AllCorners, GetAbsoluteOpacity(), pnCornerRound);
}

void TpxBackground::PaintChildren() {
  TpxVisualObject* Style = FStyleObject ? FStyleObject->AsVisualObject() : nullptr;
  const bool Hide = Style && (FFill->Style() != pnBrushNone ||
                              (!Parent() && FScene && FScene->GetRoot() == this && FScene->GetTransparency()));
  if (!Hide) {
    inherited::PaintChildren();
    return;
  }
  SetVisibleField(Style, false);
  try {
    inherited::PaintChildren();
  } catch (...) {
    SetVisibleField(Style, true);
    throw;
  }
  SetVisibleField(Style, true);
}
