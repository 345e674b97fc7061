/*
 * Implements TpxBitmap, a store of premultiplied ARGB pixels that it owns or borrows, plus its
 * loading, saving and in-place pixel operations. Sizes are checked against the drawing layer's
 * surface limits, and Recreate swaps in new pixels between the OnBeforeResize and OnResize events.
 * The canvas is made lazily and is always dropped before the pixels it draws into. Each load or
 * save goes through a fresh default filter. Edits mark FNeedUpdate for the back end and, except
 * for Clear, report through Changed (OnChange).
 */
#include "engine2d/bitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/tree_streaming.h"
#include "engine2d/canvas.h"
#include "platform/gdiplus/codec.h"

// ---------------------------------------------------------------------------------------------
// Pixel arithmetic in integers, so that results do not depend on how floats are evaluated.

namespace {

// Alpha is the top byte of the ARGB word.
inline uint32_t Alpha(uint32_t P) { return P >> 24; }

// (c x A) / 255 per colour channel.
inline uint32_t Premultiply(uint32_t C) {
  const uint32_t A = Alpha(C);
  // Opaque pixels pass unchanged; a fully transparent one becomes 0 whatever its colour.
  if (A == 255) return C;
  if (A == 0) return 0;
  // Example: 0x80FF0000 gives R = 255 * 128 / 255 = 128, so the result is 0x80800000.
  const uint32_t R = ((C >> 16) & 0xFF) * A / 255;
  const uint32_t G = ((C >> 8) & 0xFF) * A / 255;
  const uint32_t B = (C & 0xFF) * A / 255;
  return (A << 24) | (R << 16) | (G << 8) | B;
}

// (c x 255) / A per colour channel; a channel above its alpha saturates.
inline uint32_t Unpremultiply(uint32_t P) {
  const uint32_t A = Alpha(P);
  if (A == 255) return P;
  if (A == 0) return 0;
  // Truncation loses detail: 0x80400000 gives 64 * 255 / 128 = 127. A channel of 200 under alpha
  // 128 would give 398, which saturates to 255.
  auto U = [A](uint32_t C) { return std::min<uint32_t>(C * 255 / A, 255); };
  return (A << 24) | (U((P >> 16) & 0xFF) << 16) | (U((P >> 8) & 0xFF) << 8) | U(P & 0xFF);
}

// Alpha multiplied by Factor / 255, truncated.
inline uint32_t ScaleAlpha(uint32_t C, uint32_t Factor) {
  // Colour channels are left as they are, so callers apply this to unpremultiplied values.
  // Example: alpha 200 with Factor 128 gives 25600 / 255 = 100.
  return (C & 0x00FFFFFFu) | ((Alpha(C) * Factor / 255) << 24);
}

}  // namespace

bool BitmapSizeAllowed(int32_t AWidth, int32_t AHeight) {
  // Sides below 1 are checked as 1, the same clamp Recreate applies.
  return GpSurfaceSizeAllowed(std::max<int32_t>(AWidth, 1), std::max<int32_t>(AHeight, 1));
}

static void CheckSize(int32_t AWidth, int32_t AHeight) {
  if (!BitmapSizeAllowed(AWidth, AHeight))
    throw EOutOfResources("Bitmap size " + IntToStr(AWidth) + " x " + IntToStr(AHeight) + " is too large");
}

// ---------------------------------------------------------------------------------------------
// TpxBitmap

TpxBitmap::TpxBitmap(int32_t AWidth, int32_t AHeight) { Recreate(AWidth, AHeight); }

// The 1 x 1 start gives the bitmap pixels before the load; if the filter reads nothing, it stays 1
// x 1.
TpxBitmap::TpxBitmap(TStream& Stream) : TpxBitmap(1, 1) { LoadFromStream(Stream); }

TpxBitmap::TpxBitmap(int32_t AWidth, int32_t AHeight, uint32_t* ForeignBits) {
  CheckSize(AWidth, AHeight);
  if (!ForeignBits || AWidth < 1 || AHeight < 1) throw EInvalidOperation("A bitmap over other pixels needs them");
  // Owned is false, so ReleasePixels drops the pointer without freeing the caller's pixels.
  FBits = std::unique_ptr<uint32_t[], TpxBitsRelease>(ForeignBits, TpxBitsRelease(false));
  FWidth = AWidth;
  FHeight = AHeight;
  // No Clear here, so the borrowed pixels keep their content.
  FNeedUpdate = true;
}

TpxBitmap::~TpxBitmap() { ReleasePixels(); }

void TpxBitmap::ReleasePixels() {
  // The canvas first: it draws into these pixels and may look at them as it goes.
  FCanvas.reset();
  // The release function runs while FHandle still holds the back-end object.
  if (OnDestroyHandle) OnDestroyHandle(this);
  FHandle = nullptr;
  FBits.reset();
}

void TpxBitmap::Recreate(int32_t AWidth, int32_t AHeight) {
  CheckSize(AWidth, AHeight);
  AWidth = std::max(AWidth, 1);
  AHeight = std::max(AHeight, 1);
  // Allocated first: a failure leaves the bitmap whole.
  std::unique_ptr<uint32_t[]> NewBits(new uint32_t[static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight)]);
  OnBeforeResize(this);
  ReleasePixels();
  FBits = std::move(NewBits);
  FWidth = AWidth;
  FHeight = AHeight;
  // Clear(0) stores 0 and also sets FNeedUpdate, so the new size starts fully transparent.
  Clear(0);
  FNeedUpdate = true;
  OnResize(this);
}

void TpxBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  // Pixels survive only for an exact match. SetSize(0, 0) on a 1 x 1 bitmap still recreates it,
  // since 0 differs from 1 before the clamp.
  if (AWidth == FWidth && AHeight == FHeight) return;
  Recreate(AWidth, AHeight);
}

void TpxBitmap::Clear(TpxColor Color) {
  // The colour is stored premultiplied. OnChange is not fired.
  if (FBits) FillLongwords(FBits.get(), FWidth * FHeight, Premultiply(Color));
  FNeedUpdate = true;
}

void TpxBitmap::Assign(TPersistent* Source) {
  auto* Src = As<TpxBitmap>(Source);
  if (!Src) {
    inherited::Assign(Source);
    return;
  }
  // After SetSize both sizes match, so the copy count below covers both buffers.
  SetSize(Src->FWidth, Src->FHeight);
  MoveLongwords(Src->FBits.get(), FBits.get(), FWidth * FHeight);
  FNeedUpdate = true;
  Changed();
}

TpxCanvas* TpxBitmap::GetCanvas() {
  if (!FCanvas) {
    // The canvas is made over this bitmap and starts with the identity matrix.
    FCanvas.reset(ConfiguredClass(DefaultCanvasClass, "canvas").CreateFromBitmap(this));
    FCanvas->SetMatrix(IdentityMatrix);
  }
  return FCanvas.get();
}

uint32_t* TpxBitmap::GetScanLine(int32_t Y) const {
  return TpxCanvas::GetBitmapScanline(this, Y);
}

// ---------------------------------------------------------------------------------------------
// Files and streams

void TpxFilter::LoadTextureFromFile(const std::string& FileName, TpxBitmap* Bitmap, int32_t, int64_t) {
  // The base ignores MaxSide and MaxBytes; a false load becomes EGpImageFault with NotImage.
  if (!LoadFromFile(FileName, Bitmap, 0)) {
    TGpDecodeReport Report;
    Report.Fault = TGpImageFault::NotImage;
    throw EGpImageFault(Report);
  }
}

TOwned<TpxFilter> CreateDefaultFilter() { return CreateConfigured<TpxFilter>(DefaultFilterClass, "image filter"); }

void TpxBitmap::LoadFromFile(const std::string& FileName, float RotateAngle) {
  auto F = CreateDefaultFilter();
  // Changed fires only when the filter reports an image was read.
  if (F->LoadFromFile(FileName, this, RotateAngle)) Changed();
}

void TpxBitmap::LoadThumbnailFromFile(const std::string& FileName, float FitWidth, float FitHeight,
                                      bool UseEmbedded) {
  auto F = CreateDefaultFilter();
  if (F->LoadThumbnailFromFile(FileName, UseEmbedded, this, FitWidth, FitHeight)) Changed();
}

void TpxBitmap::SaveToFile(const std::string& FileName, const std::string& Params) {
  auto F = CreateDefaultFilter();
  F->SaveToFile(FileName, this, Params);
}

void TpxBitmap::LoadFromStream(TStream& Stream) {
  auto F = CreateDefaultFilter();
  if (F->LoadFromStream(Stream, this)) Changed();
}

bool TpxBitmap::Transparent() const {
  const uint32_t* Begin = FBits.get();
  const uint32_t* End = Begin + static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
  // A premultiplied word below 0xFF000000 has alpha under 255.
  return std::any_of(Begin, End, [](uint32_t P) { return P < 0xFF000000u; });
}

void TpxBitmap::SaveToStream(TStream& Stream) {
  auto F = CreateDefaultFilter();
  // PNG keeps alpha; JPEG at quality 100 is used only when every pixel is opaque.
  if (Transparent())
    F->SaveToStream(Stream, this, "png", std::string());
  else
    F->SaveToStream(Stream, this, "jpeg", "quality=100");
}

// A bitmap with transparent pixels carries those its PNG form reads back as, where the filter tells them,
// and spares the encode and the decode; any other carries its stored form (an opaque one's JPEG loses
// detail, and the copy loses it too). A leading byte tells which.
void TpxBitmap::WriteCopy(TStream& Stream) {
  if (Transparent()) {
    auto F = CreateDefaultFilter();
    std::vector<uint32_t> Pixels(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
    // When the filter cannot give the round-trip pixels, control falls through to the stored form
    // with tag 1.
    if (F->PngRoundTrip(*this, Pixels.data())) {
      // Layout is tag 0, width, height, then width x height raw words; ReadCopy reads them in this
      // order.
      Stream.WriteValue(uint8_t(0));
      Stream.WriteValue(FWidth);
      Stream.WriteValue(FHeight);
      Stream.WriteBuffer(Pixels.data(), static_cast<int64_t>(Pixels.size() * sizeof(uint32_t)));
      return;
    }
  }
  Stream.WriteValue(uint8_t(1));
  SaveToStream(Stream);
}

void TpxBitmap::ReadCopy(TStream& Stream) {
  // Any non-zero tag means the stored PNG or JPEG form follows.
  if (Stream.ReadValue<uint8_t>() != 0) {
    LoadFromStream(Stream);
    return;
  }
  const auto W = Stream.ReadValue<int32_t>();
  const auto H = Stream.ReadValue<int32_t>();
  // Sizing first makes FBits large enough for the raw words read next.
  SetSize(W, H);
  Stream.ReadBuffer(FBits.get(), int64_t(FWidth) * FHeight * int64_t(sizeof(uint32_t)));
  FNeedUpdate = true;
  Changed();
}

void TpxBitmap::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Reading and writing compute the same flag from the filer, so the tag-based copy form is used
  // only in both directions together.
  const bool Copy = CopiesWithinProcess(Filer);
  Filer->DefineBinaryProperty(
      "PNG", [this, Copy](TStream& S) { Copy ? ReadCopy(S) : LoadFromStream(S); },
      [this, Copy](TStream& S) { Copy ? WriteCopy(S) : SaveToStream(S); }, int64_t(FWidth) * FHeight > 0);
}

// ---------------------------------------------------------------------------------------------
// Image operations

void TpxBitmap::FlipVertical() {
  const size_t W = static_cast<size_t>(FWidth);
  for (int32_t I = 0; I < FHeight / 2; ++I)
    std::swap_ranges(FBits.get() + I * W, FBits.get() + (I + 1) * W, FBits.get() + (FHeight - 1 - I) * W);
  Changed();
}

void TpxBitmap::InvertAlpha() {
  const size_t N = static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
  for (size_t I = 0; I < N; ++I) {
    // Alpha is inverted on straight colour, then premultiplied again. A fully transparent 0
    // therefore becomes opaque black, 0xFF000000.
    const uint32_t C = Unpremultiply(FBits[I]);
    FBits[I] = Premultiply((C & 0x00FFFFFFu) | ((255 - Alpha(C)) << 24));
  }
  Changed();
}

void TpxBitmap::FillKeepAlpha(TpxColor Color) {
  const size_t N = static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
  for (size_t I = 0; I < N; ++I) {
    // Transparent pixels stay. Others take Color with its alpha scaled by theirs: Color alpha 255
    // over pixel alpha 128 gives 128.
    const uint32_t A = Alpha(FBits[I]);
    if (A > 0) FBits[I] = Premultiply(ScaleAlpha(Color, A));
  }
  FNeedUpdate = true;
  Changed();
}

std::vector<uint8_t> TpxBitmap::AlphaMask() const {
  const size_t N = static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
  std::vector<uint8_t> Mask(N);
  // One raw alpha byte per pixel, row by row with Width per row, the layout ApplyMask reads.
  for (size_t I = 0; I < N; ++I) Mask[I] = static_cast<uint8_t>(Alpha(FBits[I]));
  return Mask;
}

void TpxBitmap::ApplyMask(std::span<const uint8_t> Mask, int32_t DX, int32_t DY) {
  for (int64_t Y = 0; Y < FHeight; ++Y) {
    const int64_t MY = Y - DY;
    // Pixel (X, Y) reads mask (X - DX, Y - DY). Positions outside the bitmap's own size, or beyond
    // a short mask, are skipped.
    if (MY < 0 || MY >= FHeight) continue;
    uint32_t* Row = FBits.get() + Y * FWidth;
    for (int64_t X = 0; X < FWidth; ++X) {
      const int64_t MX = X - DX;
      if (MX < 0 || MX >= FWidth) continue;
      const size_t Index = static_cast<size_t>(MY * FWidth + MX);
      if (Index >= Mask.size()) continue;
      const uint32_t M = Mask[Index];
      // Alpha scales by (255 - M) / 255: M = 255 clears the pixel to 0, and M = 0 leaves it
      // untouched.
      if (M != 0) Row[X] = Premultiply(ScaleAlpha(Unpremultiply(Row[X]), 255 - M));
    }
  }
  FNeedUpdate = true;
  Changed();
}
