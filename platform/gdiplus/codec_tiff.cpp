// TIFF through libtiff, on memory. Written as 8-bit RGB, or RGBA with associated (premultiplied) alpha,
// which keeps the pixels exactly; read through libtiff's RGBA interface, which delivers premultiplied
// pixels for every photometric kind it knows.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "host/dynamic_library.h"
#include "platform/gdiplus/codec_internal.h"

namespace gpc {
namespace {

// libtiff is bound on first use, not linked (host/dynamic_library.h): the program's start does not load
// it and what it needs.
constexpr const char* TiffLibrary = "libtiff.so.6";
// Each name is passed to the macro given as X: once here, to declare one entry point per libtiff
// function, and once in TiffBound, to bind them all by the same list.
#define TIFF_CALLS(X) \
  X(TIFFClientOpenExt) X(TIFFClose) X(TIFFDefaultStripSize) X(TIFFFlush) X(TIFFGetField) X(TIFFOpenOptionsAlloc) \
  X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR) X(TIFFOpenOptionsSetMaxSingleMemAlloc) \
  X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFRGBAImageOK) X(TIFFReadRGBAImageOriented) X(TIFFSetField) \
  X(TIFFWriteScanline)
TIFF_CALLS(PICTAVO_ENTRY_POINT)

bool TiffBound() {
  // A function-local static, so the library is bound on the first call only; the result is kept,
  // and a failed load is not tried again.
  static const bool Bound = BindLibrary(TiffLibrary, PICTAVO_BIND_ALL(TIFF_CALLS));
  return Bound;
}

// One record serves both directions: Out set means writing, and Read then reads back from Out,
// since libtiff may reread what it has written. Size is the end of the data, which Seek from the
// end measures against.
struct TMemory {
  const uint8_t* Data = nullptr;   // reading
  std::vector<uint8_t>* Out = nullptr;  // writing
  size_t Size = 0, Pos = 0;
};

TMemory* Mem(thandle_t H) { return static_cast<TMemory*>(H); }

tmsize_t Read(thandle_t H, void* Buf, tmsize_t N) {
  TMemory* M = Mem(H);
  if (N < 0) return -1;
  const uint8_t* Src = M->Out ? M->Out->data() : M->Data;
  // A Seek past the end leaves Pos beyond Size: Left is then 0 and the read returns no bytes.
  size_t Left = M->Pos < M->Size ? M->Size - M->Pos : 0;
  size_t Count = std::min(size_t(N), Left);
  if (Count) std::memcpy(Buf, Src + M->Pos, Count);
  M->Pos += Count;
  return tmsize_t(Count);
}

tmsize_t Write(thandle_t H, void* Buf, tmsize_t N) {
  TMemory* M = Mem(H);
  // A handle opened for reading has no Out, so libtiff's writes fail there.
  if (!M->Out || N < 0) return -1;
  try {
    size_t End = M->Pos + size_t(N);
    // Writing past the end grows the vector, and resize zero-fills any gap a seek left: with Pos
    // 10, size 4 and N 3, End is 13 and bytes 4 to 9 become zero.
    if (End > M->Out->size()) M->Out->resize(End);
    if (N) std::memcpy(M->Out->data() + M->Pos, Buf, size_t(N));
    M->Pos = End;
    M->Size = M->Out->size();
  } catch (...) {
    return -1;
  }
  return N;
}

toff_t Seek(thandle_t H, toff_t Off, int Whence) {
  TMemory* M = Mem(H);
  uint64_t Base = Whence == SEEK_SET ? 0 : Whence == SEEK_CUR ? M->Pos : M->Size;
  int64_t Delta = int64_t(Off);
  if (Whence == SEEK_SET && Delta < 0) return toff_t(-1);
  int64_t Target = int64_t(Base) + Delta;
  // Negative positions and positions beyond 2^40 bytes are refused before Pos is changed.
  if (Target < 0 || uint64_t(Target) > (uint64_t(1) << 40)) return toff_t(-1);
  M->Pos = size_t(Target);
  return toff_t(Target);
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t H) { return Mem(H)->Size; }
// No mapping is offered, so libtiff reads through Read.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}
// Every message is swallowed; returning 1 marks it as handled.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(TMemory& M, const char* Mode) {
  TIFFOpenOptions* Opts = TIFFOpenOptionsAlloc();
  // A cap on any single allocation libtiff makes for this file.
  TIFFOpenOptionsSetMaxSingleMemAlloc(Opts, tmsize_t(512) * 1024 * 1024);
  TIFFOpenOptionsSetErrorHandlerExtR(Opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(Opts, Quiet, nullptr);
  TIFF* T = TIFFClientOpenExt("memory", Mode, &M, Read, Write, Seek, Close, Size, Map, Unmap, Opts);
  TIFFOpenOptionsFree(Opts);
  return T;
}

}  // namespace

std::optional<TGpBitmap> DecodeTiff(TDecode& D) {
  if (!TiffBound()) return D.FailForLibrary(TiffLibrary);
  // Its parts lie anywhere in the file: all of it is read, up to the limit.
  const TBytes In = D.Source.All();
  TMemory M;
  M.Data = In.data();
  M.Size = In.size();
  // In the mode string, "m" turns off memory mapping.
  TIFF* T = Open(M, "rm");
  if (!T) return D.Fail(TGpImageFault::Damaged);
  std::optional<TGpBitmap> Result;
  uint32_t W = 0, H = 0;
  char Message[1024];
  // A file without either tag gets the size 0 by 0, which then goes through the same D.Accept
  // check as any other size.
  if (!TIFFGetField(T, TIFFTAG_IMAGEWIDTH, &W) || !TIFFGetField(T, TIFFTAG_IMAGELENGTH, &H)) W = H = 0;
  if (D.Accept(W, H) && TIFFRGBAImageOK(T, Message)) {
    ++D.Report.ImagesDecoded;
    TGpBitmap B{int32_t(W), int32_t(H)};
    // The whole picture lands in one block starting at row 0, top row first; stopping on error
    // makes any bad strip fail the read.
    if (TIFFReadRGBAImageOriented(T, W, H, B.ScanLine(0), ORIENTATION_TOPLEFT, 1)) {
      // libtiff packs R in the low byte: swap R and B into our B, G, R, A order.
      for (int32_t Y = 0; Y < B.Height(); ++Y) {
        uint32_t* Row = B.ScanLine(Y);
        for (int32_t X = 0; X < B.Width(); ++X) {
          uint32_t P = Row[X];
          uint32_t A = P >> 24, Bl = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, R = P & 0xFF;
          // No colour may exceed its alpha in premultiplied pixels: with A 128 and R 200, R
          // becomes 128.
          R = std::min(R, A), G = std::min(G, A), Bl = std::min(Bl, A);
          Row[X] = (A << 24) | (R << 16) | (G << 8) | Bl;
        }
      }
      Result = std::move(B);
    }
  }
  TIFFClose(T);
  if (!Result) D.Fail(TGpImageFault::Damaged);
  // A failed decode also goes through Halve, as an empty result.
  return Halve(D, std::move(Result));
}

std::vector<uint8_t> EncodeTiff(const TGpBitmap& B) {
  if (!TiffBound()) throw EGpImageError(std::string("TIFF encoding needs ") + TiffLibrary + ", which cannot be loaded");
  std::vector<uint8_t> Out;
  TMemory M;
  M.Out = &Out;
  TIFF* T = Open(M, "w");
  if (!T) throw EGpImageError("TIFF encoding failed");
  bool Alpha = B.HasTransparency();
  uint16_t Channels = Alpha ? 4 : 3;
  // The chain stops at the first tag libtiff refuses.
  bool Ok = TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(B.Width())) &&
            TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(B.Height())) &&
            TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, uint16_t(8)) && TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, Channels) &&
            TIFFSetField(T, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(T, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(T, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(T, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
            TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(T, 0));
  if (Ok && Alpha) {
    uint16_t Extra = EXTRASAMPLE_ASSOCALPHA;
    // The tag takes a count and a pointer to that many values.
    Ok = TIFFSetField(T, TIFFTAG_EXTRASAMPLES, uint16_t(1), &Extra);
  }
  std::vector<uint8_t> Row(size_t(B.Width()) * Channels);
  for (int32_t Y = 0; Ok && Y < B.Height(); ++Y) {
    const uint32_t* Src = B.ScanLine(Y);
    uint8_t* P = Row.data();
    for (int32_t X = 0; X < B.Width(); ++X, P += Channels) {
      // Stored unchanged, because the alpha is declared as associated.
      P[0] = GpRed(Src[X]);
      P[1] = GpGreen(Src[X]);
      P[2] = GpBlue(Src[X]);
      if (Alpha) P[3] = GpAlpha(Src[X]);
    }
    // TIFFWriteScanline returns 1 on success, and any other value stops the loop.
    Ok = TIFFWriteScanline(T, Row.data(), uint32_t(Y), 0) == 1;
  }
  // The flush writes out the last strip and the directory, so it can fail even after every row
  // went in.
  Ok = Ok && TIFFFlush(T) == 1;
  TIFFClose(T);
  if (!Ok || Out.empty()) throw EGpImageError("TIFF encoding failed");
  return Out;
}

}  // namespace gpc
