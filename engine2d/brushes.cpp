/*
 * Implements gradient stops, gradients, named brush objects, resource links, bitmap parts, brushes
 * and fonts. For each it publishes the streamed properties, copies values through Assign, and
 * reports changes through OnChanged. Parts owned by a gradient or brush send their changes to the
 * owner's PartChanged, which raises the owner's OnChanged with the owner as sender, so one
 * listener on a brush hears every hooked part. Assign methods that copy several parts hold the
 * owner's callback back with TCallbackAside while copying, then raise OnChanged once. A brush
 * creates its gradient, bitmap, resource and visual parts only on first access and hooks them at
 * that moment.
 */
#include "engine2d/brushes.h"

#include <cmath>

#include "engine2d/bitmap.h"
#include "engine2d/value_types.h"

// Restores a callback that an Assign set aside, also when the copy fails.
namespace {
// A scope guard that copies the callback and clears it on construction, then writes the copy back
// on destruction. Stack unwinding restores the callback too, so a throwing Assign never leaves the
// owner deaf. Copying is deleted so only one guard restores a given callback.
class TCallbackAside {
 public:
  explicit TCallbackAside(TEvent<TObject*>& E) : FEvent(E), FSaved(E) { E.Clear(); }
  ~TCallbackAside() { FEvent = FSaved; }
  TCallbackAside(const TCallbackAside&) = delete;
  TCallbackAside& operator=(const TCallbackAside&) = delete;

 private:
  TEvent<TObject*>& FEvent;
  TEvent<TObject*> FSaved;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxGradientPoint

void TpxGradientPoint::Publish(TPublisher<TpxGradientPoint>& c) {
  // The colour is streamed as text through Color and SetColor, not as the integer that IntColor
  // exposes.
  c.String("Color", &TpxGradientPoint::Color, &TpxGradientPoint::SetColor);
  c.Float("Offset", &TpxGradientPoint::Offset, &TpxGradientPoint::SetOffset);
}

std::string TpxGradientPoint::Color() const { return ColorToString(FColor); }

void TpxGradientPoint::SetColor(const std::string& Value) { FColor = StringToColorOr(Value, FColor); }

// Sources that are not gradient points go to the inherited Assign. The copy raises no callback,
// because stops never report their changes.
void TpxGradientPoint::Assign(TPersistent* Source) {
  auto* Src = As<TpxGradientPoint>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  FColor = Src->FColor;
  FOffset = Src->FOffset;
}

TpxGradientPoints::TpxGradientPoints(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TpxGradientPoint::StaticClass()) {}

// ---------------------------------------------------------------------------------------------
// TpxGradient

void TpxGradient::Publish(TPublisher<TpxGradient>& c) {
  c.Object("Points", &TpxGradient::Points, &TpxGradient::SetPoints);
  c.Enum("Style", &TpxGradient::Style, &TpxGradient::SetStyle);
  // The positions are streamed only for linear gradients and the transform only for radial ones,
  // so a style's unused part is never written.
  c.Object("StartPosition", &TpxGradient::StartPosition, &TpxGradient::SetStartPosition).Stored(&TpxGradient::IsLinear);
  c.Object("StopPosition", &TpxGradient::StopPosition, &TpxGradient::SetStopPosition).Stored(&TpxGradient::IsLinear);
  c.Object("RadialTransform", &TpxGradient::RadialTransform, &TpxGradient::SetRadialTransform)
      .Stored(&TpxGradient::IsRadial);
}

// Every part is created in the initializer list, so the change hooks below find them ready. The
// two stops added afterwards produce the default ramp that the header describes.
TpxGradient::TpxGradient()
    : FPoints(Create<TpxGradientPoints>(this)),
      FStartPosition(Create<TpxPosition>(TpxPoint{0, 0})),
      FStopPosition(Create<TpxPosition>(TpxPoint{0, 1})),
      FRadialTransform(Create<TpxTransform>()) {
  // The positions report through OnChange and the transform through OnChanged. All three are
  // routed to PartChanged, so a listener on the gradient hears any of them.
  FStartPosition->OnChange = [this](TObject* Sender) { PartChanged(Sender); };
  FStopPosition->OnChange = [this](TObject* Sender) { PartChanged(Sender); };
  FRadialTransform->OnChanged = [this](TObject* Sender) { PartChanged(Sender); };
  // The cast holds because the collection was built with TpxGradientPoint as its item class.
  auto* P = static_cast<TpxGradientPoint*>(FPoints->Add());
  P->SetIntColor(0xFF000000);
  P->SetOffset(0);
  P = static_cast<TpxGradientPoint*>(FPoints->Add());
  P->SetIntColor(0xFFFFFFFF);
  P->SetOffset(1);
}

TpxGradient::~TpxGradient() = default;

// The gradient itself becomes the sender, so owners never see the individual part.
void TpxGradient::PartChanged(TObject* Sender) {
  (void)Sender;
  OnChanged(this);
}

// Each setter copies into the owned part instead of replacing it, so the hook installed in the
// constructor stays bound. The part's own change callback then reaches PartChanged.
void TpxGradient::SetStartPosition(TpxPosition* Value) { FStartPosition->Assign(Value); }
void TpxGradient::SetStopPosition(TpxPosition* Value) { FStopPosition->Assign(Value); }
void TpxGradient::SetRadialTransform(TpxTransform* Value) { FRadialTransform->Assign(Value); }

// Setting the current style again returns early and raises no callback.
void TpxGradient::SetStyle(TpxGradientStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  OnChanged(this);
}

// Only the first stop is touched, and an empty collection is skipped. Because stops do not report,
// this raises no OnChanged.
void TpxGradient::SetColor(const std::string& Text) {
  if (FPoints->Count() > 0) FPoints->GetPoint(0)->SetColor(Text);
}

// Only the part that the source's style uses is copied; the other part keeps its previous value.
// While the guard lives, the parts' callbacks cannot reach OnChanged. After the block, OnChanged
// fires exactly once, even if nothing differed. If a copy throws, the guard restores the callback
// and no OnChanged is raised.
void TpxGradient::Assign(TPersistent* Source) {
  auto* Src = As<TpxGradient>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  {
    TCallbackAside Aside(OnChanged);
    FPoints->Assign(Src->Points());
    FStyle = Src->FStyle;
    if (Src->FStyle == pnRadialGradient) {
      FRadialTransform->Assign(Src->RadialTransform());
    } else {
      FStopPosition->Assign(Src->StopPosition());
      FStartPosition->Assign(Src->StartPosition());
    }
  }
  OnChanged(this);
}

// The loop overwrites Result for every segment whose first stop lies at or before Offset, so the
// last such segment wins. With stops 0, 0.5 and 1 and Offset 0.75, segment 0 yields t = 1.5, but
// segment 1 then yields t = 0.5 and replaces it. Zero-width or backward spans take the first
// stop's colour instead of dividing by zero.
TpxColor TpxGradient::InterpolateColor(float Offset) const {
  const int N = FPoints->Count();
  // With fewer than two stops there is nothing to blend, and the result is colour 0.
  if (N < 2) return 0;
  if (!(Offset >= 0)) Offset = 0;  // NaN too
  if (Offset > 1) Offset = 1;
  const TpxGradientPoint* First = FPoints->GetPoint(0);
  const TpxGradientPoint* Last = FPoints->GetPoint(N - 1);
  if (First->Offset() > Offset) return First->IntColor();
  if (Last->Offset() < Offset) return Last->IntColor();
  TpxColor Result = 0;
  for (int I = 0; I < N - 1; ++I) {
    const TpxGradientPoint* A = FPoints->GetPoint(I);
    if (A->Offset() > Offset) continue;
    const TpxGradientPoint* B = FPoints->GetPoint(I + 1);
    const float Span = B->Offset() - A->Offset();
    Result = Span <= 0 ? A->IntColor()
                       : ::InterpolateColor(A->IntColor(), B->IntColor(), (Offset - A->Offset()) / Span);
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// TpxBrushObject

void TpxBrushObject::Publish(TPublisher<TpxBrushObject>& c) {
  c.Object("Brush", &TpxBrushObject::Brush, &TpxBrushObject::SetBrush);
}

// A new brush object holds a solid opaque-white brush.
TpxBrushObject::TpxBrushObject(TComponent* AOwner)
    : TpxObject(AOwner), FBrush(Create<TpxBrush>(pnBrushSolid, TpxColor(0xFFFFFFFF))) {}

TpxBrushObject::~TpxBrushObject() = default;

void TpxBrushObject::SetBrush(TpxBrush* Value) { FBrush->Assign(Value); }

// The base rename runs first. ResourceName is filled only while it is empty, so later renames
// leave it alone.
void TpxBrushObject::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  if (ResourceName().empty()) SetResourceName(NewName);
}

// ---------------------------------------------------------------------------------------------
// TpxBrushResource

void TpxBrushResource::Publish(TPublisher<TpxBrushResource>& c) {
  c.Component("Resource", &TpxBrushResource::Resource, &TpxBrushResource::SetResource);
}

// Re-linking the same object raises no callback.
void TpxBrushResource::SetResource(TpxBrushObject* Value) {
  if (Value == FResource) return;
  FResource = Value;
  OnChanged(this);
}

TpxBrush* TpxBrushResource::GetBrush() const { return FResource ? FResource->Brush() : nullptr; }

// The link goes through SetResource, so OnChanged fires only when the link actually changes.
void TpxBrushResource::Assign(TPersistent* Source) {
  auto* Src = As<TpxBrushResource>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  SetResource(Src->FResource);
}

// ---------------------------------------------------------------------------------------------
// TpxBrushBitmap

void TpxBrushBitmap::Publish(TPublisher<TpxBrushBitmap>& c) {
  c.Object("Bitmap", &TpxBrushBitmap::Bitmap, &TpxBrushBitmap::SetBitmap);
  // A tile wrap matches the default and is not streamed.
  c.Enum("WrapMode", &TpxBrushBitmap::WrapMode, &TpxBrushBitmap::SetWrapMode).Default(pnWrapTile);
}

// The part starts with an empty 0×0 bitmap.
TpxBrushBitmap::TpxBrushBitmap() : FBitmap(Create<TpxBitmap>(0, 0)) {}

TpxBrushBitmap::~TpxBrushBitmap() = default;

// This copies into the owned bitmap and raises no OnChanged itself.
void TpxBrushBitmap::SetBitmap(TpxBitmap* Value) { FBitmap->Assign(Value); }

void TpxBrushBitmap::SetWrapMode(TpxWrapMode Value) {
  if (Value == FWrapMode) return;
  FWrapMode = Value;
  OnChanged(this);
}

// The wrap mode is written directly rather than through SetWrapMode, so there is one OnChanged at
// the end, changed or not.
void TpxBrushBitmap::Assign(TPersistent* Source) {
  auto* Src = As<TpxBrushBitmap>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  FWrapMode = Src->FWrapMode;
  FBitmap->Assign(Src->Bitmap());
  OnChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TpxBrush

void TpxBrush::Publish(TPublisher<TpxBrush>& c) {
  // Colour is streamed only for a solid brush that differs from its default colour, Style only
  // when it differs from the default style, and each part only while the style uses it.
  c.String("Color", &TpxBrush::GetColor, &TpxBrush::SetColor).Stored(&TpxBrush::ColorStored);
  c.Object("Bitmap", &TpxBrush::Bitmap, &TpxBrush::SetBitmap).Stored(&TpxBrush::BitmapStored);
  c.Enum("Style", &TpxBrush::Style, &TpxBrush::SetStyle).Stored(&TpxBrush::StyleStored);
  c.Object("Gradient", &TpxBrush::Gradient, &TpxBrush::SetGradient).Stored(&TpxBrush::GradientStored);
  c.Object("Resource", &TpxBrush::Resource, &TpxBrush::SetResource).Stored(&TpxBrush::ResourceStored);
  c.Object("Visual", &TpxBrush::Visual, &TpxBrush::SetVisual).Stored(&TpxBrush::VisualStored);
}

// Colour and style start at the defaults, which are kept separately so streaming can compare
// against them.
TpxBrush::TpxBrush(TpxBrushStyle ADefaultStyle, TpxColor ADefaultColor)
    : FColor(ADefaultColor), FStyle(ADefaultStyle), FDefaultStyle(ADefaultStyle), FDefaultColor(ADefaultColor) {}

TpxBrush::~TpxBrush() = default;

namespace {

// A brush's part, made and hooked to the brush the first time it is asked for.
template <class T, class H>
T* PartOnce(TOwned<T>& Part, H&& Hook) {
  if (!Part) {
    Part.reset(Create<T>());
    Hook(*Part);
  }
  return Part.get();
}

}  // namespace

TpxGradient* TpxBrush::Gradient() const {
  // The getter is const but may create the part, which is why the members are mutable. Self is
  // non-const so the hook can bind PartChanged.
  auto* Self = const_cast<TpxBrush*>(this);
  return PartOnce(FGradient, [Self](TpxGradient& P) { P.OnChanged.Bind(Self, &TpxBrush::PartChanged); });
}

TpxVisual* TpxBrush::Visual() const {
  auto* Self = const_cast<TpxBrush*>(this);
  // The visual part reports through OnChange, so it gets a lambda instead of Bind.
  return PartOnce(FVisual, [Self](TpxVisual& P) { P.OnChange = [Self](TObject* Sender) { Self->PartChanged(Sender); }; });
}

TpxBrushResource* TpxBrush::Resource() const {
  auto* Self = const_cast<TpxBrush*>(this);
  return PartOnce(FResource, [Self](TpxBrushResource& P) { P.OnChanged.Bind(Self, &TpxBrush::PartChanged); });
}

TpxBrushBitmap* TpxBrush::Bitmap() const {
  auto* Self = const_cast<TpxBrush*>(this);
  return PartOnce(FBitmap, [Self](TpxBrushBitmap& P) { P.OnChanged.Bind(Self, &TpxBrush::PartChanged); });
}

// The brush itself becomes the sender, whichever part changed.
void TpxBrush::PartChanged(TObject* Sender) {
  (void)Sender;
  OnChanged(this);
}

void TpxBrush::SetStyle(TpxBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  OnChanged(this);
}

// With A and B referring to each other, the 64 hops alternate between them and end on A, so A's
// own colour is returned. A missing resource or brush stops the walk at the brush reached so far.
TpxColor TpxBrush::GetSolidColor() const {
  // Resource brushes may refer to each other in a ring (component text is outside input); a chain
  // longer than any sensible style stops at the brush reached.
  const TpxBrush* B = this;
  for (int Hops = 0; Hops < 64 && B->FStyle == pnBrushResource; ++Hops) {
    const TpxBrush* Next = B->FResource ? B->FResource->GetBrush() : nullptr;
    if (!Next) break;
    B = Next;
  }
  return B->FColor;
}

// Setting the current colour again returns early and raises no callback.
void TpxBrush::SetSolidColor(TpxColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  OnChanged(this);
}

// This is the brush's own colour, unlike GetSolidColor, which follows resource links.
std::string TpxBrush::GetColor() const { return ColorToString(FColor); }

// Text that fails to parse keeps FColor, so SetSolidColor does nothing. For gradient brushes the
// raw text also goes to the first stop, which parses it with the same fallback.
void TpxBrush::SetColor(const std::string& Text) {
  SetSolidColor(StringToColorOr(Text, FColor));
  if (FStyle == pnBrushGradient) Gradient()->SetColor(Text);
}

// Each setter goes through its getter, so the part exists and is hooked before the copy.
void TpxBrush::SetGradient(TpxGradient* Value) { Gradient()->Assign(Value); }
void TpxBrush::SetBitmap(TpxBrushBitmap* Value) { Bitmap()->Assign(Value); }
void TpxBrush::SetResource(TpxBrushResource* Value) { Resource()->Assign(Value); }
void TpxBrush::SetVisual(TpxVisual* Value) { Visual()->Assign(Value); }

// The colour copied is the source's resolved one, so copying a resource brush keeps the colour it
// paints with. Calling Src's part getter can create that part on the source. The guard stops part
// callbacks from reaching OnChanged, so the copy raises it once, at the end.
void TpxBrush::Assign(TPersistent* Source) {
  auto* Src = As<TpxBrush>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  {
    TCallbackAside Aside(OnChanged);
    FDefaultStyle = Src->FDefaultStyle;
    FDefaultColor = Src->FDefaultColor;
    FColor = Src->GetSolidColor();
    FStyle = Src->FStyle;
    switch (FStyle) {
      case pnBrushGradient: Gradient()->Assign(Src->Gradient()); break;
      case pnBrushBitmap: Bitmap()->Assign(Src->Bitmap()); break;
      case pnBrushResource: Resource()->Assign(Src->Resource()); break;
      case pnBrushVisual: Visual()->Assign(Src->Visual()); break;
      case pnBrushNone:
      case pnBrushSolid: break;
    }
  }
  OnChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TpxFont

void TpxFont::Publish(TPublisher<TpxFont>& c) {
  // These defaults match the field initializers, so a new font streams no Family or Size.
  c.String("Family", &TpxFont::Family, &TpxFont::SetFamily).Default("Tahoma");
  c.Float("Size", &TpxFont::Size, &TpxFont::SetSize).Default(11.0f);
  c.Enum("Style", &TpxFont::Style, &TpxFont::SetStyle).NoDefault();
}

// The comparison is exact, so a NaN size never equals itself and raises OnChanged every time it is
// set.
void TpxFont::SetSize(float Value) {
  if (Value == FSize) return;
  FSize = Value;
  OnChanged(this);
}

void TpxFont::SetFamily(const std::string& Value) {
  if (Value == FFamily) return;
  FFamily = Value;
  OnChanged(this);
}

void TpxFont::SetStyle(TpxFontStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  OnChanged(this);
}

void TpxFont::Assign(TPersistent* Source) {
  auto* Src = As<TpxFont>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  FFamily = Src->FFamily;
  FSize = Src->FSize;
  FStyle = Src->FStyle;
  OnChanged(this);
}
