// JPEG through libjpeg-turbo. Its errors arrive by longjmp: every setjmp sits in a small function that
// calls only libjpeg between it and its return, so no C++ object is ever jumped over.
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gdiplus/codec_internal.h"

namespace {

struct TError {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  bool Truncated;
};

[[noreturn]] void OnError(j_common_ptr C) { longjmp(reinterpret_cast<TError*>(C->err)->Jump, 1); }

void OnMessage(j_common_ptr C, int Level) {
  if (Level < 0 && C->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<TError*>(C->err)->Truncated = true;
}

void Silent(j_common_ptr) {}

// What the markers of a JPEG tell before any pixel work: where it ends, its size, and the work its
// scans ask for, to be weighed against the bytes it has. The walk reads the file only up to the end of
// the picture (EOI) and follows the standard's rules for a progression: each scan sends the first bits of
// coefficients not sent yet or refines exactly the bits sent last, so no scan repeats another's work.
struct TJpegWalk {
  uint64_t End = 0;            // after EOI, or all there is
  bool Complete = false;       // EOI found
  bool Damaged = false;
  int64_t Width = 0, Height = 0;
  bool Arithmetic = false;
  int64_t Blocks = 0;          // 8 x 8 blocks of all components
  int64_t Work = 0;            // of all scans: ScanWork for each block a scan holds
  uint64_t EntropyBytes = 0;   // bytes of coded data in the scans
};

// What a scan costs for each block it holds: a visit of the block, worth about sixteen coefficients, and
// one for each coefficient in its band. One pass over all 64 coefficients of a block thus costs 80.
constexpr int64_t ScanWork(int64_t Coefficients) { return 16 + Coefficients; }

struct TJpegComponent {
  int Id = 0, H = 1, V = 1;
  int64_t Blocks = 0;
  int Bits[64];  // the lowest bit sent of each coefficient; -1 none yet
};

// A frame header's N bytes at P: the picture's size and its components with their blocks. False when
// it is damaged.
bool ReadFrame(TJpegWalk& W, std::vector<TJpegComponent>& Comps, int Marker, const uint8_t* P, uint64_t N) {
  if (N < 6 || N < 6 + uint64_t(P[5]) * 3 || P[5] == 0) return false;
  W.Arithmetic = Marker >= 0xC9;
  W.Height = (int64_t(P[1]) << 8) | P[2];
  W.Width = (int64_t(P[3]) << 8) | P[4];
  int HMax = 1, VMax = 1;
  for (int I = 0; I < P[5]; ++I) {
    TJpegComponent K;
    K.Id = P[6 + I * 3];
    K.H = std::max(1, P[7 + I * 3] >> 4), K.V = std::max(1, P[7 + I * 3] & 15);
    std::fill(std::begin(K.Bits), std::end(K.Bits), -1);
    HMax = std::max(HMax, K.H), VMax = std::max(VMax, K.V);
    Comps.push_back(K);
  }
  for (TJpegComponent& K : Comps) {
    const int64_t CW = (W.Width * K.H + HMax - 1) / HMax, CH = (W.Height * K.V + VMax - 1) / VMax;
    K.Blocks = ((CW + 7) / 8) * ((CH + 7) / 8);
    W.Blocks += K.Blocks;
  }
  return true;
}

// A scan header's N bytes at P: the bits it sends of which coefficients, and the work that costs. False
// when it is damaged or repeats what an earlier scan sent.
bool ReadScan(TJpegWalk& W, std::vector<TJpegComponent>& Comps, bool Progressive, const uint8_t* P, uint64_t N) {
  if (N < 1 || N < 4 + uint64_t(P[0]) * 2 || P[0] == 0) return false;
  const int Count = P[0];
  const int Ss = P[1 + Count * 2], Se = P[2 + Count * 2], Ah = P[3 + Count * 2] >> 4, Al = P[3 + Count * 2] & 15;
  const int First = Progressive ? Ss : 0, Last = Progressive ? Se : 63;
  if (First > Last || Last > 63 || (First == 0 && Last != 0 && Progressive) || (First > 0 && Count != 1)) return false;
  for (int I = 0; I < Count; ++I) {
    auto K = std::find_if(Comps.begin(), Comps.end(), [Id = P[1 + I * 2]](const TJpegComponent& X) { return X.Id == Id; });
    if (K == Comps.end()) return false;
    if (First > 0 && K->Bits[0] < 0) return false;  // AC before DC
    for (int Q = First; Q <= Last; ++Q) {
      if (Progressive ? (Ah == 0 ? K->Bits[Q] >= 0 : K->Bits[Q] != Ah) : K->Bits[Q] >= 0) return false;
      K->Bits[Q] = Progressive ? Al : 0;
    }
    W.Work += K->Blocks * ScanWork(Last - First + 1);
  }
  return true;
}

// The coded data from At runs to the next marker that is not a restart; returns where that marker is,
// or the end of what there is.
uint64_t SkipCodedData(TGpImageSource& Source, TJpegWalk& W, uint64_t At) {
  for (;;) {
    const std::span<const uint8_t> B = Source.Upto(At + 4096);
    if (B.size() <= At) break;
    const uint8_t* Found = nullptr;
    for (const uint8_t* Q = B.data() + At; Q + 1 < B.data() + B.size(); ++Q)
      if (Q[0] == 0xFF && Q[1] != 0 && (Q[1] < 0xD0 || Q[1] > 0xD7)) {
        Found = Q;
        break;
      }
    if (Found) {
      W.EntropyBytes += uint64_t(Found - (B.data() + At));
      return uint64_t(Found - B.data());
    }
    const uint64_t Next = B.size() - 1;
    W.EntropyBytes += Next - At;
    if (Source.Upto(B.size() + 1).size() == B.size()) return B.size();
    At = Next;
  }
  return At;
}

TJpegWalk WalkJpeg(TGpImageSource& Source) {
  TJpegWalk W;
  std::vector<TJpegComponent> Comps;
  bool Progressive = false, Frame = false;
  auto Byte = [&Source](uint64_t At) -> int {
    const std::span<const uint8_t> B = Source.Upto(At + 1);
    return B.size() > At ? B[At] : -1;
  };
  uint64_t At = 2;
  for (;;) {
    // Fill bytes and stray data before a marker are skipped, as the library does.
    int C = Byte(At);
    while (C >= 0 && C != 0xFF) C = Byte(++At);
    while (C == 0xFF) C = Byte(++At);
    if (C < 0) break;
    const int Marker = C;
    ++At;
    if (Marker == 0xD9) {
      W.Complete = true;
      break;
    }
    if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD8)) continue;
    const std::span<const uint8_t> Head = Source.Upto(At + 2);
    if (Head.size() < At + 2) break;
    const uint64_t Length = (uint64_t(Head[At]) << 8) | Head[At + 1];
    if (Length < 2) return W.Damaged = true, W;
    const std::span<const uint8_t> Seg = Source.Upto(At + Length);
    if (Seg.size() < At + Length) break;
    const uint8_t* P = Seg.data() + At + 2;
    const uint64_t N = Length - 2;
    At += Length;
    const bool Sof = Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
    if (Sof) {
      if (Frame || !ReadFrame(W, Comps, Marker, P, N)) return W.Damaged = true, W;
      Frame = true;
      Progressive = Marker == 0xC2 || Marker == 0xC6 || Marker == 0xCA || Marker == 0xCE;
    } else if (Marker == 0xDA) {
      if (!Frame || !ReadScan(W, Comps, Progressive, P, N)) return W.Damaged = true, W;
      At = SkipCodedData(Source, W, At);
    }
  }
  W.End = At;
  return W;
}

// A scan of a component holds at least a bit a block (its DC difference) when Huffman coded; arithmetic
// coding may pack a flat picture tighter.
constexpr int64_t BlocksPerByte = 8, BlocksPerByteArithmetic = 64;
// Four full passes over every block are free, more than the progressions encoders write take (libjpeg's
// own takes under three); beyond them the work must be paid for by coded data, eight blocks' passes a
// byte.
constexpr int64_t FreePasses = 4, WorkPerByte = 8 * ScanWork(64);

void InitError(TError& E) {
  jpeg_std_error(&E.Pub);
  E.Pub.error_exit = OnError;
  E.Pub.emit_message = OnMessage;
  E.Pub.output_message = Silent;
  E.Truncated = false;
}

// Scale: the library's reduction by 1 / Scale (1, 2, 4 or 8) in its inverse transform.
bool ReadHeader(j_decompress_ptr D, TError* E, const uint8_t* Data, unsigned long Size, unsigned Scale) {
  if (setjmp(E->Jump)) return false;
  jpeg_create_decompress(D);
  D->mem->max_memory_to_use = 1024L * 1024 * 1024;
  jpeg_mem_src(D, Data, Size);
  if (jpeg_read_header(D, TRUE) != JPEG_HEADER_OK) return false;
  D->out_color_space = D->jpeg_color_space == JCS_CMYK || D->jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_EXT_BGRA;
  D->scale_num = 1;
  D->scale_denom = Scale;
  return true;
}

bool Start(j_decompress_ptr D, TError* E) {
  if (setjmp(E->Jump)) return false;
  jpeg_start_decompress(D);
  return true;
}

bool ReadRow(j_decompress_ptr D, TError* E, JSAMPROW Row) {
  if (setjmp(E->Jump)) return false;
  return jpeg_read_scanlines(D, &Row, 1) == 1;
}

void FinishQuietly(j_decompress_ptr D, TError* E) {
  if (setjmp(E->Jump)) return;
  jpeg_finish_decompress(D);
}

// Output into a growing malloc'd block that stays ours whatever happens.
struct TDest {
  jpeg_destination_mgr Pub;
  unsigned char* Data;
  size_t Capacity, Length;
};

void DestInit(j_compress_ptr C) {
  auto* D = reinterpret_cast<TDest*>(C->dest);
  D->Capacity = 65536;
  D->Data = static_cast<unsigned char*>(std::malloc(D->Capacity));
  if (!D->Data) ERREXIT(C, JERR_OUT_OF_MEMORY);
  D->Pub.next_output_byte = D->Data;
  D->Pub.free_in_buffer = D->Capacity;
}

boolean DestGrow(j_compress_ptr C) {
  auto* D = reinterpret_cast<TDest*>(C->dest);
  size_t Bigger = D->Capacity * 2;
  auto* P = static_cast<unsigned char*>(std::realloc(D->Data, Bigger));
  if (!P) ERREXIT(C, JERR_OUT_OF_MEMORY);
  D->Data = P;
  D->Pub.next_output_byte = P + D->Capacity;
  D->Pub.free_in_buffer = Bigger - D->Capacity;
  D->Capacity = Bigger;
  return TRUE;
}

void DestTerm(j_compress_ptr C) {
  auto* D = reinterpret_cast<TDest*>(C->dest);
  D->Length = D->Capacity - D->Pub.free_in_buffer;
}

bool Compress(j_compress_ptr C, TError* E, TDest* Dest, JDIMENSION W, JDIMENSION H, int Quality, JSAMPROW* Rows) {
  if (setjmp(E->Jump)) return false;
  jpeg_create_compress(C);
  C->dest = &Dest->Pub;
  C->image_width = W;
  C->image_height = H;
  C->input_components = 4;
  C->in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(C);
  jpeg_set_quality(C, Quality, TRUE);
  jpeg_start_compress(C, TRUE);
  while (C->next_scanline < H) {
    JSAMPROW Row = Rows[C->next_scanline];
    jpeg_write_scanlines(C, &Row, 1);
  }
  jpeg_finish_compress(C);
  return true;
}

}  // namespace

namespace gpc {

std::optional<TGpBitmap> DecodeJpeg(TDecode& Dec) {
  const TJpegWalk Walk = WalkJpeg(Dec.Source);
  if (Walk.Damaged) return Dec.Fail(TGpImageFault::Damaged);
  if (Walk.Width == 0 && Walk.Height == 0) return Dec.Fail(Walk.Complete ? TGpImageFault::Damaged : TGpImageFault::EndsEarly);
  if (!Dec.Accept(Walk.Width, Walk.Height)) return std::nullopt;
  if (Walk.Blocks > (Walk.Arithmetic ? BlocksPerByteArithmetic : BlocksPerByte) * int64_t(Walk.EntropyBytes) + 4096)
    return Dec.Fail(TGpImageFault::EndsEarly);
  if (Walk.Work > FreePasses * ScanWork(64) * Walk.Blocks + WorkPerByte * int64_t(Walk.EntropyBytes))
    return Dec.Fail(TGpImageFault::Damaged);

  const std::span<const uint8_t> In = Dec.Source.Upto(Walk.End);
  jpeg_decompress_struct D{};
  TError E;
  InitError(E);
  D.err = &E.Pub;
  std::optional<TGpBitmap> Result;
  // The library reduces by up to 8 as it decodes; the halvings beyond are the sink's.
  const int InLibrary = std::min(Dec.Halvings, 3);
  const bool Header = ReadHeader(&D, &E, In.data(), static_cast<unsigned long>(In.size()), 1u << InLibrary);
  const int64_t OutW = GpHalved(Walk.Width, InLibrary), OutH = GpHalved(Walk.Height, InLibrary);
  if (Header && D.image_width == Walk.Width && D.image_height == Walk.Height && Start(&D, &E) &&
      D.output_width == OutW && D.output_height == OutH && D.output_components == 4) {
    ++Dec.Report.ImagesDecoded;
    TPixelSink Sink(int32_t(OutW), int32_t(OutH), Dec.Halvings - InLibrary, Dec.Report);
    std::vector<uint32_t> Spare(static_cast<size_t>(OutW));
    bool Ok = true;
    for (int32_t Y = 0; Ok && Y < int32_t(OutH); ++Y) {
      uint32_t* Row = Sink.DirectRow(Y);
      if (!Row) Row = Spare.data();
      Ok = ReadRow(&D, &E, reinterpret_cast<JSAMPROW>(Row));
      if (Ok && D.out_color_space == JCS_CMYK) {
        // Adobe writes CMYK inverted; either way each channel is ink, combined with black.
        const bool Inverted = D.saw_Adobe_marker;
        uint8_t* P = reinterpret_cast<uint8_t*>(Row);
        for (int64_t X = 0; X < OutW; ++X, P += 4) {
          int C = P[0], M = P[1], Ye = P[2], K = P[3];
          if (!Inverted) C = 255 - C, M = 255 - M, Ye = 255 - Ye, K = 255 - K;
          P[0] = uint8_t(Ye * K / 255);
          P[1] = uint8_t(M * K / 255);
          P[2] = uint8_t(C * K / 255);
          P[3] = 255;
        }
      }
      if (Ok && Row == Spare.data()) Sink.Put(Y, 0, 1, Row, int32_t(OutW));
    }
    if (Ok && !E.Truncated) {
      FinishQuietly(&D, &E);
      Result = Sink.Take();
    }
  }
  jpeg_destroy_decompress(&D);
  if (!Result) Dec.Fail(E.Truncated || !Walk.Complete ? TGpImageFault::EndsEarly : TGpImageFault::Damaged);
  return Result;
}

std::vector<uint8_t> EncodeJpeg(const TGpBitmap& B, int Quality) {
  jpeg_compress_struct C{};
  TError E;
  InitError(E);
  C.err = &E.Pub;
  std::vector<JSAMPROW> Rows(B.Height());
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    Rows[Y] = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(B.ScanLine(Y)));
  TDest Dest{};
  Dest.Pub.init_destination = DestInit;
  Dest.Pub.empty_output_buffer = DestGrow;
  Dest.Pub.term_destination = DestTerm;
  bool Ok = Compress(&C, &E, &Dest, B.Width(), B.Height(), std::max(Quality, 0), Rows.data());
  jpeg_destroy_compress(&C);
  std::vector<uint8_t> Result;
  if (Ok && Dest.Data) Result.assign(Dest.Data, Dest.Data + Dest.Length);
  std::free(Dest.Data);
  if (!Ok || Result.empty()) throw EGpImageError("JPEG encoding failed");
  return Result;
}

}  // namespace gpc
