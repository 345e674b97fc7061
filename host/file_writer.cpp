#include "host/file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/sysutils.h"

namespace {

std::atomic<TFileWriteFault> GFault{nullptr};

// The error a step reports: the test hook's answer when it has one, else what the call left in errno.
int InjectedError(TFileWriteStep Step) {
  const TFileWriteFault Fault = GFault.load();
  return Fault ? Fault(Step) : 0;
}

// Nothing was made: the target is refused or the temporary file could not be created.
[[noreturn]] void Refuse(const std::string& FileName, const std::string& Reason) {
  throw EFCreateError("Cannot write " + DisplayFileName(FileName) + ": " + Reason);
}
[[noreturn]] void Refuse(const std::string& FileName, int Error) { Refuse(FileName, SystemErrorText(Error)); }
[[noreturn]] void Fail(const std::string& FileName, int Error) {
  throw EWriteError("Cannot write " + DisplayFileName(FileName) + ": " + SystemErrorText(Error));
}

// The file FileName's symbolic links lead to (FileName itself when it is none); it need not exist.
std::string FinalTarget(const std::string& FileName) {
  std::string Path = FileName;
  for (int Hops = 0;; ++Hops) {
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0) {
      if (errno == ENOENT) return Path;
      Refuse(FileName, errno);
    }
    if (!S_ISLNK(St.st_mode)) return Path;
    if (Hops == 40) Refuse(FileName, ELOOP);
    std::vector<char> Link(4096);
    ssize_t N;
    while ((N = ::readlink(Path.c_str(), Link.data(), Link.size())) == ssize_t(Link.size())) Link.resize(Link.size() * 2);
    if (N <= 0) Refuse(FileName, N < 0 ? errno : ENOENT);
    const std::string To(Link.data(), size_t(N));
    const size_t Slash = Path.rfind('/');
    Path = To.front() == '/' || Slash == std::string::npos ? To : Path.substr(0, Slash + 1) + To;
  }
}

// A name no one else is using beside Base: ".Base.XXXXXX.tmp", Base cut to fit a name's 255 bytes
// (at a character's start, so the name stays UTF-8).
std::string TempName(const std::string& Base) {
  size_t Keep = std::min<size_t>(Base.size(), 200);
  while (Keep > 0 && Keep < Base.size() && (uint8_t(Base[Keep]) & 0xC0) == 0x80) --Keep;
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t Random[6];
  if (::getrandom(Random, sizeof Random, GRND_NONBLOCK) != ssize_t(sizeof Random)) {
    static std::atomic<uint64_t> Counter{0};
    uint64_t V = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(::getpid()) << 40) ^
                 (++Counter * 0x9E3779B97F4A7C15ull);
    for (uint8_t& R : Random) R = uint8_t(V >>= 8);
  }
  std::string Name(1, '.');
  Name.append(Base, 0, Keep).append(1, '.');
  for (uint8_t R : Random) Name += Letters[R % (sizeof Letters - 1)];
  return Name.append(".tmp");
}

// The file a write replaces or makes, as found before anything is made.
struct TTarget {
  const std::string& FileName;  // as the caller named it, for messages
  std::string Path;             // the file its links lead to
  std::string Folder;           // "" or ending in "/"
  std::string Base;
  bool Exists = false;
  struct stat Old {};
};

// The temporary file, removed unless it was renamed into place.
struct TTempFile {
  std::string Name;
  int Fd = -1;
  bool Renamed = false;
  ~TTempFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Renamed && !Name.empty()) ::unlink(Name.c_str());
  }
};

// Creates the temporary file beside the target; 0, or the error that refused it. A file that replaces
// another starts private and gets the old one's owner and mode before any byte goes in.
int CreateTemp(TTempFile& Temp, const TTarget& T) {
  for (int Attempt = 0;; ++Attempt) {
    const std::string Name = T.Folder + TempName(T.Base);
    int Error = InjectedError(TFileWriteStep::Create);
    int Fd = -1;
    if (!Error) {
      Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, T.Exists ? 0600 : 0666);
      if (Fd < 0) Error = errno;
    }
    if (Fd >= 0) {
      Temp.Name = Name;
      Temp.Fd = Fd;
      break;
    }
    if (Error != EEXIST || Attempt == 100) return Error;
  }
  if (!T.Exists) return 0;
  if (T.Old.st_uid != ::geteuid() || T.Old.st_gid != ::getegid()) {
    // Only a privileged process may give a file away; the group at least is kept when it is one of ours.
    if (::fchown(Temp.Fd, T.Old.st_uid, T.Old.st_gid) != 0) (void)::fchown(Temp.Fd, uid_t(-1), T.Old.st_gid);
  }
  if (::fchmod(Temp.Fd, T.Old.st_mode & 07777) != 0) Refuse(T.FileName, errno);
  return 0;
}

// Writes every byte to Fd, flushes it to the disk and closes it, whatever fails; 0, or the error of
// the first step that failed.
int WriteSyncClose(int Fd, const uint8_t* P, size_t Left) {
  int Error = 0;
  while (Left > 0 && !Error) {
    Error = InjectedError(TFileWriteStep::Write);
    if (Error) break;
    const ssize_t N = ::write(Fd, P, Left);
    if (N >= 0) {
      P += N;
      Left -= size_t(N);
    } else if (errno != EINTR) {
      Error = errno;
    }
  }
  if (!Error) Error = InjectedError(TFileWriteStep::Sync);
  if (!Error && ::fsync(Fd) != 0) Error = errno;
  if (!Error) Error = InjectedError(TFileWriteStep::Close);
  if (::close(Fd) != 0 && !Error) Error = errno;
  return Error;
}

// Makes the rename itself last. Its failure is not reported: the new content is in place by then.
void SyncFolder(const std::string& Folder) {
  const int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  (void)::fsync(Fd);
  ::close(Fd);
}

// The errors with which a folder keeps a new file from taking an existing one's place: it takes no new
// file at all, or, sticky, lets no one but the owners replace a file in it.
bool RefusedByTheFolder(int Error) { return Error == EACCES || Error == EPERM; }

// The all-or-nothing way: a temporary file beside the target, renamed over it. 0 once done; the
// folder's refusal of an existing file's replacement (the temporary file gone again); raises otherwise.
int ReplaceByRename(const TTarget& T, const uint8_t* Data, size_t Size) {
  TTempFile Temp;
  if (const int Error = CreateTemp(Temp, T)) {
    if (T.Exists && RefusedByTheFolder(Error)) return Error;
    Refuse(T.FileName, Error);
  }
  const int Fd = Temp.Fd;
  Temp.Fd = -1;
  if (const int Error = WriteSyncClose(Fd, Data, Size)) Fail(T.FileName, Error);
  int Error = InjectedError(TFileWriteStep::Rename);
  if (!Error && std::rename(Temp.Name.c_str(), T.Path.c_str()) != 0) Error = errno;
  if (Error) {
    if (T.Exists && RefusedByTheFolder(Error)) return Error;
    Fail(T.FileName, Error);
  }
  Temp.Renamed = true;
  SyncFolder(T.Folder);
  return 0;
}

// What stands at the target now, when it is not the regular file checked before the write, as a
// refusal says it: whoever else may write in its folder (the file's owner, in a sticky one) can have
// swapped that file for another thing since. Empty when it is the file checked.
std::string Swapped(const TTarget& T, const struct stat& Now) {
  if (S_ISREG(Now.st_mode) && Now.st_dev == T.Old.st_dev && Now.st_ino == T.Old.st_ino) return "";
  static constexpr struct {
    mode_t Type;
    const char* Name;
  } Kinds[] = {{S_IFREG, "another file"}, {S_IFLNK, "a symbolic link"}, {S_IFDIR, "a folder"},
               {S_IFIFO, "a pipe"},       {S_IFSOCK, "a socket"},      {S_IFCHR, "a device"},
               {S_IFBLK, "a device"}};
  const char* Name = "something else";
  for (const auto& K : Kinds)
    if ((Now.st_mode & S_IFMT) == K.Type) Name = K.Name;
  return std::string("it was replaced by ") + Name + " while it was being saved";
}

// The target itself, written over: it keeps its inode, so its owner, mode and other hard links too.
// Not opened to be created, which a sticky folder may forbid for another user's file. It is opened
// without following a link or waiting for a pipe's reader or a device, and written only once the open
// file is known to be the one checked; until the truncation nothing of it is lost.
void WriteInPlace(const TTarget& T, const uint8_t* Data, size_t Size) {
  int Error = InjectedError(TFileWriteStep::Open);
  int Fd = -1;
  if (!Error) {
    Fd = ::open(T.Path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) Error = errno;
  }
  struct stat Now {};
  if (Error) {
    // A link, a folder or a pipe no one reads is refused by the open itself, in words that do not say so.
    if (::lstat(T.Path.c_str(), &Now) == 0) {
      if (const std::string Why = Swapped(T, Now); !Why.empty()) Refuse(T.FileName, Why);
    }
    Refuse(T.FileName, Error);
  }
  std::string Why = ::fstat(Fd, &Now) == 0 ? Swapped(T, Now) : SystemErrorText(errno);
  if (Why.empty()) {
    // The file's own writes wait as ever.
    const int Flags = ::fcntl(Fd, F_GETFL);
    if (Flags < 0 || ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK) != 0 || ::ftruncate(Fd, 0) != 0)
      Why = SystemErrorText(errno);
  }
  if (!Why.empty()) {
    ::close(Fd);
    Refuse(T.FileName, Why);
  }
  // The truncation has taken the old content: a failure from here on must not read as one that kept it.
  Error = WriteSyncClose(Fd, Data, Size);
  if (Error)
    throw EWriteError("Cannot write " + DisplayFileName(T.FileName) + ": " + SystemErrorText(Error) +
                      ". Its folder lets no new file take its place, so it was written over in place: its old "
                      "content is lost.");
}

}  // namespace

void SetFileWriteFault(TFileWriteFault Fault) { GFault.store(Fault); }

void WriteFileAtomically(const std::string& FileName, const void* Data, size_t Size) {
  if (FileName.empty()) Refuse(FileName, ENOENT);
  const std::string Path = FinalTarget(FileName);
  const size_t Slash = Path.rfind('/');
  const size_t Cut = Slash == std::string::npos ? 0 : Slash + 1;
  TTarget T{FileName, Path, Path.substr(0, Cut), Path.substr(Cut)};
  if (T.Base.empty()) Refuse(FileName, EISDIR);

  T.Exists = ::lstat(T.Path.c_str(), &T.Old) == 0;
  if (!T.Exists && errno != ENOENT) Refuse(FileName, errno);
  if (T.Exists) {
    if (S_ISDIR(T.Old.st_mode)) Refuse(FileName, EISDIR);
    if (!S_ISREG(T.Old.st_mode)) Refuse(FileName, "Not a regular file");
    if (::faccessat(AT_FDCWD, T.Path.c_str(), W_OK, AT_EACCESS) != 0) Refuse(FileName, errno);
  }
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  if (ReplaceByRename(T, Bytes, Size) != 0) WriteInPlace(T, Bytes, Size);
}
