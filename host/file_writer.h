// The one way the system writes a file (icons, pictures, style text, saved streams and lists). Whatever
// fails, and whenever the process dies, the target holds either all of its old content or all of the new;
// the one exception is a file its folder lets no new file replace, which can only be written over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Makes Data the whole content of FileName:
// - the bytes go to a new hidden file beside the target, ".NAME.XXXXXX.tmp" (NAME cut short when it is
//   long), are flushed to the disk, and that file is renamed over the target; the folder is synced after;
// - a symbolic link is written through: the file it leads to is replaced and the link stays a link;
// - a file that is replaced keeps its permission bits, and its owner and group where we may set them;
//   a new file gets 0666 less the umask;
// - a target that exists but that we may not write (no write permission, a read-only file system) or
//   that is not a regular file is refused before anything is made;
// - an existing file that we may write, where the folder refuses the temporary file or its rename (a
//   folder we may not write; another user's file in a sticky folder such as a shared /tmp), is written
//   over in place: truncated, written, flushed. It keeps its owner, mode and hard links. From the
//   truncation on its old content is gone, and a failure says so in its message. It is written only when
//   what it opens, following no link and waiting for no reader, is still the regular file checked: a
//   link, a pipe, a folder or another file swapped in for it meanwhile is refused, naming what came, and
//   nothing is written.
// Raises EFCreateError when nothing could be started (the target refused, the folder missing or not
// writable for a new file) and EWriteError when writing, syncing or the rename failed, both "Cannot write
// FILENAME: REASON" with the name's display form and the system's reason (for a target swapped, "it was
// replaced by a pipe while it was being saved"). No temporary file is left behind by a failure; one left
// by a process killed before its rename is recognisable by its name and nothing reads it.
void WriteFileAtomically(const std::string& FileName, const void* Data, size_t Size);
inline void WriteFileAtomically(const std::string& FileName, std::span<const uint8_t> Data) {
  WriteFileAtomically(FileName, Data.data(), Data.size());
}

// The steps of a write, in order, for the test hook below; Open is the target's own, when it is written
// over in place, whose Write, Sync and Close follow.
enum class TFileWriteStep { Create, Write, Sync, Close, Rename, Open };
// For tests: when set, asked before each step; a non-zero answer fails that step with that error number
// as if the system had reported it. Nil restores plain writing.
using TFileWriteFault = int (*)(TFileWriteStep Step);
void SetFileWriteFault(TFileWriteFault Fault);
