/*
 * Gives styled controls their look. TpxControl finds a style template by its Resource name or its
 * class name, clones it as a locked, unstored first child, and attaches it through its style link
 * whenever ApplyStyle runs, which BeforePaint also triggers. The default style is read from an
 * embedded resource into the global DefaultStyle the first time a lookup needs it, and it is freed
 * by FreeDefaultStyle. TpxContent also realigns its parent, and TpxBackground paints its brush and
 * hides its style clone while its children paint.
 */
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
  // A missing resource leaves DefaultStyle nil, so each later call searches for the resource
  // again.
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

TpxControl::TpxControl(TComponent* AOwner) : TpxVisualObject(AOwner) {}

TpxControl::~TpxControl() = default;

void TpxControl::SetResource(const std::string& Value) {
  FResource = Value;
  // Renew marks the style as wanted even when the name is unchanged, so the next ApplyStyle looks
  // it up again.
  FStyle.Renew();
  if (IsLoading()) return;
  // If any ancestor reports LooksWaitForPaint, ApplyStyle is not called here; the renewed request
  // waits for BeforePaint, which calls it.
  for (TpxObject* A = Parent(); A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject(); V && V->LooksWaitForPaint()) return;
  ApplyStyle();
}

// The scene's style resources, the default style, then the process-wide list, by Resource; then the
// scene's style resources and the default style, each by Resource, then by the class. A clone found by
// Resource at first sight loses its resource name.
TStyleClone<TpxVisualObject> TpxControl::LookupStyle() {
  TpxResources* Res = FScene ? FScene->GetStyle() : nullptr;
  TpxObject* SceneRoot = Res ? Res->Root() : nullptr;
  auto Usable = [this](TpxObject* O) { return UsableStyleTemplate(O, *this); };
  auto Clone = [this](TpxObject* Template) {
    return TStyleClone<TpxVisualObject>{CloneObject(Template, this)->AsVisualObject(), Template->AsVisualObject()};
  };

  if (!FResource.empty()) {
    TpxObject* Candidate = nullptr;
    if (SceneRoot) Candidate = SceneRoot->FindResource(FResource);
    // DefaultStyle is searched here only if an earlier lookup already loaded it, because
    // LoadDefaultStyle first runs further down.
    if (!Candidate && DefaultStyle) Candidate = DefaultStyle->FindResource(FResource);
    if (!Candidate) Candidate = FindStyleResource(FResource);
    // Only the first place that has the name is tried here; if that hit is unusable, the loop
    // below searches again root by root and falls back to the class name.
    if (Usable(Candidate)) {
      TStyleClone<TpxVisualObject> C = Clone(Candidate);
      C.Object->SetResourceName(std::string());
      return C;
    }
  }

  LoadDefaultStyle();
  const std::string ClassName = ClassStyleName();
  // Scene resources come before the default style, and within each root the Resource name comes
  // before the class name.
  for (TpxObject* Root : {SceneRoot, DefaultStyle}) {
    if (!Root) continue;
    if (!FResource.empty())
      if (TpxObject* F = Root->FindResource(FResource); Usable(F)) return Clone(F);
    if (TpxObject* F = Root->FindResource(ClassName); Usable(F)) return Clone(F);
  }
  // When no usable template exists, an empty TStyleClone is returned and the control gets no style
  // object.
  return {};
}

namespace {

// The scene of a control that loads draws nothing until its new style is in place.
class TpxLoadingUpdateGuard : public TpxSceneUpdateGuard {
 public:
  explicit TpxLoadingUpdateGuard(TpxControl* Control)
      : TpxSceneUpdateGuard(Control->IsLoading() ? Control->Scene() : nullptr) {}
};

}  // namespace

// The three callbacks given to FStyle.Apply are the lookup, the attachment of a newly made clone,
// and the binding of its parts.
const TStyleRules<TpxControl, TpxVisualObject> TpxControl::StyleRules{
    [](TpxControl& C) { return C.LookupStyle(); },
    [](TpxControl& C, TpxVisualObject& Style) {
      Style.SetAlign(vaContents);  // not yet a child: no layout pass
      Style.SetDesignHide(false);
      C.AddObject(&Style);
      Style.SetPlace(0);  // painted first, under the control's own children
      Style.SetStored(false);
      Style.SetLockedRecursive(true);
    },
    [](TpxControl& C) { C.ApplyStyleParts(); },
};

void TpxControl::ApplyStyle() {
  inherited::ApplyStyle();
  // LookChanged is raised only when Apply reports a change; the guard type holds scene updates
  // during the apply, but only for a control that is loading.
  if (FStyle.Apply<TpxLoadingUpdateGuard>(*this, StyleRules)) LookChanged();
}

void TpxControl::BeforePaint() {
  inherited::BeforePaint();
  // Every paint first applies any pending style, and this is where a lookup deferred by
  // SetResource takes place.
  ApplyStyle();
}

// ---------------------------------------------------------------------------------------------
// TpxContent

void TpxContent::Realign() {
  // FParentRealigning stops recursion: the parent's Realign may realign this content again, and
  // that nested call then goes straight to its own layout.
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
  // The default brush style is none, so the background paints nothing until a fill is assigned.
  FFill.reset(Create<TpxBrush>(pnBrushNone, TpxColor(0xFFE0E0E0)));
  // Any change to the brush repaints the control.
  FFill->OnChanged = [this](TObject*) { FillChanged(); };
}

void TpxBackground::FillChanged() { RepaintObject(this); }

void TpxBackground::Paint() {
  if (FFill->Style() == pnBrushNone) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  Canvas->Fill()->Assign(FFill.get());
  Canvas->FillRect(GetLocalRect(), 0, 0, AllCorners, GetAbsoluteOpacity(), pnCornerRound);
}

void TpxBackground::PaintChildren() {
  TpxVisualObject* Style = StyleObject() ? StyleObject()->AsVisualObject() : nullptr;
  // The style clone is hidden while the children paint when the control has a visible fill of its
  // own, or when it is the root object of a transparent scene.
  const bool Hide = Style && (FFill->Style() != pnBrushNone ||
                              (!Parent() && FScene && FScene->GetRoot() == this && FScene->GetTransparency()));
  if (!Hide) {
    inherited::PaintChildren();
    return;
  }
  // The flag is set directly, with no repaint or relayout, and it is restored on both the normal
  // path and the exception path, so the clone never stays hidden.
  SetVisibleField(Style, false);
  try {
    inherited::PaintChildren();
  } catch (...) {
    SetVisibleField(Style, true);
    throw;
  }
  SetVisibleField(Style, true);
}
