/*
 * Exercises the host stream classes: an in-memory stream that grows on write, a read-only view
 * over a fixed buffer, lookup of registered resources by name and type, and a file stream checked
 * by round trip and by the exceptions it raises. Plain reads may come up short and return a count,
 * while the Buffer variants throw when the full size cannot be moved.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/resources.h"
#include "host/streams.h"

namespace {

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream M;
  M.WriteValue<uint32_t>(0x11223344);
  M.WriteBuffer("abc", 3);
  // Four bytes of the value plus three characters give 7.
  EXPECT_EQ(M.Size(), 7);
  M.SetPosition(0);
  EXPECT_EQ(M.ReadValue<uint32_t>(), 0x11223344u);
  char B[4] = {};
  EXPECT_EQ(M.Read(B, 10), 3);  // short read at the end
  EXPECT_STREQ(B, "abc");
  EXPECT_THROW(M.ReadBuffer(B, 1), EReadError);
  // Two back from the end of 7 bytes lands at 5, which Seek returns.
  EXPECT_EQ(M.Seek(-2, soEnd), 5);
  EXPECT_THROW(M.Seek(-1, soBeginning), EStreamError);
  // Writing past the end after a seek grows the stream with zeros.
  M.Seek(10, soBeginning);
  M.WriteBuffer("z", 1);
  EXPECT_EQ(M.Size(), 11);
  // Bytes 7 to 9 were never written, so index 8 shows the zero fill.
  EXPECT_EQ(M.Memory()[8], 0);
}

TEST(Streams, ReadOnlyViewNeverWritesAndStopsAtItsEnd) {
  static const uint8_t Data[] = {1, 2, 3};
  TReadOnlyMemoryStream S(Data, 3);
  uint8_t B[8];
  EXPECT_EQ(S.Write(B, 1), 0);
  EXPECT_THROW(S.WriteBuffer(B, 1), EWriteError);
  EXPECT_EQ(S.Read(B, 8), 3);
  EXPECT_EQ(S.Read(B, 8), 0);
}

TEST(Streams, ResourceStreamFindsRegisteredDataByNameAndType) {
  static const uint8_t Data[] = {'h', 'i'};
  RegisterResource("TestRes", "RCDATA", Data, 2);
  // Name and type differ in case from the registration, so the lookup is expected to ignore case.
  TResourceStream S("TESTRES", "rcdata");
  EXPECT_EQ(S.Size(), 2);
  EXPECT_THROW(TResourceStream("Nope", "RCDATA"), EResNotFound);
}

TEST(Streams, FileStreamRoundTripAndErrors) {
  char Dir[] = "/tmp/pictavo_streams_XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  std::string Name = std::string(Dir) + "/f.bin";
  {
    TFileStream F(Name, fmCreate);
    F.WriteBuffer("hello", 5);
    F.Close();
  }
  EXPECT_EQ(ReadFileBytes(Name), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  TMemoryStream M;
  M.LoadFromFile(Name);
  EXPECT_EQ(M.Size(), 5);
  // The message names the whole path; the reason alone is there for a message in other words.
  try {
    TFileStream(std::string(Dir) + "/missing", fmOpenRead);
    ADD_FAILURE() << "opened";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + std::string(Dir) + "/missing\". " + std::strerror(ENOENT));
    EXPECT_EQ(E.Reason(), std::strerror(ENOENT));
  }
  EXPECT_THROW(TFileStream(std::string(Dir) + "/no/such/dir/x", fmCreate), EFCreateError);
  unlink(Name.c_str());
  rmdir(Dir);
}

}  // namespace
