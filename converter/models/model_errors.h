// What is wrong with a model file, said to its user. The readers raise the exception classes their
// callers know (E3DSError, EReadError, EMD3Error) with the messages those callers rely on; where a
// reader knows more, the exception also carries a TModelFault, from which ModelErrorMessage makes a
// message that names the file and says what is wrong in words:
//   "jeep.3ds ends early: 1,000 of 46,213 bytes were there"
//   "notes.3ds is not a 3DS file"
//   "noread.3ds cannot be opened: Permission denied"
//   "tank.md3 cannot be read: surface 2 has 70000 vertices, 0 to 65536 are allowed"
// The window says in the same words what it finds before or after a reader (ModelFaultMessage):
//   "jeep.3ds: no such file"
//   "models is a folder"
//   "notes.txt is not a .3ds or .md3 model"
//   "flat.md3 has no mesh to draw"
//   "sliver.3ds cannot be drawn: shrunk to fit the view, it is too thin to show"
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/sysutils.h"

struct TModelFault {
  enum TKind { mfDamaged, mfNotModel, mfEndsEarly, mfMissing, mfCannotOpen, mfNothingToDraw, mfTooThinToDraw };
  TKind Kind = mfDamaged;
  // mfNotModel: the kind of file it is not ("a 3DS file"); mfDamaged: what is wrong ("surface 0 has
  // -1 faces"); mfCannotOpen: why, in the words that follow the file's name ("is a folder", "cannot be
  // opened: Permission denied").
  std::string Detail;
  // mfEndsEarly: the bytes there are, and the bytes the file says it has or a read needed.
  int64_t Have = 0;
  int64_t Expected = 0;

  static TModelFault Damaged(std::string What) { return {mfDamaged, std::move(What), 0, 0}; }
  static TModelFault NotModel(std::string Kind) { return {mfNotModel, std::move(Kind), 0, 0}; }
  static TModelFault EndsEarly(int64_t Have, int64_t Expected) { return {mfEndsEarly, {}, Have, Expected}; }
  static TModelFault Missing() { return {mfMissing, {}, 0, 0}; }
  static TModelFault CannotOpen(std::string Why) { return {mfCannotOpen, std::move(Why), 0, 0}; }
  static TModelFault NothingToDraw() { return {mfNothingToDraw, {}, 0, 0}; }
  static TModelFault TooThinToDraw() { return {mfTooThinToDraw, {}, 0, 0}; }
};

class IModelFault {
 public:
  explicit IModelFault(TModelFault F) : FFault(std::move(F)) {}
  virtual ~IModelFault() = default;
  const TModelFault& Fault() const { return FFault; }

 private:
  TModelFault FFault;
};

// An exception of the reader's own class Base that carries its fault as well.
template <class Base>
class EModelFault : public Base, public IModelFault {
 public:
  EModelFault(std::string Message, TModelFault F) : Base(std::move(Message)), IModelFault(std::move(F)) {}
};

// The error a failed load shows: its message is ModelErrorMessage's.
PICTAVO_EXCEPTION(EModelFileError, Exception)

// The message for a load of FileName that failed with Error: the file's name (without its folder, in its
// display form: DisplayFileName), then the fault Error carries, why it cannot be opened (EFOpenError: OpenFault), or what its message
// says.
std::string ModelErrorMessage(const std::string& FileName, const std::exception& Error);
// The message for a load of FileName that failed with Fault.
std::string ModelFaultMessage(const std::string& FileName, const TModelFault& Fault);

// Why the file at Path cannot be opened for reading (mfMissing or mfCannotOpen), looked at without
// opening it, so that nothing waits on a FIFO; nothing for a regular file that may be looked at.
std::optional<TModelFault> FileFault(const std::string& Path);
// Why Path could not be opened after Error said so: what is there now (FileFault), else the system's
// reason that Error carries.
TModelFault OpenFault(const std::string& Path, const EFOpenError& Error);

// The message after a load that left textures out: the file's name (without its folder), then a line for
// each texture with its name and why (names in their display form), the first TextureLinesShown of them:
//   "box.3ds is shown without 2 textures:
//    rock.png is missing
//    wall.tga is not a picture in a format that can be read (BMP, JPEG, PNG, TIFF, GIF, ICO)"
struct TLeftOutTexture;
inline constexpr size_t TextureLinesShown = 12;
std::string LeftOutTexturesMessage(const std::string& FileName, const std::vector<TLeftOutTexture>& LeftOut);

// 46213 -> "46,213".
std::string ThousandsText(int64_t Value);
