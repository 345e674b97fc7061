// Image decoding on arbitrary bytes through the 2D engine's image filter, and halved as it decodes as a
// texture is: every input ends in a loaded bitmap, false or an error of our own, never in a crash, a hang
// or a leak; a halved picture keeps within its side.
#include <cstddef>
#include <cstdint>

#include "engine2d/bitmap.h"
#include "engine2d/filter_gdiplus.h"
#include "platform/gdiplus/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TReadOnlyMemoryStream Stream(Data, static_cast<int64_t>(Size));
  TpxBitmap* Bitmap = Create<TpxBitmap>(1, 1);
  try {
    TpxFilterGdiPlus Filter;
    if (Filter.LoadFromStream(Stream, Bitmap)) {
      // The pixels must be all there: touch the last one.
      volatile uint32_t Last = Bitmap->Bits()[static_cast<size_t>(Bitmap->Width()) * Bitmap->Height() - 1];
      (void)Last;
    }
  } catch (const Exception&) {
  }
  Free(Bitmap);
  TGpImageSource Source(std::span<const uint8_t>(Data, Size));
  TGpDecodeReport Report;
  const std::optional<TGpBitmap> Halved = GpDecodeImage(Source, TGpDecodeOptions{16, 0}, Report);
  if (Halved && (Halved->Width() > 16 || Halved->Height() > 16 || Report.ImagesDecoded != 1)) __builtin_trap();
  if (!Halved && Report.Fault == TGpImageFault::None) __builtin_trap();
  return 0;
}
