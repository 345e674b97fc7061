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

// Progressive files can hold any number of scans; a few hundred are more than any encoder writes.
void OnProgress(j_common_ptr C) {
  if (C->is_decompressor && reinterpret_cast<j_decompress_ptr>(C)->input_scan_number > 1000) {
    C->err->msg_code = JERR_NOT_COMPILED;
    C->err->error_exit(C);
  }
}

void InitError(TError& E) {
  jpeg_std_error(&E.Pub);
  E.Pub.error_exit = OnError;
  E.Pub.emit_message = OnMessage;
  E.Pub.output_message = Silent;
  E.Truncated = false;
}

bool ReadHeader(j_decompress_ptr D, TError* E, const uint8_t* Data, unsigned long Size, jpeg_progress_mgr* Progress) {
  if (setjmp(E->Jump)) return false;
  jpeg_create_decompress(D);
  D->mem->max_memory_to_use = 1024L * 1024 * 1024;
  D->progress = Progress;
  jpeg_mem_src(D, Data, Size);
  if (jpeg_read_header(D, TRUE) != JPEG_HEADER_OK) return false;
  D->out_color_space = D->jpeg_color_space == JCS_CMYK || D->jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

bool Start(j_decompress_ptr D, TError* E) {
  if (setjmp(E->Jump)) return false;
  jpeg_start_decompress(D);
  return true;
}

bool ReadRows(j_decompress_ptr D, TError* E, JSAMPROW* Rows, JDIMENSION Count) {
  if (setjmp(E->Jump)) return false;
  while (D->output_scanline < Count) {
    JSAMPROW Row = Rows[D->output_scanline];
    if (jpeg_read_scanlines(D, &Row, 1) != 1) return false;
  }
  return !E->Truncated;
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

std::optional<TGpBitmap> DecodeJpeg(TBytes In) {
  jpeg_decompress_struct D{};
  TError E;
  InitError(E);
  D.err = &E.Pub;
  jpeg_progress_mgr Progress{};
  Progress.progress_monitor = OnProgress;
  std::optional<TGpBitmap> Result;
  const bool Header = ReadHeader(&D, &E, In.data(), static_cast<unsigned long>(In.size()), &Progress);
  const int64_t W = Header ? D.image_width : 0, H = Header ? D.image_height : 0;
  if (Header && BitmapSizeWithinLimits(W, H) && Start(&D, &E) && D.output_width == D.image_width &&
      D.output_height == D.image_height && D.output_components == 4) {
    TGpBitmap B{int32_t(D.output_width), int32_t(D.output_height)};
    std::vector<JSAMPROW> Rows(B.Height());
    for (int32_t Y = 0; Y < B.Height(); ++Y) Rows[Y] = reinterpret_cast<JSAMPROW>(B.ScanLine(Y));
    if (ReadRows(&D, &E, Rows.data(), D.output_height)) {
      if (D.out_color_space == JCS_CMYK) {
        // Adobe writes CMYK inverted; either way each channel is ink, combined with black.
        bool Inverted = D.saw_Adobe_marker;
        for (int32_t Y = 0; Y < B.Height(); ++Y) {
          uint8_t* P = reinterpret_cast<uint8_t*>(B.ScanLine(Y));
          for (int32_t X = 0; X < B.Width(); ++X, P += 4) {
            int C = P[0], M = P[1], Ye = P[2], K = P[3];
            if (!Inverted) C = 255 - C, M = 255 - M, Ye = 255 - Ye, K = 255 - K;
            P[0] = uint8_t(Ye * K / 255);
            P[1] = uint8_t(M * K / 255);
            P[2] = uint8_t(C * K / 255);
            P[3] = 255;
          }
        }
      }
      FinishQuietly(&D, &E);
      Result = std::move(B);
    }
  }
  jpeg_destroy_decompress(&D);
  if (TooLargeForBitmap(W, H)) throw EGpImageTooLarge(W, H);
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
