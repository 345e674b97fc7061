/*
 * Turns a failed model load into the text its user sees, always naming the file without its
 * folder. ModelErrorMessage sorts an exception by its dynamic type. A carried TModelFault goes to
 * ModelFaultMessage, and an open failure is looked at again on disk through OpenFault and
 * FileFault. Other kinds get fixed words or their own message. ThousandsText groups the counts
 * these messages show.
 */
#include "converter/models/model_errors.h"

#include <filesystem>
#include <new>

#include "converter/models/model_import.h"
#include "converter/models/chunk_tree_3ds.h"

// The sign is taken off before grouping and put back at the end, so -46213 becomes "-46,213"
// rather than a comma after the minus.
std::string ThousandsText(int64_t Value) {
  const bool Negative = Value < 0;
  std::string Digits = std::to_string(Value);
  if (Negative) Digits.erase(0, 1);
  std::string Result;
  for (size_t I = 0; I < Digits.size(); ++I) {
    if (I > 0 && (Digits.size() - I) % 3 == 0) Result.push_back(',');
    Result.push_back(Digits[I]);
  }
  return Negative ? "-" + Result : Result;
}

namespace {
// The file's name without its folder, as a message shows it.
std::string ShownName(const std::string& FileName) {
  return DisplayFileName(std::filesystem::path(FileName).filename().string());
}
}  // namespace

std::string ModelFaultMessage(const std::string& FileName, const TModelFault& Fault) {
  const std::string Name = ShownName(FileName);
  switch (Fault.Kind) {
    case TModelFault::mfNotModel:
      return Name + " is not " + Fault.Detail;
    case TModelFault::mfEndsEarly:
      return Name + " ends early: " + ThousandsText(Fault.Have) + " of " + ThousandsText(Fault.Expected) +
             " bytes were there";
    case TModelFault::mfMissing:
      return Name + ": no such file";
    case TModelFault::mfCannotOpen:
      return Name + " " + Fault.Detail;
    case TModelFault::mfNothingToDraw:
      return Name + " has no mesh to draw";
    case TModelFault::mfTooThinToDraw:
      return Name + " cannot be drawn: shrunk to fit the view, it is too thin to show";
    // mfDamaged, and any kind no case names, falls out of the switch to the general line with
    // Detail.
    case TModelFault::mfDamaged:
      break;
  }
  return Name + " cannot be read: " + Fault.Detail;
}

std::string ModelErrorMessage(const std::string& FileName, const std::exception& Error) {
  // A cross-cast: EModelFault derives from both the reader's class and IModelFault. It is tried
  // first, so a fault's own words win over the fixed texts below.
  if (const auto* F = dynamic_cast<const IModelFault*>(&Error)) return ModelFaultMessage(FileName, F->Fault());
  const std::string Name = ShownName(FileName);
  // The chunk reader's own messages speak of a database; to the user it is the file's chunks.
  if (dynamic_cast<const E3DSError*>(&Error)) return Name + " cannot be read: its chunks are not those of a 3DS file";
  if (dynamic_cast<const std::bad_alloc*>(&Error)) return Name + " cannot be read: there is not enough memory for it";
  // The stream's own message names the whole path.
  if (const auto* E = dynamic_cast<const EFOpenError*>(&Error))
    return ModelFaultMessage(FileName, OpenFault(FileName, *E));
  return Name + " cannot be read: " + Error.what();
}

std::optional<TModelFault> FileFault(const std::string& Path) {
  namespace fs = std::filesystem;
  std::error_code Ec;
  const fs::file_status Status = fs::status(Path, Ec);
  // not_found is tested before Ec, so a missing path is reported as missing whatever Ec holds.
  if (Status.type() == fs::file_type::not_found) return TModelFault::Missing();
  if (Ec) return TModelFault::CannotOpen("cannot be opened: " + SystemErrorText(Ec.value()));
  if (fs::is_directory(Status)) return TModelFault::CannotOpen("is a folder");
  if (!fs::is_regular_file(Status)) return TModelFault::CannotOpen("is not a regular file");
  return std::nullopt;
}

TModelFault OpenFault(const std::string& Path, const EFOpenError& Error) {
  // What is at the path now explains a failed open better than the stream's reason, which is the
  // fallback.
  if (std::optional<TModelFault> Fault = FileFault(Path)) return *Fault;
  return TModelFault::CannotOpen("cannot be opened: " + Error.Reason());
}

std::string LeftOutTexturesMessage(const std::string& FileName, const std::vector<TLeftOutTexture>& LeftOut) {
  std::string Text = ShownName(FileName) + " is shown without " +
                     ThousandsText(int64_t(LeftOut.size())) + (LeftOut.size() == 1 ? " texture:" : " textures:");
  // At most TextureLinesShown lines are listed; 15 left out gives 12 lines and "and 3 more".
  for (size_t I = 0; I < LeftOut.size() && I < TextureLinesShown; ++I)
    Text += "\n" + DisplayFileName(LeftOut[I].Name) + " " + LeftOut[I].Reason;
  if (LeftOut.size() > TextureLinesShown)
    Text += "\nand " + ThousandsText(int64_t(LeftOut.size() - TextureLinesShown)) + " more";
  return Text;
}
