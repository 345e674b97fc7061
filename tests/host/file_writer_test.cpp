#include "host/file_writer.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/lists.h"
#include "host/streams.h"
#include "host/sysutils.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

void WriteText(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

mode_t ModeOf(const std::string& Path) {
  struct stat St {};
  return ::stat(Path.c_str(), &St) == 0 ? St.st_mode & 07777 : 0;
}

// "ok", or the class and message of what Write raised.
std::string Outcome(const std::function<void()>& Write) {
  try {
    Write();
    return "ok";
  } catch (const EFCreateError& E) {
    return "EFCreateError: " + E.Message();
  } catch (const EWriteError& E) {
    return "EWriteError: " + E.Message();
  }
}

std::string Write(const std::string& File, const std::string& Text) {
  return Outcome([&] { WriteFileAtomically(File, Text.data(), Text.size()); });
}

// The faults the tests inject: the step that fails and its error number.
int GFailingStep = -1, GFailingError = 0;
int FailOneStep(TFileWriteStep Step) { return int(Step) == GFailingStep ? GFailingError : 0; }
int DieAtTheRename(TFileWriteStep Step) {
  if (Step == TFileWriteStep::Rename) ::_exit(0);
  return 0;
}

// The folder's refusal of the temporary file (Create) or of its rename, then a fault, if any, once the
// target is being written over in place.
struct TInPlaceFault {
  TFileWriteStep Refused;
  int RefusedBy;
  TFileWriteStep Failing;
  int Error;
};
TInPlaceFault GInPlace{};
bool GOpened = false;
int FailInPlace(TFileWriteStep Step) {
  if (Step == TFileWriteStep::Open) GOpened = true;
  if (GOpened) return Step == GInPlace.Failing ? GInPlace.Error : 0;
  return Step == GInPlace.Refused ? GInPlace.RefusedBy : 0;
}

// What a child process must be before it runs a test's body.
enum class TChild {
  Plain,
  Unprivileged,  // an ordinary user when the tests run as root, for whom no permission bit counts
  OwnMount,      // a tmpfs of its own over the test folder, in a mount namespace of its own
};

// Sets the child up; an empty text when it is ready, else why it cannot be.
std::string Become(TChild Kind, const std::string& Dir, const std::string& MountOptions) {
  if (Kind == TChild::Unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return std::strerror(errno);
  }
  if (Kind != TChild::OwnMount) return "";
  const uid_t Uid = ::geteuid();
  const gid_t Gid = ::getegid();
  if (::unshare(CLONE_NEWNS | (Uid == 0 ? 0 : CLONE_NEWUSER)) != 0)
    return std::string("no mount namespace: ") + std::strerror(errno);
  if (Uid != 0) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << Uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << Gid << " 1";
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", Dir.c_str(), "tmpfs", 0, MountOptions.c_str()) != 0)
    return std::string("no tmpfs: ") + std::strerror(errno);
  return "";
}

// Runs Body in a child process set up as Kind and returns what Body returned, or "skip: REASON".
std::string InChild(TChild Kind, const std::string& Dir, const std::function<std::string()>& Body,
                    const std::string& MountOptions = "") {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return "skip: no pipe";
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::close(Pipe[0]);
    std::string Out = Become(Kind, Dir, MountOptions);
    if (!Out.empty()) {
      Out = "skip: " + Out;
    } else {
      try {
        Out = Body();
      } catch (const std::exception& E) {
        Out = std::string("exception: ") + E.what();
      }
    }
    for (size_t At = 0; At < Out.size();) {
      const ssize_t N = ::write(Pipe[1], Out.data() + At, Out.size() - At);
      if (N <= 0) break;
      At += size_t(N);
    }
    ::_exit(0);
  }
  ::close(Pipe[1]);
  std::string Out;
  char Buf[4096];
  for (ssize_t N; (N = ::read(Pipe[0], Buf, sizeof Buf)) > 0;) Out.append(Buf, size_t(N));
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  return Out;
}

class FileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Template = (fs::temp_directory_path() / "pictavo-writer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Dir = Template;
  }
  void TearDown() override {
    SetFileWriteFault(nullptr);
    std::error_code Ec;
    for (const auto& E : fs::recursive_directory_iterator(Dir, Ec))
      if (!E.is_symlink(Ec) && E.is_directory(Ec)) fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Ec);
    fs::remove_all(Dir, Ec);
  }
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  // The names in a folder of the test, hidden ones too, sorted.
  std::vector<std::string> Listing(const std::string& Sub = "") const {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Sub.empty() ? Dir : Path(Sub))) Names.push_back(E.path().filename());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  std::string Dir;
};

TEST_F(FileWriter, WritesTheWholeContentAndAReplacedFileKeepsItsMode) {
  const mode_t Mask = ::umask(022);
  struct TCase {
    std::string Name;
    int OldMode;  // -1: no file there yet
    mode_t Expected;
  } Cases[] = {
      {"new.png", -1, 0644},  // 0666 less the umask
      {"private.png", 0600, 0600},
      {"shared.png", 0664, 0664},
      {"tool.sh", 0750, 0750},
      // Its temporary file's name must still fit in 255 bytes, cut between characters.
      {std::string(247, 'n') + "\xC3\xA9.png", -1, 0644},
  };
  std::vector<std::string> Names;
  for (const TCase& C : Cases) {
    if (C.OldMode >= 0) {
      WriteText(Path(C.Name), "an old content, longer than the new");
      ASSERT_EQ(::chmod(Path(C.Name).c_str(), mode_t(C.OldMode)), 0);
    }
    EXPECT_EQ(Write(Path(C.Name), "new " + C.Name), "ok");
    EXPECT_EQ(ReadText(Path(C.Name)), "new " + C.Name);
    EXPECT_EQ(ModeOf(Path(C.Name)), C.Expected) << C.Name;
    Names.push_back(C.Name);
  }
  ::umask(Mask);
  EXPECT_EQ(Write(Path("empty"), ""), "ok");
  EXPECT_TRUE(fs::is_regular_file(Path("empty")));
  EXPECT_EQ(fs::file_size(Path("empty")), 0u);
  Names.push_back("empty");
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Listing(), Names) << "nothing else is left in the folder";
}

TEST_F(FileWriter, WritesThroughSymbolicLinksWhichStayLinks) {
  fs::create_directory(Path("real"));
  for (const char* Name : {"real/a.png", "real/b.png", "top.png"}) WriteText(Path(Name), "old");
  ASSERT_EQ(::chmod(Path("real/a.png").c_str(), 0640), 0);
  struct TCase {
    const char* Link;
    std::string To;
    const char* Written;
  } Cases[] = {
      {"sibling.png", "real/a.png", "real/a.png"},      // relative to the link's folder
      {"absolute.png", Path("real/b.png"), "real/b.png"},
      {"chain.png", "sibling.png", "real/a.png"},       // a link to a link
      {"real/up.png", "../top.png", "top.png"},
      {"dangling.png", "real/c.png", "real/c.png"},     // the file it names is made
  };
  for (const TCase& C : Cases) {
    ASSERT_EQ(::symlink(C.To.c_str(), Path(C.Link).c_str()), 0);
    EXPECT_EQ(Write(Path(C.Link), C.Link), "ok");
    EXPECT_TRUE(fs::is_symlink(Path(C.Link))) << C.Link;
    EXPECT_EQ(fs::read_symlink(Path(C.Link)).string(), C.To);
    EXPECT_EQ(ReadText(Path(C.Written)), C.Link);
  }
  EXPECT_EQ(ModeOf(Path("real/a.png")), 0640u);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"absolute.png", "chain.png", "dangling.png", "real", "sibling.png",
                                                 "top.png"}));
  EXPECT_EQ(Listing("real"), (std::vector<std::string>{"a.png", "b.png", "c.png", "up.png"}));
}

TEST_F(FileWriter, AFailureAtAnyStepLeavesTheOldFileAndNothingBeside) {
  using S = TFileWriteStep;
  struct TCase {
    TFileWriteStep Step;
    int Error;
    const char* Class;  // nothing is made before the first byte, so that failure is one of creation
  } Cases[] = {
      {S::Create, ENOSPC, "EFCreateError"}, {S::Create, EMFILE, "EFCreateError"}, {S::Write, ENOSPC, "EWriteError"},
      {S::Write, EDQUOT, "EWriteError"},    {S::Sync, EIO, "EWriteError"},        {S::Close, ENOSPC, "EWriteError"},
      {S::Rename, EBUSY, "EWriteError"},
  };
  SetFileWriteFault(FailOneStep);
  const std::string File = Path("jeep.png");
  for (bool Existing : {true, false}) {
    for (const TCase& C : Cases) {
      fs::remove(File);
      if (Existing) WriteText(File, "old");
      GFailingStep = int(C.Step);
      GFailingError = C.Error;
      EXPECT_EQ(Write(File, "the new picture"),
                std::string(C.Class) + ": Cannot write " + File + ": " + std::strerror(C.Error));
      EXPECT_EQ(Listing(), Existing ? std::vector<std::string>{"jeep.png"} : std::vector<std::string>{})
          << "step " << int(C.Step);
      if (Existing) {
        EXPECT_EQ(ReadText(File), "old");
      }
    }
  }
  GFailingStep = -1;
  EXPECT_EQ(Write(File, "new"), "ok");
  EXPECT_EQ(ReadText(File), "new");
}

TEST_F(FileWriter, RefusesTargetsThatAreNoFileToReplace) {
  fs::create_directory(Path("folder.png"));
  ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("loop2.png", Path("loop1.png").c_str()), 0);
  ASSERT_EQ(::symlink("loop1.png", Path("loop2.png").c_str()), 0);
  WriteText(Path("plain"), "x");
  const std::vector<std::string> Before = Listing();
  struct TCase {
    const char* Name;
    std::string Reason;
  } Cases[] = {
      {"folder.png", std::strerror(EISDIR)},   {"pipe.png", "Not a regular file"},
      {"loop1.png", std::strerror(ELOOP)},     {"missing/x.png", std::strerror(ENOENT)},
      {"plain/x.png", std::strerror(ENOTDIR)},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(Write(Path(C.Name), "new"), "EFCreateError: Cannot write " + Path(C.Name) + ": " + C.Reason);
  EXPECT_EQ(Listing(), Before);
  EXPECT_TRUE(fs::is_directory(Path("folder.png")));
}

TEST_F(FileWriter, WithoutWritePermissionTheFileIsRefusedAndKept) {
  ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);  // the child may be another user
  const std::string Denied = std::strerror(EACCES);
  const std::string Out = InChild(TChild::Unprivileged, Dir, [&] {
    std::string R;
    auto Try = [&](const std::string& Name) {
      R += Write(Path(Name), "new") + " | " + ReadText(Path(Name)) + "\n";
    };
    WriteText(Path("locked.png"), "old");
    ::chmod(Path("locked.png").c_str(), 0444);
    ::symlink("locked.png", Path("via-link.png").c_str());
    ::mkdir(Path("shut").c_str(), 0555);
    Try("locked.png");  // a read-only file in a folder we may write
    Try("via-link.png");
    Try("shut/new.png");
    return R;
  });
  if (Out.rfind("skip: ", 0) == 0) GTEST_SKIP() << Out;
  auto Line = [&](const std::string& Name, const std::string& Content) {
    return "EFCreateError: Cannot write " + Path(Name) + ": " + Denied + " | " + Content + "\n";
  };
  EXPECT_EQ(Out, Line("locked.png", "old") + Line("via-link.png", "old") + Line("shut/new.png", ""));
  EXPECT_EQ(ModeOf(Path("locked.png")), 0444u);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"locked.png", "shut", "via-link.png"}));
  EXPECT_TRUE(Listing("shut").empty());
}

// Where the folder lets no new file take an existing one's place (a folder we may not write; another
// user's file in a sticky folder, as in a shared /tmp), a file we may write is written over in place and
// keeps its inode, owner and mode; everywhere else a new file is still renamed over it.
TEST_F(FileWriter, AFileWeMayWriteIsWrittenOverInPlaceWhereItsFolderLetsNoNewFileReplaceIt) {
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);  // the child may be another user
  const bool Root = ::geteuid() == 0;
  const uid_t Saver = Root ? 65534 : ::geteuid();  // who the child saves as (Become)
  struct TCase {
    const char* Folder;
    mode_t FolderMode;
    bool Ours;     // the file is the saver's; else root's, another user to the saver
    bool InPlace;  // else it is replaced by a new file
  } Cases[] = {
      {"open", 0777, true, false},
      {"open-foreign", 0777, false, false},  // anyone may replace any file here (the new one is the saver's)
      {"shut", 0555, true, true},
      {"shut-foreign", 0555, false, true},
      {"sticky", 01777, true, false},  // a file's owner may still replace it there
      {"sticky-foreign", 01777, false, true},
  };
  struct TRun {
    const TCase* Case;
    std::string File;
    struct stat Old;
  };
  std::vector<TRun> Runs;
  std::string NotRun;
  for (const TCase& C : Cases) {
    if (!C.Ours && !Root) {
      NotRun += std::string(" ") + C.Folder;
      continue;
    }
    const std::string Folder = Path(C.Folder);
    TRun R{&C, Folder + "/icon.ico", {}};
    ASSERT_EQ(::mkdir(Folder.c_str(), 0755), 0);
    WriteText(R.File, "the old icon, longer than the new");
    if (C.Ours && Root) {
      ASSERT_EQ(::chown(R.File.c_str(), Saver, gid_t(-1)), 0);
    }
    ASSERT_EQ(::chmod(R.File.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(Folder.c_str(), C.FolderMode), 0);
    ASSERT_EQ(::stat(R.File.c_str(), &R.Old), 0);
    Runs.push_back(R);
  }
  const std::string Out = InChild(TChild::Unprivileged, Dir, [&] {
    std::string Said;
    for (const TRun& R : Runs) Said += std::string(R.Case->Folder) + ": " + Write(R.File, "the new icon") + "\n";
    return Said;
  });
  if (Out.rfind("skip: ", 0) == 0) GTEST_SKIP() << Out;
  std::string Expected;
  for (const TRun& R : Runs) Expected += std::string(R.Case->Folder) + ": ok\n";
  EXPECT_EQ(Out, Expected);
  for (const TRun& R : Runs) {
    SCOPED_TRACE(R.Case->Folder);
    struct stat Now {};
    ASSERT_EQ(::stat(R.File.c_str(), &Now), 0);
    EXPECT_EQ(ReadText(R.File), "the new icon");
    EXPECT_EQ(Now.st_ino == R.Old.st_ino, R.Case->InPlace);
    EXPECT_EQ(Now.st_mode & 07777, 0666u);
    if (R.Case->InPlace) {
      EXPECT_EQ(Now.st_uid, R.Old.st_uid);
      EXPECT_EQ(Now.st_gid, R.Old.st_gid);
    }
    EXPECT_EQ(Listing(R.Case->Folder), std::vector<std::string>{"icon.ico"});
  }
  if (!NotRun.empty()) GTEST_SKIP() << "not run, as only root can give a file to another user:" << NotRun;
}

// Written over in place, a file has lost its old content from the truncation on: a failure after it says
// so and leaves what reached the file; one before it (the file itself refused) keeps the old content.
TEST_F(FileWriter, AFailureWhileWritingOverInPlaceSaysTheOldContentIsLost) {
  using S = TFileWriteStep;
  const std::string File = Path("icon.ico");
  const std::string Old = "the old icon, longer than the new", New = "the new icon";
  auto Said = [&](const char* Class, int Error, const char* Tail) {
    return std::string(Class) + ": Cannot write " + File + ": " + std::strerror(Error) + Tail;
  };
  const char* const Lost =
      ". Its folder lets no new file take its place, so it was written over in place: its old content is lost.";
  struct TCase {
    TFileWriteStep Failing;  // Open: the file itself refused; Write, Sync, Close: after the truncation
    int Error;
    std::string Expected;
    std::string Left;
  } Cases[] = {
      {S::Open, 0, "ok", New},
      {S::Open, EACCES, Said("EFCreateError", EACCES, ""), Old},
      {S::Write, ENOSPC, Said("EWriteError", ENOSPC, Lost), ""},
      {S::Sync, EIO, Said("EWriteError", EIO, Lost), New},  // written, but not known to be on the disk
      {S::Close, EIO, Said("EWriteError", EIO, Lost), New},
  };
  const std::pair<TFileWriteStep, int> Refusals[] = {{S::Create, EACCES}, {S::Rename, EPERM}};
  SetFileWriteFault(FailInPlace);
  for (const auto& [Refused, By] : Refusals) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE("folder refuses step " + std::to_string(int(Refused)) + ", then step " +
                   std::to_string(int(C.Failing)) + " fails");
      WriteText(File, Old);
      GInPlace = {Refused, By, C.Failing, C.Error};
      GOpened = false;
      EXPECT_EQ(Write(File, New), C.Expected);
      EXPECT_EQ(ReadText(File), C.Left);
      EXPECT_EQ(Listing(), std::vector<std::string>{"icon.ico"});
    }
  }
}

// Whoever else may write in the folder (the file's owner, in a sticky one) can swap the file for another
// thing between the writer's check of it and its open to write it over in place; the swap is made at that
// moment (the Open step), the file itself moved aside. It is refused, naming what came, at once (a pipe
// no one reads does not hold the save), and nothing is written anywhere: not into the moved file, nor
// through a link, nor into a pipe.
std::function<void()> GSwap;
int SwapAtTheOpen(TFileWriteStep Step) {
  if (Step == TFileWriteStep::Create) return EACCES;  // the folder takes no new file
  if (Step == TFileWriteStep::Open) GSwap();
  return 0;
}
TEST_F(FileWriter, WritingOverInPlaceRefusesWhatWasSwappedInForTheFileChecked) {
  const std::string File = Path("icon.ico"), Moved = Path("moved.ico"), Own = Path("own.txt");
  const std::string Old = "the old icon", New = "the new icon, longer than the old";
  int Reader = -1;  // the pipe's, when its maker reads it
  struct TCase {
    const char* What;
    std::function<void()> Make;  // what is swapped in at File
    const char* Named;           // as the refusal names it
  } Cases[] = {
      {"a pipe no one reads", [&] { ::mkfifo(File.c_str(), 0666); }, "a pipe"},
      {"a pipe its maker reads",
       [&] {
         ::mkfifo(File.c_str(), 0666);
         Reader = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       "a pipe"},
      {"a link to the saver's own file", [&] { ::symlink(Own.c_str(), File.c_str()); }, "a symbolic link"},
      {"a folder", [&] { ::mkdir(File.c_str(), 0777); }, "a folder"},
      {"another file",
       [&] {
         WriteText(Path("other.ico"), "another icon");
         ::rename(Path("other.ico").c_str(), File.c_str());
       },
       "another file"},
  };
  SetFileWriteFault(SwapAtTheOpen);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    WriteText(File, Old);
    WriteText(Own, "the saver's own text");
    GSwap = [&] {
      ASSERT_EQ(::rename(File.c_str(), Moved.c_str()), 0);
      C.Make();
    };
    // Should the save wait for a reader after all, one comes, so that this fails rather than hangs.
    std::promise<void> Returned;
    int LateReader = -1;
    std::thread Watch([&, Done = Returned.get_future()] {
      if (Done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
        LateReader = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    const std::string Said = Write(File, New);
    Returned.set_value();
    Watch.join();
    EXPECT_LT(LateReader, 0) << "the save waited for the pipe's reader";
    if (LateReader >= 0) ::close(LateReader);
    EXPECT_EQ(Said, "EFCreateError: Cannot write " + File + ": it was replaced by " + C.Named +
                        " while it was being saved");
    EXPECT_EQ(ReadText(Moved), Old);
    EXPECT_EQ(ReadText(Own), "the saver's own text");
    const fs::file_status Swapped = fs::symlink_status(File);
    if (fs::is_regular_file(Swapped)) {
      EXPECT_EQ(ReadText(File), "another icon");
    }
    if (fs::is_directory(Swapped)) {
      EXPECT_TRUE(Listing("icon.ico").empty());
    }
    if (Reader >= 0) {
      char Byte;
      EXPECT_LE(::read(Reader, &Byte, 1), 0) << "written into the pipe";
      ::close(Reader);
      Reader = -1;
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"icon.ico", "moved.ico", "own.txt"}));
    fs::remove_all(File);
    fs::remove(Moved);
  }
}

// On a tmpfs of its own: a full disk, no free inodes, a read-only mount.
TEST_F(FileWriter, FullOrReadOnlyFileSystemsKeepTheOldFileAndLeaveNothing) {
  const std::string File = Path("jeep.png");
  const std::string Old(3000, 'o');
  const std::string New(20000, 'n');
  // Fills what is left with files of Size bytes (0: empty files, one inode each) until the disk says no.
  auto Fill = [&](size_t Size) {
    const std::string Chunk(Size, 'f');
    for (int I = 0; I < 100000; ++I) {
      std::ofstream F(Path("filler" + std::to_string(I)), std::ios::binary);
      if (!F || !(F << Chunk) || !F.flush()) return;
    }
  };
  auto Report = [&] {
    std::string Names;
    for (const std::string& N : Listing())
      if (N.rfind("filler", 0) != 0) Names += N + " ";
    const std::string Result = Outcome([&] {
      TMemoryStream M;
      M.WriteBuffer(New.data(), int64_t(New.size()));
      M.SaveToFile(File);
    });
    return Result + " | " + (ReadText(File) == Old ? "old kept" : "old lost") + " | " + Names;
  };
  struct TCase {
    const char* What;
    const char* Options;
    std::function<void()> Prepare;
    std::string Expected;
  } Cases[] = {
      {"full", "size=64k", [&] { Fill(4096); },
       "EWriteError: Cannot write " + File + ": " + std::strerror(ENOSPC)},
      {"no inodes", "size=1m,nr_inodes=16", [&] { Fill(0); },
       "EFCreateError: Cannot write " + File + ": " + std::strerror(ENOSPC)},
      {"read-only", "size=1m", [&] { ::mount(nullptr, Dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
       "EFCreateError: Cannot write " + File + ": " + std::strerror(EROFS)},
  };
  for (const TCase& C : Cases) {
    const std::string Out = InChild(TChild::OwnMount, Dir, [&] {
      WriteText(File, Old);
      C.Prepare();
      return Report();
    }, C.Options);
    if (Out.rfind("skip: ", 0) == 0) GTEST_SKIP() << Out;
    EXPECT_EQ(Out, C.Expected + " | old kept | jeep.png ") << C.What;
  }
}

TEST_F(FileWriter, AProcessKilledBeforeTheRenameLeavesTheOldFileAndAMarkedTemporaryFile) {
  const std::string File = Path("jeep.png");
  WriteText(File, "old");
  InChild(TChild::Plain, Dir, [&] {
    SetFileWriteFault(DieAtTheRename);
    return Write(File, "new");
  });
  EXPECT_EQ(ReadText(File), "old");
  std::vector<std::string> Names = Listing();
  ASSERT_EQ(Names.size(), 2u);
  // ".jeep.png.XXXXXX.tmp"
  const std::string& Temp = Names[0];
  EXPECT_EQ(Temp.size(), 20u) << Temp;
  EXPECT_EQ(Temp.substr(0, 10), ".jeep.png.");
  EXPECT_EQ(Temp.substr(Temp.size() - 4), ".tmp");
  EXPECT_TRUE(std::all_of(Temp.begin() + 10, Temp.end() - 4, [](char C) { return std::isalnum(uint8_t(C)); }));
  // It stands in no one's way.
  EXPECT_EQ(Write(File, "new"), "ok");
  EXPECT_EQ(ReadText(File), "new");
  EXPECT_EQ(Listing().size(), 2u);
}

TEST_F(FileWriter, TheToolkitsFileSavesGoThroughIt) {
  const std::string File = Path("saved.txt");
  struct TCase {
    const char* What;
    std::function<void()> Save;
  } Cases[] = {
      {"memory stream",
       [&] {
         TMemoryStream M;
         M.WriteBuffer("new", 3);
         M.SaveToFile(File);
       }},
      {"string list",
       [&] {
         TStringList L;
         L.Add("new");
         L.SaveToFile(File);
       }},
  };
  SetFileWriteFault(FailOneStep);
  for (const TCase& C : Cases) {
    WriteText(File, "old");
    GFailingStep = int(TFileWriteStep::Write);
    GFailingError = ENOSPC;
    EXPECT_EQ(Outcome(C.Save), "EWriteError: Cannot write " + File + ": " + std::strerror(ENOSPC)) << C.What;
    EXPECT_EQ(ReadText(File), "old") << C.What;
    GFailingStep = -1;
    EXPECT_EQ(Outcome(C.Save), "ok");
    EXPECT_EQ(ReadText(File).substr(0, 3), "new") << C.What;
    EXPECT_EQ(Listing(), std::vector<std::string>{"saved.txt"});
  }
}

}  // namespace
