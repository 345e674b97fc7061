/*
 * TolBitmap keeps its pixels in a store that is replaced whole on every resize, allocated before
 * the old state is touched so that a failed resize leaves the bitmap as it was. Each change is
 * counted, and its rectangle is kept in a ring of eight slots, so a canvas that remembers a count
 * can ask ChangedSince for the union of what changed after it. Map and Unmap bracket direct
 * writes: a write mapping sets FModified, and Unmap turns it into one Changed report. Loads and
 * saves go through a fresh TolFilter per call, and a process-wide string list maps names to the
 * bitmap holders, which register on creation and leave on destruction.
 */
#include "scene3d/bitmap3d.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine2d/bitmap.h"
#include "platform/gdiplus/codec.h"
#include "scene3d/canvas3d.h"
#include "scene3d/visual_object3d.h"

const TClassInfo* DefaultFilterClass3D = nullptr;

TOwned<TolFilter> CreateDefaultFilter3D() {
  return CreateConfigured<TolFilter>(DefaultFilterClass3D, "3D image filter");
}

// ---------------------------------------------------------------------------------------------
// TolBitmap

TolBitmap::TolBitmap(int32_t AWidth, int32_t AHeight) : FCanvases(Create<TList>()) {
  FWidth = AWidth;
  FHeight = AHeight;
  Realloc();
}

// Delegating to the 0 x 0 constructor creates the canvas list before the filter loads into the
// bitmap.
TolBitmap::TolBitmap(TStream& Stream) : TolBitmap(0, 0) { LoadFromStream(Stream); }

TolBitmap::~TolBitmap() {
  if (FCanvases) {
    // Taken off the list first, so this ends even when a canvas does not remove itself.
    while (FCanvases->Count() > 0) {
      auto* C = static_cast<TolCanvas*>(FCanvases->Last());
      FCanvases->Delete(FCanvases->Count() - 1);
      C->FreeBitmap(this);
    }
  }
}

void TolBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  // The old sides are kept because Realloc reads the new ones from the fields; if it throws (too
  // large, or out of memory), they are restored before the exception is rethrown.
  const int32_t OldWidth = FWidth, OldHeight = FHeight;
  FWidth = AWidth;
  FHeight = AHeight;
  try {
    Realloc();
  } catch (...) {
    FWidth = OldWidth;
    FHeight = OldHeight;
    throw;
  }
}

void TolBitmap::Realloc() {
  // Negative sides clamp to 0: SetSize(-5, 10) gives a 0 x 10 bitmap with no pixels.
  const int32_t W = std::max(FWidth, 0), H = std::max(FHeight, 0);
  if (!BitmapSizeAllowed(W, H))
    throw EOutOfResources("Bitmap size " + IntToStr(W) + " x " + IntToStr(H) + " is too large");
  // Allocated first: a failure leaves the bitmap whole.
  const size_t Count = static_cast<size_t>(W) * static_cast<size_t>(H);
  TPixelStore NewPixels = NewZeroedPixels(Count);
  // A zero count may yield no store at all; that is the empty bitmap and not a failure.
  if (Count > 0 && !NewPixels) throw std::bad_alloc();
  // The canvas was made for the old pixels, so it goes before they are replaced; GetCanvas makes a
  // new one on demand.
  FCanvas.reset();
  FPixels = std::move(NewPixels);
  FWidth = W;
  FHeight = H;
  SetNeedUpdate(true);
}

void TolBitmap::SetNeedUpdate(bool Value) {
  FNeedUpdate = Value;
  if (!Value) return;
  ++FChangeCount;
  // Each change takes slot FChangeCount % 8 with a whole-bitmap rectangle, which Changed(Part) may
  // then narrow; the ninth change overwrites slot 1, which held the first.
  FChangedParts[FChangeCount % FChangedParts.size()] = TChangedPart{FChangeCount, TRect{0, 0, FWidth, FHeight}};
}

bool TolBitmap::ChangedSince(uint64_t Since, TRect& Changed) const {
  // This is false when nothing changed, or when more than eight changes passed since, because the
  // oldest of them is overwritten: with Since 2 and count 11, nine changes are too many.
  if (Since >= FChangeCount || FChangeCount - Since > FChangedParts.size()) return false;
  // Starts inverted so that, should no union grow it, the final test gives false.
  Changed = TRect{FWidth, FHeight, 0, 0};
  for (uint64_t C = Since + 1; C <= FChangeCount; ++C) {
    const TChangedPart& P = FChangedParts[C % FChangedParts.size()];
    // A slot holding another count was overwritten, so its rectangle is lost.
    if (P.Count != C) return false;
    Changed = UnionRect(Changed, P.Rect);
  }
  return Changed.Right > Changed.Left && Changed.Bottom > Changed.Top;
}

bool TolBitmap::Map(uint32_t*& APixels, bool Write) {
  // APixels is set even to nil, so the caller's pointer is always defined.
  APixels = FPixels.get();
  if (!FPixels) return false;
  if (Write) FModified = true;
  return true;
}

void TolBitmap::Changed() { Changed(TRect{0, 0, FWidth, FHeight}); }

void TolBitmap::Changed(const TRect& Part) {
  SetNeedUpdate(true);
  // Part is clipped to the bitmap: (-4, 2, 20, 6) on 16 x 16 becomes (0, 2, 16, 6). An empty
  // result keeps the whole-bitmap rectangle that SetNeedUpdate stored.
  const TRect R{std::max(Part.Left, 0), std::max(Part.Top, 0), std::min(Part.Right, FWidth),
                std::min(Part.Bottom, FHeight)};
  if (R.Right > R.Left && R.Bottom > R.Top) FChangedParts[FChangeCount % FChangedParts.size()].Rect = R;
  OnChange(this);
}

void TolBitmap::Unmap() { Unmap(TRect{0, 0, FWidth, FHeight}); }

void TolBitmap::Unmap(const TRect& Part) {
  // Cleared first: the change's handler may free the bitmap.
  const bool Was = FModified;
  FModified = false;
  if (Was) Changed(Part);
}

void TolBitmap::Assign(TPersistent* Source) {
  if (auto* Src = As<TolBitmap>(Source)) {
    SetSize(Src->FWidth, Src->FHeight);
    // SetSize has already matched the sizes, so exactly FWidth * FHeight longwords are copied; if
    // SetSize throws, the bitmap stays unchanged and no OnChange fires.
    MoveLongwords(Src->FPixels.get(), FPixels.get(), FWidth * FHeight);
  } else if (auto* Src2D = As<TpxBitmap>(Source)) {
    SetSize(Src2D->Width(), Src2D->Height());
    MoveLongwords(Src2D->Bits(), FPixels.get(), FWidth * FHeight);
  } else {
    inherited::Assign(Source);
    return;
  }
  Changed();
}

void TolBitmap::LoadFromFile(const std::string& FileName, float RotateAngle) {
  auto F = CreateDefaultFilter3D();
  if (F->LoadFromFile(FileName, this, RotateAngle)) OnChange(this);
}

void TolBitmap::LoadTextureFromFile(const std::string& FileName, int32_t MaxSide, int64_t MaxBytes) {
  auto F = CreateDefaultFilter3D();
  F->LoadTextureFromFile(FileName, this, MaxSide, MaxBytes);
  // OnChange fires unconditionally here, since a failing texture load raises instead of returning
  // false.
  OnChange(this);
}

void TolFilter::LoadTextureFromFile(const std::string& FileName, TolBitmap* Bitmap, int32_t, int64_t) {
  // The base ignores MaxSide and MaxBytes, and it turns a false load into EGpImageFault with
  // NotImage.
  if (!LoadFromFile(FileName, Bitmap, 0)) {
    TGpDecodeReport Report;
    Report.Fault = TGpImageFault::NotImage;
    throw EGpImageFault(Report);
  }
}

void TolBitmap::LoadFromStream(TStream& Stream) {
  auto F = CreateDefaultFilter3D();
  if (F->LoadFromStream(Stream, this)) OnChange(this);
}

void TolBitmap::SaveToStream(TStream& Stream) {
  const uint32_t* Begin = FPixels.get();
  // Without pixels the range is empty, so any_of gives false and the filter is asked for a JPEG.
  const uint32_t* End = FPixels ? Begin + static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight) : Begin;
  const bool Transparent = std::any_of(Begin, End, [](uint32_t P) { return P < 0xFF000000u; });
  auto F = CreateDefaultFilter3D();
  if (Transparent)
    F->SaveToStream(Stream, this, "png", std::string());
  else
    F->SaveToStream(Stream, this, "jpg", "quality=100");
}

void TolBitmap::ReadPNG(TStream& Stream) {
  bool Loaded = false;
  try {
    auto F = CreateDefaultFilter3D();
    Loaded = F->LoadFromStream(Stream, this);
  } catch (const std::exception&) {
    // Stored data is outside input: whatever it holds, the rest of the stream is still read.
  }
  if (Loaded) {
    OnChange(this);
    return;
  }
  // Undecodable or failing data clears the bitmap to 0 x 0; OnChange fires only when that removed
  // pixels.
  const bool HadArea = FPixels != nullptr;
  SetSize(0, 0);
  if (HadArea) OnChange(this);
}

void TolBitmap::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // "PNG" is written only when width times height, computed in 64 bits, is positive.
  Filer->DefineBinaryProperty(
      "PNG", [this](TStream& S) { ReadPNG(S); }, [this](TStream& S) { SaveToStream(S); },
      int64_t(FWidth) * FHeight > 0);
}

TolCanvas* TolBitmap::GetCanvas() {
  if (!FCanvas) {
    FCanvas.reset(ConfiguredClass(DefaultCanvasClass3D, "3D canvas").CreateFromBitmap(this));
  }
  return FCanvas.get();
}

// ---------------------------------------------------------------------------------------------
// The named-bitmap list

TStringList* NamedBitmapList = nullptr;

void AddNamedBitmap(TObject* Holder) {
  // The first registering holder creates the list; it lives until FreeNamedBitmapList.
  if (!NamedBitmapList) NamedBitmapList = Create<TStringList>();
  // Entries start nameless, and lookup rejects empty names, so a holder is found only after
  // SetName, SetResourceName or the item's SetName renames its entry.
  NamedBitmapList->AddObject(std::string(), Holder);
}

// A holder is listed once, so looking from both ends finds its one entry, and those of a list of bitmaps
// freed or cleared at once.
static int NamedBitmapIndex(const TObject* Holder) {
  return ListFindFromBothEnds(NamedBitmapList->Count(), [&](int I) { return NamedBitmapList->Objects(I) == Holder; });
}

void RemoveNamedBitmap(TObject* Holder) {
  if (!NamedBitmapList) return;
  const int I = NamedBitmapIndex(Holder);
  if (I >= 0) NamedBitmapList->Delete(I);
}

void RenameNamedBitmap(TObject* Holder, const std::string& Name) {
  if (!NamedBitmapList) return;
  const int I = NamedBitmapIndex(Holder);
  if (I >= 0) NamedBitmapList->Put(I, Name);
}

void FreeNamedBitmapList() { FreeAndNil(NamedBitmapList); }

static TObject* FindNamedBitmapHolder(std::string_view Name) {
  if (!NamedBitmapList || Name.empty()) return nullptr;
  const int I = NamedBitmapList->IndexOf(Name);
  return I >= 0 ? NamedBitmapList->Objects(I) : nullptr;
}

TolBitmap* FindNamedBitmap(std::string_view Name) {
  // A holder that does not implement IolNamedBitmap gives nil.
  auto* Holder = dynamic_cast<IolNamedBitmap*>(FindNamedBitmapHolder(Name));
  return Holder ? Holder->NamedBitmap() : nullptr;
}

TComponent* FindBitmapOwner(std::string_view Name) {
  TObject* Holder = FindNamedBitmapHolder(Name);
  // A bitmap list item answers with the list component that owns its collection, and nil when the
  // item is in no bitmap collection.
  if (auto* Item = As<TolBitmapStream>(Holder)) {
    auto* Collection = As<TolBitmapCollection>(Item->Collection());
    return Collection ? Collection->Owner() : nullptr;
  }
  // The bitmap objects and the buffer layers: the scene that shows them.
  if (auto* O = As<TolObject>(Holder)) return dynamic_cast<TComponent*>(O->Scene());
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TolBitmapObject

void TolBitmapObject::Publish(TPublisher<TolBitmapObject>& c) {
  c.Object("Bitmap", &TolBitmapObject::Bitmap, &TolBitmapObject::SetBitmap);
}

TolBitmapObject::TolBitmapObject(TComponent* AOwner) : TolObject(AOwner), FBitmap(Create<TolBitmap>()) {
  AddNamedBitmap(this);
}

TolBitmapObject::~TolBitmapObject() {
  RemoveNamedBitmap(this);
}

void TolBitmapObject::SetName(const std::string& NewName) {
  // An unchanged name returns early, so the list entry is not rewritten.
  if (NewName == Name()) return;
  inherited::SetName(NewName);
  RenameNamedBitmap(this, NewName);
}

void TolBitmapObject::SetResourceName(const std::string& Value) {
  if (Value == ResourceName()) return;
  inherited::SetResourceName(Value);
  // Clearing the resource name falls back to the component name, so the object stays findable.
  RenameNamedBitmap(this, Value.empty() ? Name() : Value);
}

// ---------------------------------------------------------------------------------------------
// TolBitmapStream, TolBitmapCollection, TolBitmapList

void TolBitmapStream::Publish(TPublisher<TolBitmapStream>& c) {
  c.Object("Bitmap", &TolBitmapStream::Bitmap, &TolBitmapStream::SetBitmap);
  c.String("Name", &TolBitmapStream::Name, &TolBitmapStream::SetName);
}

TolBitmapStream::TolBitmapStream() : FBitmap(Create<TolBitmap>()) { AddNamedBitmap(this); }

TolBitmapStream::~TolBitmapStream() {
  RemoveNamedBitmap(this);
}

void TolBitmapStream::SetBitmap(TolBitmap* Value) {
  // The pixels are copied into the item's own bitmap, which stays the one it owns.
  if (Value) FBitmap->Assign(Value);
}

void TolBitmapStream::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  RenameNamedBitmap(this, Value);
}

TolBitmapCollection::TolBitmapCollection(TolBitmapList* AOwner)
    : TCollection(TolBitmapStream::StaticClass()), FOwner(AOwner) {}

TPersistent* TolBitmapCollection::GetOwner() const { return FOwner; }

void TolBitmapList::Publish(TPublisher<TolBitmapList>& c) {
  c.Object("Bitmaps", &TolBitmapList::Bitmaps);
}

TolBitmapList::TolBitmapList(TComponent* AOwner) : TComponent(AOwner), FBitmaps(Create<TolBitmapCollection>(this)) {}

