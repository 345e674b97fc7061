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

// Creates the temporary file in Folder ("" or ending in "/"). A file that replaces another starts private
// and gets the old one's owner and mode before any byte goes in.
void CreateTemp(TTempFile& Temp, const std::string& FileName, const std::string& Folder, const std::string& Base,
                const struct stat* Old) {
  for (int Attempt = 0;; ++Attempt) {
    const std::string Name = Folder + TempName(Base);
    int Error = InjectedError(TFileWriteStep::Create);
    int Fd = -1;
    if (!Error) {
      Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Old ? 0600 : 0666);
      if (Fd < 0) Error = errno;
    }
    if (Fd >= 0) {
      Temp.Name = Name;
      Temp.Fd = Fd;
      break;
    }
    if (Error != EEXIST || Attempt == 100) Refuse(FileName, Error);
  }
  if (!Old) return;
  if (Old->st_uid != ::geteuid() || Old->st_gid != ::getegid()) {
    // Only a privileged process may give a file away; the group at least is kept when it is one of ours.
    if (::fchown(Temp.Fd, Old->st_uid, Old->st_gid) != 0) (void)::fchown(Temp.Fd, uid_t(-1), Old->st_gid);
  }
  if (::fchmod(Temp.Fd, Old->st_mode & 07777) != 0) Refuse(FileName, errno);
}

void WriteAll(int Fd, const std::string& FileName, const uint8_t* P, size_t Left) {
  while (Left > 0) {
    if (int Error = InjectedError(TFileWriteStep::Write)) Fail(FileName, Error);
    const ssize_t N = ::write(Fd, P, Left);
    if (N < 0) {
      if (errno == EINTR) continue;
      Fail(FileName, errno);
    }
    P += N;
    Left -= size_t(N);
  }
}

// Makes the rename itself last. Its failure is not reported: the new content is in place by then.
void SyncFolder(const std::string& Folder) {
  const int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  (void)::fsync(Fd);
  ::close(Fd);
}

}  // namespace

void SetFileWriteFault(TFileWriteFault Fault) { GFault.store(Fault); }

void WriteFileAtomically(const std::string& FileName, const void* Data, size_t Size) {
  if (FileName.empty()) Refuse(FileName, ENOENT);
  const std::string Target = FinalTarget(FileName);
  const size_t Slash = Target.rfind('/');
  const std::string Folder = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
  const std::string Base = Target.substr(Folder.size());
  if (Base.empty()) Refuse(FileName, EISDIR);

  struct stat Old;
  const bool Exists = ::lstat(Target.c_str(), &Old) == 0;
  if (!Exists && errno != ENOENT) Refuse(FileName, errno);
  if (Exists) {
    if (S_ISDIR(Old.st_mode)) Refuse(FileName, EISDIR);
    if (!S_ISREG(Old.st_mode)) Refuse(FileName, "Not a regular file");
    if (::faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0) Refuse(FileName, errno);
  }

  TTempFile Temp;
  CreateTemp(Temp, FileName, Folder, Base, Exists ? &Old : nullptr);
  WriteAll(Temp.Fd, FileName, static_cast<const uint8_t*>(Data), Size);
  int Error = InjectedError(TFileWriteStep::Sync);
  if (!Error && ::fsync(Temp.Fd) != 0) Error = errno;
  if (Error) Fail(FileName, Error);
  const int Fd = Temp.Fd;
  Temp.Fd = -1;
  Error = InjectedError(TFileWriteStep::Close);
  if (::close(Fd) != 0 && !Error) Error = errno;
  if (Error) Fail(FileName, Error);
  Error = InjectedError(TFileWriteStep::Rename);
  if (!Error && std::rename(Temp.Name.c_str(), Target.c_str()) != 0) Error = errno;
  if (Error) Fail(FileName, Error);
  Temp.Renamed = true;
  SyncFolder(Folder);
}
