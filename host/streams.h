// Streams: the byte sources and sinks that component streaming, image codecs and model readers use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/rtti.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
  DECLARE_CLASS(TStream, TObject)
 public:
  // Reads up to Count bytes; returns how many were read (fewer at the end of the data).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);

  // Read or write exactly Count bytes, else EReadError "Stream read error" / EWriteError
  // "Stream write error".
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source (all of it from its start when Count is 0); returns the count.
  int64_t CopyFrom(TStream& Source, int64_t Count);

  template <class T>
  T ReadValue() {
    T V;
    ReadBuffer(&V, sizeof V);
    return V;
  }
  template <class T>
  void WriteValue(const T& V) { WriteBuffer(&V, sizeof V); }
};

// A growable block of memory.
class TMemoryStream : public TStream {
  DECLARE_CLASS(TMemoryStream, TStream)
 public:
  TMemoryStream() = default;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;
  void Clear();
  void LoadFromStream(TStream& Source);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Dest);
  // Through WriteFileAtomically (host/file_writer.h): a failure leaves the file as it was, but for a file
  // that its folder lets only be written over in place.
  void SaveToFile(const std::string& FileName);

  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  std::vector<uint8_t>& Bytes() { return FData; }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// A read-only view over bytes that outlive it (embedded resources, a caller's buffer).
class TReadOnlyMemoryStream : public TStream {
  DECLARE_CLASS(TReadOnlyMemoryStream, TStream)
 public:
  TReadOnlyMemoryStream(const void* Data, int64_t Size);
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }
  const uint8_t* Memory() const { return FData; }

 protected:
  void SetPointer(const void* Data, int64_t Size);

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

// An embedded resource found by name and type; raises EResNotFound when there is none.
PICTAVO_EXCEPTION(EResNotFound, Exception)
class TResourceStream : public TReadOnlyMemoryStream {
  DECLARE_CLASS(TResourceStream, TReadOnlyMemoryStream)
 public:
  TResourceStream(const std::string& Name, const std::string& Type);
};

enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// A file on disk. fmCreate creates or truncates; the others open an existing file. The system writes its own
// files whole through WriteFileAtomically (host/file_writer.h), never through an fmCreate stream.
// Failures raise EFOpenError ("Cannot open file "NAME". reason") or EFCreateError ("Cannot create file ...").
class TFileStream : public TStream {
  DECLARE_CLASS(TFileStream, TStream)
 public:
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }
  // Flushes and closes; raises EWriteError when the data could not be written out.
  void Close();

 private:
  std::FILE* FFile = nullptr;
  std::string FFileName;
};

// Reads a whole file into memory; raises EFOpenError.
std::vector<uint8_t> ReadFileBytes(const std::string& FileName);
