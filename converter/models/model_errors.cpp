#include "converter/models/model_errors.h"

#include <filesystem>
#include <new>

#include "converter/models/model_import.h"
#include "converter/models/chunk_tree_3ds.h"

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

std::string ModelFaultMessage(const std::string& FileName, const TModelFault& Fault) {
  const std::string Name = std::filesystem::path(FileName).filename().string();
  switch (Fault.Kind) {
    case TModelFault::mfNotModel:
      return Name + " is not " + Fault.Detail;
    case TModelFault::mfEndsEarly:
      return Name + " ends early: " + ThousandsText(Fault.Have) + " of " + ThousandsText(Fault.Expected) +
             " bytes were there";
    case TModelFault::mfMissing:
      return Name + ": no such file";
    case TModelFault::mfNothingToDraw:
      return Name + " has no mesh to draw";
    case TModelFault::mfTooThinToDraw:
      return Name + " cannot be drawn: shrunk to fit the view, it is too thin to show";
    case TModelFault::mfDamaged:
      break;
  }
  return Name + " cannot be read: " + Fault.Detail;
}

std::string ModelErrorMessage(const std::string& FileName, const std::exception& Error) {
  if (const auto* F = dynamic_cast<const IModelFault*>(&Error)) return ModelFaultMessage(FileName, F->Fault());
  const std::string Name = std::filesystem::path(FileName).filename().string();
  // The chunk reader's own messages speak of a database; to the user it is the file's chunks.
  if (dynamic_cast<const E3DSError*>(&Error)) return Name + " cannot be read: its chunks are not those of a 3DS file";
  if (dynamic_cast<const std::bad_alloc*>(&Error)) return Name + " cannot be read: there is not enough memory for it";
  // The stream's own message names the whole path; a texture's says the same words.
  if (dynamic_cast<const EFOpenError*>(&Error)) return Name + " cannot be opened";
  return Name + " cannot be read: " + Error.what();
}

std::string LeftOutTexturesMessage(const std::string& FileName, const std::vector<TLeftOutTexture>& LeftOut) {
  std::string Text = std::filesystem::path(FileName).filename().string() + " is shown without " +
                     ThousandsText(int64_t(LeftOut.size())) + (LeftOut.size() == 1 ? " texture:" : " textures:");
  for (size_t I = 0; I < LeftOut.size() && I < TextureLinesShown; ++I)
    Text += "\n" + LeftOut[I].Name + " " + LeftOut[I].Reason;
  if (LeftOut.size() > TextureLinesShown)
    Text += "\nand " + ThousandsText(int64_t(LeftOut.size() - TextureLinesShown)) + " more";
  return Text;
}
