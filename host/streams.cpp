/*
 * Implements the byte streams. TStream builds sizing, exact-count reads and writes, and copying on
 * three virtual primitives: Read, Write and Seek. TMemoryStream holds a growable vector,
 * TReadOnlyMemoryStream views bytes owned elsewhere (TResourceStream points it at an embedded
 * resource), and TFileStream wraps a stdio file. In the memory streams, seeking before 0 throws,
 * while seeking past the end is allowed: Read there returns 0 bytes and Write grows the data to
 * reach it.
 */
#include "host/streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/file_writer.h"
#include "host/resources.h"

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Size() {
  // The current position is saved, the stream seeks to its end to learn the size, and then the
  // position is restored. Streams that know their size override this.
  int64_t Pos = Seek(0, soCurrent);
  int64_t End = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return End;
}

// The base class has no means of resizing, so any attempt throws.
void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A short read throws, a count of 0 does nothing, and a negative count throws.
  if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A count of 0 means the whole source from its start. The source is rewound, so its previous
  // position is lost.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  int64_t Result = Count;
  // The buffer holds min(Count, 65536) + 1 bytes, so copying 100,000 bytes moves 65,537 and then
  // 34,463. A source shorter than Count throws EReadError from ReadBuffer.
  std::vector<uint8_t> Buf(static_cast<size_t>(std::min<int64_t>(Count, 65536)) + 1);
  while (Count > 0) {
    int64_t N = std::min<int64_t>(Count, static_cast<int64_t>(Buf.size()));
    Source.ReadBuffer(Buf.data(), N);
    WriteBuffer(Buf.data(), N);
    Count -= N;
  }
  return Result;
}

static int64_t SeekWithin(int64_t Pos, int64_t Size, int64_t Offset, TSeekOrigin Origin) {
  // The offset is added to 0, the current position or the size. Only a negative result is
  // rejected, so positions past the end are allowed.
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? Pos : Size;
  int64_t R = Base + Offset;
  if (R < 0) throw EStreamError("Invalid stream position");
  return R;
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  int64_t Avail = static_cast<int64_t>(FData.size()) - FPosition;
  // Reads are clamped to the bytes left. A position at or past the end, or a negative Count, reads
  // 0 bytes.
  int64_t N = std::clamp<int64_t>(Count, 0, std::max<int64_t>(Avail, 0));
  if (N > 0) std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t End = FPosition + Count;
  // Writing past the end grows the vector to position + Count, and any gap is zero-filled by
  // resize.
  if (End > static_cast<int64_t>(FData.size())) FData.resize(static_cast<size_t>(End));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekWithin(FPosition, Size(), Offset, Origin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(NewSize));
  // After shrinking, the position is pulled back so it never lies beyond the new end.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // Unlike SetSize(0), this also releases the allocation.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  // The whole source is read from its start, and this stream ends positioned at 0.
  Source.SetPosition(0);
  int64_t N = Source.Size();
  SetSize(N);
  FPosition = 0;
  if (N > 0) Source.ReadBuffer(FData.data(), N);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  // The file is read completely before the assignment, so a failed read leaves the current
  // contents and position untouched.
  FData = ReadFileBytes(FileName);
  FPosition = 0;
}

// Writes the entire contents regardless of the current position, and leaves the position
// unchanged.
void TMemoryStream::SaveToStream(TStream& Dest) { Dest.WriteBuffer(FData.data(), Size()); }

void TMemoryStream::SaveToFile(const std::string& FileName) { WriteFileAtomically(FileName, FData); }

// ---------------------------------------------------------------------------------------------
// TReadOnlyMemoryStream, TResourceStream

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* Data, int64_t Size) { SetPointer(Data, Size); }

void TReadOnlyMemoryStream::SetPointer(const void* Data, int64_t Size) {
  FData = static_cast<const uint8_t*>(Data);
  // A null pointer gives an empty view, and a negative size counts as 0. The bytes are not copied,
  // so they must outlive the stream.
  FSize = Data ? std::max<int64_t>(Size, 0) : 0;
  FPosition = 0;
}

int64_t TReadOnlyMemoryStream::Read(void* Buffer, int64_t Count) {
  int64_t Avail = FSize - FPosition;
  int64_t N = std::clamp<int64_t>(Count, 0, std::max<int64_t>(Avail, 0));
  if (N > 0) std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

// Always reports 0 bytes written, so WriteBuffer on this stream throws EWriteError.
int64_t TReadOnlyMemoryStream::Write(const void*, int64_t) { return 0; }

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekWithin(FPosition, FSize, Offset, Origin);
  return FPosition;
}

static TResourceData FindResourceOrRaise(const std::string& Name, const std::string& Type) {
  TResourceData R = FindResource(Name, Type);
  if (!R) throw EResNotFound("Resource " + Name + " not found");
  return R;
}

TResourceStream::TResourceStream(const std::string& Name, const std::string& Type)
    : TReadOnlyMemoryStream(nullptr, 0) {
  TResourceData R = FindResourceOrRaise(Name, Type);
  // The stream starts as an empty view and is then pointed at the resource's bytes.
  SetPointer(R.Data, static_cast<int64_t>(R.Size));
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  // fmCreate opens for reading and writing, creating or truncating the file. fmOpenWrite and
  // fmOpenReadWrite both open an existing file for reading and writing.
  const char* M = Mode == fmCreate ? "w+b" : Mode == fmOpenRead ? "rb" : "r+b";
  FFile = std::fopen(FileName.c_str(), M);
  if (!FFile) {
    // errno is read straight after fopen, before any other call can change it.
    std::string Reason = SystemErrorText(errno);
    if (Mode == fmCreate) throw EFCreateError("Cannot create file \"" + DisplayFileName(FileName) + "\". " + Reason);
    throw EFOpenError(FileName, Reason);
  }
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

void TFileStream::Close() {
  if (!FFile) return;
  // fclose runs even when the flush failed, because it is the left operand. FFile is cleared
  // before the throw, so the destructor never closes the file a second time.
  bool Ok = std::fflush(FFile) == 0 && !std::ferror(FFile);
  Ok = (std::fclose(FFile) == 0) && Ok;
  FFile = nullptr;
  if (!Ok) throw EWriteError("Cannot write file \"" + DisplayFileName(FFileName) + "\"");
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  // After Close, Read and Write report 0 bytes, so ReadBuffer and WriteBuffer throw.
  if (!FFile || Count <= 0) return 0;
  return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (!FFile || Count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (!FFile) return 0;
  int W = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  // fseeko and ftello take off_t, so offsets beyond 2 GiB work where off_t is 64-bit.
  if (fseeko(FFile, static_cast<off_t>(Offset), W) != 0) throw EStreamError("Invalid stream position");
  return static_cast<int64_t>(ftello(FFile));
}

void TFileStream::SetSize(int64_t NewSize) {
  if (!FFile || NewSize < 0) throw EStreamError("Invalid stream size");
  // stdio's buffered bytes must reach the file before its descriptor is truncated.
  std::fflush(FFile);
  if (ftruncate(fileno(FFile), static_cast<off_t>(NewSize)) != 0) throw EWriteError("Stream write error");
}

std::vector<uint8_t> ReadFileBytes(const std::string& FileName) {
  TFileStream F(FileName, fmOpenRead);
  // The size comes from seeking to the end. If the file yields fewer bytes than that, ReadBuffer
  // throws EReadError.
  int64_t N = F.Size();
  std::vector<uint8_t> Data(static_cast<size_t>(std::max<int64_t>(N, 0)));
  F.ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  return Data;
}
